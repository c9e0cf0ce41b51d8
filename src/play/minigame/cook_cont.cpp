/*
 * Keeps the state of a place's cooking contest and moves it to and from the saved game. Setting a
 * file name drops the old contest and starts a fresh run; the definition is then parsed at the
 * first get_def() and kept until free_def(). The reader takes the image in the order the writer
 * puts it, so the two must change together. Contests sit in numbered slots, and a contest keeps
 * its number for as long as it exists.
 */
#include "play/minigame/cook_cont.h"

#include <cstdint>
#include <cstring>

#include "play/minigame/cook_cont_def.h"
#include "platform/bytes.h"
#include "view/place.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

CookContArray cook_cont_array;

i32 CookContResult::total() const {
  // Summed wide: saved scores may be any i32; the sum is held to i32.
  i64 sum = 0;
  for (i32 s : scores) sum += s;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : i32(sum);
}

// Does nothing while entries exist, so a second call cannot wipe scores already made. Two rival
// teams give three entries with teams -1, 0 and 1, each with a zero score for every round.
void CookContResults::init(const CookContDef* def) {
  if (!def || !entries.empty()) return;
  entries.resize(size_t(def->team_count()) + 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].team = i8(i32(i) - 1);
    entries[i].scores.assign(size_t(def->round_count()), 0);
  }
}

// ---------------------------------------------------------------------------

CookCont::CookCont() = default;

CookCont::~CookCont() { clear(); }

void CookCont::start(u16 floor) {
  floor_id = floor;
  round = 1;
  recipe = chef = unit = 0;
  step = 0;
  time = 0;
  orbit_start = 0;
  orbit_half = 0;
  phase = kContestOpen;
  results.reset();
}

// def_name stays, so a later get_def() parses the same definition anew.
void CookCont::clear() {
  results.release();
  free_def();
  chefs.clear(1);
  ingreds.clear(1);
}

// The length is checked before anything is dropped, so a refused name leaves the contest as it
// was. An empty name is accepted and makes get_def() return null.
void CookCont::set_file_name(const char* name) {
  if (!name || std::strlen(name) >= size_t(kNameSize)) return;
  const u16 floor = floor_id;
  clear();
  std::memcpy(def_name, name, std::strlen(name) + 1);
  start(floor);
}

CookContDef* CookCont::get_def() {
  if (def || !def_name[0]) return def;
  // Assigned before the load, so a name whose script is not found still yields an empty
  // definition, which later calls return without another try.
  def = new CookContDef;
  load_def();
  return def;
}

void CookCont::load_def() {
  if (def) def->load(def_name);
}

void CookCont::free_def() {
  delete def;
  def = nullptr;
}

Place* CookCont::get_place() const { return place_of_floor(floor_id); }

UnitChef* CookCont::chef_of(u16 record) {
  if (record < 1 || record > unit_array.size() || unit_array.is_deleted(record)) return nullptr;
  Unit* u = unit_array[record];
  return u ? u->as_chef() : nullptr;
}

UnitChef* CookCont::get_chef(i32 i) const {
  if (i < 1 || i > chefs.size()) return nullptr;
  u16 record = 0;
  std::memcpy(&record, chefs.element_ptr(i), sizeof record);
  return chef_of(record);
}

void CookCont::add_chef(u16 unit_record) { chefs.add(&unit_record); }

void CookCont::remove_chef(i32 i) {
  if (i >= 1 && i <= chefs.size()) chefs.remove(i);
}

u16 CookCont::get_ingred(i32 i) const {
  if (i < 1 || i > ingreds.size()) return 0;
  u16 record = 0;
  std::memcpy(&record, ingreds.element_ptr(i), sizeof record);
  return record;
}

void CookCont::add_ingred(u16 inventory) { ingreds.add(&inventory); }

// ---------------------------------------------------------------------------
// The saved image: the fixed block, the results, then the two lists.

void CookCont::write(ByteWriter& w) const {
  w.put_bytes(def_name, sizeof def_name);
  w.put_u32(0);  // the definition is parsed again after a load
  w.put_u16(floor_id);
  w.put_i8(round);
  w.put_u16(recipe);
  w.put_u16(chef);
  w.put_u16(unit);
  w.put_i16(step);
  for (u16 r : round_recipes) w.put_u16(r);
  w.put_i16(bonus);
  w.put_u8(dish_done);
  w.put_u32(time);
  w.put_f32(orbit_start);
  w.put_u8(orbit_half);
  w.put_u32(phase);
  w.put_u32(0);
  w.put_u32(0);
  // Tells read() whether entry data follows; with 0 it goes straight on to the two lists.
  w.put_u32(results.entries.empty() ? 0 : 1);
  w.put_i8(results.count());
  if (!results.entries.empty()) {
    // The headers of all entries come before the first score, so the reader knows every score
    // count by the time it reaches the scores.
    for (const CookContResult& e : results.entries) {
      w.put_i8(e.team);
      w.put_u32(e.scores.empty() ? 0 : 1);
      w.put_i8(e.score_count());
    }
    for (const CookContResult& e : results.entries)
      for (i32 s : e.scores) w.put_i32(s);
  }
  chefs.save(w);
  ingreds.save(w);
}

