// The restaurant overview: its frame classes, chart months, stars and row
// headings as pure steps, then the panel over the title world (Harbourton
// with The Copper Pot) opened by F5, drawn into the offscreen frame through
// the city view's drawing stage and driven through the city view's input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "play/panels/reports/rest_pane.h"
#include "support/back_buffer_pixel.h"
#include "support/recording_seams.h"
#include "support/silent_seams.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"

namespace {

using panelstest::PanelsTest;

TEST(RestaurantOverviewSteps, FrameClassByScreenHeight) {
  struct Case {
    i32 h;
    i16 rows, bottom, bar_end;
  };
  const Case cases[] = {
      {480, 21, 407, 419}, {481, 28, 527, 539}, {600, 28, 527, 539}, {601, 35, 695, 707}, {768, 35, 695, 707}};
  for (const Case& c : cases) {
    const RestPane::FrameClass f = RestPane::frame_class(c.h);
    EXPECT_EQ(f.visible_rows, c.rows) << c.h;
    EXPECT_EQ(f.bottom, c.bottom) << c.h;
    EXPECT_EQ(f.bar_end, c.bar_end) << c.h;
  }
}

TEST(RestaurantOverviewSteps, ChartMonthsSinceAMarchStart) {
  struct Case {
    i32 month, year, first;
  };
  // Start: March of year 10; last is always 118.
  const Case cases[] = {{6, 10, 116}, {4, 10, 118}, {3, 10, 119}, {2, 11, 108}, {3, 11, 107}, {1, 12, 107}};
  for (const Case& c : cases) {
    i32 first = 0, last = 0;
    RestPane::chart_months(c.month, 3, c.year, 10, &first, &last);
    EXPECT_EQ(first, c.first) << c.month << "/" << c.year;
    EXPECT_EQ(last, 118);
  }
}

TEST(RestaurantOverviewSteps, StarsWithTheFixedCount) {
  struct Case {
    i32 rating, fixed, whole;
    bool half;
  };
  const Case cases[] = {{75, -1, 3, true}, {100, -1, 5, false}, {9, -1, 0, false}, {75, 2, 2, true}, {75, 6, 3, true}};
  for (const Case& c : cases) {
    bool half = !c.half;
    EXPECT_EQ(RestPane::stars_of(c.rating, c.fixed, &half), c.whole) << c.rating;
    EXPECT_EQ(half, c.half) << c.rating;
  }
}

TEST(RestaurantOverviewSteps, HeadingsFollowCollapsedCitiesAndSkipEmptyOnes) {
  struct Case {
    i16 listed[4];
    u8 expanded[4];
    i16 headings[4];
    i16 total;
  };
  const Case cases[] = {
      // Three cities, all expanded; then the first collapsed moves both
      // later headings up by its two rows.
      {{2, 3, 1, 0}, {1, 1, 1, 1}, {0, 3, 7, 8}, 9},
      {{2, 3, 1, 0}, {0, 1, 1, 1}, {0, 1, 5, 6}, 7},
      // A city without listed restaurants takes no row.
      {{0, 2, 0, 1}, {1, 1, 1, 1}, {-1, 0, 2, 3}, 5},
  };
  for (const Case& c : cases) {
    i16 headings[4] = {};
    EXPECT_EQ(RestPane::number_headings(c.listed, c.expanded, 4, headings), c.total);
    for (int i = 0; i < 4; ++i)
      if (c.listed[i] > 0) EXPECT_EQ(headings[i], c.headings[i]) << i;
  }
}

class OverviewTutorial : public SilentScriptSeam {
 public:
  bool tutorial_running() override { return true; }
};

// A fresh new-game world each test, the view out in the city.
class RestaurantOverviewTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign, saved_level_ = game.tutorial_level;
    fresh_world();
    game.stage = 0, game.campaign = 0, game.tutorial_level = 0;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    // A frame the main loop holds back holds the hotkeys too; the loop
    // does not run here to count it down.
    present_hold = 0;
    clock_.now = 300000;
    go_out();
    if (mini_map.is_open()) mini_map.hide();
    if (report_panel.is_visible()) report_panel.close();
    RestPane& p = restaurant_panel;
    if (p.is_open()) p.hide();
    p.view = RestPane::list_view;
    p.list_built = 0;
    p.profit_toggle.push(), p.revenue_toggle.push();
    p.scroll.set_range(0, 1, 0);
    pot_ = find_firm("The Copper Pot");
    ASSERT_NE(pot_, nullptr);
    input.move(0, 0);
    input.quiet();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (restaurant_panel.is_open()) restaurant_panel.hide();
      restaurant_panel.list_built = 0;
      restaurant_panel.switch_button.disable();
      if (report_panel.window_or_page_visible()) report_panel.close();
      go_out();
      fresh_world();
      game.stage = saved_stage_, game.campaign = saved_campaign_, game.tutorial_level = saved_level_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  static void fresh_world() {
    game.deinit_ingame_data();
    game.init_ingame_data();
    game.new_game();
    sys.set_view_mode(3, 1);
  }
  static void go_out() {
    if (city_view.get_viewed_occupier()) city_view.set_city(city_view.city);
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    if (city_view.cam_man) city_view.cam_man->finish_move();
  }
  static Firm* find_firm(const char* name) {
    City* c = city_view.get_city();
    for (i32 i = 1; c && i <= c->firm_count(); ++i)
      if (Firm* f = c->get_firm(i); f && std::strcmp(f->get_name(), name) == 0) return f;
    return nullptr;
  }
  static i32 position_of(const Firm* f) {
    City* c = city_array[f->city_no];
    for (i32 i = 1; c && i <= c->firm_count(); ++i)
      if (c->get_firm(i) == f) return i;
    return 0;
  }
  static i32 restaurants_in_all() {
    i32 n = 0;
    for (i32 c = 1; c <= city_array.size(); ++c)
      if (City* city = city_array[c]) n += city->firm_count();
    return n;
  }
  Firm* add_firm(const char* name) {
    const Vector3 pos{float((10 + 3 * next_tile_) * 256 + 128), float(44 * 256 + 128), 0};
    ++next_tile_;
    const i32 r = occupier_array.add_firm(u16(pot_->city_no), pos, 0, pot_->building_type, 1, 1, 1, 1, 0,
                                          pot_->firm_kind, name, 0, 0, 0);
    EXPECT_GT(r, 0);
    Firm* f = r ? occupier_array[r]->as_firm() : nullptr;
    if (f) std::snprintf(f->name, sizeof f->name, "%s", name), f->name_id = 0;
    return f;
  }
  void frame() {
    panelstest::draw_frame([this] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::restaurant_panel, PanelStage::draw, layer);
        if (with_bottom_bar_) panels_api().draw_city_panel(CityScreenPanel::bot_menu_bar, PanelStage::draw, layer);
      }
    });
    city_view.detect();
    if (city_view.cam_man) city_view.cam_man->finish_move();
  }
  void click(const Button2D& b) {
    panelstest::click_frames(input, b.x1 + 3, b.y1 + 3, [this] { frame(); });
  }
  void key(u32 code) {
    input.key(code);
    frame();
    input.key_up(code);
    input.quiet();
  }
  // The Copper Pot's row button after the list was drawn.
  Button2D* pot_row() {
    RestPane& p = restaurant_panel;
    const size_t city = size_t(pot_->city_no - 1);
    if (city >= p.city_groups.size()) return nullptr;
    auto& rows = p.city_groups[city]->rows;
    const size_t j = size_t(position_of(pot_) - 1);
    return j < rows.size() ? rows[j].get() : nullptr;
  }
  // F5 over the city, then a double click on The Copper Pot's row.
  void open_detail_of_pot() {
    key(0x3F);
    ASSERT_TRUE(restaurant_panel.is_open());
    frame();
    Button2D* row = pot_row();
    ASSERT_NE(row, nullptr);
    panelstest::double_click_frames(input, row->x1 + 40, row->y1 + 5, [this] { frame(); });
  }
  static bool gold(u32 c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 170 && (c & 0xFF) < 90; }

  uitest::TestClock clock_;
  widgettest::InputFrames input;
  Firm* pot_ = nullptr;
  i32 next_tile_ = 0;
  bool with_bottom_bar_ = false;
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  u16 saved_level_ = 0;
};

