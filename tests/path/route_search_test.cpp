#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <queue>
#include <vector>

#include "core/misc.h"
#include "graph_fixture.h"
#include "path/route_measures.h"

namespace {

using pathtest::add_node;
using pathtest::link;
using pathtest::link_both;
using pathtest::route_numbers;

using Route = std::vector<u32>;

TEST(RouteMeasures, StepCostIsTheIntegerRootOfTheGroundDistance) {
  for (i32 n : {0, 1, 2, 3, 4, 15, 16, 17, 99, 100, 101, 4096 * 4096 - 1, 4096 * 4096, 46340 * 46340 - 1, 46340 * 46340,
                0x7FFFFFFE}) {
    // A point at distance sqrt(n) along one axis (exact while n fits a
    // double's integer range, which the sum is computed in).
    double d = std::sqrt(double(n));
    D3DVECTOR p{0, 0, 0}, q{float(d), 0, 500};
    double exact = double(q.x) * double(q.x);
    EXPECT_EQ(route_step_cost(p, q), Misc::isqrt(i32(exact))) << n;
  }
  for (i32 v = 0; v < 200000; v += 7) {
    D3DVECTOR p{0, 0, 0}, q{float(v % 300), float(v / 300), 0};
    EXPECT_EQ(route_step_cost(p, q), Misc::isqrt(i32(q.x * q.x + q.y * q.y))) << v;
  }
  EXPECT_EQ(route_step_cost(D3DVECTOR{0, 0, 0}, D3DVECTOR{1e30f, 0, 0}), 46340) << "past the i32 range";
  EXPECT_LT(route_compare(5, 0, 9, 0), 0);
  EXPECT_GT(route_compare(5, 2, 9, 1), 0) << "the lighter heaviest node first";
  EXPECT_EQ(route_compare(7, 1, 7, 1), 0);
}

class RouteTest : public ::testing::Test {
 protected:
  void SetUp() override { g.init(); }
  PathNode* n(i32 number) { return g.get_node(number); }
  D3DVECTOR at(i32 number) { return n(number)->pos; }
  int route(const D3DVECTOR& from, const D3DVECTOR& to, float radius = 0, i32 budget = 50) {
    stack.clear();
    stack.set_start(nullptr);
    last = reinterpret_cast<PathNode*>(&g);
    return g.find_route(from, to, stack, radius, budget, last);
  }
  PathNodes g;
  NodeStack stack;
  PathNode* last = nullptr;
};

TEST_F(RouteTest, StartAndGoalOnOneNodeUseNoSearch) {
  add_node(g, 0, 0, 0, 20);
  add_node(g, 100, 0, 0, 20);
  link_both(g, n(1), n(2));
  EXPECT_EQ(route(D3DVECTOR{1, 1, 0}, D3DVECTOR{5, -3, 0}), 1);
  EXPECT_EQ(route_numbers(stack), Route{1});
  EXPECT_EQ(last, n(1));
  EXPECT_EQ(g.search_stamp(), 0u);
}

TEST_F(RouteTest, PositionsInsideTheOtherEndsDisc) {
  add_node(g, 0, 0, 0, 20);
  add_node(g, 25, 0, 0, 100);
  link_both(g, n(1), n(2));
  // The start snaps to node 1 but lies inside node 2's disc.
  EXPECT_EQ(route(D3DVECTOR{-5, 0, 0}, D3DVECTOR{120, 0, 0}, 0), 1);
  EXPECT_EQ(route_numbers(stack), Route{2});
  EXPECT_EQ(last, n(2));
  // The goal inside the start's disc: node 2 is the start here.
  EXPECT_EQ(route(D3DVECTOR{120, 0, 0}, D3DVECTOR{-5, 0, 0}), 1);
  EXPECT_EQ(route_numbers(stack), Route{2});
  EXPECT_EQ(g.search_stamp(), 0u);
}

TEST_F(RouteTest, ALinkOnlyFromTheGoalGivesNoRoute) {
  add_node(g, 0, 0);
  add_node(g, 100, 0);
  link(g, n(2), n(1));
  EXPECT_EQ(route(at(1), at(2)), 0);
  EXPECT_EQ(stack.get_count(), 0);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(route(at(2), at(1)), 1);
  EXPECT_EQ(route_numbers(stack), Route{1});
  EXPECT_EQ(stack.peek(0), n(2));
  EXPECT_EQ(last, n(1));
}

TEST_F(RouteTest, FailedSnapsReportNoLastNode) {
  EXPECT_EQ(route(D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 0, 0}), 0);
  EXPECT_EQ(last, nullptr);
  add_node(g, 0, 0);
  EXPECT_EQ(route(D3DVECTOR{0, 0, 0}, D3DVECTOR{5000, 0, 0}), 0);
  EXPECT_EQ(last, nullptr);
  PathNodes raw;
  PathNode* untouched = reinterpret_cast<PathNode*>(&raw);
  EXPECT_EQ(raw.find_route(D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 0, 0}, stack, 0, 50, untouched), 0);
}

