/*
 * Keeps the typed device texture and the base interface in step. A loaded texture enters through
 * attach, which adds a reference of its own; a created one enters through adopt_or_fail, which
 * takes over the reference from the creation. Both paths end in set_device_texture, and
 * drop_device_texture lets both interfaces go. The alpha query reads the level 0 description,
 * while the memory sum reads every level.
 */
#include "gfx/device_texture.h"

#include <algorithm>

#include "core/err.h"
#include "gfx/format_tables.h"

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
    // DXT4 and DXT5 also end up here, so their alpha depth stays undetermined.
    default:
      return Texture::kNotDetermined;
  }
}

namespace {

// Bytes of one level of a format.
u32 level_memory(D3DFORMAT format, u32 w, u32 h) {
  // Compressed levels are counted in 4x4 blocks with at least one each way. A 256x256 DXT5 level
  // is 64 * 64 * 16 = 65536 bytes, and a 2x2 DXT1 level still takes 8.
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

}  // namespace

template <class I>
i32 DeviceTexture<I>::alpha_bits() {
  if (alpha_bits_cache != kNotDetermined) return alpha_bits_cache;
  // The cache is still undetermined at this point and is left so, which lets a call after the read
  // finishes ask again.
  if (is_read_pending()) return alpha_bits_cache;
  D3DSURFACE_DESC d;
  if (!is_loaded() || !texture || FAILED(texture->GetLevelDesc(0, &d))) return alpha_bits_cache = kCannotDetermine;
  // Formats outside the table stay undetermined and are looked at again.
  const i32 bits = alpha_bits_of_format(d.Format);
  if (bits >= 0) alpha_bits_cache = bits;
  return bits;
}

template <class I>
void DeviceTexture<I>::attach(I* loaded, i32 texture_kind) {
  if (!loaded) return;
  // The reference is taken before the drop, because the loaded texture may be the one already held
  // and could otherwise be destroyed.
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

template <class I>
void DeviceTexture<I>::drop_device_texture() {
  safe_release(texture);
  drop_base();
}

template <class I>
void DeviceTexture<I>::adopt_created(u32 w, u32 h, u32 level_count, i32 texture_kind) {
  IDirect3DBaseTexture9* base = query_base_texture(texture);
  if (!base) {
    safe_release(texture);
    report_texture_creation_failure(E_NOINTERFACE);
  }
  set_device_texture(base, w, h, level_count, texture_kind);
  base->Release();
}

template <class I>
void DeviceTexture<I>::adopt_or_fail(HRESULT made, u32 w, u32 h, u32 level_count, i32 texture_kind) {
  if (FAILED(made) || !texture) {
    texture = nullptr;
    report_texture_creation_failure(made);
  }
  adopt_created(w, h, level_count, texture_kind);
}

template <class I>
u32 DeviceTexture<I>::level_memory_sum() {
  if (!texture) return 0;
  u32 total = 0;
  const u32 count = texture->GetLevelCount();
  for (u32 i = 0; i < count; ++i) {
    D3DSURFACE_DESC d;
    // A level whose description cannot be read adds nothing to the sum.
    if (SUCCEEDED(texture->GetLevelDesc(i, &d))) total += level_memory(d.Format, d.Width, d.Height);
  }
  return total;
}

// The header declares these instantiations extern and the member bodies live here, so another
// interface type needs a line in both places.
template class DeviceTexture<IDirect3DTexture9>;
template class DeviceTexture<IDirect3DCubeTexture9>;
