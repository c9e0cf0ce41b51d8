// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits, plain, bit fields or RLE8,
// either row order; and the 24-bit writer for saved surfaces.
#include <cstring>

#include "platform/bytes.h"
#include "platform/image/image.h"

namespace plat::image {

namespace {

// Value of a channel under a bit mask, scaled to 8 bits.
u8 channel(u32 v, u32 mask) {
  // A zero mask means the format has no such channel; returning here also keeps __builtin_ctz off
  // a zero argument, for which its result is undefined.
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  u32 bits = u32(__builtin_popcount(mask));
  u32 c = (v & mask) >> shift;
  // Shifting a u32 by 32 is undefined, hence the special case. Adding max / 2 rounds to nearest: v
  // = 0x4000 under mask 0x7C00 gives c = 16 and max = 31, so (16 * 255 + 15) / 31 = 132.
  u32 max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  return u8((u64(c) * 255 + max / 2) / max);
}

}  // namespace

// Every failure returns before out is first written, so a rejected file leaves the caller's image
// as it was. Pixels are stored top row first, four bytes each in B, G, R, A order.
bool load_bmp(const u8* d, size_t n, Image& out, std::string& error) {
  // 26 bytes are the 14-byte file header plus the smallest info header of 12, so the core fields
  // can be read without another check.
  if (n < 26 || d[0] != 'B' || d[1] != 'M') {
    error = "bad BMP header";
    return false;
  }
  u32 off = le::u32_at(d + 10), hs = le::u32_at(d + 14);
  if (hs < 12 || hs > n - 14) {
    error = "bad BMP header";
    return false;
  }
  const u8* ih = d + 14;
  // Sizes in 64 bits: a stored height of -2^31 has no 32-bit magnitude.
  i64 w, h;
  u32 bpp, comp = 0, colors = 0;
  bool core = hs == 12;
  if (core) {
    w = le::u16_at(ih + 4), h = le::i16_at(ih + 6), bpp = le::u16_at(ih + 10);
  } else {
    if (hs < 40) {
      error = "bad BMP header";
      return false;
    }
    w = le::i32_at(ih + 4), h = le::i32_at(ih + 8), bpp = le::u16_at(ih + 14);
    comp = le::u32_at(ih + 16), colors = le::u32_at(ih + 32);
  }
  bool top_down = h < 0;
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide || u64(w) * u64(h) > kMaxImagePixels) {
    error = "bad BMP size";
    return false;
  }
  u32 rm = 0, gm = 0, bm = 0, am = 0;
  if (bpp == 16) rm = 0x7C00, gm = 0x3E0, bm = 0x1F;
  if (bpp == 24 || bpp == 32) rm = 0xFF0000, gm = 0xFF00, bm = 0xFF;
  if (comp == 3 || comp == 6) {
    // Headers of 52 bytes or more hold the masks inside themselves at offset 40; shorter ones have
    // them directly behind the header.
    const u8* mp = hs >= 52 ? ih + 40 : ih + hs;
    size_t need = comp == 6 ? 16 : 12;
    if (size_t(mp - d) + need > n) {
      error = "bad BMP masks";
      return false;
    }
    rm = le::u32_at(mp), gm = le::u32_at(mp + 4), bm = le::u32_at(mp + 8);
    if (comp == 6 || hs >= 56) am = le::u32_at(mp + 12);
  } else if (comp != 0 && !(comp == 1 && bpp == 8)) {
    error = "unsupported BMP compression";
    return false;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    error = "unsupported BMP depth";
    return false;
  }
  // Palette.
  std::vector<u8> pal;
  if (bpp <= 8) {
    // A colour count of 0 means the full 2^bpp entries, for example 16 at 4 bits.
    u32 entries = colors ? colors : (1u << bpp);
    if (entries > 256) entries = 256;
    u32 es = core ? 3 : 4;
    size_t po = 14 + hs + ((comp == 3 && hs == 40) ? 12 : 0);
    if (po + size_t(entries) * es > n) {
      error = "BMP palette is short";
      return false;
    }
    // All 256 slots exist even when the file stores fewer, so a pixel index beyond the stored
    // entries gives black instead of a read past the vector.
    pal.assign(256 * 4, 0);
    for (u32 i = 0; i < entries; ++i) {
      const u8* e = d + po + i * es;
      pal[i * 4] = e[2], pal[i * 4 + 1] = e[1], pal[i * 4 + 2] = e[0], pal[i * 4 + 3] = 255;
    }
  }
  if (off >= n) {
    error = "BMP pixel data missing";
    return false;
  }
  u32 W = u32(w), H = u32(h);
  std::vector<u8> idx;  // palette indices for RLE8
  if (comp == 1) {
    // Pixels that the runs skip or never reach keep index 0. Rows are in file order here; the
    // conversion loop below flips them through sy.
    idx.assign(size_t(W) * H, 0);
    size_t p = off;
    u32 x = 0, y = 0;
    while (p + 1 < n && y < H) {
      u8 a = d[p], b = d[p + 1];
      p += 2;
      if (a) {
        // A run stops at the right edge and does not wrap; x stays at W until an end-of-line or
        // delta code moves on.
        for (u32 i = 0; i < a && x < W; ++i) idx[size_t(y) * W + x++] = b;
      } else if (b == 0) {
        x = 0, ++y;
      } else if (b == 1) {
        break;
      } else if (b == 2) {
        if (p + 1 >= n) break;
        // A delta moves ahead without painting: the bytes 0 2 3 1 go three pixels right and one
        // row further. It may pass the edges, which the x < W and y < H tests catch before the
        // next write.
        x += d[p], y += d[p + 1];
        p += 2;
      } else {
        if (p + b > n) {
          error = "BMP run data is short";
          return false;
        }
        for (u32 i = 0; i < b; ++i)
          if (x < W) idx[size_t(y) * W + x++] = d[p + i];
        // Literal runs are padded to an even length: b = 3 consumes 4 bytes.
        p += (b + 1u) & ~1u;
      }
    }
  } else {
    size_t stride = ((size_t(W) * bpp + 31) / 32) * 4;
    // Rows are padded to 32 bits, so 5 pixels at 24 bits take 16 bytes. off < n was checked above,
    // so the subtraction cannot wrap.
    if (stride * H > n - off) {
      error = "BMP pixel data is short";
      return false;
    }
  }
  // Alpha is used only when a mask names it; a plain 32-bit file has am = 0 and comes out opaque.
  bool alpha = am != 0;
  out.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  out.width = W;
  out.height = H;
  out.file_format = FileFormat::Bmp;
  out.data.assign(1, std::vector<u8>(size_t(W) * H * 4));
  size_t stride = ((size_t(W) * bpp + 31) / 32) * 4;
  for (u32 y = 0; y < H; ++y) {
    u32 sy = top_down ? y : H - 1 - y;
    // Run-coded pixels were decoded into idx; only plain rows are in the file.
    const u8* row = comp == 1 ? nullptr : d + off + stride * sy;
    u8* o = out.data[0].data() + size_t(y) * W * 4;
    for (u32 x = 0; x < W; ++x, o += 4) {
      u8 r, g, b, a = 255;
      if (bpp <= 8) {
        u32 i;
        if (comp == 1)
          i = idx[size_t(sy) * W + x];
        else if (bpp == 8)
          i = row[x];
        else if (bpp == 4)
          i = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
        else
          i = (row[x / 8] >> (7 - (x & 7))) & 1;
        r = pal[i * 4], g = pal[i * 4 + 1], b = pal[i * 4 + 2];
      } else {
        u32 v;
        if (bpp == 16)
          v = le::u16_at(row + x * 2);
        else if (bpp == 24)
          v = le::u16_at(row + x * 3) | u32(row[x * 3 + 2]) << 16;
        else
          v = le::u32_at(row + x * 4);
        r = channel(v, rm), g = channel(v, gm), b = channel(v, bm);
        if (alpha) a = channel(v, am);
      }
      o[0] = b, o[1] = g, o[2] = r, o[3] = a;
    }
  }
  return true;
}

// Takes rows top first with R, G, B, A bytes, whereas load_bmp produces blue first, so its output
// needs red and blue swapped before it comes here.
std::vector<u8> encode_bmp24(u32 w, u32 h, const u8* rgba) {
  u32 stride = (w * 3 + 3) & ~3u;
  u32 image = stride * h, file = 54 + image;
  std::vector<u8> v(file, 0);
  v[0] = 'B', v[1] = 'M';
  le::put(&v[2], file);
  le::put(&v[10], u32(54));
  le::put(&v[14], u32(40));
  le::put(&v[18], w);
  le::put(&v[22], h);
  le::put(&v[26], u16(1));
  le::put(&v[28], u16(24));
  le::put(&v[34], image);
  for (u32 y = 0; y < h; ++y) {
    // The positive height in the header means bottom row first, so the source is read from its
    // last row upwards.
    const u8* s = rgba + size_t(h - 1 - y) * w * 4;
    u8* o = v.data() + 54 + size_t(y) * stride;
    for (u32 x = 0; x < w; ++x) o[x * 3] = s[x * 4 + 2], o[x * 3 + 1] = s[x * 4 + 1], o[x * 3 + 2] = s[x * 4];
  }
  return v;
}

}  // namespace plat::image
