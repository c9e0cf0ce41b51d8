// The report window's goals page: the score graph's period model and scale
// as pure tables, the views, period buttons and period list driven by
// clicks, the score lines over the weights as the constants give them, the
// graph and the gauge read back by pixel, the goal rows of every type, the
// lists' summaries, stripes and scroll ranges, the monthly-profit estimate
// on the books of a demo day, and F1 from the city view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "game/tables/restaurant_name_res.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/reports/line_chart.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/repo_in.h"
#include "platform/timer.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_day.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_finance.h"
#include "world/firm/group.h"

namespace {

using panelstest::PanelsTest;
using RG = RepoGoal;
using GW = RepoIn;

// ---- the period model and the scale ------------------------------------------------------

TEST(GoalPeriods, RangesByPeriodMonthAndYear) {
  struct Case {
    i16 period;
    i32 month, start_month, year, start_year, played;
    i32 first, last;
  };
  const Case cases[] = {
      {RG::this_year, 6, 3, 2002, 2002, 3, 116, 119},   // 119 − (m − s) in the start year
      {RG::this_year, 3, 3, 2002, 2002, 0, 119, 119},   // the first month: no graph
      {RG::this_year, 6, 3, 2004, 2002, 27, 114, 119},  // later: 120 − m
      {RG::last_year, 6, 3, 2002, 2002, 3, 0, 0},       // the start year has none
      {RG::last_year, 6, 3, 2003, 2002, 15, 104, 113},  // the year after: 120 − m − (13 − s)
      {RG::last_year, 6, 3, 2005, 2002, 39, 102, 113},  // later: 108 − m .. 119 − m
      {RG::since_start, 6, 3, 2002, 2002, 3, 116, 119},
      {RG::since_start, 3, 3, 2012, 2002, 119, 0, 119},
      {0, 6, 3, 2002, 2002, 3, 119, 119},
      {1, 6, 3, 2002, 2002, 3, 118, 118},
  };
  for (const Case& c : cases) {
    i32 first = -1, last = -1;
    RG::period_range(c.period, c.month, c.start_month, c.year, c.start_year, c.played, first, last);
    EXPECT_EQ(first, c.first) << c.period << " " << c.month << "/" << c.year;
    EXPECT_EQ(last, c.last) << c.period << " " << c.month << "/" << c.year;
  }
}

TEST(GoalPeriods, ScaleRunsFromTheLowestToTheHighestWithZero) {
  i32 values[RG::kMonths] = {};
  i32 max = -1, min = -1;
  RG::score_scale(values, max, min);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(min, 0);
  values[40] = -75, values[118] = -20;
  RG::score_scale(values, max, min);
  EXPECT_EQ(max, 0);  // negative months only: up to 0
  EXPECT_EQ(min, -75);
  values[3] = 300;  // outside any period, still in the scale
  RG::score_scale(values, max, min);
  EXPECT_EQ(max, 300);
  EXPECT_EQ(min, -75);
}

TEST(GoalLists, GaugeColumnsKeptWithinTheImage) {
  struct Case {
    u32 today, start, deadline;
    i32 columns;
  };
  const Case cases[] = {
      {1000, 1000, 1100, 0},   {1050, 1000, 1100, 231},
      {1100, 1000, 1100, 463}, {900, 1000, 1100, 0},  // before the start: empty
      {1300, 1000, 1100, 463},                        // past the deadline: full
      {1000, 1000, 1000, 463},                        // no span: full
      {1000, 1100, 1000, 463},                        // a deadline before the start: full
  };
  for (const Case& c : cases)
    EXPECT_EQ(RG::gauge_columns(c.today, c.start, c.deadline), c.columns) << c.today << " " << c.deadline;
}

// ---- on the program -----------------------------------------------------------------------

// A fresh title world at every test, the window and the page loaded anew
// at the loader's steps, the campaign state, the clock and the weights put
// back after.
class GoalsPageTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign, saved_level_ = game.tutorial_level;
    fresh_world();
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    for (ResStep s : {ResStep::report_panel, ResStep::report_goal_panel}) {
      panels_api().release(s);
      panels_api().load(s);
    }
    game.stage = 0, game.campaign = 0, game.tutorial_level = 0;
    company_ = group_array[1] ? group_array[1]->as_player_group() : nullptr;
    ASSERT_NE(company_, nullptr);
    pot_ = company_->get_firm(1);
    ASSERT_NE(pot_, nullptr);
    for (const char* k : kWeightKeys) saved_weights_.push_back(weight(k));
  }
  void TearDown() override {
    if (!IsSkipped()) {
      for (size_t i = 0; i < saved_weights_.size(); ++i) set_weight(kWeightKeys[i], saved_weights_[i].c_str());
      plat::set_time_source({});
      report_panel.close();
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
  static constexpr const char* kWeightKeys[8] = {"FRATIMU_", "FRATIMUL", "STARCHE_", "STARCHEF",
                                                 "MAXREVE_", "MAXREVEN", "MAXPROF_", "MAXPROFI"};
  static std::string weight(const char* key) { return game_play_res.value("REPOGOAL", key); }
  static void set_weight(const char* key, const char* value) {
    GamePlayKey* k = game_play_res.find_section("REPOGOAL")->find_key(key);
    ASSERT_NE(k, nullptr) << key;
    std::snprintf(k->value, sizeof k->value, "%s", value);
  }
  void frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::report_goal_panel, PanelStage::draw, layer);
      }
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::report_goal_panel, PanelStage::overlay, layer);
    });
    city_view.detect();
    panel_seam().update(panel_step::report_panel);
    panel_seam().update(panel_step::report_goal_panel);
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
  // The window opened on the goals page in a view.
  void open_on(i16 view) {
    report_panel.page = GW::goals;
    report_panel.build_firm_list();
    report_panel.open();
    report_goal_panel.view = view;
    frame();
    frame();
  }
  // The periods the list offers, in row order.
  static std::vector<i16> listed_periods() {
    std::vector<i16> out(2, -1);
    for (i16 p = RG::this_year; p <= RG::since_start; ++p) {
      const RG::PeriodButton& b = report_goal_panel.period_buttons[p - RG::this_year];
      if (!b.shown) continue;
      EXPECT_EQ(b.button.y1, y0() + 240 + 16 * b.row);
      if (b.row >= 0 && b.row < 2) out[size_t(b.row)] = p;
    }
    return out;
  }
  // A goal of the first (1) or second (2) list as the scenario scripts add it.
  static void add_goal(int list, u8 type, float target, u16 restaurant = 0) {
    ASSERT_TRUE(end_cond_res.valid(type));
    ASSERT_EQ(end_cond_res[type].type, type);  // the demo's records 1 to 26 are the types
    ASSERT_TRUE(game.add_end_cond(type, list - 1, target, 0, 0, restaurant));
  }
  static void clear_goals() {
    while (game.win_goal_count > 0) game.del_end_cond(game.win_goals[0].goal, 0);
    while (game.lose_goal_count > 0) game.del_end_cond(game.lose_goals[0].goal, 1);
  }
  static i32 x0() { return report_goal_panel.x0(); }
  static i32 y0() { return report_goal_panel.y0(); }
  static i32 count_colour(i32 x1, i32 y1, i32 x2, i32 y2, u32 colour) {
    i32 n = 0;
    for (u32 c : kvtest::back_buffer_pixels(x0() + x1, y0() + y1, x0() + x2, y0() + y2)) n += c == colour;
    return n;
  }

  widgettest::InputFrames input;
  PlayerGroup* company_ = nullptr;
  Firm* pot_ = nullptr;

 private:
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  u16 saved_level_ = 0;
  std::vector<std::string> saved_weights_;
};

