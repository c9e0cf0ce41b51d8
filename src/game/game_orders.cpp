// The game object's orders: loading and releasing the resources and the
// interface bitmap sets, and building and releasing the in-game data. The
// orders themselves are the tables of game_steps.cpp.
#include <cstdio>
#include <cstring>

#include "api/minigame_api.h"
#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "api/save_api.h"
#include "api/script_api.h"
#include "api/view_api.h"
#include "audio/sound_man.h"
#include "audio/sound_res.h"
#include "core/game_config.h"
#include "core/game_set.h"
#include "game/tables/advent_unit_res.h"
#include "game/tables/animation_res.h"
#include "game/tables/award_res.h"
#include "game/tables/beverage_res.h"
#include "game/tables/building_name_res.h"
#include "game/tables/building_res.h"
#include "game/tables/campaign_res.h"
#include "game/end_cond.h"
#include "game/tables/car_res.h"
#include "game/tables/city_res.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/country_res.h"
#include "game/tables/cust_anim_res.h"
#include "game/economy.h"
#include "game/tables/firm_name_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/food_menu_bg_res.h"
#include "game/demo_screen.h"
#include "game/game.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/game_steps.h"
#include "game/tables/item_set_res.h"
#include "game/message.h"
#include "game/tables/message_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/road_name_res.h"
#include "game/tables/room_res.h"
#include "game/tables/s_date_res.h"
#include "game/tables/shadow_res.h"
#include "game/script_res.h"
#include "game/tables/street_light_res.h"
#include "game/tables/supplier_res.h"
#include "game/tables/tableware_res.h"
#include "game/tables/texture_table.h"
#include "game/tables/tips_res.h"
#include "game/tables/traffic_light_res.h"
#include "game/tables/uniform_res.h"
#include "game/tables/unit_name_res.h"
#include "game/tables/unit_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/tables/staff_attrib.h"
#include "game/tables/staff_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/ingred_res.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_food_seam.h"
#include "game/seams/game_staff_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/seams/game_unit_seam.h"
#include "mesh/bone_tree.h"
#include "path/path_finder.h"
#include "scene/particle_script_res.h"
#include "scene/video_stream.h"
#include "scene/bmp_res.h"
#include "ui/dialog_text_res.h"
#include "ui/dlg_sys.h"
#include "ui/pop_up_win.h"
#include "scene/l_flare.h"

namespace {

constexpr const char* kInterfacePackage = "INTERFAC";
// Loaded ahead of the other sets, because the progress bar that reports on them needs it.
constexpr const char* kProgressSet = "PROGRESS";
constexpr const char* kInitIngame = "init ingame data...";
constexpr const char* kDialogTexts = "SCRIPT\\EXTRACTED\\extracted_script.res";
constexpr i8 kStopMusic = 1;
constexpr const char* kFloorUserFolder = "USERDATA\\FLOOR_T\\";
constexpr const char* kWallUserFolder = "USERDATA\\WALL_T\\";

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
      return &view_api();
    case StepOwner::script:
      return &script_api();
    case StepOwner::save:
      return &save_api();
    case StepOwner::panels:
      return &panels_api();
    case StepOwner::minigame:
      return &minigame_api();
    default:
      // The null is the callers' sign to run the step themselves through run_load, run_release,
      // run_init_ingame or run_deinit_ingame. An owner that gets a seam needs a case here, or its
      // steps end up in those switches and are dropped by their defaults.
      return nullptr;
  }
}

// The bitmap set of a step: through the owner's seam above the game, or the
// 2D toolkit's own global.
BmpRes* set_of(const BmpOrderStep& s) {
  // A seam's answer is final: if it returns null, the sets below are not tried.
  if (GameStepSeam* seam = seam_of(s.owner)) return seam->bitmap_set(s.step);
  switch (s.step) {
    case BmpStep::popup_win_res:
      return &popup_win_res;
    case BmpStep::dialog_system_res:
      return &dialog_system_res;
    case BmpStep::demo_screen_res:
      return &demo_screen_res;
    case BmpStep::lens_flare_res:
      return &lens_flare_res;
    default:
      return nullptr;
  }
}

}  // namespace

