#include "world/staff/unit_player.h"

#include <cstring>
#include <string>

#include "api/minigame_api.h"
#include "api/script_api.h"
#include "api/view_api.h"
#include "core/err.h"
#include "core/misc.h"
#include "game/script_res.h"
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
  if (u.f.seat_item && item_array[i32(u.f.seat_item)]) u.use_item(i32(u.f.seat_item), false, 0);
  u.f.seat_item = 0;
}

void sit_begin(Unit& u) { begin_at(u, UnitPlayer::kStateSitFirst); }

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

void sit_order_done(Unit& u, i16 success) {
  i32& state = u.f.task.state;
  if (state == UnitPlayer::kStateSitRelease) {
    u.finish_task(1);
    return;
  }
  if (state < UnitPlayer::kStateSitFirst || state > UnitPlayer::kStateSitRelease) return;
  state = success ? state + 1 : UnitPlayer::kStateSitRelease;
}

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
  u.as_player()->p.next_contest_state = 0;
}

// Faces the spot's direction and walks to its cell; a spot without a
// direction faces from the avatar's cell toward the storey's centre.
void contest_walk(UnitPlayer& u, bool found, const MinigameApi::ContestSpot& spot, i32 order, i16 argument) {
  if (!found) {
    u.order_done(0);
    return;
  }
  i32 direction = spot.direction;
  if (direction == -1) {
    const Floor* floor = u.get_floor();
    const i32 cx = floor ? floor->width() / 2 : 0, cy = floor ? floor->height() / 2 : 0;
    direction = ((unit_heading(float(cx - u.pos_cell_x()), float(cy - u.pos_cell_y())) + 16) & 255) / 32;
  }
  u.set_facing(u8(direction * 32));
  if (!u.go_to(UnitDestination::set(order, 0, i16(spot.x), i16(spot.y), argument))) u.order_done(0);
}

void contest_process(Unit& unit) {
  UnitPlayer& u = *unit.as_player();
  MinigameApi& contests = minigame_api();
  const i32 contest = u.get_contest();
  MinigameApi::ContestSpot spot;
  switch (u.f.task.state) {
    case UnitPlayer::kStateContestWait:
      if (u.p.next_contest_state) u.order_done(1);
      break;
    case UnitPlayer::kStateToStation: {
      const bool found = contests.station_spot(contest, u.p.contest_slot, spot);
      contest_walk(u, found, spot, UnitPlayer::kOrderToStation, 0);
      break;
    }
    case UnitPlayer::kStateCooking:
      u.push_task(0);
      u.set_task(UnitPlayer::kTaskPrepareFood, 0);
      break;
    case UnitPlayer::kStateBackToStation: {
      const bool found = contests.station_spot(contest, u.p.contest_slot, spot);
      contest_walk(u, found, spot, kOrderMove, 1);
      break;
    }
    case UnitPlayer::kStatePresent: {
      const bool found = contests.presentation_spot(contest, u.p.contest_slot, spot);
      contest_walk(u, found, spot, UnitPlayer::kOrderPresent, 0);
      break;
    }
    case UnitPlayer::kStateJudged: {
      const bool found = contests.judging_spot(contest, u.p.contest_slot, spot);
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
  minigame_api().set_team_finished(contest, true);
  const i32 place = u.get_place();
  for (i32 i = 1; i <= unit_array.size(); ++i) {
    Unit* other = unit_array[i];
    UnitPlayer* a = other ? other->as_player() : nullptr;
    if (!a || a->get_place() != place || a->p.contest_kitchen == -1) continue;
    if (a->f.task.task == UnitPlayer::kTaskCookContest && a->f.task.state == UnitPlayer::kStateCooking)
      a->f.cur_order.x = 0;
  }
}

void contest_order_done(Unit& unit, i16 success) {
  UnitPlayer& u = *unit.as_player();
  i32& state = u.f.task.state;
  const i32 contest = u.get_contest();
  if (!success) {
    if (state >= UnitPlayer::kStateContestWait && state < UnitPlayer::kStateContestLast)
      state = minigame_api().team_finished(contest) ? UnitPlayer::kStateContestWait : UnitPlayer::kStateContestLast;
    return;
  }
  switch (state) {
    case UnitPlayer::kStateContestWait:
      state = u.p.next_contest_state;
      u.p.next_contest_state = 0;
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

constexpr UnitTaskHandlers kPlayerRows[] = {
    {walk_begin, walk_process, walk_order_done, stop_and_finish},
    {sit_begin, sit_process, sit_order_done, sit_end},
    {contest_begin, contest_process, contest_order_done, release_item_in_use},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr UnitTaskTable kPlayerTable{i32(UnitPlayer::kTaskWalkAround), kPlayerRows};

}  // namespace

UnitPlayer::UnitPlayer() = default;

UnitPlayer::~UnitPlayer() { unload_script(); }

void UnitPlayer::load_script(const char* name) {
  const char* text = name ? script_res.get_script(name) : nullptr;
  char error[512] = {};
  script = text ? script_api().compile_script(text, error, sizeof error) : nullptr;
  // The compiler has shown its error; the avatar shows it once more.
  if (text && !script) err.message("%s", error);
  std::strncpy(p.script_name, name ? name : "", sizeof p.script_name - 1);
  p.script_name[sizeof p.script_name - 1] = 0;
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

i32 UnitPlayer::get_place() const { return view_api().place_of_storey(f.floor); }

i32 UnitPlayer::get_contest() const {
  const i32 place = get_place();
  return place ? minigame_api().contest_of_place(place) : 0;
}

void UnitPlayer::choose_task() { run_script(); }

void UnitPlayer::task_begin() { run_task_begin(kPlayerTable); }

void UnitPlayer::task_end() { run_task_end(kPlayerTable); }

void UnitPlayer::task_process() { process_step(*this, kPlayerTable); }

void UnitPlayer::order_done(i16 success) { order_done_step(*this, kPlayerTable, success); }

void UnitPlayer::write_parts(ByteWriter& w) const {
  Unit::write_parts(w);
  p.write(w);
}

bool UnitPlayer::read_parts(ByteReader& r) {
  PlayerFields in;
  if (!Unit::read_parts(r) || !in.read(r)) return false;
  // A saved state outside the contest task would lead it into no state.
  if (in.next_contest_state != 0 &&
      (in.next_contest_state < kStateContestWait || in.next_contest_state > kStateContestLast))
    return false;
  in.script_name[sizeof in.script_name - 1] = 0;
  in.name[sizeof in.name - 1] = 0;
  unload_script();
  p = in;
  return true;
}

void register_player_class() {
  for (i32 type : {kUnitPlayer1, kUnitPlayer2})
    register_unit_class(type, [] { return static_cast<Unit*>(new UnitPlayer); });
}
