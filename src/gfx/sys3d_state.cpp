// The render-state caches and the material request: every state the engine
// gives the device passes a cache that drops repeats, and draw code states
// what it draws in a request that is committed only when it changed.
#include <bit>
#include <initializer_list>

#include "gfx/sys3d.h"

namespace {

// Marks a cache slot whose device value is unknown. A write of another value then always differs
// and goes through, while writing the marker itself to such a slot is dropped as a repeat.
constexpr u32 kInvalid = 0xFFFFFFFFu;

// Start-up values of the material request.
constexpr u8 kNoVertexFormat = 255;
// The start values differ from what prime_material_request asks for, so a first real request is
// seen as a change.
constexpr u32 kStartBlendMode = 242;
constexpr u32 kStartStageMode = 0x3000002;
// The preset tables have entries 0 to 6, so 8 matches none and forces the filters to be sent
// again.
constexpr u32 kNoFilterPreset = 8;
constexpr u32 kStartFlags = 0xFF000000u;

// The standard rule of the request setters.
template <class T>
void request_value(T& requested, const T& applied, const T& value, u32& dirty) {
  // Dirty is set here but never cleared. With 0 applied, asking for 10 sets it; asking for 0 again
  // restores the request and leaves dirty at 1, and apply_material then finds nothing to do.
  if (value == requested) return;
  requested = value;
  if (value != applied) dirty = 1;
}

}  // namespace

// Indexed by slot number, so the order must match the slot constants of the class: kTextureFactor,
// for one, has to land on the texture factor entry.
const D3DRENDERSTATETYPE RenderStateBlock::kStates[kCount] = {
    D3DRS_CULLMODE,         D3DRS_DEPTHBIAS,       D3DRS_ALPHAREF,
    D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC,
    D3DRS_LIGHTING,         D3DRS_ZENABLE,         D3DRS_ZWRITEENABLE,
    D3DRS_STENCILENABLE,    D3DRS_LOCALVIEWER,     D3DRS_SPECULARENABLE,
    D3DRS_SRCBLEND,         D3DRS_DESTBLEND,       D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_FOGENABLE,        D3DRS_FOGCOLOR,        D3DRS_FOGVERTEXMODE,
    D3DRS_FOGTABLEMODE,     D3DRS_RANGEFOGENABLE,  D3DRS_FOGSTART,
    D3DRS_FOGEND,           D3DRS_CLIPPLANEENABLE, D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_SRCBLENDALPHA,    D3DRS_DESTBLENDALPHA,  D3DRS_TEXTUREFACTOR,
    D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP,         D3DRS_BLENDOPALPHA,
    D3DRS_NORMALIZENORMALS,
};

// Forgets the values without touching the device; the next write to each slot goes through.
void RenderStateBlock::reset() {
  for (u32& v : value) v = kInvalid;
}

// Returns -1 for a state that has no slot; set_render_state then hands it to the device uncached.
int RenderStateBlock::slot_of(D3DRENDERSTATETYPE state) {
  for (int i = 0; i < kCount; ++i)
    if (kStates[i] == state) return i;
  return -1;
}

// The flag tells which device call a slot needs. It is also part of the lookup, because the two
// enumerations share numbers: the colour operation and the U address mode are both 1. The four
// filter slots must stay last, since loops elsewhere stop at kMagFilter.
const StageStateBlock::SlotInfo StageStateBlock::kSlots[kCount] = {
    {false, D3DTSS_TEXCOORDINDEX}, {false, D3DTSS_TEXTURETRANSFORMFLAGS},
    {false, D3DTSS_COLOROP},       {false, D3DTSS_COLORARG1},
    {false, D3DTSS_COLORARG2},     {false, D3DTSS_COLORARG0},
    {false, D3DTSS_ALPHAOP},       {false, D3DTSS_ALPHAARG1},
    {false, D3DTSS_ALPHAARG2},     {false, D3DTSS_ALPHAARG0},
    {true, D3DSAMP_ADDRESSU},      {true, D3DSAMP_ADDRESSV},
    {true, D3DSAMP_ADDRESSW},      {false, D3DTSS_RESULTARG},
    {false, D3DTSS_BUMPENVMAT00},  {false, D3DTSS_BUMPENVMAT01},
    {false, D3DTSS_BUMPENVMAT10},  {false, D3DTSS_BUMPENVMAT11},
    {false, D3DTSS_BUMPENVLSCALE}, {false, D3DTSS_BUMPENVLOFFSET},
    {true, D3DSAMP_MAGFILTER},     {true, D3DSAMP_MINFILTER},
    {true, D3DSAMP_MIPFILTER},     {true, D3DSAMP_MAXANISOTROPY},
};

