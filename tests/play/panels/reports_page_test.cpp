// The report window's reports page: the period model as pure tables and
// over histories, the tabs, back, next and the period list driven by
// clicks, the rating page's figures and icons read back by pixel, the sales
// page's rows and table on menus made for the case and on the books of a
// real demo day, and the city view's keys that open it.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstring>
#include <set>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "game/game.h"
#include "ui/font_2d.h"
#include "app/interface_texts.h"
#include "game/help.h"
#include "game/game_clock.h"
#include "game/tables/beverage_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/line_chart.h"
#include "play/panels/reports/repo_repo.h"
#include "game/tables/opinion_res.h"
#include "world/staff/opinion_array.h"
#include "platform/timer.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_day.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"

namespace {

using panelstest::PanelsTest;
using RR = RepoRepo;
using RW = RepoIn;

constexpr u32 kPageKeyF8 = 0x42, kPageKeyF9 = 0x43, kPageKeyG = 0x22;

// ---- the period model ---------------------------------------------------------------------

TEST(PeriodModel, RangesOfEachPeriodFromTheStartAndTheClock) {
  struct Case {
    i16 period;
    i32 month, start_month, year, start_year, played;
    i32 first, last, months;
    bool none;
  };
  const Case cases[] = {
      {RR::this_month, 6, 3, 2002, 2002, 3, 119, 119, 1, false},
      {RR::last_month, 6, 3, 2002, 2002, 3, 118, 118, 1, false},
      {RR::this_year, 6, 3, 2002, 2002, 3, 116, 118, 3, false},    // a March start seen in June
      {RR::this_year, 3, 3, 2002, 2002, 0, 119, 118, 0, true},     // the start month gives 0
      {RR::this_year, 6, 3, 2004, 2002, 27, 114, 118, 5, false},   // January to May
      {RR::last_year, 6, 3, 2003, 2002, 15, 104, 113, 10, false},  // the year after the start
      {RR::last_year, 6, 3, 2004, 2002, 27, 102, 113, 12, false},
      {RR::since_start, 6, 3, 2002, 2002, 3, 116, 118, 3, false},
      {RR::since_start, 3, 3, 2002, 2002, 0, 119, 118, 0, true},  // nothing played yet
  };
  for (const Case& c : cases) {
    const RR::Range r = RR::period_range(c.period, c.month, c.start_month, c.year, c.start_year, c.played);
    EXPECT_EQ(r.first, c.first) << c.period << " " << c.month << "/" << c.year;
    EXPECT_EQ(r.last, c.last) << c.period << " " << c.month << "/" << c.year;
    EXPECT_EQ(r.months, c.months) << c.period << " " << c.month << "/" << c.year;
    EXPECT_EQ(r.none, c.none) << c.period << " " << c.month << "/" << c.year;
  }
  EXPECT_EQ(RR::months_played_at(6, 3, 2002, 2002), 3);
  EXPECT_EQ(RR::months_played_at(2, 3, 2003, 2002), 11);
  EXPECT_EQ(RR::months_played_at(3, 3, 2012, 2002), 119);  // ten years: capped
  EXPECT_EQ(RR::months_played_at(3, 3, 2030, 2002), 119);
}

// The readers on the game clock: a March 2002 start seen in June 2002.
class PeriodModelReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = game_clock;
    game_clock.start_day = u32(Date::julian(2002, 3, 1));
    game_clock.start_year = 2002, game_clock.year = 2002, game_clock.month = 6;
    page.months_played = 3;
  }
  void TearDown() override { static_cast<GameClockRecord&>(game_clock) = saved_; }
  GameClockRecord saved_;
  RepoRepo page;
};

TEST_F(PeriodModelReaders, SumsAndAveragesByTheFlags) {
  float prices[120] = {};
  prices[116] = 10, prices[118] = 14, prices[119] = 99;
  u16 sold[120] = {};
  sold[115] = 500, sold[116] = 3, sold[117] = 4, sold[119] = 7;
  i8 ratings[120] = {};
  ratings[116] = 60, ratings[117] = -30, ratings[118] = 90;
  page.period = RR::this_month;
  EXPECT_EQ(page.period_sum(sold), 7);
  EXPECT_FLOAT_EQ(page.period_value(prices, true, true), 99);
  page.period = RR::this_year;  // entries 116..118
  EXPECT_EQ(page.period_sum(sold), 7);
  EXPECT_FLOAT_EQ(page.period_value(prices, false, false), 24);
  EXPECT_FLOAT_EQ(page.period_value(prices, true, false), 8);  // over the three months
  EXPECT_FLOAT_EQ(page.period_value(prices, true, true), 12);  // over the two non-zero ones
  EXPECT_FLOAT_EQ(page.period_rating(ratings, true, false), 40);
  EXPECT_FLOAT_EQ(page.period_rating(ratings, true, true), 40);
  float zeros[120] = {};
  EXPECT_FLOAT_EQ(page.period_value(zeros, true, true), 0);  // no division by no month
  // An 8-bit average keeps a 16-bit integer: 121 / 2 gives 60.
  u8 bytes[120] = {};
  bytes[117] = 100, bytes[118] = 21;
  EXPECT_FLOAT_EQ(page.period_rating(bytes, true, true), 60);
  page.period = RR::since_start;
  page.months_played = 0;
  EXPECT_EQ(page.period_sum(sold), 0);
  EXPECT_FLOAT_EQ(page.period_value(prices, true, false), 0);
  // The summers' non-zero counts.
  i32 n = 0;
  EXPECT_EQ(RR::sum_short_range_nonzero(sold, 115, 119, &n), 514);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(RR::sum_byte_range(ratings, 118, 116), 0);
}

// ---- on the program -----------------------------------------------------------------------

// A fresh title world at every test, the window and the page opened anew
// at the loader's steps and the campaign state put back after.
class ReportsPageTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign;
    fresh_world();
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    for (ResStep s : {ResStep::report_panel, ResStep::report_report_panel}) {
      panels_api().release(s);
      panels_api().load(s);
    }
    game.stage = 0, game.campaign = 0;
    company_ = group_array[1] ? group_array[1]->as_player_group() : nullptr;
    ASSERT_NE(company_, nullptr);
    pot_ = company_->get_firm(1);
    ASSERT_NE(pot_, nullptr);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      report_panel.close();
      fresh_world();
      game.stage = saved_stage_, game.campaign = saved_campaign_;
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
  // A player's restaurant like The Copper Pot at a free tile of its own.
  Firm* add_firm(const char* name, u8 cuisine = 0) {
    const Vector3 pos{float((10 + 3 * next_tile_) * 256 + 128), float(41 * 256 + 128), 0};
    ++next_tile_;
    const i32 r = occupier_array.add_firm(pot_->city_no, pos, 0, pot_->building_type, 1, 1, 1,
                                          cuisine ? cuisine : pot_->cuisine_class, 0, pot_->firm_kind, name, 0, 0, 0);
    EXPECT_GT(r, 0);
    return r ? occupier_array[r]->as_firm() : nullptr;
  }
  // The restaurant's menu emptied.
  static FoodMenu& empty_menu(Firm& f) {
    EXPECT_FALSE(food_menu_array.is_deleted(f.food_menu_recno));
    FoodMenu& m = *food_menu_array[f.food_menu_recno];
    while (m.dish_count() > 0) m.remove_dish(1, true);
    while (m.beverage_count() > 0) m.remove_beverage(1, true);
    return m;
  }
  // A dish of the catalogue recipe on the menu, sold `sold` this month at
  // `price`; its recipe record.
  static u16 serve(FoodMenu& m, const char* code, u16 sold, float price, u8 rating = 80) {
    const i16 id = recipe_res.search(code);
    EXPECT_GT(id, 0) << code;
    i32 rec = recipe_array.find_by_res_id(u16(id));
    if (!rec) rec = recipe_array.add(u16(id), false, 0);
    const i32 d = m.add_dish(u16(rec), price, 1, 0, 0);
    FoodMenuDish* dish = m.get_dish(d);
    EXPECT_NE(dish, nullptr);
    if (dish) dish->sold[119] = sold, dish->average_price[119] = price, dish->rating[119] = rating;
    return u16(rec);
  }
  void frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::report_report_panel, PanelStage::draw, layer);
      }
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::overlay, layer);
        panels_api().draw_city_panel(CityScreenPanel::report_report_panel, PanelStage::overlay, layer);
      }
    });
    city_view.detect();
    panel_seam().update(panel_step::report_panel);
    panel_seam().update(panel_step::report_report_panel);
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  void click_button(const Button2D& b) { click(b.x1 + 4, b.y1 + 4); }
  void key(u32 k) {
    input.key(k);
    frame();
    input.key_up(k);
    frame();
  }
  // The window opened on the reports page at a sub-page for a selection.
  void open_on(i16 sub, i16 kind = RW::company_kind, i16 position = 1) {
    report_panel.page = RW::reports;
    report_panel.build_firm_list();
    report_panel.kind = kind, report_panel.position = position;
    report_report_panel.page = sub;
    report_panel.open();
    frame();
    frame();
  }
  i32 x0() const { return report_report_panel.x0(); }
  i32 y0() const { return report_report_panel.y0(); }

  widgettest::InputFrames input;
  PlayerGroup* company_ = nullptr;
  Firm* pot_ = nullptr;
  i32 next_tile_ = 0;

 private:
  i16 saved_stage_ = 0, saved_campaign_ = 0;
};

