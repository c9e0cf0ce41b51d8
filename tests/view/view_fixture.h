#pragma once
// Harbourton of the demo data opened as a new game opens it, with the city
// view set up on it and the panels recorded: what the view closes and
// draws, step by step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "game/game.h"
#include "scene/light_sys.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "support/recording_seams.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"

namespace viewtest {

// The input object at rest: the pointer at (300, 300), no button (also none
// held from an earlier press), key, wheel or modifier, nothing queued.
inline void clear_mouse() {
  mouse.queue_read = mouse.queue_write = 0;
  mouse.x = mouse.y = 300;
  mouse.left_down = mouse.right_down = 0;
  mouse.held[0] = mouse.held[1] = 0;
  mouse.dz = mouse.prev_dz = 0;
  mouse.modifiers = mouse.arrows = 0;
  mouse.wheel_step = 120;
  mouse.button[0] = mouse.button[1] = ButtonRecord{};
  mouse.key_code = mouse.key_char = 0;
  mouse.mouse_event = 0;
}

// The panels' side of the city view: every close and draw step logged.
class PanelLog : public SilentPanelsApi {
 public:
  struct Draw {
    CityScreenPanel panel;
    PanelStage stage;
    int layer;
    friend bool operator==(const Draw&, const Draw&) = default;
  };
  void close_city_panel(CityPanelClose step) override { closed.push_back(step); }
  void draw_city_panel(CityScreenPanel p, PanelStage s, int layer) override { drawn.push_back({p, s, layer}); }
  bool city_panel_open(CityScreenPanel p) override { return p == CityScreenPanel::chef_panel && chef_open; }
  void keep_speed_level(i16 speed) override { kept = speed; }
  i32 kept_speed_level() override { return kept; }
  void set_game_speed(i32 level, i32) override { speeds_set.push_back(level); }

  std::vector<CityPanelClose> closed;
  std::vector<Draw> drawn;
  std::vector<i32> speeds_set;
  bool chef_open = false;
  i16 kept = 0;
};

class CityViewSuite : public kvtest::DemoGameSuite {
 protected:
  explicit CityViewSuite(std::string folder) : DemoGameSuite(std::move(folder)) {}
  void SetUp() override {
    DemoGameSuite::SetUp();
    if (!entered()) return;
    saved_view_mode_ = sys.view_mode;
    sys.view_mode = 3;
    kvtest::load_demo_tables();
    firms.load_constants();
    group_array.init();
    game.create_groups();
    record = city_array.open_city_file("Harbourton.MAP");
    ASSERT_GT(record, 0);
    BaseView::init_globals();
    city_view.init();
  }
  void TearDown() override {
    if (entered()) {
      // A frame drawn without entering leaves the sun and moon in the scene.
      if (City* c = city_view.get_city(); c && c->get_scene()) light_sys.clear(c->get_scene());
      city_view.deinit();
      city_view.city = city_view.building = city_view.storey = city_view.room = 0;
      BaseView::deinit_globals();
      sys.view_mode = saved_view_mode_;
    }
    DemoGameSuite::TearDown();
  }
  City& city() { return *city_array[record]; }
  // The first restaurant of the city with a storey.
  Firm* some_firm() {
    for (u16 o : city().firms)
      if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; f && f->get_floor(1)) return f;
    return nullptr;
  }

  i32 record = 0;
  PanelLog panels;
  SeamSwap<PanelsApi> panels_swap{panels_api, install_panels_api, panels};

 private:
  i8 saved_view_mode_ = 0;
};

}  // namespace viewtest