class RepoGoalPage : public GoalsPageTest {};
class GoalPeriodsPage : public GoalsPageTest {};
class GoalListsPage : public GoalsPageTest {};

constexpr u32 kGoalWhite = 0xFFFFFFu, kGaugeGreen = 0x3CC850u;

TEST_F(RepoGoalPage, TabShowsThePageAndTheTogglesSwitchTheViews) {
  RepoGoal& p = report_goal_panel;
  report_panel.page = GW::reports;
  report_panel.open();
  frame();
  EXPECT_FALSE(p.is_visible());
  click_button(report_panel.tabs[GW::goals]);
  ASSERT_TRUE(p.is_visible());
  EXPECT_NE(p.texture, nullptr);
  EXPECT_TRUE(panels_api().city_panel_visible(CityScreenPanel::report_goal_panel));
  EXPECT_EQ(p.view, RG::score_view);
  EXPECT_TRUE(p.score_button.pushed);
  EXPECT_FALSE(p.goal_button.pushed);
  click_button(p.goal_button);
  EXPECT_EQ(p.view, RG::goal_view);
  EXPECT_EQ(panels_api().city_panel_query(CityPanelQuery::goal_view, 0), 1);
  EXPECT_FALSE(p.score_button.pushed);
  EXPECT_TRUE(p.goal_button.pushed);
  click_button(p.score_button);
  EXPECT_EQ(p.view, RG::score_view);
  // Another tab hides the page, stamping its closing time.
  click_button(report_panel.tabs[GW::reports]);
  EXPECT_FALSE(p.is_visible());
  EXPECT_NE(p.closed_at, 0u);
}

