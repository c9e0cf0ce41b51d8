// The pixel shader set: selection of the shader file a request needs, lazy
// loading and the release of every shader.
#include "gfx/pixel_shader_set.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/mem.h"
#include "gfx/shader_param_set.h"
#include "gfx/sys3d.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/gfx/shader_code.h"

namespace {

constexpr const char* kFolder = "SHADER\\";

// The shadowed-object files by stage mode: "none.pso" unless listed; null
// for the stage modes that have no shadowed shader.
const char* shadowed_file(u32 mode) {
  // With shader_switch1 off, modes 14 to 18 share mode 1's shmf2.pso. That agrees with
  // choose_class, which turns a shadowed request for these modes into mode 1 when the switch is
  // off.
  const bool cube = game_config.shader_switch1 != 0;
  switch (mode) {
    case 1:
      return "shmf2.pso";
    case 9:
    case 46:
    case 47:
      return "shmf11-1.pso";
    case 48:
      return "shmf11-2.pso";
    case 49:
      return "shmf11-3.pso";
    case 50:
      return "shmf11-4.pso";
    case 12:
      return "lightmap+shadow.pso";
    case 13:
      return "lightmap+self+shadow.pso";
    case 14:
      return cube ? "cubemap+shadow.pso" : "shmf2.pso";
    case 15:
      return cube ? "cubemap+shadow+dye.pso" : "shmf2.pso";
    case 16:
    case 18:
      return cube ? "cubemap+shadow.pso" : "shmf2.pso";
    case 17:
      return cube ? "cubemap+shadow+lightmap.pso" : "shmf2.pso";
    case 20:
      return "shmf4.pso";
    case 21:
      return "shmf5.pso";
    case 22:
    case 28:
      return "shmf0.pso";
    case 24:
      return "shmf6.pso";
    case 27:
    case 29:
      return "shmf1.pso";
    case 36:
    case 37:
      return "shmf7.pso";
    case 54:
      return "shadow+plane_reflection_true.pso";
    case 55:
      return "shadow+plane_reflection_cubemap.pso";
    case 35:
    case 64:
      return "none.pso";
    default:
      break;
  }
  // The mask drops the low byte only, so any other bit above it leads past this block. 0x10023 has
  // the nibbles 3 and 2 and gives "none.pso"; 0x10050 has a 5 and gives null.
  if ((mode & ~0xFFu) == 0x10000) {
    // 0x10000 plus two nibbles of 0 to 4.
    if ((mode & 0xF) <= 4 && ((mode >> 4) & 0xF) <= 4) return "none.pso";
    return nullptr;
  }
  if ((mode & ~0xFFu) == 0x20000) {
    // 0x20000 plus two 2-bit fields (bits 0-1 and 4-5).
    if (mode & 0xCC) return nullptr;
    // With the stray bits ruled out, each field is 0 to 3 and the value 3 has no file. 0x20000
    // gives "shmf3.pso", 0x20020 (low 0, high 2) gives "none.pso" and 0x20003 gives null.
    u32 low = mode & 3, high = (mode >> 4) & 3;
    if (low == 0 && high == 0) return "shmf3.pso";
    if (low <= 2 && high <= 2) return "none.pso";
    return nullptr;
  }
  // This must follow the two blocks above, because their modes are also >= 65 and would all end up
  // null here.
  if (mode == 34 || mode_in_range(mode, 38, 45) || mode_in_range(mode, 51, 53) || mode_in_range(mode, 56, 63) ||
      mode >= 65)
    return nullptr;
  // "none.pso" is a real file name that goes on to be loaded, unlike null, which leaves the
  // request without a shader.
  return "none.pso";
}

// choose_class asks for soft shadows only with the cube map classes, so select reaches this table
// with modes 14 to 18. Only mode 14 names a file of its own here; the others repeat the names
// shadowed_file gives with shader_switch1 on, yet are kept as separate entries because the class
// differs.
const char* soft_shadowed_file(u32 mode) {
  switch (mode) {
    case 12:
      return "lightmap+shadow.pso";
    case 13:
      return "lightmap+self+shadow.pso";
    case 14:
      return "cubemap+softshadow.pso";
    case 15:
      return "cubemap+shadow+dye.pso";
    case 16:
    case 18:
      return "cubemap+shadow.pso";
    case 17:
      return "cubemap+shadow+lightmap.pso";
    default:
      return nullptr;
  }
}

const char* cube_map_file(u32 mode, bool specular) {
  static constexpr const char* kPlain[5] = {"cubemap.pso", "cubemap+dye.pso", "cubemap+self.pso",
                                            "cubemap+lightmap.pso", "cubemap+self+lightmap.pso"};
  static constexpr const char* kSpecular[5] = {"cubemap+specular.pso", "cubemap+dye+specular.pso",
                                               "cubemap+self+specular.pso", "cubemap+lightmap+specular.pso",
                                               "cubemap+self+lightmap+specular.pso"};
  // Outside 14 to 18 the tables have no slot: the specular family falls back to its basic file,
  // the plain one has none. Inside, mode 16 reads slot 2, "cubemap+self.pso" or its specular twin.
  if (!mode_in_range(mode, 14, 18)) return specular ? kSpecular[0] : nullptr;
  return specular ? kSpecular[mode - 14] : kPlain[mode - 14];
}

}  // namespace

