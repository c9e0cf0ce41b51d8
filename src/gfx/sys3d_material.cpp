// Material stage setup: the engine's blend modes, stage modes and filter
// presets turned into device state when a committed request differs from
// the applied one. Everything goes through the cached setters, so a mode
// that sets a state the device already has costs nothing.
#include <cmath>
#include <initializer_list>

#include "core/game_config.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/tex_ctrl_res.h"
#include "gfx/tex_effect_res.h"
#include "platform/math/mtk.h"

namespace {

// Texture arguments, as the tables name them.
constexpr u32 T = D3DTA_TEXTURE;
constexpr u32 D = D3DTA_DIFFUSE;
constexpr u32 Cur = D3DTA_CURRENT;
constexpr u32 F = D3DTA_TFACTOR;
constexpr u32 S = D3DTA_SPECULAR;
constexpr u32 Tc = D3DTA_TEXTURE | D3DTA_COMPLEMENT;
constexpr u32 kKeep = 0xFFFFFFFFu;  // an argument the mode leaves as it was

constexpr u32 kReflection = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
constexpr u32 kPosition = D3DTSS_TCI_CAMERASPACEPOSITION;

D3DMATRIX identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// The stage vocabulary of the tables.
struct Stages {
  Sys3D& d;

  // The operation is set first, then only the arguments that are given. `a0` comes last because
  // only three-operand operations such as D3DTOP_MULTIPLYADD read it; an omitted argument keeps
  // its earlier value on the device.
  void color(u32 s, u32 op, u32 a1 = kKeep, u32 a2 = kKeep, u32 a0 = kKeep) {
    d.set_color_op(s, op);
    if (a1 != kKeep) d.set_color_arg1(s, a1);
    if (a2 != kKeep) d.set_color_arg2(s, a2);
    if (a0 != kKeep) d.set_color_arg0(s, a0);
  }
  void alpha(u32 s, u32 op, u32 a1 = kKeep, u32 a2 = kKeep, u32 a0 = kKeep) {
    d.set_alpha_op(s, op);
    if (a1 != kKeep) d.set_alpha_arg1(s, a1);
    if (a2 != kKeep) d.set_alpha_arg2(s, a2);
    if (a0 != kKeep) d.set_alpha_arg0(s, a0);
  }
  // Direct3D stops at the first stage whose colour operation is disabled, so switching off one
  // stage ends the chain and later stages may keep old settings.
  void off(u32 s) {
    d.set_color_op(s, D3DTOP_DISABLE);
    d.set_alpha_op(s, D3DTOP_DISABLE);
  }
  void tci(u32 s, u32 v) { d.set_texcoord_index(s, v); }
  void address(u32 s, u32 mode) {
    d.set_address_u(s, mode);
    d.set_address_v(s, mode);
  }
  void wrap(u32 s) { address(s, D3DTADDRESS_WRAP); }
  void clamp(u32 s) { address(s, D3DTADDRESS_CLAMP); }
  // The matrix goes straight to the device, not through a cached setter, so each call costs a
  // device call. Without a device nothing happens.
  void transform(u32 s, const D3DMATRIX& m) {
    if (d.device) d.device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + s), &m);
  }

  // The view matrix without its translation, transposed and turned by the
  // axis swap: camera-space reflection vectors become world directions.
  // From the device's view transform, or from the one the 3D view keeps.
  void reflection(u32 s, bool device_view) {
    static const D3DMATRIX kAxisSwap = [] {
      D3DMATRIX m{};
      m._13 = 1;
      m._21 = -1;
      m._32 = 1;
      m._44 = 1;
      return m;
    }();
    D3DMATRIX m = d.view_matrix;
    if (device_view && d.device) d.device->GetTransform(D3DTS_VIEW, &m);
    // With the translation gone the matrix is a pure rotation, assuming the view has no scale, and
    // the transpose then is its inverse. Were the translation kept, the transpose would move it
    // into the fourth column.
    m._41 = m._42 = m._43 = 0;
    matrix_transpose(m);
    matrix_multiply(m, kAxisSwap);
    transform(s, m);
  }
  // Local viewer and normalised normals, stage 1 reflecting the device's view.
  void cube_reflection() {
    d.set_local_viewer(1);
    d.set_normalize_normals(1);
    reflection(1, true);
    // The generation flag sits in the upper bits and the stage's coordinate index in the lower
    // ones, so the two can be joined with an or.
    tci(1, kReflection | 1);
    d.set_transform_flags(1, D3DTTFF_COUNT3);
  }
};

bool in(u32 v, std::initializer_list<u32> list) {
  for (u32 x : list)
    if (x == v) return true;
  return false;
}

// These are the modes that main_stage_mode leaves to the pixel shader when shaders are on.
// setup_material_stages also asks here whether an overlay needs a further stage for the diffuse
// colour.
bool shaded_range(u32 mode) { return mode == 0x09 || (mode >= 0x2E && mode <= 0x32); }

// ---- blend modes ----

enum Address : u8 { kNoAddress, kWrap0, kWrap01, kWrap02, kClamp0 };
// What a row does besides its columns; most turn local viewer and specular off.
enum Extra : u8 { kViewerOff, kStencilOff, kViewerUntouched, kViewerOn, kNothing, kMaxOp, kWriteMask };

// -1: not set.
struct BlendRow {
  i8 lighting, z, z_write;
  Address address;
  i8 blend;
  // Zero is free as a marker because the Direct3D blend factors start at 1, D3DBLEND_ZERO
  // included.
  u8 src, dst;  // 0: not set
  i8 alpha_test;
  Extra extra;
};

// Stored as bytes to match the row's columns; all these factors are small enough to fit.
constexpr u8 ZERO = D3DBLEND_ZERO, ONE = D3DBLEND_ONE, SC = D3DBLEND_SRCCOLOR, ISC = D3DBLEND_INVSRCCOLOR,
             SA = D3DBLEND_SRCALPHA, ISA = D3DBLEND_INVSRCALPHA, IDA = D3DBLEND_INVDESTALPHA,
             IDC = D3DBLEND_INVDESTCOLOR;

