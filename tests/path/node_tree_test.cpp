/*
 * Checks the tree that finds the graph node or link nearest to a point. Nodes are discs and links
 * are corridors; a NearestQuery carries the best find so far, with a squared distance and a
 * clearance that is negative inside a disc, 0 inside a corridor and otherwise the gap to the edge.
 * Small hand-made graphs pin down single rules first. Then random graphs compare the lookups with
 * a full scan and with PlainWalk, a second statement of the same rules, which must visit cells in
 * the same order for ties to come out equal.
 */
#include "path/node_tree_cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "core/dyn_array.h"
#include "graph_fixture.h"

namespace {

using pathtest::add_node;
using pathtest::link;
using pathtest::link_both;

TEST(NodeTreeGeometry, BoxAndSegmentDistances) {
  BoundBox box;
  box.min = D3DVECTOR{0, 0, 0};
  box.max = D3DVECTOR{10, 10, 10};
  EXPECT_EQ(box_distance_sq(D3DVECTOR{5, 5, 5}, box), 0);
  // Only the axes on which the point lies outside add to the sum: 3 past the maximum in x and 4
  // below the minimum in y give 9 + 16 = 25.
  EXPECT_EQ(box_distance_sq(D3DVECTOR{13, -4, 5}, box), 25);
  EXPECT_EQ(box_distance_sq(D3DVECTOR{13, 14, 22}, box), 9 + 16 + 144);
  struct Case {
    float ax, ay, bx, by, px, py, want;
  };
  const Case cases[] = {
      {0, 0, 10, 0, 5, 3, 9},     // beside the segment
      {0, 0, 10, 0, -3, 4, 25},   // before a
      {0, 0, 10, 0, 13, -4, 25},  // past b
      {0, 0, 10, 0, 10, 2, 4},    // level with b
      {2, 2, 2, 2, 5, 6, 25},     // a point segment
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(segment_distance_sq_2d(c.ax, c.ay, c.bx, c.by, c.px, c.py), c.want) << c.px << "," << c.py;
}

TEST(NodeTree, TheNearerCentreWinsUnlessOnlyTheFartherDiscHoldsTheMover) {
  PathNodes g;
  g.init();
  add_node(g, 0, 0, 0, 50);
  add_node(g, 30, 0, 0, 100);
  const D3DVECTOR p{10, 0, 0};
  // A non-null junk pointer that is not dereferenced, so that the lookup's writing of null can be
  // seen.
  PathLink* l = reinterpret_cast<PathLink*>(&g);
  EXPECT_EQ(g.find_nearest_node(p, 0, &l), 1u);
  EXPECT_EQ(l, nullptr) << "a disc gives no link";
  EXPECT_EQ(g.find_nearest_node(p, 10, nullptr), 1u) << "the mover fits both discs";
  // Radius 40 fits only the second disc (20 + 40 < 100, 10 + 40 = 50).
  EXPECT_EQ(g.find_nearest_node(p, 40, nullptr), 2u);
}

TEST(NodeTree, HeightReachOfNodesAndLinks) {
  PathNodes g;
  g.init();
  PathNode* a = add_node(g, 0, 0);
  PathNode* b = add_node(g, 100, 0);
  link(g, a, b, 10);
  PathLink* l = nullptr;
  // At height 80 both the node and the link are out of reach; at 50 both are within it. The
  // corridor is measured in x and y alone, so there the link scores distance 0 and clearance 0
  // despite the height.
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{0, 0, 80}, 0, &l), 0u);
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{0, 0, 50}, 0, &l), 1u);
  EXPECT_EQ(l, g.get_link(1)) << "the link beats the node it starts from";
}

