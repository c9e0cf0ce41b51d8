/*
 * Creates a depth-stencil texture and keeps it alive across device resets. The requested format,
 * size and level count stay in the object; the lost event drops the device texture and the
 * restored event builds it again from them.
 */
#include "gfx/render_texture.h"

#include "core/err.h"
#include "gfx/dynamic_texture.h"
#include "platform/gfx/d3dx9.h"

RenderTexture::~RenderTexture() {
  safe_release(texture);
  // Without this the device's list would keep a callback with a pointer to a destroyed object.
  unlink_texture_resource(device_link);
}

int RenderTexture::create(u32 w, u32 h, u32 level_count, D3DFORMAT depth_format) {
  // The object may already be linked from an earlier create, so it leaves the list before being
  // linked again below.
  unlink_texture_resource(device_link);
  drop_device_texture();
  format = depth_format;
  width = w;
  height = h;
  levels = level_count;
  // Reads the four members set above, so it has to come after them.
  create_device_texture();
  link_texture_resource(device_link, on_device_event, this);
  return 1;
}

int RenderTexture::create_by_kind(u32 w, u32 h, u32 level_count, i32 format_kind) {
  if (format_kind < 0 || format_kind >= DynamicTexture::kFormatKinds) err.fatal("Unknown depth texture format");
  return create(w, h, level_count, dynamic_kind_format(format_kind));
}

void RenderTexture::create_device_texture() {
  const D3DFORMAT f = format != D3DFMT_UNKNOWN ? format : sys3d.present_params.AutoDepthStencilFormat;
  const u32 w = width, h = height, level_count = levels;
  const HRESULT hr =
      D3DXCreateTexture(sys3d.device, w, h, level_count, D3DUSAGE_DEPTHSTENCIL, f, D3DPOOL_DEFAULT, &texture);
  if (FAILED(hr) || !texture) {
    texture = nullptr;
    err.fatal("Cannot create texture");
  }
  adopt_created(w, h, level_count, kKindRender);
}

void RenderTexture::restore() {
  drop_device_texture();
  create_device_texture();
}

void RenderTexture::attach(IDirect3DTexture9* loaded, i32 texture_kind) {
  Texture2D::attach(loaded, texture_kind);
  D3DSURFACE_DESC d;
  // Kept so that a rebuild after a reset uses the loaded texture's format.
  if (texture && SUCCEEDED(texture->GetLevelDesc(0, &d))) format = d.Format;
  link_texture_resource(device_link, on_device_event, this);
}

void RenderTexture::on_device_event(void* context, i32 event, u32) {
  auto* t = static_cast<RenderTexture*>(context);
  if (event == DeviceResource::kLost)
    t->drop_device_texture();
  else if (event == DeviceResource::kRestored)
    t->restore();
}
