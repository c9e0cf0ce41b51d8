// Event scripts: each input compiled as an owner compiles a script of the
// archive (boxes answered silently); one that compiles runs five frames as
// the game's script and five as a place's, against the real keyword tables,
// so every statement and command a script can reach is run.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_target.h"
#include "game/game.h"
#include "play/script/es_state.h"
#include "play/script/script_link.h"
#include "ui/dlg_sys.h"
#include "view/place.h"

namespace {

// The include the seeds name, in the process's working folder.
void event_script_include() {
  // The files are written once for the process and then serve the inputs that follow. The flag is
  // set before the writing starts, so a write that fails is not tried again on the next input.
  static bool written = false;
  if (written) return;
  written = true;
  std::filesystem::create_directories("SCRIPT/RPG");
  // The stream is a temporary that closes at the end of the statement, so the include is complete
  // on disk before the first script is compiled. The seeds that name COMMON.INC depend on this
  // file being there.
  std::ofstream("SCRIPT/RPG/COMMON.INC") << "\"common\" { WAIT { FUNC ( \"wait_hour\" , 1 ) } }\r\n";
  std::filesystem::create_directories("TUTORIAL");
  std::ofstream("TUTORIAL/tut01.res") << "[MESSAGE]One\r\n[POSITION]10,10\r\n[DIMENSION]200,0\r\n";
}

// What a run leaves behind goes before the next input, also when a fatal
// report ended the run: the compiled script, and the dialogue it opened.
struct EventScriptRun {
  // The destructor's body runs before the members are destroyed, so link is still usable when
  // release hands root back to it.
  ScriptLink link;
  ScriptStatementCompile* root = nullptr;
  // This runs on an early return, after a normal end and while an exception unwinds the stack. The
  // script goes first and then the dialogues. dialog_system outlives the run, so a box left open
  // here would still be there for the next input.
  ~EventScriptRun() {
    release();
    dialog_system.del_all_dialogs();
  }
  // Calling this again does nothing, because root is cleared after the release. The run relies on
  // that: it releases by hand between its two compiles and at its end, and the destructor then
  // calls it once more.
  void release() {
    if (root) link.release_script(root);
    root = nullptr;
  }
};

void event_script_run(const u8* data, size_t size) {
  event_script_include();
  // The input has no closing zero, so it is copied into a string that adds one. compile_script
  // gets only a pointer and no length, so a zero byte inside the input ends the script there: the
  // bytes a, 0, b compile as just a.
  const std::string text(reinterpret_cast<const char*>(data), size);
  EventScriptRun run;
  char error[512];
  run.root = run.link.compile_script(text.c_str(), error, sizeof error);
  // A text that does not compile leaves root null, which is a normal end for an input. The
  // destructor then has no script to release but still clears the dialogues.
  if (!run.root) return;
  kvfuzz::reached();
  // The same root is passed for each of the five frames, so a script that waits or jumps to
  // another step can carry on from where the frame before left it. One frame alone would leave the
  // later steps of such scripts unvisited.
  for (int frame = 0; frame < 5; ++frame) run.link.execute_script(run.root, kScriptGame, game);
  run.release();
  Place place;
  // The text is compiled anew instead of reusing the first tree, so the place's five frames start
  // from a fresh script and not from the state the game's frames left in it. The first tree was
  // released above, since root can hold only one at a time and overwriting it would lose the
  // other.
  run.root = run.link.compile_script(text.c_str(), error, sizeof error);
  for (int frame = 0; frame < 5; ++frame) run.link.execute_place_script(run.root, kScriptPlace, place);
  // Released by hand here so that the script goes while place is still alive. Left to the
  // destructor of run, it would go after place, because locals are destroyed in the reverse order
  // of their declaration.
  run.release();
}

// The text is stored without a closing zero, as a file would hold it, and event_script_run adds
// its own. Pass true for refused when the script is meant to fail to compile. The default marks a
// seed that has to compile, so a new seed with a slip in its syntax should not pass unnoticed as a
// refused one.
void event_script_add(kvfuzz::Seeds& out, const char* name, const std::string& text, bool refused = false) {
  out.push_back({name, kvfuzz::Bytes(text.begin(), text.end()), refused});
}

void event_script_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/SSCRIPT.RES.scripts", true);
  kvfuzz::add_folder_seeds(out, "content/SCRIPT/RPG", true);
  // Drops the floor maps that came in with the folders, matching .floormap anywhere in the name.
  // The walk goes from the back because erase shifts the entries behind the erased one, and those
  // have been looked at already. With three entries i takes 2, 1, 0, and with none the test fails
  // at once.
  for (size_t i = out.size(); i-- > 0;)
    if (out[i].name.find(".floormap") != std::string::npos) out.erase(out.begin() + long(i));
  // Every statement, value and operator, with the run's turns.
  event_script_add(out, "statements.txt",
                   "\"all\" { INT n FLOAT f STRING s VECTOR v SPEAKER : \"X\" UNIT : \"Y\" OBJECT : \"Z\"\n"
                   "INIT { n = 1 f = 2.5 s = \"a\" v = XYZ ( 1 , 2 , 3 ) } RESET { n = ( n + 1 ) }\n"
                   "ID 1 { WAIT { FUNC ( \"x\" , n ) f = CAMERA ( \"y\" , v , s ) } CHOICE { \"a\" , \"b\" }\n"
                   "IF ( n < 3 && f >= 2.0 || s == \"a\" ) { n = ( n ^ 2 - 1 * 3 / 2 ) GOTO : ( 1 + 1 ) }\n"
                   "IF ( v != XYZ ( 0 , 0 , 0 ) ) { EXIT } }\n"
                   "ID 2 { DIALOG ( \"add_dialog\" , 0 , s ) ACTION ( \"a\" ) PARA ( \"p\" , -1 ) GOTO : 1 } }");
  // Step 1 jumps to itself for ever. Running it has to give control back in each frame, since code
  // that followed the jumps until they ended would hang here.
  event_script_add(out, "cycle.txt", "\"c\" { ID 1 { GOTO : 1 } }");
  // The world's commands: staff, the company, inventories, places and visitors.
  event_script_add(
      out, "world.txt",
      "\"w\" { INT u INT r FLOAT f STRING s INIT {"
      " u = FUNC ( \"add_staff\" , \"The Copper Pot\" , \"Elsa\" , \"Bramwell\" , 1 )"
      " FUNC ( \"set_staff_reputation\" , u , 300 ) r = FUNC ( \"get_staff_recno\" , \"Elsa\" , \"Bramwell\" )"
      " FUNC ( \"add_chef_recipe_course_skill_randomly\" , \"Elsa\" , \"Bramwell\" , 3 , 10 , 90 )"
      " r = FUNC ( \"add_inventory\" , u , 1 , \"BEEF\" , 10 , 80 , 2.0 ) FUNC ( \"use_inventory\" , u , r , 50 )"
      " f = FUNC ( \"count_inventory\" , u , 1 , \"BEEF\" ) FUNC ( \"del_inventory\" , u , 1 , \"BEEF\" )"
      " FUNC ( \"add_cash\" , -100.0 ) f = FUNC ( \"get_cash\" ) r = FUNC ( \"add_recipe\" , \"SOUP1\" , \"TOMATO\" , "
      "9 )"
      " FUNC ( \"set_recipe_name\" , r , \"Soup\" ) r = FUNC ( \"add_award\" , \"x\" )"
      " r = FUNC ( \"add_place\" , \"Harbourton\" , XYZ ( 1.0 , 2.0 , 0.0 ) , 90.0 , \"ARENA\" , \"P\" )"
      " FUNC ( \"set_place_script\" , \"P\" , \"\" , \"\" ) FUNC ( \"del_place\" , \"P\" )"
      " FUNC ( \"show_unit_arrow\" , u ) FUNC ( \"hide_unit_arrow\" , u ) s = FUNC ( \"get_unit_name\" , u )"
      " FUNC ( \"hide_staff\" , u ) FUNC ( \"unhide_staff\" , u ) FUNC ( \"del_staff\" , \"Elsa\" , \"Bramwell\" ) } "
      "}");
  // The plainest use of an include: its result is assigned in the body of the block. The name is
  // given without a folder, although the file is written to SCRIPT/RPG.
  event_script_add(out, "include.txt", "\"i\" { INT r r = SCRIPT ( \"COMMON.INC\" ) }");
  // The include in the places a script may use it: in a block's start, in a
  // numbered step and a branch, twice, beside its own variables, and one
  // that is not there.
  event_script_add(out, "include_in_init.txt", "\"i\" { INT r INIT { r = SCRIPT ( \"COMMON.INC\" ) } }");
  // The second include sits in a branch that depends on the result of the first. It is compiled
  // whether or not r turns out to be 0, so the compiler meets both includes even when a run takes
  // only one.
  event_script_add(out, "include_in_steps.txt",
                   "\"i\" { INT r INT n ID 1 { r = SCRIPT ( \"COMMON.INC\" ) GOTO : 2 }\n"
                   "ID 2 { IF ( r == 0 ) { n = SCRIPT ( \"COMMON.INC\" ) } EXIT } }");
  // The second name is in lower case while the file on disk is in upper case. The seed is not
  // marked as refused, so both spellings have to find the same file, also where file names are
  // case-sensitive.
  event_script_add(out, "include_twice.txt",
                   "\"i\" { INT r INT s r = SCRIPT ( \"COMMON.INC\" ) s = SCRIPT ( \"common.inc\" ) }");
  // event_script_include writes no file of this name, so the compile itself has to fail. That is
  // why the seed is marked as refused, unlike the other include seeds.
  event_script_add(out, "include_missing.txt", "\"i\" { INT r r = SCRIPT ( \"NOWHERE.INC\" ) }", true);
  // The FUNC commands of values, time, the place scene and the scenario.
  event_script_add(out, "func_values.txt",
                   "\"v\" { INT r STRING s INT t INIT { t = FUNC ( \"get_time\" ) } r = FUNC ( \"hello\" , -1234567 )\n"
                   "s = FUNC ( \"convert_to_string\" , 1234.5 ) r = FUNC ( \"random\" , 7 , 7 )\n"
                   "WAIT { FUNC ( \"wait_time\" , t , 3000 , 1 ) } }");
  // Numbers returned by one command feed the next ones: u is the unit, d the decor, and i is
  // reused for the item, the light and the curve. Each of these is deleted before i is
  // overwritten, so keep every delete next to its add. Between them stand values a command must
  // cope with, such as the unit -1, the decor 99999 and a floor position of -9.
  event_script_add(
      out, "func_place.txt",
      "\"p\" { INT i INT u INT d FUNC ( \"load_floor_map\" , \"../X.FLM\" )\n"
      "FUNC ( \"set_floor_loc\" , 4 , 4 , \"stage\" ) FUNC ( \"set_floor_loc\" , -9 , 6 , 700 , 8 , \"stage\" )\n"
      "i = FUNC ( \"add_item\" , \"chair1\" , \"N\" , 20 , 20 ) FUNC ( \"del_item\" , i )\n"
      "u = FUNC ( \"add_unit\" , \"CHEF_M\" , \"UNIQ_QUILLET\" , \"\" , 12 , 12 , 0 , \"\" , \"Jose Valdor\" )\n"
      "FUNC ( \"set_unit\" , u , 14 , 15 , 2 ) FUNC ( \"set_unit_item\" , -1 , \"x\" , 1 , 9 )\n"
      "FUNC ( \"unset_unit_item\" , 0 , 1 ) FUNC ( \"add_area\" , 3 , 10 , 10 , 16 , 16 )\n"
      "i = FUNC ( \"unit_is_in_area\" , u , 3 ) FUNC ( \"del_area\" , 300 , 0 , 0 , 60 , 60 )\n"
      "i = FUNC ( \"add_light\" , \"x\" , XYZ ( 0 , 0 , 100 ) , 0.0 , 1.0 , 300.0 , 1.0 , XYZ ( 1 , 1 , 1 ) )\n"
      "FUNC ( \"del_light\" , i ) i = FUNC ( \"add_curve_straight\" , XYZ ( 0 , 0 , 0 ) , XYZ ( 1 , 0 , 0 ) )\n"
      "FUNC ( \"del_curve\" , i ) d = FUNC ( \"add_decor\" , \"\" , \"FOUNTAIN1\" , XYZ ( 1 , 2 , 0 ) , 0.5 )\n"
      "FUNC ( \"adjust_decor\" , d , XYZ ( 1 , 2 , 3 ) , 0 ) FUNC ( \"adjust_decor\" , d , 0.25 )\n"
      "FUNC ( \"adjust_decor\" , 99999 , 7 ) FUNC ( \"decorinfo_set_shadow\" , \"\" , \"FOUNTAIN1\" , 1 , 2 )\n"
      "FUNC ( \"set_player_unit\" , u ) FUNC ( \"del_unit\" , -1 ) FUNC ( \"set_place_view_mode\" )\n"
      "FUNC ( \"set_view_mode\" , \"place_view\" , \"Harbourton Arena\" ) FUNC ( \"exit_place_view\" )\n"
      "FUNC ( \"set_view_mode\" , \"CITY_VIEW\" , \"Harbourton\" ) }");
  // 70000 is more than 16 bits can hold, and 70000 - 65536 = 4464 is the number asked for next, so
  // the pair shows whether the event id is cut to 16 bits. Two conditions named "Awards" are
  // added, then deleted by index 1 before index 0, so the first delete does not shift the one
  // still to come.
  event_script_add(
      out, "func_scenario.txt",
      "\"g\" { INT r r = FUNC ( \"is_game_time\" , -1 , -1 , -1 , 12 , 0 )\n"
      "FUNC ( \"set_game_event_id\" , 70000 ) r = FUNC ( \"is_game_event_id\" , 4464 )\n"
      "FUNC ( \"set_city_view_camera_control\" , 1 ) r = FUNC ( \"cook_cont_has_started\" )\n"
      "r = FUNC ( \"cook_cont_has_ended\" ) FUNC ( \"set_cook_cont_file_name\" , \"C\" )\n"
      "r = FUNC ( \"create_subplace\" ) FUNC ( \"goto_subplace\" , r ) FUNC ( \"set_script_name\" , \"N\" , -1 )\n"
      "FUNC ( \"add_end_condition\" , \"Awards\" , 0 , 12.7 , 5 , 2 , \"The Copper Pot\" )\n"
      "FUNC ( \"add_end_condition\" , \"Awards\" , 3 , 1.0 , 0 , 0 , \"\" )\n"
      "FUNC ( \"set_end_condition_para\" , \"Awards\" , 2.0 ) FUNC ( \"move_end_condition\" , \"Awards\" , 0 )\n"
      "FUNC ( \"del_end_condition\" , \"Awards\" , 1 ) FUNC ( \"del_end_condition\" , \"Awards\" , 0 ) }");
  // The story scenes: dialogue, camera, actions and the cinematics.
  event_script_add(
      out, "story_dialog.txt",
      "\"d\" { INT r INT t STRING s INIT { t = FUNC ( \"get_time\" ) }\n"
      "WAIT { r = DIALOG ( \"add_dialog\" , -1 , \"..  .\" , 7 , t , 10 ) }\n"
      "WAIT { r = DIALOG ( \"add_dialog\" , 0 , \"Hi\" , 40 , 50 , 139 , 99 , \"EAT\" , t , 10 ) }\n"
      "r = DIALOG ( \"add_dialog\" , 1 , \"x\" , 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 ) DIALOG ( \"add_dialog\" )\n"
      "WAIT { r = DIALOG ( \"add_choice_dialog\" , 0 , \"Q\" , \"A\" , 1 , \"B\" , 0 , t , 10 ) }\n"
      "r = DIALOG ( \"get_choice\" , r ) DIALOG ( \"del_dialog\" , 99 ) DIALOG ( \"del_all_dialog\" )\n"
      "WAIT { r = DIALOG ( \"add_customer_choice_dialog\" , 0 , \"Q\" , \"A\" ) }\n"
      "WAIT { r = DIALOG ( \"add_chef_dialog\" , 0 , \"Yes\" , -100 , t , 10 ) }\n"
      "s = DIALOG ( \"localize_dialog\" , \"INTRO_TITLE\" ) r = DIALOG ( \"get_chef_choice\" )\n"
      "DIALOG ( \"del_customer_dialog\" ) }");
  // cam_goto and cam_follow_unit each appear in two forms, one with separate numbers for the view
  // and one with a vector in their place. The argument count therefore differs between calls of
  // the same command. View names come in both upper and lower case, and some calls stand inside
  // WAIT while others do not.
  event_script_add(
      out, "story_camera.txt",
      "\"c\" { INT r WAIT { CAMERA ( \"cam_goto\" , \"PLACE_VIEW\" , XYZ ( 1 , 2 , 3 ) , 0.785 , 0.3 , 120.0 , 0 "
      ", 0.2 , 0.2 ) }\n"
      "CAMERA ( \"cam_goto\" , \"city_view\" , XYZ ( 1 , 2 , 3 ) , XYZ ( 0 , -100 , 100 ) , 0 , 0.0 , 0.0 )\n"
      "r = CAMERA ( \"cam_is_moving\" , \"MAP_VIEW\" ) WAIT { CAMERA ( \"cam_fly_to_unit\" , -1 ) }\n"
      "CAMERA ( \"cam_fly_to_unit\" , 1 , 0.0 , 0.6 , 150.0 , 0 , 0.0 , 0.0 , 5.0 )\n"
      "CAMERA ( \"cam_follow_unit\" , 1 , 0.5 , 0.4 , 90.0 , 0 , 0.0 , 0.0 )\n"
      "CAMERA ( \"cam_follow_unit\" , 0 , XYZ ( 1 , 1 , 1 ) , 0 , 0.0 , 0.0 )\n"
      "WAIT { CAMERA ( \"cam_fly_to_firm\" , \"The Copper Pot\" ) } CAMERA ( \"cam_fly_to_firm\" , \"\" )\n"
      "WAIT { CAMERA ( \"cam_follow_curve\" , 1 , 0 , 0.2 , 0.2 , \"normal\" , 0 ) } }");
  // The unit is made in INIT so that u is set before the steps below use it, and it is deleted
  // last. Some calls are repeated on purpose: stop_task comes twice for one set_task, and two
  // pauses are followed by three resumes, so the last of each finds nothing left to undo. The
  // order to unit 99999 asks for a unit the script never made.
  event_script_add(
      out, "story_action.txt",
      "\"a\" { INT r INT u INIT { u = FUNC ( \"add_unit\" , \"CHEF_M\" , \"UNIQ_QUILLET\" , \"\" , 12 , 12 , "
      "0 , \"\" , \"Jose Valdor\" ) }\n"
      "r = ACTION ( \"give_order\" , u , \"order_move\" , 0 , 16 , 12 ) r = ACTION ( \"give_order\" , u , "
      "\"ORDER_SIT_FRONT\" , 9 )\n"
      "r = ACTION ( \"give_order\" , u , \"ORDER_NONE\" ) r = ACTION ( \"give_order_custom\" , u , \"EAT\" )\n"
      "r = ACTION ( \"order_is_finished\" , u ) ACTION ( \"morph_start\" , u ) ACTION ( \"morph_end\" , u )\n"
      "r = ACTION ( \"set_task\" , u , \"UNIT_PLAYER_TASK_WALK_AROUND\" , 3 ) ACTION ( \"stop_task\" , u )\n"
      "ACTION ( \"stop_task\" , u ) r = ACTION ( \"task_is_finished\" , u ) ACTION ( \"set_action\" , 1 )\n"
      "r = ACTION ( \"pause\" , u ) r = ACTION ( \"pause\" , u ) ACTION ( \"resume\" , u ) ACTION ( \"resume\" , u "
      ") ACTION ( \"resume\" , u )\n"
      "r = ACTION ( \"goto_unit\" , u , -1 ) r = ACTION ( \"goto_item\" , u , 99999 )\n"
      "ACTION ( \"turn_towards_unit\" , u , 1 ) ACTION ( \"look_at_unit\" , u , u ) ACTION ( \"look_at_reset\" , u )\n"
      "WAIT { r = ACTION ( \"give_order\" , 99999 , \"ORDER_STOP\" ) } FUNC ( \"del_unit\" , u ) }");
  // 257 is 256 + 1, so a flag cut down to one byte would come out as 1. Four backslashes in the
  // C++ literal leave two in the script, which puts a pair before the n and another right before
  // the closing quote, where an escape read wrongly would swallow the end of the string.
  event_script_add(
      out, "story_cinematics.txt",
      "\"k\" { INT r FUNC ( \"open_cinematics\" ) FUNC ( \"set_cinematics_display_black_bars_flag\" , 257 )\n"
      "FUNC ( \"set_cinematics_dialog\" , \"two   words\" ) FUNC ( \"unset_cinematics_dialog\" )\n"
      "WAIT { FUNC ( \"set_cinematics_background_fade\" , 0 , 1000 , 500 ) }\n"
      "FUNC ( \"set_cinematics_text_fade\" , -1 , 10 , 0 ) FUNC ( \"set_cinematics_text_texture_name\" , \"X\" )\n"
      "FUNC ( \"set_cinematics_text_paragraph_text\" , \"a\\\\nb\\\\\" , 300 ) FUNC ( \"load_animation\" , \"NONE\" )\n"
      "FUNC ( \"unload_animation\" , \"NONE\" ) r = FUNC ( \"get_screen_width\" ) r = FUNC ( \"get_screen_height\" )\n"
      "FUNC ( \"play_music\" , 30 ) WAIT { FUNC ( \"play_sound\" , \"../X.RES\" , \"S\" , 1 ) }\n"
      "FUNC ( \"stop_sound\" ) r = FUNC ( \"is_sound_playing\" ) FUNC ( \"play_movie\" , \"..\\\\X.WMV\" )\n"
      "FUNC ( \"close_cinematics\" ) }");
  // run_tutorial is given 1 and then 257, which becomes 1 again if it is cut to a byte. The tile
  // game calls use 1 first and then 7, -1 and 3, numbers for which this script has not started a
  // game.
  event_script_add(
      out, "tutorial_tiles.txt",
      "\"t\" { INT r r = FUNC ( \"get_scenario_id\" ) FUNC ( \"run_tutorial\" , 1 ) FUNC ( \"run_tutorial\" , 257 )\n"
      "FUNC ( \"clear_all_tile_game\" ) FUNC ( \"set_tile_game\" , \"LEVEL1\" , 1 , 1 ) FUNC ( \"start_tile_game\" , 1 "
      ")\n"
      "FUNC ( \"set_tile_game\" , \"X\" , 7 , 0 ) FUNC ( \"start_tile_game\" , -1 ) r = FUNC ( "
      "\"is_tile_game_finished\" , 3 )\n"
      "WAIT { FUNC ( \"is_tile_game_finished\" , 1 ) } FUNC ( \"modify_celebrity_rating\" , -1 , 30 , \"TVSHOW2\" )\n"
      "FUNC ( \"modify_celebrity_rating_multi\" , 1 , -0.5 , \"tvshow1\" ) FUNC ( \"add_mysterious_item\" , 0 , \"X\" "
      ") }");
  // The customers' commands: recipes and suppliers, the meal and its panels,
  // the offer's parameters and the campaign variables.
  event_script_add(
      out, "customers.txt",
      "\"q\" { INT r FLOAT f STRING s INIT { r = FUNC ( \"add_recipe\" , \"SOUP1\" )\n"
      "f = FUNC ( \"get_recipe_worth\" , r , 0 ) f = FUNC ( \"get_recipe_quality\" , r ) s = FUNC ( "
      "\"get_recipe_name\" , r )\n"
      "s = FUNC ( \"get_recipe_id_name\" , 1 ) s = FUNC ( \"get_recipe_id_eng_name\" , 99999 )\n"
      "r = FUNC ( \"get_missing_optional_ingredient_from_recipe\" , r )\n"
      "s = FUNC ( \"get_missing_optional_ingredient_names_from_recipe\" , 1 , -1 ) s = FUNC ( \"get_ingredient_name\" "
      ", 1 )\n"
      "FUNC ( \"add_missing_optional_ingredient_to_recipe\" , \"Tomato soup\" , 0 , 200 )\n"
      "FUNC ( \"add_ingredient_to_recipe\" , 1 , \"BASIL\" , -7 ) FUNC ( \"add_all_ingredients_to_recipe\" , 65536 , 3 "
      ")\n"
      "s = FUNC ( \"get_supplier_name\" , 1 ) FUNC ( \"add_supplier\" , \"COASTFSH\" ) s = FUNC ( "
      "\"get_perform_group_name\" , 1 )\n"
      "FUNC ( \"add_perform_group\" , 1 ) s = FUNC ( \"get_furni_supplier_name\" , 1 ) FUNC ( \"add_furni_supplier\" , "
      "\"oakworks\" )\n"
      "r = FUNC ( \"is_cooking_contest_recipe\" , \"Harbourton Arena\" , \"Tomato soup\" )\n"
      "r = FUNC ( \"get_recipe_with_missing_optional_ingredient\" , 0 ) r = FUNC ( \"get_recipe_with_highest_rating\" "
      ", 1 )\n"
      "r = FUNC ( \"has_eaten_food\" , 1 ) r = FUNC ( \"has_ordered_favorite_food\" , 2 ) r = FUNC ( "
      "\"is_unit_sitting\" , -1 )\n"
      "r = FUNC ( \"is_customer_status\" , 1 , \"eaten\" ) r = FUNC ( \"get_average_food_rating\" , 1 )\n"
      "r = FUNC ( \"get_favorite_food_rating\" , 1 ) r = FUNC ( \"get_satisfaction\" , 1 ) r = FUNC ( "
      "\"get_firm_chef_count\" , 1 )\n"
      "FUNC ( \"set_ingredients_panel_buyer\" , 1 ) WAIT { FUNC ( \"open_ingredients_panel\" , 1 , 1 , 0 ) }\n"
      "FUNC ( \"open_customer_dialog_panel\" ) FUNC ( \"enable_customer_dialog_panel_chef_select\" )\n"
      "FUNC ( \"disable_customer_dialog_panel_chef_select\" ) r = FUNC ( \"get_customer_dialog_panel_chef_recno\" )\n"
      "FUNC ( \"close_customer_dialog_select_chef_panel\" ) FUNC ( \"close_customer_dialog_panel\" )\n"
      "FUNC ( \"close_city_view_interfaces\" ) FUNC ( \"show_cook_cont_register_interface\" )\n"
      "r = PARA ( \"get_recipe_id\" , 1 ) f = PARA ( \"get_price\" , 1 ) f = PARA ( \"get_mysterious_item_price\" , "
      "\"x\" )\n"
      "r = PARA ( \"get_supplier_id\" , 1 ) r = PARA ( \"get_perform_group_id\" , 1 ) r = PARA ( "
      "\"get_furni_supplier_id\" , 1 )\n"
      "s = PARA ( \"get_chef_first_name\" , 1 ) s = PARA ( \"get_chef_last_name\" , 1 ) r = PARA ( "
      "\"get_chef_expected_salary\" , 1 )\n"
      "r = PARA ( \"get_optional_ingredient_count\" , 1 ) r = PARA ( \"get_skill\" , 1 ) r = PARA ( "
      "\"add_recipe_from_para\" , 1 , 9 )\n"
      "PARA ( \"add_inventory_from_para\" , 1 ) PARA ( \"add_inventory_randomly\" , 1 ) PARA ( \"mark_script_used\" , "
      "1 )\n"
      "PARA ( \"add_campaign_variable\" , \"AVeryLongVariableName\" , 0.5 ) PARA ( \"add_campaign_variable\" , \"v\" , "
      "XYZ ( 1 , 2 , 3 ) )\n"
      "PARA ( \"set_campaign_variable\" , \"v\" , \"a text longer than the thirty-one characters of a field\" )\n"
      "r = PARA ( \"get_campaign_variable_int\" , \"v\" ) f = PARA ( \"get_campaign_variable_float\" , \"v\" )\n"
      "s = PARA ( \"get_campaign_variable_str\" , \"v\" ) r = PARA ( \"has_campaign_variable\" , \"v\" )\n"
      "PARA ( \"del_campaign_variable\" , \"v\" ) PARA ( \"del_campaign_variable\" , \"none\" ) } }");
  // One text for each message the compiler raises.
  const char* failing[] = {
      "",
      "\"s\"",
      "s { }",
      "\"s\" ID",
      "\"s\" { 5 }",
      "\"s\" { ID x }",
      "\"s\" { ID 1 EXIT }",
      "\"s\" { INIT EXIT }",
      "\"s\" { RESET EXIT }",
      "\"s\" { SPEAKER x }",
      "\"s\" { UNIT x }",
      "\"s\" { OBJECT x }",
      "\"s\" { UNIT : x }",
      "\"s\" { WAIT x }",
      "\"s\" { WAIT { EXIT } }",
      "\"s\" { GOTO x }",
      "\"s\" { CHOICE x }",
      "\"s\" { CHOICE { 5 } }",
      "\"s\" { IF ( 1 ) x }",
      "\"s\" { IF 1 { } }",
      "\"s\" { FUNC x }",
      "\"s\" { FUNC ( x ) }",
      "\"s\" { FUNC ( \"f\" x }",
      "\"s\" { SCRIPT x }",
      "\"s\" { SCRIPT ( x ) }",
      "\"s\" { SCRIPT ( \"../x\" ) }",
      "\"s\" { SCRIPT ( \"COMMON.INC\" x }",
      "\"s\" { x 1 }",
      "\"s\" { x = { }",
      "\"s\" { IF ( 1 { } }",
      "\"s\" { IF ( 1 + ) { } }",
      "\"s\" { x = XYZ 1 }",
      "\"s\" { x = XYZ ( 1 2 ) }",
      "\"s\" { x = XYZ ( 1 , 2 , 3 4 ) }",
      "\"s\" { x = XYZ ( a , 2 , 3 ) }",
      "\"s\" { ID 1 { EXIT",
      "\"s\" { IF ( 1 ) { IF ( 1 ) { IF ( 1 ) { IF ( 1 ) {",
  };
  // The number in a name is the place of the text in the list, so the empty text is error0.txt and
  // "\"s\"" is error1.txt. A text put in the middle renames the ones after it, so add new ones at
  // the end to keep the names steady.
  int n = 0;
  for (const char* text : failing) event_script_add(out, ("error" + std::to_string(n++) + ".txt").c_str(), text, true);
  event_script_add(out, "too_long.txt", "\"s\" { " + std::string(351, 'a') + " }", true);
  // None of the 300 IF blocks is closed, nor is the outer one. The last text of the list above has
  // the same form with four levels, so what this one adds is depth: a compiler that calls itself
  // for each block would go 300 calls down unless it stops earlier.
  std::string deep = "\"s\" {";
  for (int i = 0; i < 300; ++i) deep += " IF ( 1 ) {";
  event_script_add(out, "too_deep.txt", deep, true);
}

// The target is added while the program's globals are being initialised, before main, and the int
// exists only to give that call a place to run. The order between source files is not fixed, so
// registration must not count on another target being there already.
const int event_script_registered = kvfuzz::add_target({"event_script", event_script_run, event_script_seeds, nullptr});

}  // namespace
