#pragma once
// The ground grid of a city scene node: grid-point records read from a
// ".gri" or ".gr2" entry, the height and alpha fields they are plotted into,
// and the program's shared list of the cells that take part in the terrain.
#include <vector>

#include "platform/types.h"

class SceneSector;

// The five bytes of a subdivided cell's sample: colour and height.
struct GridSample {
  u8 red = 0, green = 0, blue = 0;
  u16 height = 0;
};

struct GridPointGri {
  static constexpr u32 kPlanes = 16;
  u8 present = 0;
  u8 red = 0, green = 0, blue = 0;
  u8 alpha_complement = 0;
  i16 height = 0;
  i16 sector_index = 0;
  i16 texture_index[2] = {};
  u8 subdivision = 0;
  char texture_name[2][32] = {};
  std::vector<GridSample> samples;
};

struct GridPointGr2 {
  static constexpr u32 kPlanes = 32;
  u8 present = 0;
  u8 red = 0, green = 0, blue = 0;
  u8 alpha_byte = 0;  // plotted into the alpha field
  i16 height = 0;
  i16 sector_index = 0;
  i16 texture_index[4] = {};
  // Corners (x, y), (x, y + 1), (x + 1, y), (x + 1, y + 1).
  u8 layer2_alpha_complement[4] = {};
  u8 layer3_alpha[4] = {};
  u8 layer4_alpha[4] = {};
  u8 subdivision = 0;
  std::vector<GridSample> samples;

  // Drops layers whose weights are zero at every corner.
  void normalise_layers();
};

// Column x at index x, each with h + 1 records.
template <class Point>
using GridColumns = std::vector<std::vector<Point>>;

struct GridCell {
  float box[6] = {};
  i16 x = 0, y = 0;
  SceneSector* sector = nullptr;
  i16 unused = 0;
};

// The shared cell list, 1-based: a block of n zeroed records appended; the
// number of its first.
i32 grid_cells_add(i32 n);
GridCell* grid_cell(i32 i);
i32 grid_cell_count();
void grid_cells_clear();

// Orders cells by the address of their sector: -1, 0 or 1.
int compare_cells_by_sector(const GridCell* a, const GridCell* b);

// A corner of a layered cell keeps up to `n` vertex indices (0xFFFFFFFF:
// empty), the corner's grid vertex first. The first listed vertex whose
// alpha lies within 4 of `wanted`, or -1; over 36-byte (format 1) or
// 68-byte (format 2) vertex records.
i32 find_alpha_vertex_fmt1(const u8* vertices, const u32* list, i32 n, i32 wanted);
i32 find_alpha_vertex_fmt2(const u8* vertices, const u32* list, i32 n, i32 wanted);
// Stores the index in the first empty entry; a full list is left alone.
void add_corner_vertex(u32* list, i32 n, u32 index);
