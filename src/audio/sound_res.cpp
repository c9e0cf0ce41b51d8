/*
 * Holds the table of sounds, sorted by code, and loads their samples on demand. init() turns each
 * database row into an entry, sorts the entries and numbers them, so that find() can search by
 * halving and a number serves as an index. A sample is loaded on its first request and cached in
 * its entry; process() now and then drops those that no source has queued, so callers should queue
 * a sample at once rather than keep the pointer.
 */
#include "audio/sound_res.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/seams/sound_unit_seam.h"
#include "audio/sound_3d.h"
#include "core/err.h"
#include "core/format_text.h"
#include "core/game_set.h"
#include "core/mem.h"
#include "core/misc.h"

SoundRes sound_res;

#define KV_SOUND_ROW_LAYOUT(F, Z) \
  F(0, code)                      \
  F(10, file)                     \
  F(58, variants)                 \
  F(60, gain)                     \
  F(66, pitch_low)                \
  F(71, pitch_high)               \
  F(76, reference_distance)       \
  F(84, max_distance)             \
  F(92, rolloff)                  \
  F(99, loop)                     \
  F(100, fast)                    \
  F(101, owner_kind)              \
  F(102, anim)                    \
  F(122, first_frame)             \
  F(127, last_frame)
KV_RECORD_DEFINE(SoundRow, SoundRow::kSize, KV_SOUND_ROW_LAYOUT)

namespace {

constexpr const char* kSoundResSource = "SoundRes";

// Sorting and find() must use this same order. Case is ignored, and a shorter code comes before a
// longer one that begins with it: AMB against AMB_CC compares 0 with '_' and gives a negative
// result.
int compare_codes(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = Misc::to_lower(static_cast<unsigned char>(*a)), cb = Misc::to_lower(static_cast<unsigned char>(*b));
    if (ca != cb || !ca) return ca - cb;
  }
}

void fill_entry(SoundInfo& e, const SoundRow& row) {
  misc.copy_field(e.code, sizeof e.code, row.code, sizeof row.code);
  misc.copy_field(e.file_template, sizeof e.file_template, row.file, sizeof row.file);
  // At least 1, so that a random draw has a variant to choose from; the upper limit of 99 fits the
  // i8.
  e.variant_count = i8(std::clamp(misc.field_to_int(row.variants, sizeof row.variants), 1, 99));
  // %2 stands for the set number in the file name; a template with it gets separate slots for set
  // 1.
  e.has_sets = std::strstr(e.file_template, "%2") ? 1 : 0;
  e.gain = float(misc.field_to_real(row.gain, sizeof row.gain));
  e.pitch_low = float(misc.field_to_real(row.pitch_low, sizeof row.pitch_low));
  e.pitch_high = float(misc.field_to_real(row.pitch_high, sizeof row.pitch_high));
  e.reference_distance = float(misc.field_to_real(row.reference_distance, sizeof row.reference_distance));
  e.max_distance = float(misc.field_to_real(row.max_distance, sizeof row.max_distance));
  e.rolloff = float(misc.field_to_real(row.rolloff, sizeof row.rolloff));
  e.flags = u8((row.loop == 'Y' ? 0x01 : 0) | (row.fast == 'Y' ? 0x04 : 0));
  e.owner_kind = row.owner_kind;
  misc.copy_field(e.anim_name, sizeof e.anim_name, row.anim, sizeof row.anim);
  e.first_frame = i16(misc.field_to_int(row.first_frame, sizeof row.first_frame));
  e.last_frame = i16(misc.field_to_int(row.last_frame, sizeof row.last_frame));
  // A null slot means not loaded yet. slot_count() is asked last, once the variant count and
  // has_sets are known.
  e.samples =
      static_cast<SoundBuffer**>(mem.add_clear(u32(e.slot_count() * sizeof(SoundBuffer*)), kSoundResSource, __LINE__));
}

}  // namespace

i32 SoundInfo::slot_of(i32 variant, i32 set) const {
  if (variant < 1 || variant > variant_count || set < 0 || set > 1) return -1;
  // With 5 variants, variant 3 is slot 2 in set 0 and slot 5 + 3 - 1 = 7 in set 1. Without sets
  // both give slot 2.
  return set == 0 || !has_sets ? variant - 1 : variant_count + variant - 1;
}

const char* SoundInfo::file_name(i32 variant, i32 set) const {
  // Static, so the next call overwrites the name.
  static char name[kTextBufferSize];
  std::snprintf(name, sizeof name, "%s", format_text_alt(file_template, variant, set));
  return name;
}

