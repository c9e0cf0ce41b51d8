// DDS files: the 128-byte header (magic and the 124-byte surface
// description), then every level of every face.
#include <cstring>

#include "platform/bytes.h"
#include "platform/gfx/format.h"
#include "platform/image/image.h"

namespace plat::image {

namespace {

constexpr u32 kMipCount = 0x20000;  // header flag: the mip count is valid
constexpr u32 kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000,
              kPfBumpDuDv = 0x80000;
constexpr u32 kCaps2Cubemap = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Pixel layout fields in header order, except that the four-character code between flags and bits
// is read separately.
struct Masks {
  u32 flags, bits, r, g, b, a;
};

// Matches exact mask sets only and returns D3DFMT_UNKNOWN for the rest. The alpha mask counts only
// if the alpha flag is set too: 32 bits with red 0xFF0000 and a = 0xFF000000 but no flag gives
// D3DFMT_X8R8G8B8.
D3DFORMAT from_masks(const Masks& m) {
  bool alpha = (m.flags & kPfAlphaPixels) != 0;
  if (m.flags & kPfRgb) {
    if (m.bits == 32) {
      if (m.r == 0xFF0000 && m.g == 0xFF00 && m.b == 0xFF)
        return alpha && m.a == 0xFF000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
      if (m.r == 0xFF && m.g == 0xFF00 && m.b == 0xFF0000)
        return alpha && m.a == 0xFF000000u ? D3DFMT_A8B8G8R8 : D3DFMT_X8B8G8R8;
      if (m.r == 0xFFFF && m.g == 0xFFFF0000u && m.b == 0) return D3DFMT_G16R16;
      if (m.r == 0x3FF00000 && m.g == 0xFFC00 && m.b == 0x3FF) return D3DFMT_A2R10G10B10;
    } else if (m.bits == 24) {
      if (m.r == 0xFF0000 && m.g == 0xFF00 && m.b == 0xFF) return D3DFMT_R8G8B8;
    } else if (m.bits == 16) {
      if (m.r == 0xF800 && m.g == 0x7E0 && m.b == 0x1F) return D3DFMT_R5G6B5;
      if (m.r == 0x7C00 && m.g == 0x3E0 && m.b == 0x1F)
        return alpha && m.a == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
      if (m.r == 0xF00 && m.g == 0xF0 && m.b == 0xF) return alpha && m.a == 0xF000 ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
    }
  } else if (m.flags & kPfLuminance) {
    if (m.bits == 8) return D3DFMT_L8;
    if (m.bits == 16 && alpha && m.a == 0xFF00) return D3DFMT_A8L8;
  } else if (m.flags & kPfAlpha) {
    if (m.bits == 8) return D3DFMT_A8;
  } else if (m.flags & kPfBumpDuDv) {
    if (m.bits == 16) return D3DFMT_V8U8;
    if (m.bits == 32 && m.r == 0xFFFF) return D3DFMT_V16U16;
  }
  return D3DFMT_UNKNOWN;
}

}  // namespace

// Validates the header, settles the format, then copies each level as stored, without converting
// pixels. Levels are appended to out.data, so it must be empty on entry for level l of a face to
// sit at face * levels + l. When the data runs short, out already holds the header values and the
// levels read so far.
bool load_dds(const u8* d, size_t n, Image& out, std::string& error) {
  // With 128 bytes present, all header reads below are in range.
  if (n < 128 || std::memcmp(d, "DDS ", 4) != 0 || le::u32_at(d + 4) != 124) {
    error = "bad DDS header";
    return false;
  }
  const u8* h = d + 4;
  u32 flags = le::u32_at(h + 4), height = le::u32_at(h + 8), width = le::u32_at(h + 12);
  // Without the flag the stored count is ignored and only the top level is read.
  u32 mips = (flags & kMipCount) ? le::u32_at(h + 24) : 1;
  Masks m{le::u32_at(h + 76), le::u32_at(h + 84), le::u32_at(h + 88),
          le::u32_at(h + 92), le::u32_at(h + 96), le::u32_at(h + 100)};
  u32 fourcc = le::u32_at(h + 80);
  u32 caps2 = le::u32_at(h + 108);
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      u64(width) * height > kMaxImagePixels) {
    error = "bad DDS size";
    return false;
  }
  if (caps2 & kCaps2Volume) {
    error = "volume DDS files are not supported";
    return false;
  }
  D3DFORMAT f = D3DFMT_UNKNOWN;
  if (m.flags & kPfFourCC) {
    // Four-character codes, or a format number stored in their place.
    f = D3DFORMAT(fourcc);
  } else {
    f = from_masks(m);
  }
  const gfx::FormatInfo* info = gfx::format_info(f);
  // Rejects formats missing from the format table as well as depth formats, which also makes the
  // sizes computed below meaningful.
  if (!info || info->depth) {
    error = "unsupported DDS pixel format";
    return false;
  }
  if (mips == 0) mips = 1;
  u32 full = gfx::full_mip_count(width, height);
  // An oversized count is cut to the full chain rather than refused, which bounds the loop below.
  if (mips > full) mips = full;
  u32 faces = 1;
  if (caps2 & kCaps2Cubemap) {
    // Either all six face bits are set or the file is refused, because the loop below reads six
    // faces without looking at the bits again.
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height) {
      error = "partial cube maps are not supported";
      return false;
    }
    faces = 6;
  }
  out.format = f;
  out.width = width;
  out.height = height;
  out.levels = mips;
  out.faces = faces;
  out.file_format = FileFormat::Dds;
  size_t pos = 128;
  for (u32 face = 0; face < faces; ++face) {
    for (u32 l = 0; l < mips; ++l) {
      u64 size = gfx::format_level_size(f, gfx::mip_size(width, l), gfx::mip_size(height, l));
      // pos never exceeds n, so n - pos cannot wrap. A zero size is refused as well.
      if (size == 0 || size > n - pos) {
        error = "DDS file is shorter than its levels";
        return false;
      }
      out.data.emplace_back(d + pos, d + pos + size);
      pos += size;
    }
  }
  return true;
}

