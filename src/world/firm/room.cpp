/*
 * Creates rooms, fills them with items and answers searches over those items. A Room holds only
 * record numbers, and each lookup goes through item_array, so a listed number may yield null and
 * the searches skip it. RoomArray::add builds the room, lets init choose its textures, and files
 * it under the number the slot array returns. Deleting a room runs its destructor, which calls
 * clear to remove the sets and then the remaining items through the item array, so that array must
 * outlive the rooms.
 */
#include "world/firm/room.h"

#include <cstring>

#include "api/view_api.h"
#include "game/tables/item_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/texture_table.h"
#include "world/firm/firm.h"
#include "world/firm/item.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"

RoomArray room_array;

namespace {

// The FIRM default texture for a room kind: positions of the type's
// textures (wall, floor) for kinds 1, 2 and 3, 4; -1 for none.
struct KindTextures {
  // These are indexes into FirmInfo::textures, not texture ids; init looks the ids up there.
  i32 wall, floor;
};
KindTextures kind_textures(i32 kind) {
  switch (kind) {
    case 1:
      return {2, 3};
    case 2:
    case 3:
      return {4, 5};
    case 4:
      return {-1, 6};
    default:
      return {-1, -1};
  }
}

}  // namespace

// Texture ids start at 1, so a wanted id of 0 (no firm record, or no default for the kind) fails
// the first test and the table's own search decides. A search that finds nothing still yields id
// 1.
i16 Room::usable_texture(const TextureTable& table, i32 wanted, i32 area, i32 firm_type) {
  if (wanted > 0 && wanted <= table.count() && table.allows(wanted, area, firm_type)) return i16(wanted);
  const i16 found = table.next_allowed(area, firm_type, 1);
  return found < 1 ? 1 : found;
}

void Room::init(i16 room_kind, const Firm* firm) {
  kind = room_kind;
  if (!firm) return;
  const i32 type = firm->firm_kind;
  // A firm kind past the end of the table leaves info null; each wanted id is then 0 and the
  // texture tables choose.
  const FirmInfo* info = type < firm_res.count() ? &firm_res[type] : nullptr;
  const KindTextures at = kind_textures(kind);
  const auto wanted = [info](i32 position) { return info && position >= 0 ? info->textures[position] : 0; };
  floor_texture = usable_texture(floor_texture_res, wanted(at.floor), kind, type);
  if (kind != kNoWalls) wall_texture = usable_texture(wall_texture_res, wanted(at.wall), kind, type);
}

// The list hands out untyped memory, so the four bytes are copied into a u32. An index without an
// element gives 0, the number that stands for no record.
i32 Room::item_recno(i32 i) const {
  const void* p = items.element_ptr(i);
  u32 v = 0;
  if (p) std::memcpy(&v, p, 4);
  return i32(v);
}

Item* Room::get_item(i32 i) const { return item_array[item_recno(i)]; }

i32 Room::create_item(i16 item_id, i8 dir, i16 x, i16 y) {
  // The rectangle includes its walls, so the corner lies one cell up and left of the first item:
  // an item at (5, 8) gives the corner (4, 7).
  if (x1 == kCornerFromFirstItem) {
    x1 = i16(x - 1);
    y1 = i16(y - 1);
  }
  Item tpl;
  tpl.floor_recno = floor_recno;
  tpl.init(item_id, dir, x, y);
  const i32 recno = item_array.create_item(tpl);
  if (recno) {
    const u32 v = u32(recno);
    items.add(&v);
  }
  return recno;
}

// Recursion goes one level deep: only items of placement 'O' are removed by the inner call, and
// those skip the search for things standing on them.
void Room::remove_item(i32 i) {
  const i32 recno = item_recno(i);
  Item* item = item_array[recno];
  if (item && item_res.get_item_type(item->item_type).placement != 'O') {
    for (i32 j = item_count(); j >= 1; --j) {
      const Item* other = get_item(j);
      if (!other || other == item || item_res.get_item_type(other->item_type).placement != 'O') continue;
      // Only the top-left cell counts. An item over (3, 3) to (5, 4) takes along an object at (5,
      // 4), even if that object reaches to x 6.
      if (item->x1 <= other->x1 && other->x1 <= item->x2 && item->y1 <= other->y1 && other->y1 <= item->y2)
        remove_item(j);
    }
  }
  item_array.del_item(recno);
  // Removals above may have moved the entry.
  for (i32 j = item_count(); j >= 1; --j)
    if (item_recno(j) == recno) {
      items.remove(j);
      break;
    }
}

void Room::clear() {
  // Sets go first, because remove_item_set finds its items through the room's item list. The
  // second loop takes the items that belong to no set.
  for (i32 i = item_set_count(); i >= 1; --i) remove_item_set(i);
  for (i32 i = item_count(); i >= 1; --i) remove_item(i);
  item_sets.clear(0);
  items.clear(0);
}

