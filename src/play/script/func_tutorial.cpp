// The FUNC commands of the scenario number, the tutorial, the tile-game
// slots, a chef's celebrity and the mysterious items.
#include <cmath>

#include "game/game.h"
#include "play/panels/bars/tutor_in.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "play/script/tutorial.h"
#include "world/food/mysterious_item_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

namespace {

// A chef's unit of argument 1 (-1 the shown place's player unit, 0 none).
UnitChef* celebrity_chef(const ESFuncState& call, const ScriptOwner& owner) {
  if (call.arg_int(1) == 0) return nullptr;
  Unit* u = call.unit_arg(1, owner, true);
  return u ? u->as_chef() : nullptr;
}

}  // namespace

void func_get_scenario_id(ESFuncState& call, const ScriptOwner&) { call.set_int(game.stage); }

// A tutorial that already runs keeps its step; number and panel are set
// again all the same.
void func_run_tutorial(ESFuncState& call, const ScriptOwner&) {
  const i32 n = call.arg_int(1) & 0xff;
  if (!tutorial.start_blocked && !(tutorial.is_running() && tutorial.tutorial_id() == n)) tutorial.start(n);
  tutorial_panel.open();
  game.tutorial_level = u16(call.arg_int(1));
}

void func_clear_all_tile_game(ESFuncState&, const ScriptOwner&) { game.clear_tile_games(); }

void func_set_tile_game(ESFuncState& call, const ScriptOwner&) {
  game.set_tile_game(call.arg_int(2), call.arg_str(1), 0, (call.arg_int(3) & 0xff) != 0);
}

void func_start_tile_game(ESFuncState& call, const ScriptOwner&) { game.start_tile_game(call.arg_int(1)); }

void func_is_tile_game_finished(ESFuncState& call, const ScriptOwner&) {
  call.set_int(game.tile_game_done(call.arg_int(1)) ? 1 : 0);
}

void func_modify_celebrity_rating(ESFuncState& call, const ScriptOwner& owner) {
  if (UnitChef* chef = celebrity_chef(call, owner)) chef->modify_celebrity_by_event(call.arg_int(2), call.arg_str(3));
}

void func_modify_celebrity_rating_multi(ESFuncState& call, const ScriptOwner& owner) {
  UnitChef* chef = celebrity_chef(call, owner);
  if (!chef) return;
  const i32 amount = i32(std::trunc(float(chef->celebrity()) * call.arg_float(2)));
  chef->modify_celebrity_by_event(amount, call.arg_str(3));
}

void func_add_mysterious_item(ESFuncState& call, const ScriptOwner&) {
  mysterious_item_array.add_by_code(call.arg_str(2), 1);
}