// clang-format off
constexpr BlendRow kBlendRows[0x33] = {
    /*00*/ {1, 1, 1, kWrap01, 0, 0, 0, 0, kViewerOff},
    /*01*/ {1, 1, 1, kWrap0, 0, 0, 0, 1, kViewerOff},
    /*02*/ {0, 0, 0, kWrap0, 0, SA, ISA, 0, kViewerOff},
    /*03*/ {0, 0, 0, kClamp0, 1, SA, ISA, 0, kViewerOff},
    /*04*/ {0, -1, -1, kClamp0, 1, SA, ISA, 0, kViewerOff},
    /*05*/ {0, 0, 0, kClamp0, 1, SA, ONE, 0, kViewerOff},
    /*06*/ {0, 0, 0, kClamp0, 1, ONE, ONE, 0, kViewerOff},
    /*07*/ {0, 0, 0, kClamp0, 1, ZERO, ISC, 0, kViewerOff},
    /*08*/ {0, 0, 0, kClamp0, 1, IDC, ONE, 0, kViewerOff},
    /*09*/ {0, 0, 0, kWrap0, 1, SA, ISA, 0, kViewerOff},
    /*0A*/ {1, 1, 1, kWrap0, 1, SA, ISA, 1, kViewerOff},
    /*0B*/ {1, 1, 1, kWrap0, 1, ONE, ONE, 1, kViewerOff},
    /*0C*/ {1, 1, 1, kWrap0, 1, ZERO, SC, 1, kViewerOff},
    /*0D*/ {1, 1, 1, kWrap0, 1, SA, ISA, 1, kViewerOff},
    /*0E*/ {0, 1, 1, kWrap01, 0, 0, 0, 0, kViewerOff},
    /*0F*/ {0, 1, 1, kWrap0, 1, SA, ISA, 1, kViewerOff},
    /*10*/ {0, 1, 0, kWrap0, 1, SA, ISA, 1, kViewerOff},
    /*11*/ {0, 1, 1, kWrap0, 1, SA, ONE, 1, kViewerOff},
    /*12*/ {0, 1, 1, kWrap0, 1, SA, SC, 1, kViewerOff},
    /*13*/ {0, 1, 1, kWrap0, 1, SA, ISA, 1, kViewerOff},
    /*14*/ {1, 1, 1, kWrap02, 1, SA, ISA, 0, kStencilOff},
    /*15*/ {1, 1, 1, kWrap02, 1, SA, ISA, 1, kStencilOff},
    /*16*/ {1, 1, 1, kWrap01, 1, SA, ZERO, -1, kViewerUntouched},
    /*17*/ {0, 0, 0, kWrap0, 1, SA, ONE, 1, kViewerOff},
    /*18*/ {0, 1, 0, kNoAddress, -1, 0, 0, 0, kWriteMask},
    /*19*/ {0, 0, 0, kNoAddress, 1, SA, ISA, 0, kViewerOff},
    /*1A*/ {1, 1, 1, kWrap0, 1, SC, ZERO, 0, kViewerOff},
    /*1B*/ {0, 0, 0, kWrap0, 1, IDA, ONE, 0, kViewerOff},
    /*1C*/ {0, 0, 0, kWrap0, 1, SA, ONE, 1, kViewerOff},
    /*1D*/ {0, 1, 0, kWrap0, 1, SA, ISA, -1, kViewerOff},
    /*1E*/ {1, 1, 1, kWrap0, 0, 0, 0, 0, kViewerOn},
    /*1F*/ {1, 1, 1, kWrap0, 1, SA, ISA, 1, kViewerOn},
    /*20*/ {0, 0, 0, kNoAddress, 1, ONE, ONE, 0, kViewerOff},
    /*21*/ {0, 0, 0, kClamp0, 1, ONE, ONE, 0, kViewerOff},
    /*22*/ {0, 1, 0, kWrap0, 1, SA, ISA, 0, kViewerOff},
    /*23*/ {0, 0, 0, kClamp0, 0, 0, 0, 0, kViewerOff},
    /*24*/ {0, 0, 0, kClamp0, 0, 0, 0, 0, kViewerOff},
    /*25*/ {0, 0, 0, kNoAddress, 0, 0, 0, 0, kViewerOff},
    /*26*/ {0, 0, 0, kNoAddress, 0, 0, 0, 0, kViewerOff},
    /*27*/ {0, 0, 0, kNoAddress, 0, 0, 0, 0, kViewerOff},
    /*28*/ {0, 0, 0, kNoAddress, 0, 0, 0, 0, kViewerOff},
    /*29*/ {0, 1, 1, kWrap0, 0, 0, 0, 1, kViewerOff},
    /*2A*/ {0, 1, 1, kWrap0, 0, 0, 0, 1, kViewerOff},
    /*2B*/ {-1, -1, -1, kNoAddress, -1, 0, 0, -1, kNothing},
    /*2C*/ {0, 0, 0, kNoAddress, 1, ONE, ONE, 0, kViewerOff},
    /*2D*/ {0, 0, 0, kNoAddress, 0, 0, 0, 0, kViewerOff},
    /*2E*/ {0, 0, 0, kNoAddress, 0, 0, 0, 0, kViewerOff},
    /*2F*/ {0, 0, 0, kNoAddress, 1, SA, ONE, 0, kViewerOff},
    /*30*/ {0, 0, 0, kNoAddress, 1, ONE, ONE, 0, kMaxOp},
    /*31*/ {1, 0, 0, kClamp0, 1, SA, ISA, 0, kViewerOff},
    /*32*/ {0, 1, 1, kClamp0, 0, 0, 0, 0, kViewerOff},
};
// clang-format on

