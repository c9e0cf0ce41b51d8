/*
 * Moves a camera from one pose to another over time and fades buildings and decor that stand in
 * the middle of the view. A move starts at progress 0; each process call turns the time passed
 * into progress, blends the current pose and, unless switched off, runs the see-through pass. That
 * pass clears the marks in a linked list, marks what the centre ray hits and makes the rest opaque
 * again. Progress 1 means no move is running, and process then returns at once. The list ends in
 * an empty node, which the next entry fills.
 */
#include "view/cam_man.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "app/sys.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "view/view_owners.h"
#include "view/view_ray.h"

namespace {

constexpr float kSectorReach = 5000.0f;
constexpr float kMeshReach = 1000.0f;

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The mesh test takes the segment in world space: the actor's plane
// follows the actor's placement.
bool segment_hits_mesh(Actor* actor, const float* segment) {
  if (!actor->plane) return false;
  float t = 0;
  return actor->plane->intersect_ray(&t, segment, true) != 0;
}

}  // namespace

void CamMan::init() {
  set_move_defaults();
  progress = 1.0f;
  // An existing list is kept; only a missing one gets its first, empty node.
  if (!head) head = new SeeThroughNode;
  count = 0;
}

void CamMan::release() {
  for (SeeThroughNode* n = head; n;) {
    SeeThroughNode* next = n->next;
    delete n;
    n = next;
  }
  head = nullptr;
  count = 0;
}

void CamMan::set_move_defaults() {
  progress_kind = kEased;
  // With camera moves off the duration is 0, so the eased progress is 1 on the first step and the
  // camera jumps.
  duration = game_config.camera_moves ? i32(kSmoothMs) : 0;
  accel_fraction = 0.0f;
  decel_fraction = 0.28f;
  interpolation = kByComponent;
  see_through_switch = 0;
}

void CamMan::start_move(const Camera3D& move_from, const Camera3D& move_to) {
  // Resets the easing and blending choices too, so a caller wanting others has to set them after
  // this call.
  set_move_defaults();
  from = move_from;
  current = move_from;
  to = move_to;
  progress = 0.0f;
  start_ms = sys.last_ms;
}

// Speed rises over the fraction a, stays level, and falls over the fraction d; v is the level
// speed that makes the whole come to 1. With a = 0, d = 0.28 and 1000 ms, both formulas give about
// 0.837 at 720 ms, so the parts join without a jump.
float CamMan::eased_progress(u32 e, i32 duration_ms, float a, float d) {
  const float D = float(duration_ms);
  const float t = float(e);
  // Also keeps a duration of 0 away from the divisions below.
  if (t >= D) return 1.0f;
  const float v = 2.0f / (2.0f - a - d) / D;
  if (t < D * a) return t * t * v * 0.5f / a / D;
  if (t < (1.0f - d) * D) return (t - D * a * 0.5f) * v;
  return 1.0f - (D - t) * (D - t) * v / d / D * 0.5f;
}

void CamMan::interpolate(Camera3D& c, const Camera3D& f, const Camera3D& t, float p) {
  constexpr float pi = std::numbers::pi_v<float>;
  constexpr float full = 2.0f * pi;
  c.x = lerp(f.x, t.x, p);
  c.y = lerp(f.y, t.y, p);
  c.z = lerp(f.z, t.z, p);
  float delta = t.h_dir - f.h_dir;
  // Turns the shorter way round: from 3.0 to -3.0 the difference of -6 becomes about 0.28, and a
  // result past pi is brought back by a full turn.
  if (delta > pi) {
    c.h_dir = f.h_dir + (delta - full) * p;
    if (c.h_dir < -pi) c.h_dir += full;
  } else if (delta < -pi) {
    c.h_dir = f.h_dir + (delta + full) * p;
    if (c.h_dir >= pi) c.h_dir -= full;
  } else {
    c.h_dir = f.h_dir + delta * p;
  }
  c.v_dir = lerp(f.v_dir, t.v_dir, p);
  c.roll = lerp(f.roll, t.roll, p);
  c.dist = lerp(f.dist, t.dist, p);
  c.field = lerp(f.field, t.field, p);
  c.ortho_scale = lerp(f.ortho_scale, t.ortho_scale, p);
}

bool CamMan::process() { return process(sys.last_ms, sys.elapsed_ms); }

