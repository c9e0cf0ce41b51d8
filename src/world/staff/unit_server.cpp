/*
 * Drives the waiter's serve task through states in f.task.state: 49 prepares, 50 decides, 51 to 54
 * fetch and serve food, 55 and 56 clear a table, 57 and 58 pour water, and 59 strolls before the
 * round starts again. serve_process does a state's work; serve_order_done picks the next state
 * from the result, the phase in f.task.argument and a retry count. A dish record goes from 1
 * (assigned) through 2 (being fetched) and 3 (carried) to 4 (being served). f.job_items[0] holds
 * either the reserved counter or the seat being attended.
 */
#include "world/staff/unit_server.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <utility>

#include "app/sys.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/beverage_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/staff_attrib.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/firm/room.h"
#include "world/food/food_order.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_orders_service.h"

// The numbers are byte offsets in the saved block, so moving or resizing a field changes how
// stored data is read.
#define KV_SERVER_FIELDS_LAYOUT(F, Z) \
  F(0, dishes)                        \
  F(4, dish_count)                    \
  F(6, dish_capacity)                 \
  F(8, assigned_storey)
KV_RECORD_DEFINE(ServerFields, ServerFields::kSize, KV_SERVER_FIELDS_LAYOUT)

using namespace staff_task;

namespace {

struct ServerConstants {
  bool loaded = false;
  float delivery_delay = 0;
};
ServerConstants server_constants;

UnitServer& waiter_of(Unit& u) { return *u.as_server(); }

ItemDChair* seat_at(i32 recno) {
  Item* it = recno > 0 ? item_array[recno] : nullptr;
  return it ? it->as_dining_chair() : nullptr;
}

// Needs both a lift number in the order and an existing lift; an order whose lift is gone is
// treated as lying in its kitchen.
bool held_by_lift(const FoodOrder& o) { return o.food_lift && food_lift_array[i32(o.food_lift)]; }

Room* dish_room(const FoodOrder& o) { return o.kitchen ? room_array[o.kitchen] : nullptr; }

// Gives 0 when the order has no seat or the seat is gone; the storey trips take 0 as a failure.
i32 seat_storey(const FoodOrder& o) {
  const Item* s = o.dining_place ? item_array[i32(o.dining_place)] : nullptr;
  return s ? floor_number(s->floor_recno) : 0;
}

Unit* customer_at(i32 recno) {
  Unit* c = live_unit(recno);
  return c && c->as_customer() ? c : nullptr;
}

bool holds_any(const ItemDChair& seat, std::initializer_list<i16> types) {
  for (i16 t : types)
    if (seat.get_attached_item(t)) return true;
  return false;
}

// A missing target calls order_done at once, inside this call. The caller must therefore set the
// phase and the dish state first, because took_food and served read them.
void walk_to_item(Unit& u, i32 order, i32 item) {
  const Item* it = item_array[item];
  if (!it) {
    u.order_done(0);
    return;
  }
  u.go_to(UnitDestination::set(order, u32(item), it->x1, it->y1, 0));
}

void release_counter(UnitServer& w) {
  if (item_array[i32(w.f.job_items[0])]) w.use_item(i32(w.f.job_items[0]), false, 0);
  w.f.job_items[0] = 0;
}

// The seat is freed for other waiters here: find_seat passes over a seat whose serving unit is
// live.
void release_seat(UnitServer& w) {
  if (ItemDChair* seat = seat_at(i32(w.f.job_items[0]))) seat->serving_unit = 0;
  w.f.job_items[0] = 0;
}

void set_state(Unit& u, i32 state) { u.f.task.state = state; }

// A seat the waiter took on to clear: still the waiter's, empty of its guest
// and holding tableware.
ItemDChair* seat_to_clear(UnitServer& w) {
  ItemDChair* seat = seat_at(i32(w.f.job_items[0]));
  // Checked again at each step of the trip, because the seat may have gained a guest or lost its
  // tableware since it was chosen.
  if (!seat || item_disabled(*seat) || seat->serving_unit != w.f.record_no || customer_at(seat->seated_unit) ||
      !holds_any(*seat, {133, 65, 1, 2}))
    return nullptr;
  return seat;
}

// A seat the waiter took on to pour water: its guest seated with no glass.
ItemDChair* seat_for_water(UnitServer& w) {
  ItemDChair* seat = seat_at(i32(w.f.job_items[0]));
  if (!seat || item_disabled(*seat) || seat->serving_unit != w.f.record_no) return nullptr;
  const Unit* guest = customer_at(seat->seated_unit);
  if (!guest || !(guest->f.flags & Unit::kSeated) || holds_any(*seat, {133, 1})) return nullptr;
  return seat;
}

// ---- the serve task ----

void serve_start(UnitServer& w) {
  // The capacity follows the present skill and must be set before state 50, where it limits how
  // many orders are collected.
  w.set_dish_capacity(
      capacity_of(w.get_skill(), staff_attrib.server_ddcp, staff_attrib.server_ddcf, staff_attrib.server_ddct));
  const Firm* firm = w.get_firm();
  // A storey above the firm's highest one drops the assignment, so the waiter serves all storeys
  // instead of failing the trip below.
  if (firm && w.assigned_storey > firm->get_floor_count()) w.assigned_storey = 0;
  w.f.order_stamp = game_clock.minute_of_day();
  if (w.assigned_storey != 0 && w.assigned_storey != floor_number(w.f.floor))
    start_go_floor(w, UnitServer::kTaskGoFloor, w.assigned_storey);
  else
    w.order_done(1);
}

void serve_decide(UnitServer& w) {
  ScratchGuard guard;
  w.collect_servable_orders();
  const DynArray& list = unit_array.scratch_1;
  const i32 n = list.size();
  // Food goes first when the load is due. If it is not due yet, the waiter may do a short job on
  // the same storey, and leaves the storey for one only when no food is waiting.
  const bool serve = load_is_due(list, w.dish_capacity(), UnitServer::delivery_delay);
  if (serve) {
    for (i32 i = 1; i <= n; ++i) {
      const i32 order = scratch_at(list, i);
      // The list holds orders found by the call above, which skips missing ones, so the lookup
      // needs no test of its own.
      w.add_dish(order, food_order_array[order]->ordered_at);
    }
    w.f.task.argument = UnitServer::kPhaseTrip;
    w.order_done(1);
    return;
  }
  const bool food_waiting = n > 0;
  const i32 own = floor_number(w.f.floor);
  auto storey_of = [](i32 item) { return floor_number(item_array[item]->floor_recno); };
  i32 clear = 0, water = 0;
  // Preference runs: clearing on this storey, water on this storey, clearing elsewhere. With a
  // dirty table on storey 2, a thirsty guest on storey 1 and the waiter on 1, the guest gets water
  // first.
  if (const i32 t = w.find_table_to_clear()) {
    if (storey_of(t) == own) {
      clear = t;
    } else if (const i32 g = w.find_guest_for_water(); g && storey_of(g) == own) {
      water = g;
    } else if (!food_waiting) {
      clear = t;
    }
  } else if (const i32 g = w.find_guest_for_water(); g && (storey_of(g) == own || !food_waiting)) {
    water = g;
  }
  if (clear) {
    // Claiming the seat before the trip keeps other waiters from choosing it, and seat_to_clear
    // later checks that the claim still holds.
    seat_at(clear)->serving_unit = w.f.record_no;
    w.f.job_items[0] = u32(clear);
    w.f.task.argument = UnitServer::kPhaseClear;
    w.order_done(1);
    return;
  }
  if (water && seat_at(water)->can_place_tableware(133)) {
    seat_at(water)->serving_unit = w.f.record_no;
    w.f.job_items[0] = u32(water);
    w.f.task.argument = UnitServer::kPhaseWater;
    w.order_done(1);
    return;
  }
  // With nothing to do, the state stays 50 and the decision is repeated. After more than 3 minutes
  // since state 49, or when asked to make way, the failure leads to the stroll and a fresh start.
  if ((w.f.flags & Unit::kMakeWay) || minutes_since(w.f.order_stamp) > 3) w.order_done(0);
}

void serve_fetch_storey(UnitServer& w) {
  // Stale dishes go first, so the first dish left decides the storey. A dish in a lift is taken
  // from the door on the guest's storey, any other from its kitchen.
  w.drop_dishes(true);
  ServerDish* d = w.get_dish(1, false);
  const FoodOrder* o = d ? d->get_order() : nullptr;
  i32 target = 0;
  if (o && held_by_lift(*o)) {
    target = seat_storey(*o);
  } else if (const Room* r = o ? dish_room(*o) : nullptr) {
    target = floor_number(r->floor_recno);
  }
  if (!target) {
    // serve_order_done raises the count before testing it against 2, so 3 makes it give up at once
    // instead of trying again for a target that does not exist.
    retry(w) = 3;
    w.order_done(0);
    return;
  }
  start_go_floor(w, UnitServer::kTaskGoFloor, target);
}

void serve_take_food(UnitServer& w) {
  w.f.task.argument = UnitServer::kPhaseTaking;
  w.drop_dishes(true);
  // Runs once per pick-up: took_food leaves the state at 52 until no dish is in state 1. Then the
  // waiter leaves with what is left, or fails if the list is empty.
  ServerDish* d = w.find_dish(1, false);
  if (!d) {
    w.f.task.argument = w.dish_count() ? UnitServer::kPhaseLeaveCounter : UnitServer::kPhaseNothing;
    w.order_done(w.dish_count() ? 1 : 0);
    return;
  }
  // Marks the dish this walk is for. took_food looks for state 2, and removes that dish if the
  // walk fails.
  d->state = 2;
  const FoodOrder& o = *d->get_order();
  if (held_by_lift(o)) {
    const FoodLift& lift = *food_lift_array[i32(o.food_lift)];
    const i32 storey = seat_storey(o);
    // The door must be on the guest's storey; without one the step fails and the dish is given up.
    for (i32 i = lift.item_count(); i >= 1; --i)
      if (const Item* door = lift.get_item(i); door && floor_number(door->floor_recno) == storey) {
        w.f.task.argument = UnitServer::kPhaseLift;
        walk_to_item(w, kOrderLiftOut, door->item_recno);
        return;
      }
    w.order_done(0);
    return;
  }
  const Room* room = dish_room(o);
  if (!room) {
    w.order_done(0);
    return;
  }
  ScratchGuard guard;
  DynArray& list = unit_array.scratch_1;
  for (i32 i = room->item_count(); i >= 1; --i) {
    const Item* it = room->get_item(i);
    // A plain counter must have no user at all, while at a prep counter just the place for taking
    // food has to be free.
    if (it && ((it->item_type == kCounterType && !it->is_in_use(-1)) ||
               (it->item_type == kPrepCounterType && !it->is_in_use(kTakeFoodSlot))))
      scratch_add(list, it->item_recno);
  }
  if (list.size() == 0) {
    w.order_done(0);
    return;
  }
  const i32 pick = scratch_at(list, misc.random_range(1, list.size()));
  const Item* counter = item_array[pick];
  w.f.job_items[0] = u32(pick);
  // The counter is reserved before the walk, and kPhaseCounter below tells took_food to release it
  // whether the walk succeeds or fails.
  w.use_item(pick, true, counter->item_type == kPrepCounterType ? kTakeFoodSlot : -1);
  w.f.task.argument = UnitServer::kPhaseCounter;
  walk_to_item(w, kOrderTakeFood, pick);
}

void serve_guest_storey(UnitServer& w) {
  w.drop_dishes(true);
  ServerDish* d = w.get_dish(1, false);
  const FoodOrder* o = d ? d->get_order() : nullptr;
  // The first dish can stand for the whole load, because collect_servable_orders accepts orders
  // for a single storey per trip.
  const i32 storey = o ? seat_storey(*o) : 0;
  if (!storey) {
    retry(w) = 3;
    w.order_done(0);
    return;
  }
  w.show_carried_dish(o);
  start_go_floor(w, UnitServer::kTaskGoFloor, storey);
}

void serve_at_seat(UnitServer& w) {
  w.drop_dishes(true);
  ServerDish* d = w.get_dish(1, false);
  // An empty list ends the trip as a success; served sees that the phase is not kPhaseServe and
  // goes back to 49.
  if (!d) {
    w.f.task.argument = UnitServer::kPhaseNoDish;
    w.order_done(1);
    return;
  }
  const FoodOrder* o = d->get_order();
  w.show_carried_dish(o);
  d->state = 4;
  w.f.task.argument = UnitServer::kPhaseServe;
  walk_to_item(w, kOrderServeFood, i32(o->dining_place));
}

void serve_seat_trip(UnitServer& w, bool clear) {
  const ItemDChair* seat = clear ? seat_to_clear(w) : seat_for_water(w);
  if (!seat) {
    if (clear) retry(w) = 3;
    w.order_done(0);
    return;
  }
  const i32 state = w.f.task.state;
  // States 55 and 57 change the storey, 56 and 58 walk to the seat itself.
  if (state == 55 || state == 57) {
    start_go_floor(w, UnitServer::kTaskGoFloor, floor_number(seat->floor_recno));
    return;
  }
  walk_to_item(w, clear ? kOrderCollectDish : kOrderPourWater, seat->item_recno);
}

void serve_begin(Unit& u) { begin_at(u, 49); }

void serve_process(Unit& u) {
  UnitServer& w = waiter_of(u);
  switch (u.f.task.state) {
    case 49:
      serve_start(w);
      break;
    case 50:
      serve_decide(w);
      break;
    case 51:
      serve_fetch_storey(w);
      break;
    case 52:
      serve_take_food(w);
      break;
    case 53:
      serve_guest_storey(w);
      break;
    case 54:
      serve_at_seat(w);
      break;
    case 55:
    case 56:
      serve_seat_trip(w, true);
      break;
    case 57:
    case 58:
      serve_seat_trip(w, false);
      break;
    case 59:
      walk_to_random_spot(w, kOpenFloor);
      break;
    default:
      break;
  }
}

// What happens when a walk to the counter or the lift ends.
void took_food(UnitServer& w, i16 success) {
  const i16 phase = w.f.task.argument;
  // The dish shown must be the one served first, so the list is sorted before its first dish is
  // put in the waiter's hands.
  if (success && phase == UnitServer::kPhaseLeaveCounter) {
    w.sort_dishes();
    ServerDish* first = w.get_dish(1, false);
    w.show_carried_dish(first ? first->get_order() : nullptr);
    set_state(w, 53);
    return;
  }
  if (!success && phase == UnitServer::kPhaseNothing) {
    w.drop_dishes(false);
    w.show_carried_dish(nullptr);
    set_state(w, 59);
    return;
  }
  if (phase == UnitServer::kPhaseCounter) release_counter(w);
  // The order is used below without a null test, which relies on stale dishes having been dropped
  // here.
  w.drop_dishes(true);
  ServerDish* d = w.find_dish(2, false);
  if (!success) {
    // A failed pick-up costs one dish. While others remain the state stays 52, and the next step
    // tries to fetch them.
    if (d) w.remove_dish(w.dishes.position(d));
    if (w.dish_count() == 0) {
      w.show_carried_dish(nullptr);
      set_state(w, 59);
    }
    return;
  }
  if (!d) return;
  FoodOrder& taken = *d->get_order();
  d->state = 3;
  taken.state = 3;
  // At a counter every assigned dish is taken at once, at a lift door
  // those of that lift.
  const u32 lift = held_by_lift(taken) ? taken.food_lift : 0;
  for (i32 i = 1; i <= w.dish_count(); ++i) {
    ServerDish* e = w.get_dish(i, false);
    if (!e || e->state != 1) continue;
    FoodOrder& o = *e->get_order();
    if (lift == 0 || (held_by_lift(o) && o.food_lift == lift)) e->state = 3, o.state = 3;
  }
}

// The guest's courses of the served kind (dish or beverage) are done.
void mark_courses_done(const FoodOrder& served) {
  // collect_servable_orders skips orders with unit_flag set, so serving one dish takes the guest's
  // other dish orders out of the queue too, but leaves the beverages.
  Unit* u = customer_at(served.customer);
  UnitCustomer* c = u ? u->as_customer() : nullptr;
  if (!c) return;
  for (i32 i = c->course_count(); i >= 1; --i)
    if (FoodOrder* o = food_order_array[c->course(i).food_order]; o && o->has_dish() == served.has_dish())
      o->unit_flag = 1;
}

void served(UnitServer& w, i16 success) {
  w.drop_dishes(true);
  ServerDish* d = w.find_dish(4, false);
  if (success) {
    // No dish was left to carry, so the round is over.
    if (w.f.task.argument != UnitServer::kPhaseServe) {
      w.show_carried_dish(nullptr);
      set_state(w, 49);
      return;
    }
    if (d) {
      FoodOrder& o = *d->get_order();
      o.state = 4;
      // The dish record must not be used after this; o refers to the order itself and stays
      // usable. The state remains 54, so the next dish follows.
      w.remove_dish(w.dishes.position(d));
      if (Unit* guest = customer_at(o.customer)) {
        form_service_opinion(w, guest);
        mark_courses_done(o);
      }
    }
    w.show_carried_dish(nullptr);
    return;
  }
  if (!d) return;
  // The first and second failures put the dish back to carried and try again; the third drops it
  // and goes on with the next one.
  if (++retry(w) < 3) {
    d->state = 3;
    return;
  }
  retry(w) = 0;
  w.remove_dish(w.dishes.position(d));
  if (w.dish_count() == 0) {
    w.show_carried_dish(nullptr);
    set_state(w, 59);
  }
}

void serve_order_done(Unit& u, i16 success) {
  UnitServer& w = waiter_of(u);
  if (success) retry(w) = 0;
  const i32 state = u.f.task.state;
  switch (state) {
    case 49:
      set_state(w, success ? 50 : 59);
      return;
    case 50:
      if (!success) {
        set_state(w, 59);
      } else if (w.f.task.argument == UnitServer::kPhaseTrip) {
        set_state(w, 51);
      } else if (w.f.task.argument == UnitServer::kPhaseClear) {
        set_state(w, 55);
      } else if (w.f.task.argument == UnitServer::kPhaseWater) {
        set_state(w, 57);
      }
      return;
    case 51:
    case 53:
      // Two failed storey trips are repeated and the third gives up: the count reads 1, 2, then 3,
      // which is above 2. Giving up drops the whole load.
      if (success) {
        set_state(w, state + 1);
      } else if (++retry(w) > 2) {
        if (state == 53) w.show_carried_dish(nullptr);
        w.drop_dishes(false);
        retry(w) = 0;
        set_state(w, 59);
      }
      return;
    case 52:
      took_food(w, success);
      return;
    case 54:
      served(w, success);
      return;
    case 55:
    case 56:
    case 57:
    case 58:
      if (success && (state == 55 || state == 57)) {
        set_state(w, state + 1);
        return;
      }
      // Only poured water earns an opinion, since a table being cleared has no guest. This must
      // come before release_seat, which clears the seat number.
      if (const ItemDChair* seat = success && state == 58 ? seat_at(i32(w.f.job_items[0])) : nullptr)
        form_service_opinion(w, customer_at(seat->seated_unit));
      release_seat(w);
      set_state(w, success ? 49 : 59);
      return;
    case 59:
      set_state(w, 49);
      return;
    default:
      w.finish_task(u8(success ? 1 : 0));
  }
}

// Only an aborted serve task gets here.
void serve_end(Unit& u) {
  UnitServer& w = waiter_of(u);
  w.drop_dishes(false);
  // The use is ended only if the waiter is among the item's users, as is the case with a reserved
  // counter.
  if (Item* it = item_array[i32(w.f.job_items[0])]; it && it->find_user(w.f.record_no) >= 0)
    w.use_item(it->item_recno, false, 0);
  w.f.job_items[0] = 0;
  w.release_carried_items(10, true);
}

void go_floor_begin(Unit& u) { begin_at(u, 60); }
void go_floor_step(Unit& u) { go_floor_process(u, 60); }
void go_floor_done(Unit& u, i16 success) { go_floor_order_done(u, 60, success); }

constexpr UnitTaskHandlers kServerRows[] = {
    {serve_begin, serve_process, serve_order_done, serve_end},
    {go_floor_begin, go_floor_step, go_floor_done, nullptr},
};
constexpr UnitTaskTable kServerTable{i32(UnitServer::kTaskServe), kServerRows};

// The rows' two hooks the game never runs.
struct ServerHooks {
  void (*fifth)(Unit&);
  void (*sixth)(Unit&);
};
void serve_hook_firm(Unit& u) { (void)u.get_firm(); }
void serve_hook_clear(Unit& u) { u.clear_task_only(); }
void no_hook(Unit&) {}
constexpr ServerHooks kServerHooks[] = {{serve_hook_firm, serve_hook_clear}, {no_hook, no_hook}};

const ServerHooks* hooks_of(const Unit& u) {
  // The signed 64-bit difference makes a task number below kTaskServe negative instead of wrapping
  // round, so an idle waiter with task 0 gets no hooks.
  const i64 i = i64(u.f.task.task) - i64(UnitServer::kTaskServe);
  return i >= 0 && i < i64(std::size(kServerHooks)) ? &kServerHooks[i] : nullptr;
}

}  // namespace

