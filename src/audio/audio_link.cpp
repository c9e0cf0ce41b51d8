/*
 * Forwards the shell's audio calls to the global sound device, sound manager and music player,
 * holding no state of its own.
 */
#include "audio/audio_link.h"

#include "audio/direct_music_player.h"
#include "audio/sound_3d.h"
#include "audio/sound_man.h"

int AudioLink::init() { return sound_3d.init(); }
void AudioLink::deinit() { sound_3d.deinit(); }
void AudioLink::start_music(plat::Window* window, const char* search_folder) {
  start_music_player(window, search_folder);
}
bool AudioLink::music_script_loaded() { return music_script != nullptr; }
// The leading :: selects the free function; without it this method would call itself endlessly.
void AudioLink::destroy_music_script() { ::destroy_music_script(); }
void AudioLink::play_music(int cue) { sound_man.play_music(i8(cue)); }
void AudioLink::stop_all_sounds(int only_owned, int with_voice) {
  sound_man.stop_all(only_owned != 0, with_voice != 0);
}
void AudioLink::set_music_volume(i16 percent) { sound_man.set_music_volume(percent); }
void AudioLink::set_effects_volume(i16 percent) { sound_man.set_effects_volume(percent); }