class ReportsPage : public ReportsPageTest {};
class RatingPage : public ReportsPageTest {};
class SalesPage : public ReportsPageTest {};
class SalesTable : public ReportsPageTest {};

TEST_F(ReportsPage, EveryPagesTextsReadInsideTheirBoxes) {
  for (i16 page = RepoRepo::rating; page <= RepoRepo::complaints; ++page) {
    open_on(page, RW::restaurant_kind);
    panelstest::expect_texts_read("page " + std::to_string(page));
    report_panel.close();
  }
}

TEST_F(ReportsPage, OpensFromTheWindowsTabAndHidesWithIt) {
  RepoRepo& p = report_report_panel;
  report_panel.page = RW::management;
  report_panel.open();
  frame();
  EXPECT_FALSE(p.is_visible());
  click_button(report_panel.tabs[RW::reports]);
  ASSERT_TRUE(p.is_visible());
  EXPECT_EQ(report_panel.list_mode, 1);
  EXPECT_NE(p.texture, nullptr);
  EXPECT_TRUE(p.tabs[RR::rating].pushed);
  EXPECT_TRUE(panels_api().city_panel_visible(CityScreenPanel::report_report_panel));
  // The label and the back and next buttons stay off the rating page.
  EXPECT_FALSE(p.back_button.enabled);
  report_panel.close();
  EXPECT_FALSE(p.is_visible());
  EXPECT_NE(p.closed_at, 0u);
}

TEST_F(ReportsPage, TabsBackAndNextCarryThePeriods) {
  RepoRepo& p = report_report_panel;
  open_on(RR::sales);
  struct Step {
    const Button2D* button;
    i16 page, period;
  };
  const Step steps[] = {
      {&p.back_button, RR::sales, RR::since_start},  // back from 0 wraps to 4
      {&p.next_button, RR::sales, RR::this_month},   // next from 4 wraps to 0
      {&p.next_button, RR::sales, RR::last_month},
      {&p.tabs[RR::graph], RR::graph, RR::since_start},  // the graph keeps its own
      {&p.next_button, RR::graph, RR::this_year},        // next from 4 gives 2
      {&p.back_button, RR::graph, RR::since_start},      // back from 2 gives 4
      {&p.tabs[RR::sales], RR::sales, RR::last_month},   // the sales period again
      {&p.tabs[RR::graph], RR::graph, RR::since_start},
      {&p.tabs[RR::rating], RR::rating, RR::since_start},  // the rating tab swaps nothing
      {&p.tabs[RR::sales], RR::sales, RR::since_start},    // so sales shows the graph's period
      {&p.tabs[RR::complaints], RR::complaints, RR::this_month},
  };
  for (const Step& s : steps) {
    click_button(*s.button);
    EXPECT_EQ(p.page, s.page) << &s - steps;
    EXPECT_EQ(p.period, s.period) << &s - steps;
    for (i16 t = RR::rating; t <= RR::complaints; ++t) EXPECT_EQ(p.tabs[t].pushed != 0, t == p.page) << t;
  }
  // With the window's restaurant list dropped over it, next is the list's.
  click_button(p.tabs[RR::sales]);
  const i16 shown = p.period;
  report_panel.list_open = 1;
  frame();
  click_button(p.next_button);
  EXPECT_EQ(p.period, shown);
  report_panel.list_open = 0;
  click_button(p.tabs[RR::complaints]);
  // On the complaints page the label, back and next are gone.
  frame();
  EXPECT_FALSE(p.back_button.enabled);
  EXPECT_FALSE(p.next_button.enabled);
  click(x0() + 430, y0() + 96);
  EXPECT_EQ(p.period_list_open, 0);
}

TEST_F(ReportsPage, PeriodListListsTheOtherPeriodsAndCloses) {
  RepoRepo& p = report_report_panel;
  open_on(RR::rating);
  click(x0() + 430, y0() + 96);  // where the label would be: nothing on the rating page
  EXPECT_EQ(p.period_list_open, 0);
  click_button(p.tabs[RR::sales]);
  click(x0() + 430, y0() + 96);
  ASSERT_EQ(p.period_list_open, 1);
  auto listed = [&p] {
    std::vector<i16> periods;
    for (i16 e = 0; e < 5; ++e)
      if (p.period_entries[e].present) periods.push_back(e);
    return periods;
  };
  EXPECT_EQ(listed(), (std::vector<i16>{1, 2, 3, 4}));
  EXPECT_EQ(p.period_entries[1].button.y1, y0() + 104);
  EXPECT_EQ(p.period_entries[4].button.y1, y0() + 104 + 48);
  // The open list is drawn above the page: its first entry's picture.
  frame();
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 360, y0() + 110), kvtest::back_buffer_pixel(x0() + 360, y0() + 170));
  // A click inside the list's area but on no entry keeps it open; an entry
  // chooses its period without rebuilding the rows.
  click(x0() + 520, y0() + 130);
  EXPECT_EQ(p.period_list_open, 1);
  click_button(p.period_entries[3].button);
  EXPECT_EQ(p.period, RR::last_year);
  EXPECT_EQ(p.period_list_open, 0);
  EXPECT_EQ(listed(), (std::vector<i16>{0, 1, 2, 4}));
  // Outside the area it closes.
  click(x0() + 430, y0() + 96);
  ASSERT_EQ(p.period_list_open, 1);
  click(x0() + 200, y0() + 300);
  EXPECT_EQ(p.period_list_open, 0);
  // The graph page lists two.
  click_button(p.tabs[RR::graph]);
  EXPECT_EQ(listed(), (std::vector<i16>{2, 3}));
}

TEST_F(ReportsPage, HeldNextStepsAgainAfterHalfASecondThenEveryTenth) {
  RepoRepo& p = report_report_panel;
  open_on(RR::sales);
  // Time stands still but for the steps below, from the real clock on, so
  // that what other panels stamp meanwhile stays in order with it.
  u32 now = plat::time_get_time();
  plat::set_time_source([&now] { return now; });
  const Button2D& next = p.next_button;
  // The press itself steps nothing; held, it steps at 500 ms and every
  // 100 ms after; the release steps once more.
  input.press(next.x1 + 4, next.y1 + 4);
  frame();
  EXPECT_EQ(p.period, RR::this_month);
  now += 499;
  frame();
  EXPECT_EQ(p.period, RR::this_month);
  now += 1;
  frame();
  EXPECT_EQ(p.period, RR::last_month);
  now += 99;
  frame();
  EXPECT_EQ(p.period, RR::last_month);
  now += 1;
  frame();
  EXPECT_EQ(p.period, RR::this_year);
  input.release(next.x1 + 4, next.y1 + 4);
  frame();
  EXPECT_EQ(p.period, RR::last_year);
  plat::set_time_source({});
}

