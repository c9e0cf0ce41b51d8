/*
 * Serializes the blocks into a buffer of their own first, because the directory stands before them
 * in the output and needs their offsets; the buffer is appended last.
 */
#include "lib/terrain_cache_writer.h"

#include <algorithm>
#include <cstring>

#include "mesh/plane.h"
#include "platform/bytes.h"

namespace kvtools {

Bytes make_terrain_cache(const TerrainCacheDef& def) {
  const size_t n = std::max<size_t>(def.sector_count, def.blocks.size());
  const size_t k = def.blocks.size();
  ByteWriter blocks;
  std::vector<uint32_t> offsets;
  // The head is 4 words of 4 bytes and an entry 34 + 2 + 4 = 40 bytes, so n = 2 puts the first
  // block at 136.
  const size_t start = 16 + (n + 1) * 40;
  for (const auto& b : def.blocks) {
    offsets.push_back(uint32_t(start + blocks.size()));
    blocks.put_u32(b.type);
    char name[33] = {};
    std::strncpy(name, b.name.c_str(), 32);
    blocks.put_bytes(name, 33);
    if (b.mesh) b.mesh->write_chunks(blocks);
  }
  // Entry k gets the end of the last block.
  offsets.push_back(uint32_t(start + blocks.size()));
  ByteWriter out;
  out.put_u32(def.lightmap);
  out.put_u32(def.version);
  out.put_u32(uint32_t(def.sector_count));
  out.put_u32(uint32_t(k));
  for (size_t i = 0; i <= n; ++i) {
    char name[34] = {};
    if (i < k) std::strncpy(name, def.blocks[i].name.c_str(), 33);
    out.put_bytes(name, 34);
    out.put_i16(i16(i < k ? def.blocks[i].sector : 0));
    out.put_u32(i <= k ? offsets[i] : 0);
  }
  Bytes bytes = out.take();
  const Bytes tail = blocks.take();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

}  // namespace kvtools
