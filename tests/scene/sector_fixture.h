#pragma once
// A view test over one sector of a scene of its own, drawn through the
// program's mesh scene link, with a sector actor drawing of the test's type
// installed for the test.
#include "mesh/seams/mesh_scene_seam.h"
#include "scene/mesh_scene_link.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene_device.h"
#include "support/recording_seams.h"

namespace scenetest {

template <class Drawing>
class OneSectorTest : public ViewTest {
 protected:
  explicit OneSectorTest(const float* bounds) : bounds_(bounds) {}
  void SetUp() override {
    ViewTest::SetUp();
    saved_drawing_ = &sector_actor_drawing();
    install_sector_actor_drawing(drawing);
    world.init();
    sector = world.add_sector();
    sector->init(bounds_);
  }
  void TearDown() override {
    world.deinit();
    install_sector_actor_drawing(*saved_drawing_);
    ViewTest::TearDown();
  }

  SeamSwap<MeshSceneSeam> link_{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
  Drawing drawing;
  Scene world;
  SceneSector* sector = nullptr;

 private:
  const float* bounds_;
  SectorActorDrawing* saved_drawing_ = nullptr;
};

}  // namespace scenetest
