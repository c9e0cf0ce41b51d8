/*
 * Runs the in-game pause menu: a frame with a column of rows, and the popups that confirm the
 * drastic ones. show pauses the game and brings up the cursor, and hide undoes just what show
 * changed. Draw and HandleInput both take their positions from layout and row_rect, so the picture
 * and the click areas agree. Input goes to the popups first, then to Escape, then to the rows; act
 * starts a row's work, and for restart, title, quit and skip the work itself waits in
 * handle_popups for the answer. return_to_title tears the game down and hands over to main_menu.
 */
#include "play/panels/menus/option_menu.h"

#include "api/script_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "play/panels/bars/tutor_in.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "gfx/texture_manager.h"
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_in.h"
#include "play/panels/menus/game_option_ex.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/win_los_in.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "ui/seams/ui_sound_seam.h"
#include "view/city_view.h"

OptionMenu option_menu;
BmpRes option_menu_res;

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr ColorRGBA kGrey{128, 128, 128, 255};
constexpr i8 kCityViewMode = 3;
constexpr const char* kClick = "I_BUTTON";

struct RowLook {
  const char* over;
  const char* up;
  char hot_key;  // upper case; 0 none
};
// Indexed by row number, so the entries must follow the order of the rows. Only the upper case key
// is listed; HandleInput derives the lower case one.
constexpr RowLook kRowLooks[OptionMenu::kRows] = {
    {"optionO", "optionU", 'O'}, {"saveO", "saveU", 'S'}, {"loadO", "loadU", 'L'}, {"restartO", "restartU", 0},
    {"mainO", "mainU", 0},       {"winO", "winU", 0},     {"contO", "contU", 0},
};

// stage is set to 1 by MainMenu::new_campaign_game and back to 0 by return_to_title.
bool campaign_game() { return game.stage != 0; }
bool tutorial_running() { return script_seam().tutorial_running(); }
// A tile-game tutorial level on screen.
bool tile_guide_active() { return tile_game.tutorial && tile_game_panel.is_visible(); }

const char* row_label(int row, bool skip) {
  switch (row) {
    case OptionMenu::options:
      return txt_gameop.text_opmenu_1();
    case OptionMenu::save:
      return skip ? txt_new2.text_opmenu_1() : txt_gameop.text_opmenu_2();
    case OptionMenu::load:
      return txt_gameop.text_opmenu_3();
    case OptionMenu::restart:
      return txt_gameop.text_opmenu_4();
    case OptionMenu::title:
      return txt_gameop.text_opmenu_5();
    case OptionMenu::quit:
      return txt_gameop.text_opmenu_6();
    default:
      return txt_gameop.text_opmenu_7();
  }
}

}  // namespace

OptionMenu::Layout OptionMenu::layout(i16 panel_y, bool campaign, i16 offset) {
  Layout l{};
  l.frame_y = campaign ? i16(panel_y + offset) : i16(panel_y + kFreeTopGap);
  l.height = campaign ? kCampaignHeight : kFreeHeight;
  int k = 0;
  for (int row = 0; row < kRows; ++row) {
    if (row == restart && !campaign) {
      // A free game has no restart row. The -1 tells Draw and HandleInput to skip it, and k is not
      // advanced, so the rows below close up. With the frame at 100 the placed rows start at 116,
      // 151, 186 and so on.
      l.row_y[row] = -1;
      continue;
    }
    l.row_y[row] = i16(l.frame_y + 16 + 35 * k++);
  }
  return l;
}

void OptionMenu::row_rect(i16 x, i16 ry, i16* r) {
  // The order is left, top, right, bottom. The height of 32 stays under the row pitch of 35, so
  // neighbouring rows do not overlap.
  r[0] = i16(x + 8);
  r[1] = ry;
  r[2] = i16(x + kWidth - 24);
  r[3] = i16(ry + 32);
}

