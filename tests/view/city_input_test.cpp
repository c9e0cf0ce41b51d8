// The city view's input step on Harbourton: the camera first, the modal
// layers and the panels in their order, the full-screen reports, the title
// and demo screens, the flight gate, the hotkeys, the tutorial's gate, and
// the placing tools' cursor. The placing tool's arrows tell whether the
// tool's step ran: it shows them when the pointer is over no panel.
#include <cmath>
#include <string>

#include "game/demo_screen.h"
#include "platform/timer.h"
#include "view/city_view_camera.h"
#include "game/tables/game_play_res.h"
#include "mesh/actor.h"
#include "ui/pop_up_win.h"
#include "ui/txt_box_2d.h"
#include "view/city_input_fixture.h"
#include "view/city_view_input.h"
#include "world/firm/firm.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

using viewtest::CityInputSuite;
using SP = CityScreenPanel;

constexpr u32 kKeyW = 0x11, kKeyLeft = 0xCB;

class CityInputTest : public CityInputSuite {
 protected:
  CityInputTest() : CityInputSuite("city_input") {}
  void SetUp() override {
    CityInputSuite::SetUp();
    if (!entered()) return;
    start.x = 4096, start.y = 4096, start.z = 0;
    start.h_dir = 1.0f, start.v_dir = 0.8f, start.dist = 1000.0f;
    install(start);
  }
  void TearDown() override {
    if (entered()) {
      city_view.arrows_actor = nullptr;
      city_view.mode = ViewMode(ViewMode::kCity);
      city_view.walk = ContestWalk{};
      rt_popup_window[0].clear_open_flag();
      demo_screen.active = 0;
      txtbox_focus = nullptr;
      city_view.camera_follow_unit(0, CityView::kFollowDistance, CityView::kFollowAngle);
      if (unit) unit_array.del(unit);
      register_unit_class(kUnitCustomer, nullptr);
    }
    CityInputSuite::TearDown();
  }
  // In the set placing tool (mode 5) inside the first restaurant with a
  // storey, its arrows hidden; with no set to place only the cursor step
  // touches them.
  void place_tool() {
    Firm* f = some_firm();
    ASSERT_NE(f, nullptr);
    city_view.enter_firm_floor(f->record_no, 1);
    city_view.mode = ViewMode(ViewMode::kPlaceItemSet);
    city_view.item_set_record = 0;
    city_view.arrows_actor = &arrows;
    arrows.set_shown(0);
    install(start);
  }
  bool tool_ran() const { return arrows.shown != 0; }
  // A right drag across the screen of 40 pixels, then the input step.
  void right_drag() {
    mouse.right_down = 2;
    mouse.button[1].down_x = 200, mouse.button[1].down_y = 200;
    mouse.x = 240, mouse.y = 200;
  }
  bool turned() const {
    return city_view.cam_man->is_moving() && city_view.cam_man->target_camera().h_dir != start.h_dir;
  }

  Camera3D start;
  Actor arrows;
  i32 unit = 0;
};

TEST_F(CityInputTest, ModalLayersTakeEverythingButTheCamera) {
  place_tool();
  const u8 walls = city_view.wall_mode;
  enum Layer { popup, top_bar_sub_panel, customer_dialog, choose_chef };
  for (Layer layer : {popup, top_bar_sub_panel, customer_dialog, choose_chef}) {
    input.forget();
    input.takers.insert(SP::game_option_menu);
    if (layer == popup) rt_popup_window[0].state |= 1;
    if (layer == top_bar_sub_panel) input.state[CityPanelQuery::top_bar_modal_open] = 1;
    if (layer == customer_dialog) input.shown.insert(SP::customer_dialog_panel);
    if (layer == choose_chef) input.shown.insert(SP::customer_dialog_select_chef_panel);
    install(start);
    arrows.set_shown(0);
    right_drag();
    press_key(kKeyW);
    EXPECT_TRUE(turned()) << layer;
    EXPECT_FALSE(input.was_offered(SP::game_option_menu)) << layer;
    EXPECT_EQ(city_view.wall_mode, walls) << layer;
    EXPECT_FALSE(tool_ran()) << layer;
    EXPECT_EQ(input.sub_panel_offered, layer == top_bar_sub_panel) << layer;
    if (layer == customer_dialog) {
      EXPECT_TRUE(input.was_offered(SP::customer_dialog_panel));
    }
    if (layer == choose_chef) {
      EXPECT_FALSE(input.was_offered(SP::customer_dialog_panel));
    }
    rt_popup_window[0].clear_open_flag();
    input.state.clear();
    input.shown.clear();
    input.takers.clear();
    clear_input();
  }
  // With none of them: the walls switch and the tool runs.
  press_key(kKeyW);
  EXPECT_NE(city_view.wall_mode, walls);
  EXPECT_TRUE(tool_ran());
}

