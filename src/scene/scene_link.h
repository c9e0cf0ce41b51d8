#pragma once
// The scene side of the shell's seam: the engine's start and stop
// initialise and release the world scene; the light system's frame update, the
// water's start, stop and frame step, emptying the park list of placed
// particle effects at the engine's start and stop, and the full-screen movie
// of `video_stream`; the world 3D view `world_view3d`, the developer
// render toggles, and the start and stop of the HDR chain.
#include "app/seams/scene_seam.h"

class SceneLink final : public SceneSeam {
 public:
  void init_hdr_effect() override;
  void deinit_hdr_effect() override;
  void init() override;
  void deinit() override;
  void init_water() override;
  void deinit_water() override;
  void process_water() override;
  void update_city_lights() override;
  void init_world_view(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2) override;
  void deinit_world_view() override;
  bool world_view_ready() override;
  void render_world_view(int mode) override;
  void pre_render_world_view() override;
  void toggle_display_switch(int n) override;
  void set_water_reflection_pass(bool on) override;
  void set_shadow_map_size(int size) override;
  void set_extra_pass(bool on) override;
  void set_render_target_quality(int quality) override;
  void clear_emitters() override;
  bool video_open() override;
  int update_video(u32 ms) override;
  void video_size(i32* width, i32* height) override;
  void put_video_frame(i32 x1, i32 y1, i32 x2, i32 y2, u8 alpha) override;
  void close_video() override;
};

extern SceneLink scene_link;
