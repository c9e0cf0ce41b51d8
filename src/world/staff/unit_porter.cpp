/*
 * Runs the porter's two jobs: bringing food from the kitchen counters to a food lift for guests on
 * another storey, and washing the firm's dirty tableware. The main task decides between them,
 * pushes the chosen job on top of itself and ends when the job returns. Inside a job the process
 * handler writes a phase into the task's argument before it starts an order or reports a failure,
 * and the order-done handler reads that phase to pick the next state. Places to work at are
 * gathered in the shared scratch lists and drawn with scratch_pick, which holds on to the place
 * used last while it is still a candidate.
 */
#include "world/staff/unit_porter.h"

#include <algorithm>

#include "app/sys.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "game/tables/staff_attrib.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/food_lift.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"
#include "world/food/food_order.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_orders_service.h"

// Packed byte offsets: the three preferred items of 4 bytes stand at 10, 14 and 18, the one-byte
// mode at 22 and its time unaligned at 23. The first three entries are filled from the live dish
// list only when saving.
#define KV_PORTER_FIELDS_LAYOUT(F, Z) \
  F(0, dishes)                        \
  F(4, dish_count)                    \
  F(6, dish_capacity)                 \
  F(8, washing_count)                 \
  F(10, preferred_washer)             \
  F(14, preferred_pickup)             \
  F(18, preferred_lift_item)          \
  F(22, work_mode)                    \
  F(23, work_mode_time)
KV_RECORD_DEFINE(PorterFields, PorterFields::kSize, KV_PORTER_FIELDS_LAYOUT)

using namespace staff_task;

