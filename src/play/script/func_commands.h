#pragma once
// The FUNC commands' starts and polls, by group (func_<group>.cpp); the
// table in script_commands_func.cpp puts them in the order names are matched.
#include <string>

#include "gfx/vector3.h"

#include "play/script/script_commands.h"

class ESValue;
class Firm;
class Place;
class Unit;

// ---- messages, values, time and clicks (func_messages.cpp) ----
void func_hello(ESFuncState& call, const ScriptOwner& owner);
void func_convert_to_string(ESFuncState& call, const ScriptOwner& owner);
void func_random(ESFuncState& call, const ScriptOwner& owner);
void func_get_time(ESFuncState& call, const ScriptOwner& owner);
void func_wait_time(ESFuncState& call, const ScriptOwner& owner);
void func_item_is_clicked(ESFuncState& call, const ScriptOwner& owner);
void func_decor_is_clicked(ESFuncState& call, const ScriptOwner& owner);
void func_unit_is_clicked(ESFuncState& call, const ScriptOwner& owner);
// The polls of the commands that span frames.
bool poll_wait_time(ESFuncState& call, const ScriptOwner& owner);
bool poll_cinematics_background_fade(ESFuncState& call, const ScriptOwner& owner);
bool poll_cinematics_text_fade(ESFuncState& call, const ScriptOwner& owner);
bool poll_play_sound(ESFuncState& call, const ScriptOwner& owner);
bool poll_tile_game_finished(ESFuncState& call, const ScriptOwner& owner);
// The recipe book shown on one recipe (func_recipe_book.cpp).
void func_open_recipe_menu(ESFuncState& call, const ScriptOwner& owner);
bool poll_open_recipe_menu(ESFuncState& call, const ScriptOwner& owner);
// The time-out of the two panel waits: argument 2 the start (0 none),
// argument 3 the length (60,000 ms without it).
bool panel_wait_timed_out(const ESFuncState& call);

// The text of a value as `hello` shows it.
const char* func_value_text(const ESValue& value);
// Shows the text in the game's box with the cursor, as a modal dialog; 50.
i32 func_message_box(const char* text);
// Milliseconds since `start` across the timer's wrap; `start` 0 is none.
bool func_time_passed(i32 start, i32 duration);

// ---- staff, chefs, restaurants and unit lookups (func_world_staff.cpp) ----
void func_add_staff(ESFuncState& call, const ScriptOwner& owner);
void func_del_staff(ESFuncState& call, const ScriptOwner& owner);
void func_hide_staff(ESFuncState& call, const ScriptOwner& owner);
void func_unhide_staff(ESFuncState& call, const ScriptOwner& owner);
void func_set_chef_main_character_flag(ESFuncState& call, const ScriptOwner& owner);
void func_set_chef_recipe_course_skill(ESFuncState& call, const ScriptOwner& owner);
void func_add_chef_recipe_course_skill_randomly(ESFuncState& call, const ScriptOwner& owner);
void func_set_staff_reputation(ESFuncState& call, const ScriptOwner& owner);
void func_get_staff_reputation(ESFuncState& call, const ScriptOwner& owner);
void func_set_staff_salary(ESFuncState& call, const ScriptOwner& owner);
void func_set_staff_morale(ESFuncState& call, const ScriptOwner& owner);
void func_add_firm_recipe_course_skill(ESFuncState& call, const ScriptOwner& owner);
void func_get_firm_recipe_id(ESFuncState& call, const ScriptOwner& owner);
void func_get_firm_rating_in_star_level(ESFuncState& call, const ScriptOwner& owner);
void func_get_main_character_recno(ESFuncState& call, const ScriptOwner& owner);
void func_get_staff_recno(ESFuncState& call, const ScriptOwner& owner);
void func_get_customer_recno(ESFuncState& call, const ScriptOwner& owner);
void func_get_visitor_recno(ESFuncState& call, const ScriptOwner& owner);
void func_get_unit_name(ESFuncState& call, const ScriptOwner& owner);
void func_visitor_exists(ESFuncState& call, const ScriptOwner& owner);
void func_set_unit_delete(ESFuncState& call, const ScriptOwner& owner);
// The restaurant of a script's name (an empty one: the restaurant of the
// customer whose script runs); null when none bears it.
Firm* func_firm_named(const char* name, const ScriptOwner& owner);
// The staff id of the person of two name keys; 0 when none.
i16 func_staff_id(const char* first_key, const char* last_key);

