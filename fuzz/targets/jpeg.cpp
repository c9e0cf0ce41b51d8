// JPEG pictures (textures).
#include "fuzz_target.h"
#include "lib/image_writers.h"
#include "platform/image/image.h"

namespace {

// Calls the JPEG reader directly, without the format detection of the general loader, and counts a
// run as reached only when a picture was decoded. The seeds differ in size and quality.
void jpeg_run(const u8* data, size_t size) {
  plat::image::Image image;
  std::string error;
  if (plat::image::load_jpeg(data, size, image, error)) kvfuzz::reached();
}

void jpeg_seeds(kvfuzz::Seeds& out) {
  std::vector<u8> rgba(16 * 8 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = u8(i * 3);
  out.push_back({"q90.jpg", kvtools::encode_jpeg(16, 8, rgba.data(), 90)});
  // The 5 x 3 picture uses just the first 60 bytes of the buffer.
  out.push_back({"q10.jpg", kvtools::encode_jpeg(5, 3, rgba.data(), 10)});
}

const int jpeg_registered = kvfuzz::add_target({"jpeg", jpeg_run, jpeg_seeds, nullptr});

}  // namespace
