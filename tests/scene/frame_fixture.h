#pragma once
// Boxes and sectors for the frame-drawing tests: format-1 box meshes with
// one material, sectors holding them, and a camera at the origin looking
// along +X.
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"

namespace scenetest {

// A closed box from `lo` to `hi` in one colour, drawn from device buffers
// unless `from_memory`.
inline Plane* box_plane(const Vector3& lo, const Vector3& hi, D3DCOLOR colour, u8 from_memory = 0, u32 pass = 1) {
  auto* p = new Plane(1, from_memory);
  p->init(8, 12, 1, 1);
  auto* v = p->vertex_records<PlaneVertex1>();
  for (int i = 0; i < 8; ++i) {
    const D3DVECTOR at{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    // Normals point away from the centre, enough for a lit box.
    const D3DVECTOR n{i & 1 ? 0.577f : -0.577f, i & 2 ? 0.577f : -0.577f, i & 4 ? 0.577f : -0.577f};
    v[i] = PlaneVertex1{at, n, colour, 0, 0};
  }
  static constexpr u16 kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  int t = 0;
  for (const auto& f : kFaces) {
    p->set_triangle(t++, 0, f[0], f[1], f[2]);
    p->set_triangle(t++, 0, f[0], f[2], f[3]);
  }
  // Vertex colours as they are: no lighting, no texture, culling off.
  p->materials[0].effect = 14;
  p->materials[0].shade_mode = 0;
  p->materials[0].flags = 2;
  p->materials[0].pass = pass;
  p->group_triangles_by_material(false);
  p->invalidate(Plane::kChangedAll);
  return p;
}

// A sector around the box, holding it as its main mesh.
inline SceneSector* box_sector(Scene& scene, const Vector3& lo, const Vector3& hi, D3DCOLOR colour,
                               u8 from_memory = 0) {
  SceneSector* s = scene.add_sector();
  const float bounds[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
  s->init(bounds);
  s->set_plane(box_plane(lo, hi, colour, from_memory), nullptr);
  s->set_enabled(1);
  s->set_unlit(1);
  return s;
}

// The camera at the origin looking along +X.
inline void look_along_x(View3D& view) {
  Camera3D c = view.camera;
  c.x = c.y = c.z = 0;
  c.h_dir = c.v_dir = c.roll = 0;
  c.dist = 0;
  c.type = Camera3D::kPerspective;
  view.set_camera(&c);
  view.update_matrices();
}

}  // namespace scenetest
