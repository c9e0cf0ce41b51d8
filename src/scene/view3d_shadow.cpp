// The 3D view: the shadow maps of the shadow-map pass. Each shadow-casting
// directional light gets its scene drawn from an orthographic camera fitted
// to the part of the view that matters; at quality 3 and 4 a filtered copy
// (the largest of a few taps per texel) goes into its second texture.
#include <algorithm>
#include <cmath>

#include "core/game_config.h"
#include "gfx/color_rgba.h"
#include "gfx/dynamic_texture.h"
#include "gfx/format_tables.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/shader_scene.h"
#include "gfx/shared_colors.h"
#include "gfx/sys3d.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/plane_vertex.h"
#include "platform/math/d3dx_math.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/shadow_map.h"
#include "scene/view3d.h"
#include "scene/view_math.h"
#include "scene/view_pass.h"
#include "scene/frame_passes.h"

float atan_float(float v) { return std::atan(v); }

namespace {

constexpr float kMinLightDistance = 2500.0f;
// Dynamic-texture kinds of the shadow textures.
constexpr u32 kKindA8R8G8B8 = 1;
constexpr u32 kKindG16R16 = 10;
// The filter's pixel shader: vertex format 2, blend 3, stage mode 61.
constexpr u32 kFilterBlend = 0x30;
constexpr u32 kFilterStageMode = 0x3d;

// What the shader owners read of the view whose shadow map is drawn.
ShaderView shadow_pass_view;

IDirect3DSurface9* level0(Texture* t) {
  IDirect3DSurface9* surface = nullptr;
  IDirect3DTexture9* d = t ? static_cast<DynamicTexture*>(t)->texture : nullptr;
  if (d && FAILED(d->GetSurfaceLevel(0, &surface))) surface = nullptr;
  return surface;
}

// The device's targets and viewport before a shadow map is drawn.
struct SavedTargets {
  IDirect3DSurface9* colour = nullptr;
  IDirect3DSurface9* depth = nullptr;
  D3DVIEWPORT9 viewport{};

