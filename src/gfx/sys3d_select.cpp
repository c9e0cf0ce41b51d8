// Stage and shader selection: apply_material normalises the request, asks
// the shader owners which shaders it needs, runs the state application only
// when something differs, then binds transforms and shaders. Also the draw
// options, the sampler filter presets and the per-stage transform requests.
#include <bit>
#include <initializer_list>

#include "core/game_config.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/vertex_shader_builder.h"
#include "gfx/tex_curve.h"
#include "gfx/tex_effect_res.h"

namespace {

// Material flags.
constexpr u32 kDot3 = 0x1;
// The mask covers 0x2, 0x4 and 0x8, so clearing it also takes away both overlay bits.
constexpr u32 kFlags0E = 0xE;
// 0x4 and 0x8 together ask for the overlay stage; either alone is the
// vertex shader's fog-to-texture request, which the overlay must not clear.
constexpr u32 kOverlayBits = 0xC;
// Lets blend mode 26 stand: normalise_request turns 26 into 0 when this bit is missing, and
// filter_material_flags drops the bit for other blend modes.
constexpr u32 kBlend26 = 0x20;
constexpr u32 kExclusive = 0x40;
constexpr u32 kTint = 0x80;
constexpr u32 kClears0E = 0x800;
constexpr u32 kShadowReceiver = 0x2000;
constexpr u32 kShadowed = 0x4000;

bool sys3d_select_in(u32 v, std::initializer_list<u32> list) {
  for (u32 x : list)
    if (x == v) return true;
  return false;
}

// These modes survive only on the dot-product path; normalise_request replaces them with mode 1
// otherwise.
bool bump_stage_mode(u32 mode) { return mode == 9 || (mode >= 46 && mode <= 50); }

bool overlay_requested(u32 flags) { return (flags & kOverlayBits) == kOverlayBits; }

// A refused overlay takes its request away; a fog bit stays.
void refuse_overlay(MaterialState& r) {
  // Flags 0x8C become 0x80, while 0x84 holds just one of the two bits and stays as it is.
  r.overlay_stage = -1;
  if (overlay_requested(r.flags)) r.flags &= ~kOverlayBits;
}

// Overlay and tint stage of a plain stage mode.
void plain_stages(u32 mode, i32& overlay, i32& tint) {
  // Gives the texture stage index at which the overlay and the tint would go, with -1 for no such
  // stage. The flags are not looked at here: normalise_request later drops a stage whose flag is
  // missing. Mode 14, for example, puts the overlay on stage 2 and the tint on stage 1.
  switch (mode) {
    case 0:
      overlay = 0, tint = 0;
      break;
    case 1:
    case 21:
      overlay = 1, tint = 1;
      break;
    case 2:
    case 5:
    case 6:
    case 8:
    case 19:
    case 20:
    case 23:
    case 38:
    case 39:
    case 54:
    case 55:
      overlay = 2, tint = 2;
      break;
    case 3:
    case 12:
    case 13:
    case 17:
    case 18:
      overlay = 3, tint = 3;
      break;
    case 4:
      overlay = 4, tint = 4;
      break;
    case 14:
    case 15:
    case 16:
      overlay = 2, tint = 1;
      break;
    case 56:
    case 57:
    case 60:
      overlay = -1, tint = 4;
      break;
    default:
      overlay = -1, tint = -1;
      break;
  }
}

// Called twice on a changed request: apply_material passes the request to learn whether the shader
// differs, and apply_shaders passes the applied state to get the entry it binds. Null means the
// fixed-function pipeline is used.
VertexShaderEntry* select_vertex_shader(Sys3D& s, const MaterialState& m) {
  if (!s.vertex_shaders) return nullptr;
  return s.vertex_shaders->get_shader(m.vertex_format, m.blend_mode, m.stage_mode, u32(m.draw_options), m.flags,
                                      s.stage_states);
}

PixelShaderEntry* select_pixel_shader(Sys3D& s, const MaterialState& m) {
  if (!s.pixel_shaders) return nullptr;
  return s.pixel_shaders->select(m.vertex_format, m.blend_mode, m.stage_mode, m.flags);
}

}  // namespace