float glow_scale() { return 1.0f; }

// ---- selection ----

const char* PixelShaderSet::shadow_folder() const {
  // Without a current view the answer is "shadowmi/", whatever rt_g16r16 says.
  const bool floating = current_view && (sys->rt_g16r16 || current_view->float_shadow_map);
  return floating ? "shadowmf/" : "shadowmi/";
}

// Works in two stages: the stage mode proposes a class, then the flags replace it in a fixed order
// where a later test wins. The mode is rewritten in place, and select uses the rewritten value
// both to find an entry and to name its file, so requests that fall back to the same mode share
// one shader.
u32 PixelShaderSet::choose_class(u8 vertex_format, u32& mode, u32 flags) const {
  // Tested before everything else, so kNoShader beats even kPastMood and kBlackWhite.
  if (sys->ps_major < 1 || (flags & kNoShader)) return PSC_NONE;
  const bool cube = game_config.shader_switch1 != 0;
  const bool specular = game_config.shader_switch2 != 0;
  const bool extra_bump = game_config.shader_switch3 != 0;
  const bool device_specular = sys->shader_request && sys->object_switch;

  u32 klass = PSC_NONE;
  if ((mode >> 24) == 3) {
    klass = PSC_GLOW;
  } else if (mode == 9) {
    // Mode 9 borrows the file of mode 47, "dot3-v1.pso". With the switch off it stays 9 without a
    // class, and a shadowed request then finds "shmf11-1.pso".
    if (cube) klass = PSC_DOT3, mode = 47;
  } else if (mode == 12 || mode == 13) {
    // no class of their own
  } else if (mode_in_range(mode, 14, 18)) {
    // The class stays PSC_NONE here, so the shadow step further down still applies and finds mode
    // 1.
    if (!cube) {
      if (flags & kShadowed) mode = 1;
    } else {
      klass = specular ? PSC_CUBE_MAP_SPECULAR : PSC_CUBE_MAP;
    }
    // Without device_specular the lightmap variants fall back: 17 becomes 14 and 18 becomes 16.
    // The class is already settled, so mode 17 with specular on loads "cubemap+specular.pso"
    // instead of "cubemap+lightmap+specular.pso".
    if (!device_specular) {
      if (mode == 17)
        mode = 14;
      else if (mode == 18)
        mode = 16;
    }
  } else if (mode == 31) {
    klass = PSC_GLOW_BOUND;
  } else if (mode == 32) {
    klass = PSC_GLOW_CLIP;
  } else if (mode_in_range(mode, 34, 37)) {
    klass = PSC_BLEND4;
  } else if (mode == 58 || mode == 59) {
    klass = PSC_OBJECT_GLOW;
  } else if (mode == 61) {
    klass = PSC_SHADOW_ONLY;
  } else if (mode_in_range(mode, 47, 50)) {
    // Mode 48 needs shader_switch2, 49 needs shader_switch3 and 50 needs both; a missing switch
    // drops the mode to the best one left. Mode 50 with only shader_switch3 on becomes 49,
    // "dot3-v3.pso". With shader_switch1 off the mode is kept, so the shadowed files can still
    // tell 47 to 50 apart.
    if (cube) {
      klass = PSC_DOT3;
      if (mode == 48)
        mode = specular ? 48 : 47;
      else if (mode == 49)
        mode = extra_bump ? 49 : 47;
      else if (mode == 50)
        mode = specular && extra_bump ? 50 : extra_bump ? 49 : specular ? 48 : 47;
    }
  } else {
    // Starts at 0 so that a missing device reads as no clip planes enabled.
    DWORD clip = 0;
    if (sys->device) sys->device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clip);
    if (clip != 0 && (vertex_format == 7 || sys->clip_planes == 0)) klass = PSC_CLIP;
  }

  // Set before the shadow test on purpose: the receiver class is not among those that test
  // accepts, so a request with both 0x2000 and 0x4000 stays a receiver.
  if (flags & kShadowReceiver) klass = PSC_SHADOW_RECEIVER;
  // Only these four classes have shadowed counterparts. Glow, clip, blend and the rest keep their
  // own shader and ignore kShadowed.
  if ((klass == PSC_NONE || klass == PSC_DOT3 || klass == PSC_CUBE_MAP || klass == PSC_CUBE_MAP_SPECULAR) &&
      (flags & kShadowed)) {
    const bool soft = game_config.quality_level >= 4 && (klass == PSC_CUBE_MAP || klass == PSC_CUBE_MAP_SPECULAR);
    klass = soft ? PSC_SOFT_SHADOWED : PSC_SHADOWED;
  }
  // The pass flag only fills a gap: a request that already has a class, shadowed ones included,
  // keeps it.
  if (klass == PSC_NONE && (flags & kHdrPass)) klass = PSC_HDR;
  // These two override every class chosen so far, and black and white wins when both are set.
  if (flags & kPastMood) klass = PSC_PAST_MOOD;
  if (flags & kBlackWhite) klass = PSC_BLACK_WHITE;
  return klass;
}

