#include "lib/road_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include "core/file.h"
#include "mesh/plane.h"
#include "support/test_support.h"
#include "world/traffic/road_res.h"
#include "world/traffic/road_res_2.h"

namespace {

const char* const kKit =
    "# name code plan\n"
    "ROAD_STRAIGHT 0x4a none\r\n"
    "ROAD_CORNER 0x43 none\n"
    "\n"
    "ROAD_TJUNC 0x47 signalled\n"
    "ROAD_CROSS 0x4f signalled\n";

kvtools::RoadKitPiece piece(const char* name) {
  for (const kvtools::RoadKitPiece& p : kvtools::parse_road_kit(kKit))
    if (p.name == name) return p;
  throw std::runtime_error(name);
}

struct Placed {
  float x, y;
  u32 type;
};

// The model's points placed with its origin at (dx, 0).
std::vector<Placed> placed(const RoadLaneModel& m, float dx) {
  std::vector<Placed> out;
  for (const RoadLanePoint& p : m.points) out.push_back({p.x + dx, p.y, p.type});
  return out;
}

// Points of `a` that coincide with points of `b` (counted by type), and
// the number of pairs closer than 3 units that do not coincide.
void compare(const std::vector<Placed>& a, const std::vector<Placed>& b, int& car, int& walker, int& near) {
  car = walker = near = 0;
  for (const Placed& p : a)
    for (const Placed& q : b) {
      const float d = std::hypot(p.x - q.x, p.y - q.y);
      if (d < 0.01f && p.type == q.type)
        (p.type == ROAD_POINT_CAR ? car : walker)++;
      else if (d < 3)
        ++near;
    }
}

}  // namespace