bool CookCont::read(ByteReader& r) {
  char name[kNameSize];
  if (!r.has(sizeof name)) return false;
  std::memcpy(name, r.here(), sizeof name);
  r.skip(sizeof name);
  // A name without a terminator would send later string calls past the buffer.
  if (!std::memchr(name, 0, sizeof name)) return false;
  r.take_u32();
  const u16 floor = r.take_u16();
  const i8 at_round = r.take_i8();
  const u16 at_recipe = r.take_u16(), at_chef = r.take_u16(), at_unit = r.take_u16();
  const i16 at_step = r.take_i16();
  u16 recipes[kRounds];
  for (u16& v : recipes) v = r.take_u16();
  const i16 at_bonus = r.take_i16();
  const u8 done = r.take_u8();
  const u32 at_time = r.take_u32();
  const float orbit = r.take_f32();
  const u8 half = r.take_u8();
  const u32 at_phase = r.take_u32();
  r.take_u32();
  r.take_u32();
  const u32 has_results = r.take_u32();
  const i8 count = r.take_i8();
  // The count is bounded before it sizes a vector; a negative one would become a huge size_t.
  if (!r.ok() || at_round < 1 || at_round > kRounds || (at_step < 0 || (at_step > kLastStep && at_step != kWaitStep)) ||
      at_phase > kContestDone || count < 0 || count > CookContResults::kMaxEntries)
    return false;
  std::vector<CookContResult> entries;
  if (has_results) {
    std::vector<u32> entry_scored(static_cast<size_t>(count));
    entries.resize(size_t(count));
    for (i8 i = 0; i < count; ++i) {
      entries[size_t(i)].team = r.take_i8();
      entry_scored[size_t(i)] = r.take_u32();
      const i8 n = r.take_i8();
      if (!r.ok() || n < 0 || n > kRounds) return false;
      entries[size_t(i)].scores.assign(size_t(n), 0);
    }
    for (i8 i = 0; i < count; ++i) {
      // An entry flagged 0 has no scores in the image; reading some for it would eat into the next
      // entry's.
      if (!entry_scored[size_t(i)]) {
        entries[size_t(i)].scores.clear();
        continue;
      }
      for (i32& s : entries[size_t(i)].scores) s = r.take_i32();
    }
    if (!r.ok()) return false;
  }
  // The lists are checked on copies first, so a refused image changes
  // nothing; then read into the contest's own as they were saved.
  const size_t lists_at = r.pos();
  DynArray read_chefs(2, 10), read_ingreds(2, 10);
  if (!read_chefs.load(r) || read_chefs.element_size() != 2 || !read_ingreds.load(r) ||
      read_ingreds.element_size() != 2)
    return false;
  const size_t end = r.pos();

  results.release();
  // The parsed definition belongs to the old name; with it gone, get_def() parses the name just
  // loaded.
  free_def();
  r.seek(lists_at);
  chefs.load(r);
  ingreds.load(r);
  r.seek(end);
  std::memcpy(def_name, name, sizeof name);
  floor_id = floor;
  round = at_round;
  recipe = at_recipe, chef = at_chef, unit = at_unit;
  step = at_step;
  std::memcpy(round_recipes, recipes, sizeof recipes);
  bonus = at_bonus;
  dish_done = done;
  time = at_time;
  orbit_start = orbit;
  orbit_half = half;
  phase = at_phase;
  results.entries = std::move(entries);
  return true;
}

// ---------------------------------------------------------------------------

i32 CookContArray::add(u16 floor) {
  auto c = std::make_unique<CookCont>();
  c->start(floor);
  // An emptied slot is filled before the array grows: with contests 1 to 3 and 2 deleted, the next
  // add returns 2.
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i]) {
      slots_[i] = std::move(c);
      return i32(i) + 1;
    }
  slots_.push_back(std::move(c));
  return i32(slots_.size());
}

// The slot is emptied, not erased, so the higher numbers held by places keep their meaning.
void CookContArray::del(i32 n) {
  if (n >= 1 && n <= size()) slots_[size_t(n - 1)].reset();
}

CookCont* CookContArray::operator[](i32 n) const {
  return n >= 1 && n <= size() ? slots_[size_t(n - 1)].get() : nullptr;
}
