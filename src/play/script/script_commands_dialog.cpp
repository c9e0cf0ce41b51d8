// The DIALOG commands, in the order their names are matched.
#include "play/script/story_commands.h"

namespace {

// Each entry pairs a name with the handler that starts the command and the poll that tells when it
// is done. Several names share one handler, so a change to dialog_add reaches the plain, customer
// and chef forms together.
const ScriptCommand kDialogCommands[] = {
    {"add_dialog", dialog_add, poll_dialog_add},
    {"add_customer_dialog", dialog_add, poll_dialog_add},
    {"add_chef_dialog", dialog_add, poll_dialog_add},
    {"localize_dialog", dialog_localize, command_done},
    {"del_dialog", dialog_del, command_done},
    {"del_customer_dialog", dialog_del_side, command_done},
    {"del_chef_dialog", dialog_del_side, command_done},
    {"del_all_dialog", dialog_del_all, command_done},
    {"add_choice_dialog", dialog_add_choice, poll_dialog_choice},
    {"add_customer_choice_dialog", dialog_add_choice, poll_dialog_choice},
    {"add_chef_choice_dialog", dialog_add_choice, poll_dialog_choice},
    {"get_choice", dialog_get_choice, command_done},
    {"get_customer_choice", dialog_get_side_choice, command_done},
    {"get_chef_choice", dialog_get_side_choice, command_done},
};

}  // namespace

// The span covers the static table itself and takes its length from it.
std::span<const ScriptCommand> dialog_commands() { return kDialogCommands; }
