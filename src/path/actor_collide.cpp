/*
 * Uses the scale node only while it hangs under the actor's node.
 */
#include "path/actor_collide.h"

#include "gfx/transform_node.h"

TransformNode& ActorCollide::transform_node() {
  TransformNode* s = actor_.scale_node;
  return s && s->parent == actor_.node ? *s : *actor_.node;
}
