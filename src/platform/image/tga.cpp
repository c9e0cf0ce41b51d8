// Truevision TGA: colour-mapped, true-colour and grey images, plain or
// run-length coded, either row order.
#include <cstring>

#include "platform/bytes.h"
#include "platform/image/image.h"

namespace plat::image {

// Works in four stages: check the header, read the colour map, unpack the pixels into raw in file
// order, then convert them into rows running top to bottom and left to right.
bool load_tga(const u8* d, size_t n, Image& out, std::string& error) {
  if (n < 18) {
    error = "TGA file too short";
    return false;
  }
  u8 id_len = d[0], cmap_type = d[1], type = d[2];
  u16 cmap_first = le::u16_at(d + 3), cmap_len = le::u16_at(d + 5);
  u8 cmap_bits = d[7];
  u32 w = le::u16_at(d + 12), h = le::u16_at(d + 14);
  u8 bpp = d[16], desc = d[17];
  bool rle = type >= 9;
  // Types 9, 10 and 11 are the run-coded forms of 1, 2 and 3, so type 10 gives base 2; a type such
  // as 12 gives 4 and is refused below.
  u8 base = rle ? u8(type - 8) : type;
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide || u64(w) * h > kMaxImagePixels ||
      (base != 1 && base != 2 && base != 3)) {
    error = "unsupported TGA image";
    return false;
  }
  if ((base == 1 && (bpp != 8 || cmap_type != 1)) || (base == 3 && bpp != 8) ||
      (base == 2 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32)) {
    error = "unsupported TGA pixel depth";
    return false;
  }
  ByteReader r(d, n);
  r.skip(18);
  if (!r.skip(id_len)) {
    error = "TGA file too short";
    return false;
  }
  // Colour map as 8-bit R, G, B, A entries.
  std::vector<u8> cmap;
  if (cmap_type == 1) {
    // Bits round up to bytes: 15 or 16 give 2, 24 gives 3, 32 gives 4.
    u32 eb = (cmap_bits + 7) / 8;
    const u8* m = eb < 2 || eb > 4 ? nullptr : r.take_span(size_t(cmap_len) * eb);
    if (!m) {
      error = "bad TGA colour map";
      return false;
    }
    // Pixels index the map by their full value, so the entries below cmap_first exist as zeros:
    // first 16 and length 240 make 256 entries, 1024 bytes.
    cmap.resize(size_t(cmap_first + cmap_len) * 4, 0);
    for (u32 i = 0; i < cmap_len; ++i) {
      u8* c = &cmap[(cmap_first + i) * 4];
      const u8* s = m + i * eb;
      if (eb == 2) {
        u16 v = le::u16_at(s);
        // Scales 5 bits to 8 so that 31 becomes 255 exactly and 16 becomes 131.
        c[0] = u8(((v >> 10) & 31) * 255 / 31), c[1] = u8(((v >> 5) & 31) * 255 / 31);
        c[2] = u8((v & 31) * 255 / 31), c[3] = 255;
      } else {
        c[0] = s[2], c[1] = s[1], c[2] = s[0], c[3] = eb == 4 ? s[3] : 255;
      }
    }
  }
  u32 pb = (bpp + 7) / 8;
  // The pixels must be there before anything is made for them: plain data
  // byte for byte, run data at least one packet (a header and one pixel) for
  // every 128 pixels.
  const u64 pixels = u64(w) * h;
  // A run-coded 256 x 256 image at 24 bits needs 512 packets of 4 bytes, so fewer than 2048 bytes
  // left is refused.
  if (rle ? (pixels + 127) / 128 > r.remaining() / (1 + pb) : pixels * pb > r.remaining()) {
    error = "TGA pixel data is short";
    return false;
  }
  // Raw pixel bytes, uncompressed.
  std::vector<u8> raw(size_t(pixels) * pb);
  if (!rle) {
    r.take_bytes(raw.data(), raw.size());
  } else {
    size_t o = 0;
    while (o < raw.size()) {
      const u8* hd = r.take_span(1);
      if (!hd) {
        error = "TGA run data is short";
        return false;
      }
      // 0x83 repeats the next pixel 4 times, while 0x03 is followed by 4 pixels of its own.
      u32 count = (hd[0] & 0x7F) + 1u;
      // Checked before the copy; o stays within raw, so the subtraction cannot wrap.
      if (size_t(count) * pb > raw.size() - o) {
        error = "TGA run overflows the image";
        return false;
      }
      const u8* p;
      if (hd[0] & 0x80) {
        if (!(p = r.take_span(pb))) {
          error = "TGA run data is short";
          return false;
        }
        for (u32 i = 0; i < count; ++i, o += pb) std::memcpy(&raw[o], p, pb);
      } else {
        if (!(p = r.take_span(size_t(count) * pb))) {
          error = "TGA run data is short";
          return false;
        }
        std::memcpy(&raw[o], p, size_t(count) * pb);
        o += size_t(count) * pb;
      }
    }
  }
  // Without these bits the file starts at the bottom left, so row 0 of the output comes from file
  // row h - 1.
  bool top_down = (desc & 0x20) != 0, right_left = (desc & 0x10) != 0;
  u32 alpha_bits = desc & 0x0F;
  // Output formats: 16-bit stays 16-bit, grey is luminance, the rest 32-bit.
  D3DFORMAT f;
  u32 ob;
  if (base == 3) {
    f = D3DFMT_L8, ob = 1;
  } else if (base == 2 && pb == 2) {
    f = (bpp == 16 && alpha_bits) ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5, ob = 2;
  } else {
    bool alpha = (base == 2 && pb == 4) || (base == 1 && cmap_bits == 32);
    f = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, ob = 4;
  }
  out.format = f;
  out.width = w;
  out.height = h;
  out.file_format = FileFormat::Tga;
  out.data.assign(1, std::vector<u8>(size_t(w) * h * ob));
  u8* dst = out.data[0].data();
  for (u32 y = 0; y < h; ++y) {
    u32 sy = top_down ? y : h - 1 - y;
    for (u32 x = 0; x < w; ++x) {
      u32 sx = right_left ? w - 1 - x : x;
      const u8* s = &raw[(size_t(sy) * w + sx) * pb];
      u8* o = dst + (size_t(y) * w + x) * ob;
      if (base == 3) {
        o[0] = s[0];
      } else if (ob == 2) {
        u16 v = le::u16_at(s);
        // Fills the unused top bit with 1, the value that means opaque in A1R5G5B5.
        if (f == D3DFMT_X1R5G5B5) v |= 0x8000;
        le::put(o, v);
      } else if (base == 1) {
        size_t i = size_t(s[0]) * 4;
        // A map of 10 entries is 40 bytes: index 9 just fits, index 10 is refused.
        if (i + 4 > cmap.size()) {
          error = "TGA colour index outside the map";
          return false;
        }
        // The map holds R, G, B, A; the surface wants B, G, R, A.
        o[0] = cmap[i + 2], o[1] = cmap[i + 1], o[2] = cmap[i], o[3] = cmap[i + 3];
      } else {
        o[0] = s[0], o[1] = s[1], o[2] = s[2], o[3] = pb == 4 ? s[3] : 255;
      }
    }
  }
  return true;
}

}  // namespace plat::image