void apply_blend_row(Sys3D& d, const BlendRow& row) {
  // Row 0x2B leaves all device state alone. For an ordinary row take 0x05: lighting and both depth
  // states go off, stage 0 clamps, blending goes on with source alpha and one, so the picture adds
  // to what is there, and alpha test, local viewer and specular go off.
  if (row.extra == kNothing) return;
  Stages st{d};
  if (row.lighting >= 0) d.set_lighting(u32(row.lighting));
  if (row.z >= 0) d.set_z_enable(u32(row.z));
  if (row.z_write >= 0) d.set_z_write_enable(u32(row.z_write));
  switch (row.address) {
    case kWrap0:
      st.wrap(0);
      break;
    case kWrap01:
      st.wrap(0), st.wrap(1);
      break;
    case kWrap02:
      st.wrap(0), st.wrap(1), st.wrap(2);
      break;
    case kClamp0:
      st.clamp(0);
      break;
    case kNoAddress:
      break;
  }
  // This row ignores its blend column. When the device can mask colour writes, blending stays
  // exactly as the previous mode left it.
  if (row.extra == kWriteMask) {
    // Without colour-write masking nothing may reach the colour buffer;
    // with it the mask is the caller's business.
    if (!(d.caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE)) {
      d.set_alpha_blend_enable(1);
      d.set_src_blend(D3DBLEND_ZERO);
      d.set_dest_blend(D3DBLEND_ONE);
    }
  } else if (row.blend >= 0) {
    d.set_alpha_blend_enable(u32(row.blend));
  }
  // Rows that switch blending off give no factors, so the old ones remain on the device, unused
  // until blending is enabled again.
  if (row.src) d.set_src_blend(row.src);
  if (row.dst) d.set_dest_blend(row.dst);
  if (row.alpha_test >= 0) d.set_alpha_test_enable(u32(row.alpha_test));
  switch (row.extra) {
    case kStencilOff:
      d.set_stencil_enable(0);
      // A row that turns the stencil off needs local viewer and specular off as well, hence the
      // fall through.
      [[fallthrough]];
    case kViewerOff:
    case kMaxOp:
    case kWriteMask:
      d.set_local_viewer(0);
      d.set_specular_enable(0);
      break;
    case kViewerOn:
      d.set_local_viewer(1);
      d.set_specular_enable(1);
      break;
    case kViewerUntouched:
    case kNothing:
      break;
  }
  // The maximum operation would also affect later modes, so apply_blend_mode puts addition back
  // when it leaves mode 0x30.
  if (row.extra == kMaxOp) d.set_blend_op(D3DBLENDOP_MAX);
}

// ---- stage modes ----

void undo_stage_mode(Stages& st, u32 old) {
  // The top byte names the family, just as in setup_material_stages. What is undone here is
  // texture coordinate indexes, with stage s reading set s again, and clamped addressing; families
  // 1 and 3 also get an identity matrix on stage 0. When a stage mode starts to move an index or
  // clamp a stage, its case here must be kept in step.
  switch (old >> 24) {
    case 1:
      for (u32 s = 0; s < 4; ++s) st.wrap(s);
      st.transform(0, identity());
      for (u32 s = 0; s < 4; ++s) st.tci(s, s);
      return;
    case 2: {
      // The low byte holds the number of stages, and the loop has the same bound of eight as
      // family2, which set them up.
      u32 n = old & 0xFF;
      for (u32 s = 0; s < n && s < 8; ++s) st.wrap(s), st.tci(s, s);
      return;
    }
    case 3:
      for (u32 s = 0; s < 8; ++s) st.wrap(s), st.tci(s, s);
      st.transform(0, identity());
      return;
    default:
      break;
  }
  // Single-stage modes with bit 0x10000 or 0x20000 set also get here and match no case, which is
  // right because sub_family changes neither indexes nor addressing.
  switch (old) {
    case 0x0A:
      st.tci(2, 2);
      break;
    case 0x0B:
      st.tci(0, 0), st.tci(1, 1);
      break;
    case 0x0C:
    case 0x0D:
    case 0x10:
    case 0x11:
    case 0x12:
      for (u32 s = 0; s < 4; ++s) st.tci(s, s);
      break;
    case 0x0E:
    case 0x0F:
      for (u32 s = 0; s < 3; ++s) st.tci(s, s);
      break;
    case 0x14:
    case 0x15:
    case 0x18:
    case 0x1F:
    case 0x26:
    case 0x27:
    case 0x37:
      st.tci(1, 1);
      break;
    case 0x19:
    case 0x1C:
    case 0x1E:
      st.wrap(1);
      break;
    case 0x1A:
      st.tci(1, 1), st.tci(2, 2), st.wrap(2);
      break;
    case 0x1D:
      st.wrap(2);
      break;
    case 0x20:
      st.tci(0, 0);
      break;
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
    case 0x3A:
    case 0x3B:
      st.tci(0, 0), st.wrap(0);
      break;
    case 0x2C:
    case 0x36:
    case 0x39:
    case 0x3C:
      st.tci(0, 0), st.tci(1, 1), st.wrap(0), st.wrap(1);
      break;
    case 0x2D:
      for (u32 s = 0; s < 3; ++s) st.tci(s, s), st.wrap(s);
      break;
    default:
      break;
  }
}

// Stage modes drawn while the render-target code fills its textures.
void pass2_stage_mode(Stages& st, u32 mode) {
  // Modes without a case leave the stage operations as they are. The cases mostly pass the
  // texture's colour through and differ in how they build the alpha.
  switch (mode) {
    case 0x0C:
    case 0x0D:
      // Stage 0 only brings the factor's alpha into the chain. Stage 1 then yields the texture's
      // colour, with its alpha multiplied by that factor.
      st.tci(0, 0), st.color(0, D3DTOP_SELECTARG1, D), st.alpha(0, D3DTOP_SELECTARG1, F);
      st.tci(1, 0), st.color(1, D3DTOP_SELECTARG1, T), st.alpha(1, D3DTOP_MODULATE, T, Cur);
      st.off(2);
      break;
    case 0x11:
    case 0x12:
      st.tci(0, 0), st.color(0, D3DTOP_SELECTARG1, D), st.alpha(0, D3DTOP_SELECTARG1, F);
      // Each of these stages adds the factor's alpha once more, so stage 3 multiplies the
      // texture's alpha by three times the factor. A factor alpha of 0.2 gives 0.6; the sum
      // saturates at 1.
      for (u32 s = 1; s <= 2; ++s) st.tci(s, 0), st.color(s, D3DTOP_SELECTARG1, Cur), st.alpha(s, D3DTOP_ADD, Cur, F);
      st.tci(3, 0), st.color(3, D3DTOP_SELECTARG1, T), st.alpha(3, D3DTOP_MODULATE, T, Cur);
      st.off(4);
      break;
    case 0x2E:
    case 0x2F:
    case 0x30:
    case 0x31:
    case 0x32:
      // The complement inverts the alpha: a texel with alpha 0.25 writes 0.75.
      st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, Tc);
      st.off(1);
      break;
    case 0x38:
      st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.tci(1, 0), st.color(1, D3DTOP_SELECTARG1, Cur), st.alpha(1, D3DTOP_MODULATE, Cur, F);
      st.off(2);
      break;
    default:
      break;
  }
}

