// Food service: waiters and kitchen porters take dishes from counters and
// the food lift, serve them, clear tables, pour water and wash up. Each
// order is a chain of clips with its props, item animations and the
// moments at which the dish, the place or the restaurant changes.
#include "world/unit/unit_orders_service.h"

#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/food/food_order.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_server.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace unit_orders {

namespace {

// Each order is a small state machine on the unit's current action number: a process call applies
// what belongs to the clip just played, sets the next action and returns 0, or goes idle and
// returns 1 when the chain is over. The begin functions only start the first turn or clip. Dishes
// are found through the waiter's or porter's dish list, the dining place through the unit's first
// job item, and the lift through the order's target. Props put in a hand in one step are released
// in a later one, so the steps depend on their order.
constexpr i32 kServiceIdle = 0, kServiceWalk = 11, kServiceTurn = 20;
constexpr i32 kOrderSeatedNotebook = 20;
constexpr i16 kPourContainer = 101, kWashCloth = 138, kWashBrush = 137;
constexpr i16 kLiftDownOut = 13, kLiftDownIn = 14, kLiftUpOut = 15, kLiftUpIn = 16, kDishwasherRun = 26;
constexpr i16 kTableware[] = {ItemDChair::kCup, ItemDChair::kDish, ItemDChair::kPlate, ItemDChair::kFork};

void service_turn(Unit& u) { u.set_action(kServiceTurn, i16(u.f.arrival_facing)); }

// Skips the turn when the unit already faces the right way. The action is not remembered across a
// turn, so the kServiceTurn case of the calling order must start the same clip itself.
void service_face_then(Unit& u, i32 action) {
  if (u.f.facing != u.f.arrival_facing)
    service_turn(u);
  else
    u.set_action(action);
}

i32 service_finish(Unit& u) {
  u.set_action(kServiceIdle);
  return 1;
}

// A unit without dish slots cannot carry the order out: it ends as failed.
i32 service_fail(Unit& u) {
  u.set_action(kServiceIdle);
  return 0;
}

// The dining place the unit attends (its first job item), when it exists,
// is not fading out and names this unit as its waiter.
ItemDChair* attended_place(const Unit& u) {
  // Record number 0 means no job item and is tested before the array is read. The waiter check at
  // the end keeps a unit from pouring at or clearing a place that another waiter has taken over.
  Item* item = u.f.job_items[0] ? item_array[i32(u.f.job_items[0])] : nullptr;
  ItemDChair* chair = item ? item->as_dining_chair() : nullptr;
  if (!chair || item->is_removing() || chair->serving_unit != u.f.record_no) return nullptr;
  return chair;
}

Unit* seated_at(const ItemDChair& chair) { return chair.seated_unit ? unit_array[chair.seated_unit] : nullptr; }

// The waiter's or the porter's dish list; null for other units.
DishStaff* dish_staff(Unit& u) {
  // The result is null for a unit that is neither waiter nor porter, so callers test it before
  // use.
  if (UnitServer* w = u.as_server()) return w;
  return u.as_porter();
}

FoodOrder* order_of(staff_task::DishRecord* d) { return d ? d->get_order() : nullptr; }

// The dish fetched (first record in state 2) in the right hand; a waiter
// without one shows its first record's dish. False without a dish list.
bool show_fetched_dish(Unit& u) {
  DishStaff* staff = dish_staff(u);
  if (!staff) return false;
  staff->drop_dishes(true);
  FoodOrder* order = order_of(staff->find_dish(kDishFetched, false));
  // Dish positions count from 1, hence the test for a non-empty list before position 1 is read.
  if (!order && u.as_server() && staff->dish_count() > 0) order = order_of(staff->get_dish(1, false));
  // The order can still be null here, for a porter with nothing fetched or a waiter with an empty
  // list. The result is true all the same, so the order's clips go on.
  staff->show_carried_dish(order);
  return true;
}

// Hands over the first dish in state kDishServed. False means only that the unit is no waiter; a
// waiter with no such dish returns true and the chain completes without serving anything.
bool serve_slot(Unit& u) {
  UnitServer* server = u.as_server();
  if (!server) return false;
  server->drop_dishes(true);
  FoodOrder* order = order_of(server->find_dish(kDishServed, false));
  if (!order) return true;
  // The place number is copied before serving, so finding the guest below does not depend on what
  // serving does to the order.
  const u32 place = order->dining_place;
  if (order->has_dish())
    server->serve_dish(order->record);
  else
    server->serve_beverage(order->record);
  Item* item = place ? item_array[i32(place)] : nullptr;
  ItemDChair* chair = item ? item->as_dining_chair() : nullptr;
  // A guest busy with its notebook puts it away for the dish.
  if (Unit* guest = chair ? seated_at(*chair) : nullptr; guest && guest->f.cur_order.order == kOrderSeatedNotebook)
    guest->go_to(UnitDestination::set(Unit::kOrderSitWait, 0, 0, 0, 0));
  return true;
}

// Clears the attended place if at least one of the four tableware types is on it. With no guest
// seated there is no food order to check and the table is cleared straight away.
void collect_at_place(Unit& u) {
  UnitServer* server = u.as_server();
  ItemDChair* chair = server ? attended_place(u) : nullptr;
  if (!chair) return;
  bool any = false;
  for (i16 type : kTableware) any = any || chair->get_attached_item(type);
  if (!any) return;
  // A guest whose dish is being served keeps its table as it is.
  if (Unit* guest = seated_at(*chair)) {
    const UnitCustomer* customer = guest->as_customer();
    const FoodOrder* order = customer ? customer->current_food_order() : nullptr;
    if (order && order->state == u32(kDishServed)) return;
  }
  server->clear_table(chair->item_recno);
}

void pour_at_place(Unit& u) {
  ItemDChair* chair = attended_place(u);
  const Unit* guest = chair ? seated_at(*chair) : nullptr;
  // Being recorded on the chair is not enough: the guest must also carry the seated flag. A cup or
  // a plate already on the place also stops the pouring, so a second visit adds no second cup.
  if (!guest || !(guest->f.flags & Unit::kSeated)) return;
  if (chair->get_attached_item(ItemDChair::kCup) || chair->get_attached_item(ItemDChair::kPlate)) return;
  chair->attach_tableware(ItemDChair::kCup, false, false);
  chair->beverage = u16(-1);
}

// The food lift's door clip: the lower doors on storey number 1.
i16 lift_anim(const Unit& u, i16 lower, i16 upper) {
  // A unit without a floor gets the upper clip. Taking out on storey 1 gives 13, on storey 2 it
  // gives 15.
  const Floor* floor = u.get_floor();
  return floor && floor->floor_no == 1 ? lower : upper;
}

}  // namespace

