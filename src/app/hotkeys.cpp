// The keys that work everywhere after each drawn frame (full screen,
// screenshots, display switches, quick save and load), and screenshots.
#include <cstdio>

#include "app/interface_texts.h"
#include "app/key_translate.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/seams/audio_seam.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "app/seams/place_view_seam.h"
#include "app/seams/save_seam.h"
#include "app/seams/scene_seam.h"
#include "app/seams/script_seam.h"
#include "app/seams/ui_seam.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/view_focus.h"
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

void invert(u8& b) { b = b == 0 ? 1 : 0; }

// A key code of 0 means there is no key to match, so translate_key is not asked.
bool key_is(u16 wanted, u32 flags) {
  return mouse.key_code != 0 && translate_key(mouse.key_code, mouse.event_modifiers, wanted, flags) != 0;
}

// Turns a null text into an empty one, since the callers print it with %s.
const char* saves_error() {
  const char* text = save_seam().error_text();
  return text ? text : "";
}

}  // namespace

// Takes one mouse or key event and offers it to the handlers in turn. Each early return shields
// those below: an open popup blocks every hotkey, while a running tutorial or a focused text box
// blocks only the later ones.
void Sys::process_keys() {
  ContestWalk* walk = city_view_seam().contest_walk();
  if (walk && walk->arrival && mouse_cursor.shape == 8) mouse_cursor.set_cursor(1);

  mouse.next_event();

  bool left_click = mouse.mouse_event && mouse.event_kind == input_kind::kLeftDown;
  // A click or Escape skips the video only when no fade is running; during a fade the event goes
  // on to the checks below.
  if (scene_seam().video_open() && (left_click || mouse.key_char == kEscape) && !panel_seam().fading_in() &&
      !panel_seam().fading_out()) {
    video_skip = 1;
    mouse.show_cursor();
  }

  if (ui_seam().popup_detect()) return;
  if (ui_seam().popup_open()) return;

  if (key_is(13, kAltFlags)) {
    // Flipped before the mode is looked up. If no display mode matches the configured size,
    // nothing changes on screen, but the new choice is still saved.
    video_config.windowed = video_config.windowed == 0 ? 1 : 0;
    i32 mode = Sys3D::find_display_mode(video_config.width, video_config.height);
    if (mode >= 0) change_display_mode(video_config.windowed != 0 ? 1 : 0, mode, 1);
    video_config.save_as(VideoConfig::kFileName);
  }
  if (key_is('S', kAltFlags)) save_screenshot();
  if (mouse.key_code == kPrintScreen) save_screenshot();
  // Each pair is inverted entry by entry, so two entries that differ stay different after the key.
  if (key_is('1', kCtrlFlags)) invert(kind_visible[40]), invert(kind_visible[41]);
  if (key_is('2', kCtrlFlags)) invert(kind_visible[48]), invert(kind_visible[49]);
  if (key_is('3', kCtrlFlags)) invert(kind_visible[38]), invert(kind_visible[39]);
  if (key_is('4', kCtrlFlags))
    for (int k = 28; k <= 37; ++k) invert(kind_visible[k]);
  // Maps Ctrl+5, Ctrl+6 and Ctrl+7 to display switches 1, 2 and 3.
  for (int n = 1; n <= 3; ++n)
    if (key_is(u16('4' + n), kCtrlFlags)) scene_seam().toggle_display_switch(n);

  if (view_mode == 3) city_view_seam().detect();
  if (view_mode == 4) place_view_seam().detect();

  // Keeps typed letters and tutorial input from reaching the quick save, quick load and other keys
  // below, after the view has had its turn.
  if (script_seam().tutorial_running() || ui_seam().text_box_focus()) return;

  if (mouse.key_char == kF11 && !(mouse.event_modifiers & key_mod::kShift)) invert(dev_city_switch);
  if (key_is('L', kCtrlFlags) && quick_load_allowed()) quick_load();
  if (key_is('S', kCtrlFlags) && quick_save_allowed()) quick_save();
  if (key_is('f', key_flags::kShift | key_flags::kAlt)) {
    // Starts zeroed. The 10 points are added only when the place view reports a contest in state
    // 3, cheating is not barred and there is a bonus to write to.
    ContestCheat contest{};
    if (place_view_seam().contest(contest) && contest.state == 3 && !contest.no_cheat && contest.score_bonus)
      *contest.score_bonus = i16(*contest.score_bonus + 10);
  }
}

// Unlike quick saving, loading is allowed from the main menu and during a tutorial, as it replaces
// the running game anyway.
bool Sys::quick_load_allowed() {
  PanelSeam& panels = panel_seam();
  return !panels.visible(panel_step::select_campaign_panel) && !panels.visible(panel_step::sand_box_panel) &&
         !panels.visible(panel_step::credits_screen) && !game_seam().demo_screen_open() &&
         !game_seam().suppress_switch() && !panels.visible(panel_step::end_of_month_report) &&
         !place_view_seam().intro();
}

