/*
 * Loads the award table into award_res and keeps the won awards in award_array, which can be
 * written to and read from a byte stream. A won award stores the table number, not the name, so
 * award_res has to be loaded before awards are looked up by name or a saved list is read.
 */
#include "game/award_res.h"

#include <cstring>

#include "game/game_clock.h"

AwardRes award_res;
AwardArray award_array;

#define KV_AWARD_WON_LAYOUT(F, Z) \
  F(0, number)                    \
  F(2, award_id)                  \
  F(4, day)
KV_RECORD_DEFINE(AwardWon, AwardWon::kSize, KV_AWARD_WON_LAYOUT)

void AwardRes::init() {
  if (loaded()) return;
  load_rows(kTable, 448, [](AwardInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.name, 0, 64);
    row.display_text(r.description, 320, 128);
  });
}

void AwardRes::deinit() { clear_records(); }

i16 AwardRes::search(const char* name) const { return i16(first_exact(&AwardInfo::name, name)); }

i32 AwardArray::add(i16 award_id) {
  AwardWon& w = won_.push_back({});
  w.number = u16(won_.size());
  w.award_id = u16(award_id);
  w.day = game_clock.day;
  return won_.size();
}

i32 AwardArray::add_by_name(const char* name) {
  // Award numbers start at 1, so 0 from the search means no such award and nothing is added.
  const i16 id = award_res.search(name);
  return id ? add(id) : 0;
}

i32 AwardArray::has(const char* name) const {
  if (!name) return 0;
  // Walks back from the last entry, so an award won twice gives its later position. The result
  // counts from 1, leaving 0 for "not held".
  for (i32 i = won_.size(); i >= 1; --i) {
    const i32 id = won_[i - 1].award_id;
    if (id >= 1 && id <= award_res.count() && std::strcmp(award_res[id].name, name) == 0) return i;
  }
  return 0;
}

bool AwardArray::remove(i32 i) {
  if (i < 1 || i > won_.size()) return false;
  won_.erase(i - 1);
  return true;
}

void AwardArray::write(ByteWriter& out) const {
  out.put_u16(u16(won_.size()));
  for (const AwardWon& w : won_) w.write(out);
}

bool AwardArray::read(ByteReader& in) {
  const u16 count = in.take_u16();
  // The bytes for all records must be present before the array is sized, so a wrong count can't
  // cause a large allocation.
  if (!in.ok() || !in.has(size_t(count) * AwardWon::kSize)) return false;
  // Filled aside and moved in only after each award number has passed its range check; a failed
  // read leaves the held awards unchanged.
  HeapArray<AwardWon> read_won{8, "AwardArray"};
  read_won.resize(count);
  for (AwardWon& w : read_won)
    if (!w.read(in) || w.award_id < 1 || w.award_id > award_res.count()) return false;
  won_ = std::move(read_won);
  return true;
}
