/*
 * Ties window messages to the state of the graphics device, the mouse and the cursor. Minimising
 * or restoring a windowed game leads through on_deactivate or on_activate to gamma, mouse devices
 * and, if needed, a device reset. A reset and a mode change share one pattern: the two global
 * surface buffers let go of their surfaces, the device is rebuilt, and the buffers take the new
 * ones. init sets up the base window before the engine starts, and deinit stops the engine before
 * that window is taken down.
 */
#include "app/sys_en.h"

#include "app/seams/game_seam.h"

#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/screen_mode.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/place_view_seam.h"
#include "app/seams/ui_seam.h"
#include "app/vga_buf.h"
#include "core/mem.h"
#include "core/scratch_buffer.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/window.h"

SysEn::SysEn() { scratch_buffer = static_cast<u8*>(MEM_ADD(kScratchBufferSize)); }

SysEn::~SysEn() {
  // The global pointer is cleared only while it still names this block, so a buffer installed by
  // someone else stays; it goes before the free so that nobody can pick up a dead address.
  if (::scratch_buffer() == scratch_buffer) set_scratch_buffer(nullptr);
  if (scratch_buffer) MEM_DEL(scratch_buffer);
  scratch_buffer = nullptr;
}

bool SysEn::windowed() { return sys3d.present_params.Windowed != 0; }

int SysEn::init(void* instance_handle) {
  fast_timer = 1;
  loop_started = 0;
  // The archives that share a read buffer borrow this one from now on.
  if (scratch_buffer) set_scratch_buffer(scratch_buffer);
  pre_init();
  if (!AppWindow::init(instance_handle)) return 0;
  return start_engine();
}

void SysEn::deinit() {
  if (!in_destroy) {
    close_window();
    return;
  }
  if (!inited) return;
  quit = 1;
  stop_engine();
  AppWindow::deinit();
}

plat::LRESULT SysEn::window_proc(u32 message, plat::WPARAM wparam, plat::LPARAM lparam) {
  switch (message) {
    case plat::WM_ACTIVATEAPP:
      // Full screen leaves this message to the base class. In a window, only the mouse devices
      // follow the focus.
      if (!windowed()) break;
      if (wparam) {
        mouse.acquire_devices();
        mouse.flush_events();
      } else {
        mouse.release_devices();
      }
      return plat::def_window_proc(window, message, wparam, lparam);
    case plat::WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off: 0xF172
      // still matches 0xF170.
      if ((wparam & 0xFFF0) == plat::SC_MONITORPOWER) plat::minimize_window(window);
      break;
    case plat::WM_ERASEBKGND:
      if (windowed() && sys3d.initialised) {
        sys3d.present();
        // A result of 1 tells Windows that the background is done, so it does not paint over the
        // presented picture.
        return 1;
      }
      break;
    case plat::WM_SIZE:
      if (!windowed()) break;
      // Every size other than minimised counts as active, so on_activate runs on ordinary resizes
      // too.
      active = wparam != plat::SIZE_MINIMIZED ? 1 : 0;
      if (active) {
        on_activate();
        redraw = 1;
      } else {
        on_deactivate();
      }
      return plat::def_window_proc(window, message, wparam, lparam);
    case plat::WM_SIZING:
      if (lparam) keep_aspect_4_3(u32(wparam), *reinterpret_cast<RECT*>(lparam), 0, 0);
      break;
    default:
      break;
  }
  return AppWindow::window_proc(message, wparam, lparam);
}

