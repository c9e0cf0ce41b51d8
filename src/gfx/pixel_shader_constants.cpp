// The constants of the bound pixel shader: colours and weights, the
// dot-product light colour, the blur weights, the shadow-map stages and the
// high-dynamic-range pass values.
#include "core/game_config.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/shader_param_set.h"
#include "gfx/sys3d.h"
#include "gfx/vertex_shader_builder.h"

namespace {

// Sets an entry's parameters: by handle through its parameter set when it
// has one (the parameter at `index`), otherwise by name through its table.
// A parameter the shader lacks is skipped.
class ParamWriter {
 public:
  // Keeps a reference to the entry, so the writer must not outlive it.
  ParamWriter(const PixelShaderEntry& e, IDirect3DDevice9* device) : e_(e), device_(device) {}

  // As in the other setters, resolve must run first: it fills table_ and handle_ for the call that
  // follows.
  void set_float(i32 index, const char* name, float v) {
    if (resolve(index, name)) table_->SetFloat(device_, handle_, v);
  }
  // Here n counts single floats.
  void set_floats(i32 index, const char* name, const float* v, u32 n) {
    if (resolve(index, name)) table_->SetFloatArray(device_, handle_, v, n);
  }
  void set_vector(i32 index, const char* name, const float* v) {
    if (resolve(index, name)) table_->SetVector(device_, handle_, v);
  }
  // Here n counts vectors of four floats, so v must hold 4 x n values.
  void set_vectors(i32 index, const char* name, const float* v, u32 n) {
    if (resolve(index, name)) table_->SetVectorArray(device_, handle_, v, n);
  }
  void set_bool(i32 index, const char* name, bool v) {
    if (resolve(index, name)) table_->SetBool(device_, handle_, v ? TRUE : FALSE);
  }
  void set_int(i32 index, const char* name, i32 v) {
    if (resolve(index, name)) table_->SetInt(device_, handle_, v);
  }
  // By name only (shaders without a parameter set).
  void set_float(const char* name, float v) { set_float(-1, name, v); }
  void set_floats(const char* name, const float* v, u32 n) { set_floats(-1, name, v, n); }
  void set_vector(const char* name, const float* v) { set_vector(-1, name, v); }
  void set_bool(const char* name, bool v) { set_bool(-1, name, v); }
  void set_int(const char* name, i32 v) { set_int(-1, name, v); }

 private:
  // Chooses the table and handle for one parameter and reports whether both exist. When the entry
  // has a parameter set and the index is not negative, a missing parameter is not retried by name.
  // An index of -1 goes straight to the entry's own table.
  bool resolve(i32 index, const char* name) {
    if (!device_) return false;
    if (e_.params && index >= 0) {
      ShaderParam* p = e_.params->get(index);
      table_ = e_.params->table;
      handle_ = p ? p->handle : nullptr;
    } else {
      table_ = e_.table;
      // D3DX accepts a parameter's name in place of a handle.
      handle_ = name;
    }
    return table_ && handle_;
  }

  const PixelShaderEntry& e_;
  IDirect3DDevice9* device_;
  ID3DXConstantTable* table_ = nullptr;
  D3DXHANDLE handle_ = nullptr;
};

// Each index is the parameter's place in the shader's parameter set and each name is the fallback
// for the same parameter, so the two must be changed together. Passes without a case get no
// values.
void set_hdr_pass(ParamWriter& w, const HdrPassState& h) {
  switch (h.pass) {
    case 2:
      w.set_float(0, "fBrightPassThreshold", h.bright_threshold);
      w.set_vectors(1, "tcDownSampleOffsets", &h.downsample_offsets[0][0], 4);
      break;
    case 3:
      w.set_vectors(0, "tcDownSampleOffsets2", &h.downsample_offsets2[0][0], 16);
      break;
    case 4:
      w.set_floats(0, "HBloomWeights", h.hbloom_weights, 9);
      w.set_floats(1, "HBloomOffsets", h.hbloom_offsets, 9);
      break;
    case 5:
      w.set_floats(0, "VBloomWeights", h.vbloom_weights, 9);
      w.set_floats(1, "VBloomOffsets", h.vbloom_offsets, 9);
      break;
    case 7:
      // Shares its array with pass 2, so the offsets must be refilled for whichever pass is about
      // to draw.
      w.set_vectors(0, "tcLumOffsets", &h.downsample_offsets[0][0], 4);
      break;
    case 8:
      // A level outside the chain's table has no offsets to give.
      if (h.downsample_level >= 0 && h.downsample_level < HdrPassState::kLevels)
        w.set_vectors(0, "tcDSOffsets", &h.level_offsets[h.downsample_level][0][0], 9);
      break;
    case 9: {
      const u32 elapsed = gfx_shell_seam().elapsed_ms();
      // Milliseconds become seconds: 16 gives 0.016. An elapsed time of 0 is replaced by 0.2
      // seconds.
      w.set_float(0, "g_fElapsedTime", elapsed ? float(elapsed) / 1000.0f : 0.2f);
      break;
    }
    case 10:
      w.set_float(0, "fExposure", h.exposure);
      w.set_float(1, "fGaussianScalar", h.gaussian_scalar);
      w.set_bool(2, "bEnableBloom", h.bloom != 0);
      break;
    default:
      break;
  }
}

}  // namespace