  void save() {
    IDirect3DDevice9* d = sys3d.device;
    d->GetRenderTarget(0, &colour);
    d->GetDepthStencilSurface(&depth);
    d->GetViewport(&viewport);
  }
  void restore_targets() const {
    sys3d.device->SetRenderTarget(0, colour);
    sys3d.device->SetDepthStencilSurface(depth);
  }
  void release() {
    safe_release(colour);
    safe_release(depth);
  }
};

// Three screen quads: each texel of the target gets the largest of the
// values the drawn ones produce for it.
void build_filter_quads(PlaneVertex2* v, u16* indices, float hw, float hh) {
  static constexpr float kCorners[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  static constexpr float kBase[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  static constexpr u8 kGrey[3] = {255, 64, 37};
  // Offsets of pairs 0 to 3 in texel steps of (hw, hh) per quad.
  static constexpr float kTaps[3][4][2] = {
      {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{-1, 0}, {0, -1}, {1, 0}, {0, 1}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
  static constexpr u16 kQuad[6] = {0, 1, 2, 2, 1, 3};
  for (int q = 0; q < 3; ++q) {
    const u32 g = kGrey[q];
    for (int c = 0; c < 4; ++c) {
      PlaneVertex2& p = v[q * 4 + c];
      p.position = D3DVECTOR{kCorners[c][0], kCorners[c][1], 5};
      p.normal = D3DVECTOR{0, 0, -1};
      p.color = 0xFF000000u | (g << 16) | (g << 8) | g;
      for (int pair = 0; pair < 4; ++pair) {
        p.uv[pair][0] = kBase[c][0] + kTaps[q][pair][0] * hw;
        p.uv[pair][1] = kBase[c][1] + kTaps[q][pair][1] * hh;
      }
      p.uv[4][0] = p.uv[4][1] = 0;
    }
    for (int i = 0; i < 6; ++i) indices[q * 6 + i] = u16(q * 4 + kQuad[i]);
  }
}

void set_filter_states() {
  Sys3D& d = sys3d;
  d.set_blend_mode(kFilterBlend);
  d.set_stage_mode(kFilterStageMode);
  d.set_filter_preset(2);
  d.set_material_flags(0);
  d.set_draw_options(1);
  d.set_tex_control(0);
  d.set_lighting(0);
  d.set_z_enable(0);
  d.set_z_write_enable(0);
  for (u32 s = 0; s < 4; ++s) {
    d.set_address_u(s, D3DTADDRESS_CLAMP);
    d.set_address_v(s, D3DTADDRESS_CLAMP);
  }
  d.set_alpha_blend_enable(1);
  d.set_blend_op(D3DBLENDOP_MAX);
  d.set_src_blend(D3DBLEND_ONE);
  d.set_dest_blend(D3DBLEND_ONE);
  d.set_alpha_test_enable(0);
  d.set_local_viewer(0);
  d.set_specular_enable(0);
  d.set_cull_mode(D3DCULL_NONE);
  d.set_depth_bias(0);
  d.set_alpha_ref(128);
  d.set_ambient_material_source(0);
  for (u32 s = 0; s < 4; ++s) {
    d.set_mag_filter(s, D3DTEXF_LINEAR);
    d.set_min_filter(s, D3DTEXF_LINEAR);
    d.set_mip_filter(s, D3DTEXF_LINEAR);
  }
}

// Fixed-function vertices with the filter's pixel shader (none when its
// file is missing).
void bind_filter_shaders() {
  Sys3D& d = sys3d;
  d.applied_vs_id = -1;
  d.device->SetVertexShader(nullptr);
  d.device->SetFVF(vertex_format_info(2)->fvf);
  PixelShaderEntry* ps = d.pixel_shaders ? d.pixel_shaders->select(2, 3, kFilterStageMode, 0) : nullptr;
  if (ps) {
    if (ps->id != d.applied_ps_id) {
      ++d.ps_switches;
      d.applied_ps_id = ps->id;
      d.device->SetPixelShader(ps->shader);
    }
  } else {
    d.applied_ps_id = -1;
    d.device->SetPixelShader(nullptr);
  }
  d.used_vertex_shader = 1;
  d.applied = d.request;
  d.dirty = 0;
}

}  // namespace

void draw_shadow_filter(Light3D& light) {
  Sys3D& d = sys3d;
  IDirect3DDevice9* dev = d.device;
  Texture* target = light.second_shadow_texture;
  if (!dev || !target || !light.shadow_texture) return;
  IDirect3DSurface9* surface = level0(target);
  dev->SetRenderTarget(0, surface);
  dev->SetDepthStencilSurface(nullptr);

  dev->SetTransform(D3DTS_WORLD, &identity_matrix);
  d.world_kind = 1;
  Matrix4 ortho;
  D3DXMatrixOrthoLH(&ortho, 2, 2, 4, 8);
  send_pass_transforms(identity_matrix, ortho);

  const D3DVIEWPORT9 vp{0, 0, target->width, target->height, 0.0f, 1.0f};
  dev->SetViewport(&vp);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  dev->BeginScene();

  PlaneVertex2 vertices[12];
  u16 indices[18];
  build_filter_quads(vertices, indices, 2.0f / float(target->width), 2.0f / float(target->height));
  const u32 quads = game_config.quality_level >= 4 ? 3 : 2;
  d.append_vertices_2(vertices, quads * 4);
  d.append_indices(indices, quads * 6, 0);

  D3DMATERIAL9 m{};
  m.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  float grey[4];
  ColorRGBA colour;
  colour.from_dword(default_material_color);
  colour.to_float4(grey);
  m.Ambient = m.Specular = m.Emissive = D3DCOLORVALUE{grey[0], grey[1], grey[2], grey[3]};
  dev->SetMaterial(&m);

  IDirect3DBaseTexture9* map = light.shadow_texture->base_texture;
  for (u32 s = 0; s < 4; ++s) d.set_texture(s, map);
  d.set_texture(4, nullptr);
  set_filter_states();
  bind_filter_shaders();
  dev->SetRenderState(D3DRS_AMBIENT, 0xFF000000u);
  d.set_color_write_enable(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                           D3DCOLORWRITEENABLE_ALPHA);
  d.draw_indexed_primitive(D3DPT_TRIANGLELIST, 0, quads * 2);
  d.set_blend_op(D3DBLENDOP_ADD);
  dev->EndScene();
  safe_release(surface);
  for (u32 s = 1; s < 4; ++s) {
    d.set_address_u(s, D3DTADDRESS_WRAP);
    d.set_address_v(s, D3DTADDRESS_WRAP);
  }
}

void View3D::render_shadow_maps() {
  if (!scene) return;
  FramePassScope profile(FramePass::shadows);
  for (i32 i = 0; i < scene->get_light_count(); ++i) {
    Light3D* light = scene->get_light(i);
    if (light && light->is_active() && !light->skips_shadow_map()) render_shadow_map(light);
  }
}

void View3D::render_shadow_map(Light3D* light) {
  if (!light) return;
  const i32 s = shadow_map_size;
  light->shadow_map_ready = 1;
  View3D sv;
  sv.init();
  sv.shadow_caster_pass = shadow_caster_pass = 1;
  sv.shadow_receiver_pass = shadow_receiver_pass = 0;
  Camera3D k;

  // Left set, every later draw would take the light as one being mapped.
  auto give_up = [&]() {
    light->shadow_map_ready = 0;
    shadow_caster_pass = shadow_receiver_pass = 0;
  };
  if (light->type != Light3D::kDirectional) return give_up();

  k.type = Camera3D::kOrthographic;
  k.x = camera.x, k.y = camera.y, k.z = camera.z;
  k.h_dir = light->yaw;
  k.v_dir = light->pitch;
  k.ortho_scale = 1.0f;
  sv.set_viewport(nullptr, nullptr, 0, 0, s - 1, s - 1);
  sv.set_scene(scene);

  // Fit the light camera to the stretch of the view frustum that matters.
  const float n = near, f = far;
  const float d = std::min(std::max(camera.dist, 0.98f * n + 0.02f * f), (n + f) / 2);
  const float e = std::min(std::max(2 * d, 0.8f * n + 0.2f * f), f);
  float he = 2.0f;
  if (camera.type == Camera3D::kPerspective) {
    const float h = 2 * f * std::tan(atan_float(camera.field) / 2);
    he = h * e / f;
  } else if (camera.type == Camera3D::kOrthographic) {
    he = float(std::max(width, height)) * camera.ortho_scale;
  }
  const float w = std::max(he, e);
  k.ortho_scale = w / float(std::max(sv.width, sv.height));
  const float r = std::max(e - d, d);
  const float r2 = std::max(r, he / 2);
  k.dist = std::max(r2, kMinLightDistance);
  sv.set_projection(n, far_perspective, k.dist + r2);
  sv.set_camera(&k);
  sv.update_matrices();

  if (shadow_camera_hook) {
    sv.set_camera(&k);
    shadow_camera_hook(this, &sv, &k);
  }
  sv.set_camera(&k);

  shadow_caster_range = i32(float(s) * 1.5f * 8.0f);

  Sys3D& dev = sys3d;
  if (!dev.shadow_map_depth || dev.shadow_map_depth_width != u32(s)) {
    dev.release_shadow_map_depth_buffer();
    dev.create_shadow_map_depth_buffer(u32(s), u32(s));
  }

  const u32 kind = dev.rt_g16r16 ? kKindG16R16 : kKindA8R8G8B8;
  if (!light->shadow_texture) {
    light->create_shadow_texture(s, kind);
  } else if (light->shadow_texture->height != u32(s)) {
    light->release_shadow_textures();
    light->create_shadow_texture(s, kind);
  }
  if (!dev.rt_g16r16 || !light->shadow_texture || game_config.quality_level < 3)
    light->release_second_shadow_texture();
  else if (!light->second_shadow_texture)
    light->create_second_shadow_texture(s, kKindA8R8G8B8);
  depth_texture_shadows = 0;
  if (!light->shadow_texture || !dev.device) return give_up();

  sv.invalidate();
  sv.update_matrices();
  sv.clip_to_frustum(1);
  light->shadow_view_matrix = sv.d3d_view;
  light->shadow_projection_matrix = sv.d3d_projection;

  IDirect3DDevice9* device = dev.device;
  SavedTargets saved;
  saved.save();
  IDirect3DSurface9* surface = level0(light->shadow_texture);
  device->SetRenderTarget(0, surface);
  device->SetDepthStencilSurface(dev.shadow_map_depth);
  send_pass_transforms(sv.d3d_view, sv.d3d_projection);
  device->SetViewport(&sv.viewport);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0);
  make_pass_view_current(*this, shadow_pass_view);

  sv.rendering = 1;
  device->BeginScene();
  if (sv.scene && sv.scene->is_ready()) sv.scene->render(&sv);
  device->EndScene();
  sv.rendering = 0;

  saved.restore_targets();
  send_pass_transforms(d3d_view, d3d_projection);
  device->SetViewport(&saved.viewport);

  clear_pass_view();
  light->shadow_map_ready = 0;
  shadow_caster_pass = shadow_receiver_pass = 0;
  if (light->second_shadow_texture) {
    draw_shadow_filter(*light);
    send_pass_transforms(d3d_view, d3d_projection);
    saved.restore_targets();
    device->SetViewport(&saved.viewport);
  }
  saved.release();
  safe_release(surface);
}
