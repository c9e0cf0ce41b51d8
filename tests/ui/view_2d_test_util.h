#pragma once
// The actor drawing of a 2D view's sector as the tests watch it: every
// actor visible, drawn alone, each draw logged with its pass and whether
// the view was inside its frame.
#include <string>
#include <vector>

#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "support/stub_sector_drawing.h"

namespace uitest {

class LoggedActorDrawing final : public StubSectorDrawing {
 public:
  LoggedActorDrawing() : StubSectorDrawing(true) { install_sector_actor_drawing(*this); }
  ~LoggedActorDrawing() override { install_sector_actor_drawing(saved_); }
  LoggedActorDrawing(const LoggedActorDrawing&) = delete;
  LoggedActorDrawing& operator=(const LoggedActorDrawing&) = delete;

  void render(Actor& a, View3D& view, i32 pass) override {
    drawn.push_back(&a);
    calls.push_back(std::to_string(pass) + ":" + std::to_string(view.rendering));
  }

  std::vector<Actor*> drawn;
  std::vector<std::string> calls;

 private:
  SectorActorDrawing& saved_ = sector_actor_drawing();
};

}  // namespace uitest
