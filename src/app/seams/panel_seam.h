#pragma once
// What the shell asks of the panels and screens: each
// panel's per-frame step, whether a screen shows, and the few panels the
// shell drives itself (menus, the loading bar, the screen fade).
#include "platform/types.h"

class BmpRes;

// The panels' per-frame steps, in the order the update runs them.
namespace panel_step {
enum : int {
  main_menu,
  select_campaign_panel,
  recipe_menu_interface,
  food_menu_interface,
  game_option_menu,
  beverage_panel,
  chef_assignment_panel,
  supplier_panel,
  chef_panel,
  customer_panel,
  performance_panel,
  interior_panel,
  win_lose_screen,
  mini_map,
  restaurant_panel,
  adventure_panel,
  end_of_month_report,
  recipe_research_report,
  option_menu,
  close_firm_panel,
  tips_panel,
  report_panel,
  report_management_panel,
  report_list_panel,
  report_report_panel,
  report_goal_panel,
  building_resturant_rename_panel,
  building_resturant_building_detail_panel,
  building_resturant_independent_panel,
  building_resturant_franchise_panel,
  upgrade_exterior_panel,
  buy_ingredients_panel,
  message_panel,
  tutorial_panel,
  item_detail_panel,
  perf_detail_panel,
  cook_cont_reg_panel,
  cook_cont_cs_panel,
  cook_cont_score_broad,
  cook_cont_win_lose_panel,
  cc_mini_game1_panel,
  cc_mini_game2_panel,
  cc_mini_game3_panel,
  cc_mini_game4_panel,
  cc_mini_game5_panel,
  tile_game,  // TileGame::process, before its panel
  tile_game_panel,
  sand_box_panel,
  credits_screen,
  offer_favor_food_panel,
  customer_dialog_panel,
  customer_dialog_select_chef_panel,
  bot_menu_bar,
  count
};
}  // namespace panel_step

class PanelSeam {
 public:
  virtual ~PanelSeam() = default;
  // The per-frame step of a panel.
  virtual void update(int step) = 0;
  // Whether the panel of a step shows (asked of the main menu, the campaign
  // choice, the sandbox panel, the credits and the end-of-month report).
  virtual bool visible(int step) = 0;
  virtual void hide(int step) = 0;
  virtual bool pause_menu_can_save() = 0;
  virtual void clear_title_start() = 0;
  // The loading bar.
  virtual void begin_progress(int kind) = 0;
  virtual void step_progress(const char* label) = 0;
  virtual void finish_progress() = 0;
  // ProgressIn::create (the loading screen of the game's loading),
  // ProgressIn::destroy and ProgressIn::next_counter.
  virtual void create_progress() = 0;
  virtual void destroy_progress() = 0;
  virtual void next_progress_counter() = 0;
  // The bar's bitmap set "PROGRESS", which the game loads and releases;
  // null while there is none.
  virtual BmpRes* progress_bitmap_set() = 0;
  virtual void hide_tutor() = 0;
  virtual void close_options_menu() = 0;
  // Refreshes the options menu's save list, then selects the entry.
  virtual void select_save_in_options(i32 entry) = 0;
  // Opens the options panel when it has no video page, has the page load
  // its controls and applies them with 1.
  virtual void apply_video_page() = 0;
  // The cooking contest's registration panel for the building's place.
  virtual void open_contest_registration(i32 building) = 0;
  // The screen fade.
  virtual void update_fade() = 0;
  virtual void draw_fade() = 0;
  virtual void start_fade_in(float seconds) = 0;
  virtual void start_fade_out(float seconds) = 0;
  virtual bool fading_in() = 0;
  virtual bool fading_out() = 0;
  virtual u8 fade_level() = 0;
};

PanelSeam& panel_seam();
void install_panel_seam(PanelSeam& seam);
