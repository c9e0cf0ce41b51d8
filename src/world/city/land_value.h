#pragma once
// The land value bitmap of a city (CITY\<name>_LV.BMP): an uncompressed,
// bottom-up Windows bitmap of 24 or 32 bits, one pixel per tile, seen top
// row first and mirrored left to right. Four colours raise or lower the
// value of a tile; any other colour, and a tile the bitmap does not cover,
// is worth 1.0.
#include <string>
#include <vector>

#include "platform/types.h"

class LandValueMap {
 public:
  // Checks the headers against the bytes; false (and the map empty) for a
  // compressed, below-24-bit, top-down or cut bitmap, with `why` saying so.
  bool decode(const u8* data, size_t size, std::string* why = nullptr);
  // Reads the file; false when it is missing or refused as above (one note
  // naming the file for a refused one).
  bool load(const char* path);
  void clear();
  bool present() const { return width_ > 0; }
  i32 width() const { return width_; }
  i32 height() const { return height_; }

  // The value of tile (x, y) of a city `size_x` tiles wide.
  float tile_value(i32 x, i32 y, i32 size_x) const;
  // The value of a pixel colour.
  static float colour_value(u8 red, u8 green, u8 blue);

 private:
  i32 width_ = 0, height_ = 0;
  // One value per pixel, file row by file row.
  std::vector<float> values_;
};
