// The customer's meal task: the whole visit from the door to the street.
// Every party member runs its own copy; they keep in step through the
// party record's flag word. The task argument word holds the outcome of
// the step under way (a gesture, a pastime, the captain's visit).
#include <algorithm>
#include <vector>

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/message_trigger.h"
#include "game/tables/beverage_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/recipe_res.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_array.h"
#include "world/staff/unit_server.h"
#include "world/traffic/visitor.h"
#include "world/unit/customer_tasks.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_order.h"

using customer_tasks::dining_place_of;

namespace {

// Outcome codes kept in the task argument word.
constexpr i16 kNone = 0, kGiveUpAtDoor = 1, kToDeskStorey = 1, kTaken = 2, kGaveUpWaiting = 4, kFollowing = 5,
              kCourseGone = 5, kGesture1 = 16, kGesture2 = 17;
// States 4 and 5 appear as plain numbers in pay_bill, so a change here has to be made there too.
constexpr i32 kOrderFoodServed = 4, kOrderFoodPaid = 5, kOrderFoodReady = 2, kOrderFoodGivenUp = 6;
constexpr i32 kPropLeaveAlone = 87, kPropEating = 88, kPropFoodWait = 90;
constexpr i32 kFadeIn = 9, kFadeOut = -9;
constexpr i32 kMsgFoodGivenUp = 18, kMsgNothingSuitable = 19, kMsgTooPoor = 20, kMsgNoTable = 21;
constexpr u8 kOwnTooPoor = 0x01;
constexpr float kTeaCancelMinutes = 30, kScriptedHoldMinutes = 15, kSpecialHoldMinutes = 60;
constexpr i32 kFoodWaitWeight = 4;  // the FIRMUACT field after the firm type

// A party flag and the customer's own meal-flags-2 bit that stands in for
// it without a party (0: no stand-in).
struct PartyBit {
  u16 party;
  u8 own;
};
constexpr PartyBit kNoMeal{0x0001, 0}, kAtDesk{0x0002, 0}, kDeskDecided{0x0004, 0}, kLeavingEarly{0x0008, 0},
    kHasTable{0x0010, 0}, kNoTable{0x0020, 0}, kOrdered{0x0040, 0}, kPaid{0x0080, 0}, kLeavingFlag{0x0100, 0},
    kOrderWait1{0x0200, 0x02}, kOrderWait2{0x0400, 0x04}, kBillWait1{0x0800, 0x10}, kBillWait2{0x1000, 0x20},
    kAttended{0x2000, 0};

// The flag word lives in the leader's party record, which every member
// reads.
VisitorParty* party_record(const UnitCustomer& c) {
  const Visitor* v = c.get_visitor();
  if (!v) return nullptr;
  // The leader's record wins so that all members read and write one flag word; a member's own
  // record is the fallback.
  const Visitor* l = v->get_party_leader();
  if (l && l->party) return l->party;
  return v->party;
}

bool has(const UnitCustomer& c, PartyBit b) {
  if (const VisitorParty* p = party_record(c)) return (p->meal_counter & b.party) != 0;
  return (c.tail.meal_flags2 & b.own) != 0;
}

void set(UnitCustomer& c, PartyBit b, bool on = true) {
  if (VisitorParty* p = party_record(c)) {
    p->meal_counter = on ? u16(p->meal_counter | b.party) : u16(p->meal_counter & ~b.party);
    return;
  }
  c.tail.meal_flags2 = on ? u8(c.tail.meal_flags2 | b.own) : u8(c.tail.meal_flags2 & ~b.own);
}

bool accepts(const Firm* firm) { return firm && firm->is_open() && firm->is_admitting(); }

float now() { return game_clock.minute_of_day(); }

i16& outcome(UnitCustomer& c) { return c.f.task.argument; }

void form_opinions(UnitCustomer& c, std::initializer_list<i32> ids) {
  for (i32 id : ids) opinion_array.form_opinion(id, c);
}

void post(const UnitCustomer& c, i32 type) {
  if (const Firm* firm = c.get_firm()) message_trigger.post_occupier_message(type, firm->record_no);
}

Item* live_item(u32 recno) { return recno ? item_array[i32(recno)] : nullptr; }

i32 own_storey(const Unit& u) {
  const Floor* fl = u.get_floor();
  return fl ? fl->floor_no : 0;
}

bool holds(Unit& u, i32 type) {
  u32 item = 0;
  char hand = 0;
  return u.find_carried_item(type, item, hand);
}

void drop_prop(Unit& u, i32 type) {
  u32 item = 0;
  char hand = 0;
  if (u.find_carried_item(type, item, hand)) u.drop_props(item, kFadeOut, false);
}

// A type-87 prop means the customer is left to its own devices.
void drop_unless_left_alone(UnitCustomer& c, i32 type) {
  if (!c.is_special_customer() && !holds(c, kPropLeaveAlone)) drop_prop(c, type);
}

// Sets another customer task with the meal put aside; a full stack cannot
// hold the meal, so the step fails instead of losing it.
void push(UnitCustomer& c, u32 task, i16 argument) {
  // The failure branch for the current state then decides what follows. Callers write the outcome
  // before this call, because set_task brings its own argument.
  if (c.task_stack_full()) return c.order_done(0);
  c.push_task(0);
  c.set_task(task, argument);
}

// The code goes in before the order starts, so have_meal_order_done can tell a finished gesture
// from a captain's visit: 16 or 17 leaves the customer waiting.
void give_wait_gesture(UnitCustomer& c, i16 code, i16 argument) {
  outcome(c) = code;
  c.go_to(UnitDestination::set(ORDER_WAIT_ORDER_TOO_LONG, 0, 0, 0, argument));
}

// The dining place given back: seated unit cleared, the table released
// when the customer uses it, the chair released.
void give_place_back(UnitCustomer& c, bool clear_service) {
  Item* seat = live_item(c.f.seat_item);
  if (!seat) return;
  if (ItemDChair* place = seat->as_dining_chair()) {
    place->seated_unit = 0;
    // Set on a normal departure; a guest who did not manage to sit leaves the drink and serving
    // unit as they were.
    if (clear_service) place->beverage = 0, place->serving_unit = 0;
    // The table is released only when this customer is among its users, since others at it may
    // still need their claim.
    if (Item* table = place->set_head ? item_array[place->set_head] : nullptr;
        table && table->find_user(i16(c.f.record_no)) >= 0)
      c.use_item(place->set_head, false, -1);
  }
  c.use_item(i32(c.f.seat_item), false, -1);
}

void release_desk(UnitCustomer& c) {
  if (live_item(c.f.job_items[0])) c.use_item(i32(c.f.job_items[0]), false, -1);
  c.f.job_items[0] = 0;
}

// The seated-guest counter and everything computed from it.
void count_seated(Firm& firm, i32 n) {
  // First in order: the franchise, the group and the averages are worked out from this count.
  firm.customer_history[kThisMonth] = i16(firm.customer_history[kThisMonth] + n);
  if (Franchise* fr = firm.franchise()) fr->sum_customers();
  if (Group* g = firm.player_group()) g->update_customers();
  firm.update_average_spend();
  firm.update_customers_per_seat();
}

bool is_front_staff(Unit& u) { return u.as_staff() && (u.as_server() || u.as_captain() || u.as_receptionist()); }

bool firm_has_front_staff(const Firm& firm) {
  for (i32 i = 1; i <= firm.unit_count(); ++i)
    if (Unit* u = unit_array[firm.get_unit(i)]; u && is_front_staff(*u)) return true;
  return false;
}

bool has_receptionist(const Firm& firm) {
  for (i32 i = firm.unit_count(); i >= 1; --i)
    if (Unit* u = unit_array[firm.get_unit(i)]; u && u->as_receptionist()) return true;
  return false;
}

// ---- states 2-8 ----

void enter_step(UnitCustomer& c) {
  // One member's verdict holds for the party: those who enter later leave without choosing.
  if (has(c, kNoMeal)) return c.order_done(0);
  c.collect_party();
  bool meal = false;
  // Stops at the first member who has or finds a meal. Saved courses count as one, so members
  // arriving later need no trial choice.
  for (UnitCustomer* m : c.party) {
    if (m->course_count() > 0 || m->tail.saved_course_count > 0) {
      meal = true;
      break;
    }
    // false keeps this trial out of the monthly order counts.
    const i32 r = m->choose_meal(false);
    if (m->course_count() > 0) {
      // Kept aside only as proof of a meal: the table chooses again.
      std::copy(std::begin(m->courses), std::end(m->courses), std::begin(m->saved_courses));
      m->tail.saved_course_count = m->tail.course_count;
      m->clear_courses();
      m->tail.course_count = 0;
      // The trial may have been a set menu, so its flag and its price are wiped along with the
      // courses.
      m->tail.meal_flags1 &= u8(~UnitCustomer::kSetMenuBits);
      m->tail.bill = 0;
      meal = true;
      break;
    }
    if (r == 2) m->tail.meal_flags2 |= kOwnTooPoor;
    if (r == 3) m->tail.meal_flags1 |= UnitCustomer::kNothingSuitable;
  }
  if (!meal) {
    set(c, kNoMeal);
    return c.order_done(0);
  }
  push(c, customer_tasks::kEnter, 0);
}

void desk_step(UnitCustomer& c) {
  // have_meal_order_done reads this word after a failed step, so an old code must not linger.
  outcome(c) = kNone;
  const bool in_party = party_record(c) != nullptr;
  // Another member has the desk or the party has settled the matter, so this one goes on without a
  // desk of its own.
  if (has(c, kAtDesk) || has(c, kDeskDecided)) {
    c.f.job_items[0] = 0;
    return c.order_done(0);
  }
  const Firm* firm = c.get_firm();
  if (!firm) return;
  if (!has_receptionist(*firm)) {
    if (!c.is_special_customer()) {
      if (in_party) {
        // Drawn once for the whole party, since the decided flag sends the other members past this
        // point; a lone guest uses the outcome word instead.
        if (misc.random(2) == 0) set(c, kLeavingEarly);
        set(c, kDeskDecided);
      } else if (misc.random(2) == 0) {
        outcome(c) = kGiveUpAtDoor;
      }
    }
    c.f.job_items[0] = 0;
    return c.order_done(0);
  }
  struct Free {
    i32 desk, place;
  };
  std::vector<Free> free;
  i32 desks = 0;
  for (i32 s = firm->get_floor_count(); s >= 1; --s) {
    const Floor* fl = firm->get_floor(s);
    if (!fl) continue;
    for (i32 i = fl->item_count(); i >= 1; --i) {
      Item* it = fl->get_item2(i);
      ItemClass15* desk = it ? it->as_class15() : nullptr;
      if (!desk) continue;
      ++desks;
      // One entry per desk, however many places it has free, so each desk is equally likely in the
      // draw.
      if (const i32 p = desk->free_slot(); p >= 0) free.push_back({fl->get_item2_recno(i), p});
    }
  }
  // Formed on every search, also when a lone guest keeps finding the desks
  // taken and searches again next run.
  form_opinions(c, {30, 43, 44, 45});
  if (!free.empty()) {
    set(c, kAtDesk);
    const Free& pick = free[size_t(misc.random_range(1, i32(free.size())) - 1)];
    c.f.job_items[0] = u32(pick.desk);
    c.use_item(pick.desk, true, pick.place);
    return c.order_done(1);
  }
  if (c.is_special_customer()) return;
  if (in_party) {
    set(c, kDeskDecided);
    // No order_done here: the next run finds the decided flag and ends the step. With all desks
    // merely taken, a party goes on to look for a table itself.
    if (desks == 0 && misc.random(2) == 0) set(c, kLeavingEarly);
  } else if (desks == 0 && misc.random(2) == 0) {
    outcome(c) = kGiveUpAtDoor;
    c.f.job_items[0] = 0;
    c.order_done(0);
  }
}

void walk_to_desk_step(UnitCustomer& c) {
  Item* desk = live_item(c.f.job_items[0]);
  const Floor* desk_floor = desk ? floor_array[desk->floor_recno] : nullptr;
  if (!desk_floor) return c.order_done(0);
  if (desk_floor->floor_no != own_storey(c)) {
    // On return have_meal_order_done sees this code, stays in state 4, and the step runs again on
    // the desk's storey.
    outcome(c) = kToDeskStorey;
    return push(c, customer_tasks::kGoFloor, desk_floor->floor_no);
  }
  outcome(c) = kTaken;
  ItemPlace place;
  desk_floor->get_item_place(i32(c.f.job_items[0]), place);
  i32 x = 0, y = 0, dir = 0;
  // The customer claimed a place at the desk in desk_step; that slot picks the cell to stand on.
  const i32 slot = desk->find_user(i16(c.f.record_no));
  if (!place.find_use_cell(1, 2, 2, x, y, dir, 0, slot)) return c.order_done(0);
  c.go_to(UnitDestination::set(ORDER_MOVE, 0, i16(x), i16(y), 0));
}

void greeting_step(UnitCustomer& c) {
  // While the wait goes on nothing is ordered. This line can only break it off, which still leads
  // to the table step, not straight to the street.
  if (has(c, kNoTable) || c.stage_verdict(1) == 2 || !accepts(c.get_firm())) c.order_done(0);
}

void table_step(UnitCustomer& c) {
  Firm* firm = c.get_firm();
  if (has(c, kNoTable) || !accepts(firm)) return c.order_done(0);
  // The first member to get here searches for everyone; the others find their seat already set and
  // just walk to it.
  if (!c.f.seat_item) {
    std::vector<u32> chairs;
    if (!c.find_table(chairs)) {
      post(c, kMsgNoTable);
      set(c, kNoTable);
      return c.order_done(0);
    }
    set(c, kHasTable);
    // party was refilled by find_table, so member i matches chair i; the smaller size guards both
    // lists.
    const i32 n = std::min(i32(c.party.size()), i32(chairs.size()));
    for (i32 i = 0; i < n; ++i) {
      UnitCustomer& m = *c.party[size_t(i)];
      Item* chair = live_item(chairs[size_t(i)]);
      ItemDChair* place = chair ? chair->as_dining_chair() : nullptr;
      if (!place) continue;
      m.f.seat_item = chairs[size_t(i)];
      place->seated_unit = i16(m.f.record_no);
      m.use_item(i32(chairs[size_t(i)]), true, -1);
      if (place->set_head) m.use_item(place->set_head, true, -1);
    }
    // Inside the search branch, so the party is counted once and not once per member.
    count_seated(*firm, i32(c.party.size()));
  }
  const Item* seat = live_item(c.f.seat_item);
  const Floor* fl = seat ? floor_array[seat->floor_recno] : nullptr;
  if (!fl) return c.order_done(0);
  push(c, customer_tasks::kGoFloor, fl->floor_no);
}

void sit_step(UnitCustomer& c) {
  const Floor* fl = c.get_floor();
  if (!c.f.seat_item || !live_item(c.f.seat_item) || !fl) return c.order_done(0);
  ItemPlace place;
  fl->get_item_place(i32(c.f.seat_item), place);
  if (c.sit_on(place, 0) == 0) c.order_done(0);
}

// The order-wait or bill-wait gesture that is due, if any: true when one
// was given.
bool wait_gesture(UnitCustomer& c, i32 stamp, float first, float second, PartyBit b1, PartyBit b2) {
  if (c.is_model_class_1_or_6()) return false;
  const float t = now() - c.head.stamps[stamp];
  // The later gesture replaces the earlier one: with limits of 10 and 20 and a first check at 25,
  // gesture 2 is given and gesture 1 is skipped. Party members share the flags, so one of them
  // gestures for all.
  const bool second_due = t >= second && !has(c, b2);
  const bool first_due = t >= first && !second_due && !has(c, b1) && !has(c, b2);
  if (first_due) {
    set(c, b1);
    give_wait_gesture(c, kGesture1, 0);
    return true;
  }
  if (second_due) {
    set(c, b2);
    give_wait_gesture(c, kGesture2, 1);
    return true;
  }
  return false;
}

void wait_captain_step(UnitCustomer& c) {
  if (wait_gesture(c, UnitCustomer::kSeated, wotltl1, wotltl2, kOrderWait1, kOrderWait2)) return;
  if (c.stage_verdict(2) == 2 || !accepts(c.get_firm())) {
    outcome(c) = kGaveUpWaiting;
    return c.order_done(0);
  }
  // Set by the member who ordered first; the others then go on to order without waiting for a
  // visit of their own.
  if (has(c, kOrdered)) {
    outcome(c) = kFollowing;
    return c.order_done(1);
  }
  c.draw_pastime(8);
}

// ---- states 9-16 ----

bool is_beverage_type(i8 type) { return type == 16 || type == 17; }

void order_step(UnitCustomer& c) {
  if (c.course_count() == 0) {
    if (!accepts(c.get_firm())) return c.order_done(0);
    set(c, kOrdered);
    const i32 r = c.choose_meal(true);
    form_opinions(c, {15, 16, 17, 18});
    if (c.course_count() == 0) {
      if (r == 2) c.tail.meal_flags2 |= kOwnTooPoor;
      if (r == 3) c.tail.meal_flags1 |= UnitCustomer::kNothingSuitable;
      return c.order_done(0);
    }
    bool first_drink = true;
    for (i32 i = 1; i <= c.course_count(); ++i) {
      const bool drink = is_beverage_type(c.course(i).type);
      // The first drink gets place 1 beside the first course; everything else keeps its position.
      // Dish, dish, drink, drink becomes 1, 2, 1, 4.
      c.place_order(i, u8(drink && first_drink ? 1 : i));
      if (drink) first_drink = false;
    }
  } else {
    // Each later run moves the orders one place forward, so place 3 reaches 0 after three runs.
    for (i32 i = 1; i <= c.course_count(); ++i)
      // Kept at 0: a wrapped position would never count as due.
      if (FoodOrder* o = c.get_food_order(i); o && o->sequence > 0) --o->sequence;
  }
  const i32 k = c.next_course(Course::kToOrder);
  if (k == 0) return c.order_done(0);
  if (const u16 offered = c.tail.offered_recipe) {
    bool found = false;
    i32 placed = 0;
    for (i32 i = c.course_count(); i >= 1; --i) {
      Course& crs = c.course(i);
      if (!crs.is_active()) continue;
      if (crs.item != offered) {
        const FoodOrder* o = c.get_food_order(i);
        if (o && (o->state == kOrderFoodServed || o->state == kOrderFoodPaid)) found = true;
        continue;
      }
      if (c.get_food_order(i) || !c.course_available(i)) break;
      placed = c.place_order(i, u8(c.course_count() - k + 1));
    }
    // Another course has already been served, so the flag lets wait_course_step put this order on
    // the table itself as soon as it is ready.
    if (found && placed)
      if (FoodOrder* o = food_order_array[placed]) o->unit_flag = 1;
  }
  c.head.meal_status = UnitCustomer::kWaiting;
  if (const FoodOrder* o = c.get_food_order(k)) {
    c.tail.current_food_order = o->record;
    c.course(k).state = Course::kOrdered;
    return c.order_done(1);
  }
  // A course without an order is passed over; there is no order_done, so the next run takes the
  // course after it.
  c.course(k).state = Course::kDropped;
}

bool in_tea_window(float minute) {
  const ClockSettings::Period& p = clock_settings.periods[size_t(MealPeriod::afternoon_tea)];
  return minute >= p.begin && minute < p.end;
}

void wait_course_step(UnitCustomer& c) {
  FoodOrder* o = c.current_food_order();
  if (!o) {
    outcome(c) = kCourseGone;
    return c.order_done(0);
  }
  if (o->state == kOrderFoodServed) {
    outcome(c) = kTaken;
    return c.order_done(1);
  }
  if (o->state == kOrderFoodReady && o->unit_flag) {
    o->state = kOrderFoodServed;
    if (o->has_dish())
      UnitServer::put_dish_on_table(o->record);
    else
      UnitServer::put_beverage_on_table(o->record);
    outcome(c) = kTaken;
    return c.order_done(1);
  }
  // For a guest who arrived at tea time, an order still open 30 minutes after being placed is
  // cancelled once that period has ended. kGaveUp is not set here, so this ending asks for no
  // complaint.
  if (in_tea_window(c.head.arrival_time) && !in_tea_window(now()) &&
      now() - c.head.stamps[UnitCustomer::kOrderPlaced] >= kTeaCancelMinutes) {
    o->state = kOrderFoodGivenUp;
    outcome(c) = kGaveUpWaiting;
    return c.order_done(0);
  }
  form_opinions(c, {11});
  const Firm* firm = c.get_firm();
  const FirmActivity* row = firm && firm->firm_kind < firm_res.count() ? firm_res[firm->firm_kind].activity : nullptr;
  const i32 r = misc.random(10000) + 1;
  // r runs from 1 to 10000, so a weight of 300 hits for 9701 to 10000, 3 in 100.
  if (row && 10000 - row->values[kFoodWaitWeight] < r) return c.start_impatience();
  if (c.stage_verdict(3) == 2) {
    c.tail.meal_flags1 |= UnitCustomer::kGaveUp;
    o->state = kOrderFoodGivenUp;
    outcome(c) = kGaveUpWaiting;
    return c.order_done(0);
  }
  if (!c.is_special_customer()) {
    for (i32 i = c.opinion_count(); i >= 1; --i) {
      const Opinion* op = c.get_opinion(i);
      if (!op || op->opinion_id != 11) continue;
      if (!holds(c, kPropFoodWait) && !holds(c, kPropLeaveAlone)) c.hold_prop(kPropFoodWait, kFadeIn);
      break;
    }
  }
  c.draw_pastime(10);
}

// The course whose food order is F (the last such).
i32 course_of(const UnitCustomer& c, const FoodOrder& o) {
  for (i32 i = c.course_count(); i >= 1; --i)
    if (c.course(i).food_order == o.record) return i;
  return 0;
}

bool holds_opinion(const UnitCustomer& c, i32 id) {
  for (i32 i = c.opinion_count(); i >= 1; --i)
    if (const Opinion* op = c.get_opinion(i); op && op->opinion_id == id) return true;
  return false;
}

void eat_step(UnitCustomer& c) {
  FoodOrder* o = c.current_food_order();
  if (!o) return c.order_done(0);
  form_opinions(c, {9});
  if (!c.is_special_customer() && o->has_dish() && holds_opinion(c, 9) && !holds(c, kPropEating) &&
      !holds(c, kPropLeaveAlone))
    c.hold_prop(kPropEating, kFadeIn);
  EatingMethod m{0, 0};
  if (o->has_dish()) {
    const Recipe* rec = recipe_array[o->recipe];
    if (rec && recipe_res.has_id(rec->catalogue_id)) m = recipe_res[rec->catalogue_id].eating;
  } else if (beverage_res.has_id(o->beverage_id)) {
    m = beverage_res[o->beverage_id].eating_method;
  }
  // Reached with code 0 when the dish or drink has no table row; the visit then goes on to leaving
  // the table.
  if (m.code == 0) return c.order_done(0);
  i32 time = m.amount;
  u16 flags = 0;
  const i32 r = misc.random(10000) + 1;
  // One draw, two shares from the top. With atemuch 500 and ldlfc 2000, r above 9500 tests for
  // having eaten much, 7501 to 9500 for a reaction to the dish, and the rest eats plainly.
  i32 x = 10000 - atemuch;
  if (x < r) {
    if (c.has_eaten_much(*o)) flags |= 0x1000;
  } else if ((x -= ldlfc) < r) {
    if (c.can_react_to_dish(*o)) {
      const i32 k = course_of(c, *o);
      const i32 p = k ? c.course_rating(k) : 0;
      // Ratings from 21 to 79 bring no reaction; 20 or less halves the eating time as well.
      if (p >= 90) {
        flags |= 0x3000;
      } else if (p >= 80) {
        flags |= 0x2000;
      } else if (p <= 20) {
        time >>= 1;
        flags |= 0x4000;
      }
    }
  }
  // Time and reaction share one 16-bit argument, so the time has to stay below 0x1000 to keep out
  // of the flag bits.
  c.go_to(UnitDestination::set(m.code, 0, 0, 0, i16(u16(time) | flags)));
}

void wait_bill_step(UnitCustomer& c) {
  if (wait_gesture(c, UnitCustomer::kAllEaten, wptltl1, wptltl2, kBillWait1, kBillWait2)) return;
  // Unlike the wait for the order, this one does not end because the restaurant has stopped
  // admitting guests.
  if (c.stage_verdict(4) == 2) {
    outcome(c) = kGaveUpWaiting;
    return c.order_done(0);
  }
  // One member's payment ends the wait for the rest, who then pass through pay_step for their own
  // courses.
  if (has(c, kPaid)) {
    outcome(c) = kFollowing;
    return c.order_done(1);
  }
  c.draw_pastime(12);
}

void pay_step(UnitCustomer& c) {
  set(c, kPaid);
  c.pay_bill();
  c.order_done(1);
}

// Posts each complaint once, clearing the flag that asked for it.
void post_complaints(UnitCustomer& c, bool food_given_up) {
  if (food_given_up && (c.tail.meal_flags1 & UnitCustomer::kGaveUp)) {
    post(c, kMsgFoodGivenUp);
    c.tail.meal_flags1 &= u8(~UnitCustomer::kGaveUp);
  }
  if (c.tail.meal_flags2 & kOwnTooPoor) {
    post(c, kMsgTooPoor);
    c.tail.meal_flags2 &= u8(~kOwnTooPoor);
  }
  if (c.tail.meal_flags1 & UnitCustomer::kNothingSuitable) {
    post(c, kMsgNothingSuitable);
    c.tail.meal_flags1 &= u8(~UnitCustomer::kNothingSuitable);
  }
}

float since(const UnitCustomer& c, i32 stamp) { return now() - c.head.stamps[stamp]; }

void leave_table_step(UnitCustomer& c) {
  post_complaints(c, true);
  // Stamped on the first run only, because the step repeats and the hold times below are measured
  // from it.
  if (c.head.stamps[UnitCustomer::kLeavingBegun] == 0.0f) c.head.stamps[UnitCustomer::kLeavingBegun] = now();
  c.head.meal_status = UnitCustomer::kLeaving;
  // State 14 moves on only with outcome 0, so a code left by a pastime or gesture must be wiped
  // before standing up.
  outcome(c) = kNone;
  const bool open = accepts(c.get_firm());
  // ready means stand up now, wait means pass the time with a pastime; with both false the
  // customer sits and is checked again next run.
  bool ready = true, wait = false;
  // A scripted member who has not begun to leave holds the whole party; after that for up to 15
  // minutes, and only while the restaurant admits guests.
  auto holds_party = [&](const UnitCustomer& m) {
    const float begun = m.head.stamps[UnitCustomer::kLeavingBegun];
    return m.is_scripted() && (begun == 0.0f || (now() - begun <= kScriptedHoldMinutes && open));
  };
  if (party_record(c)) {
    // Once the flag is set the party has agreed to go, so ready keeps its true without asking
    // again.
    if (!has(c, kLeavingFlag)) {
      c.collect_party();
      for (UnitCustomer* m : c.party) {
        // All members must have reached state 14 before the first stands up. One that is leaving
        // but in another state blocks ready without setting wait.
        if (m != &c && m->f.task.state != 14 && m->head.meal_status != UnitCustomer::kLeaving) wait = true;
        if (m->f.task.state != 14) ready = false;
        if (holds_party(*m)) {
          ready = wait = false;
          break;
        }
      }
    }
  } else if (c.is_scripted() && since(c, UnitCustomer::kLeavingBegun) <= kScriptedHoldMinutes && open) {
    ready = wait = false;
  }
  if (c.is_special_customer() && holds(c, kPropLeaveAlone)) {
    const bool hold = since(c, UnitCustomer::kLeavingBegun) <= kSpecialHoldMinutes && open;
    ready = !hold;
    wait = hold;
  }
  if (ready) {
    set(c, kLeavingFlag);
    // Nothing is stamped when standing up could not start; the next run tries again.
    if (c.stand_up() == 0) return;
    // draw_bill counts its time from this stamp and stays blank while it is 0.
    c.head.stamps[UnitCustomer::kStoodUp] = now();
    if (const Firm* firm = c.get_firm(); firm && firm_has_front_staff(*firm)) form_opinions(c, {32});
    return;
  }
  if (wait) c.draw_pastime(14);
}

void restroom_step(UnitCustomer& c) {
  if (c.is_model_class_1_or_6() || !accepts(c.get_firm())) return c.order_done(0);
  form_opinions(c, {49, 50});
  push(c, customer_tasks::kGoRestroom, 0);
}

void leave_step(UnitCustomer& c) {
  // The second round catches complaints of guests who did not get to sit; giving up on food is
  // left to leave_table_step.
  post_complaints(c, false);
  push(c, customer_tasks::kLeave, 0);
}

}  // namespace

