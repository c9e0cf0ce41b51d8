#pragma once
// The collision shape an actor carries in its own model space, and the tests
// between two actors' shapes: each pair of kinds is brought into one space
// and handed to the matching shape test.
#include "gfx/transform_node.h"
#include "platform/types.h"

enum CollideShapeKind : u8 {
  COLLIDE_NONE = 0,
  COLLIDE_SPHERE = 1,
  COLLIDE_BOX = 2,
  COLLIDE_CYLINDER = 3,
};

// What the pair tests read of a placed actor. Parameters, in model space:
// a sphere's centre x, y, z and radius; a box's minimum x, y, z and maximum
// x, y, z; a cylinder's centre x, y, z, radius and height (upright along z).
// Any kind but 1 to 3 is no shape.
class CollideActor {
 public:
  virtual ~CollideActor() = default;
  virtual u8 collide_kind() const = 0;
  // Six values.
  virtual const float* collide_params() const = 0;
  // Uniform scale of the model.
  virtual float scale() const = 0;
  // Its world matrix carries model space (scale included) to world space.
  virtual TransformNode& transform_node() = 0;
};

class CollideShape {
 public:
  // First contact of A moving by da and B moving by db. False when either
  // carries no shape, has a scale that is not positive, or carries a box
  // under a world matrix that cannot be inverted.
  static bool sweep_actors(float& t, CollideActor& a, const D3DVECTOR& da, CollideActor& b, const D3DVECTOR& db);
  // Whether the two shapes overlap where they stand; the same refusals.
  static bool overlap_actors(CollideActor& a, CollideActor& b);
  // A pair test that never finds contact.
  template <typename ShapeA, typename ShapeB>
  static bool sweep_placeholder(float& /*t*/, const ShapeA& /*a*/, const D3DVECTOR& /*d*/, const ShapeB& /*b*/) {
    return false;
  }
};
