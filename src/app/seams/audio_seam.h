#pragma once
// What the shell asks of sound and music.
#include "platform/types.h"

namespace plat {
struct Window;
}

class AudioSeam {
 public:
  virtual ~AudioSeam() = default;
  // 0 to go on; otherwise the exit code the start is to end with.
  virtual int init() = 0;
  virtual void deinit() = 0;
  // The music player for the window with the values 128 and 1, its
  // performance, the search folder, "audiopath1.aud" and "script1.spt".
  virtual void start_music(plat::Window* window, const char* search_folder) = 0;
  virtual bool music_script_loaded() = 0;
  virtual void destroy_music_script() = 0;
  virtual void play_music(int cue) = 0;
  virtual void stop_all_sounds(int a, int b) = 0;
  virtual void set_music_volume(i16 volume) = 0;
  virtual void set_effects_volume(i16 volume) = 0;
};

AudioSeam& audio_seam();
void install_audio_seam(AudioSeam& seam);
