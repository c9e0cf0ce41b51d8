#pragma once
// The camera of a 3D view: a target point the camera orbits, two angles and
// a roll, the distance of the eye behind the target, and the projection
// values. Ten 32-bit words, copied by value.
#include "platform/types.h"

struct Camera3D {
  static constexpr i32 kPerspective = 0;
  static constexpr i32 kOrthographic = 1;

  i32 type = kPerspective;
  float x = 0, y = 0, z = 0;  // target point
  float h_dir = 0;            // about the world Z axis, radians
  float v_dir = 0;            // tilt, radians
  float roll = 0;             // about the viewing axis; 0 means none
  float dist = 100.0f;        // eye behind the target along the viewing axis
  float field = 1.0f;         // the vertical field of view is atan(field)
  float ortho_scale = 1.0f;   // world units per viewport pixel when orthographic

  // Moves the target in the ground plane by screen-aligned offsets: with
  // h_dir 0 the camera looks along world +X, dx goes toward screen right
  // (world -Y) and dy toward the viewer (world -X).
  void move(float dx, float dy);

  friend bool operator==(const Camera3D&, const Camera3D&) = default;
};
static_assert(sizeof(Camera3D) == 40);
