// A room's own rules for items placed inside it and hung on its walls, and
// which rooms a wall-hung item's wall belongs to.
#include <set>

#include "app/interface_texts.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/floor_rules.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"

namespace fr = floor_rules;

// The first check that fails picks the message, so moving a check changes which reason the player
// sees for an item that breaks several rules.
bool Room::can_place_item(i16 item_id, i8 dir, i16 x, i16 y) {
  Floor* f = floor_array[floor_recno];
  if (!f) return false;
  ItemInfo& info = item_res[item_id];
  const ItemTypeInfo& type = fr::type_of_id(item_id);
  const i32 x2 = x + info.get_width(dir) - 1, y2 = y + info.get_height(dir) - 1;
  const fr::Rect foot{x, y, x2, y2};
  if (!(type.flags & ItemTypeInfo::kPlaceable)) return fr::refuse(txt_inter.text_item_4());
  if (!type.allows_room(kind)) return fr::refuse(txt_inter.text_item_20(fr::room_kind_name(kind)));
  if (!f->can_afford_item(item_id, false)) return false;
  // All rooms of the storey are searched, not just this one, because an opening listed by a
  // neighbouring room can have a band that reaches into this room's cells.
  for (i32 r = f->room_count(); r >= 1; --r) {
    const Room* other = room_array[f->get_room(r)];
    for (i32 i = other ? other->item_count() : 0; i >= 1; --i) {
      const Item* opening = other->get_item(i);
      fr::Rect a, b;
      if (!opening || opening->item_class != fr::kOpeningClass ||
          !fr::opening_bands(opening->direction, fr::rect_of(*opening), a, b))
        continue;
      if (fr::overlap(a, foot) || fr::overlap(b, foot)) return fr::refuse(txt_inter.text_item_18());
    }
  }
  if (type.placement == 'O') {
    // The ground mode leaves out type 25 and things that stand on others, so neither can serve as
    // the base.
    Item* base = item_array[find_item_overlapping(info, dir, x, y, kOverlapGround)];
    if (!base) return fr::refuse(txt_inter.text_item_25());
    if (base->as_stage()) return fr::refuse(txt_inter.text_item_7());
    const int fit = info.fits_on(dir, x, y, x2, y2, item_res[base->item_id], base->direction, base->x1, base->y1,
                                 base->x2, base->y2);
    if (!(fr::type_of_item(*base).flags & ItemTypeInfo::kCarries) || fit == ItemInfo::kNoSupport)
      return fr::refuse(txt_inter.text_item_25());
    if (fit == ItemInfo::kWrongFacing) return fr::refuse(txt_inter.text_item_27());
    // A second object on the same spot is refused, even where the base itself would carry the new
    // one.
    if (find_object_overlapping(info, dir, x, y)) return fr::refuse(txt_inter.text_item_11());
  }
  // Use blocks are tested both ways. Here the new item's own blocks must be open and lie in rooms;
  // the loop below makes sure its solid cells do not cover a use block of an item already in the
  // room.
  if (fr::has_use_positions(type) && !fr::each_use_block(fr::place_for(item_id, dir, x, y), [&](const fr::Rect& b) {
        return f->check_area(b.x1, b.y1, b.x2, b.y2, true) && fr::block_all_in_rooms(*f, b);
      }))
    return fr::refuse(txt_inter.text_item_13());
  for (i32 i = item_count(); i >= 1; --i) {
    Item* other = get_item(i);
    if (!other || !fr::has_use_positions(fr::type_of_item(*other))) continue;
    ItemPlace place;
    other->get_place(place);
    if (!fr::each_use_block(place, [&](const fr::Rect& b) {
          return !info.any_solid_cell_in(dir, x, y, x2, y2, b.x1, b.y1, b.x2, b.y2);
        }))
      return fr::refuse(txt_inter.text_item_13());
  }
  if (!f->check_placing_set_blocks(item_id, dir, x, y, true)) return false;
  // Items placed on others skip this test, since they share cells with their base.
  if (type.placement != 'O' && !f->can_fit_item(info, dir, x, y, x2, y2)) return fr::refuse(txt_inter.text_item_24());
  // Such an item needs a wall at one cell beside its footprint, on the side its direction selects.
  // For a footprint of (4, 6) to (5, 7) that is (3, 6) for direction 2, (4, 5) for 4, (6, 7) for 6
  // and (5, 8) otherwise.
  if (type.option == 1) {
    i32 bx = x2, by = y2 + 1;
    if (dir == 2) bx = x - 1, by = y;
    if (dir == 4) bx = x, by = y - 1;
    if (dir == 6) bx = x2 + 1, by = y2;
    if (!fr::is_wall_at(*f, bx, by)) return fr::refuse(txt_inter.text_item_10());
  }
  return fr::confirm(txt_inter.text_item_6());
}

bool Room::check_wall_item(i16 item_id, i8 dir, i16 x, i16 y) {
  Floor* f = floor_array[floor_recno];
  if (!f) return false;
  const ItemInfo& info = item_res[item_id];
  const ItemTypeInfo& type = fr::type_of_id(item_id);
  if (!(type.flags & ItemTypeInfo::kPlaceable)) return fr::refuse(txt_inter.text_item_4());
  if (!f->can_afford_item(item_id, false)) return false;
  if (!type.allows_room(kind)) return fr::refuse(txt_inter.text_iwall_8(fr::room_kind_name(kind)));
  const fr::Rect foot{x, y, x + info.get_width(dir) - 1, y + info.get_height(dir) - 1};
  // Only wall-hung items of the same direction clash, so items hung in different directions may
  // share cells. The search covers this room's list alone.
  for (i32 i = item_count(); i >= 1; --i) {
    const Item* other = get_item(i);
    if (other && fr::is_wall_hung(*other) && other->direction == dir && fr::overlap(fr::rect_of(*other), foot))
      return fr::refuse(txt_inter.text_iwall_2());
  }
  return fr::confirm(txt_inter.text_iwall_7());
}

i32 Room::wall_item_relation(const Item& item) const {
  if (!fr::is_wall_hung(item)) return 0;
  const Floor* f = floor_array[floor_recno];
  if (!f) return 0;
  // Collects each walled room whose rectangle holds a cell of the item; the set counts a room once
  // however many cells it holds. If two rooms both hold column 6 and the item hangs there, either
  // room gets 2 and a third room gets 1. With a single holder, that room gets 3.
  std::set<u16> holders;
  for (i32 y = item.y1; y <= item.y2; ++y)
    for (i32 x = item.x1; x <= item.x2; ++x) {
      bool held = false;
      for (i32 r = f->room_count(); r >= 1; --r) {
        const u16 recno = f->get_room(r);
        const Room* other = room_array[recno];
        if (!other || other->kind == kNoWalls || !fr::holds(fr::Rect{other->x1, other->y1, other->x2, other->y2}, x, y))
          continue;
        held = true;
        holders.insert(recno);
      }
      // One cell outside every walled room settles the answer, whatever the other cells gave.
      if (!held) return 0;
    }
  const bool mine = holders.count(room_recno) != 0;
  if (!mine) return 1;
  return holders.size() > 1 ? 2 : 3;
}