void keep_aspect_4_3(u32 edge, RECT& r, i32 frame_w, i32 frame_h) {
  switch (edge) {
    case plat::WMSZ_LEFT:
    case plat::WMSZ_RIGHT:
    case plat::WMSZ_BOTTOMLEFT:
    case plat::WMSZ_BOTTOMRIGHT: {
      i32 cw = r.right - r.left - frame_w;
      // The width leads and the top edge stays: a client width of 640 gives a height of 480.
      r.bottom = r.top + frame_h + cw * 3 / 4;
      break;
    }
    case plat::WMSZ_TOP:
    case plat::WMSZ_BOTTOM: {
      i32 ch = r.bottom - r.top - frame_h;
      // Here the height leads and the left edge stays: a client height of 300 gives a width of
      // 400.
      r.right = r.left + frame_w + ch * 4 / 3;
      break;
    }
    case plat::WMSZ_TOPLEFT:
    case plat::WMSZ_TOPRIGHT: {
      i32 cw = r.right - r.left - frame_w;
      // A dragged top corner must keep the bottom edge still, so the top moves: bottom 500 and
      // client width 400 give top 200.
      r.top = r.bottom - frame_h - cw * 3 / 4;
      break;
    }
    default:
      break;
  }
}

void SysEn::on_deactivate() {
  if (sys3d.initialised) sys3d.reset_gamma();
  inactive = 1;
  mouse.release_devices();
}

void SysEn::on_activate() {
  inactive = 0;
  // The device is brought back first, so that the gamma goes to a device already reset.
  restore_device();
  if (sys3d.initialised) sys3d.apply_gamma();
  mouse.acquire_devices();
  if (mouse_cursor.shape != 0) mouse_cursor.set_cursor(mouse_cursor.shape);
}

void SysEn::restore_device() {
  if (sys3d.check_device() <= 0) return;
  // Direct3D 9 refuses a reset while references to the device's default-pool surfaces remain, so
  // both buffers drop theirs first.
  back_buffer.release();
  depth_buffer.release();
  sys3d.reset_device();
  if (sys3d.back_buffer) back_buffer.replace(sys3d.back_buffer);
  if (sys3d.depth_surface) depth_buffer.replace(sys3d.depth_surface);
}

void SysEn::change_display_mode(u8 windowed_switch, i32 screen_mode, u8 force) {
  if (!sys3d.mode_change_needed(windowed_switch, screen_mode, force)) return;
  // The new device builds its programs again, seconds on a software
  // driver: under the wait cursor, its first frame drawn unshown.
  game_seam().begin_wait();
  back_buffer.release();
  depth_buffer.release();
  ui_seam().release_view2d();
  sys3d.change_display_mode(windowed_switch, screen_mode);
  if (sys3d.back_buffer) back_buffer.replace(sys3d.back_buffer);
  if (sys3d.depth_surface) depth_buffer.replace(sys3d.depth_surface);
  const ScreenMode& l = screen_layout;
  city_view_seam().set_viewport(&back_buffer, &depth_buffer, l.view_x1, l.view_y1, l.view_x2, l.view_y2);
  place_view_seam().set_viewport(&back_buffer, &depth_buffer, l.view_x1, l.view_y1, l.view_x2, l.view_y2);
  ui_seam().init_view2d();
  mouse.deinit();
  mouse.init(instance, window);
  if (sys3d.initialised && sys3d.present_params.BackBufferCount != 0) {
    mouse_cursor.deinit();
    mouse_cursor.init(sys3d.present_params.BackBufferCount);
  }
  mouse_cursor.set_cursor(1);
  // The position is read after the mouse has been started again, so the cursor appears where the
  // mouse now reports itself.
  mouse_cursor.move_to(mouse.x, mouse.y);
  game_seam().end_wait();
  want_unshown_frame();
}

void SysEn::set_resolution(u8 force) {
  i32 mode = Sys3D::find_display_mode(video_config.width, video_config.height);
  // A negative index means that no screen mode has this size, and the present mode stays.
  if (mode >= 0) change_display_mode(video_config.windowed > 0 ? 1 : 0, mode, force);
}

void SysEn::draw_cursor_and_present() {
  if (!sys3d.initialised) return;
  // Only the drawn position is clamped, not the mouse's own: with a layout 800 wide, x = 805 draws
  // at 799.
  i32 x = mouse.x < 0 ? 0 : mouse.x, y = mouse.y < 0 ? 0 : mouse.y;
  if (x > screen_layout.width - 1) x = screen_layout.width - 1;
  if (y > screen_layout.height - 1) y = screen_layout.height - 1;
  mouse_cursor.draw_to_screen(x, y);
  sys3d.present();
}
