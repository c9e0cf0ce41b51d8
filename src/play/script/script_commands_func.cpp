// The FUNC commands, in the order their names are matched.
#include "play/script/func_commands.h"

namespace {

// Each entry holds the name a script uses, the handler run for it and the poll asked whether the
// command is over. wait_time is the one entry with a poll of its own, poll_wait_time; the others
// use command_done and so do not hold the script up. A new command that must wait needs its own
// poll here, since its handler has no other way in this table to say that it is still busy. Each
// handler serves a single name, unlike the dialogue table, where names share them.
const ScriptCommand kFuncCommands[] = {
    {"hello", func_hello, command_done},
    {"convert_to_string", func_convert_to_string, command_done},
    {"random", func_random, command_done},
    {"get_time", func_get_time, command_done},
    {"wait_time", func_wait_time, poll_wait_time},
    {"item_is_clicked", func_item_is_clicked, command_done},
    {"decor_is_clicked", func_decor_is_clicked, command_done},
    {"unit_is_clicked", func_unit_is_clicked, command_done},
    {"load_floor_map", func_load_floor_map, command_done},
    {"set_floor_loc", func_set_floor_loc, command_done},
    {"add_item", func_add_item, command_done},
    {"del_item", func_del_item, command_done},
    {"add_set", func_add_set, command_done},
    {"del_set", func_del_set, command_done},
    {"add_unit", func_add_unit, command_done},
    {"set_unit", func_set_unit, command_done},
    {"set_unit_item", func_set_unit_item, command_done},
    {"unset_unit_item", func_unset_unit_item, command_done},
    {"del_unit", func_del_unit, command_done},
    {"set_player_unit", func_set_player_unit, command_done},
    {"add_light", func_add_light, command_done},
    {"del_light", func_del_light, command_done},
    {"add_curve_straight", func_add_curve_straight, command_done},
    {"add_curve_bezier", func_add_curve_bezier, command_done},
    {"del_curve", func_del_curve, command_done},
    {"add_decor", func_add_decor, command_done},
    {"adjust_decor", func_adjust_decor, command_done},
    {"decorinfo_set_shadow", func_decorinfo_set_shadow, command_done},
    {"add_area", func_add_area, command_done},
    {"del_area", func_del_area, command_done},
    {"unit_is_in_area", func_unit_is_in_area, command_done},
    {"set_view_mode", func_set_view_mode, command_done},
    {"set_place_view_mode", func_set_place_view_mode, command_done},
    {"exit_place_view", func_exit_place_view, command_done},
    {"set_city_view_camera_control", func_set_city_view_camera_control, command_done},
    {"set_cook_cont_file_name", func_set_cook_cont_file_name, command_done},
    {"cook_cont_has_started", func_cook_cont_has_started, command_done},
    {"cook_cont_has_ended", func_cook_cont_has_ended, command_done},
    {"create_subplace", func_create_subplace, command_done},
    {"goto_subplace", func_goto_subplace, command_done},
    {"set_script_name", func_set_script_name, command_done},
    {"is_game_time", func_is_game_time, command_done},
    {"is_game_event_id", func_is_game_event_id, command_done},
    {"set_game_event_id", func_set_game_event_id, command_done},
    {"add_end_condition", func_add_end_condition, command_done},
    {"set_end_condition_para", func_set_end_condition_para, command_done},
    {"del_end_condition", func_del_end_condition, command_done},
    {"move_end_condition", func_move_end_condition, command_done},
};

}  // namespace

// The array has static storage, so the span stays valid after the call and callers may keep it.
// Its length comes from the array type: a new entry above is seen without any count to update.
std::span<const ScriptCommand> func_commands() { return kFuncCommands; }