TEST_F(RepoGoalPage, TextureHeldTenSecondsAfterTheWindowCloses) {
  RepoGoal& p = report_goal_panel;
  u32 now = plat::time_get_time();
  plat::set_time_source([&now] { return now; });
  open_on(RG::score_view);
  ASSERT_NE(p.texture, nullptr);
  report_panel.close();
  EXPECT_EQ(p.closed_at, now);
  now += RG::kTextureHoldMs;
  p.update();
  EXPECT_NE(p.texture, nullptr);
  now += 1;
  p.update();
  EXPECT_EQ(p.texture, nullptr);
  EXPECT_EQ(p.closed_at, 0u);
}

TEST_F(GoalPeriodsPage, BackAndNextWrapAndStepAgainWhileHeld) {
  RepoGoal& p = report_goal_panel;
  open_on(RG::score_view);
  ASSERT_EQ(p.period, RG::this_year);
  click_button(p.back_button);
  EXPECT_EQ(p.period, RG::since_start);  // back from 2 gives 4
  click_button(p.next_button);
  EXPECT_EQ(p.period, RG::this_year);  // next from 4 gives 2
  click_button(p.next_button);
  EXPECT_EQ(p.period, RG::last_year);
  EXPECT_EQ(listed_periods(), (std::vector<i16>{RG::this_year, RG::since_start}));
  // Held, next steps at 500 ms and every 100 ms after; the release once more.
  u32 now = plat::time_get_time();
  plat::set_time_source([&now] { return now; });
  const Button2D& next = p.next_button;
  input.press(next.x1 + 4, next.y1 + 4);
  frame();
  EXPECT_EQ(p.period, RG::last_year);
  now += 500;
  frame();
  EXPECT_EQ(p.period, RG::since_start);
  now += 100;
  frame();
  EXPECT_EQ(p.period, RG::this_year);
  input.release(next.x1 + 4, next.y1 + 4);
  frame();
  EXPECT_EQ(p.period, RG::last_year);
  // The goal view takes no period input.
  p.view = RG::goal_view;
  frame();
  click(next.x1 + 4, next.y1 + 4);
  EXPECT_EQ(p.period, RG::last_year);
}

