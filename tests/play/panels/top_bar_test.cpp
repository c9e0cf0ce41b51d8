// The top bar: its layout and city choice as pure steps, then the strip,
// its lists and the satisfaction box drawn into the offscreen frame through
// the city view's drawing stages and driven by clicks through the city
// view's input, over the title world (Harbourton with The Copper Pot).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/city_res.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/close_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/offer_fd.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/manage/ug_ext_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/people/chef_as_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "support/back_buffer_pixel.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_finance.h"
#include "world/firm/group.h"

namespace {

using panelstest::PanelsTest;

TEST(TopBarLayout, OriginsSpacersAndNoticeFromTheScreenSize) {
  const TopBar::Layout wide = TopBar::layout(1024);
  EXPECT_FLOAT_EQ(wide.s, 12.75f);
  const i16 origins[5] = {0, 152, 291, 409, 824};
  const i16 from[4] = {140, 278, 396, 811}, to[4] = {151, 290, 408, 823};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(wide.x[i], origins[i]) << i;
  // Each spacer fills the gap up to the next origin.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(wide.spacer_from[i], from[i]) << i;
    EXPECT_EQ(wide.spacer_to[i], to[i]) << i;
    EXPECT_EQ(wide.spacer_to[i] + 1, wide.x[i + 1]) << i;
  }
  // Below 973 pixels the pieces overlap and every spacer ends before it
  // starts (the strip then draws none of them).
  const TopBar::Layout narrow = TopBar::layout(800);
  EXPECT_FLOAT_EQ(narrow.s, -43.25f);
  const i16 narrow_origins[5] = {0, 96, 179, 241, 600};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(narrow.x[i], narrow_origins[i]) << i;
  for (int i = 0; i < 4; ++i) EXPECT_LT(narrow.spacer_to[i], narrow.spacer_from[i]) << i;
  EXPECT_EQ(TopBar::notice_x(1024), 312);
  EXPECT_EQ(TopBar::notice_y(768), 231);
  EXPECT_EQ(TopBar::notice_x(801), 200);
}

TEST(TopBarCityChoice, PreviousAndNextOverSlotPatterns) {
  struct Case {
    const char* slots;  // '1' holds a city, slot 1 first
    i32 k, prev, next;
  };
  const Case cases[] = {
      // Every slot full: one step, wrapping both ways.
      {"1111", 1, 4, 2},
      {"1111", 2, 1, 3},
      {"1111", 3, 2, 4},
      {"1111", 4, 3, 1},
      // Empty slots are stepped over, also across the wrap.
      {"1011", 1, 4, 3},
      {"1011", 3, 1, 4},
      {"1011", 4, 3, 1},
      {"1101", 2, 1, 4},
      {"1101", 4, 2, 1},
      {"0110", 2, 3, 3},
      {"0110", 3, 2, 2},
      // One city, or none shown yet.
      {"0100", 2, 2, 2},
      {"1111", 0, 4, 1},
      {"0000", 1, 1, 1},
  };
  for (const Case& c : cases) {
    const std::string slots = c.slots;
    auto holds = [&](i32 s) { return s >= 1 && s <= i32(slots.size()) && slots[size_t(s - 1)] == '1'; };
    const i32 last = i32(slots.size());
    EXPECT_EQ(TopBar::prev_city_slot(c.k, last, holds), c.prev) << c.slots << " from " << c.k;
    EXPECT_EQ(TopBar::next_city_slot(c.k, last, holds), c.next) << c.slots << " from " << c.k;
  }
}

TEST(TopBarStars, WholeStarsHalfStarsAndTheFixedCount) {
  struct Case {
    i32 rating, fixed, whole;
    bool half;
  };
  const Case cases[] = {
      {100, -1, 5, false}, {0, -1, 0, false}, {50, -1, 2, true},  {59, -1, 2, true},
      {60, -1, 3, false},  {50, 3, 3, true},  {100, 3, 3, false}, {50, 6, 2, true},
  };
  for (const Case& c : cases) {
    bool half = !c.half;
    EXPECT_EQ(TopBar::stars_of(c.rating, c.fixed, &half), c.whole) << c.rating << " " << c.fixed;
    EXPECT_EQ(half, c.half) << c.rating << " " << c.fixed;
  }
}

