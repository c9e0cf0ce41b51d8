// Walkers: the formation table and offsets, the slot cache, followers in
// formation, the centre shift, the animation state, the render tests, the
// set-up at a node and the tear-down, the byte queue and the saved forms.
#include <gtest/gtest.h>

#include <cmath>

#include "app/sys.h"
#include "core/misc.h"
#include "game/tables/model_res.h"
#include "support/test_support.h"
#include "path/node_stack.h"
#include "visitor_fixture.h"

namespace roadtest {
namespace {

using WalkerTest = VisitorTest;

// A walker for each member of a new party of `type`, the leader's with
// the followers listed; answers the leader walker.
Walker& party_walkers(u16 city, i16 type, std::vector<Walker*>* all = nullptr) {
  const u32 leader_no = visitor_array.create_party(city, type, 0);
  const Visitor& leader = *visitor_array[i32(leader_no)];
  Walker* lead = nullptr;
  const u32 members = leader.party ? leader.party->member_count : 1;
  for (u32 i = 0; i < members; ++i) {
    const u32 v = leader.party ? leader.party->members[i].visitor : leader_no;
    Walker& w = *walker_array[i32(walker_array.add(city))];
    w.f.visitor = v;
    w.f.kind = i == 0 ? (members > 1 ? Walker::kLeader : Walker::kSingle) : Walker::kFollower;
    if (i == 0)
      lead = &w;
    else
      lead->add_follower(w.f.record_no);
    if (all) all->push_back(&w);
  }
  return *lead;
}

std::pair<float, float> offset_of(Walker& w) {
  float x = 0, y = 0;
  w.formation_offset(x, y, 0);
  return {x, y};
}

TEST_F(WalkerTest, FormationOffsetsAtHeadingZero) {
  std::vector<Walker*> two, four;
  party_walkers(number, 2, &two);
  EXPECT_EQ(offset_of(*two[0]), std::make_pair(-16.0f, 0.0f));
  EXPECT_EQ(offset_of(*two[1]), std::make_pair(16.0f, 0.0f));
  party_walkers(number, 4, &four);
  EXPECT_EQ(offset_of(*four[2]), std::make_pair(-16.0f, 32.0f));
  EXPECT_EQ(offset_of(*four[3]), std::make_pair(16.0f, 32.0f));
  std::vector<Walker*> one;
  party_walkers(number, 0, &one);
  EXPECT_EQ(offset_of(*one[0]), std::make_pair(-16.0f, 0.0f));

  // The third member of three stands by the leader's number modulo 3.
  const float by_variant[3] = {-16, 0, 16};
  std::set<u32> seen;
  for (i32 tries = 0; tries < 12 && seen.size() < 3; ++tries) {
    std::vector<Walker*> three;
    party_walkers(number, 3, &three);
    visitor_array.add(number);  // the next leader one number further
    const u32 variant = three[0]->f.visitor % 3;
    seen.insert(variant);
    EXPECT_EQ(offset_of(*three[2]), std::make_pair(by_variant[variant], 32.0f)) << variant;
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(WalkerTest, FollowersAreOrderedByVisitorNumberAndTheSlotIsKept) {
  std::vector<Walker*> w;
  party_walkers(number, 3, &w);
  // The follower with the higher visitor number takes the later slot,
  // whatever its place in the party.
  Visitor& leader = visitor(w[0]->f.visitor);
  std::swap(leader.party->members[1], leader.party->members[2]);
  EXPECT_EQ(w[0]->formation_slot(), 0);
  EXPECT_EQ(w[1]->formation_slot(), 1);
  EXPECT_EQ(w[2]->formation_slot(), 2);
  // Once computed it stays, even when the party changes.
  leader.party->member_count = 1;
  EXPECT_EQ(w[2]->formation_slot(), 2);
}

TEST_F(WalkerTest, MembersFollowTheLeaderAndTheFormationIsCentred) {
  std::vector<Walker*> w;
  Walker& lead = party_walkers(number, 4, &w);
  lead.set_position(1000, 2000, 5);
  lead.set_angle_x(1.5f);
  lead.f.road_piece = 7;
  lead.f.wait_start = 4242;
  lead.update_members();
  const float expect[4][2] = {{0, 0}, {32, 0}, {0, 32}, {32, 32}};
  for (i32 i = 1; i < 4; ++i) {
    EXPECT_FLOAT_EQ(w[size_t(i)]->x, 1000 + expect[i][0]);
    EXPECT_FLOAT_EQ(w[size_t(i)]->y, 2000 + expect[i][1]);
    EXPECT_FLOAT_EQ(w[size_t(i)]->z, 5);
    EXPECT_FLOAT_EQ(w[size_t(i)]->angle_x, 1.5f);
    EXPECT_EQ(w[size_t(i)]->f.road_piece, 7u);
    EXPECT_EQ(w[size_t(i)]->f.wait_start, 4242u);
    EXPECT_EQ(w[size_t(i)]->f.anim_state, lead.f.anim_state);
  }
  // Box of the four offsets: x -16..16, y 0..32; the leader at (-16, 0).
  lead.centre_formation();
  EXPECT_FLOAT_EQ(lead.f.shift[0], -16);
  EXPECT_FLOAT_EQ(lead.f.shift[1], -16);
  EXPECT_FLOAT_EQ(lead.f.shift[2], 0);
}

// Each member stands at its own formation offset from the leader's, as
// formation_offset finds it, whatever party a follower's visitor names: its
// own, none (it left), or a party of three whose leader's number gives
// another variant.
TEST_F(WalkerTest, MembersStandAtTheirOwnFormationOffsetsWhateverPartyTheyName) {
  for (const i16 type : {2, 3, 4})
    for (const int odd : {0, 1, 2}) {
      std::vector<Walker*> w, other;
      Walker& lead = party_walkers(number, type, &w);
      for (Walker* m : w) m->formation_slot();  // kept from the party as it formed
      Visitor& last = visitor(w.back()->f.visitor);
      VisitorParty* const own_party = last.party;
      if (odd == 1) last.f.in_party = 0;
      if (odd == 2) {
        for (i32 tries = 0; tries < 6 && (other.empty() || other[0]->f.visitor % 3 == w[0]->f.visitor % 3); ++tries) {
          other.clear();
          visitor_array.add(number);  // the next leader one number further
          party_walkers(number, 3, &other);
        }
        ASSERT_NE(other[0]->f.visitor % 3, w[0]->f.visitor % 3);
        last.party = visitor(other[0]->f.visitor).party;
      }
      lead.set_position(1000, 2000, 5);
      lead.update_members();
      const auto [lx, ly] = offset_of(lead);
      for (size_t i = 1; i < w.size(); ++i) {
        const auto [fx, fy] = offset_of(*w[i]);
        EXPECT_EQ(w[i]->x, 1000 - lx + fx) << type << " " << odd << " " << i;
        EXPECT_EQ(w[i]->y, 2000 - ly + fy) << type << " " << odd << " " << i;
      }
      last.f.in_party = 1;
      last.party = own_party;
    }
}

// On the game clock, as the view plays the clip: the system timer made
// the clip start hours ahead of the frames that draw it, and two runs of one
// seed part.
TEST_F(WalkerTest, AnimationStartIsDrawnWithinSixSecondsOfTheGameClock) {
  Walker& w = *walker_array[i32(walker_array.add(number))];
  const u32 saved = sys.game_ms;
  sys.game_ms = 1000000;
  for (i32 i = 0; i < 20; ++i) {
    w.set_anim_state(u8((i + 1) % 2));
    EXPECT_EQ(w.f.anim_order, (i + 1) % 2);
    EXPECT_LE(w.f.anim_start, sys.game_ms);
    EXPECT_GE(w.f.anim_start + Walker::kAnimSpreadMs, sys.game_ms);
    sys.game_ms += 16;
  }
  sys.game_ms = saved;
  // The same state changes nothing; another value only stores the state.
  const u32 start = w.f.anim_start;
  w.set_anim_state(w.f.anim_state);
  EXPECT_EQ(w.f.anim_start, start);
  w.set_anim_state(5);
  EXPECT_EQ(w.f.anim_state, 5);
  EXPECT_EQ(w.f.anim_start, start);
  // Without an animation set there is no clip to run out.
  EXPECT_EQ(w.anim_duration(), 0u);
  EXPECT_TRUE(w.anim_finished(start));
}

TEST_F(WalkerTest, ShadowTestBySetting) {
  struct Case {
    bool pass;
    i32 setting;
    float distance;
    bool drawn;
  };
  for (const Case c :
       {Case{false, 0, 9999, true}, Case{true, 0, 10, false}, Case{true, 1, 2500, true}, Case{true, 1, 2501, false},
        Case{true, 2, 2600, false}, Case{true, 3, 1e6f, true}, Case{true, 7, 1e6f, true}}) {
    EXPECT_EQ(Walker::shadow_test(c.pass, c.setting, c.distance), c.drawn) << c.setting << " " << c.distance;
  }
}

TEST_F(WalkerTest, InitPlacesTheWalkerOnItsPieceAndTearDownUnlistsIt) {
  add(kStraight, 1000, 1000);
  const RoadPiece& piece = *net().get_piece(1);
  PathNode* node = graph().get_node(i32(piece.lane_nodes[0]));
  ASSERT_NE(node, nullptr);
  const u32 v = visitor_array.add(number);
  visitor(v).f.look.model_class = 2;
  visitor(v).f.look.model = 3;
  const u32 n = walker_array.add(number);
  Walker& w = *walker_array[i32(n)];
  ASSERT_TRUE(w.init(Walker::kSingle, v, node));
  EXPECT_EQ(w.f.city, number);
  EXPECT_EQ(w.f.nodes[1], node->number);
  EXPECT_FLOAT_EQ(w.x, node->pos.x);
  EXPECT_EQ(w.f.road_piece, 1u);
  EXPECT_EQ(piece.walkers, std::vector<u32>{n});
  EXPECT_GE(w.f.speed, 30.0f);
  EXPECT_LE(w.f.speed, 50.0f);
  EXPECT_GE(w.f.side_offset, -50);
  EXPECT_LE(w.f.side_offset, 50);
  EXPECT_EQ(w.f.look, visitor(v).f.look);
  EXPECT_EQ(w.f.anim_state, 1);
  const ModelClassInfo* cls = model_res.get_model_class(2);
  EXPECT_EQ(w.f.anim_set, cls ? u32(cls->anim_set) : 0u);
  // Facing along the node's first link.
  const PathLink& link = *node->link_list[0];
  const double want = std::atan2(link.b->pos.y - link.a->pos.y, link.b->pos.x - link.a->pos.x) + M_PI / 2;
  EXPECT_NEAR(w.angle_x, want, 1e-5);
  walker_array.del(n);
  EXPECT_TRUE(piece.walkers.empty());
}

TEST_F(WalkerTest, InitWithoutALinkKeepsTheHeadingAndRefusesAMissingNode) {
  const u32 v = visitor_array.add(number);
  Walker& w = *walker_array[i32(walker_array.add(number))];
  EXPECT_FALSE(w.init(Walker::kSingle, v, nullptr));
  const i32 lone = node_at(1200, 1200, 0);
  PathNode* node = graph().get_node(lone);
  ASSERT_NE(node, nullptr);
  w.set_angle_x(0.75f);
  ASSERT_TRUE(w.init(Walker::kSingle, v, node));
  EXPECT_FLOAT_EQ(w.angle_x, 0.75f);
  EXPECT_EQ(w.f.road_piece, 0u);
  // A node outside every scene object of the map.
  const i32 far = node_at(-50000, -50000, 0);
  Walker& other = *walker_array[i32(walker_array.add(number))];
  EXPECT_FALSE(other.init(Walker::kSingle, v, graph().get_node(far)));
}

TEST_F(WalkerTest, TearDownWithoutItsRoadPieceReportsAndGoesOn) {
  const u32 v = visitor_array.add(number);
  Walker& w = *walker_array[i32(walker_array.add(number))];
  w.f.visitor = v;
  w.f.city = number;
  w.f.road_piece = 99;
  w.add_follower(5);
  w.attach_route(new NodeStack());
  kvtest::BoxRecorder boxes;
  w.deinit();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Walker linkout error");
  EXPECT_EQ(w.follower_count(), 0);
  EXPECT_EQ(w.route(), nullptr);
}

TEST_F(WalkerTest, ByteQueueAndTiles) {
  Walker w;
  EXPECT_EQ(w.queue_pop(), 0);
  for (u8 b = 1; b <= 6; ++b) w.queue_push(b);
  EXPECT_EQ(w.f.queue_count, 5);
  EXPECT_EQ(w.queue_peek(), 6);
  EXPECT_EQ(w.queue_pop(), 6);
  EXPECT_EQ(w.queue_pop(), 5);
  EXPECT_EQ(w.f.queue_count, 3);
  w.set_position(511.9f, 256.0f, 0);
  EXPECT_EQ(w.tile_x(), 1);
  EXPECT_EQ(w.tile_y(), 1);
}

TEST_F(WalkerTest, SavedWalkerAndProxyRoundTrip) {
  Walker& w = party_walkers(number, 2);
  w.set_position(10, 20, 30);
  w.proxy.set_position(1, 2, 3);
  w.f.anim_set = 9;
  w.f.nodes[2] = 44;
  w.f.look.model = 12;
  w.formation_slot();
  NodeStack* route = new NodeStack();
  const i32 a = node_at(1100, 1100, 0), b = node_at(1300, 1100, 0);
  route->reset(graph().get_node(a), graph().get_node(b));
  w.attach_route(route);
  ByteWriter out;
  w.write_record(out);
  EXPECT_EQ(out.size(), 32 + 36 + WalkerFields::kSize + 32 + 4 + 12);

  Walker back;
  ByteReader r(out.data(), out.size());
  ASSERT_TRUE(back.read_record(r, &graph()));
  EXPECT_EQ(r.remaining(), 0u);
  ByteWriter again;
  back.write_record(again);
  EXPECT_EQ(again.bytes(), out.bytes());
  EXPECT_EQ(back.follower_count(), 1);
  EXPECT_FLOAT_EQ(back.proxy.x, 1);
  ASSERT_NE(back.route(), nullptr);
  EXPECT_EQ(back.route()->peek(1)->number, u32(b));
  // Without a graph given, the route is read with the graph under the
  // walker in its city; a walker of no city has none.
  ByteReader city_graph(out.data(), out.size());
  Walker found;
  ASSERT_TRUE(found.read_record(city_graph, nullptr));
  EXPECT_EQ(found.route()->peek(1)->number, u32(b));
  std::vector<u8> no_city = out.bytes();
  le::put(no_city.data() + 32 + 36 + 8, u16(0));
  ByteReader no_graph(no_city);
  EXPECT_FALSE(Walker().read_record(no_graph, nullptr));

  ByteWriter proxy_out;
  w.proxy.write(proxy_out);
  EXPECT_EQ(proxy_out.size(), 36u);
  WalkerProxy p;
  ByteReader pr(proxy_out.data(), proxy_out.size());
  ASSERT_TRUE(p.read(pr));
  EXPECT_EQ(p.walker, w.f.record_no);
  EXPECT_FLOAT_EQ(p.z, 3);
}

// A loaded city walks on the road graph its save held, which may hold
// nodes the map's own graph has not (a restaurant's street entry): a route
// is read on that graph.
TEST_F(WalkerTest, ASavedRouteReadsOnTheCitysRoadGraph) {
  PathNodes own;
  own.init();
  while (own.get_node_count() < graph().get_node_count() + 2) own.add_node();
  const i32 a = own.get_node_count() - 1, b = own.get_node_count();
  roads::set_graph(*city, &own);
  {
    Walker w;
    w.f.city = number;
    w.f.kind = Walker::kSingle;
    w.set_position(10, 20, 30);
    NodeStack* route = new NodeStack();
    route->reset(own.get_node(a), own.get_node(b));
    w.attach_route(route);
    ByteWriter out;
    w.write_record(out);
    Walker back;
    ByteReader r(out.data(), out.size());
    EXPECT_TRUE(back.read_record(r, nullptr));
    EXPECT_TRUE(back.route() && back.route()->peek(0) == own.get_node(a) && back.route()->peek(1) == own.get_node(b));
  }
  net().set_graph(nullptr);
}

TEST_F(WalkerTest, SavedWalkerRefusesWhatWouldBeIndexed) {
  Walker& w = party_walkers(number, 0);
  ByteWriter out;
  w.write_record(out);
  const size_t block = 32 + 36;
  struct Case {
    size_t at;
    u8 value;
  };
  // Kind 0 and 4, a slot cache of 5 (bits 3-5 of the flags), a route slot of 2.
  for (const Case c : {Case{171, 0}, Case{171, 4}, Case{10, 6 << 3}, Case{157, 2}}) {
    std::vector<u8> bytes = out.bytes();
    bytes[block + c.at] = c.value;
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_FALSE(Walker().read_record(r, &graph())) << c.at << " " << i32(c.value);
  }
  for (size_t cut : {size_t(10), block + 100, out.size() - 1}) {
    ByteReader r(out.data(), cut);
    EXPECT_FALSE(Walker().read_record(r, &graph())) << cut;
  }
}

}  // namespace
}  // namespace roadtest
