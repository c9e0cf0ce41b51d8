/*
 * Creates render-target and depth textures and carries them across device resets. create turns a
 * kind into a device format, builds the texture and links the object into the device's resource
 * list, whose events come back through on_device_event to drop or restore it. The stored format
 * steers the later steps: restore and clear_to_black compare it with D24X8 to tell depth from
 * colour. Linking starts by unlinking, so an entry is never added while another list still owns
 * it.
 */
#include "gfx/dynamic_texture.h"

#include "platform/gfx/d3dx9.h"

namespace {

// Formats of kinds 1 to 10; kind 0 is the back-buffer format of the moment.
constexpr D3DFORMAT kKindFormats[DynamicTexture::kFormatKinds] = {
    D3DFMT_UNKNOWN,       D3DFMT_A8R8G8B8, D3DFMT_R16F,    D3DFMT_R32F, D3DFMT_D24X8, D3DFMT_A16B16G16R16F,
    D3DFMT_A32B32G32R32F, D3DFMT_G16R16F,  D3DFMT_G32R32F, D3DFMT_A8,   D3DFMT_G16R16};

// The depth kind is made by the device itself, with one level.
HRESULT create_depth_texture(u32 w, u32 h, IDirect3DTexture9** out) {
  if (!sys3d.device) return D3DERR_INVALIDCALL;
  return sys3d.device->CreateTexture(w, h, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT, out, nullptr);
}

// Clears level 0 of a render-target texture to opaque black, leaving the
// device's render target and depth surface as they were.
void clear_texture_to_black(IDirect3DTexture9* texture) {
  IDirect3DDevice9* dev = sys3d.device;
  if (!dev || !texture) return;
  IDirect3DSurface9* old_target = nullptr;
  IDirect3DSurface9* old_depth = nullptr;
  IDirect3DSurface9* surface = nullptr;
  // Both getters add a reference to the surface they return, which the releases at the end
  // balance.
  dev->GetRenderTarget(0, &old_target);
  dev->GetDepthStencilSurface(&old_depth);
  if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface)) && surface) {
    // The depth surface is detached first because it may be smaller than the new target, a pairing
    // the device does not accept for drawing or clearing.
    dev->SetDepthStencilSurface(nullptr);
    dev->SetRenderTarget(0, surface);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->SetRenderTarget(0, old_target);
    // If no depth surface was bound, old_depth is still null and this puts that state back.
    dev->SetDepthStencilSurface(old_depth);
  }
  safe_release(surface);
  safe_release(old_depth);
  safe_release(old_target);
}

}  // namespace

D3DFORMAT dynamic_kind_format(i32 format_kind) {
  if (format_kind < 0 || format_kind >= DynamicTexture::kFormatKinds) return D3DFMT_UNKNOWN;
  // Read at the time of the call, so kind 0 can change with the display mode; create stores the
  // result, and restore reuses the stored format.
  if (format_kind == 0) return sys3d.present_params.BackBufferFormat;
  return kKindFormats[format_kind];
}

i32 dynamic_format_kind(D3DFORMAT format) {
  // Starts at 1 because entry 0 is only a placeholder. A8R8G8B8 therefore gives 1 even for a
  // texture created as kind 0.
  for (i32 k = 1; k < DynamicTexture::kFormatKinds; ++k)
    if (kKindFormats[k] == format) return k;
  return 0;
}

void link_texture_resource(DeviceResource& entry, DeviceResource::Handler handler, void* texture) {
  unlink_texture_resource(entry);
  entry.on_device_event = handler;
  entry.context = texture;
  entry.argument = 0;
  entry.owner = nullptr;
  sys3d.add_device_resource(&entry);
}

void unlink_texture_resource(DeviceResource& entry) {
  if (entry.owner) entry.owner->remove_device_resource(&entry);
  entry.owner = nullptr;
}

DynamicTexture::~DynamicTexture() {
  safe_release(texture);
  // The list holds this object as a bare context pointer, so the entry must leave it before the
  // object is gone.
  unlink_texture_resource(device_link);
}

int DynamicTexture::create(u32 w, u32 h, u32 level_count, i32 format_kind) {
  // Rejected before anything is touched, so a bad kind leaves the existing texture and its link in
  // place.
  if (format_kind < 0 || format_kind >= kFormatKinds) return 0;
  // Unlinked before the rebuild, so a failed depth creation returns with no entry in the list and
  // no later reset tries to restore it.
  unlink_texture_resource(device_link);
  drop_device_texture();
  if (format_kind == kDepthKind) {
    if (FAILED(create_depth_texture(w, h, &texture)) || !texture) {
      texture = nullptr;
      return 0;
    }
    format = D3DFMT_D24X8;
    adopt_created(w, h, level_count, kKindDynamic);
  } else {
    format = dynamic_kind_format(format_kind);
    create_texture(w, h, level_count, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, kKindDynamic);
  }
  link_texture_resource(device_link, on_device_event, this);
  return 1;
}

void DynamicTexture::restore() {
  // The size and level count are read after this call, so dropping must leave those fields intact.
  drop_device_texture();
  // A depth texture is made again as it was made (one level, depth usage);
  // it cannot be a render target to clear.
  const bool depth = format == D3DFMT_D24X8;
  const HRESULT hr = depth ? create_depth_texture(width, height, &texture)
                           : D3DXCreateTexture(sys3d.device, width, height, levels, D3DUSAGE_RENDERTARGET, format,
                                               D3DPOOL_DEFAULT, &texture);
  adopt_or_fail(hr, width, height, levels, kKindDynamic);
  // A new default-pool texture has undefined contents, and what was drawn before the reset is
  // lost.
  if (!depth) clear_to_black();
}

void DynamicTexture::clear_to_black() {
  if (format != D3DFMT_D24X8) clear_texture_to_black(texture);
}

void DynamicTexture::attach(IDirect3DTexture9* loaded, i32 texture_kind) {
  Texture2D::attach(loaded, texture_kind);
  link_texture_resource(device_link, on_device_event, this);
}

void DynamicTexture::on_device_event(void* context, i32 event, u32) {
  // The context must be the DynamicTexture passed when linking, since the cast is unchecked.
  // Events other than lost and restored are ignored.
  auto* t = static_cast<DynamicTexture*>(context);
  if (event == DeviceResource::kLost)
    t->drop_device_texture();
  else if (event == DeviceResource::kRestored)
    t->restore();
}
