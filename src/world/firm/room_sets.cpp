// The item sets placed inside a room.
#include <cstring>

#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

i32 Room::item_set_recno(i32 i) const {
  const void* p = item_sets.element_ptr(i);
  u32 v = 0;
  if (p) std::memcpy(&v, p, 4);
  return i32(v);
}

// The set record is made before its items, so that its number can be stamped on each of them;
// remove_item_set relies on that stamp.
i32 Room::create_item_set(i16 set_id, i8 dir, i16 x, i16 y) {
  const i32 recno = item_set_array.create_set(set_id, u8(dir), x, y);
  ItemSet& set = *item_set_array[recno];
  const ItemSetInfo& info = item_set_res[set_id];
  const i32 count = info.item_count < 0                    ? 0
                    : info.item_count > ItemSet::kMaxItems ? ItemSet::kMaxItems
                                                           : info.item_count;
  for (i32 i = 0; i < count; ++i) {
    const ItemSlot& entry = info.items[i];
    // A skipped entry keeps its index, so positions in set.items still match those of the SET
    // record, and the item_count stored below includes it.
    if (!item_res.has_id(entry.item)) continue;
    i32 item_dir = 0, ix = 0, iy = 0;
    ItemSet::entry_place(entry, dir, x, y, item_dir, ix, iy);
    const i32 made = create_item(entry.item, i8(item_dir), i16(ix), i16(iy));
    set.items[i] = made;
    if (Item* it = item_array[made]) it->item_set = recno;
  }
  set.item_count = i16(count);
  const u32 listed = u32(recno);
  item_sets.add(&listed);
  return recno;
}

// The set's items are found by the set number they carry, not through set.items, so an item that
// was removed earlier is simply not met.
void Room::remove_item_set(i32 i) {
  const i32 recno = item_set_recno(i);
  if (!recno) return;
  for (i32 j = item_count(); j >= 1; --j) {
    // A removal takes what stands on the item with it, so the list may
    // have shrunk past j.
    if (j > item_count()) continue;
    const Item* item = get_item(j);
    if (item && item->item_set == recno) remove_item(j);
  }
  // The set's number is needed until its last item is gone, so the record is deleted after the
  // loop.
  item_set_array.del_set(recno);
  item_sets.remove(i);
}
