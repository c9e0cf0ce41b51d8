// DDS textures: plain and block-compressed formats, mip chains, cube maps.
#include <cstdlib>

#include "fuzz_target.h"
#include "lib/image_writers.h"
#include "platform/image/image.h"

namespace {

// Input that load_dds refuses ends the run quietly. Only an image that loaded has its levels
// checked and counts as reached.
void dds_run(const u8* data, size_t size) {
  plat::image::Image image;
  std::string error;
  if (!plat::image::load_dds(data, size, image, error)) return;
  kvfuzz::check_image_levels(image);
  kvfuzz::reached();
}

void dds_seeds(kvfuzz::Seeds& out) {
  // Each level halves both sides, never going below 1: 8x4, 4x2, 2x1, 1x1. At four bytes a texel
  // that makes 128, 32, 8 and 4 bytes, and the level count passed below must stay at 4 to match.
  std::vector<std::vector<u8>> chain = {std::vector<u8>(8 * 4 * 4, 0x40), std::vector<u8>(4 * 2 * 4, 0x80),
                                        std::vector<u8>(2 * 1 * 4, 0xC0), std::vector<u8>(4, 0xFF)};
  out.push_back({"argb_mips.dds", kvtools::encode_dds(D3DFMT_A8R8G8B8, 8, 4, 4, false, chain)});
  // 0x1B holds the two-bit values 3, 2, 1, 0 from its low end, so each row of four texels picks
  // all four colours of the block.
  std::vector<u8> block = kvtools::dxt1_block(kvtools::rgb565(255, 0, 0), kvtools::rgb565(0, 0, 255), 0x1B1B1B1B);
  out.push_back({"dxt1.dds", kvtools::encode_dds(D3DFMT_DXT1, 4, 4, 1, false, {block})});
  std::vector<std::vector<u8>> faces(6, std::vector<u8>(2 * 2 * 2, 0x33));
  out.push_back({"cube_r5g6b5.dds", kvtools::encode_dds(D3DFMT_R5G6B5, 2, 2, 1, true, faces)});
  out.push_back({"a32f.dds", kvtools::encode_dds(D3DFMT_A32B32G32R32F, 1, 1, 1, false, {std::vector<u8>(16, 0x3F)})});
}

const int dds_registered = kvfuzz::add_target({"dds", dds_run, dds_seeds, nullptr});

}  // namespace
