#pragma once
// A sector actor drawing for tests: every actor visible, drawable and in
// every pass, group 1, distance 0, never batched, drawn by nothing. Test
// doubles derive from it and override what they watch.
#include "scene/scene_sector.h"

class StubSectorDrawing : public SectorActorDrawing {
 public:
  explicit StubSectorDrawing(bool alone = false) : alone_(alone) {}
  bool test_visible(Actor&, View3D&, i32) override { return true; }
  void render(Actor&, View3D&, i32) override {}
  i32 draw_group(const Actor&) override { return 1; }
  i32 sort_group(const Actor&) override { return 0; }
  float camera_distance(const Actor&) override { return 0; }
  bool draws_alone(const Actor&) override { return alone_; }
  bool has_pass(const Actor&, i32) override { return true; }
  bool batch_add(Actor&, View3D&, i32) override { return false; }
  void batch_flush(ActorDef*, View3D&, i32) override {}
  bool is_drawable(const Actor&) override { return true; }

 private:
  bool alone_;
};
