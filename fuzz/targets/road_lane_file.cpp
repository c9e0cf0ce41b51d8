// The road lane file (RESOURCE\ROADLANE.RES): an archive of lane texts read
// as the game reads it, then every lane's points and every set's lights
// reached through the numbers the reader let through, as the road build
// reaches them.
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "lib/res_writer.h"
#include "lib/road_kit.h"
#include "world/traffic/road_res_2.h"

namespace {

void road_lane_file_run(const u8* data, size_t size) {
  const std::string name = kvfuzz::write_input("ROADLANE.RES", data, size);
  RoadRes2 res;
  res.init(name.c_str());
  float sum = 0;
  for (i32 n = 1; n <= res.count(); ++n) {
    const RoadLaneModel& m = *res.get_model_lanes(n);
    res.find_model(m.entry_name);
    for (const RoadLaneSet& set : m.sets) {
      for (i32 i = 0; i < set.lane_count; ++i)
        sum += m.points[set.from_points[size_t(i)] - 1].x + m.points[set.to_points[size_t(i)] - 1].y;
      for (i32 i = 0; i < set.light_count; ++i) sum += m.lights[set.lights[size_t(i)] - 1].angle;
    }
    m.text();
  }
  res.sort_index();
  if (res.count() > 0) res.find_model(res.models.back().entry_name);
  res.deinit();
  if (sum == sum) kvfuzz::reached();
}

kvfuzz::Bytes road_lane_file_archive(const std::string& entry, const std::string& text) {
  return kvtools::make_res_lx({{entry, kvtools::Bytes(text.begin(), text.end())}});
}

void road_lane_file_seeds(kvfuzz::Seeds& out) {
  // The demo road kit as the content rule writes it, whole and entry by entry.
  const std::vector<kvtools::RoadKitPiece> kit =
      kvtools::read_road_kit(kvfuzz::source_path("content/RESOURCE/ROADLANE.RES.roadkit"));
  out.push_back({"kit.res", kvtools::make_road_lane_res(kit)});
  for (const kvtools::RoadKitPiece& piece : kit)
    out.push_back({piece.name + ".res", kvtools::make_road_lane_res({piece})});
  const char* const edge_texts[][2] = {
      {"plain",
       "RoadLanePointCount : 2\r\nCAR : ( 0.00, 0.00, 0.00 )\r\nCAR : ( 1.00, 0.00, 0.00 )\r\n"
       "RoadLaneSetCount : 1\r\nRoadLaneCount : 1\r\n( 1, 2 ) : 48.00\r\n"},
      {"named",
       "ModelName : ROADS\\CROSS4.X\r\nRoadLanePointCount : 1\r\nwalker : ( 1.00, 0.00, -2.50 )\r\n"
       "RoadLaneTrafficLightCount : 1\r\nWALKER : ( 0, 0, 0, 90 )\r\nRoadLaneSetCount : 2\r\n"
       "RoadLaneSetAlwaysOn : 1\r\nRoadLaneCount : 0\r\nRoadLaneSetTrafficLightCount : 1\r\n( 1 )\r\n"
       "RoadLaneSetAlwaysOn : 0\r\nRoadLaneCount : 0\r\n"},
      {"bus",
       "RoadLanePointCount : 1\r\nBUS : ( 2.00, 0.00, 0.00 )\r\nRoadLaneTrafficLightCount : 0\r\n"
       "RoadLaneSetCount : 0\r\n"},
  };
  for (const auto& t : edge_texts) out.push_back({std::string(t[0]) + ".res", road_lane_file_archive(t[0], t[1])});
  // Damaged texts: each ends in the reader's fatal report.
  const char* const damaged[][2] = {
      {"negative", "RoadLanePointCount : -1\r\nRoadLaneSetCount : 0\r\n"},
      {"oversized", "RoadLanePointCount : 900000000\r\n"},
      {"short", "RoadLanePointCount : 2\r\nCAR : ( 0.00, 0.00, 0.00 )\r\n"},
      {"self",
       "RoadLanePointCount : 1\r\nCAR : ( 0, 0, 0 )\r\nRoadLaneSetCount : 1\r\nRoadLaneCount : 1\r\n"
       "( 1, 1 ) : 0\r\n"},
      {"light",
       "RoadLanePointCount : 0\r\nRoadLaneSetCount : 1\r\nRoadLaneSetTrafficLightCount : 1\r\n( 3 )\r\n"
       "RoadLaneCount : 0\r\n"},
  };
  for (const auto& t : damaged) out.push_back({std::string(t[0]) + ".res", road_lane_file_archive(t[0], t[1]), true});
}

const int road_lane_file_registered =
    kvfuzz::add_target({"road_lane_file", road_lane_file_run, road_lane_file_seeds, nullptr});

}  // namespace
