#pragma once
// A test on a copy of the built demo data with the view and the game's
// restaurant seam recorded: SetUp enters the copy (the test is skipped
// without demo data); TearDown releases the demo city, the companies and
// the restaurant constants and goes back to the working folder. A test
// empties what it made itself before calling TearDown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/view_focus.h"
#include "gfx/texture_fixture.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "scene/mesh_scene_link.h"
#include "support/demo_city.h"
#include "support/recording_game_seams.h"
#include "support/test_support.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/group.h"

namespace kvtest {

class DemoGameSuite : public textest::DeviceSuite {
 protected:
  explicit DemoGameSuite(std::string folder) : folder_(std::move(folder)) {}
  void SetUp() override {
    DeviceSuite::SetUp();
    if (!enter_demo_data(folder_)) GTEST_SKIP() << "no demo data: make data";
    entered_ = true;
  }
  void TearDown() override {
    if (!entered_) return;
    reset_view_focus();
    release_demo_city();
    group_array.deinit();
    firm_const = FirmConst{};
    ASSERT_EQ(chdir(work_dir().c_str()), 0);
  }
  bool entered() const { return entered_; }

  // The scene's own link, as the game has it: the demo city's scene is a
  // real one, and an actor that leaves a sector must leave the sector's
  // list (and its scene's) before the actor goes.
  SeamSwap<MeshSceneSeam> scene_link_swap{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
  RecordingViewApi views;
  SeamSwap<ViewApi> views_swap{view_api, install_view_api, views};
  FirmGameLink firms;
  SeamSwap<GameFirmSeam> firms_swap{game_firm_seam, install_game_firm_seam, firms};

 private:
  std::string folder_;
  bool entered_ = false;
};

}  // namespace kvtest
