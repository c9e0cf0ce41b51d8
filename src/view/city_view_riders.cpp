// The loose items that ride on furniture the move tool picks up: which
// items rest on a piece or lie on a set, where they land once the piece
// is put down turned, and what the storey's placement check reads of them.
#include <algorithm>

#include "api/view_api.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "mesh/actor.h"
#include "view/city_view.h"
#include "view/furniture_tools.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace {

// Item type 25 is the one type collect_riders refuses as a carrier: picking such a piece up yields
// no riders, whatever stands on it.
constexpr i16 kLooseRugType = 25;

// What may ride: a loose item standing on others, not a dining place's
// tableware, not on its way out.
bool may_ride(const Item& item) {
  // The table lookup on the last line uses item_id, so an id without a record has to be turned
  // away first.
  if (item.is_removing() || !item_res.has_id(item.item_id)) return false;
  if (const_cast<Item&>(item).as_tableware()) return false;
  return item_res.get_type_of_item(item.item_id).placement == 'O';
}

// Whether the item is what one of the head's dining places holds for its
// item type.
bool held_by_set_place(ItemSetHead& head, Item& item) {
  // Slots count from 1 to kSeatSlots inclusive. The match is by pointer, so another item of the
  // same type lying on the table does not count as held.
  for (i32 slot = 1; slot <= ItemSetHead::kSeatSlots; ++slot)
    if (const ItemDChair* place = head.get_linked_item(slot);
        place && place->get_attached_item(item.item_type) == &item)
      return true;
  return false;
}

}  // namespace

namespace furniture {

// The rider keeps its offset from the carrier's first corner at pick-up; rider_cell turns that
// offset by the carrier's turn since then. A rider picked up at x 12 from a piece whose x1 was 10
// goes in with offset 2.
RiderPlace item_rider_place(const CityView& v, i32 i) {
  const CityView::RiderEntry& r = v.riders[i];
  const CityView::CarriedOrigin& o = v.carried_origin;
  const ItemInfo& carried = item_res[v.item_record];
  const ItemInfo& rider = item_res[r.record];
  const i32 rel = turn_between(v.item_dir, o.dir);
  const i32 dir = turn_between(v.item_dir + r.dir, o.dir);
  // The rider's size is taken in its new direction and the carrier's in its current one, since
  // width and height depend on the direction.
  const Cell c = rider_cell(rel, v.item_x, v.item_y, carried.get_width(v.item_dir), carried.get_height(v.item_dir),
                            rider.get_width(dir), rider.get_height(dir), r.x - o.x1, r.y - o.y1);
  return {c, dir};
}

RiderPlace set_rider_place(const CityView& v, i32 i) {
  const CityView::RiderEntry& r = v.riders[i];
  const CityView::CarriedOrigin& o = v.carried_origin;
  const ItemInfo& rider = item_res[r.record];
  const i32 rel = turn_between(v.item_set_dir, o.dir);
  // Directions wrap at 8: with a turn of 2, a rider facing 6 ends up facing 0.
  const i32 dir = (r.dir + rel) % 8;
  const i32 w = item_set_res.size_along(v.item_set_record, v.item_set_dir);
  const i32 h = item_set_res.size_across(v.item_set_record, v.item_set_dir);
  CellRect now;
  // When set_rect gives no rectangle, the set's own cell serves as the corner, so now.x1 and
  // now.y1 are defined either way.
  if (!set_rect(v.item_set_dir, v.set_x, v.set_y, w, h, now)) now = {v.set_x, v.set_y, v.set_x, v.set_y};
  const Cell c =
      rider_cell(rel, now.x1, now.y1, w, h, rider.get_width(dir), rider.get_height(dir), r.x - o.x1, r.y - o.y1);
  return {c, dir};
}

void place_rider_previews(CityView& v, const Floor& storey, bool set) {
  for (i32 i = 0; i < std::min<i32>(v.rider_count, CityView::kMaxRiders); ++i) {
    Actor* a = live_actor(v.rider_preview_actors[i]);
    if (!a || !item_res.has_id(v.riders[i].record)) continue;
    const RiderPlace p = set ? set_rider_place(v, i) : item_rider_place(v, i);
    const ItemInfo& info = item_res[v.riders[i].record];
    place_on_storey(*a, storey, p.cell.x, p.cell.y, info.get_width(p.dir), info.get_height(p.dir),
                    float(v.riders[i].height), p.dir, false);
  }
}

// Uses up the rider list and returns how many items were really created. Places are worked out
// from the view's carried origin, position and direction, so those must still be intact when this
// runs.
i32 create_riders(CityView& v, Floor& storey, bool set) {
  i32 made = 0;
  for (i32 i = 0; i < std::min<i32>(v.rider_count, CityView::kMaxRiders); ++i) {
    if (item_res.has_id(v.riders[i].record)) {
      const RiderPlace p = set ? set_rider_place(v, i) : item_rider_place(v, i);
      // One that cannot stand there is dropped.
      if (storey.create_item(v.riders[i].record, i8(p.dir), i16(p.cell.x), i16(p.cell.y), true, false)) ++made;
    }
    // Runs for entries without a valid record too, so no preview actor outlives the list.
    release_slot(v, v.rider_preview_actors[i]);
  }
  // With the count at 0 a second call creates nothing, and carried_riders reports none.
  v.rider_count = 0;
  return made;
}

}  // namespace furniture