// ---- the steps the game runs itself ------------------------------------------------
// Steps of globals that do not exist yet show their text and call nothing.

void Game::run_load(ResStep step) {
  // Runs the load steps for which seam_of has no seam. The order of the cases means nothing;
  // load_order decides when each step runs.
  switch (step) {
    case ResStep::game_play_res:
      // More than the table itself: load_gameplay_res also fills the constants and the staff
      // attributes.
      load_gameplay_res();
      break;
    case ResStep::particle_emitter_res:
      particle_emitter_res.init();
      break;
    case ResStep::script_res:
      script_res.init();
      break;
    case ResStep::street_light_res:
      street_light_res.init();
      break;
    case ResStep::bone_name_res:
      // The names come from an array in the program, handed over with its length.
      bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
      break;
    case ResStep::country_res:
      country_res.init();
      break;
    case ResStep::firm_res_code:
      // The firm table is loaded in two steps, the codes here and the rest under firm_res_info, so
      // that other steps can stand between them in the order. A single firm_res step releases
      // both.
      firm_res.init_code();
      break;
    case ResStep::building_res:
      building_res.init();
      break;
    case ResStep::s_date_res:
      s_date_res.init();
      break;
    case ResStep::beverage_res:
      beverage_res.init();
      break;
    case ResStep::room_res:
      room_res.init();
      break;
    case ResStep::shadow_res:
      shadow_res.init();
      break;
    case ResStep::road_name_res:
      road_name_res.init();
      break;
    case ResStep::building_name_res:
      building_name_res.init();
      break;
    case ResStep::place_name_res:
      place_name_res.init();
      break;
    case ResStep::restaurant_name_res:
      restaurant_name_res.init();
      break;
    case ResStep::firm_name_res:
      firm_name_res.init();
      break;
    case ResStep::item_set_res:
      item_set_res.init();
      break;
    case ResStep::unit_res:
      unit_res.init();
      break;
    case ResStep::model_head_body_res:
      model_head_body_res.init();
      break;
    case ResStep::model_res:
      model_res.init();
      break;
    case ResStep::staff_res:
      staff_res.init();
      break;
    case ResStep::item_res:
      item_res.init();
      break;
    case ResStep::ingred_res:
      ingred_res.init();
      break;
    case ResStep::recipe_res:
      recipe_res.init();
      break;
    case ResStep::uniform_res:
      uniform_res.init();
      break;
    case ResStep::unit_name_res:
      unit_name_res.init();
      break;
    case ResStep::advent_unit_res:
      advent_unit_res.init();
      break;
    case ResStep::city_res:
      city_res.init();
      break;
    case ResStep::car_res:
      car_res.init();
      break;
    case ResStep::message_res:
      message_res.init();
      break;
    case ResStep::floor_texture_res:
      // The floor and the wall table are filled by the same kind of call and differ in the two
      // names and in the folder for the user's own textures.
      floor_texture_res.init("FLOOR_T", "FLOORTHM", kFloorUserFolder);
      break;
    case ResStep::wall_texture_res:
      wall_texture_res.init("WALL_T", "WALLTHM", kWallUserFolder);
      break;
    case ResStep::traffic_light_res:
      traffic_light_res.init();
      break;
    case ResStep::supplier_res:
      supplier_res.init();
      break;
    case ResStep::firm_res_info:
      firm_res.init_info();
      break;
    case ResStep::sound_res:
      sound_res.init();
      break;
    case ResStep::cook_cont_name_res:
      cook_cont_name_res.init();
      break;
    case ResStep::cook_cont_comp_name_res:
      cook_cont_comp_name_res.init();
      break;
    case ResStep::dialog_text_res:
      dialog_text_res.load(kDialogTexts);
      break;
    case ResStep::dialog_system:
      dialog_system.init();
      break;
    case ResStep::rt_popup_window:
      // These windows are made by the game object itself and need the matching
      // destroy_rt_popup_windows on release.
      create_rt_popup_windows();
      break;
    case ResStep::tips_res:
      tips_res.init();
      break;
    case ResStep::animation_res:
      animation_res.init();
      break;
    case ResStep::cust_anim_res:
      cust_anim_res.init();
      break;
    case ResStep::end_cond_res:
      end_cond_res.init();
      break;
    case ResStep::campaign_res:
      campaign_res.init();
      break;
    case ResStep::award_res:
      award_res.init();
      break;
    case ResStep::perform_group_res:
      perform_group_res.init();
      break;
    case ResStep::tableware_res:
      tableware_res.init();
      break;
    case ResStep::food_menu_bg_res:
      food_menu_bg_res.init();
      break;
    case ResStep::sound_man:
      sound_man.init();
      break;
    case ResStep::demo_screen:
      demo_screen.init();
      break;
    case ResStep::path_finder:
      path_finder.init();
      break;
    default:
      break;
  }
}