void begin_take_food(Unit& u, ItemPlace*) { service_face_then(u, 180); }

// Runs 11, then 20 if a turn is needed, then 180 and 181. The dish appears in the hand between the
// last two clips.
i32 process_take_food(Unit& u) {
  switch (u.f.action.action) {
    case kServiceWalk:
      service_face_then(u, 180);
      return 0;
    case kServiceTurn:
      u.release_hand('r', -10, false);
      u.set_action(180);
      return 0;
    case 180:
      if (!show_fetched_dish(u)) return service_fail(u);
      u.set_action(181);
      return 0;
    case 181:
      return service_finish(u);
    default:
      return 0;
  }
}

void begin_serve_food(Unit& u, ItemPlace*) { service_face_then(u, 182); }

i32 process_serve_food(Unit& u) {
  switch (u.f.action.action) {
    case kServiceWalk:
      service_face_then(u, 182);
      return 0;
    case kServiceTurn:
      u.set_action(182);
      return 0;
    case 182:
      // The dish changes hands after clip 182 and before 183; doing it in begin would put it on
      // the table before the unit has turned.
      if (!serve_slot(u)) return service_fail(u);
      u.set_action(183);
      return 0;
    case 183:
      return service_finish(u);
    default:
      // An action outside the chain reports done here, whereas taking food and collecting dishes
      // report 0 for it.
      return 1;
  }
}

void begin_collect_dish(Unit& u, ItemPlace*) { service_face_then(u, 184); }

i32 process_collect_dish(Unit& u) {
  switch (u.f.action.action) {
    case kServiceWalk:
      service_face_then(u, 184);
      return 0;
    case kServiceTurn:
      u.set_action(184);
      return 0;
    case 184:
      // The result of collecting is not reported, so clip 185 follows even when there was nothing
      // to clear.
      collect_at_place(u);
      u.set_action(185);
      return 0;
    case 185:
      return service_finish(u);
    default:
      return 0;
  }
}

