// The 3D view's frustum, visibility tests, occluders and clip planes.
#include <cmath>

#include "gfx/sys3d.h"
#include "gfx/transform_node.h"
#include "platform/math/mtk.h"
#include "scene/scene.h"
#include "scene/view3d.h"

namespace {

// Clip-space forms of the six user planes made from the frustum; the near
// plane needs none.
constexpr PlaneEq kFrustumClipPlanes[6] = {
    {0, 0, 0, 0}, {-0.99999f, 0, 0, 1}, {0, -0.99999f, 0, 1}, {0.99999f, 0, 0, 1}, {0, 0.99999f, 0, 1}, {0, 0, -1, 1},
};

// Corner triples of the near, far, -y, +x, +y and -x planes.
constexpr int kPlaneCorners[6][3] = {{0, 1, 2}, {4, 7, 6}, {1, 0, 4}, {2, 1, 5}, {3, 2, 6}, {0, 3, 7}};

// Sphere against a list of planes, folding into `result`; false as soon as
// it lies wholly behind one.
bool sphere_against(const PlaneEq* planes, i32 n, const D3DVECTOR& c, float r, i32& result) {
  for (i32 i = 0; i < n; ++i) {
    const float d = plane_dot_coord(planes[i], c);
    if (d < -r) return false;
    if (d < r) result = View3D::kCrossing;
  }
  return true;
}

bool box_against(const PlaneEq* planes, i32 n, const BoundBox& box, i32& result) {
  for (i32 i = 0; i < n; ++i) {
    float lo, hi;
    plane_box_range(planes[i], box, lo, hi);
    if (hi < 0) return false;
    if (lo < 0) result = View3D::kCrossing;
  }
  return true;
}

// The planes of an occluder as built for this frame; none when the record
// was never built.
i32 occluder_planes(const Occluder& o) {
  return o.plane_count >= 1 && o.plane_count <= Occluder::kMaxPlanes ? o.plane_count : 0;
}

// True when, for some active occluder of the scene, every one of its planes
// hides the object; a missing occluder ends the search.
template <class Hides>
bool hidden_by_occluder(Scene* scene, Hides hides) {
  if (!scene) return false;
  const i32 n = scene->get_occluder_count();
  for (i32 i = 0; i < n; ++i) {
    const Occluder* o = scene->get_occluder(i);
    if (!o) return false;
    const i32 planes = occluder_planes(*o);
    bool hidden = planes > 0;
    for (i32 k = 0; k < planes && hidden; ++k) hidden = hides(o->planes[k]);
    if (hidden) return true;
  }
  return false;
}

}  // namespace

void View3D::update_frustum() {
  const Matrix4& p = projection;
  float a, b;
  const bool perspective = p._34 != 0;
  if (perspective) {
    a = p._34 / p._11;
    b = p._34 / p._22;
  } else {
    a = 1 / p._11;
    b = 1 / p._22;
  }
  const float distances[2] = {near, far};
  for (int k = 0; k < 2; ++k) {
    const float z = distances[k];
    const float sx = perspective ? a * z : a, sy = perspective ? b * z : b;
    Vector3* c = &corners[k * 4];
    c[0] = Vector3(-sx, -sy, z);
    c[1] = Vector3(sx, -sy, z);
    c[2] = Vector3(sx, sy, z);
    c[3] = Vector3(-sx, sy, z);
  }
  if (camera_node) {
    const Matrix4& world = camera_node->world_matrix();
    for (Vector3& c : corners) point_transform(c, world);
  }
  frustum_box.set_point(corners[0]);
  for (int i = 1; i < 8; ++i) frustum_box.add_point(corners[i]);
  for (int i = 0; i < 6; ++i) {
    const int* t = kPlaneCorners[i];
    plane_from_points(frustum_planes[i], corners[t[0]], corners[t[1]], corners[t[2]]);
  }
}

i32 View3D::test_sphere(const D3DVECTOR& centre, float radius) {
  update_matrices();
  i32 result = kInside;
  if (!sphere_against(clip_planes, extra_plane_count, centre, radius, result)) return kOutside;
  if (!sphere_against(frustum_planes, 6, centre, radius, result)) return kOutside;
  return result;
}

i32 View3D::test_sphere_margin(const BoundSphere& sphere, float margin) {
  return test_sphere(sphere.center, sphere.radius + margin);
}

i32 View3D::test_box(const BoundBox& box) {
  update_matrices();
  if (!box.intersects(frustum_box)) return kOutside;
  i32 result = kInside;
  if (!box_against(clip_planes, extra_plane_count, box, result)) return kOutside;
  if (!box_against(frustum_planes, 6, box, result)) return kOutside;
  return result;
}

i32 View3D::test_box_no_near(const BoundBox& box) {
  update_matrices();
  i32 result = kInside;
  if (!box_against(clip_planes, extra_plane_count, box, result)) return kOutside;
  if (!box_against(frustum_planes + 1, 5, box, result)) return kOutside;
  return result;
}

bool View3D::sphere_near_test(const BoundSphere& sphere) {
  update_matrices();
  return plane_dot_coord(frustum_planes[0], sphere.center) - sphere.radius < near_test_distance;
}

bool View3D::box_near_test(const BoundBox& box) {
  Vector3 centre;
  box.center(centre);
  const Vector3 half = (box.max - box.min) * 0.5f;
  return sphere_near_test(BoundSphere{centre, length(half)});
}

float View3D::frustum_depth(const D3DVECTOR& point) {
  update_matrices();
  return plane_dot_coord(frustum_planes[0], point);
}

