// What units ask a storey about its items (a free item of a kind, the item
// used from a cell), the counts the restaurant keeps, the step that ends
// fades off screen, and placing and removing whole item sets.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/misc.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/tableware_res.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace {

bool has_use_positions(const Item& item) {
  return (item_res.get_item_type(item.item_type).flags & ItemTypeInfo::kUsePositions) != 0;
}

// The last listed item with use positions anchored at (x, y).
Item* item_anchored_at(const DynArray& list, i32 x, i32 y, i16 item_id) {
  for (i32 i = list.size(); i >= 1; --i) {
    i32 recno = 0;
    // The copy avoids reading an i32 through a pointer of unknown alignment. recno stays 0 if the
    // list has no such element.
    if (const void* p = list.element_ptr(i)) std::memcpy(&recno, p, 4);
    Item* item = item_array[recno];
    // An item_id of 0 accepts any id.
    if (!item || !has_use_positions(*item) || (item_id && item->item_id != item_id)) continue;
    if (item->x1 == x && item->y1 == y) return item;
  }
  return nullptr;
}

// Type 0 takes any type, but the class must match exactly; count_items differs in treating class 0
// as any class too.
bool suits_unit(const Item& item, i16 item_class, i16 type) {
  return item.item_class == item_class && (type == 0 || item.item_type == type) && !item.is_in_use(-1);
}

}  // namespace

// ---- searches ----

bool Floor::get_item_place(i32 recno, ItemPlace& out) const {
  Item* item = item_array[recno];
  if (!item) return false;
  item->get_place(out);
  return true;
}

// Looks first among the items of the room at the cell, or the free items outside rooms, and only
// then through the whole storey. An item listed elsewhere but anchored at this cell is therefore
// still found, after the nearer candidates.
bool Floor::find_item_place_at(i32 x, i32 y, i16 item_id, ItemPlace& out) const {
  const Room* room = room_array[get_room_at(x, y)];
  Item* item = item_anchored_at(room ? room->items : free_item_list, x, y, item_id);
  if (!item) item = item_anchored_at(all_item_list, x, y, item_id);
  if (!item) return false;
  item->get_place(out);
  return true;
}

// Picks evenly among the suitable items without storing them: one pass counts, the second walks
// the same order and skips k matches. With three matches and k = 1, the first match is passed over
// and the second returned. Both passes must use the same test, or the second could run out of
// matches. Room 0 means outside rooms; a room number without a room gives 0.
i32 Floor::find_item_for_unit(i16 item_class, i16 type, u16 room, ItemPlace* out) const {
  const Room* owner = room ? room_array[room] : nullptr;
  if (room && !owner) return 0;
  const DynArray& list = owner ? owner->items : free_item_list;
  i32 count = 0;
  for (i32 i = list.size(); i >= 1; --i)
    if (const Item* item = item_array[i32_at(list, i)]; item && suits_unit(*item, item_class, type)) ++count;
  if (count == 0) return 0;
  i32 k = misc.random(count);
  for (i32 i = list.size(); i >= 1; --i) {
    Item* item = item_array[i32_at(list, i)];
    if (!item || !suits_unit(*item, item_class, type) || k-- > 0) continue;
    if (out) item->get_place(*out);
    return item->item_recno;
  }
  return 0;
}

// Zero for both arguments returns the list's length directly, without looking at the items.
i32 Floor::count_items(i16 item_class, i16 type) const {
  if (item_class == 0 && type == 0) return item_count();
  i32 n = 0;
  for (i32 i = 1; i <= item_count(); ++i)
    if (const Item* item = get_item2(i))
      if ((item_class == 0 || item->item_class == item_class) && (type == 0 || item->item_type == type)) ++n;
  return n;
}

// ---- upkeep ----

void Floor::process() { process_items(); }

