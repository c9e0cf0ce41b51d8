// The FUNC commands, in the order their names are matched.
#include "play/script/func_commands.h"

namespace {

const ScriptCommand kFuncCommands[] = {
    {"hello", func_hello, command_done},
    {"convert_to_string", func_convert_to_string, command_done},
    {"random", func_random, command_done},
    {"get_time", func_get_time, command_done},
    {"wait_time", func_wait_time, poll_wait_time},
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

std::span<const ScriptCommand> func_commands() { return kFuncCommands; }
