// The editor's terrain bitmap: the picked BMP read as the terrain command
// reads it and laid over a fixed city of 40 x 30 tiles, every corner it
// covers taking a height. A file whose headers, bit count or rows do not
// fit is refused.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cityedit/terrain_bitmap.h"
#include "fuzz_target.h"
#include "lib/image_writers.h"

namespace {

constexpr i32 kCityX = 40, kCityY = 30;

void editor_terrain_bmp_run(const u8* data, size_t size) {
  cityedit::TerrainBitmap bitmap;
  std::string why;
  if (!cityedit::read_terrain_bitmap(std::span<const u8>(data, size), bitmap, why)) {
    if (why.empty()) std::abort();
    return;
  }
  kvfuzz::reached();
  if (bitmap.rows.size() != bitmap.row_size * size_t(bitmap.height)) std::abort();
  std::vector<float> heights(size_t(kCityX + 1) * (kCityY + 1), -1.0f);
  const i64 outside = cityedit::apply_terrain_bitmap(
      kCityX, kCityY, bitmap, 0.0f, 510.0f, [&](i32 x, i32 y, float z) { heights[size_t(y) * (kCityX + 1) + x] = z; });
  i64 kept = 0;
  for (float z : heights) {
    if (z < 0) {
      ++kept;
      continue;
    }
    if (!(z <= 510.0f)) std::abort();
  }
  if (kept != outside) std::abort();
}

std::vector<u8> grey_bmp(u32 w, u32 h) {
  std::vector<u8> rgba;
  for (u32 i = 0; i < w * h; ++i) {
    const u8 v = u8(i * 37);
    rgba.insert(rgba.end(), {v, v, v, 255});
  }
  return kvtools::encode_bmp(w, h, rgba.data());
}

// Smaller and larger than the city, an 8-bit one, and a cut file.
void editor_terrain_bmp_seeds(kvfuzz::Seeds& out) {
  out.push_back({"small.bmp", grey_bmp(3, 3)});
  out.push_back({"wide.bmp", grey_bmp(45, 7)});
  std::vector<u8> palette(256 * 3), indices(41 * 31);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = u8(i / 3);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = u8(i);
  out.push_back({"city.bmp", kvtools::encode_bmp8(41, 31, palette, indices)});
  const std::vector<u8> cut = grey_bmp(5, 5);
  out.push_back({"cut.bmp", std::vector<u8>(cut.begin(), cut.end() - 6), true});
}

const int editor_terrain_bmp_registered =
    kvfuzz::add_target({"editor_terrain_bmp", editor_terrain_bmp_run, editor_terrain_bmp_seeds, nullptr});

}  // namespace
