/*
 * Puts a performance group on a stage and creates the floor items that serve as its props. The
 * stage keeps the props' record numbers in a list, and each prop keeps the stage's number and its
 * own entry, so both sides can find each other after loading. Positions are worked out from the
 * stage's centre and turned with it. place_props only appends, so the old props must be removed
 * before another set is put out.
 */
#include "world/firm/item_stage.h"

#include <cstring>

#include "game/game_clock.h"
#include "game/tables/furni_res.h"
#include "game/tables/item_res.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_array.h"

// The props are separate items of the floor and would outlive the stage if they were not removed
// here.
ItemStage::~ItemStage() { remove_props(true); }

void ItemStage::set_perform_group(const StageGroup& group) {
  // A group without a record changes nothing, so the present group stays. Any other group
  // displaces it before the suitability test.
  if (group.recno == 0) return;
  if (perform_group) clear_perform_group();
  if (!FurniRes::item_suits_perform_group(item_id, group.type)) return;
  // The group hears of its stage from the staff side, which hands it here.
  perform_group = group.recno;
  place_props(group, false);
}

i32 ItemStage::clear_perform_group() {
  const i32 was = perform_group;
  if (!was) return 0;
  remove_props(false);
  perform_group = 0;
  return was;
}

void ItemStage::place_props(const StageGroup& group, bool no_fade) {
  Floor* floor = floor_array[floor_recno];
  const float minute = game_clock.minute_of_day();
  // Both ends count: with hours 600 to 720, minute 720 still gets the during_hours props.
  const bool in_hours = minute >= group.start_minute && minute <= group.end_minute;
  // Walks backwards and skips props of the other hours, so a position in the list is no index into
  // group.props; the entry field tells which prop it is.
  for (size_t k = group.props.size(); k-- > 0;) {
    const StagePropEntry& e = group.props[k];
    if (!(in_hours ? e.during_hours : e.outside_hours)) continue;
    u16 made = 0;
    if (floor && item_res.has_id(e.item_id)) {
      const StageSpot at = prop_spot(e);
      const i32 recno = floor->create_item(i16(e.item_id), at.direction, i16(at.x), i16(at.y), false, no_fade);
      if (ItemStageProp* prop = item_array[recno] ? item_array[recno]->as_stage_prop() : nullptr) {
        prop->stage = item_recno;
        prop->entry = e.entry;
      }
      made = u16(recno);
    }
    props.add(&made);
  }
}

u16 ItemStage::prop_recno(i32 i) const {
  u16 v = 0;
  if (const void* p = props.element_ptr(i); p && i >= 1) std::memcpy(&v, p, 2);
  return v;
}

void ItemStage::remove_props(bool no_fade) {
  Floor* floor = floor_array[floor_recno];
  for (i32 i = props.size(); i >= 1; --i) {
    // A prop may already be gone, so the record is checked before removal. The list is emptied
    // even when the floor is gone.
    const u16 recno = prop_recno(i);
    if (floor && recno && item_array[recno]) floor->remove_item_by_recno(recno, false, no_fade);
  }
  props.clear(0);
}

void ItemStage::centre_cell(i32& x, i32& y) const {
  // The centre is a grid corner turned with the stage. A 5 by 3 stage has it at (2, 1) from x1, y1
  // in direction 0, at (2, 2) in direction 2, (3, 2) in direction 4 and (1, 3) in direction 6.
  const ItemInfo& info = item_res[item_id];
  const i32 w = info.get_width(0), d = info.get_height(0);
  const i32 w2 = w / 2, d2 = d / 2;
  switch (direction) {
    case 2:
      x = x1 + d - d2, y = y1 + w2;
      break;
    case 4:
      x = x1 + w - w2, y = y1 + d - d2;
      break;
    case 6:
      x = x1 + d2, y = y1 + w - w2;
      break;
    default:
      x = x1 + w2, y = y1 + d2;
      break;
  }
}

namespace {

// The offset (dx, dy) turned with the stage; `w`, `d` the size of what
// stands there at its own direction.
void turn_offset(i32 dir, i32 dx, i32 dy, i32 w, i32 d, i32& x, i32& y) {
  // The start is a corner, not a cell, so the full size comes off without adding one. From (10,
  // 10) with offset (1, 2) and size 2 by 2, direction 2 gives (6, 11), direction 4 (7, 6) and
  // direction 6 (12, 7).
  switch (dir) {
    case 2:
      x -= dy + w, y += dx;
      break;
    case 4:
      x -= dx + w, y -= dy + d;
      break;
    case 6:
      x += dy, y -= dx + d;
      break;
    default:
      x += dx, y += dy;
      break;
  }
}

}  // namespace

StageSpot ItemStage::performer_spot(const PerformerSpotEntry& e) const {
  StageSpot s;
  centre_cell(s.x, s.y);
  s.direction = i8((direction + e.direction) % 8);
  turn_offset(direction, e.dx, e.dy, kPerformerSide, kPerformerSide, s.x, s.y);
  s.height = item_res[item_id].top_height + e.height;
  return s;
}

StageSpot ItemStage::prop_spot(const StagePropEntry& e) const {
  StageSpot s;
  centre_cell(s.x, s.y);
  // Must come before the turn, which needs the prop's size at this direction.
  s.direction = i8((direction + e.direction) % 8);
  const ItemInfo& prop = item_res[e.item_id];
  turn_offset(direction, e.dx, e.dy, prop.get_width(s.direction), prop.get_height(s.direction), s.x, s.y);
  s.height = item_res[item_id].top_height + e.height;
  return s;
}

void ItemStage::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_i32(perform_group);
  props.save(w);
}

bool ItemStage::read_image(ByteReader& r) {
  if (!Item::read_image(r) || !r.has(4)) return false;
  const i32 group = r.take_i32();
  DynArray list(2, kPropStep);
  // prop_recno copies two bytes per element, so no other size can be accepted. The group and list
  // are replaced only after this check.
  if (!list.load(r) || list.element_size() != 2) return false;
  perform_group = group;
  props.clear(0);
  for (i32 i = 1; i <= list.size(); ++i) props.add(list.element_ptr(i));
  return true;
}

ItemStage* ItemStageProp::get_stage() const {
  Item* item = item_array[stage];
  return item ? item->as_stage() : nullptr;
}

void ItemStageProp::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_i32(stage);
  w.put_i32(entry);
}

bool ItemStageProp::read_image(ByteReader& r) {
  // Both fields are checked at once, so a short block changes neither.
  if (!Item::read_image(r) || !r.has(8)) return false;
  stage = r.take_i32();
  entry = r.take_i32();
  return true;
}