TEST(NodeTree, ACorridorBetweenLaneNodesReportsItsNearerEnd) {
  PathNodes g;
  g.init();
  PathNode* a = add_node(g, 0, 0);
  PathNode* b = add_node(g, 100, 0);
  add_node(g, 30, 60);  // a plain node farther off
  link(g, a, b, 10);
  for (float x : {30.0f, 70.0f}) {
    NearestQuery q{1e6f, 1000, nullptr, nullptr};
    g.build_tree();
    // The point is 5 off the centre line and the width is 10, so it is inside: clearance 0,
    // squared distance 25. The query reports the link's distance, while best_node is chosen by
    // which end is closer.
    g.tree_root()->find_nearest(g, D3DVECTOR{x, 5, 0}, 0, q);
    EXPECT_EQ(q.best_link, g.get_link(1));
    EXPECT_EQ(q.best_clearance, 0);
    EXPECT_FLOAT_EQ(q.best_distance, 25);
    EXPECT_EQ(q.best_node, x < 50 ? a : b);
  }
  // Outside the corridor the clearance is the distance to its edge.
  NearestQuery q{1e6f, 1000, nullptr, nullptr};
  g.tree_root()->find_nearest(g, D3DVECTOR{40, -25, 0}, 0, q);
  EXPECT_EQ(q.best_link, g.get_link(1));
  EXPECT_FLOAT_EQ(q.best_clearance, 15);
}

// With zero extent on all axes no centre separates the nodes, so the list is halved by index: 1
// and 2 left, 3 and 4 right. Inner cells hold no node; the leaves do.
TEST(NodeTree, NodesAtOnePositionSplitAtTheMiddleIndex) {
  PathNodes g;
  g.init();
  for (int i = 0; i < 4; ++i) add_node(g, 7, 7, 0, 1);
  g.build_tree();
  const NodeTreeCell* root = g.tree_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->node, nullptr);
  EXPECT_EQ(root->left->left->node->number, 1u);
  EXPECT_EQ(root->left->right->node->number, 2u);
  EXPECT_EQ(root->right->left->node->number, 3u);
  EXPECT_EQ(root->right->right->node->number, 4u);
  EXPECT_EQ(root->left->parent, root);
}

TEST(NodeTree, SplitsByTheCentreOfTheLongestExtent) {
  PathNodes g;
  g.init();
  for (float y : {40.0f, 0.0f, 30.0f, 10.0f}) add_node(g, 0, y, 0, 1);
  g.build_tree();
  const NodeTreeCell* root = g.tree_root();
  EXPECT_EQ(root->axis, 1u);
  // The centre is the middle of the extent, (0 + 40) / 2, not the mean of the positions. The outer
  // box faces below lie 1 further out than the positions because of the node radius.
  EXPECT_FLOAT_EQ(root->centre.y, 20);
  // Below the centre: nodes 2 and 4, partitioned to [4, 2 | 3, 1]; the split
  // lies midway between 2 and 3 (at 15), and each side's box reaches it.
  const NodeTreeCell* left = root->left;
  EXPECT_FLOAT_EQ(left->box.max.y, 15);
  EXPECT_FLOAT_EQ(left->box.min.y, -1);
  EXPECT_FLOAT_EQ(root->right->box.min.y, 15);
  EXPECT_FLOAT_EQ(root->right->box.max.y, 41);
  // Counts the two nodes without regard to order, so the test does not fix which leaf gets which.
  int found = 0;
  for (const NodeTreeCell* c : {left->left, left->right})
    if (c->node) found += c->node->number == 2 || c->node->number == 4;
  EXPECT_EQ(found, 2);
}

TEST(NodeTree, PositionsNoCentreCanSplitStillBuild) {
  PathNodes g;
  g.init();
  // Neighbouring floats: their mean rounds onto one of them.
  const float next = std::nextafter(1.0f, 2.0f);
  add_node(g, 1.0f, 0);
  add_node(g, next, 0);
  add_node(g, next, 0);
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{1, 0, 0}, 0), 1u);
  // Nodes 2 and 3 share this position and tie; the answer is node 2.
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{next, 0, 0}, 0), 2u);
  // Positions that are not numbers (a damaged stream) build too.
  add_node(g, std::numeric_limits<float>::quiet_NaN(), 0);
  add_node(g, 5, std::numeric_limits<float>::infinity());
  EXPECT_NE(g.find_nearest_node(D3DVECTOR{1, 0, 0}, 0), 0u);
  DynArray all(sizeof(void*), 8);
  BoundBox everywhere;
  everywhere.min = D3DVECTOR{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  everywhere.max = D3DVECTOR{FLT_MAX, FLT_MAX, FLT_MAX};
  g.tree_root()->collect_in_box(g, everywhere, all);
  // Infinity lies beyond FLT_MAX and comparisons with NaN are false, so a box test leaves both of
  // those nodes out even with the widest finite box.
  EXPECT_EQ(all.size(), 3) << "the finite nodes";
}

