#include <gtest/gtest.h>

#include <vector>

#include "gfx/transform_node.h"

namespace {

std::vector<const TransformNode*> children(const TransformNode& p) {
  std::vector<const TransformNode*> out;
  for (const TransformNode* c = p.first_child; c; c = c->next_sibling) {
    EXPECT_EQ(c->parent, &p);
    EXPECT_EQ(c->prev_sibling, out.empty() ? nullptr : out.back());
    out.push_back(c);
  }
  EXPECT_EQ(p.last_child, out.empty() ? nullptr : out.back());
  return out;
}

Matrix4 translation(float x, float y, float z) {
  Matrix4 m;
  matrix_translation(m, Vector3(x, y, z));
  return m;
}

Matrix4 scale(float s) { return Matrix4(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1); }

}  // namespace

TEST(TransformNode, ParentLinks) {
  TransformNode other, a, b, c, d;  // children after their parents: destroyed first
  a.set_parent(&other);             // a root with no children but a parent of its own
  b.set_parent(&a);
  c.set_parent(&a);
  d.set_parent(&a);
  EXPECT_EQ(children(a), (std::vector<const TransformNode*>{&b, &c, &d}));

  c.set_parent(&a);  // the same parent: nothing moves
  EXPECT_EQ(children(a), (std::vector<const TransformNode*>{&b, &c, &d}));
  TransformNode root;
  EXPECT_EQ(root.set_parent(nullptr), &root);
  EXPECT_EQ(root.parent, nullptr);

  // The middle child moves after the last child of its new parent.
  TransformNode e;
  e.set_parent(&other);
  c.set_parent(&other);
  EXPECT_EQ(children(a), (std::vector<const TransformNode*>{&b, &d}));
  EXPECT_EQ(children(other), (std::vector<const TransformNode*>{&a, &e, &c}));
  c.set_parent(nullptr);
  EXPECT_EQ(c.parent, nullptr);
  EXPECT_EQ(c.next_sibling, nullptr);
  EXPECT_EQ(c.prev_sibling, nullptr);
  EXPECT_EQ(children(other), (std::vector<const TransformNode*>{&a, &e}));

  {
    TransformNode temp;
    temp.set_parent(&a);
    TransformNode grandchild;  // destroyed first, as owners must
    grandchild.set_parent(&temp);
  }
  EXPECT_EQ(children(a), (std::vector<const TransformNode*>{&b, &d}));
}

TEST(TransformNode, UpdatesFollowTheChainAndSpreadOneLevel) {
  TransformNode root, child, grandchild;
  child.set_parent(&root);
  grandchild.set_parent(&child);
  root.local = translation(100, 0, 0);
  child.local = scale(2);
  grandchild.local = translation(1, 2, 3);

  // A clean node ignores a dirty parent unless asked for the ancestors.
  root.invalidate();
  EXPECT_EQ(grandchild.update_world(false), 0);
  EXPECT_EQ(root.dirty, 1u);

  // Root recomputed: its children are dirty, their children not yet.
  EXPECT_EQ(root.update_world(false), 1);
  EXPECT_EQ(root.dirty, 0u);
  EXPECT_EQ(child.dirty, 1u);
  EXPECT_EQ(grandchild.dirty, 0u);
  EXPECT_EQ(child.update_world(false), 1);
  EXPECT_EQ(grandchild.dirty, 1u);
  EXPECT_EQ(grandchild.update_world(false), 1);
  // (1, 2, 3) then x2 then +100 along x.
  EXPECT_EQ(grandchild.world, Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 102, 4, 6, 1));

  // With ancestors: the dirty part of the chain is brought up to date, root first.
  root.local = translation(0, 50, 0);
  root.invalidate();
  EXPECT_EQ(grandchild.update_world(true), 1);
  EXPECT_EQ(root.dirty | child.dirty | grandchild.dirty, 0u);
  EXPECT_EQ(grandchild.world, Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 54, 6, 1));
  EXPECT_EQ(grandchild.update_world(true), 0);

  // One tree update reaches every level.
  root.local = identity_matrix;
  root.invalidate();
  EXPECT_EQ(root.update_tree(), 1);
  EXPECT_EQ(grandchild.world, Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1));
  EXPECT_EQ(root.update_tree(), 0);
  EXPECT_EQ(&grandchild.world_matrix(), &grandchild.world);
}