TEST_F(RouteTest, AChainLongerThanTheBudgetGivesTheBestPartialRoute) {
  for (int i = 0; i < 60; ++i) add_node(g, float(i * 10), 0);
  for (int i = 1; i < 60; ++i) link(g, n(i), n(i + 1));
  EXPECT_EQ(route(at(1), at(60)), 0);
  // Fifty expansions close nodes 1 to 50; node 51, open, has the smallest
  // estimate + cost / 16.
  ASSERT_EQ(stack.get_count(), 50);
  EXPECT_EQ(stack.peek(0), n(1));
  EXPECT_EQ(stack.peek(1), n(2));
  EXPECT_EQ(stack.peek(50), n(51));
  EXPECT_EQ(last, n(51));
  EXPECT_EQ(route(at(1), at(60), 0, 60), 1);
  EXPECT_EQ(stack.get_count(), 59);
  EXPECT_EQ(last, n(60));
}

TEST_F(RouteTest, TheMoverMustFitEveryNodeAndCorridor) {
  // Two ways from 1 to 4: the short one through a narrow node or link.
  add_node(g, 0, 0, 0, 10);     // 1
  add_node(g, 50, 0, 0, 3);     // 2 narrow node
  add_node(g, 50, 40, 0, 10);   // 3
  add_node(g, 100, 0, 0, 10);   // 4
  add_node(g, 50, -40, 0, 10);  // 5
  link(g, n(1), n(2), 10);
  link(g, n(2), n(4), 10);
  link(g, n(1), n(3), 10);
  link(g, n(3), n(4), 10);
  link(g, n(1), n(5), 2);  // narrow link
  link(g, n(5), n(4), 10);
  const D3DVECTOR from{-15, 0, 0}, to{115, 0, 0};
  EXPECT_EQ(route(from, to, 0), 1);
  EXPECT_EQ(route_numbers(stack), (Route{2, 4}));
  EXPECT_EQ(route(from, to, 3), 1) << "radius equal to the node's fits";
  EXPECT_EQ(route_numbers(stack), (Route{2, 4}));
  EXPECT_EQ(route(from, to, 4), 1);
  EXPECT_EQ(route_numbers(stack), (Route{3, 4}));
  EXPECT_EQ(route(from, to, 11), 0) << "the mover fits no node";
}

TEST_F(RouteTest, EqualTotalsExpandTheLastInsertedFirst) {
  // S has two ways of equal total to G; the second inserted is expanded
  // first and becomes G's parent.
  add_node(g, 0, 0);    // 1 S
  add_node(g, 10, 5);   // 2 A: cost 11, estimate 11
  add_node(g, 10, -5);  // 3 B: cost 11, estimate 11
  add_node(g, 20, 0);   // 4 G
  link(g, n(1), n(2));
  link(g, n(1), n(3));
  link(g, n(2), n(4));
  link(g, n(3), n(4));
  EXPECT_EQ(route(at(1), at(4)), 1);
  EXPECT_EQ(route_numbers(stack), (Route{3, 4}));
  EXPECT_EQ(n(2)->search.closed, 0) << "A never expanded";
}

