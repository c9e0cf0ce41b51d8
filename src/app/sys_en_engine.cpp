// The engine start and stop lists of the engine system, in their fixed
// order; the stop mirrors the start. Steps of subsystems not in the shell
// go through their seams.
#include "core/game_config.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/screen_mode.h"
#include "app/seams/scene_seam.h"
#include "app/seams/ui_seam.h"
#include "app/sys_en.h"
#include "app/vga.h"
#include "app/vga_buf.h"
#include "core/async_file.h"
#include "gfx/tex_ctrl_res.h"
#include "gfx/tex_effect_res.h"
#include "gfx/tex_tran_res.h"
#include "gfx/model_dir.h"
#include "gfx/sys3d.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_manager.h"
#include "gfx/video_config.h"

namespace {
constexpr const char* kPalette = "RESOURCE\\PAL_STD.RES";
constexpr const char* kModelFolders[] = {"item", "unit", "anim", "model"};
}  // namespace

int SysEn::start_engine() {
  set_screen_mode(i32(game_config.screen_mode));
  if (!sys3d.init()) return 0;
  vga.set_pixel_format(sys3d.device);
  vga.load_palette(kPalette);
  back_buffer.attach(sys3d.back_buffer);
  // attach accepts a null surface without complaint, so this test is what catches a device that
  // came up without one.
  if (!back_buffer.surface) return 0;
  depth_buffer.attach(sys3d.depth_surface);
  if (!depth_buffer.surface) return 0;

  async_file_man.init();
  tex_dir.init();
  texture_manager.init();
  // This start depends on the device, while stop_engine calls deinit_hdr_effect in either case.
  if (sys3d.hdr_usable) scene_seam().init_hdr_effect();
  scene_seam().init();
  scene_seam().init_world_view(&back_buffer, &depth_buffer, screen_layout.view_x1, screen_layout.view_y1,
                               screen_layout.view_x2, screen_layout.view_y2);
  ui_seam().init_view2d();
  mouse.init(instance, window);
  mouse_cursor.init(sys3d.present_params.BackBufferCount);
  mouse_cursor.set_cursor(1);
  // Needs mouse.init to have run, since the cursor's first position is taken from the mouse.
  mouse_cursor.move_to(mouse.x, mouse.y);
  scene_seam().clear_emitters();
  tex_effect_res.init();
  tex_ctrl_res.init();
  tex_tran_res.init();
  model_dir.init();
  for (const char* folder : kModelFolders) model_dir.add_folder(folder, 1, nullptr);
  // Runs after the loop, when all the model folders have been added.
  model_dir.rescan(1);
  scene_seam().init_water();
  shadow_model_limit = 500.0f;
  return 1;
}

void SysEn::stop_engine() {
  scene_seam().deinit_water();
  tex_effect_res.deinit();
  tex_ctrl_res.deinit();
  tex_tran_res.deinit();
  model_dir.deinit();
  scene_seam().clear_emitters();
  mouse_cursor.deinit();
  mouse.deinit();
  ui_seam().deinit_view2d();
  scene_seam().deinit_world_view();
  scene_seam().deinit();
  scene_seam().deinit_hdr_effect();
  texture_manager.deinit();
  tex_dir.deinit();
  async_file_man.deinit();
  if (loop_started) {
    game_config.save();
    video_config.save();
  }
  // True once set_pixel_format has run, so a start that failed in sys3d.init skips this block. The
  // scene calls inside repeat those made above and must bear a second call.
  if (vga.is_ready()) {
    scene_seam().deinit_world_view();
    scene_seam().deinit();
    if (back_buffer.surface && back_buffer.is_locked()) back_buffer.unlock();
    // The buffers and vga each hold references of their own, taken with AddRef. They are dropped
    // here, before sys3d.deinit takes the device down.
    depth_buffer.release();
    back_buffer.release();
    vga.release();
  }
  sys3d.deinit();
}
