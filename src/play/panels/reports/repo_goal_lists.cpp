// The goals page's goal view: the time gauge with the scenario's dates and
// the time played, and the two goal lists with their targets, values and
// states, two rows each with a scroll bar.
#include <cstdio>

#include "app/interface_texts.h"
#include "core/date.h"
#include "core/misc.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/restaurant_name_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/win_los_in.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/vscroll_bar.h"
#include "platform/local_time.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_finance.h"
#include "world/firm/group.h"

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr ColorRGBA kGoalMetYellow{255, 255, 0, 255};
// In the layout a list's head takes 16 pixels: heads at 120 and 224 put the first rows at 136 and
// 240, the bases used for the stripes in draw_goal_page() and for the texts in draw_goal_texts().
// Move a top and its base has to move with it.
constexpr i16 kFirstListTop = 120, kSecondListTop = 224;

// How a goal type writes its target and value.
enum class GoalForm : u8 { whole, money, percent, real, monthly, competition, custom };

// The form picks more than a number format: goal_row() branches on it, so putting a type under
// monthly, competition or custom also changes how its row is laid out. A type not named here is
// written as a whole number.
GoalForm goal_form(u8 type) {
  switch (type) {
    case goal_type::average_satisfaction:
    case goal_type::seat_occupancy:
    case goal_type::profit_margin:
    case goal_type::market_share:
    case goal_type::courses_on_time:
      return GoalForm::percent;
    case goal_type::star_status:
    case goal_type::average_rating:
    case goal_type::food_rating:
    case goal_type::service_rating:
    case goal_type::environment_rating:
      return GoalForm::real;
    case goal_type::monthly_revenue:
    case goal_type::monthly_profit:
      return GoalForm::monthly;
    case goal_type::spending_per_customer:
    case goal_type::profit_per_customer:
      return GoalForm::money;
    case goal_type::cooking_competition:
      return GoalForm::competition;
    case goal_type::custom:
      return GoalForm::custom;
    default:
      return GoalForm::whole;
  }
}

// N comes from the array itself, so a bare pointer does not compile here and the size cannot be
// given wrongly. Text that is too long is cut to N - 1 characters and still terminated, and a null
// text becomes an empty one.
template <size_t N>
void goal_text(char (&to)[N], const char* text) {
  std::snprintf(to, N, "%s", text ? text : "");
}

// A number in a form: whole (1), money (2) or percent (3) truncated, or a
// real of two decimals.
const char* goal_number(float v, GoalForm form) {
  switch (form) {
    case GoalForm::money:
    case GoalForm::monthly:
      return misc.format_int(i32(v), 2);
    // The cast cuts toward zero, so a satisfaction of 99.9 against a target of 100 reads as 99 and
    // does not look reached before it is.
    case GoalForm::percent:
      return misc.format_int(i32(v), 3);
    case GoalForm::real:
      return misc.format_real(v, 1);
    // From goal_row() just the whole form arrives here, because competition and custom goals write
    // their own texts and do not ask for a number.
    default:
      return misc.format_int(i32(v), 1);
  }
}

const char* goal_date(u32 day) {
  const i32 n = i32(day);
  return txt_basic.get_text("DATE", 1, Date::get_day(n), Date::get_month(n), Date::get_year(n));
}

}  // namespace

// ---- the lists -----------------------------------------------------------------------------

const EndCond* RepoGoal::list_goals(int list) {
  // Null stands both for a list number other than 1 or 2 and for a list the game does not hold.
  // list_count() turns it into a count of 0, which keeps the loops over goals from indexing a null
  // pointer.
  return list == 1 ? game.win_goals : list == 2 ? game.lose_goals : nullptr;
}

i32 RepoGoal::list_count(int list) {
  const i32 n = list == 1 ? game.win_goal_count : list == 2 ? game.lose_goal_count : 0;
  return list_goals(list) ? n : 0;
}

const char* RepoGoal::list_summary(int list) {
  const EndCond* goals = list_goals(list);
  const i32 count = list_count(list);
  i32 met = 0;
  for (i32 i = 0; i < count; ++i)
    if (goals[i].is_met(kLatestDay)) ++met;
  // The text follows the number of goals, not the number met: with 1 of 3 goals met, list 2 takes
  // text 172 with the values 1 and 3, while a list of one goal or none takes 93 or 94.
  const i32 text = list == 1 ? (count > 1 ? 171 : 93) : (count > 1 ? 172 : 94);
  return txt_basic.get_text("REPORT", text, met, count);
}

