#pragma once
// Bounding volumes: the axis-aligned box, the sphere and the upright
// cylinder. Boundaries count as inside.
#include <cfloat>

#include "gfx/vector3.h"

// Empty when min exceeds max on any axis; a default box is empty.
struct BoundBox {
  Vector3 min{FLT_MAX, FLT_MAX, FLT_MAX};
  Vector3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

  bool is_empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  // Union with another box; empty boxes take no part.
  void merge(const BoundBox& other);
  D3DVECTOR& center(D3DVECTOR& out) const;
  void set_point(const D3DVECTOR& p);
  void add_point(const D3DVECTOR& p);
  bool contains_point(const D3DVECTOR& p) const;
  // The closed intervals overlap on every axis (touching counts).
  bool intersects(const BoundBox& other) const;
};

struct BoundSphere {
  Vector3 center;
  float radius;

  bool contains_point(const D3DVECTOR& p) const;
  bool intersects(const BoundSphere& other) const;
  void to_box(BoundBox& out) const;
};

// Upright cylinder around an axis parallel to z, reaching height / 2 above
// and below the centre.
struct BoundCylinder {
  Vector3 center;
  float radius;
  float height;

  bool contains_point(const D3DVECTOR& p) const;
  void to_box(BoundBox& out) const;
};

static_assert(sizeof(BoundBox) == 24 && sizeof(BoundSphere) == 16 && sizeof(BoundCylinder) == 20);
