// The device wrapper as a whole: start-up level, start-up and release, light
// slots, default states, result-code texts.
#include "gfx/sys3d.h"

#include <cstdio>
#include <cstring>

#include "core/err.h"
#include "core/mem.h"
#include "gfx/matrix4.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/seams/direct3d_seam.h"
#include "gfx/seams/gfx_scene_seam.h"
#include "gfx/vertex_shader_builder.h"
#include "platform/gfx/d3dx9.h"
#include "platform/timer.h"

constinit Sys3D sys3d;
float shadow_model_limit = 0;

// Success is 1, not S_OK, and callers compare against it. The level is only ever raised here, so a
// repeated call keeps the existing Direct3D object.
HRESULT Sys3D::init_direct3d() {
  if (level >= kDevice) return 1;
  if (level < kDirect3D) {
    d3d = direct3d_seam().create_direct3d(D3D_SDK_VERSION);
    if (!d3d) return E_FAIL;
    level = kDirect3D;
  }
  if (level < kReady) level = kReady;
  return 1;
}

// A failed step returns 0 with initialised still 0; whatever was already made stays until deinit.
int Sys3D::init() {
  if (init_direct3d() != 1) {
    err.message("sys3d init engine error");
    return 0;
  }
  if (create_device() != 1) {
    err.message("sys3de init driver error");
    return 0;
  }
  init_filter_presets();
  initialised = 1;

  if (vs_major > 0) vertex_shaders = new VertexShaderBuilder(*this);
  if (ps_major > 0) pixel_shaders = new PixelShaderSet(*this);

  applied_vs_id = applied_ps_id = -1;
  requested_vs_id = requested_ps_id = -1;
  swap_position = 0;
  lights_in_use = 0;
  // The device starts with an identity world transform.
  world_kind = 1;
  world_cache = object_world = identity_matrix;

  init_material_request();
  // The caches must be invalid before the defaults are set: a setter drops a value equal to the
  // kept one, so a stale match would never reach the device.
  reset_state_caches();
  set_default_states();

  mesh_word = 0;

  D3DDISPLAYMODE display{};
  device->GetDisplayMode(0, &display);
  hdr_usable = gfx_scene_seam().hdr_supported(d3d, caps, display.Format);

  shadow_model_limit = 1000.0f;
  ps20_path = can_hdr() ? 1 : 0;
  return 1;
}

void Sys3D::deinit() {
  // The flag is set before the shader owners are created, so either pointer may be null here,
  // which delete accepts.
  if (initialised) {
    delete_render_logs();
    release_dynamic_buffers();
    release_shadow_depth_surface();
    release_render_texture();
    release_shadow_map_depth_buffer();
    release_surfaces();
    delete vertex_shaders;
    vertex_shaders = nullptr;
    delete pixel_shaders;
    pixel_shaders = nullptr;
    initialised = 0;
  }
  // A creation that failed half way leaves its buffers and surfaces to us
  // too; they must go before the device.
  release_dynamic_buffers();
  release_surfaces();
  delete_render_logs();
  safe_release(device);
  safe_release(d3d);
  for (int i = 0; i < 2; ++i) {
    if (shadow_work[i]) MEM_DEL(shadow_work[i]);
    shadow_work[i] = nullptr;
    shadow_work_size[i] = 0;
  }
  // Zero sizes mean absent surfaces, so a later reset has none of the old ones to make again.
  for (SurfaceSize& size : restore_sizes_) size = SurfaceSize{};
  level = kNothing;
}

void Sys3D::release_surfaces() {
  safe_release(depth_surface);
  safe_release(back_buffer);
}

// With 3 in use and slot 1 empty this returns 1; with none empty it returns 3 and the count
// becomes 4. The slot is not reserved: until the caller stores a record in light_slots, the next
// call can return the same number.
i32 Sys3D::alloc_light_slot() {
  for (u32 i = 0; i < lights_in_use; ++i)
    if (!light_slots[i]) return i32(i);
  if (lights_in_use < kMaxLights) return i32(lights_in_use++);
  return -1;
}

// Discard and flip count the front buffer as well: 2 back buffers give 3, while copy gives 2.
u32 Sys3D::swap_chain_length() const {
  switch (present_params.SwapEffect) {
    case D3DSWAPEFFECT_DISCARD:
    case D3DSWAPEFFECT_FLIP:
      return present_params.BackBufferCount + 1;
    case D3DSWAPEFFECT_COPY:
      return present_params.BackBufferCount;
    default:
      return 1;
  }
}

void Sys3D::set_default_states() {
  set_render_state(D3DRS_CULLMODE, D3DCULL_CW);
  // Bounded by the device's texture count and by the 8 cached stages; a device with 4 textures
  // gets stages 0 to 3.
  for (u32 stage = 0; stage < caps.MaxSimultaneousTextures && stage < 8; ++stage) {
    set_sampler_state(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    set_sampler_state(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    set_sampler_state(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  }
  // Together with the comparison below, alpha 128 passes the test and 127 fails.
  set_render_state(D3DRS_ALPHAREF, 128);
  set_render_state(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

const char* Sys3D::error_text(HRESULT result) {
  static char text[80];
  if (const char* name = DXGetErrorString9A(result)) {
    std::snprintf(text, sizeof text, "%s", name);
  } else {
    // A code without a name is written as bare hexadecimal digits, so 0x80004005 would read
    // 80004005.
    std::snprintf(text, sizeof text, "%x", u32(result));
  }
  return text;
}
