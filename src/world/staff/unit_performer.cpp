/*
 * Takes a performer through its act on the stage of its group. The perform task reserves the
 * stage, changes storey if needed, walks to the performer's spot and then restarts the sequence
 * whenever the unit comes to rest. If the stage cannot be reached, the performer steps aside,
 * gives the stage up and finishes the task. The process handler acts on the current state and the
 * order-done handler picks the next one, while the task argument tells a storey change from the
 * final walk.
 */
#include "world/staff/unit_performer.h"

#include "game/tables/perform_group_res.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"
#include "world/staff/staff_tasks.h"
#include "world/unit/unit_array.h"

#define KV_PERFORMER_FIELDS_LAYOUT(F, Z) \
  F(0, group_recno)                      \
  F(2, unit_entry)
KV_RECORD_DEFINE(PerformerFields, PerformerFields::kSize, KV_PERFORMER_FIELDS_LAYOUT)

using namespace staff_task;

namespace {

// The task argument word is the phase of going on stage.
constexpr i16 kPhaseChangingStorey = 1, kPhaseWalking = 2;

UnitPerformer& performer_of(Unit& u) { return *u.as_performer(); }

// Reached from the leave state and again from the task's end; clearing the job item keeps the
// second call from naming the stage again.
void performer_release_stage(Unit& u) {
  if (item_array[i32(u.f.job_items[0])]) u.use_item(i32(u.f.job_items[0]), false, 0);
  u.f.job_items[0] = 0;
}

void perform_begin(Unit& u) { begin_at(u, UnitPerformer::kStateFirst); }

void perform_go_on_stage(UnitPerformer& u) {
  PerformGroup* group = u.get_group();
  ItemStage* stage = group ? group->get_stage() : nullptr;
  const PerformGroupUnit* e = perform_group_res.get_unit_record(u.p.unit_entry);
  if (!stage || !e) {
    u.order_done(0);
    return;
  }
  const StageSpot at = stage->performer_spot({e->x_offset, e->y_offset, e->height_offset, i8(e->direction)});
  // Noted before any walking starts, so that performer_release_stage can give the stage back
  // however the way there ends.
  u.f.job_items[0] = u32(stage->item_recno);
  u.use_item(stage->item_recno, true, -1);
  if (stage->floor_recno != u.f.floor) {
    // The phase is set before the go-floor task suspends this one. Once the performer is on the
    // stage's storey, this function runs again from the top and takes the walking branch.
    u.f.task.argument = kPhaseChangingStorey;
    start_go_floor(u, UnitPerformer::kTaskGoFloor, floor_number(stage->floor_recno));
    return;
  }
  u.f.task.argument = kPhaseWalking;
  // Directions are turned into steps of 32: direction 3 gives 96, and 7 gives 224, which still
  // fits in a byte.
  u.set_facing(u8(at.direction * 32));
  u.go_to(UnitDestination::set(kOrderMove, 0, i16(at.x), i16(at.y), 1));
}

void perform_process(Unit& unit) {
  UnitPerformer& u = performer_of(unit);
  switch (u.f.task.state) {
    case UnitPerformer::kStateFirst:
      u.order_done(1);
      break;
    case UnitPerformer::kStateGoOnStage:
      perform_go_on_stage(u);
      break;
    case UnitPerformer::kStatePerform: {
      // At rest again: the sequence ended, so it starts over.
      const PerformGroupUnit* e = perform_group_res.get_unit_record(u.p.unit_entry);
      if (e && e->anim_sequence) u.start_custom_anim(e->anim_sequence);
      break;
    }
    case UnitPerformer::kStateGiveWay:
      walk_to_random_spot(u, 0);
      break;
    case UnitPerformer::kStateLeave:
      // The stage is released before order_done, which finishes the task from this state.
      performer_release_stage(u);
      u.order_done(1);
      break;
    default:
      break;
  }
}

// kStatePerform has no case here, so the end of a sequence leaves the state alone and the next
// process step plays it again.
void perform_order_done(Unit& u, i16 success) {
  i32& state = u.f.task.state;
  switch (state) {
    case UnitPerformer::kStateFirst:
      if (success) state = UnitPerformer::kStateGoOnStage;
      break;
    // Success during a storey change keeps this state, so that the walk to the spot follows; only
    // success in the walking phase starts the act.
    case UnitPerformer::kStateGoOnStage:
      if (!success)
        state = UnitPerformer::kStateGiveWay;
      else if (u.f.task.argument != kPhaseChangingStorey)
        state = UnitPerformer::kStatePerform;
      break;
    // The result does not matter: even with no free spot to step to, the performer goes on to
    // release the stage.
    case UnitPerformer::kStateGiveWay:
      state = UnitPerformer::kStateLeave;
      break;
    case UnitPerformer::kStateLeave:
      if (success) u.finish_task(1);
      break;
    default:
      break;
  }
}

void perform_end(Unit& u) { performer_release_stage(u); }

void performer_go_floor_begin(Unit& u) { begin_at(u, UnitPerformer::kStateGoFloor); }
void performer_go_floor_step(Unit& u) { go_floor_process(u, UnitPerformer::kStateGoFloor); }
void performer_go_floor_done(Unit& u, i16 success) { go_floor_order_done(u, UnitPerformer::kStateGoFloor, success); }

// The rows follow the task numbers from kTaskPerform: 25, then kTaskGoFloor, 26. Keep the order
// and task_count() in step with them.
constexpr UnitTaskHandlers kPerformerRows[] = {
    {perform_begin, perform_process, perform_order_done, perform_end},
    {performer_go_floor_begin, performer_go_floor_step, performer_go_floor_done, nullptr},
};
constexpr UnitTaskTable kPerformerTable{i32(UnitPerformer::kTaskPerform), kPerformerRows};

}  // namespace