SoundBuffer* SoundInfo::get_sample(i32 variant, i32 set) {
  i32 slot = slot_of(variant, set);
  if (slot < 0 || !samples) return nullptr;
  if (samples[slot]) return samples[slot];
  SoundBuffer* b = sound_3d.new_buffer();
  if (!b) return nullptr;
  // A record the archive lacks leaves the buffer silent, and it stays cached.
  b->load_from_archive(SoundRes::kArchive, file_name(variant, set), true);
  return samples[slot] = b;
}

SoundBuffer* SoundInfo::get_unit_sample(const ActorOwner* unit) {
  i32 variant = misc_effects.random(variant_count) + 1;
  return get_sample(variant, sound_unit_seam().unit_gender(unit) == 1 ? 1 : 0);
}

SoundBuffer* SoundInfo::get_walker_sample(const ActorOwner* walker) {
  i32 variant = misc_effects.random(variant_count) + 1;
  return get_sample(variant, sound_unit_seam().walker_gender(walker) == 1 ? 1 : 0);
}

void SoundInfo::release_sample(i32 variant, i32 set) {
  i32 slot = slot_of(variant, set);
  if (slot < 0 || !samples || !samples[slot]) return;
  sound_3d.release_buffer(samples[slot]);
  samples[slot] = nullptr;
}

void SoundInfo::release_all() {
  if (!samples) return;
  // Without separate sets the second pass meets the same slots, now null, and release_sample skips
  // them.
  for (i32 s = 0; s <= 1; ++s)
    for (i32 v = 1; v <= variant_count; ++v) release_sample(v, s);
  mem.del(samples, kSoundResSource, __LINE__);
  samples = nullptr;
}

void SoundRes::init() {
  deinit();
  DataBase* db = game_set.open_db(kTable);
  // A row is read as a whole SoundRow, so a shorter record is fatal; a longer one is accepted.
  if (db->rec_data_size() < i32(SoundRow::kSize))
    err.fatal("Error Loading %s: rows of %d bytes, %u expected", kTable, db->rec_data_size(), SoundRow::kSize);
  // Numbers and the count are i16, hence the limit of 32767 rows.
  i32 n = std::min<i32>(db->rec_count(), 0x7FFF);
  entries_ =
      static_cast<SoundInfo*>(mem.add_clear(u32(std::max(n, 1)) * u32(sizeof(SoundInfo)), kSoundResSource, __LINE__));
  for (i32 i = 0; i < n; ++i) new (&entries_[i]) SoundInfo();
  count_ = i16(n);
  for (i32 i = 0; i < n; ++i) {
    SoundRow row;
    row.from_image(db->read(i + 1));
    fill_entry(entries_[i], row);
  }
  std::sort(entries_, entries_ + n,
            [](const SoundInfo& a, const SoundInfo& b) { return compare_codes(a.code, b.code) < 0; });
  // Numbered after sorting, so that operator[] leads from a number back to its entry.
  for (i32 i = 0; i < n; ++i) entries_[i].number = i16(i + 1);
  calls_ = 0;
}

void SoundRes::deinit() {
  // The samples go first, while the entries that point to them still exist.
  for (i32 i = 0; i < count_; ++i) entries_[i].release_all();
  if (entries_) {
    for (i32 i = 0; i < count_; ++i) entries_[i].~SoundInfo();
    mem.del(entries_, kSoundResSource, __LINE__);
  }
  entries_ = nullptr;
  count_ = 0;
}

SoundInfo* SoundRes::operator[](i32 n) const { return n >= 1 && n <= count_ ? &entries_[n - 1] : nullptr; }

SoundInfo* SoundRes::find(const char* code) const {
  if (!code) return nullptr;
  i32 lo = 0, hi = count_ - 1;
  while (lo <= hi) {
    i32 mid = (lo + hi) / 2;
    int c = compare_codes(code, entries_[mid].code);
    if (c == 0) return &entries_[mid];
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

void SoundRes::process() {
  // The count must pass kSweepPeriod, so the sweep runs on call kSweepPeriod + 1.
  if (++calls_ <= kSweepPeriod) return;
  calls_ = 0;
  for (i32 i = count_ - 1; i >= 0; --i) {
    SoundInfo& e = entries_[i];
    if (!e.samples) continue;
    for (i32 s = 0; s <= 1; ++s)
      for (i32 v = 1; v <= e.variant_count; ++v) {
        i32 slot = e.slot_of(v, s);
        // A sample queued on a source stays; a dropped one is loaded again by the next
        // get_sample().
        if (e.samples[slot] && e.samples[slot]->queue_count < 1) e.release_sample(v, s);
      }
  }
}