constexpr u32 kTopBarField = 0x18161C;  // the dark field behind each figure
constexpr u32 kTopBarRim = 0xBE9664;    // the strip's top row

// A fresh new-game world each test (The Copper Pot in Harbourton), the
// view out in the city, the bar shown with its lists and notice closed.
class TopBarTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign, saved_level_ = game.tutorial_level;
    saved_ready_ = game.ingame_ready;
    fresh_world();
    game.stage = 0, game.campaign = 0, game.tutorial_level = 0;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;
    clock_.now = 300000;
    go_out();
    if (mini_map.is_open()) mini_map.hide();
    if (report_panel.is_visible()) report_panel.close();
    TopBar& t = top_menu_bar;
    t.show();
    t.close_lists();
    t.end_notice();
    pot_ = find_firm("The Copper Pot");
    ASSERT_NE(pot_, nullptr);
    input.move(0, 0);
    input.quiet();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      top_menu_bar.close_lists();
      top_menu_bar.end_notice();
      top_menu_bar.show();
      if (mini_map.is_open()) mini_map.hide();
      if (report_panel.is_visible()) report_panel.close();
      if (close_firm_panel.is_visible()) close_firm_panel.Panel2D::hide();
      go_out();
      fresh_world();
      game.stage = saved_stage_, game.campaign = saved_campaign_, game.tutorial_level = saved_level_;
      game.ingame_ready = saved_ready_;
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
  static void enter(Firm* f) {
    city_view.enter_firm_floor(f->record_no, f->get_main_floor_index());
    if (city_view.cam_man) city_view.cam_man->finish_move();
  }
  // A restaurant like The Copper Pot on a free plot of the city.
  Firm* add_firm(i32 city, const char* name, u16 group = 1) {
    const Vector3 pos{float((10 + 3 * next_tile_) * 256 + 128), float(44 * 256 + 128), 0};
    ++next_tile_;
    const i32 r = occupier_array.add_firm(u16(city), pos, 0, pot_->building_type, 1, 1, group, 1, 0, pot_->firm_kind,
                                          name, 0, 0, 0);
    EXPECT_GT(r, 0);
    Firm* f = r ? occupier_array[r]->as_firm() : nullptr;
    if (f) std::snprintf(f->name, sizeof f->name, "%s", name), f->name_id = 0;
    return f;
  }
  // One frame as the city view runs it: the bar's three drawing stages on
  // layers 1, 2 and 4, then the view's input.
  void frame() {
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (PanelStage s : {PanelStage::draw, PanelStage::drop_down, PanelStage::top_overlay})
        for (int layer : {1, 2, 4}) p.draw_city_panel(CityScreenPanel::top_menu_bar, s, layer);
    });
    city_view.detect();
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  void click(const Button2D& b) { click(b.x1 + 3, b.y1 + 3); }
  // Pixels of the last frame in the rectangle that the test accepts.
  template <class Pred>
  static i32 count_pixels(i32 x1, i32 y1, i32 x2, i32 y2, Pred pred) {
    i32 n = 0;
    for (u32 c : kvtest::back_buffer_pixels(x1, y1, x2, y2)) n += pred(c) ? 1 : 0;
    return n;
  }
  // Text pixels: white, or near it at the glyphs' edges.
  static bool white(u32 c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200; }
  static bool red(u32 c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) < 40 && (c & 0xFF) < 40; }
  static const i16* x() { return top_menu_bar.x; }

  uitest::TestClock clock_;
  widgettest::InputFrames input;
  Firm* pot_ = nullptr;
  i32 next_tile_ = 0;
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  u16 saved_level_ = 0;
  u8 saved_ready_ = 0;
};

TEST_F(TopBarTest, TheStripsTextsReadInsideTheirBoxes) {
  frame();
  panelstest::expect_texts_read("top bar");
}

