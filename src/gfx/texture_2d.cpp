/*
 * Creates 2D textures and answers questions about their pixels by locking a level read-only and
 * reading its texels. transparency() looks at level 0 and caches the answer until a new device
 * texture is set, while every_texel_white() checks all levels anew on each call. Both hold back
 * while a background read is pending, and a format the scans can't read gives "cannot tell" or
 * false.
 */
#include "gfx/texture_2d.h"

#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "platform/gfx/d3dx9.h"

namespace {

// How the texels of a format with alpha are read: bytes per texel and the
// test that finds a transparent one. Alpha 252 and above counts as opaque.
struct AlphaScan {
  u32 bytes;
  bool (*transparent)(u32 texel);
};

// For example, 0x80302010 has alpha 0x80, below 0xFC, and is transparent; 0xFC302010 counts as
// opaque.
bool alpha_top_byte_32(u32 v) { return (v >> 24) < 0xFC; }
bool alpha_bit_15(u32 v) { return (v & 0x8000) == 0; }
// Four bits are too coarse for the 252 limit, so only the full value 0xF is opaque.
bool alpha_top_nibble(u32 v) { return (v >> 12) < 0xF; }
bool alpha_byte(u32 v) { return v < 0xFC; }
bool alpha_top_byte_16(u32 v) { return (v >> 8) < 0xFC; }

}  // namespace

i32 transparency_of_format(IDirect3DTexture9* texture, const D3DSURFACE_DESC& desc) {
  // Without alpha bits no texel is transparent.
  if (alpha_bits_of_format(desc.Format) == 0) return 0;
  AlphaScan scan{};
  switch (desc.Format) {
    case D3DFMT_A8R8G8B8:
      scan = {4, alpha_top_byte_32};
      break;
    case D3DFMT_A1R5G5B5:
      scan = {2, alpha_bit_15};
      break;
    case D3DFMT_A4R4G4B4:
      scan = {2, alpha_top_nibble};
      break;
    case D3DFMT_A8:
      scan = {1, alpha_byte};
      break;
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8P8:
      scan = {2, alpha_top_byte_16};
      break;
    default:
      return Texture::kCannotDetermine;
  }
  D3DLOCKED_RECT lr;
  // From here on, the level must be unlocked on every way out, which is why the scan leaves its
  // loops by result and not by a return.
  if (FAILED(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY)) || !lr.pBits) return Texture::kCannotDetermine;
  i32 result = 0;
  for (u32 y = 0; y < desc.Height && !result; ++y) {
    // Rows are stepped by Pitch, as a locked row may be longer than its texels.
    const u8* row = static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch);
    for (u32 x = 0; x < desc.Width; ++x) {
      u32 v = 0;
      // Bytes are joined lowest first: 10 20 30 80 in memory become 0x80302010, with alpha on top.
      for (u32 b = 0; b < scan.bytes; ++b) v |= u32(row[x * scan.bytes + b]) << (8 * b);
      if (scan.transparent(v)) {
        result = 1;
        break;
      }
    }
  }
  texture->UnlockRect(0);
  return result;
}

bool level_is_white(IDirect3DTexture9* texture, u32 level) {
  D3DSURFACE_DESC desc;
  if (!texture || FAILED(texture->GetLevelDesc(level, &desc))) return false;
  u32 bytes = 0, mask = 0;
  switch (desc.Format) {
    case D3DFMT_A8R8G8B8:
      bytes = 4, mask = 0xFFFFFFFFu;
      break;
    case D3DFMT_X8R8G8B8:
      // The top byte of this format is unused, so the mask leaves it out of the test.
      bytes = 4, mask = 0x00FFFFFFu;
      break;
    case D3DFMT_R8G8B8:
      bytes = 3, mask = 0x00FFFFFFu;
      break;
    default:
      return false;
  }
  D3DLOCKED_RECT lr;
  if (FAILED(texture->LockRect(level, &lr, nullptr, D3DLOCK_READONLY)) || !lr.pBits) return false;
  bool white = true;
  for (u32 y = 0; y < desc.Height && white; ++y) {
    const u8* row = static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch);
    for (u32 x = 0; x < desc.Width && white; ++x) {
      u32 v = 0;
      for (u32 b = 0; b < bytes; ++b) v |= u32(row[x * bytes + b]) << (8 * b);
      white = (v & mask) == mask;
    }
  }
  texture->UnlockRect(level);
  return white;
}

bool Texture2D::every_texel_white() {
  if (is_read_pending() || !is_loaded() || !texture) return false;
  const u32 n = texture->GetLevelCount();
  for (u32 level = 0; level < n; ++level)
    if (!level_is_white(texture, level)) return false;
  // A texture without levels proves nothing and counts as not white.
  return n > 0;
}

u32 Texture2D::memory_size() { return level_memory_sum(); }

i32 Texture2D::transparency() {
  if (transparency_cache != kNotDetermined) return transparency_cache;
  // The undetermined value is returned without being settled, so a later call can still scan the
  // finished texture.
  if (is_read_pending()) return transparency_cache;
  D3DSURFACE_DESC d;
  // The failure is cached too, so it isn't tried again until set_device_texture() resets the
  // cache.
  if (!is_loaded() || !texture || FAILED(texture->GetLevelDesc(0, &d))) return transparency_cache = kCannotDetermine;
  return transparency_cache = transparency_of_format(texture, d);
}

int Texture2D::create(u32 w, u32 h, u32 level_count, i32 pixel_format, u32 pool) {
  return create_texture(w, h, level_count, 0, pixel_format_to_d3d_format(pixel_format), D3DPOOL(pool), kKind2D);
}

int Texture2D::create_texture(u32 w, u32 h, u32 level_count, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              i32 texture_kind) {
  // The creation below writes a new pointer into texture, so the old one must be let go first.
  drop_device_texture();
  adopt_or_fail(D3DXCreateTexture(sys3d.device, w, h, level_count, usage, format, pool, &texture), w, h, level_count,
                texture_kind);
  return 1;
}
