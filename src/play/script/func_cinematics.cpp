// The FUNC commands of story scenes: the cinematics overlay (bars, dialogue
// line, caption, paragraph and fades), animations loaded ahead, the screen
// size, music cues, the script's sound and a full-screen movie.
#include "app/mouse.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/animation_res.h"
#include "play/panels/bars/screen_fade.h"
#include "play/panels/menus/credits.h"
#include "play/panels/menus/main_menu.h"
#include "play/script/es_state.h"
#include "play/script/story_commands.h"
#include "scene/video_stream.h"
#include "view/place_view.h"
#include "view/screen_overlay.h"

namespace {

constexpr i8 kCinematicsPlaceView = 4;

// Looks the animation up, loading its definition when it is not yet.
void find_animation(const char* name) {
  i32 record = 0, clip = 0;
  animation_res.find_anim(name, record, clip, true);
}

}  // namespace

void func_open_cinematics(ESFuncState&, const ScriptOwner&) { cinematics_panel.open(); }

void func_close_cinematics(ESFuncState&, const ScriptOwner&) {
  cinematics_panel.close();
  // The last scene of a story rolls the credits.
  if (sys.view_mode == kCinematicsPlaceView && (place_view.is_ending() || place_view.is_epilogue())) {
    main_menu.hide();
    credits_screen.open();
  }
}

void func_set_cinematics_dialog(ESFuncState& call, const ScriptOwner&) {
  cinematics_panel.set_dialog(story_dialog_text(call.arg_str(1)).c_str());
}

void func_unset_cinematics_dialog(ESFuncState&, const ScriptOwner&) { cinematics_panel.clear_dialog(); }

void func_set_cinematics_background_fade(ESFuncState& call, const ScriptOwner&) {
  cinematics_panel.set_background_fade(i8(call.arg_int(1)), call.arg_int(2), call.arg_int(3));
}

void func_set_cinematics_text_fade(ESFuncState& call, const ScriptOwner&) {
  cinematics_panel.set_text_fade(i8(call.arg_int(1)), call.arg_int(2), call.arg_int(3));
}

void func_set_cinematics_text_texture_name(ESFuncState& call, const ScriptOwner&) {
  cinematics_panel.set_text_texture_name(call.arg_str(1));
}

void func_set_cinematics_text_paragraph_text(ESFuncState& call, const ScriptOwner&) {
  cinematics_panel.set_paragraph_text(story_dialog_text(call.arg_str(1)).c_str(), i16(call.arg_int(2)));
}

void func_set_cinematics_display_black_bars_flag(ESFuncState& call, const ScriptOwner&) {
  cinematics_panel.set_black_bars(u8(call.arg_int(1)) ? 1 : 0);
}

void func_load_animation(ESFuncState& call, const ScriptOwner&) { find_animation(call.arg_str(1)); }

// Releases nothing: other scenes and people may share the definition.
void func_unload_animation(ESFuncState& call, const ScriptOwner&) { find_animation(call.arg_str(1)); }

void func_get_screen_width(ESFuncState& call, const ScriptOwner&) { call.set_int(screen_layout.width); }

void func_get_screen_height(ESFuncState& call, const ScriptOwner&) { call.set_int(screen_layout.height); }

void func_play_music(ESFuncState& call, const ScriptOwner&) { sound_man.play_music(i8(u8(call.arg_int(1)))); }

void func_play_sound(ESFuncState& call, const ScriptOwner&) {
  // The archive is a game path: it stays in the data folder, and one that
  // is missing plays nothing (opening it would end the game).
  const char* archive = call.arg_str(1);
  const char* sample = call.arg_str(2);
  if (!ESScriptIncludeState::safe_name(archive) || !*sample || !Misc::file_exists(archive)) return;
  sound_man.play_voice(archive, sample, call.arg_int(3) != 0);
}

void func_stop_sound(ESFuncState&, const ScriptOwner&) { sound_man.stop_voice(); }

void func_is_sound_playing(ESFuncState& call, const ScriptOwner&) {
  call.set_int(sound_man.is_voice_playing() ? 1 : 0);
}

std::string func_movie_path(const char* name) {
  if (!ESScriptIncludeState::safe_name(name)) return {};
  return std::string("MOVIE\\") + name;
}

void func_play_movie(ESFuncState& call, const ScriptOwner&) {
  const std::string path = func_movie_path(call.arg_str(1));
  if (path.empty()) return;
  video_stream.close();
  // A movie that does not open is the stream's to report; the scene goes
  // on with the cursor and the sounds it has (the movie's end gives back
  // only what a movie took).
  video_stream.open(path.c_str(), &sound_man.spare_source_2);
  if (!video_stream.is_open()) return;
  mouse.hide_cursor();
  sound_man.stop_all(true, true);
  screen_fade.set_fade_in_time(5);
  screen_fade.start_fade_in();
}
