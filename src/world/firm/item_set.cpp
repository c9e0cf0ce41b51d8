/*
 * Builds furniture sets from SET records, keeps them under record numbers and arranges the dining
 * places around a set's head. A new set has a footprint but an empty item list, and link_places
 * finds its chairs through that list, so the items must be entered before it is called. A head
 * holds only record numbers, so its walks check that the item is still live and treat a gone one
 * as an empty slot. order_places then rearranges the slots so that related places follow each
 * other.
 */
#include "world/firm/item_set.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/misc.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/firm/room.h"

ItemSetArray item_set_array;

// The image is packed: direction takes the single byte at 12, so the coordinates start at the odd
// offset 13. Eight 4-byte items fill 21 to 52, and the 2-byte count at 53 ends the image at 55,
// which is kSize.
#define KV_ITEM_SET_LAYOUT(F, Z) \
  F(0, set_recno)                \
  F(4, room_recno)               \
  F(6, set_class)                \
  F(8, set_type)                 \
  F(10, set_id)                  \
  F(12, direction)               \
  F(13, x1)                      \
  F(15, y1)                      \
  F(17, x2)                      \
  F(19, y2)                      \
  F(21, items)                   \
  F(53, item_count)
KV_RECORD_DEFINE(ItemSetBlock, ItemSetBlock::kSize, KV_ITEM_SET_LAYOUT)

void ItemSet::init(i16 id, u8 dir, i16 x, i16 y) {
  const ItemSetInfo& info = item_set_res[id];
  set_class = u16(info.class_id);
  set_type = u16(info.type_id);
  set_id = u16(id);
  direction = dir;
  const i32 w = item_set_res.size_along(id, dir), d = item_set_res.size_across(id, dir);
  // The anchor cell belongs to the footprint, hence the ones. Anchored at (10, 20) with w 3 and d
  // 2, direction 4 puts the far corner at (8, 19), so x runs from 8 to 10 and y from 19 to 20.
  i32 ox = x + w - 1, oy = y + d - 1;
  if (dir == 2) ox = x - w + 1;
  if (dir == 4) ox = x - w + 1, oy = y - d + 1;
  if (dir == 6) oy = y - d + 1;
  x1 = i16(std::min<i32>(x, ox));
  x2 = i16(std::max<i32>(x, ox));
  y1 = i16(std::min<i32>(y, oy));
  y2 = i16(std::max<i32>(y, oy));
}

void ItemSet::entry_place(const ItemSlot& entry, i32 dir, i32 x, i32 y, i32& item_dir, i32& ix, i32& iy) {
  // Wrapped to 0..7 even for a negative facing: direction 6 with facing 4 gives 10, then 2. The
  // item's size must be taken at this turned direction.
  item_dir = ((dir + entry.facing) % 8 + 8) % 8;
  const ItemInfo& item = item_res[entry.item];
  const i32 w = item.get_width(item_dir), h = item.get_height(item_dir);
  const i32 a = entry.x, b = entry.y;
  ix = x, iy = y;
  if (dir == 0) ix = x + a, iy = y + b;
  // A turned offset can point left or up, so the item's own size is taken off to reach its
  // top-left cell. For a 1 by 1 item at offset (2, 1) and anchor (10, 20), direction 2 gives (9,
  // 22), direction 4 gives (8, 19) and direction 6 gives (11, 18).
  if (dir == 2) ix = x - b - w + 1, iy = y + a;
  if (dir == 4) ix = x - a - w + 1, iy = y - b - h + 1;
  if (dir == 6) ix = x + b, iy = y - a - h + 1;
}

bool ItemSet::read(ByteReader& r) {
  ItemSetBlock block;
  // Read into a local block, so a refused image leaves this set as it was. The count check keeps
  // get_item_recno inside the items array.
  if (!block.ItemSetBlock::read(r)) return false;
  if (!item_set_res.has_id(block.set_id) || block.item_count < 0 || block.item_count > kMaxItems) return false;
  static_cast<ItemSetBlock&>(*this) = block;
  return true;
}