void RepoGoal::update_goal_scroll_ranges() {
  struct ListBar {
    ScrollBar2D& bar;
    i32 count;
    i16 rows;
  };
  for (const ListBar& l :
       {ListBar{first_scroll, list_count(1), first_rows}, ListBar{second_scroll, list_count(2), second_rows}}) {
    // The position is kept: the ranges follow the lists every frame.
    l.bar.set_first(0);
    // With 2 visible rows and 5 goals the last value is 5 - 1 = 4, one past the top row 3 that
    // shows the goals 3 and 4. A list that fits its rows gets 0, which leaves nothing to scroll.
    l.bar.set_last(l.count > l.rows ? l.count - (l.rows - 1) : 0);
  }
}

bool RepoGoal::goal_page_input() {
  if (view != goal_view) return false;
  // The second bar is not asked once the first has reported input, so one event moves one list at
  // most.
  return first_scroll.detect() != 0 || second_scroll.detect() != 0;
}

bool RepoGoal::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::report_goal, &report_goal_res, *bar, layer);
}

i32 RepoGoal::gauge_columns(u32 today, u32 start, u32 deadline) {
  return WinLosIn::gauge_width(today, start, deadline);
}

// draw_goal_texts() makes the same choice for the start date it writes below the gauge. Change
// both together, or the bar is measured from another day than the one written.
u32 RepoGoal::gauge_start() { return game.stage != 0 ? game.start_day : game_clock.start_day; }

// ---- the estimate --------------------------------------------------------------------------

float RepoGoal::goal_profit_estimate(int list, i32 index) const {
  // A goal that names a restaurant is estimated from that firm alone, and a goal with name 0 from
  // the player's whole group. When the firm or the group cannot be found the result is 0, which
  // goal_row() then shows as a value like any other.
  const EndCond* goals = list_goals(list);
  // Another list number, or an index off the list, names no restaurant.
  const u16 name = goals && index >= 0 && index < list_count(list) ? goals[index].restaurant : u16(0);
  float s = 0, b = 0, e = 0, o = 0;
  if (name != 0) {
    Firm* firm = nullptr;
    // The search runs from the highest record down to 1 and stops at the first match, so of two
    // firms with the same name_id the one with the higher record counts. Empty records are passed
    // over.
    for (i32 i = firm_array.size(); i >= 1 && !firm; --i)
      if (Firm* f = firm_array[i]; f && f->name_id == name) firm = f;
    if (!firm) return 0;
    s = firm->get_category_month_total(FIN_REVENUE);
    b = firm->get_sum_categories_1_2();
    e = firm->estimated_month_expenses();
    o = firm->get_category_month_total(FIN_OTHER_INCOME);
  } else {
    Group* g = group_array[1];
    const PlayerGroup* company = g ? g->as_player_group() : nullptr;
    if (!company) return 0;
    s = company->get_value_b(FIN_REVENUE);
    b = company->month_cost_of_sales();
    e = company->estimated_month_expenses();
    o = company->get_value_b(FIN_OTHER_INCOME);
  }
  return (s - b) - (e / 30.0f - b) + o / 30.0f;
}

// ---- a row ---------------------------------------------------------------------------------

RepoGoal::GoalRow RepoGoal::goal_row(const EndCond& g, int list, i32 index) const {
  GoalRow r;
  const u8 type = g.type();
  const GoalForm form = goal_form(type);
  const float target = g.target;
  float value = g.get_progress(kLatestDay);
  // Both flags start out equal. Just the monthly form sets on_course anew below, so for the other
  // forms being on course means the same as having met the goal.
  r.met = r.on_course = g.is_met(kLatestDay);
  switch (form) {
    case GoalForm::monthly: {
      // The estimate replaces the goal's own progress in the shown value and in on_course, but met
      // keeps the answer of is_met(). A profit goal can thus be on course and still not be met.
      if (type == goal_type::monthly_profit) value = goal_profit_estimate(list, index);
      const i32 days = Date::days_in_month(i32(game_clock.month));
      // The product uses the untruncated value: 100.5 in a month of 30 days is written as 100
      // times 30, while the sum line says 3015 and not 3000. With a target of 3010 the goal is on
      // course because 3015 is compared.
      const float month = float(days) * value;
      char money[40];
      goal_text(money, misc.format_int(i32(value), 2));
      std::snprintf(r.value, sizeof r.value, "%s X %d", money, days);
      std::snprintf(r.value_sum, sizeof r.value_sum, "= %s", misc.format_int(i32(month), 2));
      r.value_two_lines = true;
      r.status_two_lines = true;
      r.on_course = month >= target;
      goal_text(r.target, goal_number(target, form));
      break;
    }
    case GoalForm::competition: {
      // Only the three places have a text.
      const i32 place = i32(target);
      // The target is a place counted from 1 and the texts are counted from 0, so place 3 reads
      // entry 2. Any other place leaves the target empty instead of reading outside the table.
      goal_text(r.target, place >= 1 && place <= 3 ? competition_texts[place - 1] : "");
      goal_text(r.value, txt_basic.get_text("REPORT", value != 0 ? 146 : 147));
      r.name_two_lines = false;
      break;
    }
    case GoalForm::custom:
      goal_text(r.target, txt_basic.get_text("REPORT", 157));
      // A custom goal has no number to show, so the value column repeats the target's text. Its
      // name takes a line of its own just when a restaurant is named.
      goal_text(r.value, r.target);
      r.name_two_lines = g.restaurant != 0;
      break;
    default:
      goal_text(r.target, goal_number(target, form));
      goal_text(r.value, goal_number(value, form));
      r.name_two_lines = type != goal_type::star_chef_ranking && type != goal_type::celebrity_rating;
      r.status_two_lines = type == goal_type::profit_margin;
      break;
  }
  return r;
}

