#pragma once
// Small maths of the view passes.
#include "platform/types.h"

// Arctangent (the shadow camera's fit).
float atan_float(float v);
// Squared distance in the plane from point p to the segment a-b (the
// reflection pass's reach).
float segment_distance_sq(float ax, float ay, float bx, float by, float px, float py);
