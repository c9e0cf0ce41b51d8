// The graphics object: adapters, display modes, format checks and the
// capability record of the GL backend.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/display_modes.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/gl_device.h"

namespace plat::gfx {

// What the backend offers, the same for every adapter: texture stages and
// operations it emulates, shader model 2.0, the formats of format.cpp.
void fill_device_caps(D3DCAPS9& c, UINT adapter) {
  // Clearing first makes whatever is not assigned below read as zero, which in this record means
  // not offered. The values are constants and ask nothing of GL, so GetDeviceCaps can answer
  // before a GL context exists. Several limits mirror arrays and loops in ff_shader.cpp and have
  // to change together with them.
  std::memset(&c, 0, sizeof c);
  c.DeviceType = D3DDEVTYPE_HAL;
  c.AdapterOrdinal = adapter;
  c.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_DYNAMICTEXTURES;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  c.CursorCaps = D3DCURSORCAPS_COLOR;
  c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
              D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                        D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                        D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND;
  c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                 D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY |
                 D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_SCISSORTEST |
                 D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;
  c.ShadeCaps = 0x8 | 0x200 | 0x4000 | 0x80000;
  // The volume map bit is left out, in step with CheckDeviceFormat, which turns volume textures
  // down. The power-of-two bit is absent too, so applications are told that other texture sizes
  // are fine.
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                  D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  c.TextureFilterCaps = c.CubeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                                  D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                                                  D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                                                  D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
  c.TextureAddressCaps = 0x3F;
  c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
  c.MaxTextureWidth = c.MaxTextureHeight = 4096;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 4096;
  c.MaxAnisotropy = 16;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = c.GuardBandTop = -8192.0f;
  c.GuardBandRight = c.GuardBandBottom = 8192.0f;
  c.StencilCaps = 0x1FF;
  // The 8 is the number of texture coordinate sets, the same limit fvf_elements enforces.
  c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
  c.TextureOpCaps = 0x3FFFFFF;  // every operation is emulated
  // ff_pixel_source walks eight stages and declares its stage uniforms with eight entries, so a
  // higher count here would promise stages that get no shader text.
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                           D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  // Bound to the light uniforms of ff_vertex_source, which are arrays of eight.
  c.MaxActiveLights = 8;
  c.MaxUserClipPlanes = 6;
  // The generated vertex shader mixes two matrices, weight w for the first and 1 - w for the
  // second. The zero below says that indexed blending is not offered.
  c.MaxVertexBlendMatrices = 2;
  c.MaxVertexBlendMatrixIndex = 0;
  c.MaxPointSize = 64.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  // A limit above 0xFFFF tells applications that 32-bit indices are usable.
  c.MaxVertexIndex = 0xFFFFFF;
  c.MaxStreams = 16;
  c.MaxStreamStride = 255;
  c.VertexShaderVersion = D3DVS_VERSION(2, 0);
  c.MaxVertexShaderConst = 256;
  c.PixelShaderVersion = D3DPS_VERSION(2, 0);
  c.PixelShader1xMaxValue = 8.0f;
  // Each adapter is reported as the master of a group of one, so none passes for the second head
  // of another.
  c.MasterAdapterOrdinal = adapter;
  c.NumberOfAdaptersInGroup = 1;
  c.DeclTypes = 0x3FF;
  c.NumSimultaneousRTs = 1;
  c.StretchRectFilterCaps =
      D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  // Optional 2.0 features and dynamic flow control are zero here and in the pixel shader record,
  // so shaders have to keep to the base model.
  c.VS20Caps = {0, 0, 12, 4};
  c.PS20Caps = {0, 0, 12, 0, 96};
  c.MaxVShaderInstructionsExecuted = 65535;
}

// Declaration elements of an FVF code, ended by the end marker.
bool fvf_elements(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out) {
  // Elements are added in the order FVF data has in memory, and the offsets follow from that
  // order, so the steps below cannot be rearranged. A false return leaves the list partly filled
  // and without its end marker; the caller must not use it then.
  out.clear();
  WORD offset = 0;
  // Appends one element of stream 0 at the running offset, then advances by its size. XYZ, a
  // normal and one two-float texture set land at 0, 12 and 24, for a vertex of 32 bytes.
  auto add = [&](u8 type, u8 usage, u8 index, WORD size) {
    out.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
    offset = WORD(offset + size);
  };
  DWORD pos = fvf & D3DFVF_POSITION_MASK;
  switch (pos) {
    // A code without a position is accepted; the next element present then starts at offset 0.
    case 0:
      break;
    case D3DFVF_XYZ:
      add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
      break;
    case D3DFVF_XYZRHW:
      add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16);
      break;
    case D3DFVF_XYZW:
      add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16);
      break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
      add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
      // The position codes go up in steps of two, so XYZB3 (10) gives (10 - 4) / 2 = 3 betas. If
      // the last one holds packed indices, two stay as weights: 12 bytes of position, 8 of weights
      // and 4 of indices.
      int betas = int((pos - D3DFVF_XYZRHW) / 2);  // XYZB1 (6) carries one
      bool last_index = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
      int weights = last_index ? betas - 1 : betas;
      // The float types are consecutive, so the count selects the type. XYZB1 whose single beta
      // holds indices has no weights left and gets no weight element.
      if (weights > 0) add(u8(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0, WORD(4 * weights));
      if (last_index)
        add((fvf & D3DFVF_LASTBETA_D3DCOLOR) ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0,
            4);
      break;
    }
    default:
      return false;
  }
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
  u32 tex = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (tex > 8) return false;
  for (u32 i = 0; i < tex; ++i) {
    // Two bits per set, starting at bit 16. The codes do not follow the number of floats: zero
    // means two floats, so a set without format bits falls through to FLOAT2.
    u32 f = (fvf >> (16 + i * 2)) & 3;
    u8 type = f == D3DFVF_TEXTUREFORMAT1   ? D3DDECLTYPE_FLOAT1
              : f == D3DFVF_TEXTUREFORMAT3 ? D3DDECLTYPE_FLOAT3
              : f == D3DFVF_TEXTUREFORMAT4 ? D3DDECLTYPE_FLOAT4
                                           : D3DDECLTYPE_FLOAT2;
    // Works because FLOAT1 to FLOAT4 are consecutive: FLOAT3 is two above FLOAT1, giving 4 * 3 =
    // 12 bytes.
    WORD size = WORD(4 * (type - D3DDECLTYPE_FLOAT1 + 1));
    add(type, D3DDECLUSAGE_TEXCOORD, u8(i), size);
  }
  out.push_back(D3DDECL_END());
  return true;
}

