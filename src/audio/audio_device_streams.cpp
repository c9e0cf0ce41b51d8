// Streams: a wave file played from disk through one source with four
// queued buffers of one block each. update() reads the next block into each
// buffer OpenAL has finished and queues it again. A one-shot stream ends
// with the file's last sample; a looping stream restarts at its loop start
// and never ends.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/audio_device.h"
#include "audio/sound_3d.h"
#include "audio/wave_header.h"
#include "core/err.h"
#include "core/misc.h"

namespace {

// A one-shot stream's block size: the k from 3,584 to 4,096 (steps of 32)
// that leaves the smallest part of the data over four blocks.
u32 stream_block_size(u32 data_size) {
  u32 best = AudioDevice::kLoopBlock;
  u32 best_rest = data_size % (AudioDevice::kBlocks * best);
  for (u32 k = AudioDevice::kMinBlock; k <= AudioDevice::kLoopBlock; k += AudioDevice::kBlockStep) {
    const u32 rest = data_size % (AudioDevice::kBlocks * k);
    if (rest < best_rest) best = k, best_rest = rest;
  }
  return best;
}

// Busy: the source plays, or it ran dry before the file's end and update()
// will start it again.
bool stream_busy(const AudioDevice::StreamSlot& s) {
  return s.source && (s.source->get_state() == SoundSource::kPlaying || !s.ended);
}

// Opens `path`, reads its wave header and seeks to the first sample. A
// file that cannot be opened is reported in a message box.
bool open_wave_file(plat::FileHandle& file, const char* path, WaveHeader& h, u8* head) {
  if (!path || !file.open(path, plat::OpenMode::read)) {
    char text[400];
    std::snprintf(text, sizeof text, AudioDevice::kCannotOpen, path ? path : "");
    msg_box.show(text);
    return false;
  }
  const i64 size = file.size();
  const i64 got = file.read(head, kWaveHeaderBytes);
  if (size < 0 || got < 0 || !read_wave_header(head, u32(got), u64(size), h)) return false;
  return file.seek(h.data_offset, plat::seek_begin) == i64(h.data_offset);
}

}  // namespace

// ---------------------------------------------------------------- starting

bool AudioDevice::start_stream(StreamSlot& s, const WaveHeader& h, u32 block_size, i32 volume, i32 pan) {
  s.source = sound_3d.new_source();
  for (SoundBuffer*& b : s.blocks) b = sound_3d.new_buffer();
  if (!s.source || std::find(std::begin(s.blocks), std::end(s.blocks), nullptr) != std::end(s.blocks)) {
    release_stream(s);
    return false;
  }
  s.position = h.data_offset;
  s.data_end = h.data_offset + h.data_size;
  s.rate = h.rate;
  s.channels = h.channels;
  s.bits = h.bits;
  s.next_block = 0;
  s.block_size = i16(block_size);
  s.ended = 0;
  s.volume = volume;
  s.pan = pan;
  s.fade_rate = 0;
  s.fade_time = 0;

  const u32 whole = kBlocks * block_size;
  u8* work = grow_work(whole);
  u32 got = read_stream(s, work, whole);
  if (!s.looping && got < whole) {
    // Short data: the rest is silence and the stream plays once.
    std::memset(work + got, 0, whole - got);
    got = whole;
  }
  const u32 frame = u32(h.channels) * h.bits / 8;
  for (int i = 0; i < kBlocks; ++i) {
    u32 part = std::min(block_size, got - std::min(got, u32(i) * block_size));
    part -= part % frame;
    if (!part) break;
    s.blocks[i]->load_raw(work + size_t(i) * block_size, part, h.channels, h.rate, h.bits);
    s.source->queue(s.blocks[i]);
  }
  place_source(s.source, h.channels, volume, pan);
  s.source->play();
  return true;
}

i32 AudioDevice::play_stream(const char* path, i32 volume, i32 pan) {
  if (!sound_ok || !effects_enabled) return 0;
  grow_work(kStreamWorkSize);
  plat::FileHandle file;
  WaveHeader h;
  if (!open_wave_file(file, path, h, work_buffer_)) return 0;
  const u32 block = stream_block_size(h.data_size);

  StreamSlot* slot = nullptr;
  for (StreamSlot& s : streams_) {
    if (!stream_busy(s)) {
      slot = &s;
      break;
    }
  }
  if (!slot) return 0;
  release_stream(*slot);
  slot->file = std::move(file);
  slot->looping = 0;
  if (!start_stream(*slot, h, block, volume, pan)) return 0;
  slot->id = next_id(next_stream_id);
  update_armed = 1;
  return slot->id;
}

i32 AudioDevice::play_loop(const char* path, u32 loop_offset, i32 volume, i32 pan) {
  if (!sound_ok || !effects_enabled) return 0;
  plat::FileHandle file;
  WaveHeader h;
  if (!open_wave_file(file, path, h, grow_work(kWaveHeaderBytes))) return 0;

  int at = -1;
  for (int i = 0; i < kLoops && at < 0; ++i)
    if (!stream_busy(loops_[i])) at = i;
  if (at < 0) return 0;
  StreamSlot& s = loops_[at];
  release_stream(s);
  s.file = std::move(file);
  s.looping = 1;
  // The loop restarts on a whole frame inside the data; an offset past the
  // data loops the whole file.
  if (loop_offset >= h.data_size) loop_offset = 0;
  s.loop_start = h.data_offset + loop_offset - loop_offset % h.frame_bytes();
  if (!start_stream(s, h, kLoopBlock, volume, pan)) return 0;
  update_armed = 1;
  return at + 1;
}

// ---------------------------------------------------------------- reading

