/*
 * Keeps restaurants as 16-bit occupier record numbers and resolves them to objects at each use, so
 * a deleted occupier yields null instead of a stale pointer. Each processing call takes a batch
 * from a rotating cursor, while the day, month and year closings walk the whole list. Saving and
 * loading treat the list and the cursor as one unit.
 */
#include "world/firm/firm_array.h"
#include "world/firm/firm_ratings.h"

#include <algorithm>
#include <cstring>

#include "core/cpu_usage.h"
#include "core/view_focus.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"

FirmArray firm_array;

void FirmArray::load_constants() {
  firm_const.load();
  // Constants the steps keep are read afresh from the GAMEPLAY.RES just loaded.
  city_costs::reset_constants();
  food_constants::reset();
  firm_late::reset();
}

// A position without an element gives 0, which operator[] treats as no restaurant.
u16 FirmArray::record_at(i32 i) const {
  const void* p = list_.element_ptr(i);
  u16 v = 0;
  if (p) std::memcpy(&v, p, 2);
  return v;
}

Firm* FirmArray::operator[](i32 i) const {
  const u16 record = record_at(i);
  if (!record || occupier_array.is_deleted(record)) return nullptr;
  Occupier* o = occupier_array[record];
  return o ? o->as_firm() : nullptr;
}

void FirmArray::add(u16 occupier) { list_.add(&occupier); }

// Searches from the end and removes one match only, so an earlier duplicate would stay.
void FirmArray::remove(u16 occupier) {
  for (i32 i = list_.size(); i >= 1; --i)
    if (record_at(i) == occupier) {
      list_.remove(i);
      return;
    }
}

const std::vector<Firm*>& FirmArray::next_batch() {
  std::vector<Firm*>& batch = batch_;
  batch.clear();
  const i32 n = size();
  if (n == 0) return batch;
  const i32 shown = view_focus().restaurant;
  bool shown_stepped = false;
  // The second bound keeps a short list from stepping a restaurant twice in one call.
  for (i32 done = 0; done < kBatch && done < n; ++done) {
    // With 120 entries and the cursor at 101, the batch takes 101 to 120, then 1 to 30, and leaves
    // the cursor at 31.
    if (cursor > n) cursor = 1;
    if (Firm* f = (*this)[cursor]) {
      batch.push_back(f);
      if (shown && f->record_no == shown) shown_stepped = true;
    }
    ++cursor;
  }
  if (shown && !shown_stepped && !occupier_array.is_deleted(shown))
    if (Occupier* o = occupier_array[shown])
      if (Firm* f = o->as_firm()) batch.push_back(f);
  return batch;
}

void FirmArray::write(ByteWriter& w) const {
  list_.save(w);
  w.put_u16(cursor);
}

bool FirmArray::read(ByteReader& r) {
  // Tried on a copy first: a refusal keeps the list as it was.
  ByteReader ahead = r;
  DynArray check(2, kGrowth);
  if (!load_record_list(ahead, check)) return false;
  ahead.take_u16();
  if (!ahead.ok() || !load_record_list(r, list_)) return false;
  cursor = std::max<u16>(r.take_u16(), 1);
  return true;
}

void FirmArray::process() {
  cpu_usage.begin_section(firm_section::kProcessFirm);
  {
    // The inner scope closes the batch before the profiler section ends, so working out the shared
    // means is timed with the steps.
    FirmStepBatch batch;
    for (Firm* f : next_batch()) f->process();
  }
  cpu_usage.end_section(firm_section::kProcessFirm);
}

void FirmArray::next_day(i32 days) {
  // Every restaurant's settled dishes ask the same counts of the company's
  // recipes: counted once for the whole closing, not once a restaurant.
  const RecipeArray::KindCountScope counted;
  for (i32 i = size(); i >= 1; --i)
    if (Firm* f = (*this)[i]) f->close_day(days);
}

void FirmArray::next_month() {
  for (i32 i = size(); i >= 1; --i)
    if (Firm* f = (*this)[i]) f->close_month();
}

void FirmArray::next_year() {
  for (i32 i = size(); i >= 1; --i)
    if (Firm* f = (*this)[i]) f->close_year();
}

bool load_record_list(ByteReader& r, DynArray& list) {
  // The length is checked before the field at offset 16 is read; it must be 2, the width record_at
  // copies.
  const u8* image = r.has(DynArray::kImageSize) ? r.here() : nullptr;
  return image && le::u32_at(image + 16) == 2 && list.load(r);
}
