#pragma once
// Flip-book frames of texture-effect materials, stepped while a run that
// uses the material is drawn. Frame textures are named after the effect
// layer's base name with the frame number appended. The state lives in the
// material (its stage textures and stage start times), so every plane that
// draws the material sees the step the first draw of a frame took.
#include "platform/types.h"

struct PlaneMaterial;

// Elapsed-time stepping: a stage moves on once its frame's duration has
// passed; when the next frame is not resident yet it holds the current one
// up to ten durations (at most 500 ms) before asking for it.
void step_effect_frames_elapsed(PlaneMaterial& material, u32 surface_mode, u32 clock);
// Clock-synchronous stepping: every stage shows the frame the clock
// dictates for its duration, loaded at once, named in upper case.
void step_effect_frames_clock(PlaneMaterial& material, u32 surface_mode, u32 clock);