namespace {

// The delay is read from the table on first use and kept until reset_constants clears the struct.
struct PorterConstants {
  bool loaded = false;
  float delivery_delay = 0;
};
PorterConstants porter_constants;

// The table's handlers take any unit, but the result is used without a check, so they may run for
// porters only.
UnitPorter& porter_of(Unit& u) { return *u.as_porter(); }

// Another unit holds one of the item's places.
bool used_by_other(const Item& it, i32 unit) {
  // The porter's own hold does not count, so it can find again the washer it already uses. An item
  // being removed counts as taken even with nobody at it.
  for (i32 i = 0; i < it.user_count; ++i)
    if (it.user_slots[i] && it.user_slots[i] != unit) return true;
  return it.is_removing();
}

// A prep counter is asked for its take-food slot alone, so it stays free for the porter while its
// other places are in use. fetch_food claims the same slot.
bool free_counter(const Item& it) {
  return (it.item_type == kCounterType && !it.is_in_use(-1)) ||
         (it.item_type == kPrepCounterType && !it.is_in_use(kTakeFoodSlot));
}

void porter_walk(Unit& u, i32 order, i32 item, i16 extra) {
  const Item* it = item_array[item];
  // The item may have gone since it was chosen. That is reported as a failed order, so the phase
  // must be set before this is called.
  if (!it) {
    u.order_done(0);
    return;
  }
  u.go_to(UnitDestination::set(order, u32(item), it->x1, it->y1, extra));
}

void release_job_item(UnitPorter& p) {
  if (item_array[i32(p.f.job_items[0])]) p.use_item(i32(p.f.job_items[0]), false, 0);
  p.f.job_items[0] = 0;
}

// Stays with the preferred item as long as it is among the candidates; otherwise the preference is
// forgotten and one is drawn at random. The list must not be empty, since the draw runs from 1 to
// its size.
i32 scratch_pick(const DynArray& list, u32& preferred) {
  for (i32 i = 1; i <= list.size(); ++i)
    if (preferred && scratch_at(list, i) == i32(preferred)) return i32(preferred);
  preferred = 0;
  return scratch_at(list, misc.random_range(1, list.size()));
}

// ---- main task ----

void main_decide(UnitPorter& p) {
  // Held for the whole function, because the list is the shared scratch_1 and is read again at the
  // end when the dishes are added.
  ScratchGuard guard;
  // Set before the deliveries are collected, which stop at this number.
  p.set_dish_capacity(
      capacity_of(p.get_skill(), staff_attrib.porter_ddcp, staff_attrib.porter_ddcf, staff_attrib.porter_ddct));
  p.collect_deliveries();
  const DynArray& list = unit_array.scratch_1;
  const i32 n = list.size();
  bool deliver = load_is_due(list, p.dish_capacity(), UnitPorter::delivery_delay);
  const Firm* firm = p.get_firm();
  bool wash = firm && firm->dirty_tableware > 0;
  // A fixed work mode rules out the other job even when it is due, so the porter may idle beside
  // waiting work.
  if (p.p.work_mode == UnitPorter::kWashOnly) deliver = false;
  if (p.p.work_mode == UnitPorter::kDeliverOnly) wash = false;
  // With both jobs due a coin decides; with one due no random number is drawn.
  if (deliver && wash) deliver = misc.random(2) != 0;
  p.f.task.state = deliver ? 63 : wash ? 64 : 65;
  // Orders are put on the porter's list only once delivering has won, so a choice for washing does
  // not tie them up. Each order was found in the array just before, while the list was collected.
  if (deliver)
    for (i32 i = 1; i <= n; ++i) {
      const i32 order = scratch_at(list, i);
      p.add_dish(order, food_order_array[order]->ordered_at);
    }
}

void main_begin(Unit& u) { begin_at(u, 62); }

void make_way(UnitPorter& p);

void main_process(Unit& u) {
  switch (u.f.task.state) {
    case 62:
      u.order_done(1);
      break;
    case 65:
      // Idle where its last job ended, it may stand on a chef's place at a
      // tool: asked to make way, it steps aside as its other tasks do.
      if (u.f.flags & Unit::kMakeWay) {
        make_way(porter_of(u));
        break;
      }
      u.order_done(1);
      break;
    case 63:
      // The main task stays underneath in state 63 or 64 while the job runs; what the job reports
      // then takes it to 65.
      u.push_task(0);
      u.set_task(UnitPorter::kTaskDeliver, 0);
      break;
    case 64:
      u.push_task(0);
      u.set_task(UnitPorter::kTaskWash, 0);
      break;
    default:
      break;
  }
}

// Success in 62 leads to the decision. A job's end, good or bad, leads to the idle state 65, and
// only the report from there finishes the task.
void main_order_done(Unit& u, i16 success) {
  const i32 state = u.f.task.state;
  if (state == 65) {
    u.finish_task(u8(success ? 1 : 0));
  } else if (state == 62 && success) {
    main_decide(porter_of(u));
  } else if (state >= 62 && state <= 64) {
    u.f.task.state = 65;
  } else {
    u.finish_task(u8(success ? 1 : 0));
  }
}

// ---- wash-dish task ----

// A free spot of the porter's work room on its storey, else outside rooms.
void make_way(UnitPorter& p) {
  // The work room counts only when it lies on the porter's present storey, so stepping aside never
  // sends the porter to another one.
  const i32 work = p.choose_work_room();
  const Room* room = work ? room_array[work] : nullptr;
  walk_to_random_spot(p, room && room->floor_recno == p.f.floor ? work : 0);
}

// Looks for a washer and claims it together with the dishes. Each way out sets its own phase
// first, since wash_order_done tells from it whether dishes were taken.
void wash_start(UnitPorter& p) {
  ScratchGuard guard;
  Firm* firm = p.get_firm();
  const i32 item = p.choose_washer();
  if (!firm || firm->dirty_tableware <= 0) {
    p.f.task.argument = UnitPorter::kWashNoDishes;
    p.order_done(0);
    return;
  }
  const Item* washer = item ? item_array[item] : nullptr;
  if (!washer) {
    p.f.task.argument = UnitPorter::kWashNone;
    p.order_done(0);
    return;
  }
  if (washer->floor_recno != p.f.floor) {
    // Nothing has been claimed yet. After the change of storey the state is still 67, so the
    // washer is chosen anew there.
    p.f.task.argument = UnitPorter::kWashOtherStorey;
    start_go_floor(p, UnitPorter::kTaskGoFloor, floor_number(washer->floor_recno));
    return;
  }
  p.f.job_items[0] = u32(item);
  p.p.preferred_washer = u32(item);
  p.use_item(item, true, -1);
  const i16 loops = p.wash_loops(washer->item_type);
  // No more than the washer holds and no more than are dirty: with 5 a wash and 12 dirty the
  // porter takes 5 and leaves 7; with 3 dirty it takes all 3.
  const i16 count = std::min<i16>(p.dishes_per_wash(washer->item_type), firm->dirty_tableware);
  p.p.washing_count = std::max<i16>(count, 0);
  // The dishes leave the firm's count when the walk starts, so another porter does not plan for
  // them. washing_count remembers them in case they must go back.
  add_dirty_dishes(*firm, -p.p.washing_count);
  // Set before the walk, which can fail at once; only this phase makes wash_order_done return the
  // dishes.
  p.f.task.argument = UnitPorter::kWashWalk;
  porter_walk(p, washer->item_type == kDishwasherType ? kOrderDishwasher : kOrderWashDish, item, loops);
}

// Clearing the count makes a repeated call add nothing, so a failed walk followed by wash_end
// returns the dishes once.
void give_back_washing(UnitPorter& p) {
  if (Firm* firm = p.get_firm()) add_dirty_dishes(*firm, p.p.washing_count);
  p.p.washing_count = 0;
}

void wash_begin(Unit& u) { begin_at(u, 66); }

void wash_process(Unit& u) {
  UnitPorter& p = porter_of(u);
  switch (u.f.task.state) {
    case 66: {
      const Firm* firm = p.get_firm();
      // Without dirty tableware the job fails here, before a washer is looked for.
      p.order_done(firm && firm->dirty_tableware > 0 ? 1 : 0);
      break;
    }
    case 67:
      wash_start(p);
      break;
    case 68:
      make_way(p);
      break;
    case 69:
      release_job_item(p);
      p.order_done(1);
      break;
    default:
      break;
  }
}

// Picks the next washing state: 66 checks for work, 67 washes, 68 steps aside and 69 lets the
// washer go. The phase is what separates the reasons for a failure in 67.
void wash_order_done(Unit& u, i16 success) {
  UnitPorter& p = porter_of(u);
  const i16 phase = p.f.task.argument;
  const bool make_way_asked = (p.f.flags & Unit::kMakeWay) != 0;
  switch (u.f.task.state) {
    case 66:
      // With nothing to wash the porter steps aside only when asked to; otherwise it goes straight
      // to the release.
      p.f.task.state = success ? 67 : make_way_asked ? 68 : 69;
      break;
    case 67:
      if (success) {
        // After a storey change the search runs again.
        if (phase != UnitPorter::kWashOtherStorey) p.f.task.state = 69;
      } else if (phase == UnitPorter::kWashNoDishes) {
        p.f.task.state = make_way_asked ? 68 : 69;
      } else {
        // The washer is forgotten, so the next search is not drawn back to one that was missing or
        // out of reach. The dishes go back only when the walk had begun, as they are not taken
        // before.
        p.p.preferred_washer = 0;
        if (phase == UnitPorter::kWashWalk) give_back_washing(p);
        p.f.task.state = 68;
      }
      break;
    case 68:
      p.f.task.state = 69;
      break;
    default:
      p.finish_task(u8(success ? 1 : 0));
  }
}

// Only an aborted wash gets here: the dishes taken go back.
void wash_end(Unit& u) {
  UnitPorter& p = porter_of(u);
  release_job_item(p);
  p.release_carried_items(10, true);
  give_back_washing(p);
}

// ---- deliver-food task ----

void fetch_food(UnitPorter& p) {
  // Set first, so a failure for want of a dish reads differently from one met on the way.
  p.f.task.argument = UnitPorter::kFetchStart;
  p.drop_dishes(true);
  PorterDish* d = p.find_dish(1, false);
  if (!d) {
    p.order_done(0);
    return;
  }
  // Marks the dish that leads the trip: its order's kitchen decides the storey. Dishes still in
  // state 1 join it at the counter.
  d->state = 2;
  const FoodOrder& o = *d->get_order();
  const Room* r = o.kitchen ? room_array[o.kitchen] : nullptr;
  if (r && r->floor_recno != p.f.floor && r->kind == UnitStaff::kRoomKitchen) {
    p.f.task.argument = UnitPorter::kFetchOtherStorey;
    // No counter is claimed before the change of storey; deliver_order_done leaves the state at
    // 71, and the fetching runs again there.
    start_go_floor(p, UnitPorter::kTaskGoFloor, floor_number(r->floor_recno));
    return;
  }
  const Floor* fl = p.get_floor();
  ScratchGuard guard;
  DynArray& here = unit_array.scratch_1;
  DynArray& elsewhere = unit_array.scratch_2;
  bool lift = false;
  // Goes through the kitchens and prep rooms of this storey, noting free counters and whether a
  // lift stands in one of them. A counter is of no use without a lift, so both are needed below.
  for (i32 i = fl ? fl->room_count() : 0; i >= 1; --i) {
    const Room* room = room_array[fl->get_room(i)];
    if (!room || (room->kind != UnitStaff::kRoomKitchen && room->kind != UnitStaff::kRoomPrep)) continue;
    for (i32 k = room->item_count(); k >= 1; --k) {
      const Item* it = room->get_item(k);
      if (!it) continue;
      if (it->item_class == kLiftClass) lift = true;
      if (free_counter(*it)) scratch_add(room->room_recno == p.f.room ? here : elsewhere, it->item_recno);
    }
  }
  // Counters in the porter's own room come first; the others are considered only when it has none.
  const DynArray& list = here.size() ? here : elsewhere;
  if (!lift || list.size() == 0) {
    p.f.task.argument = UnitPorter::kFetchNoPlace;
    p.order_done(0);
    return;
  }
  const i32 item = scratch_pick(list, p.p.preferred_pickup);
  p.f.job_items[0] = u32(item);
  // Claims the slot that free_counter tested, so a second porter does not choose the same one.
  p.use_item(item, true, item_array[item]->item_type == kPrepCounterType ? kTakeFoodSlot : -1);
  p.p.preferred_pickup = u32(item);
  p.f.task.argument = UnitPorter::kFetchWalk;
  porter_walk(p, kOrderTakeFood, item, 0);
}

// Heads for a door of a lift that can take a fetched dish, one in state 3. That dish is set to 4,
// by which put_into_lift knows it and loads it first.
void go_to_lift(UnitPorter& p) {
  p.drop_dishes(true);
  PorterDish* d = p.find_dish(3, false);
  const i32 door = d ? p.choose_lift_door(*d->get_order()) : 0;
  if (!door) {
    p.f.task.argument = UnitPorter::kLiftNone;
    p.order_done(0);
    return;
  }
  d->state = 4;
  p.p.preferred_lift_item = u32(door);
  p.f.task.argument = UnitPorter::kLiftWalk;
  porter_walk(p, kOrderLiftIn, door, 0);
}

// Serves both as the work of state 74 and as the table's end handler, so a finished delivery and
// one broken off clear the counter, the dish list and the carried items alike.
void deliver_end(Unit& u) {
  UnitPorter& p = porter_of(u);
  release_job_item(p);
  p.drop_dishes(false);
  p.release_carried_items(10, true);
}

// The dishes go into the lift as far as it has room; the rest stay.
void put_into_lift(UnitPorter& p) {
  p.drop_dishes(true);
  const Item* door = item_array[i32(p.p.preferred_lift_item)];
  const ItemFoodLift* part = door ? const_cast<Item*>(door)->as_food_lift() : nullptr;
  const FoodLift* lift = part ? food_lift_array[part->food_lift] : nullptr;
  // With the door or its lift gone nothing is loaded; the dishes stay on the list until
  // deliver_end drops them.
  if (!lift) return;
  // The dish the lift was chosen for goes in without a look at the room left; choose_lift_door has
  // already seen to that for a new lift.
  if (PorterDish* d = p.find_dish(4, false)) {
    d->get_order()->food_lift = lift->recno;
    p.remove_dish(p.dishes.position(d));
  }
  // Counted after the chosen dish has been given its lift. With a maximum of 6 and 4 waiting, two
  // more dishes may follow.
  i32 room = i32(food_lift_max_order) - lift->count_waiting_orders();
  // Runs from the end, because removing a dish would shift the positions of those after it. Dishes
  // not yet fetched are passed over.
  for (i32 i = p.dish_count(); i >= 1 && room > 0; --i) {
    PorterDish* e = p.get_dish(i, false);
    if (!e || e->state != 3) continue;
    e->get_order()->food_lift = lift->recno;
    p.remove_dish(i);
    --room;
  }
}

void deliver_begin(Unit& u) { begin_at(u, 70); }

void deliver_process(Unit& u) {
  UnitPorter& p = porter_of(u);
  switch (u.f.task.state) {
    case 70:
      p.order_done(1);
      break;
    case 71:
      fetch_food(p);
      break;
    case 72:
      go_to_lift(p);
      break;
    case 73:
      make_way(p);
      break;
    case 74:
      deliver_end(p);
      p.order_done(1);
      break;
    default:
      break;
  }
}

// Picks the next delivery state: 71 fetches, 72 walks to the lift, 73 steps aside and 74 clears
// up. Any success also sets the retry count back to 0.
void deliver_order_done(Unit& u, i16 success) {
  UnitPorter& p = porter_of(u);
  const i16 phase = p.f.task.argument;
  if (success) retry(p) = 0;
  switch (u.f.task.state) {
    case 70:
      if (success) p.f.task.state = 71;
      break;
    case 71:
      if (success) {
        // Only the storey has been reached, not the counter, so the state stays at 71 and the
        // fetching starts over.
        if (phase == UnitPorter::kFetchOtherStorey) break;
        release_job_item(p);
        p.drop_dishes(true);
        // At the counter every assigned dish is taken at once.
        if (PorterDish* d = p.find_dish(2, false)) d->state = 3, d->get_order()->state = 3;
        for (i32 i = 1; i <= p.dish_count(); ++i)
          if (PorterDish* e = p.get_dish(i, false); e && e->state == 1) e->state = 3, e->get_order()->state = 3;
        p.f.task.state = 72;
      } else if (phase == UnitPorter::kFetchStart) {
        // There was no dish to fetch, so the porter steps aside only when asked to.
        p.f.task.state = (p.f.flags & Unit::kMakeWay) ? 73 : 74;
      } else {
        // A failed walk or change of storey drops the preferred counter; when there was merely no
        // free counter or no lift, it is kept.
        if (phase == UnitPorter::kFetchOtherStorey || phase == UnitPorter::kFetchWalk) p.p.preferred_pickup = 0;
        p.f.task.state = 73;
      }
      break;
    case 72:
      if (success) {
        put_into_lift(p);
        p.f.task.state = 74;
      } else if (phase == UnitPorter::kLiftNone) {
        p.f.task.state = 73;
      } else if (++retry(p) >= 3) {
        // The first two failures leave the state at 72, and the walk to the lift is tried again.
        // The third gives up on this door and steps aside.
        p.p.preferred_lift_item = 0;
        retry(p) = 0;
        p.f.task.state = 73;
      }
      break;
    case 73:
      p.f.task.state = 74;
      break;
    default:
      p.finish_task(u8(success ? 1 : 0));
  }
}

// The shared storey change counts its states from the number it is given, so all three handlers
// must pass the same 75.
void porter_go_floor_begin(Unit& u) { begin_at(u, 75); }
void porter_go_floor_step(Unit& u) { go_floor_process(u, 75); }
void porter_go_floor_done(Unit& u, i16 success) { go_floor_order_done(u, 75, success); }

// Rows in the order of the porter's task numbers. The main and storey tasks claim no items or
// dishes of their own and have no end handler.
constexpr UnitTaskHandlers kPorterRows[] = {
    {main_begin, main_process, main_order_done, nullptr},
    {wash_begin, wash_process, wash_order_done, wash_end},
    {deliver_begin, deliver_process, deliver_order_done, deliver_end},
    {porter_go_floor_begin, porter_go_floor_step, porter_go_floor_done, nullptr},
};
constexpr UnitTaskTable kPorterTable{i32(UnitPorter::kTaskMain), kPorterRows};

}  // namespace