// Names the field of an order that holds the number of its waiter, the same one
// collect_servable_orders compares with record_no.
UnitServer::UnitServer() : DishStaff(&FoodOrder::waiter) {}

void UnitServer::reset_constants() { server_constants = {}; }

float UnitServer::delivery_delay() {
  // Read once and kept; a later change of the table value has no effect until reset_constants.
  if (!server_constants.loaded) {
    server_constants.delivery_delay = float(gameplay_real(game_play_res.value("USERVER", "DelivDel")));
    server_constants.loaded = true;
  }
  return server_constants.delivery_delay;
}

void UnitServer::choose_task() {
  if (!f.task.task) set_task(kTaskServe, 0);
}

void UnitServer::task_begin() { run_task_begin(kServerTable); }

void UnitServer::task_end() {
  run_task_end(kServerTable);
  f.task.task = 0;
}

void UnitServer::task_process() { process_step(*this, kServerTable); }

void UnitServer::order_done(i16 success) { order_done_step(*this, kServerTable, success); }

void UnitServer::class_hook_a() {
  if (const ServerHooks* h = hooks_of(*this)) h->fifth(*this);
}

void UnitServer::class_hook_b() {
  // Sets the number and the start time directly, where choose_task goes through set_task; a
  // running task is left alone.
  if (f.task.task) return;
  f.task.task = kTaskServe;
  f.task.start = sys.game_ms;
}

