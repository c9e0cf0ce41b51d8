// The ACTION commands, in the order their names are matched.
#include "play/script/story_commands.h"

namespace {

// The first function starts a command, the second answers a WAIT. Orders and both goto commands
// share poll_action_order, so they wait on the same test; set_task has its own. Rows with
// command_done never hold a WAIT up. The three action_nothing rows keep their names known.
const ScriptCommand kActionCommands[] = {
    {"give_order", action_give_order, poll_action_order},
    {"give_order_custom", action_give_order_custom, poll_action_order},
    {"order_is_finished", action_order_is_finished, poll_action_order},
    {"morph_start", action_morph_start, command_done},
    {"morph_end", action_morph_end, command_done},
    {"set_task", action_set_task, poll_action_task},
    {"stop_task", action_stop_task, command_done},
    {"task_is_finished", action_task_is_finished, command_done},
    {"set_action", action_nothing, command_done},
    {"unset_idle_action", action_nothing, command_done},
    {"unset_talk_action", action_nothing, command_done},
    {"pause", action_pause, command_done},
    {"resume", action_resume, command_done},
    {"goto_unit", action_goto_unit, poll_action_order},
    {"goto_item", action_goto_item, poll_action_order},
    {"turn_towards_unit", action_turn_towards_unit, command_done},
    {"look_at_unit", action_look_at_unit, command_done},
    {"look_at_reset", action_look_at_reset, command_done},
};

}  // namespace

// The array is static, so the pointers a KeywordTable keeps into it stay valid.
std::span<const ScriptCommand> action_commands() { return kActionCommands; }
