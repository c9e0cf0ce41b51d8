// The goal area of the end-of-scenario screen: the goal list and the bonus
// list, two rows each with a scroll bar, the information bar with the
// scenario's dates and the time played, and in the month-progress mode the
// time gauge and the months left.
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
#include "platform/local_time.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr ColorRGBA kGoalYellow{255, 255, 0, 255};
// The gap is the distance between the two list tops, 160 - 56 = 104; paint_goal_texts uses it to
// repeat the column headings for the bonus list, so the three values change together.
constexpr i16 kGoalTop = 56, kBonusTop = 160, kListGap = 104;

// The number texts share a ring of buffers: each cell keeps its own copy.
template <size_t N>
void keep(char (&cell)[N], const char* text) {
  // Text longer than the cell is cut to N - 1 characters and still terminated; a null pointer
  // gives an empty cell.
  std::snprintf(cell, N, "%s", text ? text : "");
}

// A goal's figure as a whole number for its cell: a target made in play
// (a scenario's growth factor, say) can be beyond i32 or not a number.
i32 cell_int(float f) {
  // Only a NaN differs from itself; it is shown as 0.
  if (!(f == f)) return 0;
  // The bound is 2^31 because a float cannot hold INT32_MAX exactly. Converting a float outside
  // the i32 range is undefined, so both ends are clamped before the cast.
  return f >= 2147483648.0f ? INT32_MAX : f <= -2147483648.0f ? INT32_MIN : i32(f);
}

}  // namespace

// Builds the target and value texts of one row. The goal type picks the number format and, for
// some types, overrides two_lines, which paint_goal_rows reads to decide whether a line naming the
// restaurant goes above the sentence.
WinLosIn::GoalCells WinLosIn::goal_cells(const EndCond& g, u8 type, float v) const {
  const char* const* places = place_texts;
  GoalCells c;
  const float t = g.target;
  switch (type) {
    case goal_type::average_satisfaction:
    case goal_type::seat_occupancy:
    case goal_type::profit_margin:
    case goal_type::market_share:
    case goal_type::courses_on_time:
      keep(c.target, misc.format_int(cell_int(t), 3));
      keep(c.value, misc.format_int(cell_int(v), 3));
      break;
    case goal_type::star_status:
    case goal_type::average_rating:
    case goal_type::food_rating:
    case goal_type::service_rating:
    case goal_type::environment_rating:
      keep(c.target, misc.format_real(t, 1));
      keep(c.value, misc.format_real(v, 1));
      break;
    case goal_type::monthly_revenue:
    case goal_type::monthly_profit:
    case goal_type::spending_per_customer:
    case goal_type::profit_per_customer:
      keep(c.target, misc.format_int(cell_int(t), 2));
      keep(c.value, misc.format_int(cell_int(v), 2));
      break;
    case goal_type::star_chef_ranking:
    case goal_type::celebrity_rating:
      keep(c.target, misc.format_int(cell_int(t), 1));
      keep(c.value, misc.format_int(cell_int(v), 1));
      c.two_lines = false;
      break;
    case goal_type::cooking_competition: {
      // Only the three places have texts.
      const i32 place = cell_int(t);
      // Places count from 1 and the array from 0: a target of 2 reads places[1]. A target outside
      // 1 to 3, or a text that is null, leaves the cell empty.
      keep(c.target, place >= 1 && place <= 3 && places[place - 1] ? places[place - 1] : "");
      // The progress is used as a yes or no here: nonzero picks text 146, zero picks 147.
      keep(c.value, txt_basic.get_text("REPORT", v != 0 ? 146 : 147));
      c.two_lines = false;
      break;
    }
    case goal_type::custom:
      keep(c.target, txt_basic.get_text("REPORT", 157));
      keep(c.value, c.target);
      // A custom goal has no figures, so both cells carry the same text. The restaurant line
      // appears only when the goal is tied to one.
      c.two_lines = g.restaurant != 0;
      break;
    default:
      keep(c.target, misc.format_int(cell_int(t), 1));
      keep(c.value, misc.format_int(cell_int(v), 1));
      break;
  }
  return c;
}

