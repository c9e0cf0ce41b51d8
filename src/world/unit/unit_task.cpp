// A unit's tasks: setting, ending, finishing, the stack of put-aside tasks
// and the interruptions of scripted scenes; the task names and the story
// characters' names.
#include <cctype>
#include <cstring>

#include "app/sys.h"
#include "game/tables/story_character.h"
#include "platform/ascii_text.h"
#include "world/unit/unit.h"

namespace {

constexpr const char* kTaskNames[kUnitTaskNameCount] = {
    "UNIT_TASK_UNSET",
    "UNIT_CUSTOMER_TASK_HAVE_MEAL",
    "UNIT_CUSTOMER_TASK_GO_FLOOR",
    "UNIT_CUSTOMER_TASK_ENTER",
    "UNIT_CUSTOMER_TASK_LEAVE",
    "UNIT_CUSTOMER_TASK_SIT_TALK",
    "UNIT_CUSTOMER_TASK_GO_RESTROOM",
    "UNIT_CUSTOMER_TASK_CELEBRATE",
    "DEBUG_CUSTOMER_TASK_HAVE_MEAL",
    "UNIT_CHEF_TASK_COOK",
    "UNIT_CHEF_TASK_PREPARE_FOOD",
    "UNIT_CAPTAIN_TASK_TAKE_ORDER",
    "UNIT_CAPTAIN_TASK_GO_FLOOR",
    "UNIT_SERVER_TASK_SERVE",
    "UNIT_SERVER_TASK_GO_FLOOR",
    "UNIT_KITCHEN_PORTER_TASK_MAIN",
    "UNIT_KITCHEN_PORTER_TASK_WASH_DISH",
    "UNIT_KITCHEN_PORTER_TASK_DELIVER_FOOD",
    "UNIT_KITCHEN_PORTER_TASK_GO_FLOOR",
    "UNIT_RECEPT_TASK_GREETING",
    "UNIT_RECEPT_TASK_GO_FLOOR",
    "UNIT_PLAYER_TASK_WALK_AROUND",
    "UNIT_PLAYER_TASK_SIT_AWHILE",
    "UNIT_PLAYER_TASK_COOK_CONT",
    "UNIT_PLAYER_TASK_PREPARE_FOOD",
    "UNIT_PERFORM_TASK_PERFORM",
    "UNIT_PERFORM_TASK_GO_FLOOR",
};

bool holds_nocase(const char* text, const char* part) {
  const size_t n = std::strlen(part);
  for (const char* p = text; *p; ++p) {
    size_t i = 0;
    while (i < n && p[i] && std::toupper(u8(p[i])) == std::toupper(u8(part[i]))) ++i;
    if (i == n) return true;
  }
  return n == 0;
}

}  // namespace

i32 unit_task_by_name(const char* name) {
  if (!name) return -1;
  for (i32 i = 0; i < kUnitTaskNameCount; ++i)
    if (equal_nocase(kTaskNames[i], name)) return i;
  return -1;
}

const char* unit_task_name(i32 task) { return task >= 0 && task < kUnitTaskNameCount ? kTaskNames[task] : ""; }

i32 story_character_by_name(const char* name) {
  if (!name) return 0;
  // The model table's rule for the ninth is a prefix; here it is containment.
  for (i32 i = 1; i <= story_character::kCount; ++i) {
    const char* own = story_character::kCodes[i - 1];
    if (i == story_character::kPrefixNumber ? holds_nocase(name, own) : equal_nocase(own, name)) return i;
  }
  return 0;
}

const char* story_character_name(i32 number) {
  return number >= 1 && number <= story_character::kCount ? story_character::kCodes[number - 1] : nullptr;
}

// ---- tasks ----

i32 Unit::set_task(u32 task, i16 argument) {
  end_task(0);
  f.task = UnitTask{};
  f.task.task = task;
  f.task.argument = argument;
  f.task.start = sys.game_ms;
  task_begin();
  return 1;
}

i32 Unit::end_task(u8 stop_now) {
  i32 r = 2;
  reset_head_turn();
  if (f.task.task) {
    end_all_tasks();
    r = go_to(idle_order());
  }
  if (r == 2) return 2;
  if (!stop_now) {
    // The closing action's end reaches no task.
    f.skip_order_done = 1;
    return r;
  }
  f.cur_order = idle_order();
  set_action((f.flags & kSeated) ? kActionSitIdle : kActionIdle);
  return 2;
}

void Unit::end_all_tasks() {
  if (f.task.task) task_end();
  while (f.stack_count > 0) {
    pop_task();
    if (f.task.task) task_end();
  }
  std::memset(f.item_anims, 0, sizeof f.item_anims);
}

void Unit::push_task(u8 argument) {
  if (task_stack_full()) return;
  f.task_stack[f.stack_count++] = f.task;
  f.task = UnitTask{};
  f.push_argument = argument;
}

void Unit::pop_task() {
  if (f.stack_count == 0) return;
  f.task = f.task_stack[--f.stack_count];
  f.task_stack[f.stack_count] = UnitTask{};
}

void Unit::finish_task(u8 success) {
  f.last_task = f.task;
  if (!(f.flags & kInterrupted) && f.stack_count > 0) {
    pop_task();
    order_done(success);
    return;
  }
  f.task.task = 0;
}

void Unit::set_task_only(u32 task) {
  f.task.task = task;
  f.task.start = sys.game_ms;
}

i32 Unit::interrupt_with_order(const UnitDestination* order) {
  if (!order || task_stack_full()) return 0;
  f.saved_order = f.cur_order;
  const i32 r = go_to(*order);
  if (r == 0) {
    f.cur_order = f.saved_order;
    return 0;
  }
  push_task(0);
  f.flags |= kInterrupted;
  return r;
}

i32 Unit::interrupt_with_task(const UnitTask* task) {
  if (!task || task_stack_full()) return 0;
  f.saved_order = f.cur_order;
  const i32 r = go_to(idle_order());
  if (r == 0) {
    f.cur_order = f.saved_order;
    return 0;
  }
  if (r == 1) f.skip_order_done = 1;
  push_task(0);
  f.flags |= kInterrupted;
  set_task(task->task, task->argument);
  return r;
}

i32 Unit::can_interrupt() const {
  if (task_stack_full() || (f.flags & kInterrupted)) return 0;
  return order_readiness(idle_order().order);
}

void Unit::end_interruption() {
  f.flags &= u8(~kInterrupted);
  if (f.task.task) task_end();
  pop_task();
  const i32 r = go_to(f.saved_order);
  if (r == 1 && !has_queued_order()) f.skip_order_done = 1;
}

void Unit::run_task_begin(const UnitTaskTable& table) {
  if (const UnitTaskHandlers* h = table.entry(f.task.task); h && h->begin) h->begin(*this);
}

void Unit::run_task_process(const UnitTaskTable& table) {
  if (const UnitTaskHandlers* h = table.entry(f.task.task); h && h->process) h->process(*this);
}

void Unit::run_task_order_done(const UnitTaskTable& table, i16 success) {
  if (const UnitTaskHandlers* h = table.entry(f.task.task); h && h->order_done) h->order_done(*this, success);
}

void Unit::run_task_end(const UnitTaskTable& table) {
  if (const UnitTaskHandlers* h = table.entry(f.task.task); h && h->end) h->end(*this);
}