TEST_F(ReportsPage, KeysOpenTheSalesAndGraphPages) {
  RepoRepo& p = report_report_panel;
  key(kPageKeyF9);
  ASSERT_TRUE(p.is_visible());
  EXPECT_EQ(report_panel.page, RW::reports);
  EXPECT_EQ(p.page, RR::sales);
  click_button(p.next_button);
  ASSERT_EQ(p.period, RR::last_month);
  key(kPageKeyG);  // the ordinary period kept, the graph's shown
  EXPECT_EQ(p.page, RR::graph);
  EXPECT_EQ(p.period, RR::since_start);
  EXPECT_EQ(p.saved_period, RR::last_month);
  key(kPageKeyF9);
  EXPECT_EQ(p.page, RR::sales);
  EXPECT_EQ(p.period, RR::last_month);
  key(kPageKeyF9);  // on the shown page: closes
  EXPECT_FALSE(report_panel.is_visible());
  EXPECT_FALSE(p.is_visible());
  key(kPageKeyF8);
  EXPECT_TRUE(p.is_visible());
  EXPECT_EQ(p.page, RR::rating);
  EXPECT_EQ(p.period, RR::this_month);
}

// ---- the rating page -------------------------------------------------------------------------

TEST_F(RatingPage, AveragesOverTheSelectionAndItsFranchise) {
  RepoRepo& p = report_report_panel;
  Firm* second = add_firm("Second Place");
  ASSERT_NE(second, nullptr);
  pot_->overall_rating = 80, second->overall_rating = 61;
  pot_->price_level = 100, second->price_level = 200;
  pot_->food_rating = 59, second->food_rating = 59;
  report_panel.build_firm_list();
  report_panel.kind = RW::company_kind;
  RR::RatingFigures r = p.rating_figures();
  EXPECT_EQ(r.restaurants, company_->firm_count());
  if (company_->firm_count() == 2) {
    EXPECT_FLOAT_EQ(r.overall, 70.5f);
    EXPECT_FLOAT_EQ(r.price, 75);
  }
  EXPECT_FALSE(r.has_franchise);
  bool half = false;
  EXPECT_FLOAT_EQ(Game::rating_to_stars(70.5f, &half), 3.5f);
  EXPECT_TRUE(half);
  EXPECT_FLOAT_EQ(Game::rating_to_stars(59, &half), 2.5f);
  EXPECT_TRUE(half);
  EXPECT_FLOAT_EQ(Game::rating_to_stars(50, &half), 2.5f);  // price level 100
  EXPECT_FLOAT_EQ(Game::rating_to_stars(100, &half), 5);    // price level 200
  EXPECT_FALSE(half);
  EXPECT_FLOAT_EQ(RR::half_stars(59), 2.5f);
  // One restaurant in no franchise, then in one: its figure.
  report_panel.kind = RW::restaurant_kind, report_panel.position = 1;
  r = p.rating_figures();
  EXPECT_FLOAT_EQ(r.overall, 80);
  EXPECT_FLOAT_EQ(r.price, 50);
  EXPECT_FALSE(r.has_franchise);
  const i32 fr = franchise_array.add(pot_->record_no, 1);
  ASSERT_GT(fr, 0);
  r = p.rating_figures();
  ASSERT_TRUE(r.has_franchise);
  const i32 c = franchise_array[fr]->consistency_rating();
  EXPECT_FLOAT_EQ(r.franchise, float(c));
  EXPECT_FLOAT_EQ(r.franchise_stars, RR::half_stars(float(c)));
  // A franchise without restaurants: every average is 0.
  franchise_array[fr]->remove_firm(1);
  report_panel.kind = RW::franchise_kind, report_panel.selected_franchise = i16(fr);
  r = p.rating_figures();
  EXPECT_EQ(r.restaurants, 0);
  EXPECT_FLOAT_EQ(r.overall, 0);
  EXPECT_TRUE(r.has_franchise);
}

TEST_F(RatingPage, StarsDollarsAndRowsOnScreen) {
  RepoRepo& p = report_report_panel;
  pot_->overall_rating = 59, pot_->price_level = 100, pot_->food_rating = 80, pot_->performance_rating = 80;
  auto pixel = [this](i32 x, i32 y) { return kvtest::back_buffer_pixel(x0() + x, y0() + y); };
  struct Case {
    i16 campaign, stage;
    bool performance;
  };
  for (const Case& c : {Case{1, 20, false}, Case{2, 4, false}, Case{2, 5, true}, Case{0, 0, true}}) {
    game.campaign = c.campaign, game.stage = c.stage;
    report_panel.close();
    open_on(RR::rating, RW::restaurant_kind, 1);
    ASSERT_TRUE(p.is_visible());
    // 59: two stars and the half star after them on the overall row.
    const u32 full = pixel(450 + 7, 109 + 7), half = pixel(450 + 28 + 3, 109 + 7), none = pixel(450 + 28 + 10, 109 + 7);
    EXPECT_EQ(full, pixel(450 + 14 + 7, 109 + 7));
    EXPECT_EQ(half, full);
    EXPECT_NE(none, full);
    // Price level 100: two dollars and a half.
    EXPECT_EQ(pixel(326 + 28 + 3, 216 + 7), pixel(326 + 3, 216 + 3));
    EXPECT_NE(pixel(326 + 28 + 10, 216 + 7), pixel(326 + 3, 216 + 3));
    // The performance row by the campaign; no franchise row.
    EXPECT_EQ(pixel(326 + 7, 344 + 7) == full, c.performance) << c.campaign << "/" << c.stage;
    EXPECT_EQ(p.has_franchise, 0);
    EXPECT_NE(pixel(326 + 7, 200 + 7), full);
    EXPECT_EQ(pixel(140, 204), 0x5C6884u);  // the franchise row's stripe stays
    kvtest::dump_back_buffer_if_asked("KV_RATING_PAGE_PPM", 1024, 768);
    // The weights' signs read on the light rows and on the dark ones.
    const auto lum = [](u32 c) {
      const auto lin = [](u32 v) {
        const double x = double(v & 0xFF) / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * lin(c >> 16) + 0.7152 * lin(c >> 8) + 0.0722 * lin(c);
    };
    for (i32 row : {155, 171}) {
      const double a = lum(pixel(472 + 6, row + 6)), b = lum(pixel(472 - 3, row + 6));
      EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0) << "the plus on row " << row;
    }
  }
}

// ---- the sales page ---------------------------------------------------------------------------

TEST_F(SalesPage, RowsBySectionMergedHiddenAndScrolled) {
  RepoRepo& p = report_report_panel;
  // A recipe of two types of the group: listed under both.
  const i16 brusch = recipe_res.search("BRUSCH1");
  ASSERT_GT(brusch, 0);
  RecipeInfo& info = recipe_res[brusch];
  const i32 types_before = info.types.size();
  info.types.insert(info.types.size(), i16(4));
  FoodMenu& pot = empty_menu(*pot_);
  const u16 b = serve(pot, "BRUSCH1", 3, 12.5f);
  serve(pot, "SOUP1", 0, 6);  // unsold: no line
  Firm* second = add_firm("Second Place");
  Firm* other = add_firm("Far Away", 5);  // another class group
  ASSERT_TRUE(second && other);
  FoodMenu& two = empty_menu(*second);
  serve(two, "BRUSCH1", 4, 12);
  FoodMenu& far = empty_menu(*other);
  serve(far, "BRUSCH1", 50, 20);
  open_on(RR::sales, RW::company_kind);
  EXPECT_EQ(p.sales_row(2, 1) != nullptr, true);
  EXPECT_EQ(p.sales_row(4, 1) != nullptr, true);
  ASSERT_NE(p.sales_row(2, 1), nullptr);
  EXPECT_EQ(p.sales_row(2, 2), nullptr);  // one row for both restaurants
  EXPECT_EQ(p.total_quantity(b, 2), 7);   // the far restaurant adds nothing
  EXPECT_FLOAT_EQ(p.average_price(b, 2), 12.25f);
  // Heads, rows and closing lines: appetizers (3 lines), soups none, mains
  // (3 lines); the set menus sold nothing.
  EXPECT_EQ(p.sections[1].first_line, 0);
  EXPECT_EQ(p.sections[3].first_line, 3);
  EXPECT_EQ(p.sales_line_count, 6);
  EXPECT_EQ(p.sales_scroll.last, 0);
  // One restaurant: its own figures.
  report_panel.kind = RW::restaurant_kind, report_panel.position = 1;
  p.build_sales_rows();
  RR::SalesFigures fig;
  ASSERT_TRUE(p.sales_figures(*p.sales_row(2, 1), 2, fig));
  EXPECT_EQ(fig.quantity, 3);
  info.types.erase(types_before);
}

