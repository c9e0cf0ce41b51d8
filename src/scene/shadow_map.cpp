/*
 * Picks a way for the device to hold shadow depth and keeps the textures for it. init tests
 * formats through Adapter: a depth texture first, then a colour target paired with a depth buffer,
 * and leaves mode at kNone where neither works. release gives back what init took, and init calls
 * it before storing new textures. colour_surface and depth_surface turn the result into render
 * surfaces, falling back on those held by sys3d, and fill_shader_view passes mode and texture on.
 * init needs sys3d to have its device and caps already.
 */
#include "scene/shadow_map.h"

#include "gfx/dynamic_texture.h"
#include "gfx/render_texture.h"
#include "gfx/shader_scene.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"

ShadowMap shadow_map;

namespace {

// Tried in this order; the first format the device takes as a depth texture ends the search.
constexpr D3DFORMAT kDepthTextureFormats[] = {D3DFMT_D32,     D3DFMT_D24S8,         D3DFMT_D24X8,
                                              D3DFMT_D24X4S4, D3DFMT_D16,           D3DFMT_D16_LOCKABLE,
                                              D3DFMT_D15S1,   D3DFMT_D32F_LOCKABLE, D3DFMT_D24FS8};
// Depth formats deep enough to hold a colour target's depth.
constexpr D3DFORMAT kTargetDepthFormats[] = {D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4};

struct ColourChoice {
  D3DFORMAT format;
  u32 mode;
};
// Also in order of preference. The mode travels with the format, so picking an 8-bit format is
// what leads to kColourTarget and with it the ramp.
constexpr ColourChoice kColourFormats[] = {{D3DFMT_G16R16, ShadowMap::kFloatTarget},
                                           {D3DFMT_R32F, ShadowMap::kFloatTarget},
                                           {D3DFMT_A8R8G8B8, ShadowMap::kColourTarget},
                                           {D3DFMT_X8R8G8B8, ShadowMap::kColourTarget}};

// Version tokens carry a shader-type tag in the high word. Without the mask, 0x300 (3.0) would be
// compared with 0xFFFF0300.
u32 shader_version(DWORD v) { return v & 0xFFFF; }

void shadow_map_give_back(Texture*& t) {
  if (t) texture_manager.release_texture(t);
  t = nullptr;
}

// The adapter and its display format that the checks are made against.
struct Adapter {
  IDirect3D9* d3d;
  UINT ordinal;
  D3DDEVTYPE type;
  D3DFORMAT format;

  bool depth_texture(D3DFORMAT f) const {
    return SUCCEEDED(d3d->CheckDeviceFormat(ordinal, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, f));
  }
  bool render_target(D3DFORMAT f) const {
    return SUCCEEDED(d3d->CheckDeviceFormat(ordinal, type, format, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f));
  }
  bool matches(D3DFORMAT colour, D3DFORMAT depth) const {
    return SUCCEEDED(d3d->CheckDepthStencilMatch(ordinal, type, format, colour, depth));
  }
};

}  // namespace

// For example i = 4097 with k = 13: 4097 << 3 is 0x8008, so red is 0x80, green 0x08 and the texel
// 0xFF800800. i has to stay below 2^k, or the masks cut off the excess.
u32 shadow_ramp_texel(u32 i, u32 k) {
  // 16 bits of i / 2^k: shifted right by k - 16, or left for a short ramp.
  const u32 fraction = k >= 16 ? i >> (k - 16) : i << (16 - k);
  const u32 red = (fraction >> 8) & 0xFF, green = fraction & 0xFF;
  return 0xFF000000u | (red << 16) | (green << 8);
}

void ShadowMap::release() {
  shadow_map_give_back(shadow_texture);
  shadow_map_give_back(falloff_ramp);
  shadow_map_give_back(falloff_texture);
  // The helper clears its argument through a Texture*&, which a DynamicTexture* cannot bind to, so
  // a copy goes in and the field is cleared by hand.
  Texture* colour = colour_target;
  shadow_map_give_back(colour);
  colour_target = nullptr;
  shadow_map_give_back(depth_target);
}

