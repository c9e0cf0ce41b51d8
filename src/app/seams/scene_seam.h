#pragma once
// What the shell asks of the scene, its views, lights, water, particles and
// full-screen video.
#include "platform/types.h"

class VgaBuf;

class SceneSeam {
 public:
  virtual ~SceneSeam() = default;
  virtual void init_hdr_effect() = 0;
  virtual void deinit_hdr_effect() = 0;  // also when never started
  virtual void init() = 0;
  virtual void deinit() = 0;
  // The world 3D view: start it, give it the targets and the viewport and
  // the world scene.
  virtual void init_world_view(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2) = 0;
  virtual void deinit_world_view() = 0;
  virtual bool world_view_ready() = 0;
  virtual void render_world_view(int mode) = 0;
  virtual void pre_render_world_view() = 0;
  virtual void clear_emitters() = 0;
  virtual void init_water() = 0;
  virtual void deinit_water() = 0;
  virtual void process_water() = 0;
  // The light system's update for the city's scene.
  virtual void update_city_lights() = 0;
  // The scene's and 3D view's switches 1 to 3.
  virtual void toggle_display_switch(int n) = 0;
  // What the settings change in the world 3D view.
  virtual void set_water_reflection_pass(bool on) = 0;
  virtual void set_shadow_map_size(int size) = 0;
  // The object glow of the world view on or off, and its refresh interval
  // in frames (1 or 2).
  virtual void set_extra_pass(bool on) = 0;
  virtual void set_render_target_quality(int quality) = 0;
  // Full-screen video: open while the stream has a handle.
  virtual bool video_open() = 0;
  // 3 or 4 when the stream has ended.
  virtual int update_video(u32 ms) = 0;
  virtual void video_size(i32* width, i32* height) = 0;
  // Queues the frame texture stretched over the rectangle, white with the
  // alpha, and preloads it.
  virtual void put_video_frame(i32 x1, i32 y1, i32 x2, i32 y2, u8 alpha) = 0;
  virtual void close_video() = 0;
};

SceneSeam& scene_seam();
void install_scene_seam(SceneSeam& seam);