TEST_F(SalesPage, ThirteenLinesScrollAndBeveragesHaveNoStars) {
  RepoRepo& p = report_report_panel;
  FoodMenu& m = empty_menu(*pot_);
  const char* tarts[] = {"TART1", "TART2", "TART3", "TART4", "TART5"};
  for (i32 i = 0; i < 5; ++i) serve(m, tarts[i], u16(10 + i), 5);
  serve(m, "STEAK1", 2, 4);
  serve(m, "SOUP1", 1, 4);
  open_on(RR::sales, RW::restaurant_kind, 1);
  // Soups 0-2, mains 3-5, desserts 6-12: 13 lines scroll 0..2.
  EXPECT_EQ(p.sales_line_count, 13);
  EXPECT_EQ(p.sales_scroll.first, 0);
  EXPECT_EQ(p.sales_scroll.last, 2);
  // The desserts sorted, most sold first; the least sold at line 11, the
  // last line shown, its section's closing line below the window.
  const SalesRow* top = p.sales_row(5, 1);
  const SalesRow* last = p.sales_row(5, 5);
  ASSERT_TRUE(top && last);
  EXPECT_EQ(p.row_quantity(*top, 5), 14);
  EXPECT_EQ(p.row_quantity(*last, 5), 10);
  EXPECT_EQ(last->button.y1, y0() + 136 + 16 * 11);
  EXPECT_TRUE(last->button.enabled);
  p.sales_scroll.set_pos(1);
  frame();
  EXPECT_EQ(last->button.y1, y0() + 136 + 16 * 10);
  EXPECT_EQ(p.sales_scroll.pos, 1);  // the same count keeps the position
  // Unsold, the row leaves: 12 lines do not scroll.
  m.get_dish(1)->sold[119] = 0;
  frame();
  EXPECT_EQ(p.sales_line_count, 12);
  EXPECT_EQ(p.sales_scroll.last, 0);
  EXPECT_EQ(p.sales_scroll.pos, 0);
  // A drink on the menu: its row has no stars where a dish row has them.
  const i16 beer = beverage_res.search("BEER");
  ASSERT_GE(beer, 1);
  FoodMenuBeverage* drink = m.get_beverage(m.add_beverage(u16(beer), 3));
  ASSERT_NE(drink, nullptr);
  drink->sold[119] = 5, drink->average_price[119] = 3;
  for (i32 i = 2; i <= 5; ++i) m.get_dish(i)->sold[119] = 0;
  p.build_sales_rows();
  frame();
  kvtest::dump_back_buffer_if_asked("KV_SALES_PAGE_PPM", 1024, 768);
  const SalesRow* dish = p.sales_row(3, 1);
  const SalesRow* drink_row = p.sales_row(RR::kColdDrinks, 1);
  ASSERT_TRUE(dish && drink_row);
  ASSERT_TRUE(dish->button.enabled && drink_row->button.enabled);
  const u32 star = kvtest::back_buffer_pixel(x0() + 253 + 7, dish->button.y1 + 7);
  EXPECT_NE(star, kvtest::back_buffer_pixel(x0() + 253 + 7, dish->button.y1 + 15));
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 253 + 7, drink_row->button.y1 + 7), star);
}

TEST_F(SalesTable, FiguresOfARowAndOfTheCompany) {
  RepoRepo& p = report_report_panel;
  FoodMenu& m = empty_menu(*pot_);
  const u16 rec = serve(m, "STEAK1", 3, 12.5f);
  Recipe& recipe = *recipe_array[rec];
  const float cost = recipe.ingredient_cost();
  open_on(RR::sales, RW::restaurant_kind, 1);
  const SalesRow* row = p.sales_row(4, 1);
  ASSERT_NE(row, nullptr);
  RR::SalesFigures fig;
  ASSERT_TRUE(p.sales_figures(*row, 4, fig));
  EXPECT_EQ(fig.quantity, 3);
  EXPECT_FLOAT_EQ(fig.price, 12.5f);
  EXPECT_FLOAT_EQ(fig.unit_profit, 12.5f - cost);
  EXPECT_FLOAT_EQ(fig.profit, 3 * (12.5f - cost));
  // The money style: two decimals below 1,000, none above, a loss in
  // parentheses.
  struct Money {
    double value;
    const char* text;
  };
  for (const Money& c : {Money{8.3, "$8.30"}, Money{24.9, "$24.90"}, Money{1234.5, "$1,234"}}) {
    EXPECT_STREQ(misc.format_real(c.value, 2), c.text) << c.value;
  }
  EXPECT_NE(std::strchr(misc.format_real(-3.5, 2), '('), nullptr);
  // The company: the recipe sold at 10 and 12 shows 11.
  Firm* second = add_firm("Second Place");
  ASSERT_NE(second, nullptr);
  serve(empty_menu(*second), "STEAK1", 2, 12);
  m.get_dish(1)->average_price[119] = 10;
  report_panel.kind = RW::company_kind;
  p.build_sales_rows();
  ASSERT_NE(p.sales_row(4, 1), nullptr);
  ASSERT_TRUE(p.sales_figures(*p.sales_row(4, 1), 4, fig));
  EXPECT_EQ(fig.quantity, 5);
  EXPECT_FLOAT_EQ(fig.price, 11);
  // One restaurant selected past the company's count: cut back to it.
  report_panel.kind = RW::restaurant_kind, report_panel.position = 9;
  p.build_sales_rows();
  EXPECT_EQ(report_panel.position, company_->firm_count());
  report_panel.kind = RW::company_kind;
  // A restaurant gone from under a row: the row is passed over.
  SalesRow ghost;
  ghost.restaurant = 99;
  EXPECT_FALSE(p.sales_figures(ghost, 4, fig));
  frame();
}

// The Copper Pot's sales of a real demo day as the rows and the table read
// them for this month and the last: a row for every dish and type it
// lists, every row's quantity the menu's figure of the month, its cost the
// recipe's, and the rows' total profit the sum of quantity times price less
// cost over the dishes.
TEST_F(SalesTable, FiguresOfTheDemoDayBooks) {
  const u32 saved_clock = game_config.clock_setting;
  game_config.clock_setting = 2;
  kvtest::DemoDay day;
  ASSERT_TRUE(day.start(7)) << day.error;
  for (i32 n = 0; !day.over() && n < 200000; ++n) day.frame();
  game_config.clock_setting = saved_clock;
  ASSERT_TRUE(day.over());
  company_ = day.company;
  RepoRepo& p = report_report_panel;
  open_on(RR::sales, RW::restaurant_kind, i16(day.company->find_firm(day.pot->record_no)));
  const FoodMenu& m = *food_menu_array[day.pot->food_menu_recno];
  ASSERT_GT(m.dish_count(), 0);
  // Every portion served since the dishes joined the menu this day, paid
  // at a table or settled at the closing, is in the month's sales.
  i32 served = 0, sold = 0;
  for (i32 d = 1; d <= m.dish_count(); ++d) {
    served += m.get_dish(d)->sales;
    sold += m.get_dish(d)->sold[119] + m.get_dish(d)->sold[118];
  }
  EXPECT_GT(served, 0);
  EXPECT_EQ(sold, served);
  for (i16 period : {RR::this_month, RR::last_month}) {
    p.period = period;
    p.build_sales_rows();
    const i32 entry = period == RR::this_month ? 119 : 118;
    float expected = 0, total = 0;
    i32 listed = 0, rows = 0;
    for (i32 d = 1; d <= m.dish_count(); ++d) {
      const FoodMenuDish* dish = m.get_dish(d);
      const float price = dish->average_price[entry];
      // Each dish once per type it lists of the restaurant's group.
      const Recipe* r = recipe_array[dish->recipe];
      i32 types = 0;
      for (i16 t : recipe_res[r->catalogue_id].types)
        if (t <= RecipeRes::type_count() && RecipeRes::type_group(t) == RecipeRes::class_group(day.pot->cuisine_class))
          ++types;
      listed += types;
      expected += float(types * dish->sold[entry]) * (price - r->ingredient_cost());
    }
    for (i32 k = 1; k < RR::kColdDrinks; ++k)
      for (i32 i = 1; const SalesRow* row = p.sales_row(k, i); ++i) {
        RR::SalesFigures fig;
        ASSERT_TRUE(p.sales_figures(*row, k, fig));
        const FoodMenuDish* dish = m.get_dish(row->item);
        EXPECT_EQ(fig.quantity, dish->sold[entry]) << k << "/" << i;
        EXPECT_FLOAT_EQ(fig.cost, recipe_array[dish->recipe]->ingredient_cost());
        total += fig.profit;
        ++rows;
      }
    EXPECT_EQ(rows, listed);
    EXPECT_NEAR(total, expected, 0.01f) << period;
  }
  report_panel.close();
  day.stop();
}