TEST_F(GoalPeriodsPage, ListOffersTheOtherTwoAndClosesOnAClickOutside) {
  RepoGoal& p = report_goal_panel;
  open_on(RG::score_view);
  // Not while the window's own list is open.
  report_panel.list_open = 1;
  click(x0() + 170, y0() + 232);
  EXPECT_EQ(p.period_list_open, 0);
  report_panel.list_open = 0;
  click(x0() + 170, y0() + 232);
  ASSERT_EQ(p.period_list_open, 1);
  EXPECT_EQ(listed_periods(), (std::vector<i16>{RG::last_year, RG::since_start}));
  // The list lies over the graph, its entries white on the stripes.
  EXPECT_GT(count_colour(94, 240, 245, 271, kGoalWhite), 20);
  click(x0() + 150, y0() + 256 + 8);  // the second row
  EXPECT_EQ(p.period, RG::since_start);
  EXPECT_EQ(p.period_list_open, 0);
  EXPECT_EQ(listed_periods(), (std::vector<i16>{RG::this_year, RG::last_year}));
  click(x0() + 170, y0() + 232);
  ASSERT_EQ(p.period_list_open, 1);
  click(x0() + 400, y0() + 250);  // right of the list
  EXPECT_EQ(p.period_list_open, 0);
  EXPECT_EQ(p.period, RG::since_start);
}

TEST_F(RepoGoalPage, ScoreLinesFollowTheWeightsOperators) {
  // One restaurant rated 80: the ratings term is 4.
  for (i32 i = 1; i <= company_->firm_count(); ++i)
    if (Firm* f = company_->get_firm(i)) f->rating_history[kThisMonth] = 80;
  company_->last_month_totals[FIN_REVENUE] = 2500;
  set_weight("FRATIMUL", "10");
  const char* plain = "4.00";
  const struct {
    const char* op;
    const char* value;
  } cases[] = {{"X", "40.00"}, {"x", "40.00"}, {"*", "40.00"}, {"/", "0.40"}, {"+", "4.00"}, {"", "4.00"}};
  for (const auto& c : cases) {
    set_weight("FRATIMU_", c.op);
    const RG::ScoreLine s = RG::score_line(1);
    char formula[64];
    std::snprintf(formula, sizeof formula, "(%s %c 10)", plain, c.op[0] ? c.op[0] : ' ');
    EXPECT_STREQ(s.formula, formula) << c.op;
    EXPECT_STREQ(s.value, c.value) << c.op;
  }
  // Sales: the term as money, the factor as a whole number with "$", the
  // weighted term to two decimals; a loss with a minus sign inside the
  // formula's brackets.
  set_weight("MAXREVE_", "/");
  set_weight("MAXREVEN", "1000");
  RG::ScoreLine s = RG::score_line(2);
  EXPECT_STREQ(s.formula, "($2,500 / $1,000)");
  EXPECT_STREQ(s.value, "2.50");
  company_->last_month_totals[FIN_REVENUE] = -512.5f;
  s = RG::score_line(2);
  EXPECT_STREQ(s.formula, "(-$512.50 / $1,000)");
  EXPECT_STREQ(s.value, "(0.51)");
  // Star chefs: the term the total adds, by the operator.
  set_weight("STARCHE_", "/");
  set_weight("STARCHEF", "50");
  s = RG::score_line(5);
  const i32 count = i32(game.eval_goal(2, false, 0));
  EXPECT_EQ(std::string(s.formula), "(" + std::to_string(count) + " / 50)");
  EXPECT_STREQ(s.value, misc.format_real(count / 50.0, 1));
  // The bonus points and the total have no formula; the five lines add up
  // to the total shown.
  game.goal_points_base = 1.5f;
  company_->last_month_totals[FIN_REVENUE] = 3400;
  EXPECT_STREQ(RG::score_line(4).formula, "");
  EXPECT_STREQ(RG::score_line(4).value, "1.50");
  auto shown = [](int line) {
    std::string t = RG::score_line(line).value;
    const bool negative = !t.empty() && t[0] == '(';
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '(' || c == ')' || c == ','; }), t.end());
    return (negative ? -1 : 1) * std::atof(t.c_str());
  };
  double sum = 0;
  for (int line = 1; line <= 5; ++line) sum += shown(line);
  EXPECT_NEAR(sum, shown(6), 0.03);
  EXPECT_STREQ(RG::score_line(6).value, misc.format_real(game.eval_goal(0, true, 0), 1));
  game.goal_points_base = 0;
}

