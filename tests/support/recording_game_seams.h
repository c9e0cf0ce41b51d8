/*
 * Builds test doubles by macro: a method `m` listed here becomes a std::function member `on_m` and
 * an override that forwards to it, or to the Silent class underneath. The doubles keep no log of
 * their own; a test's functions capture a counter or a list and write to it. The members are
 * independent of each other, so answers that must agree, such as a count and its entries, have to
 * be set together. A double is declared before the swap that installs it, so that it is destroyed
 * after the swap.
 */
#pragma once
// Recording implementations of the seams the game object owns and of the
// interfaces it calls in api, for tests: each method calls the test's
// on_<method> function when one is set, and otherwise gives the default
// answer. Installing one for a scope:
//
//   RecordingGameFirmSeam firms;
//   SeamSwap<GameFirmSeam> swap{game_firm_seam, install_game_firm_seam, firms};
#include "api/minigame_api.h"
#include "api/panels_api.h"
#include "api/save_api.h"
#include "api/script_api.h"
#include "api/view_api.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_food_seam.h"
#include "game/seams/game_staff_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/seams/game_unit_seam.h"
#include "support/recording_seams.h"

// PARAMS and ARGS bring their own parentheses, which keeps their commas inside one macro argument
// and lets them serve as signature and call: city_firm gives `std::function<i32 (i32 city, i32 i)>
// on_city_firm`, called as `on_city_firm(city, i)`. Base::method is a qualified call and skips
// virtual dispatch; an unqualified one would enter this override again without end. An on_
// function that wants the default answer must likewise call the method through Base. `override`
// stops the build when an interface's signature changes. A return type with a bare comma would
// split into two macro arguments.
#define KV_GAME_SEAM_FN(R, method, PARAMS, ARGS) \
  std::function<R PARAMS> on_##method;           \
  R method PARAMS override { return on_##method ? on_##method ARGS : Base::method ARGS; }

// The five steps every game seam begins with.
#define KV_GAME_STEP_FNS                                          \
  KV_GAME_SEAM_FN(void, load, (ResStep step), (step))             \
  KV_GAME_SEAM_FN(void, release, (ResStep step), (step))          \
  KV_GAME_SEAM_FN(void, init_ingame, (IngameStep step), (step))   \
  KV_GAME_SEAM_FN(void, deinit_ingame, (IngameStep step), (step)) \
  KV_GAME_SEAM_FN(BmpRes*, bitmap_set, (BmpStep step), (step))

// Makes a whole class where the five steps are all there is to forward: SaveApi becomes
// RecordingSaveApi over SilentSaveApi. The alias must be called Base, since the expanded bodies
// call Base::method. The expansion stops at the closing brace, so the use supplies the semicolon,
// whereas KV_GAME_SEAM_FN ends in a function body and needs none.
#define KV_RECORDING_GAME_SEAM(Name)            \
  class Recording##Name : public Silent##Name { \
   public:                                      \
    using Base = Silent##Name;                  \
    KV_GAME_STEP_FNS                            \
  }

// Sizes and entries are separate functions: a test with two firms lets on_city_firm_count give 2
// and on_city_firm answer for i of 0 and 1. With the count alone set, the entries still come from
// the Silent class. City and index are both i32, so a function that takes them in the wrong order
// compiles all the same.
class RecordingGameCitySeam : public SilentGameCitySeam {
 public:
  using Base = SilentGameCitySeam;
  // Every class has its own on_load, on_release and so on. To check an order across several seams,
  // let their functions append to one shared list, with the step they were given.
  KV_GAME_STEP_FNS
  // ---- new games and world set-up ----
  KV_GAME_SEAM_FN(i32, open_city_file, (const char* file), (file))
  KV_GAME_SEAM_FN(i32, city_array_size, (), ())
  KV_GAME_SEAM_FN(bool, city_deleted, (i32 city), (city))
  KV_GAME_SEAM_FN(i32, city_firm_count, (i32 city), (city))
  KV_GAME_SEAM_FN(i32, city_firm, (i32 city, i32 i), (city, i))
  KV_GAME_SEAM_FN(i32, map_item_count, (i32 city), (city))
  KV_GAME_SEAM_FN(MapItemUse, map_item, (i32 city, i32 i), (city, i))
  KV_GAME_SEAM_FN(void, del_occupier, (i32 occupier), (occupier))
  KV_GAME_SEAM_FN(i32, find_place_building, (i32 place_name_id), (place_name_id))
  KV_GAME_SEAM_FN(void, process_decor_info, (), ())
};
KV_RECORDING_GAME_SEAM(SaveApi);

