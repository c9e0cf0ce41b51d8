#pragma once
// One OpenAL buffer holding one PCM sample, owned by the device's buffer
// pool (Sound3D::new_buffer / release_buffer). The fields cache what was
// last handed to OpenAL.
#include "platform/types.h"

class SoundBuffer {
 public:
  static constexpr int kFileNameSize = 261;

  SoundBuffer() = default;
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // The WAV loads hand the samples to OpenAL and set `loaded`. A file or
  // image the reader refuses leaves the buffer as it was (silent when it
  // never had data) and logs one line naming it; the result says which.
  bool load_wav_file(const char* path);
  bool load_wav_memory(const void* image, u32 image_size);
  // A record of a ResLx archive (long names) or a ResX archive. A missing
  // archive is fatal; a missing record leaves the buffer without data.
  bool load_from_archive(const char* archive, const char* record, bool long_names);
  // Raw PCM. Channels and bits other than 1 or 2 and 8 or 16 leave the
  // format field as it was.
  void load_raw(const void* data, u32 data_size, i32 channels, u32 sample_rate, i32 bits);
  // The pool takes the buffer back once no source has it queued.
  void set_release_when_unused(u8 on) { release_when_unused = on; }

  u32 name = 0;         // OpenAL buffer name
  i16 queue_count = 0;  // sources this buffer is queued on
  u8 loaded = 0;
  char file_name[kFileNameSize] = {};  // empty when loaded from memory
  u32 format = 0;
  u32 size = 0;
  u32 frequency = 0;
  u8 loop = 0;  // as the WAV file says; kept, not used
  u8 release_when_unused = 0;

 private:
  bool load_image(const void* image, u32 image_size, const char* what);
};
