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
//   sys3d_state.cpp    render-state caches and the material request
//   sys3d_material.cpp material stage setup: blend modes, stage modes,
//                      filter presets
//   sys3d_select.cpp   stage and shader selection (apply_material), draw
//                      options, filter preset table, capability tests
//   sys3d_buffers.cpp  dynamic vertex and index buffers and drawing
//   sys3d_stats.cpp    frame counters and render log
// It owns the vertex shader builder and the pixel shader set; the graphics
// object, the scene and the application shell are reached through the seams
// of gfx/seams/.
//
// Draw code never touches the device: it sets the material request, appends
// its vertices and indices and calls apply_material, which commits only
// what changed; every state reaches the device through the caches.
#include <atomic>

#include "gfx/color_rgba.h"
#include "gfx/plane_eq.h"
#include "platform/gfx/d3d9.h"

class DynArray;
class Sys3D;
class TexTransform;
class VertexShaderBuilder;
class PixelShaderSet;

// The kept value of every render state the engine sets, one slot each.
struct RenderStateBlock {
  enum Slot : int {
    kCullMode,
    kDepthBias,
    kAlphaRef,
    kAlphaBlendEnable,
    kAlphaTestEnable,
    kAlphaFunc,
    kLighting,
    kZEnable,
    kZWriteEnable,
    kStencilEnable,
    kLocalViewer,
    kSpecularEnable,
    kSrcBlend,
    kDestBlend,
    kAmbientMaterialSource,
    kFogEnable,
    kFogColor,
    kFogVertexMode,
    kFogTableMode,
    kRangeFogEnable,
    kFogStart,
    kFogEnd,
    kClipPlaneEnable,
    kSeparateAlphaBlendEnable,
    kSrcBlendAlpha,
    kDestBlendAlpha,
    kTextureFactor,
    kColorWriteEnable,
    kBlendOp,
    kBlendOpAlpha,
    kNormalizeNormals,
    kCount
  };
  static const D3DRENDERSTATETYPE kStates[kCount];

  // Every value invalid, so the next set always reaches the device.
  void reset();
  // The slot of a render state, -1 for one that is not kept.
  static int slot_of(D3DRENDERSTATETYPE state);

  u32 value[kCount] = {};
};

// The sampler filters of one stage.
struct FilterStateBlock {
  u32 mag_filter = 0;
  u32 min_filter = 0;
  u32 mip_filter = 0;
  u32 max_anisotropy = 0;

  void reset() { mag_filter = min_filter = mip_filter = max_anisotropy = 1; }
  friend bool operator==(const FilterStateBlock&, const FilterStateBlock&) = default;
};

// The kept texture-stage and sampler states of one stage; the last four are
// its FilterStateBlock.
struct StageStateBlock {
  enum Slot : int {
    kTexCoordIndex,
    kTransformFlags,
    kColorOp,
    kColorArg1,
    kColorArg2,
    kColorArg0,
    kAlphaOp,
    kAlphaArg1,
    kAlphaArg2,
    kAlphaArg0,
    kAddressU,
    kAddressV,
    kAddressW,
    kResultArg,
    kBumpMat00,
    kBumpMat01,
    kBumpMat10,
    kBumpMat11,
    kBumpLumScale,
    kBumpLumOffset,
    kMagFilter,
    kMinFilter,
    kMipFilter,
    kMaxAnisotropy,
    kCount
  };
  struct SlotInfo {
    bool sampler;  // a sampler state rather than a texture-stage state
    u32 state;     // the D3DTSS_ or D3DSAMP_ value
  };
  static const SlotInfo kSlots[kCount];

  // Invalid values everywhere except the two ARG0 slots, which keep theirs,
  // and the filters, which become 1.
  void reset();
  FilterStateBlock filter() const {
    return {value[kMagFilter], value[kMinFilter], value[kMipFilter], value[kMaxAnisotropy]};
  }
  static int slot_of_stage_state(D3DTEXTURESTAGESTATETYPE type);
  static int slot_of_sampler_state(D3DSAMPLERSTATETYPE type);

