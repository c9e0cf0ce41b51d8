/*
 * Creates cube maps through the shared adoption path, sizes them from one face's levels, and
 * reports them opaque without reading any texels.
 */
#include "gfx/cube_texture.h"

#include "gfx/sys3d.h"
#include "platform/gfx/d3dx9.h"

u32 CubeTexture::memory_size() { return level_memory_sum() * 6; }

i32 CubeTexture::transparency() { return transparency_cache = 0; }

int CubeTexture::create(u32 size, u32 level_count) {
  drop_device_texture();
  adopt_or_fail(D3DXCreateCubeTexture(sys3d.device, size, level_count, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &texture),
                size, size, level_count, kKindCube);
  return 1;
}
