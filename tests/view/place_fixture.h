#pragma once
// The places' tests: a copy of the demo data with its tables, the views'
// own answers to the world (ViewLink), the place view set up, and recorded
// doubles of what the place view asks upward: the contests (a number per
// place, named when the test says so), the scripts (fake roots) and the
// panels (every draw, close and input step logged).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/sys.h"
#include "game/script_res.h"
#include "game/tables/animation_res.h"
#include "game/tables/model_res.h"
#include "game/tables/place_res.h"
#include "lib/res_writer.h"
#include "support/test_support.h"
#include "game/tables/game_play_res.h"
#include "scene/scene.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "support/recording_seams.h"
#include "view/base_view.h"
#include "game/game.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "view/place_view.h"
#include "view/view_fixture.h"
#include "view/view_link.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/curve.h"
#include "world/city/occupier_array.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"

namespace placetest {

// A contest for every place made, numbered from 1; its saved image is its
// number under a mark.
class Contests : public RecordingMinigameApi {
 public:
  static constexpr i32 kMark = 0x4343;
  i32 make_contest(u16 floor) override {
    floors[next] = floor;
    return next++;
  }
  void delete_contest(i32 c) override {
    deleted.push_back(c);
    floors.erase(c);
  }
  bool contest_named(i32 c) override { return named.count(c) != 0; }
  bool contest_has_def(i32 c) override { return with_def.count(c) != 0; }
  void process_contest(i32 c) override { processed.push_back(c); }
  i32 contest_state(i32) override { return state; }
  i32 contest_phase(i32) override { return phase; }
  void write_contest(i32 c, ByteWriter& w) override { w.put_i32(kMark << 16 | c); }
  bool read_contest(u16 floor, ByteReader& r, i32& c) override {
    const i32 v = r.take_i32();
    if (refuse_read || !r.ok() || v >> 16 != kMark) return false;
    c = make_contest(floor);
    return true;
  }
  bool contest_panel_input(ContestPanel p) override {
    inputs.push_back(p);
    return p == taker;
  }
  void draw_contest_panel(ContestPanel p, PanelStage s, int layer) override { drawn.emplace_back(p, s, layer); }
  void close_contest_panel(ContestPanel p) override { closed.push_back(p); }
  void leave_tile_game() override { ++tile_leaves; }

  std::map<i32, u16> floors;
  std::set<i32> named, with_def;
  i32 next = 1, state = 0, phase = 0, tile_leaves = 0;
  bool refuse_read = false;
  ContestPanel taker = ContestPanel::count;
  std::vector<i32> deleted, processed;
  std::vector<ContestPanel> inputs, closed;
  std::vector<std::tuple<ContestPanel, PanelStage, int>> drawn;
};

// Every text compiles to one of eight fake roots unless `fail` is set.
class Scripts : public RecordingScriptApi {
 public:
  struct Step {
    ScriptStatementCompile* root;
    i32 kind;
    Place* owner;
  };
  ScriptStatementCompile* compile_script(const char* text, char* error, size_t size) override {
    compiled.emplace_back(text);
    if (fail) {
      std::snprintf(error, size, "line 1: no");
      return nullptr;
    }
    return reinterpret_cast<ScriptStatementCompile*>(&roots[compiled.size() % 8]);
  }
  void release_script(ScriptStatementCompile* root) override { released.push_back(root); }
  void execute_place_script(ScriptStatementCompile* root, i32 kind, Place& owner) override {
    steps.push_back({root, kind, &owner});
  }

  bool fail = false;
  char roots[8] = {};
  std::vector<std::string> compiled;
  std::vector<ScriptStatementCompile*> released;
  std::vector<Step> steps;
};

// The city view's panel log, with the place view's panel questions.
class Panels : public viewtest::PanelLog {
 public:
  bool city_panel_open(CityScreenPanel p) override { return open.count(p) != 0; }
  bool city_panel_visible(CityScreenPanel p) override { return shown.count(p) != 0; }
  bool city_panel_input(CityScreenPanel p, PanelInput, bool) override {
    inputs.push_back(p);
    return p == taker;
  }
  void city_panel_op(CityPanelOp op, i32, i32) override {
    ops.push_back(op);
    pause_menus += op == CityPanelOp::option_menu_show;
  }
  void pause_menu_for_place(bool place) override { pause_menu_place.push_back(place); }
  void hide_main_menu() override { ++main_menu_hidden; }
  void open_credits() override { ++credits; }

