// Whether a whole item set may go down, outside rooms or in one, and
// whether an item or a set may be taken away again.
#include <algorithm>

#include "app/interface_texts.h"
#include "game/tables/item_set_res.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/floor_rules.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace fr = floor_rules;

namespace {

// Set classes whose chairs must keep their use side free.
constexpr i16 kSeatedSetClassA = 2, kSeatedSetClassB = 3;

// Calls fn(item id, direction, x, y) for each member of a set anchored at
// the cell; stops at the first false.
template <typename Fn>
bool each_member(i16 set_id, i8 dir, i16 x, i16 y, Fn fn) {
  const ItemSetInfo& info = item_set_res[set_id];
  for (i32 i = 0; i < info.member_count(); ++i) {
    const ItemSlot& entry = info.items[i];
    // An id missing from the item table is passed over, not treated as a failure, so a set with no
    // known members yields true.
    if (!item_res.has_id(entry.item)) continue;
    i32 idir = 0, ix = 0, iy = 0;
    ItemSet::entry_place(entry, dir, x, y, idir, ix, iy);
    if (!fn(entry.item, i8(idir), i16(ix), i16(iy))) return false;
  }
  return true;
}

}  // namespace

// Tests the whole set's cost first, then hands over to the room if the anchor cell lies in one.
// The remaining rules, area type, members and the chairs' use sides, apply only outside rooms.
bool Floor::can_place_item_set(i16 set_id, i8 dir, i16 x, i16 y) {
  const u16 room = get_room_at(x, y);
  if (!can_afford_item(set_id, true)) return false;
  if (room) return room_array[room]->can_place_item_set(set_id, dir, x, y);
  const ItemSetInfo& info = item_set_res[set_id];
  if (!item_set_res.type_allows_room(info.type_id, kAreaOutside)) return fr::refuse(txt_inter.text_item_5());
  const i32 type = info.type_id;
  // A type id outside the table counts as class 0, which is not a seated class.
  const i16 set_class = type >= 1 && type <= item_set_res.type_count() ? item_set_res.get_type(type).class_id : 0;
  const bool seated = set_class == kSeatedSetClassA || set_class == kSeatedSetClassB;
  // each_member returns false both for a member that cannot be placed and for a blocked chair. The
  // flag keeps them apart, so the chair's own message can be shown afterwards.
  bool chair_blocked = false;
  const bool placed = each_member(set_id, dir, x, y, [&](i16 id, i8 idir, i16 ix, i16 iy) {
    if (!can_place_item(id, idir, ix, iy)) return false;
    if (!seated || item_res[id].item_class != fr::kChairClass) return true;
    const ItemPlace place = fr::place_for(id, idir, ix, iy);
    for (i32 s = 0; s < ItemInfo::kUseSlots; ++s) {
      i32 bx = 0, by = 0, bdir = 0;
      // A slot that is undefined or yields no use cell does not count against the chair.
      if (!fr::slot_defined(item_res[id], s) || !place.find_use_cell(ItemPlace::kPlain, 2, 2, bx, by, bdir, 0, s))
        continue;
      // The use cell is the low corner of a 2 x 2 block: (10, 4) needs cells 10 to 11 by 4 to 5.
      // The block must be open and also lie outside the rooms, as the chair itself stands outside.
      if (!check_area(bx, by, bx + 1, by + 1, true) || fr::block_in_any_room(*this, fr::Rect{bx, by, bx + 1, by + 1})) {
        chair_blocked = true;
        return false;
      }
    }
    return true;
  });
  // Asked before placed, because a blocked chair makes that false as well.
  if (chair_blocked) return fr::refuse(txt_inter.text_item_12());
  if (!placed) return false;
  return fr::confirm(txt_inter.text_item_17());
}

// Checks the cost itself because it can be called without going through the storey, then puts each
// member to the room's own placing rule.
bool Room::can_place_item_set(i16 set_id, i8 dir, i16 x, i16 y) {
  Floor* f = floor_array[floor_recno];
  if (!f || !f->can_afford_item(set_id, true)) return false;
  return each_member(set_id, dir, x, y,
                     [&](i16 id, i8 idir, i16 ix, i16 iy) { return can_place_item(id, idir, ix, iy); });
}

