// PNG pictures (textures).
#include "fuzz_target.h"
#include "lib/image_writers.h"
#include "platform/image/image.h"

namespace {

void png_run(const u8* data, size_t size) {
  plat::image::Image image;
  std::string error;
  if (plat::image::load_png(data, size, image, error)) kvfuzz::reached();
}

void png_seeds(kvfuzz::Seeds& out) {
  // Both seeds hold 15 pixels, 5 by 3 and 3 by 5, so the same 60 bytes cover either one at four
  // bytes a pixel.
  std::vector<u8> rgba(5 * 3 * 4);
  // The cast wraps: i = 7 gives 259, stored as 3.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = u8(i * 37);
  out.push_back({"rgb.png", kvtools::encode_png(5, 3, rgba.data(), false)});
  out.push_back({"rgba.png", kvtools::encode_png(3, 5, rgba.data(), true)});
}

const int png_registered = kvfuzz::add_target({"png", png_run, png_seeds, "png"});

}  // namespace