TEST_F(TopBarTest, StripShowsTheCompanysFiguresAndInsideTheRestaurants) {
  Group* g = group_array[1];
  ASSERT_NE(g, nullptr);
  g->cash = -1500;
  for (float& v : g->last_month_totals) v = 0;
  g->last_month_totals[FIN_REVENUE] = 1000;
  g->last_month_totals[FIN_WAGES] = 4000;
  g->last_month_totals[FIN_OTHER_INCOME] = 500;
  EXPECT_FLOAT_EQ(TopBar::last_month_profit(), -2500);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_TOP_BAR", 1024, 768);
  // The five pieces at their origins, with the spacers between them.
  const i32 fields[5] = {x()[0] + 55, x()[1] + 40, x()[2] + 40, x()[3] + 100, x()[4] + 20};
  for (i32 fx : fields) EXPECT_EQ(kvtest::back_buffer_pixel(fx, 20), kTopBarField) << fx;
  for (i32 sx : {145, 280, 400, 815}) EXPECT_EQ(kvtest::back_buffer_pixel(sx, 0), kTopBarRim) << sx;
  // A loss in red, the cash white at any sign; the city's name.
  EXPECT_GT(count_pixels(x()[0] + 52, 5, x()[0] + 131, 18, white), 10);
  EXPECT_EQ(count_pixels(x()[0] + 52, 5, x()[0] + 131, 18, red), 0);
  EXPECT_GT(count_pixels(x()[1] + 38, 5, x()[1] + 117, 18, red), 10);
  EXPECT_EQ(count_pixels(x()[1] + 38, 5, x()[1] + 117, 18, white), 0);
  EXPECT_GT(count_pixels(x()[4] + 17, 5, x()[4] + 134, 18, white), 10);
  // Out in the city: no occupancy, no name, no satisfaction box.
  EXPECT_EQ(count_pixels(x()[2] + 38, 5, x()[2] + 97, 18, white), 0);
  EXPECT_EQ(count_pixels(x()[3] + 65, 5, x()[3] + 286, 18, white), 0);
  EXPECT_EQ(kvtest::back_buffer_pixel(1024 - 118, 80), 0u);
  EXPECT_FALSE(top_menu_bar.leave_button.enabled);

  enter(pot_);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_TOP_BAR", 1024, 768);
  EXPECT_GT(count_pixels(x()[2] + 38, 5, x()[2] + 97, 18, white), 10);
  // The name centred between X3 + 65 and X3 + 286.
  i32 lo = 9999, hi = -1;
  const std::vector<u32> px = kvtest::back_buffer_pixels(x()[3] + 65, 5, x()[3] + 286, 18);
  for (size_t i = 0; i < px.size(); ++i)
    if (white(px[i])) {
      const i32 col = x()[3] + 65 + i32(i % size_t(286 - 65 + 1));
      lo = std::min(lo, col), hi = std::max(hi, col);
    }
  ASSERT_GE(hi, lo);
  EXPECT_NEAR((lo + hi) / 2.0, x()[3] + (65 + 286) / 2.0, 3.0);
  EXPECT_NE(kvtest::back_buffer_pixel(1024 - 118, 80), 0u);  // the satisfaction box
  EXPECT_TRUE(top_menu_bar.leave_button.enabled);
}

