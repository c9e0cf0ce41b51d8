#pragma once
// CubeTexture: a cube map of six square faces. Its texels are never scanned:
// a cube map counts as opaque.
#include "gfx/device_texture.h"

class CubeTexture : public DeviceTexture<IDirect3DCubeTexture9> {
 public:
  CubeTexture() = default;

  // Six faces: the level sum of one face times 6.
  u32 memory_size() override;
  // Always 0.
  i32 transparency() override;

  // An empty R8G8B8 cube map in the managed pool. 1 on success; a failure
  // is fatal.
  int create(u32 size, u32 level_count);
};
