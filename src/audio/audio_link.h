#pragma once
// The audio subsystem as the shell asks for it: the device at the engine
// start and stop, the music player's start and its script at shutdown, the
// per-frame volumes and music cues and the stop on deactivation.
#include "app/seams/audio_seam.h"

class AudioLink final : public AudioSeam {
 public:
  int init() override;
  void deinit() override;
  void start_music(plat::Window* window, const char* search_folder) override;
  bool music_script_loaded() override;
  void destroy_music_script() override;
  void play_music(int cue) override;
  void stop_all_sounds(int only_owned, int with_voice) override;
  void set_music_volume(i16 percent) override;
  void set_effects_volume(i16 percent) override;
};
