// A city's land value bitmap (CITY\<name>_LV.BMP): the input is the
// bitmap; a city 8 tiles wide reads the values under a fixed 3 x 2
// footprint and every tile of its grid.
#include "fuzz_target.h"
#include "lib/image_writers.h"
#include "world/city/land_value.h"

namespace {

void land_value_run(const u8* data, size_t size) {
  LandValueMap map;
  if (!map.decode(data, size)) return;
  float sum = 0;
  for (i32 y = 3; y <= 4; ++y)
    for (i32 x = 2; x <= 4; ++x) sum += map.tile_value(x, y, 8);
  for (i32 y = -1; y <= 8; ++y)
    for (i32 x = -1; x <= 8; ++x) sum += map.tile_value(x, y, 8);
  if (sum > 0) kvfuzz::reached();
}

void land_value_seeds(kvfuzz::Seeds& out) {
  // The four land-value colours and grey, in stripes.
  const u8 colours[5][3] = {{204, 255, 204}, {102, 153, 102}, {51, 102, 51}, {0, 51, 0}, {128, 128, 128}};
  for (u32 size : {8u, 5u, 11u}) {
    std::vector<u8> rgba;
    for (u32 i = 0; i < size * size; ++i) {
      const u8* c = colours[(i / 3) % 5];
      rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
    kvfuzz::Bytes bmp = kvtools::encode_bmp(size, size, rgba.data());
    out.push_back({"stripes_" + std::to_string(size) + ".bmp", bmp});
    if (size == 8) out.push_back({"cut.bmp", kvfuzz::Bytes(bmp.begin(), bmp.end() - 7), true});
  }
}

const int land_value_registered = kvfuzz::add_target({"land_value", land_value_run, land_value_seeds, nullptr});

}  // namespace
