#pragma once
// Writers of the image files the game reads as textures, for tests and the
// demo data: TGA, PNG, JPEG, BMP and DDS (including DXT blocks). Pixels come
// as 8-bit R, G, B, A rows, top row first.
#include <string>
#include <vector>

#include "platform/types.h"

namespace kvtools {

// 24- or 32-bit true colour, optionally run-length coded.
std::vector<u8> encode_tga(u32 width, u32 height, const u8* rgba, int bits, bool rle);
std::vector<u8> encode_png(u32 width, u32 height, const u8* rgba, bool alpha);
std::vector<u8> encode_jpeg(u32 width, u32 height, const u8* rgba, int quality);
std::vector<u8> encode_bmp(u32 width, u32 height, const u8* rgba);

// A DDS file of one face and `levels` levels whose data is given already in
// the format (pitch packed), or of six faces for a cube map.
std::vector<u8> encode_dds(u32 format, u32 width, u32 height, u32 levels, bool cube,
                           const std::vector<std::vector<u8>>& sub_images);

// One 4x4 DXT1 block of two R5G6B5 end colours and 2-bit indices (row by
// row, first texel in the low bits).
std::vector<u8> dxt1_block(u16 color0, u16 color1, u32 indices);
// 16-bit R5G6B5 of 8-bit components.
u16 rgb565(u8 r, u8 g, u8 b);

}  // namespace kvtools
