// The device's drawing: per-draw state, fixed-function and translated programs, uniforms, samplers, vertex input and
// the draw calls.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gfx/gl.h"
#include "platform/gfx/gl_device.h"
#include "platform/math/mtk.h"

namespace plat::gfx {
namespace {

// Device state kept in D3D9 terms is turned into GL calls here when something is drawn. The four
// draw calls check their arguments, then go through prepare_draw, which re-applies the state
// groups whose bit is set in dirty_, picks a program, uploads uniforms and binds textures.
// Programs are found by a byte key made of shader ids and fixed-function keys, and are built on a
// miss. Uniforms are tracked apart from dirty_: each program remembers the version of each group
// it last received. The program has to be chosen before the uniforms go up, and vertex input is
// set last, since its source differs between buffer draws and draws from memory.
u32 gl_compare(u32 f) {
  switch (f) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

// The names cross over: GL_INCR and GL_DECR clamp, so they take the SAT operations, while the
// plain D3D INCR and DECR wrap round and need the _WRAP forms. KEEP and unknown values give
// GL_KEEP.
u32 gl_stencil_op(u32 op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

// The two BOTH* source factors set a pair of factors at once, so apply_raster handles them before
// calling this; here they would fall through to GL_ONE.
u32 gl_blend(u32 b) {
  switch (b) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
      return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      return GL_ONE;
  }
}

u32 gl_blend_op(u32 op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

u32 gl_wrap(u32 a) {
  switch (a) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
      return GL_MIRROR_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

// Triangle lists arrive through the default, as do unknown types; for the latter vertex_count
// gives 0, so nothing is drawn.
u32 gl_primitive(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST:
      return GL_POINTS;
    case D3DPT_LINELIST:
      return GL_LINES;
    case D3DPT_LINESTRIP:
      return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
      return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
      return GL_TRIANGLE_FAN;
    default:
      return GL_TRIANGLES;
  }
}

// Lists use their own vertices for each primitive, while strips and fans share them: 10 triangles
// take 30 vertices as a list but 12 as a strip or fan.
u32 vertex_count(D3DPRIMITIVETYPE t, u32 prims) {
  switch (t) {
    case D3DPT_POINTLIST:
      return prims;
    case D3DPT_LINELIST:
      return prims * 2;
    case D3DPT_LINESTRIP:
      return prims + 1;
    case D3DPT_TRIANGLELIST:
      return prims * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      return prims + 2;
  }
  return 0;
}

// The default of 4 covers the four-component types, packed colours among them. fill_vertex_key
// stores the result as the width of a texture coordinate set.
int decl_components(u8 type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
      return 1;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_FLOAT16_2:
      return 2;
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
      return 3;
    default:
      return 4;
  }
}

// A name's position is its attribute location: build_program binds entry i to location i. The
// order must therefore agree with attrib_location, which setup_input uses to choose the slot it
// feeds.
const char* kAttrNames[kAttrCount] = {"a_position",  "a_blendweight", "a_normal",    "a_color0",
                                      "a_color1",    "a_psize",       "a_blendidx",  "a_other",
                                      "a_texcoord0", "a_texcoord1",   "a_texcoord2", "a_texcoord3",
                                      "a_texcoord4", "a_texcoord5",   "a_texcoord6", "a_texcoord7"};

}  // namespace

// ---- per-draw state ---------------------------------------------------------------

void Device::apply_viewport() {
  cache_.viewport(int(viewport_.X), int(viewport_.Y), int(viewport_.Width), int(viewport_.Height));
  cache_.depth_range(viewport_.MinZ, viewport_.MaxZ);
  dirty_ &= ~kDViewport;
}

// Besides the render states this reads the bound depth surface, the first render target's format
// and the scissor rectangle, so a change to one of those must set kDRaster too.
void Device::apply_raster() {
  GlCache& c = cache_;
  // Without a depth surface the test is off whatever the state says. D3DZB_USEW counts as on.
  bool depth = ds_ && rs_[D3DRS_ZENABLE] != D3DZB_FALSE;
  c.enable(GlCache::kDepthTest, depth);
  c.depth_func(gl_compare(rs_[D3DRS_ZFUNC]));
  c.depth_mask(rs_[D3DRS_ZWRITEENABLE] != 0);
  // The original's clockwise triangles are counter-clockwise in GL's terms
  // after the flip of y.
  c.front_face(GL_CCW);
  DWORD cull = rs_[D3DRS_CULLMODE];
  c.enable(GlCache::kCullFace, cull == D3DCULL_CW || cull == D3DCULL_CCW);
  // D3D names the winding to throw away. Clockwise triangles are GL's front faces here, so
  // D3DCULL_CW culls the front and D3DCULL_CCW the back.
  if (cull == D3DCULL_CW) c.cull_face(GL_FRONT);
  if (cull == D3DCULL_CCW) c.cull_face(GL_BACK);
  c.polygon_mode(rs_[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                 : rs_[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                          : GL_FILL);
  c.shade_model(rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);

  c.enable(GlCache::kBlend, rs_[D3DRS_ALPHABLENDENABLE] != 0);
  if (rs_[D3DRS_ALPHABLENDENABLE]) {
    // The BOTH* values fix source and destination together, so the destination state is ignored
    // for them.
    auto factors = [](DWORD s, DWORD d, u32& gs, u32& gd) {
      if (s == D3DBLEND_BOTHSRCALPHA) {
        gs = GL_SRC_ALPHA, gd = GL_ONE_MINUS_SRC_ALPHA;
      } else if (s == D3DBLEND_BOTHINVSRCALPHA) {
        gs = GL_ONE_MINUS_SRC_ALPHA, gd = GL_SRC_ALPHA;
      } else {
        gs = gl_blend(s), gd = gl_blend(d);
      }
    };
    u32 s, d, sa, da;
    factors(rs_[D3DRS_SRCBLEND], rs_[D3DRS_DESTBLEND], s, d);
    // Without separate alpha blending the alpha channel takes the colour factors, and further down
    // the colour operation as well.
    if (rs_[D3DRS_SEPARATEALPHABLENDENABLE])
      factors(rs_[D3DRS_SRCBLENDALPHA], rs_[D3DRS_DESTBLENDALPHA], sa, da);
    else
      sa = s, da = d;
    c.blend_func(s, d, sa, da);
    u32 op = gl_blend_op(rs_[D3DRS_BLENDOP]);
    c.blend_equation(op, rs_[D3DRS_SEPARATEALPHABLENDENABLE] ? gl_blend_op(rs_[D3DRS_BLENDOPALPHA]) : op);
    c.blend_color(rs_[D3DRS_BLENDFACTOR]);
  }
  // An alpha-only target keeps its colour channels at 0.
  u32 write_mask = rs_[D3DRS_COLORWRITEENABLE] & 0xF;
  if (rt_[0] && rt_[0]->format() == D3DFMT_A8) write_mask &= D3DCOLORWRITEENABLE_ALPHA;
  c.color_mask(write_mask);

  // The test needs a depth surface whose format has stencil bits; the render state alone does not
  // turn it on.
  bool stencil = rs_[D3DRS_STENCILENABLE] && ds_ && ds_->store().info->stencil;
  c.enable(GlCache::kStencilTest, stencil);
  if (stencil) {
    u32 ref = rs_[D3DRS_STENCILREF] & 0xFF, mask = rs_[D3DRS_STENCILMASK] & 0xFF;
    c.stencil_func(GL_FRONT, gl_compare(rs_[D3DRS_STENCILFUNC]), ref, mask);
    c.stencil_op(GL_FRONT, gl_stencil_op(rs_[D3DRS_STENCILFAIL]), gl_stencil_op(rs_[D3DRS_STENCILZFAIL]),
                 gl_stencil_op(rs_[D3DRS_STENCILPASS]));
    // With two-sided mode off the back faces get the same function and operations as the front.
    // With it on they take the CCW_ states, which fits because counter-clockwise triangles are the
    // back faces here. Reference and masks are shared by both sides.
    bool two = rs_[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    c.stencil_func(GL_BACK, gl_compare(rs_[two ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref, mask);
    c.stencil_op(GL_BACK, gl_stencil_op(rs_[two ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                 gl_stencil_op(rs_[two ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                 gl_stencil_op(rs_[two ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    c.stencil_mask(rs_[D3DRS_STENCILWRITEMASK] & 0xFF);
  }

  // D3D passes these floats as raw bits in a DWORD state, so they are reinterpreted, not
  // converted.
  float bias = bits_float(rs_[D3DRS_DEPTHBIAS]);
  float slope = bits_float(rs_[D3DRS_SLOPESCALEDEPTHBIAS]);
  c.enable(GlCache::kPolygonOffsetFill, bias != 0.0f || slope != 0.0f);
  if (bias != 0.0f || slope != 0.0f) {
    // The bias is in depth-buffer units of 0..1; GL counts the smallest step.
    float steps = (ds_ && ds_->store().info->gl_internal == GL_DEPTH_COMPONENT16) ? 65535.0f : 16777215.0f;
    // A bias of 0.0001 becomes about 6.55 steps on a 16-bit depth buffer and about 1678 on a
    // 24-bit one. With no depth surface the 24-bit scale is used.
    c.polygon_offset(slope, bias * steps);
  }
  bool sc = rs_[D3DRS_SCISSORTESTENABLE] != 0;
  c.enable(GlCache::kScissorTest, sc);
  // The rectangle is held as edges, while GL wants a corner and a size: left 100 and right 300
  // give a width of 200.
  if (sc) c.scissor(scissor_.left, scissor_.top, scissor_.right - scissor_.left, scissor_.bottom - scissor_.top);
  c.enable(GlCache::kPointSprite, rs_[D3DRS_POINTSPRITEENABLE] != 0);
  dirty_ &= ~kDRaster;
}

// Bit i of the mask turns on plane i. Coefficients are sent just for enabled planes, so a change
// to the mask or to an enabled plane has to set kDClip.
void Device::apply_clip() {
  DWORD mask = rs_[D3DRS_CLIPPLANEENABLE];
  for (int i = 0; i < 6; ++i) {
    bool on = (mask >> i) & 1;
    cache_.enable(GlCache::Cap(GlCache::kClip0 + i), on);
    if (on) {
      // Planes are given in the space gl_ClipVertex is written in.
      double p[4] = {clip_[i][0], clip_[i][1], clip_[i][2], clip_[i][3]};
      glClipPlane(GL_CLIP_PLANE0 + i, p);
    }
  }
  dirty_ &= ~kDClip;
}

// Gathers the state that shapes the source of the fixed vertex shader. Whatever is read here
// becomes part of the program key, so a change to it must set kDProgram, or the next draw keeps
// the old program.
void Device::fill_vertex_key(FfVertexKey& k) {
  k = FfVertexKey();
  const std::vector<D3DVERTEXELEMENT9>* el = decl_ ? &decl_->elements : nullptr;
  bool has_pos = false;
  if (el) {
    for (const D3DVERTEXELEMENT9& e : *el) {
      switch (e.Usage) {
        case D3DDECLUSAGE_POSITIONT:
          k.pretransformed = 1, has_pos = true;
          break;
        case D3DDECLUSAGE_POSITION:
          if (e.UsageIndex == 0) has_pos = true;
          break;
        case D3DDECLUSAGE_NORMAL:
          if (e.UsageIndex == 0) k.has_normal = 1;
          break;
        case D3DDECLUSAGE_COLOR:
          if (e.UsageIndex == 0) k.has_color0 = 1;
          if (e.UsageIndex == 1) k.has_color1 = 1;
          break;
        case D3DDECLUSAGE_PSIZE:
          k.has_psize = 1;
          break;
        case D3DDECLUSAGE_BLENDWEIGHT:
          // Blending is keyed just for the one-weight mode, which mixes two matrices;
          // upload_uniforms supplies these from world_[0] and world_[1]. Under other blend modes
          // the weights in the declaration are ignored.
          if (e.UsageIndex == 0 && rs_[D3DRS_VERTEXBLEND] == D3DVBF_1WEIGHTS) k.blend = 1;
          break;
        case D3DDECLUSAGE_TEXCOORD:
          if (e.UsageIndex < 8) {
            // This is the highest set index plus one, not a count of sets: a declaration with sets
            // 0 and 3 gives 4, and tex_dims of 1 and 2 keep their initial value.
            k.tex_count = std::max<u8>(k.tex_count, u8(e.UsageIndex + 1));
            k.tex_dims[e.UsageIndex] = u8(decl_components(e.Type));
          }
          break;
      }
    }
  }
  (void)has_pos;
  // Pretransformed vertices skip lighting even when the state is on. The lighting fields then stay
  // at their defaults, so changing those states makes no further programs.
  if (!k.pretransformed && rs_[D3DRS_LIGHTING]) {
    k.lighting = 1;
    k.specular = rs_[D3DRS_SPECULARENABLE] ? 1 : 0;
    k.local_viewer = rs_[D3DRS_LOCALVIEWER] ? 1 : 0;
    k.normalize = rs_[D3DRS_NORMALIZENORMALS] ? 1 : 0;
    // The result is 0 for the material, 1 for the first vertex colour and 2 for the second. A
    // source naming a colour that the declaration lacks falls back to the material.
    auto src = [&](DWORD s) -> u8 {
      if (!rs_[D3DRS_COLORVERTEX]) return 0;
      if (s == D3DMCS_COLOR1 && k.has_color0) return 1;
      if (s == D3DMCS_COLOR2 && k.has_color1) return 2;
      return 0;
    };
    k.diffuse_src = src(rs_[D3DRS_DIFFUSEMATERIALSOURCE]);
    k.ambient_src = src(rs_[D3DRS_AMBIENTMATERIALSOURCE]);
    k.specular_src = src(rs_[D3DRS_SPECULARMATERIALSOURCE]);
    k.emissive_src = src(rs_[D3DRS_EMISSIVEMATERIALSOURCE]);
    // The first eight enabled lights.
    int n = 0;
    // Enabled lights are packed into slots in index order: with lights 2 and 5 on, they take slots
    // 0 and 1. upload_uniforms walks the lights in the same way, and the two loops must stay
    // alike, or a light's data would meet another light's type.
    for (u32 i = 0; i < kMaxLights && n < 8; ++i)
      if (light_on_[i]) k.light_type[n++] = u8(lights_[i].Type);
  } else {
    k.local_viewer = rs_[D3DRS_LOCALVIEWER] ? 1 : 0;
  }
  for (int s = 0; s < 8; ++s) {
    DWORD tci = tss_[s][D3DTSS_TEXCOORDINDEX];
    // The state packs two values: the low bits pick a coordinate set and the bits from 16 up pick
    // how coordinates are generated. D3DTSS_TCI_CAMERASPACEPOSITION | 1, which is 0x20001, gives
    // source 1 and gen 2.
    k.stage[s].source = u8(tci & 7);
    k.stage[s].gen = u8((tci >> 16) & 0xF);
    // Sphere mapping, 4, is the last mode D3D defines; beyond it the stage goes back to the plain
    // vertex coordinates.
    if (k.stage[s].gen > 4) k.stage[s].gen = 0;
    DWORD ttf = tss_[s][D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte holds the number of transformed components; masking drops the projected flag,
    // which fill_pixel_key handles. Pretransformed vertices get 0, meaning no texture transform.
    k.stage[s].count = k.pretransformed ? 0 : u8(ttf & 0xFF);
  }
}

// Gathers the state that shapes the source of the fixed fragment shader. As with the vertex key, a
// change to anything read here must set kDProgram.
void Device::fill_pixel_key(FfPixelKey& k) {
  k = FfPixelKey();
  for (int s = 0; s < 8; ++s) {
    FfStageKey& st = k.stage[s];
    DWORD op = tss_[s][D3DTSS_COLOROP];
    // The first stage that is disabled or has an unknown colour operation ends the chain. Later
    // stages keep a color_op of 0, which select_program relies on to recognise them as unused.
    if (op == D3DTOP_DISABLE || op == 0 || op > D3DTOP_LERP) break;
    st.color_op = u8(op);
    st.color_arg[0] = u8(tss_[s][D3DTSS_COLORARG0]);
    st.color_arg[1] = u8(tss_[s][D3DTSS_COLORARG1]);
    st.color_arg[2] = u8(tss_[s][D3DTSS_COLORARG2]);
    DWORD aop = tss_[s][D3DTSS_ALPHAOP];
    // An unknown alpha operation disables just the alpha half of the stage; unlike the colour case
    // it does not end the chain.
    st.alpha_op = u8(aop > D3DTOP_LERP ? D3DTOP_DISABLE : aop);
    st.alpha_arg[0] = u8(tss_[s][D3DTSS_ALPHAARG0]);
    st.alpha_arg[1] = u8(tss_[s][D3DTSS_ALPHAARG1]);
    st.alpha_arg[2] = u8(tss_[s][D3DTSS_ALPHAARG2]);
    st.result_temp = (tss_[s][D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
    IDirect3DBaseTexture9* t = textures_[s];
    // The type is 0 with no texture, 2 for a cube and 1 for other textures.
    if (t) st.tex_type = t->GetType() == D3DRTYPE_CUBETEXTURE ? 2 : 1;
    // A stage that reads a bump stage's offsets samples its texture whatever
    // its arguments say.
    bool after_bump = s > 0 && (k.stage[s - 1].color_op == D3DTOP_BUMPENVMAP ||
                                k.stage[s - 1].color_op == D3DTOP_BUMPENVMAPLUMINANCE);
    // Clearing the type of an unread texture keeps a leftover binding from making another program,
    // and lets select_program drop that stage's coordinates as well.
    if (!after_bump && !stage_reads_texture(st)) st.tex_type = 0;
    DWORD ttf = tss_[s][D3DTSS_TEXTURETRANSFORMFLAGS];
    // The value names the component to divide by. COUNT3 with the projected flag gives 3; the flag
    // with no count gives 4, the last component. Cube textures are not projected.
    if ((ttf & D3DTTFF_PROJECTED) && st.tex_type == 1) st.projected = u8((ttf & 0xFF) == 0 ? 4 : (ttf & 0xFF));
    if (st.projected == 2) st.projected = 0;
    // With a vertex program the stage reads the output its index names.
    st.coord = vs_ ? u8(tss_[s][D3DTSS_TEXCOORDINDEX] & 7) : u8(s);
  }
  k.specular_add = rs_[D3DRS_SPECULARENABLE] ? 1 : 0;
  k.point_sprite = rs_[D3DRS_POINTSPRITEENABLE] ? 1 : 0;
  k.post = post_key();
}

// Describes the work done after the texture stages or the translated pixel shader, so both kinds
// of pixel program use it. Fog is 0 for none, 1 for a factor that comes with the vertices, and 2,
// 3 or 4 for exp, exp2 or linear fog worked out per pixel. Table fog wins when table and vertex
// fog are both set.
FfPostKey Device::post_key() const {
  FfPostKey k;
  if (rs_[D3DRS_FOGENABLE]) {
    const DWORD table = rs_[D3DRS_FOGTABLEMODE];
    if (table != D3DFOG_NONE)
      k.fog = table == D3DFOG_EXP ? 2 : table == D3DFOG_EXP2 ? 3 : 4;
    else if (vs_ || rs_[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE || decl_pretransformed())
      k.fog = 1;  // the factor the vertex program, the vertex fog or the specular alpha gives
  }
  // An alpha test always passing is none; another value than a comparison
  // passes nothing, as before.
  if (rs_[D3DRS_ALPHATESTENABLE]) {
    const DWORD f = rs_[D3DRS_ALPHAFUNC];
    // Zero is kept for a test that is switched off, so an enabled one runs from 1 to 8.
    // build_program indexes a table with this value, so it must not leave that range.
    k.alpha_func = u8(f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS ? f : D3DCMP_NEVER);
  }
  return k;
}

// Returns 0 on failure after logging the compiler's message with the source. A shader that
// compiled belongs to the caller, which keeps it in one of the shader caches.
u32 Device::compile(u32 type, const std::string& src) {
  u32 sh = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(sh, sizeof log, nullptr, log);
    SDL_Log("shader compile failed: %s\n%s", log, src.c_str());
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

// Finds or builds the program for the current shaders and state. The dirty bit is cleared even if
// building fails; program_ is then null and draws are refused until something sets kDProgram
// again.
void Device::select_program() {
  dirty_ &= ~kDProgram;
  std::string key;
  FfVertexKey vk;
  FfPixelKey pk;
  // An id of 0 stands for the fixed-function half, so real shader ids must not be 0. The ids come
  // first in the key and settle which parts follow them.
  u64 vs_id = vs_ ? vs_->id : 0, ps_id = ps_ ? ps_->id : 0;
  key.append(reinterpret_cast<const char*>(&vs_id), sizeof vs_id);
  key.append(reinterpret_cast<const char*>(&ps_id), sizeof ps_id);
  // The pixel key has to be filled before the vertex key is trimmed below, because the trimming
  // looks at which stages sample a texture.
  if (!ps_) fill_pixel_key(pk);
  if (!vs_) {
    fill_vertex_key(vk);
    // A coordinate set no pixel stage samples changes nothing drawn: left in
    // the key it made a program of its own for each leftover stage state,
    // each compiled in the frame that first met it.
    if (!ps_)
      for (int s = 0; s < 8; ++s)
        if (pk.point_sprite || pk.stage[s].color_op == 0 || pk.stage[s].tex_type == 0) vk.stage[s] = {};
    // The key's raw bytes are what is compared, so the trimming has to be finished before they are
    // appended.
    key.append(reinterpret_cast<const char*>(&vk), sizeof vk);
  }
  if (!ps_) {
    key.append(reinterpret_cast<const char*>(&pk), sizeof pk);
  } else {
    // A translated pixel shader ignores the texture stages, so just the fog and alpha-test part
    // goes into its key.
    pk.post = post_key();
    key.append(reinterpret_cast<const char*>(&pk.post), sizeof pk.post);
  }
  auto it = programs_.find(key);
  Program* p = it != programs_.end() ? it->second : build_program(key, vs_ ? nullptr : &vk, pk, ps_ == nullptr);
  if (p != program_) ++stats_.program_switches;
  program_ = p;
  // upload_uniforms reads this flag to decide on transforms and vertex fog, so it has to be set
  // before uniforms are sent.
  fixed_vertex_ = vs_ == nullptr;
  cache_.use_program(p ? p->gl : 0);
}

// Gets a vertex and a fragment shader, links them, looks up the uniforms and files the result
// under key. Shaders are cached apart from programs, so a new pairing of known halves costs a link
// but no compile. A null vk means the translated vertex shader is used. On failure it returns null
// and stores no program.
Program* Device::build_program(const std::string& key, const FfVertexKey* vk, const FfPixelKey& pixel_key,
                               bool fixed_pixel) {
  const FfPixelKey* pk = fixed_pixel ? &pixel_key : nullptr;
  u32 vsh = 0, psh = 0;
  if (vk) {
    std::string vkey(reinterpret_cast<const char*>(vk), sizeof *vk);
    auto it = ff_vs_.find(vkey);
    if (it != ff_vs_.end()) {
      vsh = it->second;
    } else {
      vsh = compile(GL_VERTEX_SHADER, ff_vertex_source(*vk));
      if (vsh) ff_vs_[vkey] = vsh;
    }
  } else {
    // Compiled on first use and kept in the shader object. A failed compile leaves 0 there, so the
    // next build that needs it tries again.
    if (!vs_->gl_shader) vs_->gl_shader = compile(GL_VERTEX_SHADER, vs_->glsl.glsl);
    vsh = vs_->gl_shader;
  }
  if (pk) {
    std::string pkey(reinterpret_cast<const char*>(pk), sizeof *pk);
    auto it = ff_ps_.find(pkey);
    if (it != ff_ps_.end()) {
      psh = it->second;
    } else {
      psh = compile(GL_FRAGMENT_SHADER, ff_pixel_source(*pk));
      if (psh) ff_ps_[pkey] = psh;
    }
  } else {
    const FfPostKey& post = pixel_key.post;
    // One translated pixel shader can need several GL shaders, one for each pair of fog mode and
    // alpha function met. The min keeps the fog index inside the table.
    u32& sh = ps_->post_shaders[std::min<int>(post.fog, ShaderObject::kFogModes - 1)][post.alpha_func];
    if (!sh) sh = compile(GL_FRAGMENT_SHADER, translated_pixel_source(ps_->glsl, post));
    psh = sh;
  }
  if (!vsh || !psh) return nullptr;
  u32 prog = glCreateProgram();
  glAttachShader(prog, vsh);
  glAttachShader(prog, psh);
  // Attribute locations take effect at link time, so they must be bound before glLinkProgram.
  // Fixed shaders use the shared names; translated ones bring their own, matched to slots by usage
  // and index.
  if (vk) {
    for (u32 i = 0; i < kAttrCount; ++i) glBindAttribLocation(prog, i, kAttrNames[i]);
  } else {
    for (const ShaderCode::Input& in : vs_->glsl.inputs) {
      int loc = attrib_location(in.usage, in.index);
      if (loc >= 0 && !in.name.empty()) glBindAttribLocation(prog, u32(loc), in.name.c_str());
    }
  }
  glLinkProgram(prog);
  // The linked program keeps its own code, so the shaders can be detached and stay in their caches
  // for other programs.
  glDetachShader(prog, vsh);
  glDetachShader(prog, psh);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(prog, sizeof log, nullptr, log);
    SDL_Log("program link failed: %s", log);
    glDeleteProgram(prog);
    return nullptr;
  }
  ++stats_.programs_built;
  auto* p = new Program;
  p->gl = prog;
  p->vs = vs_;
  p->ps = ps_;
  // Setting the bytes to 0xFF gives each group a version of 0xFFFFFFFF, which differs from any
  // counter that has not climbed that far, so the first upload sends every group.
  std::memset(p->uploaded, 0xFF, sizeof p->uploaded);
  // A uniform that the shader lacks, or that the linker dropped, gives -1. The uploads test for
  // this and skip it.
  auto loc = [&](const char* n) { return glGetUniformLocation(prog, n); };
  p->u_wv = loc("u_wv"), p->u_wv1 = loc("u_wv1"), p->u_proj = loc("u_proj");
  p->u_world = loc("u_world"), p->u_world1 = loc("u_world1");
  p->u_normal = loc("u_normal"), p->u_normal1 = loc("u_normal1");
  p->u_texmat = loc("u_texmat");
  p->u_mat[0] = loc("u_mat_diffuse"), p->u_mat[1] = loc("u_mat_ambient");
  p->u_mat[2] = loc("u_mat_specular"), p->u_mat[3] = loc("u_mat_emissive");
  p->u_mat_power = loc("u_mat_power"), p->u_ambient = loc("u_ambient");
  // The order must match the first index of the v array in upload_uniforms.
  const char* light_names[7] = {"u_light_pos",     "u_light_dir",   "u_light_diffuse", "u_light_specular",
                                "u_light_ambient", "u_light_atten", "u_light_spot"};
  for (int i = 0; i < 7; ++i) p->u_light[i] = loc(light_names[i]);
  p->u_viewport = loc("u_viewport"), p->pos_adjust = loc("kv_pos_adjust");
  p->fog_vertex = loc("kv_fog_vertex"), p->fog_range = loc("kv_fog_range");
  p->u_point = loc("u_point"), p->u_point_scale = loc("u_point_scale");
  p->fog_color = loc("kv_fog_color");
  p->fog_params = loc("kv_fog_params");
  p->alpha_ref = loc("kv_alpha_ref"), p->tfactor = loc("kv_tfactor");
  p->stage_const = loc("kv_stage_const"), p->bumpmat = loc("kv_bumpmat");
  p->bumplum = loc("kv_bumplum");
  // glUniform1i acts on the program in use, so this one has to be current before the sampler units
  // below are set. Going through cache_ keeps its record in step with GL.
  cache_.use_program(prog);
  if (vs_) {
    const ShaderCode& c = vs_->glsl;
    if (!c.float_array.empty()) p->vs_f = loc(c.float_array.c_str());
    if (!c.int_array.empty()) p->vs_i = loc(c.int_array.c_str());
    if (!c.bool_array.empty()) p->vs_b = loc(c.bool_array.c_str());
  }
  if (ps_) {
    const ShaderCode& c = ps_->glsl;
    if (!c.float_array.empty()) p->ps_f = loc(c.float_array.c_str());
    if (!c.int_array.empty()) p->ps_i = loc(c.int_array.c_str());
    if (!c.bool_array.empty()) p->ps_b = loc(c.bool_array.c_str());
    // Sampler units are part of the program and never change afterwards, so they are set once
    // here. A sampler reads the unit with its register's number, the same number bind_textures
    // uses.
    for (const ShaderCode::Sampler& s : c.samplers) {
      int l = loc(s.name.c_str());
      if (l >= 0) glUniform1i(l, GLint(s.reg));
    }
  } else {
    for (int s = 0; s < 8; ++s) {
      char n[16];
      snprintf(n, sizeof n, "u_tex%d", s);
      int l = loc(n);
      if (l >= 0) glUniform1i(l, s);
    }
  }
  programs_[key] = p;
  return p;
}

// Sends each group whose version differs from the one this program last received. Uniforms belong
// to the program in GL, so each program keeps its own record: after a switch it catches up on what
// changed while another was in use. The program must already be current.
void Device::upload_uniforms(Program& p) {
  u32* up = p.uploaded;
  if (up[kGTransform] != version_[kGTransform]) {
    up[kGTransform] = version_[kGTransform];
    // Translated vertex shaders take their matrices from the constant registers, so no transforms
    // are sent for them.
    if (fixed_vertex_) {
      D3DMATRIX wv, wv1, n, n1;
      // World comes before view because D3D multiplies row vectors from the left.
      matrix_multiply(wv, world_[0], view_);
      matrix_multiply(wv1, world_[1], view_);
      // The normal matrices: inverse transposes (the identity when singular).
      matrix_inverse(n, wv);
      matrix_transpose(n);
      matrix_inverse(n1, wv1);
      matrix_transpose(n1);
      // No transpose is asked for: a row-major matrix meant for row vectors has the same memory
      // layout as GL's column-major matrix meant for column vectors.
      if (p.u_wv >= 0) glUniformMatrix4fv(p.u_wv, 1, GL_FALSE, &wv.m[0][0]);
      if (p.u_wv1 >= 0) glUniformMatrix4fv(p.u_wv1, 1, GL_FALSE, &wv1.m[0][0]);
      if (p.u_proj >= 0) glUniformMatrix4fv(p.u_proj, 1, GL_FALSE, &proj_.m[0][0]);
      if (p.u_world >= 0) glUniformMatrix4fv(p.u_world, 1, GL_FALSE, &world_[0].m[0][0]);
      if (p.u_world1 >= 0) glUniformMatrix4fv(p.u_world1, 1, GL_FALSE, &world_[1].m[0][0]);
      if (p.u_normal >= 0) glUniformMatrix4fv(p.u_normal, 1, GL_FALSE, &n.m[0][0]);
      if (p.u_normal1 >= 0) glUniformMatrix4fv(p.u_normal1, 1, GL_FALSE, &n1.m[0][0]);
    }
  }
  if (up[kGTexMat] != version_[kGTexMat]) {
    up[kGTexMat] = version_[kGTexMat];
    if (p.u_texmat >= 0) glUniformMatrix4fv(p.u_texmat, 8, GL_FALSE, &texmat_[0].m[0][0]);
  }
  if (up[kGMaterial] != version_[kGMaterial]) {
    up[kGMaterial] = version_[kGMaterial];
    // The order must match u_mat in build_program. Each colour is sent as four floats starting at
    // its r member.
    const D3DCOLORVALUE* m[4] = {&material_.Diffuse, &material_.Ambient, &material_.Specular, &material_.Emissive};
    for (int i = 0; i < 4; ++i)
      if (p.u_mat[i] >= 0) glUniform4fv(p.u_mat[i], 1, &m[i]->r);
    if (p.u_mat_power >= 0) glUniform1f(p.u_mat_power, material_.Power);
  }
  if (up[kGLights] != version_[kGLights]) {
    up[kGLights] = version_[kGLights];
    if (p.u_ambient >= 0) {
      float a[4];
      argb_to_float4(rs_[D3DRS_AMBIENT], a);
      glUniform4fv(p.u_ambient, 1, a);
    }
    // The light table is worked out just for programs that read a position, a direction or a
    // diffuse colour.
    if (p.u_light[0] >= 0 || p.u_light[1] >= 0 || p.u_light[2] >= 0) {
      // Indexed by property, then light slot, then component. Slots without a light stay zero, and
      // all eight are always sent.
      float v[7][8][4] = {};
      int n = 0;
      for (u32 i = 0; i < kMaxLights && n < 8; ++i) {
        if (!light_on_[i]) continue;
        const D3DLIGHT9& l = lights_[i];
        // The position in view space with its w; the direction made unit.
        D3DVECTOR p, d;
        point_transform(p, l.Position, view_);
        vector_normalize(vector_transform(d, l.Direction, view_));
        const D3DMATRIX& m = view_;
        // This is the fourth column of the row-vector product. An ordinary view matrix has 0, 0,
        // 0, 1 there, so w comes out as 1.
        const float w = l.Position.x * m._14 + l.Position.y * m._24 + l.Position.z * m._34 + m._44;
        v[0][n][0] = p.x, v[0][n][1] = p.y, v[0][n][2] = p.z, v[0][n][3] = w;
        v[1][n][0] = d.x, v[1][n][1] = d.y, v[1][n][2] = d.z, v[1][n][3] = 0;
        // A colour is four floats, 16 bytes, and fills one vec4 exactly.
        std::memcpy(v[2][n], &l.Diffuse, 16);
        std::memcpy(v[3][n], &l.Specular, 16);
        std::memcpy(v[4][n], &l.Ambient, 16);
        v[5][n][0] = l.Attenuation0, v[5][n][1] = l.Attenuation1, v[5][n][2] = l.Attenuation2;
        // A range of zero or less is replaced by a huge distance, so it does not limit the light.
        v[5][n][3] = l.Range > 0 ? l.Range : 1e30f;
        // Theta and Phi are full cone angles, so half of each is measured from the axis. A Phi of
        // 90 degrees gives cos 45, about 0.707, which can be compared directly with a dot product.
        v[6][n][0] = std::cos(l.Theta * 0.5f), v[6][n][1] = std::cos(l.Phi * 0.5f);
        v[6][n][2] = l.Falloff;
        ++n;
      }
      for (int g = 0; g < 7; ++g)
        if (p.u_light[g] >= 0) glUniform4fv(p.u_light[g], 8, &v[g][0][0]);
    }
  }
  if (up[kGViewport] != version_[kGViewport]) {
    up[kGViewport] = version_[kGViewport];
    // A size of 0 is raised to 1 so that the reciprocals below stay finite. 1/w is half a pixel in
    // the -1..1 range: for a width of 1280, about 0.00078.
    float w = float(std::max<DWORD>(viewport_.Width, 1)), h = float(std::max<DWORD>(viewport_.Height, 1));
    if (p.u_viewport >= 0) glUniform4f(p.u_viewport, float(viewport_.X), float(viewport_.Y), w, h);
    if (p.pos_adjust >= 0) glUniform4f(p.pos_adjust, 1.0f / w, 1.0f / h, 0, 0);
  }
  if (up[kGFog] != version_[kGFog]) {
    up[kGFog] = version_[kGFog];
    // The pixel's fog mode is the program's (post_key); the vertices give
    // the depth table fog needs (4) or their fog factor.
    float vmode = 0;
    // These numbers differ from those of post_key. Vertex modes keep D3D's own values, exp 1, exp2
    // 2 and linear 3, while 4 asks for depth. A translated vertex shader without table fog gets 0,
    // so the value depends on fixed_vertex_.
    if (rs_[D3DRS_FOGENABLE]) {
      DWORD table = rs_[D3DRS_FOGTABLEMODE], vert = rs_[D3DRS_FOGVERTEXMODE];
      if (table != D3DFOG_NONE)
        vmode = 4;
      else if (fixed_vertex_ && vert != D3DFOG_NONE)
        vmode = float(vert);
    }
    float start = bits_float(rs_[D3DRS_FOGSTART]), end = bits_float(rs_[D3DRS_FOGEND]);
    if (end == start) end = start + 1e-6f;
    float density = bits_float(rs_[D3DRS_FOGDENSITY]);
    if (p.fog_color >= 0) {
      float c[4];
      argb_to_float4(rs_[D3DRS_FOGCOLOR], c);
      glUniform4fv(p.fog_color, 1, c);
    }
    if (p.fog_params >= 0) glUniform4f(p.fog_params, start, end, density, 0);
    if (p.fog_vertex >= 0) glUniform4f(p.fog_vertex, vmode, start, end, density);
    if (p.fog_range >= 0) glUniform1i(p.fog_range, rs_[D3DRS_RANGEFOGENABLE] ? 1 : 0);
  }
  if (up[kGAlpha] != version_[kGAlpha]) {
    up[kGAlpha] = version_[kGAlpha];
    // The reference stays in 0..255 and is not scaled to 0..1.
    if (p.alpha_ref >= 0) glUniform1f(p.alpha_ref, float(rs_[D3DRS_ALPHAREF] & 0xFF));
  }
  if (up[kGPixel] != version_[kGPixel]) {
    up[kGPixel] = version_[kGPixel];
    if (p.tfactor >= 0) {
      float c[4];
      argb_to_float4(rs_[D3DRS_TEXTUREFACTOR], c);
      glUniform4fv(p.tfactor, 1, c);
    }
    // The bump matrix, luminance scale and offset, and constant colour of all eight stages go up
    // together. The bump values are floats held as raw bits; the constant is a packed colour.
    float bm[8][4], bl[8][4], sc[8][4];
    for (int s = 0; s < 8; ++s) {
      bm[s][0] = bits_float(tss_[s][D3DTSS_BUMPENVMAT00]);
      bm[s][1] = bits_float(tss_[s][D3DTSS_BUMPENVMAT01]);
      bm[s][2] = bits_float(tss_[s][D3DTSS_BUMPENVMAT10]);
      bm[s][3] = bits_float(tss_[s][D3DTSS_BUMPENVMAT11]);
      bl[s][0] = bits_float(tss_[s][D3DTSS_BUMPENVLSCALE]);
      bl[s][1] = bits_float(tss_[s][D3DTSS_BUMPENVLOFFSET]);
      bl[s][2] = bl[s][3] = 0;
      argb_to_float4(tss_[s][D3DTSS_CONSTANT], sc[s]);
    }
    if (p.bumpmat >= 0) glUniform4fv(p.bumpmat, 8, &bm[0][0]);
    if (p.bumplum >= 0) glUniform4fv(p.bumplum, 8, &bl[0][0]);
    if (p.stage_const >= 0) glUniform4fv(p.stage_const, 8, &sc[0][0]);
  }
  if (up[kGPoint] != version_[kGPoint]) {
    up[kGPoint] = version_[kGPoint];
    // The fourth component is a flag that says whether the size is scaled by distance; the factors
    // for that follow in u_point_scale.
    if (p.u_point >= 0)
      glUniform4f(p.u_point, bits_float(rs_[D3DRS_POINTSIZE]), bits_float(rs_[D3DRS_POINTSIZE_MIN]),
                  bits_float(rs_[D3DRS_POINTSIZE_MAX]), rs_[D3DRS_POINTSCALEENABLE] ? 1.0f : 0.0f);
    if (p.u_point_scale >= 0)
      glUniform4f(p.u_point_scale, bits_float(rs_[D3DRS_POINTSCALE_A]), bits_float(rs_[D3DRS_POINTSCALE_B]),
                  bits_float(rs_[D3DRS_POINTSCALE_C]), 0);
  }
  // Copies the register ranges a shader uses into its smaller packed array. A range with reg 10,
  // count 2 and pos 3 puts registers 10 and 11 in slots 3 and 4, so the floats start at buf[12].
  auto upload_consts = [](const ShaderCode& c, int fl, int il, int bl, const float(*f)[4], const int(*iv)[4],
                          const BOOL* b) {
    if (fl >= 0 && c.float_slots) {
      std::vector<float> buf(c.float_slots * 4, 0.0f);
      for (const auto& r : c.floats)
        for (u32 k = 0; k < r.count && r.reg + k < kVsFloats; ++k) std::memcpy(&buf[(r.pos + k) * 4], f[r.reg + k], 16);
      // Constants defined inside the shader are written after the registers, so they win over
      // values the device holds for the same slot.
      for (const auto& d : c.float_defs) std::memcpy(&buf[d.pos * 4], d.v, 16);
      glUniform4fv(fl, GLsizei(c.float_slots), buf.data());
    }
    if (il >= 0 && c.int_slots) {
      std::vector<int> buf(c.int_slots * 4, 0);
      for (const auto& r : c.ints)
        for (u32 k = 0; k < r.count && r.reg + k < kInts; ++k) std::memcpy(&buf[(r.pos + k) * 4], iv[r.reg + k], 16);
      glUniform4iv(il, GLsizei(c.int_slots), buf.data());
    }
    if (bl >= 0 && c.bool_slots) {
      std::vector<int> buf(c.bool_slots, 0);
      // Any non-zero BOOL becomes 1.
      for (const auto& r : c.bools)
        for (u32 k = 0; k < r.count && r.reg + k < kBools; ++k) buf[r.pos + k] = b[r.reg + k] != 0;
      glUniform1iv(bl, GLsizei(c.bool_slots), buf.data());
    }
  };
  // Tests the shader the program was built with, which is null for a fixed-function half. The
  // constant locations belong to that same program.
  if (p.vs && up[kGVsConst] != version_[kGVsConst]) {
    up[kGVsConst] = version_[kGVsConst];
    upload_consts(p.vs->glsl, p.vs_f, p.vs_i, p.vs_b, vs_f_, vs_i_, vs_b_);
  }
  if (p.ps && up[kGPsConst] != version_[kGPsConst]) {
    up[kGPsConst] = version_[kGPsConst];
    upload_consts(p.ps->glsl, p.ps_f, p.ps_i, p.ps_b, ps_f_, ps_i_, ps_b_);
  }
}

// Filter and wrap settings are written into the GL texture object here, so the sampler state has
// to be passed on to whichever texture is bound. The store remembers what its texture last
// received, and equal values cost no call. The texture must be bound on the active unit.
void Device::apply_sampler(u32 unit, TexStore& s) {
  const DWORD* st = ss_[unit];
  u32 t = s.target;
  u32 wrap[3] = {gl_wrap(st[D3DSAMP_ADDRESSU]), gl_wrap(st[D3DSAMP_ADDRESSV]), gl_wrap(st[D3DSAMP_ADDRESSW])};
  const u32 names[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
  for (int i = 0; i < 3; ++i) {
    if (s.gl_wrap[i] != wrap[i]) {
      s.gl_wrap[i] = wrap[i];
      glTexParameteri(t, names[i], GLint(wrap[i]));
      ++cache_.calls;
    }
  }
  DWORD minf = st[D3DSAMP_MINFILTER], magf = st[D3DSAMP_MAGFILTER], mipf = st[D3DSAMP_MIPFILTER];
  // Anisotropic ranks above linear in D3D's numbering, so it counts as linear here; its degree is
  // set separately below.
  bool min_lin = minf >= D3DTEXF_LINEAR, mag_lin = magf >= D3DTEXF_LINEAR;
  u32 gmin;
  // A mipmapping filter on a texture without its full set of levels would make it incomplete in
  // GL, so single-level textures get a plain filter.
  if (s.levels <= 1 || mipf == D3DTEXF_NONE)
    gmin = min_lin ? GL_LINEAR : GL_NEAREST;
  else if (mipf == D3DTEXF_POINT)
    gmin = min_lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else
    gmin = min_lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  // Float formats of 32 bits are not filtered by every driver: sample nearest.
  if (s.info && s.info->gl_type == GL_FLOAT && !s.info->depth) {
    // This also drops the mip choice made above, so just the base level is read. Depth formats
    // keep their filters.
    gmin = GL_NEAREST;
    mag_lin = false;
  }
  u32 gmag = mag_lin ? GL_LINEAR : GL_NEAREST;
  if (s.gl_min != gmin) {
    s.gl_min = gmin;
    glTexParameteri(t, GL_TEXTURE_MIN_FILTER, GLint(gmin));
    ++cache_.calls;
  }
  if (s.gl_mag != gmag) {
    s.gl_mag = gmag;
    glTexParameteri(t, GL_TEXTURE_MAG_FILTER, GLint(gmag));
    ++cache_.calls;
  }
  // The degree is held between 1 and 16, so a state of 0 gives 1. Without an anisotropic filter it
  // goes back to 1, which clears a value left by an earlier use.
  float aniso = (minf == D3DTEXF_ANISOTROPIC || magf == D3DTEXF_ANISOTROPIC)
                    ? float(std::clamp<DWORD>(st[D3DSAMP_MAXANISOTROPY], 1, 16))
                    : 1.0f;
  if (s.gl_aniso != aniso) {
    s.gl_aniso = aniso;
    glTexParameterf(t, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
    ++cache_.calls;
  }
  float bias = bits_float(st[D3DSAMP_MIPMAPLODBIAS]);
  if (s.gl_lod_bias != bias) {
    s.gl_lod_bias = bias;
    glTexParameterf(t, GL_TEXTURE_LOD_BIAS, bias);
    ++cache_.calls;
  }
  // Held to the last level: with 4 levels a request for 6 gives 3.
  u32 base = std::min<u32>(st[D3DSAMP_MAXMIPLEVEL], s.levels - 1);
  if (s.gl_base_level != base) {
    s.gl_base_level = base;
    glTexParameteri(t, GL_TEXTURE_BASE_LEVEL, GLint(base));
    ++cache_.calls;
  }
  if (s.gl_border != st[D3DSAMP_BORDERCOLOR]) {
    s.gl_border = st[D3DSAMP_BORDERCOLOR];
    float c[4];
    argb_to_float4(s.gl_border, c);
    glTexParameterfv(t, GL_TEXTURE_BORDER_COLOR, c);
    ++cache_.calls;
  }
}

// Goes through all 16 units and brings both the binding and the sampler settings up to date, so a
// change to either has to set kDTextures.
void Device::bind_textures() {
  for (u32 unit = 0; unit < 16; ++unit) {
    TextureBase* t = texture_of(textures_[unit]);
    if (!t || !t->store.name) {
      // The first eight units serve the fixed-function stages. Both targets are cleared, so a
      // stage without a texture does not sample the one left from before. Higher units keep their
      // binding.
      if (unit < 8) {
        cache_.bind_texture_unit(unit, GL_TEXTURE_2D, 0);
        cache_.bind_texture_unit(unit, GL_TEXTURE_CUBE_MAP, 0);
      }
      continue;
    }
    cache_.bind_texture_unit(unit, t->store.target, t->store.name);
    // The glTexParameter calls in apply_sampler go to the active unit, so it is selected here
    // before they run.
    cache_.active_texture(unit);
    apply_sampler(unit, t->store);
  }
  dirty_ &= ~kDTextures;
}

// Points the vertex attributes at their buffers as the declaration asks. A non-null up_data
// selects the upload buffer, which the caller has already filled; the pointer serves as a flag and
// is not read.
void Device::setup_input(u32 extra_offset, const u8* up_data, u32 up_stride) {
  bool used[kAttrCount] = {};
  if (decl_) {
    for (const D3DVERTEXELEMENT9& e : decl_->elements) {
      int loc = attrib_location(e.Usage, e.UsageIndex);
      if (loc < 0) continue;
      int size;
      u32 type;
      bool norm;
      // A type that decl_type turns down leaves its attribute unused, and the loop at the end
      // switches it off.
      if (!decl_type(e.Type, size, type, norm)) continue;
      u32 buffer, stride;
      uintptr_t offset;
      if (up_data) {
        // A draw from memory supplies stream 0 alone, so elements of other streams are skipped.
        if (e.Stream != 0) continue;
        buffer = up_vbo_;
        stride = up_stride;
        offset = e.Offset;
      } else {
        const Stream& s = streams_[e.Stream];
        if (!s.buffer || !s.buffer->gl) continue;
        buffer = s.buffer->gl;
        stride = s.stride;
        // The byte offset adds the stream's start to the element's place in the vertex: a stream
        // at 64 with an element at 12 gives 76. The extra offset moves stream 0 alone.
        offset = s.offset + e.Offset + (e.Stream == 0 ? extra_offset : 0);
      }
      cache_.attrib_pointer(u32(loc), buffer, size, type, norm, int(stride), offset);
      cache_.attrib_enable(u32(loc), true);
      used[loc] = true;
    }
  }
  // An attribute left on from an earlier draw would go on reading that draw's buffer. Once off,
  // the shader sees the attribute's constant value.
  for (u32 i = 0; i < kAttrCount; ++i)
    if (!used[i]) cache_.attrib_enable(i, false);
  dirty_ &= ~kDInput;
}

// Brings GL up to date for a draw. It returns false when the device is lost, no declaration is set
// or no program could be built. Vertex input is left to the caller, since its source depends on
// the kind of draw.
bool Device::prepare_draw() {
  if (lost_ || !decl_) return false;
  make_current();
  if (dirty_ & kDFbo) apply_fbo();
  if (dirty_ & kDViewport) apply_viewport();
  if (dirty_ & kDRaster) apply_raster();
  if (dirty_ & kDClip) apply_clip();
  if (dirty_ & kDProgram) {
    bool was_fixed = fixed_vertex_;
    select_program();
    // Fog and transforms depend on which kind of vertex work runs.
    if (was_fixed != fixed_vertex_) {
      ++version_[kGFog];
      ++version_[kGTransform];
    }
  }
  if (!program_) return false;
  // select_program runs just when its bit is set, but the uniform calls below need this program
  // current on each draw.
  cache_.use_program(program_->gl);
  upload_uniforms(*program_);
  if (dirty_ & kDTextures) bind_textures();
  return true;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) {
  if (prims == 0) return D3D_OK;
  // A draw on a lost device does nothing yet reports success; a missing declaration or a failed
  // program is reported as an invalid call.
  if (!prepare_draw()) return lost_ ? D3D_OK : D3DERR_INVALIDCALL;
  if (dirty_ & kDInput) setup_input(0, nullptr, 0);
  glDrawArrays(gl_primitive(type), GLint(start), GLsizei(vertex_count(type, prims)));
  after_draw(prims);
  return D3D_OK;
}

// GL adds base to each index after reading it, so the vertex input does not depend on base and can
// stay as it is between draws that differ just in that.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices, UINT start_index,
                                     UINT prims) {
  if (prims == 0) return D3D_OK;
  if (!indices_ || !indices_->gl) return D3DERR_INVALIDCALL;
  if (!prepare_draw()) return lost_ ? D3D_OK : D3DERR_INVALIDCALL;
  if (dirty_ & kDInput) setup_input(0, nullptr, 0);
  cache_.bind_element_buffer(indices_->gl);
  u32 isize = indices_->format == D3DFMT_INDEX32 ? 4 : 2;
  const u32 gl_type = isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  // With an element buffer bound, GL takes this pointer as a byte offset: start_index 100 with
  // 16-bit indices gives 200.
  const void* first = reinterpret_cast<const void*>(uintptr_t(start_index) * isize);
  // The vertex range spares the driver a scan of the indices for their bounds;
  // like the indices it counts before the base is added.
  if (vertices > 0)
    glDrawRangeElementsBaseVertex(gl_primitive(type), min_index, min_index + vertices - 1,
                                  GLsizei(vertex_count(type, prims)), gl_type, first, base);
  else
    glDrawElementsBaseVertex(gl_primitive(type), GLsizei(vertex_count(type, prims)), gl_type, first, base);
  after_draw(prims);
  return D3D_OK;
}

// Draws vertices from the caller's memory by copying them into the device's upload buffer. The
// copy is made before returning, so the caller may reuse its memory.
HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) {
  if (!data || stride == 0) return D3DERR_INVALIDCALL;
  if (prims == 0) return D3D_OK;
  // The original unbinds stream 0 after a draw from memory.
  safe_release(streams_[0].buffer);
  if (!prepare_draw()) return lost_ ? D3D_OK : D3DERR_INVALIDCALL;
  u32 n = vertex_count(type, prims);
  cache_.bind_array_buffer(up_vbo_);
  // Uploads exactly the vertices the primitives need: two listed triangles with a stride of 24
  // take 6 * 24 = 144 bytes. The count is widened before the product.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * stride, data, GL_STREAM_DRAW);
  // Runs whatever the dirty bit says, because the attributes must now point at the upload buffer.
  setup_input(0, static_cast<const u8*>(data), stride);
  // setup_input has just cleared this bit, but the attributes point at the upload buffer. Setting
  // it again makes the next draw from ordinary buffers point them back.
  dirty_ |= kDInput;
  glDrawArrays(gl_primitive(type), 0, GLsizei(n));
  after_draw(prims);
  return D3D_OK;
}

// As DrawPrimitiveUP, with the indices copied as well. Stream 0 and the index buffer are both
// released, so a later DrawIndexedPrimitive needs a new index buffer set first.
HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertices, UINT prims,
                                       const void* indices, D3DFORMAT index_format, const void* data, UINT stride) {
  if (!data || !indices || stride == 0) return D3DERR_INVALIDCALL;
  if (index_format != D3DFMT_INDEX16 && index_format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  if (prims == 0) return D3D_OK;
  safe_release(streams_[0].buffer);
  safe_release(indices_);
  if (!prepare_draw()) return lost_ ? D3D_OK : D3DERR_INVALIDCALL;
  u32 n = vertex_count(type, prims);
  u32 isize = index_format == D3DFMT_INDEX32 ? 4 : 2;
  cache_.bind_array_buffer(up_vbo_);
  // Indices count from the start of data, so the copy begins at vertex 0 and not at min_index:
  // min_index 4 with 10 vertices uploads 14.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(min_index + vertices) * stride, data, GL_STREAM_DRAW);
  cache_.bind_element_buffer(up_ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(n) * isize, indices, GL_STREAM_DRAW);
  setup_input(0, static_cast<const u8*>(data), stride);
  dirty_ |= kDInput;
  // The null pointer is offset 0 in the index buffer just filled. No base is added, which matches
  // the upload starting at vertex 0.
  glDrawElements(gl_primitive(type), GLsizei(n), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
  after_draw(prims);
  return D3D_OK;
}

}  // namespace plat::gfx