// Steps 1 to 7 of apply_material; true on the dot-product bump path.
bool Sys3D::normalise_request() {
  // The request is edited in place, so the shader choice and the comparison in apply_material see
  // the normalised values. A later setter call is also compared with these, not with what the
  // caller first passed.
  MaterialState& r = request;
  const u32 textures_offered = caps.MaxSimultaneousTextures;

  // The order of these three steps matters. The exclusive bit is dropped first for stage modes
  // that do not support it; where it survives, just kShadowed and kTint are kept beside it. With
  // stage mode 22, flags 0x40C1 become 0x40C0: the dot-product bit goes, the shadow and tint bits
  // stay.
  if (!sys3d_select_in(r.stage_mode, {22, 23, 27, 28, 29, 33, 36, 37})) r.flags &= ~kExclusive;
  if (sys3d_select_in(r.stage_mode, {22, 23, 33})) r.flags &= ~kFlags0E;
  if (r.flags & kExclusive) r.flags = kExclusive | (r.flags & kShadowed) | (r.flags & kTint);

  // Runs after the exclusive step, which strips kBlend26, so an exclusive request with blend mode
  // 26 ends up with blend mode 0.
  if (r.blend_mode == 26 && !(r.flags & kBlend26)) r.blend_mode = 0;
  // These modes force the tint on, even if the caller did not ask for it.
  if (sys3d_select_in(r.stage_mode, {38, 39, 54, 55})) r.flags |= kTint;
  if ((r.stage_mode >> 24) == 1) r.flags &= ~kTint;

  // Every condition must hold: the device option, vertex format 5, the flag, one of two blend
  // modes and a bump stage mode. If one fails, the other branch rewrites the request into a plain
  // one.
  const bool bump = use_dot3_bump && r.vertex_format == 5 && (r.flags & kDot3) &&
                    (r.blend_mode == 20 || r.blend_mode == 21) && bump_stage_mode(r.stage_mode);
  if (bump) {
    // Stage indices start at 0, so stage 4 is the fifth texture and needs a device that offers at
    // least five.
    if (overlay_requested(r.flags) && textures_offered >= 5)
      r.overlay_stage = 4;
    else
      refuse_overlay(r);
    if ((r.flags & kTint) && textures_offered >= 5) {
      r.tint_stage = 4;
    } else {
      r.tint_stage = -1;
      r.flags &= ~kTint;
    }
  } else {
    // Blend modes 20 and 21 belong to the bump path; here they fall back to 0 and 10.
    if (r.blend_mode == 20)
      r.blend_mode = 0;
    else if (r.blend_mode == 21)
      r.blend_mode = 10;
    // Must come before the mode is read below, so that a refused bump mode gets the stages of mode
    // 1, which are 1 and 1.
    if (bump_stage_mode(r.stage_mode)) r.stage_mode = 1;
    r.flags &= ~kDot3;

    const u32 mode = r.stage_mode;
    if ((mode >> 24) == 1) {
      // The stage after the variant's layers; an effect number from mesh
      // data is checked against the table first.
      const TexEffect* e = tex_effect_res.get(i32(mode & 0xFFFF));
      // The effect number is in the low 16 bits and the variant in bits 16 to 23: 0x1020005 means
      // effect 5, variant 2. With three layers on stages 0 to 2, the overlay goes to stage 3. The
      // tint flag was already removed for these modes, so the tint stage falls back to -1 below.
      u32 v = (mode >> 16) & 0xFF;
      if (e && v < u32(TexEffect::kVariants))
        r.overlay_stage = r.tint_stage = e->layer_count[v];
      else
        r.overlay_stage = r.tint_stage = -1;
    } else if (mode <= 0xFFFF) {
      plain_stages(mode, r.overlay_stage, r.tint_stage);
    } else if ((mode >> 24) == 0) {
      // Bit 0x10000 is tested first and wins over 0x20000; the listed blend modes have the same
      // effect as that bit and leave no overlay.
      if ((mode & 0x10000) || sys3d_select_in(r.blend_mode, {3, 5, 6, 7, 8, 49})) {
        r.overlay_stage = -1, r.tint_stage = 1;
      } else if (mode & 0x20000) {
        r.overlay_stage = 1, r.tint_stage = 1;
      }
    }
    if (mode >= 12 && mode <= 18 && !game_config.shader_switch1) r.tint_stage = -1;
  }

  // From here on flag and stage are made to agree: either both overlay bits are set and the stage
  // is valid, or the stage is -1 and the pair is gone. The two lines after this do the same for
  // the tint.
  if (!overlay_requested(r.flags) || r.overlay_stage == -1) refuse_overlay(r);
  if (!(r.flags & kTint)) r.tint_stage = -1;
  if (r.tint_stage == -1) r.flags &= ~kTint;
  // An overlay on stage n needs n + 1 textures: stage 4 is refused when the device offers four.
  if (r.overlay_stage != -1 && u32(r.overlay_stage) + 1 > textures_offered) refuse_overlay(r);
  return bump;
}

