#pragma once
// The engine library's own sound layer (global `audio_device`): short
// sounds on eight slots, from the wave archive "RESOURCE\A_WAVE2.RES" or
// from wave images in memory; four one-shot and four looping streams read
// from disk with volume fades; a master level; and the audio-CD drive with
// the mixer volume of its input.
//
// It stands on the OpenAL device `sound_3d`: a sound slot is a source and a
// buffer from its pools, made on play and given back when the slot is
// reused; a stream is a source with four queued buffers of one block each,
// refilled by update() as OpenAL finishes them. Volumes are hundredths of a
// decibel (-10,000 silent .. 0 full), pans -10,000 (left) .. 10,000 (right).
//
// audio_device.cpp          set-up, levels, switches, song channel
// audio_device_sounds.cpp   sound slots
// audio_device_streams.cpp  one-shot and looping streams, update
// audio_device_cd.cpp       CD drive and mixer volume
#include "audio/sound_volume.h"
#include "core/res_lx.h"
#include "core/res_x.h"
#include "platform/file_io.h"
#include "platform/types.h"

class SoundBuffer;
class SoundSource;
struct WaveHeader;

class AudioDevice {
 public:
  static constexpr int kSoundSlots = 8;
  static constexpr int kStreams = 4;
  static constexpr int kLoops = 4;
  static constexpr int kBlocks = 4;  // buffers queued on a stream
  static constexpr i32 kSilent = -10000;
  static constexpr i32 kFullPan = 10000;
  static constexpr u32 kWorkSize = 32768;
  static constexpr u32 kStreamWorkSize = 16384;
  static constexpr u32 kLoopBlock = 4096;
  static constexpr u32 kMinBlock = 3584;
  static constexpr u32 kBlockStep = 32;
  static constexpr const char* kWaveArchive = "RESOURCE\\A_WAVE2.RES";
  static constexpr const char* kCannotOpen = "Cannot open %s";
  static constexpr const char* kSource = "ilib\\audio";

  struct SoundSlot {
    SoundSource* source = nullptr;  // null: the slot is empty
    SoundBuffer* buffer = nullptr;
    i32 id = 0;
    u32 start = 0;   // milliseconds of Misc::get_time
    u32 length = 0;  // expected play time in milliseconds (0 until playing)
    i32 volume = 0;
    i32 pan = 0;
  };

  struct StreamSlot {
    SoundSource* source = nullptr;  // null: the slot is empty
    SoundBuffer* blocks[kBlocks] = {};
    i32 id = 0;  // one-shot streams
    plat::FileHandle file;
    u32 position = 0;    // file offset of the next byte to read
    u32 data_end = 0;    // file offset after the last sample byte
    u32 loop_start = 0;  // looping streams: where reading restarts
    u32 rate = 0;
    u16 channels = 0;
    u16 bits = 0;
    i16 next_block = 0;  // the block OpenAL gives back next
    i16 block_size = 0;
    u8 looping = 0;
    u8 ended = 0;  // the file's last sample is queued
    i32 volume = 0;
    i32 pan = 0;
    u32 fade_time = 0;
    i32 fade_rate = 0;  // volume drop per millisecond (0 = no fade)
  };

  AudioDevice() = default;
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Brings up the sounds (when the OpenAL device is open) and the CD, and
  // saves the mixer's CD volume; returns 1.
  int init();
  // Restores the saved mixer value, stops and releases everything, closes
  // the song channel and the CD.
  void deinit();
  void stop_all();

  // ---- sounds (each returns the new sound id, or 0 when nothing plays) ----
  i32 play_sound(const char* name, i32 volume, i32 pan);
  i32 play_sound_rec(i16 rec, i32 volume, i32 pan);
  i32 play_sound_image(const void* image, u32 image_size, i32 volume, i32 pan);
  // Empties the slots whose sound is over; answers the empty slots.
  i32 free_sound_slots();
  int stop_sound(i32 id);
  int sound_playing(i32 id) const;
  int any_sound_playing();

  // ---- one-shot streams ----
  i32 play_stream(const char* path, i32 volume, i32 pan);
  int stop_stream(i32 id);
  int stream_playing(i32 id) const;
  void set_stream_volume(i32 id, i32 volume, i32 pan);
  void stop_streams();