TEST_F(CityInputTest, ATakenInputEndsThePassBeforeTheHotkeysAndTheTool) {
  place_tool();
  const u8 walls = city_view.wall_mode;
  input.takers.insert(SP::game_option_ex);
  press_key(kKeyW);
  EXPECT_TRUE(input.was_offered(SP::game_option_menu));  // the one before
  EXPECT_TRUE(input.was_offered(SP::game_option_ex));
  EXPECT_FALSE(input.was_offered(SP::tutorial_panel));  // nothing after it
  EXPECT_FALSE(input.was_offered(SP::bot_menu_bar));
  EXPECT_EQ(city_view.wall_mode, walls);
  EXPECT_FALSE(tool_ran());
  // The chef panel is offered the input only while it is open.
  input.forget();
  input.takers.clear();
  press_key(0x1E);
  EXPECT_FALSE(input.was_offered(SP::chef_panel));
  EXPECT_TRUE(input.was_offered(SP::bot_menu_bar));
  input.opened.insert(SP::chef_panel);
  input.forget();
  press_key(0x1E);
  EXPECT_TRUE(input.was_offered(SP::chef_panel));
}

TEST_F(CityInputTest, FullScreenReportsAndTitleScreensEndThePass) {
  struct Case {
    SP shown;
    bool held;
    SP first_not_offered;
  };
  const Case cases[] = {
      {SP::recipe_research_report, false, SP::main_menu},
      {SP::end_of_month_report, true, SP::main_menu},
      {SP::win_lose_screen, false, SP::main_menu},
      {SP::main_menu, false, SP::select_campaign_panel},
      {SP::credits_screen, false, SP::recipe_menu_interface},
  };
  for (const Case& c : cases) {
    input.forget();
    input.shown = {c.shown};
    input.state[CityPanelQuery::end_month_held] = c.held;
    city_view.detect();
    EXPECT_TRUE(input.was_offered(SP::recipe_research_report)) << int(c.shown);
    EXPECT_FALSE(input.was_offered(c.first_not_offered)) << int(c.shown);
    EXPECT_FALSE(input.was_offered(SP::top_menu_bar)) << int(c.shown);
  }
  // The end-of-month report without its hold flag lets the rest through.
  input.forget();
  input.shown = {SP::end_of_month_report};
  input.state[CityPanelQuery::end_month_held] = 0;
  city_view.detect();
  EXPECT_TRUE(input.was_offered(SP::bot_menu_bar));
}

TEST_F(CityInputTest, TheDemoScreenIsToldWhetherTheInputWasTaken) {
  demo_screen.active = 1;
  for (bool taken : {true, false}) {
    demo_screen.page = 0;
    input.forget();
    input.takers.clear();
    if (taken) input.takers.insert(SP::game_option_menu);
    clear_input();
    mouse.x = mouse.y = 100;
    event(input_kind::kRightDown);
    city_view.detect();
    // A press turns its first page only when no panel took it.
    EXPECT_EQ(demo_screen.page, taken ? 0 : 1) << taken;
    EXPECT_FALSE(input.was_offered(SP::recipe_menu_interface)) << taken;  // it ends the pass while active
  }
  // A blocking screen also keeps the camera still.
  clear_input();
  install(start);
  right_drag();
  city_view.detect();
  EXPECT_FALSE(city_view.cam_man->is_moving());
}

