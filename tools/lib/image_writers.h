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
// 8-bit bitmaps with a palette of R, G, B triples: plain rows of indices
// (top row first), or a run-coded (RLE8) stream given as it is stored
// (count/index pairs, 0 0 line end, 0 1 end, 0 2 dx dy delta, 0 n absolute).
std::vector<u8> encode_bmp8(u32 width, u32 height, const std::vector<u8>& palette_rgb, const std::vector<u8>& indices);
std::vector<u8> encode_bmp_rle8(u32 width, u32 height, const std::vector<u8>& palette_rgb,
                                const std::vector<u8>& coded);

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