// ---- the statistics, income statement, graph and complaints pages ------------------------------

// The clock of June 2004 in a game begun on 1 March 2002 (27 months
// played): this year is entries 114..118, last year 102..113, since the
// start 92..118.
class ReportFiguresTest : public ReportsPageTest {
 protected:
  void SetUp() override {
    ReportsPageTest::SetUp();
    if (IsSkipped()) return;
    saved_clock_ = game_clock;
    set_clock(2004, 6, 2002, 3);
  }
  void TearDown() override {
    if (!IsSkipped()) static_cast<GameClockRecord&>(game_clock) = saved_clock_;
    ReportsPageTest::TearDown();
  }
  static void set_clock(i32 year, i32 month, i32 start_year, i32 start_month, i32 day = 12) {
    game_clock.start_day = u32(Date::julian(start_year, start_month, 1));
    game_clock.start_year = u32(start_year), game_clock.year = u32(year), game_clock.month = u32(month);
    game_clock.day_of_month = u32(day);
    report_report_panel.tick();
  }
  u32 pixel(i32 x, i32 y) const { return kvtest::back_buffer_pixel(x0() + x, y0() + y); }
  GameClockRecord saved_clock_;
};

class StatisticsPage : public ReportFiguresTest {};
class IncomePage : public ReportFiguresTest {};
class GraphPage : public ReportFiguresTest {};
class ComplaintsPage : public ReportFiguresTest {};

TEST_F(StatisticsPage, RowsByPeriodStyleAndKind) {
  RepoRepo& p = report_report_panel;
  open_on(RR::statistics, RW::company_kind);
  MonthlySeries& c = *company_;
  for (i32 i = 102; i <= 113; ++i) c.seat_history[i] = 3000;  // 36,000 over last year
  for (i32 i = 114; i <= 118; ++i) c.seat_history[i] = 40, c.staff_history[i] = i < 117 ? 5 : 6;
  i16* count = company_->restaurant_count_history;
  count[116] = 2, count[117] = 2, count[118] = 3;
  const i16 dishes[5] = {10, 20, 30, 40, 50};
  for (i32 i = 0; i < 5; ++i) c.dish_history[114 + i] = dishes[i];
  c.satisfaction_history[119] = 87.9f, c.appeal_history[119] = 64;
  c.customers_per_seat_history[119] = 1.25f, c.seat_occupancy_history[119] = 0.5f, c.percour_history[119] = 0.333f;
  c.average_spend_history[118] = 12.9f, c.margin_history[118] = -0.2f;
  c.hourly_profit_history[114] = 10, c.hourly_profit_history[115] = 20;
  struct Case {
    i16 period;
    i32 row;  // company rows: 0 the count, then the restaurant's rows moved down by one
    const char* text;
  };
  const Case cases[] = {
      {RR::this_month, 2, "87%"},      // satisfaction as stored
      {RR::this_month, 5, "64%"},      // attraction as stored
      {RR::this_month, 6, "125%"},     // turnover times 100
      {RR::this_month, 7, "50%"},      // occupancy times 100
      {RR::this_month, 14, "33%"},     // courses times 100, cut toward zero
      {RR::last_month, 4, "$12"},      // spending, cut toward zero
      {RR::last_month, 8, "(20%)"},    // a negative margin
      {RR::this_year, 9, "150"},       // dishes summed
      {RR::this_year, 12, "5"},        // employees averaged: 27 / 5
      {RR::this_year, 13, "40"},       // seats averaged
      {RR::this_year, 1, "0"},         // no rating: "0" in place of stars
      {RR::this_year, 0, "1"},         // the count averaged: 7 / 5
      {RR::this_year, 3, "$6"},        // average profit over five months
      {RR::last_year, 13, "3,000"},    // 36,000 / 12 without a 16-bit cut
      {RR::since_start, 13, "1,340"},  // 36,200 / 27
  };
  for (const Case& k : cases) {
    p.period = k.period;
    EXPECT_EQ(p.statistics_text(k.row), k.text) << k.period << " row " << k.row;
  }
  // A restaurant has no count row: its row 0 is the rating.
  report_panel.kind = RW::restaurant_kind, report_panel.position = 1;
  EXPECT_EQ(p.statistics_row_count(), 14);
  pot_->seat_history[119] = 24;
  p.period = RR::this_month;
  EXPECT_EQ(p.statistics_text(12), "24");
  // No restaurant at the position: no figures.
  report_panel.position = 40;
  EXPECT_EQ(p.statistics_text(12), "");
}

TEST_F(StatisticsPage, FirstMonthShowsZerosAndRatingStarsEndAt574) {
  RepoRepo& p = report_report_panel;
  set_clock(2002, 3, 2002, 3);
  open_on(RR::statistics, RW::restaurant_kind, 1);
  for (i32 i = 0; i < 120; ++i) pot_->rating_history[i] = 50, pot_->dish_history[i] = 7;
  for (i16 period : {RR::last_month, RR::this_year, RR::last_year, RR::since_start}) {
    p.period = period;
    if (period == RR::last_month || period == RR::last_year) {
      // The entries before the start hold nothing in a new game.
      std::fill(pot_->rating_history, pot_->rating_history + 119, 0);
      std::fill(pot_->dish_history, pot_->dish_history + 119, 0);
    }
    EXPECT_EQ(p.statistics_text(0), "0") << period;
    EXPECT_EQ(p.statistics_text(8), "0") << period;
  }
  // Period 3 in the start year reads the twelve entries before the start.
  p.period = RR::last_year;
  for (i32 i = 105; i <= 116; ++i) pot_->dish_history[i] = 2;  // January to December
  EXPECT_EQ(p.statistics_text(8), "24");
  // This month: 50 is two stars and a half, the whole ones ending at 560.
  p.period = RR::this_month;
  float stars = 0;
  bool half = false;
  EXPECT_EQ(p.statistics_text(0, &stars, &half), "");
  EXPECT_FLOAT_EQ(stars, 2.5f);
  EXPECT_TRUE(half);
  frame();
  const i32 y = 112 + 1 + 7;
  const u32 star = pixel(546 + 7, y);
  EXPECT_EQ(pixel(560 + 7, y), star);
  EXPECT_EQ(pixel(574 + 3, y), star);         // the half star's filled left side
  EXPECT_NE(pixel(532 + 7, y), star);         // nothing before the first
  EXPECT_EQ(pixel(400, 112 + 8), 0x465068u);  // the dark stripe of row 0
  EXPECT_EQ(pixel(400, 128 + 8), 0x5C6884u);  // the light one of row 1
}

TEST_F(StatisticsPage, CompanyListScrollsByOneLine) {
  RepoRepo& p = report_report_panel;
  open_on(RR::statistics, RW::company_kind);
  EXPECT_EQ(p.statistics_scroll.max_pos(), 1);
  input.move(x0() + 300, y0() + 200);
  input.wheel(-120);
  frame();
  EXPECT_EQ(p.statistics_scroll.pos, 1);
  report_panel.kind = RW::restaurant_kind;
  frame();
  EXPECT_EQ(p.statistics_scroll.max_pos(), 0);
}