// The counterpart of run_load for release_order and reload_interface_steps. A table added to
// run_load needs its release here as well, under the same step name, or a reload would load it a
// second time over the old one.
void Game::run_release(ResStep step) {
  switch (step) {
    case ResStep::demo_screen:
      demo_screen.deinit();
      break;
    case ResStep::path_finder:
      path_finder.deinit();
      break;
    case ResStep::free_scene_actors:
      // This step and video_stream have no load step; they only clear away what was made while the
      // game ran.
      free_scene_actors();
      break;
    case ResStep::rt_popup_window:
      destroy_rt_popup_windows();
      break;
    case ResStep::dialog_system:
      dialog_system.deinit();
      break;
    case ResStep::sound_man:
      sound_man.deinit();
      break;
    case ResStep::uniform_res:
      uniform_res.deinit();
      break;
    case ResStep::unit_res:
      unit_res.deinit();
      break;
    case ResStep::model_res:
      model_res.deinit();
      break;
    case ResStep::model_head_body_res:
      model_head_body_res.deinit();
      break;
    case ResStep::staff_res:
      staff_res.deinit();
      break;
    case ResStep::item_res:
      item_res.deinit();
      break;
    case ResStep::ingred_res:
      ingred_res.deinit();
      break;
    case ResStep::recipe_res:
      recipe_res.deinit();
      break;
    case ResStep::item_set_res:
      item_set_res.deinit();
      break;
    case ResStep::room_res:
      room_res.deinit();
      break;
    case ResStep::beverage_res:
      beverage_res.deinit();
      break;
    case ResStep::advent_unit_res:
      advent_unit_res.deinit();
      break;
    case ResStep::video_stream:
      video_stream.close();
      break;
    case ResStep::perform_group_res:
      perform_group_res.deinit();
      break;
    case ResStep::sound_res:
      sound_res.deinit();
      break;
    case ResStep::cook_cont_name_res:
      cook_cont_name_res.deinit();
      break;
    case ResStep::cook_cont_comp_name_res:
      cook_cont_comp_name_res.deinit();
      break;
    case ResStep::particle_emitter_res:
      particle_emitter_res.release();
      break;
    case ResStep::dialog_text_res:
      dialog_text_res.unload();
      break;
    case ResStep::city_res:
      city_res.deinit();
      break;
    case ResStep::s_date_res:
      s_date_res.deinit();
      break;
    case ResStep::building_res:
      building_res.deinit();
      break;
    case ResStep::country_res:
      country_res.deinit();
      break;
    case ResStep::car_res:
      car_res.deinit();
      break;
    case ResStep::message_res:
      message_res.deinit();
      break;
    case ResStep::floor_texture_res:
      floor_texture_res.deinit();
      break;
    case ResStep::wall_texture_res:
      wall_texture_res.deinit();
      break;
    case ResStep::script_res:
      script_res.release();
      break;
    case ResStep::street_light_res:
      street_light_res.deinit();
      break;
    case ResStep::traffic_light_res:
      traffic_light_res.deinit();
      break;
    case ResStep::bone_name_res:
      bone_name_res.deinit();
      break;
    case ResStep::supplier_res:
      supplier_res.deinit();
      break;
    case ResStep::road_name_res:
      road_name_res.deinit();
      break;
    case ResStep::building_name_res:
      building_name_res.deinit();
      break;
    case ResStep::place_name_res:
      place_name_res.deinit();
      break;
    case ResStep::restaurant_name_res:
      restaurant_name_res.deinit();
      break;
    case ResStep::firm_name_res:
      firm_name_res.deinit();
      break;
    case ResStep::shadow_res:
      shadow_res.deinit();
      break;
    case ResStep::firm_res:
      // Undoes both firm_res_code and firm_res_info.
      firm_res.deinit();
      break;
    case ResStep::unit_name_res:
      unit_name_res.deinit();
      break;
    case ResStep::tips_res:
      tips_res.deinit();
      break;
    case ResStep::animation_res:
      animation_res.deinit();
      break;
    case ResStep::cust_anim_res:
      cust_anim_res.deinit();
      break;
    case ResStep::campaign_res:
      campaign_res.deinit();
      break;
    case ResStep::end_cond_res:
      end_cond_res.deinit();
      break;
    case ResStep::award_res:
      award_res.deinit();
      break;
    case ResStep::tableware_res:
      tableware_res.deinit();
      break;
    case ResStep::food_menu_bg_res:
      food_menu_bg_res.deinit();
      break;
    case ResStep::game_play_res:
      unload_gameplay_res();
      break;
    default:
      break;
  }
}