void main_stage_mode(Sys3D& d, Stages& st, u32 mode) {
  const bool shaded = game_config.shader_switch1 != 0;
  // The requested value is read, not the applied one, because setup_material_stages records the
  // new value only after this function has run.
  const bool specular_off = d.request.specular == 0;
  switch (mode) {
    case 0x00:
      st.color(0, D3DTOP_SELECTARG2, kKeep, D), st.alpha(0, D3DTOP_SELECTARG2, kKeep, D);
      st.off(1);
      break;
    case 0x01:
    case 0x38:
      d.setup_blend_stages(1);
      break;
    case 0x02:
    case 0x03:
    case 0x04: {
      u32 n = mode;  // 2, 3 or 4 stages
      // A device with fewer texture units gets fewer layers: mode 4 on a device with two
      // simultaneous textures sets up two stages.
      if (d.caps.MaxSimultaneousTextures < n) n = d.caps.MaxSimultaneousTextures;
      d.setup_blend_stages(n);
      break;
    }
    case 0x05:
      // The colour is both textures times the diffuse colour, while the alpha comes from the
      // diffuse colour alone.
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, D);
      st.color(1, D3DTOP_MODULATE, T, Cur), st.alpha(1, D3DTOP_SELECTARG1, D);
      st.off(2);
      break;
    case 0x06:
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, D);
      st.color(1, D3DTOP_SELECTARG1, Cur), st.alpha(1, D3DTOP_MODULATE, T, D);
      d.set_color_op(2, D3DTOP_DISABLE);
      break;
    case 0x07:
      // The two scales make eight together, but stage 0 is limited to 1 before stage 1 sees it.
      // With diffuse 0.5 and textures of 0.5 and 0.25, stage 0 gives 0.5 and stage 1 gives 0.5
      // again.
      st.color(0, D3DTOP_MODULATE2X, T, D), st.alpha(0, D3DTOP_SELECTARG1, D);
      st.color(1, D3DTOP_MODULATE4X, T, Cur), st.alpha(1, D3DTOP_SELECTARG1, Cur);
      st.off(2);
      break;
    case 0x08:
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, D);
      // The diffuse alpha weighs the second texture: at 0.25 the result is a quarter of it and
      // three quarters of the lit first one.
      st.color(1, D3DTOP_BLENDDIFFUSEALPHA, T, Cur), st.alpha(1, D3DTOP_SELECTARG1, T);
      st.off(2);
      break;
    case 0x09:
    case 0x2E:
    case 0x2F:
    case 0x30:
    case 0x31:
    case 0x32:
      if (shaded) break;  // the pixel shader combines
      st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.color(1, D3DTOP_MODULATE, D, Cur), st.alpha(1, D3DTOP_SELECTARG1, Cur);
      st.off(2);
      break;
    case 0x0A:
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, T, D);
      // A bump stage shifts the coordinates of the stage after it, so the reflection map has to be
      // on stage 2. The unit matrix passes the offsets on unscaled, and the luminance scale of 1
      // with offset 0 leaves the brightness as the bump map gives it.
      st.color(1, D3DTOP_BUMPENVMAPLUMINANCE, T, Cur);
      d.set_bump_mat00(1, 1.0f), d.set_bump_mat01(1, 0.0f);
      d.set_bump_mat10(1, 0.0f), d.set_bump_mat11(1, 1.0f);
      d.set_bump_lum_scale(1, 1.0f), d.set_bump_lum_offset(1, 0.0f);
      st.color(2, D3DTOP_MODULATE, T, Cur);
      // The reflection uses the view matrix kept in the wrapper here, unlike cube_reflection,
      // which asks the device for its own.
      st.reflection(2, false);
      st.tci(2, kReflection);
      d.set_transform_flags(2, D3DTTFF_COUNT3);
      break;
    case 0x0B:
      st.tci(0, 0), st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, T);
      // The colour passes through unchanged. The alpha is the inverted second alpha plus the
      // current one minus one half: 0.5 and 0.8 give 0.5 + 0.8 - 0.5 = 0.8.
      st.tci(1, 1), st.color(1, D3DTOP_SELECTARG2, T, Cur), st.alpha(1, D3DTOP_ADDSIGNED, Tc, Cur);
      // Blend state normally belongs to apply_blend_mode, and this mode overrides it, so the order
      // in which the two run matters. The destination factor of zero discards the old pixel and
      // writes the colour scaled by its alpha.
      d.set_alpha_blend_enable(1);
      d.set_src_blend(D3DBLEND_SRCALPHA);
      d.set_dest_blend(D3DBLEND_ZERO);
      break;
    case 0x0C:
    case 0x0D:
      st.tci(0, 0), st.color(0, D3DTOP_MODULATE, D, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      if (specular_off) {
        st.off(1);
      } else {
        // D3DTOP_MULTIPLYADD multiplies its first two arguments and adds the third one given here.
        // A texture value of 0.5, a factor of 0.4 and a current colour of 0.3 give 0.5. Without
        // specular this stage is left out.
        st.tci(1, 0), st.color(1, D3DTOP_MULTIPLYADD, T, F, Cur);
        st.alpha(1, D3DTOP_MODULATE, Cur, D);
        st.off(2);
      }
      break;
    case 0x0E:
    case 0x0F:
    case 0x10:
      if (!shaded) {
        st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_MODULATE, T, D);
        st.off(1);
      } else {
        st.cube_reflection();
      }
      // Both paths need these stages on coordinate set 0. Stage 1 is not touched here because
      // cube_reflection may just have given it generated coordinates.
      st.tci(0, 0), st.tci(2, 0), st.tci(4, 0);
      break;
    case 0x11:
    case 0x12:
      // The shader path needs pixel shaders of version 2 or higher; older devices fall back to
      // fixed stages even when the shader switch is on.
      if (!shaded || d.ps_major < 2) {
        st.tci(0, 0), st.color(0, D3DTOP_MODULATE, D, T), st.alpha(0, D3DTOP_SELECTARG1, T);
        if (specular_off) {
          st.off(1);
        } else {
          // Stages 1 and 2 only hand the current value on, since a disabled stage would end the
          // chain before the specular texture on stage 3.
          for (u32 s = 1; s <= 2; ++s) st.color(s, D3DTOP_SELECTARG1, Cur), st.alpha(s, D3DTOP_SELECTARG1, Cur);
          st.tci(3, 0), st.color(3, D3DTOP_MULTIPLYADD, T, F, Cur);
          st.alpha(3, D3DTOP_MODULATE, Cur, D);
          st.off(4);
        }
      } else {
        st.cube_reflection();
        st.tci(2, 0), st.tci(3, 0);
      }
      break;
    case 0x13:
      st.color(0, D3DTOP_MODULATE, D, T), st.alpha(0, D3DTOP_SELECTARG1, T, D);
      st.off(1);
      break;
    case 0x14:
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, T);
      // The argument order makes the second texture's alpha favour the current colour: alpha 1
      // shows the first texture, alpha 0 the second.
      st.tci(1, 0), st.color(1, D3DTOP_BLENDTEXTUREALPHA, Cur, T);
      st.alpha(1, D3DTOP_MODULATE, D, Cur);
      st.off(2);
      break;
    case 0x15:
      st.color(0, D3DTOP_MODULATE2X, T, D), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.off(1);
      break;
    case 0x16:
      // Stage 0 puts the specular alpha into the current alpha only so that the next stage can
      // blend by it. Specular alpha 1 keeps the lit texture and 0 gives the pure specular colour.
      // Modes 0x1B, 0x1C and 0x1D end with the same pair of steps.
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, S);
      st.color(1, D3DTOP_BLENDCURRENTALPHA, Cur, S), st.alpha(1, D3DTOP_SELECTARG1, D);
      st.off(2);
      break;
    case 0x17:
      st.color(0, D3DTOP_MODULATE, T, S), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.color(1, D3DTOP_ADD, Cur, S), st.alpha(1, D3DTOP_SELECTARG1, Cur);
      st.off(2);
      break;
    case 0x18:
      // Lighting waits until stage 2, so that the diffuse alpha mixes two unlit textures and the
      // diffuse colour then lights the mixture. Both textures read coordinate set 0.
      st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.tci(1, 0), st.color(1, D3DTOP_BLENDDIFFUSEALPHA, T, Cur);
      st.alpha(1, D3DTOP_SELECTARG1, T);
      st.color(2, D3DTOP_MODULATE, Cur, D), st.alpha(2, D3DTOP_SELECTARG1, Cur);
      st.off(3);
      break;
    case 0x19:
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_MODULATE, T, D);
      st.color(1, D3DTOP_MODULATE, Cur, T), st.alpha(1, D3DTOP_SELECTARG1, Cur), st.clamp(1);
      st.off(2);
      break;
    case 0x1A:
      st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.tci(1, 0), st.color(1, D3DTOP_BLENDDIFFUSEALPHA, T, Cur);
      st.alpha(1, D3DTOP_SELECTARG1, T);
      // The third texture reads coordinate set 1 because stage 1 shares set 0. undo_stage_mode
      // gives both stages their own sets back and restores wrapping on stage 2.
      st.tci(2, 1), st.color(2, D3DTOP_MODULATE, T, Cur), st.alpha(2, D3DTOP_SELECTARG1, Cur);
      st.clamp(2);
      st.color(3, D3DTOP_MODULATE, Cur, D), st.alpha(3, D3DTOP_SELECTARG1, Cur, Cur);
      st.off(4);
      break;
    case 0x1B:
      st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.color(1, D3DTOP_BLENDDIFFUSEALPHA, T, Cur), st.alpha(1, D3DTOP_SELECTARG1, T);
      st.color(2, D3DTOP_MODULATE, Cur, D), st.alpha(2, D3DTOP_SELECTARG1, S);
      st.color(3, D3DTOP_BLENDCURRENTALPHA, Cur, S), st.alpha(3, D3DTOP_SELECTARG1, Cur);
      st.off(4);
      break;
    case 0x1C:
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.color(1, D3DTOP_MODULATE, Cur, T), st.alpha(1, D3DTOP_SELECTARG1, S), st.clamp(1);
      st.color(2, D3DTOP_BLENDCURRENTALPHA, Cur, S), st.alpha(2, D3DTOP_SELECTARG1, D);
      st.off(3);
      break;
    case 0x1D:
      st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.color(1, D3DTOP_BLENDDIFFUSEALPHA, T, Cur), st.alpha(1, D3DTOP_SELECTARG1, T);
      st.color(2, D3DTOP_MODULATE, T, Cur), st.alpha(2, D3DTOP_SELECTARG1, Cur), st.clamp(2);
      st.color(3, D3DTOP_MODULATE, Cur, D), st.alpha(3, D3DTOP_SELECTARG1, S);
      st.color(4, D3DTOP_BLENDCURRENTALPHA, Cur, S), st.alpha(4, D3DTOP_SELECTARG1, Cur);
      st.off(5);
      break;
    case 0x1E:
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.color(1, D3DTOP_MODULATE, T, Cur), st.alpha(1, D3DTOP_MODULATE, T, Cur), st.clamp(1);
      st.off(2);
      break;
    case 0x1F:
      // Only the coordinate index changes; the stage operations stay as they were set before.
      st.tci(1, 0);
      break;
    case 0x20:
      st.tci(0, 0), st.tci(1, 0);
      break;
    case 0x21:
      st.tci(0, 0), st.color(0, D3DTOP_MODULATE, T, S), st.alpha(0, D3DTOP_MODULATE, T, D);
      st.off(1);
      break;
    case 0x26:
      // The first texture is tinted by the factor, and its alpha decides how much of it covers the
      // second one. This mode then applies the diffuse colour on a third stage, while 0x27 stops
      // after the blend and outputs the second texture's alpha.
      st.tci(0, 0), st.color(0, D3DTOP_MODULATE, T, F), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.tci(1, 0), st.color(1, D3DTOP_BLENDCURRENTALPHA, Cur, T);
      st.alpha(1, D3DTOP_SELECTARG1, Cur);
      st.color(2, D3DTOP_MODULATE, Cur, D), st.alpha(2, D3DTOP_SELECTARG1, Cur);
      st.off(3);
      break;
    case 0x27:
      st.tci(0, 0), st.color(0, D3DTOP_MODULATE, T, F), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.tci(1, 0), st.color(1, D3DTOP_BLENDCURRENTALPHA, Cur, T);
      st.alpha(1, D3DTOP_SELECTARG1, T);
      st.off(2);
      break;
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
    case 0x3A:
    case 0x3B:
      st.tci(0, 0), st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.clamp(0);
      st.off(1);
      break;
    case 0x2C:
      st.tci(0, 0), st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.tci(1, 1), st.color(1, D3DTOP_SELECTARG1, T), st.alpha(1, D3DTOP_SELECTARG1, T);
      st.off(2);
      break;
    case 0x2D:
      // Each stage simply selects its own texture from its own coordinate set, clamped;
      // undo_stage_mode restores the wrapping of the same three stages.
      for (u32 s = 0; s < 3; ++s) {
        st.tci(s, s), st.color(s, D3DTOP_SELECTARG1, T), st.alpha(s, D3DTOP_SELECTARG1, T);
        st.clamp(s);
      }
      st.off(3);
      break;
    case 0x36:
      st.tci(0, 0), st.wrap(0), st.color(0, D3DTOP_MODULATE, T, D);
      // The factor's alpha travels in the current alpha as the strength of the second texture.
      // Stage 1 adds the texture times that alpha: current 0.3, alpha 0.5 and texture 0.4 give
      // 0.5. The final alpha is the diffuse one. Mode 0x37 works the same way with a reflected
      // second texture.
      st.alpha(0, D3DTOP_SELECTARG1, F);
      st.clamp(1), st.color(1, D3DTOP_MODULATEALPHA_ADDCOLOR, Cur, T);
      st.alpha(1, D3DTOP_SELECTARG1, D);
      st.off(2);
      break;
    case 0x37:
      st.tci(0, 0), st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_SELECTARG1, F);
      st.color(1, D3DTOP_MODULATEALPHA_ADDCOLOR, Cur, T), st.alpha(1, D3DTOP_SELECTARG1, D);
      st.cube_reflection();
      st.off(2);
      break;
    case 0x39:
      st.tci(0, 0), st.clamp(0), st.color(0, D3DTOP_SELECTARG1, T);
      st.alpha(0, D3DTOP_SELECTARG1, T);
      // The first texture's alpha chooses between the second texture and the factor colour: 1
      // shows the texture, 0 the plain factor.
      st.tci(1, 0), st.clamp(1), st.color(1, D3DTOP_BLENDCURRENTALPHA, T, F);
      st.alpha(1, D3DTOP_SELECTARG1, F);
      st.off(2);
      break;
    case 0x3C:
      st.tci(0, 0), st.clamp(0), st.color(0, D3DTOP_SELECTARG1, T);
      st.alpha(0, D3DTOP_SELECTARG1, T);
      st.color(1, D3DTOP_SELECTARG1, Cur), st.alpha(1, D3DTOP_MODULATE, Cur, F);
      st.off(2);
      break;
    case 0x3E:
      st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
      break;
    case 0x3F:
      // Through the cache, so that a later factor equal to the kept one is
      // not lost.
      d.set_texture_factor(0xFF0000FFu);
      st.tci(0, 0), st.color(0, D3DTOP_MODULATE, T, F), st.alpha(0, D3DTOP_SELECTARG1, T);
      st.tci(1, 0), st.color(1, D3DTOP_SELECTARG1, Cur), st.alpha(1, D3DTOP_SELECTARG1, T);
      st.tci(2, 0), st.color(2, D3DTOP_BLENDCURRENTALPHA, Cur, T);
      st.alpha(2, D3DTOP_SELECTARG1, T);
      st.off(3);
      break;
    default:
      break;  // 0x22 to 0x25, 0x33 to 0x35, 0x3D and above: nothing
  }
}