// Visits items from a cursor that persists between calls and is saved with the storey. In
// simulation mode 2 a call takes at most ten steps: with 25 items, three calls cover 1 to 10, 11
// to 20, then 21 to 25 and 1 to 5.
void Floor::process_items() {
  const Firm* firm = get_firm();
  if (fading_items == 0 || item_count() == 0 || !firm) return;
  // Fixed before the loop because removals shorten the list; the loop condition separately stops
  // when the list runs empty.
  const i32 steps = firm->sim_mode == 2 ? 10 : item_count();
  const bool shown = is_shown();
  for (i32 n = 0; n < steps && item_count() > 0; ++n) {
    // Removals or a loaded image can leave the cursor outside the list, so it is checked on every
    // step, not just at the start.
    if (item_cursor < 1 || item_cursor > item_count()) item_cursor = 1;
    Item* item = get_item2(item_cursor);
    if (!shown && item && item->is_removing()) {
      // The next item has moved up into the cursor's place.
      remove_item(item_cursor, false, false);
      continue;
    }
    if (!shown && item && item->alpha < 254) item->alpha = 254;
    ++item_cursor;
  }
}

// ---- item sets ----

i32 Floor::create_item_set(i16 set_id, i8 dir, i16 x, i16 y, bool book_cost, bool no_fade) {
  // Only the anchor cell decides whether the set belongs to a room. The room makes the pieces
  // itself, so this branch adds what the storey keeps: room numbers, costs, marked cells and the
  // two storey-wide lists.
  if (const u16 r = get_room_at(x, y)) {
    Room& room = *room_array[r];
    const i32 recno = room.create_item_set(set_id, dir, x, y);
    ItemSet& set = *item_set_array[recno];
    set.room_recno = r;
    for (i32 i = 1; i <= set.item_count; ++i) {
      i32 made = set.get_item_recno(i);
      Item* item = item_array[made];
      if (!item) continue;
      item->room_recno = r;
      // Bought in a room as outside it: each piece at its price.
      if (book_cost) book_purchase(item_res[item->item_id].price);
      // remove_item_set unmarks under the same flag, so the two conditions must stay alike or
      // cells remain marked after the item has gone.
      if (item_res.get_item_type(item->item_type).flags & ItemTypeInfo::kMarksCells)
        mark_item_cells(item_res[item->item_id], item->direction, item->x1, item->y1, item->x2, item->y2);
      all_item_list.add(&made);
    }
    all_item_set_list.add(&recno);
    return recno;
  }

  const i32 recno = item_set_array.create_set(set_id, u8(dir), x, y);
  ItemSet& set = *item_set_array[recno];
  const ItemSetInfo& info = item_set_res[set_id];
  // The table's count is held to the size of the set's items array, which the loop writes into.
  const i32 count = std::clamp<i32>(info.item_count, 0, ItemSet::kMaxItems);
  for (i32 i = 0; i < count; ++i) {
    const ItemSlot& entry = info.items[i];
    // A skipped member still uses up its slot, so positions in the set keep matching the table.
    // Readers of the set must therefore expect slots without an item.
    if (!item_res.has_id(entry.item)) continue;
    i32 item_dir = 0, ix = 0, iy = 0;
    ItemSet::entry_place(entry, dir, x, y, item_dir, ix, iy);
    const i32 made = create_item(entry.item, i8(item_dir), i16(ix), i16(iy), book_cost, no_fade);
    set.items[i] = made;
    if (Item* item = item_array[made]) item->item_set = recno;
  }
  set.item_count = i16(count);
  set.room_recno = 0;
  // A separate pass, because a head may come before other pieces in the table and must not link
  // until they all exist. Slots count from 1 here but from 0 in set.items.
  for (i32 i = 1; i <= set.item_count; ++i)
    if (Item* item = item_array[set.get_item_recno(i)])
      if (ItemSetHead* head = item->as_set_head()) head->link_places();
  free_item_set_list.add(&recno);
  all_item_set_list.add(&recno);
  return recno;
}