// ---- the task-table entry ----

void UnitCustomer::have_meal_begin() {
  f.task.state = 2;
  customer_tasks::set_state_at_done(f.task, 2);
  tail.task_start = now();
}

// Runs the step of the current state once. A step that neither starts an order nor ends one is
// simply run again on the next call.
void UnitCustomer::have_meal_process() {
  switch (f.task.state) {
    case 2:
      return enter_step(*this);
    case 3:
      return desk_step(*this);
    case 4:
      return walk_to_desk_step(*this);
    case 5:
      return greeting_step(*this);
    case 6:
      return table_step(*this);
    case 7:
      return sit_step(*this);
    case 8:
      return wait_captain_step(*this);
    case 9:
      return order_step(*this);
    case 10:
      return wait_course_step(*this);
    case 11:
      return eat_step(*this);
    case 12:
      return wait_bill_step(*this);
    case 13:
      return pay_step(*this);
    case 14:
      return leave_table_step(*this);
    case 15:
      return restroom_step(*this);
    case 16:
      return leave_step(*this);
    default:
      return;
  }
}

// Turns an ended order or task into the next state. It branches on the state the order belonged
// to, and the outcome code separates several endings of the same state.
void UnitCustomer::have_meal_order_done(i16 result) {
  UnitTask& t = f.task;
  const i32 at = customer_tasks::state_at_done(t);
  const i16 code = t.argument;
  if (result) {
    switch (at) {
      case 2:
        t.state = 3;
        return;
      case 3:
        t.state = 4;
        return;
      case 4:
        if (code == kToDeskStorey) return;
        head.stamps[kWaitPlace] = now();
        t.state = 5;
        return;
      case 5:
        // Freed here as well as on failure, so the desk is open to the next guests before the
        // party walks to its table.
        release_desk(*this);
        form_opinions(*this, {35});
        spread_overrun(1);
        t.state = 6;
        return;
      case 6:
        t.state = 7;
        return;
      case 7:
        form_opinions(*this, {38, 40, 41, 42});
        head.stamps[kSeated] = now();
        t.state = 8;
        return;
      case 8:
        // As a script's order ending here would: outcome 2 counts as taken.
        if (code != kTaken && code != kFollowing) return;
        head.stamps[kOrderTaken] = now();
        spread_overrun(2);
        form_opinions(*this, {36});
        t.state = 9;
        return;
      case 9:
        head.stamps[kOrderPlaced] = now();
        t.state = 10;
        return;
      case 10:
        if (code == kTaken) {
          if (Firm* firm = get_firm()) {
            // One per served course, drinks included, so a guest with three courses adds three.
            ++firm->meal_counter;
            firm->update_percour();
          }
          form_opinions(*this, {10, 26});
          spread_overrun(3);
          head.stamps[kCourseServed] = now();
          head.meal_status = kEating;
          t.state = 11;
          drop_unless_left_alone(*this, kPropFoodWait);
        } else if (code == 6) {
          tail.meal_flags2 |= 0x08;
        }
        return;
      case 11:
        // The eating loop: the ordered course becomes eaten, and any course still to be ordered
        // sends the customer back to state 9. Otherwise the wait for the bill starts at this
        // moment.
        if (const i32 k = next_course(Course::kOrdered)) course(k).state = Course::kEaten;
        if (next_course(Course::kToOrder)) {
          head.meal_status = kWaiting;
          t.state = 9;
        } else {
          head.meal_status = kEaten;
          head.stamps[kAllEaten] = now();
          set(*this, kAttended, false);
          t.state = 12;
        }
        drop_unless_left_alone(*this, kPropEating);
        return;
      case 12:
        if (code != kTaken && code != kFollowing) return;
        head.stamps[kBillBrought] = now();
        form_opinions(*this, {37, 8, 24});
        spread_overrun(4);
        t.state = 13;
        return;
      case 13:
        head.meal_status = kLeaving;
        t.state = 14;
        return;
      case 14:
        if (code != kNone) return;
        give_place_back(*this, true);
        f.seat_item = 0;
        t.state = 15;
        return;
      case 15:
        t.state = 16;
        return;
      default:
        return finish_task(1);
    }
  }
  switch (at) {
    case 2:
      t.state = 16;
      return;
    case 3:
      // The party's choice to leave sits in its flag, the lone guest's in the outcome code. Anyone
      // else skips the desk and looks for a table.
      t.state = has(*this, kLeavingEarly) || (!party_record(*this) && code == kGiveUpAtDoor) ? 16 : 6;
      return;
    case 4:
    case 5:
      release_desk(*this);
      t.state = 6;
      return;
    case 6:
    case 7:
      give_place_back(*this, false);
      f.seat_item = 0;
      t.state = 16;
      return;
    case 8:
    case 12:
      if (code == kGaveUpWaiting || code == kTaken) t.state = 14;
      // The gesture could not be given, so its flag is cleared and it falls due again.
      if (code == kGesture1) set(*this, at == 8 ? kOrderWait1 : kBillWait1, false);
      if (code == kGesture2) set(*this, at == 8 ? kOrderWait2 : kBillWait2, false);
      return;
    case 9:
      t.state = 14;
      return;
    case 10:
      if (code != kGaveUpWaiting && code != kCourseGone) return;
      if (code == kGaveUpWaiting) {
        t.state = 14;
      } else {
        // A lost order costs one course: it is dropped and state 9 tries the next. Only when no
        // ordered course is found does the customer leave.
        const i32 k = next_course(Course::kOrdered);
        if (k) course(k).state = Course::kDropped;
        t.state = k ? 9 : 14;
      }
      drop_unless_left_alone(*this, kPropFoodWait);
      return;
    case 11:
      t.state = 14;
      drop_unless_left_alone(*this, kPropEating);
      return;
    case 13:
    case 14:
    case 16:
      return;
    case 15:
      t.state = 16;
      return;
    default:
      return finish_task(0);
  }
}

