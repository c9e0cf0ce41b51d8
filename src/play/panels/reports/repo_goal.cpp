/*
 * Runs the goals page: it creates the buttons and bars, turns clicks into a view and a period, and
 * paints the score breakdown with its graph. Input leaves its result in view, period and
 * period_list_open; update then presses the toggle that matches view, and Draw picks the page by
 * it. The graph takes game.score_history through score_scale and period_range to draw_line_chart,
 * while score_line builds its texts from game.eval_goal and the weights in game_play_res. Init has
 * to come before open_page, since the period buttons need bitmaps, and update before a since_start
 * graph, since it fills months_played.
 */
#include "play/panels/reports/repo_goal.h"

#include <algorithm>
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/date.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/help.h"
#include "game/tables/game_play_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/line_chart.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

RepoGoal report_goal_panel;
BmpRes report_goal_res;

namespace {

using menus::kBlack;
using menus::kWhite;

// While this holds, input, drawing and the period list all stop, though the page stays marked
// visible.
bool goals_blocked_by_pause() { return script_seam().tutorial_running() && option_menu.is_visible(); }

const char* goal_period_name(i16 period) {
  switch (period) {
    case RepoGoal::this_year:
      return txt_basic.get_text("REPORT", 46);
    case RepoGoal::last_year:
      return txt_basic.get_text("REPORT", 47);
    default:
      return txt_basic.get_text("REPORT", 48);
  }
}

// A weight's operator character and value text, read as the game reads
// them for the score; a missing key reads as a blank and "0".
struct ScoreWeight {
  char op = ' ';
  const char* text = "0";
};
ScoreWeight score_weight(const char* op_key, const char* value_key) {
  ScoreWeight w;
  const char* op = game_play_res.find_value("REPOGOAL", op_key);
  // An empty operator string keeps the blank. The value text is held as a pointer, not copied, so
  // it is good only as long as the table keeps its string.
  if (op && op[0]) w.op = op[0];
  if (const char* v = game_play_res.find_value("REPOGOAL", value_key)) w.text = v;
  return w;
}

// The number formatter's texts share a ring of buffers: each part keeps
// its own copy before the next is made.
template <size_t N>
void copy_text(char (&to)[N], const char* text) {
  // Cuts the text to N - 1 characters and ends it; null becomes an empty text, as %s must not be
  // given a null pointer.
  std::snprintf(to, N, "%s", text ? text : "");
}

struct ScoreLineLook {
  i16 y, formula_x;
};
// Lines 1 to 5 and the total; a formula x of 0 has no formula.
constexpr ScoreLineLook kScoreLines[6] = {{107, 328}, {131, 206}, {155, 205}, {179, 0}, {203, 228}, {348, 0}};

}  // namespace

// ---- the period model ------------------------------------------------------------------

void RepoGoal::period_range(i16 p, i32 month, i32 start_month, i32 year, i32 start_year, i32 played, i32& first,
                            i32& last) {
  // Entry 119 is the running month and each step down is one month earlier, so the month k back
  // sits at 119 - k.
  last = 119;
  switch (p) {
    case 0:
      first = 119;
      return;
    case 1:
      first = last = 118;
      return;
    case this_year:
      // In the start year the span begins at the start month: started in March and now June, 119 -
      // 3 = 116, four entries. In a later year it begins at January: June gives 114, six entries.
      // January alone gives first == last, hence no graph.
      first = year == start_year ? 119 - (month - start_month) : 120 - month;
      return;
    case last_year:
      if (year == start_year) {
        // No year came before the start year; equal ends tell draw_score_graph to draw nothing.
        first = last = 0;
      } else if (year == start_year + 1) {
        // Last year was played only from the start month on. Started in October and now February:
        // first = 120 - 2 - 3 = 115 and last = 117, which are October to December.
        first = 120 - month - (13 - start_month), last = 119 - month;
      } else {
        // A full year of twelve entries ending at last December: in February 106 to 117.
        first = 108 - month, last = 119 - month;
      }
      return;
    default:
      first = 119 - played;
      return;
  }
}