TEST(RoadKit, SourceLinesAreCheckedByLine) {
  const std::vector<kvtools::RoadKitPiece> pieces = kvtools::parse_road_kit(kKit);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[2].name, "ROAD_TJUNC");
  EXPECT_EQ(pieces[2].code, 0x47);
  EXPECT_TRUE(pieces[2].signalled);
  EXPECT_EQ(pieces[2].line, 5u);
  const std::pair<const char*, const char*> bad[] = {
      {"A 0x4a none\nB 0x24 none\n", "line 2: unknown tile code"},
      {"B 0x43 signalled\n", "line 1: a signal plan needs three"},
      {"\nB 0x4f always\n", "line 2: the signal plan"},
      {"B 0x4f\n", "line 1: a road model is"},
  };
  for (const auto& [text, message] : bad) {
    try {
      kvtools::parse_road_kit(text);
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST(RoadKit, CrossingReadsBackThroughTheGamesReader) {
  const std::string dir = kvtest::fresh_dir("road_kit");
  kvtest::write_file(dir + "/ROADLANE.RES", kvtools::make_road_lane_res(kvtools::parse_road_kit(kKit)));
  RoadRes2 res;
  res.init((dir + "/ROADLANE.RES").c_str());
  ASSERT_EQ(res.count(), 4);
  EXPECT_STREQ(res.get_model_lanes(1)->entry_name, "ROAD_CORNER");  // sorted by name
  const RoadLaneModel& cross = *res.get_model_by_name("ROAD_CROSS");
  // A phase for the cars of each side, and the always-on set.
  ASSERT_EQ(cross.lane_set_count, 5);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(cross.sets[k].phase, k + 1);
  EXPECT_EQ(cross.sets[4].phase, 99u);
  EXPECT_EQ(res.get_model_by_name("ROAD_TJUNC")->lane_set_count, 4);
  // Four car lights and two per crossing, each listed once in a set.
  ASSERT_EQ(cross.light_count, 4 + 4 * 2);
  std::multiset<u32> listed;
  for (const RoadLaneSet& set : cross.sets) listed.insert(set.lights.begin(), set.lights.end());
  for (i32 n = 1; n <= cross.light_count; ++n) EXPECT_EQ(listed.count(u32(n)), 1u) << n;
  EXPECT_TRUE(cross.sets[4].lights.empty());
  for (const RoadLaneSet& set : cross.sets)
    for (i32 i = 0; i < set.lane_count; ++i) {
      const RoadLanePoint& a = cross.points[set.from_points[size_t(i)] - 1];
      EXPECT_EQ(set.lane_values[size_t(i)], a.type == ROAD_POINT_CAR ? 48.0f : 16.0f);
      EXPECT_EQ(a.type, cross.points[set.to_points[size_t(i)] - 1].type);
    }
  // The always-on set holds walker lanes only; the phases their cars.
  for (i32 i = 0; i < cross.sets[4].lane_count; ++i)
    EXPECT_EQ(cross.points[cross.sets[4].from_points[size_t(i)] - 1].type, u32(ROAD_POINT_WALKER));
  // A piece without signals has one set.
  EXPECT_EQ(res.get_model_by_name("ROAD_STRAIGHT")->lane_set_count, 1);
}

// Cars that have right of way together never cross each other's way: no
// two car lanes of one phase of a signalled piece cross between their ends.
TEST(RoadKit, NoTwoCarLanesOfOnePhaseCross) {
  for (const char* name : {"ROAD_TJUNC", "ROAD_CROSS"}) {
    const RoadLaneModel m = kvtools::make_road_kit_lanes(piece(name));
    int car_lanes = 0;
    for (const RoadLaneSet& set : m.sets) {
      if (set.phase == RoadLaneSet::kAlwaysOn) continue;
      struct Lane {
        Placed a, b;
      };
      std::vector<Lane> lanes;
      for (i32 i = 0; i < set.lane_count; ++i) {
        const RoadLanePoint& a = m.points[set.from_points[size_t(i)] - 1];
        const RoadLanePoint& b = m.points[set.to_points[size_t(i)] - 1];
        if (a.type == ROAD_POINT_CAR) lanes.push_back({{a.x, a.y, a.type}, {b.x, b.y, b.type}});
      }
      car_lanes += int(lanes.size());
      // Which side of the line p-q the point r lies on.
      const auto side = [](const Placed& p, const Placed& q, const Placed& r) {
        const float c = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return c > 0.01f ? 1 : c < -0.01f ? -1 : 0;
      };
      for (size_t i = 0; i < lanes.size(); ++i)
        for (size_t j = i + 1; j < lanes.size(); ++j) {
          const Lane &u = lanes[i], &v = lanes[j];
          const bool cross =
              side(u.a, u.b, v.a) * side(u.a, u.b, v.b) < 0 && side(v.a, v.b, u.a) * side(v.a, v.b, u.b) < 0;
          EXPECT_FALSE(cross) << name << " phase " << set.phase << ": (" << u.a.x << ", " << u.a.y << ")-(" << u.b.x
                              << ", " << u.b.y << ") and (" << v.a.x << ", " << v.a.y << ")-(" << v.b.x << ", " << v.b.y
                              << ")";
        }
    }
    EXPECT_GE(car_lanes, 20) << name;
  }
}

TEST(RoadKit, NeighbouringPiecesShareTheirEdgePoints) {
  const RoadLaneModel straight = kvtools::make_road_kit_lanes(piece("ROAD_STRAIGHT"));
  const RoadLaneModel cross = kvtools::make_road_kit_lanes(piece("ROAD_CROSS"));
  int car, walker, near;
  compare(placed(straight, 0), placed(straight, 1024), car, walker, near);
  EXPECT_EQ(car, 6);
  EXPECT_EQ(walker, 2);
  EXPECT_EQ(near, 0);
  // The crossing to the right of the straight meets its side x = 512.
  compare(placed(straight, 0), placed(cross, 1024), car, walker, near);
  EXPECT_EQ(car, 6);
  EXPECT_EQ(walker, 2);
  EXPECT_EQ(near, 0);
}

TEST(RoadKit, LanePointsTooCloseAreRefused) {
  RoadLaneModel lanes;
  lanes.add_point({0, 0, 0, ROAD_POINT_CAR});
  lanes.add_point({3, 0, 0, ROAD_POINT_CAR});
  lanes.add_point({5, 1, 0, ROAD_POINT_WALKER});
  try {
    kvtools::check_road_kit_points(lanes, {"ODD", 0x4a, false, 9});
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "line 9: ODD: lane points 2 and 3 lie within 3 units of each other");
  }
}

TEST(RoadKit, EveryPieceMakesAModelTheGameReads) {
  for (const kvtools::RoadKitPiece& p : kvtools::parse_road_kit(kKit)) {
    const kvtools::Bytes bytes = kvtools::make_road_kit_model(p);
    FileMem file;
    file.open_mem(bytes.data(), u32(bytes.size()));
    Plane plane(1, 0);
    EXPECT_EQ(plane.load_static(file, 0), 1) << p.name;
  }
}