TEST_F(TopBarTest, StepsThroughTheRestaurantsThatNoComputerCompanyRuns) {
  City* c = city_view.get_city();
  // The title city's restaurants: the pot (company 1), two rivals and one
  // without a company, which the steps take and the lists leave out.
  Firm* unowned = nullptr;
  for (i32 i = 1; i <= c->firm_count(); ++i)
    if (Firm* f = c->get_firm(i); f && f->group_recno == 0) unowned = f;
  ASSERT_NE(unowned, nullptr);
  ASSERT_EQ(c->get_firm(1), pot_);
  frame();
  EXPECT_EQ(top_menu_bar.current_firm, 0);
  // In the plain city view the next step searches the city from its first
  // position; the previous one wraps to the last that qualifies.
  EXPECT_TRUE(top_menu_bar.next_firm());
  EXPECT_EQ(city_view.get_viewed_firm(), pot_);
  frame();
  EXPECT_EQ(top_menu_bar.current_firm, 1);
  EXPECT_TRUE(top_menu_bar.next_firm());
  EXPECT_EQ(city_view.get_viewed_firm(), unowned);
  // Space and shift-Space reach them through the city view's hotkeys.
  constexpr u32 kKeySpace = 0x39;
  input.key(kKeySpace);
  frame();
  input.key_up(kKeySpace);
  input.quiet();
  EXPECT_EQ(city_view.get_viewed_firm(), pot_);
  panels_api().city_panel_op(CityPanelOp::top_bar_prev_firm, 0, 0);
  EXPECT_EQ(city_view.get_viewed_firm(), unowned);
  go_out();
  frame();
  EXPECT_TRUE(top_menu_bar.prev_firm());
  EXPECT_EQ(city_view.get_viewed_firm(), unowned);
  // The lists count company 1 only: one row.
  frame();
  EXPECT_EQ(top_menu_bar.firm_row_count, 1);
  // Each blocking panel refuses, and with no restaurant to take the view
  // stays.
  go_out();
  for (Panel2D* blocking : std::initializer_list<Panel2D*>{&chef_assignment_panel, &beverage_panel, &supplier_panel,
                                                           &close_firm_panel, &offer_favor_food_panel}) {
    blocking->Panel2D::show();
    EXPECT_FALSE(top_menu_bar.no_blocking_panel());
    EXPECT_FALSE(top_menu_bar.next_firm());
    EXPECT_EQ(city_view.get_viewed_firm(), nullptr);
    blocking->Panel2D::hide();
  }
  EXPECT_TRUE(top_menu_bar.no_blocking_panel());
  pot_->group_recno = 2;
  unowned->group_recno = 2;
  EXPECT_FALSE(top_menu_bar.next_firm());
  EXPECT_FALSE(top_menu_bar.prev_firm());
  EXPECT_EQ(city_view.get_viewed_firm(), nullptr);
  EXPECT_EQ(top_menu_bar.current_city, 0);
  EXPECT_EQ(top_menu_bar.current_firm, 0);
}

// The recipe book open while the top bar steps to another restaurant shows
// that restaurant's recipes: its cuisine's, as the book opened there would.
TEST_F(TopBarTest, TheRecipeBookFollowsTheRestaurantTheBarStepsTo) {
  City* c = city_view.get_city();
  Firm* other = nullptr;
  for (i32 i = 1; i <= c->firm_count(); ++i)
    if (Firm* f = c->get_firm(i); f && f != pot_ && f->group_recno == 0) other = f;
  ASSERT_NE(other, nullptr);
  for (u8 k = 1; other->cuisine_class == pot_->cuisine_class; ++k) other->cuisine_class = k;
  RecipeIn& book = recipe_menu_interface;
  auto rows = [&] {
    std::vector<std::vector<u32>> tags;
    for (const RecipeTypeSlot& s : book.slots) {
      tags.emplace_back();
      for (const auto& r : s.rows) tags.back().push_back(r->tag);
    }
    return tags;
  };
  enter(pot_);
  frame();
  book.open_for_selected_firm();
  book.set_open_flag();
  const auto at_pot = rows();
  ASSERT_TRUE(top_menu_bar.next_firm());
  ASSERT_EQ(city_view.get_viewed_firm(), other);
  EXPECT_TRUE(book.is_open());
  const auto followed = rows();
  book.open_for_selected_firm();
  EXPECT_EQ(followed, rows());
  EXPECT_NE(followed, at_pot);
  book.close();
}

TEST_F(TopBarTest, TheNextButtonEntersAndStepsAgainWhileHeld) {
  Firm* second = add_firm(1, "Second Pot");
  ASSERT_NE(second, nullptr);
  frame();
  const Button2D& next = top_menu_bar.next_firm_button;
  ASSERT_TRUE(next.enabled);
  click(next);
  EXPECT_EQ(city_view.get_viewed_firm(), pot_);
  // Held: nothing more before the repeat delay, then one more step.
  const i32 bx = next.x1 + 3, by = next.y1 + 3;
  input.press(bx, by);
  frame();
  Firm* after_press = city_view.get_viewed_firm();
  clock_.now += 400;
  input.quiet();
  frame();
  EXPECT_EQ(city_view.get_viewed_firm(), after_press);
  clock_.now += 200;
  input.quiet();
  frame();
  EXPECT_NE(city_view.get_viewed_firm(), after_press);
  input.release(bx, by);
  frame();
  input.quiet();
  frame();
}

