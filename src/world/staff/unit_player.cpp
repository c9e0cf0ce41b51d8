/*
 * Carries out the tasks a script or contest gives an avatar: walking around, sitting, taking part
 * in a contest and cooking a recipe. Each task is a row of handlers in one table, and the task
 * methods at the bottom pass control to it. A process handler reads the task's state and starts an
 * order or reports order_done itself; the order-done handler then picks the next state, so nearly
 * all moves between states are made there. The contest task puts the recipe task on top of itself
 * and goes back to waiting when cooking is over. Items held for a job sit in job_items (0 the
 * tool, 1 the prop), and the end handlers let them go.
 */
#include "world/staff/unit_player.h"

#include <cstring>
#include <string>

#include "api/minigame_api.h"
#include "api/script_api.h"
#include "api/view_api.h"
#include "app/sys.h"
#include "core/err.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/script_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "ui/dialog_text_res.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/staff/staff_tasks.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_move.h"

// Byte offsets in the saved block, packed without alignment: the 261 characters of the script
// name, two empty slots of 4, then the name at 269. Its 33 characters end at 302, three 16-bit
// fields follow, and the 32-bit state at 308 closes the block at 312. Moving an entry makes blocks
// saved earlier unreadable.
#define KV_PLAYER_FIELDS_LAYOUT(F, Z) \
  F(0, script_name)                   \
  Z(261, 4)                           \
  Z(265, 4)                           \
  F(269, name)                        \
  F(302, partner)                     \
  F(304, contest_kitchen)             \
  F(306, contest_slot)                \
  F(308, next_contest_state)
KV_RECORD_DEFINE(PlayerFields, PlayerFields::kSize, KV_PLAYER_FIELDS_LAYOUT)

using namespace staff_task;