TEST_F(RouteTest, AnOpenNodeReachedMoreCheaplyMovesForward) {
  add_node(g, 0, 0);     // 1 S
  add_node(g, 20, 10);   // 2 C: total 22 + 80 = 102
  add_node(g, 10, -10);  // 3 B: total 14 + 90 = 104
  add_node(g, 60, -30);  // 4 A: via C 78 + 50 = 128, via B 67 + 50 = 117
  add_node(g, 100, 0);   // 5 G
  add_node(g, 35, -35);  // 6 D: total 49 + 73 = 122, between A's two totals
  link(g, n(1), n(2));
  link(g, n(1), n(3));
  link(g, n(1), n(6));
  link(g, n(2), n(4));
  link(g, n(3), n(4));
  link(g, n(4), n(5));
  // S, C, B, then A (moved ahead of D when B made it cheaper).
  EXPECT_EQ(route(at(1), at(5), 0, 4), 0);
  EXPECT_EQ(n(4)->search.parent, n(3));
  EXPECT_EQ(n(4)->search.cost, 67);
  EXPECT_EQ(n(4)->search.total, 117);
  EXPECT_EQ(n(4)->search.closed, 1);
  EXPECT_EQ(n(6)->search.closed, 0);
  EXPECT_EQ(n(2)->search.child_count, 0) << "A left C's children";
  EXPECT_EQ(route_numbers(stack), (Route{3, 4, 5})) << "partial, toward G on the open list";
  EXPECT_EQ(route(at(1), at(5)), 1);
  EXPECT_EQ(route_numbers(stack), (Route{3, 4, 5}));
}

TEST_F(RouteTest, AClosedNodeReachedMoreCheaplyPassesTheSavingOnWithoutReopening) {
  // Whole-unit costs round down, so node 4, closed at cost 1 (from S), is
  // later reached at cost 0 through node 3; its child 2 drops from 7 to 6.
  const float xy[5][2] = {{1.5f, 11.8f}, {6.3f, 6.5f}, {0.7f, 11.3f}, {0.8f, 10.6f}, {6.9f, 7.6f}};
  for (const auto& p : xy) add_node(g, p[0], p[1]);
  const int links[8][2] = {{5, 4}, {3, 2}, {3, 4}, {1, 3}, {2, 5}, {4, 2}, {1, 4}, {5, 1}};
  for (const auto& l : links) link(g, n(l[0]), n(l[1]));
  EXPECT_EQ(route(at(1), at(5), 0, 3), 0);
  EXPECT_EQ(n(4)->search.parent, n(3));
  EXPECT_EQ(n(4)->search.cost, 0);
  EXPECT_EQ(n(4)->search.closed, 1);
  EXPECT_EQ(n(2)->search.cost, 6);
  EXPECT_EQ(n(2)->search.total, 7);
  EXPECT_EQ(n(2)->search.closed, 0);
  EXPECT_EQ(route(at(1), at(5)), 1);
  EXPECT_EQ(route_numbers(stack), (Route{3, 4, 2, 5}));
}

TEST_F(RouteTest, ABudgetOfOneExpandsOnlyTheStart) {
  add_node(g, 0, 0);
  add_node(g, 10, 0);
  add_node(g, 20, 0);
  link(g, n(1), n(2));
  link(g, n(2), n(3));
  EXPECT_EQ(route(at(1), at(3), 0, 1), 0);
  EXPECT_EQ(route_numbers(stack), Route{2});
  EXPECT_EQ(last, n(2));
  EXPECT_EQ(route(at(1), at(3), 0, 0), 0) << "no budget: the start alone, no route";
  EXPECT_EQ(stack.get_count(), 0);
  EXPECT_EQ(last, nullptr);
}

TEST_F(RouteTest, TheGoalNodeIsDroppedForACorridorOfTypedLinks) {
  // A path kept to by its node type: 1 -> 2 -> 3, typed 5; the goal lies in
  // the corridor of link 2 -> 3.
  for (int i = 0; i < 3; ++i) add_node(g, float(i * 100), 0)->type = 5;
  link(g, n(1), n(2), 10);
  link(g, n(2), n(3), 10);
  EXPECT_EQ(route(at(1), D3DVECTOR{180, 3, 0}), 1);
  EXPECT_EQ(route_numbers(stack), Route{2});
  EXPECT_EQ(last, n(2));
  // Nearer node 2 the goal snaps to it, still through link 2 -> 3: kept.
  EXPECT_EQ(route(at(1), D3DVECTOR{140, 3, 0}), 1);
  EXPECT_EQ(route_numbers(stack), Route{2});
  // In the corridor of the first link, the route shrinks to nothing: the
  // walker goes along the link from the start.
  EXPECT_EQ(route(at(1), D3DVECTOR{80, 3, 0}), 1);
  EXPECT_EQ(stack.get_count(), 0);
  EXPECT_EQ(last, n(1));
  // Untyped ends keep the goal node.
  for (int i = 1; i <= 3; ++i) n(i)->type = 0;
  EXPECT_EQ(route(at(1), D3DVECTOR{180, 3, 0}), 1);
  EXPECT_EQ(route_numbers(stack), (Route{2, 3}));
  EXPECT_EQ(last, n(3));
}