TEST_F(TopBarTest, TheRestaurantListScrollsPastSevenRowsAndLeavesTheShownOneOut) {
  std::vector<Firm*> added;
  for (int i = 0; i < 7; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Branch %d", i + 1);
    added.push_back(add_firm(1, name));
  }
  // Eight listed in the city view: seven show with the scroll bar.
  frame();
  ASSERT_EQ(top_menu_bar.firm_row_count, 8);
  const i32 name_x = x()[3] + 175;
  click(name_x, 10);
  ASSERT_TRUE(top_menu_bar.firm_list_open);
  frame();
  EXPECT_TRUE(top_menu_bar.scroll.enabled);
  EXPECT_EQ(top_menu_bar.scroll.max_pos(), 1);
  i32 shown = 0;
  for (auto& r : top_menu_bar.firm_rows) shown += r->button.enabled;
  EXPECT_EQ(shown, 7);
  kvtest::dump_back_buffer_if_asked("KV_DUMP_TOP_BAR", 1024, 768);
  // Inside the pot, it is not listed: seven fit without the bar.
  top_menu_bar.close_lists();
  enter(pot_);
  frame();
  click(name_x, 10);
  ASSERT_TRUE(top_menu_bar.firm_list_open);
  frame();
  EXPECT_FALSE(top_menu_bar.scroll.enabled);
  for (auto& r : top_menu_bar.firm_rows) {
    const bool is_pot = r->city == u16(city_view.city) && r->position == 1;
    EXPECT_EQ(r->button.enabled != 0, !is_pot) << r->position;
  }
  // A row enters its restaurant at its main storey and closes the list.
  const Button2D& first = top_menu_bar.firm_rows[1]->button;
  click(first);
  EXPECT_EQ(city_view.get_viewed_firm(), added[0]);
  EXPECT_FALSE(top_menu_bar.firm_list_open);
  // A click outside closes the list; opening the city list closes it too.
  frame();
  click(name_x, 10);
  ASSERT_TRUE(top_menu_bar.firm_list_open);
  click(500, 400);
  EXPECT_FALSE(top_menu_bar.firm_list_open);
  EXPECT_EQ(city_view.get_viewed_firm(), added[0]);
  click(name_x, 10);
  ASSERT_TRUE(top_menu_bar.firm_list_open);
  top_menu_bar.city_row_count = 2;  // as with a second city
  click(x()[4] + 70, 10);
  EXPECT_FALSE(top_menu_bar.firm_list_open);
  EXPECT_TRUE(top_menu_bar.city_list_open);
}

TEST_F(TopBarTest, ARowSoldAndAnotherFoundedInOneFrameEntersNothing) {
  Firm* sold = add_firm(1, "Sold Soon");
  frame();
  click(x()[3] + 175, 10);
  frame();
  ASSERT_TRUE(top_menu_bar.firm_list_open);
  ASSERT_EQ(top_menu_bar.firm_row_count, 2);
  const Button2D& row = top_menu_bar.firm_rows[1]->button;
  ASSERT_TRUE(row.enabled);
  // Sold to a rival and another founded: the count stays two.
  sold->group_recno = 2;
  add_firm(1, "Founded Now");
  const i32 rx = row.x1 + 3, ry = row.y1 + 3;
  input.press(rx, ry);
  city_view.detect();
  input.release(rx, ry);
  city_view.detect();
  EXPECT_EQ(city_view.get_viewed_firm(), nullptr);
  // The next draw builds the rows again, naming the new one.
  input.quiet();
  frame();
  ASSERT_EQ(top_menu_bar.firm_row_count, 2);
  bool founded_listed = false;
  for (auto& r : top_menu_bar.firm_rows) {
    Firm* f = city_view.get_city()->get_firm(r->position);
    EXPECT_EQ(f->group_recno, 1);
    founded_listed |= std::strcmp(f->get_name(), "Founded Now") == 0;
  }
  EXPECT_TRUE(founded_listed);
}