TEST(NodeTree, WalkerSpawnSearchFindsWalkerNodesThroughLinks) {
  PathNodes g;
  g.init();
  PathNode* plain = add_node(g, 0, 0);
  PathNode* walker = add_node(g, 200, 0);
  walker->spawn_type = 2;
  add_node(g, 10, 3);  // plain and nearest of all
  PathNode* car = add_node(g, 20, 0);
  car->spawn_type = 1;
  link(g, plain, walker, 10);
  // These are both the starting bounds and the outputs, so they must be set again before each
  // lookup.
  float distance = 300, clearance = 1e9f;
  PathNode* best = nullptr;
  PathLink* l = nullptr;
  g.find_nearest_spawn_node(2, D3DVECTOR{10, 0, 0}, distance, clearance, best, &l);
  // The point lies on the link, which leads to the walker node 190 away. The matching end is
  // reported, and the plain node 3 away is passed over because its type does not match.
  EXPECT_EQ(best, walker);
  EXPECT_EQ(l, g.get_link(1));
  EXPECT_EQ(clearance, 0);
  // No range limit with the city map's bounds, and no height reach.
  distance = 300, clearance = 1e9f, best = nullptr;
  // The squared distance to the cell is far above 300, but a cell is skipped only if its squared
  // distance also exceeds the squared clearance, here 1e18.
  g.find_nearest_spawn_node(1, D3DVECTOR{5000, 5000, 900}, distance, clearance, best);
  EXPECT_EQ(best, car);
  distance = 300, clearance = 1e9f, best = nullptr;
  g.find_nearest_spawn_node(3, D3DVECTOR{0, 0, 0}, distance, clearance, best);
  EXPECT_EQ(best, nullptr);
}

TEST(NodeTree, SpawnLinksBetweenTwoSpawnNodesGiveTheNearerEnd) {
  PathNodes g;
  g.init();
  PathNode* a = add_node(g, 0, 0);
  PathNode* b = add_node(g, 100, 0);
  // With both ends of the wanted type the type cannot decide, so the distance to each end does.
  a->spawn_type = b->spawn_type = 2;
  link(g, a, b, 10);
  for (float x : {20.0f, 80.0f}) {
    float distance = 300, clearance = 1e9f;
    PathNode* best = nullptr;
    g.find_nearest_spawn_node(2, D3DVECTOR{x, 0, 0}, distance, clearance, best);
    EXPECT_EQ(best, x < 50 ? a : b);
  }
}

TEST(NodeTree, EmptyAndFarQueriesFindNothing) {
  PathNodes g;
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{0, 0, 0}, 0), 0u) << "no node list";
  g.init();
  PathLink* l = reinterpret_cast<PathLink*>(&g);
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{0, 0, 0}, 0, &l), 0u);
  EXPECT_EQ(g.tree_root(), nullptr) << "no tree for no nodes";
  // A miss leaves the outputs untouched, so callers must check the returned number before they use
  // the link.
  EXPECT_EQ(l, reinterpret_cast<PathLink*>(&g)) << "the link output stays as it was";
  float distance = 300, clearance = 1e9f;
  PathNode* best = nullptr;
  g.find_nearest_spawn_node(2, D3DVECTOR{0, 0, 0}, distance, clearance, best);
  EXPECT_EQ(best, nullptr);
  EXPECT_EQ(distance, 300);
  add_node(g, 0, 0, 0, 10);
  // The node's box reaches x = 10, so this point is 999 away and the next one 1001. Squared, 1001
  // gives 1002001, above the starting bound of 1e6, and the root is skipped.
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{1009, 0, 0}, 0), 1u);
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{1011, 0, 0}, 0), 0u) << "more than 1000 from every box";
  EXPECT_EQ(g.find_nearest_node_within(D3DVECTOR{1011, 0, 0}, 1e6f, 0), 1u) << "unbounded clearance";
}