void UnitCustomer::have_meal_end() {
  // For a task ended in mid visit. After a normal departure seat_item is already 0 and nothing is
  // released twice.
  if (Item* seat = live_item(f.seat_item)) {
    if (ItemDChair* place = seat->as_dining_chair()) {
      place->seated_unit = 0;
      if (Item* table = place->set_head ? item_array[place->set_head] : nullptr;
          table && table->find_user(i16(f.record_no)) >= 0)
        use_item(place->set_head, false, -1);
    }
    use_item(i32(f.seat_item), false, -1);
  }
  if (!is_special_customer() && !holds(*this, kPropLeaveAlone)) drop_props(0, kFadeOut, false);
}

// ---- the customer operations of the visit ----

void UnitCustomer::collect_party() {
  party.clear();
  const Visitor* v = get_visitor();
  const Visitor* leader = v ? v->get_party_leader() : nullptr;
  const VisitorParty* p = leader && leader->party ? leader->party : (v ? v->party : nullptr);
  if (!p) {
    party.push_back(this);
    tail.party_count = 1;
    return;
  }
  const i32 n = std::min<i32>(i32(p->member_count), VisitorParty::kMaxMembers);
  for (i32 i = n - 1; i >= 0 && i32(party.size()) < kMaxParty; --i) {
    const Visitor* mv = visitor_array[i32(p->members[i].visitor)];
    UnitCustomer* m = mv ? UnitCustomer::of(mv->f.unit) : nullptr;
    if (m && customer_tasks::same_party(*this, *m)) party.push_back(m);
  }
  // The list is never empty on return, so callers can count on at least one member.
  if (party.empty()) party.push_back(this);
  tail.party_count = u16(party.size());
}

