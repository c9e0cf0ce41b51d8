#pragma once
// Sys3D: the one object through which the engine talks to the graphics
// device. A single global, `sys3d`, is initialised by the engine start before
// any other engine object and released last.
//
// The class is spread over several sources, one per area:
//   sys3d.cpp          object, start-up level, start-up and release, light
//                      slots, default states, result-code texts
//   sys3d_device.cpp   device creation: formats, capabilities, dynamic buffers
//   sys3d_reset.cpp    device loss and reset, presentation, device resources
//   sys3d_display.cpp  display modes, presentation parameters, mode change,
//                      multisampling
//   sys3d_targets.cpp  render surfaces, mirror flag, gamma ramp
// Areas that later work adds (render-state caches and material request,
// stage setup, dynamic-buffer drawing, frame counters, stage and shader
// selection, pixel shader set) add their members below and their own
// sources; until they exist, the steps of device creation and reset that
// reach them go through `sys3d_hooks` (sys3d_hooks.h).
#include "gfx/plane_eq.h"
#include "platform/gfx/d3d9.h"

class Sys3D;
class VertexShaderBuilder;
class PixelShaderSet;

// The entry by which an object holding default-pool resources hears of a
// device reset. It lives inside its owner; the list does not own entries.
struct DeviceResource {
  using Handler = void (*)(void* context, i32 event, u32 argument);
  static constexpr i32 kLost = 0;      // before the reset: release
  static constexpr i32 kRestored = 1;  // after the reset: create again

  Handler on_device_event = nullptr;
  void* context = nullptr;
  u32 argument = 0;
  Sys3D* owner = nullptr;  // null while not linked
  DeviceResource* next = nullptr;
  DeviceResource* prev = nullptr;
};

// Result of a display-mode choice.
struct DisplayModeChoice {
  UINT adapter = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT mode = 0;  // index among the adapter's modes of that format
};

// Where a window of the given client size goes on a screen (Sys3D::place_window).
RECT window_placement(const RECT& client, const RECT& screen, bool windowed);

// Back-buffer and depth-stencil format searches (0 when nothing fits).
D3DFORMAT choose_back_buffer_format(IDirect3D9* d3d, D3DDEVTYPE type, UINT adapter,
                                    D3DFORMAT adapter_format, BOOL windowed);
D3DFORMAT choose_depth_format(IDirect3D9* d3d, D3DDEVTYPE type, UINT adapter,
                              D3DFORMAT adapter_format, D3DFORMAT back_buffer_format);

// Lower bound of the shadow-model loader: 1000 at device start-up, lowered
// to 500 by the engine start.
extern float shadow_model_limit;

class Sys3D {
 public:
  // Start-up levels.
  static constexpr i32 kNothing = 0;
  static constexpr i32 kDirect3D = 1;
  static constexpr i32 kReady = 2;   // ready for device creation
  static constexpr i32 kDevice = 3;  // the device exists

  // Vertex processing.
  static constexpr i32 kSoftwareVP = 0;
  static constexpr i32 kMixedVP = 1;
  static constexpr i32 kHardwareVP = 2;

  static constexpr u32 kDynamicVertices = 12288;   // vertices per dynamic vertex buffer
  static constexpr u32 kIndexBufferBytes = 32768;  // the dynamic index buffer
  static constexpr u32 kMaxLights = 8;
  static constexpr u32 kMaxAdapters = 16;
  static constexpr u32 kMaxBackBuffers = 3;  // what the device accepts
  static constexpr u32 kDefaultWidth = 1024;
  static constexpr u32 kDefaultHeight = 768;

  // Every field starts at zero; init gives them their values.
  constexpr Sys3D() = default;
  ~Sys3D() { deinit(); }
  Sys3D(const Sys3D&) = delete;
  Sys3D& operator=(const Sys3D&) = delete;

  // ---- start-up and release (sys3d.cpp) ----
  // 1 on success, 0 on failure (with its boxes shown).
  int init();
  // Orderly release; safe at any level.
  void deinit();
  // 1 on success, E_FAIL when the graphics object cannot be made.
  HRESULT init_direct3d();
  // First free light slot below the count in use, else the next one; -1 at 8.
  i32 alloc_light_slot();
  void set_default_states();
  // Buffers in the flip chain for the current swap effect.
  u32 swap_chain_length() const;
  // The name of a result code (or its hexadecimal digits) in one buffer of
  // 80 characters shared by all calls; valid until the next call.
  static const char* error_text(HRESULT result);

