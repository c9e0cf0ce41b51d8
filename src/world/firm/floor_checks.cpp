// The rules an item must pass before the furnishing tool puts it on a
// storey: the footprint, the rooms, the use positions of the item and its
// neighbours, the staircase landing, the height room, food lifts across
// storeys; and the wall-hung and ceiling checks.
#include <string>

#include "app/interface_texts.h"
#include "core/view_focus.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_rules.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"

namespace fr = floor_rules;

namespace {

// Cleared while a food lift's check runs on the other storeys.
bool lift_check_guard = true;

}  // namespace

// Both corners are inclusive. Cells the item leaves unfilled must still lie on the storey, but
// only its solid cells need OPEN ground.
bool Floor::can_fit_item(ItemInfo& info, i32 dir, i32 x1, i32 y1, i32 x2, i32 y2) const {
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x) {
      if (!fr::on_storey(*this, x, y)) return false;
      if (info.is_cell_solid(dir, x - x1, y - y1) && cell_code(x, y) != OPEN) return false;
    }
  return true;
}

// Answers the stair cells together with the landing in front of them as one box. Without a
// staircase it returns true with has false and leaves the corners untouched, so callers must test
// has before using them.
bool Floor::stair_landing(bool& has, i32& x1, i32& y1, i32& x2, i32& y2) const {
  const Item* stairs = item_array[staircase_item];
  has = stairs != nullptr;
  if (!stairs) return true;
  // The bounding box of the stair cells inside the staircase's footprint.
  x1 = stairs->x2, y1 = stairs->y2, x2 = stairs->x1, y2 = stairs->y1;
  // The box starts inside out so that the first STAIR cell sets all four edges. A footprint over
  // columns 10 to 13 with stair cells in 11 and 12 ends as 11 to 12.
  for (i32 y = stairs->y1; y <= stairs->y2; ++y)
    for (i32 x = stairs->x1; x <= stairs->x2; ++x)
      if (fr::on_storey(*this, x, y) && cell_code(x, y) == STAIR) {
        x1 = std::min(x1, x), y1 = std::min(y1, y);
        x2 = std::max(x2, x), y2 = std::max(y2, y);
      }
  // The box grows three cells towards the side the staircase faces: with direction 0, rows 20 to
  // 25 become 17 to 25. Only the four even directions have a landing.
  switch (stairs->direction) {
    case 0:
      y1 -= 3;
      return true;
    case 2:
      x2 += 3;
      return true;
    case 4:
      y2 += 3;
      return true;
    case 6:
      x1 -= 3;
      return true;
    default:
      return false;
  }
}

// Returns the record number of the first item met, searching from the last item down, or 0 when
// the space is free. An item must overlap the area on the plan and also meet the height range. The
// mode narrows the search to wall-hung items or leaves them out.
i32 Floor::find_item_in_space(i32 x1, i32 y1, i32 x2, i32 y2, float bottom, float top, i32 mode) const {
  const fr::Rect area{x1, y1, x2, y2};
  for (i32 i = item_count2(); i >= 1; --i) {
    Item* item = get_item(i);
    if (!item) continue;
    const bool wall = fr::is_wall_hung(*item);
    if ((mode & kSpaceWallOnly) && !wall) continue;
    if ((mode & kSpaceNoWall) && wall) continue;
    fr::Rect r = fr::rect_of(*item);
    if (wall && !fr::front_rect(item->direction, fr::rect_of(*item), r)) return 0;
    if (!fr::overlap(r, area)) continue;
    float b = 0, t = 0;
    item->get_vertical_extent(&b, &t);
    // Touching heights count as meeting: for a range of 1 to 2, an item from 2 to 3 is caught by
    // the first test and one from 0 to 1 by the second.
    if ((bottom <= b && b <= top) || (b <= bottom && bottom <= t)) return item->item_recno;
  }
  return 0;
}

