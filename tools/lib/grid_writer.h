#pragma once
// Writer of a scene node's ground grid: ".gri" (simple) and ".gr2"
// (layered) files of grid-point records stored as run-length coded byte
// planes, with sector names, texture entries and the samples of subdivided
// cells.
#include <array>
#include <string>
#include <vector>

#include "lib/res_writer.h"

namespace kvtools {

struct GridSampleDef {
  unsigned char red = 0, green = 0, blue = 0;
  unsigned height = 0;
};

struct GridPointDef {
  bool present = false;
  unsigned char red = 0, green = 0, blue = 0;
  unsigned char alpha_byte = 0;  // ".gri": 255 minus the blend alpha
  int height = 0;
  int sector_index = 0;
  std::array<int, 4> texture_index{};  // ".gri" keeps the first two
  std::array<unsigned char, 4> layer2_alpha_complement{255, 255, 255, 255};
  std::array<unsigned char, 4> layer3_alpha{};
  std::array<unsigned char, 4> layer4_alpha{};
  int subdivision = 0;
  std::vector<GridSampleDef> samples;  // 9 or 25 for subdivision 1 or 2
};

struct GridFileDef {
  bool layered = true;  // ".gr2"
  int width = 0, height = 0;
  int repeat = 1;
  unsigned head_length = 10;  // ".gr2"
  std::vector<std::string> sector_names;
  std::vector<std::string> textures;
  // (width + 1) x (height + 1) points, column by column; missing ones are
  // all zero.
  std::vector<GridPointDef> points;
};

// Byte k of a point's record (16 bytes ".gri", 32 ".gr2").
std::vector<unsigned char> grid_point_bytes(const GridPointDef& p, bool layered);
Bytes make_grid_file(const GridFileDef& def);
// A point of the grid (column by column), growing the list as needed.
GridPointDef& grid_point(GridFileDef& def, int x, int y);

}  // namespace kvtools