// Call before drawing. The costly part runs only when a setter has marked the request dirty, but
// the transforms and the shader constants are applied on each call, since they can change while
// the request stays the same.
void Sys3D::apply_material() {
  if (dirty) {
    // Has to precede the shader selection, which reads the request that this call rewrites.
    bump_path = normalise_request() ? 1 : 0;

    // Curves bound by an earlier call are cleared before new ones are bound, so a stage whose
    // curve request was withdrawn does not keep the old one.
    for (u32 s = 0; s < 8; ++s) {
      if (!bound_transforms[s]) continue;
      bound_transforms[s]->clear(s, *this);
      bound_transforms[s] = nullptr;
    }
    const VertexShaderEntry* vs = select_vertex_shader(*this, request);
    const PixelShaderEntry* ps = select_pixel_shader(*this, request);
    // No shader is recorded as -1, the same value apply_shaders stores, so two draws without a
    // shader compare as equal.
    requested_vs_id = vs ? vs->serial : -1;
    requested_ps_id = ps ? ps->id : -1;

    const MaterialState& r = request;
    const MaterialState& a = applied;
    // Dirty means only that something may differ: a value changed and then changed back still
    // arrives here, and this comparison saves the state calls.
    const bool same = r.vertex_format == a.vertex_format && r.stage_mode == a.stage_mode &&
                      r.blend_mode == a.blend_mode && r.flags == a.flags && r.overlay_stage == a.overlay_stage &&
                      r.tint_stage == a.tint_stage && r.color == a.color && r.draw_options == a.draw_options &&
                      r.filter_preset == a.filter_preset && r.pass_kind == a.pass_kind &&
                      requested_vs_id == applied_vs_id && requested_ps_id == applied_ps_id && r.specular == a.specular;
    if (!same) {
      apply_blend_mode();
      setup_material_stages();
      apply_filter_preset();
      apply_draw_options();
      applied.pass_kind = request.pass_kind;
    }
    // Nothing differs any more either way.
    dirty = 0;
  }
  // The two steps swap places on the bump path, so whichever runs last has the final word on a
  // state that both of them write.
  if (bump_path) {
    apply_stage_transforms();
    bind_transform_curves();
  } else {
    bind_transform_curves();
    apply_stage_transforms();
  }
  apply_shaders();
}

// All stages in one call share the same time. It is zeroed afterwards, so the caller has to set
// transform_time again before the next apply_material that should use it.
void Sys3D::bind_transform_curves() {
  for (u32 s = 0; s < 8; ++s) {
    if (!requested_transforms[s]) continue;
    requested_transforms[s]->apply(s, transform_time, *this);
    bound_transforms[s] = requested_transforms[s];
  }
  transform_time = 0;
}