// Builds the path from the class and the already rewritten mode. On false, out is left untouched,
// so callers must not read it; a path longer than size is cut by snprintf.
bool PixelShaderSet::file_name(u32 klass, u32 mode, i32 hdr_pass, char* out, size_t size) const {
  const char* folder = "";  // the shadow subfolder, for the shadow classes
  const char* file = nullptr;
  switch (klass) {
    case PSC_CLIP:
      // The other modes have no clip file, so such a request ends with no shader at all.
      if (mode == 1 || mode == 0x20020)
        file = "clip_at.pso";
      else if (mode == 0x20000)
        file = "clip_am.pso";
      break;
    case PSC_GLOW:
      file = "gloweff.pso";
      break;
    case PSC_GLOW_BOUND:
      file = "glowbnd.pso";
      break;
    case PSC_GLOW_CLIP:
      file = "glowclip.pso";
      break;
    case PSC_SHADOW_RECEIVER:
      folder = shadow_folder();
      // 0x33 covers both 2-bit fields of the 0x20000 modes. 0x20000 itself gives "shmfr3.pso";
      // 0x20010 or mode 1 gives "shmfr.pso". shadowed_file singles out the same case with
      // "shmf3.pso".
      file = (mode & 0x20000) && (mode & 0x33) == 0 ? "shmfr3.pso" : "shmfr.pso";
      break;
    case PSC_SHADOWED:
      folder = shadow_folder();
      file = shadowed_file(mode);
      break;
    case PSC_BLEND4:
      file = "blend4.pso";
      break;
    case PSC_HDR: {
      const char* path = hdr_pass_file(hdr_pass);
      if (!path) return false;
      // The pass table supplies the whole path, so neither kFolder nor a subfolder is added.
      std::snprintf(out, size, "%s", path);
      return true;
    }
    case PSC_DOT3:
      if (mode_in_range(mode, 46, 50)) {
        static constexpr const char* kDot3[5] = {"dot3-v0.pso", "dot3-v1.pso", "dot3-v2.pso", "dot3-v3.pso",
                                                 "dot3-v4.pso"};
        file = kDot3[mode - 46];
      }
      break;
    case PSC_CUBE_MAP:
      file = cube_map_file(mode, false);
      break;
    case PSC_CUBE_MAP_SPECULAR:
      file = cube_map_file(mode, true);
      break;
    case PSC_LIGHTMAP:
      if (mode == 12)
        file = "lightmap.pso";
      else if (mode == 13)
        file = "lightmap+self.pso";
      break;
    case PSC_OBJECT_GLOW:
      if (mode == 58)
        file = "objglow-hblur.pso";
      else if (mode == 59)
        file = "objglow-vblur.pso";
      break;
    case PSC_SHADOW_ONLY:
      file = "shadowso.pso";
      break;
    case PSC_PAST_MOOD:
      file = "pastmood.pso";
      break;
    case PSC_BLACK_WHITE:
      file = "blacknwhite.pso";
      break;
    case PSC_SOFT_SHADOWED:
      folder = shadow_folder();
      file = soft_shadowed_file(mode);
      break;
    default:
      break;
  }
  if (!file || !*file) return false;
  // The longest name put together here, "shadow+plane_reflection_cubemap.pso" in a shadow
  // subfolder, comes to 7 + 9 + 35 = 51 characters, well within kNameSize.
  std::snprintf(out, size, "%s%s%s", kFolder, folder, file);
  return true;
}