// Only these three arrays belong to the game itself. Other steps pass through without effect.
void Game::run_init_ingame(IngameStep step) {
  if (step == IngameStep::economy) economy.init();
  if (step == IngameStep::message_array) message_array.init();
  if (step == IngameStep::award_array) award_array.init_game();
}

void Game::run_deinit_ingame(IngameStep step) {
  if (step == IngameStep::economy) economy.deinit();
  if (step == IngameStep::message_array) message_array.clear();
  if (step == IngameStep::award_array) award_array.clear();
  // The staff table outlasts a single game: deinit_game ends only its in-game part here, while the
  // full deinit waits for run_release.
  if (step == IngameStep::staff_res_ingame) staff_res.deinit_game();
}

// Searches the order for the step to learn its owner, which set_of needs. A step that is not in
// the order gives null, and so does one whose owner has no set for it.
BmpRes* Game::bitmap_set_of(BmpStep step) {
  for (const BmpOrderStep& s : bitmap_order())
    if (s.step == step) return set_of(s);
  return nullptr;
}

// ---- the constants ---------------------------------------------------------------

void Game::load_gameplay_res() {
  // Loaded without the is_loaded test that GameLink::load_gameplay_constants makes, so load is
  // called here even if the shell has loaded the table before.
  game_play_res.load(GamePlayRes::kFile, false);
  GamePlayConst::load();
  game_firm_seam().load_constants();
  staff_attrib.load();
}

void Game::unload_gameplay_res() { game_play_res.release(); }

// ---- resources ------------------------------------------------------------------

void Game::load_all_res() {
  if (resources_loaded) return;
  PanelSeam& bar = panel_seam();
  // The set has to be there before create_progress. It is loaded outside bitmap_order, and
  // release_interface_bitmaps therefore releases it separately.
  if (BmpRes* progress = bar.progress_bitmap_set()) progress->load(kProgressSet);
  bar.create_progress();
  game_config.apply();
  load_interface_bitmaps();
  for (const OrderStep<ResStep>& s : load_order()) {
    // A step without a text leaves the previous message standing on the bar.
    if (s.text) bar.step_progress(s.text);
    if (GameStepSeam* seam = seam_of(s.owner))
      seam->load(s.step);
    else
      run_load(s.step);
  }
  resources_loaded = 1;
}

void Game::load_interface_bitmaps() {
  // This flag is separate from resources_loaded, so the bitmaps can be released and loaded again
  // while the tables stay.
  if (bitmaps_loaded) return;
  // The sets come from the INTERFAC package: another active one is put
  // back afterwards.
  const i16 interfac = game_set.find_set(kInterfacePackage);
  // A previous of 0 stands for no open package, and there is then nothing to put back.
  const i16 previous = game_set.set_open() ? game_set.active_set() : 0;
  // With INTERFAC as set 5 and set 3 active the packages are switched; with set 5 already active,
  // with no set open or with INTERFAC not found they are not, and the loading goes on with things
  // as they stand.
  const bool switched = interfac != 0 && previous != 0 && previous != interfac;
  if (switched) {
    game_set.close_set();
    game_set.open_set(interfac);
  }
  PanelSeam& bar = panel_seam();
  char text[64];
  for (const BmpOrderStep& s : bitmap_order()) {
    // snprintf cuts a long set name to fit the buffer; only the message suffers, as the loading
    // uses the code.
    std::snprintf(text, sizeof text, "Loading %s", s.name);
    bar.step_progress(text);
    if (BmpRes* set = set_of(s)) set->load(s.code);
  }
  // The same condition as above, so a close is paired with the reopening of the previous package.
  if (switched) {
    game_set.close_set();
    game_set.open_set(previous);
  }
  bitmaps_loaded = 1;
}

