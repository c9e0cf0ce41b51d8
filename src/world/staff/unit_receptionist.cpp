/*
 * Runs the greeting task as a chain of numbered states in f.task.state: 77 starts, 78 picks and
 * reserves a desk, 79 walks there, 80 greets, 81 strolls after a failure, and 82 frees the desk
 * and ends the task. greet_process does the work of the present state; greet_order_done picks the
 * next one from the result and the phase code in f.task.argument, so that code must be set before
 * an order is given. The reserved desk stays in f.job_items[0] until release_desk, and the guest
 * being greeted is kept in f.partner.
 */
#include "world/staff/unit_receptionist.h"

#include <climits>

#include "game/tables/animation_res.h"
#include "mesh/anim_def.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"
#include "world/staff/staff_tasks.h"
#include "world/unit/unit_array.h"

using namespace staff_task;

namespace {

// The greeting clip's length, taken once.
struct GreetingClip {
  bool taken = false;
  u32 length = 0;
};
GreetingClip greeting_clip;

UnitReceptionist& receptionist_of(Unit& u) { return *u.as_receptionist(); }

ItemClass15* desk_at(i32 recno) {
  Item* it = recno > 0 ? item_array[recno] : nullptr;
  ItemClass15* desk = it ? it->as_class15() : nullptr;
  return desk && !item_disabled(*desk) ? desk : nullptr;
}

// find_desk compares this cell with the receptionist's own to tell whether they already stand at
// the desk, so that test and the walk in greet_go_to_desk must use the same search.
bool slot_cell(Item& desk, i32 slot, i32& x, i32& y, i32& dir) {
  ItemPlace place;
  desk.get_place(place);
  return place.find_use_cell(ItemPlace::kPlain, 2, 2, x, y, dir, 0, slot);
}

// The number is cleared even when the item no longer exists, so the next task does not start with
// a stale desk.
void release_desk(UnitReceptionist& r) {
  if (item_array[i32(r.f.job_items[0])]) r.use_item(i32(r.f.job_items[0]), false, 0);
  r.f.job_items[0] = 0;
}

void greet_go_to_desk(UnitReceptionist& r) {
  Item* desk = item_array[i32(r.f.job_items[0])];
  if (!desk) {
    r.order_done(0);
    return;
  }
  // The storey change leaves the state at 79. Its success only clears the argument, so this
  // function runs again on the desk's storey and then gives the walk below.
  if (desk->floor_recno != r.f.floor) {
    r.f.task.argument = UnitReceptionist::kPhaseOtherStorey;
    start_go_floor(r, UnitReceptionist::kTaskGoFloor, floor_number(desk->floor_recno));
    return;
  }
  i32 x = 0, y = 0, dir = 0;
  if (!slot_cell(*desk, desk->find_user(i16(r.f.record_no)), x, y, dir)) {
    r.order_done(0);
    return;
  }
  r.f.task.argument = UnitReceptionist::kPhaseAtPlace;
  r.f.arrival_facing = u8(dir);
  r.go_to(UnitDestination::set(kOrderMove, 0, i16(x), i16(y), 1));
}

void greet_guest(UnitReceptionist& r) {
  Item* desk = item_array[i32(r.f.job_items[0])];
  const i32 slot = desk ? desk->find_user(i16(r.f.record_no)) : -1;
  // The guest's slot lies just below the receptionist's: from slot 1, user_slots[0] is read. A
  // result of -1 or 0 from find_user means there is no guest to greet.
  Unit* guest = desk && slot >= 1 && slot - 1 < desk->user_count ? live_unit(desk->user_slots[slot - 1]) : nullptr;
  if (!guest || !guest->as_customer()) {
    r.f.task.argument = UnitReceptionist::kPhaseNoGuest;
    r.order_done(0);
    return;
  }
  // Not yet waiting: look again at the next step.
  if (guest->f.task.state != UnitReceptionist::kGuestWaitingState) return;
  // Kept until the greeting ends, when greet_order_done forms the guest's opinion of the service
  // from it.
  r.f.partner = u16(guest->f.record_no);
  const u32 length = r.greeting_length();
  r.f.task.argument = UnitReceptionist::kPhaseGreeting;
  r.go_to(UnitDestination::set(kOrderGreeting, u32(desk->item_recno), desk->x1, desk->y1, 0));
  guest->go_to(UnitDestination::set(kOrderGreeted, u32(desk->item_recno), desk->x1, desk->y1, i16(length)));
}

void greet_begin(Unit& u) { begin_at(u, 77); }

void greet_process(Unit& u) {
  UnitReceptionist& r = receptionist_of(u);
  switch (u.f.task.state) {
    case 77:
      r.order_done(1);
      break;
    case 78: {
      i32 slot = 0;
      const i32 desk = r.find_desk(slot);
      if (!desk) {
        // find_desk returns 0 in two cases, and slot tells them apart: -1 means already standing
        // at a free desk, which skips the stroll of state 81.
        r.f.task.argument = slot == -1 ? UnitReceptionist::kPhaseOwnPlace : UnitReceptionist::kPhaseNoDesk;
        r.order_done(0);
        break;
      }
      r.f.job_items[0] = u32(desk);
      // The place is reserved before the walk, so another receptionist's find_desk sees it as
      // taken in the meantime.
      r.use_item(desk, true, slot);
      r.order_done(1);
      break;
    }
    case 79:
      greet_go_to_desk(r);
      break;
    case 80:
      greet_guest(r);
      break;
    case 81:
      walk_to_random_spot(r, kOpenFloor);
      break;
    case 82:
      release_desk(r);
      r.order_done(1);
      break;
    default:
      break;
  }
}

void greet_order_done(Unit& u, i16 success) {
  UnitReceptionist& r = receptionist_of(u);
  const i16 phase = r.f.task.argument;
  switch (r.f.task.state) {
    case 77:
      if (success) r.f.task.state = 78;
      break;
    case 78:
      // Without a desk, a receptionist already in place goes straight to 82 and stays put;
      // otherwise state 81 moves them about first.
      r.f.task.state = success ? 79 : phase == UnitReceptionist::kPhaseOwnPlace ? 82 : 81;
      break;
    case 79:
      // After a storey change the walk to the desk place comes next.
      if (!success)
        r.f.task.state = 81;
      else if (phase != UnitReceptionist::kPhaseOtherStorey)
        r.f.task.state = 80;
      else
        r.f.task.argument = 0;
      break;
    case 80:
      if (success) {
        if (Unit* guest = live_unit(r.f.partner)) {
          form_service_opinion(r, guest);
          r.f.partner = 0;
        }
        r.f.task.state = 82;
      } else {
        // A greeting that had begun and failed leads to a stroll; when no guest was found, the
        // desk is simply freed.
        r.f.task.state = phase == UnitReceptionist::kPhaseGreeting ? 81 : 82;
      }
      break;
    case 81:
      r.f.task.state = 82;
      break;
    case 82:
      if (success) r.finish_task(1);
      break;
    default:
      r.finish_task(u8(success ? 1 : 0));
  }
}

// Covers a task that ends before state 82; after a normal end job_items[0] is already 0.
void greet_end(Unit& u) { release_desk(receptionist_of(u)); }

void desk_go_floor_begin(Unit& u) { begin_at(u, 83); }
void desk_go_floor_step(Unit& u) { go_floor_process(u, 83); }
void desk_go_floor_done(Unit& u, i16 success) { go_floor_order_done(u, 83, success); }

constexpr UnitTaskHandlers kReceptionistRows[] = {
    {greet_begin, greet_process, greet_order_done, greet_end},
    {desk_go_floor_begin, desk_go_floor_step, desk_go_floor_done, nullptr},
};
// Rows follow the task numbers from kTaskGreeting: 19 uses the first row and 20 the second, so the
// order of the rows must match.
constexpr UnitTaskTable kReceptionistTable{i32(UnitReceptionist::kTaskGreeting), kReceptionistRows};

// The best-scored desk of the list that passes the test; 0 when none.
template <class Test>
i32 best_desk(const Unit& u, const DynArray& list, Test test) {
  // The strict comparison keeps the earlier desk of the list on equal scores.
  i32 best = 0, best_score = INT_MIN;
  for (i32 i = 1; i <= list.size(); ++i) {
    ItemClass15* desk = desk_at(scratch_at(list, i));
    if (!desk || !test(*desk)) continue;
    if (const i32 score = place_score(u, *desk); score > best_score) best = desk->item_recno, best_score = score;
  }
  return best;
}

}  // namespace

