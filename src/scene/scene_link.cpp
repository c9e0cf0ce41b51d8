/*
 * Passes calls arriving through the SceneSeam interface on to global engine objects such as
 * `world_scene`, `world_view3d`, `water_sys` and `video_stream`. SceneLink declares no fields, so
 * the state lives in those globals. Most methods are a single call; HDR setup, scene teardown,
 * view setup and movie drawing also depend on the order of their steps. The world view draws
 * `world_scene`, which is initialised and released separately from it.
 */
#include "scene/scene_link.h"

#include "app/seams/ui_seam.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "scene/emitter_man.h"
#include "scene/hdr_effect.h"
#include "scene/light_sys.h"
#include "scene/render_target.h"
#include "scene/scene.h"
#include "scene/scene_render_state.h"
#include "scene/video_stream.h"
#include "scene/view3d.h"
#include "scene/water_sys.h"

SceneLink scene_link;

// The chain's pass values and the glow kernel go down to the pixel shaders.
void SceneLink::init_hdr_effect() {
  hdr_effect.init();
  // The effect is initialised even without a pixel shader set. A set receives addresses rather
  // than copies, so later changes to the pass values need no second call.
  if (PixelShaderSet* set = sys3d.pixel_shaders) {
    set->hdr = &hdr_effect.pass_state;
    set->glow = &glow_blur_arrays;
  }
}

void SceneLink::deinit_hdr_effect() {
  // Detached before the release, so the set does not keep pointing at the pass values of a
  // released effect.
  if (PixelShaderSet* set = sys3d.pixel_shaders) set->hdr = nullptr;
  hdr_effect.release();
}

void SceneLink::init() { world_scene.init(); }

void SceneLink::deinit() {
  // The sun and moon leave the scene before it deletes its billboards.
  light_sys.clear(&world_scene);
  world_scene.deinit();
}

void SceneLink::init_world_view(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2) {
  world_view3d.init();
  // Written after init, so nothing init does to this field can override it.
  world_view3d.sky_last = 1;
  world_view3d.set_viewport(back, depth, x1, y1, x2, y2);
  world_view3d.set_scene(&world_scene);
}

void SceneLink::deinit_world_view() { world_view3d.deinit(); }

bool SceneLink::world_view_ready() { return world_view3d.is_ready(); }

void SceneLink::render_world_view(int mode) { world_view3d.render(mode); }

void SceneLink::pre_render_world_view() { world_view3d.pre_render(); }

void SceneLink::toggle_display_switch(int n) {
  u8* toggles[3] = {&scene_render_state.sky, &scene_render_state.kind10_planes, &scene_render_state.kind3_planes};
  // Switches count from 1, and a number outside 1 to 3 changes nothing.
  if (n >= 1 && n <= 3) *toggles[n - 1] = !*toggles[n - 1];
}

void SceneLink::set_water_reflection_pass(bool on) { world_view3d.enable_reflections(on ? 1 : 0); }

void SceneLink::set_shadow_map_size(int size) { world_view3d.shadow_map_size = size; }

void SceneLink::set_extra_pass(bool on) { world_view3d.use_render_target(on ? 1 : 0); }

void SceneLink::set_render_target_quality(int quality) { RenderTarget::set_refresh_interval(i16(quality)); }

void SceneLink::init_water() { water_sys.reset_reflections(); }

void SceneLink::deinit_water() { water_sys.clear(); }

void SceneLink::process_water() { water_sys.update(); }

void SceneLink::update_city_lights() { light_sys.update(); }

void SceneLink::clear_emitters() { emitter_man.reset_parked(); }

bool SceneLink::video_open() { return video_stream.is_open(); }

int SceneLink::update_video(u32 ms) { return video_stream.update(ms); }

void SceneLink::video_size(i32* width, i32* height) {
  if (width) *width = i32(video_stream.width);
  if (height) *height = i32(video_stream.height);
}

void SceneLink::put_video_frame(i32 x1, i32 y1, i32 x2, i32 y2, u8 alpha) {
  Texture2D* frame = video_stream.frame_texture;
  if (!video_stream.has_frame_texture() || !frame->base_texture) return;
  // The source corners are inclusive: a 640 by 480 movie is read from 0, 0 to 639, 479. Alpha
  // fills the top byte over white, so 128 gives 0x80FFFFFF.
  ui_seam().put_view2d_texture(frame, 0, 0, i32(video_stream.width) - 1, i32(video_stream.height) - 1, x1, y1, x2, y2,
                               (u32(alpha) << 24) | 0xFFFFFFu);
  frame->base_texture->PreLoad();
}

void SceneLink::close_video() { video_stream.close(); }