// The unit arrives as `const void*`, so a test's function can compare the address or cast it back
// to the type it knows was passed. The clip name goes back as a bare pointer: it must be a literal
// or storage that outlives the call, not a string local to the function.
class RecordingGameUnitSeam : public SilentGameUnitSeam {
 public:
  using Base = SilentGameUnitSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(const char*, chosen_clip_name, (const void* unit), (unit))
};

// Argument order differs between the calls that join a visitor to an emitter: set_visitor_emitter
// takes the visitor first, add_emitter_visitor the emitter. Both numbers are i32, so a function
// written for one fits the other and records the pair reversed. emitter_kind returns u8, so an int
// given by a test's function is narrowed: 256 arrives as 0.
class RecordingGameTrafficSeam : public SilentGameTrafficSeam {
 public:
  using Base = SilentGameTrafficSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, visitor_next_month, (), ())
  // ---- new games: the visitors of the walker emitters ----
  KV_GAME_SEAM_FN(i32, city_emitter_count, (i32 city), (city))
  KV_GAME_SEAM_FN(i32, city_emitter, (i32 city, i32 i), (city, i))
  KV_GAME_SEAM_FN(u8, emitter_kind, (i32 emitter), (emitter))
  KV_GAME_SEAM_FN(i32, visitor_quota, (i32 emitter), (emitter))
  KV_GAME_SEAM_FN(i32, add_visitor, (i32 city), (city))
  KV_GAME_SEAM_FN(void, set_visitor_emitter, (i32 visitor, i32 emitter), (visitor, emitter))
  KV_GAME_SEAM_FN(void, add_emitter_visitor, (i32 emitter, i32 visitor), (emitter, visitor))
  KV_GAME_SEAM_FN(void, add_city_visitor, (i32 city, i32 visitor), (city, visitor))
};

// In add_recipe_ingredient only `amount` is a float. A test's function that declares it as an
// integer still compiles, and an amount of 0.75 then reaches it as 0. The other five are i32, so
// nothing but their position tells quality from in_use or supplier.
class RecordingGameFoodSeam : public SilentGameFoodSeam {
 public:
  using Base = SilentGameFoodSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, food_menu_next_month, (), ())
  // ---- new games and world set-up ----
  KV_GAME_SEAM_FN(i32, add_recipe, (i32 recipe, i32 first_flag, i32 second_flag), (recipe, first_flag, second_flag))
  KV_GAME_SEAM_FN(void, add_recipe_ingredient,
                  (i32 instance, i32 ingredient, i32 quality, float amount, i32 in_use, i32 supplier),
                  (instance, ingredient, quality, amount, in_use, supplier))
  KV_GAME_SEAM_FN(void, process_recipe_research, (), ())
  KV_GAME_SEAM_FN(i32, upgrade_item_count, (), ())
  KV_GAME_SEAM_FN(UpgradeItemUse, upgrade_item, (i32 item), (item))
  KV_GAME_SEAM_FN(void, add_supplier_link, (i32 item, i32 building), (item, building))
};