TEST_F(RepoGoalPage, GraphDrawsThePeriodsHistoryOnlyWithARange) {
  RepoGoal& p = report_goal_panel;
  for (float& v : game.score_history) v = 0;
  open_on(RG::score_view);
  EXPECT_EQ(count_colour(85, 253, 253, 357, kGoalWhite), 0);  // all zero: none
  // The clock in its start year, three months after the start month.
  game_clock.month = u32(Date::get_month(i32(game_clock.start_day)) + 3);
  game_clock.year = game_clock.start_year;
  game.score_history[116] = -40, game.score_history[117] = 25.7f, game.score_history[118] = 60,
  game.score_history[119] = 10;
  frame();
  i32 first = 0, last = 0;
  p.period_range(first, last);
  ASSERT_EQ(first, 116);
  ASSERT_EQ(last, 119);
  i32 values[RG::kMonths];
  for (i32 i = 0; i < RG::kMonths; ++i) values[i] = i32(game.score_history[i]);
  const LineChartPlot plot =
      line_chart_points(x0() + 85, y0() + 253, x0() + 253, y0() + 357, values, first, last, 60, -40);
  ASSERT_EQ(plot.points.size(), 4u);
  // Each segment's end pixel (a line's first pixel may be left to its
  // neighbour by the rasteriser).
  for (size_t i = 1; i < plot.points.size(); ++i) {
    const LineChartPoint& pt = plot.points[i];
    EXPECT_EQ(kvtest::back_buffer_pixel(pt.x, pt.y), kGoalWhite) << pt.x - x0() << "," << pt.y - y0();
  }
  // Last year in the start year: no graph.
  p.period = RG::last_year;
  frame();
  EXPECT_EQ(count_colour(85, 253, 253, 357, kGoalWhite), 0);
}

TEST_F(GoalListsPage, RowFormsByGoalType) {
  RepoGoal& p = report_goal_panel;
  game_clock.month = 1;
  const struct {
    u8 type;
    float target;
    const char* shown_target;
    bool two_name_lines;
  } cases[] = {
      {goal_type::game_score, 1234.9f, "1,234", true},
      {goal_type::average_satisfaction, 75.8f, "75%", true},
      {goal_type::star_status, 3.456f, "3.46", true},
      {goal_type::spending_per_customer, 25.9f, "$25", true},
      {goal_type::star_chef_ranking, 5, "5", false},
      {goal_type::celebrity_rating, 3, "3", false},
      {goal_type::monthly_revenue, 30000, "$30,000", true},
      {goal_type::cooking_competition, 2, nullptr, false},
      {goal_type::cooking_competition, 4, "", false},  // no place text: empty
      {goal_type::custom, 0, "See goal", false},
  };
  for (const auto& c : cases) {
    EndCond g;
    g.set(c.type, c.target, 0, 0, 0);
    const RG::GoalRow r = p.goal_row(g, 1, 0);
    EXPECT_STREQ(r.target, c.shown_target ? c.shown_target : p.competition_texts[1]) << int(c.type);
    EXPECT_EQ(r.name_two_lines, c.two_name_lines) << int(c.type);
    EXPECT_EQ(r.status_two_lines, c.type == goal_type::monthly_revenue) << int(c.type);
  }
  // A custom goal naming a restaurant takes two lines; an unknown record
  // measures 0 in the whole-number form.
  EndCond g;
  g.set(goal_type::custom, 0, 0, 0, 1);
  EXPECT_TRUE(p.goal_row(g, 1, 0).name_two_lines);
  g.set(u8(end_cond_res.count() + 1), 77.7f, 0, 0, 0);
  const RG::GoalRow unknown = p.goal_row(g, 1, 0);
  EXPECT_STREQ(unknown.target, "77");
  EXPECT_STREQ(unknown.value, "0");
  EXPECT_EQ(g.format_progress(kLatestDay), nullptr);
  // Complaints and the rival's ranking are met at or below the target.
  g.set(goal_type::complaints, 0, 0, 0, 0);
  EXPECT_TRUE(p.goal_row(g, 1, 0).met);
  g.set(goal_type::restaurants, 0, 0, 0, 0);
  EXPECT_TRUE(p.goal_row(g, 1, 0).met);
  g.set(goal_type::restaurants, 1000, 0, 0, 0);
  EXPECT_FALSE(p.goal_row(g, 1, 0).met);
  g.set(goal_type::profit_margin, -1000, 0, 0, 0);
  EXPECT_TRUE(p.goal_row(g, 1, 0).status_two_lines);
}

