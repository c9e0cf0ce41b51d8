// The device: state of the original interface kept as given, turned into GL
// state and programs when a draw needs it.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gfx/gl.h"
#include "platform/gfx/gl_cache.h"
#include "platform/gfx/gl_device.h"
#include "platform/input/input_system.h"
#include "platform/window.h"

namespace plat::gfx {

void fill_device_caps(D3DCAPS9& caps, UINT adapter);  // direct3d.cpp
bool fvf_elements(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out);

namespace {

// ---- small matrix helpers (row vectors, as the interface) ----------------------

D3DMATRIX identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

D3DMATRIX mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

D3DMATRIX transpose(const D3DMATRIX& a) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

D3DMATRIX inverse(const D3DMATRIX& mat) {
  const float* m = &mat.m[0][0];
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  D3DMATRIX r;
  if (det == 0.0f) return identity();
  float id = 1.0f / det;
  for (int i = 0; i < 16; ++i) (&r.m[0][0])[i] = inv[i] * id;
  return r;
}

void transform_point(const D3DMATRIX& m, const D3DVECTOR& v, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
}

void transform_dir(const D3DMATRIX& m, const D3DVECTOR& v, float out[4]) {
  for (int j = 0; j < 3; ++j) out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j];
  float l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (l > 0)
    for (int j = 0; j < 3; ++j) out[j] /= l;
  out[3] = 0;
}

void argb_to_float4(u32 c, float out[4]) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = (c >> 24) / 255.0f;
}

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

// Size, GL type and normalisation of a declaration type.
bool decl_type(u8 type, int& size, u32& gltype, bool& norm) {
  norm = false;
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
      size = 1, gltype = GL_FLOAT;
      return true;
    case D3DDECLTYPE_FLOAT2:
      size = 2, gltype = GL_FLOAT;
      return true;
    case D3DDECLTYPE_FLOAT3:
      size = 3, gltype = GL_FLOAT;
      return true;
    case D3DDECLTYPE_FLOAT4:
      size = 4, gltype = GL_FLOAT;
      return true;
    case D3DDECLTYPE_D3DCOLOR:
      size = GL_BGRA, gltype = GL_UNSIGNED_BYTE, norm = true;
      return true;
    case D3DDECLTYPE_UBYTE4:
      size = 4, gltype = GL_UNSIGNED_BYTE;
      return true;
    case D3DDECLTYPE_UBYTE4N:
      size = 4, gltype = GL_UNSIGNED_BYTE, norm = true;
      return true;
    case D3DDECLTYPE_SHORT2:
      size = 2, gltype = GL_SHORT;
      return true;
    case D3DDECLTYPE_SHORT4:
      size = 4, gltype = GL_SHORT;
      return true;
    case D3DDECLTYPE_SHORT2N:
      size = 2, gltype = GL_SHORT, norm = true;
      return true;
    case D3DDECLTYPE_SHORT4N:
      size = 4, gltype = GL_SHORT, norm = true;
      return true;
    case D3DDECLTYPE_USHORT2N:
      size = 2, gltype = GL_UNSIGNED_SHORT, norm = true;
      return true;
    case D3DDECLTYPE_USHORT4N:
      size = 4, gltype = GL_UNSIGNED_SHORT, norm = true;
      return true;
    case D3DDECLTYPE_UDEC3:
      size = 3, gltype = GL_UNSIGNED_INT_2_10_10_10_REV;
      return true;
    case D3DDECLTYPE_DEC3N:
      size = 3, gltype = GL_INT_2_10_10_10_REV, norm = true;
      return true;
    case D3DDECLTYPE_FLOAT16_2:
      size = 2, gltype = GL_HALF_FLOAT;
      return true;
    case D3DDECLTYPE_FLOAT16_4:
      size = 4, gltype = GL_HALF_FLOAT;
      return true;
    default:
      return false;
  }
}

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

// Uniform groups; a program remembers which version of each it holds.
enum Group {
  kGTransform,
  kGTexMat,
  kGMaterial,
  kGLights,
  kGViewport,
  kGFog,
  kGAlpha,
  kGPixel,
  kGPoint,
  kGVsConst,
  kGPsConst,
  kGroupCount
};

// Dirty bits of the device state.
enum Dirty : u32 {
  kDFbo = 1,
  kDViewport = 2,
  kDRaster = 4,
  kDProgram = 8,
  kDTextures = 16,
  kDInput = 32,
  kDClip = 64,
  kDAll = 0xFFFFFFFF,
};

struct Program {
  u32 gl = 0;
  u64 vs_id = 0, ps_id = 0;
  ShaderObject* vs = nullptr;
  ShaderObject* ps = nullptr;
  u32 uploaded[kGroupCount];
  int u_wv = -1, u_wv1 = -1, u_proj = -1, u_world = -1, u_world1 = -1, u_normal = -1, u_normal1 = -1, u_texmat = -1;
  int u_mat[4] = {-1, -1, -1, -1};
  int u_mat_power = -1, u_ambient = -1;
  int u_light[7] = {-1, -1, -1, -1, -1, -1, -1};
  int u_viewport = -1, pos_adjust = -1, fog_vertex = -1, fog_range = -1, u_point = -1, u_point_scale = -1;
  int fog_mode = -1, fog_color = -1, fog_params = -1, alpha_func = -1, alpha_ref = -1;
  int tfactor = -1, stage_const = -1, bumpmat = -1, bumplum = -1;
  int vs_f = -1, vs_i = -1, vs_b = -1, ps_f = -1, ps_i = -1, ps_b = -1;
};

const char* kAttrNames[kAttrCount] = {"a_position",  "a_blendweight", "a_normal",    "a_color0",
                                      "a_color1",    "a_psize",       "a_blendidx",  "a_other",
                                      "a_texcoord0", "a_texcoord1",   "a_texcoord2", "a_texcoord3",
                                      "a_texcoord4", "a_texcoord5",   "a_texcoord6", "a_texcoord7"};

constexpr u32 kMaxLights = 16;
constexpr u32 kVsFloats = 256, kPsFloats = 224, kInts = 16, kBools = 16;

}  // namespace

class Device final : public Com<IDirect3DDevice9> {
 public:
  Device(IDirect3D9* d3d, UINT adapter, HWND focus, DWORD behavior)
      : d3d_(d3d), adapter_(adapter), focus_(focus), behavior_(behavior) {
    d3d_->AddRef();
  }
  ~Device() override;
  HRESULT init(D3DPRESENT_PARAMETERS* params);

  // IUnknown