// Turns even if the unit already faces the right way, because the pouring, dishwasher and lift
// orders set up their props and item animations in the kServiceTurn case. Jumping straight to the
// clip would skip that.
void begin_service_turn(Unit& u, ItemPlace*) { service_turn(u); }

i32 process_pour_water(Unit& u) {
  switch (u.f.action.action) {
    case kServiceWalk:
      service_turn(u);
      return 0;
    case kServiceTurn:
      // The cup is placed before the pouring clip starts, and the container stays in the right
      // hand until that clip ends. If nothing can be poured, the clip still plays.
      pour_at_place(u);
      u.carry_item(kPourContainer, 'r', 9);
      u.set_action(186);
      return 0;
    case 186:
      u.release_hand('r', -9, false);
      return service_finish(u);
    default:
      return 1;
  }
}

i32 process_wash_dish(Unit& u) {
  switch (u.f.action.action) {
    case kServiceWalk:
      service_turn(u);
      return 0;
    case kServiceTurn:
      u.set_action(200);
      return 0;
    case 200:
      u.set_action(201);
      return 0;
    case 201:
      u.carry_item(kWashCloth, 'l', 10);
      u.carry_item_by_name("washup_emitter", 'p', 10);
      u.set_action(202);
      return 0;
    case 202:
      // Names the cloth alone; the emitter attached at 'p' is left to release_carried_items one
      // step later.
      u.release_item_type(kWashCloth, 'l', -10, false);
      u.carry_item(kWashBrush, 'r', 10);
      u.set_action(203);
      return 0;
    case 203:
      u.release_carried_items(-10, false);
      u.set_action(204);
      return 0;
    case 204:
      // The argument counts the rounds of 201 to 204. With 2, the first round leaves 1 and goes
      // back to 201, the second leaves 0 and goes on to 205. An argument of 0 still washes one
      // round.
      --u.f.cur_order.argument;
      u.set_action(u.f.cur_order.argument <= 0 ? 205 : 201);
      return 0;
    case 205:
      return service_finish(u);
    default:
      return 1;
  }
}

i32 process_dishwasher(Unit& u) {
  switch (u.f.action.action) {
    case kServiceWalk:
      service_turn(u);
      return 0;
    case kServiceTurn:
      // Started in the turn case because each further round comes back through it; the machine
      // here is the first job item, not the order's target as with the lift.
      u.add_item_anim(u.f.job_items[0], kDishwasherRun);
      u.carry_item(kWashCloth, 'l', 9);
      u.set_action(206);
      return 0;
    case 206:
      u.set_action(207);
      return 0;
    case 207:
      u.release_hand('l', -10, false);
      u.set_action(208);
      return 0;
    case 208:
      // Cleared before the count is tested, so the animation ends with the last round and is not
      // added twice when the turn starts another.
      u.clear_item_anims();
      --u.f.cur_order.argument;
      if (u.f.cur_order.argument <= 0) return service_finish(u);
      service_turn(u);
      return 0;
    default:
      return 1;
  }
}

i32 process_lift_out(Unit& u) {
  switch (u.f.action.action) {
    case kServiceWalk:
      service_turn(u);
      return 0;
    case kServiceTurn:
      // Empties the right hand before the fetched dish is shown in it after clip 225.
      u.release_hand('r', -10, false);
      u.add_item_anim(u.f.cur_order.target, lift_anim(u, kLiftDownOut, kLiftUpOut));
      u.set_action(225);
      return 0;
    case 225:
      if (!show_fetched_dish(u)) return service_fail(u);
      u.set_action(226);
      return 0;
    case 226:
      u.set_action(227);
      return 0;
    case 227:
      u.clear_item_anims();
      return service_finish(u);
    default:
      return 1;
  }
}

// The reverse of taking out: the door animation runs from the turn until clip 230 ends, and the
// dish leaves the hand after 229, while the door is still animated. No call is made on the dish
// list here.
i32 process_lift_in(Unit& u) {
  switch (u.f.action.action) {
    case kServiceWalk:
      service_turn(u);
      return 0;
    case kServiceTurn:
      u.add_item_anim(u.f.cur_order.target, lift_anim(u, kLiftDownIn, kLiftUpIn));
      u.set_action(228);
      return 0;
    case 228:
      u.set_action(229);
      return 0;
    case 229:
      u.release_hand('r', -10, false);
      u.set_action(230);
      return 0;
    case 230:
      u.clear_item_anims();
      return service_finish(u);
    default:
      return 1;
  }
}

}  // namespace unit_orders