namespace {

// Video that is already running is left as it is; otherwise success depends on SDL returning zero.
bool video_ready() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Depths other than 15 and 16 fold into the 32-bit format. Modes that differ just in depth can
// therefore become equal, which the duplicate removal in modes takes care of.
D3DFORMAT display_format_of(int bits) {
  switch (bits) {
    case 15:
      return D3DFMT_X1R5G5B5;
    case 16:
      return D3DFMT_R5G6B5;
    default:
      return D3DFMT_X8R8G8B8;
  }
}

bool is_display_format(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5; }

// The display formats plus their variants with alpha, which a back buffer may have but a display
// mode may not.
bool is_back_buffer_format(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 ||
         f == D3DFMT_A1R5G5B5;
}

class Direct3D final : public Com<IDirect3D9> {
 public:
  // SDL reports failure as a negative number. Turning that into zero makes the adapter tests in
  // the other methods reject every index, since the index is unsigned.
  UINT GetAdapterCount() override {
    int n = SDL_GetNumVideoDisplays();
    return n > 0 ? UINT(n) : 0;
  }

  HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
    if (!id || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    // Relies on Direct3DCreate9 having brought video up before this object was made, so that SDL
    // has a driver name to give.
    std::snprintf(id->Driver, sizeof id->Driver, "OpenGL (%s)", SDL_GetCurrentVideoDriver());
    // The renderer's own name once a context exists.
    const char* renderer =
        reinterpret_cast<const char*>(SDL_GL_GetCurrentContext() ? glGetString(GL_RENDERER) : nullptr);
    // SDL may return null for the name, and the renderer is null without a current context, hence
    // the fallback texts below.
    const char* display = SDL_GetDisplayName(int(adapter));
    std::snprintf(id->Description, sizeof id->Description, "%s", renderer ? renderer : "OpenGL renderer");
    std::snprintf(id->DeviceName, sizeof id->DeviceName, "%s", display ? display : "display");
    return D3D_OK;
  }

  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override { return UINT(modes(adapter, format).size()); }

