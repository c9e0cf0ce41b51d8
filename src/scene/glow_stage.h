#pragma once
// How far the object-glow effect has come inside the current frame: 0 idle,
// 1 scene pass, 2 mask pass (only glowing materials draw), 3 to 5 texture
// passes, 6 overlay. The glow effect sets it; the reflection pass and the
// scene and mesh renderers read it to change what they draw.
#include "platform/types.h"

extern i32 glow_stage;
