#pragma once
// Texture2D: an ordinary 2D texture, empty (create) or loaded by the texture
// manager (attach). Its pixel queries and memory size also serve the bump
// map, dynamic and render kinds, which are 2D textures too.
#include "gfx/device_texture.h"

class Texture2D : public DeviceTexture<IDirect3DTexture9> {
 public:
  Texture2D() = default;

  u32 memory_size() override;
  i32 transparency() override;
  bool every_texel_white() override;

  // An empty texture: engine pixel-format code (a code without a device
  // format lets the creation choose), `level_count` 0 for a full chain, the
  // device pool number (1 managed). 1 on success; a failure is fatal.
  int create(u32 w, u32 h, u32 level_count, i32 pixel_format, u32 pool);

 protected:
  // Creation through the extension library with the given usage, format and
  // pool; the new texture is set with `texture_kind`.
  int create_texture(u32 w, u32 h, u32 level_count, DWORD usage, D3DFORMAT format, D3DPOOL pool, i32 texture_kind);
};

// The pixel queries on the level-0 description and texels of a 2D texture.
i32 transparency_of_format(IDirect3DTexture9* texture, const D3DSURFACE_DESC& desc);
// Every texel of level `level` is opaque white; false for a format not read.
bool level_is_white(IDirect3DTexture9* texture, u32 level);