  std::vector<CityScreenPanel> inputs;
  std::set<CityScreenPanel> open;
  std::set<CityScreenPanel> shown;
  std::vector<CityPanelOp> ops;
  CityScreenPanel taker = CityScreenPanel::count;
  std::vector<bool> pause_menu_place;
  i32 pause_menus = 0, main_menu_hidden = 0, credits = 0;
};

class PlaceSuite : public kvtest::DemoGameSuite {
 protected:
  explicit PlaceSuite(std::string folder) : DemoGameSuite(std::move(folder)) {}
  void SetUp() override {
    DemoGameSuite::SetUp();
    if (!entered()) return;
    saved_view_mode_ = sys.view_mode;
    saved_hold_ = present_hold;
    // The views' own answers are in: the map item types take their place
    // kinds, the city's place buildings are made.
    kvtest::load_demo_tables();
    // The people's models play the animation sets: loaded first.
    animation_res.init();
    model_res.init();
    // The place scripts the scenarios name (their texts are the event
    // scripts' business).
    kvtest::write_file("RESOURCE/SSCRIPT.RES", kvtools::make_res_lx({{"ARENA1", {'a', 'r', 'e', 'n', 'a'}},
                                                                     {"STAGE1", {'s', 't', 'a', 'g', 'e'}}}));
    script_res.init();
    Place::init_globals();
    register_player_class();
    BaseView::init_globals();
    place_view.init();
  }
  void TearDown() override {
    if (entered()) {
      place_view.deinit();
      // Restaurants and place buildings take their storeys and places.
      occupier_array.deinit();
      floor_array.deinit();
      curve_array.deinit();
      unit_array.clear();
      script_res.release();
      animation_res.deinit();
      BaseView::deinit_globals();
      Place::max_area = 0;
      PlaceView::curve_mode = 0;
      sys.view_mode = saved_view_mode_;
      present_hold = saved_hold_;
    }
    DemoGameSuite::TearDown();
  }

  // Harbourton as a new game opens it; its record.
  i32 open_harbourton() {
    firms.load_constants();
    group_array.init();
    game.create_groups();
    return city_array.open_city_file("Harbourton.MAP");
  }
  // The city's first place building.
  // The city's first place building of a kind (Harbourton's arena unless
  // told).
  PlaceBui* first_place_building(i32 city, const char* kind = "ARENA") {
    City* c = city_array[city];
    if (!c) return nullptr;
    for (u16 record : c->place_buildings) {
      Occupier* o = occupier_array[record];
      PlaceBui* b = o ? o->as_place_bui() : nullptr;
      if (b && b->place_id == place_res.search(kind)) return b;
    }
    return nullptr;
  }

  // A place of its own in the floor array, of no building.
  Place& new_place(i16 width = 60, i16 height = 60) {
    auto* p = new Place;
    floor_array.add(p);
    p->init(0, width, height);
    return *p;
  }
  // The place shown, as a cooking arena when `arena`.
  Place& show_new_place(bool arena = false) {
    Place& p = new_place();
    if (arena) contests.named.insert(p.cook_cont);
    place_view.enter_place(p.floor_recno);
    return p;
  }

  ViewLink link;
  SeamSwap<ViewApi> link_swap{view_api, install_view_api, link};
  Contests contests;
  SeamSwap<MinigameApi> contests_swap{minigame_api, install_minigame_api, contests};
  Scripts scripts;
  SeamSwap<ScriptApi> scripts_swap{script_api, install_script_api, scripts};
  Panels panels;
  SeamSwap<PanelsApi> panels_swap{panels_api, install_panels_api, panels};

 private:
  i8 saved_view_mode_ = 0;
  i32 saved_hold_ = 0;
};

}  // namespace placetest
