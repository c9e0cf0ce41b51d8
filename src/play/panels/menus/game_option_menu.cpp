/*
 * Runs the frame around the load, save and options pages: it makes and places the controls, opens
 * and closes the panel and hands input to the page in front. create must come first, since open
 * and update do nothing until it has run. open takes the settings snapshot, and detect puts it
 * back before closing on Cancel or the close button. Drawing and input both call place_controls
 * first, so they share one layout. After a close, update lets the textures go once a hold time has
 * passed.
 */
#include "play/panels/menus/game_option_menu.h"

#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "play/panels/bars/tutor_in.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/music_volume_steps.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

GameOptionMenu game_option_menu;
BmpRes game_option_res;

namespace {

// Offsets from the panel's top-left corner. The options page puts its buttons at 495 instead of
// 365, 130 lower, just as kOptionsHeight is 130 more than kHeight.
constexpr i16 kOkX = 214, kCancelX = 246, kButtonsY = 365, kOptionsButtonsY = 495;
constexpr i16 kCloseX = 488;
constexpr i16 kTabX[GameOptionMenu::kTabs] = {141, 173, 109};
constexpr i16 kTabY = 362;
constexpr i16 kDeleteX = 287, kDeleteY = 362;
constexpr i16 kBarX1 = 497, kBarY1 = 39, kBarX2 = 507, kBarY2 = 353;
constexpr const char* kTabImages[GameOptionMenu::kTabs][3] = {
    {"tabLOADu", "tabLOADd", "tabLOADh"}, {"tabSAVEu", "tabSAVEd", "tabSAVEh"}, {"tabVIDEu", "tabVIDEd", "tabVIDEh"}};
constexpr const char* kPanelTexture = "GameOpti";

bool option_tutorial_running() { return script_seam().tutorial_running(); }
// A running tutorial with the pause menu shown keeps the panel out of sight
// and out of the input.
bool blocked_by_tutorial() { return option_tutorial_running() && option_menu.is_visible(); }

void make_button(Button2D& b, const char* up, const char* down, const char* hover) {
  b.create(0, 0, &game_option_res, up, down, hover, nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
}

void move_button(Button2D& b, i16 x, i16 y) { b.set_rect(x, y, -1, -1); }

}  // namespace

// Centring uses the list pages' height even on the options page, so a change of page keeps the
// corner in place. On an 800 by 600 screen the title case gives 281 / 2.0 = 140.5, cut to 140, and
// 193 / 2.0 = 96.5, cut to 96.
void GameOptionMenu::origin(i16* x, i16* y) {
  if (main_menu.is_visible()) {
    *x = i16((screen_layout.width - kWidth) / 2.0);
    *y = i16((screen_layout.height - kHeight) / 2.0);
  } else {
    *x = 8;
    *y = 32;
  }
}

// Leaves the panel closed on the load page. The destroy at the start lets a second call release
// the first set of controls before making another.
void GameOptionMenu::create() {
  destroy();
  bitmap_set = &game_option_res;
  height = page == options_page ? kOptionsHeight : kHeight;
  origin(&x1, &y1);
  x2 = i16(x1 + kWidth - 1);
  y2 = i16(y1 + height - 1);
  make_button(ok_button, "okU", "okD", "okH");
  make_button(cancel_button, "cancelU", "cancelD", "cancelH");
  // Only the options page has Cancel; the per-frame step keeps it so.
  cancel_button.hide();
  make_button(close_button, "closeUP", "closeDN", "closeHL");
  close_button.set_tooltip("CloseInt");
  for (int t = 0; t < kTabs; ++t) {
    make_button(tabs[t], kTabImages[t][0], kTabImages[t][1], kTabImages[t][2]);
    tabs[t].hide();
  }
  rows.clear();
  scroll_bar.create(i16(x1 + kBarX1), i16(y1 + kBarY1), i16(x1 + kBarX2), i16(y1 + kBarY2), kPageRows,
                    draw_save_list_scroll_bar, 0, 1, 1);
  scroll_bar.set_range(1, kPageRows, 1);
  scroll_bar.enable_wheel();
  scroll_bar.set_view_rect(x1, y1, x2, y2);
  make_button(delete_button, "deleteUP", "deleteDN", "deleteHL");
  delete_button.hide();
  // Both boxes are centred on the screen, not on the panel, and place_controls does not move them,
  // so a new screen size takes another create.
  const i16 bx = i16((screen_layout.width - kBoxWidth) / 2), by = i16((screen_layout.height - kBoxHeight) / 2);
  confirm.create(bx, by, kBoxWidth, kBoxHeight, 1, &font_verdana_12_bold, 1, 200);
  name_box.create(bx, by, kBoxWidth, kBoxHeight, 200, &font_verdana_12_bold, 1);
  created = 1;
  select_page(load_page);
  place_controls();
  // Zero stands for no close yet, which keeps update from counting the hold time.
  closed_at = 0;
}

void GameOptionMenu::destroy() {
  if (!created) return;
  menus::give_back_texture(texture);
  release_picture();
  rows.clear();
  selected = -1;
  ok_button.destroy();
  cancel_button.destroy();
  close_button.destroy();
  for (Button2D& t : tabs) t.destroy();
  delete_button.destroy();
  scroll_bar.destroy();
  confirm.destroy();
  name_box.destroy();
  open_flag = 0;
  created = 0;
}

void GameOptionMenu::place_controls() {
  origin(&x1, &y1);
  height = page == options_page ? kOptionsHeight : kHeight;
  x2 = i16(x1 + kWidth - 1);
  y2 = i16(y1 + height - 1);
  const i16 by = page == options_page ? kOptionsButtonsY : kButtonsY;
  move_button(ok_button, i16(x1 + kOkX), i16(y1 + by));
  move_button(cancel_button, i16(x1 + kCancelX), i16(y1 + by));
  // Compares first, so show or hide is called only when the page and the button disagree, not on
  // each frame.
  if ((page == options_page) != (cancel_button.visible != 0)) {
    if (page == options_page)
      cancel_button.show();
    else
      cancel_button.hide();
  }
  move_button(close_button, i16(x1 + kCloseX), y1);
  for (int t = 0; t < kTabs; ++t) move_button(tabs[t], i16(x1 + kTabX[t]), i16(y1 + kTabY));
  move_button(delete_button, i16(x1 + kDeleteX), i16(y1 + kDeleteY));
  scroll_bar.set_rect(i16(x1 + kBarX1), i16(y1 + kBarY1), i16(x1 + kBarX2), i16(y1 + kBarY2));
  scroll_bar.set_view_rect(x1, y1, x2, y2);
}

void GameOptionMenu::open() {
  if (!created) return;
  paused_by_panel = 0;
  // The clock is stopped only if it was running in play, and the flag records that, so close
  // resumes just what this panel stopped. The cursor flag below works the same way.
  if (sys.running && !main_menu.is_visible()) {
    sys.pause_game();
    paused_by_panel = 1;
  }
  cursor_shown_by_panel = 0;
  if (mouse_cursor.hidden) {
    mouse.show_cursor();
    cursor_shown_by_panel = 1;
  }
  open_flag = 1;
  menus::take_texture(texture, kPanelTexture);
  place_controls();
  build_list(0);
  take_snapshot();
  if (option_tutorial_running()) tutorial_panel.minimize();
}

// Leaves the settings as they are; a caller that wants the edits dropped runs restore_settings
// first, as detect does. The two flags are cleared after use, so a second close neither resumes
// the game nor hides the cursor again.
void GameOptionMenu::close() {
  confirm.clear_open_flag();
  name_box.close();
  open_flag = 0;
  for (Button2D& t : tabs) t.hide();
  deselect();
  // Starts the hold time: the textures stay for kTextureHoldMs, 10 seconds, in case the panel is
  // opened again soon.
  closed_at = sys.last_ms;
  if (paused_by_panel) sys.resume_game();
  paused_by_panel = 0;
  if (cursor_shown_by_panel) mouse.hide_cursor();
  cursor_shown_by_panel = 0;
  if (option_tutorial_running()) tutorial_panel.restore();
}

// The selection is dropped before the list is built again, because it is a position in the rows of
// the page being left.
void GameOptionMenu::select_page(i32 p) {
  page = p;
  for (int t = 0; t < kTabs; ++t) tabs[t].pushed = t == p ? 1 : 0;
  deselect();
  build_list(0);
}

void GameOptionMenu::update() {
  if (!created) return;
  if (open_flag) {
    for (int t = 0; t < kTabs; ++t) tabs[t].pushed = t == page ? 1 : 0;
    place_controls();
    return;
  }
  // Reached only while closed. The next close stamps closed_at afresh, so time spent open does not
  // count towards the hold.
  if (closed_at && sys.last_ms - closed_at >= kTextureHoldMs) {
    menus::give_back_texture(texture);
    release_picture();
  }
}

void GameOptionMenu::take_snapshot() {
  const GameConfig& c = game_config;
  snapshot.menu_setting_18 = c.menu_setting_18;
  snapshot.view_distance = i16(c.view_distance & 0xFFFF);
  snapshot.place_view_setting = c.place_view_setting;
  snapshot.texture_filter = c.texture_filter;
  snapshot.camera_moves = c.camera_moves;
  snapshot.food_menu_setting = c.food_menu_setting;
  snapshot.quality_level = c.quality_level;
  snapshot.effects_volume = c.effects_volume;
  snapshot.music_volume = c.music_volume;
  snapshot.options_94 = c.options_93[1];
  snapshot.mouse_speed = c.mouse_speed;
  snapshot.help_text_mode = c.help_text_mode;
}

void GameOptionMenu::restore_settings() {
  GameConfig& c = game_config;
  c.menu_setting_18 = snapshot.menu_setting_18;
  c.view_distance = u32(i32(snapshot.view_distance));
  c.place_view_setting = snapshot.place_view_setting;
  c.texture_filter = snapshot.texture_filter;
  c.camera_moves = snapshot.camera_moves;
  c.food_menu_setting = snapshot.food_menu_setting;
  c.set_quality_level(i32(snapshot.quality_level));
  c.effects_volume = snapshot.effects_volume;
  c.music_volume = snapshot.music_volume;
  c.options_93[1] = snapshot.options_94;
  c.set_mouse_speed(snapshot.mouse_speed);
  c.help_text_mode = snapshot.help_text_mode;
}

i32 GameOptionMenu::music_volume_value(i32 percent) { return music_volume_steps.value(percent); }
i32 GameOptionMenu::music_volume_percent(i32 value) { return music_volume_steps.percent(value); }

void GameOptionMenu::draw(u8 layer) {
  if (!open_flag || !texture || !texture->is_loaded()) return;
  if (blocked_by_tutorial()) return;
  place_controls();
  set_help_areas();
  if (layer & 1) view_2d.put_frame(x1, y1, i16(x1 + kWidth), i16(y1 + height), "MainPan", bitmap_set, menus::kWhite);
  ok_button.paint(layer);
  cancel_button.paint(layer);
  close_button.paint(layer);
  for (Button2D& t : tabs) t.paint(layer);
  draw_page(layer);
}

bool GameOptionMenu::detect() {
  if (!open_flag || blocked_by_tutorial()) return false;
  place_controls();
  // While the confirmation or the name box is open, the tabs, Cancel and the close button are not
  // tested, so the page beneath it cannot be switched or shut.
  if (!confirm.is_open() && !name_box.is_open()) {
    for (int t = 0; t < kTabs; ++t) {
      if (!tabs[t].detect()) continue;
      // A press on the tab already shown is taken, but the list and its selection stay as they
      // are.
      if (t != page) select_page(t);
      return true;
    }
    if (cancel_button.detect() || close_button.detect()) {
      restore_settings();
      close();
      return true;
    }
  }
  if (page == save_page) return detect_save_page();
  if (page == load_page) return detect_load_page();
  return panel_rule();
}

// The fallback when no control took the input: a click or release inside the panel's rectangle is
// reported as taken.
bool GameOptionMenu::panel_rule() {
  const i32 r = x1 + kWidth, b = y1 + height;
  return mouse.single_click_in_area(x1, y1, r, b, 2) != 0 || mouse.release_in_area(x1, y1, r, b, 2) != 0;
}

bool draw_save_list_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::save_list, &game_option_res, *bar, layer);
}