void StageStateBlock::reset() {
  for (int i = 0; i < kMagFilter; ++i)
    if (i != kColorArg0 && i != kAlphaArg0) value[i] = kInvalid;
  // The filter slots take their reset values from the filter block, so both types agree on what an
  // unknown filter looks like.
  FilterStateBlock f;
  f.reset();
  value[kMagFilter] = f.mag_filter;
  value[kMinFilter] = f.min_filter;
  value[kMipFilter] = f.mip_filter;
  value[kMaxAnisotropy] = f.max_anisotropy;
}

int StageStateBlock::slot_of_stage_state(D3DTEXTURESTAGESTATETYPE type) {
  for (int i = 0; i < kCount; ++i)
    if (!kSlots[i].sampler && kSlots[i].state == u32(type)) return i;
  return -1;
}

int StageStateBlock::slot_of_sampler_state(D3DSAMPLERSTATETYPE type) {
  for (int i = 0; i < kCount; ++i)
    if (kSlots[i].sampler && kSlots[i].state == u32(type)) return i;
  return -1;
}

// ---- cached setters ----

HRESULT Sys3D::set_cached_render_state(int slot, u32 value) {
  // The slot is used unchecked as an index, so callers must pass one from the table.
  u32& kept = render_states.value[slot];
  if (kept == value) return D3D_OK;
  // Without a device nothing was given, so nothing is kept either.
  if (!device) return D3DERR_INVALIDCALL;
  kept = value;
  return device->SetRenderState(RenderStateBlock::kStates[slot], value);
}

void Sys3D::set_cached_stage_state(u32 stage, int slot, u32 value) {
  if (stage > 7) return;
  u32& kept = stage_states[stage].value[slot];
  // With no device the cache stays unchanged, so the same value is still sent once a device
  // exists.
  if (kept == value || !device) return;
  kept = value;
  const StageStateBlock::SlotInfo& info = StageStateBlock::kSlots[slot];
  if (info.sampler)
    device->SetSamplerState(stage, D3DSAMPLERSTATETYPE(info.state), value);
  else
    device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(info.state), value);
}

// Direct3D takes these float states as raw bits in a DWORD: 1.0 is passed as 0x3F800000.
void Sys3D::set_float_stage_state(u32 stage, int slot, float v) {
  set_cached_stage_state(stage, slot, std::bit_cast<u32>(v));
}

void Sys3D::set_texture(u32 stage, IDirect3DBaseTexture9* texture) {
  if (stage > 7 || textures[stage] == texture || !device) return;
  textures[stage] = texture;
  device->SetTexture(stage, texture);
}

HRESULT Sys3D::set_render_state(D3DRENDERSTATETYPE state, DWORD value) {
  int slot = RenderStateBlock::slot_of(state);
  if (slot >= 0) return set_cached_render_state(slot, value);
  return device ? device->SetRenderState(state, value) : D3DERR_INVALIDCALL;
}

void Sys3D::set_texture_stage_state(u32 stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  int slot = StageStateBlock::slot_of_stage_state(type);
  // Cached states must come through the slot, or the cache would go on holding a value the device
  // no longer has.
  if (slot >= 0) return set_cached_stage_state(stage, slot, value);
  if (device && stage <= 7) device->SetTextureStageState(stage, type, value);
}

void Sys3D::set_sampler_state(u32 stage, D3DSAMPLERSTATETYPE type, DWORD value) {
  int slot = StageStateBlock::slot_of_sampler_state(type);
  if (slot >= 0) return set_cached_stage_state(stage, slot, value);
  if (device && stage <= 7) device->SetSamplerState(stage, type, value);
}

// ---- block operations ----

