/*
 * Keeps the player's item kinds as a list of counts and applies them to staff. Adding either
 * raises an existing count or inserts an entry and sorts again, so a position is good only until
 * the list next changes. Using an item runs through its checks first, then changes reputation,
 * morale and chef training, and takes one from the count at the end. Loading builds a separate
 * list and swaps it in when the whole section has passed.
 */
#include "world/food/mysterious_item_array.h"

#include <algorithm>
#include <cstring>

#include "game/tables/mysterious_item_res.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

#define KV_MYSTERIOUS_STOCK_LAYOUT(F, Z) \
  F(0, item)                             \
  F(4, count)
KV_RECORD_DEFINE(MysteriousItemStock, MysteriousItemStock::kSize, KV_MYSTERIOUS_STOCK_LAYOUT)

MysteriousItemArray mysterious_item_array;

i32 MysteriousItemArray::add_by_code(const char* code, i32 count) {
  const i32 item = mysterious_item_res.search(code);
  return item ? add(item, count) : 0;
}

i32 MysteriousItemArray::add(i32 item, i32 count) {
  if (const i32 at = find(item)) {
    stock_[size_t(at - 1)].count += count;
    return at;
  }
  stock_.push_back({u32(item), count});
  const auto code = [](const MysteriousItemStock& s) {
    const MysteriousItemInfo* info = mysterious_item_res.get(i32(s.item));
    // An item the table does not know sorts as an empty code, ahead of the coded ones.
    return info ? info->code : "";
  };
  std::stable_sort(stock_.begin(), stock_.end(), [&](const MysteriousItemStock& a, const MysteriousItemStock& b) {
    return std::strcmp(code(a), code(b)) < 0;
  });
  // Sorting may have moved the new entry away from the end, so its position is looked up again.
  return find(item);
}

void MysteriousItemArray::add_all(i32 count) {
  for (i32 id = 1; id <= mysterious_item_res.count(); ++id) add_by_code(mysterious_item_res[id].code, count);
}

void MysteriousItemArray::remove(i32 position) {
  if (has_position(position)) stock_.erase(stock_.begin() + (position - 1));
}

void MysteriousItemArray::take_one(i32 position) {
  if (!has_position(position)) return;
  // At the last one the entry disappears and later positions move down by one.
  if (--stock_[size_t(position - 1)].count <= 0) remove(position);
}

namespace {

// Rating, morale and, for the kinds that train, the chef's classes.
void apply_mysterious_item(const MysteriousItemInfo& item, UnitStaff& member) {
  if (item.rating_change != 0)
    member.set_reputation(MysteriousItemInfo::changed(member.staff.reputation, item.rating_change));
  if (item.morale_change != 0)
    member.set_morale(std::clamp(member.get_morale(false) + item.morale_change, 0.0f, 100.0f));
  // Staff who are not chefs still get the rating and morale changes above; just the training is
  // left out.
  if (UnitChef* chef = member.as_chef(); chef && item.trains())
    for (i32 c = 1; c <= MysteriousItemInfo::kClasses; ++c)
      if (const i32 amount = i32(item.training[c - 1]); amount != 0) chef->train_class(c, float(amount));
}

}  // namespace

i32 MysteriousItemArray::use(i32 position, u16 firm, u16 unit) {
  if (!has_position(position)) return kBadPosition;
  // Record 0 means no restaurant and is turned away like an occupier that is not a firm.
  Occupier* o = firm ? occupier_array[firm] : nullptr;
  Firm* f = o ? o->as_firm() : nullptr;
  if (!f) return kElsewhere;
  const MysteriousItemInfo* item = mysterious_item_res.get(i32(stock_[size_t(position - 1)].item));
  if (!item) return kBadPosition;
  // A scope outside the table's values reaches nobody.
  if (item->scope > 1) return kWrongKind;
  i32 affected = 0;
  // Scope 0 works on the one named unit, which must belong to the given restaurant; scope 1
  // ignores the unit number and goes through the restaurant's units.
  if (item->scope == 0) {
    Unit* u = unit_array[unit];
    UnitStaff* member = u ? u->as_staff() : nullptr;
    if (!member) return kNoStaff;
    if (u->get_firm() != f) return kElsewhere;
    // suits is asked whether the member is a chef, and a mismatch ends the use before anything
    // changes.
    if (!item->suits(u->as_chef() != nullptr)) return kWrongKind;
    apply_mysterious_item(*item, *member);
    ++affected;
  } else {
    for (i32 i = f->unit_count(); i >= 1; --i) {
      Unit* u = unit_array[f->get_unit(i)];
      UnitStaff* member = u && !u->is_removed() ? u->as_staff() : nullptr;
      // Members the item does not suit are passed over here and do not fail the whole use.
      if (!member || !item->suits(u->as_chef() != nullptr)) continue;
      apply_mysterious_item(*item, *member);
      ++affected;
    }
  }
  // With nobody affected the count stays as it was; take_one runs only after at least one member
  // was changed.
  if (affected == 0) return kNobody;
  take_one(position);
  return kUsed;
}

i32 MysteriousItemArray::find(i32 item) const {
  for (size_t i = 0; i < stock_.size(); ++i)
    if (stock_[i].item == u32(item)) return i32(i + 1);
  return 0;
}

bool MysteriousItemArray::write(ByteWriter& w) const {
  // The count is stored in 16 bits, so a longer list is refused before a byte is written.
  if (stock_.size() > 0xFFFF) return false;
  w.put_u16(u16(stock_.size()));
  for (const MysteriousItemStock& s : stock_) s.write(w);
  return true;
}

bool MysteriousItemArray::read(ByteReader& r) {
  const u16 n = r.take_u16();
  // Checking the count against the remaining data comes before the vector is sized by it.
  if (!r.check_count(n, MysteriousItemStock::kSize, 0xFFFF)) return false;
  std::vector<MysteriousItemStock> read(n);
  for (MysteriousItemStock& s : read)
    if (!read_record(r, s)) return false;
  // The old list is replaced only here, so a refused entry leaves it untouched.
  stock_ = std::move(read);
  return true;
}

bool MysteriousItemArray::read_record(ByteReader& in, MysteriousItemStock& out) {
  return out.read(in) && mysterious_item_res.has_id(i32(out.item)) && out.count > 0;
}
