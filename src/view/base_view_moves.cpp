// The camera moves scripts and game code ask for: to a target, to an eye
// point or to a unit, at once or eased by the view's camera manager. They
// bypass BaseView::limit_camera; the player's next camera input limits the
// camera again.
#include <cmath>
#include <numbers>

#include "core/angle.h"
#include "gfx/bound_box.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "scene/view3d.h"
#include "view/base_view.h"
#include "view/cam_man.h"
#include "world/firm/firm.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

constexpr float kFlyPi = std::numbers::pi_v<float>;
constexpr float kFlyTwoPi = 2.0f * kFlyPi;
constexpr i32 kFlyHeadSlot = 1;

Actor* fly_listed_actor(u32 slot) { return slot > 0 ? view_actor_list[i32(slot)] : nullptr; }

Vector3 fly_translation(const Matrix4& m) { return Vector3(m._41, m._42, m._43); }

// The head: the head actor's sphere, else the body's head bone.
bool fly_head_point(Unit& u, Vector3& out) {
  if (Actor* head = fly_listed_actor(u.f.head_actor)) {
    BoundSphere sphere;
    head->get_bounding_sphere(sphere, 1);
    out = Vector3(sphere.center.x, sphere.center.y, sphere.center.z);
    return true;
  }
  Actor* body = fly_listed_actor(u.f.actor);
  TransformNode* bone = body ? u.bone_node(*body, kFlyHeadSlot) : nullptr;
  if (!bone) return false;
  out = fly_translation(bone->world_matrix());
  return true;
}

bool fly_body_point(Unit& u, Vector3& out) {
  Actor* body = fly_listed_actor(u.f.actor);
  TransformNode* root = body ? body->get_node() : nullptr;
  if (!root) return false;
  out = fly_translation(root->world_matrix());
  return true;
}

}  // namespace

void BaseView::move_camera_to(const Vector3& target, float h_dir, float v_dir, float dist, i32 duration, float accel,
                              float decel) {
  if (!view3d || !cam_man) return;
  Camera3D current;
  view3d->get_camera(&current);
  Camera3D next = current;
  next.x = target.x, next.y = target.y, next.z = target.z;
  next.h_dir = h_dir;
  next.v_dir = v_dir;
  next.dist = dist;
  if (duration <= 0) {
    cam_man->finish_move();
    view3d->set_camera(&next);
    return;
  }
  cam_man->start_move(current, next);
  cam_man->progress_kind = CamMan::kEased;
  cam_man->duration = duration;
  cam_man->accel_fraction = accel;
  cam_man->decel_fraction = decel;
}

void BaseView::move_camera_eye(const Vector3& target, const Vector3& eye, i32 duration, float accel, float decel) {
  if (!view3d) return;
  Camera3D current;
  view3d->get_camera(&current);
  CameraEye e = orbit_to_eye(current);
  e.x = target.x, e.y = target.y, e.z = target.z;
  e.eye_x = eye.x, e.eye_y = eye.y, e.eye_z = eye.z;
  const Camera3D c = eye_to_orbit(e);
  move_camera_to(Vector3(c.x, c.y, c.z), c.h_dir, c.v_dir, c.dist, duration, accel, decel);
}

float BaseView::fly_heading(float firm_heading, u8 facing, float angle_offset) {
  float h = firm_heading + ByteAngle(facing).radians() + angle_offset + kFlyPi / 2;
  // A script's value may be huge or not a number: one remainder first, so
  // the steps below end.
  if (!std::isfinite(h)) return h;
  if (std::fabs(h) > 64 * kFlyPi) h = std::remainder(h, kFlyTwoPi);
  while (h > kFlyPi) h -= kFlyTwoPi;
  while (h <= -kFlyPi) h += kFlyTwoPi;
  return h;
}

void BaseView::fly_to_actor(i32 unit, float angle_offset, float v_dir, float dist, i32 duration, float accel,
                            float decel, float height_offset, u8 aim_mode) {
  if (aim_mode > 1 || unit <= 0 || unit > unit_array.size() || unit_array.is_deleted(unit)) return;
  Unit& u = *unit_array[unit];
  Vector3 target;
  if (!(aim_mode == 0 ? fly_head_point(u, target) : fly_body_point(u, target))) return;
  target.z += height_offset;
  const Firm* firm = u.get_firm();
  const float h = fly_heading(firm ? firm->angle_x : 0.0f, u.f.facing, angle_offset);
  move_camera_to(target, h, v_dir, dist, duration, accel, decel);
}

bool BaseView::camera_is_moving() const { return cam_man && cam_man->is_moving(); }