TEST(NodeTree, NodesAddedAfterAQueryAreFound) {
  PathNodes g;
  g.init();
  add_node(g, 0, 0, 0, 5);
  // This lookup builds the tree for one node. The node added next must make it stale, or the
  // second lookup would still answer 1.
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{500, 0, 0}, 0), 1u);
  add_node(g, 500, 0, 0, 5);
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{500, 0, 0}, 0), 2u);
}

TEST(NodeTree, DisabledSetsAreSkipped) {
  PathNodes g;
  g.init();
  add_node(g, 0, 0, 0, 5);
  PathNode* off = add_node(g, 20, 0, 0, 5);
  off->set = 4;
  g.set_node_set_enabled(4, 0);
  EXPECT_EQ(g.find_nearest_node(D3DVECTOR{20, 0, 0}, 0), 1u);
  DynArray found(sizeof(void*), 8);
  BoundBox box;
  box.min = D3DVECTOR{-100, -100, -100};
  box.max = D3DVECTOR{100, 100, 100};
  g.tree_root()->collect_in_box(g, box, found);
  EXPECT_EQ(found.size(), 1);
  // The set's switch is read during the walk: the same tree gives the node back with no build_tree
  // call in between.
  g.set_node_set_enabled(4, 1);
  found.clear(0);
  g.tree_root()->collect_in_box(g, box, found);
  EXPECT_EQ(found.size(), 2);
  box.min = D3DVECTOR{18, -1, -1};
  found.clear(0);
  g.tree_root()->collect_in_box(g, box, found);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(static_cast<PathNode*>(found.get_ptr(1)), off);
}

TEST(NodeTree, LargeGridAgreesWithAScanOfEveryNode) {
  // Lane nodes of radius 0 on a jittered grid: the tree must find the node a
  // full scan of the discs ranks first (no corridors: the links are absent).
  PathNodes g;
  g.init();
  u32 seed = 12345;
  auto next = [&] {
    // Unsigned arithmetic wraps by definition, which the generator relies on. The 15 bits taken
    // give values from 0 up to, but not including, 1.
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 16) & 0x7FFF) / 32768.0f;
  };
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) add_node(g, x * 40 + next() * 20, y * 40 + next() * 20, next() * 10, 0);
  for (int i = 0; i < 300; ++i) {
    D3DVECTOR p{next() * 1200, next() * 1200, next() * 10};
    u32 want = 0;
    float best = 0;
    for (i32 n = 1; n <= g.get_node_count(); ++n) {
      const D3DVECTOR& q = g.get_node(n)->pos;
      float d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
      // For radius 0 the clearance is the plain distance, so ranking by squared distance gives the
      // tree's order. The strict comparison keeps the lower number on a tie.
      if (!want || d < best) want = u32(n), best = d;
    }
    EXPECT_EQ(g.find_nearest_node(p, 0), want) << i;
  }
}

// The tree walks written plainly: each link read through its record, every
// rule spelled out where it applies.
class PlainWalk {
 public:
  // Keeps a reference to the graph, which must outlive the walk, and a copy of the point.
  PlainWalk(const PathNodes& g, const D3DVECTOR& p) : g_(g), p_(p) {}

