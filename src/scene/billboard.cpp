/*
 * Builds a unit quad once and, for each view, works out the matrix that sizes, turns and places
 * it. create fills the vertices and the material; update_matrix leaves the vertices alone and
 * writes the result into the plane's root node, so changes to position, width, height, pull or
 * follow show at its next call. The mode picks both the corner table in create and the scaling and
 * turning in update_matrix, so it has to stay the same between them.
 */
#include "scene/billboard.h"

#include <cmath>

#include "gfx/matrix4.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/mtk.h"
#include "scene/view3d.h"

namespace {

// Quad corners: mode 1 in the local x-y plane, the others in y-z.
constexpr float kFlat[4][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
// Texture u runs along local y and v along the other axis in both tables, which is why
// update_matrix scales y by the width and x or z by the height.
constexpr float kUpright[4][3] = {{0, -0.5f, 0.5f}, {0, -0.5f, -0.5f}, {0, 0.5f, 0.5f}, {0, 0.5f, -0.5f}};
constexpr float kUv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

}  // namespace

void Billboard::create(const Vector3& at, float new_width, float new_height, const char* texture_name, u32 new_mode,
                       u32 color, u8 kind6, float new_pull, float follow_x, float follow_y, float follow_z,
                       const MaterialWords& words) {
  // A second call changes nothing; release has to come first to build with other values.
  if (created) return;
  position = at;
  width = new_width, height = new_height;
  mode = new_mode;
  pull = new_pull;
  follow = Vector3(follow_x, follow_y, follow_z);
  Texture* texture = texture_name ? texture_manager.get_texture(texture_name, TextureManager::kKind2D, 0, 0) : nullptr;
  plane = new Plane(4, 0);
  plane->init(4, 2, 1, 1);
  plane->owner_kind = kind6 ? 6 : 5;
  PlaneMaterial& m = plane->materials[0];
  m.set_texture(0, texture);
  // The material keeps its stage mode (effect word) in shade_mode and its
  // blend mode in effect.
  m.shade_mode = words.effect;
  m.effect = words.blend_mode;
  m.pass = words.pass;
  m.flags = words.raster_flags;
  auto* v = plane->vertex_records<PlaneVertex4>();
  const auto& corners = mode == 1 ? kFlat : kUpright;
  for (i32 i = 0; i < 4; ++i)
    v[i] = PlaneVertex4{{corners[i][0], corners[i][1], corners[i][2]}, color, kUv[i][0], kUv[i][1]};
  // The two triangles share the edge from corner 1 to corner 2 and run the same way round.
  plane->set_triangle(0, 0, 0, 1, 2);
  plane->set_triangle(1, 0, 2, 1, 3);
  plane->invalidate(Plane::kChangedAll);
  if (texture) texture_manager.release_texture(texture);
  created = 1;
}

// With keep_plane set the pointer is only forgotten, and the quad stays alive for its other owner.
void Billboard::release(u8 keep_plane) {
  if (!created) return;
  if (!keep_plane && plane) {
    plane->free_all();
    delete plane;
  }
  plane = nullptr;
  created = 0;
}

void Billboard::set_color(u32 color) {
  // The records are read as PlaneVertex4, which fits vertex format 4 only.
  if (!plane || plane->vertex_format != 4 || plane->vertex_count < 4) return;
  auto* v = plane->vertex_records<PlaneVertex4>();
  for (i32 i = 0; i < 4; ++i) v[i].color = color;
  // The device buffers are refilled from the records at the next draw.
  plane->invalidate(Plane::kChangedVertices);
}

// 0 also stands for "no quad", so it cannot be told from a quad whose colour is 0.
u32 Billboard::color() const {
  if (!plane || plane->vertex_format != 4 || plane->vertex_count < 1) return 0;
  return reinterpret_cast<const PlaneVertex4*>(plane->get_vertex_data())[0].color;
}

void Billboard::update_matrix(View3D& view) {
  if (!plane || !plane->bones) return;
  Matrix4 m = identity_matrix;
  if (mode == 1) {
    m._11 = height, m._22 = width;
  } else if (mode == 0 || mode == 2) {
    m._22 = width, m._33 = height;
  }
  Matrix4 r = identity_matrix;
  if (mode == 0) {
    r = view.get_camera_world_matrix();
  } else if (mode == 1 || mode == 2) {
    // Turned about the vertical axis only.
    matrix_orbit_camera(r, view.camera.h_dir, 0, view.camera.roll, 0);
  }
  Matrix4 b = identity_matrix;
  // Each row is where a local axis goes: x to minus r's third row, y to its first, z to minus its
  // second. An upright quad, with x at 0, thus spans r's first two rows, and a flat one its first
  // and third.
  b._11 = -r._31, b._12 = -r._32, b._13 = -r._33;
  b._21 = r._11, b._22 = r._12, b._23 = r._13;
  b._31 = -r._21, b._32 = -r._22, b._33 = -r._23;
  matrix_multiply(m, b);

  view.update_matrices();
  const Vector3 eye = view.eye;
  Vector3 offset(0, 0, 0);
  // With a pull of 2 and the camera 10 away, the offset is a fifth of the way, 2 units. A negative
  // pull pushes the quad away. The direction is taken from the position before the follow share is
  // added.
  if (pull != 0) {
    const Vector3 to_camera = eye - position;
    const float len = std::sqrt(to_camera.x * to_camera.x + to_camera.y * to_camera.y + to_camera.z * to_camera.z);
    // A camera standing on the position gives no direction to pull in.
    if (len > 0) offset = to_camera * (pull / len);
  }
  matrix_multiply_translation(m, position + offset);
  // The share is per axis: follow.x 0.5 with the eye at x 100 adds 50. With all three at 1 the
  // quad moves along with the camera.
  if (follow.x != 0 || follow.y != 0 || follow.z != 0)
    matrix_multiply_translation(m, Vector3(eye.x * follow.x, eye.y * follow.y, eye.z * follow.z));
  TransformNode& node = plane->bones[0];
  node.local = m;
  node.invalidate();
}

// The pull is left out, so the centre is that of the quad before it is drawn toward the camera.
Vector3 Billboard::sphere_center(View3D& view) const {
  view.update_matrices();
  const Vector3 eye = view.eye;
  return position + Vector3(eye.x * follow.x, eye.y * follow.y, eye.z * follow.z);
}