TEST_F(IncomePage, ValuesBySelectionAndPeriod) {
  RepoRepo& p = report_report_panel;
  open_on(RR::income, RW::restaurant_kind, 1);
  Firm& f = *pot_;
  for (i32 n = 0; n < 13; ++n) {
    f.month_totals[n] = float(10 * (n + 1));
    f.year_totals[n] = float(1000 * (n + 1));
    f.last_month_totals[n] = float(100 * (n + 1));
  }
  RR::IncomeFigures v;
  // This month: revenue and cost of sales as booked, the rest a thirtieth
  // of the running figures.
  p.period = RR::this_month;
  ASSERT_TRUE(p.income_figures(v));
  EXPECT_FLOAT_EQ(v.revenue, 10);
  EXPECT_FLOAT_EQ(v.cost_of_sales, 50);
  EXPECT_FLOAT_EQ(v.expenses, f.estimated_month_expenses() / 30 - 50);
  EXPECT_FLOAT_EQ(v.line[FIN_WAGES], f.pending_wages() / 30);
  EXPECT_FLOAT_EQ(v.line[FIN_MAINTENANCE], f.daily_maintenance() / 30);
  EXPECT_FLOAT_EQ(v.line[FIN_FEES_INTEREST], 120.0f / 30);
  EXPECT_FLOAT_EQ(v.net, v.gross - v.expenses + 130.0f / 30);
  // Last month: the general rule; category 6 is in the expenses, 12 in the net.
  p.period = RR::last_month;
  ASSERT_TRUE(p.income_figures(v));
  EXPECT_FLOAT_EQ(v.expenses, (200 + 300 + 400 + 500 + 600 + 700 + 800 + 900 + 1000 + 1100 + 1200) - 500);
  EXPECT_FLOAT_EQ(v.gross, 100 - 500);
  EXPECT_FLOAT_EQ(v.net, v.gross - v.expenses + 1300);
  // This year leaves the month running out but for categories 3 to 9.
  p.period = RR::this_year;
  ASSERT_TRUE(p.income_figures(v));
  EXPECT_FLOAT_EQ(v.revenue, 1000 - 10);
  EXPECT_FLOAT_EQ(v.cost_of_sales, 5000 - 50);
  EXPECT_FLOAT_EQ(v.line[FIN_WAGES], 4000);
  EXPECT_FLOAT_EQ(v.line[FIN_MAINTENANCE], 10000);
  EXPECT_FLOAT_EQ(v.line[FIN_FEES_INTEREST], 12000 - 120);
  EXPECT_FLOAT_EQ(v.line[FIN_OTHER_INCOME], 13000 - 130);
  EXPECT_FLOAT_EQ(v.expenses, (77000 - 770) - (5000 - 50));
  // Since the start: the closed months of the category histories.
  p.period = RR::since_start;
  for (i32 m = 0; m < 120; ++m) f.category_history[FIN_REVENUE][m] = 1;
  ASSERT_TRUE(p.income_figures(v));
  EXPECT_FLOAT_EQ(v.revenue, 27);
  // In the first month nothing is summed.
  set_clock(2002, 3, 2002, 3);
  ASSERT_TRUE(p.income_figures(v));
  EXPECT_FLOAT_EQ(v.revenue, 0);
  EXPECT_FLOAT_EQ(v.net, 0);
  // No restaurant at the position: zeros, but figures all the same.
  report_panel.position = 40;
  p.period = RR::last_month;
  ASSERT_TRUE(p.income_figures(v));
  EXPECT_FLOAT_EQ(v.revenue, 0);
}

TEST_F(IncomePage, CompanyThisMonthSumsItsRestaurantsRunningFigures) {
  RepoRepo& p = report_report_panel;
  open_on(RR::income, RW::company_kind);
  company_->month_totals[FIN_REVENUE] = 900, company_->month_totals[FIN_FOOD_COST] = 300;
  company_->month_totals[FIN_WRITE_OFF] = 60;
  p.period = RR::this_month;
  RR::IncomeFigures v;
  ASSERT_TRUE(p.income_figures(v));
  float wages = 0, maintenance = 0;
  for (i32 i = 1; i <= company_->firm_count(); ++i)
    wages += company_->get_firm(i)->pending_wages(), maintenance += company_->get_firm(i)->daily_maintenance();
  EXPECT_FLOAT_EQ(v.revenue, 900);
  EXPECT_FLOAT_EQ(v.cost_of_sales, 300);
  EXPECT_FLOAT_EQ(v.line[FIN_WAGES], wages / 30);
  EXPECT_FLOAT_EQ(v.line[FIN_MAINTENANCE], maintenance / 30);
  EXPECT_FLOAT_EQ(v.line[FIN_RESEARCH], company_->research_progress() / 30);
  EXPECT_FLOAT_EQ(v.line[FIN_WRITE_OFF], 2);
  EXPECT_FLOAT_EQ(v.expenses, company_->estimated_month_expenses() / 30 - 300);
}

TEST_F(IncomePage, HiddenLinesCloseUp) {
  // White label text in a band of the detail stripes, by the shown lines:
  // a restaurant shows seven (no research, no other income), six when the
  // campaign has no performers.
  auto lit = [this](i32 y) {
    i32 n = 0;
    for (u32 c : kvtest::back_buffer_pixels(x0() + 136, y0() + y, x0() + 300, y0() + y + 11)) n += c == 0xFFFFFFu;
    return n;
  };
  open_on(RR::income, RW::restaurant_kind, 1);
  frame();
  EXPECT_GT(lit(197 + 16 * 6), 0);
  EXPECT_EQ(lit(197 + 16 * 7), 0);
  game.campaign = 1, game.stage = 1;
  frame();
  EXPECT_GT(lit(197 + 16 * 5), 0);
  EXPECT_EQ(lit(197 + 16 * 6), 0);
  // The company adds its research line.
  report_panel.kind = RW::company_kind;
  frame();
  EXPECT_GT(lit(197 + 16 * 6), 0);
}

TEST_F(GraphPage, CurvesRangesAndDates) {
  RepoRepo& p = report_report_panel;
  open_on(RR::graph, RW::company_kind);
  p.period = RR::since_start;
  for (i32 m = 108; m <= 119; ++m) {
    company_->revenue_history[m] = float(1000 + 100 * (m - 108));
    company_->expense_history[m] = float(900 + 20 * (m - 108));
  }
  company_->revenue_history[3] = 5000;  // outside the period, still in the scale
  i32 first = 0, last = 0;
  p.period_range(first, last);
  EXPECT_EQ(first, 92);
  EXPECT_EQ(last, 118);
  // Boxes 1 to 3 start pushed; 2 and 3 continue the range of 1.
  frame();
  EXPECT_EQ(p.graph_range_max, 5000);
  EXPECT_EQ(p.graph_range_min, 0);
  // Each curve alone: its last point in its colour.
  const struct {
    i32 box;
    u32 colour;
  } curves[] = {{1, 0xFFFF66u}, {2, 0xE00000u}, {3, 0x00E000u}};
  for (const auto& c : curves) {
    for (i32 b = 0; b < RR::kCheckBoxes; ++b) p.check_boxes[b].pushed = b == c.box - 1;
    frame();
    i32 values[120];
    ASSERT_TRUE(p.graph_series(c.box, values));
    i32 max = 0, min = 0;
    for (i32 v : values) max = std::max(max, v), min = std::min(min, v);
    const LineChartPlot plot =
        line_chart_points(x0() + 169, y0() + 121, x0() + 509, y0() + 257, values, first, last, max, min);
    ASSERT_EQ(plot.points.size(), size_t(last - first + 1));
    EXPECT_EQ(kvtest::back_buffer_pixel(plot.points.back().x, plot.points.back().y), c.colour) << c.box;
    EXPECT_EQ(values[118], c.box == 1 ? 1000 + 1000 - 900 - 200 : c.box == 2 ? 2000 : 1100);
  }
  // Boxes 8 and 9 with 7 off continue the range of box 4 before them.
  for (i32 m = 0; m < 120; ++m)
    company_->satisfaction_history[m] = 90, company_->food_rating_history[m] = 70,
    company_->service_rating_history[m] = 95.5f;
  for (i32 b = 0; b < RR::kCheckBoxes; ++b) p.check_boxes[b].pushed = b == 3 || b == 7;
  frame();
  EXPECT_EQ(p.graph_range_max, 90);
  for (i32 b = 0; b < RR::kCheckBoxes; ++b) p.check_boxes[b].pushed = b == 7 || b == 8;
  frame();
  EXPECT_EQ(p.graph_range_max, 95);
  // Box 7 starts afresh: an all-zero rating leaves (0, 0), whatever an
  // earlier test's days left in the history.
  for (auto& v : company_->rating_history) v = 0;
  for (i32 b = 0; b < RR::kCheckBoxes; ++b) p.check_boxes[b].pushed = b == 6;
  frame();
  EXPECT_EQ(p.graph_range_max, 0);
  EXPECT_EQ(p.graph_range_min, 0);
  EXPECT_TRUE(p.only_check_box(7));
  EXPECT_FALSE(p.only_check_box(3));
  p.check_boxes[6].pushed = 0;
  EXPECT_TRUE(p.only_check_box(3));  // the given box need not be pushed
  // A click on a box flips it.
  click(x0() + 176 + 4, y0() + 280 + 4);
  EXPECT_TRUE(p.check_boxes[0].pushed);
  click(x0() + 176 + 4, y0() + 280 + 4);
  EXPECT_FALSE(p.check_boxes[0].pushed);
}

