#pragma once
// The scene side of the shell's seam, as far as the scene exists: the
// full-screen movie of `video_stream`. The other entries (views, lights,
// water, particles, the HDR chain) keep NullSceneSeam's answers until the
// scene's own issues build them.
#include "app/seams/scene_seam.h"

class SceneLink final : public NullSceneSeam {
 public:
  bool video_open() override;
  int update_video(u32 ms) override;
  void video_size(i32* width, i32* height) override;
  void put_video_frame(i32 x1, i32 y1, i32 x2, i32 y2, u8 alpha) override;
  void close_video() override;
};

extern SceneLink scene_link;
