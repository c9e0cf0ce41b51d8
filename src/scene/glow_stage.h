#pragma once
// How far the object-glow effect has come inside the current frame: 0 idle,
// 1 scene pass, 2 mask pass (only glowing materials draw), 3 to 5 texture
// passes, 6 overlay. The glow effect sets it; the reflection pass and the
// scene and mesh renderers read it to change what they draw.
#include "platform/types.h"

extern i32 glow_stage;

// The device wrapper's pass kind of a stage: 2 in the mask pass (additive,
// depth test without writes), 1 in the texture passes, 0 otherwise.
constexpr i32 glow_pass_kind(i32 stage) { return stage == 2 ? 2 : (stage >= 3 && stage <= 5) ? 1 : 0; }
