#include "gfx/cube_texture.h"

#include "core/err.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "platform/gfx/d3dx9.h"

CubeTexture::~CubeTexture() { safe_release(texture); }

u32 CubeTexture::memory_size() {
  if (!texture) return 0;
  u32 total = 0;
  const u32 count = texture->GetLevelCount();
  for (u32 i = 0; i < count; ++i) {
    D3DSURFACE_DESC d;
    if (SUCCEEDED(texture->GetLevelDesc(i, &d))) total += level_memory(d.Format, d.Width, d.Height) * 6;
  }
  return total;
}

i32 CubeTexture::transparency() { return transparency_cache = 0; }

i32 CubeTexture::alpha_bits() {
  if (alpha_bits_cache != kNotDetermined) return alpha_bits_cache;
  if (is_read_pending()) return alpha_bits_cache;
  D3DSURFACE_DESC d;
  if (!is_loaded() || !texture || FAILED(texture->GetLevelDesc(0, &d))) return alpha_bits_cache = kCannotDetermine;
  const i32 bits = alpha_bits_of_format(d.Format);
  if (bits >= 0) alpha_bits_cache = bits;
  return bits;
}

int CubeTexture::create(u32 size, u32 level_count) {
  safe_release(texture);
  drop_base();
  const HRESULT hr =
      D3DXCreateCubeTexture(sys3d.device, size, level_count, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &texture);
  if (FAILED(hr) || !texture) {
    texture = nullptr;
    report_texture_creation_failure(hr);
  }
  IDirect3DBaseTexture9* base = query_base_texture(texture);
  if (!base) {
    safe_release(texture);
    report_texture_creation_failure(E_NOINTERFACE);
  }
  set_device_texture(base, size, size, level_count, kKindCube);
  base->Release();
  return 1;
}

void CubeTexture::attach(IDirect3DCubeTexture9* loaded, i32 texture_kind) {
  if (!loaded) return;
  loaded->AddRef();
  safe_release(texture);
  drop_base();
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
