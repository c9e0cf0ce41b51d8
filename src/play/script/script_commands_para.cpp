// The PARA commands, in the order their names are matched.
#include "play/script/script_commands.h"

std::span<const ScriptCommand> para_commands() { return {}; }
