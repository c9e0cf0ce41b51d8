/*
 * Turns a city's bitmap into a grid of value factors and answers what one tile is worth. load
 * reads the file and hands its bytes to decode, which checks the headers and then stores one float
 * per pixel through colour_value. Both clear the map first, so after a failure tile_value finds no
 * pixel and answers 1.0.
 */
#include "world/city/land_value.h"

#include "core/err.h"
#include "core/file.h"
#include "core/misc.h"
#include "platform/bytes.h"

namespace {
constexpr u32 kFileHeader = 14;
constexpr u32 kInfoHeader = 40;
}  // namespace

float LandValueMap::colour_value(u8 red, u8 green, u8 blue) {
  if (red == 204 && green == 255 && blue == 204) return 0.8f;
  if (red == 102 && green == 153 && blue == 102) return 1.25f;
  if (red == 51 && green == 102 && blue == 51) return 1.5f;
  if (red == 0 && green == 51 && blue == 0) return 2.0f;
  return 1.0f;
}

void LandValueMap::clear() {
  width_ = height_ = 0;
  values_.clear();
}

bool LandValueMap::decode(const u8* data, size_t size, std::string* why) {
  clear();
  auto refuse = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  ByteReader r(data, size);
  if (size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') return refuse("no bitmap headers");
  r.skip(10);
  const u32 pixel_offset = r.take_u32();
  const u32 info_size = r.take_u32();
  const i32 w = r.take_i32();
  const i32 h = r.take_i32();
  r.skip(2);
  const u16 bits = r.take_u16();
  const u32 compression = r.take_u32();
  if (info_size < kInfoHeader) return refuse("a short information header");
  if (compression != 0) return refuse("compressed pixels");
  if (bits != 24 && bits != 32) return refuse("fewer than 24 bits a pixel");
  if (h <= 0) return refuse("top-down rows");
  if (w <= 0 || w > 0x8000 || h > 0x8000) return refuse("an unusable size");
  const u64 bpp = bits / 8;
  // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (15 +
  // 3) & ~3 gives 16.
  const u64 row = (u64(w) * bpp + 3) & ~u64(3);
  if (pixel_offset < kFileHeader + info_size || pixel_offset > size || (size - pixel_offset) / row < u64(h))
    return refuse("rows cut short");
  values_.resize(size_t(w) * size_t(h));
  for (i32 y = 0; y < h; ++y) {
    const u8* p = data + pixel_offset + u64(y) * row;
    // Pixels are stored blue, green, red, hence the reversed indices.
    for (i32 x = 0; x < w; ++x, p += bpp) values_[size_t(y) * size_t(w) + size_t(x)] = colour_value(p[2], p[1], p[0]);
  }
  // The size is set last, so present() stays false for a refused bitmap.
  width_ = w;
  height_ = h;
  return true;
}

bool LandValueMap::load(const char* path) {
  clear();
  if (!Misc::file_exists(path)) return false;
  File file;
  if (!file.open(path, 0)) return false;
  const i32 size = file.size();
  std::vector<u8> bytes(size > 0 ? size_t(size) : 0);
  if (size <= 0 || !file.read(bytes.data(), u32(size))) {
    err.message("%s: the land value bitmap cannot be read; every tile counts 1.0", path);
    return false;
  }
  std::string why;
  if (!decode(bytes.data(), bytes.size(), &why)) {
    err.message("%s: %s; every tile counts 1.0", path, why.c_str());
    return false;
  }
  return true;
}

float LandValueMap::tile_value(i32 x, i32 y, i32 size_x) const {
  // File rows run bottom-up, so y = 0 is the last stored row: with height 100 it reads row 99. The
  // column counts back from the city's width, not the bitmap's: size_x 50 and x 0 give column 49,
  // which falls to 1.0 if the bitmap is narrower.
  const i64 row = i64(height_) - 1 - y;
  const i64 column = i64(size_x) - 1 - x;
  if (row < 0 || row >= height_ || column < 0 || column >= width_) return 1.0f;
  return values_[size_t(row) * size_t(width_) + size_t(column)];
}