TEST_F(TopBarTest, TheCityListAndButtonsSwitchCities) {
  const i16 millbrook = city_res.search("Millbrook");
  ASSERT_GT(millbrook, 0);
  const i32 second = city_array.create_city(millbrook);
  ASSERT_GT(second, 0);
  const i32 home = city_view.city;
  frame();
  ASSERT_EQ(top_menu_bar.city_row_count, 2);
  click(x()[4] + 70, 10);
  ASSERT_TRUE(top_menu_bar.city_list_open);
  frame();
  // The current city is never listed.
  for (auto& r : top_menu_bar.city_rows) EXPECT_EQ(r->button.enabled != 0, r->city == u16(second));
  const Button2D* row = nullptr;
  for (auto& r : top_menu_bar.city_rows)
    if (r->city == u16(second)) row = &r->button;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->y1, TopBar::kListTop);
  click(*row);
  EXPECT_EQ(city_view.city, second);
  EXPECT_EQ(top_menu_bar.current_city, second);
  EXPECT_FALSE(top_menu_bar.city_list_open);
  // The arrows step back, wrapping.
  frame();
  click(top_menu_bar.next_city_button);
  EXPECT_EQ(city_view.city, home);
  frame();
  click(top_menu_bar.prev_city_button);
  EXPECT_EQ(city_view.city, second);
  city_view.set_city(home);
}

TEST_F(TopBarTest, ProfitLeaveAndMapButtons) {
  enter(pot_);
  frame();
  // While the tutorial level is 1 or 2 the profit click passes through.
  game.tutorial_level = 2;
  click(x()[1] + 60, 10);
  EXPECT_FALSE(report_panel.is_visible());
  game.tutorial_level = 0;
  report_panel.kind = RepoIn::company_kind;
  click(x()[1] + 60, 10);
  EXPECT_TRUE(report_panel.is_visible());
  EXPECT_EQ(report_panel.page, RepoIn::reports);
  EXPECT_EQ(report_panel.kind, RepoIn::restaurant_kind);
  EXPECT_EQ(report_panel.company->get_firm(report_panel.position), pot_);
  // On the income statement of last month, whatever page was last shown.
  EXPECT_TRUE(report_report_panel.is_visible());
  EXPECT_EQ(report_report_panel.page, RepoRepo::income);
  EXPECT_EQ(report_report_panel.period, RepoRepo::last_month);
  report_panel.close();
  // The leave button goes out to the street of the restaurant's city.
  frame();
  click(top_menu_bar.leave_button);
  EXPECT_EQ(city_view.get_viewed_firm(), nullptr);
  EXPECT_EQ(city_view.city, pot_->city_no);
  EXPECT_TRUE(city_view.current_mode().is_normal());
  // The profit with no restaurant shown reports on the whole company.
  frame();
  report_panel.kind = RepoIn::restaurant_kind;
  click(x()[1] + 60, 10);
  EXPECT_EQ(report_panel.kind, RepoIn::company_kind);
  report_panel.close();
  // A rival's restaurant shown leaves the window's choice as it was.
  Firm* rival = find_firm("Quillet's Table");
  ASSERT_NE(rival, nullptr);
  enter(rival);
  frame();
  report_panel.kind = RepoIn::franchise_kind;
  click(x()[1] + 60, 10);
  EXPECT_TRUE(report_panel.is_visible());
  EXPECT_EQ(report_panel.kind, RepoIn::franchise_kind);
  report_panel.close();
  // From inside a restaurant, the map button comes out to the city and
  // shows the map; pressed again it closes it. It closes the menu designer,
  // the recipe book and the upgrade panel.
  enter(pot_);
  frame();
  click(top_menu_bar.map_button);
  EXPECT_TRUE(mini_map.is_open());
  EXPECT_EQ(city_view.get_viewed_firm(), nullptr);
  frame();
  EXPECT_TRUE(top_menu_bar.map_button.pushed);
  click(top_menu_bar.map_button);
  EXPECT_FALSE(mini_map.is_open());
  for (int panel = 0; panel < 3; ++panel) {
    enter(pot_);
    frame();
    if (panel == 0) {
      food_menu_interface.set_menu(pot_->food_menu_recno);
      food_menu_interface.set_open_flag();
      food_menu_interface.open();
    } else if (panel == 1) {
      recipe_menu_interface.open_for_selected_firm();
      recipe_menu_interface.set_open_flag();
    } else {
      upgrade_exterior_panel.open_for_viewed_firm();
    }
    frame();
    ASSERT_TRUE(food_menu_interface.is_open() || recipe_menu_interface.is_open() || upgrade_exterior_panel.is_visible())
        << panel;
    // The panels ahead of the bar in the input order take the frame's
    // clicks while they are up: the button's step itself.
    top_menu_bar.map_button_pressed();
    EXPECT_FALSE(food_menu_interface.is_open() || recipe_menu_interface.is_open() ||
                 upgrade_exterior_panel.is_visible())
        << panel;
    EXPECT_TRUE(mini_map.is_open());
    top_menu_bar.map_button_pressed();
    EXPECT_FALSE(mini_map.is_open());
  }
  go_out();
  input.quiet();
  // A double click anywhere in the strip is swallowed.
  input.press(700, 12);
  input.release(700, 12);
  input.press(700, 12, 0, 50);
  EXPECT_TRUE(top_menu_bar.input());
  input.release(700, 12);
  input.quiet();
  // Hidden, the bar takes nothing and draws nothing.
  top_menu_bar.hide();
  input.press(x()[1] + 60, 10);
  EXPECT_FALSE(top_menu_bar.input());
  input.release(x()[1] + 60, 10);
  frame();
  EXPECT_NE(kvtest::back_buffer_pixel(x()[0] + 55, 20), kTopBarField);
}

