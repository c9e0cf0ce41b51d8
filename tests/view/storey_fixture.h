#pragma once
// The Copper Pot's first storey shown by the city view: the demo data's
// Harbourton with its restaurants furnished, the city view set up on it and
// the storey's sectors made, the panels answering through a recording
// double and the view's actors looked up as the game looks them up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/panels_api.h"
#include "app/sys.h"
#include "platform/math/mtk.h"
#include "scene/light_sys.h"
#include "scene/view3d.h"
#include "support/copper_pot_suite.h"
#include "support/recording_game_seams.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "world/firm/floor.h"

namespace viewtest {

class StoreySuite : public kvtest::CopperPotSuite {
 protected:
  explicit StoreySuite(std::string folder) : CopperPotSuite(std::move(folder), 11) {}
  void SetUp() override {
    CopperPotSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    saved_view_mode_ = sys.view_mode;
    sys.view_mode = 3;
    views.on_city_actor = [](u32 a) { return view_actor_list[i32(a)]; };
    views.on_actor_listed = [](u32 a) { return view_actor_list[i32(a)] != nullptr; };
    BaseView::init_globals();
    city_view.init();
    city_view.set_city(city);
    city_view.enter_firm_floor(pot->record_no, 1);
    storey = city_view.get_floor();
    ASSERT_NE(storey, nullptr);
    city_view.build_interior_sectors();
  }
  void TearDown() override {
    if (entered()) {
      if (pot) remove_units();
      if (City* c = city_view.get_city(); c && c->get_scene()) light_sys.clear(c->get_scene());
      city_view.deinit();
      city_view.city = city_view.building = city_view.storey = city_view.room = 0;
      city_view.hint_text.clear();
      city_view.info_enabled = 0;
      BaseView::deinit_globals();
      sys.view_mode = saved_view_mode_;
    }
    CopperPotSuite::TearDown();
  }

  // The next suite finds the 3D view without surfaces, as it starts.
  static void forget_view_surfaces() {
    world_view3d.set_viewport(nullptr, nullptr, 0, 0, -1, -1);
    world_view3d.colour_surface = world_view3d.depth_surface = nullptr;
  }

  // The storey point (x, y, z) in the world.
  Vector3 world_of(float x, float y, float z = 0) const {
    Matrix4 m;
    std::memcpy(&m, storey->world_matrix, sizeof m);
    D3DVECTOR p{x, y, z};
    point_transform(p, m);
    return Vector3(p.x, p.y, p.z);
  }

  Floor* storey = nullptr;
  RecordingPanelsApi panels;
  SeamSwap<PanelsApi> panels_swap{panels_api, install_panels_api, panels};

 private:
  i8 saved_view_mode_ = 0;
};

}  // namespace viewtest
