// The cities section of a saved game written and read through the section
// table's row, with the walkers and cars that stand on its road network:
// the city filed before its network, the map built again, the saved graph
// in place of the built one, and the refusals.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/err.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "play/save/save_sections.h"
#include "section_rows.h"
#include "traffic_rows.h"
#include "support/test_support.h"
#include "world/city/city_map.h"
#include "world/traffic/road_lot.h"
#include "world/traffic/walker.h"

namespace {

using savetest::row;

constexpr const char* kArchive = "MAP/HARBOUR/HARBOUR_HARBOUR.res";

class CitySectionTest : public savetest::TrafficRowsTest {
 protected:
  // Rows 14, 15 and 16, one after the other.
  static std::vector<u8> written() {
    ByteWriter w;
    for (int n : {14, 15, 16}) EXPECT_TRUE(row(n).write(w)) << n;
    return w.bytes();
  }
  // The world of the rows gone, as a load finds it.
  static void clear_world() {
    walker_array.deinit();
    visitor_array.deinit();
    car_array.deinit();
    traffic_light_array.deinit();
    road_occupier_array.deinit();
    city_array.deinit();
  }
  bool read(const std::vector<u8>& bytes) {
    ByteReader r(bytes);
    for (int n = 14; n <= 16; ++n)
      if (!row(n).read(r)) return false;
    city = city_array[1];
    return r.remaining() == 0;
  }

