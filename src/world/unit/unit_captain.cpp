// The captain's two tasks: taking orders and bills over and over, and
// changing storey on the way.
#include "world/unit/unit_captain.h"

#include <cstdlib>

#include "core/angle.h"
#include "game/game_clock.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/staff/staff_tasks.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_order.h"

namespace {

// Drives the captain through a chain of states: the process handler acts on the current state and
// either starts an order or reports a result through order_done, and the done handler picks the
// next state from that result. A guest's dining place is claimed through its order_unit before the
// walk starts, and find_customer skips claimed places, so captains do not chase the same guest.
// The claimed item stays in f.job_items[0] until kDone or the end of the task gives it back. The
// guest itself is not stored while walking but looked up again from the place before the walk and
// before the service.
constexpr u16 kPartyAttended = 0x2000;
// States of the guest's kTaskHaveMeal in which service can start. They are compared with the
// guest's own f.task.state, so they have to follow the customer's numbering.
constexpr i32 kGuestWaitsToOrder = 8, kGuestWaitsForBill = 12;
// Stands in the task argument where a facing direction goes otherwise. Being negative, it tells
// take_order_done that only the storey change ended, not the walk to the table.
constexpr i16 kFromOtherStorey = -1;
constexpr i16 kPaidOutcome = 2;
constexpr u16 kSavedVersion = 1;
constexpr i32 kHandFade = -10;

UnitCaptain& captain_of(Unit& u) { return *u.as_captain(); }

// Rows follow the task numbers from kTaskTakeOrder: first TAKE_ORDER (11), then GO_FLOOR (12).
// Each row gives begin, process, done and end.
const UnitTaskHandlers kCaptainTasks[] = {
    {[](Unit& u) { captain_of(u).take_order_begin(); }, [](Unit& u) { captain_of(u).take_order_process(); },
     [](Unit& u, i16 s) { captain_of(u).take_order_done(s); }, [](Unit& u) { captain_of(u).take_order_end(); }},
    {[](Unit& u) { captain_of(u).go_floor_begin(); }, [](Unit& u) { captain_of(u).go_floor_process(); },
     [](Unit& u, i16 s) { captain_of(u).go_floor_done(s); }, [](Unit&) {}},
};
const UnitTaskTable kCaptainTable{i32(UnitCaptain::kTaskTakeOrder), kCaptainTasks};

// The leader's party is preferred, so that members of one group share a single meal_counter. The
// visitor's own party serves when there is no leader or the leader has none.
VisitorParty* guest_party(const UnitCustomer& c) {
  const Visitor* v = c.get_visitor();
  if (!v) return nullptr;
  const Visitor* l = v->get_party_leader();
  return l && l->party ? l->party : v->party;
}

// A guest without a party counts as unattended.
bool party_attended(const UnitCustomer& c) {
  const VisitorParty* p = guest_party(c);
  return p && (p->meal_counter & kPartyAttended);
}

bool waits_for_captain(const UnitCustomer& c) {
  return (c.f.flags & Unit::kSeated) &&
         (c.head.meal_status == UnitCustomer::kStarting || c.head.meal_status == UnitCustomer::kEaten) &&
         !party_attended(c);
}

ItemDChair* place_of(u32 item) {
  Item* it = item ? item_array[i32(item)] : nullptr;
  return it ? it->as_dining_chair() : nullptr;
}

// Gives 0 for a missing floor record, which is no storey a captain can be tied to, as 0 there
// means every storey.
i32 storey_no(u16 floor_recno) {
  const Floor* fl = floor_array[floor_recno];
  return fl ? fl->floor_no : 0;
}

}  // namespace

UnitCaptain::~UnitCaptain() = default;

void UnitCaptain::init_class(u32 staff_id, u32, u32) {
  if (staff_id) UnitStaff::init_class(staff_id, 0, 0);
}

// Acts on an idle captain alone. Because task_end clears the task number, a finished round leads
// back to TAKE_ORDER here.
void UnitCaptain::choose_task() {
  if (!f.task.task) set_task(kTaskTakeOrder, 0);
}

void UnitCaptain::task_begin() { run_task_begin(kCaptainTable); }

void UnitCaptain::task_end() {
  run_task_end(kCaptainTable);
  // Cleared after the end handler, which still needs the number to be found in the table.
  f.task.task = 0;
}

void UnitCaptain::task_process() { staff_task::process_step(*this, kCaptainTable); }

void UnitCaptain::order_done(i16 success) { staff_task::order_done_step(*this, kCaptainTable, success); }

// Until this has run, unit_array.add returns 0 for a captain, since the factory has no maker for
// the type.
void register_captain_class() {
  register_unit_class(kUnitCaptain, [] { return static_cast<Unit*>(new UnitCaptain); });
}

// ---- choosing a guest ----

