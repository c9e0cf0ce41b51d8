#pragma once
// The story-scene commands: the DIALOG, CAMERA and ACTION statements
// (story_dialog.cpp, story_camera.cpp, story_action.cpp) and the FUNC
// commands of the cinematics overlay, animations, music, the script sound
// and movies (func_cinematics.cpp). The tables in
// script_commands_<kind>.cpp list them in the order names are matched.
#include <string>

#include "play/script/script_commands.h"

class BaseView;
class Unit;

// A dialogue text as a script gives it: a code of the dialogue-text table
// becomes its text (cut at 400 characters), then runs of blanks between
// words shorten to one unless `collapse` is off (choices keep them).
std::string story_dialog_text(const char* text, bool collapse = true);
// The view that shows the unit's storey: the place view for a place, else
// the city view; null when the storey is missing.
BaseView* story_unit_view(const Unit& unit);

// ---- DIALOG (story_dialog.cpp) ----
void dialog_add(ESFuncState& call, const ScriptOwner& owner);
bool poll_dialog_add(ESFuncState& call, const ScriptOwner& owner);
void dialog_add_choice(ESFuncState& call, const ScriptOwner& owner);
bool poll_dialog_choice(ESFuncState& call, const ScriptOwner& owner);
void dialog_localize(ESFuncState& call, const ScriptOwner& owner);
void dialog_del(ESFuncState& call, const ScriptOwner& owner);
void dialog_del_side(ESFuncState& call, const ScriptOwner& owner);
void dialog_del_all(ESFuncState& call, const ScriptOwner& owner);
void dialog_get_choice(ESFuncState& call, const ScriptOwner& owner);
void dialog_get_side_choice(ESFuncState& call, const ScriptOwner& owner);

// ---- CAMERA (story_camera.cpp) ----
void camera_follow_curve(ESFuncState& call, const ScriptOwner& owner);
bool poll_camera_follow_curve(ESFuncState& call, const ScriptOwner& owner);
void camera_is_moving(ESFuncState& call, const ScriptOwner& owner);
void camera_goto(ESFuncState& call, const ScriptOwner& owner);
bool poll_camera_goto(ESFuncState& call, const ScriptOwner& owner);
void camera_fly_to_unit(ESFuncState& call, const ScriptOwner& owner);
void camera_follow_unit(ESFuncState& call, const ScriptOwner& owner);
bool poll_camera_unit(ESFuncState& call, const ScriptOwner& owner);
void camera_fly_to_firm(ESFuncState& call, const ScriptOwner& owner);
bool poll_camera_fly_to_firm(ESFuncState& call, const ScriptOwner& owner);

// ---- ACTION (story_action.cpp) ----
void action_give_order(ESFuncState& call, const ScriptOwner& owner);
void action_give_order_custom(ESFuncState& call, const ScriptOwner& owner);
void action_order_is_finished(ESFuncState& call, const ScriptOwner& owner);
bool poll_action_order(ESFuncState& call, const ScriptOwner& owner);
void action_morph_start(ESFuncState& call, const ScriptOwner& owner);
void action_morph_end(ESFuncState& call, const ScriptOwner& owner);
void action_set_task(ESFuncState& call, const ScriptOwner& owner);
bool poll_action_task(ESFuncState& call, const ScriptOwner& owner);
void action_stop_task(ESFuncState& call, const ScriptOwner& owner);
void action_task_is_finished(ESFuncState& call, const ScriptOwner& owner);
void action_nothing(ESFuncState& call, const ScriptOwner& owner);
void action_pause(ESFuncState& call, const ScriptOwner& owner);
void action_resume(ESFuncState& call, const ScriptOwner& owner);
void action_goto_unit(ESFuncState& call, const ScriptOwner& owner);
void action_goto_item(ESFuncState& call, const ScriptOwner& owner);
void action_turn_towards_unit(ESFuncState& call, const ScriptOwner& owner);
void action_look_at_unit(ESFuncState& call, const ScriptOwner& owner);
void action_look_at_reset(ESFuncState& call, const ScriptOwner& owner);

// ---- cinematics, animations, music, sound and movies (func_cinematics.cpp) ----
void func_open_cinematics(ESFuncState& call, const ScriptOwner& owner);
void func_close_cinematics(ESFuncState& call, const ScriptOwner& owner);
void func_set_cinematics_dialog(ESFuncState& call, const ScriptOwner& owner);
void func_unset_cinematics_dialog(ESFuncState& call, const ScriptOwner& owner);
void func_set_cinematics_background_fade(ESFuncState& call, const ScriptOwner& owner);
void func_set_cinematics_text_fade(ESFuncState& call, const ScriptOwner& owner);
void func_set_cinematics_text_texture_name(ESFuncState& call, const ScriptOwner& owner);
void func_set_cinematics_text_paragraph_text(ESFuncState& call, const ScriptOwner& owner);
void func_set_cinematics_display_black_bars_flag(ESFuncState& call, const ScriptOwner& owner);
void func_load_animation(ESFuncState& call, const ScriptOwner& owner);
void func_unload_animation(ESFuncState& call, const ScriptOwner& owner);
void func_get_screen_width(ESFuncState& call, const ScriptOwner& owner);
void func_get_screen_height(ESFuncState& call, const ScriptOwner& owner);
void func_play_music(ESFuncState& call, const ScriptOwner& owner);
void func_play_sound(ESFuncState& call, const ScriptOwner& owner);
void func_stop_sound(ESFuncState& call, const ScriptOwner& owner);
void func_is_sound_playing(ESFuncState& call, const ScriptOwner& owner);
void func_play_movie(ESFuncState& call, const ScriptOwner& owner);
// The path play_movie opens for a script's name; empty for a name that
// would leave the movie folder.
std::string func_movie_path(const char* name);
