// Opening hours: when a player restaurant opens, stops admitting, sends its
// last guests out and closes, and what opening and closing do.
#include <algorithm>
#include <vector>

#include "api/panels_api.h"
#include "api/view_api.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/message_trigger.h"
#include "game/tables/game_play_res.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_unit_query.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_seat.h"
#include "world/firm/room.h"
#include "world/food/food_order.h"
#include "world/staff/perform_group.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr i32 kCustomerType = 1, kReceptionistType = 11;

bool is_kitchen_type(i32 type) { return type == 2 || type == 3 || type == 9; }
// The two groups don't overlap. Units of any other type stay where open() first puts them.
bool is_front_type(i32 type) { return (type >= 4 && type <= 8) || type == 10 || type == 11; }

// Read at each use, so that a changed setting holds at once.
float kick_customers_after() { return float(gameplay_real(game_play_res.value("OPHOUR", "KickCusT"))); }

}  // namespace

// Times before eopen belong to the night of the previous day and move up by 1440 minutes. With
// eopen at 360, a closing time of 60 becomes 1500 and so lies after an opening at 600.
float Firm::business_time(float t) const { return t < firm_const.eopen ? t + 1440 : t; }

// The opening minute counts as open, the closing minute does not. With the hours above, minute 30
// becomes 1470 and is still inside, while 60 is outside.
bool Firm::in_opening_period() const {
  const float now = business_time(game_clock.minute_of_day());
  return business_time(open_time) <= now && now < business_time(close_time);
}

bool Firm::in_last_admission_period() const {
  const float now = business_time(game_clock.minute_of_day());
  return business_time(last_admission_time) <= now && now < business_time(close_time);
}

bool Firm::is_admitting() const { return in_opening_period() && !in_last_admission_period(); }

// The state is tested beside the clock because opening time can arrive before process_open_hours
// has opened the restaurant.
bool Firm::accepts_walk_ins() const {
  return !get_ai_group() && get_door() && is_admitting() && open_state == kFirmOpen;
}

// Opening at 600 and closing at 60, with eopen at 360, gives (1500 - 600) / 60 = 15 hours.
float Firm::get_open_hours() const { return (business_time(close_time) - business_time(open_time)) / 60; }

bool Firm::has_customers() const {
  for (i32 i = unit_count(); i >= 1; --i)
    if (const Unit* u = unit_array[get_unit(i)]; u && u->f.unit_type == kCustomerType) return true;
  return false;
}

// Meant to be called again and again; each call compares the clock with open_state and takes at
// most one step. Between last admission and closing time nothing changes, so guests inside go on.
// After closing time an open restaurant starts closing, and a closing one waits for its guests.
void Firm::process_open_hours() {
  if (in_business < 1) {
    if (open_state != kFirmClosed) close();
  } else if (is_admitting()) {
    // A restaurant still closing when the next opening period starts goes straight back to open,
    // without passing through close().
    if (open_state == kFirmClosed || open_state == kFirmClosing) reopen();
  } else if (!in_last_admission_period()) {
    if (open_state == kFirmOpen) {
      begin_closing();
    } else if (open_state == kFirmClosing) {
      // The guests' grace period. With a setting of 60 and closing at 1320, those still inside at
      // 1380 are sent out by close().
      if (game_clock.minutes_since(close_time) >= kick_customers_after())
        close();
      else
        check_closing();
    }
  }
  if (actual_close_time < close_time) actual_close_time = close_time;
}

// Brings staff back from the alternative floor to the ground floor, then moves kitchen staff to a
// kitchen and front staff out of rooms. If that floor was never loaded nobody is moved, but the
// missing equipment and staff are still reported.
void Firm::open() {
  set_ambient(ambient_open);
  const Floor* alt = find_alt_floor();
  Floor* ground = get_floor(1);
  i32 receptionists = 0;
  for (i32 i = unit_count(); i >= 1; --i) {
    Unit* unit = unit_array[get_unit(i)];
    if (!unit || (unit->f.flags & Unit::kScriptFlag)) continue;
    const i32 type = unit->f.unit_type;
    // Counted before the floor test, so receptionists already downstairs count too. Those under a
    // script were skipped above and don't.
    if (type == kReceptionistType) ++receptionists;
    if (!alt || !ground || unit->f.floor != alt->floor_recno) continue;
    unit->end_task(1);
    i32 x = 0, y = 0, room = 0;
    ground->find_unit_start_spot(type, x, y, room);
    unit->transfer_to_floor(ground->floor_recno, x, y);
    // Reads the position back from the unit, so the room is looked up where it really stands after
    // the transfer.
    x = unit->cell_x(), y = unit->cell_y();
    const u16 at = ground->get_room_at(x, y);
    if (is_kitchen_type(type)) {
      const Room* in = room_array[at];
      if (in && in->kind == Room::kKitchen) continue;
      const u16 kitchen = pick_kitchen(unit->f.room);
      const Room* k = room_array[kitchen];
      if (!k) continue;
      // Corners are inclusive, so the longer side sets the search radius: x from 4 to 9 and y from
      // 2 to 5 give 6.
      const i32 radius = std::max(k->x2 - k->x1 + 1, k->y2 - k->y1 + 1);
      if (const Floor* f = floor_array[k->floor_recno];
          f &&
          f->get_best_passable_floor_location((k->x1 + k->x2) / 2, (k->y1 + k->y2) / 2, x, y, kitchen, radius, true))
        unit->transfer_to_floor(f->floor_recno, x, y);
    } else if (is_front_type(type) && at) {
      if (ground->find_random_spot(x, y, -1)) unit->set_location(unit->f.floor, x, y);
    }
  }
  if (count_items_of_type(4, 19) == 0 && count_items_of_type(4, 12) == 0)
    message_trigger.post_occupier_message(12, record_no);
  if (count_items_of_type(15, 0) == 0) message_trigger.post_occupier_message(13, record_no);
  if (receptionists == 0) message_trigger.post_occupier_message(14, record_no);
  open_state = kFirmOpen;
}

