/*
 * Runs sweep and overlap tests between two actors in three stages: place reads an actor's kind,
 * scale, parameters and refreshed world matrix, the helpers turn these into spheres, cylinders or
 * boxes, and a branch on the two kinds picks the test. Without a box, both shapes meet in world
 * space. With one, box_pair inverts the box's world matrix and the other shape enters its model
 * space, where the box is axis-aligned.
 */
#include "path/collide_shape.h"

#include "path/collide_box.h"
#include "path/collide_cylinder.h"
#include "path/collide_overlap.h"
#include "path/collide_sphere.h"

namespace {

// One actor's shape as the pair tests read it.
struct PlacedShape {
  u8 kind;
  const float* params;
  float scale;
  // Points into the actor's transform node, which must outlive this struct.
  const Matrix4* world;
};

bool place(PlacedShape& out, CollideActor& actor) {
  out.kind = actor.collide_kind();
  if (out.kind < COLLIDE_SPHERE || out.kind > COLLIDE_CYLINDER) return false;
  out.scale = actor.scale();
  // A scale of 0 leaves no shape, and a box's space could not be entered.
  if (!(out.scale > 0)) return false;
  out.params = actor.collide_params();
  TransformNode& node = actor.transform_node();
  // The world matrix has to be current before a test reads it through out.world.
  node.update_world(true);
  out.world = &node.world;
  return true;
}

// The centre in world space, then carried into a box's model space when
// `into` is given; lengths scaled to match.
Vector3 centre_in(const PlacedShape& s, const Matrix4* into) {
  Vector3 c(s.params[0], s.params[1], s.params[2]);
  point_transform(c, *s.world);
  if (into) point_transform(c, *into);
  return c;
}
BoundSphere sphere_in(const PlacedShape& s, const Matrix4* into = nullptr, float into_scale = 1) {
  // A radius of 2 at scale 3 is 6 in the world, and 1 in the space of a box at scale 6.
  return BoundSphere{centre_in(s, into), s.params[3] * s.scale / into_scale};
}
BoundCylinder collide_shape_cylinder_in(const PlacedShape& s, const Matrix4* into = nullptr, float into_scale = 1) {
  // Only the centre goes through the matrices; the cylinder stays upright along z of the space it
  // is brought into.
  const float k = s.scale / into_scale;
  return BoundCylinder{centre_in(s, into), s.params[3] * k, s.params[4] * k};
}
BoundBox box_of(const PlacedShape& s) {
  BoundBox box;
  // Left unscaled, as the box's world matrix already carries the scale.
  box.min = Vector3(s.params[0], s.params[1], s.params[2]);
  box.max = Vector3(s.params[3], s.params[4], s.params[5]);
  return box;
}

// A pair in which a box takes part: the other shape comes into the box's
// model space. With two boxes, B keeps its space.
struct BoxPair {
  const PlacedShape* box;
  const PlacedShape* other;
  bool other_is_a;
  Matrix4 inverse;
};
bool box_pair(BoxPair& out, const PlacedShape& a, const PlacedShape& b) {
  // At least one of the two must be a box: when B is not, A is taken as the box unchecked.
  out.other_is_a = b.kind == COLLIDE_BOX;
  out.box = out.other_is_a ? &b : &a;
  out.other = out.other_is_a ? &a : &b;
  return matrix_inverse(out.inverse, *out.box->world);
}
OrientedBox carried_box(const PlacedShape& s, const Matrix4& into) {
  Matrix4 m;
  matrix_multiply(m, *s.world, into);
  OrientedBox out;
  OrientedBox::from_box_matrix(out, box_of(s), m);
  return out;
}

}  // namespace

bool CollideShape::sweep_actors(float& t, CollideActor& a, const D3DVECTOR& da, CollideActor& b, const D3DVECTOR& db) {
  PlacedShape pa, pb;
  if (!place(pa, a) || !place(pb, b)) return false;
  // B is held still and A takes the whole relative move: da = (3, 0, 0) and db = (-1, 0, 0) give
  // (4, 0, 0). Both moves run over the same fraction, so t holds for each.
  const Vector3 rel(da.x - db.x, da.y - db.y, da.z - db.z);
  if (pa.kind != COLLIDE_BOX && pb.kind != COLLIDE_BOX) {
    if (pa.kind == COLLIDE_SPHERE && pb.kind == COLLIDE_SPHERE)
      return sweep_sphere_sphere(t, sphere_in(pa), rel, sphere_in(pb));
    if (pa.kind == COLLIDE_SPHERE) return sweep_sphere_cylinder(t, sphere_in(pa), rel, collide_shape_cylinder_in(pb));
    // The sphere is the mover in this test, so with B as the sphere the move is reversed.
    if (pb.kind == COLLIDE_SPHERE) return sweep_sphere_cylinder(t, sphere_in(pb), -rel, collide_shape_cylinder_in(pa));
    return sweep_cylinder_cylinder(t, collide_shape_cylinder_in(pa), rel, collide_shape_cylinder_in(pb));
  }
  BoxPair pair;
  if (!box_pair(pair, pa, pb)) return false;
  Vector3 step;
  // The step is carried as a direction into the box's space; a linear map keeps fractions along
  // it, so t needs no conversion back.
  vector_transform(step, pair.other_is_a ? rel : -rel, pair.inverse);
  const BoundBox target = box_of(*pair.box);
  const PlacedShape& other = *pair.other;
  switch (other.kind) {
    case COLLIDE_SPHERE:
      return sweep_sphere_box(t, sphere_in(other, &pair.inverse, pair.box->scale), step, target);
    case COLLIDE_CYLINDER:
      return sweep_cylinder_box(t, collide_shape_cylinder_in(other, &pair.inverse, pair.box->scale), step, target);
    // place lets only three kinds through, so this is a second box.
    default:
      return sweep_oriented_box_box(t, carried_box(other, pair.inverse), step, target);
  }
}

bool CollideShape::overlap_actors(CollideActor& a, CollideActor& b) {
  PlacedShape pa, pb;
  if (!place(pa, a) || !place(pb, b)) return false;
  // Standing overlap has no direction, so the shapes can trade places to suit a test's argument
  // order without any sign to correct.
  if (pa.kind != COLLIDE_BOX && pb.kind != COLLIDE_BOX) {
    if (pa.kind == COLLIDE_SPHERE && pb.kind == COLLIDE_SPHERE)
      return overlap_sphere_sphere(sphere_in(pa), sphere_in(pb));
    if (pa.kind == COLLIDE_SPHERE) return overlap_cylinder_sphere(collide_shape_cylinder_in(pb), sphere_in(pa));
    if (pb.kind == COLLIDE_SPHERE) return overlap_cylinder_sphere(collide_shape_cylinder_in(pa), sphere_in(pb));
    return overlap_cylinder_cylinder(collide_shape_cylinder_in(pa), collide_shape_cylinder_in(pb));
  }
  BoxPair pair;
  if (!box_pair(pair, pa, pb)) return false;
  const BoundBox target = box_of(*pair.box);
  const PlacedShape& other = *pair.other;
  switch (other.kind) {
    case COLLIDE_SPHERE:
      return overlap_sphere_box(sphere_in(other, &pair.inverse, pair.box->scale), target);
    case COLLIDE_CYLINDER:
      return overlap_cylinder_box(collide_shape_cylinder_in(other, &pair.inverse, pair.box->scale), target);
    default:
      return overlap_oriented_box_box(carried_box(other, pair.inverse), target);
  }
}
