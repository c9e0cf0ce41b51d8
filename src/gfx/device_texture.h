#pragma once
// DeviceTexture: what a 2D texture and a cube map share, the device
// texture of interface I (IDirect3DTexture9 or IDirect3DCubeTexture9) held
// beside the base interface, adopted from a load or a creation, and the
// pixel queries read off its level-0 description.
#include "gfx/texture.h"

template <class I>
class DeviceTexture : public Texture {
 public:
  ~DeviceTexture() override { safe_release(texture); }

  i32 alpha_bits() override;

  // Adopts a loaded texture (one reference of its own) with the size and
  // levels it has.
  void attach(I* loaded, i32 texture_kind);

  I* texture = nullptr;

 protected:
  // Releases `texture` and the base interface.
  void drop_device_texture();
  // Takes over a texture that holds one reference for us; a texture without
  // the base interface is fatal.
  void adopt_created(u32 w, u32 h, u32 level_count, i32 texture_kind);
  // The same after a creation into `texture` that gave `made`; a failed
  // creation is fatal.
  void adopt_or_fail(HRESULT made, u32 w, u32 h, u32 level_count, i32 texture_kind);
  // Bytes of texel memory of all levels of one face.
  u32 level_memory_sum();
};

extern template class DeviceTexture<IDirect3DTexture9>;
extern template class DeviceTexture<IDirect3DCubeTexture9>;

// The alpha bits of a format: 0, 1, 4 or 8, or -1 for formats outside the table.
i32 alpha_bits_of_format(D3DFORMAT format);
