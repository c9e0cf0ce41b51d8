/*
 * Carries the choices on the video options page into the game and video settings, saves both
 * files, and remakes the interface panels when the screen mode changed. Apply() first copies the
 * controls and notes whether the display needs a reset. It then resets once, applies, saves, and
 * rebuilds last. The save helpers also serve the options window, and they allow for the view
 * distance that the main menu holds back.
 */
#include <iterator>

#include "api/steps.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "play/panels/menus/game_option_ex.h"
#include "play/panels/menus/game_option_pages.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_settings.h"

namespace {

using R = ResStep;

// The pop-ups first, then every interface panel: released in this order
// and made again in the same order.
constexpr ResStep kApInterfaceSteps[] = {R::rt_popup_window,
                                         R::food_menu_interface,
                                         R::recipe_menu_interface,
                                         R::game_option_menu,
                                         R::beverage_panel,
                                         R::chef_assignment_panel,
                                         R::supplier_panel,
                                         R::buy_ingredients_panel,
                                         R::upgrade_exterior_panel,
                                         R::message_panel,
                                         R::tutorial_panel,
                                         R::item_detail_panel,
                                         R::perf_detail_panel,
                                         R::building_resturant_building_detail_panel,
                                         R::building_resturant_rename_panel,
                                         R::building_resturant_independent_panel,
                                         R::building_resturant_franchise_panel,
                                         R::city_edit_menu,
                                         R::place_edit_menu,
                                         R::top_menu_bar,
                                         R::bot_menu_bar,
                                         R::chef_panel,
                                         R::customer_panel,
                                         R::performance_panel,
                                         R::restaurant_panel,
                                         R::adventure_panel,
                                         R::mini_map,
                                         R::end_of_month_report,
                                         R::recipe_research_report,
                                         R::option_menu,
                                         R::close_firm_panel,
                                         R::tips_panel,
                                         R::report_panel,
                                         R::report_management_panel,
                                         R::report_list_panel,
                                         R::report_report_panel,
                                         R::report_goal_panel,
                                         R::interior_panel,
                                         R::credits_screen,
                                         R::demo_screen,
                                         R::win_lose_screen,
                                         R::cook_cont_reg_panel,
                                         R::cook_cont_cs_panel,
                                         R::cook_cont_score_broad,
                                         R::cook_cont_win_lose_panel,
                                         R::cc_mini_game1_panel,
                                         R::cc_mini_game2_panel,
                                         R::cc_mini_game3_panel,
                                         R::cc_mini_game4_panel,
                                         R::cc_mini_game5_panel,
                                         R::tile_game_panel,
                                         R::sand_box_panel,
                                         R::offer_favor_food_panel,
                                         R::customer_dialog_panel,
                                         R::customer_dialog_select_chef_panel,
                                         R::cinematics_panel,
                                         R::main_menu,
                                         R::select_campaign_panel};

// Indexed by the position in the filter box. Apply() reads positions 1 to 4 only and passes 1
// itself for anything else.
constexpr u32 kApAnisotropy[5] = {1, 2, 4, 8, 16};

}  // namespace

namespace menus {

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const ResStep> interface_rebuild_steps() { return kApInterfaceSteps; }

void save_option_files() {
  save_game_config();
  video_config.save_as(VideoConfig::kFileName);
}

void save_game_config() {
  // At the title the view holds its own far distance: the file gets the
  // player's.
  GameConfig& c = game_config;
  // Zero means that no distance is held, and the live value is then saved as it is.
  const u16 held = main_menu.saved_view_distance;
  const u32 shown = c.view_distance;
  // The held 16 bits are read as signed: values below 32768 pass unchanged, while 0xFFFF would
  // become -1 and so 4294967295.
  if (held) c.view_distance = u32(i32(i16(held)));
  c.save_as();
  // Puts the live value back after the save. With 900 held and 300 in use, the file gets 900 and
  // the view stays at 300.
  c.view_distance = shown;
}

}  // namespace menus