TEST_F(GoalListsPage, MonthlyRevenueTimesTheDaysOfTheMonth) {
  RepoGoal& p = report_goal_panel;
  company_->revenue_history[kThisMonth] = 1000;
  EndCond g;
  g.set(goal_type::monthly_revenue, 30000, 0, 0, 0);
  game_clock.month = 1;
  RG::GoalRow r = p.goal_row(g, 1, 0);
  EXPECT_STREQ(r.value, "$1,000 X 31");
  EXPECT_STREQ(r.value_sum, "= $31,000");
  // On course by the month's projection; met only as the goal itself is,
  // which the list's summary counts.
  EXPECT_TRUE(r.on_course);
  EXPECT_EQ(r.met, g.is_met(kLatestDay));
  EXPECT_FALSE(r.met);
  game_clock.month = 2;
  r = p.goal_row(g, 1, 0);
  EXPECT_STREQ(r.value, "$1,000 X 28");
  EXPECT_STREQ(r.value_sum, "= $28,000");
  EXPECT_FALSE(r.on_course);
  // Drawn: the state in yellow only for a met goal, the summary agreeing.
  clear_goals();
  game.difficulty = 0;
  add_goal(1, goal_type::monthly_revenue, 30000);
  game_clock.month = 1;
  open_on(RG::goal_view);
  EXPECT_EQ(count_colour(519, 136, 592, 148, 0xFFFF00u), 0);
  EXPECT_STREQ(RG::list_summary(1), txt_basic.get_text("REPORT", 93, 0, 1));
  company_->revenue_history[kThisMonth] = 40000;
  ASSERT_TRUE(game.win_goals[0].is_met(kLatestDay));
  frame();
  kvtest::dump_back_buffer_if_asked("KV_GOAL_ROWS_PPM", 1024, 768);
  EXPECT_GT(count_colour(519, 136, 592, 148, 0xFFFF00u), 0);
  EXPECT_STREQ(RG::list_summary(1), txt_basic.get_text("REPORT", 93, 1, 1));
}

TEST_F(GoalListsPage, SummariesStripesAndScrollRanges) {
  RepoGoal& p = report_goal_panel;
  clear_goals();
  game.difficulty = 0;
  add_goal(1, goal_type::restaurants, 1);
  for (i32 i = 0; i < 3; ++i) add_goal(2, goal_type::restaurants, float(100 + i));
  open_on(RG::goal_view);
  EXPECT_STREQ(RG::list_summary(1), txt_basic.get_text("REPORT", 93, 1, 1));
  EXPECT_STREQ(RG::list_summary(2), txt_basic.get_text("REPORT", 172, 0, 3));
  EXPECT_EQ(p.first_scroll.max_pos(), 0);
  EXPECT_EQ(p.second_scroll.last, 2);
  EXPECT_EQ(p.second_scroll.max_pos(), 1);
  // One goal: its dark stripe and an empty light one under it.
  const u32 dark = kvtest::back_buffer_pixel(x0() + 300, y0() + 136 + 30);
  const u32 light = kvtest::back_buffer_pixel(x0() + 300, y0() + 168 + 30);
  EXPECT_EQ(dark, 0x34405Au);
  EXPECT_EQ(light, 0x485878u);
  // The wheel over the second list scrolls it; the range keeps the place.
  input.move(x0() + 300, y0() + 260);
  input.wheel(-120);
  frame();
  input.quiet();
  frame();
  EXPECT_EQ(p.second_scroll.pos, 1);
  EXPECT_EQ(kvtest::back_buffer_pixel(x0() + 300, y0() + 240 + 30), 0x485878u);  // goal 1 on top
  p.update_goal_scroll_ranges();
  EXPECT_EQ(p.second_scroll.pos, 1);
  game.del_end_cond(goal_type::restaurants, 1);
  game.del_end_cond(goal_type::restaurants, 1);
  frame();
  EXPECT_EQ(p.second_scroll.pos, 0);
}

