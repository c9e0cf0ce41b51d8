#pragma once
// The actor drawing of a 2D view's sector as the tests watch it: every
// actor visible, drawn alone, each draw logged with its pass and whether
// the view was inside its frame.
#include <string>
#include <vector>

#include "scene/scene_sector.h"
#include "scene/view3d.h"

namespace uitest {

class LoggedActorDrawing final : public SectorActorDrawing {
 public:
  LoggedActorDrawing() { install_sector_actor_drawing(*this); }
  ~LoggedActorDrawing() override { install_sector_actor_drawing(saved_); }
  LoggedActorDrawing(const LoggedActorDrawing&) = delete;
  LoggedActorDrawing& operator=(const LoggedActorDrawing&) = delete;

  bool test_visible(Actor&, View3D&, i32) override { return true; }
  void render(Actor& a, View3D& view, i32 pass) override {
    drawn.push_back(&a);
    calls.push_back(std::to_string(pass) + ":" + std::to_string(view.rendering));
  }
  i32 draw_group(const Actor&) override { return 1; }
  i32 sort_group(const Actor&) override { return 0; }
  float camera_distance(const Actor&) override { return 0; }
  bool draws_alone(const Actor&) override { return true; }
  bool has_pass(const Actor&, i32) override { return true; }
  bool batch_add(Actor&, View3D&, i32) override { return false; }
  void batch_flush(ActorDef*, View3D&, i32) override {}
  bool is_drawable(const Actor&) override { return true; }

  std::vector<Actor*> drawn;
  std::vector<std::string> calls;

 private:
  SectorActorDrawing& saved_ = sector_actor_drawing();
};

}  // namespace uitest
