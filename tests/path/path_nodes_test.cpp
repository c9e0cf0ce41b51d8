/*
 * Builds small graphs and checks how PathNodes numbers and stores nodes and links, and how it
 * searches them by end nodes, spawn type and node set. Each test makes its own PathNodes and calls
 * init() before adding anything, because add_node() returns 0 while there is no node list. Numbers
 * start at 1, so 0 stands for failure or nothing found. The two PathLink tests also use links with
 * no ends, which belong to no graph.
 */
#include "path/path_nodes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graph_fixture.h"

namespace {

using pathtest::add_node;
using pathtest::link;

TEST(PathNodes, NewGraphIsEmptyWithEverySetEnabled) {
  PathNodes g;
  EXPECT_EQ(g.add_node(), 0u) << "no node list before init";
  g.init();
  EXPECT_EQ(g.get_node_count(), 0);
  EXPECT_EQ(g.get_link_count(), 0);
  EXPECT_EQ(g.get_node(0), nullptr);
  EXPECT_EQ(g.get_node(1), nullptr);
  EXPECT_EQ(g.get_link(1), nullptr);
  for (u32 set = 0; set < 20; ++set) EXPECT_TRUE(g.node_set_enabled(set)) << set;
  float x = 5, y = 6, z = 7;
  // A lookup that misses returns 0 and must leave the caller's coordinates as they were.
  EXPECT_EQ(g.get_node_position(1, x, y, z), 0u);
  EXPECT_EQ(x, 5);
}

TEST(PathNodes, NodesAreNumberedAndNeverMove) {
  PathNodes g;
  g.init();
  PathNode* first = add_node(g, 1, 2, 3);
  for (int i = 0; i < 999; ++i) add_node(g, float(i), 0);
  EXPECT_EQ(g.get_node_count(), 1000);
  // The pointer was taken before 999 more nodes were added, so growing the list must not relocate
  // nodes that links and callers point to.
  EXPECT_EQ(g.get_node(1), first);
  EXPECT_EQ(g.get_node(1000)->number, 1000u);
  EXPECT_EQ(g.get_node(1001), nullptr);
  EXPECT_EQ(g.get_node(-1), nullptr);
  float x, y, z;
  EXPECT_EQ(g.get_node_position(1, x, y, z), 1u);
  EXPECT_EQ(z, 3);
  first->set_owner(1, 44);
  first->set_owner(2, 55);  // no such slot: nothing
  EXPECT_EQ(first->owner[1], 44);
  g.clear();
  EXPECT_EQ(g.get_node_count(), 0);
  // clear() keeps the list usable without another init(), and numbering starts again at 1.
  EXPECT_EQ(g.add_node(), 1u);
}

TEST(PathNodes, AddLinkDerivesGeometryAndAttachesBothEnds) {
  PathNodes g;
  g.init();
  PathNode* a = add_node(g, 0, 0, 0, 2);
  // The ground offset 30, 40 has length 50, giving the direction 0.6, 0.8; with the height it is
  // sqrt(900 + 1600 + 14400) = 130. The width 2 is the smaller of the radii 2 and 5.
  PathNode* b = add_node(g, 30, 40, 120, 5);
  PathLink* l = link(g, a, b);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->number, 1u);
  EXPECT_EQ(l->width(), 2);
  EXPECT_FLOAT_EQ(l->length, 130);  // the height counts
  EXPECT_FLOAT_EQ(l->dir.x, 0.6f);  // the direction does not
  EXPECT_FLOAT_EQ(l->dir.y, 0.8f);
  EXPECT_EQ(l->dir.z, 0);
  // The normal is the direction turned a quarter left: (x, y) becomes (-y, x).
  EXPECT_FLOAT_EQ(l->normal.x, -0.8f);
  EXPECT_FLOAT_EQ(l->normal.y, 0.6f);
  EXPECT_EQ(l->pass_state, 1);
  EXPECT_EQ(a->link_count, 1);
  EXPECT_EQ(a->link_list[0], l);
  EXPECT_EQ(a->neighbour_list[0], b);
  EXPECT_EQ(b->link_list[0], l);
  EXPECT_EQ(b->neighbour_list[0], a);
  EXPECT_EQ(a->find_link_to(b), l);
  EXPECT_EQ(b->find_link_to(a), nullptr) << "links run from a to b only";
  PathNode* c = add_node(g, 0, 10, 0, 5);
  EXPECT_EQ(link(g, c, b)->width(), 5);
  EXPECT_EQ(g.add_link(a, nullptr), 0u);
}

TEST(PathNodes, NodeListsGrowByEight) {
  PathNodes g;
  g.init();
  PathNode* hub = add_node(g, 0, 0);
  // Every third link runs into the hub: the direction flags move with the
  // entries when the lists grow.
  for (int i = 0; i < 9; ++i) {
    PathNode* n = add_node(g, float(i + 1), 0);
    i % 3 == 2 ? link(g, n, hub) : link(g, hub, n);
  }
  EXPECT_EQ(hub->link_count, 9);
  EXPECT_EQ(hub->link_capacity, 16);
  for (int i = 0; i < 9; ++i) {
    // The hub is number 1, so the neighbour added in round i is number i + 2.
    EXPECT_EQ(hub->neighbour_list[i]->number, u32(i + 2));
    EXPECT_EQ(hub->outgoing_list()[i], i % 3 == 2 ? 0 : 1) << i;
    // The far end holds the opposite flag, since a link leaving one node enters the other.
    EXPECT_EQ(hub->neighbour_list[i]->outgoing_list()[0], i % 3 == 2 ? 1 : 0) << i;
  }
  EXPECT_EQ(g.get_node(2)->link_capacity, 8);
}

