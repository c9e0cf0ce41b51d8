#pragma once
// The scene side of the shell's seam: the light system's frame update, the
// water's start, stop and frame step, emptying the park list of placed
// particle effects at the engine's start and stop, and the full-screen movie
// of `video_stream`. The rest keeps the defaults of NullSceneSeam until its
// owners exist: the world view and the HDR chain.
#include "app/seams/scene_seam.h"

class SceneLink final : public NullSceneSeam {
 public:
  void init_water() override;
  void deinit_water() override;
  void process_water() override;
  void update_city_lights() override;
  void clear_emitters() override;
  bool video_open() override;
  int update_video(u32 ms) override;
  void video_size(i32* width, i32* height) override;
  void put_video_frame(i32 x1, i32 y1, i32 x2, i32 y2, u8 alpha) override;
  void close_video() override;
};

extern SceneLink scene_link;