  HRESULT TestCooperativeLevel() override { return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK; }
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D9** d3d) override {
    if (!d3d) return D3DERR_INVALIDCALL;
    *d3d = d3d_;
    d3d_->AddRef();
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
    if (!caps) return D3DERR_INVALIDCALL;
    fill_device_caps(*caps, adapter_);
    return D3D_OK;
  }
  HRESULT GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) override {
    if (!p) return D3DERR_INVALIDCALL;
    p->AdapterOrdinal = adapter_;
    p->DeviceType = D3DDEVTYPE_HAL;
    p->hFocusWindow = focus_;
    p->BehaviorFlags = behavior_;
    return D3D_OK;
  }
  HRESULT SetCursorProperties(UINT hot_x, UINT hot_y, IDirect3DSurface9* image) override;
  void SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL ShowCursor(BOOL show) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* src, const RECT* dst, HWND window, const void* dirty) override;
  HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
  void SetGammaRamp(UINT swap_chain, DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(UINT, D3DGAMMARAMP* ramp) override {
    if (ramp) *ramp = gamma_;
  }

  HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** out, void* shared) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** out, void* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                             void* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                            void* shared) override;
  HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality, BOOL lockable,
                             IDirect3DSurface9** out, void* shared) override;
  HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                    BOOL discard, IDirect3DSurface9** out, void* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                      void* shared) override;
  HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* src_rect, IDirect3DSurface9* dst,
                        const POINT* dst_point) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* rt, IDirect3DSurface9* dst) override;
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* src_rect, IDirect3DSurface9* dst, const RECT* dst_rect,
                      D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

  HRESULT BeginScene() override {
    if (in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = true;
    return D3D_OK;
  }
  HRESULT EndScene() override {
    if (!in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return D3D_OK;
  }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* vp) override;
  HRESULT GetViewport(D3DVIEWPORT9* vp) override {
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = viewport_;
    return D3D_OK;
  }
  HRESULT SetMaterial(const D3DMATERIAL9* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    material_ = *m;
    ++version_[kGMaterial];
    return D3D_OK;
  }
  HRESULT GetMaterial(D3DMATERIAL9* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    *m = material_;
    return D3D_OK;
  }
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    if (!value || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    *value = rs_[state];
    return D3D_OK;
  }
  HRESULT SetScissorRect(const RECT* r) override {
    if (!r) return D3DERR_INVALIDCALL;
    scissor_ = *r;
    dirty_ |= kDRaster;
    return D3D_OK;
  }
  HRESULT GetScissorRect(RECT* r) override {
    if (!r) return D3DERR_INVALIDCALL;
    *r = scissor_;
    return D3D_OK;
  }
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    if (!value || stage >= 8 || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    *value = tss_[stage][type];
    return D3D_OK;
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
    if (!value || sampler >= 16 || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    *value = ss_[sampler][type];
    return D3D_OK;
  }
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    if (sampler >= 16 || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    if (ss_[sampler][type] != value) {
      ss_[sampler][type] = value;
      dirty_ |= kDTextures;
    }
    return D3D_OK;
  }

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices, UINT start_index,
                               UINT prims) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertices, UINT prims, const void* indices,
                                 D3DFORMAT index_format, const void* data, UINT stride) override;

  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = decl_ ? decl_->fvf : 0;
    return D3D_OK;
  }
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = vs_;
    if (vs_) vs_->AddRef();
    return D3D_OK;
  }
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
    return set_consts(vs_f_[0], kVsFloats, 4, start, data, count, kGVsConst);
  }
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override {
    return get_consts(vs_f_[0], kVsFloats, 4, start, data, count);
  }
  HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override {
    return set_consts(vs_i_[0], kInts, 4, start, data, count, kGVsConst);
  }
  HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override {
    return get_consts(vs_i_[0], kInts, 4, start, data, count);
  }
  HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override {
    return set_consts(vs_b_, kBools, 1, start, data, count, kGVsConst);
  }
  HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override {
    return get_consts(vs_b_, kBools, 1, start, data, count);
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = indices_;
    if (indices_) indices_->AddRef();
    return D3D_OK;
  }
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = ps_;
    if (ps_) ps_->AddRef();
    return D3D_OK;
  }
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override {
    return set_consts(ps_f_[0], kPsFloats, 4, start, data, count, kGPsConst);
  }
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override {
    return get_consts(ps_f_[0], kPsFloats, 4, start, data, count);
  }
  HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override {
    return set_consts(ps_i_[0], kInts, 4, start, data, count, kGPsConst);
  }
  HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override {
    return get_consts(ps_i_[0], kInts, 4, start, data, count);
  }
  HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override {
    return set_consts(ps_b_, kBools, 1, start, data, count, kGPsConst);
  }
  HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override {
    return get_consts(ps_b_, kBools, 1, start, data, count);
  }

  // Internals used by the resources.
  void make_current() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_->sdl, context_);
  }
  void register_child(DeviceChild* c) { children_.insert(c); }
  void unregister_child(DeviceChild* c) { children_.erase(c); }
  void count_default(int delta) { default_pool_live_ += delta; }
  GlCache& cache() { return cache_; }
  bool read_pixels(TexStore& s, u32 face, u32 level, u8* dst);
  void forget_shader(ShaderObject* s);
  u64 next_id() { return ++id_counter_; }
  void simulate_loss() { lost_ = true; }
  GfxStats stats() {
    GfxStats s = stats_;
    s.gl_state_calls = cache_.calls;
    return s;
  }
  void count_upload() { ++stats_.buffer_uploads; }

 private:
  template <class T>
  HRESULT set_consts(T* base, u32 regs, u32 width, UINT start, const T* data, UINT count, Group g) {
    if (!data || start >= regs || count > regs - start) return D3DERR_INVALIDCALL;
    std::memcpy(base + start * width, data, count * width * sizeof(T));
    ++version_[g];
    return D3D_OK;
  }
  template <class T>
  HRESULT get_consts(const T* base, u32 regs, u32 width, UINT start, T* data, UINT count) {
    if (!data || start >= regs || count > regs - start) return D3DERR_INVALIDCALL;
    std::memcpy(data, base + start * width, count * width * sizeof(T));
    return D3D_OK;
  }

  HRESULT setup_presentation(D3DPRESENT_PARAMETERS& p);
  void reset_states();
  void release_bindings();
  template <class T>
  void bind(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
  }
  Surface* as_surface(IDirect3DSurface9* s) { return static_cast<Surface*>(s); }
  TextureBase* texture_of(IDirect3DBaseTexture9* t) {
    if (!t) return nullptr;
    if (t->GetType() == D3DRTYPE_CUBETEXTURE) return static_cast<CubeTexture*>(t);
    return static_cast<Texture*>(t);
  }

  // Drawing.
  bool prepare_draw();
  void apply_fbo();
  void attach(u32 fbo, u32 attachment, Surface* s);
  void apply_viewport();
  void apply_raster();
  void apply_clip();
  void select_program();
  Program* build_program(const std::string& key, const FfVertexKey* vk, const FfPixelKey* pk);
  u32 compile(u32 type, const std::string& src);
  void upload_uniforms(Program& p);
  void bind_textures();
  void apply_sampler(u32 unit, TexStore& s);
  void setup_input(u32 base_offset_stream0, const u8* up_data, u32 up_stride);
  void fill_vertex_key(FfVertexKey& k);
  void fill_pixel_key(FfPixelKey& k);
  void after_draw(u32 prims) {
    ++stats_.draw_calls;
    (void)prims;
  }
  bool decl_pretransformed() const {
    if (!decl_) return false;
    for (const D3DVERTEXELEMENT9& e : decl_->elements)
      if (e.Usage == D3DDECLUSAGE_POSITIONT) return true;
    return false;
  }

  IDirect3D9* d3d_;
  UINT adapter_;
  HWND focus_;
  DWORD behavior_;
  Window* window_ = nullptr;
  Window* own_window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  D3DPRESENT_PARAMETERS pp_{};
  bool lost_ = false;
  bool in_scene_ = false;
  int default_pool_live_ = 0;
  std::unordered_set<DeviceChild*> children_;
  u64 id_counter_ = 0;
  GfxStats stats_;
  GlCache cache_;

  // State of the interface.
  DWORD rs_[kRenderStateCount];
  DWORD tss_[8][kStageStateCount];
  DWORD ss_[16][kSamplerStateCount];
  D3DMATRIX view_, proj_, world_[4], texmat_[8];
  D3DMATERIAL9 material_{};
  D3DLIGHT9 lights_[kMaxLights];
  bool light_set_[kMaxLights] = {};
  bool light_on_[kMaxLights] = {};
  float clip_[6][4] = {};
  D3DVIEWPORT9 viewport_{};
  RECT scissor_{};
  IDirect3DBaseTexture9* textures_[16] = {};
  struct Stream {
    VertexBuffer* buffer = nullptr;
    u32 offset = 0, stride = 0;
  } streams_[16];
  IndexBuffer* indices_ = nullptr;
  VertexDecl* decl_ = nullptr;
  VertexShader* vs_ = nullptr;
  PixelShader* ps_ = nullptr;
  float vs_f_[kVsFloats][4] = {};
  int vs_i_[kInts][4] = {};
  BOOL vs_b_[kBools] = {};
  float ps_f_[kPsFloats][4] = {};
  int ps_i_[kInts][4] = {};
  BOOL ps_b_[kBools] = {};
  Surface* rt_[4] = {};
  Surface* ds_ = nullptr;
  Surface* back_buffer_ = nullptr;
  Surface* auto_depth_ = nullptr;
  std::unordered_map<DWORD, VertexDecl*> fvf_decls_;
  D3DGAMMARAMP gamma_{};
  SDL_Cursor* cursor_ = nullptr;

  // GL side.
  u32 dirty_ = kDAll;
  u32 version_[kGroupCount] = {};
  u32 fbo_ = 0, read_fbo_ = 0, blit_fbo_ = 0;
  u32 fbo_color_ = 0, fbo_color_level_ = 0, fbo_color_target_ = 0;
  u32 fbo_depth_ = 0;
  bool fbo_depth_stencil_ = false;
  u32 up_vbo_ = 0, up_ibo_ = 0;
  std::unordered_map<std::string, Program*> programs_;
  std::unordered_map<std::string, u32> ff_vs_, ff_ps_;
  Program* program_ = nullptr;
  bool fixed_vertex_ = true;  // the bound program does fixed-function vertex work
};

// ---- glue for resources ----------------------------------------------------------

void device_register(Device* d, DeviceChild* c) { d->register_child(c); }
void device_unregister(Device* d, DeviceChild* c) { d->unregister_child(c); }
void device_count_default(Device* d, int delta) { d->count_default(delta); }
IDirect3DDevice9* device_interface(Device* d) { return d; }
void device_make_current(Device* d) {
  if (d) d->make_current();
}
void device_bind_texture_for_update(Device* d, u32 target, u32 name) {
  d->cache().active_texture(15);
  d->cache().bind_texture(target, name);
}
void device_forget_texture(Device* d, u32 name) { d->cache().forget_texture(name); }
void device_forget_buffer(Device* d, u32 name) { d->cache().forget_buffer(name); }
void device_forget_shader(Device* d, ShaderObject* s) { d->forget_shader(s); }
void device_bind_array_buffer(Device* d, u32 name) { d->cache().bind_array_buffer(name); }
void device_bind_element_buffer(Device* d, u32 name) { d->cache().bind_element_buffer(name); }
bool device_read_pixels(Device* d, TexStore& s, u32 face, u32 level, u8* dst) {
  return d->read_pixels(s, face, level, dst);
}
void device_count_upload(Device* d) { d->count_upload(); }
u64 device_next_id(Device* d) { return d ? d->next_id() : 0; }

// ---- creation and teardown --------------------------------------------------------

namespace {
u32 contexts_made = 0;
std::string device_error;
}  // namespace

IDirect3DDevice9* create_device(IDirect3D9* d3d, UINT adapter, HWND window, DWORD behavior,
                                D3DPRESENT_PARAMETERS* params, HRESULT* result) {
  device_error.clear();
  Device* d = new Device(d3d, adapter, window, behavior);
  HRESULT hr = d->init(params);
  if (FAILED(hr)) {
    if (device_error.empty()) device_error = "device parameters refused";
    d->Release();
    *result = hr;
    return nullptr;
  }
  *result = D3D_OK;
  return d;
}