// Stage 0 alone, colour and alpha each by its own nibble.
void sub_family(Stages& st, u32 mode, u32 choices) {
  // The nibble selects an entry of the operation table, and one at or beyond `choices` leaves its
  // channel unchanged. For mode 0x10021 the low nibble 1 takes the colour from the diffuse
  // argument, and the next nibble 2 takes the alpha from the texture.
  auto pick = [&](u32 k, bool color) {
    if (k >= choices) return;
    static const u32 kOps[5] = {D3DTOP_MODULATE, D3DTOP_SELECTARG2, D3DTOP_SELECTARG1, D3DTOP_MODULATE2X,
                                D3DTOP_MODULATE4X};
    // A selecting operation reads one argument only, so the other is not written.
    u32 a1 = k == 1 ? kKeep : T;
    u32 a2 = k == 2 ? kKeep : D;
    if (color)
      st.color(0, kOps[k], a1, a2);
    else
      st.alpha(0, kOps[k], a1, a2);
  };
  pick(mode & 0xF, true);
  pick((mode >> 4) & 0xF, false);
  st.off(1);
}

void texture_effect(Sys3D& d, Stages& st, u32 mode) {
  // The low 16 bits are the effect number and the next 8 the variant: mode 0x01020005 is variant 2
  // of effect 5.
  const TexEffect* e = tex_effect_res.get(i32(mode & 0xFFFF));
  const i32 v = i32((mode >> 16) & 0xFF);
  // An effect number or variant outside the table has no layers.
  if (!e || v >= TexEffect::kVariants) {
    st.off(0);
    return;
  }
  u32 t = gfx_shell_seam().last_ms();
  if (d.request.tex_control != 0) {
    if (const TexCtrl* ctrl = tex_ctrl_res.get(d.request.tex_control & 0xFFFF)) {
      // The phase is added before the wrap, so it moves the starting point inside the period. A
      // clock of 10500 with phase 200 and period 1000 gives 700.
      t += u32(ctrl->phase);
      // A control without a period only shifts the clock.
      if (ctrl->period > 0) t %= u32(ctrl->period);
    }
  }
  // With a tint stage requested the texture factor holds the tint colour and the animated alpha
  // must not replace it. Otherwise the factor and applied.color are updated together, because
  // setup_material_stages compares new colours with applied.color to decide whether to set the
  // factor.
  if (d.request.tint_stage == -1) {
    float alpha = float(e->base_alpha[v]) + TexEffectRes::alpha_change(*e, i32(t), v, 0);
    // A curve that swings past the ends holds there rather than wrapping.
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    ColorRGBA white(255, 255, 255, u8(alpha));
    d.applied.color = white;
    d.set_texture_factor(white.to_d3dcolor());
  }
  d.set_alpha_ref(4);

  i32 layers = e->layer_count[v];
  // The count comes from effect data and indexes the per-layer arrays, so it is held between 0 and
  // the array size.
  if (layers < 0) layers = 0;
  if (layers > TexEffect::kLayers) layers = TexEffect::kLayers;
  for (i32 l = 0; l < layers; ++l) {
    const u32 s = u32(l);
    // The kinds exclude each other in this order: bump mapping beats environment mapping, which
    // beats projection. A plain layer reads coordinate set 0 whatever its stage; a bump layer
    // keeps the index it had.
    if (e->bump[v][l]) {
      d.set_bump_mat00(s, e->bump_mat00[v][l]);
      d.set_bump_mat01(s, e->bump_mat01[v][l]);
      d.set_bump_mat10(s, e->bump_mat10[v][l]);
      d.set_bump_mat11(s, e->bump_mat11[v][l]);
      d.set_bump_lum_scale(s, e->bump_lscale[v][l]);
      d.set_bump_lum_offset(s, e->bump_loffset[v][l]);
    } else if (e->env_map[v][l]) {
      d.set_local_viewer(1);
      st.reflection(s, false);
      d.set_transform_flags(s, D3DTTFF_COUNT3);
      st.tci(s, kReflection | s);
    } else if (e->projected[v][l]) {
      // The projected flag makes the hardware divide the coordinates by the third one.
      d.set_transform_flags(s, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
      st.tci(s, kPosition | s);
    } else {
      st.tci(s, 0);
    }
    st.alpha(s, e->alpha_op[v][l], e->alpha_arg1[v][l], e->alpha_arg2[v][l], e->alpha_arg3[v][l]);
    st.color(s, e->color_op[v][l], e->color_arg1[v][l], e->color_arg2[v][l], e->color_arg3[v][l]);
    // The temporary register keeps a layer's result for a later layer. Only this case needs
    // writing, because setup_material_stages has already pointed all stages back at the current
    // register.
    if (e->result_arg[v][l] == D3DTA_TEMP) d.set_result_arg(s, D3DTA_TEMP);

    float su = TexEffectRes::u_shift(*e, i32(t), v, l);
    float sv = TexEffectRes::v_shift(*e, i32(t), v, l);
    float ou = e->u_offset[v][l], ov = e->v_offset[v][l];
    float ku = e->u_scale[v][l], kv = e->v_scale[v][l];
    // A layer with no shift, offset or scale skips the matrix entirely.
    if (su != 0 || sv != 0 || ou != 0 || ov != 0 || ku != 1.0f || kv != 1.0f) {
      D3DMATRIX m = identity();
      m._11 = ku;
      m._22 = kv;
      // Two-dimensional texture coordinates reach the matrix with a third component of 1, so the
      // shift belongs in the third row. Only its fraction is kept, which looks the same on a
      // repeating texture and stays precise; floor also brings negative shifts into range, -0.25
      // becoming 0.75.
      m._31 = (su + ou) - std::floor(su + ou);
      m._32 = (sv + ov) - std::floor(sv + ov);
      if (s < 4) st.transform(s, m);
      d.set_transform_flags(s, D3DTTFF_COUNT2);
    }
    d.set_address_u(s, e->u_address[v][l]);
    d.set_address_v(s, e->v_address[v][l]);
  }
  st.off(u32(layers));
}

// Projected textures from camera-space positions over n stages.
void family2(Stages& st, u32 mode) {
  // The low byte is the number of stages: mode 0x02000003 uses stages 0 to 2 and ends the chain at
  // stage 3. Colours multiply from stage to stage while alphas add up. The texture matrices
  // themselves are not set here.
  u32 n = mode & 0xFF;
  for (u32 s = 0; s < n && s < 8; ++s) {
    if (s == 0)
      st.color(0, D3DTOP_SELECTARG1, T), st.alpha(0, D3DTOP_SELECTARG1, T);
    else
      st.color(s, D3DTOP_MODULATE, T, Cur), st.alpha(s, D3DTOP_ADD, T, Cur);
    st.clamp(s);
    st.d.set_transform_flags(s, D3DTTFF_COUNT3);
    st.tci(s, kPosition);
  }
  // With all eight stages in use there is no further stage to disable.
  if (n < 8) st.off(n);
}

// Four taps of one texture, each shifted by a texel in one direction.
void family3(Stages& st, u32 mode) {
  // Bits 8 to 23 hold the texture size and the low byte the direction. Mode 0x03010001 means size
  // 256 and direction 1, so the four taps shift by 0, 1/256, 2/256 and 3/256 along u. A size of 0
  // gives no shift instead of a division by zero. No stage operations are set here.
  u32 size = (mode >> 8) & 0xFFFF;
  u32 dir = mode & 0xFF;
  float step = size ? 1.0f / float(size) : 0.0f;
  for (u32 k = 0; k < 4; ++k) {
    st.clamp(k);
    st.d.set_transform_flags(k, D3DTTFF_COUNT2);
    st.tci(k, 0);
    D3DMATRIX m = identity();
    float shift = float(k) * step;
    switch (dir) {
      case 1:
        m._31 = shift;
        break;
      case 2:
        m._31 = -shift;
        break;
      case 3:
        m._32 = shift;
        break;
      case 4:
        m._32 = -shift;
        break;
      default:
        break;
    }
    st.transform(k, m);
  }
}

}  // namespace

