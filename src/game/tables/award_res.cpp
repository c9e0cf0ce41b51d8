/*
 * Holds the table of titles and the ordered list of those won in the current game. award_array
 * stores only ids and looks names up in award_res, so the table must be loaded before add_by_name,
 * has or read can succeed.
 */
#include "game/tables/award_res.h"

#include <cstring>

#include "game/game_clock.h"
#include "game/saved_image.h"

AwardRes award_res;
AwardArray award_array;

// These offsets are the saved layout: two 2-byte fields and a 4-byte day fill the 8 bytes of
// kSize.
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
  // Taken after the push, so the first award gets number 1.
  w.number = u16(won_.size());
  w.award_id = u16(award_id);
  w.day = game_clock.day;
  return won_.size();
}

i32 AwardArray::add_by_name(const char* name) {
  const i16 id = award_res.search(name);
  return id ? add(id) : 0;
}

i32 AwardArray::has(const char* name) const {
  if (!name) return 0;
  for (i32 i = won_.size(); i >= 1; --i) {
    const i32 id = won_[i - 1].award_id;
    // The id is range-checked before it indexes the table; an entry outside it is passed over.
    if (id >= 1 && id <= award_res.count() && std::strcmp(award_res[id].name, name) == 0) return i;
  }
  return 0;
}

bool AwardArray::remove(i32 i) {
  if (i < 1 || i > won_.size()) return false;
  won_.erase(i - 1);
  // Each number stays its entry's place, which the saved game checks.
  for (i32 k = i; k <= won_.size(); ++k) won_[k - 1].number = u16(k);
  return true;
}

void AwardArray::write(ByteWriter& out) const {
  u8 image[AwardWon::kSize];
  le::put(image, u16(won_.size()));
  put_saved_image(out, image, 2);
  for (const AwardWon& w : won_) {
    w.to_image(image);
    put_saved_image(out, image, u16(AwardWon::kSize));
  }
}

bool AwardArray::read(ByteReader& in) {
  const u8* count_image = take_saved_image(in, 2);
  if (!count_image) return false;
  const u16 count = le::u16_at(count_image);
  // Each award takes 10 bytes of the stream, so 3 awards need 30; checking this first avoids
  // sizing the list for a count the data cannot fill.
  if (!in.has(size_t(count) * (2 + AwardWon::kSize))) return false;
  // Entries go into a separate list, and won_ is replaced only once all of them have passed.
  HeapArray<AwardWon> read_won{8, "AwardArray"};
  read_won.resize(count);
  for (i32 i = 0; i < count; ++i) {
    const u8* image = take_saved_image(in, u16(AwardWon::kSize));
    if (!image) return false;
    AwardWon& w = read_won[i];
    w.from_image(image);
    if (w.number != i + 1 || w.award_id < 1 || w.award_id > award_res.count()) return false;
  }
  won_ = std::move(read_won);
  return true;
}
