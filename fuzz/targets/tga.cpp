// Truevision TGA pictures (textures).
#include "fuzz_target.h"
#include "lib/image_writers.h"
#include "platform/image/image.h"

namespace {

// Decodes the input as a TGA picture and counts it as reached only when the loader accepts it.
void tga_run(const u8* data, size_t size) {
  plat::image::Image image;
  std::string error;
  if (plat::image::load_tga(data, size, image, error)) kvfuzz::reached();
}

void tga_seeds(kvfuzz::Seeds& out) {
  // The 144 bytes serve both as 9 x 4 and as 4 x 9 pixels.
  std::vector<u8> rgba(9 * 4 * 4);
  // Eight bytes share one value, so pixels come in equal pairs and give the run-length encoder
  // something to pack.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = u8((i / 8) * 40);
  out.push_back({"plain24.tga", kvtools::encode_tga(9, 4, rgba.data(), 24, false)});
  out.push_back({"rle32.tga", kvtools::encode_tga(9, 4, rgba.data(), 32, true)});
  out.push_back({"rle16.tga", kvtools::encode_tga(4, 9, rgba.data(), 16, true)});
}

const int tga_registered = kvfuzz::add_target({"tga", tga_run, tga_seeds, nullptr});

}  // namespace