bool OptionMenu::Init() {
  const i16 sw = i16(screen_layout.width), sh = i16(screen_layout.height);
  bitmap_set = &option_menu_res;
  texture = nullptr;
  Panel2D::hide();
  save_allowed = 0;
  restart_allowed = 1;
  vertical_offset = 0;
  closed_at = 0;
  const i16 cx = i16((sw - 311) / 2), cy = i16((sh - 150) / 2);
  const char* texts[kPopups] = {txt_basic.text_opmenu_1(), txt_basic.text_opmenu_2(), txt_gameop.text_opmenu_8(),
                                txt_winlos.text_winlosin_14(), txt_new.text_opmenu_1()};
  for (int p = 0; p < kPopups; ++p) {
    if (p == choice)
      popups[p].create(i16((sw - 200) / 2), i16((sh - 100) / 2), 200, 100, 1, &font_verdana_12_bold, 0, 200);
    else
      popups[p].create(cx, cy, 311, 150, 1, &font_verdana_12_bold, 1, 200);
    popups[p].set_text(texts[p]);
    popups[p].allow_over_pause_menu();
  }
  // The two buttons are placed from the popup's own corner, so the popup must have been created
  // first.
  const PopUpWin& c = popups[choice];
  easier_button.create(i16(c.x1 + 95), i16(c.y1 + 75), bitmap_set, "easierU", "easierD", "easierO", nullptr, 1, 0, 0, 1,
                       1, 0, 0, 0);
  easier_button.set_tooltip("EasyGoal");
  retry_button.create(i16(c.x1 + 140), i16(c.y1 + 75), bitmap_set, "retryU", "retryD", "retryO", nullptr, 1, 0, 0, 1, 1,
                      0, 0, 0);
  retry_button.set_tooltip("TryAgain");
  return true;
}

bool OptionMenu::Release() {
  menus::give_back_texture(texture);
  retry_button.destroy();
  easier_button.destroy();
  for (PopUpWin& p : popups) p.destroy();
  return true;
}

// show does not take the texture, so this has to run before the menu is shown again after a
// release. Without it Draw still writes the labels but puts no frame or row images.
void OptionMenu::load_bitmaps() { menus::take_texture(texture, "OPMENU"); }

void OptionMenu::show() {
  Panel2D::show();
  // The flag records that this menu did the pausing. A game that was already paused when the menu
  // opened stays paused after hide.
  if (sys.running) {
    paused_by_menu = 1;
    sys.pause_game();
  }
  if (mouse_cursor.hidden) {
    cursor_shown_by_menu = 1;
    mouse.show_cursor();
  }
  if (tutorial_running()) tutorial_panel.minimize();
}

void OptionMenu::hide() {
  for (PopUpWin& p : popups) p.clear_open_flag();
  closed_at = Misc::get_time();
  Panel2D::hide();
  if (paused_by_menu) sys.resume_game();
  if (cursor_shown_by_menu) mouse.hide_cursor();
  // Cleared after use, so a second hide neither resumes the game nor hides the cursor again.
  paused_by_menu = 0;
  cursor_shown_by_menu = 0;
  if (tutorial_running()) tutorial_panel.restore();
}

void OptionMenu::update() {
  if (visible) return;
  if (closed_at && Misc::get_time() - closed_at > kTextureHoldMs) {
    menus::give_back_texture(texture);
    closed_at = 0;
  }
  // Reached only while the menu is hidden, so the restart row does not change under the player's
  // eyes. Outside a campaign the row is not laid out and the flag is left as it is.
  if (campaign_game()) restart_allowed = WinLosIn::restart_offered() ? 1 : 0;
}

int OptionMenu::save_row_state() const {
  // 0 greys the row, 1 saves, 2 turns the row into "skip". A permitted save wins over a running
  // tutorial, so skip is offered only where saving is not.
  if (save_allowed) return 1;
  if ((tutorial_running() && campaign_game()) || tile_guide_active()) return 2;
  return 0;
}

bool OptionMenu::row_enabled(int row) const {
  if (row == save) return save_row_state() != 0;
  if (row == restart) return restart_allowed != 0;
  return true;
}

bool OptionMenu::any_popup_open() const {
  for (const PopUpWin& p : popups)
    if (p.is_open()) return true;
  return false;
}