// Fills out with pointers to the floor's own items, highest index first. It is emptied before any
// check, so a failed call leaves no stale entries.
i32 CityView::collect_riders(i32, i32 item_index, std::vector<Item*>& out) {
  out.clear();
  Floor* s = get_floor();
  Item* base = s ? s->get_item2(item_index) : nullptr;
  if (!base || base->item_type == kLooseRugType || !item_res.has_id(base->item_id)) return 0;
  ItemInfo& carrier = item_res[base->item_id];
  for (i32 i = s->item_count(); i >= 1; --i) {
    Item* it = s->get_item2(i);
    if (!it || it == base || !may_ride(*it)) continue;
    // Support is judged from both items' present directions and rectangles, so this has to run
    // while the carrier still stands in its old place.
    if (item_res[it->item_id].fits_on(it->direction, it->x1, it->y1, it->x2, it->y2, carrier, base->direction, base->x1,
                                      base->y1, base->x2, base->y2) == ItemInfo::kNoSupport)
      continue;
    out.push_back(it);
  }
  return i32(out.size());
}

i32 CityView::collect_set_riders(i32, i32 set_index, std::vector<Item*>& out) {
  out.clear();
  Floor* s = get_floor();
  const ItemSet* set = s ? item_set_array[s->get_item_set(set_index)] : nullptr;
  if (!set) return 0;
  for (i32 i = s->item_count(); i >= 1; --i) {
    Item* it = s->get_item2(i);
    // Only the item's first corner is tested, edges included. For a set spanning x 4 to 7, an item
    // over 7 to 8 counts, but one over 3 to 4 does not. Members of any set are skipped.
    if (!it || it->item_set || it->x1 < set->x1 || it->x1 > set->x2 || it->y1 < set->y1 || it->y1 > set->y2) continue;
    if (!may_ride(*it)) continue;
    ItemInfo& info = item_res[it->item_id];
    const Room* room = room_array[it->room_recno];
    const i32 under = room ? room->find_item_overlapping(info, it->direction, it->x1, it->y1, Room::kOverlapGround)
                           : s->get_item_under(info, it->direction, it->x1, it->y1);
    // Tableware of a place is already refused by may_ride; this leaves out whatever else a dining
    // place of the head underneath holds. An item merely lying on the head still rides.
    if (Item* base = item_array[under])
      if (ItemSetHead* head = base->as_set_head(); head && held_by_set_place(*head, *it)) continue;
    out.push_back(it);
  }
  return i32(out.size());
}

// On false, out is left untouched. Otherwise offsets and directions are those at pick-up, not yet
// turned, and anchor_dir gives the direction they are relative to.
bool CityView::carried_riders(PlacingSet& out) const {
  if (mode.get() != ViewMode::kMoveItem || !carrying_item || rider_count <= 0) return false;
  // Riders beyond kMaxMembers are left out of the check.
  out.count = std::min<i32>(rider_count, PlacingSet::kMaxMembers);
  for (i32 i = 0; i < out.count; ++i) {
    const RiderEntry& r = riders[i];
    out.members[i] = {r.record, i16(r.x - carried_origin.x1), i16(r.y - carried_origin.y1), i8(r.dir)};
  }
  out.anchor_dir = i8(carried_origin.dir);
  return true;
}
