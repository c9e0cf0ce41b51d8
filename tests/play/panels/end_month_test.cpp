// The end-of-month report on the program brought up at its title: the month
// and day arithmetic, the rows by page and campaign, the figures of the
// demo day's books after the month's close, the wait for every restaurant
// to close, the idle close, the pause it keeps and gives back, its pixels;
// and a sandbox month end played through the frame update.
#include <gtest/gtest.h>

#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/game_config.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "platform/timer.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/panels_fixture.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_day.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_types.h"
#include "world/firm/group.h"
#include "world/city/occupier_array.h"

namespace {

using panelstest::PanelsTest;
using E = EndMonthIn;

TEST(EndMonthReportMath, ReportMonthDaysAndDailyAverages) {
  struct Month {
    u32 clock_month, clock_year;
    i32 month, year, days;
  };
  const Month months[] = {
      {2, 2024, 1, 2024, 31},   // January's report in February
      {1, 2025, 12, 2024, 31},  // December of the year before in January
      {3, 2024, 2, 2024, 29},  {3, 2023, 2, 2023, 28}, {3, 2100, 2, 2100, 28},
      {3, 2096, 2, 2096, 29},  {5, 2026, 4, 2026, 30}, {12, 3008, 11, 3008, 30},
  };
  for (const Month& m : months) {
    i32 month = 0, year = 0;
    E::report_month_of(m.clock_month, m.clock_year, &month, &year);
    EXPECT_EQ(month, m.month) << m.clock_month << "/" << m.clock_year;
    EXPECT_EQ(year, m.year) << m.clock_month << "/" << m.clock_year;
    EXPECT_EQ(E::month_days(month, year), m.days) << month << "/" << year;
  }
  EXPECT_EQ(E::daily_average(-21.0f, 2), -10);  // -10.5 toward zero
  EXPECT_EQ(E::daily_average(21.0f, 2), 10);
  EXPECT_EQ(E::daily_average(-30.9f, 31), 0);
  EXPECT_EQ(E::daily_average(9300.0f, 31), 300);
}

// The report on a fresh title world; the title hidden, time and the game
// speed in the test's hands, the campaign state put back after.
class MonthEndTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign;
    fresh_world();
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    game.stage = 0, game.campaign = 0;
    plat::set_time_source([this] { return now_; });
    running_ = sys.running, speed_ = sys.speed, saved_speed_ = sys.saved_speed, last_draw_ = sys.last_draw_ms;
    sys.running = 1, sys.speed = 4, sys.last_draw_ms = 1;
    company_ = group_array[1];
    ASSERT_NE(company_, nullptr);
    ASSERT_GE(company_->firm_count(), 1);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (end_of_month_report.is_visible()) end_of_month_report.close();
      plat::set_time_source(nullptr);
      sys.running = running_, sys.speed = speed_, sys.saved_speed = saved_speed_, sys.last_draw_ms = last_draw_;
      game_clock.allow_time_skip();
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
  void set_open_states(i32 state) {
    for (i32 i = 1; i <= company_->firm_count(); ++i)
      if (Firm* f = company_->get_firm(i)) f->open_state = state;
  }
  void draw() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::end_of_month_report, PanelStage::draw, layer);
    });
  }
  // One frame: the report's drawing steps, the city view's input, the
  // report's frame update.
  void frame() {
    draw();
    city_view.detect();
    panel_seam().update(panel_step::end_of_month_report);
  }
  void click_proceed() {
    const Button2D& b = end_of_month_report.proceed;
    panelstest::click_frames(input, b.x1 + 6, b.y1 + 6, [this] { frame(); });
  }
  void open_active() {
    set_open_states(kFirmClosed);
    panels_api().open_end_month_report();
    frame();
    ASSERT_TRUE(end_of_month_report.active);
  }

  widgettest::InputFrames input;
  Group* company_ = nullptr;
  u32 now_ = 5000000;

 private:
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  u8 running_ = 0;
  i16 speed_ = 0, saved_speed_ = 0;
  u32 last_draw_ = 0;
};