TEST_F(GoalListsPage, EveryViewsTextsReadInsideTheirBoxes) {
  clear_goals();
  game.difficulty = 0;
  add_goal(1, goal_type::restaurants, 1);
  for (i32 i = 0; i < 3; ++i) add_goal(2, goal_type::restaurants, float(100 + i));
  for (i16 view : {i16(RG::score_view), i16(RG::goal_view)}) {
    open_on(view);
    panelstest::expect_texts_read("view " + std::to_string(view));
  }
}

TEST_F(GoalListsPage, ProfitEstimateOfTheBooksAndOfAGoneRestaurant) {
  RepoGoal& p = report_goal_panel;
  clear_goals();
  game.difficulty = 0;
  // A name no restaurant carries.
  u16 unused = 0;
  for (i16 id = 1; id <= restaurant_name_res.count() && !unused; ++id) {
    bool taken = false;
    for (i32 i = 1; i <= firm_array.size(); ++i)
      if (const Firm* f = firm_array[i]; f && f->name_id == u16(id)) taken = true;
    if (!taken) unused = u16(id);
  }
  ASSERT_NE(unused, 0);
  add_goal(1, goal_type::monthly_profit, 1000, unused);
  EXPECT_FLOAT_EQ(p.goal_profit_estimate(1, 0), 0);
  EXPECT_STREQ(p.goal_row(game.win_goals[0], 1, 0).value, "$0 X 31");

  const u32 saved_clock = game_config.clock_setting;
  game_config.clock_setting = 2;
  kvtest::DemoDay day;
  ASSERT_TRUE(day.start(7)) << day.error;
  for (i32 n = 0; !day.over() && n < 200000; ++n) day.frame();
  game_config.clock_setting = saved_clock;
  ASSERT_TRUE(day.over());
  Firm& pot = *day.pot;
  clear_goals();
  add_goal(1, goal_type::monthly_profit, 1000, pot.name_id);
  add_goal(2, goal_type::monthly_profit, 1000);
  const float s = pot.get_category_month_total(FIN_REVENUE), b = pot.get_sum_categories_1_2();
  const float e = pot.estimated_month_expenses(), o = pot.get_category_month_total(FIN_OTHER_INCOME);
  ASSERT_NE(s, 0);
  EXPECT_EQ(p.goal_profit_estimate(1, 0), (s - b) - (e / 30.0f - b) + o / 30.0f);
  const PlayerGroup& c = *day.company;
  const float cs = c.get_value_b(FIN_REVENUE), cb = c.month_cost_of_sales();
  const float ce = c.estimated_month_expenses(), co = c.get_value_b(FIN_OTHER_INCOME);
  EXPECT_EQ(p.goal_profit_estimate(2, 0), (cs - cb) - (ce / 30.0f - cb) + co / 30.0f);
  // Another list number, or an index off the list, is the company's.
  EXPECT_EQ(p.goal_profit_estimate(3, 0), p.goal_profit_estimate(2, 0));
  EXPECT_EQ(p.goal_profit_estimate(1, 5), p.goal_profit_estimate(2, 0));
  day.stop();
}