void UnitServer::class_hook_c() {
  if (const ServerHooks* h = hooks_of(*this)) h->sixth(*this);
}

// ---- table operations ----

void UnitServer::serve_dish(i32 order) {
  show_carried_dish(nullptr);
  put_dish_on_table(order);
}

void UnitServer::serve_beverage(i32 order) {
  show_carried_dish(nullptr);
  put_beverage_on_table(order);
}

namespace {

Firm* firm_of_seat(const Item& seat) {
  const Floor* fl = floor_array[seat.floor_recno];
  return fl ? fl->get_firm() : nullptr;
}

}  // namespace

void UnitServer::put_dish_on_table(i32 order) {
  const FoodOrder* o = food_order_array[order];
  ItemDChair* seat = o ? seat_at(i32(o->dining_place)) : nullptr;
  if (!seat) return;
  // The detached pieces are counted as dirty dishes, and a pending dish adds one more: one piece
  // detached with a dish pending gives 2. The count goes to the firm that owns the seat's floor.
  i32 taken = seat->detach_item(131, false) + seat->detach_item(ItemDChair::kDish, false);
  if (seat->pending_dish) {
    seat->pending_dish = 0;
    ++taken;
  }
  if (Firm* firm = firm_of_seat(*seat)) add_dirty_dishes(*firm, taken);
  if (const i32 kind = order_item_kind(*o)) seat->attach_item(i16(kind), false, false);
}