// ---- restaurants, places, visitors and unit arrows (func_world_places.cpp) ----
void func_add_firm(ESFuncState& call, const ScriptOwner& owner);
void func_upgrade_firm(ESFuncState& call, const ScriptOwner& owner);
void func_set_ai_firm_script(ESFuncState& call, const ScriptOwner& owner);
void func_add_place(ESFuncState& call, const ScriptOwner& owner);
void func_del_place(ESFuncState& call, const ScriptOwner& owner);
void func_add_special_customer(ESFuncState& call, const ScriptOwner& owner);
void func_set_visitor_favorite_recipe(ESFuncState& call, const ScriptOwner& owner);
void func_set_place_script(ESFuncState& call, const ScriptOwner& owner);
void func_set_place_access(ESFuncState& call, const ScriptOwner& owner);
void func_set_unit_customer_script(ESFuncState& call, const ScriptOwner& owner);
void func_set_visitor_script(ESFuncState& call, const ScriptOwner& owner);
void func_show_unit_arrow(ESFuncState& call, const ScriptOwner& owner);
void func_hide_unit_arrow(ESFuncState& call, const ScriptOwner& owner);
// The first place of the name (the live cities from the last, their place
// buildings from the last), with its building's occupier record; null when
// none.
Place* func_place_named(const char* name, i32* building);
// The arrow over a unit and its event key, given once; and taken away.
void func_show_arrow(Unit& unit);
void func_hide_arrow(Unit& unit);

// ---- the company, inventories, awards and recipes (func_world_company.cpp) ----
void func_add_inventory(ESFuncState& call, const ScriptOwner& owner);
void func_del_inventory(ESFuncState& call, const ScriptOwner& owner);
void func_use_inventory(ESFuncState& call, const ScriptOwner& owner);
void func_count_inventory(ESFuncState& call, const ScriptOwner& owner);
void func_add_cash(ESFuncState& call, const ScriptOwner& owner);
void func_set_cash(ESFuncState& call, const ScriptOwner& owner);
void func_get_cash(ESFuncState& call, const ScriptOwner& owner);
void func_set_credit_limit(ESFuncState& call, const ScriptOwner& owner);
void func_set_interest_rate(ESFuncState& call, const ScriptOwner& owner);
void func_set_company_name(ESFuncState& call, const ScriptOwner& owner);
void func_set_training_multiplier(ESFuncState& call, const ScriptOwner& owner);
void func_set_enable_all_upgrade_item_flag(ESFuncState& call, const ScriptOwner& owner);
void func_add_award(ESFuncState& call, const ScriptOwner& owner);
void func_add_recipe(ESFuncState& call, const ScriptOwner& owner);
void func_del_recipe(ESFuncState& call, const ScriptOwner& owner);
void func_get_recipe_recno(ESFuncState& call, const ScriptOwner& owner);
void func_set_recipe_name(ESFuncState& call, const ScriptOwner& owner);
void func_has_award(ESFuncState& call, const ScriptOwner& owner);