namespace {

// The stop destination; once it starts the task is over.
void stop_and_finish(Unit& u) {
  if (u.go_to(UnitDestination::set(Unit::kOrderStop, 0, 0, 0, 0))) u.finish_task(1);
}

// ---- walk around (21) ----

void walk_begin(Unit& u) { begin_at(u, UnitPlayer::kStateWalkFirst); }

// The first and last states have nothing to carry out, so they report success at once and leave
// the step onward to walk_order_done.
void walk_process(Unit& u) {
  switch (u.f.task.state) {
    case UnitPlayer::kStateWalkFirst:
    case UnitPlayer::kStateWalkLast:
      u.order_done(1);
      break;
    case UnitPlayer::kStateWalk:
      // A spot in no room.
      walk_to_random_spot(u, 0);
      break;
    default:
      break;
  }
}

// Goes 85, 86, 87 on success and straight to 87 on failure. Finishing happens only when 87 itself
// reports, so a failed walk ends the task the same way as a good one.
void walk_order_done(Unit& u, i16 success) {
  i32& state = u.f.task.state;
  if (state == UnitPlayer::kStateWalkLast) {
    u.finish_task(1);
    return;
  }
  if (!success)
    state = UnitPlayer::kStateWalkLast;
  else if (state == UnitPlayer::kStateWalkFirst || state == UnitPlayer::kStateWalk)
    state += 1;
}

// ---- sit a while (22) ----

void player_release_seat(Unit& u) {
  // The seat may have been removed in the meantime, so it is looked up before it is let go. The
  // field is cleared in both cases, which makes a second call do nothing.
  if (u.f.seat_item && item_array[i32(u.f.seat_item)]) u.use_item(i32(u.f.seat_item), false, 0);
  u.f.seat_item = 0;
}

void sit_begin(Unit& u) { begin_at(u, UnitPlayer::kStateSitFirst); }

// A seat already held counts as found. Without a storey or a free seat the step fails, and
// sit_order_done goes to the release state.
void sit_find_seat(Unit& u) {
  if (u.f.seat_item) {
    u.order_done(1);
    return;
  }
  const Floor* floor = u.get_floor();
  ItemPlace seat;
  const i32 found = floor ? u.find_free_item_on_floor(*floor, UnitPlayer::kSeatClass, 0, &seat, true) : 0;
  if (!found) {
    u.order_done(0);
    return;
  }
  // The seat is claimed before sitting down is tried, so the claim already stands while the avatar
  // is on its way to sit.
  u.use_item(found, true, -1);
  if (!u.sit_on(seat, 0)) u.order_done(0);
}

void sit_process(Unit& u) {
  switch (u.f.task.state) {
    case UnitPlayer::kStateSitFirst:
      u.order_done(1);
      break;
    case UnitPlayer::kStateSitFind:
      sit_find_seat(u);
      break;
    case UnitPlayer::kStateSitWait:
      // Waiting where it sits for the task's argument.
      if (!u.go_to(UnitDestination::set(Unit::kOrderSitWait, 0, 0, 0, u.f.task.argument))) u.order_done(0);
      break;
    case UnitPlayer::kStateSitStandUp:
      if (!u.stand_up()) u.order_done(0);
      break;
    case UnitPlayer::kStateSitRelease:
      player_release_seat(u);
      u.order_done(1);
      break;
    default:
      break;
  }
}

// Success goes up one state at a time from 88 to 92. A failure anywhere jumps to 92, so the
// release step runs before the task finishes, however far the avatar got.
void sit_order_done(Unit& u, i16 success) {
  i32& state = u.f.task.state;
  if (state == UnitPlayer::kStateSitRelease) {
    u.finish_task(1);
    return;
  }
  if (state < UnitPlayer::kStateSitFirst || state > UnitPlayer::kStateSitRelease) return;
  state = success ? state + 1 : UnitPlayer::kStateSitRelease;
}

// A seated avatar gets a sit-wait of 0 instead of the stop order and is not made to give up its
// seat here. One that is not seated lets go of its seat only after the stop order has been
// accepted.
void sit_end(Unit& u) {
  if (u.f.flags & Unit::kSeated) {
    if (u.go_to(UnitDestination::set(Unit::kOrderSitWait, 0, 0, 0, 0))) u.finish_task(1);
    return;
  }
  if (u.go_to(UnitDestination::set(Unit::kOrderStop, 0, 0, 0, 0))) {
    u.finish_task(1);
    player_release_seat(u);
  }
}

// ---- cooking contest (23) ----

// The item in use, when it still exists, let go.
void release_item_in_use(Unit& u) {
  if (u.f.job_items[0] && item_array[i32(u.f.job_items[0])]) u.use_item(i32(u.f.job_items[0]), false, 0);
  u.f.job_items[0] = 0;
}

void contest_begin(Unit& u) {
  begin_at(u, UnitPlayer::kStateContestWait);
  // A request left from an earlier contest would otherwise end the wait on the first pass.
  u.as_player()->p.next_contest_state = 0;
}

// Faces the spot's direction and walks to its cell; a spot without a
// direction faces from the avatar's cell toward the storey's centre.
void contest_walk(UnitPlayer& u, bool found, const MinigameApi::ContestSpot& spot, i32 order, i16 argument) {
  // No spot counts as a failed order, so contest_order_done decides whether the avatar waits on or
  // leaves the contest.
  if (!found) {
    u.order_done(0);
    return;
  }
  i32 direction = spot.direction;
  if (direction == -1) {
    const Floor* floor = u.get_floor();
    const i32 cx = floor ? floor->width() / 2 : 0, cy = floor ? floor->height() / 2 : 0;
    // Rounds a heading of 256 parts to the nearest of eight directions: adding 16, half a sector,
    // moves the borders between them. A heading of 40 gives 56 / 32 = 1; a heading of 250 gives
    // 266, wrapped to 10, and so 0.
    direction = ((unit_heading(float(cx - u.pos_cell_x()), float(cy - u.pos_cell_y())) + 16) & 255) / 32;
  }
  // Back to 256 parts a turn, 32 for each direction: direction 3 faces 96.
  u.set_facing(u8(direction * 32));
  if (!u.go_to(UnitDestination::set(order, 0, i16(spot.x), i16(spot.y), argument))) u.order_done(0);
}

// One pass of the contest task. The contest is looked up from the avatar's present place each
// time, and each walking state asks for its spot afresh, so nothing about the kitchen is kept
// between passes.
void contest_process(Unit& unit) {
  UnitPlayer& u = *unit.as_player();
  MinigameApi& contests = minigame_api();
  const i32 contest = u.get_contest();
  MinigameApi::ContestSpot spot;
  switch (u.f.task.state) {
    case UnitPlayer::kStateContestWait:
      // The wait only polls: without a request no order is started, and the avatar stays in this
      // state until next_contest_state is set.
      if (u.p.next_contest_state) u.order_done(1);
      break;
    case UnitPlayer::kStateToStation: {
      const bool found = contests.station_spot(contest, u.f.record_no, spot);
      contest_walk(u, found, spot, UnitPlayer::kOrderToStation, 0);
      break;
    }
    case UnitPlayer::kStateCooking:
      // Pushed before the new task is set, so the contest task stays underneath in state 95 and
      // goes on from there when the recipe task is over.
      u.push_task(0);
      u.set_task(UnitPlayer::kTaskPrepareFood, 0);
      break;
    case UnitPlayer::kStateBackToStation: {
      const bool found = contests.station_spot(contest, u.f.record_no, spot);
      contest_walk(u, found, spot, kOrderMove, 1);
      break;
    }
    case UnitPlayer::kStatePresent: {
      const bool found = contests.presentation_spot(contest, u.f.record_no, spot);
      contest_walk(u, found, spot, UnitPlayer::kOrderPresent, 0);
      break;
    }
    case UnitPlayer::kStateJudged: {
      const bool found = contests.judging_spot(contest, u.f.record_no, spot);
      contest_walk(u, found, spot, UnitPlayer::kOrderJudged, contests.round_entry(contest) == -1 ? 1 : 2);
      break;
    }
    case UnitPlayer::kStateContestLast:
      u.order_done(1);
      break;
    default:
      break;
  }
}

// The team of the partner is done: the avatars of the place cooking at a
// contest kitchen stop where they walk.
void contest_team_done(UnitPlayer& u, i32 contest) {
  // From here prepare_steps refuses further steps to avatars whose partner is not the team's chef,
  // and contest_order_done sends failed orders back to the wait instead of out of the contest.
  minigame_api().set_team_finished(contest, true);
  const i32 place = u.get_place();
  for (i32 i = 1; i <= unit_array.size(); ++i) {
    Unit* other = unit_array[i];
    UnitPlayer* a = other ? other->as_player() : nullptr;
    // Passes over empty records, units that are no avatars, avatars of other places and those at a
    // contest's single kitchen (-1).
    if (!a || a->get_place() != place || a->p.contest_kitchen == -1) continue;
    if (a->f.task.task == UnitPlayer::kTaskCookContest && a->f.task.state == UnitPlayer::kStateCooking)
      a->f.cur_order.x = 0;
  }
}

// Picks the contest task's next state. Every finished station, cooking or presenting step returns
// to the wait, so the order of the steps comes from the requests in next_contest_state and not
// from the state numbers.
void contest_order_done(Unit& unit, i16 success) {
  UnitPlayer& u = *unit.as_player();
  i32& state = u.f.task.state;
  const i32 contest = u.get_contest();
  if (!success) {
    // A failure in 93 to 98 leaves the contest, unless a team has finished: then the avatar goes
    // back to waiting for its next request. In 99 a failure changes nothing.
    if (state >= UnitPlayer::kStateContestWait && state < UnitPlayer::kStateContestLast)
      state = minigame_api().team_finished(contest) ? UnitPlayer::kStateContestWait : UnitPlayer::kStateContestLast;
    return;
  }
  switch (state) {
    case UnitPlayer::kStateContestWait:
      // The request is used up as it is taken. Were it left standing, the next wait would start
      // the same step again: a request of 94 gives one walk to the station and then a quiet wait
      // at 93.
      state = u.p.next_contest_state;
      u.p.next_contest_state = 0;
      // Reached when an order is reported done during the wait without any request. State 0
      // belongs to no task step, so the wait is restored.
      if (state == 0) {
        err.message("Cooking Contest Unknown NextTaskState??");
        state = UnitPlayer::kStateContestWait;
      }
      break;
    case UnitPlayer::kStateToStation:
    case UnitPlayer::kStateBackToStation:
    case UnitPlayer::kStatePresent:
    case UnitPlayer::kStateJudged:
      state = UnitPlayer::kStateContestWait;
      break;
    case UnitPlayer::kStateCooking:
      // Only the avatar whose partner is the team's chef ends the cooking for the whole team; the
      // others just go back to waiting.
      if (minigame_api().get_team_chef(contest) == u.p.partner) contest_team_done(u, contest);
      state = UnitPlayer::kStateContestWait;
      break;
    case UnitPlayer::kStateContestLast:
      u.finish_task(1);
      break;
    default:
      break;
  }
}

// ---- cooking a recipe (24); the phase is the step's index ----

struct PlayerCookConstants {
  // False until player_cook_rule has read the two values. Replacing the whole struct sets it back,
  // and the next use reads them again.
  bool loaded = false;
  i32 max_anim = 0;
  float pro_speed = 0;
};
PlayerCookConstants player_cook_constants;

const PlayerCookConstants& player_cook_rule() {
  if (!player_cook_constants.loaded) {
    player_cook_constants.max_anim = i32(gameplay_real(game_play_res.value("COOKMETH", "MAXANIM")));
    player_cook_constants.pro_speed = float(gameplay_real(game_play_res.value("PROGAME", "PROSPEED")));
    player_cook_constants.loaded = true;
  }
  return player_cook_constants;
}

// Orders that take up time. prepare_process waits out the step's minutes and then sends the
// order's number plus 1 to finish it, so 32 is closed by 33.
bool timed_order(i32 order) {
  for (i32 o : {32, 34, 36, 38, 111, 113})
    if (order == o) return true;
  return false;
}
// Orders that are over with their first report: the wait and finish states pass at once, with no
// second order. A step's order has to be in one of these two groups, because states 101 and 102
// neither start nor report anything for another number.
bool instant_order(i32 order) { return (order >= 25 && order <= 31) || (order >= 99 && order <= 110); }

// The recipe's steps for the avatar; null after order done with 0 when
// the other team has finished or there are none.
const RecipeSteps* prepare_steps(UnitPlayer& u) {
  MinigameApi& contests = minigame_api();
  const i32 contest = u.get_contest();
  // A finished contest still lets the avatar go on when its own partner is the team's chef.
  if (contests.team_finished(contest) && contests.get_team_chef(contest) != u.p.partner) {
    u.order_done(0);
    return nullptr;
  }
  // At a single kitchen the recipe is the contest's, otherwise it is the contestant's own.
  // prepare_order_done makes the same choice to count the steps, so both places must change
  // together.
  const i32 recipe = u.p.contest_kitchen == -1 ? contests.contest_recipe(contest)
                                               : contests.get_contestant_recipe(contest, u.f.record_no);
  const RecipeSteps* steps = recipe_res.has_id(recipe) ? &recipe_res[recipe].steps : nullptr;
  if (!steps || steps->count <= 0) {
    u.order_done(0);
    return nullptr;
  }
  return steps;
}

// The task's argument is the step index, from 0. It is held against both the recipe's count and
// the size of the step array, so a count larger than the array cannot lead past its end.
const RecipeStep* current_step(const Unit& u, const RecipeSteps& steps) {
  const i32 s = u.f.task.argument;
  return s >= 0 && s < steps.count && s < RecipeSteps::kSlots ? &steps.steps[s] : nullptr;
}

// Called after a step's first order and again at the task's end. The record is cleared before
// anything else, so the second call finds no prop.
void remove_prop(Unit& u) {
  const i32 prop = i32(u.f.job_items[1]);
  u.f.job_items[1] = 0;
  Item* item = prop ? item_array[prop] : nullptr;
  if (!item) return;
  Floor* floor = u.get_floor();
  bool listed = false;
  // Decides how the prop goes: one listed on the avatar's present storey must be taken off through
  // that storey, while one not listed there, or without a storey, is deleted from the item array
  // directly.
  for (i32 i = floor ? floor->item_count() : 0; i >= 1 && !listed; --i) listed = floor->get_item2_recno(i) == prop;
  if (listed)
    floor->remove_item_by_recno(prop, false, true);
  else
    item_array.del_item(prop);
}

// A prop beside the tool: cells from the tool's cell by its direction.
void place_prop(Unit& u, const Item& tool, i32 order) {
  static constexpr i16 kChopOffsets[4][2] = {{6, 0}, {2, 6}, {2, 2}, {0, 2}};
  static constexpr i16 kBoilOffsets[4][2] = {{2, 0}, {2, 2}, {6, 2}, {0, 6}};
  // Only orders 25 and 27 bring a prop; for the rest the type stays 0 and nothing is placed.
  const i32 type = order == 25 ? 130 : order == 27 ? 128 : 0;
  Floor* floor = u.get_floor();
  if (!type || !floor) return;
  const i16 id = item_res.pick_random_item(type, nullptr, nullptr);
  if (!id) return;
  // Halves the tool's eight directions to the four rows of the offset table. With order 25, a tool
  // of direction 2 at (40, 20) uses row 1, {2, 6}, and the prop stands at (42, 26).
  const i32 d = (tool.direction / 2) & 3;
  const i16(*offsets)[2] = type == 130 ? kChopOffsets : kBoilOffsets;
  const i32 prop =
      floor->create_item(id, tool.direction, i16(tool.x1 + offsets[d][0]), i16(tool.y1 + offsets[d][1]), false, true);
  // A prop that cannot be created is simply left out; the order already under way is not affected.
  if (prop <= 0) return;
  u.use_item(prop, true, -1);
  u.f.job_items[1] = u32(prop);
}

// Starts the step of the current index. A tool still held from the step before is kept when its
// type fits; otherwise it is let go before the station is searched for the right one.
void prepare_start_step(UnitPlayer& u, const RecipeSteps& steps, const RecipeStep& step) {
  Item* tool = u.f.job_items[0] ? item_array[i32(u.f.job_items[0])] : nullptr;
  if (!tool || tool->item_type != step.tool) {
    release_item_in_use(u);
    const i32 found = minigame_api().find_station_item(u.get_contest(), u.f.record_no, step.tool);
    tool = found ? item_array[found] : nullptr;
    if (!tool) {
      // No station item of the tool: the step is skipped.
      u.order_done(1);
      return;
    }
    u.use_item(found, true, -1);
    u.f.job_items[0] = u32(found);
  }
  // Cut to whole minutes for the order, so 2.9 becomes 2. The wait state compares with the uncut
  // value.
  const float minutes = UnitPlayer::step_minutes(steps, u.f.task.argument);
  if (!u.go_to(UnitDestination::set(step.order, u32(tool->item_recno), tool->x1, tool->y1, i16(minutes)))) {
    u.order_done(0);
    return;
  }
  place_prop(u, *tool, step.order);
}

void prepare_begin(Unit& u) {
  begin_at(u, UnitPlayer::kStatePrepareFirst);
  u.f.task.argument = 0;
}

// Takes one recipe step through start, wait and finish, states 100 to 102, and closes the task in
// 103. prepare_steps is asked on each working pass, so an avatar notices during a step that the
// other team has finished.
void prepare_process(Unit& unit) {
  UnitPlayer& u = *unit.as_player();
  const i32 state = u.f.task.state;
  if (state == UnitPlayer::kStatePrepareEnd) {
    // In this state the argument holds the result, 1 or 0, and no longer a step index. It is read
    // before task_end lets things go and is reported afterwards.
    const i16 phase = u.f.task.argument;
    u.task_end();
    u.order_done(phase);
    return;
  }
  if (state < UnitPlayer::kStatePrepareFirst || state > UnitPlayer::kStatePrepareFinish) return;
  const RecipeSteps* steps = prepare_steps(u);
  // prepare_steps has already reported the failure; a second report here would act on the state
  // that follows.
  if (!steps) return;
  const RecipeStep* step = current_step(u, *steps);
  if (!step) {
    u.order_done(0);
    return;
  }
  if (state == UnitPlayer::kStatePrepareFirst) {
    prepare_start_step(u, *steps, *step);
  } else if (state == UnitPlayer::kStatePrepareWait) {
    if (instant_order(step->order))
      u.order_done(1);
    else if (timed_order(step->order)) {
      // The minutes must be exceeded, not just reached: a step of 5 minutes goes on only once more
      // than 5 have passed since the stamp.
      if (minutes_since(u.f.order_stamp) > UnitPlayer::step_minutes(*steps, u.f.task.argument))
        u.order_done(1);
      else
        Unit::waiting_time += float(sys.elapsed_ms);
    }
  } else if (instant_order(step->order)) {
    u.order_done(1);
  } else if (timed_order(step->order)) {
    // A skipped step has no item to finish at.
    Item* tool = u.f.job_items[0] ? item_array[i32(u.f.job_items[0])] : nullptr;
    if (!tool)
      u.order_done(1);
    else if (!u.go_to(UnitDestination::set(step->order + 1, u32(tool->item_recno), tool->x1, tool->y1, 0)))
      u.order_done(0);
  }
}

// Moves the recipe on. The argument is the step index while states 100 to 102 run and becomes the
// task's result on entering 103.
void prepare_order_done(Unit& unit, i16 success) {
  UnitPlayer& u = *unit.as_player();
  i32& state = u.f.task.state;
  i16& phase = u.f.task.argument;
  if (state == UnitPlayer::kStatePrepareEnd) {
    u.finish_task(u8(success ? 1 : 0));
    return;
  }
  if (state < UnitPlayer::kStatePrepareFirst || state > UnitPlayer::kStatePrepareFinish) return;
  if (!success) {
    phase = 0;
    state = UnitPlayer::kStatePrepareEnd;
    return;
  }
  if (state == UnitPlayer::kStatePrepareFirst) {
    // The prop belongs to the step's first order only. The waiting time is counted from the stamp
    // taken next, so the walk to the tool is not part of it.
    remove_prop(u);
    u.f.order_stamp = game_clock.minute_of_day();
    state = UnitPlayer::kStatePrepareWait;
  } else if (state == UnitPlayer::kStatePrepareWait) {
    state = UnitPlayer::kStatePrepareFinish;
  } else {
    const i32 contest = u.get_contest();
    const i32 recipe = u.p.contest_kitchen == -1 ? minigame_api().contest_recipe(contest)
                                                 : minigame_api().get_contestant_recipe(contest, u.f.record_no);
    const i32 count = recipe_res.has_id(recipe) ? recipe_res[recipe].steps.count : 0;
    if (count <= 0) {
      phase = 0;
      state = UnitPlayer::kStatePrepareEnd;
    } else if (phase + 1 < count) {
      // With three steps the index runs 0, 1, 2, each starting again at state 100; after index 2
      // the result 1 takes its place.
      phase = i16(phase + 1);
      state = UnitPlayer::kStatePrepareFirst;
    } else {
      phase = 1;
      state = UnitPlayer::kStatePrepareEnd;
    }
  }
}

// Undoes what a recipe may have left behind: the tool, the prop, both hands and carried items.
// State 103 gets here through task_end before the result is reported.
void prepare_end(Unit& u) {
  release_item_in_use(u);
  remove_prop(u);
  u.release_hand('l', 0, true);
  u.release_hand('r', 0, true);
  u.f.held_items[0] = u.f.held_items[1] = 0;
  u.release_carried_items(0, true);
}

// The rows stand in the order of the task numbers, 21 to 24; a new task needs its row at the
// matching place.
constexpr UnitTaskHandlers kPlayerRows[] = {
    {walk_begin, walk_process, walk_order_done, stop_and_finish},
    {sit_begin, sit_process, sit_order_done, sit_end},
    {contest_begin, contest_process, contest_order_done, release_item_in_use},
    {prepare_begin, prepare_process, prepare_order_done, prepare_end},
};
constexpr UnitTaskTable kPlayerTable{i32(UnitPlayer::kTaskWalkAround), kPlayerRows};

}  // namespace