TEST_F(RestaurantOverviewTest, F5ListsThePlayersRestaurantAndADoubleClickEntersIt) {
  key(0x3F);
  RestPane& p = restaurant_panel;
  ASSERT_TRUE(p.is_open());
  EXPECT_EQ(p.view, RestPane::list_view);
  EXPECT_EQ(p.visible_rows, 35);
  EXPECT_EQ(p.bottom, 695);
  EXPECT_EQ(p.bar_end, 707);
  frame();
  Button2D* row = pot_row();
  ASSERT_NE(row, nullptr);
  // The heading of Harbourton is row 0, The Copper Pot's row below it.
  EXPECT_EQ(row->y1, RestPane::kListTop + RestPane::kRowHeight);
  // Its name is written in white over the row.
  i32 white = 0;
  for (u32 c : kvtest::back_buffer_pixels(54, row->y1, 140, row->y1 + 15))
    white += ((c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200) ? 1 : 0;
  EXPECT_GT(white, 10);
  panelstest::double_click_frames(input, row->x1 + 40, row->y1 + 5, [this] { frame(); });
  EXPECT_EQ(p.view, RestPane::detail_view);
  EXPECT_EQ(p.shown_firm(), pot_);
  EXPECT_EQ(city_view.get_viewed_firm(), pot_);
  EXPECT_EQ(city_view.storey, pot_->get_main_floor_index());
  // F5 again hides it; Escape as well once it is open again.
  key(0x3F);
  EXPECT_FALSE(p.is_open());
  key(0x3F);
  ASSERT_TRUE(p.is_open());
  EXPECT_EQ(p.view, RestPane::detail_view);  // opened from inside: the detail
  key(widgettest::kKeyEscape);
  EXPECT_FALSE(p.is_open());
}

TEST_F(RestaurantOverviewTest, TheListsAndTheDetailsTextsReadInsideTheirBoxes) {
  key(0x3F);
  ASSERT_TRUE(restaurant_panel.is_open());
  frame();
  panelstest::expect_texts_read("list");
  key(0x3F);
  open_detail_of_pot();
  ASSERT_EQ(restaurant_panel.view, RestPane::detail_view);
  frame();
  panelstest::expect_texts_read("detail");
}

TEST_F(RestaurantOverviewTest, DetailButtonsStarsAndTheChartOfTheBooks) {
  for (i32 i = 0; i < 120; ++i) pot_->revenue_history[i] = 0, pot_->expense_history[i] = 0;
  for (i32 i = 100; i < 120; ++i) pot_->revenue_history[i] = float(1000 + 50 * i), pot_->expense_history[i] = 900;
  pot_->overall_rating = 75;
  // Two years after the start: twelve months charted.
  game_clock.year = game_clock.start_year + 2;
  open_detail_of_pot();
  RestPane& p = restaurant_panel;
  ASSERT_EQ(p.view, RestPane::detail_view);
  frame();
  EXPECT_EQ(p.plotted_first[0], 107);
  EXPECT_EQ(p.plotted_last[0], 118);
  EXPECT_EQ(p.plotted_first[1], 107);
  // 3 1/2 stars: the half star last at x 180, the whole ones before it.
  const u32 half = kvtest::back_buffer_pixel(183, 220), whole = kvtest::back_buffer_pixel(180 - 14 + 7, 220);
  EXPECT_TRUE(gold(half)) << std::hex << half;
  EXPECT_TRUE(gold(whole)) << std::hex << whole;
  EXPECT_FALSE(gold(kvtest::back_buffer_pixel(180 - 14 * 4 + 7, 220)));
  // One restaurant in all the cities: no stepping.
  if (restaurants_in_all() == 1) {
    EXPECT_FALSE(p.back_button.enabled);
    EXPECT_FALSE(p.next_button.enabled);
  }
  // The profit toggle off leaves the red revenue curve alone.
  click(p.profit_toggle);
  frame();
  EXPECT_FALSE(p.profit_toggle.pushed);
  EXPECT_STREQ(p.profit_toggle.tooltip_code, "ResProOf");
  EXPECT_EQ(p.plotted_first[0], -1);
  EXPECT_EQ(p.plotted_first[1], 107);
  i32 red = 0, yellow = 0;
  for (u32 c : kvtest::back_buffer_pixels(33, 304, 184, 381)) {
    red += ((c >> 16) > 200 && ((c >> 8) & 0xFF) < 30 && (c & 0xFF) < 30) ? 1 : 0;
    yellow += ((c >> 16) > 240 && ((c >> 8) & 0xFF) > 240 && (c & 0xFF) > 80 && (c & 0xFF) < 130) ? 1 : 0;
  }
  EXPECT_GT(red, 20);
  EXPECT_EQ(yellow, 0);
  // A second restaurant enables back and next; next steps to it.
  Firm* other = add_firm("The Second Spoon");
  ASSERT_NE(other, nullptr);
  frame();
  EXPECT_TRUE(p.back_button.enabled);
  EXPECT_TRUE(p.next_button.enabled);
  // Next steps the top bar and shows the restaurant it moved to.
  top_menu_bar.current_city = i16(pot_->city_no), top_menu_bar.current_firm = i16(position_of(pot_));
  click(p.next_button);
  EXPECT_EQ(p.shown_city, top_menu_bar.current_city);
  EXPECT_EQ(p.shown_position, top_menu_bar.current_firm);
  EXPECT_NE(p.shown_firm(), pot_);
  EXPECT_EQ(city_view.get_viewed_firm(), p.shown_firm());
}

TEST_F(RestaurantOverviewTest, TheBottomBarButtonOpensAndClosesIt) {
  with_bottom_bar_ = true;
  bot_menu_bar.show();
  frame();
  Button2D& b = bot_menu_bar.buttons[BotBarIn::restaurant];
  click(b);
  EXPECT_TRUE(restaurant_panel.is_open());
  EXPECT_EQ(restaurant_panel.view, RestPane::list_view);
  EXPECT_TRUE(b.pushed);
  click(b);
  EXPECT_FALSE(restaurant_panel.is_open());
}

TEST_F(RestaurantOverviewTest, ReportButtonOpensTheRatingPageOfTheRestaurantInside) {
  open_detail_of_pot();
  RestPane& p = restaurant_panel;
  ASSERT_EQ(city_view.get_viewed_firm(), pot_);
  frame();
  click(p.report_button);
  EXPECT_FALSE(p.is_open());
  EXPECT_EQ(report_panel.page, RepoIn::reports);
  EXPECT_EQ(report_panel.kind, RepoIn::restaurant_kind);
  EXPECT_TRUE(report_report_panel.is_visible());
  EXPECT_EQ(report_report_panel.page, 0);
}

TEST_F(RestaurantOverviewTest, TutorialDisablesSwitchBackAndNext) {
  add_firm("The Second Spoon");
  open_detail_of_pot();
  OverviewTutorial tutorial;
  SeamSwap<ScriptSeam> running{script_seam, install_script_seam, tutorial};
  RestPane& p = restaurant_panel;
  frame();
  EXPECT_FALSE(p.switch_button.enabled);
  EXPECT_STREQ(p.switch_button.disabled_tooltip_code, "ResSwitD");
  EXPECT_FALSE(p.back_button.enabled);
  EXPECT_FALSE(p.next_button.enabled);
}

TEST_F(RestaurantOverviewTest, AGainedRestaurantRebuildsTheListAtTheNextOpen) {
  RestPane& p = restaurant_panel;
  key(0x3F);
  ASSERT_TRUE(p.list_built);
  const size_t city = size_t(pot_->city_no - 1);
  const i16 before = p.city_groups[city]->row_count;
  add_firm("The Second Spoon");
  p.tick();
  EXPECT_FALSE(p.list_built);
  // Until then the old rows draw without buttons and nothing breaks.
  frame();
  key(0x3F);  // closes
  key(0x3F);  // opens again, built anew
  EXPECT_TRUE(p.list_built);
  EXPECT_EQ(p.city_groups[city]->row_count, before + 1);
  // Closed, the texture is held 10 s, then given back.
  ASSERT_NE(p.texture, nullptr);
  key(0x3F);
  ASSERT_FALSE(p.is_open());
  clock_.now += 9999;
  p.tick();
  EXPECT_NE(p.texture, nullptr);
  clock_.now += 1;
  p.tick();
  EXPECT_EQ(p.texture, nullptr);
  // A shown position beyond the city's count reads as 1.
  p.shown_city = i16(pot_->city_no), p.shown_position = 999;
  EXPECT_NE(p.shown_firm(), nullptr);
  EXPECT_EQ(p.shown_position, 1);
}

}  // namespace