void Sys3D::reset_state_caches() {
  // For a device whose state is unknown or back at its defaults. Nothing is sent here, and the old
  // values are lost; reapply_state_caches is the variant that sends them again.
  for (u32 stage = 0; stage < 8; ++stage) {
    textures[stage] = nullptr;
    stage_states[stage].reset();
  }
  render_states.reset();
}

void Sys3D::reapply_state_caches() {
  for (u32 stage = 0; stage < 8; ++stage) {
    textures[stage] = nullptr;
    // After a device reset the cache still holds the old values while the device has its defaults,
    // so plain setters would drop them as repeats. Copying the block, resetting the cache and
    // applying the copy gets them sent. Slots that were unknown before stay unknown.
    StageStateBlock copy = stage_states[stage];
    stage_states[stage].reset();
    apply_stage_states(stage, copy);
  }
  RenderStateBlock copy = render_states;
  render_states.reset();
  // White, 0xFFFFFFFF, has the same bits as the unknown marker, so a white texture factor would be
  // dropped as a repeat on an unknown slot. Reading the device's real factor first makes the
  // comparison valid.
  sync_texture_factor();
  apply_render_states(copy);
}

void Sys3D::apply_render_states(const RenderStateBlock& block) {
  for (int slot = 0; slot < RenderStateBlock::kCount; ++slot) set_cached_render_state(slot, block.value[slot]);
}

void Sys3D::apply_stage_states(u32 stage, const StageStateBlock& block) {
  // Stops before the filter slots, which follow as one block through their own setters.
  for (int slot = 0; slot < StageStateBlock::kMagFilter; ++slot) set_cached_stage_state(stage, slot, block.value[slot]);
  apply_filter_states(stage, block.filter());
}

void Sys3D::apply_filter_states(u32 stage, const FilterStateBlock& block) {
  set_mag_filter(stage, block.mag_filter);
  set_min_filter(stage, block.min_filter);
  set_mip_filter(stage, block.mip_filter);
  set_max_anisotropy(stage, block.max_anisotropy);
}

// Brings both the cache and the applied colour in line with the device, so set_material_color
// compares with the factor really in use.
void Sys3D::sync_texture_factor(u32) {
  if (!device) return;
  DWORD factor = 0;
  device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
  render_states.value[RenderStateBlock::kTextureFactor] = factor;
  applied.color.from_dword(factor);
}

// Stage 0 multiplies the texture by the diffuse colour and takes its alpha from the texture. Each
// later stage lays its texture over the result by texture alpha and joins the alphas as a + b - a
// * b, so 0.5 and 0.5 give 0.75.
void Sys3D::setup_blend_stages(u32 n) {
  set_color_op(0, D3DTOP_MODULATE);
  set_color_arg1(0, D3DTA_TEXTURE);
  set_color_arg2(0, D3DTA_DIFFUSE);
  set_alpha_op(0, D3DTOP_SELECTARG1);
  set_alpha_arg1(0, D3DTA_TEXTURE);
  for (u32 stage = 1; stage < n; ++stage) {
    set_color_op(stage, D3DTOP_BLENDTEXTUREALPHA);
    set_color_arg1(stage, D3DTA_TEXTURE);
    set_color_arg2(stage, D3DTA_CURRENT);
    set_alpha_op(stage, D3DTOP_ADDSMOOTH);
    set_alpha_arg1(stage, D3DTA_TEXTURE);
    set_alpha_arg2(stage, D3DTA_CURRENT);
  }
  // Direct3D stops at the first disabled stage, so one is enough to cut off leftovers from earlier
  // draws. When n equals the device's stage count there is no stage left to disable.
  if (n < caps.MaxTextureBlendStages) {
    set_color_op(n, D3DTOP_DISABLE);
    set_alpha_op(n, D3DTOP_DISABLE);
  }
}

// ---- material request ----

void Sys3D::init_material_request() {
  // Both sides start out equal, so this alone asks for no state change.
  for (MaterialState* m : {&applied, &request}) {
    m->vertex_format = kNoVertexFormat;
    m->blend_mode = kStartBlendMode;
    m->stage_mode = kStartStageMode;
    m->filter_preset = kNoFilterPreset;
    m->flags = kStartFlags;
    m->draw_options = -1;
    m->specular = -1;
  }
}