// Tells the shared dish handling which field of an order names its carrier; collect_deliveries
// reads the same field to leave other porters' orders alone.
UnitPorter::UnitPorter() : DishStaff(&FoodOrder::porter) {}

void UnitPorter::init_class(u32 staff_id, u32, u32) {
  if (staff_id) UnitStaff::init_class(staff_id, 0, 0);
}

void UnitPorter::reset_constants() { porter_constants = {}; }

float UnitPorter::delivery_delay() {
  if (!porter_constants.loaded) {
    porter_constants.delivery_delay = float(gameplay_real(game_play_res.value("UPORTER", "DelivDel")));
    porter_constants.loaded = true;
  }
  return porter_constants.delivery_delay;
}

void UnitPorter::choose_task() {
  // Task 0 means none, so a running job is not disturbed. task_end sets it back to 0, which lets
  // the main task start afresh.
  if (!f.task.task) set_task(kTaskMain, 0);
}

void UnitPorter::task_begin() { run_task_begin(kPorterTable); }

void UnitPorter::task_end() {
  run_task_end(kPorterTable);
  f.task.task = 0;
}

void UnitPorter::task_process() { process_step(*this, kPorterTable); }

void UnitPorter::order_done(i16 success) { order_done_step(*this, kPorterTable, success); }

