// The road network: the store, the spawn list, the box query, doors, and
// the stream in both forms with the refusals of a damaged one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/file.h"
#include "core/view_focus.h"
#include "mesh/actor_test_util.h"
#include "lib/map_item_text_writer.h"
#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"
#include "road_fixture.h"
#include "world/city/occupier_array.h"

namespace roadtest {
namespace {

using RoadNetworkTest = RoadTest;

// Room is made sixteen pieces at a time: after sixteen adds the capacity is 16, and the
// seventeenth takes it to 32. A pointer taken before the growth must still be piece 1 after it,
// since other code may hold piece pointers while roads are added. Numbers start at 1, so 0 and 18
// both give null.
TEST_F(RoadNetworkTest, SeventeenthPieceGrowsTheStore) {
  // A grid of four by four, 600 units apart: i = 5 makes piece 6 at 900, 900. A straight is 256
  // long, so no two pieces touch.
  for (i32 i = 0; i < 16; ++i) add(kStraight, 300 + 600.0f * float(i % 4), 300 + 600.0f * float(i / 4));
  const RoadPiece* first = net().get_piece(1);
  EXPECT_EQ(net().piece_capacity, 16u);
  EXPECT_EQ(add(kStraight, 5000, 5000), 17u);
  EXPECT_EQ(net().piece_capacity, 32u);
  EXPECT_EQ(net().get_piece(1), first);
  EXPECT_EQ(first->number, 1u);
  EXPECT_EQ(first->lane_nodes.size(), 2u);
  EXPECT_EQ(net().get_piece(0), nullptr);
  EXPECT_EQ(net().get_piece(18), nullptr);
}

TEST_F(RoadNetworkTest, MorePiecesThanOwnerIdsIsFatalNamingTheCity) {
  // The count is set straight to the limit, so the next add is refused without making that many
  // pieces.
  net().piece_count = RoadPieceArray::kMaxPieces;
  EXPECT_FATAL(net().add(number), "Road network of Harbourton");
  // Put back to what the store really holds, as no pieces stand behind the raised count.
  net().piece_count = 0;
}

TEST_F(RoadNetworkTest, ReleasingTheMapReleasesTheNetwork) {
  add(kCross, 1000, 1000);
  // The release is asked of the city, not of the network: the pieces, the link to the graph and
  // the intersection made by the crossing must go with it.
  city->release_map();
  EXPECT_EQ(net().count(), 0u);
  EXPECT_EQ(net().get_graph(), nullptr);
  EXPECT_EQ(crossings().live_count(), 0);
}

TEST_F(RoadNetworkTest, JoinsPiecesUpTo1024UnitsApart) {
  RoadLaneModel far;
  // Model 4 has one point 512 to the right of its origin, so for a piece at 1000 it lies at 1512.
  far.add_point({512, 0, 0, ROAD_POINT_CAR});
  road_res_2.models.push_back(std::move(far));
  RoadLaneModel back;
  back.add_point({-512, 0, 0, ROAD_POINT_CAR});
  // This second point matters after the move below: from 2024.5 it also lands on 1512.
  back.add_point({-512.5f, 0, 0, ROAD_POINT_CAR});
  road_res_2.models.push_back(std::move(back));
  // The count is kept apart from the vector, so it is raised by hand for the two models pushed
  // here.
  road_res_2.model_count = 5;
  add(4, 1000, 1000);
  EXPECT_EQ(net().join_all(), 0);
  add(5, 2024, 1000);
  EXPECT_EQ(net().join_all(), 1);
  // The points still meet, since 2024.5 - 512.5 = 1512, but the origins are now 1024.5 apart, so
  // the distance limit alone refuses the pair. The result 0 also shows that join_all does not
  // carry over the junction found by the call before.
  net().get_piece(2)->set_position(2024.5f, 1000, 0);
  EXPECT_EQ(net().join_all(), 0);
}

TEST_F(RoadNetworkTest, SpawnListSkipsCrossingsAndPiecesInView) {
  add(kStraight, 1000, 1000);
  add(kCross, 2000, 1000);
  add(kStraight, 1100, 1000);
  net().prepare_spawn_list_at(D3DVECTOR{1000, 1000, 0});
  // Pieces 1 and 3 are listed; the crossing between them in number is left out.
  ASSERT_EQ(net().spawn_count, 2u);
  // The piece stands exactly at the viewpoint. Its distance is 0, which has no inverse, and it
  // gets weight 0.
  EXPECT_EQ(net().spawn_weights[0], 0.0f);
  // The weight is one over the squared distance: 100 units away gives 1 / 10000.
  EXPECT_FLOAT_EQ(net().spawn_weights[1], 1.0f / 10000.0f);
  EXPECT_FLOAT_EQ(net().spawn_weight_sum, 1.0f / 10000.0f);
  net().get_piece(1)->set_in_view(true);
  net().get_piece(3)->set_in_view(true);
  net().prepare_spawn_list_at(D3DVECTOR{0, 0, 0});
  EXPECT_EQ(net().spawn_count, 0u);
  // Pieces in view leave the spawn list but are counted here instead.
  EXPECT_EQ(net().in_view_count, 2u);
}

// The frame's list is kept while nothing it is made from changes: after
// each change, what a frame holds against a list made afresh.
TEST_F(RoadNetworkTest, TheKeptSpawnListFollowsEveryChangeItIsMadeFrom) {
  add(kStraight, 1000, 1000);
  add(kCross, 2000, 1000);
  add(kStraight, 1100, 1000);
  add(kStraight, 3000, 1000);
  // Holds what the network shows of its spawn list, so one comparison covers it. Pieces are
  // compared by pointer and weights exactly, so the kept list must match a new one in order and to
  // the last bit.
  struct List {
    u32 in_view = 0, count = 0;
    std::vector<RoadPiece*> pieces;
    std::vector<float> weights;
    float sum = 0;
    bool operator==(const List&) const = default;
  };
  // The in-view count is passed in because frame() reads it at an earlier moment than the rest.
  // The vectors are copied, as the next call on the network may overwrite them.
  const auto held = [&](u32 in_view) {
    return List{in_view, net().spawn_count, net().spawn_pieces, net().spawn_weights, net().spawn_weight_sum};
  };
  // The two steps of a frame. The in-view count is read between them, so it has to be right after
  // prepare_spawn_list alone, while the list itself is looked at only after ensure_spawn_list.
  const auto frame = [&] {
    net().prepare_spawn_list();
    const u32 in_view = net().in_view_count;
    net().ensure_spawn_list();
    return held(in_view);
  };
  // Makes the list from the same camera position through the call that takes a point.
  const auto afresh = [&] {
    const Camera3D& c = view_focus().camera;
    net().prepare_spawn_list_at(D3DVECTOR{c.x, c.y, c.z});
    return held(net().in_view_count);
  };
  const auto camera_at = [](float x) {
    ViewFocus f = view_focus();
    f.camera.x = x, f.camera.y = 1000, f.camera.z = 0;
    set_view_focus(f);
  };
  camera_at(1000);
  // The changes add up, each acting on what the one before left, so their order matters. The
  // repeated notice needs the piece already shown, and hiding it undoes both. Moving the camera to
  // 3000 puts it on piece 4, whose weight then falls under the zero-distance case until the piece
  // is moved to 1500.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"nothing", [] {}},
      {"the camera moved", [&] { camera_at(3000); }},
      {"a piece shown", [&] { net().get_piece(1)->set_highlight(1); }},
      {"the same notice again", [&] { net().get_piece(1)->set_highlight(1); }},
      {"a piece hidden", [&] { net().get_piece(1)->set_highlight(0); }},
      {"a straight's model made a crossing's", [&] { net().get_piece(3)->set_model(kCross); }},
      {"a piece moved", [&] { net().get_piece(4)->set_position(1500, 1000, 0); }},
      {"a piece added", [&] { add(kStraight, 1200, 1000); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    // The kept list must be taken before afresh() runs, because both work on the same network.
    const List kept = frame();
    EXPECT_EQ(kept, afresh()) << what;
  }
}

// Twelve straights 10 units apart, from 1000 to 1110, and a box with no depth in y: 1000 to 1000.
// Pieces lying exactly on that plane still count as inside. With room for nine the query stops at
// pieces 1 to 9.
TEST_F(RoadNetworkTest, BoxQueryTakesTheLowestNumbersBoundsIncluded) {
  for (i32 i = 0; i < 12; ++i) add(kStraight, 1000 + 10.0f * float(i), 1000);
  const float box[6] = {1000, 1000, -1, 1110, 1000, 1};
  RoadPiece* out[12] = {};
  EXPECT_EQ(net().query_box(box, 9, out), 9);
  EXPECT_EQ(out[8]->number, 9u);
  EXPECT_EQ(net().query_box(box, 12, out), 12);
  // Without an array to fill the query finds nothing; it does not fall back to counting.
  EXPECT_EQ(net().query_box(box, 12, nullptr), 0);
}

// A door beside a long piece is near the piece's lanes, not its origin: a
// box off the origin that meets the lanes finds the piece.
TEST_F(RoadNetworkTest, BoxQueryMeetsAPieceByItsLanes) {
  add(kStraight, 3000, 1000);
  RoadPiece* piece = net().get_piece(1);
  ASSERT_NE(piece, nullptr);
  const RoadLaneModel* model = piece->lane_model();
  ASSERT_NE(model, nullptr);
  // The largest world x among the lane points. A straight has its ends 128 from the origin, so
  // here it is 3128.
  float far_x = piece->x;
  for (i32 j = 0; j < model->point_count; ++j) far_x = std::max(far_x, piece->world_point(model->points[size_t(j)]).x);
  // The box below starts 1 past the origin and has to reach a lane before far_x; a shorter piece
  // would make the check empty.
  ASSERT_GT(far_x, piece->x + 2);
  RoadPiece* out[2] = {};
  // From 3001 onwards the origin at 3000 is outside, so a query by origins would miss the piece.
  const float lanes[6] = {piece->x + 1, 900, -1000, far_x + 50, 1100, 1000};
  EXPECT_EQ(net().query_box(lanes, 2, out), 1);
  // Starting 1 past the last lane point, at 3129, the box meets neither the origin nor the lanes.
  const float beyond[6] = {far_x + 1, 900, -1000, far_x + 50, 1100, 1000};
  EXPECT_EQ(net().query_box(beyond, 2, out), 0);
}

// The actor's bounding sphere decides, not the piece's own position: the radius is 50, so a point
// 10 away hits and one 100 away misses. Both pieces stand on the same spot, and the one given the
// actor must be found.
TEST_F(RoadNetworkTest, PieceAtTheActorsSphere) {
  ActorDef def;
  actortest::define(def, BoundSphere{{0, 0, 0}, 50});
  Actor a;
  a.def = &def;
  a.init();
  a.set_position_xyz(1000, 1000, 0);
  // Stands in for the city's actor look-up: id 7 gives the local actor, any other id null.
  views.on_city_actor = [&](u32 id) { return id == 7 ? &a : nullptr; };
  add(kStraight, 1000, 1000);
  add(kStraight, 1000, 1000);
  EXPECT_EQ(net().piece_at(1010, 1000, 0), nullptr);  // no actor yet
  net().get_piece(2)->actor = 7;
  EXPECT_EQ(net().piece_at(1010, 1000, 0), net().get_piece(2));
  EXPECT_EQ(net().piece_at(1100, 1000, 0), nullptr);
}

TEST_F(RoadNetworkTest, DoorRecords) {
  // A firm has one record. The second call for firm 3 replaces its nodes, so node_b reads 12 and
  // the number of doors stays 1.
  net().set_firm_nodes(3, 10, 10);
  net().set_firm_nodes(3, 11, 12);
  ASSERT_NE(net().find_firm_nodes(3), nullptr);
  EXPECT_EQ(net().find_firm_nodes(3)->node_b, 12u);
  EXPECT_EQ(net().doors.size(), 1u);
  for (u32 f = 4; f < 8; ++f) net().set_firm_nodes(f, f, f);
  // Firms 3 to 7 make five records, held in room for eight.
  EXPECT_EQ(net().door_capacity, 8u);
  net().remove_door(3);
  EXPECT_EQ(net().find_firm_nodes(3), nullptr);
  EXPECT_EQ(net().find_firm_nodes(99), nullptr);
}

// A small network with a crossing, joined, with cars and a phase change.
void build_sample(RoadTest& t, RoadPieceArray& net, RoadIntersectArray& crossings) {
  (void)t;
  // Expects piece 1 and a signalled crossing to exist already. The car and walker numbers are
  // plain list entries, to be recognised after the stream is read back.
  net.get_piece(1)->add_car(4);
  net.get_piece(1)->add_walker(8);
  net.join_all();
  // Takes the intersection out of its starting state: at time 8000 it turns to its second phase
  // and is stopping, which the round trip must keep.
  crossings.get(1)->process_at(8000);
}

// The parameter is the prefixed flag, and each test hands the same value to the writer and the
// reader.
class RoadStreamTest : public RoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RoadStreamTest, WrittenNetworkReadsBackWithItsIntersections) {
  const bool prefixed = GetParam();
  add(kStraight, 1000 - 256, 1000);
  // The three angles differ and are exact in binary, so swapping two axes in the stream would
  // show.
  add(kCross, 1000, 1000, 0.25f);
  net().get_piece(2)->set_angle_y(0.125f);
  net().get_piece(2)->set_angle_z(0.0625f);
  build_sample(*this, net(), crossings());
  ByteWriter w;
  ASSERT_TRUE(net().write(w, prefixed));