namespace {

// An empty list returns 0 without touching the pointer.
i32 met_count(const EndCond* goals, i32 count) {
  i32 met = 0;
  for (i32 i = 0; i < count; ++i)
    if (goals[i].is_met(WinLosIn::kPeriod)) ++met;
  return met;
}

const char* date_one(u32 day) {
  const i32 n = i32(day);
  return txt_basic.get_text("DATE", 1, Date::get_day(n), Date::get_month(n), Date::get_year(n));
}

}  // namespace

// List 0 is the goals, any other number the bonus list. Each has one text for a count below two
// and another for more: with one of three win goals met, text 171 is filled with 1 and 3.
const char* WinLosIn::list_heading(int list) {
  const i32 count = list == 0 ? game.win_goal_count : game.lose_goal_count;
  const i32 met = met_count(list == 0 ? game.win_goals : game.lose_goals, count);
  const i32 text = list == 0 ? (count < 2 ? 93 : 171) : (count < 2 ? 94 : 172);
  return txt_basic.get_text("REPORT", text, met, count);
}

// One, two and three months have their own texts, 6, 7 and 8. Everything else, zero and negative
// numbers included, goes through text 9 with the number filled in.
const char* WinLosIn::months_left_text(i32 n) {
  return n >= 1 && n <= 3 ? txt_winlos.get_text("WINLOSIN", 5 + n) : txt_winlos.get_text("WINLOSIN", 9, n);
}

// 47 gives 4 and 7. From 100 on, tens exceeds 9 (120 gives 12 and 0), so a caller that indexes
// digits has to reduce it.
void WinLosIn::split_digits(i32 n, i32* tens, i32* units) {
  if (n >= 10) {
    *tens = i32(n / 10.0);
    *units = n - 10 * *tens;
  } else {
    *tens = 0;
    *units = n;
  }
}

// Reads goal_rows and bonus_rows, which make_scroll_bars sets, so it has to run after that method.
// Five goals in two rows give an upper bound of 5 - 1 = 4, the number of possible top rows (0 to
// 3); a list that fits gets 1, for row 0 alone.
void WinLosIn::set_list_ranges() {
  const i32 counts[2] = {game.win_goal_count, game.lose_goal_count};
  const i16 rows[2] = {goal_rows, bonus_rows};
  ScrollBar2D* bars[2] = {&goal_bar, &bonus_bar};
  for (int l = 0; l < 2; ++l) {
    if (counts[l] > rows[l])
      bars[l]->set_range(0, counts[l] - (rows[l] - 1), 0);
    else
      bars[l]->set_range(0, 1, 0);
  }
}

// The bonus bar is not asked when the goal bar has already taken the input.
bool WinLosIn::detect_scroll_bars() { return goal_bar.detect() != 0 || bonus_bar.detect() != 0; }

// Counts calendar months and ignores the day of the month. From October of year 5 to February of
// year 7 it is 1 * 12 + 2 + 2 = 16. A deadline in an earlier month gives a negative number.
i32 WinLosIn::months_left(u32 today, u32 deadline) {
  const i32 ty = Date::get_year(i32(today)), tm = Date::get_month(i32(today));
  const i32 dy = Date::get_year(i32(deadline)), dm = Date::get_month(i32(deadline));
  if (dy == ty) return dm - tm;
  return (dy - ty - 1) * 12 + (12 - tm) + dm;
}

i32 WinLosIn::gauge_width(u32 today, u32 first, u32 deadline) {
  // A deadline not after the first day shows the gauge full.
  if (deadline <= first) return kGaugeWidth;
  // The subtraction is done in doubles because the day numbers are unsigned: a day before the
  // first one would wrap to a huge value instead of going negative and being clamped to 0. Day 150
  // between 100 and 200 fills half the gauge.
  const double f = (double(today) - double(first)) / (double(deadline) - double(first));
  const i32 w = i32(kGaugeWidth * f);
  return w < 0 ? 0 : w > kGaugeWidth ? kGaugeWidth : w;
}

void WinLosIn::paint_list_stripes(i32 count, i32 pos, i16 top) {
  const i16 x0 = box_x();
  for (i32 j = 0; j < kVisibleRows; ++j) {
    const i32 i = pos + j;
    // Fewer than four goals are padded with empty striped rows.
    if (i >= count && i > 3) continue;
    // The stripe follows the goal's index and not the screen row, so a goal keeps its shade while
    // the list scrolls.
    view_2d.put_bitmap(i16(x0 + 8), i16(top + kRowHeight * j), i % 2 ? "goalLi" : "goalDa", bitmap_set, kWhite);
  }
}