void UnitPorter::set_work_mode(u8 mode) {
  // Setting the same mode again keeps the time of the last real change.
  if (mode == p.work_mode) return;
  p.work_mode = mode;
  p.work_mode_time = sys.game_ms;
}

// Adds orders to scratch_1 in the firm's own sequence until the dish capacity is reached, so the
// earlier entries win. The caller must hold the scratch list and have set the capacity.
void UnitPorter::collect_deliveries() {
  DynArray& list = unit_array.scratch_1;
  const Firm* firm = get_firm();
  for (i32 i = 1; firm && i <= firm->get_food_order_count() && list.size() < dish_capacity(); ++i) {
    const FoodOrder* o = food_order_array[firm->get_food_order(i)];
    if (!o || o->unit_flag || (o->state != 2 && o->state != 3) || o->sequence > 1 || o->waiter) continue;
    // Orders already claimed by this porter remain candidates; those of another porter or already
    // in a lift do not.
    if ((o->porter && o->porter != f.record_no) || o->food_lift) continue;
    const Room* room = o->kitchen ? room_array[o->kitchen] : nullptr;
    const Item* seat = o->dining_place ? item_array[i32(o->dining_place)] : nullptr;
    if (!room || o->validate() != FoodOrder::kValid || !seat) continue;
    // A guest on the kitchen's own storey is the waiter's.
    if (seat->floor_recno == room->floor_recno) continue;
    scratch_add(list, o->record);
  }
}