  // ---- looping streams (handles 1..4) ----
  // `loop_offset`: bytes from the first sample where each pass restarts.
  i32 play_loop(const char* path, u32 loop_offset, i32 volume, i32 pan);
  void stop_loop(i32 handle);
  // Also ends a fade.
  void set_loop_volume(i32 handle, i32 volume, i32 pan);
  void fade_loop(i32 handle, i32 rate);
  // (-10,000, 0) for a handle outside 1..4 or an empty slot.
  SoundVolume loop_volume(i32 handle) const;
  int loop_fading(i32 handle) const;

  // ---- levels and switches ----
  void set_master(i32 level);
  i32 level_to_volume(i32 level) const;
  i32 volume_to_level(i32 volume) const;
  void enable_songs(u8 on);
  void enable_effects(u8 on);
  void enable_cd(u8 on);

  // Refills the streams and steps the fades; streams rely on it being
  // called regularly (each frame).
  void update();

  // ---- song channel: only the switches remain ----
  int open_songs();
  void close_songs();
  int load_song(const char* name);
  void stop_song();
  int song_playing() const { return 0; }
  void noop(i32) {}

  // ---- CD drive and mixer ----
  int open_cd();
  void close_cd();
  // Plays CD track `track`; the second value is not used.
  int play_cd_track(i32 track, i32 unused);
  void stop_cd();
  int cd_playing();
  void set_cd_volume(i32 level);
  void set_cd_volume_raw(i32 value);
  // The mixer's CD volume, or -1.
  i32 cd_volume_raw();

  // The id after `counter`, never 0: after 2,147,483,647 comes 1.
  static i32 next_id(i32& counter);

  ResLx& wave_archive() { return wave_archive_; }
  const SoundSlot& sound_slot(int i) const { return sounds_[i]; }
  const StreamSlot& stream_slot(int i) const { return streams_[i]; }
  const StreamSlot& loop_slot(int i) const { return loops_[i]; }

  u8 available = 0;  // sounds or the CD came up at init
  u8 songs_open = 0;
  u8 sound_ok = 0;
  u8 cd_ok = 0;
  u8 songs_enabled = 0;
  u8 effects_enabled = 0;
  u8 cd_enabled = 0;
  i32 master = 0;  // 0..100
  u8 update_armed = 0;
  i32 next_sound_id = 0;
  i32 next_stream_id = 0;

 private:
  // Sounds.
  i32 play_sound_data(const u8* image, u32 image_size, File* file, u32 record_size, i32 volume, i32 pan);
  int choose_sound_slot(u32 now);
  void release_sound(SoundSlot& s);

  // Streams.
  bool start_stream(StreamSlot& s, const WaveHeader& h, u32 block_size, i32 volume, i32 pan);
  u32 read_stream(StreamSlot& s, u8* dest, u32 size);
  bool refill(StreamSlot& s);
  void step_fade(StreamSlot& s, u32 now);
  void release_stream(StreamSlot& s);
  StreamSlot* stream_by_id(i32 id);
  const StreamSlot* stream_by_id(i32 id) const;
  StreamSlot* loop_by_handle(i32 handle);
  const StreamSlot* loop_by_handle(i32 handle) const;
  u8* grow_work(u32 size);

  u8* song_buffer_ = nullptr;
  u8* work_buffer_ = nullptr;
  u32 song_capacity_ = 0;
  u32 work_capacity_ = 0;
  ResX song_archive_;  // never opened in this build
  ResLx wave_archive_;
  SoundSlot sounds_[kSoundSlots];
  StreamSlot streams_[kStreams];
  StreamSlot loops_[kLoops];
};

extern AudioDevice audio_device;
// The mixer's CD volume saved by init and restored by deinit; -1 when
// nothing was saved.
extern i32 saved_cd_volume;

// The OpenAL gain of a device volume: 10^(volume / 2,000), 0 at -10,000 and
// below, at most 1.
float volume_gain(i32 volume);
// Readies a source of the device for `channels`-channel samples at
// `volume` and `pan`: mono is placed on the horizontal circle around the
// listener (-10,000 full left, 0 ahead, 10,000 full right); stereo keeps
// its channels.
void place_source(SoundSource* source, u16 channels, i32 volume, i32 pan);
