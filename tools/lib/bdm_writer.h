#pragma once
// Building mesh files (.BDM) of versions 1, 2 and 3 from part records, and
// the readable source they are made from: a "version N" line, then one part
// a line: twelve corner coordinates (corners 0 to 3, x y z each), kind,
// variant, columns, rows, texture, atlas column and, optionally, sixteen
// corner colour bytes (red green blue alpha per corner). '#' starts a comment.
#include <string>
#include <vector>

#include "lib/res_writer.h"
#include "world/city/building_mesh.h"

namespace kvtools {

struct BdmSource {
  int version = 3;
  std::vector<BuildingMeshPart> parts;
};

// The file's bytes, cut after `stop_at` bytes (tests of short files).
Bytes make_bdm(const std::vector<BuildingMeshPart>& parts, int version, size_t stop_at = size_t(-1));

// Throws std::runtime_error naming the line.
BdmSource parse_bdm_source(const std::string& text);

}  // namespace kvtools
