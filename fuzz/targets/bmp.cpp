// Windows bitmaps (textures, pictures).
#include "fuzz_target.h"
#include "lib/image_writers.h"
#include "platform/image/image.h"

namespace {

// Hands the raw input to the bitmap loader and marks it as reached when a picture comes out; a
// refused input simply returns. The seeds start the loader on 24-bit, indexed and run-length data.
void bmp_run(const u8* data, size_t size) {
  plat::image::Image image;
  std::string error;
  if (plat::image::load_bmp(data, size, image, error)) kvfuzz::reached();
}

void bmp_seeds(kvfuzz::Seeds& out) {
  std::vector<u8> rgba(7 * 3 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = u8(i * 29);
  out.push_back({"rgb24.bmp", kvtools::encode_bmp(7, 3, rgba.data())});
  std::vector<u8> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  // The palette holds four three-byte colours, so the indices stay within 0 to 3.
  out.push_back({"indexed8.bmp", kvtools::encode_bmp8(5, 2, palette, {0, 1, 2, 3, 1, 2, 2, 1, 0, 0})});
  // Runs, an absolute bmp_run, a delta escape, line ends and the end mark.
  out.push_back({"rle8.bmp", kvtools::encode_bmp_rle8(
                                 8, 4, palette, {3, 1, 0, 3, 2, 0, 1, 0, 0, 0, 0, 2, 2, 1, 2, 3, 0, 0, 4, 2, 0, 1})});
}

const int bmp_registered = kvfuzz::add_target({"bmp", bmp_run, bmp_seeds, "bmp"});

}  // namespace