// ---- drawing -------------------------------------------------------------------------------

void RepoGoal::draw_goal_page() {
  const i16 ox = x0(), oy = y0();
  first_scroll.paint(1);
  second_scroll.paint(1);
  view_2d.put_bitmap(i16(ox + 80), i16(oy + kFirstListTop), "goalHead", bitmaps, kWhite);
  view_2d.put_bitmap(i16(ox + 108), i16(oy + 322), "guageBk", bitmaps, kWhite);
  // The width may come out as 0, and then nothing is drawn. Since corners are inclusive, a width
  // of 50 copies the columns 0 to 49 and ends at ox + 158.
  const i16 w = i16(gauge_columns(game_clock.day, gauge_start(), game.end_day));
  // The first w columns and the 9 rows, corners inclusive.
  if (w > 0)
    view_2d.put_bitmap(i16(ox + 109), i16(oy + 324), "guage", bitmaps, kWhite, 0, 0, 0, 0, 0, i16(w - 1), 8, 0,
                       i16(ox + 109 + w - 1), i16(oy + 332));
  view_2d.put_bitmap(i16(ox + 104), i16(oy + 340), "infoBar", bitmaps, kWhite);
  struct ListLook {
    i32 count, top;
    i16 rows, base;
  };
  const ListLook lists[2] = {{list_count(1), first_scroll.pos, first_rows, i16(oy + 136)},
                             {list_count(2), second_scroll.pos, second_rows, i16(oy + 240)}};
  for (const ListLook& l : lists) {
    if (&l == &lists[1]) view_2d.put_bitmap(i16(ox + 80), i16(oy + kSecondListTop), "goalHead", bitmaps, kWhite);
    // The goals' stripes, and the empty rows that fill the visible ones.
    const i32 rows = l.count > l.rows ? l.count : l.rows;
    for (i32 i = 0; i < rows; ++i) {
      const i32 shown = i - l.top;
      if (shown < 0 || shown >= l.rows) continue;
      // The stripe's shade follows the goal's index and not its place on screen, so a goal keeps
      // its shade while the list scrolls.
      view_2d.put_bitmap(i16(ox + 80), i16(l.base + kRowHeight * shown), i % 2 ? "goalLi" : "goalDa", bitmaps, kWhite);
    }
  }
}

