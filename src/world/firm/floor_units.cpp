// Free 2 x 2 blocks of a storey where a unit may be put.
#include <algorithm>
#include <cmath>

#include "core/misc.h"
#include "game/tables/item_res.h"
#include "game/tables/staff_res.h"
#include "path/spatial_index.h"
#include "world/firm/firm.h"
#include "world/firm/firm_unit_query.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_door.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"
#include "world/staff/unit_staff.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

// is_area_passable ignores the use blocks of these two classes, so a unit may stand in front of a
// door or opening.
constexpr i32 kDoorClass = 11, kWallOpeningClass = 6;

// Whether the 2 x 2 block at (x, y) lies in the room; -1 takes any.
bool block_in_room(const Floor& f, i32 x, i32 y, i32 room) {
  // Tests two opposite corners of the block. Room 0 stands for the area outside rooms, and other
  // negative numbers must be turned into -1 by the caller, because the cast to u16 would make them
  // a room number.
  return room == -1 || (f.get_room_at(x, y) == u16(room) && f.get_room_at(x + 1, y + 1) == u16(room));
}

bool block_open(const Floor& f, i32 x, i32 y) { return f.check_area(x, y, x + 1, y + 1, false); }

// One round of the ring search with the given cell test.
template <class Test>
bool ring_round(const Floor& f, i32 x, i32 y, i32& out_x, i32& out_y, i32 room, i32 radius, bool full_scan,
                Test accepts) {
  if (accepts(x, y)) {
    out_x = x, out_y = y;
    return true;
  }
  const i32 w = f.width(), h = f.height();
  // Rings are tried from the inside out, so a hit is on the nearest ring. Ring r has 8 * r cells
  // and starts at its low corner, with 2 * r steps to a side: for r = 1, k = 0 and 1 step along x,
  // 2 and 3 along y, 4 and 5 back along x, 6 and 7 back along y.
  for (i32 r = 1; r <= radius; ++r) {
    i32 cx = x - r, cy = y - r;
    for (i32 k = 0; k < 8 * r; ++k) {
      // Rejected cells still take the step below, so a ring that hangs over the edge keeps its
      // shape. The ring walk leaves out the last row and column: with a width of 20, cx reaches 17
      // here but 18 in the full scan.
      if (cx >= 0 && cy >= 0 && cx + 1 < w - 1 && cy + 1 < h - 1 && block_in_room(f, cx, cy, room) && accepts(cx, cy)) {
        out_x = cx, out_y = cy;
        return true;
      }
      switch (k / (2 * r)) {
        case 0:
          ++cx;
          break;
        case 1:
          ++cy;
          break;
        case 2:
          --cx;
          break;
        default:
          --cy;
          break;
      }
    }
  }
  if (!full_scan) return false;
  // Scans by column from the low corner, so this hit is merely the first one and may be far from
  // the start.
  for (i32 cx = 0; cx <= w - 2; ++cx)
    for (i32 cy = 0; cy <= h - 2; ++cy)
      if (block_in_room(f, cx, cy, room) && accepts(cx, cy)) {
        out_x = cx, out_y = cy;
        return true;
      }
  return false;
}

}  // namespace

// The room at the first corner decides who answers. Outside rooms the area must be open and also
// clear of the use blocks of the free items, so that nobody is put where an item's user has to
// stand.
bool Floor::is_area_passable(i32 x1, i32 y1, i32 x2, i32 y2) const {
  if (const u16 room = get_room_at(x1, y1)) {
    const Room* r = room_array[room];
    return r && r->is_area_passable(x1, y1, x2, y2);
  }
  if (!check_area(x1, y1, x2, y2, false)) return false;
  for (i32 i = item_count2(); i >= 1; --i) {
    Item* item = get_item(i);
    if (!item || item->item_class == kDoorClass || item->item_class == kWallOpeningClass || item->as_stairs()) continue;
    if (!(item_res.get_item_type(item->item_type).flags & ItemTypeInfo::kUsePositions)) continue;
    ItemPlace place;
    item->get_place(place);
    i32 blocks[ItemPlace::kMaxUseBlocks][2];
    const i32 n = place.collect_use_blocks(blocks);
    // Each entry is the low corner of a 2 x 2 block, hence the + 1 on both axes.
    for (i32 b = 0; b < n; ++b)
      if (rect_overlap(blocks[b][0], blocks[b][1], blocks[b][0] + 1, blocks[b][1] + 1, x1, y1, x2, y2)) return false;
  }
  return true;
}

