// Actor: placement, angles, scale and bounds. Every change of the position,
// the matrix or the angles also asks for a new pose at the next draw
// (pose_stale); a scale change does not.
#include <cmath>

#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "platform/math/mtk.h"

namespace {

void actor_place_no_update(void*) {}

bool counts_as_no_scale(float s) {
  const float t = Actor::kScaleTolerance;
  return (s >= 1.0f - t && s <= 1.0f + t) || (s >= -1.0f - t && s <= -1.0f + t);
}

// Moves every child of `from` (first to last) under `to`.
void move_children(TransformNode& from, TransformNode* to) {
  while (TransformNode* c = from.first_child) c->set_parent(to);
}

}  // namespace

void Actor::get_position(Vector3& out) const {
  out = node ? Vector3(node->local._41, node->local._42, node->local._43) : Vector3(0, 0, 0);
}

void Actor::get_matrix(Matrix4& out) const {
  out = node ? node->local : identity_matrix;
  out._41 = out._42 = out._43 = 0;
}

void Actor::set_position(const Vector3& p) { set_position_xyz(p.x, p.y, p.z); }

void Actor::set_position_xyz(float x, float y, float z) {
  if (!node) return;
  node->local._41 = x, node->local._42 = y, node->local._43 = z;
  placed();
}

void Actor::placed() {
  node->invalidate();
  // Where the sector's lights move with their actors, choose them again.
  if (sector && mesh_scene_seam().sector_dynamic_lights(sector)) light_count_seen = 0;
  pose_time = 0;
  pose_stale = 1;
}

void Actor::set_matrix(const Matrix4& m) {
  if (!node) return;
  matrix_set_rotation(node->local, m);
  node->invalidate();
  if (owner) {
    matrix_to_angles_zyx(m, heading, pitch, roll);
    owner->set_heading(heading);
    owner->set_pitch(pitch);
    owner->set_roll(roll);
  }
  pose_time = 0;
  pose_stale = 1;
}

void Actor::set_heading(float angle) {
  heading = angle;
  rebuild_rotation();
}

void Actor::set_pitch(float angle) {
  pitch = angle;
  rebuild_rotation();
}

void Actor::set_roll(float angle) {
  roll = angle;
  rebuild_rotation();
}

void Actor::set_angles(float new_heading, float new_pitch, float new_roll) {
  heading = new_heading, pitch = new_pitch, roll = new_roll;
  rebuild_rotation();
}

void Actor::get_angles(float& out_heading, float& out_pitch, float& out_roll) const {
  out_heading = heading, out_pitch = pitch, out_roll = roll;
}

void Actor::rebuild_rotation() {
  if (!node) return;
  Matrix4 r;
  // Most objects only turn about z: the same matrix without the two axis
  // rotations by 0.
  if (pitch == 0 && roll == 0)
    matrix_rotation_z(r, heading);
  else
    matrix_rotation_zyx(r, heading, pitch, roll);
  matrix_set_rotation(node->local, r);
  node->invalidate();
  pose_time = 0;
  pose_stale = 1;
}

void Actor::set_scale(float s) {
  scale = s;
  // The world sphere follows the scale: kept spheres are asked again.
  ++TransformNode::changes;
  ++sphere_moves;
  if (counts_as_no_scale(s)) {
    if (!scale_node) return;
    scale_node->local._11 = scale_node->local._22 = scale_node->local._33 = s;
    if (TransformNode* up = scale_node->parent) {
      move_children(*scale_node, up);
      scale_node->detach();
    }
    scale_node->invalidate();
    if (node) node->invalidate();
    return;
  }
  if (!scale_node) {
    scale_node = new TransformNode(this, actor_place_no_update);
    scale_node->on_moved = &Actor::node_moved;
  }
  scale_node->local._11 = scale_node->local._22 = scale_node->local._33 = s;
  scale_node->invalidate();
  if (scale_node->parent && scale_node->parent != node) {
    move_children(*scale_node, scale_node->parent);
    scale_node->detach();
  }
  if (node && scale_node->parent != node) {
    move_children(*node, scale_node);
    scale_node->set_parent(node);
  }
  scale_node->invalidate();
}

Matrix4& Actor::get_world_matrix(Matrix4& out) const {
  if (!node)
    out = identity_matrix;
  else
    out = node->parent ? node->world_matrix() : node->local;
  return out;
}

BoundSphere& Actor::get_bounding_sphere(BoundSphere& out, u8 world) const {
  out = model_sphere();
  if (!world) return out;
  const bool sprite = kind == 2;
  if (!sprite) out.center *= scale;
  switch (def_mode) {
    case kSharedDef:
      if (!node) break;
      if (node->parent) {
        point_transform(out.center, node->world_matrix());
      } else if (bone_count > 1 && shared_nodes[0] && owner_type() == kPersonOwner) {
        // A person's sphere follows the animated body: the root bone's
        // place stands for the node's.
        Matrix4 m = node->local;
        const Matrix4& bone = shared_nodes[0][1].world_matrix();
        m._41 = bone._41, m._42 = bone._42, m._43 = bone._43;
        point_transform(out.center, m);
      } else {
        point_transform(out.center, node->local);
      }
      break;
    case kOwnDefBillboard:
    case kOwnDefItem:
      if (anchor) out.center += anchor->anchor_position();
      break;
    default:
      break;
  }
  // A mirroring scale turns the sphere inside out, not its size.
  if (!sprite) out.radius *= std::fabs(scale);
  return out;
}

void Actor::node_moved(void* actor) { ++static_cast<Actor*>(actor)->sphere_moves; }

bool Actor::watch_sphere(SphereWatch& out) const {
  out.count = 0;
  auto add = [&](const u32* counter) {
    for (i32 i = 0; i < out.count; ++i)
      if (out.counter[i] == counter) return true;
    if (out.count == SphereWatch::kMax) return false;
    out.counter[out.count] = counter;
    out.seen[out.count] = *counter;
    ++out.count;
    return true;
  };
  // Every node up the chain belongs to an actor or to a plane's bones.
  auto add_chain = [&](const TransformNode* n) {
    for (; n; n = n->parent) {
      if (n->on_moved == &Actor::node_moved)
        if (add(&static_cast<const Actor*>(n->user)->sphere_moves)) continue;
      if (n->on_moved == &Plane::node_moved)
        if (add(&static_cast<const Plane*>(n->user)->node_moves)) continue;
      return false;
    }
    return true;
  };
  // The same reads as get_bounding_sphere's.
  bool ok = add(&sphere_moves);
  if (def_mode == kSharedDef && node) {
    ok = ok && add_chain(node);
    if (!node->parent && bone_count > 1 && shared_nodes[0] && owner_type() == kPersonOwner)
      ok = ok && add_chain(&shared_nodes[0][1]);
  } else if ((def_mode == kOwnDefBillboard || def_mode == kOwnDefItem) && anchor) {
    ok = false;  // the anchor's place is its own
  }
  if (!ok) out.count = 0;
  return ok;
}

void Actor::keep_tested_sphere(const BoundSphere& sphere) const {
  ++sphere_tests;
  tested_sphere = sphere;
  watch_sphere(tested_watch);
  tested_relinks = TransformNode::relinks;
}

bool Actor::tested_sphere_still(BoundSphere& out, SphereWatch& watch) const {
  // A relink may have freed an owner the watch points at: not read then.
  if (tested_relinks != TransformNode::relinks || !tested_watch.still()) return false;
  out = tested_sphere;
  watch = tested_watch;
  return true;
}
