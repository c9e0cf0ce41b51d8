#pragma once
// WinLosIn (global `win_lose_screen`): where a campaign scenario ends. Mode
// 1 is the full-screen page after a win (next scenario) or a loss (restart
// with retry or easier, quit to the title); mode 2 the month-end progress
// pop-up of a running scenario. Both show the goal list: the goals and the
// bonus goals with their targets, values and states, the scenario's dates
// and the time played (win_los_goals.cpp).
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Texture;
struct EndCond;

class WinLosIn : public Panel2D {
 public:
  static constexpr i16 kBoxWidth = 536, kBoxHeight = 296;
  static constexpr i16 kRowHeight = 32;
  static constexpr i16 kVisibleRows = 2;
  static constexpr i16 kGaugeWidth = 463;
  static constexpr u32 kTextureHoldMs = 10000;
  // The history entry of the month last closed.
  static constexpr i32 kPeriod = 118;
  static constexpr const char* kAutoSave = "SAVE\\KVAUTO.SAV";
  enum Cue : i8 { kCueWin = 20, kCueWinFade = 21, kCueLose = 22, kCueLoseFade = 23, kCueReportStop = 27 };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open(int result_value, int mode_value);
  void close();
  void update();
  void paint_choice_popup(u8 layer);

  // Whether a restart offers the easier choice: a goal of the goal list
  // whose type eases (1 to 22) or a cooking contest.
  static bool has_easier_goal();
  // The scenario again: the first afresh at level 0, a later one from its
  // restart save keeping the saved level. easier raises the level by one.
  // A later scenario without its save, or whose load is refused, keeps the
  // running game (the refusal in a message box).
  static void retry();
  static void easier();
  void quit_to_title();
  // After a win: the automatic save, the carried score, the next scenario.
  void next_scenario();

  // ---- the goal list ----
  // The target and value texts of a goal's row for its type and value, and
  // whether its name takes two lines (a heading line, then the sentence).
  struct GoalCells {
    char target[48] = {};
    char value[48] = {};
    bool two_lines = true;
  };
  GoalCells goal_cells(const EndCond& g, u8 type, float value) const;
  // The heading of the goal list (0) or the bonus list (1): the goals met
  // of the whole list and its count.
  static const char* list_heading(int list);
  // WINLOS WINLOSIN 6 to 8 for one to three months, else 9 with the number.
  static const char* months_left_text(i32 n);
  static void split_digits(i32 n, i32* tens, i32* units);
  void set_list_ranges();
  bool detect_scroll_bars();
  void paint_goal_backdrop(u8 layer);
  void paint_goal_texts();
  // The goal area's corner, its content shift applied by the callers.
  i16 box_x() const { return i16((x1 + x2 - kBoxWidth) / 2); }
  i16 box_y() const { return i16((y1 + y2 - kBoxHeight) / 2); }
  // The months from today's month to the deadline's.
  static i32 months_left(u32 today, u32 deadline);
  // The gauge's filled width: 463 × the share of the scenario's days gone.
  static i32 gauge_width(u32 today, u32 first, u32 deadline);
  // The restart is offered: the restart save is listed or it is the first
  // scenario.
  static bool restart_offered();

  i16 result = 0;  // 1 won, −1 lost, 0 month progress
  i16 mode = 0;    // 1 end of scenario, 2 month progress
  i16 shown_scenario = 0;
  char digit_names[10][4] = {};
  const char* place_texts[3] = {};
  u32 closed_at = 0;
  u8 jingle_done = 1;
  Texture* texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  Button2D retry_button, easier_button, quit_button, restart_button, next_button;
  ScrollBar2D goal_bar, bonus_bar;
  PopUpWin month_popup, choice_popup;
  i16 shift = 0;
  i16 goal_rows = kVisibleRows, bonus_rows = kVisibleRows;

 private:
  static void restart(bool easier_goal);
  void make_scroll_bars();
  void paint_list_stripes(i32 count, i32 pos, i16 top);
  void paint_goal_rows(const EndCond* goals, i32 count, i32 pos, i16 top);
  void paint_buttons(u8 layer);
};

extern WinLosIn win_lose_screen;
extern BmpRes win_lose_screen_res;
