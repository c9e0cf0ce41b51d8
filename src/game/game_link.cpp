/*
 * Passes the calls of the GameSeam interface on to the game object and to the globals beside it,
 * such as the clock, the help and the demo screen. It holds no state of its own: the answers come
 * from those globals at the moment of the call. The gameplay constants can be loaded and read
 * through it before the game loads its resources. The per-frame upkeep is split into steps, and
 * the caller picks one step for each call.
 */
#include "game/game_link.h"

#include "audio/sound_res.h"
#include "core/view_focus.h"
#include "game/tables/animation_res.h"
#include "game/demo_screen.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "game/help.h"
#include "game/seams/game_city_seam.h"
#include "game/tables/model_res.h"

const char* GameLink::gameplay_value(const char* section, const char* key) {
  return game_play_res.find_value(section, key);
}

bool GameLink::load_gameplay_constants() {
  // False means the table was there already and was left alone. Only the table is loaded here,
  // while Game::load_gameplay_res also fills the constants kept elsewhere.
  if (game_play_res.is_loaded()) return false;
  game_play_res.load(GamePlayRes::kFile, false);
  return true;
}

void GameLink::unload_gameplay_constants() { game_play_res.release(); }

void GameLink::run() { game.run(); }
void GameLink::deinit_ingame_data() { game.deinit_ingame_data(); }
void GameLink::unload_all_res() { game.unload_all_res(); }
void GameLink::deinit() { game.end(); }

void GameLink::load_help(const char* file_name) { help.load(file_name); }
void GameLink::release_help() { help.release(); }
bool GameLink::demo_screen_open() { return demo_screen.active != 0; }

void GameLink::prepare_menu_scene() { game.build_menu_scene(); }

void GameLink::advance_clock() { game_clock.advance(); }
void GameLink::process_script() { game.process_script(); }
void GameLink::free_scene_actors() { game.free_scene_actors(); }
void GameLink::begin_wait() { game.begin_wait(); }
void GameLink::end_wait() { game.end_wait(); }
// Only a lost game holds the switch; a won stage waiting for Next does not.
bool GameLink::suppress_switch() { return game.result < 0; }
// With this flag set Game::init_ingame_data returns at once, and Game::deinit_ingame_data does its
// releases instead of returning early.
void GameLink::set_game_loaded() { game.ingame_ready = 1; }

void GameLink::upkeep(int step) {
  // A step number without a case is ignored.
  switch (step) {
    case upkeep_step::anim_clips:
      game.reload_anim_clips();
      break;
    case upkeep_step::item_res:
      // Only the city view without a restaurant interior takes the round.
      if (view_focus().city_shown() && !view_focus().restaurant) item_res.visit_models();
      break;
    case upkeep_step::animation_res:
      animation_res.idle_step();
      break;
    case upkeep_step::decor_info_array:
      game_city_seam().process_decor_info();
      break;
    case upkeep_step::model_res:
      model_res.process();
      break;
    case upkeep_step::sound_res:
      sound_res.process();
      break;
    case upkeep_step::recipe_res:
      recipe_res.process_models();
      break;
    case upkeep_step::ingred_res:
      ingred_res.process_models();
      break;
    case upkeep_step::firm_upgrade_item_res:
      firm_upgrade_item_res.process_models();
      break;
    default:
      break;
  }
}
