#pragma once
// The per-frame arbiter of named sound effects: requests (a level and a pan)
// collect during a frame, and process() decides once a frame which of them
// the audio device's eight sound slots take: all when there are slots
// enough, the loudest of each effect when there are enough for one each,
// else a rotation among the effects. The effects are the records of
// "A_WAVE1.RES", held in memory, followed by those of the device's wave
// archive. Nothing in the game makes one: its effects go through the sound
// manager.
#include "audio/sound_volume.h"
#include "core/res_lx.h"
#include "platform/types.h"

class AudioDevice;

class SoundEffect {
 public:
  static constexpr int kMaxRequests = 4;

  // A full list keeps the four loudest.
  void add_request(i32 level, i32 pan);
  // The first request of the highest level; -1 without requests.
  int loudest() const;
  void remove_request(int index);
  void clear() { request_count = 0; }

  const u8* image = nullptr;  // the wave image in memory; null for a device record
  u32 image_size = 0;
  i16 record = 0;  // 1-based, within its archive
  i16 request_count = 0;
  SoundVolume requests[kMaxRequests];
};

class SoundEffects {
 public:
  static constexpr int kMaxCandidates = 32;
  static constexpr i32 kMinLevel = 10;
  static constexpr int kMaxFindName = 15;
  static constexpr const char* kArchive = "RESOURCE\\A_WAVE1.RES";
  static constexpr const char* kSource = "ilib\\se";

  explicit SoundEffects(AudioDevice* device);
  ~SoundEffects();
  SoundEffects(const SoundEffects&) = delete;
  SoundEffects& operator=(const SoundEffects&) = delete;

  // With the device's sounds up: loads the own archive whole and lists
  // every effect.
  void init();
  void deinit();

  // Queue a request for this frame; ignored below level 10, with the
  // configuration's sound switch off, or for an unknown effect.
  void request(i32 effect, i32 level, i32 pan);
  void request_by_name(const char* name, i32 level, i32 pan);
  // The frame's decision; every request is gone afterwards.
  void process();
  // Plays at once; the sound id, or 0.
  i32 play_now(const char* name, SoundVolume volume);
  // Effect number (1-based), 0 when unknown.
  i32 find(const char* name) const;
  // The name from at most 15 of `length` characters, trailing blanks dropped.
  i32 find_fixed(const char* chars, int length) const;
  const ResLxEntry* index_entry(i32 effect) const;
  void clear_requests();

  const SoundEffect* effect(i32 number) const;
  const u8* played_counts() const { return played; }

  i32 last_played = 0;
  SoundEffect* effects = nullptr;
  u8* played = nullptr;
  i32 candidate_count = 0;
  i16 candidates[kMaxCandidates] = {};
  i32 initialised = 0;
  i32 enabled = 0;
  i32 own_count = 0;
  i32 device_count = 0;
  i32 effect_count = 0;

 private:
  bool active() const;
  void start(const SoundEffect& e, const SoundVolume& request);

  AudioDevice* device_ = nullptr;
  ResLx archive_;
  ResLx* device_archive_ = nullptr;
};