// A chain found clean is taken as clean without walking up again only
// until something anywhere is invalidated or relinked.
TEST(TransformNode, AKeptCleanAnswerEndsAtAnInvalidateOrARelink) {
  TransformNode root, child, leaf, other;
  child.set_parent(&root);
  leaf.set_parent(&child);
  root.local = translation(10, 0, 0);
  root.invalidate();
  EXPECT_EQ(leaf.update_world(true), 1);
  EXPECT_EQ(leaf.update_world(true), 0);  // kept

  // An ancestor invalidated: the leaf's next ask walks up and recomputes.
  root.local = translation(20, 0, 0);
  root.invalidate();
  EXPECT_EQ(leaf.world_matrix()._41, 20);

  // Moved under a parent already out of date: the relink ends the kept
  // answer, so the new parent's change reaches the leaf.
  other.local = translation(0, 5, 0);
  other.invalidate();
  EXPECT_EQ(leaf.update_world(true), 0);  // its own chain is clean
  leaf.set_parent(&other);
  EXPECT_EQ(leaf.update_world(true), 1);
  EXPECT_EQ(leaf.world._41, 0);
  EXPECT_EQ(leaf.world._42, 5);
  leaf.detach();
}

TEST(TransformNode, CallbackRunsOnInvalidateAndOnRecompute) {
  int calls = 0;
  TransformNode node(&calls, [](void* user) { ++*static_cast<int*>(user); });
  node.invalidate();
  EXPECT_EQ(calls, 1);
  node.update_world(true);
  EXPECT_EQ(calls, 2);
  node.update_world(true);  // clean: no recompute, no call
  EXPECT_EQ(calls, 2);

  int other = 0;
  node.set_callback(&other, [](void* user) { *static_cast<int*>(user) += 10; });
  node.invalidate();
  EXPECT_EQ(other, 10);
  EXPECT_EQ(calls, 2);
}

TEST(TransformNode, PassThroughAndCarriedScale) {
  // root -> a (pass-through, scale 2) -> b -> c (carries aux) -> e
  // (pass-through, scale 3) -> f, whose offset is scaled by the carried 2.
  TransformNode root, a, b, c, e, f;
  a.set_parent(&root);
  b.set_parent(&a);
  c.set_parent(&b);
  e.set_parent(&c);
  f.set_parent(&e);
  root.local = translation(100, 0, 0);
  a.inherit_mode = 1;
  a.local = scale(2);
  b.local = translation(1, 0, 0);
  c.inherit_mode = 2;
  c.local = translation(0, 1, 0);
  e.inherit_mode = 1;
  e.local = scale(3);
  f.local = translation(1, 1, 1);
  root.invalidate();
  root.update_tree();

  EXPECT_EQ(a.world, root.world);
  EXPECT_EQ(a.aux, identity_matrix);
  // b: p -> 2p + (1, 0, 0) + (100, 0, 0); it carries a's local down.
  EXPECT_EQ(b.world, Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 101, 0, 0, 1));
  EXPECT_EQ(b.aux, scale(2));
  EXPECT_EQ(c.world, Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 101, 2, 0, 1));
  EXPECT_EQ(c.aux, scale(2));
  EXPECT_EQ(e.world, c.world);
  EXPECT_EQ(e.aux, scale(2));
  // f: offset (1, 1, 1) x 2, after e's scale 3, then c's world: 6p + (105, 6, 4).
  EXPECT_EQ(f.world, Matrix4(6, 0, 0, 0, 0, 6, 0, 0, 0, 0, 6, 0, 105, 6, 4, 1));
  EXPECT_EQ(f.aux, scale(3));

  // An unknown mode keeps its matrices but still counts as recomputed.
  TransformNode odd;
  odd.set_parent(&root);
  odd.inherit_mode = 7;
  odd.world = scale(5);
  odd.invalidate();
  EXPECT_EQ(odd.update_world(false), 1);
  EXPECT_EQ(odd.world, scale(5));
  odd.set_parent(nullptr);
}
