#pragma once
// The city view's camera limits: section "MOUSELIM" of the gameplay
// constants, read once a process. Each pair's first value applies while a
// restaurant is viewed, the second over the city from outside.
#include "platform/types.h"

class Floor;

struct CameraLimits {
  struct Pair {
    float inside = 0, outside = 0;
  };
  Pair offset;                                               // "scoffset": the margin around the viewed building
  Pair min_v, max_v;                                         // "min_vdir", "max_vdir", in radians
  Pair min_dist, max_dist;                                   // "minCamDs", "maxCamDs"
  bool bound_eye_inside = false, bound_eye_outside = false;  // "boundEye": T keeps the eye inside too
  float field = 1.0f;                                        // "perspfld"

  // From GAMEPLAY.RES; a pair that does not read is fatal, naming its key.
  static CameraLimits read();
};

// The limits as first read.
const CameraLimits& camera_limits();

// Into -pi .. pi (a value that is not finite stays as it is).
float wrap_angle(float radians);

// The height of the storey's floor in the world.
float storey_height(const Floor& storey);