i32 Room::find_class6_item() const {
  for (i32 i = item_count(); i >= 1; --i)
    if (const Item* item = get_item(i); item && item->item_class == 6) return item->item_recno;
  return 0;
}

i32 Room::collect_class6_items(std::vector<Item*>& out) const {
  // The pointers put into the list still belong to item_array and are good only until those items
  // are deleted.
  out.clear();
  for (i32 i = item_count(); i >= 1; --i)
    if (Item* item = get_item(i); item && item->item_class == 6) out.push_back(item);
  return i32(out.size());
}

i32 Room::find_item_overlapping(ItemInfo& info, i32 dir, i32 x, i32 y, i32 mode) const {
  // The far cell is inclusive, hence the minus one: width 3 at x 4 covers columns 4 to 6.
  const i32 fx2 = x + info.get_width(dir) - 1, fy2 = y + info.get_height(dir) - 1;
  for (i32 i = item_count(); i >= 1; --i) {
    const Item* item = get_item(i);
    if (!item) continue;
    if (!matches_mode(*item, mode)) continue;
    if (info.overlaps(dir, x, y, fx2, fy2, item_res[item->item_id], item->direction, item->x1, item->y1, item->x2,
                      item->y2))
      return item->item_recno;
  }
  return 0;
}

i32 Room::find_item_at(i32 x, i32 y, i32 mode) const {
  for (i32 i = item_count(); i >= 1; --i) {
    const Item* item = get_item(i);
    if (!item || !matches_mode(*item, mode)) continue;
    // Passing (x, y) as both corners asks about an area of a single cell.
    if (item_res[item->item_id].any_solid_cell_in(item->direction, item->x1, item->y1, item->x2, item->y2, x, y, x, y))
      return item->item_recno;
  }
  return 0;
}

void Room::get_item_place_at(i32 i, ItemPlace& out) const {
  out.clear();
  if (Item* item = get_item(i)) item->get_place(out);
}

bool Room::get_item_place(i32 recno, ItemPlace& out) const {
  Item* item = item_array[recno];
  if (!item) return false;
  item->get_place(out);
  return true;
}

bool Room::is_area_passable(i32 ax1, i32 ay1, i32 ax2, i32 ay2) const {
  const Floor* floor = floor_array[floor_recno];
  if (!floor || !floor->check_area(ax1, ay1, ax2, ay2, false)) return false;
  for (i32 i = item_count(); i >= 1; --i) {
    Item* item = get_item(i);
    if (!item || !(item_res.get_item_type(item->item_type).flags & ItemTypeInfo::kUsePositions)) continue;
    ItemPlace place;
    item->get_place(place);
    i32 blocks[ItemPlace::kMaxUseBlocks][2];
    const i32 n = place.collect_use_blocks(blocks);
    // A use block is two by two cells, given by its top-left one. A block at (6, 3) covers columns
    // 6 and 7, so in the same rows an area starting at x 7 is blocked and one starting at x 8 is
    // not.
    for (i32 b = 0; b < n; ++b)
      if (blocks[b][0] <= ax2 && ax1 <= blocks[b][0] + 1 && blocks[b][1] <= ay2 && ay1 <= blocks[b][1] + 1)
        return false;
  }
  return true;
}

bool Room::matches_mode(const Item& item, i32 mode) {
  const bool on_top = item_res.get_item_type(item.item_type).placement == 'O';
  if (mode == kOverlapOnTop) return on_top;
  // Rugs (type 25) lie under everything.
  if (mode == kOverlapGround) return !on_top && item.item_type != 25;
  // A mode other than the two above admits each item, as kOverlapAll does.
  return true;
}

u16 RoomArray::add(i16 kind, i16 x1, i16 y1, i16 x2, i16 y2, const Firm* firm) {
  // The array is full only when no freed slot can be used again and the size has reached the
  // limit.
  if (slots_.slots().empty_count() == 0 && slots_.size() >= kMaxRooms) return 0;
  Room* room = new Room;
  room->init(kind, firm);
  room->x1 = x1;
  room->x2 = x2;
  room->y1 = y1;
  room->y2 = y2;
  view_api().refresh_city_view();
  const i32 recno = slots_.add(room);
  // The number is known only once the slot array has taken the room, so it is written afterwards.
  room->room_recno = u16(recno);
  return u16(recno);
}

void RoomArray::del(i32 recno) {
  view_api().refresh_city_view();
  Room* room = slots_.get(recno);
  if (!room) return;
  delete room;
  slots_.remove(recno);
}

void RoomArray::deinit() {
  for (i32 recno = slots_.size(); recno >= 1; --recno)
    if (slots_.get(recno)) del(recno);
  slots_.slots().clear(0);
}
