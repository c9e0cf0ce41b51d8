#pragma once
// The terrain command's bitmap: the pixel rows of a BMP file as stored,
// and the corner heights a city takes from their first bytes.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

class City;

namespace cityedit {

struct TerrainBitmap {
  i32 width = 0, height = 0;  // height as a count of stored rows
  u32 bytes_per_pixel = 0;
  size_t row_size = 0;  // rounded up to 4 bytes
  std::vector<u8> rows;
  // The first byte of pixel x of stored row y.
  u8 first_byte(i32 x, i32 y) const { return rows[size_t(y) * row_size + size_t(x) * bytes_per_pixel]; }
};

// The file's headers and rows; false with the reason for headers, a bit
// count or rows the file does not hold.
bool read_terrain_bitmap(std::span<const u8> file, TerrainBitmap& out, std::string& why);

// Every corner of the city the bitmap covers gets z0 + (z255 - z0) x p / 255;
// the count of corners outside it, which keep their height.
i64 apply_terrain_bitmap(City& city, const TerrainBitmap& bitmap, float z0, float z255);
// The same over corners 0..size_x by 0..size_y, each height handed to `set`.
i64 apply_terrain_bitmap(i32 size_x, i32 size_y, const TerrainBitmap& bitmap, float z0, float z255,
                         const std::function<void(i32 x, i32 y, float z)>& set);

}  // namespace cityedit