  // Node numbers and positions of the city's graph.
  std::vector<std::vector<float>> nodes() const {
    std::vector<std::vector<float>> out;
    for (i32 n = 1; n <= graph().get_node_count(); ++n) {
      const PathNode& node = *graph().get_node(n);
      out.push_back({float(node.number), node.pos.x, node.pos.y, node.pos.z});
    }
    return out;
  }
};

TEST_F(CitySectionTest, CitySectionRoundTripKeepsNodesRoutesAndCars) {
  one_way_row(3);
  add(roadtest::kCross, 6200, 5000);
  // Road plots as the build from the map makes them.
  for (u32 n = 1; n <= net().count(); ++n)
    make_road_lot(number, {piece(n).x, piece(n).y, piece(n).z}, piece(n).angle_x, n);
  // The crossing's links take the pass states of its phase, as its first
  // step in a running game gives them.
  for (i32 n = 1; n <= crossings().size(); ++n)
    if (RoadIntersect* in = crossings().get(n)) in->process_at(7000);
  const u32 first = place(1, 0), second = place(3, 1);
  // A walker walking the lane nodes of the first two pieces.
  const u32 v = visitor_array.create_party(number, 0, 0);
  Walker& walker = *walker_array[i32(walker_array.add(number))];
  walker.f.visitor = v;
  walker.f.kind = Walker::kSingle;
  walker.set_position(piece(1).x, piece(1).y, 0);
  const u32 from = piece(1).lane_nodes[0], to = piece(2).lane_nodes[1];
  auto* route = new NodeStack();
  route->reset(graph().get_node(i32(from)), graph().get_node(i32(to)));
  walker.attach_route(route);
  const u32 walker_no = walker.f.record_no;
  const auto car_nodes = [](u32 n) { return std::vector<u32>(car(n).path_nodes, car(n).path_nodes + 4); };
  const std::vector<u32> first_nodes = car_nodes(first), second_nodes = car_nodes(second);
  const auto graph_before = nodes();
  const std::vector<u32> lights = city->traffic_lights;
  const i32 crossings_before = crossings().size(), lots = road_occupier_array.size();
  ASSERT_FALSE(lights.empty());
  const std::vector<u8> bytes = written();

  clear_world();
  {
    Err::Capture capture;
    ASSERT_TRUE(read(bytes)) << capture.text();
  }
  ASSERT_NE(city, nullptr);
  EXPECT_EQ(city->city_no, 1);
  EXPECT_EQ(net().count(), 4u);
  EXPECT_EQ(net().get_graph(), &graph());  // the map's graph, not a second one
  EXPECT_EQ(nodes(), graph_before);
  EXPECT_EQ(crossings().size(), crossings_before);
  EXPECT_EQ(city->traffic_lights, lights);
  EXPECT_EQ(road_occupier_array.size(), lots);
  EXPECT_EQ(city->built_from_map, 1u);
  EXPECT_EQ(car_nodes(first), first_nodes);
  EXPECT_EQ(car_nodes(second), second_nodes);
  EXPECT_EQ(car(first).piece(), &piece(1));
  EXPECT_EQ(car(second).piece(), &piece(3));
  const Walker& back = *walker_array[i32(walker_no)];
  ASSERT_NE(back.route(), nullptr);
  EXPECT_EQ(back.route()->peek(0), graph().get_node(i32(from)));
  EXPECT_EQ(back.route()->peek(1), graph().get_node(i32(to)));
  EXPECT_EQ(back.city_map, city->get_city_map());
  // Saved again, the cities and cars are the bytes they were read from (a
  // walker's read settles its look and animation again).
  const auto section = [](int n) {
    ByteWriter w;
    EXPECT_TRUE(row(n).write(w));
    return w.bytes();
  };
  const std::vector<u8> cities = section(14), cars = section(16);
  EXPECT_TRUE(std::equal(cities.begin(), cities.end(), bytes.begin()));
  EXPECT_TRUE(std::equal(cars.rbegin(), cars.rend(), bytes.rbegin()));

  // A graph the map build left nodes in gives way to the saved one.
  ByteWriter net_bytes;
  ASSERT_TRUE(roads::write_saved_network(*city, net_bytes));
  walker_array.deinit(), car_array.deinit(), traffic_light_array.deinit(), road_occupier_array.deinit();
  net().deinit();
  roads::set_map_graph(*city, *city->get_city_map());
  const u32 stray = graph().add_node();
  graph().get_node(i32(stray))->pos = {1, 2, 3};
  ByteReader r(net_bytes.bytes());
  ASSERT_TRUE(roads::read_saved_network(*city, r));
  EXPECT_EQ(nodes(), graph_before);
  EXPECT_EQ(city->traffic_lights, lights);
}

TEST_F(CitySectionTest, CitySectionRefusesAndLeavesNoCity) {
  // A city without roads saves: its road system has its number.
  ByteWriter roadless;
  EXPECT_TRUE(row(14).write(roadless));
  one_way_row(2);
  const std::vector<u8> bytes = written();
  const std::vector<u8> archive = kvtest::read_file(kArchive);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    const char* note;
  };
  std::vector<u8> renumbered = bytes, bad_graph = bytes;
  le::put(renumbered.data() + 3, u16(2));  // the city's number, after the count and its flag
  // The raw node count of the graph, after the city and the network's head.
  ByteWriter head;
  city->write_saved(head);
  const size_t graph_at = 3 + head.size() + 6 + 26 + 6 + 6;
  le::put(bad_graph.data() + graph_at, u32(0x7FFFFFFF));
  const std::vector<Case> cases = {
      {"cut", std::vector<u8>(bytes.begin(), bytes.begin() + 200), "city 1"},
      {"another number", renumbered, "saved as city 2"},
      {"a graph beyond the bytes", bad_graph, "road network"},
      {"no map archive", bytes, "map archive"},
  };
  for (const Case& c : cases) {
    clear_world();
    if (std::string(c.what) == "no map archive") std::filesystem::remove(kArchive);
    Err::Capture capture;
    ByteReader r(c.bytes);
    EXPECT_FALSE(row(14).read(r)) << c.what;
    EXPECT_NE(capture.text().find(c.note), std::string::npos) << c.what << ": " << capture.text();
    EXPECT_EQ(city_array.size(), 0) << c.what;
    kvtest::write_file(kArchive, archive);
  }
  clear_world();
  ASSERT_TRUE(read(bytes));
  EXPECT_EQ(net().count(), 2u);
}

}  // namespace