  // ---- device creation (sys3d_device.cpp) ----
  int create_device();
  // Failures are fatal.
  void create_dynamic_buffers();
  void release_dynamic_buffers();
  bool can_bump_map();
  bool can_add_signed_2() const;
  bool can_add_signed_4() const;
  bool can_cube_map() const;
  bool can_hdr() const;

  // ---- loss, reset and presentation (sys3d_reset.cpp) ----
  // 0 usable, 1 lost and ready for a reset, -1 lost (or no device).
  i32 check_device();
  void reset_device();
  void present();
  void flip_to_primary();
  void restore_flip_position();
  void add_device_resource(DeviceResource* entry);
  void remove_device_resource(DeviceResource* entry);

  // ---- display modes (sys3d_display.cpp) ----
  int choose_display_mode(DisplayModeChoice& out);
  int select_display_mode(DisplayModeChoice& out, D3DDISPLAYMODE& mode);
  // Index of the first screen mode of that size, or -1.
  static i32 find_display_mode(u32 width, u32 height);
  int check_display_format(UINT adapter, D3DFORMAT display_format, BOOL windowed);
  void fill_present_parameters(UINT adapter, const D3DDISPLAYMODE& mode,
                               const D3DDISPLAYMODE& desktop, BOOL windowed);
  void place_window(const RECT& client, const RECT& screen, BOOL windowed);
  int mode_change_needed(BOOL windowed, i32 screen_mode, BOOL force) const;
  int change_display_mode(BOOL windowed, i32 screen_mode);
  void set_device_type_hal() { device_type = D3DDEVTYPE_HAL; }
  int is_windowed() const;
  bool set_multisample(u32 quality, u32 type);
  bool multisample_off() { return set_multisample(0, D3DMULTISAMPLE_NONE); }
  bool multisample_0() { return set_multisample(0, D3DMULTISAMPLE_NONMASKABLE); }
  bool multisample_1() { return set_multisample(1, D3DMULTISAMPLE_NONMASKABLE); }
  bool multisample_2() { return set_multisample(2, D3DMULTISAMPLE_NONMASKABLE); }
  bool multisample_3() { return set_multisample(3, D3DMULTISAMPLE_NONMASKABLE); }
  bool multisample_4() { return set_multisample(4, D3DMULTISAMPLE_NONMASKABLE); }
  u32 multisample_quality_levels(u32 type);
  void enable_hdr();
  void disable_hdr() { hdr_on = 0; }

  // ---- render surfaces, mirror flag, gamma (sys3d_targets.cpp) ----
  void create_shadow_depth_surface(u32 width, u32 height);
  void release_shadow_depth_surface();
  void create_render_texture(u32 width, u32 height);
  void release_render_texture();
  void create_shadow_map_depth_buffer(u32 width, u32 height);
  void release_shadow_map_depth_buffer();
  void set_mirrored(u32 flag);
  void set_brightness(float v);
  void set_contrast(float v);
  void set_gamma(float v);
  void set_color_offsets(i32 red, i32 green, i32 blue);
  void apply_gamma();
  void reset_gamma();
  // The ramp apply_gamma sets for the current settings.
  void build_gamma_ramp(D3DGAMMARAMP& ramp) const;

  // ---- reaches later areas through sys3d_hooks ----
  void set_shader_request(u8 on);
  void set_filter_preset_entry(u32 stage, u32 entry, u32 mag, u32 min, u32 mip, u32 anisotropy);
  // A cached render-state or sampler-state set; straight to the device until
  // the state caches exist. Returns the device's result (0 when dropped).
  HRESULT set_render_state(D3DRENDERSTATETYPE state, DWORD value);
  void set_sampler_state(u32 stage, D3DSAMPLERSTATETYPE type, DWORD value);
  HRESULT set_clip_plane_enable(DWORD mask) {
    return set_render_state(D3DRS_CLIPPLANEENABLE, mask);
  }

  // ---- fields, in their order in the object ----
  i32 level = kNothing;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DSurface9* back_buffer = nullptr;
  IDirect3DSurface9* depth_surface = nullptr;
  D3DDEVTYPE device_type{};
  i32 vertex_processing = kSoftwareVP;
  D3DPRESENT_PARAMETERS present_params{};
  D3DCAPS9 caps{};  // of the adapter, then of the created device
  u32 swap_position = 0;

