/*
 * Checks that a path graph written to bytes or to a file reads back the same, and that a refused
 * read changes nothing. A source graph is filled, turned into bytes by stream_of and read into
 * another graph, which expect_same_graph compares field by field. Damaged streams come from
 * cutting or patching such bytes, and are read into a graph that already holds nodes and links.
 * The last two tests run the reader beside read_entry_by_entry on equally filled graphs and expect
 * the same outcome from both.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/file.h"
#include "graph_fixture.h"
#include "graph_read_plain.h"
#include "path/path_nodes.h"
#include "platform/bytes.h"
#include "support/test_support.h"

namespace {

using pathtest::add_node;
using pathtest::link;
using pathtest::read_entry_by_entry;

// Three nodes with every stored field set, and links with signal data.
void fill(PathNodes& g) {
  // The stored fields get values that differ from each other, so two fields swapped between write
  // and read would show. The negative owner and pass_state do the same for a lost sign.
  PathNode* a = add_node(g, 1.5f, -2, 3, 4);
  a->type = 3;
  a->set = 7;
  a->spawn_type = 2;
  a->owner[0] = 11, a->owner[1] = -12;
  PathNode* b = add_node(g, 100, 50, 0, 0);
  b->owner[0] = 12;
  PathNode* c = add_node(g, -20, 30, 8, 2.5f);
  c->spawn_type = 1;
  PathLink* l = link(g, a, b, 9);
  l->length = 77;
  l->pass_state = -1;
  l->extra = 99;
  l->signal_id = 0x01020304;
  l->signal_phase_count = 4;
  l->occupancy = 6;
  link(g, c, a);
  link(g, b, c);
}

// The bytes also serve as a snapshot: the refusal tests compare those taken before and after a
// read.
std::vector<u8> stream_of(const PathNodes& g, bool prefixed) {
  ByteWriter w;
  g.write(w, prefixed);
  return w.take();
}

void expect_same_graph(const PathNodes& got, const PathNodes& want) {
  // The loops below index both graphs up to the counts of want, so unequal counts must stop here.
  // ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(got.get_node_count(), want.get_node_count());
  ASSERT_EQ(got.get_link_count(), want.get_link_count());
  for (i32 n = 1; n <= want.get_node_count(); ++n) {
    const PathNode* x = got.get_node(n);
    const PathNode* y = want.get_node(n);
    EXPECT_EQ(x->number, u32(n));
    EXPECT_TRUE(vec3_equal(x->pos, y->pos)) << n;
    EXPECT_EQ(x->radius, y->radius);
    EXPECT_EQ(x->type, y->type);
    EXPECT_EQ(x->set, y->set);
    EXPECT_EQ(x->spawn_type, y->spawn_type);
    EXPECT_EQ(x->owner[0], y->owner[0]);
    EXPECT_EQ(x->owner[1], y->owner[1]);
    // The box is held against the position and radius of the same node, so it must fit what was
    // just read.
    EXPECT_EQ(x->box.min.x, x->pos.x - x->radius);
    EXPECT_EQ(x->box.max.z, x->pos.z + x->radius);
    EXPECT_EQ(x->link_count, y->link_count);
  }
  for (i32 n = 1; n <= want.get_link_count(); ++n) {
    const PathLink* x = got.get_link(n);
    const PathLink* y = want.get_link(n);
    EXPECT_EQ(x->number, u32(n));
    // Ends are compared by number, since the two graphs hold different node objects.
    EXPECT_EQ(x->a->number, y->a->number);
    EXPECT_EQ(x->b->number, y->b->number);
    EXPECT_EQ(x->length, y->length);
    EXPECT_EQ(x->width(), y->width());
    EXPECT_EQ(x->pass_state, y->pass_state);
    EXPECT_EQ(x->extra, y->extra);
    EXPECT_EQ(x->signal_id, y->signal_id);
    EXPECT_EQ(x->signal_phase_count, y->signal_phase_count);
    EXPECT_EQ(x->occupancy, y->occupancy);
    EXPECT_TRUE(vec3_equal(x->dir, y->dir));
  }
}

TEST(GraphStream, RoundTripsWithAndWithoutFieldPrefixes) {
  PathNodes source;
  source.init();
  fill(source);
  for (bool prefixed : {false, true}) {
    // Without prefixes this comes to 8 + 90 + 84 = 182 bytes. With them a node takes 30 + 6 * 2 =
    // 42 and a link 28 + 7 * 2 = 42, which makes 8 + 126 + 126 = 260.
    std::vector<u8> bytes = stream_of(source, prefixed);
    // 2 counts, 3 nodes of 30 bytes and 3 links of 28 without prefixes; the
    // six node fields and seven link fields each gain two bytes with them.
    EXPECT_EQ(bytes.size(), prefixed ? 8u + 3 * 42 + 3 * 42 : 8u + 3 * 30 + 3 * 28);
    PathNodes copy;
    copy.init();
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_EQ(copy.read(r, prefixed), 1) << prefixed;
    EXPECT_EQ(r.pos(), bytes.size());
    expect_same_graph(copy, source);
  }
}

TEST(GraphStream, NodesWithoutSpawnTypeReadAsZeroAndSignedFieldsSurvive) {
  PathNodes source;
  source.init();
  PathNode* n = add_node(source, 0, 0);
  n->type = -5;
  // 200 does not fit a signed byte and would come back as -56 if it were read as one; -5 above
  // would come back as 251 if read unsigned. This graph also has no links, so an empty link list
  // is read too.
  n->set = 200;
  std::vector<u8> bytes = stream_of(source, false);
  PathNodes copy;
  copy.init();
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_EQ(copy.read(r, false), 1);
  EXPECT_EQ(copy.get_node(1)->spawn_type, 0u);
  EXPECT_EQ(copy.get_node(1)->type, -5);
  EXPECT_EQ(copy.get_node(1)->set, 200);
}

TEST(GraphStream, FilesCarryThePrefixModeAndTheCursorMovesPastTheStream) {
  PathNodes source;
  source.init();
  fill(source);
  std::string path = kvtest::fresh_dir("graph_stream") + "/roads.ctr";
  for (u8 prefixed : {0, 1}) {
    {
      // The inner scope ends the life of this File before FileMem opens the same path.
      File f;
      ASSERT_TRUE(f.create(path.c_str(), 1, prefixed));
      ASSERT_EQ(source.write(f), 1);
      // A marker straight after the graph. Reading it back below shows that the read stopped
      // exactly at the end of its own data.
      f.write_i32(0x5AFE);
    }
    FileMem m;
    ASSERT_TRUE(m.open(path.c_str(), 1, prefixed));
    PathNodes copy;
    copy.init();
    // No mode is passed here: it comes from the opened file.
    ASSERT_EQ(copy.read(m), 1);
    expect_same_graph(copy, source);
    EXPECT_EQ(m.read_i32(), 0x5AFE);
  }
  EXPECT_EQ(source.save(path.c_str()), 1);
  FileMem m;
  ASSERT_TRUE(m.open(path.c_str(), 1, 0));
  PathNodes copy;
  copy.init();
  ASSERT_EQ(copy.read(m), 1);
  expect_same_graph(copy, source);
}

TEST(GraphStream, ReadingNeedsAnInitialisedGraph) {
  PathNodes source;
  source.init();
  fill(source);
  std::vector<u8> bytes = stream_of(source, false);
  PathNodes raw;
  ByteReader r(bytes.data(), bytes.size());
  EXPECT_EQ(raw.read(r, false), 0);
  EXPECT_EQ(raw.get_node_count(), 0);
}

// A graph of two nodes and one link that a failed read must leave alone.
void fill_existing(PathNodes& g) {
  add_node(g, 5, 5, 0, 1);
  add_node(g, 9, 9, 0, 1);
  link(g, g.get_node(1), g.get_node(2));
}

TEST(GraphStream, DamagedStreamsAreRefusedAndLeaveTheGraphAsItWas) {
  PathNodes source;
  source.init();
  fill(source);
  const std::vector<u8> good = stream_of(source, false);
  // Offset of the link count: 4 bytes of node count and three nodes of 30 bytes, so 94.
  const size_t links_at = 4 + 3 * 30;
  auto patched = [&](size_t at, i32 v) {
    std::vector<u8> b = good;
    le::put(b.data() + at, v);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  // A link record starts with its number, then its two ends, 4 bytes each. The first end of link 1
  // is therefore at 94 + 4 + 4 = 102, and that of link 2 is 28 bytes further on, at 130. With a
  // node count of 4 the link count would be looked for at 4 + 4 * 30 = 124, in the middle of link
  // 1.
  std::vector<Case> cases = {
      {"node count -1", patched(0, -1)},
      {"node count past the end", patched(0, 4)},
      {"link count -1", patched(links_at, -1)},
      {"link count past the end", patched(links_at, 4)},
      // The graph read into holds two nodes already: 3 + 2 + 1 names none.
      {"link to node N + 1", patched(links_at + 4 + 4, 6)},
      {"link from node 0", patched(links_at + 4 + 28 + 4, 0)},
      {"empty", {}},
  };
  // The cuts fall inside and right after the node count, one byte short of the first node's end (4
  // + 30 = 34), before and inside the link count, and one byte short of the first and the last
  // link's end.
  for (size_t cut : {size_t(2), size_t(4), size_t(33), links_at, links_at + 2, links_at + 4 + 27, good.size() - 1})
    cases.push_back({"cut", std::vector<u8>(good.begin(), good.begin() + long(cut))});

  PathNodes reference;
  reference.init();
  fill_existing(reference);
  const std::vector<u8> before = stream_of(reference, false);
  for (const Case& c : cases) {
    PathNodes g;
    g.init();
    fill_existing(g);
    ByteReader r(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(g.read(r, false), 0) << c.what;
    EXPECT_EQ(stream_of(g, false), before) << c.what;
    // A link attached to an old node before the read was refused would show in these counts.
    EXPECT_EQ(g.get_node(1)->link_count, 1) << c.what;
    EXPECT_EQ(g.get_node(2)->link_count, 1) << c.what;
    // The graph still takes a good stream afterwards, numbered on from 3.
    ByteReader again(good.data(), good.size());
    ASSERT_EQ(g.read(again, false), 1) << c.what;
    EXPECT_EQ(g.get_node_count(), 5);
    EXPECT_EQ(g.get_node(5)->number, 5u);
    // The ends in a stream are numbers in the receiving graph and are not shifted by the two nodes
    // it held. Link 2 is the stream's first, from 1 to 2, and link 4 its third, from 2 to 3.
    EXPECT_EQ(g.get_link(2)->a->number, 1u);
    EXPECT_EQ(g.get_link(4)->b->number, 3u);
  }
}

TEST(GraphStream, EveryCutOfAPrefixedStreamIsRefused) {
  PathNodes source;
  source.init();
  fill(source);
  const std::vector<u8> good = stream_of(source, true);
  // The full length is left out, so each stream lacks at least its last byte. A new graph for
  // every cut keeps one failure from spoiling the next.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    PathNodes g;
    g.init();
    fill_existing(g);
    ByteReader r(good.data(), cut);
    EXPECT_EQ(g.read(r, true), 0) << cut;
    EXPECT_EQ(g.get_node_count(), 2) << cut;
    EXPECT_EQ(g.get_link_count(), 1) << cut;
    EXPECT_EQ(g.get_node(1)->link_count, 1) << cut;
  }
}

TEST(GraphStream, ALinkPastANodesLinkLimitIsRefused) {
  PathNodes g;
  g.init();
  PathNode* a = add_node(g, 0, 0);
  PathNode* b = add_node(g, 10, 0);
  for (int i = 0; i < PathNodes::kMaxLinks - 1; ++i) g.add_link(a, b);
  // One more link fits; the second would be link 32,768 of both nodes.
  ByteWriter w;
  // A stream built by hand, with no nodes and two links of 4 + 4 + 4 + 16 = 28 bytes. Their ends 1
  // and 2 are the nodes a and b already in the graph.
  w.put_i32(0);
  w.put_i32(2);
  for (int i = 0; i < 2; ++i) {
    w.put_i32(i + 1);
    w.put_i32(1);
    w.put_i32(2);
    w.put_zeros(16);
  }
  ByteReader r(w.data(), w.size());
  EXPECT_EQ(g.read(r, false), 0);
  // The first link would have fitted, yet it must not stay either: a read takes the whole stream
  // or nothing.
  EXPECT_EQ(a->link_count, PathNodes::kMaxLinks - 1);
  EXPECT_EQ(g.get_link_count(), PathNodes::kMaxLinks - 1);
}

// Everything the two graphs hold, list capacities included: numbers, ends,
// and every node's attached links in attachment order.
void expect_identical(const PathNodes& got, const PathNodes& want, const char* what) {
  SCOPED_TRACE(what);
  expect_same_graph(got, want);
  EXPECT_EQ(got.nodes()->capacity(), want.nodes()->capacity());
  EXPECT_EQ(got.links()->capacity(), want.links()->capacity());
  // Both counts bound the loop because a mismatch found in expect_same_graph does not end this
  // function.
  for (i32 n = 1; n <= want.get_node_count() && n <= got.get_node_count(); ++n) {
    const PathNode* x = got.get_node(n);
    const PathNode* y = want.get_node(n);
    // Equal capacities keep the indexes below, which run to the link count of y, within the lists
    // of x as well.
    ASSERT_EQ(x->link_capacity, y->link_capacity) << n;
    for (i32 i = 0; i < y->link_count; ++i) {
      EXPECT_EQ(x->link_list[i]->number, y->link_list[i]->number) << n;
      EXPECT_EQ(x->neighbour_list[i]->number, y->neighbour_list[i]->number) << n;
      EXPECT_EQ(x->width_list()[i], y->width_list()[i]) << n;
      EXPECT_EQ(x->outgoing_list()[i], y->outgoing_list()[i]) << n;
    }
  }
}

// Lane-like runs of nodes with a few busy crossings, links in both
// directions, repeated links and links from a node to itself; some links
// reach back to the nodes a graph held before the read.
void fill_random(PathNodes& g, std::mt19937& rng, i32 node_count, i32 link_count, i32 first_end) {
  std::uniform_real_distribution<float> coord(-500, 500);
  for (i32 i = 0; i < node_count; ++i) {
    PathNode* n = add_node(g, coord(rng), coord(rng), coord(rng) / 100, float(rng() % 4));
    n->type = i8(rng() % 3);
    n->set = u8(rng() % 25);
    n->spawn_type = rng() % 3;
    n->owner[0] = i16(rng() % 40);
    n->owner[1] = i16(rng() % 40);
  }
  const i32 last = g.get_node_count();
  for (i32 i = 0; i < link_count; ++i) {
    // Ends are drawn from first_end to last, both included. With 1 and 700 the remainder is 0 to
    // 699, which gives nodes 1 to 700. last also counts nodes the graph held before this call.
    i32 a = first_end + i32(rng() % u32(last - first_end + 1));
    i32 b = rng() % 8 == 0 ? a : first_end + i32(rng() % u32(last - first_end + 1));
    // A tenth of the links meet at a few crossings that collect dozens.
    if (rng() % 10 == 0) b = first_end + i32(rng() % u32(last - first_end + 1 < 4 ? last - first_end + 1 : 4));
    PathLink* l = link(g, g.get_node(a), g.get_node(b), float(rng() % 7));
    l->pass_state = i8(i32(rng() % 3) - 1);
    l->extra = u8(rng());
    l->signal_id = rng();
    l->signal_phase_count = u8(rng() % 5);
    l->occupancy = u8(rng());
    // A random length, often negative, has nothing to do with where the ends lie, so a reader that
    // worked it out from the positions would be caught.
    l->length = coord(rng);
  }
}

TEST(GraphStream, ReadGivesWhatEntryByEntryReadingGave) {
  std::mt19937 rng(7);
  for (bool prefixed : {false, true})
    for (i32 before : {0, 2, 21}) {
      PathNodes source;
      source.init();
      fill_random(source, rng, 700, 2100, 1);
      const std::vector<u8> bytes = stream_of(source, prefixed);
      PathNodes fast, plain;
      for (PathNodes* g : {&fast, &plain}) {
        g->init();
        // Seeded anew for each graph, so that both start with the same content.
        std::mt19937 same(before);
        if (before) fill_random(*g, same, before, before * 3, 1);
      }
      ByteReader rf(bytes.data(), bytes.size()), rp(bytes.data(), bytes.size());
      ASSERT_EQ(fast.read(rf, prefixed), 1);
      ASSERT_EQ(read_entry_by_entry(plain, rp, prefixed), 1);
      EXPECT_EQ(rf.pos(), rp.pos());
      expect_identical(fast, plain, prefixed ? "prefixed" : "plain");
      // Both go on growing alike.
      for (PathNodes* g : {&fast, &plain}) {
        // Another 30 nodes and 90 links go into both graphs. If the read had left the lists with
        // different room, their capacities could part here.
        std::mt19937 more(99);
        fill_random(*g, more, 30, 90, 1);
      }
      expect_identical(fast, plain, "grown after the read");
    }
}

TEST(GraphStream, DamagedStreamsAreRefusedAsEntryByEntryReadingRefusedThem) {
  std::mt19937 rng(11);
  PathNodes source;
  source.init();
  fill_random(source, rng, 40, 120, 1);
  const std::vector<u8> good = stream_of(source, false);
  const size_t links_at = 4 + 40 * 30;
  std::vector<std::vector<u8>> cases;
  // 100 bytes end inside the fourth node, which covers 94 to 123. The fourth cut leaves 60 whole
  // links and 5 bytes of the next, so the damage appears after many good entries.
  for (size_t cut : {size_t(3), size_t(100), links_at + 2, links_at + 4 + 28 * 60 + 5, good.size() - 1})
    cases.emplace_back(good.begin(), good.begin() + long(cut));
  // Ends naming no node (the graph read into holds 3 + 40), early and late
  // among the links.
  for (size_t link : {size_t(0), size_t(119)})
    for (i32 end : {0, -3, 44}) {
      std::vector<u8> b = good;
      // The lowest bit of the value picks the end to patch: 0 and 44 are even and go to the first
      // end, -3 is odd and goes to the second, 4 bytes on.
      le::put(b.data() + links_at + 4 + 28 * link + 4 + 4 * (end & 1), end);
      cases.push_back(b);
    }
  for (const std::vector<u8>& bytes : cases) {
    PathNodes fast, plain;
    for (PathNodes* g : {&fast, &plain}) {
      g->init();
      std::mt19937 same(3);
      fill_random(*g, same, 3, 5, 1);
    }
    ByteReader rf(bytes.data(), bytes.size()), rp(bytes.data(), bytes.size());
    EXPECT_EQ(fast.read(rf, false), 0) << bytes.size();
    EXPECT_EQ(read_entry_by_entry(plain, rp, false), 0) << bytes.size();
    expect_same_graph(fast, plain);
    EXPECT_EQ(stream_of(fast, false), stream_of(plain, false));
  }
}

}  // namespace
