/*
 * Passes the shell's audio requests on to the global device, music player, sound manager and
 * sample store, and writes the addresses of these functions into shell_hooks. Calls through that
 * table arrive here only once install_audio_hooks() has run.
 */
#include "audio/audio_shell.h"

#include "app/shell_hooks.h"
#include "audio/direct_music_player.h"
#include "audio/sound_3d.h"
#include "audio/sound_man.h"
#include "audio/sound_res.h"

namespace audio_shell {

// The result of init() is dropped, so callers of this entry are not told whether it succeeded.
void sound_init() { sound_3d.init(); }
void sound_deinit() { sound_3d.deinit(); }
void music_start(plat::Window* window, const char* folder) { start_music_player(window, folder); }
bool music_script_loaded() { return music_script != nullptr; }
void music_script_destroy() { destroy_music_script(); }
// The cue is narrowed to a signed byte: -128 to 127 pass unchanged, while 200 would arrive as -56.
void play_music(int cue) { sound_man.play_music(i8(cue)); }
void stop_all_sounds(int only_owned, int with_voice) { sound_man.stop_all(only_owned != 0, with_voice != 0); }
void set_music_volume(i16 percent) { sound_man.set_music_volume(percent); }
void set_effects_volume(i16 percent) { sound_man.set_effects_volume(percent); }
void sound_res_upkeep() { sound_res.process(); }

}  // namespace audio_shell

void install_audio_hooks() {
  shell_hooks.sound_init = audio_shell::sound_init;
  shell_hooks.sound_deinit = audio_shell::sound_deinit;
  shell_hooks.music_start = audio_shell::music_start;
  shell_hooks.music_script_loaded = audio_shell::music_script_loaded;
  shell_hooks.music_script_destroy = audio_shell::music_script_destroy;
  shell_hooks.play_music = audio_shell::play_music;
  shell_hooks.stop_all_sounds = audio_shell::stop_all_sounds;
  shell_hooks.set_music_volume = audio_shell::set_music_volume;
  shell_hooks.set_effects_volume = audio_shell::set_effects_volume;
  shell_hooks.upkeep[upkeep_step::sound_res] = audio_shell::sound_res_upkeep;
}