void Sys3D::apply_blend_mode() {
  const u32 mode = request.blend_mode;
  // The pass kind is compared too because the same mode number stands for different state in pass
  // 2.
  if (mode == applied.blend_mode && request.pass_kind == applied.pass_kind) return;
  // Only mode 0x30 changes the blend operation.
  if (applied.blend_mode == 0x30) set_blend_op(D3DBLENDOP_ADD);

  if (request.pass_kind == 2) {
    // In pass 2 the listed modes all become one additive blend that tests depth without writing
    // it. Other modes leave the device state alone.
    if (in(mode, {0x00, 0x01, 0x0A, 0x0B, 0x0C, 0x0E, 0x0F, 0x13, 0x14, 0x15, 0x2B})) {
      set_lighting(0);
      set_z_enable(1);
      set_z_write_enable(0);
      Stages{*this}.wrap(0);
      set_alpha_blend_enable(1);
      set_src_blend(D3DBLEND_ONE);
      set_dest_blend(D3DBLEND_ONE);
      set_separate_alpha_blend_enable(0);
      set_alpha_test_enable(0);
      set_local_viewer(0);
      set_specular_enable(0);
    }
  } else if (mode < 0x10000) {
    // Numbers between the end of the table and 0x10000 change nothing.
    if (mode < sizeof kBlendRows / sizeof kBlendRows[0]) apply_blend_row(*this, kBlendRows[mode]);
  } else if ((mode >> 16) == 1) {
    set_lighting(0);
    set_z_enable(1);
    set_z_write_enable(0);
    set_alpha_blend_enable(1);
    // Factors 14 and 15 have no blend factor; such modes are not made.
    if (u32 src = blend_factor(i32(mode & 0xF))) set_src_blend(src);
    if (u32 dst = blend_factor(i32((mode >> 4) & 0xF))) set_dest_blend(dst);
    set_alpha_test_enable(0);
    set_local_viewer(0);
    set_specular_enable(0);
  }
  // Recorded even when no branch applied, so an unhandled mode is not examined again on the next
  // call.
  applied.blend_mode = mode;
}