// ---- the place scene and view modes (func_place.cpp) ----
// Argument n, a vector, as a point.
Vector3 func_vec_arg(const ESFuncState& call, i32 n);
void func_load_floor_map(ESFuncState& call, const ScriptOwner& owner);
void func_set_floor_loc(ESFuncState& call, const ScriptOwner& owner);
void func_add_item(ESFuncState& call, const ScriptOwner& owner);
void func_del_item(ESFuncState& call, const ScriptOwner& owner);
void func_add_set(ESFuncState& call, const ScriptOwner& owner);
void func_del_set(ESFuncState& call, const ScriptOwner& owner);
void func_add_unit(ESFuncState& call, const ScriptOwner& owner);
void func_set_unit(ESFuncState& call, const ScriptOwner& owner);
void func_set_unit_item(ESFuncState& call, const ScriptOwner& owner);
void func_unset_unit_item(ESFuncState& call, const ScriptOwner& owner);
void func_del_unit(ESFuncState& call, const ScriptOwner& owner);
void func_set_player_unit(ESFuncState& call, const ScriptOwner& owner);
void func_add_light(ESFuncState& call, const ScriptOwner& owner);
void func_del_light(ESFuncState& call, const ScriptOwner& owner);
void func_add_curve_straight(ESFuncState& call, const ScriptOwner& owner);
void func_add_curve_bezier(ESFuncState& call, const ScriptOwner& owner);
void func_del_curve(ESFuncState& call, const ScriptOwner& owner);
void func_add_decor(ESFuncState& call, const ScriptOwner& owner);
void func_adjust_decor(ESFuncState& call, const ScriptOwner& owner);
void func_decorinfo_set_shadow(ESFuncState& call, const ScriptOwner& owner);
void func_add_area(ESFuncState& call, const ScriptOwner& owner);
void func_del_area(ESFuncState& call, const ScriptOwner& owner);
void func_unit_is_in_area(ESFuncState& call, const ScriptOwner& owner);
void func_set_view_mode(ESFuncState& call, const ScriptOwner& owner);
void func_set_place_view_mode(ESFuncState& call, const ScriptOwner& owner);
void func_exit_place_view(ESFuncState& call, const ScriptOwner& owner);
// A NAME key, or two keys with a blank between, as its display name;
// the name as written when the first is no key.
std::string func_unit_display_name(const char* name);

// ---- scenario control (func_scenario.cpp) ----
void func_set_city_view_camera_control(ESFuncState& call, const ScriptOwner& owner);
void func_is_game_time(ESFuncState& call, const ScriptOwner& owner);
void func_is_game_event_id(ESFuncState& call, const ScriptOwner& owner);
void func_set_game_event_id(ESFuncState& call, const ScriptOwner& owner);
void func_set_game_speed(ESFuncState& call, const ScriptOwner& owner);
void func_restore_game_speed(ESFuncState& call, const ScriptOwner& owner);
// The speed level `set_game_speed` saw (0 paused or none), selected again by
// `restore_game_speed`.
extern i32 func_remembered_speed_level;
void func_add_end_condition(ESFuncState& call, const ScriptOwner& owner);
void func_set_end_condition_para(ESFuncState& call, const ScriptOwner& owner);
void func_del_end_condition(ESFuncState& call, const ScriptOwner& owner);
void func_move_end_condition(ESFuncState& call, const ScriptOwner& owner);
void func_set_cook_cont_file_name(ESFuncState& call, const ScriptOwner& owner);
void func_cook_cont_has_started(ESFuncState& call, const ScriptOwner& owner);
void func_cook_cont_has_ended(ESFuncState& call, const ScriptOwner& owner);
void func_create_subplace(ESFuncState& call, const ScriptOwner& owner);
void func_goto_subplace(ESFuncState& call, const ScriptOwner& owner);
void func_set_script_name(ESFuncState& call, const ScriptOwner& owner);