// Calls for a firm and for a group mostly come in pairs with the same shape, such as firm_series
// and group_series, so one function can serve both, but it is then not told which was called. The
// pointers and texts handed back by firm_messages and firm_name stay the test's own and must
// outlive their use by the caller. firm_satisfied_count returns u16: 65,536 from a test's function
// arrives as 0.
class RecordingGameFirmSeam : public SilentGameFirmSeam {
 public:
  using Base = SilentGameFirmSeam;
  // The next_day calls carry a number of days while the month and year calls carry nothing. A test
  // that counts days must add up the argument: one call with 3 is one call but three days.
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, load_constants, (), ())
  KV_GAME_SEAM_FN(void, firm_next_day, (i32 days), (days))
  KV_GAME_SEAM_FN(void, franchise_next_day, (i32 days), (days))
  KV_GAME_SEAM_FN(void, group_next_day, (i32 days), (days))
  KV_GAME_SEAM_FN(void, firm_next_month, (), ())
  KV_GAME_SEAM_FN(void, franchise_next_month, (), ())
  KV_GAME_SEAM_FN(void, group_next_month, (), ())
  KV_GAME_SEAM_FN(void, firm_next_year, (), ())
  KV_GAME_SEAM_FN(void, franchise_next_year, (), ())
  KV_GAME_SEAM_FN(void, group_next_year, (), ())
  KV_GAME_SEAM_FN(PlayerHours, player_hours, (), ())
  KV_GAME_SEAM_FN(ItemAnimFields, item_anim_fields, (i32 unit_kind, const void* owner), (unit_kind, owner))
  KV_GAME_SEAM_FN(const char*, placed_item_clip, (const void* owner), (owner))
  // ---- news messages ----
  KV_GAME_SEAM_FN(FirmMessages*, firm_messages, (i32 occupier), (occupier))
  KV_GAME_SEAM_FN(i32, add_message, (i32 occupier, i32 type, const char* text), (occupier, type, text))
  KV_GAME_SEAM_FN(void, remove_message, (i32 occupier, i32 i), (occupier, i))
  KV_GAME_SEAM_FN(const char*, firm_name, (i32 occupier), (occupier))
  // ---- new games, world set-up and goals ----
  KV_GAME_SEAM_FN(i32, add_group, (i32 type, const char* name, const char* second_name, ColorRGBA colour),
                  (type, name, second_name, colour))
  KV_GAME_SEAM_FN(void, set_player_economy, (float index), (index))
  KV_GAME_SEAM_FN(void, set_title_byte, (i32 firm, u8 value), (firm, value))
  KV_GAME_SEAM_FN(UpgradeSelectors, firm_selectors, (i32 firm), (firm))
  KV_GAME_SEAM_FN(i32, find_firm_file, (const char* file_part), (file_part))
  KV_GAME_SEAM_FN(void, load_layout_file, (i32 firm, i32 file), (firm, file))
  KV_GAME_SEAM_FN(void, reset_satisfied_count, (i32 firm), (firm))
  KV_GAME_SEAM_FN(i32, firm_array_size, (), ())
  KV_GAME_SEAM_FN(i32, firm_at, (i32 position), (position))
  KV_GAME_SEAM_FN(bool, firm_is_player, (i32 firm), (firm))
  KV_GAME_SEAM_FN(i32, find_firm_by_name_id, (i32 name_id), (name_id))
  KV_GAME_SEAM_FN(i32, group_firm_count, (i32 group), (group))
  KV_GAME_SEAM_FN(i32, group_firm, (i32 group, i32 i), (group, i))
  KV_GAME_SEAM_FN(float, firm_daily, (i32 firm, DailyKind kind, i32 day), (firm, kind, day))
  KV_GAME_SEAM_FN(float, group_daily, (i32 group, DailyKind kind, i32 day), (group, kind, day))
  KV_GAME_SEAM_FN(i8, firm_rating_of_day, (i32 firm, i32 day), (firm, day))
  KV_GAME_SEAM_FN(FirmRatings, firm_ratings, (i32 firm), (firm))
  KV_GAME_SEAM_FN(float, firm_star_rating, (i32 firm, i32 day_flag), (firm, day_flag))
  KV_GAME_SEAM_FN(float, firm_series, (i32 firm, FinanceSeries series, i32 i), (firm, series, i))
  KV_GAME_SEAM_FN(float, group_series, (i32 group, FinanceSeries series, i32 i), (group, series, i))
  KV_GAME_SEAM_FN(i32, firm_staff_count, (i32 firm), (firm))
  KV_GAME_SEAM_FN(i32, firm_seat_count, (i32 firm), (firm))
  KV_GAME_SEAM_FN(i32, firm_opinion_count, (i32 firm), (firm))
  KV_GAME_SEAM_FN(u16, firm_satisfied_count, (i32 firm), (firm))
  KV_GAME_SEAM_FN(i32, firm_star_chef_count, (i32 firm), (firm))
};

