// Sound slots: short sounds played whole from one buffer each.
#include <algorithm>
#include <vector>

#include "audio/audio_device.h"
#include "audio/sound_3d.h"
#include "audio/wave_header.h"
#include "core/misc.h"

i32 AudioDevice::play_sound(const char* name, i32 volume, i32 pan) {
  if (!sound_ok || !effects_enabled || !name) return 0;
  u32 size = 0;
  // The file comes back positioned at the record, and play_sound_data takes its starting offset
  // from that position.
  File* file = wave_archive_.seek_name(name, &size);
  return file ? play_sound_data(nullptr, 0, file, size, volume, pan) : 0;
}

i32 AudioDevice::play_sound_rec(i16 rec, i32 volume, i32 pan) {
  if (!sound_ok || !effects_enabled) return 0;
  u32 size = 0;
  File* file = wave_archive_.seek_rec(rec, &size);
  return file ? play_sound_data(nullptr, 0, file, size, volume, pan) : 0;
}

i32 AudioDevice::play_sound_image(const void* image, u32 image_size, i32 volume, i32 pan) {
  if (!sound_ok || !effects_enabled || !image) return 0;
  return play_sound_data(static_cast<const u8*>(image), image_size, nullptr, 0, volume, pan);
}

// From a memory image, or from `file` positioned at a record of
// `record_size` bytes. Reads never leave the image or the record.
i32 AudioDevice::play_sound_data(const u8* image, u32 image_size, File* file, u32 record_size, i32 volume, i32 pan) {
  const u32 total = file ? record_size : image_size;
  // A record shorter than a full header is read only to its own end, and read_wave_header is told
  // both sizes.
  const u32 head_size = std::min(total, kWaveHeaderBytes);
  const u8* head = image;
  i32 record_start = 0;
  if (file) {
    record_start = file->tell();
    head = grow_work(kWaveHeaderBytes);
    if (!file->read(work_buffer_, head_size)) return 0;
  }
  WaveHeader h;
  // The header is checked before a slot is chosen, so a bad wave releases nothing.
  if (!read_wave_header(head, head_size, total, h)) return 0;

  const u32 now = Misc::get_time();
  const int at = choose_sound_slot(now);
  if (at < 0) return 0;
  SoundSlot& s = sounds_[at];
  // The chosen slot may still hold a finished sound, whose source and buffer go back to the pools
  // before new ones are requested.
  release_sound(s);
  s.source = sound_3d.new_source();
  s.buffer = sound_3d.new_buffer();
  s.start = now;
  s.length = 0;
  // One request can succeed while the other fails; release_sound gives back whichever half exists.
  if (!s.source || !s.buffer) {
    release_sound(s);
    return 0;
  }

  const u8* data = image ? image + h.data_offset : nullptr;
  // Declared outside the block so that the samples are still alive when load_raw reads them.
  std::vector<u8> samples;
  if (file) {
    samples.resize(h.data_size);
    // data_offset counts from the start of the record: a record at 5000 with offset 44 is read
    // from 5044.
    if (file->seek(record_start + i32(h.data_offset), 0) < 0 || !file->read(samples.data(), h.data_size)) {
      release_sound(s);
      return 0;
    }
    data = samples.data();
  }
  s.buffer->load_raw(data, h.data_size, h.channels, h.rate, h.bits);
  s.source->queue(s.buffer);
  s.volume = volume;
  s.pan = pan;
  // Gain and position are set before play, so the first samples are already heard as asked.
  place_source(s.source, h.channels, volume, pan);
  s.source->play();

  // The clock is read again because loading took time, and the expected play time counts from
  // here.
  s.start = Misc::get_time();
  s.length = wave_play_ms(h);
  s.id = next_id(next_sound_id);
  return s.id;
}

// The first slot that is empty, or whose expected play time is over and
// whose source has stopped; -1 when every slot is busy.
int AudioDevice::choose_sound_slot(u32 now) {
  for (int i = 0; i < kSoundSlots; ++i) {
    const SoundSlot& s = sounds_[i];
    if (!s.source) return i;
    // The unsigned difference survives a wrap of the clock: start 0xFFFFFF00 and now 0x100 give
    // 512 ms. Both tests must pass, so a source that runs past its expected time keeps its slot.
    if (s.length < now - s.start && s.source->get_state() != SoundSource::kPlaying) return i;
  }
  return -1;
}

// Also works on an empty or half-filled slot. The source goes first because OpenAL refuses to
// delete a buffer that is still attached to one.
void AudioDevice::release_sound(SoundSlot& s) {
  if (s.source) sound_3d.release_source(s.source);
  if (s.buffer) sound_3d.release_buffer(s.buffer);
  s.source = nullptr;
  s.buffer = nullptr;
  s.id = 0;
  s.length = 0;
}

i32 AudioDevice::free_sound_slots() {
  const u32 now = Misc::get_time();
  i32 empty = 0;
  for (SoundSlot& s : sounds_) {
    if (s.source && s.length < now - s.start && s.source->get_state() != SoundSource::kPlaying) release_sound(s);
    if (!s.source) ++empty;
  }
  return empty;
}

int AudioDevice::stop_sound(i32 id) {
  for (SoundSlot& s : sounds_) {
    // Empty slots have id 0, so the source test keeps an id of 0 from matching them.
    if (s.source && s.id == id) {
      release_sound(s);
      return 1;
    }
  }
  return 0;
}

int AudioDevice::sound_playing(i32 id) const {
  for (const SoundSlot& s : sounds_)
    if (s.source && s.id == id) return s.source->get_state() == SoundSource::kPlaying ? 1 : 0;
  return 0;
}

int AudioDevice::any_sound_playing() {
  if (!sound_ok || !effects_enabled) return 0;
  int any = 0;
  for (SoundSlot& s : sounds_) {
    if (!s.source) continue;
    // Unlike free_sound_slots, this ignores the expected play time and frees a slot as soon as its
    // source is not playing. The loop does not stop at the first playing sound, so every finished
    // slot is released.
    if (s.source->get_state() != SoundSource::kPlaying)
      release_sound(s);
    else
      any = 1;
  }
  return any;
}