i32 ItemSetArray::create_set(i16 id, u8 dir, i16 x, i16 y) {
  const i32 recno = add_blank();
  slots_.get(recno)->init(id, dir, x, y);
  return recno;
}

i32 ItemSetArray::add_blank() {
  auto* set = new ItemSet;
  const i32 recno = slots_.add(set);
  set->set_recno = recno;
  return recno;
}

void ItemSetArray::del_set(i32 recno) {
  ItemSet* set = slots_.get(recno);
  if (!set) return;
  set->deinit();
  delete set;
  slots_.remove(recno);
}

void ItemSetArray::deinit() {
  for (i32 recno = slots_.size(); recno >= 1; --recno) del_set(recno);
  slots_.slots().clear(0);
}

namespace {
constexpr SlotFrame kItemSetFrame{4};
}  // namespace

bool ItemSetArray::write(ByteWriter& w) const {
  return slots_.write_frame(w, kItemSetFrame, [&](const ItemSet& set) { set.ItemSetBlock::write(w); });
}

bool ItemSetArray::read(ByteReader& r) {
  // The frame files each set in the slot it reads (the number add_blank
  // would give), and the number stored in the image must be that slot.
  return slots_.read_frame_or_release(
      r, kItemSetFrame,
      [&](i32, u16) -> ItemSet* {
        auto* set = new ItemSet;
        // The rooms must already be loaded, since a set's room is looked up here.
        if (set->read(r) && (set->room_recno == 0 || room_array[set->room_recno])) return set;
        delete set;
        return nullptr;
      },
      [](const ItemSet& set) { return set.set_recno; }, [](ItemSet* set) { delete set; });
}

// ---- the head of a dining set ----

namespace {

constexpr i16 kSetHeadClass = 18;

// Live items only.
Item* live_item(i32 recno) { return recno ? item_array[recno] : nullptr; }

void sort_descending(i32* first, i32 n) { std::sort(first, first + n, std::greater<i32>()); }

}  // namespace

// Counts the chair entries of the SET record, not the chairs that still exist, so removing a chair
// does not shrink the number of slots walked.
i32 ItemSetHead::seat_slot_count() const {
  const ItemSet* set = item_set_array[item_set];
  if (!set || !item_set_res.has_id(set->set_id)) return 0;
  const ItemSetInfo& info = item_set_res[set->set_id];
  i32 n = 0;
  for (i32 i = 0; i < info.member_count(); ++i)
    if (item_res.has_id(info.items[i].item) && item_res[info.items[i].item].item_class == kChairClass) ++n;
  return n;
}

// A SET record may list more chairs than the head has slots; the cap keeps the walks inside
// seat_slots.
i32 ItemSetHead::walked_slots() const { return std::min(seat_slot_count(), kSeatSlots); }

i32 ItemSetHead::count_linked_items() const {
  const i32 slots = walked_slots();
  i32 n = 0;
  for (i32 i = 0; i < slots; ++i)
    if (live_item(seat_slots[i])) ++n;
  return n;
}

ItemDChair* ItemSetHead::get_linked_item(i32 i) const {
  if (i < 1 || i > kSeatSlots) return nullptr;
  Item* item = live_item(seat_slots[i - 1]);
  return item ? item->as_dining_chair() : nullptr;
}

// Gives the 1-based slot, or 0 when no slot is free. A slot whose item is gone is free and gets
// overwritten. Meeting the place in a slot already returns that slot without writing set_head
// again.
i32 ItemSetHead::link_place(i32 place) {
  const i32 n = walked_slots();
  for (i32 i = 0; i < n; ++i) {
    if (seat_slots[i] == place) return i + 1;
    if (!live_item(seat_slots[i])) {
      seat_slots[i] = place;
      if (Item* item = live_item(place))
        if (ItemDChair* chair = item->as_dining_chair()) chair->set_head = item_recno;
      return i + 1;
    }
  }
  return 0;
}

