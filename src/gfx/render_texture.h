#pragma once
// RenderTexture: a depth-stencil texture in the device's default pool (the
// shadow maps draw their depth into one). Like DynamicTexture it is linked
// into the device's resource list and rebuilt after a device reset.
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"

class RenderTexture : public Texture2D {
 public:
  RenderTexture() = default;
  ~RenderTexture() override;

  // `depth_format` 0 asks for the device's own depth-stencil format, and
  // keeps asking for it at every rebuild. 1 on success; a failure is fatal.
  int create(u32 w, u32 h, u32 level_count, D3DFORMAT depth_format);
  // As create with the format of a dynamic-texture format kind; an unknown
  // kind is fatal.
  int create_by_kind(u32 w, u32 h, u32 level_count, i32 format_kind);
  void restore();
  // As Texture2D::attach, keeping the level-0 format, then linked.
  void attach(IDirect3DTexture9* loaded, i32 texture_kind);
  static void on_device_event(void* context, i32 event, u32 argument);

  // The format asked for; 0 stands for the device's depth-stencil format.
  D3DFORMAT format = D3DFMT_UNKNOWN;
  DeviceResource device_link{};

 private:
  // The device texture in `format` (0: the device's depth format), kind 5.
  void create_device_texture();
};