// Checks the use positions of the other pieces of a set as they would stand once the set is turned
// and moved with the placed item. With no set being placed there is nothing to refuse.
bool Floor::check_placing_set_blocks(i16 item_id, i8 dir, i16 x, i16 y, bool in_rooms) {
  PlacingSet set;
  if (!view_api().placing_set(set)) return true;
  ItemInfo& placed = item_res[item_id];
  for (i32 m = 0; m < std::min(set.count, i32(PlacingSet::kMaxMembers)); ++m) {
    const PlacingSet::Member& member = set.members[m];
    if (!item_res.has_id(member.item_id)) continue;
    ItemInfo& info = item_res[member.item_id];
    // Directions count in eighths of a turn, and adding 8 keeps the difference from going
    // negative. With dir 0 and anchor_dir 6, t is 2, and a member saved with direction 4 gets d as
    // 6.
    const i32 t = (dir - set.anchor_dir + 8) % 8;
    const i32 d = (member.dir + dir - set.anchor_dir + 8) % 8;
    const i32 ox = member.dx, oy = member.dy;
    // The position is the corner with the lowest x and y, so a turned offset must also allow for
    // both pieces' sizes. With t 2, x 10, y 20, offset 2, 1, a placed width of 4 and a member
    // width of 1, the member lands at 12, 22.
    i32 mx = x + ox, my = y + oy;
    if (t == 2) mx = x + placed.get_width(dir) - info.get_width(d) - oy, my = y + ox;
    if (t == 4)
      mx = x - ox - info.get_width(d) + placed.get_width(dir),
      my = y - oy - info.get_height(d) + placed.get_height(dir);
    if (t == 6) mx = x + oy, my = y + placed.get_height(dir) - info.get_height(d) - ox;
    const bool fine = fr::each_use_block(fr::place_for(member.item_id, d, mx, my), [&](const fr::Rect& b) {
      return check_area(b.x1, b.y1, b.x2, b.y2, true) && (!in_rooms || fr::block_all_in_rooms(*this, b));
    });
    if (!fine) return fr::refuse(txt_inter.text_item_13());
  }
  return true;
}

