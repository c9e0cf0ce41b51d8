#pragma once
// Writers of the image blocks the software blitters draw: 8-bit palette
// images, packed images, masks and 16-bit images (u16 width, u16 height, then
// the pixel data; little-endian).
#include <vector>

#include "platform/types.h"

namespace kvtools {

// Marks a transparent position in the codes given to pack_image.
constexpr int kPackedSkip = -1;

std::vector<u8> image8(int w, int h, const std::vector<u8>& indices);
// Packs one code a position (0-238 opaque index, 239-247 tint, kPackedSkip
// left untouched) into the packed code stream; runs of skipped positions use
// the short codes 249-255 up to 7 and 248 n up to 255, and may cross rows.
std::vector<u8> pack_image(int w, int h, const std::vector<int>& codes);
std::vector<u8> mask_image(int w, int h, const std::vector<bool>& bits);
std::vector<u8> image16(int w, int h, const std::vector<u16>& pixels);

}  // namespace kvtools