bool CamMan::process(u32 now_ms, u32 elapsed_ms) {
  if (progress == 1.0f) return false;
  // A long frame counts for at most kMaxStepMs: the start moves on by the excess, so the camera
  // does not leap after a stall.
  if (elapsed_ms > kMaxStepMs) start_ms += elapsed_ms - kMaxStepMs;
  const u32 e = now_ms > start_ms ? now_ms - start_ms : 0;
  switch (progress_kind) {
    case kLinear:
      progress = i64(e) >= duration ? 1.0f : float(e) / float(duration);
      break;
    case kEased:
      progress = eased_progress(e, duration, accel_fraction, decel_fraction);
      break;
    case kCustomProgress:
      if (progress_fn) progress = progress_fn(e, &duration);
      break;
    default:
      break;
  }
  if (interpolation == kByComponent)
    interpolate(current, from, to, progress);
  else if (interpolation == kCustomInterpolation && interpolate_fn)
    interpolate_fn(current, from, to, progress, &interpolate_fn);
  // Ends the move early when the pose already equals the target to the byte, as when both ends are
  // the same.
  if (std::memcmp(&current, &to, sizeof current) == 0) progress = 1.0f;
  if (see_through_switch == 0) update_see_through(view);
  return true;
}

bool CamMan::mark_seen(Actor* actor) {
  for (SeeThroughNode* n = head; n; n = n->next)
    if (n->actor == actor && actor) {
      n->seen = 1;
      return true;
    }
  return false;
}

// Writes into the empty last node and appends a new empty one. An actor without an owner is
// refused, because restoring goes by owner.
bool CamMan::record_seen(Actor* actor) {
  ViewOwner owner;
  if (!actor || !view_owner_of(actor, owner)) return false;
  if (mark_seen(actor)) return true;
  if (!head) init();
  SeeThroughNode* end = head;
  while (end->next) end = end->next;
  end->actor = actor;
  end->seen = 1;
  end->owner_type = owner.type;
  end->owner_number = owner.number;
  end->next = new SeeThroughNode;
  end->next->prev = end;
  ++count;
  return true;
}

void CamMan::restore_unseen() {
  for (SeeThroughNode* n = head; n;) {
    SeeThroughNode* next = n->next;
    if (!n->seen && n->actor) {
      // Goes through the owner's number rather than the stored actor, whose pointer is only ever
      // compared.
      for_owner_actors({n->owner_type, n->owner_number}, [](Actor* a) { a->set_alpha_factor(kOpaqueAlpha, 0); });
      if (next) {
        if (n->prev)
          n->prev->next = next;
        else
          head = next;
        next->prev = n->prev;
        delete n;
        --count;
      }
    }
    n = next;
  }
}

void CamMan::update_see_through(View3D* v) {
  if (sys.view_mode != 3 || !v || !v->scene) return;
  for (SeeThroughNode* n = head; n; n = n->next) n->seen = 0;
  const Camera3D& cam = current;
  BoundBox around;
  around.min = Vector3{cam.x - kSectorReach, cam.y - kSectorReach, cam.z - kSectorReach};
  around.max = Vector3{cam.x + kSectorReach, cam.y + kSectorReach, cam.z + kSectorReach};
  i32 sector_count = 0;
  SceneSector** sectors = v->scene->find_sectors_at(around, &sector_count);
  i32 vx = 0, vy = 0;
  if (!v->screen_to_viewport(screen_layout.width / 2, screen_layout.height / 2, &vx, &vy)) return;
  float ray[6];
  v->unproject_point(vx, vy, ray);
  float dir[3] = {ray[3] - ray[0], ray[4] - ray[1], ray[5] - ray[2]};
  float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  if (len > 0)
    for (float& c : dir) c /= len;
  // The mesh is tested only within 1000 units before and behind the ray's start, while boxes and
  // spheres are tested against the whole ray.
  float near_seg[6];
  for (int a = 0; a < 3; ++a) {
    near_seg[a] = ray[a] - kMeshReach * dir[a];
    near_seg[3 + a] = ray[a] + kMeshReach * dir[a];
  }
  for (i32 i = sector_count - 1; i >= 0 && sectors; --i) {
    SceneSector* sector = sectors[i];
    if (!sector || !segment_meets_box(ray, ray + 3, sector->box)) continue;
    for (Actor* a = sector->get_first_actor(); a; a = a->get_prev_in_sector()) {
      i32 type = a->owner_type();
      if (type != kOwnerPlaceBuilding && type != kOwnerDecor) continue;
      BoundSphere sphere;
      a->get_bounding_sphere(sphere, 1);
      // The sphere test comes first and spares most actors the costlier mesh test.
      if (!segment_meets_sphere(ray, ray + 3, sphere) || !segment_hits_mesh(a, near_seg)) continue;
      // Faded only once it is recorded, since restore_unseen finds its actors through the list.
      if (record_seen(a)) a->set_alpha_factor(kSeeThroughAlpha, 0);
    }
  }
  restore_unseen();
}
