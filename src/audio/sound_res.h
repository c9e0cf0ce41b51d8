#pragma once
// The sound table (global `sound_res`): the entries of table SOUND of the
// standard data set, sorted by code, each naming a sample template with its
// variants and sets and carrying the playback parameters and, for animation
// sounds, the owner kind, animation name and frame window. Samples load from
// RESOURCE\WAVE.RES into pool buffers the first time they are asked for; a
// sweep every 401st frame gives back those no source holds.
#include "core/record_layout.h"
#include "platform/types.h"

class SoundBuffer;
class ActorOwner;

// One row of table SOUND as stored: fixed-width text columns after the
// deletion flag.
struct SoundRow {
  char code[10];
  char file[48];
  char variants[2];
  char gain[6];
  char pitch_low[5];
  char pitch_high[5];
  char reference_distance[8];
  char max_distance[8];
  char rolloff[7];
  char loop;
  char fast;
  char owner_kind;
  char anim[20];
  char first_frame[5];
  char last_frame[5];
  static constexpr u32 kSize = 132;
  KV_RECORD_MEMBERS
};

struct SoundInfo {
  static constexpr u8 kLoopBits = 0x03;
  static constexpr u8 kFastBits = 0x0C;

  // The sample of variant v (1..count) and set s (0 or 1), loaded on first
  // use; null for numbers out of range or when no buffer is free.
  SoundBuffer* get_sample(i32 variant, i32 set);
  // A random variant, set 1 for a person of gender 1.
  SoundBuffer* get_unit_sample(const ActorOwner* unit);
  SoundBuffer* get_walker_sample(const ActorOwner* walker);
  void release_sample(i32 variant, i32 set);
  void release_all();
  // The expanded sample name (argument 1 the variant, 2 the set); valid
  // until the next expansion.
  const char* file_name(i32 variant, i32 set) const;
  // The cache slot of (v, s), -1 when out of range.
  i32 slot_of(i32 variant, i32 set) const;
  i32 slot_count() const { return variant_count * (has_sets + 1); }
  bool loops() const { return (flags & kLoopBits) != 0; }
  bool fast() const { return (flags & kFastBits) != 0; }

  i16 number = 0;
  char code[11] = {};
  char file_template[49] = {};
  i8 variant_count = 0;
  u8 has_sets = 0;
  float gain = 0;
  float pitch_low = 0, pitch_high = 0;
  float reference_distance = 0;
  float max_distance = 0;
  float rolloff = 0;
  u8 flags = 0;
  char owner_kind = 0;
  char anim_name[21] = {};
  i16 first_frame = 0, last_frame = 0;
  SoundBuffer** samples = nullptr;
};

class SoundRes {
 public:
  static constexpr const char* kTable = "SOUND";
  static constexpr const char* kArchive = "RESOURCE\\WAVE.RES";
  static constexpr u32 kSweepPeriod = 400;

  SoundRes() = default;
  ~SoundRes() { deinit(); }
  SoundRes(const SoundRes&) = delete;
  SoundRes& operator=(const SoundRes&) = delete;

  // Loads table SOUND of the active data set; missing, it is fatal.
  void init();
  void deinit();
  // Entry n (1..count); null out of range.
  SoundInfo* operator[](i32 n) const;
  // By code, without regard to case; null when absent.
  SoundInfo* find(const char* code) const;
  // Once a frame: every 401st call sweeps the unused samples.
  void process();
  i16 count() const { return count_; }

 private:
  SoundInfo* entries_ = nullptr;
  i16 count_ = 0;
  u32 calls_ = 0;
};

extern SoundRes sound_res;