void RepoGoal::draw_goal_rows(int list, i16 base) {
  const EndCond* goals = list_goals(list);
  const i32 count = list_count(list);
  const i32 top = list == 1 ? first_scroll.pos : second_scroll.pos;
  const i16 rows = list == 1 ? first_rows : second_rows;
  const i16 ox = x0();
  Font2D& f = font_verdana_10_bold;
  for (i32 i = 0; i < count; ++i) {
    if (i - top < 0 || i - top >= rows) continue;
    const EndCond& g = goals[i];
    const GoalRow r = goal_row(g, list, i);
    // Cells centred over the whole row use y and yb, while two-line cells start at y + 2 and y +
    // 16. A change of kRowHeight moves the first kind by itself but not the second.
    const i16 y = i16(base + kRowHeight * (i - top)), yb = i16(y + kRowHeight);
    f.put_centre(i16(ox + 288), y, i16(ox + 390), yb, r.target, kWhite);
    if (r.value_two_lines) {
      f.put(i16(ox + 400), i16(y + 2), r.value, kWhite, i16(ox + 509));
      f.put(i16(ox + 400), i16(y + 16), r.value_sum, kWhite, i16(ox + 509));
    } else {
      f.put_centre(i16(ox + 390), y, i16(ox + 519), yb, r.value, kWhite);
    }
    const char* sentence = g.format_progress(kLatestDay);
    const i16 clip = i16(ox + 280);
    if (r.name_two_lines) {
      char name[48];
      // The id is tested before the table is indexed. A restaurant without an entry gets an empty
      // first line, and the sentence stays on the second, while a goal with no restaurant gets
      // text 158 there.
      if (g.restaurant != 0 && restaurant_name_res.has_id(g.restaurant))
        std::snprintf(name, sizeof name, "%s:", restaurant_name_res[g.restaurant].name);
      else if (g.restaurant != 0)
        name[0] = 0;
      else
        goal_text(name, txt_basic.get_text("REPORT", 158));
      f.put(i16(ox + 88), i16(y + 2), name, kWhite, clip);
      if (sentence) f.put(i16(ox + 88), i16(y + 16), sentence, kWhite, clip);
    } else if (sentence) {
      f.put(i16(ox + 88), i16(y + 10), sentence, kWhite, clip);
    }
    const ColorRGBA colour = r.met ? kGoalMetYellow : kWhite;
    const char* state = txt_basic.get_text("REPORT", r.met ? 167 : 168);
    // Two lines are used by the monthly goals and by the profit margin. The second line takes 2
    // for on course and 1 for not, and for the profit margin it agrees with the first line because
    // goal_row() leaves on_course equal to met.
    if (r.status_two_lines) {
      f.put_centre(i16(ox + 519), i16(y + 2), i16(ox + 592), i16(y + 12), state, colour);
      f.put_centre(i16(ox + 519), i16(y + 16), i16(ox + 592), i16(y + 26),
                   txt_basic.get_text("REPORT", 170, r.on_course ? 2 : 1), colour);
    } else {
      f.put_centre(i16(ox + 519), y, i16(ox + 592), yb, state, colour);
    }
  }
}

void RepoGoal::draw_goal_texts() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.get_text("REPORT", 92), kBlack);
  font_verdana_10_bold.put(i16(ox + 224), i16(oy + 102), list_summary(1), kBlack);
  font_verdana_10_bold.put(i16(ox + 228), i16(oy + 206), list_summary(2), kBlack);
  // Both heads carry the same four captions. Their column edges 288, 390, 519 and 592 are the ones
  // draw_goal_rows() centres its cells in, so the two have to be changed together.
  for (i16 top : {kFirstListTop, kSecondListTop}) {
    const i16 y = i16(oy + top), yb = i16(y + 16);
    font_verdana_10_bold.put(i16(ox + 88), i16(y + 2), txt_basic.get_text("REPORT", 95), kBlack);
    font_verdana_10_bold.put_centre(i16(ox + 288), y, i16(ox + 390), yb, txt_basic.get_text("REPORT", 96), kBlack);
    font_verdana_10_bold.put_centre(i16(ox + 390), y, i16(ox + 519), yb, txt_basic.get_text("REPORT", 97), kBlack);
    font_verdana_10_bold.put_centre(i16(ox + 519), y, i16(ox + 592), yb, txt_basic.get_text("REPORT", 98), kBlack);
  }

  Font2D& f = font_verdana_10;
  const bool scenario = game.stage != 0;
  const u32 start = scenario ? game.start_day : game_clock.start_day;
  f.put(i16(ox + 112), i16(oy + 355), txt_basic.get_text("REPORT", scenario ? 141 : 102), kBlack);
  f.put_right(i16(ox + 568), i16(oy + 355), txt_basic.get_text("REPORT", scenario ? 142 : 103), kBlack);
  const char* passed = txt_basic.date_span_text(i32(game_clock.day), i32(start), 1, 0);
  f.put_centre(i16(ox + 104), i16(oy + 343), i16(ox + 576), i16(oy + 353), txt_basic.get_text("REPORT", 100, passed),
               kBlack);
  f.put(i16(ox + 112), i16(oy + 344), goal_date(start), kBlack);
  // Time carried over from before is added to the time since real_start_time. Carried 600, started
  // at 1000 and now 1900 gives 1500 seconds, passed on as 25 minutes. Doubles keep the sum from
  // being cut to whole minutes or wrapping below zero.
  const double seconds =
      double(plat::calendar_seconds()) + double(game_clock.real_seconds_carried) - double(game_clock.real_start_time);
  const char* played = txt_basic.time_span_text(seconds / 60.0, 0, 1, 0, 1);
  f.put_centre(i16(ox + 104), i16(oy + 355), i16(ox + 576), i16(oy + 365), txt_basic.get_text("REPORT", 101, played),
               kBlack);
  f.put_right(i16(ox + 568), i16(oy + 344), goal_date(game.end_day), kBlack);

  draw_goal_rows(1, i16(oy + 136));
  draw_goal_rows(2, i16(oy + 240));
}