bool Sys::quick_save_allowed() {
  PanelSeam& panels = panel_seam();
  if (!panels.pause_menu_can_save()) return false;
  if (panels.visible(panel_step::main_menu) || panels.visible(panel_step::select_campaign_panel) ||
      script_seam().tutorial_running() || panels.visible(panel_step::sand_box_panel) ||
      panels.visible(panel_step::credits_screen) || game_seam().demo_screen_open() || game_seam().suppress_switch() ||
      panels.visible(panel_step::end_of_month_report))
    return false;
  // View mode 4 never allows a quick save, and view mode 3 only while no dialog is open.
  if (view_mode == 4) return false;
  if (view_mode == 3 && ui_seam().dialog_count() > 0) return false;
  return true;
}

// Everything that can be checked beforehand is checked before the wait state, the music or the
// running game is touched. From begin_wait on, success and failure both pass through
// finish_progress and end_wait, so neither is left open.
void Sys::quick_load() {
  SaveSeam& saves = save_seam();
  PanelSeam& panels = panel_seam();
  i32 entry = saves.find(kQuickSave);
  // Entry 0 means not found. When there is no quick save at all, the key does nothing and shows no
  // message.
  if (entry == 0) {
    // Left out of the list as unreadable: refused as a load of it would be.
    if (saves.check_unlisted(kQuickSave)) err.message("%s", saves_error());
    return;
  }
  // A save that cannot be read is refused while the running game is whole.
  if (!saves.check_quick_load(entry)) {
    err.message("%s", saves_error());
    return;
  }
  game_seam().begin_wait();
  panels.begin_progress(2);
  for (int i = 0; i < 2; ++i) panels.step_progress("LoadGame");
  // Cue 1 is for loading from within a game, cue 2 for loading from the main menu, which has to be
  // hidden first.
  int cue = 1;
  if (panels.visible(panel_step::main_menu)) {
    panels.hide(panel_step::main_menu);
    cue = 2;
  }
  audio_seam().play_music(cue);
  audio_seam().stop_all_sounds(1, 1);
  // The load releases the running game itself and puts it back when the
  // save does not read.
  const bool loaded = saves.load_game(entry);
  // The title, tutor and options states change only after a successful load; after a failed one
  // they stay as they were.
  if (loaded) {
    game_seam().set_game_loaded();
    panels.clear_title_start();
    panels.hide_tutor();
    panels.close_options_menu();
  }
  panels.finish_progress();
  game_seam().end_wait();
  if (!loaded) err.message("%s", saves_error());
}

// Reuses the existing quick save entry if there is one, so repeated saves overwrite a single slot.
void Sys::quick_save() {
  SaveSeam& saves = save_seam();
  i32 entry = saves.find(kQuickSave);
  // Only an entry made here is taken away again on failure: the previous
  // quick save stays when this one cannot be written.
  bool made_here = false;
  if (entry == 0) {
    entry = saves.add(kQuickSave);
    if (entry == 0) return;
    made_here = true;
  }
  // The save still works with an empty description when the text table is not loaded.
  const char* description = txt_zt.loaded ? txt_zt.get_by_id(kQuickSaveText) : "";
  if (!saves.save_game(entry, description)) {
    err.message("%s", saves_error());
    if (made_here) saves.remove(entry);
    return;
  }
  // A save whose picture fails stays, listed without one.
  saves.save_picture(entry, view_mode);
  saves.scan();
  // Looked up again instead of reusing entry, because the scan may have renumbered the list.
  i32 found = saves.find(kQuickSave);
  panel_seam().select_save_in_options(found);
}

// Does nothing unless the device is initialised and reports itself ready, since both the redraw
// and the back buffer depend on it.
void SysEn::save_screenshot() {
  if (!sys3d.initialised || sys3d.check_device() != 0) return;
  char name[64] = {};
  bool found = false;
  // Takes the first free number: with KV00 and KV01 present it picks KV02. Once all 100 names are
  // taken, no picture is made and no message appears.
  for (int n = 0; n <= 99 && !found; ++n) {
    std::snprintf(name, sizeof name, "%sKV%02d.BMP", kScreenshotFolder, n);
    if (!plat::dir_exists(kScreenshotFolder)) plat::create_directory(kScreenshotFolder);
    found = !plat::file_exists(name);
  }
  if (!found) return;

  // The presence of this file leaves the back buffer as it is, interface included. Otherwise the
  // view is drawn over it first.
  if (!Misc::file_exists(kCaptureInterface)) {
    // The 3D view again, without the interface.
    CityViewSeam& city = city_view_seam();
    if (sys.view_mode == 3 && view_focus().city_3d_view) {
      // Preparation is skipped when the frame already has it, and the 3D view is drawn only if it
      // is ready after that.
      if (!city.frame_prepared()) city.pre_render();
      city.draw_sun_and_moon();
      if (city.view_3d_ready()) city.render_3d();
    } else if (sys.view_mode == 4) {
      place_view_seam().render();
    }
  }
  // A failed write returns before the message, so the player is told of a file only when it was
  // saved.
  if (FAILED(D3DXSaveSurfaceToFileA(name, D3DXIFF_BMP, back_buffer.surface, nullptr, nullptr))) return;

  char text[300];
  std::snprintf(text, sizeof text, "%s%s.", kScreenshotSaved, name);
  msg_box.show(text);
}