bool Floor::get_best_passable_floor_location(i32 x, i32 y, i32& out_x, i32& out_y, i32 room, i32 radius,
                                             bool full_scan) const {
  // Standing on an item's use block is the last resort.
  if (ring_round(*this, x, y, out_x, out_y, room, radius, full_scan,
                 [this](i32 cx, i32 cy) { return is_area_passable(cx, cy, cx + 1, cy + 1); }))
    return true;
  // Reached only after the strict search has failed completely, full scan included. With full_scan
  // set, a distant clear block therefore wins over a use block close by.
  return ring_round(*this, x, y, out_x, out_y, room, radius, full_scan,
                    [this](i32 cx, i32 cy) { return block_open(*this, cx, cy); });
}

// Makes 100 random throws, then walks the whole grid, so false means that no open block exists.
// Any negative room stands for the whole storey.
bool Floor::find_random_spot(i32& out_x, i32& out_y, i32 room) const {
  const i32 w = width(), h = height();
  if (w < 2 || h < 2) return false;
  const i32 wanted = room < 0 ? -1 : room;
  for (i32 t = 0; t < 100; ++t) {
    // The limit of w - 1 keeps the block's second column on the grid: a width of 2 leaves only cx
    // = 0.
    const i32 cx = misc.random(w - 1), cy = misc.random(h - 1);
    if (block_in_room(*this, cx, cy, wanted) && block_open(*this, cx, cy)) {
      out_x = cx, out_y = cy;
      return true;
    }
  }
  for (i32 cx = 0; cx <= w - 2; ++cx)
    for (i32 cy = 0; cy <= h - 2; ++cy)
      if (block_in_room(*this, cx, cy, wanted) && block_open(*this, cx, cy)) {
        out_x = cx, out_y = cy;
        return true;
      }
  return false;
}