void UnitPerformer::init_class(u32, u32, u32 group) {
  p.group_recno = i16(group);
  // Performers are drawn without the ground shadow every unit gets.
  clear_shadow_flag();
}

PerformGroup* UnitPerformer::get_group() const { return perform_group_array[p.group_recno]; }

void UnitPerformer::stage_items(std::vector<u32>& out) const {
  const PerformGroup* group = get_group();
  const ItemStage* stage = group ? group->get_stage() : nullptr;
  // Appends to `out` without emptying it, and adds nothing when the group or its stage is missing.
  for (i32 i = 1; stage && i <= stage->prop_count(); ++i) out.push_back(stage->prop_recno(i));
}

void UnitPerformer::choose_task() {
  if (!f.task.task) set_task(kTaskPerform, 0);
}

void UnitPerformer::task_begin() { run_task_begin(kPerformerTable); }

void UnitPerformer::task_end() {
  run_task_end(kPerformerTable);
  // Cleared only after the end handler has run, so the handler still sees its task; choose_task
  // can then start a new one.
  f.task.task = 0;
}

void UnitPerformer::task_process() { process_step(*this, kPerformerTable); }

void UnitPerformer::order_done(i16 success) { order_done_step(*this, kPerformerTable, success); }

void UnitPerformer::write_parts(ByteWriter& w) const {
  Unit::write_parts(w);
  p.write(w);
}

bool UnitPerformer::read_parts(ByteReader& r) {
  // Read into a local first, so that a refused block leaves `p` as it was. The unit's own part
  // comes first, in the order write_parts saves it.
  PerformerFields in;
  if (!Unit::read_parts(r) || !in.read(r)) return false;
  if (in.unit_entry < 0 || in.unit_entry > perform_group_res.unit_record_count()) return false;
  p = in;
  return true;
}

void register_performer_class() {
  register_unit_class(kUnitPerformer, [] { return static_cast<Unit*>(new UnitPerformer); });
}
