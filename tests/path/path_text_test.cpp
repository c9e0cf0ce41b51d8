/*
 * Feeds short path texts to PathNodes::load_text() and checks the nodes, links, boxes and list
 * sizes that result. The cases cover optional entries, skipped blocks, sizing by header or by
 * counting, and bad or incomplete input; the last one sends the output of
 * kvtools::write_path_text() back through the loader. A return of 0 reports links that name
 * missing nodes, but the rest of the graph is still kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/file_txt.h"
#include "graph_fixture.h"
#include "lib/path_text_writer.h"
#include "path/path_nodes.h"

namespace {

using kvtools::PathText;
using kvtools::PathTextLink;
using kvtools::PathTextNode;

// The graph needs no init() first, because load_text() creates both lists, even from an empty
// text.
int load(PathNodes& g, const std::string& text) {
  FileTxt t(text.data(), u32(text.size()));
  return g.load_text(t);
}

// The example graph, as lines of text.
const std::string kExample =
    "CreatePathNode { X 100 Y 200 Z 0 Radius 40 Links 1\r\n"
    "SpawnType WALKER Rate 1 NodeSet 2 }\r\n"
    "CreatePathNode { X 300 Y 200 Z 0 Radius 40 Links 1 }\r\n"
    "CreatePathLink { From 1 To 2 Length 200 Width 30 ExtraPara 5 }\r\n";

TEST(PathText, AnEmptyTextLeavesEmptyLists) {
  PathNodes g;
  EXPECT_EQ(load(g, ""), 1);
  ASSERT_NE(g.nodes(), nullptr);
  ASSERT_NE(g.links(), nullptr);
  EXPECT_EQ(g.get_node_count(), 0);
  // With neither a header nor a block to count, the node list starts with room for 20.
  EXPECT_EQ(g.nodes()->capacity(), 20);
  EXPECT_EQ(g.links()->growth_step(), 20);
}

TEST(PathText, TheExampleGraph) {
  PathNodes g;
  ASSERT_EQ(load(g, kExample), 1);
  ASSERT_EQ(g.get_node_count(), 2);
  ASSERT_EQ(g.get_link_count(), 1);
  PathNode* a = g.get_node(1);
  PathNode* b = g.get_node(2);
  EXPECT_EQ(a->radius, 40);
  // SpawnType takes a name and two further tokens, here "Rate 1", which leave no trace in the
  // checked fields.
  EXPECT_EQ(a->spawn_type, 2u);
  EXPECT_EQ(a->set, 2);
  EXPECT_EQ(b->spawn_type, 0u);
  const PathLink* l = g.get_link(1);
  EXPECT_EQ(l->length, 200);
  EXPECT_EQ(l->width(), 30);
  EXPECT_EQ(l->extra, 5);
  // A loaded link starts with pass_state 0, while one made through the fixture's link() has 1.
  EXPECT_EQ(l->pass_state, 0);
  EXPECT_EQ(l->normal.y, 1);
  EXPECT_EQ(a->link_list[0], l);
  EXPECT_EQ(a->neighbour_list[0], b);
  EXPECT_EQ(b->link_list[0], l);
  EXPECT_EQ(b->neighbour_list[0], a);
  // The disc's box stretched to the link's middle plus and minus its normal.
  EXPECT_EQ(a->box.min.x, 60);
  // The disc alone spans x 60 to 140. The link's middle is at (200, 200), and its normal adds y
  // 199 to 201, so x grows to 200 while y stays at 160 to 240.
  EXPECT_EQ(a->box.max.x, 200);
  EXPECT_EQ(a->box.min.y, 160);
  EXPECT_EQ(a->box.max.y, 240);
  EXPECT_EQ(a->box.min.z, -40);
  EXPECT_EQ(a->box.max.z, 40);
  // Searches go from 1 to 2 only.
  g.init();
  // The init() above must keep the loaded nodes and links, as the searches below run on them.
  NodeStack s;
  PathNode* last = nullptr;
  EXPECT_EQ(g.find_route(D3DVECTOR{60, 200, 0}, D3DVECTOR{345, 200, 0}, s, 0, 50, last), 1);
  EXPECT_EQ(last, b);
  s.clear();
  EXPECT_EQ(g.find_route(D3DVECTOR{345, 200, 0}, D3DVECTOR{60, 200, 0}, s, 0, 50, last), 0);
}

TEST(PathText, OptionalNodeEntries) {
  PathNodes g;
  // Entry names and spawn types match in any case, as "spawntype car" and "FORCEDRADIUS" show,
  // whereas block names must be spelled exactly.
  ASSERT_EQ(load(g,
                 "CreatePathNode { X 1 Y 2 Z 3 Radius 4 Links 0 spawntype car a b nodetype Normal\r\n"
                 "  FORCEDRADIUS 90 NodeSet 258 ExtraCode 7 ExtraPosX 10 ExtraPosY 11 ExtraPosZ 12 ExtraHdir 1.5 }\r\n"
                 "CreatePathNode { X 0 Y 0 Z 0 Radius 1 Links 0 SpawnType Bus x y ExtraCode 3 }\r\n"
                 "CreatePathNode { X 0 Y 0 Z 0 Radius 1 Links 0 }\r\n"),
            1);
  PathNode* n = g.get_node(1);
  EXPECT_EQ(n->spawn_type, 1u);
  EXPECT_EQ(n->type, 0);
  EXPECT_EQ(n->radius, 4) << "a forced radius is not stored";
  EXPECT_EQ(n->set, 2) << "the low eight bits";
  ASSERT_NE(n->extra, nullptr);
  EXPECT_EQ(n->extra->x, 10);
  EXPECT_EQ(n->extra->y, 11);
  EXPECT_EQ(n->extra->z, 12);
  EXPECT_EQ(n->extra->heading, 1.5f);
  n = g.get_node(2);
  // "Bus" is not a known type and gives 0, but the ExtraCode behind it is still read.
  EXPECT_EQ(n->spawn_type, 0u);
  ASSERT_NE(n->extra, nullptr) << "ExtraCode alone makes a zero block";
  EXPECT_EQ(n->extra->x, 0);
  // Without any Extra entry there is no block, so users of extra must expect null.
  EXPECT_EQ(g.get_node(3)->extra, nullptr);
}

TEST(PathText, ExtraPosYWithoutExtraPosXClosesTheBlock) {
  PathNodes g;
  ASSERT_EQ(load(g,
                 "CreatePathNode { X 1 Y 2 Z 3 Radius 4 Links 0 ExtraPosY 7 }\r\n"
                 "CreatePathNode { X 5 Y 6 Z 7 Radius 8 Links 0 }\r\n"),
            1);
  // "7 }" was a block of its own; the next node reads as usual.
  ASSERT_EQ(g.get_node_count(), 2);
  EXPECT_EQ(g.get_node(1)->extra, nullptr);
  EXPECT_EQ(g.get_node(2)->pos.x, 5);
  // A value followed by more tokens skips up to the next "}".
  PathNodes h;
  ASSERT_EQ(load(h,
                 "CreatePathNode { X 1 Y 2 Z 3 Radius 4 Links 0 ExtraPosY 7 CreatePathNode { X 5 }\r\n"
                 "CreatePathNode { X 9 Y 0 Z 0 Radius 1 Links 0 }"),
            1);
  // ExtraPosY ends the first node, and "7 CreatePathNode { X 5 }" is then skipped as one foreign
  // block. That leaves two nodes, not three, and the second is the one at x 9.
  ASSERT_EQ(h.get_node_count(), 2);
  EXPECT_EQ(h.get_node(2)->pos.x, 9);
}

TEST(PathText, LinksBeyondTheDeclaredCountStillAttach) {
  PathNodes g;
  ASSERT_EQ(load(g,
                 "CreatePathNode { X 0 Y 0 Z 0 Radius 10 Links 0 }\r\n"
                 "CreatePathNode { X 50 Y 0 Z 0 Radius 10 Links 5000 }\r\n"
                 "CreatePathLink { From 1 To 2 Length 50 Width 10 }\r\n"
                 "CreatePathLink { From 2 To 1 Length 50 Width 10 }\r\n"),
            1);
  const PathNode* a = g.get_node(1);
  // Links is a size hint, not a limit: node 1 declares 0, yet both links attach to it, one
  // outgoing and one incoming.
  EXPECT_EQ(a->link_count, 2);
  EXPECT_EQ(a->link_capacity, 8);
  EXPECT_EQ(g.get_node(2)->link_capacity, 8) << "a declared count past 1000 sizes nothing";
  EXPECT_EQ(g.get_link(2)->extra, 0);
}

TEST(PathText, ForeignAndLowerCaseBlocksAreSkippedButCountedForSizing) {
  PathNodes g;
  ASSERT_EQ(load(g,
                 "Comment { anything at all, even CreatePathNode }\r\n"
                 "createpathnode { X 1 Y 1 Z 1 Radius 1 Links 0 }\r\n"
                 "Empty }\r\n"
                 "CreatePathNode { X 2 Y 2 Z 2 Radius 2 Links 0 }\r\n"
                 "CREATEPATHLINK { From 1 To 1 Length 0 Width 0 }\r\n"),
            1);
  EXPECT_EQ(g.get_node_count(), 1);
  EXPECT_EQ(g.get_node(1)->pos.x, 2);
  EXPECT_EQ(g.get_link_count(), 0);
  // Counting ignores case, so "createpathnode" takes a place although it is not loaded. The name
  // inside the Comment block is not counted: 2 places for 1 node.
  EXPECT_EQ(g.nodes()->capacity(), 2);
  EXPECT_EQ(g.links()->capacity(), 1);
  EXPECT_EQ(g.nodes()->growth_step(), 200);
}

TEST(PathText, TheHeaderSizesTheLists) {
  PathNodes g;
  ASSERT_EQ(load(g, "Path a b 7 c 9 d e\r\nCreatePathNode { X 2 Y 2 Z 2 Radius 2 Links 0 }\r\n"), 1);
  EXPECT_EQ(g.get_node_count(), 1);
  // The fourth header token sizes the nodes and the sixth the links, in place of counting the
  // single block that follows.
  EXPECT_EQ(g.nodes()->capacity(), 7);
  EXPECT_EQ(g.links()->capacity(), 9);
  EXPECT_EQ(g.links()->growth_step(), 20);
  // Counts that could not be meant size nothing.
  PathNodes h;
  ASSERT_EQ(load(h, "Path a b -5 c 2000000000 d e\r\n"), 1);
  // Rejected header counts give 0 places, not the 20 that an empty text gets.
  EXPECT_EQ(h.nodes()->capacity(), 0);
  EXPECT_EQ(h.links()->capacity(), 0);
}

TEST(PathText, LinksNamingNoNodeAreLeftOut) {
  PathNodes g;
  EXPECT_EQ(load(g,
                 "CreatePathNode { X 0 Y 0 Z 0 Radius 10 Links 1 }\r\n"
                 "CreatePathNode { X 50 Y 0 Z 0 Radius 10 Links 1 }\r\n"
                 "CreatePathLink { From 1 To 3 Length 50 Width 10 }\r\n"
                 "CreatePathLink { From 0 To 1 Length 50 Width 10 ExtraPara 4 }\r\n"
                 "CreatePathLink { From 2 To 1 Length 50 Width 10 }\r\n"),
            0);
  // The links 1 to 3 and 0 to 1 are dropped before they take a number or attach to an end, so the
  // last link becomes number 1. The ExtraPara of a dropped link must still be consumed, or the
  // next block would be misread.
  ASSERT_EQ(g.get_link_count(), 1);
  EXPECT_EQ(g.get_link(1)->a->number, 2u);
  EXPECT_EQ(g.get_node(1)->link_count, 1);
}

TEST(PathText, ATextCutShortEndsTheReading) {
  PathNodes g;
  // A text that stops early still returns 1, so that result does not prove the text was complete.
  // The node exists before its fields are read, and the missing Z stays 0.
  EXPECT_EQ(load(g, "CreatePathNode { X 5 Y 6 Z"), 1);
  ASSERT_EQ(g.get_node_count(), 1);
  EXPECT_EQ(g.get_node(1)->pos.y, 6);
  EXPECT_EQ(g.get_node(1)->pos.z, 0);
}

TEST(PathText, WriterOutputReadsBackAsTheGraphItDescribes) {
  PathText text;
  text.header = true;
  for (int i = 0; i < 4; ++i) {
    PathTextNode n;
    // The values are sums of powers of two, which a float holds exactly, so the checks below can
    // compare with EXPECT_EQ.
    n.x = 10.25f * float(i);
    n.y = -3.5f;
    n.z = 0.125f;
    n.radius = 12.5f;
    n.links = 2;
    text.nodes.push_back(n);
  }
  text.nodes[0].spawn_type = "CAR";
  text.nodes[1].spawn_type = "WALKER";
  text.nodes[1].node_set = 3;
  // The loop below expects radius 12.5 for this node too, so the forced radius must not replace
  // it.
  text.nodes[2].forced_radius = 90;
  text.nodes[2].node_type = "NORMAL";
  text.nodes[3].extra_x = 1.5f;
  text.nodes[3].extra_z = -2;
  text.nodes[3].extra_heading = 0.75f;
  text.links = {{1, 2, 10.25f, 6, 7}, {2, 3, 11, 5, {}}, {4, 1, 30.5f, 4, 99}};
  std::string written = kvtools::write_path_text(text);
  EXPECT_NE(written.find("\r\n"), std::string::npos);
  PathNodes g;
  ASSERT_EQ(load(g, written), 1);
  ASSERT_EQ(g.get_node_count(), 4);
  ASSERT_EQ(g.get_link_count(), 3);
  EXPECT_EQ(g.nodes()->capacity(), 4);
  for (int i = 0; i < 4; ++i) {
    const PathNode* n = g.get_node(i + 1);
    EXPECT_EQ(n->pos.x, text.nodes[size_t(i)].x);
    EXPECT_EQ(n->pos.y, -3.5f);
    EXPECT_EQ(n->pos.z, 0.125f);
    EXPECT_EQ(n->radius, 12.5f);
  }
  EXPECT_EQ(g.get_node(1)->spawn_type, 1u);
  EXPECT_EQ(g.get_node(2)->spawn_type, 2u);
  EXPECT_EQ(g.get_node(2)->set, 3);
  ASSERT_NE(g.get_node(4)->extra, nullptr);
  EXPECT_EQ(g.get_node(4)->extra->x, 1.5f);
  // extra_y was never set; once another Extra value makes the block, the missing one reads as 0.
  EXPECT_EQ(g.get_node(4)->extra->y, 0);
  EXPECT_EQ(g.get_node(4)->extra->z, -2);
  EXPECT_EQ(g.get_node(4)->extra->heading, 0.75f);
  for (int i = 0; i < 3; ++i) {
    const PathLink* l = g.get_link(i + 1);
    EXPECT_EQ(l->a->number, u32(text.links[size_t(i)].a));
    EXPECT_EQ(l->b->number, u32(text.links[size_t(i)].b));
    EXPECT_EQ(l->length, text.links[size_t(i)].length);
    EXPECT_EQ(l->width(), text.links[size_t(i)].width);
    // The second link has no extra_para, which must come back as 0.
    EXPECT_EQ(l->extra, text.links[size_t(i)].extra_para.value_or(0));
  }
}

}  // namespace
