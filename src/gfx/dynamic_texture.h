#pragma once
// DynamicTexture: a render-target texture in the device's default pool, of
// a format chosen by kind. Default-pool textures do not survive a device
// reset, so the texture links itself into the device's resource list and
// drops its device texture before a reset and builds it again, cleared to
// opaque black, after one.
//
// Format kinds: 0 the back-buffer format at creation, 1 A8R8G8B8, 2 R16F,
// 3 R32F, 4 D24X8 (a depth texture of one level), 5 A16B16G16R16F,
// 6 A32B32G32R32F, 7 G16R16F, 8 G32R32F, 9 A8, 10 G16R16.
#include "gfx/matrix4.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"

class DynamicTexture : public Texture2D {
 public:
  static constexpr i32 kFormatKinds = 11;
  static constexpr i32 kDepthKind = 4;

  DynamicTexture() = default;
  ~DynamicTexture() override;

  // 1 on success. An unknown kind, or a failed kind-4 creation, gives 0
  // without a message; any other failure is fatal.
  int create(u32 w, u32 h, u32 level_count, i32 format_kind);
  // Builds the device texture again from the stored size, levels and format.
  void restore();
  // Clears level 0 to opaque black, leaving the device's render target and
  // depth surface as they were; nothing for a depth texture.
  void clear_to_black();
  // As Texture2D::attach, then linked for device resets; `format` is unset.
  void attach(IDirect3DTexture9* loaded, i32 texture_kind);
  // The device-resource handler: 0 drops the device texture, 1 restores it.
  static void on_device_event(void* context, i32 event, u32 argument);

  D3DFORMAT format = D3DFMT_UNKNOWN;
  DeviceResource device_link{};
  // A planar reflection drawn into it this frame (its owner clears the flag
  // before the view's reflection pass) and the texture matrix that projects
  // it; later users of the texture in the same frame copy the matrix.
  u8 reflection_done = 0;
  Matrix4 reflection_matrix = identity_matrix;
};

// The device format of a format kind (kind 0: the current back-buffer
// format), D3DFMT_UNKNOWN for a kind outside the table.
D3DFORMAT dynamic_kind_format(i32 format_kind);
// The kind of a listed device format, 0 for every other format.
i32 dynamic_format_kind(D3DFORMAT format);

// Entries of the device's resource list for textures: set up with the
// handler and the texture as context (argument 0) and linked into `sys3d`'s
// list; unlinked from whichever list holds them.
void link_texture_resource(DeviceResource& entry, DeviceResource::Handler handler, void* texture);
void unlink_texture_resource(DeviceResource& entry);
