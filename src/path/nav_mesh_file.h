#pragma once
// The stored records of the navigation-mesh file, shared by the mesh's
// reader and writer and the tools' writer. All values are little-endian
// 32-bit words; a name record and the raw sample block stand behind a u16
// length. The file, in order: the name count and the name records (128
// bytes each), the point count and the points, the polygon count and the
// polygons (a header, then one point number per vertex), the link count and
// the links, the height mode (0 none, 1 samples as words, 2 samples as one
// raw block of u16) and, with a height field, its header, its samples, the
// tile count and the tiles (a header, then the samples as words).
#include "core/record_layout.h"
#include "platform/types.h"

struct NavPointRecord {
  static constexpr u32 kSize = 12;
  i32 x, y, z;
  KV_RECORD_MEMBERS
};

struct NavPolygonRecord {
  static constexpr u32 kSize = 36;
  // The smallest polygon on file: the header and three point numbers.
  static constexpr u32 kMinBytes = kSize + 3 * 4;
  i32 height_source;
  i32 box[6];  // min x, y, z, max x, y, z (recomputed on reading)
  i32 extra;   // read past
  i32 vertex_count;
  KV_RECORD_MEMBERS
};

struct NavLinkRecord {
  static constexpr u32 kSize = 16;
  i32 polygon, edge;    // 1-based
  i32 neighbour, back;  // back: the neighbour's edge to the polygon, 0 for none
  KV_RECORD_MEMBERS
};

// The header of the height field and of each tile.
struct NavGridRecord {
  static constexpr u32 kSize = 24;
  // The smallest tile on file: the header and 2 x 2 samples.
  static constexpr u32 kMinTileBytes = kSize + 4 * 4;
  i32 origin_x, origin_y;  // the height field's are ignored
  i32 samples_per_row, rows;
  i32 step_x, step_y;  // cell size of the height field; spacing of a tile's samples (ignored)
  KV_RECORD_MEMBERS
};

constexpr u32 kNavMeshNameSize = 128;