void ItemSetHead::link_places() {
  const ItemSet* set = item_set_array[item_set];
  if (!set) return;
  for (i32 i = 1; i <= set->item_count; ++i) {
    Item* item = live_item(set->get_item_recno(i));
    if (item && item->as_dining_chair()) link_place(item->item_recno);
  }
  for (i32 i = count_linked_items(); i >= 1; --i)
    if (ItemDChair* place = get_linked_item(i)) place->reset_tableware(false);
}

void ItemSetHead::unlink_places() {
  const i32 slots = walked_slots();
  for (i32 i = 0; i < slots; ++i) {
    Item* item = live_item(seat_slots[i]);
    // Only a live dining place has tableware and a back reference to drop, but the slot itself is
    // zeroed either way.
    if (ItemDChair* place = item ? item->as_dining_chair() : nullptr) {
      place->detach_all_tableware(false);
      place->set_head = 0;
    }
    seat_slots[i] = 0;
  }
}

void ItemSetHead::order_places() { order_places(&ItemDChair::related); }

i32 Item::get_set_head_key() {
  // A live set decides alone: without a head among its items the answer is 0, and the place's own
  // set_head is not tried. That field serves only items with no set or whose set is gone.
  if (const ItemSet* set = item_set ? item_set_array[item_set] : nullptr) {
    for (i32 i = set->item_count; i >= 1; --i)
      if (const Item* item = live_item(set->get_item_recno(i)); item && item->item_class == kSetHeadClass)
        return item->item_recno;
    return 0;
  }
  const ItemDChair* place = as_dining_chair();
  return place ? place->set_head : 0;
}

ItemSetHead* Item::get_set_head() {
  // The key may come from a place's stored set_head, so it is checked again for a live item that
  // really is a head.
  Item* item = live_item(get_set_head_key());
  return item ? item->as_set_head() : nullptr;
}

void ItemSetHead::order_places(PlaceRelation related) {
  i32 n = count_linked_items();
  // Slots of gone places count as empty, so that a gone place with a high
  // number cannot push a live one out.
  const i32 slots = walked_slots();
  i32 work[kSeatSlots];
  for (i32 i = 0; i < kSeatSlots; ++i) work[i] = i < slots && live_item(seat_slots[i]) ? seat_slots[i] : 0;
  sort_descending(work, kSeatSlots);
  std::vector<i32> chosen, best;
  // Each round takes one place. The first is the one related to most others, each later one the
  // place related to most of those already chosen, with ties drawn at random. If 20 is related to
  // both 30 and 10 but those two are not related, 20 comes first and the other two follow in
  // random order.
  while (n > 0) {
    best.clear();
    i32 best_count = 0;
    for (i32 k = 0; k < n; ++k) {
      i32 count = 0;
      if (chosen.empty()) {
        for (i32 j = 0; j < n; ++j)
          if (j != k && related(work[k], work[j])) ++count;
      } else {
        for (i32 c : chosen)
          if (related(work[k], c)) ++count;
      }
      // Since best_count starts at 0, the first candidate always qualifies and best is never empty
      // when the draw is made.
      if (count > best_count) best.clear(), best_count = count;
      if (count == best_count) best.push_back(k);
    }
    const i32 pick = best[size_t(misc.random(i32(best.size())))];
    chosen.push_back(work[pick]);
    // Zeroing the pick and sorting again moves it behind the live numbers, so the first n entries
    // of work stay exactly the places still to choose.
    work[pick] = 0;
    sort_descending(work, n);
    --n;
  }
  for (i32 i = 0; i < kSeatSlots; ++i) seat_slots[i] = i < i32(chosen.size()) ? chosen[size_t(i)] : 0;
}