void PixelShaderSet::dot3_light_diffuse(float out[4]) const {
  // These values stand when there is no builder, the light index is out of range or its slot is
  // empty.
  out[0] = 1, out[1] = 0, out[2] = 0, out[3] = 1;
  const VertexShaderBuilder* b = sys->vertex_shaders;
  if (!b) return;
  const i32 slot = b->dot3_light_index;
  if (slot < 0 || slot >= i32(Sys3D::kMaxLights) || !sys->light_slots[slot]) return;
  const D3DLIGHT9* light = sys->light_slots[slot];
  out[0] = light->Diffuse.r, out[1] = light->Diffuse.g, out[2] = light->Diffuse.b, out[3] = 1;
}

// Works in two steps: the switch feeds values that depend on the shader's class and mode, then
// shadow shaders also get their colour and shadow maps if a view is set. Direct register writes go
// to the device, not to the entry, so the shader should be the one drawn with next.
void PixelShaderSet::set_constants(const PixelShaderEntry* entry, bool tint) {
  if (!entry || !sys->device) return;
  IDirect3DDevice9* device = sys->device;
  const PixelShaderEntry& e = *entry;
  const u32 mode = e.stage_mode;
  ParamWriter w(e, device);

  // The material colour as the shader's four components, 0 to 1.
  float color[4];
  // Computed even without tint, because dye, light-map blend and reflectivity read the colour
  // regardless of that flag.
  sys->applied.color.to_float4_direct(color);
  static constexpr float kWhite[4] = {1, 1, 1, 1};
  const float* tint_color = tint ? color : kWhite;

  switch (e.klass) {
    case PSC_CLIP:
      device->SetPixelShaderConstantF(0, tint_color, 1);
      break;
    case PSC_GLOW: {
      // A scale of 36 gives g = 1 and rows of 8, 6, 4 and 2; a scale of 18 halves them to 4, 3, 2
      // and 1. Each row fills one register with four equal components, registers 0 to 3.
      const float g = glow_scale() / 36.0f;
      float weights[4][4];
      static constexpr float kSteps[4] = {8, 6, 4, 2};
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) weights[r][c] = kSteps[r] * g;
      device->SetPixelShaderConstantF(0, &weights[0][0], 4);
      break;
    }
    case PSC_HDR:
      if (hdr) set_hdr_pass(w, *hdr);
      break;
    case PSC_DOT3: {
      // The dot-product shaders are fed by name alone, so a parameter set on the entry is not
      // consulted.
      w.set_bool("bHemiLighting", false);
      if (mode == 48 || mode == 50) w.set_bool("bUseWhiteSpecular", tint);
      float light[4];
      dot3_light_diffuse(light);
      w.set_vector("dot3LightDiffuse", light);
      break;
    }
    case PSC_SHADOWED:
    case PSC_CUBE_MAP:
    case PSC_CUBE_MAP_SPECULAR:
    case PSC_SOFT_SHADOWED:  // the same files as the shadowed cube maps
      // Only the shadowed class takes this path. Its break leaves the switch but not the method,
      // so the shadow maps are still bound below.
      if (e.klass == PSC_SHADOWED && (mode == 9 || mode_in_range(mode, 46, 50))) {
        w.set_bool("bHemiLighting", false);
        float light[4];
        dot3_light_diffuse(light);
        w.set_floats("dot3LightDiffuse", light, 4);
        if (mode == 48 || mode == 50) {
          w.set_bool("bUseWhiteSpecular", tint);
          w.set_int("specularMethod", game_config.ps_constant_switch ? 1 : 0);
        }
        break;
      }
      if (mode == 14)
        w.set_vector("tFactorColor", tint_color);
      else if (mode == 15)
        w.set_vector("dyeColor", color);
      else if (mode == 17 || mode == 18)
        w.set_vector("lightMapBlendColor", color);
      break;
    case PSC_LIGHTMAP:
      if (mode == 12 || mode == 13) w.set_vector("lightMapBlendColor", color);
      break;
    case PSC_OBJECT_GLOW:
      // Without arrays nothing is written. Mode 58 takes the horizontal set and mode 59 the
      // vertical one, nine weights and nine offsets each.
      if (const GlowBlurArrays* g = glow) {
        if (mode == 58) {
          w.set_floats("HBloomWeights", g->h_weights, 9);
          w.set_floats("HBloomOffsets", g->h_offsets, 9);
        } else if (mode == 59) {
          w.set_floats("VBloomWeights", g->v_weights, 9);
          w.set_floats("VBloomOffsets", g->v_offsets, 9);
        }
      }
      break;
    default:
      break;
  }

  // bind_shadow_maps dereferences the view without a test of its own, so this return must stay
  // ahead of it.
  if (!current_view) return;
  if (e.klass == PSC_SHADOW_RECEIVER || e.klass == PSC_SHADOWED || e.klass == PSC_SOFT_SHADOWED) {
    if (e.klass != PSC_SHADOW_RECEIVER) {
      // Modes in these ranges keep register 0 untouched; the switch has already given several of
      // them their colours by name.
      const bool own_colors = mode == 9 || mode_in_range(mode, 12, 18) || mode_in_range(mode, 46, 50);
      if (mode == 54 || mode == 55)
        w.set_float("reflectivity", color[3]);
      else if (!own_colors)
        device->SetPixelShaderConstantF(0, tint_color, 1);
    }
    bind_shadow_maps(e);
  }
}