// Refuses in order: types that are not placeable, pieces attached to a seat of a set, and items in
// use. An item in a room must then also pass the room's check.
bool Floor::can_remove_item(Item& item) {
  const ItemTypeInfo& type = fr::type_of_item(item);
  if (!(type.flags & ItemTypeInfo::kPlaceable)) return fr::refuse(txt_inter.text_item_22());
  // An item of placement 'O' stands on another. If the one beneath is a set head, the set's dining
  // chairs are asked whether this very item is attached to them; if so, it cannot be taken away
  // singly.
  if (type.placement == 'O') {
    ItemInfo& info = item_res[item.item_id];
    const Room* room = room_array[item.room_recno];
    const i32 under = room ? room->find_item_overlapping(info, item.direction, item.x1, item.y1, Room::kOverlapGround)
                           : get_item_under(info, item.direction, item.x1, item.y1);
    Item* base = item_array[under];
    // Stays null when nothing lies beneath or the base is not a set head, and the loop condition
    // then skips the search.
    const ItemSet* set = base && base->as_set_head() ? item_set_array[base->item_set] : nullptr;
    for (i32 i = 1; set && i <= set->item_count; ++i) {
      Item* member = item_array[set->get_item_recno(i)];
      const ItemDChair* seat = member ? member->as_dining_chair() : nullptr;
      if (seat && seat->get_attached_item(item.item_type) == &item) return fr::refuse(txt_inter.text_item_22());
    }
  }
  if (item.is_in_use(-1)) return fr::refuse(txt_inter.text_item_16());
  if (Room* room = room_array[item.room_recno]) return room->can_remove_item(item);
  return true;
}

bool Room::can_remove_item(Item& item) {
  const ItemTypeInfo& type = fr::type_of_item(item);
  if (!(type.flags & ItemTypeInfo::kPlaceable)) return fr::refuse(txt_inter.text_item_22());
  const Floor* f = floor_array[floor_recno];
  // An opening must stay while a unit stands in it. A unit covers 2 x 2 cells, so one at (7, 3)
  // blocks any opening that touches 7 to 8 by 3 to 4.
  if (item.item_class == fr::kOpeningClass && f) {
    for (i32 i = f->unit_count(); i >= 1; --i) {
      const Unit* unit = unit_array[f->get_unit(i)];
      if (!unit) continue;
      const i32 ux = unit->cell_x(), uy = unit->cell_y();
      if (fr::overlap(fr::Rect{ux, uy, ux + 1, uy + 1}, fr::rect_of(item))) return fr::refuse(txt_inter.text_item_16());
    }
  }
  if (item.is_in_use(-1)) return fr::refuse(txt_inter.text_item_16());
  // Ground items are also held by what stands on them: an 'O' item in use and lying wholly within
  // the rectangle blocks removal. Rugs are exempt.
  if (type.placement == 'G' && item.item_type != fr::kRugType)
    for (i32 i = item_count(); i >= 1; --i) {
      const Item* other = get_item(i);
      if (other && other != &item && fr::type_of_item(*other).placement == 'O' && other->is_in_use(-1) &&
          other->x1 >= item.x1 && other->x2 <= item.x2 && other->y1 >= item.y1 && other->y2 <= item.y2)
        return fr::refuse(txt_inter.text_item_16());
    }
  return true;
}

// Slots without an item are skipped, so an empty set can be removed. The first member that refuses
// ends the walk.
bool Floor::can_remove_item_set(const ItemSet& set) {
  if (Room* room = room_array[set.room_recno]) return room->can_remove_item_set(set);
  for (i32 i = 1; i <= set.item_count; ++i)
    if (Item* item = item_array[set.get_item_recno(i)]; item && !can_remove_item(*item)) return false;
  return true;
}

// Asks the room's item check directly, because the set is already known to belong to this room.
bool Room::can_remove_item_set(const ItemSet& set) {
  for (i32 i = set.item_count; i >= 1; --i)
    if (Item* item = item_array[set.get_item_recno(i)]; item && !can_remove_item(*item)) return false;
  return true;
}