HRESULT Device::init(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  window_ = params->hDeviceWindow ? params->hDeviceWindow : focus_;
  int w = int(params->BackBufferWidth ? params->BackBufferWidth : 640);
  int h = int(params->BackBufferHeight ? params->BackBufferHeight : 480);
  if (!window_ || !window_->sdl) {
    own_window_ = create_window("", w, h, false);
    if (!own_window_) {
      device_error = std::string("no window for the device: ") + SDL_GetError();
      return D3DERR_NOTAVAILABLE;
    }
    window_ = own_window_;
  }
  if (window_->gl_context) {
    device_error = "the window has a device already";
    return D3DERR_INVALIDCALL;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  context_ = SDL_GL_CreateContext(window_->sdl);
  if (!context_) {
    device_error = "the driver refused a GL context after " + std::to_string(contexts_made) +
                   " in this process: " + SDL_GetError();
    return D3DERR_NOTAVAILABLE;
  }
  ++contexts_made;
  window_->gl_context = context_;
  make_current();
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major * 10 + minor < 32) {
    device_error = "GL " + std::to_string(major) + "." + std::to_string(minor) + " is below 3.2";
    return D3DERR_NOTAVAILABLE;
  }
  cache_.invalidate();
  glGenFramebuffers(1, &fbo_);
  glGenFramebuffers(1, &read_fbo_);
  glGenFramebuffers(1, &blit_fbo_);
  glGenBuffers(1, &up_vbo_);
  glGenBuffers(1, &up_ibo_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Default vertex inputs for attributes a declaration leaves out.
  for (u32 i = 0; i < kAttrCount; ++i) glVertexAttrib4f(i, 0, 0, 0, 1);
  glVertexAttrib4f(kAttrColor0, 1, 1, 1, 1);
  glVertexAttrib4f(kAttrColor1, 0, 0, 0, 0);
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = WORD(i * 65535 / 255);
  HRESULT hr = setup_presentation(*params);
  if (FAILED(hr)) return hr;
  reset_states();
  return D3D_OK;
}

Device::~Device() {
  make_current();
  release_bindings();
  safe_release(back_buffer_);
  safe_release(auto_depth_);
  for (auto& [fvf, d] : fvf_decls_) d->Release();
  fvf_decls_.clear();
  for (auto& [k, p] : programs_) {
    glDeleteProgram(p->gl);
    delete p;
  }
  programs_.clear();
  for (auto& [k, s] : ff_vs_) glDeleteShader(s);
  for (auto& [k, s] : ff_ps_) glDeleteShader(s);
  glDeleteFramebuffers(1, &fbo_);
  glDeleteFramebuffers(1, &read_fbo_);
  glDeleteFramebuffers(1, &blit_fbo_);
  glDeleteBuffers(1, &up_vbo_);
  glDeleteBuffers(1, &up_ibo_);
  // Objects the game still holds outlive their GL objects.
  std::vector<DeviceChild*> left(children_.begin(), children_.end());
  for (DeviceChild* c : left) c->device_gone();
  children_.clear();
  if (cursor_) SDL_FreeCursor(cursor_);
  if (context_) {
    SDL_GL_MakeCurrent(window_->sdl, nullptr);
    SDL_GL_DeleteContext(context_);
    window_->gl_context = nullptr;
  }
  if (own_window_) destroy_window(own_window_);
  d3d_->Release();
}

// Makes the back buffer and automatic depth surface for the parameters and
// fits the window to them.
HRESULT Device::setup_presentation(D3DPRESENT_PARAMETERS& p) {
  if (p.Windowed && (p.BackBufferWidth == 0 || p.BackBufferHeight == 0)) {
    int w = 0, h = 0;
    window_client_size(window_, &w, &h);
    if (p.BackBufferWidth == 0) p.BackBufferWidth = UINT(w > 0 ? w : 640);
    if (p.BackBufferHeight == 0) p.BackBufferHeight = UINT(h > 0 ? h : 480);
  }
  if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
  const FormatInfo* bb = format_info(p.BackBufferFormat);
  if (!bb || !bb->render_target || bb->depth) return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil) {
    const FormatInfo* ds = format_info(p.AutoDepthStencilFormat);
    if (!ds || !ds->depth) return D3DERR_INVALIDCALL;
  }
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (p.BackBufferCount > 3) {
    p.BackBufferCount = 3;
    return D3DERR_INVALIDCALL;
  }
  pp_ = p;
  if (!p.Windowed)
    set_window_fullscreen(window_, true, int(p.BackBufferWidth), int(p.BackBufferHeight),
                          int(p.FullScreen_RefreshRateInHz));
  else if (SDL_GetWindowFlags(window_->sdl) & SDL_WINDOW_FULLSCREEN)
    set_window_fullscreen(window_, false, int(p.BackBufferWidth), int(p.BackBufferHeight), 0);
  SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

  make_current();
  if (!back_buffer_) {
    back_buffer_ = new Surface(this);
    back_buffer_->implicit = true;
  } else {
    back_buffer_->release_own_gl();
  }
  HRESULT hr = back_buffer_->init_own(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, D3DUSAGE_RENDERTARGET,
                                      D3DPOOL_DEFAULT, true);
  if (FAILED(hr)) return hr;
  if (p.EnableAutoDepthStencil) {
    if (!auto_depth_) {
      auto_depth_ = new Surface(this);
      auto_depth_->implicit = true;
    } else {
      auto_depth_->release_own_gl();
    }
    hr = auto_depth_->init_own(p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                               D3DPOOL_DEFAULT, true);
    if (FAILED(hr)) return hr;
  } else {
    safe_release(auto_depth_);
  }
  return D3D_OK;
}

void Device::release_bindings() {
  for (auto& t : textures_) safe_release(t);
  for (auto& s : streams_) {
    safe_release(s.buffer);
    s.offset = s.stride = 0;
  }
  safe_release(indices_);
  safe_release(decl_);
  safe_release(vs_);
  safe_release(ps_);
  for (auto& r : rt_) safe_release(r);
  safe_release(ds_);
}