// The staff number is an i16 here, unlike the i32 numbers of most other seams. A larger number is
// narrowed before the test's function sees it, so 40,000 arrives as -25,536.
class RecordingGameStaffSeam : public SilentGameStaffSeam {
 public:
  using Base = SilentGameStaffSeam;
  KV_GAME_STEP_FNS
  // ---- world set-up and goals ----
  KV_GAME_SEAM_FN(void, load_rand_cust, (), ())
  KV_GAME_SEAM_FN(void, rand_cust_next_month, (), ())
  KV_GAME_SEAM_FN(i32, staff_popularity_position, (i16 staff), (staff))
  KV_GAME_SEAM_FN(i32, staff_celebrity, (i16 staff), (staff))
  KV_GAME_SEAM_FN(i32, opinion_record_count, (), ())
};

// Parameters taken by reference, the Decor of add_decor and the PlacingSet of placing_set, reach
// the test's function as the caller's own objects. A function that is to change them must take
// them by reference too, since one that takes a copy compiles but its changes are lost. Actors
// come in two forms, a u32 number in release_city_actor and a pointer in release_scene_actor, so a
// test that follows both has to match them up itself.
class RecordingViewApi : public SilentViewApi {
 public:
  using Base = SilentViewApi;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, close_city_view_interfaces, (), ())
  KV_GAME_SEAM_FN(void, close_place_view_interfaces, (), ())
  KV_GAME_SEAM_FN(void, leave_city_view_again, (), ())
  KV_GAME_SEAM_FN(void, leave_city_view, (), ())
  KV_GAME_SEAM_FN(void, leave_place_view, (), ())
  // ---- new games, world set-up and the menu scene ----
  KV_GAME_SEAM_FN(void, set_city, (i32 city), (city))
  KV_GAME_SEAM_FN(void, goto_city, (const char* name), (name))
  KV_GAME_SEAM_FN(void, reset_camera, (bool immediate), (immediate))
  KV_GAME_SEAM_FN(void, fly_to_building, (i32 occupier), (occupier))
  KV_GAME_SEAM_FN(void, find_place, (const char* name), (name))
  KV_GAME_SEAM_FN(void, clear_place_contents, (i32 building), (building))
  KV_GAME_SEAM_FN(void, set_place_script_name, (i32 building, const char* name), (building, name))
  KV_GAME_SEAM_FN(void, mark_place_set_up, (i32 building), (building))
  // ---- the city's occupiers ----
  KV_GAME_SEAM_FN(void, release_city_actor, (u32 actor), (actor))
  KV_GAME_SEAM_FN(Actor*, city_actor, (u32 actor), (actor))
  KV_GAME_SEAM_FN(void, release_scene_actor, (Actor * actor), (actor))
  KV_GAME_SEAM_FN(void, refresh_city_view, (), ())
  KV_GAME_SEAM_FN(bool, shows_firm_interior, (View3D * view), (view))
  KV_GAME_SEAM_FN(Occupier*, make_place_building, (u16 city, float x, float y, float z, float heading, u16 place_type),
                  (city, x, y, z, heading, place_type))
  KV_GAME_SEAM_FN(bool, place_type_marks, (u16 place_type), (place_type))
  KV_GAME_SEAM_FN(void, release_place_building_actor, (u16 building), (building))
  KV_GAME_SEAM_FN(i32, place_name_id, (u16 building), (building))
  KV_GAME_SEAM_FN(PlaceFileFacts, place_file_facts, (u16 building), (building))
  KV_GAME_SEAM_FN(void, create_place, (u16 building, u8 name_code, u8 build_type, const char* script),
                  (building, name_code, build_type, script))
  KV_GAME_SEAM_FN(i32, search_place_type, (const char* name), (name))
  KV_GAME_SEAM_FN(void, add_decor, (Decor & decor), (decor))
  KV_GAME_SEAM_FN(bool, shows_firm_interior_close, (), ())
  KV_GAME_SEAM_FN(bool, floor_is_place, (u16 floor), (floor))
  KV_GAME_SEAM_FN(void, place_list_append, (u16 floor, PlaceList list, u32 number), (floor, list, number))
  KV_GAME_SEAM_FN(void, place_list_remove, (u16 floor, PlaceList list, u32 number), (floor, list, number))
  KV_GAME_SEAM_FN(void, storey_changed, (u16 floor, i32 flags), (floor, flags))
  KV_GAME_SEAM_FN(void, show_status_message, (const char* text, i32 kind), (text, kind))
  KV_GAME_SEAM_FN(bool, city_view_buying, (), ())
  KV_GAME_SEAM_FN(View3D*, city_view3d, (), ())
  KV_GAME_SEAM_FN(View3D*, place_view3d, (), ())
  KV_GAME_SEAM_FN(bool, placing_set, (PlacingSet & set), (set))
  KV_GAME_SEAM_FN(i32, room_tool_kind, (), ())
  KV_GAME_SEAM_FN(void, show_whole_city, (bool immediate), (immediate))
  KV_GAME_SEAM_FN(void, look_at_point, (float x, float y, bool immediate), (x, y, immediate))
  KV_GAME_SEAM_FN(void, set_city_view_mode, (i32 mode), (mode))
  KV_GAME_SEAM_FN(i32, place_of_storey, (u16 floor), (floor))
  KV_GAME_SEAM_FN(bool, shows_ending_scene, (), ())
  KV_GAME_SEAM_FN(Floor*, new_saved_place, (), ())
  KV_GAME_SEAM_FN(Occupier*, new_saved_place_building, (), ())
  KV_GAME_SEAM_FN(bool, actor_listed, (u32 actor), (actor))
  KV_GAME_SEAM_FN(void, prepare_unit_actor, (u16 unit, bool in_restaurant), (unit, in_restaurant))
};