TEST_F(CityInputTest, TheFlightIntoAPlaceLeavesOnlyTheFirstPanels) {
  place_tool();
  const u8 walls = city_view.wall_mode;
  for (int flag = 0; flag < 3; ++flag) {
    city_view.walk = ContestWalk{};
    if (flag == 0) city_view.walk.approach_asked = 1;
    if (flag == 1) city_view.walk.flight_started = 1;
    city_view.walk.arrival = flag == 2 ? 0 : 1;
    input.forget();
    install(start);
    arrows.set_shown(0);
    right_drag();
    press_key(kKeyW);
    EXPECT_TRUE(input.was_offered(SP::game_option_menu)) << flag;
    EXPECT_TRUE(input.was_offered(SP::food_menu_interface)) << flag;
    EXPECT_FALSE(input.was_offered(SP::building_resturant_rename_panel)) << flag;
    EXPECT_FALSE(input.was_offered(SP::bot_menu_bar)) << flag;
    EXPECT_EQ(city_view.wall_mode, walls) << flag;
    EXPECT_FALSE(tool_ran()) << flag;
    // The camera input waits for the input to be on again.
    EXPECT_EQ(turned(), flag != 2) << flag;
    clear_input();
  }
}

TEST_F(CityInputTest, TextFocusKeepsTheArrowKeysAndTheHotkeys) {
  place_tool();
  const u8 walls = city_view.wall_mode;
  TxtBox2D box;
  txtbox_focus = &box;
  mouse.arrows = 0x01;
  press_key(kKeyW);
  EXPECT_FALSE(city_view.cam_man->is_moving());
  EXPECT_EQ(city_view.wall_mode, walls);
  EXPECT_TRUE(tool_ran());  // the tool still runs
  txtbox_focus = nullptr;
  mouse.arrows = 0x01;
  event(input_kind::kKeyDown, kKeyLeft);
  city_view.detect();
  EXPECT_TRUE(city_view.cam_man->is_moving());
  mouse.arrows = 0;
}

TEST_F(CityInputTest, AFollowedUnitTurnsButNeitherZoomsNorPans) {
  Firm* f = some_firm();
  ASSERT_NE(f, nullptr);
  city_view.enter_firm_floor(f->record_no, 1);
  register_customer_class();
  unit = unit_array.add(kUnitCustomer);
  ASSERT_GT(unit, 0);
  unit_array[unit]->f.floor = u16(city_view.storey);
  // Without an actor the camera stays where it is while the unit is followed.
  ASSERT_TRUE(city_view.camera_follow_unit(unit, 200, 0.376f));
  install(start);
  mouse.dz = -120, mouse.prev_dz = -120;
  mouse.x = 1, mouse.y = 1;  // the screen's corner pans
  BaseView::scroll_clock = 1234;
  city_view.detect();
  EXPECT_FALSE(city_view.cam_man->is_moving());
  EXPECT_EQ(BaseView::scroll_clock, 0u);  // no scroll step, so no scroll
  right_drag();
  city_view.detect();
  EXPECT_TRUE(turned());
  EXPECT_EQ(city_view.cam_man->target_camera().dist, start.dist);
}