class EndMonthReport : public MonthEndTest {};
class MonthEndFlow : public MonthEndTest {};

TEST_F(EndMonthReport, WaitsForEveryRestaurantThenHoldsTheGameUntilProceed) {
  set_open_states(kFirmOpen);
  game_clock.allow_time_skip();
  panels_api().open_end_month_report();
  frame();
  frame();
  const E& r = end_of_month_report;
  EXPECT_TRUE(r.is_visible());
  EXPECT_FALSE(r.active);
  EXPECT_FALSE(r.drawn);  // nothing drawn, so no input either
  EXPECT_EQ(panels_api().city_panel_query(CityPanelQuery::end_month_held, 0), 0);
  EXPECT_EQ(sys.speed, 4);
  EXPECT_EQ(game_clock.skipping_allowed, 1);

  set_open_states(kFirmClosed);
  frame();
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.music_pending, 0);  // started at once: no research report is up
  EXPECT_EQ(game_clock.skipping_allowed, 0);
  EXPECT_EQ(panels_api().city_panel_query(CityPanelQuery::end_month_held, 0), 1);
  frame();
  EXPECT_TRUE(r.drawn);
  EXPECT_EQ(sys.speed, 0);  // paused by the draw in the city view

  // A restaurant that opens again puts the report back to waiting.
  company_->get_firm(1)->open_state = kFirmOpen;
  frame();
  EXPECT_FALSE(r.active);
  set_open_states(kFirmClosed);
  frame();
  frame();

  // No viewed restaurant: the company page only, one Proceed closes.
  EXPECT_EQ(r.restaurant_page, 0);
  click_proceed();
  EXPECT_FALSE(r.is_visible());
  EXPECT_EQ(sys.speed, 4);  // resumed outside a campaign
  EXPECT_EQ(game_clock.skipping_allowed, 1);
}

TEST_F(EndMonthReport, InACampaignThePauseIsLeftToTheMonthScreen) {
  game.campaign = 2, game.stage = 1;
  open_active();
  frame();
  ASSERT_EQ(sys.speed, 0);
  end_of_month_report.close();
  EXPECT_EQ(sys.speed, 0);
  EXPECT_EQ(game_clock.skipping_allowed, 0);
}

TEST_F(EndMonthReport, ClosesAfterFiftyIdleSecondsAndAClickIsNoActivity) {
  input.move(400, 300);
  open_active();
  const E& r = end_of_month_report;
  now_ += E::kIdleCloseMs - 1000;
  frame();
  ASSERT_TRUE(r.is_visible());
  // A click where the cursor already is: not activity.
  input.press(400, 300);
  frame();
  input.release(400, 300);
  frame();
  now_ += 1001;
  frame();
  EXPECT_FALSE(r.is_visible());

  // A moved cursor starts the 50 seconds again.
  open_active();
  now_ += E::kIdleCloseMs - 10;
  input.move(420, 300);
  frame();
  now_ += E::kIdleCloseMs - 10;
  frame();
  EXPECT_TRUE(r.is_visible());
  now_ += 20;
  frame();
  EXPECT_FALSE(r.is_visible());
  // The texture goes 10 seconds after the close.
  EXPECT_NE(r.texture, nullptr);
  now_ += E::kTextureHoldMs + 1;
  frame();
  EXPECT_EQ(r.texture, nullptr);
}