UnitPlayer::UnitPlayer() = default;

// The avatar owns its script and texts through plain pointers, which is why the class cannot be
// copied.
UnitPlayer::~UnitPlayer() { unload_script(); }

void UnitPlayer::load_script(const char* name) {
  // A null name or one without a script text gives no message; only a text that fails to compile
  // does.
  const char* text = name ? script_res.get_script(name) : nullptr;
  char error[512] = {};
  script = text ? script_api().compile_script(text, error, sizeof error) : nullptr;
  // The compiler has shown its error; the avatar shows it once more.
  if (text && !script) err.message("%s", error);
  // The name is kept even when nothing was compiled, cut to 260 characters. strncpy adds no
  // terminator to a longer name, so the last byte is set by hand.
  std::strncpy(p.script_name, name ? name : "", sizeof p.script_name - 1);
  p.script_name[sizeof p.script_name - 1] = 0;
  // Deleted before the file is looked for, so a script without texts does not go on with those of
  // the one before.
  delete texts;
  texts = nullptr;
  const std::string path = UnitCustomer::script_texts_path(p.script_name);
  if (!path.empty() && Misc::file_exists(path.c_str())) {
    texts = new DialogTextRes;
    texts->load(path.c_str());
  }
}

void UnitPlayer::unload_script() {
  if (script) script_api().release_script(script);
  script = nullptr;
  delete texts;
  texts = nullptr;
}