UnitCustomer* UnitCaptain::find_customer() {
  const Firm* firm = get_firm();
  if (!firm) return nullptr;
  const i32 own = storey_no(f.floor);
  UnitCustomer* best = nullptr;
  i32 best_score = 0;
  for (i32 s = firm->get_floor_count(); s >= 1; --s) {
    const Floor* fl = firm->get_floor(s);
    if (!fl || (assigned_storey != 0 && fl->floor_no != assigned_storey)) continue;
    const Item* lift = staff_task::floor_lift_item(*fl);
    // Storeys between captain and guest; 0 means they share one.
    const i32 dz = std::abs(fl->floor_no - own);
    for (i32 i = fl->unit_count(); i >= 1; --i) {
      Unit* u = unit_array[fl->get_unit(i)];
      UnitCustomer* c = u ? u->as_customer() : nullptr;
      if (!c || !c->f.seat_item || !waits_for_captain(*c)) continue;
      const ItemDChair* place = place_of(c->f.seat_item);
      if (place && place->order_unit) continue;
      // A guest on another storey is measured from that storey's lift, where the captain would
      // arrive. Without a lift item the captain's own cell is used.
      const i32 fx = lift && dz != 0 ? lift->x1 : pos_cell_x();
      const i32 fy = lift && dz != 0 ? lift->y1 : pos_cell_y();
      // Scores are zero or negative, nearer being higher, and each storey costs as much as 256
      // cells. A guest 10 and 5 cells away on the same storey scores -15; one 3 cells from the
      // lift one storey off scores -3 - 256 = -259.
      const i32 score = -(std::abs(c->pos_cell_x() - fx) + std::abs(c->pos_cell_y() - fy)) - 256 * dz;
      // The test for no best yet is needed because a score cannot exceed the starting 0. On a tie
      // the guest met first stays.
      if (!best || score > best_score) best = c, best_score = score;
    }
  }
  return best;
}

// Overwrites whatever is there without a check. An item of 0 or one that is no dining chair is
// ignored, so callers may release without testing.
void UnitCaptain::claim_dining_place(u32 item, u16 unit) {
  if (ItemDChair* place = place_of(item)) place->order_unit = i16(unit);
}

// Asked again at each step because the guest may have left, or another member's service may have
// marked the party, while the captain was on the way.
UnitCustomer* UnitCaptain::checked_guest() {
  const ItemDChair* place = place_of(f.job_items[0]);
  if (!place || place->order_unit != i16(f.record_no)) return nullptr;
  Unit* u = place->seated_unit > 0 ? unit_array[place->seated_unit] : nullptr;
  UnitCustomer* c = u ? u->as_customer() : nullptr;
  return c && waits_for_captain(*c) ? c : nullptr;
}

// ---- TAKE_ORDER ----

void UnitCaptain::take_order_begin() { staff_task::begin_at(*this, kToStorey); }

// A state that returns without an order and without order_done is simply tried again on the next
// run.
void UnitCaptain::take_order_process() {
  switch (f.task.state) {
    case kToStorey: {
      const Firm* firm = get_firm();
      // A storey taken away: the captain works everywhere again.
      if (firm && assigned_storey > firm->get_floor_count()) assigned_storey = 0;
      if (assigned_storey != 0 && storey_no(f.floor) != assigned_storey)
        return staff_task::start_go_floor(*this, kTaskGoFloor, assigned_storey);
      return order_done(1);
    }
    case kFindGuest:
      if (UnitCustomer* g = find_customer()) {
        f.job_items[0] = g->f.seat_item;
        // Claimed before the walk starts, so that other captains' searches pass over this place
        // from now on.
        claim_dining_place(g->f.seat_item, u16(f.record_no));
        return order_done(1);
      }
      // The stamp is set when take_order_done enters kFindGuest. With a stamp of 600 the search
      // fails on the first run later than minute 602, or at once when the captain has to make way.
      if ((f.flags & kMakeWay) || game_clock.minute_of_day() - f.order_stamp > kSearchMinutes) order_done(0);
      return;
    case kWalkToTable: {
      if (!checked_guest()) return order_done(0);
      // Not null here: checked_guest has just found the dining chair through the same item number.
      const Item* seat = item_array[i32(f.job_items[0])];
      if (seat->floor_recno != f.floor) {
        f.task.argument = kFromOtherStorey;
        return staff_task::start_go_floor(*this, kTaskGoFloor, storey_no(seat->floor_recno));
      }
      ItemPlace place;
      const_cast<Item*>(seat)->get_place(place);
      i32 x = 0, y = 0, dir = 0;
      // The place supplies the standing cell and the direction to face; if it offers none, the
      // guest is given up.
      if (!place.get_use_position(1, x, y, dir, ORDER_TAKE_ORDER, u16(f.record_no), 0)) return order_done(0);
      // Kept for kServeGuest, which turns the captain this way. A value of 0 or more also marks
      // this as the final leg of the walk.
      f.task.argument = i16(dir);
      go_to(UnitDestination::set(ORDER_MOVE, 0, i16(x), i16(y), 0));
      return;
    }
    case kServeGuest: {
      UnitCustomer* g = checked_guest();
      if (!g) return order_done(0);
      i32 guest_order = 0, own_order = 0;
      // The guest's state decides the pair of orders: placing an order goes with taking it, paying
      // the bill with bringing it.
      if (g->f.task.task == UnitCustomer::kTaskHaveMeal && g->f.task.state == kGuestWaitsToOrder)
        guest_order = ORDER_PLACE_ORDER, own_order = ORDER_TAKE_ORDER;
      else if (g->f.task.task == UnitCustomer::kTaskHaveMeal && g->f.task.state == kGuestWaitsForBill)
        guest_order = ORDER_PAY_BILL, own_order = ORDER_TAKE_BILL;
      // A guest busy with something else, or whose order is queued, is
      // tried again next run.
      if (!guest_order || g->go_to(UnitDestination::set(guest_order, 0, 0, 0, 0)) != 2) return;
      // Reached only when the guest took the order at once. The partner is remembered so that
      // take_order_done can form the service opinion.
      f.partner = u16(g->f.record_no);
      // Marks the whole party, so waits_for_captain turns false for its other members too.
      if (VisitorParty* p = guest_party(*g)) p->meal_counter |= kPartyAttended;
      g->f.task.argument = kPaidOutcome;
      Item* seat = item_array[i32(f.job_items[0])];
      ByteAngle facing;
      facing.set_dir8(f.task.argument);
      go_to(UnitDestination::set(own_order, u32(seat->item_recno), seat->x1, seat->y1, i16(facing.value())));
      return;
    }
    case kWander:
      return staff_task::walk_to_random_spot(*this, staff_task::kOpenFloor);
    case kDone:
      claim_dining_place(f.job_items[0], 0);
      f.job_items[0] = 0;
      return order_done(1);
    default:
      return;
  }
}

