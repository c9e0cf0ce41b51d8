#pragma once
// Image files decoded into surface formats of the graphics interface: DDS
// (any of its uncompressed formats, DXT1 to DXT5, mip chains, cube maps),
// TGA, BMP, JPEG and PNG. Every reader checks sizes against the data it was
// given; a bad file is refused with a message, never read past its end.
#include <string>
#include <vector>

#include "platform/gfx/d3d9_types.h"

namespace plat::image {

enum class FileFormat { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4, Unknown = -1 };

// The largest width and height any reader accepts, and the most pixels
// (256 MiB at 32 bits): a run-coded bitmap of a few bytes may declare any
// size it likes.
constexpr u32 kMaxImageSide = 16384;
constexpr u64 kMaxImagePixels = u64(1) << 26;

struct Image {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  u32 width = 0, height = 0;
  u32 levels = 1;
  u32 faces = 1;  // 6 for a cube map
  FileFormat file_format = FileFormat::Unknown;
  // Sub-images face by face, each face's levels in order; rows packed with
  // the format's pitch, top row first.
  std::vector<std::vector<u8>> data;

  std::vector<u8>& level(u32 face, u32 l) { return data[face * levels + l]; }
  const std::vector<u8>& level(u32 face, u32 l) const { return data[face * levels + l]; }
};

// The kind of file from its first bytes (TGA has no signature: it is the
// fallback when the header is plausible).
FileFormat detect_format(const u8* data, size_t size);

// Decodes any supported file. False with `error` set for a bad or unknown file.
bool load_image(const u8* data, size_t size, Image& out, std::string& error);

bool load_dds(const u8* data, size_t size, Image& out, std::string& error);
bool load_tga(const u8* data, size_t size, Image& out, std::string& error);
bool load_bmp(const u8* data, size_t size, Image& out, std::string& error);
bool load_jpeg(const u8* data, size_t size, Image& out, std::string& error);
bool load_png(const u8* data, size_t size, Image& out, std::string& error);

// A 24-bit Windows bitmap of `width` x `height` pixels given as 8-bit R, G,
// B, A rows, top row first (rows are stored bottom-up, padded to 4 bytes).
std::vector<u8> encode_bmp24(u32 width, u32 height, const u8* rgba);
// A DDS file of the image (all faces and levels).
std::vector<u8> encode_dds(const Image& image);

}  // namespace plat::image