// Runs the rules in order and stops at the first one broken. The position is the footprint's
// lowest corner, and the room of that cell decides whether the room or the storey does the later
// checks.
bool Floor::can_place_item(i16 item_id, i8 dir, i16 x, i16 y) {
  ItemInfo& info = item_res[item_id];
  const ItemTypeInfo& type = fr::type_of_id(item_id);
  const i32 x2 = x + info.get_width(dir) - 1, y2 = y + info.get_height(dir) - 1;
  const fr::Rect foot{x, y, x2, y2};
  const u16 room = get_room_at(x, y);
  if (!can_afford_item(item_id, false)) return false;

  Firm* firm = get_firm();
  if (info.item_class == fr::kFoodLiftClass && firm) {
    if (firm->get_floor_count() < 2) return fr::refuse(txt_inter.text_item_23());
    // The outermost call clears the guard and tries the lift's part on each storey through this
    // same method. The nested calls find it cleared and go on to the ordinary rules for their own
    // storey; without it they would start the loop again without end.
    if (lift_check_guard) {
      lift_check_guard = false;
      bool all = true;
      for (i32 s = firm->get_floor_count(); s >= 1 && all; --s) {
        Floor* storey = firm->get_floor(s);
        if (!storey) continue;
        const i16 wanted = s == 1 ? fr::kLiftGroundType : fr::kLiftUpperType;
        const i16 id = fr::lift_part_id(item_id, wanted);
        if (!id) continue;
        i32 shift = 0;
        // The ground part and the upper part need different positions to line up. Placing an upper
        // part in a three-storey building uses shift 0 on storeys 3 and 2, and shift 1 on storey
        // 1.
        if (info.type == fr::kLiftGroundType && wanted == fr::kLiftUpperType) shift = -1;
        if (info.type == fr::kLiftUpperType && wanted == fr::kLiftGroundType) shift = 1;
        i16 cx = x, cy = y;
        fr::shift_lift_part(dir, shift, cx, cy);
        if (storey->can_place_item(id, dir, cx, cy)) continue;
        all = false;
        // When the failing storey is not the one in view, its reason is wrapped in a further text.
        // The string holds the reason while the new refusal is made.
        if (storey->floor_recno != view_focus().storey) {
          const std::string reason = fr::last_refusal();
          fr::refuse(txt_inter.text_item_1(reason.c_str()));
        }
      }
      // The guard must be set again before returning, or the next lift placed would be checked on
      // one storey only.
      lift_check_guard = true;
      return all;
    }
  }
  // Reached for a single storey's part. Once the storey has a kitchen the lift must stand in one;
  // with no kitchen, the room rules below decide.
  if (info.item_class == fr::kFoodLiftClass) {
    bool has_kitchen = false;
    for (i32 i = room_count(); i >= 1; --i)
      if (const Room* r = room_array[get_room(i)]; r && r->kind == Room::kKitchen) has_kitchen = true;
    if (has_kitchen && (!room || room_array[room]->kind != Room::kKitchen)) return fr::refuse(txt_inter.text_item_2());
  }
  if (!(type.flags & ItemTypeInfo::kPlaceable)) return fr::refuse(txt_inter.text_item_4());
  // Only solid cells are held to these rules, so an unfilled corner may reach over AIR or into
  // another room. Kind 0 stands for ground outside the rooms.
  for (i32 cx = x; cx <= x2; ++cx)
    for (i32 cy = y; cy <= y2; ++cy) {
      if (!info.is_cell_solid(dir, cx - x, cy - y)) continue;
      if (!fr::on_storey(*this, cx, cy) || cell_code(cx, cy) == AIR) return fr::refuse(txt_inter.text_item_3());
      const i32 kind = cell_room(cx, cy);
      if (kind == 0 && !type.allows_room(kAreaOutside)) return fr::refuse(txt_inter.text_item_5());
      if (kind != 0 && !type.allows_room(kind)) return fr::refuse(txt_inter.text_item_20(fr::room_kind_name(kind)));
      // An item may not straddle a boundary: if the corner cell is in room 3, a solid cell in room
      // 4 or outside is refused.
      if (get_room_at(cx, cy) != room) return fr::refuse(txt_inter.text_item_26());
    }
  // The room takes over all remaining checks, so everything below deals with ground outside the
  // rooms.
  if (room) return room_array[room]->can_place_item(item_id, dir, x, y);
  if (!type.allows_room(kAreaOutside)) return fr::refuse(txt_inter.text_item_5());

  // Placement 'O' goes on top of another item. The base must be no stage, have its place free if
  // it heads a set, carry things, and support the item with the right facing, before other objects
  // on it are considered.
  if (type.placement == 'O') {
    Item* base = item_array[get_item_under(info, dir, x, y)];
    if (!base) return fr::refuse(txt_inter.text_item_25());
    if (base->as_stage() || (base->as_set_head() && !is_set_place_free(base->item_recno, x, y)))
      return fr::refuse(txt_inter.text_item_7());
    const int fit = info.fits_on(dir, x, y, x2, y2, item_res[base->item_id], base->direction, base->x1, base->y1,
                                 base->x2, base->y2);
    if (!(fr::type_of_item(*base).flags & ItemTypeInfo::kCarries) || fit == ItemInfo::kNoSupport)
      return fr::refuse(txt_inter.text_item_25());
    if (fit == ItemInfo::kWrongFacing) return fr::refuse(txt_inter.text_item_27());
    if (get_object_overlapping(info, dir, x, y)) return fr::refuse(txt_inter.text_item_11());
  }
  // The strip is one cell deep along the item's back. With dir 0, columns 5 to 6 and y2 at 8, it
  // is cells 5 and 6 of row 9. Cells beyond the storey are passed over.
  if (type.option == 1) {
    fr::Rect back{x, y2 + 1, x2, y2 + 1};
    if (dir == 2) back = {x - 1, y, x - 1, y2};
    if (dir == 4) back = {x, y - 1, x2, y - 1};
    if (dir == 6) back = {x2 + 1, y, x2 + 1, y2};
    for (i32 cy = back.y1; cy <= back.y2; ++cy)
      for (i32 cx = back.x1; cx <= back.x2; ++cx)
        if (fr::on_storey(*this, cx, cy) && !fr::is_wall_code(cell_code(cx, cy)))
          return fr::refuse(txt_inter.text_item_10());
  }
  const bool rug = info.type == fr::kRugType;
  // A rug is tested over its whole rectangle and collides here only with other rugs. It skips the
  // door, entrance, neighbour and landing checks that other items go through.
  if (rug) {
    for (i32 cy = y; cy <= y2; ++cy)
      for (i32 cx = x; cx <= x2; ++cx)
        if (!fr::on_storey(*this, cx, cy) || (cell_code(cx, cy) >= 4 && cell_code(cx, cy) <= 12))
          return fr::refuse(txt_inter.text_item_8());
    for (i32 i = item_count(); i >= 1; --i) {
      const Item* other = get_item2(i);
      if (other && other->item_type == fr::kRugType &&
          info.overlaps(dir, x, y, x2, y2, item_res[other->item_id], other->direction, other->x1, other->y1, other->x2,
                        other->y2))
        return fr::refuse(txt_inter.text_item_11());
    }
  } else {
    // Placement 'O' has already been fitted to its base above, so it does not need open ground of
    // its own.
    if (type.placement != 'W' && type.placement != 'O' && !can_fit_item(info, dir, x, y, x2, y2))
      return fr::refuse(txt_inter.text_item_24());
    if (!check_door_bands(0, x, y, x2, y2, 0, 0, 0) || !check_entrance_area(0, x, y, x2, y2)) return false;
  }

  const ItemPlace mine = fr::place_for(item_id, dir, x, y);
  if (fr::has_use_positions(type)) {
    // A use position is a block of two by two cells. A chair can do without some of its blocks, so
    // they are marked slot by slot; other items need all of theirs clear and outside the rooms.
    if (info.item_class == fr::kChairClass) {
      i32 marks[ItemInfo::kUseSlots] = {};
      for (i32 s = 0; s < ItemInfo::kUseSlots; ++s) {
        i32 bx = 0, by = 0, bdir = 0;
        // A slot that is undefined or yields no cell keeps mark 0 and so counts as free.
        if (!fr::slot_defined(info, s) || !mine.find_use_cell(ItemPlace::kPlain, 2, 2, bx, by, bdir, 0, s)) continue;
        const fr::Rect b{bx, by, bx + 1, by + 1};
        if (!check_area(b.x1, b.y1, b.x2, b.y2, true))
          marks[s] = 1;
        else if (fr::block_in_any_room(*this, b))
          marks[s] = 3;
      }
      if (marks[1] || (marks[2] && marks[3])) return fr::refuse(txt_inter.text_item_12());
    } else if (!fr::each_use_block(mine, [&](const fr::Rect& b) {
                 return check_area(b.x1, b.y1, b.x2, b.y2, true) && !fr::block_in_any_room(*this, b);
               })) {
      return fr::refuse(txt_inter.text_item_13());
    }
  }
  // The new item must also leave its neighbours usable, which the tests of its own footprint and
  // use positions do not show.
  if (!rug) {
    for (i32 i = item_count2(); i >= 1; --i) {
      Item* other = get_item(i);
      if (!other || other->item_class == fr::kClass11 || other->item_class == fr::kOpeningClass || other->as_stairs() ||
          !fr::has_use_positions(fr::type_of_item(*other)))
        continue;
      ItemPlace place;
      other->get_place(place);
      ItemInfo& other_info = item_res[other->item_id];
      // Only solid cells cover a block, so an unfilled part of the new item's rectangle may lie
      // over a neighbour's use position.
      const auto covered = [&](const fr::Rect& b) {
        return info.any_solid_cell_in(dir, x, y, x2, y2, b.x1, b.y1, b.x2, b.y2);
      };
      if (other->item_class == fr::kChairClass) {
        bool marks[ItemInfo::kUseSlots] = {};
        bool blocked[ItemInfo::kUseSlots] = {};
        for (i32 s = 0; s < ItemInfo::kUseSlots; ++s) {
          i32 bx = 0, by = 0, bdir = 0;
          if (!fr::slot_defined(other_info, s) || !place.find_use_cell(ItemPlace::kPlain, 2, 2, bx, by, bdir, 0, s))
            continue;
          const fr::Rect b{bx, by, bx + 1, by + 1};
          marks[s] = covered(b);
          // This looks at the storey as it stands, without the new item, whose effect is kept
          // apart in marks.
          blocked[s] = !check_area(b.x1, b.y1, b.x2, b.y2, true);
        }
        // Only a pair the new item closes counts: a chair already shut in
        // (its own table on one side, a wall on the other) would otherwise
        // refuse every piece anywhere on the storey.
        const auto bad = [&](i32 s) { return marks[s] || blocked[s]; };
        // Slots pair as 0 with 1 and 2 with 3, so covering 0 and 2 is accepted while 1 and 3 stay
        // clear.
        const auto closes = [&](i32 a, i32 b) { return bad(a) && bad(b) && (marks[a] || marks[b]); };
        if (closes(0, 1) || closes(2, 3)) return fr::refuse(txt_inter.text_item_14());
      } else if (!fr::each_use_block(place, [&](const fr::Rect& b) { return !covered(b); })) {
        return fr::refuse(txt_inter.text_item_15());
      }
    }
    bool has = false;
    fr::Rect land;
    if (!stair_landing(has, land.x1, land.y1, land.x2, land.y2)) return false;
    // The landing box is filled in only when has is true, so that test must come first.
    if (has && info.any_solid_cell_in(dir, x, y, x2, y2, land.x1, land.y1, land.x2, land.y2))
      return fr::refuse(txt_inter.text_iwall_6());
  }
  float lo = 0, hi = 0;
  // Cell codes say nothing of height, so this search compares the item's vertical range with what
  // hangs on the walls above its footprint.
  fr::raised_bounds(*this, item_id, dir, x, y, lo, hi);
  if (find_item_in_space(foot.x1, foot.y1, foot.x2, foot.y2, lo, hi, kSpaceWallOnly))
    return fr::refuse(txt_inter.text_item_8());
  // Passing false for in_rooms lets the set's use blocks lie outside rooms, as this point is
  // reached only for such ground.
  if (!check_placing_set_blocks(item_id, dir, x, y, false)) return false;
  return fr::confirm(txt_inter.text_item_6());
}

