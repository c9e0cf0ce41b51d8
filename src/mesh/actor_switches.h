#pragma once
// Engine switches of the actors' drawing. 0 in actor_drawing hides every
// actor; the batching switches say which model kinds a definition batches
// (sprites never).
#include "platform/types.h"

extern u8 actor_drawing;
extern u8 batch_static_models;    // on
extern u8 batch_skinned_format7;  // off
extern u8 batch_skinned_models;   // off

struct PlaneMaterial;
// Bit 3 of mat_flags, and for shade modes 12, 13, 17 and 18 bit 4 as well.
bool alpha_capable_material(const PlaneMaterial& m);