void RepoGoal::period_range(i32& first, i32& last) const {
  period_range(period, i32(game_clock.month), Date::get_month(i32(game_clock.start_day)), i32(game_clock.year),
               i32(game_clock.start_year), months_played, first, last);
}

void RepoGoal::score_scale(const i32* values, i32& max, i32& min) {
  // Starting both at 0 keeps the zero line inside the scale even when all scores share a sign. A
  // history of zeros leaves max == min, which the graph treats as nothing to draw.
  max = min = 0;
  for (i32 i = 0; i < kMonths; ++i) {
    max = std::max(max, values[i]);
    min = std::min(min, values[i]);
  }
}

// ---- life --------------------------------------------------------------------------------

i16 RepoGoal::x0() const { return i16((screen_layout.width - RepoIn::kWidth) / 2); }
i16 RepoGoal::y0() const { return i16((screen_layout.height - RepoIn::kHeight) / 2); }

bool RepoGoal::Init() {
  bitmaps = &report_goal_res;
  texture = nullptr;
  closed_at = 0;
  const i16 ox = x0(), oy = y0();
  back_button.create(i16(ox + 80), i16(oy + 224), bitmaps, "back_u", "back_d", "back_o", nullptr, 1, 0, 0, 1, 1, 0, 0,
                     0);
  back_button.set_tooltip("LstPeri");
  next_button.create(i16(ox + 248), i16(oy + 224), bitmaps, "next_u", "next_d", "next_o", nullptr, 1, 0, 0, 1, 1, 0, 0,
                     0);
  next_button.set_tooltip("NxtPeri");
  score_button.create(i16(ox + 184), i16(oy + 24), bitmaps, "scoreU", "scoreD", "scoreO", nullptr, 0, 0, 0, 1, 1, 0, 0,
                      0);
  score_button.set_tooltip("ReScore");
  goal_button.create(i16(ox + 232), i16(oy + 24), bitmaps, "goalU", "goalD", "goalO", nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
  goal_button.set_tooltip("ReGoal");
  view = score_view;
  period = this_year;
  period_list_open = 0;
  for (int i = 0; i < 3; ++i) competition_texts[i] = txt_basic.get_raw("REPORT", 143 + i);
  struct BarLook {
    ScrollBar2D* bar;
    i16 y1, y2, wheel_y1;
  };
  // The two bars differ only in height. The wheel area starts 16 pixels above its bar and reaches
  // left over the list, so the wheel also scrolls with the mouse on the rows.
  for (const BarLook& l : {BarLook{&first_scroll, 136, 200, 120}, BarLook{&second_scroll, 240, 304, 224}}) {
    l.bar->create(i16(ox + 595), i16(oy + l.y1), i16(ox + 604), i16(oy + l.y2), kVisibleRows, paint_scroll_bar, 0, 1,
                  1);
    l.bar->set_range(0, 1, 0);
    l.bar->set_view_rect(i16(ox + 80), i16(oy + l.wheel_y1), i16(ox + 592), i16(oy + l.y2));
    l.bar->enable_wheel();
  }
  first_rows = second_rows = kVisibleRows;
  hide();
  return true;
}

bool RepoGoal::Release() {
  // With bitmaps null, create_period_buttons makes nothing until Init has set it again.
  bitmaps = nullptr;
  menus::give_back_texture(texture);
  closed_at = 0;
  for (Button2D* b : {&back_button, &next_button, &score_button, &goal_button}) b->destroy();
  clear_period_buttons();
  first_scroll.destroy();
  second_scroll.destroy();
  return true;
}

void RepoGoal::open_page() {
  menus::take_texture(texture, "REPOGOAL");
  create_period_buttons();
}

void RepoGoal::show_page() { Panel2D::show(); }

void RepoGoal::close_page() {
  // Only a close of a visible page stamps the time, so closing it again does not restart the
  // texture's hold.
  if (visible) closed_at = Misc::get_time();
  Panel2D::hide();
}

void RepoGoal::update() {
  // The texture outlives the page by kTextureHoldMs, so a quick reopening finds it still held.
  // closed_at is not cleared on reopening; the visible test is what keeps the texture of a shown
  // page.
  if (!visible && closed_at && Misc::get_time() - closed_at > kTextureHoldMs) {
    menus::give_back_texture(texture);
    closed_at = 0;
  }
  months_played = RepoRepo::months_played_at(i32(game_clock.month), Date::get_month(i32(game_clock.start_day)),
                                             i32(game_clock.year), i32(game_clock.start_year));
  if (view == score_view) {
    score_button.push();
    goal_button.pop();
  } else {
    score_button.pop();
    goal_button.push();
  }
  // The goal lists can change while they are shown, so their bars are refitted on each update; the
  // score view does not need them.
  if (visible && view == goal_view) update_goal_scroll_ranges();
}

// ---- the period buttons ------------------------------------------------------------------

void RepoGoal::clear_period_buttons() {
  for (PeriodButton& b : period_buttons) {
    b.button.destroy();
    b.text = nullptr, b.row = 0, b.shown = 0;
  }
}

// Rebuilds the drop-down with the periods other than the current one, so it must be called after
// each change of period. Slots go by period, rows by what is shown: with last_year current,
// this_year takes row 0 at y 240 and since_start row 1 at y 256, and slot 1 stays empty.
void RepoGoal::create_period_buttons() {
  clear_period_buttons();
  if (!bitmaps) return;
  const i16 ox = x0(), oy = y0();
  i16 row = 0;
  for (i16 p = this_year; p <= since_start; ++p) {
    if (p == period) continue;
    PeriodButton& b = period_buttons[p - this_year];
    b.button.create(i16(ox + 94), i16(oy + 240 + 16 * row), bitmaps, "periodU", "periodD", "periodO", nullptr, 1, 0, 0,
                    1, 1, 0, 0, 0);
    b.text = goal_period_name(p);
    b.row = row++;
    b.shown = 1;
  }
}

bool RepoGoal::period_buttons_input() {
  for (i16 p = this_year; p <= since_start; ++p) {
    PeriodButton& b = period_buttons[p - this_year];
    if (!b.shown || b.button.detect() == 0) continue;
    period = p;
    period_list_open = 0;
    // This destroys and remakes the very buttons being looped over, so the loop has to end here.
    create_period_buttons();
    return true;
  }
  return false;
}

void RepoGoal::draw_overlay(u8 layer) {
  if (!visible || view != score_view || !period_list_open || goals_blocked_by_pause()) return;
  for (i16 p = this_year; p <= since_start; ++p) {
    PeriodButton& b = period_buttons[p - this_year];
    if (!b.shown) continue;
    if (layer & 1) b.button.paint(7);
    if (layer & 4)
      font_verdana_10_bold.put_centre(b.button.x1, b.button.y1, b.button.x2, b.button.y2, goal_period_name(p), kWhite);
  }
}

// ---- input ---------------------------------------------------------------------------------

bool RepoGoal::score_page_input() {
  if (view != score_view) return false;
  const i16 ox = x0(), oy = y0();
  if (back_button.detect(0, 0, -1, 0, 0, 1) != 0) {
    // Back and next run in a ring over 2, 3 and 4: back from this_year goes to since_start, next
    // from since_start to this_year. An open list stays open and is rebuilt around the new period.
    period = period <= this_year ? i16(since_start) : i16(period - 1);
    create_period_buttons();
    return true;
  }
  if (next_button.detect(0, 0, -1, 0, 0, 1) != 0) {
    period = period >= since_start ? i16(this_year) : i16(period + 1);
    create_period_buttons();
    return true;
  }
  RepoIn& w = report_panel;
  // The period list opens only when the report window's own list is closed, so the two never open
  // together from here.
  if (!w.list_open && !period_list_open && mouse.single_click_in_area(ox + 100, oy + 225, ox + 244, oy + 239, 0)) {
    period_list_open = 1;
    w.list_open = 0;
    return true;
  }
  // A click off the list closes it and is used up. The bar itself lies outside this area, so a
  // second click on it closes the list; clicks inside go on to the buttons.
  if (period_list_open && mouse.click_count(0) > 0 &&
      !mouse.click_count_in_area(ox + 80, oy + 240, ox + 264, oy + 304, 0)) {
    period_list_open = 0;
    return true;
  }
  return period_list_open && period_buttons_input();
}

bool RepoGoal::HandleInput(u8) {
  if (!visible || goals_blocked_by_pause()) return false;
  if (score_button.detect() != 0) {
    view = score_view;
    return true;
  }
  if (goal_button.detect() != 0) {
    // The ranges are set before the view changes, so the bars fit their lists without waiting for
    // the next update.
    update_goal_scroll_ranges();
    view = goal_view;
    // Otherwise the list would still be open on return to the score view.
    period_list_open = 0;
    return true;
  }
  // Order matters: the score page gets the click first, and the goal page is asked only when it
  // was not used.
  return score_page_input() || goal_page_input();
}

// ---- drawing -------------------------------------------------------------------------------

bool RepoGoal::Draw(u8 layer) {
  if (!visible || goals_blocked_by_pause()) return false;
  const i16 ox = x0(), oy = y0();
  // Layer bit 1 carries the pictures and bit 4 the texts; the buttons get the whole mask and
  // choose for themselves.
  if (layer & 1) {
    if (view == score_view)
      draw_score_page();
    else
      draw_goal_page();
  }
  if (layer & 4) {
    char title[64];
    if (game.stage != 0)
      std::snprintf(title, sizeof title, "%s %s", txt_winlos.get_text("WINLOSIN", 3), misc.format_int(game.stage, 1));
    else
      copy_text(title, txt_gameop.get_text("GMOPTIIN", 41));
    font_verdana_10_bold.put_centre(i16(ox + 475), i16(oy + 80), i16(ox + 595), i16(oy + 100), title, kBlack);
    if (view == score_view) {
      draw_score_texts();
      draw_score_values();
    } else {
      draw_goal_texts();
    }
  }
  // The arrows belong to the score view only; their state is set again at each draw, so a change
  // of view needs no extra call.
  if (view == score_view) {
    back_button.enable();
    next_button.enable();
    back_button.paint(layer);
    next_button.paint(layer);
  } else {
    back_button.disable();
    next_button.disable();
  }
  score_button.paint(layer);
  goal_button.paint(layer);
  return true;
}

void RepoGoal::draw_score_page() {
  const i16 ox = x0(), oy = y0();
  view_2d.put_bitmap(i16(ox + 80), i16(oy + 224), "restName", bitmaps, kWhite);
  help.set_help_code(i16(ox + 100), i16(oy + 224), i16(ox + 244), i16(oy + 240), "TimeBar");
  for (int i = 0; i < 5; ++i) view_2d.put_bitmap(i16(ox + 80), i16(oy + 104 + 24 * i), "scoreLst", bitmaps, kWhite);
  view_2d.put_bitmap(i16(ox + 80), i16(oy + 248), "scoreGra", bitmaps, kWhite);
  view_2d.put_bitmap(i16(ox + 392), i16(oy + 344), "scoreTo", bitmaps, kWhite);
  draw_score_graph();
}

void RepoGoal::draw_score_graph() {
  i32 values[kMonths];
  for (i32 i = 0; i < kMonths; ++i) values[i] = i32(game.score_history[i]);
  i32 max = 0, min = 0;
  // The scale covers all 120 entries, not just the period's, so a month keeps its height when the
  // period is switched.
  score_scale(values, max, min);
  i32 first = 0, last = 0;
  period_range(first, last);
  // A flat or empty period has no graph.
  if (max == min || first == last) return;
  const i16 ox = x0(), oy = y0();
  draw_line_chart(ox + 85, oy + 253, ox + 253, oy + 357, values, first, last, max, min, kWhite);
}

void RepoGoal::draw_score_texts() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.get_text("REPORT", 85), kBlack);
  for (int i = 0; i < 5; ++i)
    font_verdana_10_bold.put(i16(ox + 88), i16(oy + kScoreLines[i].y), txt_basic.get_text("REPORT", 86 + i), kBlack);
  font_verdana_12_bold.put(i16(ox + 392), i16(oy + 326), txt_basic.get_text("REPORT", 91), kBlack);
  font_verdana_10_bold.put_centre(i16(ox + 80), i16(oy + 224), i16(ox + 264), i16(oy + 240), goal_period_name(period),
                                  kBlack);
}

