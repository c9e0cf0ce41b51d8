#pragma once
// What the application shell asks of the audio subsystem, one call per
// step: the device at the engine start and stop, the music player's start
// and its script at shutdown, the per-frame volumes and music cues, the
// stop on deactivation and the sample sweep of the upkeep.
#include "platform/types.h"

namespace plat {
struct Window;
}

namespace audio_shell {
void sound_init();
void sound_deinit();
void music_start(plat::Window* window, const char* folder);
bool music_script_loaded();
void music_script_destroy();
void play_music(int cue);
void stop_all_sounds(int only_owned, int with_voice);
void set_music_volume(i16 percent);
void set_effects_volume(i16 percent);
void sound_res_upkeep();
}  // namespace audio_shell

// Fills the shell's audio entries with the calls above.
void install_audio_hooks();