TEST_F(RouteTest, AWrappedStampClearsEveryNodeFirst) {
  add_node(g, 0, 0);
  add_node(g, 10, 0);
  add_node(g, 20, 0);
  link(g, n(1), n(2));
  link(g, n(2), n(3));
  EXPECT_EQ(route(at(1), at(3)), 1);
  EXPECT_EQ(n(2)->search.stamp, 1u);
  g.set_search_stamp(0xFFFFFFFF);
  EXPECT_EQ(route(at(1), at(2)), 1);
  EXPECT_EQ(g.search_stamp(), 0u);
  // Stamp 1 comes round again: node 3's old stamp must not pass as current.
  n(3)->search.cost = -1000;
  EXPECT_EQ(route(at(1), at(3)), 1);
  EXPECT_EQ(n(3)->search.stamp, 1u);
  EXPECT_EQ(n(3)->search.cost, 20);
  EXPECT_EQ(g.search_stamp(), 2u);
}

TEST_F(RouteTest, DisabledSetsAreNeverEntered) {
  add_node(g, 0, 0);
  add_node(g, 50, 0)->set = 2;
  add_node(g, 50, 40);
  add_node(g, 100, 0);
  link(g, n(1), n(2));
  link(g, n(2), n(4));
  link(g, n(1), n(3));
  link(g, n(3), n(4));
  g.set_node_set_enabled(2, 0);
  EXPECT_EQ(route(at(1), at(4)), 1);
  EXPECT_EQ(route_numbers(stack), (Route{3, 4}));
}

// Dijkstra over the same directed links and integer step costs.
i32 dijkstra(const PathNodes& g, const PathNode* s, const PathNode* t) {
  std::map<const PathNode*, i32> dist;
  using Item = std::pair<i32, const PathNode*>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
  dist[s] = 0;
  q.push({0, s});
  while (!q.empty()) {
    auto [d, x] = q.top();
    q.pop();
    if (d != dist[x]) continue;
    if (x == t) return d;
    for (i32 i = 0; i < x->link_count; ++i) {
      const PathLink* l = x->link_list[i];
      if (l->a != x) continue;
      i32 nd = d + route_step_cost(x->pos, l->b->pos);
      auto it = dist.find(l->b);
      if (it == dist.end() || nd < it->second) {
        dist[l->b] = nd;
        q.push({nd, l->b});
      }
    }
  }
  (void)g;
  return -1;
}

i32 route_cost(const NodeStack& s) {
  i32 cost = 0;
  for (i32 i = 1; i <= s.get_count(); ++i) cost += route_step_cost(s.peek(i - 1)->pos, s.peek(i)->pos);
  return cost;
}

TEST_F(RouteTest, OnAnAxisAlignedGridTheCostIsDijkstras) {
  const int side = 16;
  u32 seed = 99;
  auto rnd = [&](int m) {
    seed = seed * 22695477u + 1;
    return int((seed >> 16) % u32(m));
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) add_node(g, float(x * 10 + 0), float(y * 10 + 0));
  auto id = [&](int x, int y) { return n(y * side + x + 1); };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Most streets both ways, some one way, some missing.
      if (x + 1 < side) {
        int k = rnd(8);
        if (k > 0) link(g, id(x, y), id(x + 1, y));
        if (k > 2) link(g, id(x + 1, y), id(x, y));
      }
      if (y + 1 < side) {
        int k = rnd(8);
        if (k > 0) link(g, id(x, y), id(x, y + 1));
        if (k > 2) link(g, id(x, y + 1), id(x, y));
      }
    }
  int found = 0;
  for (int i = 0; i < 200; ++i) {
    PathNode* s = n(rnd(side * side) + 1);
    PathNode* t = n(rnd(side * side) + 1);
    if (s == t) continue;
    i32 want = dijkstra(g, s, t);
    int got = route(s->pos, t->pos, 0, 100000);
    EXPECT_EQ(got == 1, want >= 0) << i;
    if (got == 1) {
      ++found;
      EXPECT_EQ(stack.peek(0), s);
      EXPECT_EQ(stack.peek(stack.get_count()), t);
      EXPECT_EQ(route_cost(stack), want) << i;
    }
  }
  EXPECT_GT(found, 100);
}

}  // namespace
