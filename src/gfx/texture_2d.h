#pragma once
// Texture2D: an ordinary 2D texture, empty (create) or loaded by the texture
// manager (attach). Its pixel queries and memory size also serve the bump
// map, dynamic and render kinds, which are 2D textures too.
#include "gfx/texture.h"

class Texture2D : public Texture {
 public:
  Texture2D() = default;
  ~Texture2D() override;

  u32 memory_size() override;
  i32 transparency() override;
  i32 alpha_bits() override;

  // An empty texture: engine pixel-format code (a code without a device
  // format lets the creation choose), `level_count` 0 for a full chain, the
  // device pool number (1 managed). 1 on success; a failure is fatal.
  int create(u32 w, u32 h, u32 level_count, i32 pixel_format, u32 pool);
  // Adopts a loaded texture (one reference of its own) with the size and
  // levels it has; the manager passes kind 1.
  void attach(IDirect3DTexture9* loaded, i32 texture_kind);

  IDirect3DTexture9* texture = nullptr;

 protected:
  // Releases `texture` and the base interface.
  void drop_device_texture();
  // Creation through the extension library with the given usage, format and
  // pool; the new texture is set with `texture_kind`.
  int create_texture(u32 w, u32 h, u32 level_count, DWORD usage, D3DFORMAT format, D3DPOOL pool, i32 texture_kind);
  // Takes over a texture that holds one reference for us.
  void adopt_created(u32 w, u32 h, u32 level_count, i32 texture_kind);
};

// The pixel queries on the level-0 description and texels of a 2D texture.
i32 transparency_of_format(IDirect3DTexture9* texture, const D3DSURFACE_DESC& desc);
// The alpha bits of a format: 0, 1, 4 or 8, or -1 for formats outside the table.
i32 alpha_bits_of_format(D3DFORMAT format);
// Bytes of one level of a format.
u32 level_memory(D3DFORMAT format, u32 w, u32 h);
