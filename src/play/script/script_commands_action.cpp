// The ACTION commands, in the order their names are matched.
#include "play/script/script_commands.h"

std::span<const ScriptCommand> action_commands() { return {}; }
