#pragma once
// The demo road kit: road models whose lane layouts are generated from the
// hard-coded lane sets of their tile code (road_res), so that the edge
// points of neighbouring pieces always coincide. A source lists one model a
// line (see content/README.md, "Road kit"): name, tile code, signal plan.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/res_writer.h"
#include "platform/types.h"

class RoadLaneModel;

namespace kvtools {

struct RoadKitPiece {
  std::string name;
  i32 code = 0;
  bool signalled = false;
  size_t line = 0;  // of the source, for the reports
};

// Throws std::runtime_error naming the line: a line that is not three
// words, an unknown tile code, a signal plan on a tile with fewer than three
// connected sides.
std::vector<RoadKitPiece> parse_road_kit(const std::string& text);
std::vector<RoadKitPiece> read_road_kit(const std::filesystem::path& source);

// Refuses, naming the piece's line, two distinct lane points within 3
// units of each other (the road build would merge them).
void check_road_kit_points(const RoadLaneModel& lanes, const RoadKitPiece& piece);

// The piece's lane layout, centred on the model's origin. Throws naming the
// line when two distinct lane points lie within 3 units of each other.
RoadLaneModel make_road_kit_lanes(const RoadKitPiece& piece);

// RESOURCE\ROADLANE.RES: one lane text per piece, records sorted by name.
Bytes make_road_lane_res(const std::vector<RoadKitPiece>& pieces);

// The piece's static model: a flat tile of the piece's size centred on the
// origin, its lanes marked in the texture it carries.
Bytes make_road_kit_model(const RoadKitPiece& piece);

}  // namespace kvtools
