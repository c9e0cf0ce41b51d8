#pragma once
// Writer of navigation-mesh files in the layout the mesh reads, from plain
// lists: name records, points, polygons with their extra word, links, the
// height field in any of the three modes and tiles. Counts follow the list
// sizes; tests patch or cut the bytes for damaged files.
#include <optional>
#include <string>
#include <vector>

#include "path/nav_mesh_file.h"
#include "platform/types.h"

namespace kvtools {

struct NavMeshFilePolygon {
  i32 height_source = 0;
  i32 box[6] = {};
  i32 extra = 0;
  std::vector<i32> vertices;  // 1-based point numbers
};

// The height field (origin ignored, steps = cell width and height) or a
// tile (origin in mesh units, steps = sample spacing). Samples row by row.
struct NavMeshFileGrid {
  NavGridRecord header{};
  std::vector<i32> samples;
};

struct NavMeshFile {
  std::vector<std::string> names;  // each in a 128-byte record
  std::vector<NavPointRecord> points;
  std::vector<NavMeshFilePolygon> polygons;
  std::vector<NavLinkRecord> links;
  i32 height_mode = 0;  // 0 none, 1 samples as words, 2 one raw block of u16
  NavMeshFileGrid height;
  std::vector<NavMeshFileGrid> tiles;
  // A mode 2 block stored at another size (that many bytes follow); by
  // default the samples' own size (length 0 from 65536 bytes up).
  std::optional<u16> raw_length;
};

std::vector<u8> write_nav_mesh_file(const NavMeshFile& file);

}  // namespace kvtools
