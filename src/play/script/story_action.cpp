// The ACTION commands: orders, custom sequences and tasks given to people
// in story scenes, their pause and resumption, walks to another person or
// an item, and the body's, head's and face's turns.
#include <algorithm>

#include "game/tables/cust_anim_res.h"
#include "play/script/es_state.h"
#include "play/script/story_commands.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_place.h"
#include "world/unit/unit.h"
#include "world/unit/unit_order.h"

namespace {

// The order number walk_near gives for a plain walk.
constexpr i32 kOrderMove = 3;
constexpr i32 kSpotRadius = 10;
constexpr i32 kAnyRoom = -1;

// The orders whose destination cell is their item's first cell.
constexpr i32 kItemOrders[] = {4, 5, 7, 8, 10, 11, 12, 13, 25, 26, 27, 41, 42, 43, 45, 46, 47, 48, 52, 54, 55, 99};

bool item_order(i32 order) {
  return std::find(std::begin(kItemOrders), std::end(kItemOrders), order) != std::end(kItemOrders);
}

// What counts as the end of an order, shared by action_order_is_finished and poll_action_order so
// that the query and the wait agree. A unit in order 32 counts as finished although it is not at
// rest.
bool finished(const Unit& u) { return u.is_at_rest() || u.is_in_order_32(); }

// The order a paused unit holds: a seated one gets the sitting wait, a standing one the stop.
UnitDestination rest_of(const Unit& u) {
  return UnitDestination::set((u.f.flags & Unit::kSeated) ? Unit::kOrderSitWait : Unit::kOrderStop, 0, 0, 0, 0);
}

// May be null, so callers test the result before they use it.
Floor* storey_of(const Unit& u) { return floor_array[u.f.floor]; }

// The walk to a free 2 x 2 spot near the cell, on the unit's storey; 0
// when none lies within reach.
i32 walk_near(Unit& u, i32 x, i32 y) {
  const Floor* storey = storey_of(u);
  i32 sx = 0, sy = 0;
  // sx and sy are used only after the search has succeeded. A unit without a storey ends here too,
  // through the first test.
  if (!storey || !storey->get_best_passable_floor_location(x, y, sx, sy, kAnyRoom, kSpotRadius, true)) return 0;
  return u.go_to(UnitDestination::set(kOrderMove, 0, i16(sx), i16(sy), 0));
}

}  // namespace

// Argument 2 is the order's name, 3 the target, 4 and 5 the cell and 6 the last value of the
// destination. The result is what go_to returns, or 0 when the unit or the order is unknown.
void action_give_order(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  const i32 order = order_by_name(call.arg_str(2));
  call.set_int(0);
  // A negative number marks an unknown name, so order 0 passes.
  if (!u || order < 0) return;
  const i32 target = call.arg_int(3);
  i32 x = call.arg_int(4), y = call.arg_int(5);
  // For these orders the cell in the script is ignored and the item's own place is looked up on
  // the unit's storey.
  if (item_order(order)) {
    ItemPlace place;
    if (const Floor* storey = storey_of(*u); storey && storey->get_item_place(target, place)) {
      x = place.x1, y = place.y1;
    } else {
      // An item that is not found does not stop the order: it is still given, with cell 0, 0.
      x = y = 0;
    }
  }
  call.set_int(u->go_to(UnitDestination::set(order, u32(target), i16(x), i16(y), i16(call.arg_int(6)))));
}

void action_give_order_custom(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  const i32 sequence = cust_anim_res.search(call.arg_str(2));
  // Here 0 is no valid sequence, unlike in action_give_order, where order 0 is accepted.
  call.set_int(u && sequence > 0 ? u->start_custom_anim(sequence) : 0);
}

void action_order_is_finished(ESFuncState& call, const ScriptOwner& owner) {
  const Unit* u = call.unit_arg(1, owner, true);
  call.set_int(u && finished(*u) ? 1 : 0);
}

bool poll_action_order(ESFuncState& call, const ScriptOwner& owner) {
  const Unit* u = call.unit_arg(1, owner, true);
  // A missing unit ends the wait, or the script would hang on it. The query above gives 0 for the
  // same case, so a script that loops until it gives 1 needs the unit to exist.
  return !u || finished(*u);
}

void action_morph_start(ESFuncState& call, const ScriptOwner& owner) {
  if (Unit* u = call.unit_arg(1, owner, true)) u->start_face_morphs(true);
}

void action_morph_end(ESFuncState& call, const ScriptOwner& owner) {
  if (Unit* u = call.unit_arg(1, owner, true)) u->stop_face_morphs();
}

void action_set_task(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  const i32 task = unit_task_by_name(call.arg_str(2));
  // Like an order, task 0 is accepted and a negative number means an unknown name.
  call.set_int(u && task >= 0 ? u->set_task(u32(task), i16(call.arg_int(3))) : 0);
}

bool poll_action_task(ESFuncState& call, const ScriptOwner& owner) {
  const Unit* u = call.unit_arg(1, owner, true);
  // Task 0 in the unit means that it has none. As with orders, a missing unit ends the wait here
  // but gives 0 in action_task_is_finished.
  return !u || u->f.task.task == 0;
}

void action_stop_task(ESFuncState& call, const ScriptOwner& owner) {
  // The classes' end handlers expect a task.
  if (Unit* u = call.unit_arg(1, owner, true); u && u->f.task.task) u->task_end();
}

void action_task_is_finished(ESFuncState& call, const ScriptOwner& owner) {
  const Unit* u = call.unit_arg(1, owner, true);
  call.set_int(u && u->f.task.task == 0 ? 1 : 0);
}

void action_nothing(ESFuncState&, const ScriptOwner&) {}

// Puts the unit's present task aside and lets it rest where it is; action_resume is the
// counterpart.
void action_pause(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  if (!u) {
    call.set_int(0);
    return;
  }
  const UnitDestination rest = rest_of(*u);
  call.set_int(u->interrupt_with_order(&rest));
}

void action_resume(ESFuncState& call, const ScriptOwner& owner) {
  // Only a paused unit has a task to take up again.
  if (Unit* u = call.unit_arg(1, owner, true); u && u->f.stack_count > 0) u->end_interruption();
}

// The other person's cell is read once, when the command starts, so the walk does not follow
// somebody who moves on. The spot is sought on the walker's own storey.
void action_goto_unit(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  const Unit* other = call.unit_arg(2, owner, true);
  call.set_int(u && other ? walk_near(*u, other->pos_cell_x(), other->pos_cell_y()) : 0);
}

void action_goto_item(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  const Floor* storey = u ? storey_of(*u) : nullptr;
  ItemPlace place;
  // The order of the tests matters: place is filled by get_item_place before walk_near reads it,
  // and u is known to exist once storey does.
  call.set_int(storey && storey->get_item_place(call.arg_int(2), place) ? walk_near(*u, place.x1, place.y1) : 0);
}

void action_turn_towards_unit(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  // The other unit is passed by record number, not by pointer.
  if (const Unit* other = call.unit_arg(2, owner, true); u && other) u->turn_to_unit(other->f.record_no);
}

void action_look_at_unit(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  if (const Unit* other = call.unit_arg(2, owner, true); u && other) u->look_at_unit(other->f.record_no);
}

void action_look_at_reset(ESFuncState& call, const ScriptOwner& owner) {
  if (Unit* u = call.unit_arg(1, owner, true)) u->reset_head_turn();
}
