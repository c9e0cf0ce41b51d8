#include <gtest/gtest.h>

#include "graph_fixture.h"

namespace {

using pathtest::add_node;
using pathtest::link_both;

class EscapeTest : public ::testing::Test {
 protected:
  void SetUp() override { g.init(); }
  PathNode* n(i32 number) { return g.get_node(number); }
  PathNodes g;
  D3DVECTOR out{-1, -1, -1};
};

TEST_F(EscapeTest, AMoverOnTheThreatWeighsEveryDirectionAlike) {
  for (int i = 0; i < 5; ++i) add_node(g, float(i * 50), 0);
  for (int i = 1; i < 5; ++i) link_both(g, n(i), n(i + 1));
  // Nothing lies beyond a mover on the threat, so the graph runs out and
  // the node with the best cost / 16 - distance is taken: the farthest.
  EXPECT_EQ(g.find_escape(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, out, 120, 0, 100), 1);
  EXPECT_TRUE(vec3_equal(out, n(5)->pos));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(n(i)->search.estimate, (i - 1) * 50) << "factor 1 at node " << i;
}

TEST_F(EscapeTest, NoBudgetGivesTheStartNode) {
  add_node(g, 10, 0);
  add_node(g, 500, 0);
  link_both(g, n(1), n(2));
  EXPECT_EQ(g.find_escape(D3DVECTOR{12, 0, 0}, D3DVECTOR{0, 0, 0}, out, 50, 0, 0), 1);
  EXPECT_TRUE(vec3_equal(out, n(1)->pos));
}

TEST_F(EscapeTest, AFarNodeBehindTheMoverDoesNotEndTheSearch) {
  // Threat at the origin, mover on node 1: node 2 is far enough but lies
  // back toward the threat's side; node 3, beyond it, lies ahead.
  add_node(g, 100, 0);
  add_node(g, 90, 200);
  add_node(g, 300, 200);
  link_both(g, n(1), n(2));
  link_both(g, n(2), n(3));
  EXPECT_EQ(g.find_escape(D3DVECTOR{100, 0, 0}, D3DVECTOR{0, 0, 0}, out, 50, 0, 50), 2);
  EXPECT_TRUE(vec3_equal(out, n(3)->pos));
  EXPECT_EQ(n(2)->search.closed, 1);
  // The node standing on the mover has factor 1, not a division by zero.
  EXPECT_EQ(n(1)->search.estimate, 100);
  // Node 2: 219 whole units from the threat, at cos -0.05 from the mover
  // (factor -0.575): -125.9, truncated toward zero.
  EXPECT_EQ(n(2)->search.estimate, -125);
}

TEST_F(EscapeTest, NothingToSnapToGivesZero) {
  EXPECT_EQ(g.find_escape(D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 0, 0}, out, 10, 0, 10), 0);
  add_node(g, 0, 0)->radius = 2;
  // A mover too wide for every neighbour still has its start node.
  add_node(g, 100, 0);
  link_both(g, n(1), n(2));
  EXPECT_EQ(g.find_escape(D3DVECTOR{0, 0, 0}, D3DVECTOR{-10, 0, 0}, out, 10, 1, 10), 1);
  EXPECT_TRUE(vec3_equal(out, n(1)->pos));
}

}  // namespace
