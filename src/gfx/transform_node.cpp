#include "gfx/transform_node.h"

TransformNode* TransformNode::set_parent(TransformNode* p) {
  if (p == parent) return this;
  ++changes;
  ++relinks;
  if (parent) {
    if (prev_sibling)
      prev_sibling->next_sibling = next_sibling;
    else
      parent->first_child = next_sibling;
    if (next_sibling)
      next_sibling->prev_sibling = prev_sibling;
    else
      parent->last_child = prev_sibling;
    prev_sibling = next_sibling = parent = nullptr;
  }
  if (!p) return this;
  parent = p;
  prev_sibling = p->last_child;
  next_sibling = nullptr;
  if (p->last_child)
    p->last_child->next_sibling = this;
  else
    p->first_child = this;
  p->last_child = this;
  return this;
}

void TransformNode::invalidate() {
  dirty = 1;
  ++changes;
  if (on_update) on_update(user);
  if (on_moved) on_moved(user);
}

int TransformNode::update_world(bool with_ancestors) {
  const u64 asked_at = changes;
  if (with_ancestors) {
    if (!dirty && clean_at == asked_at) return 0;
    // Most asks find the whole chain clean (a head on a body's bones asks
    // through every bone): one walk up says so without recursing.
    const TransformNode* n = this;
    while (n && !n->dirty) n = n->parent;
    if (!n) {
      clean_at = asked_at;
      return 0;
    }
  }
  if (parent && with_ancestors && parent->update_world(true)) dirty = 1;
  if (!dirty) return 0;

  if (!parent) {
    world = local;
    aux = identity_matrix;
  } else if (inherit_mode == 0 && parent->inherit_mode != 1) {
    matrix_multiply(world, local, parent->world);
    aux = identity_matrix;
  } else if (inherit_mode == 0) {
    // Below a pass-through parent: its local applies first, and our offset
    // is scaled by the scale the parent carries down.
    Matrix4 adjusted = local;
    adjusted._41 *= parent->aux._11;
    adjusted._42 *= parent->aux._22;
    adjusted._43 *= parent->aux._33;
    matrix_multiply(world, parent->local, adjusted);
    matrix_multiply(world, world, parent->world);
    aux = parent->local;
  } else if (inherit_mode == 1) {
    world = parent->world;
    aux = parent->aux;
  } else if (inherit_mode == 2) {
    matrix_multiply(world, local, parent->world);
    aux = parent->aux;
  }

  if (on_update) on_update(user);
  for (TransformNode* c = first_child; c; c = c->next_sibling) c->dirty = 1;
  dirty = 0;
  // Clean up the whole chain unless a callback moved something meanwhile.
  if (with_ancestors && changes == asked_at) clean_at = asked_at;
  return 1;
}

int TransformNode::update_tree() {
  int result = update_world(false);
  for (TransformNode* c = first_child; c; c = c->next_sibling) result |= c->update_tree();
  return result;
}