TEST_F(TopBarTest, TheCloseStepsCloseTheListsTheNoticeAndThePanels) {
  frame();
  top_menu_bar.firm_list_open = 1;
  top_menu_bar.notice_shown = 1;
  top_menu_bar.ok_button.show();
  city_view.close_interfaces(false, false, false);
  EXPECT_FALSE(top_menu_bar.firm_list_open || top_menu_bar.city_list_open);
  EXPECT_FALSE(top_menu_bar.notice_shown);
  EXPECT_FALSE(top_menu_bar.ok_button.visible);
  mini_map.open_city_map();
  mini_map.show();
  report_panel.build_firm_list();
  report_panel.open();
  top_menu_bar.close_all_panels();
  EXPECT_FALSE(mini_map.is_open());
  EXPECT_FALSE(report_panel.is_visible());
  // The city view finds the strip where it lies.
  i32 rect[4] = {};
  ASSERT_TRUE(panels_api().city_panel_rect(CityScreenPanel::top_menu_bar, rect));
  EXPECT_EQ(rect[0], 0);
  EXPECT_EQ(rect[1], 0);
  EXPECT_EQ(rect[2], 1023);
  EXPECT_EQ(rect[3], 23);
  panels_api().set_menu_bars_visible(false);
  EXPECT_FALSE(panels_api().city_panel_visible(CityScreenPanel::top_menu_bar));
  panels_api().set_menu_bars_visible(true);
  EXPECT_TRUE(panels_api().city_panel_visible(CityScreenPanel::top_menu_bar));
  // Released and made again, as after a change of screen mode.
  top_menu_bar.notice_shown = 1;
  panels_api().release(ResStep::top_menu_bar);
  EXPECT_FALSE(panels_api().city_panel_rect(CityScreenPanel::top_menu_bar, rect));
  EXPECT_FALSE(top_menu_bar.map_button.created || top_menu_bar.scroll.created);
  EXPECT_TRUE(top_menu_bar.firm_rows.empty() && top_menu_bar.city_rows.empty());
  panels_api().load(ResStep::top_menu_bar);
  EXPECT_TRUE(panels_api().city_panel_visible(CityScreenPanel::top_menu_bar));
  EXPECT_FALSE(top_menu_bar.notice_shown || top_menu_bar.ok_button.visible);
  EXPECT_EQ(top_menu_bar.map_button.x1, x()[4] + 159);
  EXPECT_EQ(top_menu_bar.ok_button.x1, TopBar::notice_x(1024) + 354);
  EXPECT_EQ(top_menu_bar.scroll.x1, x()[3] + 344);
  frame();
  EXPECT_EQ(top_menu_bar.firm_row_count, 1);
}

// ---- the satisfaction box and the level-up notice ----------------------------------

using SatisfactionBoxTest = TopBarTest;

