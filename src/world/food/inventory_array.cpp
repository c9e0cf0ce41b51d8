/*
 * Owns the stock records that units hold, filed by slot number with the number repeated in the
 * record. A unit keeps its own list of these numbers, and receive works on both sides at once: it
 * merges a delivery into a listed record or files a new one and appends its number. Loading checks
 * each record's kind and ingredient before the slots take it over.
 */
#include "world/food/inventory_array.h"

#include <memory>

#include "game/tables/ingred_res.h"
#include "world/food/food_types.h"

// Fields are packed without padding, the last one ending at 18 + 2 = 20, which is kSize.
#define KV_INVENTORY_LAYOUT(F, Z) \
  F(0, other_id)                  \
  F(2, ingredient)                \
  F(4, kind)                      \
  F(6, amount)                    \
  F(10, quality)                  \
  F(12, unit_price)               \
  F(16, record)                   \
  F(18, holder)
KV_RECORD_DEFINE(InventoryRecord, InventoryRecord::kSize, KV_INVENTORY_LAYOUT)

InventoryArray inventory_array;

void InventoryRecord::init(i16 kind_value, u16 id, float amount_value, u16 quality_value, float price,
                           u16 holder_unit) {
  kind = kind_value;
  // One of the two ids is filled and the other is 0; a kind that is neither leaves both 0.
  other_id = kind_value == inventory_kind::other ? id : 0;
  ingredient = kind_value == inventory_kind::ingredient ? id : 0;
  amount = amount_value;
  quality = quality_value;
  unit_price = price;
  holder = holder_unit;
}

i32 InventoryArray::add(i16 kind, u16 id, float amount, u16 quality, float unit_price, u16 holder) {
  auto* r = new InventoryRecord;
  r->init(kind, id, amount, quality, unit_price, holder);
  const i32 record = slots_.add(r);
  r->record = u16(record);
  return record;
}

void InventoryArray::del(i32 record) {
  InventoryRecord* r = slots_.get(record);
  if (!r) return;
  slots_.remove(record);
  delete r;
}

void InventoryArray::consume(i32 record, float amount) {
  if (InventoryRecord* r = slots_.get(record)) r->amount -= amount;
}

i32 InventoryArray::receive(std::vector<u16>& held, i16 kind, u16 id, float amount, u16 quality, float unit_price,
                            u16 holder) {
  // Searched from the newest entry back. Listed numbers whose record is gone are skipped, not
  // removed, so they still count towards kMaxHeld.
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    InventoryRecord* r = slots_.get(*it);
    if (!r) continue;
    const u16 r_id = kind == inventory_kind::ingredient ? r->ingredient : r->other_id;
    if (r->kind != kind || r_id != id || r->quality != quality || r->holder != holder) continue;
    // An amount sum of 0 keeps the price.
    const float total = r->amount + amount;
    // Must run before the amount is replaced, as the old amount is its weight. 2 units at 3.00
    // joined by 6 at 5.00 give (6 + 30) / 8 = 4.50.
    if (total != 0) r->unit_price = (r->amount * r->unit_price + amount * unit_price) / total;
    r->amount = total;
    return *it;
  }
  // Checked after the search, so a full list still takes stock that merges.
  if (i32(held.size()) >= kMaxHeld) return 0;
  const i32 record = add(kind, id, amount, quality, unit_price, holder);
  if (record) held.push_back(u16(record));
  return record;
}

void InventoryArray::deinit() {
  for (i32 record = 1; record <= slots_.size(); ++record) del(record);
  slots_.slots().clear(1);
}

bool InventoryArray::read_record(ByteReader& in, InventoryRecord& out) {
  if (!out.read(in)) return false;
  if (out.kind == inventory_kind::ingredient) return ingred_res.has_id(out.ingredient);
  // For the other kind the id is not checked against a table.
  return out.kind == inventory_kind::other;
}

namespace {
constexpr SlotFrame kInventoryArrayFrame{2};
}  // namespace

bool InventoryArray::write(ByteWriter& w) const {
  return slots_.write_frame(w, kInventoryArrayFrame, [&](const InventoryRecord& in) { in.write(w); });
}

bool InventoryArray::read(ByteReader& r) {
  return slots_.read_frame_or_release(
      r, kInventoryArrayFrame,
      [&](i32, u16) -> InventoryRecord* {
        auto in = std::make_unique<InventoryRecord>();
        return read_record(r, *in) ? in.release() : nullptr;
      },
      [](const InventoryRecord& in) { return i64(in.record); }, [](InventoryRecord* in) { delete in; });
}