TEST_F(EndMonthReport, RowsByPageAndCampaign) {
  struct Case {
    i16 campaign, stage;
    bool company_page;
    std::vector<i16> rows;
  };
  const Case cases[] = {
      // A sandbox game: no row of category 12.
      {0, 0, true, {4, 5, 6, 7, 10, 11, 21, 12, 13, 14, 18, 16}},
      {1, 4, true, {4, 5, 6, 7, 10, 11, 12, 13, 14, 18, 15, 16}},
      {2, 2, true, {4, 5, 6, 7, 10, 11, 12, 13, 14, 18, 15, 16}},
      // Category 8 from campaign 2's third scenario, on the company page.
      {2, 3, true, {4, 5, 6, 7, 10, 11, 12, 22, 13, 14, 18, 15, 16}},
      {2, 3, false, {4, 5, 6, 7, 10, 11, 12, 13, 14, 18, 15, 16}},
      {2, 5, true, {4, 5, 6, 7, 10, 11, 21, 12, 22, 13, 14, 18, 15, 16}},
  };
  for (const Case& c : cases) {
    game.campaign = c.campaign, game.stage = c.stage;
    i16 texts[E::kMaxRows] = {};
    const int n = E::shown_rows(c.company_page, texts);
    EXPECT_EQ(std::vector<i16>(texts, texts + n), c.rows) << c.campaign << "/" << c.stage << " " << c.company_page;
  }
}

TEST_F(EndMonthReport, FrameAndProceedButtonByPixel) {
  open_active();
  frame();
  kvtest::dump_back_buffer_if_asked("KV_END_MONTH_PICTURE", 1024, 768);
  const i32 x = E::origin_x(), y = E::origin_y();
  EXPECT_EQ(x, (1024 - 599) / 2);
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 1, y + 60), 0xC8AA6Eu);  // the frame's border
  EXPECT_EQ(kvtest::back_buffer_pixel(x - 2, y + 60), 0x000000u);
  const Button2D& b = end_of_month_report.proceed;
  EXPECT_EQ(b.x1, x + 358);
  EXPECT_EQ(b.y1, y + 356);
  EXPECT_EQ(kvtest::back_buffer_pixel(b.x1 + 3, b.y2 - 3), 0x966E3Cu);  // the button's face
  // "Proceed" is written once, beside the button, whose face bears a mark
  // and no lettering: its light ink is one run on each row.
  const DrawnLine* said = panelstest::drawn_text("Proceed");
  ASSERT_NE(said, nullptr);
  EXPECT_FALSE(panelstest::overlaps(*said, b.x1, b.y1, b.x2, b.y2));
  i32 light = 0, split_rows = 0;
  for (i32 row = b.y1 + 3; row <= b.y2 - 3; ++row) {
    i32 runs = 0;
    bool in = false;
    for (u32 c : kvtest::back_buffer_pixels(b.x1 + 3, row, b.x2 - 3, row)) {
      const bool ink = (c >> 16 & 0xFF) > 230 && (c >> 8 & 0xFF) > 230 && (c & 0xFF) > 230;
      light += ink;
      runs += ink && !in;
      in = ink;
    }
    split_rows += runs > 1;
  }
  EXPECT_GT(light, 60);
  EXPECT_EQ(split_rows, 0);
}

