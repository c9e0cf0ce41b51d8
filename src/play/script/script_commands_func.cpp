// The FUNC commands, in the order their names are matched.
#include "play/script/script_commands.h"

std::span<const ScriptCommand> func_commands() { return {}; }