PixelShaderEntry* PixelShaderSet::select(u8 vertex_format, u32, u32 stage_mode, u32 flags) {
  u32 mode = stage_mode;
  const u32 klass = choose_class(vertex_format, mode, flags);
  if (klass == PSC_NONE) return nullptr;

  i32 pass = -1;
  i32 pass_id = -1;
  // All passes share one class and may share a stage mode, so these two cannot tell their entries
  // apart. The id kept in the chain for the current pass does, and an id that names no entry leads
  // on to load.
  if (klass == PSC_HDR) {
    // Without the chain there is no pass to draw.
    if (!hdr || hdr->pass < 0 || hdr->pass >= HdrPassState::kPassCount) return nullptr;
    pass = hdr->pass;
    pass_id = hdr->shader_ids[pass];
  }
  for (PixelShaderEntry* e : entries) {
    if (e->stage_mode == mode && e->klass == klass && (klass != PSC_HDR || e->id == pass_id)) return e;
  }

  char name[kNameSize];
  if (!file_name(klass, mode, pass, name, sizeof name)) return nullptr;
  return load(klass, mode, pass, name);
}

namespace {

// On the debug channel only: the draw goes on without the shader, as for a
// missing file.
void note_refused_shader(const char* file, const char* why) {
  char line[200];
  std::snprintf(line, sizeof line, "Cannot create pixel shader %s (%s)\n", file, why);
  plat::output_debug_string(line);
}

}  // namespace