UnitReceptionist::~UnitReceptionist() = default;

void UnitReceptionist::init_class(u32 staff_id, u32, u32) {
  if (staff_id) UnitStaff::init_class(staff_id, 0, 0);
}

void UnitReceptionist::choose_task() {
  if (!f.task.task) set_task(kTaskGreeting, 0);
}

void UnitReceptionist::task_begin() { run_task_begin(kReceptionistTable); }

void UnitReceptionist::task_end() {
  run_task_end(kReceptionistTable);
  // choose_task starts a new greeting only while this is 0.
  f.task.task = 0;
}

void UnitReceptionist::task_process() { process_step(*this, kReceptionistTable); }

void UnitReceptionist::order_done(i16 success) { order_done_step(*this, kReceptionistTable, success); }

i32 UnitReceptionist::find_desk(i32& slot) {
  // The choice is made in three stages: a desk where a guest waits alone, then the desk the
  // receptionist stands at, then the best free desk. Both lists are shared scratch space of
  // unit_array, so they hold nothing for later calls.
  slot = 0;
  const Firm* firm = get_firm();
  if (!firm) return 0;
  ScratchGuard guard;
  DynArray& all = unit_array.scratch_1;
  DynArray& own = unit_array.scratch_2;
  for (i32 s = firm->get_floor_count(); s >= 1; --s) {
    const Floor* fl = firm->get_floor(s);
    for (i32 i = fl ? fl->item_count() : 0; i >= 1; --i) {
      const Item* it = fl->get_item2(i);
      if (!it || !desk_at(it->item_recno)) continue;
      scratch_add(all, it->item_recno);
      if (it->floor_recno == f.floor) scratch_add(own, it->item_recno);
    }
  }
  // A slot whose unit is no longer live counts as free.
  auto user = [](const ItemClass15& d, i32 s) { return live_unit(d.user_at(s)) != nullptr; };
  i32 staff = 0;
  for (i32 i = firm->unit_count(); i >= 1; --i)
    if (const Unit* u = live_unit(firm->get_unit(i)); u && u->f.unit_type == kUnitReceptionist) ++staff;
  // The count includes this receptionist. With 2 receptionists and 3 desks a guest may wait at an
  // unstaffed desk, so those come first; with 3 and 3 this stage is skipped.
  if (staff < all.size()) {
    const i32 waiting =
        best_desk(*this, all, [&](const ItemClass15& d) { return user(d, kGuestSlot) && !user(d, kDeskSlot); });
    if (waiting) {
      slot = kDeskSlot;
      return waiting;
    }
  }
  for (i32 i = 1; i <= own.size(); ++i) {
    ItemClass15* desk = desk_at(scratch_at(own, i));
    i32 x = 0, y = 0, dir = 0;
    if (!desk || user(*desk, kDeskSlot) || !slot_cell(*desk, kDeskSlot, x, y, dir) || x != cell_x() || y != cell_y())
      continue;
    if (user(*desk, kGuestSlot)) {
      slot = kDeskSlot;
      return desk->item_recno;
    }
    // Standing at a free desk without a guest: stay there rather than let the last stage send the
    // receptionist to a better-scored one.
    slot = -1;
    return 0;
  }
  // A desk has one receptionist's place: slot 1 is the only choice.
  if (const i32 free = best_desk(*this, all, [&](const ItemClass15& d) { return !user(d, kDeskSlot); })) {
    slot = kDeskSlot;
    return free;
  }
  return 0;
}

u32 UnitReceptionist::greeting_length() {
  if (!greeting_clip.taken && anim_set) {
    const char* name = animation_res.get_order_anim_name(kAnimGreeting, i32(kObjectType), nullptr, anim_set);
    u16 number = 0, sub = 0;
    if (name) anim_set->find_animation(number, sub, name, u8(kObjectType), nullptr);
    const AnimClip* clip = number ? anim_set->get_animation(number, sub) : nullptr;
    greeting_clip.length = clip && clip->get_duration() > 0 ? u32(clip->get_duration()) : 0;
    // Set even when no clip was found, so a length of 0 is kept as well and the search is not
    // repeated until a reset. Without anim_set nothing is kept and the next call tries again.
    greeting_clip.taken = true;
  }
  return greeting_clip.length;
}

void UnitReceptionist::reset_greeting_length() { greeting_clip = {}; }

void register_receptionist_class() {
  register_unit_class(kUnitReceptionist, [] { return static_cast<Unit*>(new UnitReceptionist); });
}