float View3D::depth_of_point(const D3DVECTOR& point) {
  update_matrices();
  const Matrix4& m = get_camera_world_matrix();
  return (point.x - m._41) * m._31 + (point.y - m._42) * m._32 + (point.z - m._43) * m._33;
}

float View3D::outside_distance(float x, float y, float z) {
  update_matrices();
  const Vector3 p(x, y, z);
  float worst = 0;
  for (const PlaneEq& plane : frustum_planes) worst = std::fmax(worst, -plane_dot_coord(plane, p));
  return worst;
}

void View3D::add_clip_plane(const PlaneEq& plane) {
  if (extra_plane_count >= kMaxPlanes) return;
  clip_planes[extra_plane_count++] = plane;
}

bool View3D::get_clip_plane(i32 i, PlaneEq* out) const {
  if (i < 0 || i >= extra_plane_count) return false;
  *out = clip_planes[i];
  return true;
}

bool View3D::get_frustum_plane(i32 i, PlaneEq* out) {
  if (i < 0 || i >= 6) return false;
  update_matrices();
  *out = frustum_planes[i];
  return true;
}

bool View3D::get_frustum_corner(i32 i, D3DVECTOR* out) {
  if (i < 0 || i >= 8) return false;
  update_matrices();
  *out = corners[i];
  return true;
}

// ---- occluders ----

bool View3D::occluder_in_view(i32 n, const D3DVECTOR* points) {
  if (n < 3) return false;
  update_matrices();
  for (const PlaneEq& plane : frustum_planes) {
    bool all_behind = true;
    for (i32 i = 0; i < n && all_behind; ++i) all_behind = plane_dot_coord(plane, points[i]) < 0;
    if (all_behind) return false;
  }
  PlaneEq q;
  plane_from_points(q, points[0], points[1], points[2]);
  int positive = 0, negative = 0;
  for (const Vector3& c : corners) {
    const float d = plane_dot_coord(q, c);
    positive += d > 0;
    negative += d < 0;
  }
  return positive != 8 && negative != 8;
}

bool View3D::build_occluder_planes(Occluder& occluder) {
  update_matrices();
  const Vector3* q = occluder.corners;
  Vector3 e = eye;
  PlaneEq p;
  plane_from_points(p, q[0], q[1], q[2]);
  float d = plane_dot_coord(p, e);
  if (!(d != 0)) return false;  // the eye on the quad's plane, or no plane
  if (!occluder_in_view(4, q)) return false;

  int step = 1;
  if (d > 0) {
    // Turn the plane so that the eye lies on its negative side.
    step = -1;
    plane_from_points(p, q[0], q[2], q[1]);
    d = plane_dot_coord(p, e);
  }
  if (d > -1.0f) {
    // Too close to the quad: the edge planes are built from one unit back.
    e -= Vector3(p.a, p.b, p.c);
  }
  occluder.planes[0] = p;
  occluder.plane_count = 1;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + step + 4) % 4;
    PlaneEq edge;
    plane_from_points(edge, e, q[i], q[j]);
    bool culls_nothing = true;
    for (const Vector3& c : corners) culls_nothing = culls_nothing && plane_dot_coord(edge, c) > 0;
    if (!culls_nothing) occluder.planes[occluder.plane_count++] = edge;
  }
  return true;
}

bool View3D::sphere_occluded(const BoundSphere& sphere, float margin) {
  const float r = sphere.radius + margin;
  return hidden_by_occluder(scene, [&](const PlaneEq& p) { return plane_dot_coord(p, sphere.center) >= r; });
}

bool View3D::box_occluded(const BoundBox& box) {
  return hidden_by_occluder(scene, [&](const PlaneEq& p) { return plane_box_min_dist(p, box) >= 0; });
}

// ---- user clip planes ----

void View3D::set_user_clip_plane(i32 i, u8 enable, const PlaneEq& world, const PlaneEq& clip) {
  if (i < 0 || i >= kMaxPlanes) return;
  const u32 bit = 1u << i;
  if (enable) {
    user_plane_mask |= bit;
    user_planes[i] = world;
    user_planes_clip[i] = clip;
  } else {
    user_plane_mask &= ~bit;
  }
}

void View3D::clip_to_frustum(u8 enable) {
  update_matrices();
  for (i32 i = 0; i < 6; ++i) set_user_clip_plane(i, enable, frustum_planes[i], kFrustumClipPlanes[i]);
}

void View3D::arm_user_clip_planes() {
  if (user_plane_state < kUserPlanesArmed && sys3d.clip_planes != 0) user_plane_state = kUserPlanesArmed;
}

void View3D::upload_user_clip_planes() {
  if (!(user_plane_state & 0xFFFF0000u)) return;
  const bool vs = sys3d.used_vertex_shader != 0;
  const u32 uploaded = user_plane_state & 0xFFFFu;
  if ((uploaded == kUserPlanesWorld && !vs) || (uploaded == kUserPlanesClip && vs)) return;
  if (sys3d.device) {
    for (i32 i = 0; i < kMaxPlanes; ++i)
      if (user_plane_mask & (1u << i))
        sys3d.device->SetClipPlane(DWORD(i), vs ? &user_planes_clip[i].a : &user_planes[i].a);
  }
  sys3d.set_clip_plane_enable(user_plane_mask);
  user_plane_state = kUserPlanesArmed | (vs ? kUserPlanesClip : kUserPlanesWorld);
}

void View3D::disable_user_clip_planes() {
  if (user_plane_state == 0 || sys3d.clip_planes == 0) return;
  sys3d.set_clip_plane_enable(0);
  user_plane_state = 0;
}