  // A fresh network on a fresh graph of the same city.
  std::vector<u32> lanes_before = net().get_piece(2)->lane_nodes;
  // What is compared later is copied now, since deinit() takes the pieces away.
  const u32 joined = net().get_piece(1)->junction_count();
  const i32 nodes = graph().get_node_count(), links = graph().get_link_count();
  const size_t lights = traffic_light_array.live_count();
  // Nodes, links and road plots are emptied along with the pieces, so the counts checked after the
  // read come from the stream alone. The cleared graph then has to be set on the city again before
  // reading.
  net().deinit();
  graph().clear();
  graph().init();
  roads::set_graph(*city, &graph());
  road_occupier_array.deinit();
  ByteReader r(w.data(), w.size());
  ASSERT_EQ(net().read(r, prefixed), 1);
  // The reader must use up every byte; anything left would put whatever follows the network in a
  // longer stream out of step.
  EXPECT_EQ(r.pos(), w.size());
  EXPECT_EQ(graph().get_node_count(), nodes);
  EXPECT_EQ(graph().get_link_count(), links);
  ASSERT_EQ(net().count(), 2u);
  const RoadPiece& x = *net().get_piece(2);
  EXPECT_FLOAT_EQ(x.angle_x, 0.25f);
  EXPECT_FLOAT_EQ(x.angle_y, 0.125f);
  EXPECT_FLOAT_EQ(x.angle_z, 0.0625f);
  // Lane nodes are compared by number, so the read has to give the graph's nodes the same numbers
  // as before.
  EXPECT_EQ(x.lane_nodes, lanes_before);
  EXPECT_EQ(x.model, kCross);
  EXPECT_EQ(x.city, number);
  EXPECT_EQ(net().get_piece(1)->cars, std::vector<u32>{4});
  EXPECT_EQ(net().get_piece(1)->walkers, std::vector<u32>{8});
  EXPECT_EQ(net().get_piece(1)->junction_count(), joined);
  EXPECT_NE(x.map_object, nullptr);
  // The old crossing's two lights were not released above, so the two that are read come on top of
  // them.
  EXPECT_EQ(traffic_light_array.live_count(), lights + 2);
  // One road plot per piece.
  EXPECT_EQ(road_occupier_array.size(), 2);
  ASSERT_EQ(x.intersection, 1u);
  const RoadIntersect& in = *crossings().get(1);
  // Phases are indexed from 0 here, so 1 is the second one, whose code is 2.
  EXPECT_EQ(in.current_phase, 1u);
  EXPECT_EQ(in.state, RoadIntersect::kStopping);
  EXPECT_EQ(in.changed_at, 8000u);
  ASSERT_EQ(in.get_phase_count(), 2u);
  EXPECT_EQ(in.phases[1].code, 2u);
  // A phase must name the light the piece holds now, whatever number that light had when the
  // stream was written.
  EXPECT_EQ(in.phases[0].lights, std::vector<u32>{x.traffic_lights[0]});
  EXPECT_TRUE(net().doors.empty());
  EXPECT_EQ(net().spawn_count, 0u);
}

TEST_P(RoadStreamTest, DamagedStreamsLeaveNothingBehind) {
  const bool prefixed = GetParam();
  add(kStraight, 1000 - 256, 1000);
  add(kCross, 1000, 1000);
  build_sample(*this, net(), crossings());
  ByteWriter w;
  ASSERT_TRUE(net().write(w, prefixed));
  const std::vector<u8> good(w.data(), w.data() + w.size());

  // Empties each store that reading can fill, reads the bytes, and gives true only if the read
  // returns 0 and the stores are still empty. Without the emptying, leftovers of the previous case
  // would be taken for something the refused read left behind.
  auto refused = [&](const std::vector<u8>& bytes) {
    net().deinit();
    graph().clear();
    graph().init();
    roads::set_graph(*city, &graph());
    crossings().clear();
    traffic_light_array.deinit();
    city->traffic_lights.clear();
    road_occupier_array.deinit();
    ByteReader r(bytes.data(), bytes.size());
    const int ok = net().read(r, prefixed);
    const bool clean = net().count() == 0 && graph().get_node_count() == 0 && crossings().live_count() == 0 &&
                       traffic_light_array.live_count() == 0 && road_occupier_array.size() == 0;
    return ok == 0 && clean;
  };
  // Cuts at 0, 7, 14 bytes and so on. The cut stays below the full size, so the whole stream is
  // not among them, while the empty one is.
  for (size_t cut = 0; cut < good.size(); cut += 7)
    EXPECT_TRUE(refused(std::vector<u8>(good.begin(), good.begin() + long(cut)))) << cut;

  // Fields found by writing damaged networks.
  struct Case {
    // The damage is a function because the network is built anew for every case; it has to act on
    // that network, not on the one standing when the table is made.
    const char* what;
    std::function<void()> damage;
  };
  // Each case puts one field out of range. The sample has two pieces, so neighbour 3 names none;
  // one crossing, so intersection 4 does not exist; and two phases, 0 and 1, so phase 2 is past
  // the end. The position 1e30 is a valid float, but far too large for a place in the city.
  const std::vector<Case> cases = {
      {"unknown model", [&] { net().get_piece(2)->model = 9; }},
      {"junction point", [&] { net().get_piece(1)->junctions[0].neighbour_point = 9; }},
      {"junction neighbour", [&] { net().get_piece(1)->junctions[0].neighbour = 3; }},
      {"junction entry", [&] { net().get_piece(1)->point_junction[0] = 5; }},
      {"lane node", [&] { net().get_piece(1)->lane_nodes[0] = 999; }},
      {"intersection", [&] { net().get_piece(2)->intersection = 4; }},
      {"phase", [&] { crossings().get(1)->current_phase = 2; }},
      {"state", [&] { crossings().get(1)->state = 3; }},
      {"position", [&] { net().get_piece(2)->x = 1e30f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net().deinit();
    crossings().clear();
    traffic_light_array.deinit();
    graph().clear();
    graph().init();
    roads::set_graph(*city, &graph());
    add(kStraight, 1000 - 256, 1000);
    add(kCross, 1000, 1000);
    build_sample(*this, net(), crossings());
    // The damage comes after joining and after the phase change, which would otherwise work on the
    // bad fields or overwrite them.
    c.damage();
    ByteWriter bad;
    net().write(bad, prefixed);
    if (bad.size() == 0) continue;  // the writer needs a live city
    EXPECT_TRUE(refused(std::vector<u8>(bad.data(), bad.data() + bad.size())));
  }
  // The unharmed stream passes through the same helper and is accepted, so the refusals above are
  // due to the damage and not to the way the helper prepares the stores.
  EXPECT_TRUE(refused(good) == false);
}

INSTANTIATE_TEST_SUITE_P(Forms, RoadStreamTest, ::testing::Values(false, true));

TEST_F(RoadNetworkTest, RenumberedCityIsBoundByName) {
  add(kStraight, 1000, 1000);
  ByteWriter w;
  ASSERT_TRUE(net().write(w, false));
  std::vector<u8> bytes(w.data(), w.data() + w.size());
  // Another city now holds the stored number: the name finds Harbourton.
  citytest::write_blank_scene_map("MILLBRK", 8, 8);
  // The second city makes the stored number valid but wrong, so a reader that trusts the number
  // alone would bind the roads to it.
  const i32 other = city_array.add(8, 8, 2);
  // The unprefixed stream begins with the city number in four bytes, and the name follows at
  // offset 4.
  le::put(bytes.data(), u32(other));
  net().deinit();
  graph().clear();
  graph().init();
  roads::set_graph(*city, &graph());
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_EQ(net().read(r, false), 1);
  EXPECT_EQ(net().city, number);
  // A name no city has is refused.
  std::memcpy(bytes.data() + 4, "Nowhere", 8);
  RoadPieceArray again;
  ByteReader r2(bytes.data(), bytes.size());
  EXPECT_EQ(again.read(r2, false), 0);
}

kvtools::ResRecord road_text_record(const std::string& name, const std::string& text) {
  return {name, kvtools::Bytes(text.begin(), text.end())};
}

TEST_F(RoadNetworkTest, CityBuildsItsRoadsFromTheMapThenFromTheCache) {
  // A road item type naming the straight model, two straights on the map.
  std::strcpy(road_res_2.models[0].entry_name, "ROADA01");
  kvtools::MapItemText road;
  road.kind_name = "Road";
  road.type_name = "ROADA01";
  road.model_path = "BOX.SMO";
  kvtest::write_file("ITEM/OBJECT/CITY_pro.res",
                     kvtools::make_res_lx({road_text_record("ROADA01", kvtools::make_map_item_text(road))}));
  map_item_res.init();
  kvtools::SceneScriptDef script;
  script.grid_width = 64;
  script.grid_height = 64;
  script.sectors = {{"Default scene sector", 0, 8192, 0, 8192, 0, 0}};
  // The two straights are 256 apart, one length, so the end of the first meets the start of the
  // second.
  for (const double x : {1000.0, 1256.0}) {
    kvtools::SceneObjectDef o;
    o.prefix = "ROADA";
    o.part = "01";
    o.x = x;
    o.y = 1000;
    script.objects.push_back(o);
  }
  kvtest::write_file("MAP/HARBOUR/HARBOUR_West.res",
                     kvtools::make_res_lx({road_text_record("WEST.STG", kvtools::make_scene_script(script))}));
  const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // The map file is dated an hour back, which makes the cache written by the build plainly the
  // newer of the two.
  std::filesystem::last_write_time("MAP/HARBOUR/HARBOUR_West.res", past);
  // A cache left by an earlier run would be read in place of the map, and the first build is meant
  // to use the map.
  std::filesystem::remove("MAP/HARBOUR/West.ctr");
  // Every load flag but the terrain.
  const i32 flags = -1 & ~CityMapNode::kLoadTerrain;

  City& built = city_on_written_map();
  built.build_from_map(u32(flags));
  ASSERT_EQ(roads::piece_count(built), 2);
  const RoadPiece& second = *roads::piece(built, 2);
  EXPECT_EQ(second.lane_nodes[0], roads::piece(built, 1)->lane_nodes[1]);
  // At the scale the script gives every object (a piece of scale 0 is drawn
  // at no size).
  EXPECT_EQ(roads::piece(built, 1)->extra, 1.0f);
  EXPECT_EQ(roads::piece(built, 1)->junction_count(), 1u);
  ASSERT_TRUE(std::filesystem::exists("MAP/HARBOUR/West.ctr"));
  // This graph is compared with the cached city's further down, so the first city has to stay
  // loaded until then.
  const PathNodes& g1 = *built.get_city_map()->get_node(1)->path_nodes;
  // The walkers' spawn lookup is built with the roads, not at the first
  // departure; so it is from the cache below.
  EXPECT_NE(g1.tree_root(), nullptr);
  const i32 plots = road_occupier_array.size();
  EXPECT_EQ(plots, 2);
  MapItem* item = built.get_city_map()->get_node(1)->first_item();
  ASSERT_NE(item, nullptr);
  // A number other than 0 means the item was made into a road piece. The cached city shows 0 for
  // its items, which tells the two ways of building apart.
  EXPECT_NE(item->object_number, 0u);

  City& cached = city_on_written_map();
  cached.build_from_map(u32(flags));
  ASSERT_EQ(roads::piece_count(cached), 2);
  EXPECT_EQ(roads::piece(cached, 2)->extra, 1.0f);
  const PathNodes& g2 = *cached.get_city_map()->get_node(1)->path_nodes;
  EXPECT_NE(g2.tree_root(), nullptr);
  ASSERT_EQ(g2.get_node_count(), g1.get_node_count());
  for (i32 n = 1; n <= g1.get_node_count(); ++n) EXPECT_EQ(g2.get_node(n)->pos.x, g1.get_node(n)->pos.x);
  EXPECT_EQ(g2.get_link_count(), g1.get_link_count());
  // No piece came from the map items.
  for (MapItem* i = cached.get_city_map()->get_node(1)->first_item(); i; i = CityMapNode::next_in_node(*i))
    EXPECT_EQ(i->object_number, 0u);
  // The first city still holds its two plots, and the cached one adds two more.
  EXPECT_EQ(road_occupier_array.size(), plots + 2);

  // A damaged cache: the city builds from its map and writes it again.
  const std::vector<unsigned char> cache = kvtest::read_file("MAP/HARBOUR/West.ctr");
  // Just the first 40 bytes are kept, too few for the two pieces.
  kvtest::write_file("MAP/HARBOUR/West.ctr", std::vector<unsigned char>(cache.begin(), cache.begin() + 40));
  City& rebuilt = city_on_written_map();
  rebuilt.build_from_map(u32(flags));
  EXPECT_EQ(roads::piece_count(rebuilt), 2);
  // The full size is back, so the build replaced the damaged file as well as ignoring it.
  EXPECT_EQ(kvtest::read_file("MAP/HARBOUR/West.ctr").size(), cache.size());
  map_item_res.deinit();
  map_item_array.deinit();
}

TEST_F(RoadNetworkTest, CacheFileIsReplacedOnlyWhenWritten) {
  add(kStraight, 1000, 1000);
  ASSERT_EQ(net().write_file("MAP/HARBOUR/test.ctr"), 1);
  FileMem file;
  ASSERT_EQ(file.open("MAP/HARBOUR/test.ctr", 0, 0), 1);
  RoadPieceArray other;
  // The read makes its own graph when none is set, and deletes it.
  ASSERT_EQ(other.read(file), 1);
  EXPECT_NE(other.get_graph(), &graph());
  // One straight has two ends and so two nodes.
  EXPECT_EQ(other.get_graph()->get_node_count(), 2);
  other.deinit();
  EXPECT_EQ(other.get_graph(), nullptr);
  // The path treats an existing file as a folder, so it cannot be created, and the write has to
  // report 0.
  EXPECT_EQ(net().write_file("MAP/HARBOUR/test.ctr/inner.ctr"), 0);
}

}  // namespace
}  // namespace roadtest