void Sys3D::setup_material_stages() {
  // Without a tint stage the requested colour is not used; it is set to the applied one so that
  // the two agree and the texture factor stays put.
  if (request.tint_stage == -1) {
    request.color = applied.color;
  } else if (request.color.value() != applied.color.value()) {
    set_texture_factor(request.color.to_d3dcolor());
    applied.color = request.color;
  }
  // Any one of these differences rebuilds all stages, since overlay, tint, shaders and specular
  // each change what a stage has to do. A new request field that affects the stages must be added
  // to this test.
  if (request.stage_mode == applied.stage_mode && request.overlay_stage == applied.overlay_stage &&
      request.tint_stage == applied.tint_stage && request.pass_kind == applied.pass_kind &&
      requested_vs_id == applied_vs_id && requested_ps_id == applied_ps_id && request.specular == applied.specular)
    return;

  Stages st{*this};
  clear_stage_transforms();
  // The old mode is read here because applied.stage_mode is overwritten further down, and its
  // changes must be undone before the new mode sets its own.
  const u32 old = applied.stage_mode;
  undo_stage_mode(st, old);
  // A texture effect may have sent a stage's result to the temporary register, where the next mode
  // would not look for it.
  for (u32 s = 0; s < 8; ++s) set_result_arg(s, D3DTA_CURRENT);
  // For these modes pass 2 moves the indexes of later stages to coordinate set 0, so stages 1 to 3
  // get their own sets back here.
  if (applied.pass_kind == 2 && in(old, {0x0C, 0x0D, 0x11, 0x12, 0x38})) st.tci(1, 1), st.tci(2, 2), st.tci(3, 3);

  const u32 mode = request.stage_mode;
  if (request.pass_kind == 2) {
    // The packed families and single-stage modes have no pass 2 version, so for them the
    // operations are left alone.
    if (mode < 0x10000) pass2_stage_mode(st, mode);
  } else {
    switch (mode >> 24) {
      case 0:
        // Bit 0x10000 is tested first and allows all five operations of sub_family; bit 0x20000
        // alone allows only the first three.
        if (mode & 0x10000)
          sub_family(st, mode, 5);
        else if (mode & 0x20000)
          sub_family(st, mode, 3);
        else if (mode < 0x10000)
          main_stage_mode(*this, st, mode);
        break;
      case 1:
        texture_effect(*this, st, mode);
        break;
      case 2:
        family2(st, mode);
        break;
      case 3:
        family3(st, mode);
        break;
      default:
        break;
    }
  }

  const i32 o = request.overlay_stage;
  // The overlay goes on top of whatever the mode has just set up, so it must run after the mode
  // and cut the chain off behind itself. With mode 0 there is nothing beneath, and stage 0 simply
  // draws the texture times the diffuse colour.
  if (o != -1) {
    if (mode == 0) {
      st.color(0, D3DTOP_MODULATE, T, D), st.alpha(0, D3DTOP_MODULATE, T, D);
      st.clamp(0);
      set_mip_filter(0, D3DTEXF_NONE);
    } else {
      const u32 s = u32(o);
      // The overlay covers the picture according to its own alpha: 1 hides what is below and 0
      // leaves it visible.
      st.color(s, D3DTOP_BLENDTEXTUREALPHA, T, Cur), st.alpha(s, D3DTOP_SELECTARG1, T);
      st.clamp(s);
      set_mip_filter(s, D3DTEXF_NONE);
      if (shaded_range(mode)) {
        // D3DTOP_ADDSMOOTH adds the two and subtracts their product, so the sum cannot pass 1: 0.5
        // and 0.5 give 0.75.
        st.color(s + 1, D3DTOP_ADDSMOOTH, Cur, D);
        st.off(s + 2);
      } else {
        st.off(s + 1);
      }
    }
  }
  // These fields feed the early return above. The shader ids and the pass kind are compared there
  // too but are not recorded in this function.
  applied.stage_mode = mode;
  applied.overlay_stage = o;
  applied.specular = request.specular;

  const i32 n = request.tint_stage;
  if (n != -1) {
    if (mode == 0) {
      st.color(0, D3DTOP_MODULATE, F, D), st.alpha(0, D3DTOP_MODULATE, F, D);
    } else if (!in(mode, {0x0C, 0x0D, 0x11, 0x12, 0x26, 0x27, 0x38, 0x39}) && !(mode >= 0x2E && mode <= 0x32)) {
      st.color(u32(n), D3DTOP_MODULATE, F, Cur), st.alpha(u32(n), D3DTOP_MODULATE, F, Cur);
      // The tint has to be the last stage, so anything behind it is switched off, including stages
      // the mode itself had set.
      st.off(u32(n) + 1);
    }
  }
  applied.tint_stage = n;
  applied.tex_control = request.tex_control;
}

void Sys3D::apply_filter_preset() {
  const u32 preset = request.filter_preset;
  if (preset == applied.filter_preset) return;
  // Presets 7 and up have no row: only the no-preset value 8 is meant to
  // be there, and it sets nothing.
  if (preset < 7) {
    // The count is held between 2 and 8: a device reporting 1 still gets two stages set, and one
    // reporting 16 gets eight.
    u32 stages = caps.MaxSimultaneousTextures > 2 ? caps.MaxSimultaneousTextures : 2;
    if (stages > 8) stages = 8;
    for (u32 s = 0; s < stages; ++s) apply_filter_states(s, filter_presets[s][preset]);
  }
  // The value is stored even when no row exists for it, so going back to a real preset later is
  // seen as a change.
  applied.filter_preset = preset;
}
