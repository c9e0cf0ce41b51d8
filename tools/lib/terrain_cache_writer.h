#pragma once
// Writer of a scene node's terrain cache (".pln"): a head, a directory of
// sector blocks and each block's terrain mesh image. Any head values can
// be given, so caches the terrain builder never writes can be made too.
#include <string>
#include <vector>

#include "lib/res_writer.h"

class Plane;

namespace kvtools {

struct TerrainCacheBlock {
  std::string name;  // the sector's name
  int sector = 0;    // its number when written
  const Plane* mesh = nullptr;
  unsigned type = 1;
};

struct TerrainCacheDef {
  unsigned lightmap = 0;
  unsigned version = 3;
  unsigned sector_count = 0;  // n; at least the block count
  std::vector<TerrainCacheBlock> blocks;
};

Bytes make_terrain_cache(const TerrainCacheDef& def);

}  // namespace kvtools
