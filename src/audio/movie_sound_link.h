#pragma once
// The sound device as the movie stream asks for it: buffers of the device's
// pool and the operations of the streaming source.
#include "scene/seams/movie_sound_seam.h"

class MovieSoundLink final : public MovieSoundSeam {
 public:
  SoundBuffer* new_buffer() override;
  void set_data(SoundBuffer* buffer, const void* data, u32 bytes, u16 channels, u32 rate, u16 bits) override;
  void set_auto_release(SoundBuffer* buffer, u8 on) override;
  void queue(SoundSource* source, SoundBuffer* buffer) override;
  void unqueue(SoundSource* source, i32 count) override;
  void play(SoundSource* source) override;
  void stop(SoundSource* source) override;
  void set_looping(SoundSource* source, u8 on) override;
  i32 processed_count(SoundSource* source) override;
  i32 state(SoundSource* source) override;
};

extern MovieSoundLink movie_sound_link;
