// Seams whose subsystem exists have no Null… default in the program: the
// program's wiring installs the real one. Test programs start with silent
// stand-ins instead, so that a test that does not care about a subsystem
// does not need it; tests that do care swap in recording or real ones.
#include "support/recording_seams.h"

namespace kvtest {

void install_silent_seams() {
  static SilentAudioSeam audio;
  install_audio_seam(audio);
  static SilentUiSeam ui;
  install_ui_seam(ui);
  static SilentMovieSoundSeam movie_sound;
  install_movie_sound_seam(movie_sound);
  static SilentGameSeam game;
  install_game_seam(game);
  static SilentUiSoundSeam ui_sound;
  install_ui_sound_seam(ui_sound);
  static SilentSceneClockSeam scene_clock;
  install_scene_clock_seam(scene_clock);
  static SilentFlare2dSeam flare_2d;
  install_flare_2d_seam(flare_2d);
}

}  // namespace kvtest
