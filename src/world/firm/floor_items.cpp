// Placing items on a storey and taking them off again, keeping the lists,
// the rooms, the cell grid, the seats and the books in step; the item
// lookups by cell and footprint; and the checks placing relies on for money
// and wall openings.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/seams/script_seam.h"
#include "api/view_api.h"
#include "app/interface_texts.h"
#include "core/view_focus.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/room_res.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_stage.h"
#include "world/firm/room.h"

namespace {

// Item classes and types with rules of their own on a storey.
constexpr i16 kOpeningClass = 6, kDishItemClass = 8, kFoodLiftClass = 9, kStageClass = 16;
constexpr i16 kFrameType = 58, kDoorTypeA = 59, kDoorTypeB = 60;

const ItemTypeInfo& type_of(const Item& item) { return item_res.get_item_type(item.item_type); }
bool stands_on_others(const Item& item) { return type_of(item).placement == 'O'; }
bool carries_items(const Item& item) { return (type_of(item).flags & ItemTypeInfo::kCarries) != 0; }
bool marks_cells(const ItemTypeInfo& type) { return (type.flags & ItemTypeInfo::kMarksCells) != 0; }

struct Footprint {
  i32 x1, y1, x2, y2;
};
Footprint footprint_of(const Item& item) { return {item.x1, item.y1, item.x2, item.y2}; }

// Whether `inner`'s footprint lies within `outer`.
bool footprint_within(const Item& inner, const Footprint& outer) {
  return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

// Positions count from 1, and one without an element reads as 0 instead of failing. Entries are
// copied out as four raw bytes, so the list must hold 32-bit record numbers.
i32 list_entry(const DynArray& list, i32 i) {
  i32 v = 0;
  if (const void* p = list.element_ptr(i)) std::memcpy(&v, p, 4);
  return v;
}

// Walks from the end, so the item listed last wins where several cover the cell. It tests solid
// cells, not the footprint, so a gap in an item's shape is no hit.
i32 last_item_at(const DynArray& list, i32 x, i32 y, i32 filter) {
  for (i32 i = list.size(); i >= 1; --i) {
    const Item* item = item_array[list_entry(list, i)];
    if (!item || !Room::matches_mode(*item, filter)) continue;
    if (item_res[item->item_id].any_solid_cell_in(item->direction, item->x1, item->y1, item->x2, item->y2, x, y, x, y))
      return item->item_recno;
  }
  return 0;
}

i32 last_item_overlapping(const DynArray& list, ItemInfo& info, i32 dir, i32 x, i32 y, i32 filter) {
  const i32 x2 = x + info.get_width(dir) - 1, y2 = y + info.get_height(dir) - 1;
  for (i32 i = list.size(); i >= 1; --i) {
    const Item* item = item_array[list_entry(list, i)];
    if (!item || !Room::matches_mode(*item, filter)) continue;
    if (info.overlaps(dir, x, y, x2, y2, item_res[item->item_id], item->direction, item->x1, item->y1, item->x2,
                      item->y2))
      return item->item_recno;
  }
  return 0;
}

// The same move between asset kinds for the restaurant, its player company
// and its franchise.
void move_furnishing_value(Firm& firm, i16 to, i16 from, float amount) {
  firm.move_asset(to, from, amount, false);
  if (Group* g = firm.player_group()) g->move_asset(to, from, amount, false);
  if (Franchise* f = firm.franchise()) f->move_asset(to, from, amount, false);
}

void book_write_off(Firm& firm, float amount) {
  firm.add_expense(FIN_WRITE_OFF, amount, false);
  if (Group* g = firm.player_group()) g->add_expense(FIN_WRITE_OFF, amount, false);
  if (Franchise* f = firm.franchise()) f->add_expense(FIN_WRITE_OFF, amount, false);
}

void refuse(const char* text) { view_api().show_status_message(text, -1); }

// A lift's parts are made and removed storey by storey through the same
// calls; these keep those calls from starting the lift over again.
bool lift_create_guard = true;
// Cleared while remove_food_lift calls remove_item, which then takes out one part like an ordinary
// item. The flag below does the same for remove_listed_item.
bool lift_remove_guard = true;
bool lift_remove_listed_guard = true;

// The ITEM record of the wanted lift type: the given one when it is of
// that type, else the last record of the type.
i16 lift_item_of_type(i16 item_id, i16 type) {
  if (item_res[item_id].type == type) return item_id;
  for (i32 id = item_res.count(); id >= 1; --id)
    if (item_res[id].type == type) return i16(id);
  return 0;
}

// Where a lift part of another type stands: one step along the direction.
void shift_lift_cell(i8 dir, i32 shift, i16& x, i16& y) {
  switch (dir) {
    case 0:
      x = i16(x + 3 * shift), y = i16(y + shift);
      break;
    case 2:
      y = i16(y + 3 * shift);
      break;
    case 6:
      x = i16(x + shift);
      break;
    default:
      break;
  }
}

i32 last_position_of(const DynArray& list, i32 recno) {
  for (i32 i = list.size(); i >= 1; --i)
    if (list_entry(list, i) == recno) return i;
  return 0;
}

// The lift that lists a food-lift part; null for other items and for a
// part whose lift is gone or does not list it, which goes on its own.
FoodLift* lift_of(Item& item) {
  const ItemFoodLift* part = item.as_food_lift();
  FoodLift* lift = part ? food_lift_array[part->food_lift] : nullptr;
  return lift && last_position_of(lift->items, item.item_recno) ? lift : nullptr;
}

const char* room_kind_name(i32 room) {
  const Room* r = room_array[room];
  return r && room_res.has_id(r->kind) ? room_res[r->kind].name : "";
}

i32 room_kind_of(i32 room) {
  const Room* r = room_array[room];
  return r ? r->kind : 0;
}

}  // namespace

bool Floor::is_shown() const { return floor_recno != 0 && view_focus().storey == floor_recno; }

// Going down from the end keeps the positions still to be checked valid after a removal.
void Floor::remove_entries(DynArray& list, i32 recno) {
  for (i32 i = list.size(); i >= 1; --i)
    if (list_entry(list, i) == recno) list.remove(i);
}

// ---- creating ----

i32 Floor::create_item(i16 item_id, i8 dir, i16 x, i16 y, bool book_cost, bool no_fade) {
  ItemInfo& info = item_res[item_id];
  const ItemTypeInfo& type = item_res.get_item_type(info.type);
  Firm* firm = get_firm();
  // A lift spans the storeys, so the first call is handed over; create_food_lift comes back here
  // with the guard down to make the single parts. Without a firm there are no storeys to go
  // through, and the part is made alone.
  if (info.item_class == kFoodLiftClass && firm && lift_create_guard)
    return create_food_lift(item_id, dir, x, y, book_cost, no_fade);
  i32 recno = 0;
  if (info.item_class == kOpeningClass) {
    // A refused opening ends the call before anything is made or paid.
    const i32 room = check_door_place(item_id, dir, x, y);
    if (!room) return 0;
    recno = create_door(room, item_id, dir, x, y);
  }
  if (!recno) {
    // get_room_at leaves out walls, so the cell in front is asked instead: an item at (5, 9)
    // facing direction 0 looks up (5, 8).
    i32 tx = x, ty = y;
    if (type.placement == 'W') {
      // A wall-hung item belongs to the room on its front side.
      switch (dir) {
        case 0:
          --ty;
          break;
        case 2:
          ++tx;
          break;
        case 4:
          ++ty;
          break;
        case 6:
          --tx;
          break;
        default:
          return 0;
      }
    }
    if (const u16 room = get_room_at(tx, ty)) {
      recno = room_array[room]->create_item(item_id, dir, x, y);
      if (Item* item = item_array[recno]) {
        item->floor_recno = floor_recno;
        item->room_recno = room;
        if (marks_cells(type)) mark_item_cells(info, item->direction, item->x1, item->y1, item->x2, item->y2);
        all_item_list.add(&recno);
      }
    }
  }
  // Also reached when the room above returned no item, so the item can still end up free on the
  // storey.
  if (!recno) {
    Item tpl;
    tpl.floor_recno = floor_recno;
    tpl.init(item_id, dir, x, y);
    recno = item_array.create_item(tpl);
    if (const Item* item = item_array[recno]) {
      if (marks_cells(type)) mark_item_cells(info, item->direction, item->x1, item->y1, item->x2, item->y2);
      free_item_list.add(&recno);
      all_item_list.add(&recno);
    }
  }
  Item* item = item_array[recno];
  // Doors get this on storeys out of view too. remove_item fades out only items whose alpha is not
  // 0.
  if (item && !no_fade && (is_shown() || item->as_door())) item->alpha = 1;
  if (item && item->as_dining_chair()) change_seat_count(1);
  if (info.item_class != kDishItemClass && firm) firm->calc_environment_rating();
  // Paid only once the item exists, so a failed placement costs nothing. The price moves from cash
  // to furnishings and is no expense.
  if (book_cost && item && firm) move_furnishing_value(*firm, ASSET_FURNISHINGS, ASSET_CASH, info.price);
  return item ? recno : 0;
}

// Makes one lift record, then a part on each storey from the top down through create_item. The
// answer is the part on this storey, or 0 if that one failed, even when other storeys got theirs.
// Needs a firm, which create_item has checked.
i32 Floor::create_food_lift(i16 item_id, i8 dir, i16 x, i16 y, bool book_cost, bool no_fade) {
  Firm* firm = get_firm();
  const i32 lift_recno = food_lift_array.add(firm->record_no);
  FoodLift* lift = food_lift_array[lift_recno];
  if (!lift) return 0;
  // Must be raised again before the function returns: if it stayed down, later lifts would be
  // built as a single loose part.
  lift_create_guard = false;
  const i16 given_type = item_res[item_id].type;
  i32 result = 0;
  for (i32 s = firm->get_floor_count(); s >= 1; --s) {
    Floor* storey = firm->get_floor(s);
    if (!storey) continue;
    const i16 wanted = s == 1 ? ItemFoodLift::kGroundType : ItemFoodLift::kUpperType;
    const i16 id = lift_item_of_type(item_id, wanted);
    if (!id) continue;
    // The given cell is for the given type, so only storeys wanting the other type shift. With a
    // ground part given, storey 1 keeps the cell and storey 2 uses shift -1.
    i32 shift = 0;
    if (given_type == ItemFoodLift::kGroundType && wanted == ItemFoodLift::kUpperType) shift = -1;
    if (given_type == ItemFoodLift::kUpperType && wanted == ItemFoodLift::kGroundType) shift = 1;
    i16 cx = x, cy = y;
    shift_lift_cell(dir, shift, cx, cy);
    const i32 made = storey->create_item(id, dir, cx, cy, book_cost, no_fade);
    if (Item* item = item_array[made]; item && item->as_food_lift()) {
      // Both links are needed, since lift_of accepts a part only when its lift also lists it.
      item->as_food_lift()->food_lift = u16(lift_recno);
      lift->add_item(made);
    }
    if (storey->floor_no == floor_no) result = made;
  }
  lift_create_guard = true;
  // A lift none of whose parts could be made is not kept.
  if (lift->item_count() == 0) food_lift_array.del(lift_recno);
  return result;
}

// ---- removing ----

float Floor::remove_food_lift(Item& part, bool refund, bool no_fade, bool listed) {
  const FoodLift* lift = lift_of(part);
  if (!lift) return 0;
  // Kept by number, because the removals below can delete both the lift and the part passed in.
  const i32 lift_recno = lift->recno;
  bool& guard = listed ? lift_remove_listed_guard : lift_remove_guard;
  guard = false;
  float value = 0;
  for (i32 k = lift->item_count(); k >= 1; --k) {
    const ItemFoodLift* item = lift->get_item(k);
    Floor* storey = item ? floor_array[item->floor_recno] : nullptr;
    if (!storey) continue;
    const i32 recno = item->item_recno;
    if (!listed) {
      if (const i32 at = last_position_of(storey->all_item_list, recno))
        value += storey->remove_item(at, refund, no_fade);
    } else {
      // A part whose room is gone is looked for among the storey's free items.
      const u16 room = item->room_recno && room_array[item->room_recno] ? item->room_recno : u16(0);
      const DynArray& list = room ? room_array[room]->items : storey->free_item_list;
      if (const i32 at = last_position_of(list, recno)) value += storey->remove_listed_item(at, room, refund, no_fade);
    }
    // Removing the last part deletes the lift.
    lift = food_lift_array[lift_recno];
    if (!lift) break;
    // Fading parts stay listed and the count stands still; deleted ones shrink it. With k at 3 and
    // one part left, k becomes 2 and the next turn takes part 1.
    k = std::min(k, lift->item_count() + 1);  // the loop steps to the next
  }
  guard = true;
  return value;
}

void Floor::book_purchase(float price) {
  if (Firm* firm = get_firm()) move_furnishing_value(*firm, ASSET_FURNISHINGS, ASSET_CASH, price);
}

// The full value returns from furnishings to cash, and a share of it is then booked as an expense.
// If writeoff were 0.25, a value of 200 would move 200 and write off 50.
void Floor::book_refund(float value) {
  Firm* firm = get_firm();
  if (!firm) return;
  move_furnishing_value(*firm, ASSET_CASH, ASSET_FURNISHINGS, value);
  book_write_off(*firm, value * firm_const.writeoff);
}

// Sums list prices without booking anything. A carrier priced 100 with two items of 5 standing on
// it gives 110; items already being removed are left out.
float Floor::refund_item(const Item& item) {
  float value = item_res[item.item_id].price;
  if (carries_items(item))
    for (i32 j = 1; j <= item_count(); ++j) {
      const Item* other = get_item2(j);
      if (other && other != &item && stands_on_others(*other) && !other->is_removing() &&
          footprint_within(*other, footprint_of(item)))
        value += item_res[other->item_id].price;
    }
  return value;
}

// The item leaves the storey's bookkeeping: the fading count, the seats,
// its actor and its cells; the caller unlists and deletes it.
void Floor::drop_item(Item& item, bool listed) {
  // The count stops growing at INT8_MAX, so it can reach 0 while items are still fading; the test
  // keeps it from going negative.
  if (item.is_removing() && fading_items > 0) --fading_items;
  if (item.as_dining_chair()) {
    change_seat_count(-1);
  } else if (item.as_food_lift()) {
    if (FoodLift* lift = lift_of(item)) {
      if (const i32 at = last_position_of(lift->items, item.item_recno)) lift->remove_item(at);
      // The last part takes the lift record with it, which is why remove_food_lift looks the lift
      // up again after each removal.
      if (lift->item_count() == 0) food_lift_array.del(lift->recno);
    }
  } else if (ItemStage* stage = item.as_stage()) {
    Firm* firm = get_firm();
    // The group is cleared from the stage even without a firm; only the firm's own entry needs
    // one.
    if (const i32 group = stage->clear_perform_group(); group && firm)
      for (i32 i = firm->perform_group_count(); i >= 1; --i)
        if (firm->get_perform_group(i) == group) {
          firm->del_perform_group(i);
          break;
        }
  }
  if (item.actor) view_api().release_city_actor(u32(item.actor));
  item.actor = 0;
  // Works from the item's present place, so the item must not be moved or deleted before this.
  if (marks_cells(type_of(item)))
    unmark_item_cells(item_res[item.item_id], item.direction, item.x1, item.y1, item.x2, item.y2);
  if (item.item_class == kOpeningClass && (!listed || item.room_recno)) refresh_view(kRefreshCells);
}

// Takes the item at position i of all_item_list, with two outcomes: a visible item starts to fade
// and stays listed, anything else is deleted at once. The return is the value refunded, 0 without
// a refund.
float Floor::remove_item(i32 i, bool refund, bool no_fade) {
  Item* item = get_item2(i);
  if (!item) return 0;
  Firm* firm = get_firm();
  // Lift parts come back here with the guard down and then go singly, as does a part that no lift
  // lists.
  if (item->item_class == kFoodLiftClass && firm && lift_remove_guard && lift_of(*item))
    return remove_food_lift(*item, refund, no_fade, false);
  float value = 0;
  if (firm && refund) {
    value = refund_item(*item);
    // Booked before the choice between fading and deleting, so a fading item is refunded as its
    // fade begins.
    move_furnishing_value(*firm, ASSET_CASH, ASSET_FURNISHINGS, value);
    book_write_off(*firm, value * firm_const.writeoff);
  }
  // To finish a fade, a later call must pass no_fade, find the storey out of view or find alpha at
  // 0; otherwise it ends up here again.
  if (!no_fade && is_shown() && item->alpha != 0) {
    start_item_fade_out(*item);
    if (carries_items(*item)) {
      ItemInfo& base = item_res[item->item_id];
      for (i32 j = 1; j <= item_count(); ++j) {
        Item* other = get_item2(j);
        if (!other || other == item || !stands_on_others(*other) || other->is_removing()) continue;
        if (item_res[other->item_id].fits_on(other->direction, other->x1, other->y1, other->x2, other->y2, base,
                                             item->direction, item->x1, item->y1, item->x2, item->y2))
          start_item_fade_out(*other);
      }
    }
    return value;
  }
  const i32 recno = item->item_recno;
  drop_item(*item, false);
  if (item->room_recno == 0) {
    remove_entries(free_item_list, recno);
  } else if (Room* room = room_array[item->room_recno]) {
    remove_entries(room->items, recno);
  }
  // Taken before del_item, as the items standing on this one are searched for after it is gone.
  const Footprint kept_footprint = footprint_of(*item);
  const bool carried = carries_items(*item);
  item_array.del_item(recno);
  // A stage's props may have left the list before the stage.
  if (list_entry(all_item_list, i) != recno) i = last_position_of(all_item_list, recno);
  if (i) all_item_list.remove(i);
  if (carried)
    for (i32 j = item_count(); j >= 1; --j) {
      // The nested call can shorten the list by more than one entry; if it drops from 10 to 6, j
      // is pulled back to 6.
      j = std::min(j, item_count());
      const Item* other = get_item2(j);
      if (other && stands_on_others(*other) && other->is_removing() && footprint_within(*other, kept_footprint))
        value += remove_item(j, refund, no_fade);
    }
  if (firm) firm->calc_environment_rating();
  return value;
}

// Like remove_item, but i counts within the room's own list, or within free_item_list when room is
// 0. A room number without a room gives 0 and changes nothing.
float Floor::remove_listed_item(i32 i, i32 room, bool refund, bool no_fade) {
  Room* owner = room ? room_array[room] : nullptr;
  if (room && !owner) return 0;
  DynArray& list = owner ? owner->items : free_item_list;
  Item* item = item_array[list_entry(list, i)];
  if (!item) return 0;
  Firm* firm = get_firm();
  if (item->item_class == kFoodLiftClass && firm && lift_remove_listed_guard && lift_of(*item))
    return remove_food_lift(*item, refund, no_fade, true);
  float value = 0;
  if (firm && refund) {
    value = refund_item(*item);
    move_furnishing_value(*firm, ASSET_CASH, ASSET_FURNISHINGS, value);
    book_write_off(*firm, value * firm_const.writeoff);
  }
  const Footprint kept_footprint = footprint_of(*item);
  const bool carried = carries_items(*item);
  if (!no_fade && is_shown() && item->alpha != 0) {
    start_item_fade_out(*item);
    if (carried)
      for (i32 j = 1; j <= item_count(); ++j) {
        Item* other = get_item2(j);
        // No test for items already fading is needed, as start_item_fade_out leaves those alone.
        if (other && other != item && stands_on_others(*other) && footprint_within(*other, kept_footprint))
          start_item_fade_out(*other);
      }
    return value;
  }
  const i32 recno = item->item_recno;
  drop_item(*item, true);
  remove_entries(all_item_list, recno);
  if (!owner) {
    item_array.del_item(recno);
    free_item_list.remove(i);
  } else {
    // The room takes what stands on the item with it; their entries in the
    // all-items list go too.
    std::vector<i32> before;
    // Noted before the removal, because afterwards the room's list no longer tells what it held.
    // If it listed 4, 7 and 9 and only 4 still exists, 7 and 9 are unlisted.
    for (i32 j = 1; j <= owner->item_count(); ++j) before.push_back(owner->item_recno(j));
    owner->remove_item(i);
    for (i32 gone : before)
      if (!item_array[gone]) remove_entries(all_item_list, gone);
  }
  if (carried)
    for (i32 j = item_count(); j >= 1; --j) {
      j = std::min(j, item_count());
      const Item* other = get_item2(j);
      if (other && stands_on_others(*other) && footprint_within(*other, kept_footprint))
        value += remove_item(j, refund, no_fade);
    }
  if (firm) firm->calc_environment_rating();
  return value;
}

// Turns a record number into a list position. An unlisted number also gives 0, so a caller that
// must know whether the item went has to look it up in item_array.
float Floor::remove_item_by_recno(i32 recno, bool refund, bool no_fade) {
  for (i32 i = item_count(); i >= 1; --i)
    if (get_item2_recno(i) == recno) return remove_item(i, refund, no_fade);
  return 0;
}

void Floor::start_item_fade_out(Item& item) {
  // A second start would count the item twice and set its alpha back.
  if (item.is_removing()) return;
  item.flags |= Item::kRemoving;
  item.alpha = 253;
  if (fading_items < INT8_MAX) ++fading_items;
}

// ---- cell marks ----

void Floor::mark_item_cells(ItemInfo& info, i32 dir, i32 x1, i32 y1, i32 x2, i32 y2) {
  const bool opening = info.item_class == kOpeningClass;
  u8 code = BLOCKED_ITEM;
  if (info.item_class == kStageClass) code = STAGE;
  if (opening && (info.type == kDoorTypeA || info.type == kDoorTypeB)) code = DOOR;
  if (opening && info.type == kFrameType) code = DOOR_FRAME;
  for (i32 y = std::max(y1, 0); y <= std::min(y2, grid_height - 1); ++y)
    for (i32 x = std::max(x1, 0); x <= std::min(x2, grid_width - 1); ++x) {
      // The offset counts from the unclipped corner: for x1 of -1, column 0 asks for shape column
      // 1.
      if (!info.is_cell_solid(dir, x - x1, y - y1)) continue;
      // An opening goes into shareable wall only; elsewhere it just blocks.
      const u8 c = opening && cell_code(x, y) != WALL_CAN_SHARE ? u8(BLOCKED_ITEM) : code;
      set_cells(i16(x), i16(y), i16(x), i16(y), c);
    }
}

// The code from before marking is not kept, so it is worked out from the present one: an opening's
// DOOR or DOOR_FRAME cell becomes shareable wall again, other solid cells become OPEN.
void Floor::unmark_item_cells(ItemInfo& info, i32 dir, i32 x1, i32 y1, i32 x2, i32 y2) {
  const bool opening = info.item_class == kOpeningClass;
  for (i32 y = std::max(y1, 0); y <= std::min(y2, grid_height - 1); ++y)
    for (i32 x = std::max(x1, 0); x <= std::min(x2, grid_width - 1); ++x) {
      if (!info.is_cell_solid(dir, x - x1, y - y1)) continue;
      const u8 now = cell_code(x, y);
      const u8 c = opening && (now == DOOR || now == DOOR_FRAME) ? u8(WALL_CAN_SHARE) : u8(OPEN);
      set_cells(i16(x), i16(y), i16(x), i16(y), c);
    }
}

// ---- lookups ----

i32 Floor::get_item_at(i32 x, i32 y, i32 filter) const { return last_item_at(free_item_list, x, y, filter); }

// Also finds items that belong to rooms, which get_item_at does not see.
i32 Floor::get_item2_at(i32 x, i32 y, i32 filter) const { return last_item_at(all_item_list, x, y, filter); }

i32 Floor::get_item_overlapping(ItemInfo& info, i32 dir, i32 x, i32 y, i32 filter) const {
  return last_item_overlapping(free_item_list, info, dir, x, y, filter);
}

i32 Floor::get_item2_overlapping(ItemInfo& info, i32 dir, i32 x, i32 y, i32 filter) const {
  return last_item_overlapping(all_item_list, info, dir, x, y, filter);
}

// ---- money, wall openings and seats ----

bool Floor::can_afford_item(i32 id, bool is_set) {
  if (!view_api().city_view_buying() || script_seam().tutorial_running()) return true;
  const float price = is_set ? item_set_res.price_of(id) : item_res[id].price;
  const Firm* firm = get_firm();
  const Group* company = firm ? firm->player_group() : nullptr;
  if (company && company->get_cash() < price) {
    refuse(txt_inter.text_common_1());
    return false;
  }
  return true;
}

// Answers the room the opening will belong to, or 0 when it may not go there. The first failed
// check decides the message shown, so reordering the checks changes what the player reads. Nothing
// is built here.
i32 Floor::check_door_place(i16 item_id, i8 dir, i16 x, i16 y) {
  ItemInfo& info = item_res[item_id];
  const ItemTypeInfo& type = item_res.get_item_type(info.type);
  if (!(type.flags & ItemTypeInfo::kPlaceable)) {
    refuse(txt_inter.text_item_4());
    return 0;
  }
  if (!can_afford_item(item_id, false)) return 0;
  const i32 w = info.get_width(dir), h = info.get_height(dir);
  const i32 x2 = x + w - 1, y2 = y + h - 1;
  // Directions 0 and 4 look across a wall that runs along x; the others are treated as crossing
  // one along y.
  const bool across_y = dir == 0 || dir == 4;
  const auto on_storey = [this](i32 cx, i32 cy) { return cx >= 0 && cy >= 0 && cx < grid_width && cy < grid_height; };

  // The cells on both sides of the wall.
  const i32 ax = across_y ? x : x + 1, ay = across_y ? y + 1 : y;
  const i32 bx = across_y ? x2 : x2 - 1, by = across_y ? y2 - 1 : y2;
  if (!on_storey(ax, ay) || !on_storey(bx, by)) {
    refuse(txt_inter.text_item_3());
    return 0;
  }
  const i32 r1 = get_room_at(ax, ay), r2 = get_room_at(bx, by);
  const i32 k1 = cell_room(ax, ay), k2 = cell_room(bx, by);
  const bool kitchen_pair =
      (k1 == Room::kNoWalls && k2 == Room::kKitchen) || (k1 == Room::kKitchen && k2 == Room::kNoWalls);
  // One side must be in a room and the other outside any. Two rooms pass only as a kitchen next to
  // a room without walls.
  if ((r1 && r2 && !kitchen_pair) || (!r1 && !r2)) {
    refuse(r1 && r2 && r1 != r2 ? txt_inter.text_idoor_2() : txt_inter.text_idoor_1());
    return 0;
  }

  // Both ends of the opening must lead into the same room.
  i32 sx1 = x, sy1 = y, sx2 = x2, sy2 = y2;
  switch (dir) {
    case 0:
      sy1 = y + 1, sy2 = y2 + 1;
      break;
    case 2:
      sx1 = x - 1, sx2 = x2 - 1;
      break;
    case 4:
      sy1 = y - 1, sy2 = y2 - 1;
      break;
    case 6:
      sx1 = x + 1, sx2 = x2 + 1;
      break;
    default:
      break;
  }
  const i32 s1 = get_room_at(sx1, sy1), s2 = get_room_at(sx2, sy2);
  if (s1 != s2) {
    refuse(s1 && s2 ? txt_inter.text_idoor_3() : txt_inter.text_idoor_1());
    return 0;
  }

  // The side tested first wins when both rooms allow the type.
  i32 served = 0;
  if (r1 && type.allows_room(room_kind_of(r1)))
    served = r1;
  else if (r2 && type.allows_room(room_kind_of(r2)))
    served = r2;
  if (!served) {
    refuse(txt_inter.text_idoor_4(room_kind_name(r1 ? r1 : r2)));
    return 0;
  }
  const i32 served_kind = room_kind_of(served);
  if ((served_kind == 2 || served_kind == 3) && room_array[served]->find_class6_item()) {
    refuse(txt_inter.text_idoor_5());
    return 0;
  }

  // The opening and a cell either side of it along the wall are wall.
  const i32 wx1 = across_y ? x - 1 : x, wx2 = across_y ? x + w : x2;
  const i32 wy1 = across_y ? y : y - 1, wy2 = across_y ? y2 : y + h;
  for (i32 cy = wy1; cy <= wy2; ++cy)
    for (i32 cx = wx1; cx <= wx2; ++cx)
      if (!on_storey(cx, cy) || cell_code(cx, cy) != WALL_CAN_SHARE) {
        refuse(txt_inter.text_idoor_1());
        return 0;
      }

  // Three cells in front of and behind the opening stay free to walk.
  if (dir != 0 && dir != 2 && dir != 4 && dir != 6) return 0;
  const auto band_free = [&](i32 bx1, i32 by1, i32 bx2, i32 by2) {
    // Cells off the storey count as free, and so do cells held only by a unit, since units move
    // on.
    for (i32 cy = by1; cy <= by2; ++cy)
      for (i32 cx = bx1; cx <= bx2; ++cx)
        if (on_storey(cx, cy) && cell_code(cx, cy) != OPEN && cell_code(cx, cy) != BLOCKED_UNIT) return false;
    return true;
  };
  const bool bands_free = across_y ? band_free(x, y - 3, x2, y - 1) && band_free(x, y2 + 1, x2, y2 + 3)
                                   : band_free(x - 3, y, x - 1, y2) && band_free(x2 + 1, y, x2 + 3, y2);
  if (!bands_free) {
    refuse(txt_inter.text_idoor_8());
    return 0;
  }

  for (i32 i = item_count2(); i >= 1; --i) {
    const Item* other = get_item(i);
    if (other && type_of(*other).placement == 'W' && other->x1 <= x2 && x <= other->x2 && other->y1 <= y2 &&
        y <= other->y2) {
      refuse(txt_inter.text_idoor_6());
      return 0;
    }
  }
  // Units must be able to stand where they use the opening.
  ItemPlace place;
  // Filled in by hand because no item exists yet while the place is being checked.
  place.item_class = info.item_class;
  place.item_type = info.type;
  place.item_id = item_id;
  place.direction = dir;
  place.x1 = x, place.y1 = y, place.x2 = i16(x2), place.y2 = i16(y2);
  i32 blocks[ItemPlace::kMaxUseBlocks][2];
  const i32 block_count = place.collect_use_blocks(blocks);
  // Each block is 2 by 2 cells from its stored corner, and a unit standing there does not count
  // against it.
  for (i32 i = 0; i < block_count; ++i)
    if (!check_area(blocks[i][0], blocks[i][1], blocks[i][0] + 1, blocks[i][1] + 1, true)) {
      refuse(txt_inter.text_item_13());
      return 0;
    }
  view_api().show_status_message(txt_inter.text_idoor_7(), 1);
  return served;
}

// Expects the room that check_door_place answered. The item is made through that room and added to
// all_item_list, but not to free_item_list; 0 means nothing was made.
i32 Floor::create_door(i32 room, i16 item_id, i8 dir, i16 x, i16 y) {
  Room* owner = room_array[room];
  if (!owner) return 0;
  const i32 recno = owner->create_item(item_id, dir, x, y);
  Item* item = item_array[recno];
  if (!item) return 0;
  item->floor_recno = floor_recno;
  item->room_recno = u16(room);
  ItemInfo& info = item_res[item_id];
  if (marks_cells(item_res.get_item_type(info.type)))
    mark_item_cells(info, item->direction, item->x1, item->y1, item->x2, item->y2);
  if (info.item_class == kOpeningClass) refresh_view(kRefreshCells);
  all_item_list.add(&recno);
  return recno;
}

// The amount is 1 for a chair made and -1 for one dropped. The restaurant's figure for this month
// changes first, then franchise and company bring their totals up to date.
void Floor::change_seat_count(i32 amount) {
  Firm* firm = get_firm();
  if (!firm) return;
  firm->seat_history[kThisMonth] = i16(firm->seat_history[kThisMonth] + amount);
  if (Franchise* f = firm->franchise()) f->sum_seats();
  if (Group* g = firm->player_group()) g->update_seats();
  // Also the franchise's and the company's figures.
  firm->update_customers_per_seat();
}
