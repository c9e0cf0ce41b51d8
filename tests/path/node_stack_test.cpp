/*
 * Checks a route held as a stack of graph nodes: the goal at the bottom, the next node to visit on
 * top, and the start kept apart from the entries. The saved form holds node numbers, so reading it
 * needs the graph they refer to, here six nodes numbered from 1. A refused read leaves neither
 * entries nor start, whereas clear keeps the start.
 */
#include "path/node_stack.h"

#include <gtest/gtest.h>

#include "graph_fixture.h"
#include "platform/bytes.h"

namespace {

using pathtest::add_node;
using pathtest::route_numbers;

class NodeStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g.init();
    for (int i = 0; i < 6; ++i) add_node(g, float(i * 10), 0);
  }
  PathNode* node(i32 n) { return g.get_node(n); }
  PathNodes g;
};

TEST_F(NodeStackTest, PeekCountsFromTheTopAndZeroIsTheStart) {
  NodeStack s;
  EXPECT_EQ(s.peek(0), nullptr);
  s.reset(node(1), node(6));
  s.push(node(4));
  s.push(node(2));
  EXPECT_EQ(s.get_count(), 3);
  EXPECT_EQ(s.peek(0), node(1));
  EXPECT_EQ(s.peek(1), node(2));
  EXPECT_EQ(s.peek(3), node(6));
  EXPECT_EQ(s.peek(4), nullptr);
  EXPECT_EQ(s.peek(-1), nullptr);
  // Positions count from the top, so this takes out node 4 from the middle.
  s.remove(2);
  EXPECT_EQ(route_numbers(s), (std::vector<u32>{2, 6}));
  // Replaces the bottom entry, the end of the route. On an empty stack, as further down, it adds
  // nothing.
  s.set_first(node(5));
  EXPECT_EQ(route_numbers(s), (std::vector<u32>{2, 5}));
  s.remove(9);
  EXPECT_EQ(s.get_count(), 2);
  s.clear();
  EXPECT_EQ(s.get_count(), 0);
  EXPECT_EQ(s.peek(0), node(1)) << "clearing keeps the start";
  s.set_first(node(3));
  EXPECT_EQ(s.get_count(), 0);
  s.reset(node(2), node(3));
  EXPECT_EQ(route_numbers(s), (std::vector<u32>{3}));
}

TEST_F(NodeStackTest, SavedFormRoundTrips) {
  NodeStack s;
  s.reset(node(1), node(6));
  s.push(node(5));
  s.push(node(3));
  ByteWriter w;
  s.write(w);
  // Count, numbers from the bottom up, then the start.
  ByteWriter want;
  for (i32 v : {3, 6, 5, 3, 1}) want.put_i32(v);
  EXPECT_EQ(w.bytes(), want.bytes());
  NodeStack back;
  ByteReader r(w.data(), w.size());
  ASSERT_EQ(back.read(r, g), 1);
  EXPECT_EQ(route_numbers(back), route_numbers(s));
  EXPECT_EQ(back.peek(0), node(1));
  EXPECT_EQ(r.pos(), w.size());

  NodeStack empty;
  ByteWriter e;
  empty.write(e);
  ByteReader er(e.data(), e.size());
  // The stack still holds the route read above, so this also shows that a read replaces old
  // entries and the old start.
  ASSERT_EQ(back.read(er, g), 1);
  EXPECT_EQ(back.get_count(), 0);
  EXPECT_EQ(back.peek(0), nullptr) << "start number 0 gives no start";
}

TEST_F(NodeStackTest, DamagedSavedFormsAreRefused) {
  struct Case {
    const char* what;
    std::vector<i32> words;
  };
  // Each form is a count, that many entries, then the start. {3, 1, 2, 1} has its three entries
  // but no word left for the start; 0 is refused as an entry though it is valid as a start.
  const Case cases[] = {
      {"negative count", {-1, 1}},
      {"count past the end", {3, 1, 2, 1}},
      {"entry naming no node", {2, 1, 7, 1}},
      {"entry 0", {1, 0, 1}},
      {"start naming no node", {1, 2, 9}},
      {"no start", {1, 2}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    ByteWriter w;
    for (i32 v : c.words) w.put_i32(v);
    NodeStack s;
    s.reset(node(1), node(2));
    ByteReader r(w.data(), w.size());
    EXPECT_EQ(s.read(r, g), 0) << c.what;
    EXPECT_EQ(s.get_count(), 0) << c.what;
    EXPECT_EQ(s.peek(0), nullptr) << c.what;
  }
}

}  // namespace