  // Indexes the same sorted list that GetAdapterModeCount measures, built again on each call, so
  // an index keeps its meaning while the displays stay the same. A bad adapter or format yields an
  // empty list, and the range test then refuses the index.
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    std::vector<D3DDISPLAYMODE> list = modes(adapter, format);
    if (mode >= list.size()) return D3DERR_INVALIDCALL;
    *out = list[mode];
    return D3D_OK;
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (!mode || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    DisplayModeEntry m;
    if (!desktop_display_mode(int(adapter), m)) return D3DERR_INVALIDCALL;
    mode->Width = UINT(m.width);
    mode->Height = UINT(m.height);
    mode->RefreshRate = UINT(m.refresh);
    mode->Format = display_format_of(m.bits);
    return D3D_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL windowed) override {
    if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    if (!is_display_format(display) || !is_back_buffer_format(back)) return D3DERR_NOTAVAILABLE;
    // Both formats passed the tests above, so they are among five known colour formats. The
    // lookups are used without a null check, so format_info has to keep entries for all five.
    const FormatInfo* d = format_info(display);
    const FormatInfo* b = format_info(back);
    // Full screen needs equal pixel sizes: A8R8G8B8 on an X8R8G8B8 display passes, R5G6B5 does
    // not. In a window both are accepted.
    if (!windowed && d->bytes_per_pixel != b->bytes_per_pixel) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage, D3DRESOURCETYPE rtype,
                            D3DFORMAT format) override {
    if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    if (!is_display_format(adapter_format)) return D3DERR_NOTAVAILABLE;
    const FormatInfo* i = format_info(format);
    if (!i) return D3DERR_NOTAVAILABLE;
    bool texture = rtype == D3DRTYPE_TEXTURE || rtype == D3DRTYPE_CUBETEXTURE;
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
      // Depth textures are not sampled with comparison here: only surfaces.
      return (i->depth && rtype == D3DRTYPE_SURFACE) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // The depth-stencil case has returned by now, so a depth format reaching this point was asked
    // for without that usage. Below here the format is a colour format.
    if (i->depth) return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_RENDERTARGET) && !i->render_target) return D3DERR_NOTAVAILABLE;
    if (texture && !i->texture) return D3DERR_NOTAVAILABLE;
    if (rtype == D3DRTYPE_VOLUMETEXTURE || rtype == D3DRTYPE_VOLUME) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE ms,
                                     DWORD* levels) override {
    if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    // The back buffer is a plain texture: no multisampling.
    if (ms == D3DMULTISAMPLE_NONE) {
      // Plain rendering counts as one quality level. The pointer is optional, and a refused type
      // reports zero levels through it.
      if (levels) *levels = 1;
      return D3D_OK;
    }
    if (levels) *levels = 0;
    return D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT rt, D3DFORMAT ds) override {
    if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    const FormatInfo* r = format_info(rt);
    const FormatInfo* d = format_info(ds);
    // Any render target format goes with any depth format; their pixel sizes need not match, and
    // the display format is not consulted.
    return (r && r->render_target && d && d->depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (!caps || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    fill_device_caps(*caps, adapter);
    return D3D_OK;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice9** out) override {
    if (!out || !params || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Starts without a value, so create_device has to write it on success and on failure alike.
    HRESULT hr;
    *out = create_device(this, adapter, focus, behavior, params, &hr);
    return hr;
  }

 private:
  // The adapter's modes in one format, without duplicates, smallest first.
  // The game's own sizes come in the desktop format whether the display
  // lists them or not (shown scaled); none on a display too small for the
  // smallest of them.
  std::vector<D3DDISPLAYMODE> modes(UINT adapter, D3DFORMAT format) {
    // Stays empty for a bad adapter or a format no display mode can have, which callers see as a
    // count of zero rather than an error.
    std::vector<D3DDISPLAYMODE> list;
    if (adapter >= GetAdapterCount() || !is_display_format(format)) return list;
    for (const DisplayModeEntry& m : listed_display_modes(int(adapter)))
      if (display_format_of(m.bits) == format) list.push_back({UINT(m.width), UINT(m.height), UINT(m.refresh), format});
    // Needed for its refresh rate, which the added sizes borrow. If the desktop mode cannot be
    // read, none are added.
    DisplayModeEntry desk;
    if (format == D3DFMT_X8R8G8B8 && display_large_enough(int(adapter)) && desktop_display_mode(int(adapter), desk))
      for (const auto& size : kGameSizes) {
        // Refresh rate is left out of the comparison: a display listing 640x480 at 75 Hz already
        // covers 640x480, so no second entry is made.
        const bool listed = std::any_of(list.begin(), list.end(), [&](const D3DDISPLAYMODE& m) {
          return m.Width == UINT(size[0]) && m.Height == UINT(size[1]);
        });
        // A desktop rate of zero or less is replaced by 60, so the added entry has a usable rate.
        if (!listed) list.push_back({UINT(size[0]), UINT(size[1]), UINT(desk.refresh > 0 ? desk.refresh : 60), format});
      }
    // Sorting has to come before std::unique, which drops only neighbouring equals, and both have
    // to compare the same three fields. The result runs like 640x480 at 60, 640x480 at 75, 800x600
    // at 60.
    std::sort(list.begin(), list.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
      if (a.Width != b.Width) return a.Width < b.Width;
      if (a.Height != b.Height) return a.Height < b.Height;
      return a.RefreshRate < b.RefreshRate;
    });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                             return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate;
                           }),
               list.end());
    return list;
  }
};

}  // namespace

}  // namespace plat::gfx

// Returns null if the caller was built for another SDK version or if SDL video does not start. The
// version test comes first, so a mismatch leaves SDL untouched.
IDirect3D9* Direct3DCreate9(UINT sdk_version) {
  if (sdk_version != D3D_SDK_VERSION) return nullptr;
  if (!plat::gfx::video_ready()) return nullptr;
  return new plat::gfx::Direct3D();
}