// Works from the state saved when the order ended, in vars[kStateAtDone], and not from the current
// state.
void UnitCaptain::take_order_done(i16 success) {
  UnitTask& t = f.task;
  const i32 at = t.vars[staff_task::kStateAtDone];
  switch (at) {
    case kToStorey:
    case kFindGuest:
      // Relies on the numbering: kToStorey 41 leads to kFindGuest 42, and that to kWalkToTable 43.
      // A failure goes to kWander instead.
      t.state = success ? at + 1 : kWander;
      break;
    case kWalkToTable:
      if (!success)
        t.state = kWander;
      else if (t.argument >= 0)
        t.state = kServeGuest;
      break;
    case kServeGuest:
      if (success) {
        // The guest may be gone by the time the service ends, so it is looked up as a live unit
        // first.
        if (Unit* p = staff_task::live_unit(f.partner)) staff_task::form_service_opinion(*this, p);
        t.state = kDone;
      } else {
        t.state = kWander;
      }
      break;
    case kWander:
      t.state = kDone;
      break;
    case kDone:
      if (success) return finish_task(1);
      break;
    default:
      break;
  }
  // Starts the search time that kFindGuest measures.
  if (t.state == kFindGuest) f.order_stamp = game_clock.minute_of_day();
}

// Also covers a task that stops before kDone: a claim left behind would make find_customer skip
// that place. After kDone the job item is already 0 and the claim call does nothing.
void UnitCaptain::take_order_end() {
  claim_dining_place(f.job_items[0], 0);
  f.job_items[0] = 0;
  release_hand('l', kHandFade, false);
  release_hand('r', kHandFade, false);
}

// ---- GO_FLOOR ----

void UnitCaptain::go_floor_begin() { staff_task::begin_at(*this, kStandUp); }

// The shared staff routine does the work; kStandUp tells it where this class's state numbers for
// the task begin.
void UnitCaptain::go_floor_process() { staff_task::go_floor_process(*this, kStandUp); }

void UnitCaptain::go_floor_done(i16 success) { staff_task::go_floor_order_done(*this, kStandUp, success); }

// ---- saved part ----

void UnitCaptain::write_parts(ByteWriter& w) const {
  UnitStaff::write_parts(w);
  w.put_u16(kSavedVersion);
  w.put_u16(assigned_storey);
}

bool UnitCaptain::read_parts(ByteReader& r) {
  if (!UnitStaff::read_parts(r)) return false;
  // Accepts states 41 to 46 for TAKE_ORDER and 47 to 48 for GO_FLOOR; an idle task passes with any
  // state.
  auto own_state = [](const UnitTask& t) {
    if (t.task == kTaskTakeOrder) return t.state >= kToStorey && t.state <= kDone;
    if (t.task == kTaskGoFloor) return t.state >= kStandUp && t.state <= kClimb;
    return t.task == 0;
  };
  if (!own_state(f.task)) return false;
  // Stacked tasks are held to the same rule as the current one.
  for (i32 i = 0; i < f.stack_count; ++i)
    if (!own_state(f.task_stack[i])) return false;
  const u16 version = r.take_u16();
  if (!r.ok() || version > kSavedVersion) return false;
  // Version 0 carries no storey word, so nothing more may be read.
  if (version == 0) return true;
  const u16 storey = r.take_u16();
  if (!r.ok()) return false;
  assigned_storey = storey;
  return true;
}
