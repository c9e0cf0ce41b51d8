/*
 * Appends a box that faces inwards to a Plane mesh, in one of two layouts chosen by init. With
 * cube_mapped set, build adds eight shared corners whose coordinates are directions into a cube
 * map; otherwise it adds four vertices and two triangles for each face in the mask. init comes
 * first, since it sets the mesh up and stores the flag that build reads.
 */
#include "scene/sky_box.h"

#include "mesh/plane_vertex.h"

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;

// Cube corners as multiples of the half size; the cube-map coordinate of
// each is (-y, z, x) of its position.
constexpr float kCube[8][3] = {{-1, 1, 1}, {1, 1, 1},   {-1, -1, 1}, {1, -1, 1},
                               {1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
// Two triangles per side, wound so that (b - a) x (c - a) points to the centre of the box.
constexpr u16 kCubeTriangles[12][3] = {{1, 4, 3}, {3, 4, 6}, {0, 5, 1}, {1, 5, 4}, {2, 7, 0}, {0, 7, 5},
                                       {3, 6, 2}, {2, 6, 7}, {0, 1, 2}, {2, 1, 3}, {4, 5, 6}, {6, 5, 7}};
// Four corners per face in vertex order.
constexpr float kFaces[6][4][3] = {
    {{1, -1, 1}, {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}},  // y = -h
    {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}},      // x = h
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, 1}, {1, 1, -1}},      // y = h
    {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}},  // x = -h
    {{-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},      // z = h
    {{1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},  // z = -h
};
constexpr float kFaceUv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

}  // namespace

void SkyBox::init(u8 cube) {
  Plane::init(0, 0, 0, 1);
  cube_mapped = cube;
  if (cube) set_vertex_format(kFormat, nullptr);
}

void SkyBox::build(float half, u16 material, u32 face_mask) {
  half_size = half;
  // The records are written below as PlaneVertex3, so the mesh has to be in that format first.
  if (vertex_format != kFormat) set_vertex_format(kFormat, nullptr);
  if (cube_mapped) {
    const i32 v0 = add_vertices(8, 0);
    auto* v = vertex_records<PlaneVertex3>() + v0;
    for (i32 i = 0; i < 8; ++i) {
      const float x = kCube[i][0] * half, y = kCube[i][1] * half, z = kCube[i][2] * half;
      // With half = 10, corner 1 lies at (10, 10, 10) and gets the coordinate (-10, 10, 10).
      v[i] = PlaneVertex3{{x, y, z}, kWhite, -y, z, x};
    }
    const i32 t0 = add_triangles(12, 0);
    for (i32 t = 0; t < 12; ++t)
      set_triangle(t0 + t, material, u16(v0 + kCubeTriangles[t][0]), u16(v0 + kCubeTriangles[t][1]),
                   u16(v0 + kCubeTriangles[t][2]));
    return;
  }
  u16 k = 0;
  for (i32 face = 0; face < 6; ++face) {
    if (!(face_mask & (1u << face))) continue;
    const i32 v0 = add_vertices(4, 0);
    auto* v = vertex_records<PlaneVertex3>() + v0;
    for (i32 i = 0; i < 4; ++i)
      v[i] = PlaneVertex3{{kFaces[face][i][0] * half, kFaces[face][i][1] * half, kFaces[face][i][2] * half},
                          kWhite,
                          kFaceUv[i][0],
                          kFaceUv[i][1],
                          1.0f};
    const i32 t0 = add_triangles(2, 0);
    // k moves on only for faces appended: mask 5 with material 7 gives face 0 material 7 and face
    // 2 material 8.
    const u16 m = u16(material + k++), b = u16(v0);
    set_triangle(t0, m, b, u16(b + 1), u16(b + 2));
    set_triangle(t0 + 1, m, u16(b + 2), u16(b + 1), u16(b + 3));
  }
}