void Sys3D::prime_material_request() {
  // The applied value is spoilt before the setter runs, because the setter marks the request dirty
  // only if the new value differs from the applied one.
  applied.blend_mode = kStartBlendMode;
  set_blend_mode(0);
  applied.stage_mode = kStartStageMode;
  set_stage_mode(1);
  set_tex_control(0);
  applied.filter_preset = kNoFilterPreset;
  set_filter_preset(0);
  set_material_flags(0);
}

void Sys3D::mark_material_stages_changed() {
  // Both lines are needed: dirty gets apply_material to look at the request, and the start value
  // makes its comparison fail, so the stages are set up even for an unchanged request.
  applied.stage_mode = kStartStageMode;
  dirty = 1;
}

void Sys3D::restore_material_request() {
  // Each block saves the applied value, puts the start value on both sides and requests the saved
  // one. With blend mode 10 applied, the request becomes 10 and the applied side 242, so the next
  // apply_material sends it. Requests made but not yet applied are replaced by the applied values.
  u32 blend = applied.blend_mode;
  applied.blend_mode = request.blend_mode = kStartBlendMode;
  set_blend_mode(blend);

  u32 stage = applied.stage_mode;
  applied.stage_mode = request.stage_mode = kStartStageMode;
  set_stage_mode(stage);

  u32 preset = applied.filter_preset;
  applied.filter_preset = request.filter_preset = kNoFilterPreset;
  set_filter_preset(preset);

  i32 options = applied.draw_options;
  applied.draw_options = request.draw_options = -1;
  set_draw_options(options);

  u8 format = applied.vertex_format;
  applied.vertex_format = request.vertex_format = kNoVertexFormat;
  set_current_vertex_format(i8(format));

  u32 flags = applied.flags;
  applied.flags = request.flags = kStartFlags;
  set_material_flags(flags);

  // Sends the draw options at once instead of waiting for the next draw; it relies on the request
  // restored above.
  apply_draw_options();
  applied.tex_control = request.tex_control = 0;
  // Matches neither 0 nor 1, so the next specular request counts as a change.
  applied.specular = request.specular = -1;
  // The reset unbound both shaders, and the pixel shader set numbers its
  // shaders from 0 again: the next draw binds whatever it selects.
  applied_vs_id = applied_ps_id = -1;
}

void Sys3D::set_current_vertex_format(i8 format) {
  // Compared as unsigned, so -1 is the same as the start value 255. Unlike the other setters, this
  // one marks dirty without looking at the applied format.
  if (u8(format) == request.vertex_format) return;
  request.vertex_format = u8(format);
  dirty = 1;
}

void Sys3D::set_blend_mode(u32 mode) { request_value(request.blend_mode, applied.blend_mode, mode, dirty); }

void Sys3D::set_stage_mode(u32 mode) { request_value(request.stage_mode, applied.stage_mode, mode, dirty); }

void Sys3D::set_filter_preset(u32 preset) {
  request_value(request.filter_preset, applied.filter_preset, preset, dirty);
}

void Sys3D::set_pass_kind(i32 kind) { request_value(request.pass_kind, applied.pass_kind, kind, dirty); }

void Sys3D::set_material_color(ColorRGBA color) {
  // Both sides are checked because sync_texture_factor can change the applied colour on its own: a
  // repeated request must still mark dirty then.
  if (applied.color == color && request.color == color) return;
  request.color = color;
  dirty = 1;
}

// Does not mark dirty, and apply_material does not compare it, so a new number alone causes no
// state change.
void Sys3D::set_tex_control(i32 number) { request.tex_control = number; }

void Sys3D::set_material_flags(u32 flags) { request_value(request.flags, applied.flags, flags, dirty); }

void Sys3D::set_draw_options(i32 options) { request_value(request.draw_options, applied.draw_options, options, dirty); }

void Sys3D::set_shader_request(u8 on) {
  shader_request = on;
  // Specular needs both switches on. Each of the two setters works it out afresh, so the order in
  // which they are called does not matter.
  request.specular = (shader_request && object_switch) ? 1 : 0;
  if (request.specular != applied.specular) dirty = 1;
}

void Sys3D::set_object_specular(u8 on) {
  object_switch = on;
  request.specular = (shader_request && object_switch) ? 1 : 0;
  if (request.specular != applied.specular) dirty = 1;
}