bool OptionMenu::Draw(u8 layer) {
  if (!visible) return false;
  const bool campaign = campaign_game();
  const Layout l = layout(y1, campaign, vertical_offset);
  w = kWidth;
  h = l.height;
  const i16 x = x1, y0 = l.frame_y, right = i16(x + kWidth - 24), bottom = i16(y0 + l.height - 24);
  // These lie one pixel before the right and bottom corner pieces, so the stretched edges and the
  // centre end where the corners begin.
  const i16 inner_r = i16(x + kWidth - 25), inner_b = i16(y0 + l.height - 25);
  const BmpRes* set = bitmap_set;
  if ((layer & 1) && texture) {
    view_2d.put_bitmap(x, y0, "ltc", set, kWhite);
    view_2d.put_bitmap(right, y0, "rtc", set, kWhite);
    view_2d.put_bitmap(x, bottom, "lbc", set, kWhite);
    view_2d.put_bitmap(right, bottom, "rbc", set, kWhite);
    view_2d.put_bitmap(i16(x + 16), y0, "tc", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, inner_r, -1);
    view_2d.put_bitmap(i16(x + 16), bottom, "bc", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, inner_r, -1);
    view_2d.put_bitmap(x, i16(y0 + 16), "l", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, inner_b);
    view_2d.put_bitmap(right, i16(y0 + 16), "r", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, inner_b);
    view_2d.put_bitmap(i16(x + 16), i16(y0 + 16), "c", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, inner_r, inner_b);
  }
  const bool skip = save_row_state() == 2;
  for (int row = 0; row < kRows; ++row) {
    const i16 ry = l.row_y[row];
    if (ry < 0) continue;
    const bool enabled = row_enabled(row);
    i16 r[4];
    row_rect(x, ry, r);
    const bool over = enabled && mouse.in_area(r[0], r[1], r[2], r[3]);
    const char* over_image = row == save && skip ? "skipO" : kRowLooks[row].over;
    const char* up_image = row == save && skip ? "skipU" : kRowLooks[row].up;
    if (layer & 1) {
      if (over && texture) {
        view_2d.put_bitmap(i16(x + 8), ry, "lo", set, kWhite);
        view_2d.put_bitmap(i16(x + 16), ry, "ro", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x + kWidth - 17),
                           i16(ry + 31));
        view_2d.put_bitmap(i16(x + 16), ry, over_image, set, kWhite);
      } else if (texture) {
        view_2d.put_bitmap(i16(x + 16), ry, up_image, set, kWhite);
      }
      // Kept in a field because the labels belong to layer 4: when the layers come in separate
      // calls, the text pass uses the colour chosen in the bitmap pass, which must therefore come
      // first.
      row_colour[row] = over ? kWhite : enabled ? kBlack : kGrey;
    }
    if (layer & 4) font_verdana_12_bold.put(i16(x + 50), i16(ry + 7), row_label(row, skip), row_colour[row]);
  }
  return true;
}

void OptionMenu::paint_popups(u8 layer) {
  for (PopUpWin& p : popups) p.paint(layer);
  if (popups[choice].is_open()) {
    // Painted after the popup they lie on, or it would cover them.
    retry_button.paint(layer);
    easier_button.paint(layer);
  }
}

bool OptionMenu::HandleInput(u8) {
  if (!visible) return false;
  bool consumed = false;
  PopUpWin& c = popups[choice];
  // The choice popup is handled here and not in handle_popups because its two buttons lie inside
  // it and must be asked before the popup itself.
  if (c.is_open()) {
    if (retry_button.detect()) {
      end_tutorial();
      WinLosIn::retry();
      hide();
      consumed = true;
    } else if (easier_button.detect()) {
      end_tutorial();
      WinLosIn::easier();
      hide();
      consumed = true;
    } else {
      const i32 r = c.detect();
      if (r == -1 || r == 4) c.clear_open_flag();
      if (r != 0) consumed = true;
    }
  }
  // Retry and easier have hidden the menu by now; going on would let the same input reach the rows
  // of a closed menu.
  if (!visible) return consumed;
  if (handle_popups()) return true;
  // Escape closes the whole menu even with a popup open, unless a popup has answered first; hide
  // then clears the popups too.
  if (mouse.key_char == menus::kEscape) {
    hide();
    return true;
  }
  // An open popup blocks the rows and their hot keys.
  if (any_popup_open()) return consumed;
  const Layout l = layout(y1, campaign_game(), vertical_offset);
  for (int row = 0; row < kRows; ++row) {
    const i16 ry = l.row_y[row];
    if (ry < 0) continue;
    i16 r[4];
    row_rect(x1, ry, r);
    const char key = kRowLooks[row].hot_key;
    const u32 typed = mouse.key_char;
    // Either case of the hot key counts: for 'O', 79 - 65 + 97 gives 111, which is 'o'. The test
    // of key comes first because a row without a hot key holds 0 and would otherwise match a
    // key_char of 0.
    const bool hit = mouse.single_click_in_area(r[0], r[1], r[2], r[3], 0) != 0 ||
                     (key && (typed == u32(key) || typed == u32(key - 'A' + 'a')));
    if (!hit || !row_enabled(row)) continue;
    if (act(row)) return true;
  }
  return consumed;
}

