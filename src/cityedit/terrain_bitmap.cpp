/*
 * Takes the pixel rows out of a BMP file held in memory and turns the first byte of each pixel
 * into a terrain height. Reading comes first and leaves a filled TerrainBitmap only when every
 * check has passed. Applying relies on that, because first_byte indexes the rows without a test of
 * its own.
 */
#include "cityedit/terrain_bitmap.h"

#include <cstdlib>

#include "platform/bytes.h"
#include "world/city/city.h"

namespace cityedit {

namespace {
constexpr size_t kFileHeader = 14, kInfoHeader = 40;
// Wider than any city the editor makes, far below a size that overflows.
constexpr i64 kMaxSide = 65536;
}  // namespace

bool read_terrain_bitmap(std::span<const u8> file, TerrainBitmap& out, std::string& why) {
  out = TerrainBitmap();
  ByteReader r(file);
  if (!r.has(kFileHeader + kInfoHeader)) {
    why = "the file is shorter than a bitmap's headers";
    return false;
  }
  r.skip(10);
  const u32 offset = r.take_u32();
  const u32 info_size = r.take_u32();
  const i32 width = r.take_i32();
  const i32 height = r.take_i32();
  r.skip(2);
  const u16 bit_count = r.take_u16();
  if (info_size < kInfoHeader) {
    why = "the information header is too short";
    return false;
  }
  // Widened before taking the absolute value, since the lowest i32 has no positive counterpart.
  // BMP allows a negative height; the rows keep their stored order.
  const i64 rows = std::llabs(i64(height));
  if (width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide) {
    why = "the bitmap's size is out of range";
    return false;
  }
  if (bit_count < 8 || bit_count > 32 || bit_count % 8 != 0) {
    why = "the bit count is not 8, 16, 24 or 32";
    return false;
  }
  out.width = width;
  out.height = i32(rows);
  out.bytes_per_pixel = bit_count / 8u;
  // Five pixels of 3 bytes make 15, padded to 16.
  out.row_size = (size_t(width) * out.bytes_per_pixel + 3) / 4 * 4;
  const u64 need = u64(out.row_size) * u64(rows);
  // The offset is checked against the size first, so the unsigned subtraction cannot wrap.
  if (offset < kFileHeader + kInfoHeader || offset > file.size() || need > file.size() - offset) {
    why = "the pixel rows do not fit the file";
    out = TerrainBitmap();
    return false;
  }
  out.rows.assign(file.begin() + offset, file.begin() + offset + std::ptrdiff_t(need));
  return true;
}

i64 apply_terrain_bitmap(i32 size_x, i32 size_y, const TerrainBitmap& bitmap, float z0, float z255,
                         const std::function<void(i32 x, i32 y, float z)>& set) {
  i64 outside = 0;
  // Corners outnumber cells by one each way: a 4 x 4 city has 25, and a 4 x 4 bitmap leaves 9
  // outside.
  for (i32 y = 0; y <= size_y; ++y)
    for (i32 x = 0; x <= size_x; ++x) {
      if (x >= bitmap.width || y >= bitmap.height) {
        ++outside;
        continue;
      }
      set(x, y, z0 + (z255 - z0) * float(bitmap.first_byte(x, y)) / 255.0f);
    }
  return outside;
}

i64 apply_terrain_bitmap(City& city, const TerrainBitmap& bitmap, float z0, float z255) {
  if (!city.has_corners()) return 0;
  return apply_terrain_bitmap(city.size_x, city.size_y, bitmap, z0, z255,
                              [&city](i32 x, i32 y, float z) { city.corner(x, y)->height = z; });
}

}  // namespace cityedit