// Gathers the washers of the best rank found and draws one of them. The preferred washer wins only
// if it is among that rank; without a free washer the result is 0.
i32 UnitPorter::choose_washer() {
  DynArray& list = unit_array.scratch_1;
  const Firm* firm = get_firm();
  // Below the lowest rank, so a washer of rank 0 on another storey is accepted too.
  i32 best = -1;
  // The storey with a rank of 1 or more is the last one searched, and rooms stop at rank 2. A sink
  // in the porter's own room therefore ends the search before a dishwasher on a storey still to
  // come is seen.
  for (i32 s = firm ? firm->get_floor_count() : 0; s >= 1 && best < 1; --s) {
    const Floor* fl = firm->get_floor(s);
    for (i32 r = fl ? fl->room_count() : 0; r >= 1 && best < 2; --r) {
      const Room* room = room_array[fl->get_room(r)];
      if (!room || room->kind != kRoomKitchen) continue;
      for (i32 i = room->item_count(); i >= 1; --i) {
        const Item* it = room->get_item(i);
        if (!it || (it->item_type != kSinkType && it->item_type != kDishwasherType) || used_by_other(*it, f.record_no))
          continue;
        // A dishwasher gets 3 only while no washer is preferred; after that nearness alone counts:
        // own room, own storey, elsewhere.
        const i32 rank = p.preferred_washer == 0 && it->item_type == kDishwasherType ? 3
                         : it->room_recno == f.room                                  ? 2
                         : it->floor_recno == f.floor                                ? 1
                                                                                     : 0;
        if (rank < best) continue;
        // A better rank throws out what was gathered before: ranks 0, 0, 1 leave only the last
        // washer on the list.
        if (rank > best) list.clear(0), best = rank;
        scratch_add(list, it->item_recno);
      }
    }
  }
  return list.size() ? scratch_pick(list, p.preferred_washer) : 0;
}

