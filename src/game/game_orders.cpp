// The game object's orders: loading and releasing the resources and the
// interface bitmap sets, and building and releasing the in-game data. The
// orders themselves are the tables of game_steps.cpp.
#include <cstdio>
#include <cstring>

#include "app/seams/city_view_seam.h"
#include "app/seams/panel_seam.h"
#include "app/seams/place_view_seam.h"
#include "audio/sound_man.h"
#include "audio/sound_res.h"
#include "core/game_config.h"
#include "core/game_set.h"
#include "game/economy.h"
#include "game/game.h"
#include "game/game_play_const.h"
#include "game/game_play_res.h"
#include "game/game_steps.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_food_seam.h"
#include "game/seams/game_minigame_seam.h"
#include "game/seams/game_panels_seam.h"
#include "game/seams/game_save_seam.h"
#include "game/seams/game_script_seam.h"
#include "game/seams/game_staff_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/seams/game_unit_seam.h"
#include "game/seams/game_view_seam.h"
#include "mesh/bone_tree.h"
#include "path/path_finder.h"
#include "ui/bmp_res.h"
#include "ui/dialog_text_res.h"

namespace {

constexpr const char* kInterfacePackage = "INTERFAC";
constexpr const char* kProgressSet = "PROGRESS";
constexpr const char* kInitIngame = "init ingame data...";
constexpr const char* kDialogTexts = "SCRIPT\\EXTRACTED\\extracted_script.res";
constexpr i8 kStopMusic = 1;

// The seam of an owner above the game; null for the game itself and the
// subsystems below it, whose globals are called directly.
GameStepSeam* seam_of(StepOwner owner) {
  switch (owner) {
    case StepOwner::city:
      return &game_city_seam();
    case StepOwner::traffic:
      return &game_traffic_seam();
    case StepOwner::firm:
      return &game_firm_seam();
    case StepOwner::food:
      return &game_food_seam();
    case StepOwner::unit:
      return &game_unit_seam();
    case StepOwner::staff:
      return &game_staff_seam();
    case StepOwner::view:
      return &game_view_seam();
    case StepOwner::script:
      return &game_script_seam();
    case StepOwner::save:
      return &game_save_seam();
    case StepOwner::panels:
      return &game_panels_seam();
    case StepOwner::minigame:
      return &game_minigame_seam();
    default:
      return nullptr;
  }
}

}  // namespace

// ---- the steps the game runs itself ------------------------------------------------
// Steps of globals that do not exist yet show their text and call nothing.

void Game::run_load(ResStep step) {
  switch (step) {
    case ResStep::game_play_res:
      load_gameplay_res();
      break;
    case ResStep::bone_name_res:
      bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
      break;
    case ResStep::sound_res:
      sound_res.init();
      break;
    case ResStep::dialog_text_res:
      dialog_text_res.load(kDialogTexts);
      break;
    case ResStep::sound_man:
      sound_man.init();
      break;
    case ResStep::path_finder:
      path_finder.init();
      break;
    default:
      break;
  }
}

void Game::run_release(ResStep step) {
  switch (step) {
    case ResStep::path_finder:
      path_finder.deinit();
      break;
    case ResStep::free_scene_actors:
      free_scene_actors();
      break;
    case ResStep::sound_man:
      sound_man.deinit();
      break;
    case ResStep::sound_res:
      sound_res.deinit();
      break;
    case ResStep::bone_name_res:
      bone_name_res.deinit();
      break;
    case ResStep::dialog_text_res:
      dialog_text_res.unload();
      break;
    case ResStep::game_play_res:
      unload_gameplay_res();
      break;
    default:
      break;
  }
}

void Game::run_init_ingame(IngameStep step) {
  if (step == IngameStep::economy) economy.init();
}

void Game::run_deinit_ingame(IngameStep step) {
  if (step == IngameStep::economy) economy.deinit();
}

BmpRes* Game::bitmap_set_of(BmpStep step) {
  for (const BmpOrderStep& s : bitmap_order())
    if (s.step == step) {
      GameStepSeam* seam = seam_of(s.owner);
      return seam ? seam->bitmap_set(step) : nullptr;
    }
  return nullptr;
}

// ---- the constants ---------------------------------------------------------------

void Game::load_gameplay_res() {
  game_play_res.load(GamePlayRes::kFile, false);
  GamePlayConst::load();
  game_firm_seam().load_constants();
  game_staff_seam().load_attributes();
}

