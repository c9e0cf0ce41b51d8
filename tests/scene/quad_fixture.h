#pragma once
// A flat format-1 quad in the z = 0 plane facing up, for the sector-pass
// and reflection tests: two triangles, the second in the last material.
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"

namespace scenetest {

inline Plane* flat_quad(float x0, float y0, float x1, float y1, i32 materials = 1) {
  auto* p = new Plane(1, 0);
  p->init(4, 2, materials, 1);
  auto* v = p->vertex_records<PlaneVertex1>();
  v[0] = PlaneVertex1{{x0, y0, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 0};
  v[1] = PlaneVertex1{{x1, y0, 0}, {0, 0, 1}, 0xFFFFFFFF, 1, 0};
  v[2] = PlaneVertex1{{x0, y1, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 1};
  v[3] = PlaneVertex1{{x1, y1, 0}, {0, 0, 1}, 0xFFFFFFFF, 1, 1};
  p->set_triangle(0, 0, 0, 1, 2);
  p->set_triangle(1, materials - 1, 2, 1, 3);
  return p;
}

// Ready to draw after its materials are set.
inline Plane* finish_quad(Plane* p) {
  p->group_triangles_by_material(false);
  p->invalidate(Plane::kChangedAll);
  return p;
}

}  // namespace scenetest