  // Walks a cell for a mover of radius r; e is the squared distance from the point to the cell's
  // box. The cell's own node is weighed first, then its links, then the children, and each step
  // may tighten q for the next.
  void nearest(const NodeTreeCell* cell, float r, NearestQuery& q, float e) {
    if (pruned(e, q)) return;
    PathNode* node = cell->node;
    if (node && g_.node_set_enabled(node->set) && std::fabs(p_.z - node->pos.z) < NodeTreeCell::kHeightReach) {
      float d = dist(node->pos);
      if (node->radius * node->radius > d) {
        // A mover that fits wholly scores distance 0, so it beats a nearer centre whose disc it
        // does not fit. For r = 0 the rule is off and the real distance counts.
        if (r != 0 && std::sqrt(d) + r < node->radius) {
          // Two discs that both fit the mover tie at distance 0, so the real distances to their
          // centres decide, and an equal one keeps the earlier find.
          if (!(q.best_node && q.best_distance <= 0 && dist(q.best_node->pos) <= d)) accept(q, node, 0, -1);
        } else {
          inside(q, node, d);
        }
      } else {
        outside(q, node, d);
      }
    }
    // Once the point is inside a disc no link can win, so links are skipped. A corridor's
    // clearance of 0 does not stop the search.
    if (node && q.best_clearance >= 0)
      for (i32 i = 0; i < node->link_count; ++i) {
        PathLink* l = node->link_list[i];
        // link_list and neighbour_list run in parallel. The set tested is the neighbour's, so a
        // link is still weighed when this cell's own node is disabled.
        if (!g_.node_set_enabled(node->neighbour_list[i]->set)) continue;
        float lo = std::min(l->a->pos.z, l->b->pos.z), hi = std::max(l->a->pos.z, l->b->pos.z);
        // The height band runs from the lower end to the higher end, widened by the reach, limits
        // included. For nodes the limit itself is excluded.
        if (p_.z < lo - NodeTreeCell::kHeightReach || p_.z > hi + NodeTreeCell::kHeightReach) continue;
        // corridor fills in the link and the scores but not the node, which must be set here to
        // keep q consistent.
        if (corridor(q, l)) q.best_node = nearer_end(l);
      }
    children(cell, [&](const NodeTreeCell* c, float d) { nearest(c, r, q, d); });
  }

  // The same walk for one spawn type, without the height reach and without a mover radius. A link
  // qualifies if either end has the type, so it can lead to a node that is itself far away.
  void spawn(const NodeTreeCell* cell, u32 type, NearestQuery& q, float e) {
    if (pruned(e, q)) return;
    PathNode* node = cell->node;
    if (node && node->spawn_type == type && g_.node_set_enabled(node->set)) {
      float d = dist(node->pos);
      if (node->radius * node->radius > d)
        inside(q, node, d);
      else
        outside(q, node, d);
    }
    if (node && q.best_clearance >= 0)
      for (i32 i = 0; i < node->link_count; ++i) {
        PathLink* l = node->link_list[i];
        if (!g_.node_set_enabled(node->neighbour_list[i]->set)) continue;
        bool a = l->a->spawn_type == type, b = l->b->spawn_type == type;
        // If only one end has the type, that end is the answer even when the other is closer.
        if ((a || b) && corridor(q, l)) q.best_node = a && b ? nearer_end(l) : a ? l->a : l->b;
      }
    children(cell, [&](const NodeTreeCell* c, float d) { spawn(c, type, q, d); });
  }

