#pragma once
// An actor's collision shape as the pair tests read it: the actor's own
// shape fields, its scale, and the node whose world matrix carries its
// model space (the scale included) into the world.
#include "mesh/actor.h"
#include "path/collide_shape.h"

class ActorCollide final : public CollideActor {
 public:
  explicit ActorCollide(Actor& actor) : actor_(actor) {}

  // An actor without its node (not initialised) carries no shape.
  u8 collide_kind() const override { return actor_.node ? actor_.collide_kind : u8(COLLIDE_NONE); }
  const float* collide_params() const override { return actor_.collide_params; }
  float scale() const override { return actor_.scale; }
  // The scale node while it stands in the actor's chain, else the node.
  TransformNode& transform_node() override;

 private:
  Actor& actor_;
};