void UnitServer::put_beverage_on_table(i32 order) {
  const FoodOrder* o = food_order_array[order];
  ItemDChair* seat = o ? seat_at(i32(o->dining_place)) : nullptr;
  if (!seat) return;
  // Recorded before the range check, so even an order with an unusable beverage number other than
  // 0 stops find_seat from sending water.
  seat->beverage = o->beverage_id;
  const i32 taken = seat->detach_item(ItemDChair::kPlate, false) + seat->detach_item(ItemDChair::kFork, false);
  if (Firm* firm = firm_of_seat(*seat)) add_dirty_dishes(*firm, taken);
  if (o->beverage_id < 1 || o->beverage_id > beverage_res.count()) return;
  const BeverageInfo& b = beverage_res[o->beverage_id];
  // A bottle comes with its glass.
  const bool bottle = b.serving == BeverageInfo::kBottle;
  if (!bottle && b.serving != BeverageInfo::kNormal && b.serving != BeverageInfo::kCup) return;
  // A bottle attaches item 2 and then item 0; the other kinds attach item 0 and leave the loop
  // after the first pass.
  for (i32 s : {bottle ? 2 : 0, 0}) {
    if (const i16 item = b.get_item(s)) seat->attach_item(item, false, false);
    if (!bottle) break;
  }
}