// A cook who already belongs to a kitchen keeps it; others get one at random. Returns 0 when there
// is no kitchen, and the caller then leaves the unit where it is.
u16 Firm::pick_kitchen(u16 own_room) const {
  if (const Room* own = room_array[own_room]; own && own->kind == Room::kKitchen) return own_room;
  std::vector<u16> kitchens;
  for (i32 i = 1; i <= get_room_count(); ++i)
    if (const Room* r = room_array[get_room(i)]; r && r->kind == Room::kKitchen) kitchens.push_back(get_room(i));
  return kitchens.empty() ? 0 : kitchens[size_t(misc.random(i32(kitchens.size())))];
}

bool Firm::reopen() {
  open();
  return true;
}

// Closed at once without guests; else closing from now until the last
// has left.
bool Firm::close_when_empty() {
  if (has_customers()) {
    // Provisional: close() writes the time again when the last guest has gone.
    actual_close_time = game_clock.minute_of_day();
    open_state = kFirmClosing;
    return false;
  }
  close();
  return true;
}

bool Firm::begin_closing() {
  // Only orders in state 0 change; the others are left to run while guests remain. With no guests,
  // close() deletes them all.
  for (i32 i = get_food_order_count(); i >= 1; --i)
    if (FoodOrder* order = food_order_array[get_food_order(i)]; order && order->state == 0) order->state = 6;
  return close_when_empty();
}

bool Firm::check_closing() {
  FirmUnitQuery& units = firm_unit_query();
  for (i32 i = unit_count(); i >= 1; --i) {
    const u16 unit = get_unit(i);
    const Unit* u = unit_array[unit];
    // Picks only guests who are both interrupted and in a special conversation.
    if (!u || u->f.unit_type != kCustomerType || !(u->f.flags & Unit::kInterrupted) ||
        !units.in_special_conversation(unit))
      continue;
    // The guest must not be held inside by its conversation.
    units.break_off_conversation(unit);
    panels_api().close_conversation_panels();
    view_api().fly_to_building(i32(record_no));
  }
  return close_when_empty();
}

// Guests are sent out and staff move to the alternative floor, which is loaded if need be. Only
// then are items cleared and the state set to closed.
void Firm::close() {
  for (i32 i = get_food_order_count(); i >= 1; --i) del_food_order(i);
  // Every show stops: its performers go and its music ends.
  for (i32 i = perform_group_count(); i >= 1; --i)
    if (PerformGroup* group = perform_group_array[get_perform_group(i)]) group->remove_all_units();
  for (i32 i = unit_count(); i >= 1; --i) {
    const u16 unit = get_unit(i);
    view_api().stop_following_unit(unit);
    Unit* u = unit_array[unit];
    if (!u) continue;
    u->end_task(1);
    if (u->f.unit_type == kCustomerType) {
      if (UnitCustomer* c = UnitCustomer::of(unit)) c->send_out();
    } else if (Floor* alt = get_alt_floor()) {
      i32 x = 0, y = 0;
      // Staff for whom no spot is found stay on their floor.
      if (alt->find_random_spot(x, y, -1)) u->transfer_to_floor(alt->floor_recno, x, y);
    }
  }
  for (i32 s = 1; s <= get_floor_count(); ++s) {
    Floor* f = get_floor(s);
    if (!f) continue;
    // Chairs are reset and their tableware counted before the next loop purges users and removes
    // items.
    for (i32 i = 1; i <= f->item_count(); ++i)
      if (Item* item = f->get_item2(i))
        if (ItemDChair* chair = item->as_dining_chair())
          dirty_tableware = i16(dirty_tableware + chair->reset_tableware(true));
    // Removing shrinks the list: the index stays within it.
    for (i32 i = f->item_count(); i >= 1; --i) {
      if (i > f->item_count()) i = f->item_count();
      if (i < 1) break;
      Item* item = f->get_item2(i);
      if (!item) continue;
      item->purge_users();
      if (item->item_type == 128 || item->item_type == 130) f->remove_item(i, false, false);
    }
  }
  set_ambient(ambient_closed);
  release_walkers(false);
  actual_close_time = game_clock.minute_of_day();
  open_state = kFirmClosed;
}

// Sends home walkers about to enter and, with remove_all, those waiting outside. Others in the
// same city who were heading here keep walking but lose their target.
void Firm::release_walkers(bool remove_all) {
  for (i32 i = walker_array.size(); i >= 1; --i) {
    if (i > walker_array.size()) i = walker_array.size();
    if (i < 1) break;
    Walker* w = walker_array[i];
    if (!w || w->f.city != city_no) continue;
    if (w->f.entering == record_no || (remove_all && w->f.waiting_at == record_no)) {
      walker_array.send_home(u32(i));
      continue;
    }
    Visitor* v = visitor_array[i32(w->f.visitor)];
    if (!v || v->f.target_firm != record_no) continue;
    v->f.target_firm = 0;
    // The rest of the party loses its target too, whatever it was. The second bound keeps the
    // index inside members even if the count is larger.
    if (v->party)
      for (u32 m = 0; m < v->party->member_count && m < VisitorParty::kMaxMembers; ++m)
        if (Visitor* member = visitor_array[i32(v->party->members[m].visitor)]) member->f.target_firm = 0;
  }
}
