#include <gtest/gtest.h>

#include <random>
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

// A chain found clean is answered at once only until something on it is
// invalidated or it is moved under a node that is out of date.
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

  // Moved under a parent already out of date: the new parent's change
  // reaches the leaf.
  other.local = translation(0, 5, 0);
  other.invalidate();
  EXPECT_EQ(leaf.update_world(true), 0);  // its own chain is clean
  leaf.set_parent(&other);
  EXPECT_EQ(leaf.update_world(true), 1);
  EXPECT_EQ(leaf.world._41, 0);
  EXPECT_EQ(leaf.world._42, 5);
  leaf.detach();
}

namespace {

// The node's operations written out plainly, with no kept answers: the ask
// with ancestors recurses up to the root every time.
struct PlainNode {
  Matrix4 local = identity_matrix, world = identity_matrix, aux = identity_matrix;
  PlainNode *parent = nullptr, *prev_sibling = nullptr, *next_sibling = nullptr;
  PlainNode *first_child = nullptr, *last_child = nullptr;
  i32 inherit_mode = 0;
  u32 dirty = 0;
  void (*on_update)(void*) = nullptr;
  void* user = nullptr;

  void set_parent(PlainNode* p) {
    if (p == parent) return;
    if (parent) {
      (prev_sibling ? prev_sibling->next_sibling : parent->first_child) = next_sibling;
      (next_sibling ? next_sibling->prev_sibling : parent->last_child) = prev_sibling;
      prev_sibling = next_sibling = parent = nullptr;
    }
    if (!p) return;
    parent = p;
    prev_sibling = p->last_child;
    (p->last_child ? p->last_child->next_sibling : p->first_child) = this;
    p->last_child = this;
  }
  void invalidate() {
    dirty = 1;
    if (on_update) on_update(user);
  }
  int update_world(bool with_ancestors) {
    if (parent && with_ancestors && parent->update_world(true)) dirty = 1;
    if (!dirty) return 0;
    if (!parent) {
      world = local, aux = identity_matrix;
    } else if (inherit_mode == 0 && parent->inherit_mode != 1) {
      matrix_multiply(world, local, parent->world), aux = identity_matrix;
    } else if (inherit_mode == 0) {
      Matrix4 adjusted = local;
      adjusted._41 *= parent->aux._11, adjusted._42 *= parent->aux._22, adjusted._43 *= parent->aux._33;
      matrix_multiply(world, parent->local, adjusted);
      matrix_multiply(world, world, parent->world);
      aux = parent->local;
    } else if (inherit_mode == 1) {
      world = parent->world, aux = parent->aux;
    } else if (inherit_mode == 2) {
      matrix_multiply(world, local, parent->world), aux = parent->aux;
    }
    if (on_update) on_update(user);
    for (PlainNode* c = first_child; c; c = c->next_sibling) c->dirty = 1;
    dirty = 0;
    return 1;
  }
  int update_tree() {
    int result = update_world(false);
    for (PlainNode* c = first_child; c; c = c->next_sibling) result |= c->update_tree();
    return result;
  }
};

// One forest of each kind, kept in step. Some nodes' callbacks invalidate
// another node of their forest (as an owner moving something from its
// callback would), once at a time.
struct Forests {
  static constexpr int kNodes = 48;
  TransformNode kept[kNodes];
  PlainNode plain[kNodes];
  struct Hook {
    Forests* forests;
    int index;
    bool is_plain;
    int calls = 0;
  };
  Hook kept_hooks[kNodes], plain_hooks[kNodes];
  int knock_on[kNodes];  // the node a callback invalidates, or -1
  bool in_callback = false;

  static void on_update(void* user) {
    Hook& h = *static_cast<Hook*>(user);
    ++h.calls;
    Forests& f = *h.forests;
    const int target = f.knock_on[h.index];
    if (target < 0 || f.in_callback) return;
    f.in_callback = true;
    if (h.is_plain)
      f.plain[target].invalidate();
    else
      f.kept[target].invalidate();
    f.in_callback = false;
  }