i32 UnitPorter::choose_lift_door(const FoodOrder& order) {
  auto door_here = [&](const FoodLift& lift) {
    for (i32 i = lift.item_count(); i >= 1; --i)
      if (const Item* door = lift.get_item(i); door && door->floor_recno == f.floor) return door->item_recno;
    return 0;
  };
  // An order already tied to a lift must use that one; with no door of it on this storey there is
  // no choice, and the result is 0.
  if (order.food_lift) {
    const FoodLift* lift = food_lift_array[i32(order.food_lift)];
    return lift ? door_here(*lift) : 0;
  }
  const Firm* firm = get_firm();
  if (!firm) return 0;
  // Guarded here because scratch_2 is shared and go_to_lift calls this without a guard of its own.
  ScratchGuard guard;
  DynArray& list = unit_array.scratch_2;
  for (i32 i = firm->food_lift_count(); i >= 1; --i) {
    const FoodLift* lift = food_lift_array[firm->get_food_lift(i)];
    // Full lifts and those of another firm are left out before their doors are looked at.
    if (!lift || lift->firm_recno != firm->record_no || lift->count_waiting_orders() >= i32(food_lift_max_order))
      continue;
    if (const i32 door = door_here(*lift)) scratch_add(list, door);
  }
  return list.size() ? scratch_pick(list, p.preferred_lift_item) : 0;
}