// Types 2, 3 and 9 start in the kitchen, types 4 to 8, 10 and 11 by the firm's door, and others at
// a random spot outside rooms. The first two groups also fall back on the random spot. out_room is
// non-zero only for a spot found through the kitchen.
bool Floor::find_unit_start_spot(i32 unit_type, i32& out_x, i32& out_y, i32& out_room) const {
  out_room = 0;
  if (unit_type == 2 || unit_type == 3 || unit_type == 9) {
    for (i32 i = 1; i <= room_count(); ++i) {
      const Room* r = room_array[get_room(i)];
      if (!r || r->kind != Room::kKitchen) continue;
      // The longer side is enough to reach every wall from the middle: a room of 10 to 17 by 5 to
      // 8 is searched from (13, 6) with radius 8.
      const i32 radius = std::max(r->x2 - r->x1 + 1, r->y2 - r->y1 + 1);
      if (get_best_passable_floor_location((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2, out_x, out_y, get_room(i), radius,
                                           true)) {
        out_room = get_room(i);
        return true;
      }
      // Only the first kitchen is tried, even if it has no spot left.
      break;
    }
    return find_random_spot(out_x, out_y, 0);
  }
  const bool front = (unit_type >= 4 && unit_type <= 8) || unit_type == 10 || unit_type == 11;
  const Firm* firm = front ? get_firm() : nullptr;
  const ItemDoor* door = firm ? firm->get_door() : nullptr;
  if (!door) return find_random_spot(out_x, out_y, 0);
  // The band against the door's back edge, as wide as the door.
  i32 bx1 = 0, by1 = 0, bx2 = -1, by2 = -1;
  // The ranges hold low corners of 2 x 2 blocks, which explains the uneven offsets. For direction
  // 0 they start at y2 + 1, right against the door; for direction 4 they end at y1 - 2, whose
  // block reaches y1 - 1. Another direction leaves the range empty, and the band is skipped.
  switch (door->direction) {
    case 0:
      bx1 = door->x1, bx2 = door->x2 - 1, by1 = door->y2 + 1, by2 = door->y2 + 3;
      break;
    case 2:
      bx1 = door->x1 - 4, bx2 = door->x1 - 2, by1 = door->y1, by2 = door->y2 - 1;
      break;
    case 4:
      bx1 = door->x1, bx2 = door->x2 - 1, by1 = door->y1 - 4, by2 = door->y1 - 2;
      break;
    case 6:
      bx1 = door->x2 + 1, bx2 = door->x2 + 3, by1 = door->y1, by2 = door->y2 - 1;
      break;
    default:
      break;
  }
  if (bx1 <= bx2 && by1 <= by2) {
    for (i32 t = 0; t < 99; ++t) {
      const i32 cx = misc.random_range(bx1, bx2), cy = misc.random_range(by1, by2);
      if (block_open(*this, cx, cy)) {
        out_x = cx, out_y = cy;
        return true;
      }
    }
    // Random throws can miss the last open block, so the band is walked in order before giving up
    // on the door.
    for (i32 cx = bx1; cx <= bx2; ++cx)
      for (i32 cy = by1; cy <= by2; ++cy)
        if (block_open(*this, cx, cy)) {
          out_x = cx, out_y = cy;
          return true;
        }
  }
  return find_random_spot(out_x, out_y, 0);
}

// Unlike find_random_spot this has no scan behind it, so false only means that 100 throws failed.
bool Floor::find_spot_in_circle(i32 x, i32 y, i32& out_x, i32& out_y, i32 room) const {
  const i32 span = width() + height();
  if (span <= 0) return false;
  for (i32 t = 0; t < 100; ++t) {
    const float angle = float(misc.random(256)) * 6.2831853f / 256.0f;
    const i32 u = misc.random_range(1, span);
    // The whole-number division favours short distances. With a span of 60, u from 31 to 60 gives
    // 1, so half the throws land next to the centre, and only u = 1 gives the full 60.
    const float dist = float(span / u);
    const i32 cx = x + i32(std::lround(dist * std::cos(angle))), cy = y + i32(std::lround(dist * std::sin(angle)));
    if (cx < 0 || cy < 0 || cx + 1 >= width() || cy + 1 >= height()) continue;
    if (block_in_room(*this, cx, cy, room < 0 ? -1 : room) && block_open(*this, cx, cy)) {
      out_x = cx, out_y = cy;
      return true;
    }
  }
  return false;
}

// ---- units on the storey ----

u16 Floor::create_unit(i32 unit_type, i32 x, i32 y, const u8* look, u16 staff, u32 value1, u32 value2) {
  if (Firm* firm = get_firm(); firm && firm->is_closed()) {
    // Staff and guests of a closed restaurant wait on its extra storey; one
    // that cannot be built leaves the unit here.
    Floor* alt = firm->get_alt_floor();
    // Comparing with this ends the recursion once the call has reached the extra storey.
    if (alt && alt != this) return alt->create_unit(unit_type, x, y, look, staff, value1, value2);
  }
  const u16 unit = u16(unit_array.add(unit_type));
  if (!unit) return 0;
  UnitLook chosen;
  if (look) chosen.from_image(look);
  // The unit is set up before add_unit, which makes the firm take it on and recalculate its
  // service rating.
  unit_array[unit]->init(unit_type, floor_recno, x, y, chosen, staff, value1, value2);
  add_unit(unit, true);
  // The staff record names the unit that employs the person.
  if (StaffInfo* info = staff ? staff_res[staff] : nullptr) info->hired = i16(unit);
  return unit;
}

// Takes a list position, not a unit number. The task is ended and the records that point to the
// unit are cleared while it still exists; the record itself is deleted last.
void Floor::del_unit(i32 i) {
  const u16 unit = get_unit(i);
  if (!unit) return;
  Unit* u = unit_array[unit];
  if (u) u->end_task(1);
  // A customer's opinions lose their link to it when the unit goes (its
  // release).
  if (u && u->f.unit_type == kUnitCustomer) {
    if (Visitor* v = visitor_array[i32(UnitCustomer::visitor_of(unit))]) v->f.target_firm = 0;
  } else {
    // hired is cleared only if it still names this unit, so a person now employed through another
    // unit keeps that link.
    if (UnitStaff* member = u ? u->as_staff() : nullptr)
      if (StaffInfo* info = staff_res[member->staff.staff_id]; info && info->hired == i16(unit)) info->hired = 0;
    // Has to come before remove_unit, which takes the unit off the firm's list.
    if (Firm* firm = get_firm()) firm->pay_staff_wage(unit);
  }
  remove_unit(i, true);
  unit_array.del(unit);
}

// Without notify only the storey's list changes. With it the firm is told first and the rating
// worked out second, so that the rating includes the new unit.
void Floor::add_unit(u16 unit, bool notify) {
  unit_list.add(&unit);
  Firm* firm = notify ? get_firm() : nullptr;
  if (!firm) return;
  firm->add_unit(unit);
  firm->calc_service_rating();
}

// Later units move down one position, so a caller removing several should walk from the end.
void Floor::remove_unit(i32 i, bool notify) {
  const u16 unit = get_unit(i);
  if (!unit) return;
  if (Unit* u = unit_array[unit]) u->release_actors();
  unit_list.remove(i);
  Firm* firm = notify ? get_firm() : nullptr;
  if (!firm) return;
  firm->del_unit(unit);
  firm->calc_service_rating();
}

// Returns the position that del_unit and remove_unit expect, or 0 if the unit is not on this
// storey.
i32 Floor::find_unit(u16 unit) const {
  for (i32 i = unit_count(); i >= 1; --i)
    if (get_unit(i) == unit) return i;
  return 0;
}