  // (render-state caches and material request go here)

  // Light slots 0 to 7: the light objects occupying the device's lights.
  void* light_slots[kMaxLights] = {};

  // (saved texture-transform flags go here)

  u32 mesh_word = 0;  // used by the mesh draw paths; cleared at start-up and reset
  D3DMATRIX view_matrix{};
  D3DMATRIX projection_matrix{};
  VertexShaderBuilder* vertex_shaders = nullptr;  // null without vertex shaders
  PixelShaderSet* pixel_shaders = nullptr;        // null without pixel shaders
  u32 lights_in_use = 0;

  // Dynamic buffers: one vertex buffer per engine vertex format and one
  // index buffer, with their fill positions and the last append.
  IDirect3DVertexBuffer9* vertex_buffers[10] = {};
  u32 vertex_fill[10] = {};
  IDirect3DIndexBuffer9* index_buffer = nullptr;
  u32 index_fill = 0;
  IDirect3DVertexBuffer9* last_vertex_buffer = nullptr;
  u32 last_vertex_format = 0;
  u32 vertex_buffer_usage = 0;
  u32 index_buffer_usage = 0;

  // Capability flags, each 0 or 1.
  u32 use_vertex_shaders = 0;
  u32 use_dot3_bump = 0;
  u32 use_hardware_skinning = 0;
  u32 use_add_signed_2 = 0;
  u32 use_bump_env_map = 0;
  u32 use_cube_maps = 0;
  u32 use_add_signed_4 = 0;
  u8 shader_model_pair = 0;  // vertex 1.1 and pixel 1.4 at least
  u8 rt_g16r16 = 0;          // 256 x 256 G16R16 render target
  u8 rt_d24x8 = 0;           // 256 x 256 D24X8 render target
  u8 pixel_shader_2 = 0;     // pixel shader major version at least 2
  i32 vs_major = 0, vs_minor = 0;
  i32 ps_major = 0, ps_minor = 0;

  // (frame statistics and render logs go here)

  u32 initialised = 0;

  // Shadow-volume work arrays that the shadow code fills (debug heap blocks).
  void* shadow_work[2] = {};
  u32 shadow_work_size[2] = {};

  // Gamma settings.
  float brightness = 0;                                   // -1 .. 1
  float contrast = 0;                                     // 0.01 .. 3
  float gamma = 0;                                        // 0.01 .. 6
  i32 red_offset = 0, green_offset = 0, blue_offset = 0;  // -255 .. 255

  D3DFORMAT depth_format{};
  u32 stencil_bits = 0;
  u32 mirrored = 0;
  i32 clip_planes = 0;

  // Optional render surfaces of the default pool.
  IDirect3DSurface9* shadow_depth_surface = nullptr;
  u32 shadow_depth_width = 0, shadow_depth_height = 0;
  IDirect3DTexture9* render_texture = nullptr;
  u32 render_texture_width = 0, render_texture_height = 0;
  IDirect3DSurface9* shadow_map_depth = nullptr;
  u32 shadow_map_depth_width = 0, shadow_map_depth_height = 0;

  u32 bone_limit = 0;  // hardware-skinning bones, set by the vertex shader builder
  u32 requested_back_buffers = 0;
  D3DDISPLAYMODE desktop_mode{};

  i32 applied_shader = 0;
  i32 requested_shader = 0;
  u8 hdr_usable = 0;
  u8 hdr_on = 0;
  u8 ps20_path = 0;  // pixel shader 2.0 and four textures

  // Multisampling.
  u32 ms_type_requested = 0;
  u32 ms_type_applied = 0;
  u32 ms_levels = 0;
  u32 ms_quality_requested = 0;
  u32 ms_quality_applied = 0;

  // (sampler filter presets and per-stage texture transforms go here)

  DeviceResource* resources_head = nullptr;
  DeviceResource* resources_tail = nullptr;

 private:
  struct SurfaceSize {
    u32 width = 0, height = 0;
  };
  // The extra surfaces a reset makes again (shadow depth, render texture,
  // shadow-map depth), zero when absent.
  SurfaceSize restore_sizes_[3] = {};

  void release_surfaces();
  void clear_and_present_chain();
  void set_vertex_processing_from_flag_files();
  void compute_capability_flags();
  void probe_clip_planes();
};

extern Sys3D sys3d;