// The number of washing rounds by skill, with one set of values for the dishwasher and another for
// any other type. wash_start hands it to the washing order as its argument.
i16 UnitPorter::wash_loops(i16 washer_type) const {
  const StaffAttrib& a = staff_attrib;
  return washer_type == kDishwasherType ? capacity_of(get_skill(), a.wd_lc_mp, a.wd_lc_mf, a.wd_lc_mt)
                                        : capacity_of(get_skill(), a.wd_lc_hp, a.wd_lc_hf, a.wd_lc_ht);
}

i16 UnitPorter::dishes_per_wash(i16 washer_type) const {
  const StaffAttrib& a = staff_attrib;
  return washer_type == kDishwasherType ? capacity_of(get_skill(), a.wd_dc_mp, a.wd_dc_mf, a.wd_dc_mt)
                                        : capacity_of(get_skill(), a.wd_dc_hp, a.wd_dc_hf, a.wd_dc_ht);
}

// ---- saved part ----

void UnitPorter::write_parts(ByteWriter& w) const {
  UnitStaff::write_parts(w);
  // Saved from a copy, since the block's dish entries are not kept up to date while the game runs.
  // The dish records follow the block, and read_parts expects this order.
  PorterFields out = p;
  out.dishes = dishes.exists() ? 1 : 0;
  out.dish_count = dishes.count();
  out.dish_capacity = dishes.capacity();
  out.write(w);
  dishes.write_records(w);
}

bool UnitPorter::read_parts(ByteReader& r) {
  PorterFields in;
  std::vector<PorterDish> records;
  // Refuses an unknown work mode and a negative washing count, which would take dishes from the
  // firm when given back.
  if (!UnitStaff::read_parts(r) || !in.read(r) || in.work_mode > kDeliverOnly || in.washing_count < 0 ||
      !staff_task::DishList::read_records(r, in.dishes, in.dish_count, in.dish_capacity, records))
    return false;
  // The dish list and the fields are replaced only after the block and all records have been read.
  dishes.assign(in.dish_capacity, records);
  p = in;
  return true;
}

void register_porter_class() {
  register_unit_class(kUnitPorter, [] { return static_cast<Unit*>(new UnitPorter); });
}
