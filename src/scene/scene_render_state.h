#pragma once
// The scene drawing's process-wide switches: the developer toggles of sky
// objects and of the planes of kinds 10 and 3 (all on at start), and the
// pass number of the render target being drawn (0 none), which the render
// targets set and the scene only reads.
#include "platform/types.h"

struct SceneRenderState {
  u8 sky = 1;
  u8 kind10_planes = 1;
  u8 kind3_planes = 1;
  i32 target_pass = 0;
};

inline SceneRenderState scene_render_state;

// The names the frame passes and the reflection pass use for the first and
// the third toggle.
inline u8& sky_switch = scene_render_state.sky;
inline u8& reflection_switch = scene_render_state.kind3_planes;