// The item hangs on wall cells, its footprint, and needs the cells in front of them clear. Both
// strips are checked before the room or the storey looks for other items in the way.
bool Floor::check_wall_item(i16 item_id, i8 dir, i16 x, i16 y) {
  ItemInfo& info = item_res[item_id];
  const ItemTypeInfo& type = fr::type_of_id(item_id);
  if (!(type.flags & ItemTypeInfo::kPlaceable)) return fr::refuse(txt_inter.text_item_4());
  if (!can_afford_item(item_id, false)) return false;
  const fr::Rect foot{x, y, x + info.get_width(dir) - 1, y + info.get_height(dir) - 1};
  fr::Rect front;
  if (!fr::front_rect(dir, foot, front)) return fr::refuse(txt_inter.text_iwall_1());
  for (i32 cx = front.x1; cx <= front.x2; ++cx)
    for (i32 cy = front.y1; cy <= front.y2; ++cy) {
      if (!fr::on_storey(*this, cx, cy)) return fr::refuse(txt_inter.text_iwall_1());
      // The cases differ only in the reason given; any code not listed, OPEN among them, lets the
      // front cell pass.
      switch (cell_code(cx, cy)) {
        case AIR:
          return fr::refuse(txt_inter.text_iwall_3());
        case WALL_CAN_SHARE:
        case WALL_NOT_SHARE:
          return fr::refuse(txt_inter.text_iwall_4());
        case WINDOW_ARCH:
        case WINDOW_RECT:
          return fr::refuse(txt_inter.text_iwall_5());
        case LOBBY_DOOR:
        case DOOR:
        case DOOR_FRAME:
          return fr::refuse(txt_inter.text_iwall_10());
        case STAIR:
          return fr::refuse(txt_inter.text_iwall_6());
        default:
          break;
      }
    }
  for (i32 cx = foot.x1; cx <= foot.x2; ++cx)
    for (i32 cy = foot.y1; cy <= foot.y2; ++cy) {
      if (!fr::on_storey(*this, cx, cy)) return fr::refuse(txt_inter.text_iwall_1());
      if (!fr::is_wall_code(cell_code(cx, cy))) return fr::refuse(txt_inter.text_iwall_4());
    }
  // The room is looked up from the front, because the footprint itself lies in the wall.
  if (const u16 room = get_room_at(front.x1, front.y1)) return room_array[room]->check_wall_item(item_id, dir, x, y);
  if (!type.allows_room(kAreaOutside)) return fr::refuse(txt_inter.text_item_5());
  for (i32 i = item_count2(); i >= 1; --i) {
    const Item* other = get_item(i);
    // Direction matters because one wall can carry items on both faces: on the same cells,
    // directions 0 and 4 do not clash, while two items with direction 0 do.
    if (other && fr::is_wall_hung(*other) && other->direction == dir && fr::overlap(fr::rect_of(*other), foot))
      return fr::refuse(txt_inter.text_iwall_2());
  }
  float lo = 0, hi = 0;
  fr::raised_bounds(*this, item_id, dir, x, y, lo, hi);
  // This is the counterpart of the height search in can_place_item: here the standing items in
  // front are compared with the hanging one.
  if (find_item_in_space(front.x1, front.y1, front.x2, front.y2, lo, hi, kSpaceNoWall))
    return fr::refuse(txt_inter.text_iwall_9());
  return fr::confirm(txt_inter.text_iwall_7());
}

// Unlike the other two checks it gives no reason of its own when an item is in the way. An empty
// item list passes once the price does.
bool Floor::check_ceiling_item(i16 item_id, i8 dir, i16 x, i16 y) {
  if (!can_afford_item(item_id, false)) return false;
  const ItemInfo& info = item_res[item_id];
  const i32 x2 = x + info.get_width(dir) - 1, y2 = y + info.get_height(dir) - 1;
  const auto within = [](i32 v, i32 lo, i32 hi) { return lo <= v && v <= hi; };
  for (i32 i = item_count(); i >= 1; --i) {
    const Item* other = get_item2(i);
    if (!other) continue;
    if (other->item_type != fr::kLiftUpperType) return false;
    // The third test catches an item that spans the whole width: for columns 4 to 6, one from 2 to
    // 9 has neither end inside.
    const bool in_columns = within(other->x1, x, x2) || within(other->x2, x, x2) || (other->x1 <= x && other->x2 >= x2);
    const bool in_rows = within(other->y1, y, y2) || within(other->y2, y, y2) || (other->y1 <= y && other->y2 >= y2);
    if (in_columns || in_rows) return false;
  }
  return true;
}