void WinLosIn::paint_goal_backdrop(u8) {
  // The whole area moves up by `shift`, as the box and the scroll bars do; the congrats and failed
  // pictures below use the unshifted box_y().
  const i16 x0 = box_x(), y0 = i16(box_y() - shift);
  goal_bar.paint(7);
  bonus_bar.paint(7);
  view_2d.put_bitmap(i16(x0 + 8), i16(y0 + 40), "goalHead", bitmap_set, kWhite);
  if (mode == 2) {
    view_2d.put_bitmap(i16(x0 + 38), i16(y0 + 229), "guageBk", bitmap_set, kWhite);
    // Outside a scenario stage the gauge is measured from the clock's own start day.
    const u32 first = game.stage != 0 ? game.start_day : game_clock.start_day;
    const i16 w = i16(gauge_width(game_clock.day, first, game.end_day));
    // At width 0 there is nothing to fill. Otherwise the piece is w by 8, given both as a size and
    // as the end corner (231 + 8 = 239), so the two have to change together.
    if (w > 0)
      view_2d.put_bitmap(i16(x0 + 39), i16(y0 + 231), "guage", bitmap_set, kWhite, 0, 0, 0, 0, 0, w, 8, 0,
                         i16(x0 + 39 + w), i16(y0 + 239));
  }
  view_2d.put_bitmap(i16(x0 + 32), i16(y0 + 260), "infoBar", bitmap_set, kWhite);
  paint_list_stripes(game.win_goal_count, goal_bar.pos, i16(y0 + kGoalTop));
  view_2d.put_bitmap(i16(x0 + 8), i16(y0 + 144), "goalHead", bitmap_set, kWhite);
  paint_list_stripes(game.lose_goal_count, bonus_bar.pos, i16(y0 + kBonusTop));
  if (result == 1) view_2d.put_bitmap(i16((x1 + x2 - 389) / 2), i16(box_y() + 228), "congrats", bitmap_set, kWhite);
  if (result == -1) view_2d.put_bitmap(i16((x1 + x2 - 353) / 2), i16(box_y() + 228), "failed", bitmap_set, kWhite);
}

// `pos` is the index of the top visible goal and the row's place counts from it. The caller passes
// the same `pos` and `top` as for paint_list_stripes, which keeps the texts on their stripes.
void WinLosIn::paint_goal_rows(const EndCond* goals, i32 count, i32 pos, i16 top) {
  const i16 x0 = box_x();
  for (i32 i = pos; i < count && i < pos + kVisibleRows; ++i) {
    const EndCond& g = goals[i];
    const i16 yr = i16(top + kRowHeight * (i - pos));
    const u8 type = g.type();
    const GoalCells c = goal_cells(g, type, g.get_progress(kPeriod));
    font_verdana_10_bold.put_centre(i16(x0 + 216), yr, i16(x0 + 318), i16(yr + kRowHeight), c.target, kWhite);
    font_verdana_10_bold.put_centre(i16(x0 + 318), yr, i16(x0 + 447), i16(yr + kRowHeight), c.value, kWhite);
    const char* sentence = g.format_progress(kPeriod);
    // Ends the left column 8 pixels before the target column, which starts at 216.
    const i16 clip = i16(x0 + 208);
    if (c.two_lines) {
      if (g.restaurant == 0) {
        font_verdana_10_bold.put(i16(x0 + 16), i16(yr + 2), txt_basic.get_text("REPORT", 158), kWhite, clip);
      } else if (restaurant_name_res.has_id(g.restaurant)) {
        char name[80];
        std::snprintf(name, sizeof name, "%s:", restaurant_name_res[g.restaurant].name);
        font_verdana_10_bold.put(i16(x0 + 16), i16(yr + 2), name, kWhite, clip);
      }
      if (sentence) font_verdana_10_bold.put(i16(x0 + 16), i16(yr + 16), sentence, kWhite, clip);
    } else if (sentence) {
      font_verdana_10_bold.put(i16(x0 + 16), i16(yr + 10), sentence, kWhite, clip);
    }
    const bool met = g.is_met(kPeriod);
    font_verdana_10_bold.put_centre(i16(x0 + 447), yr, i16(x0 + 520), i16(yr + kRowHeight),
                                    txt_basic.get_text("REPORT", met ? 167 : 168), met ? kGoalYellow : kWhite);
  }
}

