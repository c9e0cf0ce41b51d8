/*
 * Collects sound requests per effect and decides in process() which of them get the device's free
 * slots. Effects are numbered from 1, first the records of its own archive and then those of the
 * device's wave archive, and this one number leads to the effect, its played count and its archive
 * entry. Requests last until the next process(), which clears them whether they were started or
 * not. The played counts and last_played carry over between decisions, so that effects take turns
 * when slots are short. play_now() goes around all this and starts a sound at once.
 */
#include "audio/sound_effects.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "audio/audio_device.h"
#include "core/game_config.h"
#include "core/mem.h"
#include "core/misc.h"

namespace {

// Effect indexes travel as i16 among the candidates.
constexpr i32 kMaxEffects = 32767;

}  // namespace

// ---------------------------------------------------------------- SoundEffect

void SoundEffect::add_request(i32 level, i32 pan) {
  // When the list is full the quietest of all five is lost. With levels 90, 60, 80, 70 and a new
  // 75, the 75 takes the place of the 60, which is then carried past 80 and 70 and dropped.
  SoundVolume carried(level, pan);
  if (request_count < kMaxRequests) {
    requests[request_count++] = carried;
    return;
  }
  // Carried through the four places, trading with each quieter one; what
  // comes out of the last place is dropped.
  for (SoundVolume& r : requests)
    if (r.level < carried.level) std::swap(r, carried);
}

// On equal levels the earlier request wins; -1 means there are none.
int SoundEffect::loudest() const {
  int best = -1;
  for (int i = 0; i < request_count; ++i)
    if (best < 0 || requests[i].level > requests[best].level) best = i;
  return best;
}

void SoundEffect::remove_request(int index) {
  if (index < 0 || index >= request_count) return;
  for (int i = index; i + 1 < request_count; ++i) requests[i] = requests[i + 1];
  --request_count;
}

// ---------------------------------------------------------------- SoundEffects

SoundEffects::SoundEffects(AudioDevice* device) : device_(device) {}

SoundEffects::~SoundEffects() { deinit(); }

void SoundEffects::init() {
  // Releases an earlier setup first, so init() can be called again.
  deinit();
  enabled = device_ && device_->sound_ok ? 1 : 0;
  if (enabled) {
    archive_.open(kArchive, 1, 0);
    device_archive_ = &device_->wave_archive();
    own_count = std::min(archive_.rec_count(), kMaxEffects);
    // The device's effects get only what the cap leaves, so a combined index still fits an i16.
    device_count = std::min(device_archive_->rec_count(), kMaxEffects - own_count);
    effect_count = own_count + device_count;
    // At least one element is allocated, even when both archives are empty.
    const u32 n = u32(std::max(effect_count, 1));
    effects = static_cast<SoundEffect*>(mem.add_clear(n * u32(sizeof(SoundEffect)), kSource, __LINE__));
    played = static_cast<u8*>(mem.add_clear(n, kSource, __LINE__));
    for (i32 i = 0; i < effect_count; ++i) {
      SoundEffect* e = new (&effects[i]) SoundEffect();
      if (i < own_count) {
        e->image = archive_.read(i + 1);  // inside the preloaded archive
        e->image_size = archive_.rec_size(i + 1);
        e->record = i16(i + 1);
      } else {
        // The image stays null here, which is how start() and play_now() know to play by the
        // device's record number. With 200 own effects, index 200 is device record 1.
        e->record = i16(i - own_count + 1);
      }
    }
    clear_requests();
  }
  // Set even when there is no sound, so active() has to test `enabled` as well.
  initialised = 1;
}

void SoundEffects::deinit() {
  if (!initialised) return;
  initialised = 0;
  if (enabled) {
    mem.del(effects, kSource, __LINE__);
    mem.del(played, kSource, __LINE__);
    effects = nullptr;
    played = nullptr;
    archive_.close();
    own_count = device_count = effect_count = 0;
    candidate_count = 0;
    device_archive_ = nullptr;
  }
}

bool SoundEffects::active() const { return initialised && enabled && effects; }

const SoundEffect* SoundEffects::effect(i32 number) const {
  return active() && number >= 1 && number <= effect_count ? &effects[number - 1] : nullptr;
}

void SoundEffects::clear_requests() {
  if (!active()) return;
  for (i32 i = 0; i < effect_count; ++i) effects[i].clear();
}

void SoundEffects::request(i32 number, i32 level, i32 pan) {
  if (!active() || !game_config.sound_switch || level < kMinLevel) return;
  if (number < 1 || number > effect_count) return;
  effects[number - 1].add_request(level, pan);
}

// An unknown name becomes 0, which request() turns away.
void SoundEffects::request_by_name(const char* name, i32 level, i32 pan) { request(find(name), level, pan); }