void Game::unload_gameplay_res() { game_play_res.release(); }

// ---- resources ------------------------------------------------------------------

void Game::load_all_res() {
  if (resources_loaded) return;
  PanelSeam& bar = panel_seam();
  if (BmpRes* progress = bar.progress_bitmap_set()) progress->load(kProgressSet);
  bar.create_progress();
  game_config.apply();
  load_interface_bitmaps();
  for (const OrderStep<ResStep>& s : load_order()) {
    if (s.text) bar.step_progress(s.text);
    if (GameStepSeam* seam = seam_of(s.owner))
      seam->load(s.step);
    else
      run_load(s.step);
  }
  resources_loaded = 1;
}

void Game::load_interface_bitmaps() {
  if (bitmaps_loaded) return;
  // The sets come from the INTERFAC package: another active one is put
  // back afterwards.
  const i16 interfac = game_set.find_set(kInterfacePackage);
  const i16 previous = game_set.set_open() ? game_set.active_set() : 0;
  const bool switched = interfac != 0 && previous != 0 && previous != interfac;
  if (switched) {
    game_set.close_set();
    game_set.open_set(interfac);
  }
  PanelSeam& bar = panel_seam();
  char text[64];
  for (const BmpOrderStep& s : bitmap_order()) {
    std::snprintf(text, sizeof text, "Loading %s", s.name);
    bar.step_progress(text);
    GameStepSeam* seam = seam_of(s.owner);
    if (BmpRes* set = seam ? seam->bitmap_set(s.step) : nullptr) set->load(s.code);
  }
  if (switched) {
    game_set.close_set();
    game_set.open_set(previous);
  }
  bitmaps_loaded = 1;
}

void Game::release_interface_bitmaps() {
  for (const BmpOrderStep& s : bitmap_order())
    if (BmpRes* set = bitmap_set_of(s.step)) set->release();
  if (BmpRes* progress = panel_seam().progress_bitmap_set()) progress->release();
  bitmaps_loaded = 0;
}

void Game::unload_all_res() {
  if (!resources_loaded) return;
  sound_man.play_music(kStopMusic);
  sound_man.stop_all(true, true);
  PanelSeam& bar = panel_seam();
  for (const OrderStep<ResStep>& s : release_order()) {
    if (s.text) bar.step_progress(s.text);
    if (GameStepSeam* seam = seam_of(s.owner))
      seam->release(s.step);
    else
      run_release(s.step);
  }
  bar.destroy_progress();
  release_interface_bitmaps();
  resources_loaded = 0;
}

// ---- in-game data ----------------------------------------------------------------

void Game::init_ingame_data() {
  if (ingame_ready) return;
  PanelSeam& bar = panel_seam();
  for (const OrderStep<IngameStep>& s : ingame_init_order()) {
    bar.step_progress(s.text);
    if (GameStepSeam* seam = seam_of(s.owner))
      seam->init_ingame(s.step);
    else
      run_init_ingame(s.step);
  }
  bar.step_progress(kInitIngame);
  ingame_ready = 1;
}

void Game::deinit_ingame_data() {
  if (!ingame_ready) return;
  free_scene_actors();
  city_view_seam().leave();
  place_view_seam().leave();
  // The dialogue boxes of the dialogue system are deleted here once it
  // exists.
  free_end_conds();
  unload_script();

  result = 0;
  script_word = 0;
  months = 0;
  end_day = 0;
  start_day = 0;
  mode_word = 0;
  std::memset(score_history, 0, sizeof score_history);
  std::memset(script_name, 0, sizeof script_name);
  script_reload = 0;
  script_failed_ = 0;
  goal_points_base = 0;
  clear_tile_games();

  PanelSeam& bar = panel_seam();
  for (const OrderStep<IngameStep>& s : ingame_release_order()) {
    bar.step_progress(s.text);
    if (GameStepSeam* seam = seam_of(s.owner))
      seam->deinit_ingame(s.step);
    else
      run_deinit_ingame(s.step);
  }
  GameViewSeam& views = game_view_seam();
  views.close_city_view_interfaces();
  views.close_place_view_interfaces();
  anim_clips_.clear();
  bar.hide_tutor();
  game_script_seam().finish_tutorial();
  views.leave_city_view_again();
  game_city_seam().deinit_ingame(IngameStep::city_array);
  bar.next_progress_counter();
  ingame_ready = 0;
}