bool OptionMenu::handle_popups() {
  for (int p : {restart_confirm, title_confirm, quit_confirm, skip_confirm}) {
    PopUpWin& pop = popups[p];
    // 0 means no answer, so the next popup is asked. -1 and 4 close the popup, 1 carries out its
    // action, and other values are swallowed without effect. Any answer ends the round, so one
    // input settles one popup.
    const i32 r = pop.detect();
    if (r == 0) continue;
    if (r == -1 || r == 4) {
      pop.clear_open_flag();
      return true;
    }
    if (r != 1) return true;
    switch (p) {
      case restart_confirm:
        // With an easier goal on offer the restart is not done yet: the choice popup opens, and
        // HandleInput finishes the work from its retry or easier button.
        if (WinLosIn::has_easier_goal()) {
          popups[choice].open();
          break;
        }
        end_tutorial();
        WinLosIn::retry();
        hide();
        break;
      case title_confirm:
        return_to_title();
        break;
      case quit_confirm:
        quit_game();
        break;
      case skip_confirm:
        // The same two cases in which save_row_state gives 2, the campaign tutorial before the
        // tile game's guide.
        if (tutorial_running() && campaign_game())
          end_tutorial();
        else if (tile_guide_active())
          tile_game_panel.tutor.finish();
        hide();
        break;
    }
    return true;
  }
  return false;
}

bool OptionMenu::act(int row) {
  // The click sounds for any row that gets here; HandleInput has already dropped the disabled
  // ones. The default case is the last row, which just closes the menu and so goes back to the
  // game.
  ui_sound_seam().play_sound(kClick);
  switch (row) {
    case save:
      if (save_row_state() == 2) {
        popups[skip_confirm].open();
        return true;
      }
      open_save_panel(GameOptionMenu::save_page);
      return true;
    case load:
      open_save_panel(GameOptionMenu::load_page);
      return true;
    case restart:
      popups[restart_confirm].open();
      return true;
    case options:
      city_view.close_interfaces(true, true, false);
      game_option_ex.open(2);
      return true;
    case title:
      popups[title_confirm].open();
      return true;
    case quit:
      popups[quit_confirm].open();
      return true;
    default:
      hide();
      return true;
  }
}

void OptionMenu::open_save_panel(i32 page) {
  city_view.close_interfaces(true, true, false);
  game_option_menu.select_page(page);
  game_option_menu.open();
}

void OptionMenu::end_tutorial() {
  // Callers need not check first: without a running tutorial this does nothing.
  if (!tutorial_running()) return;
  // Hidden first: a shown panel with no step left draws nothing yet keeps
  // taking the clicks inside its last rectangle.
  tutorial_panel.hide();
  script_api().finish_tutorial();
}

void OptionMenu::quit_game() {
  sys.quit = 1;
  mouse_cursor.set_cursor(menus::kWaitCursor);
  sound_man.play_music(menus::kStopMusic);
  sound_man.stop_all(true, true);
  progress_bar.begin(menus::kQuitKind);
  progress_bar.step("QuitWin");
  progress_bar.step("QuitWin");
}

void OptionMenu::return_to_title() {
  game.begin_wait();
  mouse_cursor.set_cursor(menus::kWaitCursor);
  progress_bar.begin(menus::kTitleKind);
  progress_bar.step("QuitMain");
  progress_bar.step("QuitMain");
  sys.set_normal_speed(0);
  // Comes before deinit_ingame_data, so the game is resumed and the tutorial panel restored while
  // the old game's data still stands.
  hide();
  sound_man.play_music(menus::kStopMusic);
  sound_man.stop_all(true, true);
  game.deinit_ingame_data();
  game.new_game();
  // The textures are taken and the logo's drop restarted before the title becomes visible.
  main_menu.load_bitmaps();
  main_menu.show();
  sys.set_view_mode(kCityViewMode, 0);
  city_view.reset_camera(true);
  // Zeroed after new_game, so whatever it left in the two fields does not last. With stage 0
  // campaign_game is false again.
  game.campaign = 0;
  game.stage = 0;
  game.end_wait();
}