TEST(PathNodes, ANodeHoldsAtMostTheLinksItsCountCanNumber) {
  PathNodes g;
  g.init();
  PathNode* a = add_node(g, 0, 0);
  PathNode* b = add_node(g, 10, 0);
  // Repeated links between the same two nodes are accepted, which lets two nodes fill both lists.
  for (int i = 0; i < PathNodes::kMaxLinks; ++i) ASSERT_NE(g.add_link(a, b), 0u);
  EXPECT_EQ(a->link_count, PathNodes::kMaxLinks);
  EXPECT_EQ(g.add_link(a, b), 0u);
  // One full end is enough to refuse a link, even when the other end is a new node. The counts
  // below show that a refused link is neither stored nor attached.
  EXPECT_EQ(g.add_link(b, add_node(g, 20, 0)), 0u);
  EXPECT_EQ(g.get_link_count(), PathNodes::kMaxLinks);
  EXPECT_EQ(a->link_count, PathNodes::kMaxLinks);
}

TEST(PathNodes, FindLinkTakesEitherDirection) {
  PathNodes g;
  g.init();
  PathNode* a = add_node(g, 0, 0);
  PathNode* b = add_node(g, 10, 0);
  PathNode* c = add_node(g, 20, 0);
  link(g, a, c);
  link(g, b, a);
  link(g, a, b);
  // Links 2 (b to a) and 3 (a to b) both join the pair; the lower number wins. The node's own
  // find_link_to() passes over the incoming link 2 and gives 3.
  EXPECT_EQ(g.find_link(1, 2), 2u);
  EXPECT_EQ(g.find_link(2, 1), 2u);
  EXPECT_EQ(g.find_link(2, 3), 0u);
  EXPECT_EQ(a->find_link_to(b)->number, 3u);
}

TEST(PathLink, CommonOwnerComparesSlotsInOrder) {
  struct Case {
    i16 a0, a1, b0, b1, owner;
  };
  const Case cases[] = {
      {3, 7, 7, 0, 7},  // a's second with b's first
      {3, 7, 3, 7, 3},  // the first pair wins
      {5, 6, 1, 6, 6},  // a's second with b's second
      {5, 0, 6, 0, 0},  // only two empty slots are equal
      {4, 9, 1, 2, 0},
  };
  PathNodes g;
  g.init();
  PathNode* a = add_node(g, 0, 0);
  PathNode* b = add_node(g, 10, 0);
  PathLink* l = link(g, a, b);
  for (const Case& c : cases) {
    a->owner[0] = c.a0, a->owner[1] = c.a1, b->owner[0] = c.b0, b->owner[1] = c.b1;
    EXPECT_EQ(l->common_owner(), c.owner) << c.a0 << c.a1 << c.b0 << c.b1;
  }
  // A link without end nodes must answer 0 and not read through its null ends.
  PathLink loose{};
  EXPECT_EQ(loose.common_owner(), 0);
}

TEST(PathLink, OccupancyNeverWraps) {
  PathLink l{};
  l.leave();
  EXPECT_EQ(l.occupancy, 0);
  l.occupancy = 254;
  l.enter();
  // The count stops at 255, so this second enter() is lost and the leave() below gives 254.
  l.enter();
  EXPECT_EQ(l.occupancy, 255);
  l.leave();
  EXPECT_EQ(l.occupancy, 254);
}

TEST(PathNodes, NextSpawnNodeWrapsAndSkipsItsStart) {
  PathNodes g;
  g.init();
  for (int i = 0; i < 6; ++i) add_node(g, float(i), 0);
  g.get_node(2)->spawn_type = 2;
  g.get_node(5)->spawn_type = 2;
  g.get_node(4)->spawn_type = 1;
  EXPECT_EQ(g.find_next_spawn_node(2, 2)->number, 5u);
  // From 5 the scan passes 6, wraps to 1 and stops at 2. A start of 0 below begins at node 1.
  EXPECT_EQ(g.find_next_spawn_node(5, 2)->number, 2u);
  EXPECT_EQ(g.find_next_spawn_node(4, 1), nullptr) << "its own start is never the answer";
  EXPECT_EQ(g.find_next_spawn_node(0, 1)->number, 4u);
  g.get_node(5)->set = 3;
  g.set_node_set_enabled(3, 0);
  EXPECT_EQ(g.find_next_spawn_node(2, 2), nullptr);
  // The start's own set is not tested: node 5 is in the disabled set 3, yet the search from it
  // still finds node 2.
  EXPECT_EQ(g.find_next_spawn_node(5, 2)->number, 2u);
}

TEST(PathNodes, NodeSetSwitchUsesTheSlotSearchesRead) {
  PathNodes g;
  g.init();
  g.set_node_set_enabled(0, 0);
  g.set_node_set_enabled(19, 0);
  EXPECT_FALSE(g.node_set_enabled(0));
  EXPECT_FALSE(g.node_set_enabled(19));
  EXPECT_TRUE(g.node_set_enabled(1));
  // Slots 0 to 19 exist; writes on either side of them must change nothing.
  g.set_node_set_enabled(20, 0);
  g.set_node_set_enabled(-1, 0);
  // Sets past the table are always enabled.
  EXPECT_TRUE(g.node_set_enabled(20));
  EXPECT_TRUE(g.node_set_enabled(255));
  g.set_node_set_enabled(19, 1);
  EXPECT_TRUE(g.node_set_enabled(19));
}

}  // namespace