RepoGoal::ScoreLine RepoGoal::score_line(int line) {
  ScoreLine s;
  // A line outside 1 to 6 returns empty texts and keeps the index into kKinds in range.
  if (line < 1 || line > 6) return s;
  // The game's kinds by line: ratings, sales, profit, bonus points, star
  // chefs, and the total.
  static constexpr int kKinds[6] = {1, 3, 4, 5, 2, 0};
  const int kind = kKinds[line - 1];
  // The plain figure goes into the formula, the weighted one is the value at the right; the weight
  // texts read below are for show and do not enter the result.
  const float plain = game.eval_goal(kind, false, 0), weighted = game.eval_goal(kind, true, 0);
  char term[48] = {}, factor[48] = {};
  switch (line) {
    case 1: {
      const ScoreWeight w = score_weight("FRATIMU_", "FRATIMUL");
      copy_text(term, misc.format_real(plain, 1));
      std::snprintf(s.formula, sizeof s.formula, "(%s %c %s)", term, w.op, w.text);
      copy_text(s.value, misc.format_real(weighted, 1));
      break;
    }
    case 2:
    case 3: {
      const ScoreWeight w = line == 2 ? score_weight("MAXREVE_", "MAXREVEN") : score_weight("MAXPROF_", "MAXPROFI");
      // A loss with a minus sign: its parentheses would stand inside the
      // formula's own.
      if (plain < 0)
        std::snprintf(term, sizeof term, "-%s", misc.format_real(-plain, 2));
      else
        copy_text(term, misc.format_real(plain, 2));
      // The weight is shown as a whole number, any fraction dropped. It gets its own buffer
      // because term was made by the same formatter.
      copy_text(factor, misc.format_int(i32(gameplay_real(w.text)), 2));
      std::snprintf(s.formula, sizeof s.formula, "(%s %c %s)", term, w.op, factor);
      copy_text(s.value, misc.format_real(weighted, 1));
      break;
    }
    case 5: {
      const ScoreWeight w = score_weight("STARCHE_", "STARCHEF");
      // The count is printed as a whole number: 3 with operator x and weight text 50 reads "(3 x
      // 50)".
      std::snprintf(s.formula, sizeof s.formula, "(%d %c %s)", i32(plain), w.op, w.text);
      copy_text(s.value, misc.format_real(weighted, 1));
      break;
    }
    default:
      // Each line shows the term the total adds, to the same two decimals,
      // so that the lines add up to the total shown.
      copy_text(s.value, misc.format_real(weighted, 1));
      break;
  }
  return s;
}

void RepoGoal::draw_score_values() {
  const i16 ox = x0(), oy = y0();
  for (int line = 1; line <= 6; ++line) {
    const ScoreLine s = score_line(line);
    const ScoreLineLook& l = kScoreLines[line - 1];
    if (l.formula_x) font_verdana_10_bold.put(i16(ox + l.formula_x), i16(oy + l.y), s.formula, kBlack);
    Font2D& f = line == 6 ? font_verdana_12_bold : font_verdana_10_bold;
    f.put_right(i16(ox + 592), i16(oy + l.y), s.value, kBlack);
  }
}