TEST_F(SatisfactionBoxTest, PointsForTwoLevelsRaiseTwoAndTheNoticeWaitsForOk) {
  ASSERT_EQ(pot_->satisfaction_level, 1);
  const i32 t1 = Firm::satisfaction_level_target(1), t2 = Firm::satisfaction_level_target(2);
  pot_->level_visits = i16(t1 + t2 + 1);
  // Due while the restaurant is not shown: nothing happens out in the city.
  frame();
  EXPECT_EQ(pot_->satisfaction_level, 1);
  EXPECT_FALSE(top_menu_bar.notice_shown);
  enter(pot_);
  frame();
  EXPECT_EQ(pot_->satisfaction_level, 3);
  EXPECT_EQ(pot_->level_visits, 1);
  ASSERT_TRUE(top_menu_bar.notice_shown);
  EXPECT_EQ(top_menu_bar.notice_rating, pot_->get_appeal());
  EXPECT_TRUE(panels_api().city_panel_query(CityPanelQuery::top_bar_modal_open, 0));
  // The box reads the last threshold left, twice.
  const i32 full = Firm::satisfaction_level_target(2);
  EXPECT_STREQ(top_menu_bar.satisfaction_text(*pot_), txt_basic.get_text("TOPBAR", 1, full, full));
  kvtest::dump_back_buffer_if_asked("KV_DUMP_TOP_BAR", 1024, 768);
  const i16 bx = TopBar::notice_x(1024), by = TopBar::notice_y(768);
  EXPECT_NE(kvtest::back_buffer_pixel(bx + 60, by + 70), 0u);  // the face
  // A click inside the box is taken; one outside is not, but the view's
  // pass ends there: the profit under it opens nothing.
  input.press(bx + 100, by + 100);
  EXPECT_TRUE(top_menu_bar.level_up_notice_input());
  input.release(bx + 100, by + 100);
  input.quiet();
  click(x()[1] + 60, 10);
  EXPECT_FALSE(report_panel.is_visible());
  EXPECT_TRUE(top_menu_bar.notice_shown);
  click(top_menu_bar.ok_button);
  EXPECT_FALSE(top_menu_bar.notice_shown);
  EXPECT_FALSE(top_menu_bar.ok_button.visible);
  EXPECT_STREQ(top_menu_bar.satisfaction_text(*pot_),
               txt_basic.get_text("TOPBAR", 1, 1, Firm::satisfaction_level_target(3)));
}

TEST_F(SatisfactionBoxTest, TopLevelCampaignStagesAndLeavingTheInterior) {
  enter(pot_);
  // At the top level: the top text and never a notice.
  pot_->satisfaction_level = 10;
  pot_->level_visits = 30000;
  frame();
  EXPECT_FALSE(top_menu_bar.notice_shown);
  EXPECT_EQ(pot_->satisfaction_level, 10);
  EXPECT_STREQ(top_menu_bar.satisfaction_text(*pot_), txt_basic.get_text("TOPBAR", 5));
  input.move(1024 - 60, 80);
  panelstest::draw_frame([] { top_menu_bar.draw(1); });  // the hover help it registers
  EXPECT_STREQ(help.help_code, "MaxCSat");
  // In campaign 1 below OFFESCID: no box and no level-up.
  pot_->satisfaction_level = 1;
  pot_->level_visits = i16(Firm::satisfaction_level_target(1));
  game.campaign = 1, game.stage = 1;
  frame();
  EXPECT_EQ(pot_->satisfaction_level, 1);
  EXPECT_EQ(kvtest::back_buffer_pixel(1024 - 118, 80), 0u);
  game.campaign = 0, game.stage = 0;
  frame();
  EXPECT_EQ(pot_->satisfaction_level, 2);
  ASSERT_TRUE(top_menu_bar.notice_shown);
  panelstest::draw_frame([] { top_menu_bar.draw(1); });
  EXPECT_STREQ(help.help_code, "CustSat");
  // Leaving the interior ends the notice at the next draw.
  go_out();
  frame();
  EXPECT_FALSE(top_menu_bar.notice_shown);
  EXPECT_FALSE(panels_api().city_panel_query(CityPanelQuery::top_bar_modal_open, 0));
}

}  // namespace
