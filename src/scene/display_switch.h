#pragma once
// The scene's global display switch: objects of type 7 are drawn only
// while it is on. Off at start; a debug key of the views turns it on.
#include "platform/types.h"

inline u8 scene_display_switch = 0;