// A root made by on_compile_script belongs to the test. Set on_release_script along with it, so
// that the test sees the root come back and can free it there. A function that writes a message
// into `error` must keep to error_size, its final zero included.
class RecordingScriptApi : public SilentScriptApi {
 public:
  using Base = SilentScriptApi;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(ScriptStatementCompile*, compile_script, (const char* text, char* error, size_t error_size),
                  (text, error, error_size))
  KV_GAME_SEAM_FN(void, execute_script, (ScriptStatementCompile * root, int phase, Game& game), (root, phase, game))
  KV_GAME_SEAM_FN(void, release_script, (ScriptStatementCompile * root), (root))
  KV_GAME_SEAM_FN(void, finish_tutorial, (), ())
  KV_GAME_SEAM_FN(i32, tutorial_id, (), ())
  KV_GAME_SEAM_FN(i32, tutorial_step, (), ())
  KV_GAME_SEAM_FN(void, load_campaign, (i32 n, const char* archive), (n, archive))
  KV_GAME_SEAM_FN(void, unload_campaign, (i32 n), (n))
  KV_GAME_SEAM_FN(i32, scenario_count, (i32 n), (n))
  KV_GAME_SEAM_FN(const ScenarioDef*, scenario, (i32 n, i32 i), (n, i))
  KV_GAME_SEAM_FN(i32, find_event, (i32 kind, i32 key), (kind, key))
  KV_GAME_SEAM_FN(void, del_event, (i32 event), (event))
  KV_GAME_SEAM_FN(void, execute_place_script, (ScriptStatementCompile * root, i32 kind, Place& owner),
                  (root, kind, owner))
};