// Up to `size` bytes of sample data. A looping stream goes on from its loop
// start at the data's end; a failed read ends the stream.
u32 AudioDevice::read_stream(StreamSlot& s, u8* dest, u32 size) {
  u32 got = 0;
  while (got < size && !s.ended) {
    if (s.position >= s.data_end) {
      if (!s.looping) {
        s.ended = 1;
        break;
      }
      if (s.file.seek(s.loop_start, plat::seek_begin) != i64(s.loop_start)) {
        s.ended = 1;
        break;
      }
      s.position = s.loop_start;
    }
    const u32 want = std::min(size - got, s.data_end - s.position);
    const i64 n = s.file.read(dest + got, want);
    if (n <= 0) {
      s.ended = 1;
      break;
    }
    got += u32(n);
    s.position += u32(n);
  }
  if (!s.looping && s.position >= s.data_end) s.ended = 1;
  return got;
}

// Takes back every buffer OpenAL has finished and queues each with the
// next block; answers whether any block was read.
bool AudioDevice::refill(StreamSlot& s) {
  bool refilled = false;
  const u32 frame = u32(s.channels) * s.bits / 8;
  for (i32 done = s.source->buffers_processed(); done > 0; --done) {
    if (s.source->unqueue(1) != 1) break;
    SoundBuffer* b = s.blocks[s.next_block];
    s.next_block = i16((s.next_block + 1) % kBlocks);
    if (s.ended) continue;
    u32 got = read_stream(s, work_buffer_, u32(s.block_size));
    got -= got % frame;
    if (!got) continue;
    b->load_raw(work_buffer_, got, s.channels, s.rate, s.bits);
    s.source->queue(b);
    refilled = true;
  }
  return refilled;
}

void AudioDevice::step_fade(StreamSlot& s, u32 now) {
  const i64 v = i64(s.volume) - i64(now - s.fade_time) * s.fade_rate;
  s.volume = i32(std::clamp<i64>(v, kSilent, 0));
  s.source->set_gain(volume_gain(s.volume));
  s.fade_time = now;
}

void AudioDevice::update() {
  if (!update_armed) return;
  update_armed = 0;
  for (StreamSlot* group : {streams_, loops_}) {
    for (int i = 0; i < kStreams; ++i) {
      StreamSlot& s = group[i];
      if (!s.source) continue;
      const bool playing = s.source->get_state() == SoundSource::kPlaying;
      if (!playing && s.ended) {
        release_stream(s);
        continue;
      }
      const bool refilled = refill(s);
      if (!playing) {
        // Ran dry before its end: start again with what is queued.
        if (s.source->buffers_queued() == 0) {
          release_stream(s);
          continue;
        }
        s.source->play();
      }
      if (refilled && s.looping && s.fade_rate) step_fade(s, Misc::get_time());
    }
  }
  update_armed = 1;
}

// ---------------------------------------------------------------- control

void AudioDevice::release_stream(StreamSlot& s) {
  if (s.source) sound_3d.release_source(s.source);
  for (SoundBuffer* b : s.blocks)
    if (b) sound_3d.release_buffer(b);
  s = StreamSlot{};
}

AudioDevice::StreamSlot* AudioDevice::stream_by_id(i32 id) {
  for (StreamSlot& s : streams_)
    if (s.source && s.id == id) return &s;
  return nullptr;
}

const AudioDevice::StreamSlot* AudioDevice::stream_by_id(i32 id) const {
  return const_cast<AudioDevice*>(this)->stream_by_id(id);
}

AudioDevice::StreamSlot* AudioDevice::loop_by_handle(i32 handle) {
  if (handle < 1 || handle > kLoops || !loops_[handle - 1].source) return nullptr;
  return &loops_[handle - 1];
}

const AudioDevice::StreamSlot* AudioDevice::loop_by_handle(i32 handle) const {
  return const_cast<AudioDevice*>(this)->loop_by_handle(handle);
}

int AudioDevice::stop_stream(i32 id) {
  StreamSlot* s = stream_by_id(id);
  if (!s) return 0;
  release_stream(*s);
  return 1;
}

int AudioDevice::stream_playing(i32 id) const {
  const StreamSlot* s = stream_by_id(id);
  return s && stream_busy(*s) ? 1 : 0;
}

void AudioDevice::set_stream_volume(i32 id, i32 volume, i32) {
  StreamSlot* s = stream_by_id(id);
  if (!s || !stream_busy(*s)) return;
  s->volume = volume;
  s->source->set_gain(volume_gain(volume));
}

void AudioDevice::stop_streams() {
  for (StreamSlot& s : streams_) release_stream(s);
}

void AudioDevice::stop_loop(i32 handle) {
  if (StreamSlot* s = loop_by_handle(handle)) release_stream(*s);
}

void AudioDevice::set_loop_volume(i32 handle, i32 volume, i32 pan) {
  StreamSlot* s = loop_by_handle(handle);
  if (!s) return;
  s->volume = volume;
  s->pan = pan;
  s->fade_rate = 0;
  place_source(s->source, s->channels, volume, pan);
}

void AudioDevice::fade_loop(i32 handle, i32 rate) {
  StreamSlot* s = loop_by_handle(handle);
  if (!s) return;
  s->fade_rate = rate;
  s->fade_time = Misc::get_time();
}

SoundVolume AudioDevice::loop_volume(i32 handle) const {
  const StreamSlot* s = loop_by_handle(handle);
  return s ? SoundVolume(s->volume, s->pan) : SoundVolume(kSilent, 0);
}

int AudioDevice::loop_fading(i32 handle) const {
  const StreamSlot* s = loop_by_handle(handle);
  return s && s->fade_rate ? 1 : 0;
}
