// Road pieces: nodes shared within 3 units, owners, spawn types of
// crossings, links and their states, junctions, the car lists, and the
// grid search giving the nodes of the newest-first scan.
#include <gtest/gtest.h>

#include <cmath>

#include "app/sys.h"
#include "road_fixture.h"

namespace roadtest {
namespace {

using RoadPieceTest = RoadTest;

TEST_F(RoadPieceTest, NeighboursShareANodeWithinThreeUnits) {
  struct Case {
    float gap;
    bool shared;
  };
  // A gap of 2.9 is within the limit and 3.1 is beyond it. Two straights have four ends, so
  // sharing one node leaves three.
  for (const Case c : {Case{2.9f, true}, Case{3.1f, false}}) {
    SCOPED_TRACE(c.gap);
    net().deinit();
    graph().clear();
    graph().init();
    roads::set_graph(*city, &graph());
    add(kStraight, 1000, 1000);
    add(kStraight, 1000 + 256 + c.gap, 1000);
    RoadPiece& a = *net().get_piece(1);
    RoadPiece& b = *net().get_piece(2);
    EXPECT_EQ(a.lane_nodes[1] == b.lane_nodes[0], c.shared);
    EXPECT_EQ(graph().get_node_count(), c.shared ? 3 : 4);
    const PathNode* n = graph().get_node(i32(b.lane_nodes[0]));
    // Owners fill in the order the pieces were added. A node of its own names piece 2 first and
    // leaves the second slot at 0.
    EXPECT_EQ(n->owner[0], c.shared ? 1 : 2);
    EXPECT_EQ(n->owner[1], c.shared ? 2 : 0);
    EXPECT_EQ(n->spawn_type, u32(ROAD_POINT_CAR));
  }
}

TEST_F(RoadPieceTest, ANodeNamesTwoOwnersAndEachOnce) {
  // Three straights whose ends meet at one point, and a model whose two
  // points fall on one node.
  add(kStraight, 1000, 1000);
  add(kStraight, 1256, 1000);
  // Turned a quarter about 1128, 1128, the third straight has its first end at 1128, 1000, where
  // the other two meet. It uses their node, but both owner slots are taken and stay as they are.
  add(kStraight, 1128, 1128, float(M_PI / 2));
  const PathNode* n = graph().get_node(i32(net().get_piece(1)->lane_nodes[1]));
  EXPECT_EQ(n->owner[0], 1);
  EXPECT_EQ(n->owner[1], 2);
  EXPECT_EQ(net().get_piece(3)->lane_nodes[0], n->number);

  // The points are about 1.4 apart, well within 3, so the second finds the node the first has just
  // made. The piece must then be entered as owner once, not in both slots.
  RoadLaneModel tiny;
  tiny.add_point({0, 0, 0, ROAD_POINT_CAR});
  tiny.add_point({1, 1, 0, ROAD_POINT_CAR});
  tiny.add_lane_set(false);
  tiny.add_lane_link(1, 1, 2, 0);
  road_res_2.models.push_back(std::move(tiny));
  road_res_2.model_count = 4;
  const i32 links = graph().get_link_count();
  add(4, 3000, 3000);
  const RoadPiece& p = *net().get_piece(4);
  EXPECT_EQ(p.lane_nodes[0], p.lane_nodes[1]);
  const PathNode* m = graph().get_node(i32(p.lane_nodes[0]));
  EXPECT_EQ(m->owner[0], 4);
  EXPECT_EQ(m->owner[1], 0);
  // A lane whose ends share a node makes no link.
  EXPECT_EQ(graph().get_link_count(), links);
}

// The crossing has two signalled lane sets and one that is always open. The signalled ones become
// the phases of one intersection, each with its own light and link.
TEST_F(RoadPieceTest, SignalledCrossingMakesItsIntersection) {
  add(kStraight, 1000 - 256, 1000);
  add(kCross, 1000, 1000);
  const RoadPiece& x = *net().get_piece(2);
  // Nodes of a crossing are never spawn nodes, also one a straight made.
  for (u32 n : x.lane_nodes) EXPECT_EQ(graph().get_node(i32(n))->spawn_type, 0u);
  ASSERT_EQ(x.intersection, 1u);
  const RoadIntersect& in = *crossings().get(1);
  ASSERT_EQ(in.get_phase_count(), 2u);
  EXPECT_EQ(in.phases[0].code, 1u);
  EXPECT_EQ(in.phases[1].code, 2u);
  EXPECT_EQ(in.signal_id, 1u);
  ASSERT_EQ(in.links.size(), 2u);
  ASSERT_EQ(x.traffic_light_count(), 2u);
  EXPECT_EQ(in.phases[0].lights, std::vector<u32>{x.traffic_lights[0]});
  EXPECT_EQ(in.phases[1].lights, std::vector<u32>{x.traffic_lights[1]});
  for (const PathLink* l : in.links) {
    // Signalled links start closed, until the intersection opens them.
    EXPECT_EQ(l->pass_state, 0);
    EXPECT_EQ(l->signal_id, 1u);
    EXPECT_EQ(l->signal_phase_count, 2);
  }
  EXPECT_FLOAT_EQ(in.links[0]->width(), 12.0f);
  // Width 0 keeps the graph's default: the smaller end radius.
  EXPECT_FLOAT_EQ(in.links[1]->width(), 0.0f);
  // The last link made belongs to the open lane set: it carries 99, the phase of such sets, can be
  // passed from the start and has no signal.
  const PathLink* open = graph().get_link(graph().get_link_count());
  EXPECT_EQ(open->extra, 99);
  EXPECT_EQ(open->pass_state, 1);
  EXPECT_EQ(open->signal_id, 0u);

  // Lights: at the placement in the world, heading plus the piece's, the
  // placement type as type and kind, listed with the city.
  const TrafficLight& car = *traffic_light_array[i32(x.traffic_lights[0])];
  // The light stands 140 left of the piece's origin at 1000 and 10 above it in y. The piece is not
  // turned, so the placement's heading of 0.5 stays as it is.
  EXPECT_FLOAT_EQ(car.x, 1000 - 140);
  EXPECT_FLOAT_EQ(car.y, 1010);
  EXPECT_FLOAT_EQ(car.angle_x, 0.5f);
  EXPECT_EQ(car.kind, kCarSignal);
  EXPECT_EQ(traffic_light_array[i32(x.traffic_lights[1])]->kind, kWalkerSignal);
  EXPECT_EQ(car.road_object, 2u);
  EXPECT_EQ(city->traffic_lights.size(), 2u);

  // A crossing whose lanes need no signal gets no intersection, and its links are open.
  add(kOpenCross, 3000, 3000);
  EXPECT_EQ(net().get_piece(3)->intersection, 0u);
  EXPECT_EQ(graph().get_link(graph().get_link_count())->pass_state, 1);
}

TEST_F(RoadPieceTest, UnknownModelIsFatal) { EXPECT_FATAL(add(9, 0, 0), "Road init error"); }

TEST_F(RoadPieceTest, PointsCoincideWithinOneHundredth) {
  const RoadLanePoint p{0, 0, 0, ROAD_POINT_CAR};
  RoadPiece a, b;
  // The limit itself counts as the same point: 0.01 passes and 0.011 does not, along x and along
  // y.
  for (const auto& [d, same] : std::vector<std::pair<float, bool>>{{0.01f, true}, {0.011f, false}}) {
    // The 50 units of height make no difference, as only x and y are compared.
    b.set_position(d, 0, 50);
    EXPECT_EQ(road_points_coincide(a, &p, b, &p), same) << d;
    b.set_position(0, d, 0);
    EXPECT_EQ(road_points_coincide(a, &p, b, &p), same) << d;
  }
  EXPECT_FALSE(road_points_coincide(a, nullptr, b, &p));
}

TEST_F(RoadPieceTest, JoinsRecordTheLowerNeighbourOnce) {
  add(kStraight, 1000, 1000);
  add(kStraight, 1256, 1000);
  add(kStraight, 744, 1000);
  add(kStraight, 5000, 5000);
  // The total adds the lower piece's junction count after each pair.
  EXPECT_EQ(net().join_all(), 3);
  const RoadPiece& a = *net().get_piece(1);
  ASSERT_EQ(a.junction_count(), 2u);
  EXPECT_EQ(a.junctions[0].neighbour, 2u);
  EXPECT_EQ(a.junctions[0].neighbour_point, 0u);
  EXPECT_EQ(a.junctions[0].own_point, 1u);
  EXPECT_EQ(a.junctions[1].neighbour, 3u);
  // For each lane point, the number of its junction counted from 1. Point 0 leads to junction 2,
  // which is piece 3, and point 1 to junction 1, which is piece 2.
  EXPECT_EQ(a.point_junction, (std::vector<u32>{2, 1}));
  EXPECT_EQ(a.neighbour_at_point(1), net().get_piece(2));
  EXPECT_EQ(a.neighbour_at_node(graph().get_node(i32(a.lane_nodes[0]))), net().get_piece(3));
  EXPECT_EQ(a.find_lane_point(a.lane_nodes[1]), 1);
  EXPECT_EQ(a.find_lane_point(999), -1);
  // A junction is stored with the lower number of the pair, so piece 2 has none of its own.
  EXPECT_EQ(net().get_piece(2)->junction_count(), 0u);
  EXPECT_EQ(net().join_all_plain(), 3);
  // Joining again with a piece on the same points does not reconsider.
  RoadPiece& mut = *net().get_piece(1);
  // Piece 4 touches nothing, so the result is the number of junctions piece 1 already has.
  EXPECT_EQ(mut.join(*net().get_piece(4)), 2);
}

TEST_F(RoadPieceTest, SecondCoincidingPointOfOneNeighbourIsFatal) {
  // Both points lie on the origin. The straight at 128 has its first end there too, so it meets
  // both of them, and a neighbour may meet a piece at one point only.
  RoadLaneModel twin;
  twin.add_point({0, 0, 0, ROAD_POINT_CAR});
  twin.add_point({0, 0, 0, ROAD_POINT_CAR});
  road_res_2.models.push_back(std::move(twin));
  road_res_2.model_count = 4;
  add(kStraight, 128, 0);
  add(4, 0, 0);
  EXPECT_FATAL(net().join_all(), "Road : more than one point concide");
}

TEST_F(RoadPieceTest, CarAndWalkerListsKeepOneEntryAndGrowBySixteen) {
  RoadPiece p;
  p.add_car(5);
  p.add_car(5);
  p.remove_car(9);
  EXPECT_EQ(p.cars, std::vector<u32>{5});
  // Sixteen more cars, 10 to 25, make 17 with the 5, one over the first block, so the capacity
  // goes to 32.
  for (u32 c = 10; c < 26; ++c) p.add_car(c);
  EXPECT_EQ(p.car_count(), 17u);
  EXPECT_EQ(p.car_capacity, 32u);
  p.remove_car(5);
  // Removing keeps the order, so the next oldest car comes to the front.
  EXPECT_EQ(p.cars.front(), 10u);
  p.add_walker(3);
  p.remove_walker(3);
  EXPECT_EQ(p.walker_count(), 0u);
}

TEST_F(RoadPieceTest, ViewNoticeAndDisplaySwitch) {
  RoadPiece p;
  // Any value other than 0 means in view, and the call hands back the value it was given.
  EXPECT_EQ(p.set_highlight(7), 7);
  EXPECT_TRUE(p.in_view());
  EXPECT_EQ(p.set_highlight(0), 0);
  EXPECT_FALSE(p.in_view());
  p.set_type(kRoadPieceType);
  kind_visible[kRoadPieceType] = 1;
  EXPECT_TRUE(p.is_shown());
  kind_visible[kRoadPieceType] = 0;
  EXPECT_FALSE(p.is_shown());
  // The switch is shared by all pieces of the type, so it is left on for the tests that follow.
  kind_visible[kRoadPieceType] = 1;
}

TEST_F(RoadPieceTest, GridSearchGivesTheNodesOfTheScan) {
  // A jittered grid of crossings and straights, built with the grid and
  // with the literal scan: the same nodes, owners and links.
  auto build = [&](bool use_grid) {
    net().deinit();
    crossings().clear();
    graph().clear();
    graph().init();
    roads::set_graph(*city, &graph());
    // The seed starts again at 7 in each build, so both get the same jitter.
    u32 seed = 7;
    for (i32 i = 0; i < 6; ++i)
      for (i32 j = 0; j < 6; ++j) {
        seed = seed * 1103515245u + 12345u;
        // Three bits of the seed give 0 to 3.5 in steps of 0.5. Neighbours therefore end up on
        // both sides of the 3 unit limit for sharing a node.
        const float jitter = float(seed >> 16 & 7) * 0.5f;
        const u32 model = (i + j) % 3 == 0 ? kCross : kStraight;
        if (use_grid) {
          add(model, 500 + 256.0f * float(i) + jitter, 500 + 256.0f * float(j));
        } else {
          // The steps of adding a piece, written out so that build_lanes can be given null instead
          // of a grid and has to scan the nodes.
          const u32 n = net().add(city->city_no);
          RoadPiece& p = *net().get_piece(i32(n));
          p.set_position(500 + 256.0f * float(i) + jitter, 500 + 256.0f * float(j), 0);
          p.set_model(model);
          p.prepare_junctions();
          p.create_traffic_lights();
          p.build_lanes(nullptr);
        }
      }
    std::vector<std::vector<u32>> out;
    for (u32 n = 1; n <= net().count(); ++n) out.push_back(net().get_piece(i32(n))->lane_nodes);
    for (i32 n = 1; n <= graph().get_node_count(); ++n)
      out.push_back({u32(graph().get_node(n)->owner[0]), u32(graph().get_node(n)->owner[1])});
    out.push_back({u32(graph().get_link_count())});
    return out;
  };
  EXPECT_EQ(build(true), build(false));
  // Works on the network of whichever build ran last, as the order of the two calls above is not
  // fixed. The fast and the plain join must agree on it.
  EXPECT_EQ(net().join_all(), net().join_all_plain());
}

}  // namespace
}  // namespace roadtest