void UnitServer::clear_table(i32 seat_recno) {
  ItemDChair* seat = seat_at(seat_recno);
  if (!seat) return;
  const i32 taken = seat->detach_all_tableware(false);
  if (Firm* firm = get_firm()) add_dirty_dishes(*firm, taken);
}

// ---- decisions ----

void UnitServer::collect_servable_orders() {
  DynArray& list = unit_array.scratch_1;
  const Firm* firm = get_firm();
  if (!firm) return;
  // The porter counts only in a firm with a food lift; without one the waiters carry dishes
  // between storeys themselves.
  bool porter = false;
  if (firm->food_lift_count() >= 1)
    for (i32 i = firm->unit_count(); i >= 1 && !porter; --i)
      if (const Unit* u = live_unit(firm->get_unit(i))) porter = u->f.unit_type == kUnitPorter;
  const FoodOrder* first = nullptr;
  // Stops at the dish capacity, so orders earlier in the firm's list are preferred.
  for (i32 i = 1; i <= firm->get_food_order_count() && list.size() < dish_capacity(); ++i) {
    const FoodOrder* o = food_order_array[firm->get_food_order(i)];
    if (!o || o->unit_flag || (o->state != 2 && o->state != 3) || o->sequence > 1) continue;
    // An order already assigned to this waiter is still accepted; one held by a porter or another
    // waiter is not.
    if (o->porter || (o->waiter && o->waiter != f.record_no)) continue;
    if (o->validate() != FoodOrder::kValid) continue;
    const bool lifted = held_by_lift(*o);
    const Room* room = dish_room(*o);
    // Dishes for another storey than the kitchen's are the porter's.
    if (porter && !lifted && (!room || floor_number(room->floor_recno) != seat_storey(*o))) continue;
    // The first accepted order fixes the trip: later ones must come from the same kitchen, or
    // likewise from a lift, and go to the same storey. With a first order from kitchen 1 to storey
    // 2, one from kitchen 1 to storey 3 is passed over.
    if (first) {
      const bool same_source = held_by_lift(*first) ? lifted : !lifted && first->kitchen == o->kitchen;
      if (!same_source || seat_storey(*first) != seat_storey(*o)) continue;
    }
    // A waiter bound to a storey takes food only for guests there, cooked there or brought by
    // lift.
    if (assigned_storey != 0) {
      if (!lifted && (!room || floor_number(room->floor_recno) != assigned_storey)) continue;
      if (seat_storey(*o) != assigned_storey) continue;
    }
    scratch_add(list, o->record);
    if (!first) first = o;
  }
}

