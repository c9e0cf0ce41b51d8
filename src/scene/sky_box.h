#pragma once
// SkyBox: a mesh that builds a box around its origin, drawn centred on the
// camera (the scene keeps a sky box and a sky layer). Either one cube of
// eight shared vertices with cube-map coordinates and one material, or
// separate faces with one material each.
#include "mesh/plane.h"

class SkyBox : public Plane {
 public:
  static constexpr u8 kFormat = 3;  // position, colour, three coordinates

  SkyBox() : Plane(1, 0) {}
  ~SkyBox() { free_all(); }

  void init(u8 cube);
  // Appends the geometry in vertex format 3 (the mesh is converted when it
  // is in another format); the caller then invalidates the mesh and groups
  // its triangles by material. Faces: bit i of the mask appends face i,
  // the k-th face appended uses material + k.
  void build(float half, u16 material, u32 face_mask);

  u8 cube_mapped = 0;
  float half_size = 0;
};
