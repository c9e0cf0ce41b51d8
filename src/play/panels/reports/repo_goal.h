#pragma once
// RepoGoal (global `report_goal_panel`): the report window's goals page.
// Two views behind two toggle buttons: the score view breaks the game score
// into its five weighted terms with their formulas and the total, with a
// graph of the monthly score over this year, last year or every month
// played; the goal view shows the time gauge of the scenario with its dates
// and the time played, and the two goal lists (the goals that decide the
// scenario and the bonus goals), two rows at a time with a scroll bar each.
//
// The frame, the input and the score view live in repo_goal.cpp; the goal
// view in repo_goal_lists.cpp.
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Texture;
struct EndCond;

class RepoGoal : public Panel2D {
 public:
  enum View : i16 { score_view = 0, goal_view = 1 };
  // The score view's periods; 0 and 1 (this and last month) are the
  // reports page's only.
  enum Period : i16 { this_year = 2, last_year = 3, since_start = 4 };
  static constexpr i16 kVisibleRows = 2, kRowHeight = 32;
  static constexpr i16 kMonths = 120;
  static constexpr u32 kTextureHoldMs = 10000;

  struct PeriodButton {
    Button2D button;
    const char* text = nullptr;
    i16 row = 0;
    u8 shown = 0;
  };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // The window's page calls.
  void open_page();
  void show_page();
  void close_page();
  // The open period list, over the window.
  void draw_overlay(u8 layer);
  void update();

  // ---- the score view ----
  bool score_page_input();
  void create_period_buttons();
  bool period_buttons_input();
  void draw_score_page();
  void draw_score_graph();
  // The history entries a period spans (first == last: no graph), from the
  // current month m, the start month s, whether the clock is in its start
  // year or the year after it, and the months played.
  static void period_range(i16 period, i32 month, i32 start_month, i32 year, i32 start_year, i32 played, i32& first,
                           i32& last);
  // The same on the game clock for the current period.
  void period_range(i32& first, i32& last) const;
  void draw_score_texts();
  void draw_score_values();
  // A score line's formula (empty for lines 4 and the total) and its
  // right-hand value; lines 1 to 5, 6 the total.
  struct ScoreLine {
    char formula[160] = {};
    char value[48] = {};
  };
  static ScoreLine score_line(int line);
  // The graph's whole-number scale over the history: from the lowest value
  // up to the highest, both taken with 0.
  static void score_scale(const i32* values, i32& max, i32& min);

  // ---- the goal view (repo_goal_lists.cpp) ----
  void update_goal_scroll_ranges();
  bool goal_page_input();
  void draw_goal_page();
  void draw_goal_texts();
  // A monthly-profit goal's value: the running month's estimate of its
  // restaurant, or of the company when it names none; 0 when its
  // restaurant is gone.
  float goal_profit_estimate(int list, i32 index) const;
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);

  // The texts and state of a goal's row as they are drawn.
  struct GoalRow {
    char target[48] = {};
    char value[64] = {};
    char value_sum[64] = {};  // the second value line of a monthly goal
    bool value_two_lines = false;
    bool name_two_lines = true;
    bool status_two_lines = false;
    bool met = false;
    // A monthly goal's month projected from the running one reaches the
    // target; the state itself is the goal's, as the lists' summaries count.
    bool on_course = false;
  };
  GoalRow goal_row(const EndCond& g, int list, i32 index) const;
  // The columns of the gauge image shown: 463 × the share of the span
  // gone, kept within the image; a span not after its start shows it full.
  static i32 gauge_columns(u32 today, u32 start, u32 deadline);
  // The gauge's start: the scenario's while a stage is set, else the clock's.
  static u32 gauge_start();
  // The first list (1) or the second (2): its records and count.
  static const EndCond* list_goals(int list);
  static i32 list_count(int list);
  // The summary above a list: its met goals of its count.
  static const char* list_summary(int list);

  // The origin of the report window.
  i16 x0() const;
  i16 y0() const;

  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D back_button, next_button, score_button, goal_button;
  i16 view = score_view;
  i16 period = this_year;
  u8 period_list_open = 0;
  i16 months_played = 0;
  const char* competition_texts[3] = {};
  PeriodButton period_buttons[3];  // for periods 2, 3 and 4
  ScrollBar2D first_scroll, second_scroll;
  i16 first_rows = kVisibleRows, second_rows = kVisibleRows;
  u32 closed_at = 0;

 private:
  void clear_period_buttons();
  void draw_goal_rows(int list, i16 base);
};

extern RepoGoal report_goal_panel;
// The set "REPOGOAL": the view toggles, the period bar with back and next
// and its drop-down entries, the score strips, graph frame and total box,
// the goal lists' heads and stripes, the gauge and the information bar and
// the scroll bar's images.
extern BmpRes report_goal_res;
