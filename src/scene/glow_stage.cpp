/*
 * Defines the single glow stage variable, which starts out idle.
 */
#include "scene/glow_stage.h"

i32 glow_stage = 0;