void UnitPlayer::run_script() {
  if (script) script_api().execute_unit_script(script, kScriptContext, *this);
}

void UnitPlayer::set_name(const char* text) {
  if (!text || std::strlen(text) >= sizeof p.name) return;
  std::strcpy(p.name, text);
}

UnitChef* UnitPlayer::get_partner() const {
  Unit* u = p.partner > 0 ? unit_array[p.partner] : nullptr;
  return u ? u->as_chef() : nullptr;
}

// Shares the recipe's whole time among its steps by weight. With weights 2, 3 and 5 and a whole
// time of 20 minutes, index 1 gets 20 x 3 / 10 = 6. An index outside the recipe takes 0 minutes.
float UnitPlayer::step_minutes(const RecipeSteps& steps, i32 index) {
  if (index < 0 || index >= steps.count || index >= RecipeSteps::kSlots) return 0;
  i16 sum = 0;  // held in 16 bits
  for (i32 i = 0; i < steps.count && i < RecipeSteps::kSlots; ++i) sum = i16(sum + steps.steps[i].duration);
  // Weights that add up to nothing give no time rather than a division by 0.
  if (sum == 0) return 0;
  const PlayerCookConstants& c = player_cook_rule();
  return float(c.max_anim) * c.pro_speed / 1000.0f * (float(steps.steps[index].duration) / float(sum));
}

