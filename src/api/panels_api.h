#pragma once
// What the game object and its clock ask of the panels (the
// panels and screens): their globals and bitmap sets, the end-of-month
// report and the win/lose screen. The loading bar and the title screens'
// tests are the shell's panel seam's.
#include "api/game_step_seam.h"

class PanelsApi : public GameStepSeam {
 public:
  // EndMonthIn::prepare, then EndMonthIn::open.
  virtual void open_end_month_report() = 0;
  // WinLosIn::show_result.
  virtual void show_win_lose(int result, int mode) = 0;
  // The visible flags of the top and bottom menu bars.
  virtual void set_menu_bars_visible(bool visible) = 0;
  // MainMenu::load_bitmaps, then MainMenu::show.
  virtual void show_main_menu() = 0;

  // ---- news messages ----
  // MessagIn: shows the messages again when the panel is open.
  virtual void refresh_message_panel() = 0;

  // ---- new games and world set-up ----
  // The title menu's saved view settings, written back when it hides.
  virtual void save_title_view(u16 distance, u8 switch_byte) = 0;
  // BotBarIn::set_game_speed.
  virtual void set_game_speed(i32 level, i32 flag) = 0;
};

// Until the panels exist.
class NullPanelsApi : public NullGameSteps<PanelsApi> {
 public:
  void open_end_month_report() override {}
  void show_win_lose(int, int) override {}
  void set_menu_bars_visible(bool) override {}
  void show_main_menu() override {}

  // ---- news messages ----
  void refresh_message_panel() override {}

  // ---- new games and world set-up ----
  void save_title_view(u16, u8) override {}
  void set_game_speed(i32, i32) override {}
};

PanelsApi& panels_api();
void install_panels_api(PanelsApi& seam);
