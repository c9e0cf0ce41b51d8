// The keys that work everywhere after each drawn frame (full screen,
// screenshots, display switches, quick save and load), and screenshots.
#include <cstdio>

#include "app/interface_texts.h"
#include "app/key_translate.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/shell_hooks.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/err.h"
#include "core/misc.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/file_io.h"
#include "platform/gfx/d3dx9.h"

namespace {

constexpr u32 kAltFlags = 0xE208;   // Alt held, Ctrl not held, Shift and keypad free
constexpr u32 kCtrlFlags = 0xE204;  // Ctrl held, Alt not held
constexpr u32 kPrintScreen = 0xB7;
constexpr u32 kF11 = 0x5700;
constexpr u32 kEscape = 27;
constexpr const char* kScreenshotFolder = "Screenshot\\";
constexpr const char* kCaptureInterface = "capture_interface.sys";
// Said after a screenshot when the interface texts have no text for it.
constexpr const char* kScreenshotSaved = "Aktueller Bildschirminhalt wurde gespeichert in Datei ";
constexpr i32 kQuickSaveText = 13;  // of T_ZT.TXR

void call(void (*hook)()) {
  if (hook) hook();
}
bool ask(bool (*hook)()) { return hook && hook(); }

void invert(u8& b) { b = b == 0 ? 1 : 0; }

bool key_is(u16 wanted, u32 flags) {
  return mouse.key_code != 0 && translate_key(mouse.key_code, mouse.event_modifiers, wanted, flags) != 0;
}

const char* saves_error() {
  const char* text = shell_hooks.saves_error_text ? shell_hooks.saves_error_text() : nullptr;
  return text ? text : "";
}

}  // namespace

void Sys::process_keys() {
  ContestWalk* walk = shell_hooks.contest_walk ? shell_hooks.contest_walk() : nullptr;
  if (walk && walk->arrival && mouse_cursor.shape == 8) mouse_cursor.set_cursor(1);

  mouse.next_event();

  bool left_click = mouse.mouse_event && mouse.event_kind == input_kind::kLeftDown;
  if (ask(shell_hooks.video_open) && (left_click || mouse.key_char == kEscape) && !ask(shell_hooks.fade_fading_in) &&
      !ask(shell_hooks.fade_fading_out)) {
    video_skip = 1;
    mouse.show_cursor();
  }

  if (shell_hooks.popup_detect && shell_hooks.popup_detect()) return;
  if (ask(shell_hooks.popup_is_open)) return;

  if (key_is(13, kAltFlags)) {
    video_config.windowed = video_config.windowed == 0 ? 1 : 0;
    i32 mode = Sys3D::find_display_mode(video_config.width, video_config.height);
    if (mode >= 0) change_display_mode(video_config.windowed != 0 ? 1 : 0, mode, 1);
    video_config.save_as(VideoConfig::kFileName);
  }
  if (key_is('S', kAltFlags)) save_screenshot();
  if (mouse.key_code == kPrintScreen) save_screenshot();
  if (key_is('1', kCtrlFlags)) invert(kind_visible[40]), invert(kind_visible[41]);
  if (key_is('2', kCtrlFlags)) invert(kind_visible[48]), invert(kind_visible[49]);
  if (key_is('3', kCtrlFlags)) invert(kind_visible[38]), invert(kind_visible[39]);
  if (key_is('4', kCtrlFlags))
    for (int k = 28; k <= 37; ++k) invert(kind_visible[k]);
  for (int n = 1; n <= 3; ++n)
    if (key_is(u16('4' + n), kCtrlFlags) && shell_hooks.toggle_display_switch) shell_hooks.toggle_display_switch(n);

  if (view_mode == 3) call(shell_hooks.city_view_detect);
  if (view_mode == 4) call(shell_hooks.place_view_detect);

  if (ask(shell_hooks.tutorial_running) || ask(shell_hooks.text_box_focus)) return;

  if (mouse.key_char == kF11 && !(mouse.event_modifiers & key_mod::kShift)) invert(dev_city_switch);
  if (key_is('L', kCtrlFlags) && quick_load_allowed()) quick_load();
  if (key_is('S', kCtrlFlags) && quick_save_allowed()) quick_save();
  if (key_is('f', key_flags::kShift | key_flags::kAlt)) {
    ContestCheat contest{};
    if (shell_hooks.place_contest && shell_hooks.place_contest(contest) && contest.state == 3 && !contest.no_cheat &&
        contest.score_bonus)
      *contest.score_bonus = i16(*contest.score_bonus + 10);
  }
}

bool Sys::quick_load_allowed() {
  return !ask(shell_hooks.select_campaign_visible) && !ask(shell_hooks.sandbox_visible) &&
         !ask(shell_hooks.credits_visible) && !ask(shell_hooks.demo_screen_open) &&
         !ask(shell_hooks.game_suppress_switch) && !ask(shell_hooks.end_of_month_visible) &&
         !ask(shell_hooks.place_view_intro);
}