// Returns the table's record number, or 0, and fills chairs with one chair per member. Free tables
// are tried before shared ones, two seats before four, and the main floor before later ones, so a
// couple takes a small table on a later floor before a large one on the main floor. A party of
// more than four finds nothing.
i32 UnitCustomer::find_table(std::vector<u32>& chairs) {
  chairs.clear();
  collect_party();
  const i32 n = i32(party.size());
  const Firm* firm = get_firm();
  if (!firm) return 0;
  auto free_chairs = [](const ItemSetHead& head) {
    std::vector<u32> out;
    for (i32 i = ItemSetHead::kSeatSlots; i >= 1; --i)
      if (ItemDChair* p = head.get_linked_item(i); p && !p->is_in_use(-1)) out.push_back(u32(p->item_recno));
    return out;
  };
  const i32 passes = firm->share_tables ? 2 : 1;
  for (i32 pass = 1; pass <= passes; ++pass) {
    for (i32 size : {2, 4}) {
      if (size < n) continue;
      for (i32 s = std::max(1, firm->get_main_floor_index()); s <= firm->get_floor_count(); ++s) {
        const Floor* fl = firm->get_floor(s);
        if (!fl) continue;
        std::vector<Item*> found;
        for (i32 i = fl->item_count(); i >= 1; --i) {
          Item* it = fl->get_item2(i);
          ItemSetHead* head = it ? it->as_set_head() : nullptr;
          if (!head || head->count_linked_items() != size) continue;
          if (pass == 1 && it->is_in_use(-1)) continue;
          if (i32(free_chairs(*head).size()) >= n) found.push_back(it);
        }
        if (found.empty()) continue;
        Item* table = found[size_t(misc.random(i32(found.size())))];
        ItemSetHead& head = *table->as_set_head();
        // At a shared table only unoccupied chairs may be handed out; n of them are certain
        // because the table was listed for that.
        if (table->is_in_use(-1)) {
          const std::vector<u32> free = free_chairs(head);
          chairs.assign(free.begin(), free.begin() + n);
        } else {
          for (i32 i = 1; i <= ItemSetHead::kSeatSlots && i32(chairs.size()) < n; ++i)
            if (ItemDChair* p = head.get_linked_item(i)) chairs.push_back(u32(p->item_recno));
        }
        return table->item_recno;
      }
    }
  }
  return 0;
}

bool UnitCustomer::leave_if_closed() {
  if (accepts(get_firm())) return false;
  // A seated guest still has to stand up and give the place back, so goes to state 14; others
  // leave directly.
  f.task.state = (f.flags & Unit::kSeated) ? 14 : 16;
  return true;
}

bool UnitCustomer::has_eaten_much(const FoodOrder& o) const {
  if (is_model_class_1_or_6() || opinion_count() != 0 || !o.has_dish()) return false;
  const i32 k = course_of(*this, o);
  if (k == 0) return false;
  i32 before = 0;
  for (i32 i = 1; i <= course_count(); ++i) {
    if (i == k || !get_food_order(i)) continue;
    // A later course that has an order means this is not the last one, and the guest does not
    // count as having eaten much yet.
    if (i > k) return false;
    ++before;
  }
  // With atmrc at 3 the dish must have at least two ordered courses before it.
  return before >= atmrc - 1;
}

bool UnitCustomer::can_react_to_dish(const FoodOrder& o) const { return !is_model_class_1_or_6() && o.has_dish(); }