void UnitServer::sort_dishes() {
  const i32 n = dish_count();
  if (n < 2) return;
  ServerDish* r = dishes.records();
  // The dish matching an item in hand goes to the front, searching from the end of the list. With
  // nothing in hand the last dish is swapped forward: A, B, C becomes C, B, A before the rest is
  // sorted.
  if (const i32 held = carried_item_count_2(); held > 0) {
    for (i32 i = n; i >= 1; --i) {
      const FoodOrder* o = r[i - 1].get_order();
      const i32 kind = o ? order_item_kind(*o) : 0;
      bool in_hand = false;
      for (i32 k = 0; k < held && !in_hand; ++k)
        if (const Item* it = item_array[i32(props[1][k].item)]) in_hand = it->item_id == kind;
      if (!in_hand) continue;
      if (i > 1) std::swap(r[i - 1], r[0]);
      break;
    }
  } else {
    std::swap(r[n - 1], r[0]);
  }
  if (n <= 2) return;
  auto key = [](const ServerDish& d) {
    const FoodOrder* o = ServerDish(d).get_order();
    Item* seat = o ? item_array[i32(o->dining_place)] : nullptr;
    return std::pair<i32, i32>(seat ? seat->get_set_head_key() : 0, seat ? seat->item_recno : 0);
  };
  // Sorting starts at the second record so the dish in front stays there. The others are grouped
  // by table and then by seat, which keeps one table's guests together.
  std::stable_sort(r + 1, r + n, [&](const ServerDish& a, const ServerDish& b) { return key(a) < key(b); });
}