TEST_F(GraphPage, NothingInTheStartYearForLastYear) {
  RepoRepo& p = report_report_panel;
  set_clock(2002, 6, 2002, 3);
  open_on(RR::graph, RW::company_kind);
  for (i32 m = 0; m < 120; ++m) company_->revenue_history[m] = float(m);
  p.period = RR::last_year;
  i32 first = -1, last = -1;
  p.period_range(first, last);
  EXPECT_EQ(first, last);
  // The frame's inside shows no red there.
  frame();
  i32 red = 0;
  for (u32 c : kvtest::back_buffer_pixels(x0() + 169, y0() + 121, x0() + 509, y0() + 257)) red += c == 0xE00000u;
  EXPECT_EQ(red, 0);
  auto white = [this](i32 x1, i32 y1, i32 x2, i32 y2) {
    i32 n = 0;
    for (u32 c : kvtest::back_buffer_pixels(x0() + x1, y0() + y1, x0() + x2, y0() + y2)) n += c == 0xFFFFFFu;
    return n;
  };
  EXPECT_EQ(white(169, 259, 300, 271), 0);  // no dates
  std::string from, to;
  EXPECT_FALSE(p.graph_dates(from, to));
  p.period = RR::since_start;
  frame();
  red = 0;
  for (u32 c : kvtest::back_buffer_pixels(x0() + 169, y0() + 121, x0() + 509, y0() + 257)) red += c == 0xE00000u;
  EXPECT_GT(red, 0);
  EXPECT_GT(white(169, 259, 300, 271), 0);
  // Money series alone label the axis, in black on the paper; with
  // satisfaction too, no label.
  auto black = [this](i32 x1, i32 y1, i32 x2, i32 y2) {
    i32 n = 0;
    for (u32 c : kvtest::back_buffer_pixels(x0() + x1, y0() + y1, x0() + x2, y0() + y2)) n += c == 0u;
    return n;
  };
  EXPECT_GT(black(100, 121, 154, 133), 0);
  p.check_boxes[3].push();
  frame();
  EXPECT_EQ(black(100, 121, 154, 133), 0);
}

TEST_F(GraphPage, DatesOfEachPeriod) {
  RepoRepo& p = report_report_panel;
  struct Case {
    i32 year, month, day;
    i16 period;
    const char *from, *to;
  };
  const Case cases[] = {
      {2002, 6, 12, RR::this_year, "March 1, 2002", "May 12, 2002"},
      {2004, 6, 12, RR::this_year, "January 1, 2004", "May 12, 2004"},
      {2004, 1, 12, RR::this_year, "January 1, 2004", "January 12, 2004"},
      {2004, 3, 30, RR::since_start, "March 1, 2002", "February 28, 2004"},  // no 30 February
      {2003, 6, 12, RR::last_year, "March 1, 2002", "December 1, 2002"},
      {2004, 6, 12, RR::last_year, "January 1, 2003", "December 1, 2003"},
  };
  for (const Case& c : cases) {
    set_clock(c.year, c.month, 2002, 3, c.day);
    p.period = c.period;
    std::string from, to;
    ASSERT_TRUE(p.graph_dates(from, to)) << c.year << "/" << c.month;
    EXPECT_EQ(from, c.from) << c.year << "/" << c.month;
    EXPECT_EQ(to, c.to) << c.year << "/" << c.month;
  }
}

TEST_F(ComplaintsPage, OpinionsRecordedWhileAnotherPageShowsAreListedOnceItOpens) {
  RepoRepo& p = report_report_panel;
  i16 id = 0;
  for (i16 k = 1; k <= opinion_res.count && !id; ++k)
    if (opinion_res[k].sub_count >= 1) id = k;
  ASSERT_GT(id, 0);
  auto add = [&](const char* own) {
    Opinion* o = opinion_array[opinion_array.add(id, 0, pot_->record_no)];
    o->sub_opinion = 1;
    o->own_text = own;
  };
  pot_->delete_opinions();
  open_on(RR::sales, RW::restaurant_kind, 1);
  frame();
  add("Cold soup");
  add("Cold soup");
  frame();
  click_button(p.tabs[RR::complaints]);
  ASSERT_EQ(p.page, RR::complaints);
  ASSERT_EQ(p.complaint_list.size(), 1u);
  EXPECT_EQ(p.complaint_at(1)->count, 2);
  EXPECT_EQ(p.opinion_count, 2);
  // On the page itself the list follows every frame.
  add("Slow waiter");
  frame();
  EXPECT_EQ(p.complaint_list.size(), 2u);
  EXPECT_EQ(p.opinion_count, 3);
  pot_->delete_opinions();
}