// ---- the scenario number, tutorials, tile games, celebrity, mysterious items (func_tutorial.cpp) ----
void func_get_scenario_id(ESFuncState& call, const ScriptOwner& owner);
void func_run_tutorial(ESFuncState& call, const ScriptOwner& owner);
void func_clear_all_tile_game(ESFuncState& call, const ScriptOwner& owner);
void func_set_tile_game(ESFuncState& call, const ScriptOwner& owner);
void func_start_tile_game(ESFuncState& call, const ScriptOwner& owner);
void func_is_tile_game_finished(ESFuncState& call, const ScriptOwner& owner);
void func_modify_celebrity_rating(ESFuncState& call, const ScriptOwner& owner);
void func_modify_celebrity_rating_multi(ESFuncState& call, const ScriptOwner& owner);
void func_add_mysterious_item(ESFuncState& call, const ScriptOwner& owner);
// ---- recipes, ingredients and suppliers (func_recipes.cpp) ----
void func_get_recipe_worth(ESFuncState& call, const ScriptOwner& owner);
void func_get_recipe_quality(ESFuncState& call, const ScriptOwner& owner);
void func_get_recipe_name(ESFuncState& call, const ScriptOwner& owner);
void func_get_recipe_id_name(ESFuncState& call, const ScriptOwner& owner);
void func_get_recipe_id_eng_name(ESFuncState& call, const ScriptOwner& owner);
void func_get_missing_optional_ingredient_from_recipe(ESFuncState& call, const ScriptOwner& owner);
void func_get_missing_optional_ingredient_names_from_recipe(ESFuncState& call, const ScriptOwner& owner);
void func_get_ingredient_name(ESFuncState& call, const ScriptOwner& owner);
void func_add_missing_optional_ingredient_to_recipe(ESFuncState& call, const ScriptOwner& owner);
void func_add_ingredient_to_recipe(ESFuncState& call, const ScriptOwner& owner);
void func_add_all_ingredients_to_recipe(ESFuncState& call, const ScriptOwner& owner);
void func_get_supplier_name(ESFuncState& call, const ScriptOwner& owner);
void func_add_supplier(ESFuncState& call, const ScriptOwner& owner);
void func_get_perform_group_name(ESFuncState& call, const ScriptOwner& owner);
void func_add_perform_group(ESFuncState& call, const ScriptOwner& owner);
void func_get_furni_supplier_name(ESFuncState& call, const ScriptOwner& owner);
void func_add_furni_supplier(ESFuncState& call, const ScriptOwner& owner);
void func_is_cooking_contest_recipe(ESFuncState& call, const ScriptOwner& owner);
// An ingredient quality level as its quality: 0 to 6 (others clamped) times
// 20, so the signed byte never wraps.
i8 func_quality_of_level(i32 level);

// ---- customer tests and their panels (func_customers.cpp) ----
void func_get_recipe_with_missing_optional_ingredient(ESFuncState& call, const ScriptOwner& owner);
void func_get_recipe_with_highest_rating(ESFuncState& call, const ScriptOwner& owner);
void func_has_eaten_food(ESFuncState& call, const ScriptOwner& owner);
void func_has_ordered_favorite_food(ESFuncState& call, const ScriptOwner& owner);
void func_is_unit_sitting(ESFuncState& call, const ScriptOwner& owner);
void func_is_customer_status(ESFuncState& call, const ScriptOwner& owner);
void func_get_average_food_rating(ESFuncState& call, const ScriptOwner& owner);
void func_get_favorite_food_rating(ESFuncState& call, const ScriptOwner& owner);
void func_get_satisfaction(ESFuncState& call, const ScriptOwner& owner);
void func_get_firm_chef_count(ESFuncState& call, const ScriptOwner& owner);
void func_open_ingredients_panel(ESFuncState& call, const ScriptOwner& owner);
// Ends with the panel closed or timed out (then closed); the seller keeps
// nothing of what it did not sell.
bool poll_open_ingredients_panel(ESFuncState& call, const ScriptOwner& owner);
void func_set_ingredients_panel_buyer(ESFuncState& call, const ScriptOwner& owner);
void func_open_customer_dialog_panel(ESFuncState& call, const ScriptOwner& owner);
void func_close_customer_dialog_panel(ESFuncState& call, const ScriptOwner& owner);
void func_close_customer_dialog_select_chef_panel(ESFuncState& call, const ScriptOwner& owner);
void func_get_customer_dialog_panel_chef_recno(ESFuncState& call, const ScriptOwner& owner);
void func_enable_customer_dialog_panel_chef_select(ESFuncState& call, const ScriptOwner& owner);
void func_disable_customer_dialog_panel_chef_select(ESFuncState& call, const ScriptOwner& owner);
void func_close_city_view_interfaces(ESFuncState& call, const ScriptOwner& owner);
void func_show_cook_cont_register_interface(ESFuncState& call, const ScriptOwner& owner);
// The floor record of the place the place view shows; 0 when none.
i32 func_register_place_floor();