i32 UnitServer::find_table_to_clear() { return find_seat(true); }

i32 UnitServer::find_guest_for_water() { return find_seat(false); }

i32 UnitServer::find_seat(bool clear) {
  const Firm* firm = get_firm();
  if (!firm) return 0;
  i32 best = 0, best_score = INT_MIN;
  for (i32 s = firm->get_floor_count(); s >= 1; --s) {
    if (assigned_storey != 0 && s != assigned_storey) continue;
    const Floor* fl = firm->get_floor(s);
    for (i32 i = fl ? fl->item_count() : 0; i >= 1; --i) {
      Item* it = fl->get_item2(i);
      const ItemDChair* seat = it ? it->as_dining_chair() : nullptr;
      // A claim counts only while its waiter is live, so a seat is not blocked by one who is gone.
      if (!seat || item_disabled(*seat) || live_unit(seat->serving_unit)) continue;
      const Unit* guest = customer_at(seat->seated_unit);
      const bool wanted =
          clear ? !guest && holds_any(*seat, {65, 1, 2, 133})
                : seat->beverage == 0 && guest && (guest->f.flags & Unit::kSeated) && !holds_any(*seat, {133, 1});
      if (!wanted) continue;
      // Equal scores keep the seat found first, and the search runs from the top storey down.
      if (const i32 score = place_score(*this, *seat); score > best_score) best = seat->item_recno, best_score = score;
    }
  }
  return best;
}

// ---- saved part ----

void UnitServer::write_parts(ByteWriter& w) const {
  UnitStaff::write_parts(w);
  ServerFields out;
  out.dishes = dishes.exists() ? 1 : 0;
  out.dish_count = dishes.count();
  out.dish_capacity = dishes.capacity();
  out.assigned_storey = assigned_storey;
  out.write(w);
  // The records follow the fixed block, whose count read_parts needs in order to read them.
  dishes.write_records(w);
}

bool UnitServer::read_parts(ByteReader& r) {
  ServerFields in;
  std::vector<ServerDish> records;
  // The reads must run in the order of writing. Records go into a local list first, so a failure
  // leaves the dishes and the assigned storey as they were, although the staff block has been read
  // by then.
  if (!UnitStaff::read_parts(r) || !in.read(r) ||
      !staff_task::DishList::read_records(r, in.dishes, in.dish_count, in.dish_capacity, records))
    return false;
  dishes.assign(in.dish_capacity, records);
  assigned_storey = in.assigned_storey;
  return true;
}

void register_server_class() {
  register_unit_class(kUnitServer, [] { return static_cast<Unit*>(new UnitServer); });
}