void ShadowMap::init() {
  mode = kNone;
  Sys3D& s = sys3d;
  if (!s.d3d || !s.device) return;
  const D3DCAPS9& caps = s.caps;
  const u32 ps = shader_version(caps.PixelShaderVersion);
  if (ps < 0x101 || shader_version(caps.VertexShaderVersion) < 0x100) return;
  size = ps >= 0x300 ? 2048 : ps >= 0x200 ? 1536 : 1024;

  D3DDISPLAYMODE display{};
  if (FAILED(s.d3d->GetAdapterDisplayMode(caps.AdapterOrdinal, &display))) return;
  const Adapter adapter{s.d3d, caps.AdapterOrdinal, s.device_type, display.Format};
  const u32 edge = u32(size);

  for (D3DFORMAT f : kDepthTextureFormats) {
    if (!adapter.depth_texture(f)) continue;
    mode = kDepthTexture;
    // The render texture must match exactly, while the shared depth surface further down may be
    // larger: Direct3D 9 needs depth at least as big as the colour target.
    if (!s.render_texture || s.render_texture_width != edge || s.render_texture_height != edge) {
      s.release_render_texture();
      s.create_render_texture(edge, edge);
    }
    break;
  }

  D3DFORMAT colour_format = D3DFMT_UNKNOWN;
  D3DFORMAT depth_format = D3DFMT_UNKNOWN;
  bool shared_depth = false;
  if (mode == kNone) {
    if (ps < 0x104) return;
    for (const ColourChoice& c : kColourFormats) {
      if (!adapter.render_target(c.format)) continue;
      colour_format = c.format;
      mode = c.mode;
      break;
    }
    if (mode == kNone) return;

    for (D3DFORMAT f : kTargetDepthFormats)
      if (s.depth_format == f && adapter.matches(colour_format, f)) shared_depth = true;
    if (shared_depth) {
      if (!s.shadow_depth_surface || s.shadow_depth_width < edge || s.shadow_depth_height < edge) {
        s.release_shadow_depth_surface();
        s.create_shadow_depth_surface(edge, edge);
      }
    } else {
      for (D3DFORMAT f : kTargetDepthFormats) {
        if (!adapter.depth_texture(f) || !adapter.matches(colour_format, f)) continue;
        depth_format = f;
        break;
      }
      if (depth_format == D3DFMT_UNKNOWN) {
        mode = kNone;
        return;
      }
    }

    release();
    DynamicTexture* target = texture_manager.new_dynamic_texture();
    if (target && target->create(edge, edge, 1, dynamic_format_kind(colour_format)) == 1) {
      colour_target = target;
    } else if (target) {
      target->release();
    }
    if (!shared_depth) {
      RenderTexture* depth = texture_manager.new_render_texture();
      if (depth && depth->create(edge, edge, 1, depth_format) == 1)
        depth_target = depth;
      else if (depth)
        depth->release();
    }
  } else {
    release();
  }

  falloff_texture = texture_manager.get_texture("shadowmap_falloff", Texture::kKind2D, 0, 0);
  Texture* chosen = mode == kDepthTexture ? depth_target : colour_target;
  if (chosen) {
    // shadow_texture and the target field name the same texture and release gives back both, so
    // the second one needs its own reference.
    texture_manager.add_ref(chosen);
    shadow_texture = chosen;
  }
  if (mode == kColourTarget) make_ramp();
}

// The ramp is one texel high, so its width may not exceed the aspect limit. k is the base-2
// logarithm of that limit rounded down: 2048 gives k = 11 and w = 2048, 3000 gives the same, and 0
// or 1 gives a single texel.
void ShadowMap::make_ramp() {
  u32 k = 0;
  for (u32 aspect = sys3d.caps.MaxTextureAspectRatio; aspect > 1; aspect >>= 1) ++k;
  const u32 w = 1u << k;
  Texture2D* ramp = texture_manager.new_texture2d();
  if (!ramp) return;
  // Engine format 11 is A8R8G8B8; pool 1 managed.
  if (ramp->create(w, 1, 1, 11, 1) != 1 || !ramp->texture) {
    ramp->release();
    return;
  }
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(ramp->texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) {
    u32* texels = static_cast<u32*>(locked.pBits);
    for (u32 i = 0; i < w; ++i) texels[i] = shadow_ramp_texel(i, k);
    ramp->texture->UnlockRect(0);
  }
  falloff_ramp = ramp;
}

IDirect3DSurface9* ShadowMap::colour_surface() const {
  IDirect3DSurface9* surface = nullptr;
  IDirect3DTexture9* t = colour_target ? colour_target->texture : sys3d.render_texture;
  if (t && FAILED(t->GetSurfaceLevel(0, &surface))) surface = nullptr;
  return surface;
}

IDirect3DSurface9* ShadowMap::depth_surface() const {
  IDirect3DSurface9* surface = nullptr;
  if (depth_target) {
    auto* t = static_cast<Texture2D*>(depth_target)->texture;
    if (t && FAILED(t->GetSurfaceLevel(0, &surface))) surface = nullptr;
    return surface;
  }
  surface = sys3d.shadow_depth_surface;
  // GetSurfaceLevel adds a reference by itself; this path adds one by hand, so the caller releases
  // the surface the same way in both cases.
  if (surface) surface->AddRef();
  return surface;
}

void ShadowMap::fill_shader_view(ShaderView& out) const {
  out.shadow_map_mode = i32(mode);
  out.shadow_map_texture = shadow_texture ? shadow_texture->base_texture : nullptr;
}
