// Texture files through the reader the texture loaders call: the kind is
// told from the first bytes, so one input may reach any of the readers.
#include <cstdlib>

#include "fuzz_target.h"
#include "lib/image_writers.h"
#include "platform/image/image.h"

namespace {

// Passes the input to the common image loader and checks both outcomes: a refusal must leave the
// pixel data empty, and a success must give levels that pass the shared check. Only accepted
// images count as reached. The seeds cover several file formats and encodings, so mutations start
// close to each reader.
void image_run(const u8* data, size_t size) {
  plat::image::Image image;
  std::string error;
  if (!plat::image::load_image(data, size, image, error)) {
    if (!image.data.empty()) std::abort();  // a refused file leaves nothing behind
    return;
  }
  kvfuzz::check_image_levels(image);
  kvfuzz::reached();
}

void image_seeds(kvfuzz::Seeds& out) {
  // 96 bytes hold 24 pixels of four bytes, enough for both the 6 x 4 and the 4 x 6 pictures below.
  std::vector<u8> rgba(6 * 4 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = u8(i * 23);
  out.push_back({"rgb24.bmp", kvtools::encode_bmp(6, 4, rgba.data())});
  const std::vector<u8> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0};
  out.push_back({"rle8.bmp", kvtools::encode_bmp_rle8(4, 2, palette, {2, 1, 0, 2, 1, 0, 0, 0, 3, 2, 0, 1})});
  out.push_back({"rle32.tga", kvtools::encode_tga(6, 4, rgba.data(), 32, true)});
  out.push_back({"plain24.tga", kvtools::encode_tga(4, 6, rgba.data(), 24, false)});
  out.push_back({"rgba.png", kvtools::encode_png(6, 4, rgba.data(), true)});
  out.push_back({"q75.jpg", kvtools::encode_jpeg(6, 4, rgba.data(), 75)});
  // Each level halves the one before, but no side falls below 1: 4 x 2, 2 x 1 and 1 x 1 pixels, so
  // 32, 8 and 4 bytes.
  const std::vector<std::vector<u8>> chain = {std::vector<u8>(4 * 2 * 4, 0x40), std::vector<u8>(2 * 1 * 4, 0x80),
                                              std::vector<u8>(4, 0xC0)};
  out.push_back({"argb_mips.dds", kvtools::encode_dds(D3DFMT_A8R8G8B8, 4, 2, 3, false, chain)});
  const std::vector<u8> block = kvtools::dxt1_block(kvtools::rgb565(0, 255, 0), kvtools::rgb565(0, 0, 0), 0xE4E4E4E4);
  // A 4 x 4 face is exactly one DXT1 block, so the cube needs six blocks, here copies of the same
  // one.
  out.push_back({"dxt1_cube.dds", kvtools::encode_dds(D3DFMT_DXT1, 4, 4, 1, true, std::vector(6, block))});
}

const int image_registered = kvfuzz::add_target({"image", image_run, image_seeds, nullptr});

}  // namespace