void Sys3D::apply_shaders() {
  // Saved before the format is overwritten, because the vertex blending step further down needs to
  // see the change.
  const u8 old_format = applied.vertex_format;
  applied.vertex_format = request.vertex_format;
  applied.flags = request.flags;

  VertexShaderEntry* vs = select_vertex_shader(*this, applied);
  // Chosen before the vertex shader's constants: they mark the stages for
  // set-up again, and the stage mode that marks them is a glow mode.
  const PixelShaderEntry* ps = select_pixel_shader(*this, applied);
  if (!vs) {
    applied_vs_id = -1;
    if (device) {
      device->SetVertexShader(nullptr);
      // No vertex format appended yet: nothing to describe.
      if (applied.vertex_format < kVertexFormatCount)
        device->SetFVF(vertex_format_info(i8(applied.vertex_format))->fvf);
    }
    used_vertex_shader = 0;
  } else {
    // The shader and declaration are bound again only when the serial changes; the constants below
    // are sent each time, because they can differ between draws with one shader.
    if (vs->serial != applied_vs_id) {
      if (device) {
        device->SetVertexShader(vs->shader);
        device->SetVertexDeclaration(vs->declaration);
      }
      ++vs_switches;
      applied_vs_id = vs->serial;
    }
    vertex_shaders->apply_constants(vs);
    used_vertex_shader = 1;
  }

  // Only format 8 blends, with one weight and so two matrices. Going from 5 to 8 turns blending
  // on, 8 to 5 turns it off, and 5 to 2 touches nothing.
  if (applied.vertex_format != old_format && caps.MaxVertexBlendMatrices > 1) {
    if (applied.vertex_format == 8)
      set_render_state(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    else if (old_format == 8)
      set_render_state(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  }

  // The early return also skips the shadow steps below, which run only with a pixel shader.
  if (!ps) {
    applied_ps_id = -1;
    if (device) device->SetPixelShader(nullptr);
    return;
  }
  if (ps->id != applied_ps_id) {
    ++ps_switches;
    if (device) device->SetPixelShader(ps->shader);
    applied_ps_id = ps->id;
  }
  pixel_shaders->set_constants(ps, (applied.flags & kTint) != 0);
  // The receiver flag wins when both are set.
  if (applied.flags & kShadowReceiver)
    begin_shadow_receiver();
  else if (applied.flags & kShadowed)
    begin_shadowed();
}

void Sys3D::begin_shadow_receiver() {
  set_z_enable(1);
  set_z_write_enable(1);
  set_alpha_blend_enable(0);
  set_alpha_test_enable(0);
}

void Sys3D::begin_shadowed() {
  set_color_write_enable(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                         D3DCOLORWRITEENABLE_ALPHA);
}

// The options pack four nibbles, lowest first: culling, depth bias, alpha reference and ambient
// source. 0x1131 means cull mode 1, bias level 3, alpha reference 4 and ambient source 1. The
// start value -1 has 15 in each nibble, which matches no case, so it sends nothing.
void Sys3D::apply_draw_options() {
  if (request.draw_options == applied.draw_options) return;
  const u32 o = u32(request.draw_options);
  // A mirrored view turns the faces round.
  switch (o & 0xF) {
    case 0:
      set_cull_mode(mirrored ? D3DCULL_CCW : D3DCULL_CW);
      break;
    case 1:
      set_cull_mode(mirrored ? D3DCULL_CW : D3DCULL_CCW);
      break;
    case 2:
      set_cull_mode(D3DCULL_NONE);
      break;
    default:
      break;
  }
  // Level 3 gives -0.00003, which moves the surface towards the viewer. The render state takes a
  // DWORD, hence the bit copy of the float.
  const u32 bias = (o >> 4) & 0xF;
  // Levels above 8 have no bias of their own: the bias stays.
  if (bias <= 8) set_depth_bias(bias ? std::bit_cast<u32>(-0.00001f * float(bias)) : 0u);
  switch ((o >> 8) & 0xF) {
    case 0:
      set_alpha_ref(128);
      break;
    case 1:
      set_alpha_ref(4);
      break;
    default:
      break;
  }
  const u32 ambient = (o >> 12) & 0xF;
  if (ambient <= 2) set_ambient_material_source(ambient);  // material, colour 1, colour 2
  applied.draw_options = request.draw_options;
}

void Sys3D::apply_stage_transforms() {
  for (u32 s = 0; s < 8; ++s)
    if (transform_flags[s]) set_transform_flags(s, transform_flags[s]);
}

// Leaves the requested flags alone, so the next apply_material sends the non-zero ones again.
void Sys3D::clear_stage_transforms() {
  for (u32 s = 0; s < 8; ++s) set_transform_flags(s, D3DTTFF_DISABLE);
}

// Reads the blend mode from the request, so set that first. With blend mode 0, flags 0x82E lose
// 0xE and then 0x20, leaving 0x800. The result is returned, not stored.
u32 Sys3D::filter_material_flags(u32 flags) const {
  if (flags & kClears0E) flags &= ~kFlags0E;
  if (request.blend_mode != 26) flags &= ~kBlend26;
  return flags;
}

// The pointer is kept and used by later apply_material calls, so the curve must outlive its
// request and its binding.
void Sys3D::set_stage_transform_curve(u32 stage, TexTransform* transform) {
  if (stage > 7 || transform == requested_transforms[stage]) return;
  requested_transforms[stage] = transform;
  if (transform != bound_transforms[stage]) dirty = 1;
}

// No dirty mark is needed, because apply_material sends these flags on each call.
void Sys3D::request_transform_flags(u32 stage, u32 flags) {
  if (stage <= 7) transform_flags[stage] = flags;
}

// ---- sampler filter presets ----

namespace {

// A requested filter the device cannot do for that direction becomes linear.
u32 device_filter(u32 filter, u32 filter_caps, bool magnify) {
  // Magnification and minification have separate capability bits, so one preset can end up
  // anisotropic in one direction and linear in the other. Point and linear pass through unchecked.
  u32 needed = 0;
  switch (filter) {
    case D3DTEXF_ANISOTROPIC:
      needed = magnify ? D3DPTFILTERCAPS_MAGFANISOTROPIC : D3DPTFILTERCAPS_MINFANISOTROPIC;
      break;
    case D3DTEXF_PYRAMIDALQUAD:
      needed = magnify ? D3DPTFILTERCAPS_MAGFPYRAMIDALQUAD : D3DPTFILTERCAPS_MINFPYRAMIDALQUAD;
      break;
    case D3DTEXF_GAUSSIANQUAD:
      needed = magnify ? D3DPTFILTERCAPS_MAGFGAUSSIANQUAD : D3DPTFILTERCAPS_MINFGAUSSIANQUAD;
      break;
    default:
      return filter;
  }
  return (filter_caps & needed) ? filter : u32(D3DTEXF_LINEAR);
}

}  // namespace

// Needs the device capabilities to be filled in first.
void Sys3D::init_filter_presets() {
  const u32 fc = caps.TextureFilterCaps;
  for (u32 s = 0; s < 8; ++s) {
    FilterStateBlock* p = filter_presets[s];
    p[1] = {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 1};
    p[2] = {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT, 1};
    p[3] = {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 1};
    p[4] = {device_filter(D3DTEXF_ANISOTROPIC, fc, true), device_filter(D3DTEXF_ANISOTROPIC, fc, false), D3DTEXF_LINEAR,
            caps.MaxSimultaneousTextures};
    p[5] = {device_filter(D3DTEXF_PYRAMIDALQUAD, fc, true), device_filter(D3DTEXF_PYRAMIDALQUAD, fc, false),
            D3DTEXF_LINEAR, 1};
    p[6] = {device_filter(D3DTEXF_GAUSSIANQUAD, fc, true), device_filter(D3DTEXF_GAUSSIANQUAD, fc, false),
            D3DTEXF_LINEAR, 1};
    // Entry 0 repeats entry 1, so it has to be written after it.
    p[0] = {p[1].mag_filter, p[1].min_filter, p[1].mip_filter, 1};
  }
}

FilterStateBlock Sys3D::get_filter_preset_entry(u32 stage, u32 entry) const {
  if (stage > 7 || entry > 6) return {};
  return filter_presets[stage][entry];
}

void Sys3D::set_filter_preset_entry(u32 stage, u32 entry, u32 mag, u32 min, u32 mip, u32 anisotropy) {
  if (stage > 7 || entry > 6) return;
  const u32 fc = caps.TextureFilterCaps;
  FilterStateBlock given{device_filter(mag, fc, true), device_filter(min, fc, false), mip, anisotropy};
  FilterStateBlock& kept = filter_presets[stage][entry];
  // Compared after the capability check: an unsupported filter that became linear counts as equal
  // to a linear one already kept.
  if (kept == given) return;
  kept = given;
  // The next apply_material sends the filters again, even when nothing
  // else in the request changes.
  applied.filter_preset = 8;
  dirty = 1;
}