  explicit Forests(std::mt19937& rng) {
    for (int i = 0; i < kNodes; ++i) {
      kept_hooks[i] = {this, i, false};
      plain_hooks[i] = {this, i, true};
      kept[i].set_callback(&kept_hooks[i], on_update);
      plain[i].on_update = on_update, plain[i].user = &plain_hooks[i];
      const int mode = int(rng() % 6);  // mostly plain products
      kept[i].inherit_mode = plain[i].inherit_mode = mode < 4 ? 0 : mode - 3;
      knock_on[i] = rng() % 8 == 0 ? int(rng() % kNodes) : -1;
    }
  }
  ~Forests() {
    for (int i = kNodes - 1; i >= 0; --i) {
      while (kept[i].first_child) kept[i].first_child->detach();
      kept[i].detach();
    }
  }
  bool is_below(int node, int maybe_ancestor) const {
    for (const PlainNode* n = &plain[node]; n; n = n->parent)
      if (n == &plain[maybe_ancestor]) return true;
    return false;
  }
  int index_of(const PlainNode* n) const { return n ? int(n - plain) : -1; }
  int index_of(const TransformNode* n) const { return n ? int(n - kept) : -1; }
};

Matrix4 random_local(std::mt19937& rng) {
  Matrix4 m = scale(float(1 + rng() % 3));
  m._41 = float(int(rng() % 21) - 10), m._42 = float(int(rng() % 21) - 10), m._43 = float(int(rng() % 21) - 10);
  return m;
}

}  // namespace

// Random edits and asks on a forest with kept answers and on a plain one:
// every result, matrix, flag and callback count the same after each step.
TEST(TransformNode, KeptAnswersGiveWhatThePlainRecursionGives) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Forests f(rng);
    constexpr int n = Forests::kNodes;
    for (int i = 1; i < n; ++i)
      if (rng() % 5 != 0) {
        const int p = int(rng() % unsigned(i));  // earlier nodes only: no cycle
        f.kept[i].set_parent(&f.kept[p]);
        f.plain[i].set_parent(&f.plain[p]);
      }
    for (int step = 0; step < 600; ++step) {
      const int a = int(rng() % n);
      int got = 0, want = 0;
      switch (rng() % 8) {
        case 0:
        case 1: {
          const Matrix4 m = random_local(rng);
          f.kept[a].local = f.plain[a].local = m;
          f.kept[a].invalidate();
          f.plain[a].invalidate();
          break;
        }
        case 2: {
          const int p = int(rng() % (n + 4));
          if (p >= n) {
            f.kept[a].detach();
            f.plain[a].set_parent(nullptr);
          } else if (!f.is_below(p, a)) {
            f.kept[a].set_parent(&f.kept[p]);
            f.plain[a].set_parent(&f.plain[p]);
          }
          break;
        }
        case 3: {
          // The tree of a root.
          int r = a;
          while (f.plain[r].parent) r = f.index_of(f.plain[r].parent);
          got = f.kept[r].update_tree(), want = f.plain[r].update_tree();
          break;
        }
        case 4:
          got = f.kept[a].update_world(false), want = f.plain[a].update_world(false);
          break;
        default:
          got = f.kept[a].update_world(true), want = f.plain[a].update_world(true);
          break;
      }
      ASSERT_EQ(got, want) << "seed " << seed << " step " << step << " node " << a;
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(f.kept[i].world, f.plain[i].world) << "seed " << seed << " step " << step << " node " << i;
        ASSERT_EQ(f.kept[i].aux, f.plain[i].aux) << "seed " << seed << " step " << step << " node " << i;
        ASSERT_EQ(f.kept[i].dirty, f.plain[i].dirty) << "seed " << seed << " step " << step << " node " << i;
        ASSERT_EQ(f.kept_hooks[i].calls, f.plain_hooks[i].calls) << "seed " << seed << " step " << step;
        ASSERT_EQ(f.index_of(f.kept[i].parent), f.index_of(f.plain[i].parent));
        ASSERT_EQ(f.index_of(f.kept[i].first_child), f.index_of(f.plain[i].first_child));
      }
    }
  }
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