// `now` decides whether antialiasing, terrain detail and the game settings take effect at once. A
// display reset, the saving and the rebuild do not depend on it.
void GameOptionVideo::Apply(u8 now) {
  // Every box is read by position below, so nothing may run before the page has all of them.
  if (box_count < kBoxes) return;
  GameConfig& c = game_config;
  VideoConfig& v = video_config;
  bool reset = false, mode_changed = false;
  c.video_preset = u8(box(quality));
  c.video_setting_193 = u8(box(interior));
  c.video_setting_194 = u8(box(city));

  const i32 f = box(filter);
  // Position 0 gives filter 1 with anisotropy 1; position 3 gives filter 2 with anisotropy 8.
  c.set_texture_filter(f == 0 ? 1 : 2, f >= 1 && f <= 4 ? kApAnisotropy[f] : 1, 0);

  // The old values are taken before they are overwritten, so that only a real change asks for a
  // display reset.
  const u32 old_type = v.multisample;
  const i32 old_quality = v.multisample_level;
  const i32 aa = box(antialias) & 0xFF;
  v.multisample = aa != 0 ? 1 : 0;
  i32 q = aa;
  // Read as a signed byte, where -1 means no limit. A choice of 8 under a limit of 4 is stored as
  // 4.
  const i32 cap = i32(i8(c.multisample_levels));
  if (cap != -1 && q > cap) q = cap;
  v.multisample_level = q;
  if (now) sys3d.set_multisample(u32(q), q == 0 ? 0u : 1u);
  if (v.multisample != old_type || v.multisample_level != old_quality) reset = true;

  c.set_terrain_detail(i8(box(floor_refl)), now);
  c.water_quality = u8(box(water_refl));
  c.target_effects = box(view_fx) == 1 ? 2 : 0;
  c.shader_level = u8(box(effects));

  c.gamma = gamma_of_pos(sliders[gamma_slider].pos);
  const i32 far = far_of_pos(sliders[far_slider].pos);
  // While the main menu holds the player's distance, the slider changes the held value and leaves
  // the live one alone. save_game_config() then writes the held one to the file.
  if (main_menu.saved_view_distance)
    main_menu.saved_view_distance = u16(far);
  else
    c.view_distance = u32(far);

  c.camera_moves = pair(camera_pair);
  // Has to be compared before the next line overwrites the old window mode.
  if (pair(window_pair) != (v.windowed ? 1 : 0)) reset = true;
  v.windowed = pair(window_pair);
  c.city_overlay = pair(render_pair);
  c.interior_extras = pair(interior_pair);
  c.interior_detail = u8(box(interior_shadow));
  c.city_detail = u8(box(city_shadow));

  // No selection, or the mode already in use, leaves the screen alone. set_screen_mode() comes
  // first because the width and height are then read from the layout it sets.
  if (const PopBoxItem* item = boxes[resolution].selected_item(); item && item->id != screen_layout.index) {
    set_screen_mode(item->id);
    v.width = u32(screen_layout.width);
    v.height = u32(screen_layout.height);
    reset = mode_changed = true;
  }
  // One reset serves antialiasing, window mode and resolution together, after all their settings
  // are stored.
  if (reset) sys.set_resolution(1);
  if (now) c.apply();
  menus::save_option_files();
  // Comes last, when the new screen size is in place, because panels such as the month-end report
  // compute positions from it in their Init().
  if (mode_changed) rebuild_interface();
}

void GameOptionVideo::rebuild_interface() {
  rebuilding = 1;
  game.reload_interface_steps(kApInterfaceSteps);
  rebuilding = 0;
  GameOptionEx& w = game_option_ex;
  // open() moves the window only when the mode differs from the stored one. Clearing it forces the
  // move: a window open in mode 1 is centred again for the new size. A hidden window keeps mode 0
  // and is placed at its next opening.
  const u8 m = w.mode;
  w.mode = 0;
  if (w.is_visible()) {
    // Closing first gives back any pause or cursor change the window made, so that open() can
    // record them afresh. open() also copies the settings again, which makes the new ones what a
    // cancel returns to.
    w.close();
    w.open(m);
  }
}