 private:
  // A cell is skipped only if it fails on distance and on clearance, since a large disc may have a
  // far centre but a near edge. With a negative clearance the distance alone decides.
  static bool pruned(float e, const NearestQuery& q) {
    return e > q.best_distance && (q.best_clearance < 0 || q.best_clearance * q.best_clearance < e);
  }
  float dist(const D3DVECTOR& v) const {
    return (p_.x - v.x) * (p_.x - v.x) + (p_.y - v.y) * (p_.y - v.y) + (p_.z - v.z) * (p_.z - v.z);
  }
  // Replaces the whole query, which also clears a link found earlier: a disc that wins reports no
  // link.
  static void accept(NearestQuery& q, PathNode* node, float d, float clearance) {
    q = NearestQuery{d, clearance, node, nullptr};
  }
  // Among discs around the point the nearer centre wins and a tie keeps the earlier one. The first
  // node is taken whatever the starting bounds say.
  static void inside(NearestQuery& q, PathNode* node, float d) {
    if (!(q.best_node && q.best_clearance < 0 && d >= q.best_distance)) accept(q, node, d, -1);
  }
  // The gap to the rim ranks first, the centre only on a tie: a disc of radius 5 at distance 10
  // has gap 5 and beats one of radius 0 at distance 7.
  static void outside(NearestQuery& q, PathNode* node, float d) {
    float k = std::sqrt(d) - node->radius;
    if (!q.best_node || k < q.best_clearance || (k == q.best_clearance && d < q.best_distance)) accept(q, node, d, k);
  }
  // Returns true if the link becomes the best find. The width counts to each side of the line: at
  // width 10, a point 5 off scores clearance 0 and one 25 off scores 15.
  bool corridor(NearestQuery& q, PathLink* l) const {
    float s = segment_distance_sq_2d(l->a->pos.x, l->a->pos.y, l->b->pos.x, l->b->pos.y, p_.x, p_.y);
    float clearance = 0;
    if (l->width() * l->width() > s) {
      // Inside a corridor, an earlier find holds only if its clearance is 0 or less and its
      // distance is no larger; a positive gap loses at once.
      if (q.best_node && q.best_clearance <= 0 && s >= q.best_distance) return false;
    } else {
      clearance = std::sqrt(s) - l->width();
      if (q.best_node && !(clearance < q.best_clearance || (clearance == q.best_clearance && s < q.best_distance)))
        return false;
    }
    q.best_link = l, q.best_distance = s, q.best_clearance = clearance;
    return true;
  }
  // Measured in three dimensions, unlike the corridor itself; on a tie the second end is taken.
  PathNode* nearer_end(const PathLink* l) const { return dist(l->a->pos) < dist(l->b->pos) ? l->a : l->b; }
  template <typename Visit>
  void children(const NodeTreeCell* cell, Visit visit) const {
    const NodeTreeCell* l = cell->left;
    const NodeTreeCell* r = cell->right;
    float dl = l ? box_distance_sq(p_, l->box) : 0, dr = r ? box_distance_sq(p_, r->box) : 0;
    // The nearer child goes first, as its finds may let the other be skipped, and the left one on
    // a tie. Written as a negated comparison, a NaN distance also swaps. The order decides which
    // of two equal finds is kept.
    if (l && r && !(dl <= dr)) std::swap(l, r), std::swap(dl, dr);
    if (l) visit(l, dl);
    if (r) visit(r, dr);
  }

  const PathNodes& g_;
  D3DVECTOR p_;
};

// Exact comparison without tolerance: even a last-bit difference in distance or clearance counts
// as a disagreement.
void expect_same_answer(const NearestQuery& got, const NearestQuery& want) {
  EXPECT_EQ(got.best_node, want.best_node);
  EXPECT_EQ(got.best_link, want.best_link);
  EXPECT_EQ(got.best_distance, want.best_distance);
  EXPECT_EQ(got.best_clearance, want.best_clearance);
}

// The spawn lookup and the plain walk from the same bounds agree on every
// output.
void expect_spawn_lookup_as_walk(PathNodes& g, u32 type, const D3DVECTOR& p, const NearestQuery& from) {
  NearestQuery want = from, got = from;
  g.build_tree();
  PlainWalk(g, p).spawn(g.tree_root(), type, want, box_distance_sq(p, g.tree_root()->box));
  g.find_nearest_spawn_node(type, p, got.best_distance, got.best_clearance, got.best_node, &got.best_link);
  expect_same_answer(got, want);
}

