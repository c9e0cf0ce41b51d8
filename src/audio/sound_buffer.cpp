/*
 * Fills an OpenAL buffer from a WAV file, a WAV image in memory, an archive record or raw PCM. The
 * WAV paths all end in load_image(), which parses first and changes the buffer only once the image
 * is accepted. OpenAL copies the samples during the call, so the source bytes may be freed right
 * after it.
 */
#include "audio/sound_buffer.h"

#include <AL/al.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/wav_reader.h"
#include "core/res_lx.h"
#include "core/res_x.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"

namespace {

void log_refused(const char* what, const char* why) {
  char line[400];
  std::snprintf(line, sizeof line, "sound: %s refused: %s", what, why);
  plat::log_line(line);
}

// Hands the record's bytes to `use` while the archive is open.
template <class Archive, class Use>
bool with_record(const char* archive_path, const char* record, const char* what, Use use) {
  // The archive lives only as long as this call, so `use` has to finish with the bytes before it
  // returns.
  Archive archive;
  archive.open(archive_path, 0, 0);
  i32 n = archive.find(record);
  // Records count from 1; anything lower means the name was not found.
  const u8* data = n >= 1 ? archive.read(n) : nullptr;
  if (!data) {
    log_refused(what, "no such record");
    return false;
  }
  return use(data, archive.rec_size(n));
}

}  // namespace

bool SoundBuffer::load_image(const void* image, u32 image_size, const char* what) {
  WavImage wav;
  const char* why = nullptr;
  if (!read_wav(image, image_size, wav, &why)) {
    log_refused(what, why);
    return false;
  }
  alBufferData(name, ALenum(wav.format), wav.data, ALsizei(wav.size), ALsizei(wav.frequency));
  format = wav.format;
  size = wav.size;
  frequency = wav.frequency;
  loop = wav.loop;
  loaded = 1;
  return true;
}

bool SoundBuffer::load_wav_file(const char* path) {
  std::vector<u8> bytes;
  if (!path || !plat::read_whole_file(path, bytes)) {
    log_refused(path ? path : "(no file)", "cannot read it");
    return false;
  }
  if (!load_image(bytes.data(), u32(bytes.size()), path)) return false;
  // Set only after a successful load; a path longer than 260 characters is cut to fit.
  std::snprintf(file_name, sizeof file_name, "%s", path);
  return true;
}

bool SoundBuffer::load_wav_memory(const void* image, u32 image_size) {
  if (!load_image(image, image_size, "WAV image")) return false;
  // Clears the name a previous file load may have left.
  file_name[0] = 0;
  return true;
}

bool SoundBuffer::load_from_archive(const char* archive, const char* record, bool long_names) {
  if (!archive || !record) return false;
  char what[400];
  std::snprintf(what, sizeof what, "%s of %s", record, archive);
  auto use = [this, &what](const u8* data, u32 bytes) {
    if (!load_image(data, bytes, what)) return false;
    file_name[0] = 0;
    return true;
  };
  // The flag picks the archive class at run time, while `use` is shared by both.
  return long_names ? with_record<ResLx>(archive, record, what, use) : with_record<ResX>(archive, record, what, use);
}

void SoundBuffer::load_raw(const void* data, u32 data_size, i32 channels, u32 sample_rate, i32 bits) {
  // A result of 0 means an unsupported layout, and the earlier format then stays in use for the
  // upload below.
  if (u32 f = sample_format(channels, bits)) format = f;
  size = data_size;
  frequency = sample_rate;
  alBufferData(name, ALenum(format), data, ALsizei(data_size), ALsizei(sample_rate));
  file_name[0] = 0;
  loaded = 1;
}