void SoundEffects::start(const SoundEffect& e, const SoundVolume& request) {
  const SoundVolume v = request.to_device();
  if (e.image)
    device_->play_sound_image(e.image, e.image_size, v.level, v.pan);
  else
    device_->play_sound_rec(e.record, v.level, v.pan);
}

void SoundEffects::process() {
  if (!active() || !game_config.sound_switch) {
    // Requests made before the sound was switched off are dropped rather than heard when it comes
    // back on.
    clear_requests();
    return;
  }
  i32 free = device_->free_sound_slots();
  i32 busy = 0, total = 0;
  candidate_count = 0;
  for (i32 i = 0; i < effect_count; ++i) {
    const SoundEffect& e = effects[i];
    if (e.request_count) ++busy, total += e.request_count;
    // Effects that played last time are candidates even without a request, so that their played
    // count gets reset.
    if ((e.request_count || played[i]) && candidate_count < kMaxCandidates) candidates[candidate_count++] = i16(i);
  }

  // With 8 free slots, 3 effects with 6 requests in all start all 6; the same 3 with 12 requests
  // start only their loudest each; 10 requesting effects have to take turns.
  if (total <= free) {
    // Slots for every request.
    for (i32 c = 0; c < candidate_count; ++c) {
      const i16 i = candidates[c];
      played[i] = 0;
      for (int r = effects[i].request_count - 1; r >= 0; --r) {
        start(effects[i], effects[i].requests[r]);
        ++played[i];
      }
    }
  } else if (busy <= free) {
    // Slots for the loudest of each.
    for (i32 c = 0; c < candidate_count; ++c) {
      const i16 i = candidates[c];
      played[i] = 0;
      if (effects[i].request_count) {
        start(effects[i], effects[i].requests[effects[i].loudest()]);
        ++played[i];
      }
    }
  } else if (candidate_count > 0) {
    // Rotation: onwards from the effect last started; one that played in
    // the last decision sits this one out.
    i32 at = 0;
    // Finds where the last started effect stands. The loop below steps on before it looks, so with
    // candidates 2, 5, 9 and last_played 5 it tries 9, then 2, then 5.
    for (i32 c = 0; c < candidate_count; ++c) {
      if (candidates[c] >= last_played) {
        at = c;
        break;
      }
    }
    for (i32 step = 0; step < candidate_count && free > 0; ++step) {
      at = (at + 1) % candidate_count;
      const i16 i = candidates[at];
      if (!effects[i].request_count || played[i]) {
        // Sitting out clears the count, so the effect can be chosen again in the next decision. No
        // slot is used up by this.
        played[i] = 0;
        continue;
      }
      start(effects[i], effects[i].requests[effects[i].loudest()]);
      ++played[i];
      --free;
      // Remembered so that the next shortage continues after this effect.
      last_played = i;
    }
  }
  clear_requests();
}

// Gives what the device call returns, or 0 when the sound is off or the name is unknown.
i32 SoundEffects::play_now(const char* name, SoundVolume volume) {
  if (!game_config.sound_switch || !active()) return 0;
  const i32 n = find(name);
  if (!n) return 0;
  const SoundEffect& e = effects[n - 1];
  const SoundVolume v = volume.to_device();
  return e.image ? device_->play_sound_image(e.image, e.image_size, v.level, v.pan)
                 : device_->play_sound_rec(e.record, v.level, v.pan);
}

i32 SoundEffects::find(const char* name) const {
  if (!active() || !name) return 0;
  // Its own archive is searched first, so a name present in both means the own record. A device
  // record is shifted past the own ones: with 200 own effects, record 5 becomes 205.
  const i32 own = archive_.find(name);
  if (own >= 1 && own <= own_count) return own;
  const i32 other = device_archive_->find(name);
  if (other >= 1 && other <= device_count) return own_count + other;
  return 0;
}

// For names in fixed-width fields without a closing zero: the length is clamped to the local
// array, the copy is terminated and trailing padding is trimmed before the search.
i32 SoundEffects::find_fixed(const char* chars, int length) const {
  char name[kMaxFindName + 1] = {};
  const int n = std::clamp(length, 0, kMaxFindName);
  if (chars) std::memcpy(name, chars, size_t(n));
  name[n] = 0;
  Misc::rtrim(name);
  return find(name);
}

const ResLxEntry* SoundEffects::index_entry(i32 number) const {
  if (!active() || number < 1 || number > effect_count) return nullptr;
  // Undoes the shift made by find(), as each archive counts its records from 1.
  return number <= own_count ? archive_.index_entry(number) : device_archive_->index_entry(number - own_count);
}
