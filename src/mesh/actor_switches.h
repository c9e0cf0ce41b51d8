#pragma once
// Engine switches of the actors' drawing. 0 in actor_drawing hides every
// actor; the batching switches say which model kinds a definition batches
// (sprites never).
#include "platform/types.h"

extern u8 actor_drawing;
extern u8 batch_static_models;    // on
extern u8 batch_skinned_format7;  // off
extern u8 batch_skinned_models;   // on: a crowd draws in batches
// On: small placed static models whose materials differ from the model's
// (traffic lights) batch by look; off, they draw alone.
extern u8 batch_own_looks;
// On: a body drawn at a far level poses only the bones its level's skin
// and what hangs on it need.
extern u8 pose_far_bones_only;

struct PlaneMaterial;
// Bit 3 of mat_flags, and for shade modes 12, 13, 17 and 18 bit 4 as well.
bool alpha_capable_material(const PlaneMaterial& m);

// The direction a sprite of `directions` directions shows to a camera of
// that heading: rounded, wrapped into 0..directions-1; 0 without directions.
i8 sprite_view_direction(i32 directions, float camera_heading, float heading);
