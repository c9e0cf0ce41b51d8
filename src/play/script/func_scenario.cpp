// The FUNC commands of a scenario as a whole: the city camera's input, the
// shown place's contest and sub-places, the game date, the game event
// number and the end conditions.
#include <string>

#include "api/minigame_api.h"
#include "api/panels_api.h"
#include "app/sys.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/restaurant_name_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"

namespace {

// Lets a scenario script steer the city camera, the shown place and its cooking contest, the game
// speed, the date test and the end conditions. Commands read their arguments by position from 1
// and work on shared objects such as place_view, game and game_clock. Those that need a place ask
// place_view first and, without one, do nothing or answer 0. The two speed commands are a pair
// joined by func_remembered_speed_level, so a set has to run before a restore has any effect.
constexpr i32 kAny = -1;
// Phases 2 to 5 count as started, so a finished contest still answers yes to the started test.
constexpr i32 kContestFinished = 5;
constexpr i32 kContestStartedFirst = 2;

// A list argument the end conditions take: 0 the win list, 1 the second.
bool valid_list(i32 list) { return list == 0 || list == 1; }

// The contest of the shown place, 0 when none.
i32 shown_contest() {
  const Place* place = place_view.get_place();
  return place && place->has_cook_cont() ? place->cook_cont : 0;
}

}  // namespace

// The speed level in force before the last set command; 0 means there is nothing to restore.
i32 func_remembered_speed_level = 0;

void func_set_game_speed(ESFuncState& call, const ScriptOwner&) {
  // Read before the new level is set, or the old one would be lost. A speed of 0 is stored as
  // level 0, which the restore command skips.
  func_remembered_speed_level = sys.speed ? BotBarIn::speed_level_of(sys.speed) : 0;
  panels_api().set_game_speed(call.arg_int(1), 0);
}

void func_restore_game_speed(ESFuncState&, const ScriptOwner&) {
  // The remembered level is kept, so a second restore asks for the same level again.
  if (func_remembered_speed_level) panels_api().set_game_speed(func_remembered_speed_level, 0);
}

void func_set_city_view_camera_control(ESFuncState& call, const ScriptOwner&) {
  city_view.walk.arrival = u8(call.arg_int(1));
}

void func_set_cook_cont_file_name(ESFuncState& call, const ScriptOwner&) {
  const Place* place = place_view.get_place();
  if (!place || !place->has_cook_cont()) return;
  // The script gives the name without its extension: FINAL becomes FINAL.TXT.
  std::string name = call.arg_str(1);
  name += ".TXT";
  minigame_api().set_contest_file_name(place->building, name.c_str());
}

void func_cook_cont_has_started(ESFuncState& call, const ScriptOwner&) {
  const i32 contest = shown_contest();
  // Without a contest the phase is taken as 0, which lies below the started range and gives the
  // answer 0.
  const i32 phase = contest ? minigame_api().contest_phase(contest) : 0;
  call.set_int(phase >= kContestStartedFirst && phase <= kContestFinished ? 1 : 0);
}

void func_cook_cont_has_ended(ESFuncState& call, const ScriptOwner&) {
  const i32 contest = shown_contest();
  call.set_int(contest && minigame_api().contest_phase(contest) == kContestFinished ? 1 : 0);
}

void func_create_subplace(ESFuncState& call, const ScriptOwner&) {
  call.set_int(place_view.get_place() ? place_view.create_subplace() : 0);
}

void func_goto_subplace(ESFuncState& call, const ScriptOwner&) {
  if (place_view.get_place()) place_view.goto_subplace(call.arg_int(1));
}

void func_set_script_name(ESFuncState& call, const ScriptOwner&) {
  if (!place_view.get_place()) return;
  place_view.set_script_name(call.arg_str(1), call.arg_int(2));
}

void func_is_game_time(ESFuncState& call, const ScriptOwner&) {
  // The clock holds minutes of the day: 810.5 gives hour 13, and 810.5 less 780 leaves minute 30.
  const i32 hour = i32(game_clock.minute / 60.0f);
  const i32 minute = i32(game_clock.minute - float(hour * 60));
  const i32 now[5] = {i32(game_clock.year), i32(game_clock.month), i32(game_clock.day_of_month), hour, minute};
  i32 match = 1;
  // An argument of -1 matches anything, so -1, -1, -1, 13, 30 holds at 13:30 on every date. The
  // minute must be equal, not merely passed.
  for (i32 n = 1; n <= 5; ++n)
    if (call.arg_int(n) != kAny && call.arg_int(n) != now[n - 1]) match = 0;
  call.set_int(match);
}

void func_is_game_event_id(ESFuncState& call, const ScriptOwner&) {
  // Read back as signed, so that an event number of -1, stored as 65535, still equals -1 here.
  call.set_int(i16(game.script_word) == call.arg_int(1) ? 1 : 0);
}

void func_set_game_event_id(ESFuncState& call, const ScriptOwner&) { game.script_word = u16(call.arg_int(1)); }

void func_add_end_condition(ESFuncState& call, const ScriptOwner&) {
  const u8 goal = end_cond_res.find(call.arg_str(1));
  const i32 list = call.arg_int(2);
  // A goal of 0 is an unknown name; it and a list other than 0 or 1 leave the conditions as they
  // are.
  if (!goal || !valid_list(list)) return;
  const char* restaurant = call.arg_str(6);
  // An empty restaurant name skips the search and passes name id 0.
  const u16 name_id = restaurant[0] ? u16(restaurant_name_res.search(restaurant)) : 0;
  game.add_end_cond(goal, list, call.arg_float(3), call.arg_int(4), float(call.arg_int(5)), name_id);
}

void func_set_end_condition_para(ESFuncState& call, const ScriptOwner&) {
  const u8 goal = end_cond_res.find(call.arg_str(1));
  if (goal) game.set_end_cond_target(goal, call.arg_float(2));
}

void func_del_end_condition(ESFuncState& call, const ScriptOwner&) {
  const u8 goal = end_cond_res.find(call.arg_str(1));
  if (goal && valid_list(call.arg_int(2))) game.del_end_cond(goal, call.arg_int(2));
}

void func_move_end_condition(ESFuncState& call, const ScriptOwner&) {
  const u8 goal = end_cond_res.find(call.arg_str(1));
  if (goal && valid_list(call.arg_int(2))) game.move_end_cond(goal, call.arg_int(2));
}