// Texture stages 4 and 5 belong to the shadow maps here. A shadow receiver uses stage 4 alone,
// with the scene's map; the other classes take textures from the view's lights.
void PixelShaderSet::bind_shadow_maps(const PixelShaderEntry& e) const {
  const ShaderView& view = *current_view;
  if (!view.ready) return;
  Sys3D& d = *sys;

  if (e.klass == PSC_SHADOW_RECEIVER) {
    // Mode 3 is the projected map; in other modes the stages are left as they were.
    if (view.shadow_map_mode != 3) return;
    // The projected flag makes the device divide the coordinates by their last component before
    // sampling. Point filtering without mipmaps then reads single stored values, and clamping
    // keeps coordinates beyond the map on its edge.
    d.set_transform_flags(4, D3DTTFF_PROJECTED);
    d.set_texture(4, view.shadow_map_texture);
    d.set_mag_filter(4, D3DTEXF_POINT);
    d.set_min_filter(4, D3DTEXF_POINT);
    d.set_mip_filter(4, D3DTEXF_NONE);
    d.set_address_u(4, D3DTADDRESS_CLAMP);
    d.set_address_v(4, D3DTADDRESS_CLAMP);
    return;
  }

  for (const ShaderLight& light : view.lights) {
    // A light that is passed over changes no stage, so the last light with a usable first texture
    // decides what stays bound.
    if (!light.casts_shadow || light.skip_shadow) continue;
    IDirect3DBaseTexture9* shadow = light.shadow_textures[0];
    if (!shadow) continue;
    // A later light overwrites the stages of an earlier one.
    d.set_texture(5, shadow);
    d.set_address_u(5, D3DTADDRESS_WRAP);
    d.set_address_v(5, D3DTADDRESS_WRAP);
    d.set_mag_filter(5, D3DTEXF_POINT);
    d.set_min_filter(5, D3DTEXF_POINT);
    d.set_mip_filter(5, D3DTEXF_NONE);
    // For these modes only stage 5 is a shadow stage; stage 4 keeps its present texture and
    // sampling.
    if (mode_in_range(e.stage_mode, 12, 18)) continue;
    IDirect3DBaseTexture9* second = light.shadow_textures[1];
    // With no second texture, stage 4 repeats the first one, so it does not keep a texture from
    // earlier drawing. Unlike stage 5 it is filtered linearly.
    d.set_texture(4, second ? second : shadow);
    d.set_address_u(4, D3DTADDRESS_WRAP);
    d.set_address_v(4, D3DTADDRESS_WRAP);
    d.set_mag_filter(4, D3DTEXF_LINEAR);
    d.set_min_filter(4, D3DTEXF_LINEAR);
    d.set_mip_filter(4, D3DTEXF_NONE);
  }
}
