#pragma once
// The scene-graph node of every actor, bone, light and camera: a local
// matrix, a world matrix and the links of a tree. Owners write `local`, call
// invalidate, and bring `world` up to date before reading it. Dirtiness
// spreads one level per recompute, so a still tree costs one flag test per
// node. The node owns nothing; main thread only.
#include "gfx/matrix4.h"
#include "platform/types.h"

class TransformNode {
 public:
  using Callback = void (*)(void* user);

  TransformNode() = default;
  TransformNode(void* user_arg, Callback callback) : on_update(callback), user(user_arg) {}
  // Unlinks the node from its parent; its own children keep pointing at it,
  // so owners destroy children first or whole trees together.
  ~TransformNode() { detach(); }
  TransformNode(const TransformNode&) = delete;
  TransformNode& operator=(const TransformNode&) = delete;

  // Moves the node (with its children) to the end of the new parent's child
  // list, or takes it out of the tree with null. Does not mark it dirty.
  TransformNode* set_parent(TransformNode* new_parent);
  void detach() { set_parent(nullptr); }
  void set_callback(void* user_arg, Callback callback) {
    user = user_arg;
    on_update = callback;
  }
  // Marks the world matrix out of date and tells the owner at once.
  void invalidate();
  // Recomputes `world` when dirty, first bringing the ancestors up to date
  // when asked. Result 1 when `world` was recomputed.
  int update_world(bool with_ancestors);
  // update_world without ancestors on this node and then on every node
  // below it; the OR of the results.
  int update_tree();
  // The world matrix, brought up to date with its ancestors.
  const Matrix4& world_matrix() {
    update_world(true);
    return world;
  }

  Matrix4 local = identity_matrix;
  TransformNode* parent = nullptr;
  TransformNode* prev_sibling = nullptr;
  TransformNode* next_sibling = nullptr;
  TransformNode* first_child = nullptr;
  TransformNode* last_child = nullptr;
  // 0: world = local x parent world. 1: pass-through, the node takes its
  // parent's world and applies its own local to its children instead.
  // 2: as 0, carrying the parent's aux matrix down.
  i32 inherit_mode = 0;
  u32 dirty = 0;
  // Every invalidate and relink anywhere bumps `changes`; a node whose
  // chain was last found clean at the current count is still clean, so a
  // still scene asks without walking up the bones again.
  static inline u64 changes = 1;
  // Bumped by relinks alone: while it stands, nothing was hung on or taken
  // off any node.
  static inline u64 relinks = 1;
  u64 clean_at = 0;
  Matrix4 world = identity_matrix;
  // Handed down below pass-through nodes.
  Matrix4 aux = identity_matrix;
  Callback on_update = nullptr;
  void* user = nullptr;
  // Called with `user` by invalidate alone (after on_update): an owner
  // counts its nodes' moves by it. Every change of a local matrix comes
  // with an invalidate, and a recompute follows one up the chain, so the
  // moves of a chain's nodes are the moves of its world.
  Callback on_moved = nullptr;
};
