#pragma once
// What the movie stream asks of the sound device: buffers for
// its sound samples and the streaming source that plays them. Sources and
// buffers are the sound subsystem's own objects, handed through unopened.
#include "platform/types.h"

class SoundSource;
class SoundBuffer;

class MovieSoundSeam {
 public:
  virtual ~MovieSoundSeam() = default;
  // A new buffer of the sound device; null when the device is closed.
  virtual SoundBuffer* new_buffer() = 0;
  // PCM bytes of 1 or 2 channels and 8 or 16 bits.
  virtual void set_data(SoundBuffer* buffer, const void* data, u32 bytes, u16 channels, u32 rate, u16 bits) = 0;
  // The buffer goes once no source holds it any more.
  virtual void set_auto_release(SoundBuffer* buffer, u8 on) = 0;
  virtual void queue(SoundSource* source, SoundBuffer* buffer) = 0;
  // Takes back up to `count` played buffers.
  virtual void unqueue(SoundSource* source, i32 count) = 0;
  virtual void play(SoundSource* source) = 0;
  virtual void stop(SoundSource* source) = 0;
  virtual void set_looping(SoundSource* source, u8 on) = 0;
  virtual i32 processed_count(SoundSource* source) = 0;
  // 1 initial, 2 playing, 3 paused, 4 stopped, 0 otherwise.
  virtual i32 state(SoundSource* source) = 0;
};

MovieSoundSeam& movie_sound_seam();
void install_movie_sound_seam(MovieSoundSeam& seam);