// The state a new or reset device starts with.
void Device::reset_states() {
  release_bindings();
  std::memset(rs_, 0, sizeof rs_);
  auto f = float_bits;
  rs_[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs_[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs_[D3DRS_ZWRITEENABLE] = TRUE;
  rs_[D3DRS_LASTPIXEL] = TRUE;
  rs_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs_[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_FOGSTART] = f(0.0f);
  rs_[D3DRS_FOGEND] = f(1.0f);
  rs_[D3DRS_FOGDENSITY] = f(1.0f);
  rs_[D3DRS_STENCILFAIL] = rs_[D3DRS_STENCILZFAIL] = rs_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_STENCILMASK] = rs_[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs_[D3DRS_CLIPPING] = TRUE;
  rs_[D3DRS_LIGHTING] = TRUE;
  rs_[D3DRS_COLORVERTEX] = TRUE;
  rs_[D3DRS_LOCALVIEWER] = TRUE;
  rs_[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs_[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs_[D3DRS_POINTSIZE] = f(1.0f);
  rs_[D3DRS_POINTSIZE_MIN] = f(1.0f);
  rs_[D3DRS_POINTSCALE_A] = f(1.0f);
  rs_[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs_[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs_[D3DRS_POINTSIZE_MAX] = f(64.0f);
  rs_[D3DRS_COLORWRITEENABLE] = rs_[D3DRS_COLORWRITEENABLE1] = rs_[D3DRS_COLORWRITEENABLE2] =
      rs_[D3DRS_COLORWRITEENABLE3] = 0xF;
  rs_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs_[D3DRS_CCW_STENCILFAIL] = rs_[D3DRS_CCW_STENCILZFAIL] = rs_[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  rs_[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs_[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  for (u32 s = 0; s < 8; ++s) {
    std::memset(tss_[s], 0, sizeof tss_[s]);
    tss_[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    tss_[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    tss_[s][D3DTSS_COLORARG1] = tss_[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    tss_[s][D3DTSS_COLORARG2] = tss_[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    tss_[s][D3DTSS_COLORARG0] = tss_[s][D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    tss_[s][D3DTSS_RESULTARG] = D3DTA_CURRENT;
    tss_[s][D3DTSS_TEXCOORDINDEX] = s;
  }
  for (u32 s = 0; s < 16; ++s) {
    std::memset(ss_[s], 0, sizeof ss_[s]);
    ss_[s][D3DSAMP_ADDRESSU] = ss_[s][D3DSAMP_ADDRESSV] = ss_[s][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss_[s][D3DSAMP_MAGFILTER] = ss_[s][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss_[s][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    ss_[s][D3DSAMP_MAXANISOTROPY] = 1;
  }
  view_ = proj_ = identity();
  for (auto& m : world_) m = identity();
  for (auto& m : texmat_) m = identity();
  material_ = D3DMATERIAL9{};
  for (u32 i = 0; i < kMaxLights; ++i) {
    light_set_[i] = light_on_[i] = false;
  }
  std::memset(clip_, 0, sizeof clip_);
  std::memset(vs_f_, 0, sizeof vs_f_);
  std::memset(vs_i_, 0, sizeof vs_i_);
  std::memset(vs_b_, 0, sizeof vs_b_);
  std::memset(ps_f_, 0, sizeof ps_f_);
  std::memset(ps_i_, 0, sizeof ps_i_);
  std::memset(ps_b_, 0, sizeof ps_b_);
  bind(rt_[0], back_buffer_);
  bind(ds_, auto_depth_);
  viewport_ = {0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.0f, 1.0f};
  scissor_ = {0, 0, i32(pp_.BackBufferWidth), i32(pp_.BackBufferHeight)};
  dirty_ = kDAll;
  for (auto& v : version_) ++v;
  in_scene_ = false;
}

// ---- simple calls --------------------------------------------------------------

UINT Device::GetAvailableTextureMem() {
  make_current();
  GLint kb = 0;
  // Vendor queries where the driver offers them; otherwise a share of memory.
  glGetError();
  glGetIntegerv(0x9049 /* GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX */, &kb);
  if (glGetError() != GL_NO_ERROR || kb <= 0) {
    GLint ati[4] = {0, 0, 0, 0};
    glGetIntegerv(0x87FC /* TEXTURE_FREE_MEMORY_ATI */, ati);
    kb = glGetError() == GL_NO_ERROR ? ati[0] : 0;
  }
  u64 bytes = kb > 0 ? u64(kb) * 1024 : u64(SDL_GetSystemRAM()) * 1024 * 1024 / 4;
  return UINT(std::min<u64>(bytes, 0xFFF00000u));
}

HRESULT Device::GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) {
  if (!mode || swap_chain != 0) return D3DERR_INVALIDCALL;
  if (!pp_.Windowed) {
    mode->Width = pp_.BackBufferWidth;
    mode->Height = pp_.BackBufferHeight;
    mode->RefreshRate = pp_.FullScreen_RefreshRateInHz;
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
  }
  return d3d_->GetAdapterDisplayMode(adapter_, mode);
}

HRESULT Device::SetCursorProperties(UINT hot_x, UINT hot_y, IDirect3DSurface9* image) {
  if (!image) return D3DERR_INVALIDCALL;
  Surface* s = as_surface(image);
  if (s->format() != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  u32 w = s->width(), h = s->height();
  if (hot_x >= w || hot_y >= h) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT lr;
  if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
  // A8R8G8B8 rows are B, G, R, A bytes: SDL's ARGB8888 on little-endian memory.
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_ARGB8888);
  if (surf) {
    for (u32 y = 0; y < h; ++y)
      std::memcpy(static_cast<u8*>(surf->pixels) + y * u32(surf->pitch), static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch),
                  w * 4);
  }
  s->UnlockRect();
  if (!surf) return D3DERR_INVALIDCALL;
  SDL_Cursor* c = SDL_CreateColorCursor(surf, int(hot_x), int(hot_y));
  SDL_FreeSurface(surf);
  if (!c) return D3D_OK;  // no cursor support on this video driver
  SDL_SetCursor(c);
  if (cursor_) SDL_FreeCursor(cursor_);
  cursor_ = c;
  return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD) {
  if (pp_.Windowed || !window_ || !window_->sdl) return;
  int px = 0, py = 0;
  if (SDL_GetMouseFocus() == window_->sdl) {
    SDL_GetMouseState(&px, &py);
    if (px == x && py == y) return;  // already there: no move to report
  }
  input_note_warp(window_, x, y);
  SDL_WarpMouseInWindow(window_->sdl, x, y);
}

BOOL Device::ShowCursor(BOOL show) {
  int was = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return was == SDL_ENABLE ? TRUE : FALSE;
}

void Device::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp) {
  if (!ramp) return;
  gamma_ = *ramp;
  // The ramp affects the display only in full screen, as on the original.
  if (!pp_.Windowed && window_ && window_->sdl)
    SDL_SetWindowGammaRamp(window_->sdl, gamma_.red, gamma_.green, gamma_.blue);
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  make_current();
  release_bindings();
  // Objects of the default pool must be gone before a reset.
  if (default_pool_live_ > 0) {
    lost_ = true;
    return D3DERR_INVALIDCALL;
  }
  D3DPRESENT_PARAMETERS p = *params;
  HRESULT hr = setup_presentation(p);
  if (FAILED(hr)) {
    lost_ = true;
    return hr;
  }
  *params = p;
  cache_.invalidate();
  reset_states();
  lost_ = false;
  return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*) {
  if (lost_) return D3DERR_DEVICELOST;
  make_current();
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_->sdl, &dw, &dh);
  u32 bw = back_buffer_->width(), bh = back_buffer_->height();
  cache_.bind_read_fbo(read_fbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back_buffer_->store().name, 0);
  cache_.bind_draw_fbo(0);
  cache_.enable(GlCache::kScissorTest, false);
  cache_.color_mask(0xF);
  // Our surfaces keep the top row first; the window's first row is its bottom.
  glBlitFramebuffer(0, 0, GLint(bw), GLint(bh), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                    (int(bw) == dw && int(bh) == dh) ? GL_NEAREST : GL_LINEAR);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  SDL_GL_SwapWindow(window_->sdl);
  dirty_ |= kDFbo | kDRaster;
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) {
  if (!out || swap_chain != 0 || index >= pp_.BackBufferCount) return D3DERR_INVALIDCALL;
  *out = back_buffer_;
  back_buffer_->AddRef();
  return D3D_OK;
}

// ---- resource creation -----------------------------------------------------------

HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto* t = new Texture(this);
  HRESULT hr = t->init(w, h, levels, 1, usage, format, pool);
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *out = t;
  return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* i = format_info(format);
  if (i && i->depth) return D3DERR_INVALIDCALL;
  auto* t = new CubeTexture(this);
  HRESULT hr = t->init(edge, edge, levels, 6, usage, format, pool);
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *out = t;
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                   void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  make_current();
  auto* b = new VertexBuffer(this);
  HRESULT hr = b->init(length, usage, fvf, pool);
  if (FAILED(hr)) {
    b->Release();
    return hr;
  }
  *out = b;
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                                  void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  make_current();
  auto* b = new IndexBuffer(this);
  HRESULT hr = b->init(length, usage, format, pool);
  if (FAILED(hr)) {
    b->Release();
    return hr;
  }
  *out = b;
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD, BOOL,
                                   IDirect3DSurface9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* i = format_info(format);
  if (!i || !i->render_target || ms != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  auto* s = new Surface(this);
  HRESULT hr = s->init_own(w, h, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, true);
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD, BOOL,
                                          IDirect3DSurface9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* i = format_info(format);
  if (!i || !i->depth || ms != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  auto* s = new Surface(this);
  HRESULT hr = s->init_own(w, h, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, true);
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                            void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* i = format_info(format);
  if (!i || i->depth || pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  auto* s = new Surface(this);
  HRESULT hr = s->init_own(w, h, format, 0, pool, false);
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* e, IDirect3DVertexDeclaration9** out) {
  if (!e || !out) return D3DERR_INVALIDCALL;
  auto* d = new VertexDecl(this);
  for (u32 i = 0; i < MAXD3DDECLLENGTH && e[i].Stream != 0xFF; ++i) {
    int size;
    u32 type;
    bool norm;
    if (e[i].Stream >= 16 || !decl_type(e[i].Type, size, type, norm)) {
      d->Release();
      return D3DERR_INVALIDCALL;
    }
    d->elements.push_back(e[i]);
  }
  d->id = next_id();
  *out = d;
  return D3D_OK;
}

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) {
  if (!function || !out) return D3DERR_INVALIDCALL;
  u32 size = shader_code_size(function, 1u << 20);
  if (size == 0) return D3DERR_INVALIDCALL;
  auto* s = new VertexShader(this);
  s->code.assign(function, function + size / 4);
  std::string err;
  if (!translate_shader(s->code.data(), size, s->glsl, err) || !s->glsl.vertex) {
    s->Release();
    return D3DERR_INVALIDCALL;
  }
  s->id = next_id();
  *out = s;
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) {
  if (!function || !out) return D3DERR_INVALIDCALL;
  u32 size = shader_code_size(function, 1u << 20);
  if (size == 0) return D3DERR_INVALIDCALL;
  auto* s = new PixelShader(this);
  s->code.assign(function, function + size / 4);
  std::string err;
  if (!translate_shader(s->code.data(), size, s->glsl, err) || s->glsl.vertex) {
    s->Release();
    return D3DERR_INVALIDCALL;
  }
  s->id = next_id();
  *out = s;
  return D3D_OK;
}

void Device::forget_shader(ShaderObject* s) {
  make_current();
  for (auto it = programs_.begin(); it != programs_.end();) {
    Program* p = it->second;
    if (p->vs == s || p->ps == s) {
      if (program_ == p) {
        program_ = nullptr;
        dirty_ |= kDProgram;
      }
      if (cache_.program() == p->gl) cache_.use_program(0);
      glDeleteProgram(p->gl);
      delete p;
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
  if (s->gl_shader) glDeleteShader(s->gl_shader);
  s->gl_shader = 0;
}

// ---- state setters ----------------------------------------------------------------

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  if (state == D3DTS_VIEW) {
    view_ = *m;
    ++version_[kGTransform];
    ++version_[kGLights];
  } else if (state == D3DTS_PROJECTION) {
    proj_ = *m;
    ++version_[kGTransform];
  } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
    texmat_[state - D3DTS_TEXTURE0] = *m;
    ++version_[kGTexMat];
  } else if (state >= D3DTS_WORLD && state <= D3DTS_WORLD3) {
    world_[state - D3DTS_WORLD] = *m;
    ++version_[kGTransform];
  } else {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  if (state == D3DTS_VIEW)
    *m = view_;
  else if (state == D3DTS_PROJECTION)
    *m = proj_;
  else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
    *m = texmat_[state - D3DTS_TEXTURE0];
  else if (state >= D3DTS_WORLD && state <= D3DTS_WORLD3)
    *m = world_[state - D3DTS_WORLD];
  else
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  Surface* rt = rt_[0];
  if (rt && (vp->X + vp->Width > rt->width() || vp->Y + vp->Height > rt->height())) return D3DERR_INVALIDCALL;
  viewport_ = *vp;
  dirty_ |= kDViewport;
  ++version_[kGViewport];
  ++version_[kGPoint];
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
  if (!light || index >= kMaxLights) return D3DERR_INVALIDCALL;
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  if (!light_set_[index] || lights_[index].Type != light->Type) dirty_ |= kDProgram;
  lights_[index] = *light;
  light_set_[index] = true;
  ++version_[kGLights];
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
  if (!light || index >= kMaxLights || !light_set_[index]) return D3DERR_INVALIDCALL;
  *light = lights_[index];
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (index >= kMaxLights) return D3DERR_INVALIDCALL;
  if (!light_set_[index]) {
    // Enabling a light never set gives the default white directional light.
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 0};
    l.Direction = {0, 0, 1};
    lights_[index] = l;
    light_set_[index] = true;
  }
  if (light_on_[index] != (enable != 0)) {
    light_on_[index] = enable != 0;
    dirty_ |= kDProgram;
    ++version_[kGLights];
  }
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  if (!enable || index >= kMaxLights || !light_set_[index]) return D3DERR_INVALIDCALL;
  *enable = light_on_[index] ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
  if (!plane || index >= 6) return D3DERR_INVALIDCALL;
  std::memcpy(clip_[index], plane, sizeof clip_[index]);
  dirty_ |= kDClip;
  return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
  if (!plane || index >= 6) return D3DERR_INVALIDCALL;
  std::memcpy(plane, clip_[index], sizeof clip_[index]);
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  if (rs_[state] == value) return D3D_OK;
  rs_[state] = value;
  switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_SPECULARENABLE:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_VERTEXBLEND:
      dirty_ |= kDProgram;
      break;
    case D3DRS_POINTSPRITEENABLE:
      dirty_ |= kDProgram | kDRaster;
      break;
    case D3DRS_AMBIENT:
      ++version_[kGLights];
      break;
    case D3DRS_FOGENABLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_RANGEFOGENABLE:
      ++version_[kGFog];
      break;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_ALPHAREF:
      ++version_[kGAlpha];
      break;
    case D3DRS_TEXTUREFACTOR:
      ++version_[kGPixel];
      break;
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
      ++version_[kGPoint];
      break;
    case D3DRS_CLIPPLANEENABLE:
      dirty_ |= kDClip;
      break;
    default:
      dirty_ |= kDRaster;
      break;
  }
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (!texture || stage >= 16) return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  if (stage >= 16) return D3DERR_INVALIDCALL;
  IDirect3DBaseTexture9* old = textures_[stage];
  if (old == texture) return D3D_OK;
  // The program depends on whether a stage has a texture and of which kind.
  D3DRESOURCETYPE ot = old ? old->GetType() : D3DRESOURCETYPE(0);
  D3DRESOURCETYPE nt = texture ? texture->GetType() : D3DRESOURCETYPE(0);
  if (ot != nt) dirty_ |= kDProgram;
  bind(textures_[stage], texture);
  dirty_ |= kDTextures;
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= 8 || type >= kStageStateCount) return D3DERR_INVALIDCALL;
  if (tss_[stage][type] == value) return D3D_OK;
  tss_[stage][type] = value;
  switch (type) {
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
    case D3DTSS_CONSTANT:
      ++version_[kGPixel];
      break;
    default:
      dirty_ |= kDProgram;
      break;
  }
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  if (stream >= 16) return D3DERR_INVALIDCALL;
  Stream& s = streams_[stream];
  bind(s.buffer, static_cast<VertexBuffer*>(buffer));
  s.offset = offset;
  s.stride = stride;
  dirty_ |= kDInput;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  if (stream >= 16 || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
  *buffer = streams_[stream].buffer;
  if (*buffer) (*buffer)->AddRef();
  *offset = streams_[stream].offset;
  *stride = streams_[stream].stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
  bind(indices_, static_cast<IndexBuffer*>(buffer));
  return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  VertexDecl* d = static_cast<VertexDecl*>(decl);
  if (d == decl_) return D3D_OK;
  bind(decl_, d);
  dirty_ |= kDInput | kDProgram;
  ++version_[kGFog];
  return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) {
  if (!decl) return D3DERR_INVALIDCALL;
  *decl = decl_;
  if (decl_) decl_->AddRef();
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
  if (fvf == 0) return D3D_OK;
  if (decl_ && decl_->fvf == fvf) return D3D_OK;
  auto it = fvf_decls_.find(fvf);
  VertexDecl* d;
  if (it != fvf_decls_.end()) {
    d = it->second;
  } else {
    std::vector<D3DVERTEXELEMENT9> e;
    if (!fvf_elements(fvf, e)) return D3DERR_INVALIDCALL;
    d = new VertexDecl(this);
    d->elements.assign(e.begin(), e.end() - 1);
    d->fvf = fvf;
    d->id = next_id();
    fvf_decls_[fvf] = d;
  }
  return SetVertexDeclaration(d);
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  VertexShader* s = static_cast<VertexShader*>(shader);
  if (s == vs_) return D3D_OK;
  bind(vs_, s);
  dirty_ |= kDProgram;
  return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
  PixelShader* s = static_cast<PixelShader*>(shader);
  if (s == ps_) return D3D_OK;
  bind(ps_, s);
  dirty_ |= kDProgram;
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  if (index >= 4) return D3DERR_INVALIDCALL;
  if (index == 0 && !surface) return D3DERR_INVALIDCALL;
  if (index > 0) return surface ? D3DERR_INVALIDCALL : D3D_OK;  // one target at a time
  Surface* s = as_surface(surface);
  if (!s->gl_backed() || s->is_depth() || !(s->store().usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  bind(rt_[0], s);
  // A new target resets the viewport to all of it.
  viewport_ = {0, 0, s->width(), s->height(), 0.0f, 1.0f};
  dirty_ |= kDFbo | kDViewport;
  ++version_[kGViewport];
  ++version_[kGPoint];
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (!surface || index >= 4) return D3DERR_INVALIDCALL;
  *surface = rt_[index];
  if (!*surface) return D3DERR_NOTFOUND;
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  Surface* s = as_surface(surface);
  if (s && !s->is_depth()) return D3DERR_INVALIDCALL;
  bind(ds_, s);
  dirty_ |= kDFbo | kDRaster;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = ds_;
  if (!ds_) return D3DERR_NOTFOUND;
  ds_->AddRef();
  return D3D_OK;
}

// ---- framebuffer work --------------------------------------------------------------

void Device::attach(u32 fbo, u32 attachment, Surface* s) {
  (void)fbo;
  if (!s) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
    return;
  }
  TexStore& st = s->store();
  u32 target = st.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->face() : GL_TEXTURE_2D;
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, target, st.name, GLint(s->level()));
}

void Device::apply_fbo() {
  cache_.bind_draw_fbo(fbo_);
  Surface* rt = rt_[0];
  u32 color = rt ? rt->store().name : 0;
  u32 level = rt ? rt->level() : 0;
  u32 target = rt ? rt->store().target + rt->face() : 0;
  if (color != fbo_color_ || level != fbo_color_level_ || target != fbo_color_target_) {
    attach(fbo_, GL_COLOR_ATTACHMENT0, rt);
    fbo_color_ = color, fbo_color_level_ = level, fbo_color_target_ = target;
    ++cache_.calls;
  }
  u32 depth = ds_ ? ds_->store().name : 0;
  if (depth != fbo_depth_) {
    if (fbo_depth_) {
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    }
    fbo_depth_stencil_ = ds_ && ds_->store().info->stencil;
    if (ds_) attach(fbo_, fbo_depth_stencil_ ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, ds_);
    fbo_depth_ = depth;
    ++cache_.calls;
  }
  dirty_ &= ~kDFbo;
}

bool Device::read_pixels(TexStore& s, u32 face, u32 level, u8* dst) {
  if (!s.name || !s.info || s.info->block_bytes) return false;
  make_current();
  cache_.bind_read_fbo(read_fbo_);
  u32 target = s.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
  u32 attachment =
      s.info->depth ? (s.info->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, target, s.name, GLint(level));
  if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, target, 0, 0);
    return false;
  }
  glReadPixels(0, 0, GLsizei(s.level_width(level)), GLsizei(s.level_height(level)), s.info->gl_format, s.info->gl_type,
               dst);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, target, 0, 0);
  return true;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !ds_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !(ds_ && ds_->store().info->stencil)) return D3DERR_INVALIDCALL;
  make_current();
  if (dirty_ & kDFbo) apply_fbo();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    argb_to_float4(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    cache_.color_mask(0xF);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(z);
    cache_.depth_mask(true);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glClearStencil(GLint(stencil));
    cache_.stencil_mask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (!mask) return D3D_OK;
  // Clears cover the viewport, cut by the rectangles when given.
  cache_.enable(GlCache::kScissorTest, true);
  int vx0 = int(viewport_.X), vy0 = int(viewport_.Y);
  int vx1 = vx0 + int(viewport_.Width), vy1 = vy0 + int(viewport_.Height);
  if (rs_[D3DRS_SCISSORTESTENABLE]) {
    vx0 = std::max(vx0, int(scissor_.left)), vy0 = std::max(vy0, int(scissor_.top));
    vx1 = std::min(vx1, int(scissor_.right)), vy1 = std::min(vy1, int(scissor_.bottom));
  }
  auto clear_box = [&](int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, vx0), y0 = std::max(y0, vy0);
    x1 = std::min(x1, vx1), y1 = std::min(y1, vy1);
    if (x1 <= x0 || y1 <= y0) return;
    cache_.scissor(x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  };
  if (count && rects) {
    for (DWORD i = 0; i < count; ++i) clear_box(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  } else {
    clear_box(vx0, vy0, vx1, vy1);
  }
  dirty_ |= kDRaster;
  return D3D_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* src_i, const RECT* src_rect, IDirect3DSurface9* dst_i,
                            const RECT* dst_rect, D3DTEXTUREFILTERTYPE filter) {
  if (!src_i || !dst_i || src_i == dst_i) return D3DERR_INVALIDCALL;
  Surface* src = as_surface(src_i);
  Surface* dst = as_surface(dst_i);
  if (!dst->gl_backed()) return D3DERR_INVALIDCALL;
  RECT sr = src_rect ? *src_rect : RECT{0, 0, i32(src->width()), i32(src->height())};
  RECT dr = dst_rect ? *dst_rect : RECT{0, 0, i32(dst->width()), i32(dst->height())};
  if (sr.left < 0 || sr.top < 0 || sr.right > i32(src->width()) || sr.bottom > i32(src->height()) || dr.left < 0 ||
      dr.top < 0 || dr.right > i32(dst->width()) || dr.bottom > i32(dst->height()) || sr.left >= sr.right ||
      sr.top >= sr.bottom || dr.left >= dr.right || dr.top >= dr.bottom)
    return D3DERR_INVALIDCALL;
  if (src->is_depth() != dst->is_depth()) return D3DERR_INVALIDCALL;
  make_current();
  if (!src->gl_backed()) {
    // From memory: same size only, straight into the texture.
    if (sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top ||
        src->format() != dst->format() || is_compressed(src->format()))
      return D3DERR_INVALIDCALL;
    TexStore& ss = src->store();
    TexStore& ds = dst->store();
    u32 bpp = ss.info->bytes_per_pixel;
    u32 pitch = format_pitch(ss.format, ss.width);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(ss.width));
    device_bind_texture_for_update(this, ds.target, ds.name);
    u32 t = ds.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + dst->face() : ds.target;
    glTexSubImage2D(t, GLint(dst->level()), dr.left, dr.top, sr.right - sr.left, sr.bottom - sr.top, ds.info->gl_format,
                    ds.info->gl_type, ss.mem[0].data() + u32(sr.top) * pitch + u32(sr.left) * bpp);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return D3D_OK;
  }
  bool depth = src->is_depth();
  u32 att =
      depth ? (src->store().info->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
  cache_.bind_read_fbo(read_fbo_);
  TexStore& ss = src->store();
  u32 st = ss.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + src->face() : GL_TEXTURE_2D;
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, att, st, ss.name, GLint(src->level()));
  cache_.bind_draw_fbo(blit_fbo_);
  attach(blit_fbo_, att, dst);
  cache_.enable(GlCache::kScissorTest, false);
  cache_.color_mask(0xF);
  if (depth) cache_.depth_mask(true);
  glBlitFramebuffer(
      sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
      depth ? (GL_DEPTH_BUFFER_BIT | (ss.info->stencil ? GL_STENCIL_BUFFER_BIT : 0)) : GL_COLOR_BUFFER_BIT,
      (!depth && filter >= D3DTEXF_LINEAR) ? GL_LINEAR : GL_NEAREST);
  attach(blit_fbo_, att, nullptr);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, att, st, 0, 0);
  dirty_ |= kDFbo | kDRaster;
  return D3D_OK;
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* src_i, const RECT* src_rect, IDirect3DSurface9* dst_i,
                              const POINT* p) {
  if (!src_i || !dst_i) return D3DERR_INVALIDCALL;
  Surface* src = as_surface(src_i);
  if (src->gl_backed()) return D3DERR_INVALIDCALL;
  RECT sr = src_rect ? *src_rect : RECT{0, 0, i32(src->width()), i32(src->height())};
  RECT dr{p ? p->x : 0, p ? p->y : 0, 0, 0};
  dr.right = dr.left + (sr.right - sr.left);
  dr.bottom = dr.top + (sr.bottom - sr.top);
  return StretchRect(src_i, &sr, dst_i, &dr, D3DTEXF_NONE);
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* rt_i, IDirect3DSurface9* dst_i) {
  if (!rt_i || !dst_i) return D3DERR_INVALIDCALL;
  Surface* rt = as_surface(rt_i);
  Surface* dst = as_surface(dst_i);
  if (!rt->gl_backed() || dst->gl_backed() || rt->width() != dst->width() || rt->height() != dst->height() ||
      rt->format() != dst->format())
    return D3DERR_INVALIDCALL;
  TexStore& d = dst->store();
  return read_pixels(rt->store(), rt->face(), rt->level(), d.mem[0].data()) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  if (!surface) return D3DERR_INVALIDCALL;
  Surface* s = as_surface(surface);
  if (!s->gl_backed() || s->is_depth() || !(s->store().usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  make_current();
  RECT r = rect ? *rect : RECT{0, 0, i32(s->width()), i32(s->height())};
  cache_.bind_draw_fbo(blit_fbo_);
  attach(blit_fbo_, GL_COLOR_ATTACHMENT0, s);
  float c[4];
  argb_to_float4(color, c);
  glClearColor(c[0], c[1], c[2], c[3]);
  cache_.color_mask(0xF);
  cache_.enable(GlCache::kScissorTest, true);
  cache_.scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
  glClear(GL_COLOR_BUFFER_BIT);
  attach(blit_fbo_, GL_COLOR_ATTACHMENT0, nullptr);
  dirty_ |= kDFbo | kDRaster;
  return D3D_OK;
}

// ---- per-draw state ---------------------------------------------------------------

void Device::apply_viewport() {
  cache_.viewport(int(viewport_.X), int(viewport_.Y), int(viewport_.Width), int(viewport_.Height));
  cache_.depth_range(viewport_.MinZ, viewport_.MaxZ);
  dirty_ &= ~kDViewport;
}

void Device::apply_raster() {
  GlCache& c = cache_;
  bool depth = ds_ && rs_[D3DRS_ZENABLE] != D3DZB_FALSE;
  c.enable(GlCache::kDepthTest, depth);
  c.depth_func(gl_compare(rs_[D3DRS_ZFUNC]));
  c.depth_mask(rs_[D3DRS_ZWRITEENABLE] != 0);
  // The original's clockwise triangles are counter-clockwise in GL's terms
  // after the flip of y.
  c.front_face(GL_CCW);
  DWORD cull = rs_[D3DRS_CULLMODE];
  c.enable(GlCache::kCullFace, cull == D3DCULL_CW || cull == D3DCULL_CCW);
  if (cull == D3DCULL_CW) c.cull_face(GL_FRONT);
  if (cull == D3DCULL_CCW) c.cull_face(GL_BACK);
  c.polygon_mode(rs_[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                 : rs_[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                          : GL_FILL);
  c.shade_model(rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);

  c.enable(GlCache::kBlend, rs_[D3DRS_ALPHABLENDENABLE] != 0);
  if (rs_[D3DRS_ALPHABLENDENABLE]) {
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
    if (rs_[D3DRS_SEPARATEALPHABLENDENABLE])
      factors(rs_[D3DRS_SRCBLENDALPHA], rs_[D3DRS_DESTBLENDALPHA], sa, da);
    else
      sa = s, da = d;
    c.blend_func(s, d, sa, da);
    u32 op = gl_blend_op(rs_[D3DRS_BLENDOP]);
    c.blend_equation(op, rs_[D3DRS_SEPARATEALPHABLENDENABLE] ? gl_blend_op(rs_[D3DRS_BLENDOPALPHA]) : op);
    c.blend_color(rs_[D3DRS_BLENDFACTOR]);
  }
  c.color_mask(rs_[D3DRS_COLORWRITEENABLE] & 0xF);

  bool stencil = rs_[D3DRS_STENCILENABLE] && ds_ && ds_->store().info->stencil;
  c.enable(GlCache::kStencilTest, stencil);
  if (stencil) {
    u32 ref = rs_[D3DRS_STENCILREF] & 0xFF, mask = rs_[D3DRS_STENCILMASK] & 0xFF;
    c.stencil_func(GL_FRONT, gl_compare(rs_[D3DRS_STENCILFUNC]), ref, mask);
    c.stencil_op(GL_FRONT, gl_stencil_op(rs_[D3DRS_STENCILFAIL]), gl_stencil_op(rs_[D3DRS_STENCILZFAIL]),
                 gl_stencil_op(rs_[D3DRS_STENCILPASS]));
    bool two = rs_[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    c.stencil_func(GL_BACK, gl_compare(rs_[two ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref, mask);
    c.stencil_op(GL_BACK, gl_stencil_op(rs_[two ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                 gl_stencil_op(rs_[two ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                 gl_stencil_op(rs_[two ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    c.stencil_mask(rs_[D3DRS_STENCILWRITEMASK] & 0xFF);
  }

  float bias = bits_float(rs_[D3DRS_DEPTHBIAS]);
  float slope = bits_float(rs_[D3DRS_SLOPESCALEDEPTHBIAS]);
  c.enable(GlCache::kPolygonOffsetFill, bias != 0.0f || slope != 0.0f);
  if (bias != 0.0f || slope != 0.0f) {
    // The bias is in depth-buffer units of 0..1; GL counts the smallest step.
    float steps = (ds_ && ds_->store().info->gl_internal == GL_DEPTH_COMPONENT16) ? 65535.0f : 16777215.0f;
    c.polygon_offset(slope, bias * steps);
  }
  bool sc = rs_[D3DRS_SCISSORTESTENABLE] != 0;
  c.enable(GlCache::kScissorTest, sc);
  if (sc) c.scissor(scissor_.left, scissor_.top, scissor_.right - scissor_.left, scissor_.bottom - scissor_.top);
  c.enable(GlCache::kPointSprite, rs_[D3DRS_POINTSPRITEENABLE] != 0);
  dirty_ &= ~kDRaster;
}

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
          if (e.UsageIndex == 0 && rs_[D3DRS_VERTEXBLEND] == D3DVBF_1WEIGHTS) k.blend = 1;
          break;
        case D3DDECLUSAGE_TEXCOORD:
          if (e.UsageIndex < 8) {
            k.tex_count = std::max<u8>(k.tex_count, u8(e.UsageIndex + 1));
            k.tex_dims[e.UsageIndex] = u8(decl_components(e.Type));
          }
          break;
      }
    }
  }
  (void)has_pos;
  if (!k.pretransformed && rs_[D3DRS_LIGHTING]) {
    k.lighting = 1;
    k.specular = rs_[D3DRS_SPECULARENABLE] ? 1 : 0;
    k.local_viewer = rs_[D3DRS_LOCALVIEWER] ? 1 : 0;
    k.normalize = rs_[D3DRS_NORMALIZENORMALS] ? 1 : 0;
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
    for (u32 i = 0; i < kMaxLights && n < 8; ++i)
      if (light_on_[i]) k.light_type[n++] = u8(lights_[i].Type);
  } else {
    k.local_viewer = rs_[D3DRS_LOCALVIEWER] ? 1 : 0;
  }
  for (int s = 0; s < 8; ++s) {
    DWORD tci = tss_[s][D3DTSS_TEXCOORDINDEX];
    k.stage[s].source = u8(tci & 7);
    k.stage[s].gen = u8((tci >> 16) & 0xF);
    if (k.stage[s].gen > 4) k.stage[s].gen = 0;
    DWORD ttf = tss_[s][D3DTSS_TEXTURETRANSFORMFLAGS];
    k.stage[s].count = k.pretransformed ? 0 : u8(ttf & 0xFF);
  }
}

void Device::fill_pixel_key(FfPixelKey& k) {
  k = FfPixelKey();
  for (int s = 0; s < 8; ++s) {
    FfStageKey& st = k.stage[s];
    DWORD op = tss_[s][D3DTSS_COLOROP];
    if (op == D3DTOP_DISABLE || op == 0 || op > D3DTOP_LERP) break;
    st.color_op = u8(op);
    st.color_arg[0] = u8(tss_[s][D3DTSS_COLORARG0]);
    st.color_arg[1] = u8(tss_[s][D3DTSS_COLORARG1]);
    st.color_arg[2] = u8(tss_[s][D3DTSS_COLORARG2]);
    DWORD aop = tss_[s][D3DTSS_ALPHAOP];
    st.alpha_op = u8(aop > D3DTOP_LERP ? D3DTOP_DISABLE : aop);
    st.alpha_arg[0] = u8(tss_[s][D3DTSS_ALPHAARG0]);
    st.alpha_arg[1] = u8(tss_[s][D3DTSS_ALPHAARG1]);
    st.alpha_arg[2] = u8(tss_[s][D3DTSS_ALPHAARG2]);
    st.result_temp = (tss_[s][D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
    IDirect3DBaseTexture9* t = textures_[s];
    if (t) st.tex_type = t->GetType() == D3DRTYPE_CUBETEXTURE ? 2 : 1;
    // A stage that reads a bump stage's offsets samples its texture whatever
    // its arguments say.
    bool after_bump = s > 0 && (k.stage[s - 1].color_op == D3DTOP_BUMPENVMAP ||
                                k.stage[s - 1].color_op == D3DTOP_BUMPENVMAPLUMINANCE);
    if (!after_bump && !stage_reads_texture(st)) st.tex_type = 0;
    DWORD ttf = tss_[s][D3DTSS_TEXTURETRANSFORMFLAGS];
    if ((ttf & D3DTTFF_PROJECTED) && st.tex_type == 1) st.projected = u8((ttf & 0xFF) == 0 ? 4 : (ttf & 0xFF));
    if (st.projected == 2) st.projected = 0;
    // With a vertex program the stage reads the output its index names.
    st.coord = vs_ ? u8(tss_[s][D3DTSS_TEXCOORDINDEX] & 7) : u8(s);
  }
  k.specular_add = rs_[D3DRS_SPECULARENABLE] ? 1 : 0;
  k.point_sprite = rs_[D3DRS_POINTSPRITEENABLE] ? 1 : 0;
}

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

void Device::select_program() {
  dirty_ &= ~kDProgram;
  std::string key;
  FfVertexKey vk;
  FfPixelKey pk;
  u64 vs_id = vs_ ? vs_->id : 0, ps_id = ps_ ? ps_->id : 0;
  key.append(reinterpret_cast<const char*>(&vs_id), sizeof vs_id);
  key.append(reinterpret_cast<const char*>(&ps_id), sizeof ps_id);
  if (!vs_) {
    fill_vertex_key(vk);
    key.append(reinterpret_cast<const char*>(&vk), sizeof vk);
  }
  if (!ps_) {
    fill_pixel_key(pk);
    key.append(reinterpret_cast<const char*>(&pk), sizeof pk);
  }
  auto it = programs_.find(key);
  Program* p = it != programs_.end() ? it->second : build_program(key, vs_ ? nullptr : &vk, ps_ ? nullptr : &pk);
  if (p != program_) ++stats_.program_switches;
  program_ = p;
  fixed_vertex_ = vs_ == nullptr;
  cache_.use_program(p ? p->gl : 0);
}

Program* Device::build_program(const std::string& key, const FfVertexKey* vk, const FfPixelKey* pk) {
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
    if (!ps_->gl_shader) ps_->gl_shader = compile(GL_FRAGMENT_SHADER, ps_->glsl.glsl);
    psh = ps_->gl_shader;
  }
  if (!vsh || !psh) return nullptr;
  u32 prog = glCreateProgram();
  glAttachShader(prog, vsh);
  glAttachShader(prog, psh);
  if (vk) {
    for (u32 i = 0; i < kAttrCount; ++i) glBindAttribLocation(prog, i, kAttrNames[i]);
  } else {
    for (const ShaderCode::Input& in : vs_->glsl.inputs) {
      int loc = attrib_location(in.usage, in.index);
      if (loc >= 0 && !in.name.empty()) glBindAttribLocation(prog, u32(loc), in.name.c_str());
    }
  }
  glLinkProgram(prog);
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
  std::memset(p->uploaded, 0xFF, sizeof p->uploaded);
  auto loc = [&](const char* n) { return glGetUniformLocation(prog, n); };
  p->u_wv = loc("u_wv"), p->u_wv1 = loc("u_wv1"), p->u_proj = loc("u_proj");
  p->u_world = loc("u_world"), p->u_world1 = loc("u_world1");
  p->u_normal = loc("u_normal"), p->u_normal1 = loc("u_normal1");
  p->u_texmat = loc("u_texmat");
  p->u_mat[0] = loc("u_mat_diffuse"), p->u_mat[1] = loc("u_mat_ambient");
  p->u_mat[2] = loc("u_mat_specular"), p->u_mat[3] = loc("u_mat_emissive");
  p->u_mat_power = loc("u_mat_power"), p->u_ambient = loc("u_ambient");
  const char* light_names[7] = {"u_light_pos",     "u_light_dir",   "u_light_diffuse", "u_light_specular",
                                "u_light_ambient", "u_light_atten", "u_light_spot"};
  for (int i = 0; i < 7; ++i) p->u_light[i] = loc(light_names[i]);
  p->u_viewport = loc("u_viewport"), p->pos_adjust = loc("kv_pos_adjust");
  p->fog_vertex = loc("kv_fog_vertex"), p->fog_range = loc("kv_fog_range");
  p->u_point = loc("u_point"), p->u_point_scale = loc("u_point_scale");
  p->fog_mode = loc("kv_fog_mode"), p->fog_color = loc("kv_fog_color");
  p->fog_params = loc("kv_fog_params"), p->alpha_func = loc("kv_alpha_func");
  p->alpha_ref = loc("kv_alpha_ref"), p->tfactor = loc("kv_tfactor");
  p->stage_const = loc("kv_stage_const"), p->bumpmat = loc("kv_bumpmat");
  p->bumplum = loc("kv_bumplum");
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

void Device::upload_uniforms(Program& p) {
  u32* up = p.uploaded;
  if (up[kGTransform] != version_[kGTransform]) {
    up[kGTransform] = version_[kGTransform];
    if (fixed_vertex_) {
      D3DMATRIX wv = mul(world_[0], view_), wv1 = mul(world_[1], view_);
      D3DMATRIX n = transpose(inverse(wv)), n1 = transpose(inverse(wv1));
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
    if (p.u_light[0] >= 0 || p.u_light[1] >= 0 || p.u_light[2] >= 0) {
      float v[7][8][4] = {};
      int n = 0;
      for (u32 i = 0; i < kMaxLights && n < 8; ++i) {
        if (!light_on_[i]) continue;
        const D3DLIGHT9& l = lights_[i];
        transform_point(view_, l.Position, v[0][n]);
        transform_dir(view_, l.Direction, v[1][n]);
        std::memcpy(v[2][n], &l.Diffuse, 16);
        std::memcpy(v[3][n], &l.Specular, 16);
        std::memcpy(v[4][n], &l.Ambient, 16);
        v[5][n][0] = l.Attenuation0, v[5][n][1] = l.Attenuation1, v[5][n][2] = l.Attenuation2;
        v[5][n][3] = l.Range > 0 ? l.Range : 1e30f;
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
    float w = float(std::max<DWORD>(viewport_.Width, 1)), h = float(std::max<DWORD>(viewport_.Height, 1));
    if (p.u_viewport >= 0) glUniform4f(p.u_viewport, float(viewport_.X), float(viewport_.Y), w, h);
    if (p.pos_adjust >= 0) glUniform4f(p.pos_adjust, 1.0f / w, 1.0f / h, 0, 0);
  }
  if (up[kGFog] != version_[kGFog]) {
    up[kGFog] = version_[kGFog];
    int mode = 0;
    float vmode = 0;
    if (rs_[D3DRS_FOGENABLE]) {
      DWORD table = rs_[D3DRS_FOGTABLEMODE], vert = rs_[D3DRS_FOGVERTEXMODE];
      if (table != D3DFOG_NONE) {
        mode = table == D3DFOG_EXP ? 2 : table == D3DFOG_EXP2 ? 3 : 4;
        vmode = 4;
      } else if (!fixed_vertex_) {
        mode = 1;  // the program's fog output
      } else if (vert != D3DFOG_NONE) {
        mode = 1;
        vmode = float(vert);
      } else if (decl_pretransformed()) {
        mode = 1;  // pre-transformed vertices carry it in the specular alpha
      }
    }
    float start = bits_float(rs_[D3DRS_FOGSTART]), end = bits_float(rs_[D3DRS_FOGEND]);
    if (end == start) end = start + 1e-6f;
    float density = bits_float(rs_[D3DRS_FOGDENSITY]);
    if (p.fog_mode >= 0) glUniform1i(p.fog_mode, mode);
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
    if (p.alpha_func >= 0) glUniform1i(p.alpha_func, rs_[D3DRS_ALPHATESTENABLE] ? GLint(rs_[D3DRS_ALPHAFUNC]) : 8);
    if (p.alpha_ref >= 0) glUniform1f(p.alpha_ref, float(rs_[D3DRS_ALPHAREF] & 0xFF));
  }
  if (up[kGPixel] != version_[kGPixel]) {
    up[kGPixel] = version_[kGPixel];
    if (p.tfactor >= 0) {
      float c[4];
      argb_to_float4(rs_[D3DRS_TEXTUREFACTOR], c);
      glUniform4fv(p.tfactor, 1, c);
    }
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
    if (p.u_point >= 0)
      glUniform4f(p.u_point, bits_float(rs_[D3DRS_POINTSIZE]), bits_float(rs_[D3DRS_POINTSIZE_MIN]),
                  bits_float(rs_[D3DRS_POINTSIZE_MAX]), rs_[D3DRS_POINTSCALEENABLE] ? 1.0f : 0.0f);
    if (p.u_point_scale >= 0)
      glUniform4f(p.u_point_scale, bits_float(rs_[D3DRS_POINTSCALE_A]), bits_float(rs_[D3DRS_POINTSCALE_B]),
                  bits_float(rs_[D3DRS_POINTSCALE_C]), 0);
  }
  auto upload_consts = [](const ShaderCode& c, int fl, int il, int bl, const float(*f)[4], const int(*iv)[4],
                          const BOOL* b) {
    if (fl >= 0 && c.float_slots) {
      std::vector<float> buf(c.float_slots * 4, 0.0f);
      for (const auto& r : c.floats)
        for (u32 k = 0; k < r.count && r.reg + k < kVsFloats; ++k) std::memcpy(&buf[(r.pos + k) * 4], f[r.reg + k], 16);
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
      for (const auto& r : c.bools)
        for (u32 k = 0; k < r.count && r.reg + k < kBools; ++k) buf[r.pos + k] = b[r.reg + k] != 0;
      glUniform1iv(bl, GLsizei(c.bool_slots), buf.data());
    }
  };
  if (p.vs && up[kGVsConst] != version_[kGVsConst]) {
    up[kGVsConst] = version_[kGVsConst];
    upload_consts(p.vs->glsl, p.vs_f, p.vs_i, p.vs_b, vs_f_, vs_i_, vs_b_);
  }
  if (p.ps && up[kGPsConst] != version_[kGPsConst]) {
    up[kGPsConst] = version_[kGPsConst];
    upload_consts(p.ps->glsl, p.ps_f, p.ps_i, p.ps_b, ps_f_, ps_i_, ps_b_);
  }
}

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
  bool min_lin = minf >= D3DTEXF_LINEAR, mag_lin = magf >= D3DTEXF_LINEAR;
  u32 gmin;
  if (s.levels <= 1 || mipf == D3DTEXF_NONE)
    gmin = min_lin ? GL_LINEAR : GL_NEAREST;
  else if (mipf == D3DTEXF_POINT)
    gmin = min_lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else
    gmin = min_lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  // Float formats of 32 bits are not filtered by every driver: sample nearest.
  if (s.info && s.info->gl_type == GL_FLOAT && !s.info->depth) {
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

void Device::bind_textures() {
  for (u32 unit = 0; unit < 16; ++unit) {
    TextureBase* t = texture_of(textures_[unit]);
    if (!t || !t->store.name) {
      if (unit < 8) {
        cache_.bind_texture_unit(unit, GL_TEXTURE_2D, 0);
        cache_.bind_texture_unit(unit, GL_TEXTURE_CUBE_MAP, 0);
      }
      continue;
    }
    cache_.bind_texture_unit(unit, t->store.target, t->store.name);
    cache_.active_texture(unit);
    apply_sampler(unit, t->store);
  }
  dirty_ &= ~kDTextures;
}

void Device::setup_input(u32 extra_offset, const u8* up_data, u32 up_stride) {
  bool used[kAttrCount] = {};
  if (decl_) {
    for (const D3DVERTEXELEMENT9& e : decl_->elements) {
      int loc = attrib_location(e.Usage, e.UsageIndex);
      if (loc < 0) continue;
      int size;
      u32 type;
      bool norm;
      if (!decl_type(e.Type, size, type, norm)) continue;
      u32 buffer, stride;
      uintptr_t offset;
      if (up_data) {
        if (e.Stream != 0) continue;
        buffer = up_vbo_;
        stride = up_stride;
        offset = e.Offset;
      } else {
        const Stream& s = streams_[e.Stream];
        if (!s.buffer || !s.buffer->gl) continue;
        buffer = s.buffer->gl;
        stride = s.stride;
        offset = s.offset + e.Offset + (e.Stream == 0 ? extra_offset : 0);
      }
      cache_.attrib_pointer(u32(loc), buffer, size, type, norm, int(stride), offset);
      cache_.attrib_enable(u32(loc), true);
      used[loc] = true;
    }
  }
  for (u32 i = 0; i < kAttrCount; ++i)
    if (!used[i]) cache_.attrib_enable(i, false);
  dirty_ &= ~kDInput;
}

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
  cache_.use_program(program_->gl);
  upload_uniforms(*program_);
  if (dirty_ & kDTextures) bind_textures();
  return true;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) {
  if (prims == 0) return D3D_OK;
  if (!prepare_draw()) return lost_ ? D3D_OK : D3DERR_INVALIDCALL;
  if (dirty_ & kDInput) setup_input(0, nullptr, 0);
  glDrawArrays(gl_primitive(type), GLint(start), GLsizei(vertex_count(type, prims)));
  after_draw(prims);
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT, UINT, UINT start_index, UINT prims) {
  if (prims == 0) return D3D_OK;
  if (!indices_ || !indices_->gl) return D3DERR_INVALIDCALL;
  if (!prepare_draw()) return lost_ ? D3D_OK : D3DERR_INVALIDCALL;
  if (dirty_ & kDInput) setup_input(0, nullptr, 0);
  cache_.bind_element_buffer(indices_->gl);
  u32 isize = indices_->format == D3DFMT_INDEX32 ? 4 : 2;
  glDrawElementsBaseVertex(gl_primitive(type), GLsizei(vertex_count(type, prims)),
                           isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(uintptr_t(start_index) * isize), base);
  after_draw(prims);
  return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) {
  if (!data || stride == 0) return D3DERR_INVALIDCALL;
  if (prims == 0) return D3D_OK;
  // The original unbinds stream 0 after a draw from memory.
  safe_release(streams_[0].buffer);
  if (!prepare_draw()) return lost_ ? D3D_OK : D3DERR_INVALIDCALL;
  u32 n = vertex_count(type, prims);
  cache_.bind_array_buffer(up_vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * stride, data, GL_STREAM_DRAW);
  setup_input(0, static_cast<const u8*>(data), stride);
  dirty_ |= kDInput;
  glDrawArrays(gl_primitive(type), 0, GLsizei(n));
  after_draw(prims);
  return D3D_OK;
}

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
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(min_index + vertices) * stride, data, GL_STREAM_DRAW);
  cache_.bind_element_buffer(up_ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(n) * isize, indices, GL_STREAM_DRAW);
  setup_input(0, static_cast<const u8*>(data), stride);
  dirty_ |= kDInput;
  glDrawElements(gl_primitive(type), GLsizei(n), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
  after_draw(prims);
  return D3D_OK;
}

}  // namespace plat::gfx

// ---- public hooks --------------------------------------------------------------

namespace plat {

void gfx_simulate_device_loss(IDirect3DDevice9* device) {
  if (device) static_cast<gfx::Device*>(device)->simulate_loss();
}

u32 gfx_contexts_made() { return gfx::contexts_made; }
const char* gfx_last_device_error() { return gfx::device_error.c_str(); }

GfxStats gfx_stats(IDirect3DDevice9* device) {
  return device ? static_cast<gfx::Device*>(device)->stats() : GfxStats{};
}

}  // namespace plat
