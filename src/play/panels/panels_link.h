#pragma once
// The panels peer as the layers below see it: PanelsLink answers the game,
// the world and the views (PanelsApi), ShellPanelsLink the shell
// (PanelSeam), and the two small links the settings record and the pop-up
// windows ask. A panel whose resources are not loaded answers that it is
// hidden and does nothing.
#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "core/seams/options_menu_seam.h"
#include "ui/seams/ui_options_seam.h"

class PanelsLink final : public PanelsApi {
 public:
  void load(ResStep step) override;
  void release(ResStep step) override;
  void init_ingame(IngameStep) override {}
  void deinit_ingame(IngameStep) override {}
  BmpRes* bitmap_set(BmpStep step) override;

  void open_end_month_report() override;
  void show_win_lose(int result, int mode) override;
  void set_menu_bars_visible(bool visible) override;
  void show_main_menu() override;
  void refresh_message_panel() override;
  void clear_research_report() override;
  void add_research_report(i32 recipe, i32 grade) override;
  void save_title_view(u16 distance, u8 switch_byte) override;
  void set_game_speed(i32 level, i32 force_pause) override;
  void keep_speed_level(i16 speed) override;
  i32 kept_speed_level() override;

  void draw_city_panel(CityScreenPanel panel, PanelStage stage, int layer) override;
  bool city_panel_open(CityScreenPanel panel) override;
  bool city_panel_input(CityScreenPanel panel, PanelInput input, bool handled) override;
  bool city_panel_visible(CityScreenPanel panel) override;
  bool city_panel_rect(CityScreenPanel panel, i32* rect) override;
  void close_city_panel(CityPanelClose step) override;
  bool takes_wheel(WheelPanel panel) override;
  i32 city_panel_query(CityPanelQuery query, i32 arg) override;
  void city_panel_op(CityPanelOp op, i32 a, i32 b) override;

  // The shop closes; the recipe book closes and resets.
  void close_conversation_panels() override;
  // The management page's four media ticks.
  bool advert_pushed(i32 button) override;
  void pause_menu_for_place(bool place_view) override;
  void hide_main_menu() override;
  void open_credits() override;
  BmpRes* interior_build_bitmaps() override;
};

class ShellPanelsLink final : public PanelSeam {
 public:
  void update(int step) override;
  bool visible(int step) override;
  void hide(int step) override;
  bool pause_menu_can_save() override;
  // The title has no start switch.
  void clear_title_start() override {}
  void begin_progress(int kind) override;
  void step_progress(const char* label) override;
  void finish_progress() override;
  void create_progress() override;
  void destroy_progress() override;
  void next_progress_counter() override;
  BmpRes* progress_bitmap_set() override;
  void hide_tutor() override;
  void close_options_menu() override;
  void select_save_in_options(i32 entry) override;
  void apply_video_page() override;
  // The registration panel for the contest place of the building.
  void open_contest_registration(i32 building) override;
  // The screen fade (screen_fade); a duration in whole seconds.
  void update_fade() override;
  void draw_fade() override;
  void start_fade_in(float seconds) override;
  void start_fade_out(float seconds) override;
  bool fading_in() override;
  bool fading_out() override;
  u8 fade_level() override;
};

// The music volume the settings' reset takes: the load and save panel's
// step for 100.
class OptionsMenuLink final : public OptionsMenuSeam {
 public:
  u16 full_volume() override;
};

class UiOptionsLink final : public UiOptionsSeam {
 public:
  bool option_menu_visible() override;
};
