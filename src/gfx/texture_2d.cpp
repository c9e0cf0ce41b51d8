#include "gfx/texture_2d.h"

#include <algorithm>
#include <cstring>

#include "core/err.h"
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

bool alpha_top_byte_32(u32 v) { return (v >> 24) < 0xFC; }
bool alpha_bit_15(u32 v) { return (v & 0x8000) == 0; }
bool alpha_top_nibble(u32 v) { return (v >> 12) < 0xF; }
bool alpha_byte(u32 v) { return v < 0xFC; }
bool alpha_top_byte_16(u32 v) { return (v >> 8) < 0xFC; }

}  // namespace

i32 transparency_of_format(IDirect3DTexture9* texture, const D3DSURFACE_DESC& desc) {
  AlphaScan scan{};
  switch (desc.Format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_P8:
      return 0;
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
  if (FAILED(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY)) || !lr.pBits) return Texture::kCannotDetermine;
  i32 result = 0;
  for (u32 y = 0; y < desc.Height && !result; ++y) {
    const u8* row = static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch);
    for (u32 x = 0; x < desc.Width; ++x) {
      u32 v = 0;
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

i32 alpha_bits_of_format(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_P8:
      return 0;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_DXT1:
      return 1;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
      return 4;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8P8:
      return 8;
    default:
      return Texture::kNotDetermined;
  }
}

u32 level_memory(D3DFORMAT format, u32 w, u32 h) {
  const u32 bw = std::max(1u, w / 4), bh = std::max(1u, h / 4);
  switch (format) {
    case D3DFMT_DXT1:
      return bw * bh * 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return bw * bh * 16;
    default:
      return w * h * d3d_format_bytes_per_pixel(format);
  }
}

Texture2D::~Texture2D() { safe_release(texture); }

void Texture2D::drop_device_texture() {
  safe_release(texture);
  drop_base();
}

u32 Texture2D::memory_size() {
  if (!texture) return 0;
  u32 total = 0;
  const u32 count = texture->GetLevelCount();
  for (u32 i = 0; i < count; ++i) {
    D3DSURFACE_DESC d;
    if (SUCCEEDED(texture->GetLevelDesc(i, &d))) total += level_memory(d.Format, d.Width, d.Height);
  }
  return total;
}

i32 Texture2D::transparency() {
  if (transparency_cache != kNotDetermined) return transparency_cache;
  if (is_read_pending()) return transparency_cache;
  D3DSURFACE_DESC d;
  if (!is_loaded() || !texture || FAILED(texture->GetLevelDesc(0, &d))) return transparency_cache = kCannotDetermine;
  return transparency_cache = transparency_of_format(texture, d);
}

i32 Texture2D::alpha_bits() {
  if (alpha_bits_cache != kNotDetermined) return alpha_bits_cache;
  if (is_read_pending()) return alpha_bits_cache;
  D3DSURFACE_DESC d;
  if (!is_loaded() || !texture || FAILED(texture->GetLevelDesc(0, &d))) return alpha_bits_cache = kCannotDetermine;
  // Formats outside the table stay undetermined and are looked at again.
  const i32 bits = alpha_bits_of_format(d.Format);
  if (bits >= 0) alpha_bits_cache = bits;
  return bits;
}

int Texture2D::create(u32 w, u32 h, u32 level_count, i32 pixel_format, u32 pool) {
  return create_texture(w, h, level_count, 0, pixel_format_to_d3d_format(pixel_format), D3DPOOL(pool), kKind2D);
}

int Texture2D::create_texture(u32 w, u32 h, u32 level_count, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              i32 texture_kind) {
  drop_device_texture();
  const HRESULT hr = D3DXCreateTexture(sys3d.device, w, h, level_count, usage, format, pool, &texture);
  if (FAILED(hr) || !texture) {
    texture = nullptr;
    report_texture_creation_failure(hr);
  }
  adopt_created(w, h, level_count, texture_kind);
  return 1;
}

void Texture2D::adopt_created(u32 w, u32 h, u32 level_count, i32 texture_kind) {
  IDirect3DBaseTexture9* base = query_base_texture(texture);
  if (!base) {
    safe_release(texture);
    report_texture_creation_failure(E_NOINTERFACE);
  }
  set_device_texture(base, w, h, level_count, texture_kind);
  base->Release();
}

void Texture2D::attach(IDirect3DTexture9* loaded, i32 texture_kind) {
  if (!loaded) return;
  loaded->AddRef();
  drop_device_texture();
  texture = loaded;
  D3DSURFACE_DESC d;
  if (FAILED(texture->GetLevelDesc(0, &d))) err.fatal("Cannot read texture surface desc");
  IDirect3DBaseTexture9* base = query_base_texture(texture);
  if (!base) {
    safe_release(texture);
    return;
  }
  set_device_texture(base, d.Width, d.Height, texture->GetLevelCount(), texture_kind);
  base->Release();
}
