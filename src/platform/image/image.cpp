/*
 * Picks a decoder by looking at the first bytes of a file and hands it the whole buffer.
 * load_image empties the caller's image before decoding and again after a failed decode, so a
 * false return leaves an empty image.
 */
#include "platform/image/image.h"

#include <cstring>

#include "platform/bytes.h"

namespace plat::image {

FileFormat detect_format(const u8* d, size_t n) {
  if (!d || n < 4) return FileFormat::Unknown;
  if (std::memcmp(d, "DDS ", 4) == 0) return FileFormat::Dds;
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return FileFormat::Png;
  if (d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return FileFormat::Jpg;
  if (d[0] == 'B' && d[1] == 'M') return FileFormat::Bmp;
  // These header fields must all be plausible together, so 18 zero bytes stay Unknown: their type
  // is 0.
  if (n >= 18) {
    u8 cmap = d[1], type = d[2], bpp = d[16];
    u16 w = le::u16_at(d + 12), h = le::u16_at(d + 14);
    bool type_ok = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    bool bpp_ok = bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
    if (cmap <= 1 && type_ok && bpp_ok && w && h) return FileFormat::Tga;
  }
  return FileFormat::Unknown;
}

bool load_image(const u8* data, size_t size, Image& out, std::string& error) {
  out = Image();
  bool ok = false;
  switch (detect_format(data, size)) {
    case FileFormat::Dds:
      ok = load_dds(data, size, out, error);
      break;
    case FileFormat::Png:
      ok = load_png(data, size, out, error);
      break;
    case FileFormat::Jpg:
      ok = load_jpeg(data, size, out, error);
      break;
    case FileFormat::Bmp:
      ok = load_bmp(data, size, out, error);
      break;
    case FileFormat::Tga:
      ok = load_tga(data, size, out, error);
      break;
    default:
      error = "unknown image format";
      return false;
  }
  // A reader can fail after filling the image: load_tga stores size and pixels before it meets a
  // colour index outside the map.
  if (!ok) out = Image();
  return ok;
}

}  // namespace plat::image