// Releases what load_interface_bitmaps loaded and the progress set besides. Clearing the flag lets
// the next load run again; the flag is not tested here, so every call goes through all the sets.
void Game::release_interface_bitmaps() {
  for (const BmpOrderStep& s : bitmap_order())
    if (BmpRes* set = bitmap_set_of(s.step)) set->release();
  if (BmpRes* progress = panel_seam().progress_bitmap_set()) progress->release();
  bitmaps_loaded = 0;
}

void Game::unload_all_res() {
  if (!resources_loaded) return;
  // The music and the sounds are stopped before the steps below release the sound tables and the
  // sound system.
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
  // The bar shows the texts of the steps above, so it goes only after them, yet before
  // release_interface_bitmaps takes away the bitmap set it was made with.
  bar.destroy_progress();
  release_interface_bitmaps();
  resources_loaded = 0;
}

// Releases and loads again just the given steps, without progress texts and without touching
// resources_loaded. Both passes follow the caller's order, so the list must be in an order that is
// valid for loading.
void Game::reload_interface_steps(std::span<const ResStep> steps) {
  // The span carries step names only, so the owner is looked up in load_order. A step missing
  // there counts as the game's own and goes to run_release and run_load.
  const auto owner_of = [](ResStep step) {
    for (const OrderStep<ResStep>& s : load_order())
      if (s.step == step) return s.owner;
    return StepOwner::game;
  };
  // All steps are released before the first is loaded, so no step loads while another in the list
  // still holds its old data.
  for (ResStep step : steps) {
    if (GameStepSeam* seam = seam_of(owner_of(step)))
      seam->release(step);
    else
      run_release(step);
  }
  for (ResStep step : steps) {
    if (GameStepSeam* seam = seam_of(owner_of(step)))
      seam->load(step);
    else
      run_load(step);
  }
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
  // Set last, after every step has run; deinit_ingame_data does nothing while it is 0.
  ingame_ready = 1;
}

// Takes a game down in stages: first what uses the world (actors, views, dialogs, goals and
// script), then the game's own counters, then the arrays in ingame_release_order, and at last the
// interfaces of the views. The resource tables stay loaded for the next game.
void Game::deinit_ingame_data() {
  if (!ingame_ready) return;
  // The actors and the views go while the arrays released further down still exist.
  free_scene_actors();
  view_api().leave_city_view();
  view_api().leave_place_view();
  dialog_system.del_all_dialogs();
  free_end_conds();
  unload_script();

  // check_goals decides a game only while the result is 0, so a win or loss carried over would
  // leave the next game without a monthly verdict.
  result = 0;
  script_word = 0;
  months = 0;
  end_day = 0;
  start_day = 0;
  tutorial_level = 0;
  sys.game_started = 0;
  // next_month shifts this history and fills only its last slot; old months would otherwise show
  // up in the next game's scores.
  std::memset(score_history, 0, sizeof score_history);
  std::memset(script_name, 0, sizeof script_name);
  script_reload = 0;
  script_failed_ = 0;
  // eval_goal starts part 5 of the score from this value, so points left here would be credited to
  // the next game.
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
  ViewApi& views = view_api();
  views.close_city_view_interfaces();
  views.close_place_view_interfaces();
  anim_clips_.clear();
  bar.hide_tutor();
  script_api().finish_tutorial();
  views.leave_city_view_again();
  // The city array is released by a direct call, after the interfaces of the city and place views
  // have been closed and the city view has been left once more.
  game_city_seam().deinit_ingame(IngameStep::city_array);
  bar.next_progress_counter();
  // Cleared at the very end, which lets init_ingame_data build the next game.
  ingame_ready = 0;
}