TEST_F(GoalListsPage, GaugeFillsWithTheScenarioSpan) {
  open_on(RG::goal_view);
  auto green = [] { return count_colour(109, 324, 572, 332, kGaugeGreen); };
  const u32 start = game_clock.start_day;
  game.end_day = start + 100;
  game_clock.day = start + 50;
  frame();
  EXPECT_EQ(green(), 231 * 9);  // the first 231 columns, all 9 rows
  EXPECT_EQ(kvtest::back_buffer_pixel(x0() + 109 + 230, y0() + 328), kGaugeGreen);
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 109 + 231, y0() + 328), kGaugeGreen);
  game_clock.day = start + 400;  // past the deadline: full, not beyond
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(x0() + 109 + 460, y0() + 328), kGaugeGreen);
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 109 + 466, y0() + 328), kGaugeGreen);
  game.end_day = start;  // no span: full
  frame();
  EXPECT_EQ(green(), 463 * 9);
  game.end_day = start + 100;
  game_clock.day = start - 10;  // before the start: empty
  frame();
  EXPECT_EQ(green(), 0);
}

TEST_F(RepoGoalPage, F1OpensTheGoalViewAndClosesTheWindow) {
  RepoGoal& p = report_goal_panel;
  key(widgettest::kKeyF1);
  ASSERT_TRUE(p.is_visible());
  EXPECT_TRUE(report_panel.is_visible());
  EXPECT_EQ(report_panel.page, GW::goals);
  EXPECT_EQ(p.view, RG::goal_view);
  // The title world's default goal: its description, target and value.
  ASSERT_EQ(game.win_goal_count, 1);
  const EndCond& g = game.win_goals[0];
  EXPECT_EQ(g.type(), goal_type::game_score);
  const RG::GoalRow r = p.goal_row(g, 1, 0);
  EXPECT_STREQ(r.target, misc.format_int(i32(g.target), 1));
  EXPECT_STREQ(r.value, misc.format_int(i32(g.get_progress(kLatestDay)), 1));
  EXPECT_GT(count_colour(88, 136, 280, 168, kGoalWhite), 20);  // the name column written
  kvtest::dump_back_buffer_if_asked("KV_GOAL_VIEW_PPM", 1024, 768);
  key(widgettest::kKeyF1);
  EXPECT_FALSE(report_panel.is_visible());
  EXPECT_FALSE(p.is_visible());
  // From the score view F1 turns to the goals instead.
  key(widgettest::kKeyF1);
  click_button(p.score_button);
  EXPECT_EQ(p.view, RG::score_view);
  key(widgettest::kKeyF1);
  EXPECT_TRUE(p.is_visible());
  EXPECT_EQ(p.view, RG::goal_view);
  report_panel.close();
  for (u16 level : {u16(1), u16(2)}) {
    game.tutorial_level = level;
    key(widgettest::kKeyF1);
    EXPECT_FALSE(report_panel.is_visible()) << level;
  }
  // F2 opens the window, which this stage opens on the goals page.
  game.tutorial_level = 0;
  key(widgettest::kKeyF2);
  EXPECT_EQ(report_panel.page, GW::goals);
  EXPECT_TRUE(p.is_visible());
}

TEST_F(RepoGoalPage, TwoMonthClosingsDrawThisYearsGraph) {
  RepoGoal& p = report_goal_panel;
  for (float& v : game.score_history) v = 0;
  key(widgettest::kKeyF1);
  ASSERT_TRUE(p.is_visible());
  click_button(p.score_button);
  ASSERT_EQ(p.view, RG::score_view);
  // The five lines and the total written right-aligned at X + 592.
  EXPECT_GT(count_colour(540, 107, 592, 220, 0x000000u), 10);
  EXPECT_EQ(count_colour(85, 253, 253, 357, kGoalWhite), 0);
  game.goal_points_base = 25;
  for (int m = 0; m < 2; ++m) {
    game.next_month();
    ++game_clock.month;
  }
  game.goal_points_base = 0;
  EXPECT_GE(game.score_history[118], 25);
  frame();
  EXPECT_GT(count_colour(85, 253, 253, 357, kGoalWhite), 0);
  kvtest::dump_back_buffer_if_asked("KV_SCORE_VIEW_PPM", 1024, 768);
}

}  // namespace