  u32 value[kCount] = {};
};

// One side of the material request: what the next draw needs (requested) or
// what the device was last given (applied).
struct MaterialState {
  u8 vertex_format = 0;  // engine vertex format, 255 none
  u32 blend_mode = 0;
  u32 stage_mode = 0;     // top byte: 0 plain, 1 texture effect, 2 and 3 families
  u32 filter_preset = 0;  // row of the filter presets, 8 none
  u32 flags = 0;          // material feature bits
  ColorRGBA color{0, 0, 0, 0};
  i32 draw_options = 0;   // cull, depth bias, alpha reference, ambient source by nibbles
  i32 tex_control = 0;    // 1-based texture control, 0 none
  i32 specular = 0;       // shader request and object switch both on
  i32 pass_kind = 0;      // 0 ordinary; 1 and 2 while drawing into render textures
  i32 overlay_stage = 0;  // -1 none
  i32 tint_stage = 0;     // -1 none
};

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

  bool is_linked() const { return owner != nullptr; }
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
D3DFORMAT choose_back_buffer_format(IDirect3D9* d3d, D3DDEVTYPE type, UINT adapter, D3DFORMAT adapter_format,
                                    BOOL windowed);
D3DFORMAT choose_depth_format(IDirect3D9* d3d, D3DDEVTYPE type, UINT adapter, D3DFORMAT adapter_format,
                              D3DFORMAT back_buffer_format);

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
  // Empties slot i (0 to 7; other numbers are ignored).
  void release_light_slot(i32 i) {
    if (i >= 0 && i < i32(kMaxLights)) light_slots[i] = nullptr;
  }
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
  void fill_present_parameters(UINT adapter, const D3DDISPLAYMODE& mode, const D3DDISPLAYMODE& desktop, BOOL windowed);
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

  // ---- render-state caches and material request (sys3d_state.cpp) ----
  // Every cached setter drops a value equal to the kept one; otherwise it
  // keeps the value and makes the device call. Stages run 0 to 7; others
  // are ignored.
  void set_texture(u32 stage, IDirect3DBaseTexture9* texture);
  // A render state through its cache, or straight to the device when it has
  // no slot. Returns the device's result, 0 when the set was dropped.
  HRESULT set_render_state(D3DRENDERSTATETYPE state, DWORD value);
  void set_texture_stage_state(u32 stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  void set_sampler_state(u32 stage, D3DSAMPLERSTATETYPE type, DWORD value);

  HRESULT set_cached_render_state(int slot, u32 value);
  void set_cached_stage_state(u32 stage, int slot, u32 value);

  void set_cull_mode(u32 v) { set_cached_render_state(RenderStateBlock::kCullMode, v); }
  void set_depth_bias(u32 v) { set_cached_render_state(RenderStateBlock::kDepthBias, v); }
  void set_alpha_ref(u32 v) { set_cached_render_state(RenderStateBlock::kAlphaRef, v); }
  void set_alpha_blend_enable(u32 v) { set_cached_render_state(RenderStateBlock::kAlphaBlendEnable, v); }
  void set_alpha_test_enable(u32 v) { set_cached_render_state(RenderStateBlock::kAlphaTestEnable, v); }
  void set_alpha_func(u32 v) { set_cached_render_state(RenderStateBlock::kAlphaFunc, v); }
  void set_lighting(u32 v) { set_cached_render_state(RenderStateBlock::kLighting, v); }
  void set_z_enable(u32 v) { set_cached_render_state(RenderStateBlock::kZEnable, far_depth_only ? 1u : v); }
  void set_z_write_enable(u32 v) { set_cached_render_state(RenderStateBlock::kZWriteEnable, far_depth_only ? 0u : v); }
  // While set, every draw tests depth and writes none (a background drawn
  // late against the far depth, whatever its material asks).
  u8 far_depth_only = 0;
  void set_stencil_enable(u32 v) { set_cached_render_state(RenderStateBlock::kStencilEnable, v); }
  void set_local_viewer(u32 v) { set_cached_render_state(RenderStateBlock::kLocalViewer, v); }
  void set_specular_enable(u32 v) { set_cached_render_state(RenderStateBlock::kSpecularEnable, v); }
  void set_src_blend(u32 v) { set_cached_render_state(RenderStateBlock::kSrcBlend, v); }
  void set_dest_blend(u32 v) { set_cached_render_state(RenderStateBlock::kDestBlend, v); }
  void set_ambient_material_source(u32 v) { set_cached_render_state(RenderStateBlock::kAmbientMaterialSource, v); }
  void set_fog_enable(u32 v) { set_cached_render_state(RenderStateBlock::kFogEnable, v); }
  void set_fog_color(u32 v) { set_cached_render_state(RenderStateBlock::kFogColor, v); }
  void set_fog_vertex_mode(u32 v) { set_cached_render_state(RenderStateBlock::kFogVertexMode, v); }
  void set_fog_table_mode(u32 v) { set_cached_render_state(RenderStateBlock::kFogTableMode, v); }
  void set_range_fog_enable(u32 v) { set_cached_render_state(RenderStateBlock::kRangeFogEnable, v); }
  void set_fog_start(u32 bits) { set_cached_render_state(RenderStateBlock::kFogStart, bits); }
  void set_fog_end(u32 bits) { set_cached_render_state(RenderStateBlock::kFogEnd, bits); }
  HRESULT set_clip_plane_enable(DWORD mask) {
    return set_cached_render_state(RenderStateBlock::kClipPlaneEnable, mask);
  }
  void set_separate_alpha_blend_enable(u32 v) {
    set_cached_render_state(RenderStateBlock::kSeparateAlphaBlendEnable, v);
  }
  void set_src_blend_alpha(u32 v) { set_cached_render_state(RenderStateBlock::kSrcBlendAlpha, v); }
  void set_dest_blend_alpha(u32 v) { set_cached_render_state(RenderStateBlock::kDestBlendAlpha, v); }
  void set_texture_factor(u32 v) { set_cached_render_state(RenderStateBlock::kTextureFactor, v); }
  void set_color_write_enable(u32 v) { set_cached_render_state(RenderStateBlock::kColorWriteEnable, v); }
  void set_blend_op(u32 v) { set_cached_render_state(RenderStateBlock::kBlendOp, v); }
  void set_blend_op_alpha(u32 v) { set_cached_render_state(RenderStateBlock::kBlendOpAlpha, v); }
  void set_normalize_normals(u32 v) { set_cached_render_state(RenderStateBlock::kNormalizeNormals, v); }

  void set_texcoord_index(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kTexCoordIndex, v); }
  void set_transform_flags(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kTransformFlags, v); }
  void set_color_op(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kColorOp, v); }
  void set_color_arg1(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kColorArg1, v); }
  void set_color_arg2(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kColorArg2, v); }
  void set_color_arg0(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kColorArg0, v); }
  void set_alpha_op(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kAlphaOp, v); }
  void set_alpha_arg1(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kAlphaArg1, v); }
  void set_alpha_arg2(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kAlphaArg2, v); }
  void set_alpha_arg0(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kAlphaArg0, v); }
  void set_address_u(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kAddressU, v); }
  void set_address_v(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kAddressV, v); }
  void set_address_w(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kAddressW, v); }
  void set_result_arg(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kResultArg, v); }
  // The bump matrix and luminance values are floats kept as their bits.
  void set_bump_mat00(u32 stage, float v) { set_float_stage_state(stage, StageStateBlock::kBumpMat00, v); }
  void set_bump_mat01(u32 stage, float v) { set_float_stage_state(stage, StageStateBlock::kBumpMat01, v); }
  void set_bump_mat10(u32 stage, float v) { set_float_stage_state(stage, StageStateBlock::kBumpMat10, v); }
  void set_bump_mat11(u32 stage, float v) { set_float_stage_state(stage, StageStateBlock::kBumpMat11, v); }
  void set_bump_lum_scale(u32 stage, float v) { set_float_stage_state(stage, StageStateBlock::kBumpLumScale, v); }
  void set_bump_lum_offset(u32 stage, float v) { set_float_stage_state(stage, StageStateBlock::kBumpLumOffset, v); }
  void set_mag_filter(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kMagFilter, v); }
  void set_min_filter(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kMinFilter, v); }
  void set_mip_filter(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kMipFilter, v); }
  void set_max_anisotropy(u32 stage, u32 v) { set_cached_stage_state(stage, StageStateBlock::kMaxAnisotropy, v); }

  // Start-up and device creation: texture cache empty, every kept state invalid.
  void reset_state_caches();
  // After a device reset: texture cache empty, every kept state sent again
  // (those a reset leaves valid only when they changed), the texture factor
  // read back.
  void reapply_state_caches();
  void apply_render_states(const RenderStateBlock& block);
  void apply_stage_states(u32 stage, const StageStateBlock& block);
  void apply_filter_states(u32 stage, const FilterStateBlock& block);
  // Reads the device's texture factor into its cache slot and the applied colour.
  void sync_texture_factor(u32 unused = 0);
  // Stage 0 texture times diffuse, stages 1 to n-1 blended over it, stage n off.
  void setup_blend_stages(u32 n);

  // Material request. The standard rule: a value that differs from the
  // requested one is stored, and makes the request dirty when it also
  // differs from the applied one.
  void init_material_request();     // start-up values on both sides
  void prime_material_request();    // after device creation: the first draw applies all
  void restore_material_request();  // after a reset: the old request again, dirty
  void set_current_vertex_format(i8 format);
  void set_blend_mode(u32 mode);
  void set_stage_mode(u32 mode);
  void set_filter_preset(u32 preset);
  void set_pass_kind(i32 kind);
  void set_material_color(ColorRGBA color);
  void set_tex_control(i32 number);  // never makes the request dirty
  void set_material_flags(u32 flags);
  void set_draw_options(i32 options);
  // The specular flag is on while both switches are.
  void set_shader_request(u8 on);
  void set_object_specular(u8 on);
  i32 get_overlay_stage() const { return applied.overlay_stage; }
  u32 get_blend_mode() const { return applied.blend_mode; }
  u32 get_stage_mode() const { return applied.stage_mode; }
  u32 get_filter_preset() const { return applied.filter_preset; }
  i32 get_tex_control() const { return applied.tex_control; }
  i32 get_pass_kind() const { return applied.pass_kind; }
  ColorRGBA get_material_color() const { return applied.color; }
  // The next apply_material runs the stage set-up again even when the
  // request is unchanged (a vertex shader took over the coordinate states).
  void mark_material_stages_changed();
  // The texture set a vertex shader writes a fog factor to: 1 for set 1,
  // any other value set 2. Also handed to the view's fog.
  u32 get_caps_word() const { return caps_word; }
  // On while a reflection texture is rendered; the fog code reads it.
  void set_reflection_pass(bool on) { reflection_pass = on ? 1 : 0; }

  // ---- material stage setup (sys3d_material.cpp) ----
  void apply_blend_mode();
  void setup_material_stages();
  void apply_filter_preset();

  // ---- stage and shader selection (sys3d_select.cpp) ----
  // Normalises the request, selects the shaders, applies what differs and
  // binds transforms and shaders.
  void apply_material();
  void apply_shaders();
  void apply_draw_options();
  // Sets the transform flags requested for each stage (non-zero ones).
  void apply_stage_transforms();
  void clear_stage_transforms();
  u32 filter_material_flags(u32 flags) const;
  void set_stage_transform_curve(u32 stage, TexTransform* transform);
  // Transform flags the next apply_material sets on a stage; 0 withdraws.
  void request_transform_flags(u32 stage, u32 flags);
  // The time offset the next apply_material passes to the stage transforms.
  void set_tex_tran_arg(u32 time) { transform_time = time; }
  void init_filter_presets();
  FilterStateBlock get_filter_preset_entry(u32 stage, u32 entry) const;
  void set_filter_preset_entry(u32 stage, u32 entry, u32 mag, u32 min, u32 mip, u32 anisotropy);
  void begin_shadow_receiver();
  void begin_shadowed();

  // ---- dynamic buffers (sys3d_buffers.cpp) ----
  // Copies the vertices into the format's buffer, binds it and records the
  // format as the current one; returns the base vertex of the copy.
  u32 append_vertices(i8 format, const void* source, u32 count);
  u32 append_vertices_0(const void* source, u32 count) { return append_vertices(0, source, count); }
  u32 append_vertices_1(const void* source, u32 count) { return append_vertices(1, source, count); }
  u32 append_vertices_2(const void* source, u32 count) { return append_vertices(2, source, count); }
  u32 append_vertices_3(const void* source, u32 count) { return append_vertices(3, source, count); }
  u32 append_vertices_4(const void* source, u32 count) { return append_vertices(4, source, count); }
  u32 append_vertices_5(const void* source, u32 count) { return append_vertices(5, source, count); }
  u32 append_vertices_6(const void* source, u32 count) { return append_vertices(6, source, count); }
  u32 append_vertices_8(const void* source, u32 count) { return append_vertices(8, source, count); }
  u32 append_vertices_9(const void* source, u32 count) { return append_vertices(9, source, count); }
  // A failed lock is fatal.
  void* lock_vertices(i8 format, u32 count);
  u32 unlock_vertices();
  // Appends 16-bit indices, each plus `base` (wrapping); returns the first
  // index of the range. A count of 0 appends nothing.
  u32 append_indices(const u16* source, u32 count, u16 base);
  void* lock_indices(u32 count);
  u32 unlock_indices();
  // Draws from the latest vertex append (and index append).
  void draw_primitive(i32 type, u32 start_vertex, u32 primitive_count);
  void draw_indexed_primitive(i32 type, u32 start_index, u32 primitive_count);

  // ---- frame counters and render log (sys3d_stats.cpp) ----
  static constexpr int kStatCount = 11;
  void reset_stats();
  void add_stat(u32 index, u32 amount);
  void begin_frame();
  void end_frame();
  void log_texture(const char* name);
  void log_draw(u32 count);
  // Writes the previous frame's log as text; 0 when the file cannot be written.
  int write_render_log(const char* path);
  void delete_render_logs();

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
  // Frames shown since the start; a watchdog thread reads it.
  std::atomic<u32> presents{0};

  // Material request: the applied side, whether the last draw used a
  // vertex shader, the requested side, the dirty flag and the two switches
  // whose and is the requested specular flag.
  MaterialState applied{};
  u8 used_vertex_shader = 0;
  MaterialState request{};
  u32 dirty = 0;
  u8 shader_request = 0;
  u8 object_switch = 0;
  // Whether decor and the other lit objects brighten their actors at night.
  u8 time_of_day_lighting = 1;

  // State caches. The texture cache holds no references.
  IDirect3DBaseTexture9* textures[8] = {};
  StageStateBlock stage_states[8];
  RenderStateBlock render_states;

  // Light slots 0 to 7: the device records of the light objects occupying
  // the device's lights (each kept by its light object), null when free.
  const D3DLIGHT9* light_slots[kMaxLights] = {};

  u32 transform_flags[8] = {};  // requested per stage, applied by apply_material

  u32 mesh_word = 0;  // used by the mesh draw paths; cleared at start-up and reset
  // The last view and projection the 3D view set (the vertex shaders read
  // these as the view and projection caches).
  D3DMATRIX view_matrix{};
  D3DMATRIX projection_matrix{};
  // Kept by the mesh draw paths in step with the device: what D3DTS_WORLD
  // holds (world_kind 1 identity, 2 an object matrix) and the model-to-world
  // matrix of the object drawn last.
  u32 world_kind = 0;
  D3DMATRIX world_cache{};
  D3DMATRIX object_world{};
  VertexShaderBuilder* vertex_shaders = nullptr;  // null without vertex shaders
  PixelShaderSet* pixel_shaders = nullptr;        // null without pixel shaders
  u32 lights_in_use = 0;

  // Dynamic buffers: one vertex buffer per engine vertex format and one
  // index buffer, with their fill positions and the last append.
  IDirect3DVertexBuffer9* vertex_buffers[10] = {};
  u32 vertex_fill[10] = {};
  IDirect3DIndexBuffer9* index_buffer = nullptr;
  u32 index_fill = 0;
  // The latest vertex append (format 127: none) and index append.
  IDirect3DVertexBuffer9* last_vertex_buffer = nullptr;
  u32 last_vertex_format = 0;
  u32 last_base_vertex = 0;
  u32 last_vertex_stride = 0;
  u32 last_vertex_count = 0;
  u32 last_first_index = 0;
  u32 last_index_count = 0;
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

  // Frame statistics (counter 0: triangles) and the render logs of the
  // previous and the current frame.
  u32 stats_current[kStatCount] = {};
  u32 stats_last[kStatCount] = {};
  u32 stats_sum[kStatCount] = {};
  u32 stats_average[kStatCount] = {};
  u32 stats_frames = 0;
  u32 stats_time = 0;  // last averaging, milliseconds of the frame clock
  DynArray* log_previous = nullptr;
  DynArray* log_current = nullptr;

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

  // Largest bone palette a shader-skinned model may use; written by the
  // vertex shader builder, read by the skinned model loader.
  i32 hardware_bone_limit = 0;
  u32 requested_back_buffers = 0;
  D3DDISPLAYMODE desktop_mode{};
  u32 caps_word = 0;  // see get_caps_word
  // The point the water shaders measure from (camera space, y negated).
  float water_point[3] = {};
  u8 reflection_pass = 0;  // set_reflection_pass
  // User clip planes are given in clip space while a vertex shader is
  // bound (as the platform device takes them); in world space otherwise.
  u8 clip_planes_clip_space = 0;

  // Shader ids of the applied and the requested state (-1: fixed
  // function) and how often each kind was switched.
  i32 applied_vs_id = 0;
  i32 applied_ps_id = 0;
  u32 vs_switches = 0;
  u32 ps_switches = 0;
  i32 requested_vs_id = 0;
  i32 requested_ps_id = 0;
  u8 hdr_usable = 0;
  u8 hdr_on = 0;
  u8 ps20_path = 0;  // pixel shader 2.0 and four textures

  // Multisampling.
  u32 ms_type_requested = 0;
  u32 ms_type_applied = 0;
  u32 ms_levels = 0;
  u32 ms_quality_requested = 0;
  u32 ms_quality_applied = 0;

  // Sampler filter presets 0 to 6 of each stage.
  FilterStateBlock filter_presets[8][7];

  // Texture transforms per stage: bound by the last apply_material and
  // requested for the next, with the time offset passed to them.
  TexTransform* bound_transforms[8] = {};
  TexTransform* requested_transforms[8] = {};
  u32 transform_time = 0;
  u8 bump_path = 0;  // the last normalised request took the dot-product bump path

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
  void set_float_stage_state(u32 stage, int slot, float v);
  bool normalise_request();
  void bind_transform_curves();
};

extern Sys3D sys3d;