// The meaning of i depends on room: a position in the storey's free sets when room is 0, otherwise
// a position in that room's own list. Returns the summed value, or 0 if there is no such set.
float Floor::remove_item_set(i32 i, i32 room, bool refund, bool no_fade) {
  if (room == 0) {
    const i32 recno = get_free_item_set(i);
    if (!recno) return 0;
    if (const ItemSet* set = item_set_array[recno])
      for (i32 k = 1; k <= set->item_count; ++k)
        if (Item* item = item_array[set->get_item_recno(k)])
          if (ItemSetHead* head = item->as_set_head()) head->unlink_places();
    float value = 0;
    // Going down keeps the positions still to be visited valid. If there are ten items and
    // removing the tenth takes two more with it, seven remain, so the next j of 9 is pulled back
    // to 7.
    for (i32 j = item_count2(); j >= 1; --j) {
      // A removal takes what stands on the item with it.
      j = std::min(j, item_count2());
      const Item* item = get_item(j);
      if (item && item->item_set == recno) value += remove_listed_item(j, 0, refund, no_fade);
    }
    // The storey's lists drop the number before the record is deleted, so neither is left naming a
    // deleted set.
    remove_entries(all_item_set_list, recno);
    free_item_set_list.remove(i);
    item_set_array.del_set(recno);
    return value;
  }

  Room* owner = room_array[room];
  if (!owner) return 0;
  const i32 recno = owner->item_set_recno(i);
  if (!recno) return 0;
  // Remembers everything the room listed, because after the removal a deleted item can no longer
  // say where it stood. Numbers that no longer resolve are then cleared from the storey's list.
  std::vector<i32> before;
  float value = 0;
  for (i32 j = 1; j <= owner->item_count(); ++j) {
    const i32 listed = owner->item_recno(j);
    before.push_back(listed);
    const Item* item = item_array[listed];
    if (!item || item->item_set != recno) continue;
    // Paid for when bought, so given back as a free set is.
    if (refund) value += refund_item(*item);
    remove_entries(all_item_list, listed);
    if (item_res.get_item_type(item->item_type).flags & ItemTypeInfo::kMarksCells)
      unmark_item_cells(item_res[item->item_id], item->direction, item->x1, item->y1, item->x2, item->y2);
  }
  // Must come after the loop above, which still reads each piece's price, direction and corners.
  owner->remove_item_set(i);
  // What stood on the set's items went with them.
  for (i32 gone : before)
    if (!item_array[gone]) remove_entries(all_item_list, gone);
  remove_entries(all_item_set_list, recno);
  // Booked once for the whole set here, whereas the free branch hands refund on to
  // remove_listed_item.
  if (value > 0) book_refund(value);
  return value;
}

// Turns a position in the storey-wide set list into a position in the room's or the free list,
// which remove_item_set expects. After a removal only recno is compared, since the record behind
// set may be gone.
float Floor::remove_item_set_at(i32 i, bool refund, bool no_fade) {
  const i32 recno = get_item_set(i);
  const ItemSet* set = item_set_array[recno];
  if (!set) return 0;
  float value = 0;
  if (const u16 r = set->room_recno)
    if (const Room* owner = room_array[r])
      for (i32 j = owner->item_set_count(); j >= 1; --j)
        if (owner->item_set_recno(j) == recno) value += remove_item_set(j, r, refund, no_fade);
  for (i32 j = free_item_set_count(); j >= 1; --j)
    if (get_free_item_set(j) == recno) value += remove_item_set(j, 0, refund, no_fade);
  return value;
}

// Tells whether the cell is clear of the places where tableware would go for the head's linked
// seats. An item that is no set head has no such places and gives true, as does a storey whose
// firm has no tableware group; a head whose set is gone gives false.
bool Floor::is_set_place_free(i32 recno, i32 x, i32 y) const {
  Item* item = item_array[recno];
  if (!item) return false;
  const ItemSetHead* head = item->as_set_head();
  if (!head) return true;
  if (!item_set_array[head->item_set]) return false;
  const Firm* firm = get_firm();
  const TablewareGroup* group = firm ? tableware_res.find_entry(i8(firm->cuisine_class)) : nullptr;
  if (!group) return true;
  for (i32 s = 1; s <= ItemSetHead::kSeatSlots; ++s) {
    const ItemDChair* place = head->get_linked_item(s);
    if (!place) continue;
    // Each seat is tried with each piece of the cuisine's tableware, whether or not that piece has
    // been laid.
    for (i32 e = 1; e <= group->entries.size(); ++e) {
      i32 px = 0, py = 0, pd = 0;
      if (place->tableware_position(tableware_res.get_entry(*group, e).item_type, px, py, pd) && px == x && py == y)
        return false;
    }
  }
  return true;
}
