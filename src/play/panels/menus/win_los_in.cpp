/*
 * Runs the end-of-scenario screen, as a full page for a won or lost scenario (mode 1) or as a
 * month-progress pop-up (mode 2). open() stores result and mode and lays out the scroll bars; Draw
 * then plays the jingle once, keeps the city paused and paints. HandleInput leads to a restart,
 * the next scenario or the title, and close() resumes the game. The texture outlives the closing:
 * close() notes the time and update() gives the texture back after a delay.
 */
#include "play/panels/menus/win_los_in.h"

#include <cstdio>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/campaign_res.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/vscroll_bar.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"

WinLosIn win_lose_screen;
BmpRes win_lose_screen_res;

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr i8 kWinLosCityView = 3;

// The scroll bars take this as their draw callback. It is a free function, so it names the global
// resource instead of a member.
bool win_lose_vscroll(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::win_lose, &win_lose_screen_res, *bar, layer);
}

const char* basic_winlos(i32 n) { return txt_basic.get_text("WINLOSIN", n); }

}  // namespace

bool WinLosIn::Init() {
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  // Draw uses these one-digit strings as bitmap names for the scenario number.
  for (int d = 0; d < 10; ++d) std::snprintf(digit_names[d], sizeof digit_names[d], "%d", d);
  jingle_done = 1;
  bitmap_set = &win_lose_screen_res;
  texture = nullptr;
  closed_at = 0;
  // Texts 143 to 145 are first, second and third place; goal_cells reads them with the target
  // place minus 1.
  for (int p = 0; p < 3; ++p) place_texts[p] = txt_basic.get_raw("REPORT", 143 + p);
  month_popup.create(i16((w - 576) / 2), i16((h - 380) / 2), 576, 380, 0, &font_verdana_12_bold, 1, 200);
  month_popup.clear_open_flag();
  choice_popup.create(i16((w - 200) / 2), i16((h - 100) / 2), 200, 100, 1, &font_verdana_12_bold, 0, 200);
  choice_popup.set_text(txt_winlos.get_text("WINLOSIN", 14));
  choice_popup.clear_open_flag();
  // The retry and easier buttons sit inside the choice pop-up, so it has to be created before the
  // table takes its corner.
  const i16 px = choice_popup.x1, py = choice_popup.y1;
  struct Look {
    Button2D* button;
    i16 x, y;
    const char *up, *down, *over, *tooltip;
  };
  // Quit and next share one position. That works because paint_buttons enables one and disables
  // the other according to the result.
  const Look looks[] = {
      {&quit_button, i16(x2 - 45), i16(y2 - 75), "cont_up", "cont_dn", "cont_hl", "QuitMain"},
      {&easier_button, i16(px + 95), i16(py + 75), "easierU", "easierD", "easierO", "EasyGoal"},
      {&retry_button, i16(px + 140), i16(py + 75), "retryU", "retryD", "retryO", "TryAgain"},
      {&restart_button, i16(x2 - 245), i16(y2 - 75), "again_up", "again_dn", "again_hl", "Restart"},
      {&next_button, i16(x2 - 45), i16(y2 - 75), "nextU", "nextD", "nextO", nullptr},
  };
  for (const Look& l : looks) {
    l.button->create(l.x, l.y, bitmap_set, l.up, l.down, l.over, nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    if (l.tooltip) l.button->set_tooltip(l.tooltip);
  }
  shift = 0;
  make_scroll_bars();
  return true;
}

bool WinLosIn::Release() {
  jingle_done = 1;
  goal_bar.destroy();
  bonus_bar.destroy();
  for (Button2D* b : {&retry_button, &easier_button, &quit_button, &restart_button, &next_button}) b->destroy();
  month_popup.destroy();
  choice_popup.destroy();
  bitmap_set = nullptr;
  menus::give_back_texture(texture);
  return true;
}

// The bars store fixed coordinates, so they are destroyed and built anew whenever `shift` may have
// changed. The ranges fall back to a single position here; open() follows with set_list_ranges()
// for the real counts.
void WinLosIn::make_scroll_bars() {
  goal_bar.destroy();
  bonus_bar.destroy();
  const i16 x0 = box_x(), y0 = i16(box_y() - shift);
  goal_bar.create(i16(x0 + 523), i16(y0 + 56), i16(x0 + 532), i16(y0 + 120), kVisibleRows, win_lose_vscroll, 0, 1, 1);
  bonus_bar.create(i16(x0 + 523), i16(y0 + 160), i16(x0 + 532), i16(y0 + 224), kVisibleRows, win_lose_vscroll, 0, 1, 1);
  goal_bar.set_range(0, 1, 0);
  bonus_bar.set_range(0, 1, 0);
  goal_rows = bonus_rows = kVisibleRows;
}

void WinLosIn::open(int result_value, int mode_value) {
  // A second opening while the screen is up is ignored: the first result and mode stay.
  if (visible) return;
  menus::take_texture(texture, "WINLOSIN");
  result = i16(result_value);
  mode = i16(mode_value);
  if (mode == 2) {
    month_popup.open();
    // Raises the box by 15 pixels inside the month pop-up. It has to be set before
    // make_scroll_bars(), which computes the bar positions from it.
    shift = 15;
  } else {
    shift = 0;
  }
  make_scroll_bars();
  set_list_ranges();
  // A copy, so the page keeps the number it opened with even when next_scenario() moves game.stage
  // on.
  shown_scenario = game.stage;
  jingle_done = 0;
  // A button answers only once this opening has painted it: a month
  // pop-up after a win page must not leave next answering unseen.
  for (Button2D* b : {&retry_button, &easier_button, &quit_button, &restart_button, &next_button}) b->show();
  show();
}

void WinLosIn::close() {
  // A nonzero time tells update() that a texture is waiting to be given back.
  closed_at = Misc::get_time();
  panels_api().set_menu_bars_visible(true);
  sys.resume_game();
  if (game.stage != 0) game_clock.allow_time_skip();
  month_popup.clear_open_flag();
  choice_popup.clear_open_flag();
  // Draw holds this at 0 on each full pass while the screen is up; closing sets it back to 1.
  city_view.walk.arrival = 1;
  hide();
  // Both fades are sent because the result is not checked here.
  sound_man.play_music(kCueWinFade);
  sound_man.play_music(kCueLoseFade);
  jingle_done = 1;
}

void WinLosIn::update() {
  // Zero means nothing is waiting. While the screen is visible again the release is put off, and
  // the next close() sets a new time.
  if (visible || !closed_at) return;
  if (Misc::get_time() - closed_at > kTextureHoldMs) {
    menus::give_back_texture(texture);
    closed_at = 0;
  }
}

// The first stage restarts as a new campaign game and needs no save; later stages need one stored
// under auto_save_name.
bool WinLosIn::restart_offered() {
  return game.stage == 1 || (!auto_save_name.empty() && game_file_array.search(auto_save_name.c_str()));
}

// Decides whether the restart button first asks between the same and an easier goal. One win goal
// that qualifies is enough; the bonus list is not looked at.
bool WinLosIn::has_easier_goal() {
  for (i32 i = 0; i < game.win_goal_count; ++i) {
    const u8 type = game.win_goals[i].type();
    if (Game::goal_direction(type) != 0 || type == goal_type::cooking_competition) return true;
  }
  return false;
}

void WinLosIn::retry() { restart(false); }
void WinLosIn::easier() { restart(true); }

void WinLosIn::restart(bool easier_goal) {
  // Worked out before the running game is torn down or replaced. An easier restart goes one step
  // past the current difficulty, 1 to 2 for example, and a plain retry goes back to 0.
  const i16 level = easier_goal ? i16(game.difficulty + 1) : i16(0);
  if (game.stage == 1) {
    sys.set_view_mode(0, 1);
    game.deinit_ingame_data();
    main_menu.new_campaign_game(level);
  } else {
    // The save is looked up first: without one the running game stays.
    i32 entry = auto_save_name.empty() ? 0 : game_file_array.search_recno(auto_save_name.c_str());
    if (!entry) entry = game_file_array.search_recno(kAutoSave);
    if (!entry) return;
    if (!game_file_array.load_game(entry, level)) {
      err.message("%s", game_file_array.error_text());
      return;
    }
  }
  // Reached only when a new game was set up or a save was loaded; the returns above leave the flag
  // as it was.
  game.ingame_ready = 1;
}

void WinLosIn::quit_to_title() {
  // Comes first because close() tests game.stage, which is zeroed further down.
  close();
  game.deinit_ingame_data();
  game.new_game();
  sys.set_view_mode(kWinLosCityView, 1);
  city_view.reset_camera(true);
  // The title's world is no campaign's: no month end of it tests goals.
  game.campaign = 0;
  game.stage = 0;
  main_menu.load_bitmaps();
  main_menu.show();
}

void WinLosIn::next_scenario() {
  // The won stage is left: the next one (or the world after the last) runs.
  game.result = 0;
  // Saved while game.stage still names the finished scenario. A failed save is reported but does
  // not stop the move to the next one.
  if (result == 1 && !game_file_array.autosave()) err.message("%s", game_file_array.error_text());
  // An easier level chosen for one scenario does not carry over to the next.
  game.difficulty = 0;
  game.goal_points_base = game.eval_goal(5, true, 0);
  const Campaign* campaign = campaign_res.get_current();
  const i32 count = campaign ? campaign->scenario_count() : 0;
  // With ten scenarios, stage 9 moves on to 10, while stage 10 gives 11 and ends the campaign.
  // Without a campaign the count is 0, which leads to the same end.
  if (game.stage + 1 <= count) {
    game.stage = i16(game.stage + 1);
    game.setup_world();
  } else {
    // The campaign is over: the world goes on without goals, which would
    // otherwise win again at every month end.
    game.inc_sandbox2_counter();
    game.free_end_conds();
  }
  close();
}

bool WinLosIn::HandleInput(u8 already_handled) {
  if (menus::research_report_visible() || end_of_month_report.is_visible() || already_handled) return false;
  // While the choice is open the page's other buttons and the scroll bars get no input. Results -1
  // and 4 dismiss the choice and leave the page up.
  if (choice_popup.is_open()) {
    if (retry_button.detect()) {
      retry();
      close();
      return true;
    }
    if (easier_button.detect()) {
      easier();
      close();
      return true;
    }
    const i32 r = choice_popup.detect();
    if (r == -1 || r == 4) {
      choice_popup.clear_open_flag();
      return true;
    }
    return false;
  }
  if (restart_button.detect()) {
    if (has_easier_goal()) {
      choice_popup.open();
    } else {
      retry();
      close();
    }
    return true;
  }
  if (next_button.detect()) {
    next_scenario();
    return true;
  }
  if (quit_button.detect()) {
    quit_to_title();
    return true;
  }
  if (detect_scroll_bars()) return true;
  if (month_popup.is_open()) {
    // Result 1 closes the whole screen. Any other input is still reported as handled, so it does
    // not pass through the open pop-up.
    if (month_popup.detect() == 1) close();
    return true;
  }
  return false;
}

// A win offers next alone; a loss offers quit, and restart when restart_offered() allows it. With
// any other result no button is enabled or painted here.
void WinLosIn::paint_buttons(u8 layer) {
  if (result == 1) {
    for (Button2D* b : {&retry_button, &easier_button, &quit_button, &restart_button}) b->disable();
    next_button.enable();
    next_button.paint(7);
  } else if (result == -1) {
    if (restart_offered()) {
      restart_button.enable();
      restart_button.paint(layer);
    } else {
      restart_button.disable();
    }
    quit_button.enable();
    quit_button.paint(layer);
    next_button.disable();
  }
}

bool WinLosIn::Draw(u8 layer) {
  menus::take_texture(texture, "WINLOSIN");
  // Returning before the jingle leaves jingle_done at 0, so the sound waits until the covering
  // report is gone.
  if (menus::research_report_visible() || end_of_month_report.is_visible()) return false;
  if (!jingle_done) {
    sound_man.play_music(kCueReportStop);
    if (result == 1) sound_man.play_music(kCueWin);
    if (result == -1) sound_man.play_music(kCueLose);
    jingle_done = 1;
  }
  // Tested on each pass, so a game set running again behind the screen is paused once more.
  if (sys.speed != 0 && sys.view_mode == kWinLosCityView) sys.pause_game();
  if (mode == 1) panels_api().set_menu_bars_visible(false);
  city_view.close_interfaces(true, true, false);
  city_view.walk.arrival = 0;
  city_view.adventure_mode = 0;

  const i16 x0 = box_x(), y0 = box_y(), s = shift;
  // The layer bits split the work: 2 for the filled strips, 1 for bitmaps and frames, 4 for texts.
  if ((layer & 2) && mode == 1) {
    view_2d.put_quad(x1, y1, x2, i16(y1 + 23), kBlack);
    view_2d.put_quad(x1, i16(y2 - 39), x2, y2, kBlack);
  }
  if (layer & 1) {
    if (mode == 1) {
      view_2d.put_frame(x1, i16(y1 + 24), i16(x1 + 296), i16(y1 + 63), "topback", bitmap_set, kWhite);
      view_2d.put_frame(i16(x2 - 370), i16(y2 - 79), x2, i16(y2 - 40), "botback", bitmap_set, kWhite);
      view_2d.put_bitmap(i16((x1 + x2 - 520) / 2), i16(y0 + 306), "scoreLst", bitmap_set, kWhite);
      view_2d.put_frame(i16(x1 + 40), i16(y2 - 72), i16(x1 + 248), i16(y2 - 48), "scoreTo", bitmap_set, kWhite);
      view_2d.put_bitmap(i16(x1 + 3), i16(y1 + 24), "sc", bitmap_set, kWhite);
      i32 tens = 0, units = 0;
      split_digits(shown_scenario, &tens, &units);
      // The remainder keeps the index within the ten names: scenario 12 shows 1 and 2, and 120
      // would show 2 and 0.
      view_2d.put_bitmap(i16(x1 + 179), i16(y1 + 24), digit_names[tens % 10], bitmap_set, kWhite);
      view_2d.put_bitmap(i16(x1 + 202), i16(y1 + 24), digit_names[units % 10], bitmap_set, kWhite);
    } else {
      month_popup.paint(layer);
    }
    view_2d.put_frame(x0, i16(y0 - s), i16(x0 + kBoxWidth), i16(y0 + kBoxHeight - s), "midback", bitmap_set, kWhite);
    paint_goal_backdrop(layer);
  }
  if (layer & 4) {
    if (mode == 1) {
      font_verdana_12_bold.put(i16(x0 + 8), i16(y0 + 22), basic_winlos(1), kWhite);
      // Over the paused city, above its box: white, which an outlined face's
      // black needs its light border for.
      font_verdana_12_bold_outline.put(i16(x1 + 40), i16(y2 - 88), txt_basic.get_text("REPORT", 91), kWhite);
      font_verdana_12_bold.put_right(i16(x1 + 240), i16(y2 - 68), misc.format_int(i32(game.eval_goal(0, true, 1)), 1),
                                     kBlack);
      const i16 bx = i16((x1 + x2 - 520) / 2);
      if (result == 1) {
        font_verdana_10.put_centre(bx, i16(y0 + 306), i16(bx + 520), i16(y0 + 322), basic_winlos(9), kBlack);
        font_verdana_10_bold.put(i16(x2 - 330), i16(y2 - 68), basic_winlos(8), kBlack);
        font_verdana_10.put_right(i16(x2 - 50), i16(y2 - 68), basic_winlos(7), kBlack);
      } else if (result == -1) {
        font_verdana_10.put_centre(bx, i16(y0 + 306), i16(bx + 520), i16(y0 + 322), basic_winlos(2), kBlack);
        if (restart_offered()) font_verdana_10.put_right(i16(x2 - 250), i16(y2 - 66), basic_winlos(5), kBlack);
        font_verdana_10.put_right(i16(x2 - 50), i16(y2 - 66), basic_winlos(6), kBlack);
      }
    }
    paint_goal_texts();
  }
  paint_buttons(layer);
  return true;
}

// Handles the lost page only. Retry and easier are enabled just while the choice is open, matching
// HandleInput, which asks them only then.
void WinLosIn::paint_choice_popup(u8 layer) {
  if (result != -1) return;
  if (choice_popup.is_open()) {
    choice_popup.paint(layer);
    retry_button.enable();
    retry_button.paint(layer);
    easier_button.enable();
    easier_button.paint(layer);
  } else {
    retry_button.disable();
    easier_button.disable();
  }
}