// Writes the magic and 31 header words, 128 bytes together, so that the first level starts where
// load_dds expects it. The fields are purely positional: adding or dropping one shifts all that
// follow.
std::vector<u8> encode_dds(const Image& img) {
  ByteWriter v;
  v.put_bytes("DDS ", 4);
  const gfx::FormatInfo* info = gfx::format_info(img.format);
  bool compressed = info && info->block_bytes;
  v.put_u32(124);
  // kMipCount has to be set for more than one level, or load_dds would read back only the first.
  // The last flag tells how to read the size field after the width: bytes of the whole top level
  // for block formats, bytes of one row otherwise.
  v.put_u32(0x1 | 0x2 | 0x4 | 0x1000 | (img.levels > 1 ? kMipCount : 0) | (compressed ? 0x80000 : 0x8));
  v.put_u32(img.height);
  v.put_u32(img.width);
  v.put_u32(compressed ? u32(gfx::format_level_size(img.format, img.width, img.height))
                       : gfx::format_pitch(img.format, img.width));
  v.put_u32(0);
  v.put_u32(img.levels);
  for (int i = 0; i < 11; ++i) v.put_u32(0);
  // Pixel format: masks for the common layouts, the format number otherwise.
  struct M {
    D3DFORMAT f;
    u32 flags, bits, r, g, b, a;
  };
  // These masks have to agree with from_masks, or a saved file would load as another format or not
  // at all. Formats without an entry, such as D3DFMT_G16R16, are stored by number.
  static const M masks[] = {
      {D3DFMT_A8R8G8B8, kPfRgb | kPfAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
      {D3DFMT_X8R8G8B8, kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0},
      {D3DFMT_R8G8B8, kPfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0},
      {D3DFMT_R5G6B5, kPfRgb, 16, 0xF800, 0x7E0, 0x1F, 0},
      {D3DFMT_X1R5G5B5, kPfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0},
      {D3DFMT_A1R5G5B5, kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
      {D3DFMT_A4R4G4B4, kPfRgb | kPfAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000},
      {D3DFMT_L8, kPfLuminance, 8, 0xFF, 0, 0, 0},
      {D3DFMT_A8L8, kPfLuminance | kPfAlphaPixels, 16, 0xFF, 0, 0, 0xFF00},
      {D3DFMT_A8, kPfAlpha, 8, 0, 0, 0, 0xFF},
      {D3DFMT_V8U8, kPfBumpDuDv, 16, 0xFF, 0xFF00, 0, 0},
  };
  const M* found = nullptr;
  for (const M& m : masks)
    if (m.f == img.format) found = &m;
  // Both branches write seven words after this size, making the 32 bytes it announces.
  v.put_u32(32);
  if (found) {
    v.put_u32(found->flags);
    v.put_u32(0);
    v.put_u32(found->bits);
    v.put_u32(found->r);
    v.put_u32(found->g);
    v.put_u32(found->b);
    v.put_u32(found->a);
  } else {
    v.put_u32(kPfFourCC);
    // load_dds casts this number straight back to D3DFORMAT, so it needs no masks.
    v.put_u32(u32(img.format));
    for (int i = 0; i < 5; ++i) v.put_u32(0);
  }
  v.put_u32(0x1000 | (img.levels > 1 ? 0x400008 : 0) | (img.faces == 6 ? 0x8 : 0));
  // All face bits are set together, since load_dds turns down a cube map lacking one.
  v.put_u32(img.faces == 6 ? kCaps2Cubemap | kCaps2AllFaces : 0);
  v.put_u32(0);
  v.put_u32(0);
  v.put_u32(0);
  // Levels go out in the order held, so img.data must already run through all levels of one face
  // before the next.
  for (const auto& level : img.data) v.put_bytes(level.data(), level.size());
  return v.take();
}

}  // namespace plat::image