TEST(NodeTree, LookupsAnswerAsThePlainWalk) {
  // Whole-unit positions and widths make ties; discs hold some query points;
  // nodes stand at three heights; some boxes lie off their node, so a cell's
  // box need not hold its children's. Links and spawn types change between
  // rounds.
  u32 seed = 99;
  auto next = [&](u32 range) {
    seed = seed * 1664525u + 1013904223u;
    // Drops the low 8 bits, which repeat with short periods in a generator of this kind, and
    // returns 0 to range - 1.
    return (seed >> 8) % range;
  };
  PathNodes g;
  g.init();
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 60; ++i) {
      PathNode* n = add_node(g, float(next(40) * 5), float(next(40) * 5), float(next(3) * 40), float(next(4) * 5));
      n->spawn_type = next(4) == 0 ? 1 + next(2) : 0;
      n->set = u8(next(25));
      if (next(3) == 0) {
        // Moves the box but not the position, by up to 100 each way, so a box distance can mislead
        // about the node.
        const float dx = float(next(200)) - 100, dy = float(next(200)) - 100;
        n->box.min.x += dx, n->box.max.x += dx, n->box.min.y += dy, n->box.max.y += dy;
      }
    }
    if (round > 0) {
      g.discard_tree();  // spawn types were read with the tree
      PathNode* changed = g.get_node(i32(1 + next(u32(g.get_node_count()))));
      changed->spawn_type = 2;
    }
    for (int i = 0; i < 80; ++i) {
      i32 count = g.get_node_count();
      PathNode* a = g.get_node(i32(1 + next(u32(count))));
      PathNode* b = g.get_node(i32(1 + next(u32(count))));
      link(g, a, b, float(next(4) * 5));
      if (i == 40) {
        g.set_node_set_enabled(i32(next(20)), u8(next(2)));
        // A lookup now, so the links after it must reach the next ones.
        float distance = 300, clearance = 1e9f;
        PathNode* best = nullptr;
        g.find_nearest_spawn_node(2, D3DVECTOR{0, 0, 0}, distance, clearance, best);
      }
    }
    g.build_tree();
    for (int i = 0; i < 400; ++i) {
      // Nodes are given types 1 and 2 only, so type 3 tests the lookup that finds nothing.
      const u32 type = 1 + next(3);
      const D3DVECTOR p{float(next(220)) - 10, float(next(220)) - 10, float(next(5) * 30)};
      NearestQuery want{300, 1e9f, nullptr, nullptr};
      // Starts with a node already found and tight bounds, so the lookup must be able to keep what
      // it was given.
      if (i % 4 == 1) want = NearestQuery{float(next(2000)), float(next(50)), g.get_node(1), nullptr};
      // A negative clearance with no node yet: links are ignored and cells are cut by distance
      // alone until a disc is accepted.
      if (i % 4 == 2) want.best_clearance = -1;
      SCOPED_TRACE(testing::Message() << "round " << round << " query " << i);
      expect_spawn_lookup_as_walk(g, type, p, want);
      // The nearest-node lookups for movers of several sizes, as the route
      // search and the city map start them.
      const float r = float(next(3) * 4);
      NearestQuery near{1000000.0f, 1000.0f, nullptr, nullptr};
      PlainWalk(g, p).nearest(g.tree_root(), r, near, box_distance_sq(p, g.tree_root()->box));
      PathLink* near_link = reinterpret_cast<PathLink*>(&g);
      EXPECT_EQ(g.find_nearest_node(p, r, &near_link), near.best_node ? near.best_node->number : 0);
      // On a miss the link output keeps its junk value, so it is compared only after a find.
      if (near.best_node) {
        EXPECT_EQ(near_link, near.best_link);
      }
      const float within = float(next(3000));
      NearestQuery bounded{within, 1e9f, nullptr, nullptr};
      PlainWalk(g, p).nearest(g.tree_root(), r, bounded, box_distance_sq(p, g.tree_root()->box));
      EXPECT_EQ(g.find_nearest_node_within(p, within, r), bounded.best_node ? bounded.best_node->number : 0);
      // Stops at the first disagreement, so one fault does not flood the log.
      if (testing::Test::HasFailure()) return;
    }
  }
  // Small graphs whose boxes lie far off their nodes, so that the boxes of
  // the tree's cells often fail to hold their children's.
  for (int round = 0; round < 3000; ++round) {
    PathNodes small;
    small.init();
    const int count = 2 + int(next(5));
    for (int i = 0; i < count; ++i) {
      PathNode* n = add_node(small, float(next(20) * 5), float(next(20) * 5), 0, float(next(3) * 5));
      n->spawn_type = next(2) == 0 ? 2 : 0;
      const float dx = float(next(200)) - 100, dy = float(next(200)) - 100;
      n->box.min.x += dx, n->box.max.x += dx, n->box.min.y += dy, n->box.max.y += dy;
    }
    for (int i = 0; i < count; ++i)
      link(small, small.get_node(i32(1 + next(u32(count)))), small.get_node(i32(1 + next(u32(count)))),
           float(next(3) * 5));
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(testing::Message() << "small graph " << round << " query " << i);
      const D3DVECTOR p{float(next(300)) - 100, float(next(300)) - 100, 0};
      expect_spawn_lookup_as_walk(small, 2, p, NearestQuery{float(next(3000)), float(next(60)), nullptr, nullptr});
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