bool Sys::quick_save_allowed() {
  if (!ask(shell_hooks.pause_menu_can_save)) return false;
  if (ask(shell_hooks.main_menu_visible) || ask(shell_hooks.select_campaign_visible) ||
      ask(shell_hooks.tutorial_running) || ask(shell_hooks.sandbox_visible) || ask(shell_hooks.credits_visible) ||
      ask(shell_hooks.demo_screen_open) || ask(shell_hooks.game_suppress_switch) ||
      ask(shell_hooks.end_of_month_visible))
    return false;
  if (view_mode == 4) return false;
  if (view_mode == 3 && shell_hooks.dlg_sys_count && shell_hooks.dlg_sys_count() > 0) return false;
  return true;
}

void Sys::quick_load() {
  i32 entry = shell_hooks.saves_search ? shell_hooks.saves_search(kQuickSave) : 0;
  if (entry == 0) return;
  // A save that cannot be read is refused while the running game is still
  // whole; only a failure after the release below is fatal.
  if (shell_hooks.quick_load_check && !shell_hooks.quick_load_check(entry)) {
    err.message("%s", saves_error());
    return;
  }
  call(shell_hooks.begin_wait);
  if (shell_hooks.progress_begin) shell_hooks.progress_begin(2);
  for (int i = 0; i < 2; ++i)
    if (shell_hooks.progress_step) shell_hooks.progress_step("LoadGame");
  int cue = 1;
  if (ask(shell_hooks.main_menu_visible)) {
    call(shell_hooks.main_menu_hide);
    cue = 2;
  }
  if (shell_hooks.play_music) shell_hooks.play_music(cue);
  if (shell_hooks.stop_all_sounds) shell_hooks.stop_all_sounds(1, 1);
  set_view_mode(0, 0);
  call(shell_hooks.game_deinit_ingame_data);
  if (!shell_hooks.load_game || !shell_hooks.load_game(entry)) err.fatal("%s", saves_error());
  call(shell_hooks.set_game_loaded);
  call(shell_hooks.clear_title_start);
  call(shell_hooks.tutor_hide);
  call(shell_hooks.options_menu_close);
  call(shell_hooks.progress_finish);
  call(shell_hooks.end_wait);
}

void Sys::quick_save() {
  if (!shell_hooks.saves_search) return;
  i32 entry = shell_hooks.saves_search(kQuickSave);
  // Only an entry made here is taken away again on failure: the previous
  // quick save stays when this one cannot be written.
  bool made_here = false;
  if (entry == 0) {
    entry = shell_hooks.saves_add ? shell_hooks.saves_add(kQuickSave) : 0;
    if (entry == 0) return;
    made_here = true;
  }
  const char* description = txt_zt.loaded ? txt_zt.get_by_id(kQuickSaveText) : "";
  if (!shell_hooks.save_game || !shell_hooks.save_game(entry, description)) {
    err.message("%s", saves_error());
    if (made_here && shell_hooks.saves_remove) shell_hooks.saves_remove(entry);
    return;
  }
  if (!shell_hooks.save_picture || !shell_hooks.save_picture(entry, view_mode)) {
    if (made_here && shell_hooks.saves_remove) shell_hooks.saves_remove(entry);
  }
  call(shell_hooks.saves_scan);
  i32 found = shell_hooks.saves_search(kQuickSave);
  if (shell_hooks.options_menu_select_save) shell_hooks.options_menu_select_save(found);
}

void SysEn::save_screenshot() {
  if (!sys3d.initialised || sys3d.check_device() != 0) return;
  char name[64] = {};
  bool found = false;
  for (int n = 0; n <= 99 && !found; ++n) {
    std::snprintf(name, sizeof name, "%sKV%02d.BMP", kScreenshotFolder, n);
    if (!plat::dir_exists(kScreenshotFolder)) plat::create_directory(kScreenshotFolder);
    found = !plat::file_exists(name);
  }
  if (!found) return;

  if (!Misc::file_exists(kCaptureInterface)) {
    // The 3D view again, without the interface.
    if (sys.view_mode == 3 && ask(shell_hooks.city_view_3d_exists)) {
      if (!ask(shell_hooks.city_view_prepared)) call(shell_hooks.city_view_pre_render);
      call(shell_hooks.light_draw_sun_moon);
      if (ask(shell_hooks.city_view_3d_ready)) call(shell_hooks.city_view_3d_render);
    } else if (sys.view_mode == 4) {
      call(shell_hooks.place_view_render);
    }
  }
  if (FAILED(D3DXSaveSurfaceToFileA(name, D3DXIFF_BMP, back_buffer.surface, nullptr, nullptr))) return;

  char text[300];
  std::snprintf(text, sizeof text, "%s%s.", kScreenshotSaved, name);
  msg_box.show(text);
}
