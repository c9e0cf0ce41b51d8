#pragma once
// The seams between the device wrapper and the areas that later work adds:
// the render-state caches and material request, stage and shader selection,
// the frame counters, the two shader owners (vertex shader builder, pixel
// shader set), the scene's high-dynamic-range chain and render targets, and
// the application shell. Device creation, reset and release call these at
// the points where those areas take part; the areas fill their entries when
// they exist. Every entry is optional: a missing one leaves its step out,
// except the two state sets, which then go straight to the device.
#include "platform/gfx/d3d9.h"

class Sys3D;
class VertexShaderBuilder;
class PixelShaderSet;

struct Sys3DHooks {
  // Platform: makes the graphics object (Direct3DCreate9 when null; tests
  // put a recording one in place).
  IDirect3D9* (*create_direct3d)(UINT sdk_version);

  // Render-state caches and material request.
  HRESULT (*set_render_state)(Sys3D& s, D3DRENDERSTATETYPE state, DWORD value);
  void (*set_sampler_state)(Sys3D& s, u32 stage, D3DSAMPLERSTATETYPE type, DWORD value);
  // Start-up: every texture cache entry null, every kept state invalid.
  void (*reset_state_caches)(Sys3D& s);
  // After a reset: texture cache null, the kept states sent again, the
  // texture factor read back.
  void (*reapply_state_caches)(Sys3D& s);
  // Start-up values of the request and its applied copy.
  void (*init_material_request)(Sys3D& s);
  // After device creation: the request left dirty so the first draw applies
  // it in full.
  void (*prime_material_request)(Sys3D& s);
  // After a reset: both copies back to their start-up values with the old
  // ones requested again, then the draw options applied.
  void (*restore_material_request)(Sys3D& s);
  // Reads the texture factor back into the cache and the applied colour.
  void (*sync_texture_factor)(Sys3D& s);
  void (*set_shader_request)(Sys3D& s, u8 on);
  // The applied draw options, -1 before any were applied.
  i32 (*applied_draw_options)(const Sys3D& s);

  // Stage and shader selection: the sampler filter presets.
  void (*init_filter_presets)(Sys3D& s);
  void (*set_filter_preset_entry)(Sys3D& s, u32 stage, u32 entry, u32 mag, u32 min, u32 mip,
                                  u32 anisotropy);

  // Frame counters and render logs.
  void (*reset_frame_stats)(Sys3D& s);
  void (*delete_render_logs)(Sys3D& s);

  // The vertex shader builder (made when the device has vertex shaders).
  VertexShaderBuilder* (*new_vertex_shader_builder)(Sys3D& s);
  void (*delete_vertex_shader_builder)(VertexShaderBuilder* b);
  void (*vertex_shaders_release_device)(VertexShaderBuilder* b);  // before a reset
  void (*vertex_shaders_forget_current)(VertexShaderBuilder* b);  // after creation and reset
  void (*vertex_shaders_take_settings)(VertexShaderBuilder* b);
  // The pixel shader set (made when the device has pixel shaders).
  PixelShaderSet* (*new_pixel_shader_set)(Sys3D& s);
  void (*delete_pixel_shader_set)(PixelShaderSet* p);
  void (*pixel_shaders_release)(PixelShaderSet* p);  // before a reset
  void (*pixel_shaders_take_settings)(PixelShaderSet* p);

  // Scene: whether the high-dynamic-range pass can run with this graphics
  // object, these capabilities and this display format; preparing its chain;
  // rebuilding the view-dependent targets after a display-mode change.
  bool (*hdr_supported)(IDirect3D9* d3d, const D3DCAPS9& caps, D3DFORMAT display_format);
  void (*hdr_prepare_chain)();
  void (*rebuild_view_targets)();

  // Application shell: the fast-timer switch of the system object (copy
  // presentation without waiting for the display), and the input poll that
  // keeps the devices fed during a long reset.
  bool (*fast_timer)();
  void (*poll_input)();
};

extern Sys3DHooks sys3d_hooks;