// The demo day's books closed by the month's roll-over, with a second
// restaurant of the company beside The Copper Pot: the report names the
// month just closed and shows the viewed Copper Pot's figures first, then,
// after Proceed, the company's; a second Proceed closes it.
TEST_F(EndMonthReport, FiguresOfTheDemoDayBooksAfterTheMonthCloses) {
  const u32 saved_clock = game_config.clock_setting;
  game_config.clock_setting = 2;  // one day at a time
  kvtest::DemoDay day;
  ASSERT_TRUE(day.start(7)) << day.error;
  main_menu.hide();
  day.run(200000);
  game_config.clock_setting = saved_clock;
  ASSERT_TRUE(day.over());
  const Firm& pot = *day.pot;
  const Vector3 pos{float(10 * 256 + 128), float((40 + day.city) * 256 + 128), 0};
  ASSERT_GT(occupier_array.add_firm(u16(day.city), pos, 0, pot.building_type, 1, 1, 1, 1, 0, pot.firm_kind,
                                    "Second Plate", 0, 0, 0),
            0);
  company_ = group_array[1];
  ASSERT_EQ(company_->firm_count(), 2);
  ASSERT_EQ(city_view.get_viewed_firm(), &pot);
  game_clock.next_month();
  E& r = end_of_month_report;
  ASSERT_TRUE(r.is_visible());
  i32 month = 0, year = 0;
  E::report_month_of(game_clock.month, game_clock.year, &month, &year);
  EXPECT_EQ(r.report_month, month);
  EXPECT_EQ(r.report_year, year);
  ASSERT_GT(pot.get_month_value_a(0), 0);
  // The dishes served cost their ingredients: the start recipes keep the
  // ingredients a new company knows, so the cost of sales is no $0.
  EXPECT_GT(pot.get_month_value_a(FIN_FOOD_COST), 0);
  EXPECT_LT(pot.get_month_value_a(FIN_FOOD_COST), pot.get_month_value_a(FIN_REVENUE));

  ASSERT_EQ(r.restaurant_page, 1);
  E::Figures f = r.figures();
  for (int k = 0; k < E::kCategories; ++k) EXPECT_EQ(f.m[k], pot.get_month_value_a(i16(k))) << k;
  EXPECT_EQ(f.cost_of_sales, pot.last_month_cost_of_sales());
  EXPECT_FLOAT_EQ(E::net_result(f), pot.last_month_profit());
  set_open_states(kFirmClosed);
  frame();
  click_proceed();
  ASSERT_TRUE(r.is_visible());
  EXPECT_EQ(r.restaurant_page, 0);
  f = r.figures();
  for (int k = 0; k < E::kCategories; ++k) EXPECT_EQ(f.m[k], company_->get_month_value(i16(k))) << k;
  EXPECT_EQ(f.expenses, company_->last_month_expenses());
  EXPECT_FLOAT_EQ(E::net_result(f), company_->last_month_revenue() - company_->last_month_expenses() +
                                        company_->last_month_other_income());
  // The company's page agrees with the top bar's profit to the dollar; the
  // first page is the viewed restaurant's alone.
  EXPECT_EQ(i32(E::net_result(f)), i32(TopBar::last_month_profit()));
  click_proceed();
  EXPECT_FALSE(r.is_visible());
  day.stop();
}

// A sandbox game at 22:00 on the month's last day, run through the frame
// update past midnight: the report comes once the restaurant has closed,
// holds the game, and Proceed lets it go on.
TEST_F(MonthEndFlow, SandboxMonthEndShowsTheReportUntilProceed) {
  kvtest::DemoDay day;
  ASSERT_TRUE(day.start(11)) << day.error;
  main_menu.hide();
  const i32 d = i32(game_clock.day);
  const i32 last =
      Date::julian(Date::get_year(d), Date::get_month(d), E::month_days(Date::get_month(d), Date::get_year(d)));
  game_clock.day = u32(last);
  game_clock.minute = 22 * 60;
  const u32 month = game_clock.month;
  E& r = end_of_month_report;
  for (i32 n = 0; n < 200000 && !(r.is_visible() && r.active); ++n) {
    day.frame();
    draw();
  }
  ASSERT_TRUE(r.is_visible() && r.active);
  EXPECT_NE(game_clock.month, month);
  EXPECT_EQ(day.pot->get_open_state(), kFirmClosed);
  draw();
  EXPECT_EQ(sys.speed, 0);
  i32 presses = 0;
  while (r.is_visible() && presses++ < 2) {
    const Button2D& b = r.proceed;
    panelstest::click_frames(input, b.x1 + 6, b.y1 + 6, [&] {
      day.frame();
      draw();
      city_view.detect();
    });
  }
  EXPECT_FALSE(r.is_visible());
  EXPECT_EQ(presses, group_array[1]->firm_count() >= 2 && city_view.get_viewed_firm() ? 2 : 1);
  EXPECT_NE(sys.speed, 0);
  const u32 minute = u32(game_clock.minute);
  for (int n = 0; n < 50; ++n) day.frame();
  EXPECT_NE(u32(game_clock.minute), minute);  // the game goes on
  day.stop();
}

}  // namespace
