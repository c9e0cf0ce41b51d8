/*
 * Describes how each D3D surface format in its table lies in memory and is stored in GL, and
 * converts pixels of common colour formats to and from RGBA8. Small builders make the records, one
 * table collects them on first use, and lookups by format search that table. The pitch, row and
 * size helpers go through the same lookup, so an unlisted format gives a pitch and a level size of
 * zero. The two pixel converters don't consult the table but switch on the format themselves, so a
 * new convertible format needs a table record and a case in both.
 */
#include "platform/gfx/format.h"

#include <cstring>

#include "platform/bytes.h"
#include "platform/gfx/gl.h"

namespace plat::gfx {

namespace {

// Short names for the swizzle columns of the table. Z and O make a channel read as constant 0 or 1
// instead of a stored component.
constexpr u32 R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, Z = GL_ZERO, O = GL_ONE;

// Uncompressed colour formats. Leaving out s0 to s3 keeps them 0, the identity swizzle, and
// block_bytes stays 0, which is what marks the format as not compressed.
FormatInfo make(D3DFORMAT f, u32 bpp, bool alpha, bool tex, bool rt, u32 internal, u32 fmt, u32 type, u32 s0 = 0,
                u32 s1 = 0, u32 s2 = 0, u32 s3 = 0) {
  FormatInfo i;
  i.format = f;
  i.bytes_per_pixel = bpp;
  i.has_alpha = alpha;
  i.texture = tex;
  i.render_target = rt;
  i.gl_internal = internal;
  i.gl_format = fmt;
  i.gl_type = type;
  i.swizzle[0] = s0;
  i.swizzle[1] = s1;
  i.swizzle[2] = s2;
  i.swizzle[3] = s3;
  return i;
}

// Formats of 4x4 blocks. gl_format and gl_type stay 0, and bytes_per_pixel is 0 because a pixel
// has no byte size of its own; sizes must come from block_bytes.
FormatInfo block(D3DFORMAT f, u32 bytes, u32 internal) {
  FormatInfo i;
  i.format = f;
  i.block_bytes = bytes;
  i.bytes_per_pixel = 0;
  i.has_alpha = true;
  i.texture = true;
  i.gl_internal = internal;
  return i;
}

// Depth formats can be sampled, but render_target stays false: that flag covers colour targets
// only.
FormatInfo depth(D3DFORMAT f, u32 bpp, bool stencil, u32 internal, u32 fmt, u32 type) {
  FormatInfo i;
  i.format = f;
  i.bytes_per_pixel = bpp;
  i.depth = true;
  i.stencil = stencil;
  i.texture = true;
  i.gl_internal = internal;
  i.gl_format = fmt;
  i.gl_type = type;
  return i;
}

// add does not check the bound. The constructor fills 38 of the 48 slots, so enlarge items before
// adding more than ten further formats.
struct FormatTable {
  FormatInfo items[48];
  int count = 0;
  void add(const FormatInfo& i) { items[count++] = i; }
  FormatTable() {
    // The D3D name lists channels from the high byte down, so in little-endian memory the bytes
    // run B, G, R, A. That is why it uploads as GL_BGRA.
    add(make(D3DFMT_A8R8G8B8, 4, true, true, true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE));
    add(make(D3DFMT_X8R8G8B8, 4, false, true, true, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE));
    add(make(D3DFMT_A8B8G8R8, 4, true, true, true, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
    add(make(D3DFMT_X8B8G8R8, 4, false, true, true, GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE));
    add(make(D3DFMT_R8G8B8, 3, false, true, false, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE));
    add(make(D3DFMT_R5G6B5, 2, false, true, true, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5));
    // The REV types put the first component in the lowest bits: with GL_BGRA, blue is bits 0 to 4
    // and the alpha or unused bit is bit 15, as D3D packs it.
    add(make(D3DFMT_X1R5G5B5, 2, false, true, true, GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV));
    add(make(D3DFMT_A1R5G5B5, 2, true, true, true, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV));
    add(make(D3DFMT_A4R4G4B4, 2, true, true, true, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV));
    add(make(D3DFMT_X4R4G4B4, 2, false, true, false, GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV));
    add(make(D3DFMT_A2R10G10B10, 4, true, true, true, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV));
    // Alpha only, kept in the alpha channel of an RGBA texture so that it can
    // be a render target whose alpha writes land in the stored value.
    add(make(D3DFMT_A8, 1, true, true, true, GL_RGBA8, GL_ALPHA, GL_UNSIGNED_BYTE, Z, Z, Z, A));
    // Luminance is stored in red and repeated into green and blue by the swizzle.
    add(make(D3DFMT_L8, 1, false, true, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, R, R, R, O));
    add(make(D3DFMT_A8L8, 2, true, true, false, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, R, R, R, G));
    // For formats of one or two channels D3D reads the absent ones as 1, where GL would give 0 for
    // green and blue, hence the O entries.
    add(make(D3DFMT_V8U8, 2, false, true, false, GL_RG8_SNORM, GL_RG, GL_BYTE, R, G, O, O));
    add(make(D3DFMT_V16U16, 4, false, true, false, GL_RG16_SNORM, GL_RG, GL_SHORT, R, G, O, O));
    add(make(D3DFMT_G16R16, 4, false, true, true, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, R, G, O, O));
    add(make(D3DFMT_A16B16G16R16, 8, true, true, true, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT));
    add(make(D3DFMT_R16F, 2, false, true, true, GL_R16F, GL_RED, GL_HALF_FLOAT, R, O, O, O));
    add(make(D3DFMT_G16R16F, 4, false, true, true, GL_RG16F, GL_RG, GL_HALF_FLOAT, R, G, O, O));
    add(make(D3DFMT_A16B16G16R16F, 8, true, true, true, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT));
    add(make(D3DFMT_R32F, 4, false, true, true, GL_R32F, GL_RED, GL_FLOAT, R, O, O, O));
    add(make(D3DFMT_G32R32F, 8, false, true, true, GL_RG32F, GL_RG, GL_FLOAT, R, G, O, O));
    add(make(D3DFMT_A32B32G32R32F, 16, true, true, true, GL_RGBA32F, GL_RGBA, GL_FLOAT));
    add(block(D3DFMT_DXT1, 8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));
    // DXT2 and DXT3 share one block layout, as do DXT4 and DXT5. They differ only in whether
    // colour is premultiplied by alpha, which GL storage does not record.
    add(block(D3DFMT_DXT2, 16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT));
    add(block(D3DFMT_DXT3, 16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT));
    add(block(D3DFMT_DXT4, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));
    add(block(D3DFMT_DXT5, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));
    add(depth(D3DFMT_D16, 2, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT));
    add(depth(D3DFMT_D16_LOCKABLE, 2, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT));
    add(depth(D3DFMT_D24X8, 4, false, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT));
    add(depth(D3DFMT_D32, 4, false, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT));
    add(depth(D3DFMT_D24S8, 4, true, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8));
    add(depth(D3DFMT_D24X4S4, 4, true, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8));
    add(depth(D3DFMT_D15S1, 2, true, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8));
    add(depth(D3DFMT_D32F_LOCKABLE, 4, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT));
    add(depth(D3DFMT_D24FS8, 4, true, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8));
  }
};

// Built on the first call and never changed afterwards, so the pointers format_info returns stay
// valid until the program ends.
const FormatTable& table() {
  static const FormatTable t;
  return t;
}

}  // namespace

const FormatInfo* format_info(D3DFORMAT format) {
  const FormatTable& t = table();
  for (int i = 0; i < t.count; ++i)
    if (t.items[i].format == format) return &t.items[i];
  return nullptr;
}

u32 format_pitch(D3DFORMAT format, u32 width) {
  const FormatInfo* i = format_info(format);
  if (!i) return 0;
  // Partial blocks count as whole ones: DXT1 at width 10 takes (10 + 3) / 4 = 3 blocks, 24 bytes.
  // Rows are tightly packed, so R8G8B8 at width 5 has a pitch of 15.
  if (i->block_bytes) return ((width + 3) / 4) * i->block_bytes;
  return width * i->bytes_per_pixel;
}

u32 format_rows(D3DFORMAT format, u32 height) { return is_compressed(format) ? (height + 3) / 4 : height; }

u64 format_level_size(D3DFORMAT format, u32 width, u32 height) {
  // Widened before multiplying: a 16384 x 16384 level of 16-byte pixels is exactly 4 GiB, which
  // would wrap to 0 in 32 bits.
  return u64(format_pitch(format, width)) * format_rows(format, height);
}

// Counts the halvings of the larger edge down to 1, plus the top level: 256 x 64 gives 9. A size
// of zero still gives 1.
u32 full_mip_count(u32 width, u32 height) {
  u32 m = width > height ? width : height;
  u32 n = 1;
  while (m > 1) {
    m >>= 1;
    ++n;
  }
  return n;
}

namespace {
inline u8 expand(u32 v, u32 bits) {
  if (bits == 0) return 0;
  u32 max = (1u << bits) - 1;
  // Scales to 0..255, rounding to nearest: the 5-bit value 16 gives (4080 + 15) / 31 = 132, and 31
  // gives 255.
  return u8((v * 255 + max / 2) / max);
}
}  // namespace

// Each case advances s by its own pixel size. An unsupported format fails at the first pixel with
// nothing written, but a count of 0 returns true for any format.
bool pixels_to_rgba8(D3DFORMAT format, const u8* s, u32 count, u8* o) {
  for (u32 n = 0; n < count; ++n, o += 4) {
    switch (format) {
      case D3DFMT_A8R8G8B8:
        o[0] = s[2], o[1] = s[1], o[2] = s[0], o[3] = s[3], s += 4;
        break;
      case D3DFMT_X8R8G8B8:
        o[0] = s[2], o[1] = s[1], o[2] = s[0], o[3] = 255, s += 4;
        break;
      case D3DFMT_A8B8G8R8:
        o[0] = s[0], o[1] = s[1], o[2] = s[2], o[3] = s[3], s += 4;
        break;
      case D3DFMT_X8B8G8R8:
        o[0] = s[0], o[1] = s[1], o[2] = s[2], o[3] = 255, s += 4;
        break;
      case D3DFMT_R8G8B8:
        o[0] = s[2], o[1] = s[1], o[2] = s[0], o[3] = 255, s += 3;
        break;
      case D3DFMT_R5G6B5: {
        u16 v = le::u16_at(s);
        s += 2;
        o[0] = expand(v >> 11, 5), o[1] = expand((v >> 5) & 63, 6), o[2] = expand(v & 31, 5);
        o[3] = 255;
        break;
      }
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: {
        u16 v = le::u16_at(s);
        s += 2;
        o[0] = expand((v >> 10) & 31, 5), o[1] = expand((v >> 5) & 31, 5);
        o[2] = expand(v & 31, 5);
        o[3] = (format == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 255 : 0;
        break;
      }
      case D3DFMT_A4R4G4B4:
      case D3DFMT_X4R4G4B4: {
        u16 v = le::u16_at(s);
        s += 2;
        o[0] = expand((v >> 8) & 15, 4), o[1] = expand((v >> 4) & 15, 4);
        o[2] = expand(v & 15, 4);
        o[3] = format == D3DFMT_X4R4G4B4 ? 255 : expand(v >> 12, 4);
        break;
      }
      case D3DFMT_A8:
        o[0] = o[1] = o[2] = 0, o[3] = s[0], s += 1;
        break;
      case D3DFMT_L8:
        o[0] = o[1] = o[2] = s[0], o[3] = 255, s += 1;
        break;
      case D3DFMT_A8L8:
        o[0] = o[1] = o[2] = s[0], o[3] = s[1], s += 2;
        break;
      default:
        return false;
    }
  }
  return true;
}

// Channels are narrowed by dropping low bits. This exactly undoes expand: 5-bit 16 widens to 132,
// and 132 >> 3 is 16 again.
bool rgba8_to_pixels(D3DFORMAT format, const u8* c, u32 count, u8* d) {
  for (u32 n = 0; n < count; ++n, c += 4) {
    switch (format) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8:
        d[0] = c[2], d[1] = c[1], d[2] = c[0], d[3] = format == D3DFMT_A8R8G8B8 ? c[3] : 255;
        d += 4;
        break;
      case D3DFMT_A8B8G8R8:
      case D3DFMT_X8B8G8R8:
        d[0] = c[0], d[1] = c[1], d[2] = c[2], d[3] = format == D3DFMT_A8B8G8R8 ? c[3] : 255;
        d += 4;
        break;
      case D3DFMT_R8G8B8:
        d[0] = c[2], d[1] = c[1], d[2] = c[0], d += 3;
        break;
      case D3DFMT_R5G6B5:
        le::put(d, u16(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)));
        d += 2;
        break;
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5:
        // One-bit alpha switches at 128, so 127 stores 0. The X format has its unused bit set, as
        // if opaque.
        le::put(d, u16(((format == D3DFMT_X1R5G5B5 || c[3] >= 128) ? 0x8000 : 0) | ((c[0] >> 3) << 10) |
                       ((c[1] >> 3) << 5) | (c[2] >> 3)));
        d += 2;
        break;
      case D3DFMT_A4R4G4B4:
      case D3DFMT_X4R4G4B4:
        le::put(d, u16(((format == D3DFMT_X4R4G4B4 ? 15 : c[3] >> 4) << 12) | ((c[0] >> 4) << 8) | ((c[1] >> 4) << 4) |
                       (c[2] >> 4)));
        d += 2;
        break;
      case D3DFMT_A8:
        d[0] = c[3], d += 1;
        break;
      case D3DFMT_L8:
        // The weights add up to 256, so white stays 255 and grey keeps its value; pure green gives
        // 38250 >> 8 = 149.
        d[0] = u8((c[0] * 77 + c[1] * 150 + c[2] * 29) >> 8), d += 1;
        break;
      case D3DFMT_A8L8:
        d[0] = u8((c[0] * 77 + c[1] * 150 + c[2] * 29) >> 8), d[1] = c[3], d += 2;
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace plat::gfx