TEST_F(CityInputTest, TheTutorialGatesTheTool) {
  // (tutorial, step, mode, a panel took the input) -> the tool may run.
  struct Case {
    i32 t, s, mode;
    bool taken, allowed;
  };
  const Case cases[] = {
      {1, 0, 0, false, true},  {1, 0, 0, true, false},  {1, 0, 1, true, false},   {1, 0, 2, true, true},
      {1, 0, 7, true, true},   {1, 0, 3, false, false}, {4, 2, 3, true, true},    {3, 6, 3, false, true},
      {3, 5, 3, false, false}, {6, 0, 3, true, true},   {6, 8, 8, true, false},   {6, 8, 8, false, true},
      {6, 1, 8, true, true},   {5, 1, 8, false, false}, {1, 0, 10, false, false}, {1, 0, -1, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tutorial_allows_mode(c.t, c.s, c.mode, c.taken), c.allowed)
        << "tutorial " << c.t << " step " << c.s << " mode " << c.mode << " taken " << c.taken;

  place_tool();
  tutorial.running = true;
  tutorial.id = 2;
  // Over the tutorial panel nothing runs; over the bars only with the
  // pause menu shown; elsewhere the tool runs, also under a taken input.
  input.rects[SP::tutorial_panel] = {0, 0, 100, 100};
  input.rects[SP::bot_menu_bar] = {0, 400, 639, 479};
  struct Where {
    i32 x, y;
    bool option_menu, taken, runs;
  };
  const Where places[] = {
      {50, 50, true, false, false},   {300, 450, false, false, false}, {300, 450, true, false, true},
      {300, 200, false, false, true}, {300, 200, false, true, true},
  };
  for (const Where& w : places) {
    arrows.set_shown(0);
    input.shown.clear();
    if (w.option_menu) input.shown.insert(SP::option_menu);
    input.takers.clear();
    if (w.taken) input.takers.insert(SP::bot_menu_bar);
    clear_input();
    mouse.x = w.x, mouse.y = w.y;
    city_view.detect();
    EXPECT_EQ(tool_ran(), w.runs) << w.x << "," << w.y;
  }
  // The hotkeys wait for the tutorial's end.
  const u8 walls = city_view.wall_mode;
  clear_input();
  press_key(kKeyW);
  EXPECT_EQ(city_view.wall_mode, walls);
}

TEST_F(CityInputTest, ThePlacementCursorHidesThePreviewsOverThePanels) {
  place_tool();
  const i32 p = view_actor_list.add(nullptr), m = view_actor_list.add(nullptr), r = view_actor_list.add(nullptr);
  Actor &preview = *view_actor_list[p], &member = *view_actor_list[m], &rider = *view_actor_list[r];
  city_view.preview_actor = p;
  city_view.set_preview_actors[0] = m;
  city_view.rider_preview_actors[0] = r;
  city_view.rider_count = 1;
  input.shown.insert(SP::top_menu_bar);
  input.rects[SP::top_menu_bar] = {0, 0, 639, 40};
  input.rects[SP::interior_panel] = {500, 0, 639, 479};  // not shown: never over it
  // (mode, carrying an item, carrying a set) -> what the pointer shows and hides.
  struct Case {
    i8 mode;
    u8 item, set;
    bool preview, member, rider;  // whose visibility follows the pointer
  };
  const Case cases[] = {
      {ViewMode::kPlaceItem, 0, 0, true, false, false}, {ViewMode::kPlaceItemSet, 0, 0, false, true, false},
      {ViewMode::kMoveItem, 1, 0, true, false, true},   {ViewMode::kMoveItem, 0, 1, false, true, true},
      {ViewMode::kMoveItem, 0, 0, false, false, true},
  };
  for (const Case& c : cases)
    for (bool over : {true, false}) {
      city_view.mode = ViewMode(c.mode);
      city_view.carrying_item = c.item, city_view.carrying_set = c.set;
      for (Actor* a : {&preview, &member, &rider, &arrows}) a->set_shown(over ? 1 : 0);
      mouse.x = over ? 300 : 550, mouse.y = over ? 20 : 300;
      city_view.update_placement_cursor();
      const u8 moved = over ? 0 : 1;
      EXPECT_EQ(preview.shown == moved, c.preview) << int(c.mode) << over;
      EXPECT_EQ(member.shown == moved, c.member) << int(c.mode) << over;
      EXPECT_EQ(rider.shown == moved, c.rider) << int(c.mode) << over;
      EXPECT_EQ(arrows.shown == moved, c.preview || c.member) << int(c.mode) << over;
    }
  // A tutorial with the pause menu shown: never over a panel.
  tutorial.running = true;
  input.shown.insert(SP::option_menu);
  city_view.mode = ViewMode(ViewMode::kPlaceItem);
  preview.set_shown(0);
  mouse.x = 300, mouse.y = 20;
  city_view.update_placement_cursor();
  EXPECT_EQ(preview.shown, 1);
  for (i32 slot : {r, m, p}) view_actor_list.remove(slot);
  city_view.preview_actor = 0;
  city_view.set_preview_actors[0] = 0;
  city_view.rider_preview_actors[0] = 0;
  city_view.rider_count = 0;
  city_view.carrying_item = city_view.carrying_set = 0;
}

// The second value of a MOUSEVAR pair, the one over the city.
float outside_tuning(const char* key) {
  ViewTuning t;
  EXPECT_TRUE(parse_view_tuning(game_play_res.value("MOUSEVAR", key), t)) << key;
  return t.city;
}

// The demo's camera tuning at the default scroll speed, frame by frame as
// the shell runs the input step (60 frames a second): an edge pan crosses
// Harbourton in about 8 seconds from the default distance, a 100-pixel
// drag pans about a screen a second, a wheel notch takes a tenth off the
// distance, a 100-pixel right drag turns about a quarter turn a second.
TEST_F(CityInputTest, TheCameraMovesAtTheTunedPace) {
  u32 now = 300000;
  plat::set_time_source([&now] { return now; });
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      now += 16;
      sys.last_ms = now, sys.elapsed_ms = 16;
      city_view.detect();
    }
  };
  constexpr float kUp = 1.5707964f;  // looking along +y
  const float distance = city_view.default_camera->dist;
  const float tilt = city_view.default_camera->v_dir;
  auto settle = [&](float y) {
    clear_input();
    BaseView::scroll_clock = 0;
    Camera3D c = start;
    c.x = 4096, c.y = y, c.h_dir = kUp, c.v_dir = tilt, c.dist = distance;
    install(c);
    return c;
  };
  // The edge: toward +y, the pointer at the screen's top; 6 seconds reach
  // (6/8)^1.5 of the way across.
  const Camera3D edge_start = settle(1900);
  mouse.x = 300, mouse.y = 0;
  frames(375);
  const float across = city_view.installed_camera().y - edge_start.y;
  const float expected = float(city().size_y) * 256 * std::pow(0.75f, 1.5f);
  EXPECT_GT(across, 0.8f * expected);
  EXPECT_LT(across, 1.25f * expected);

  // A screen: the ground from the left to the right edge at mid height.
  const Camera3D drag_start = settle(3000);
  const i32 cy = (screen_layout.view_y1 + screen_layout.view_y2) / 2;
  float lx = 0, ly = 0, rx = 0, ry = 0;
  ASSERT_TRUE(city_view.screen_to_ground(screen_layout.view_x1, cy, &lx, &ly, 0));
  ASSERT_TRUE(city_view.screen_to_ground(screen_layout.view_x2, cy, &rx, &ry, 0));
  const float screen = std::hypot(rx - lx, ry - ly);
  mouse.left_down = 1, mouse.right_down = 2;
  mouse.button[0].down_time = 1, mouse.button[1].down_time = 2;
  mouse.button[1].down_x = 300, mouse.button[1].down_y = 300;
  mouse.x = 400, mouse.y = 300;
  frames(62);
  const Camera3D dragged = city_view.installed_camera();
  const float panned = std::hypot(dragged.x - drag_start.x, dragged.y - drag_start.y);
  EXPECT_GT(panned, 0.6f * screen);
  EXPECT_LT(panned, 1.6f * screen);

  // A wheel notch: the formula's amount at once, about a tenth.
  const float wheel = outside_tuning("zm-mw-mf");
  settle(3000);
  mouse.dz = 120;
  frames(1);
  EXPECT_NEAR(city_view.cam_man->target_camera().dist, distance - 120 * wheel, 1e-2);
  mouse.dz = 0;
  frames(60);
  EXPECT_NEAR(city_view.installed_camera().dist, 0.9f * distance, 0.03f * distance);

  // A right drag: the formula's turn at once, about a quarter turn a second.
  const float turn = outside_tuning("rt-xh-mf");
  const Camera3D turn_start = settle(3000);
  mouse.right_down = 2;
  mouse.button[1].down_x = 300, mouse.button[1].down_y = 300;
  mouse.x = 400, mouse.y = 300;
  frames(1);
  EXPECT_NEAR(city_view.cam_man->target_camera().h_dir, wrap_angle(turn_start.h_dir + 100 * turn), 1e-4);
  frames(61);
  const float turned_by = wrap_angle(city_view.installed_camera().h_dir - turn_start.h_dir);
  EXPECT_GT(turned_by, 0.7f * kUp);
  EXPECT_LT(turned_by, 1.4f * kUp);
  plat::set_time_source(nullptr);
  BaseView::scroll_clock = 0;
}

}  // namespace