void WinLosIn::paint_goal_texts() {
  const i16 x0 = box_x(), y0 = i16(box_y() - shift);
  const i32 goals = game.win_goal_count, bonus = game.lose_goal_count;
  font_verdana_10_bold.put(i16(x0 + 152), i16(y0 + 22), list_heading(0), kWhite);
  font_verdana_10_bold.put(i16(x0 + 156), i16(y0 + 126), list_heading(1), kWhite);
  // The two passes put the headings at 42 and 146, each two pixels inside its goalHead bar at 40
  // and 144.
  for (i16 gap : {i16(0), kListGap}) {
    const i16 top = i16(y0 + 40 + gap), bottom = i16(y0 + 57 + gap);
    font_verdana_10_bold.put(i16(x0 + 16), i16(y0 + 42 + gap), txt_basic.get_text("REPORT", 95), kBlack);
    font_verdana_10_bold.put_centre(i16(x0 + 216), top, i16(x0 + 318), bottom, txt_basic.get_text("REPORT", 96),
                                    kBlack);
    font_verdana_10_bold.put_centre(i16(x0 + 318), top, i16(x0 + 447), bottom, txt_basic.get_text("REPORT", 97),
                                    kBlack);
    font_verdana_10_bold.put_centre(i16(x0 + 447), top, i16(x0 + 520), bottom, txt_basic.get_text("REPORT", 98),
                                    kBlack);
  }

  font_verdana_10.put(i16(x0 + 40), i16(y0 + 275), txt_basic.get_text("REPORT", 141), kBlack);
  font_verdana_10.put_right(i16(x0 + 496), i16(y0 + 275), txt_basic.get_text("REPORT", 142), kBlack);
  // Time played is the seconds carried over plus those since real_start_time: 600 carried, started
  // at 1000 and now 1300 give 900 seconds, which the next call receives as 15 minutes.
  const double seconds =
      double(plat::calendar_seconds()) + double(game_clock.real_seconds_carried) - double(game_clock.real_start_time);
  const char* played = txt_basic.time_span_text(seconds / 60.0, 0, 1, 0, 1);
  font_verdana_10.put_centre(i16(x0 + 32), i16(y0 + 275), i16(x0 + 504), i16(y0 + 285),
                             txt_basic.get_text("REPORT", 101, played), kBlack);
  font_verdana_10.put_right(i16(x0 + 496), i16(y0 + 264), date_one(game.end_day), kBlack);
  const char* passed = txt_basic.date_span_text(i32(game_clock.day), i32(game.start_day), 1, 0);
  font_verdana_10.put_centre(i16(x0 + 32), i16(y0 + 263), i16(x0 + 504), i16(y0 + 273),
                             txt_basic.get_text("REPORT", 100, passed), kBlack);
  font_verdana_10.put(i16(x0 + 40), i16(y0 + 264), date_one(game.start_day), kBlack);

  if (mode == 2) {
    const char* left = months_left_text(months_left(game_clock.day, game.end_day));
    font_verdana_12_bold.put_centre(x0, i16(y0 + 245), i16(x0 + kBoxWidth), i16(y0 + 255), left, kWhite);
    // Inside the box's top edge: two rows higher its letters would start on
    // the light paper above it.
    font_verdana_12_bold.put(i16(x0 + 2), i16(y0 + 2), txt_winlos.get_text("WINLOSIN", 10), kWhite);
    font_verdana_12_bold.put(i16(x0 + 8), i16(y0 + 21), txt_winlos.get_text("WINLOSIN", 13), kWhite);
    // Below the box, on the month window's light paper: black to read.
    font_verdana_12.put_right(i16(x0 + 500), i16(y0 + 312), txt_winlos.get_text("WINLOSIN", 12), kBlack);
  }

  paint_goal_rows(game.win_goals, goals, goal_bar.pos, i16(y0 + kGoalTop));
  paint_goal_rows(game.lose_goals, bonus, bonus_bar.pos, i16(y0 + kBonusTop));
}