void UnitPlayer::forget_constants() { player_cook_constants = {}; }

i32 UnitPlayer::get_place() const { return view_api().place_of_storey(f.floor); }

i32 UnitPlayer::get_contest() const {
  const i32 place = get_place();
  return place ? minigame_api().contest_of_place(place) : 0;
}

void UnitPlayer::choose_task() { run_script(); }

void UnitPlayer::post_process() {
  // Copied before the substitution overwrites them; the ending scene needs them to put the walk
  // back.
  const i16 code = f.anim_action, clip = f.clip_index;
  const i8 variant = f.clip_flag;
  if (!substitute_unique_anim()) return;
  // The substitution's previous clip is a walk: the ending scene puts it
  // back, and the previous fields become none.
  if ((code == 11 || code == 20) && get_story_character() == kEndingWalker && view_api().shows_ending_scene()) {
    f.anim_action = code, f.clip_index = clip, f.clip_flag = variant;
    f.prev_action = -1;
  }
}

void UnitPlayer::task_begin() { run_task_begin(kPlayerTable); }

void UnitPlayer::task_end() { run_task_end(kPlayerTable); }

void UnitPlayer::task_process() { process_step(*this, kPlayerTable); }

void UnitPlayer::order_done(i16 success) { order_done_step(*this, kPlayerTable, success); }

void UnitPlayer::write_parts(ByteWriter& w) const {
  Unit::write_parts(w);
  p.write(w);
}

bool UnitPlayer::read_parts(ByteReader& r) {
  // Read into a local block, so the avatar's fields, script and texts stay as they were when the
  // block is refused. The unit's own part has been read by then.
  PlayerFields in;
  if (!Unit::read_parts(r) || !in.read(r)) return false;
  // A saved state outside the contest task would lead it into no state.
  if (in.next_contest_state != 0 &&
      (in.next_contest_state < kStateContestWait || in.next_contest_state > kStateContestLast))
    return false;
  in.script_name[sizeof in.script_name - 1] = 0;
  in.name[sizeof in.name - 1] = 0;
  // The old script does not belong to the restored name and goes before the fields are replaced.
  // Nothing is compiled here; that takes a call of load_script.
  unload_script();
  p = in;
  return true;
}

void register_player_class() {
  for (i32 type : {kUnitPlayer1, kUnitPlayer2})
    register_unit_class(type, [] { return static_cast<Unit*>(new UnitPlayer); });
}
