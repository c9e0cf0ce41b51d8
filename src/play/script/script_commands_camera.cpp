// The CAMERA commands, in the order their names are matched.
#include "play/script/script_commands.h"

std::span<const ScriptCommand> camera_commands() { return {}; }