// One function answers for all panels, queries or operations of its kind, so it has to branch on
// its first argument. Once it is set, the Silent answer is no longer used for the values it does
// not care about; it must give those a result as well, or pass them on through Base.
// city_panel_rect has two outputs, the bool and the numbers written through `rect`.
class RecordingPanelsApi : public SilentPanelsApi {
 public:
  using Base = SilentPanelsApi;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, open_end_month_report, (), ())
  KV_GAME_SEAM_FN(void, show_win_lose, (int result, int mode), (result, mode))
  KV_GAME_SEAM_FN(void, set_menu_bars_visible, (bool visible), (visible))
  KV_GAME_SEAM_FN(void, show_main_menu, (), ())
  // ---- news messages ----
  KV_GAME_SEAM_FN(void, refresh_message_panel, (), ())
  // ---- recipe research ----
  KV_GAME_SEAM_FN(void, clear_research_report, (), ())
  KV_GAME_SEAM_FN(void, add_research_report, (i32 recipe, i32 grade), (recipe, grade))
  // ---- new games and world set-up ----
  KV_GAME_SEAM_FN(void, save_title_view, (u16 distance, u8 switch_byte), (distance, switch_byte))
  KV_GAME_SEAM_FN(void, set_game_speed, (i32 level, i32 flag), (level, flag))
  // ---- the city view's input, hotkeys and selection modes ----
  KV_GAME_SEAM_FN(bool, city_panel_input, (CityScreenPanel panel, PanelInput how, bool handled), (panel, how, handled))
  KV_GAME_SEAM_FN(bool, city_panel_visible, (CityScreenPanel panel), (panel))
  KV_GAME_SEAM_FN(bool, city_panel_rect, (CityScreenPanel panel, i32* rect), (panel, rect))
  KV_GAME_SEAM_FN(i32, city_panel_query, (CityPanelQuery query, i32 arg), (query, arg))
  KV_GAME_SEAM_FN(void, city_panel_op, (CityPanelOp op, i32 a, i32 b), (op, a, b))
  // ---- the place view's panels ----
  KV_GAME_SEAM_FN(void, pause_menu_for_place, (bool place_view), (place_view))
  KV_GAME_SEAM_FN(void, hide_main_menu, (), ())
  KV_GAME_SEAM_FN(void, open_credits, (), ())
  // ---- the hint bar ----
  KV_GAME_SEAM_FN(BmpRes*, interior_build_bitmaps, (), ())
};

// start_campaign_world installs one of these with no function set, so the calls it receives while
// the world is set up go to the Silent class. contest_cheat and read_contest give their result
// through a reference besides the bool, so a test's function that returns true should fill it
// first. write_contest and read_contest work on the caller's own writer and reader: what one
// writes the other must read back in full, or whatever follows in the stream is read from the
// wrong place.
class RecordingMinigameApi : public SilentMinigameApi {
 public:
  using Base = SilentMinigameApi;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, start_tile_game, (const char* level_file, i32 slot, i32 attempts, u8 flag),
                  (level_file, slot, attempts, flag))
  // ---- world set-up ----
  KV_GAME_SEAM_FN(void, set_contest_file_name, (i32 building, const char* name), (building, name))
  // ---- the cooking contest of a place ----
  KV_GAME_SEAM_FN(i32, make_contest, (u16 floor), (floor))
  KV_GAME_SEAM_FN(void, delete_contest, (i32 contest), (contest))
  KV_GAME_SEAM_FN(bool, contest_named, (i32 contest), (contest))
  KV_GAME_SEAM_FN(bool, contest_has_def, (i32 contest), (contest))
  KV_GAME_SEAM_FN(void, process_contest, (i32 contest), (contest))
  KV_GAME_SEAM_FN(i32, contest_state, (i32 contest), (contest))
  KV_GAME_SEAM_FN(i32, contest_phase, (i32 contest), (contest))
  KV_GAME_SEAM_FN(bool, contest_cheat, (i32 contest, ContestCheat& out), (contest, out))
  KV_GAME_SEAM_FN(std::vector<i32>, contest_inventory, (i32 contest), (contest))
  KV_GAME_SEAM_FN(void, write_contest, (i32 contest, ByteWriter& w), (contest, w))
  KV_GAME_SEAM_FN(bool, read_contest, (u16 floor, ByteReader& r, i32& contest), (floor, r, contest))
  KV_GAME_SEAM_FN(bool, contest_panel_input, (ContestPanel panel), (panel))
  KV_GAME_SEAM_FN(void, draw_contest_panel, (ContestPanel panel, PanelStage stage, int layer), (panel, stage, layer))
  KV_GAME_SEAM_FN(void, close_contest_panel, (ContestPanel panel), (panel))
  KV_GAME_SEAM_FN(void, leave_tile_game, (), ())
};

#undef KV_RECORDING_GAME_SEAM
#undef KV_GAME_STEP_FNS
#undef KV_GAME_SEAM_FN