TEST_F(ComplaintsPage, TheIndexedMergeListsWhatTheWalkOverTheListDid) {
  // Two restaurants' opinions of every kind and variant, texts repeating
  // within and across them, merged for the company; against the walk.
  RepoRepo& p = report_report_panel;
  std::vector<Firm*> firms;
  for (i32 k = 1; k <= company_->firm_count() && firms.size() < 2; ++k)
    if (Firm* f = company_->get_firm(k)) firms.push_back(f);
  ASSERT_GT(opinion_res.count, 0);
  for (Firm* f : firms) f->delete_opinions();
  for (size_t n = 0; n < firms.size(); ++n)
    for (i32 k = 0; k < 120; ++k) {
      // Three in a row share a kind and a text, each its own variant.
      Opinion* o = opinion_array[opinion_array.add(i16(1 + (k / 3) % opinion_res.count), 0, firms[n]->record_no)];
      o->sub_opinion = i8(k % 3);
      if (k % 12 >= 3) o->own_text = "Note " + std::to_string((k / 3 + i32(n)) % 7);
    }
  open_on(RR::complaints, RW::company_kind, 1);
  struct Row {
    u16 opinion, count;
    i16 score;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> walk;
  for (Firm* f : p.selection_firms()) {
    for (i32 i = 1; i <= f->get_opinion_count(); ++i) {
      const u16 r = u16(f->get_opinion_recno(i));
      const Opinion* o = opinion_array[r];
      auto same = [&](const Row& e) {
        const Opinion* s = opinion_array[e.opinion];
        return s->opinion_id == o->opinion_id && s->sub_opinion == o->sub_opinion &&
               std::strcmp(s->get_text(), o->get_text()) == 0;
      };
      if (auto it = std::find_if(walk.begin(), walk.end(), same); it != walk.end())
        ++it->count;
      else
        walk.push_back({r, 1, 0});
    }
    for (Row& e : walk)
      if (const Opinion* o = opinion_array[e.opinion]; o->get_sub_opinion())
        e.score = i16(std::min<i32>(i32(o->seriousness()) * e.count, 100));
    std::stable_sort(walk.begin(), walk.end(), [](const Row& a, const Row& b) { return a.score > b.score; });
  }
  std::vector<Row> listed;
  for (const auto& e : p.complaint_list) listed.push_back({e->opinion, e->count, e->score});
  EXPECT_GT(walk.size(), 20u);
  EXPECT_TRUE(listed == walk);
  // One restaurant merged again into the list as it stands: every opinion
  // counted once more, no entry added.
  auto counted = [&p] {
    i32 n = 0;
    for (const auto& e : p.complaint_list) n += e->count;
    return n;
  };
  const i32 before = counted();
  p.add_firm_complaints(*firms[0]);
  EXPECT_EQ(p.complaint_list.size(), walk.size());
  EXPECT_EQ(counted(), before + firms[0]->get_opinion_count());
  for (Firm* f : firms) f->delete_opinions();
}

TEST_F(ComplaintsPage, MergesScoresSortsAndScrolls) {
  RepoRepo& p = report_report_panel;
  // An opinion kind with a variant of seriousness 30 and one of 5.
  i16 id = 0;
  for (i16 k = 1; k <= opinion_res.count && !id; ++k)
    if (opinion_res[k].sub_count >= 2) id = k;
  ASSERT_GT(id, 0);
  SubOpinionInfo& serious = opinion_res[id].sub_opinion(1);
  SubOpinionInfo& mild = opinion_res[id].sub_opinion(2);
  const i8 saved[2] = {serious.seriousness, mild.seriousness};
  serious.seriousness = 30, mild.seriousness = 5;
  auto add = [&](Firm& f, i8 sub, const char* own) {
    const i32 r = opinion_array.add(id, 0, f.record_no);
    Opinion* o = opinion_array[r];
    o->sub_opinion = sub;
    if (own) o->own_text = own;
  };
  pot_->delete_opinions();
  for (int i = 0; i < 4; ++i) add(*pot_, 1, nullptr);     // 4 x 30: capped at 100
  for (int i = 0; i < 3; ++i) add(*pot_, 1, "Too loud");  // another text: 90
  add(*pot_, 2, nullptr);                                 // 5
  add(*pot_, 0, nullptr);                                 // no variant: 0, not drawn
  open_on(RR::complaints, RW::restaurant_kind, 1);
  ASSERT_EQ(p.complaint_list.size(), 4u);
  EXPECT_EQ(p.opinion_count, 9);
  const i16 scores[4] = {100, 90, 5, 0};
  const u16 counts[4] = {4, 3, 1, 1};
  for (i32 i = 1; i <= 4; ++i) {
    EXPECT_EQ(p.complaint_at(i)->score, scores[i - 1]) << i;
    EXPECT_EQ(p.complaint_at(i)->count, counts[i - 1]) << i;
  }
  EXPECT_EQ(p.complaint_at(5), nullptr);
  // Five icons for 100, four and a half for 90; the fourth row stays blank.
  frame();
  auto icon = [this](i32 row, i32 k) { return pixel(498 + 16 * k + 4, 136 + 16 * row + 2 + 8); };
  const u32 mark = icon(0, 0);
  EXPECT_EQ(icon(0, 4), mark);
  EXPECT_EQ(icon(1, 4), mark);  // the half icon's left part
  EXPECT_NE(icon(1, 5), mark);
  EXPECT_NE(pixel(100, 136 + 16 * 3 + 8), pixel(100, 136 + 16 * 1 + 8));
  // Twenty entries scroll from the first to the ninth.
  for (int i = 0; i < 16; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "Note %d", i);
    add(*pot_, 2, text);
  }
  p.build_complaint_list();
  ASSERT_EQ(p.complaint_list.size(), 20u);
  EXPECT_EQ(p.complaints_scroll.max_pos(), 8);
  // The wheel scrolls it to the ninth entry, and the position outlives the
  // rebuilds of the frames after.
  input.move(x0() + 300, y0() + 200);
  for (int i = 0; i < 12; ++i) {
    input.wheel(-120);
    frame();
  }
  frame();
  EXPECT_EQ(p.complaints_scroll.pos, 8);
  // The company with no restaurant: empty and 0.
  pot_->delete_opinions();
  p.build_complaint_list();
  EXPECT_TRUE(p.complaint_list.empty());
  EXPECT_EQ(p.opinion_count, 0);
  report_panel.position = 40;
  p.build_complaint_list();
  EXPECT_EQ(p.complaints_scroll.max_pos(), 0);
  serious.seriousness = saved[0], mild.seriousness = saved[1];
}

TEST_F(ComplaintsPage, DemoDayBooksAndOpinions) {
  const u32 saved_clock = game_config.clock_setting;
  game_config.clock_setting = 2;
  kvtest::DemoDay day;
  ASSERT_TRUE(day.start(7)) << day.error;
  const Firm& pot = *day.pot;
  // The guests' opinions while they are held, each kind with its count.
  i32 n = 0;
  for (; !day.over() && n < 200000 && pot.get_opinion_count() < 6; ++n) day.frame();
  ASSERT_GE(pot.get_opinion_count(), 6);
  company_ = day.company;
  RepoRepo& p = report_report_panel;
  const i16 position = i16(day.company->find_firm(day.pot->record_no));
  open_on(RR::complaints, RW::restaurant_kind, position);
  EXPECT_EQ(p.opinion_count, pot.get_opinion_count());
  i32 counted = 0;
  for (i32 i = 1; const ComplaintEntry* e = p.complaint_at(i); ++i) {
    const Opinion* first = opinion_array[e->opinion];
    ASSERT_NE(first, nullptr);
    i32 same = 0;
    for (i32 k = 1; k <= pot.get_opinion_count(); ++k) {
      const Opinion* o = opinion_array[i32(pot.get_opinion_recno(k))];
      same += o && o->opinion_id == first->opinion_id && o->sub_opinion == first->sub_opinion &&
              std::strcmp(o->get_text(), first->get_text()) == 0;
    }
    EXPECT_EQ(e->count, same) << first->get_text();
    if (i > 1) EXPECT_GE(p.complaint_at(i - 1)->score, e->score);
    counted += e->count;
  }
  EXPECT_EQ(counted, pot.get_opinion_count());
  report_panel.close();
  for (; !day.over() && n < 200000; ++n) day.frame();
  game_config.clock_setting = saved_clock;
  ASSERT_TRUE(day.over());
  open_on(RR::statistics, RW::restaurant_kind, position);
  // The month closed: last month's figures are the closed month's books.
  game_clock.next_month();
  // The month's report opened: the figures are read under it, and it goes.
  if (end_of_month_report.active || end_of_month_report.is_visible()) end_of_month_report.close();
  report_report_panel.tick();
  p.page = RR::statistics, p.period = RR::last_month;
  EXPECT_EQ(p.statistics_text(10), std::to_string(pot.customer_history[118]));
  EXPECT_EQ(p.statistics_text(8), std::to_string(pot.dish_history[118]));
  EXPECT_EQ(p.statistics_text(3), misc.format_int(i32(pot.average_spend_history[118]), 2));
  p.page = RR::income;
  RR::IncomeFigures v;
  ASSERT_TRUE(p.income_figures(v));
  EXPECT_FLOAT_EQ(v.revenue, pot.last_month_totals[FIN_REVENUE]);
  EXPECT_GT(v.revenue, 0);
  i32 values[120];
  ASSERT_TRUE(p.graph_series(2, values));
  EXPECT_EQ(values[118], i32(pot.revenue_history[118]));
  ASSERT_TRUE(p.graph_series(1, values));
  EXPECT_EQ(values[118], i32(pot.revenue_history[118] - pot.expense_history[118]));
  report_panel.close();
  day.stop();
}

TEST_F(ComplaintsPage, LongTextIsCutWithTheWholeAsHoverHelp) {
  i16 id = 0;
  for (i16 k = 1; k <= opinion_res.count && !id; ++k)
    if (opinion_res[k].sub_count >= 1) id = k;
  ASSERT_GT(id, 0);
  pot_->delete_opinions();
  const std::string text =
      "The soup came cold, the bread was stale, the waiter forgot us twice and the bill was wrong at the end";
  ASSERT_GT(font_verdana_10.text_width(text.c_str()), 340);
  Opinion* o = opinion_array[opinion_array.add(id, 0, pot_->record_no)];
  o->sub_opinion = 1, o->own_text = text;
  open_on(RR::complaints, RW::restaurant_kind, 1);
  ASSERT_EQ(report_report_panel.complaint_list.size(), 1u);
  input.move(x0() + 200, y0() + 136 + 6);
  frame();
  frame();
  EXPECT_STREQ(help.custom_title, txt_basic.text_report_36());
  EXPECT_EQ(std::string(help.custom_text), text);
  // The row itself ends before the count column.
  i32 lit = 0;
  for (u32 c : kvtest::back_buffer_pixels(x0() + 437, y0() + 138, x0() + 450, y0() + 150)) lit += c == 0xFFFFFFu;
  EXPECT_EQ(lit, 0);
  pot_->delete_opinions();
}

TEST(CompareComplaints, LargerScoresFirst) {
  ComplaintEntry a, b;
  a.score = 90, b.score = 100;
  EXPECT_EQ(compare_complaints(&a, &b), 1);
  EXPECT_EQ(compare_complaints(&b, &a), -1);
  b.score = 90;
  EXPECT_EQ(compare_complaints(&a, &b), 0);
}

}  // namespace