// Checks the file, creates the shader and only then makes an entry, so a failure leaves the set
// unchanged. The HDR pass number matters only for PSC_HDR.
PixelShaderEntry* PixelShaderSet::load(u32 klass, u32 mode, i32 pass, const char* file) {
  if (!sys->device || !plat::file_exists(file) || plat::dir_exists(file)) return nullptr;
  std::vector<u8> image;
  if (!plat::read_whole_file(file, image)) return nullptr;
  // Shader code is a row of 4-byte tokens, so trailing bytes are dropped: a 10-byte file counts as
  // 8. Eight bytes is the least that holds a version token and an end token.
  const u32 size = u32(image.size()) & ~3u;
  // This points into image, so everything that reads the code, constant tables included, has to
  // run before the function returns.
  const DWORD* code = reinterpret_cast<const DWORD*>(image.data());
  // The code must end inside the file, and its comments and constant table
  // hold together: the device and the table reader walk it to its end token.
  std::string why;
  if (size < 8 || !plat::gfx::check_shader_code(code, size, why)) {
    note_refused_shader(file, why.empty() ? "malformed shader code" : why.c_str());
    return nullptr;
  }

  IDirect3DPixelShader9* shader = nullptr;
  if (FAILED(sys->device->CreatePixelShader(code, &shader)) || !shader) {
    note_refused_shader(file, "the device refused it");
    return nullptr;
  }

  auto* e = new PixelShaderEntry;
  e->stage_mode = mode;
  e->klass = klass;
  e->shader = shader;
  // Taken before the push_back below, so it equals the entry's position. Nothing in between may
  // add an entry.
  e->id = entries.size();
  // The constant table ends up in one of two places: in the parameter set when the pass has one,
  // otherwise in the entry itself. The entry owns the set from here on and release_all deletes it.
  ShaderParamSet* params = klass == PSC_HDR ? new_hdr_pass_params(pass) : nullptr;
  if (!params) {
    if (SUCCEEDED(D3DXGetShaderConstantTable(code, &e->table)) && e->table) e->table->SetDefaults(sys->device);
  } else {
    e->bind_parameters(code, params, sys->device);
  }
  if (klass == PSC_HDR) {
    // select looks for this id the next time the pass is drawn; without it the shader would be
    // loaded again.
    if (hdr) hdr->shader_ids[pass] = e->id;
  }
  entries.push_back(e);
  return e;
}

void PixelShaderEntry::bind_parameters(const DWORD* code, ShaderParamSet* set, IDirect3DDevice9* device) {
  // Stored before anything can fail, so release_all frees the set even when no table could be
  // read.
  params = set;
  if (!set) return;
  // Must come before the loop, whose find depends on the parameter names.
  set->init();
  if (FAILED(D3DXGetShaderConstantTable(code, &set->table)) || !set->table) {
    set->table = nullptr;
    return;
  }
  if (device) set->table->SetDefaults(device);
  D3DXCONSTANTTABLE_DESC desc{};
  if (FAILED(set->table->GetDesc(&desc))) return;
  for (UINT i = 0; i < desc.Constants; ++i) {
    D3DXHANDLE h = set->table->GetConstant(nullptr, i);
    D3DXCONSTANT_DESC c{};
    // GetConstantDesc takes the room available in n and returns the count in it, so it is set to 1
    // anew for each constant.
    UINT n = 1;
    if (!h || FAILED(set->table->GetConstantDesc(h, &c, &n))) continue;
    if (c.RegisterSet == D3DXRS_SAMPLER || !c.Name) continue;
    if (ShaderParam* p = set->find(c.Name)) p->handle = h;
  }
}

// Also run by the destructor, so a chain set in hdr must still be alive when the set is destroyed.
void PixelShaderSet::release_all() {
  for (PixelShaderEntry* e : entries) {
    if (e->table) e->table->Release();
    delete e->params;
    if (e->shader) e->shader->Release();
    delete e;
  }
  entries.release();
  // Ids restart at 0: a pass id kept from before would name another shader.
  if (hdr) hdr->forget_shaders();
}

void PixelShaderSet::take_settings() {
  release_all();
  // No entry has the id -1. A kept 0 would equal the id of the first shader loaded afterwards, and
  // the two could not be told apart.
  sys->applied_ps_id = -1;
  sys->requested_ps_id = -1;
}
