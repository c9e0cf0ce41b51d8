/*
 * A test sets the public fields of a FakeD3D, hands it to the code under test as its graphics
 * object and afterwards reads what was recorded. CreateDevice notes the request, makes a headless
 * device through the real graphics object and leaves its wrapper in last_device, where the test
 * finds the counters and lists. Device settings are copied when a device is made, so a later
 * change on the FakeD3D reaches only later devices, while a change on the wrapper acts at once.
 * Both classes count their own references and delete themselves when the count reaches zero.
 */
#pragma once
// Recording stand-ins for the graphics object and device. FakeD3D answers
// the adapter questions (modes, formats, capabilities, identifier) as a test
// sets them up and makes real headless devices, wrapped in RecordingDevice,
// which passes every call through to the real device while counting the
// ones the device wrapper's tests look at and failing some on request.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gfx/format_tables.h"
#include "platform/gfx/d3d9.h"

namespace fake3d {

// Calls are recorded before they are passed on, so a set or draw that the real device refuses is
// in the records too.
class RecordingDevice final : public IDirect3DDevice9 {
 public:
  // Takes over the caller's reference to the real device without adding one. The last Release
  // gives it back.
  explicit RecordingDevice(IDirect3DDevice9* real) : inner(real) {}

  HRESULT QueryInterface(REFIID iid, void** out) override { return inner->QueryInterface(iid, out); }
  ULONG AddRef() override { return ++refs; }
  // The count here is the wrapper's own. The real device sees a single Release, when the last user
  // lets go, and after that the records are gone with the wrapper.
  ULONG Release() override {
    if (--refs > 0) return refs;
    inner->Release();
    delete this;
    return 0;
  }

  // ---- recorded or steered calls ----
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
    // The real capabilities are filled in first, so a test's edit needs to change only the fields
    // it cares about. A failed query is not edited.
    HRESULT hr = inner->GetDeviceCaps(caps);
    if (SUCCEEDED(hr) && edit_caps) edit_caps(*caps);
    return hr;
  }
  HRESULT Present(const RECT* a, const RECT* b, HWND w, const void* d) override {
    ++presents;
    return inner->Present(a, b, w, d);
  }
  HRESULT Reset(D3DPRESENT_PARAMETERS* p) override {
    // A reset that is made to fail is counted as well, so a test can see repeated attempts on a
    // lost device.
    ++resets;
    if (fail_reset) return D3DERR_DEVICELOST;
    // The changes go into a copy, so the caller's parameters keep the display settings it asked
    // for.
    D3DPRESENT_PARAMETERS real = headless(*p);
    return inner->Reset(&real);
  }
  HRESULT Clear(DWORD n, const D3DRECT* r, DWORD flags, D3DCOLOR c, float z, DWORD s) override {
    // Only the flags and colour of the latest clear are kept. The rectangles, depth and stencil
    // values are passed on unrecorded.
    ++clears;
    last_clear_flags = flags;
    last_clear_color = c;
    return inner->Clear(n, r, flags, c, z, s);
  }
  HRESULT SetClipPlane(DWORD index, const float* plane) override {
    // With the default of 6, planes 0 to 5 are passed on and plane 6 is refused. A setting of 0
    // refuses them all.
    if (index >= clip_planes_taken) return D3DERR_INVALIDCALL;
    return inner->SetClipPlane(index, plane);
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    // Repeated sets of the same value are kept, so a test can tell whether the caller filters out
    // redundant ones.
    render_states.push_back({state, value});
    return inner->SetRenderState(state, value);
  }
  HRESULT SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE type, DWORD value) override {
    ++sampler_sets;
    // Sampler and texture-stage sets share one list to keep their order. The last field tells them
    // apart, which the type number cannot do because both enumerations use the same small values.
    stage_sets.push_back({stage, u32(type), value, true});
    return inner->SetSamplerState(stage, type, value);
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    // The false marks a texture-stage set. These have no counter of their own.
    stage_sets.push_back({stage, u32(type), value, false});
    return inner->SetTextureStageState(stage, type, value);
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
    ++texture_sets;
    return inner->SetTexture(stage, texture);
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    ++transform_sets;
    // A null matrix is counted but leaves the last recorded one in place.
    if (matrix) transforms[u32(state)] = *matrix;
    return inner->SetTransform(state, matrix);
  }
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override {
    ++vertex_shader_sets;
    return inner->SetVertexShader(shader);
  }
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override {
    ++pixel_shader_sets;
    return inner->SetPixelShader(shader);
  }
  HRESULT SetFVF(DWORD fvf) override {
    // Kept even if the real device refuses the format.
    last_fvf = fvf;
    return inner->SetFVF(fvf);
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override {
    // The zeros stand for the base vertex, least index and vertex count, which a draw without
    // indices does not have.
    draws.push_back({type, 0, 0, 0, start_vertex, primitive_count, false});
    return inner->DrawPrimitive(type, start_vertex, primitive_count);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index, UINT vertex_count,
                               UINT start_index, UINT primitive_count) override {
    // Here the start is a position in the index buffer, not a vertex number as in DrawPrimitive.
    draws.push_back({type, base_vertex, min_index, vertex_count, start_index, primitive_count, true});
    return inner->DrawIndexedPrimitive(type, base_vertex, min_index, vertex_count, start_index, primitive_count);
  }

  // What the real headless device is given for parameters made for a
  // display: windowed, immediate, in formats it draws, without multisampling.
  static D3DPRESENT_PARAMETERS headless(D3DPRESENT_PARAMETERS pp) {
    // The parameters came in by value, so these changes stay in the returned copy.
    pp.Windowed = TRUE;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    // The depth format matters only when the device is to make its own depth buffer, so otherwise
    // it is left alone.
    if (pp.EnableAutoDepthStencil) pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Direct3D 9 requires a refresh rate of 0 for a windowed device, so this goes together with
    // Windowed above.
    pp.FullScreen_RefreshRateInHz = 0;
    // Presenting does not wait for the display's refresh, which keeps the tests from being slowed
    // by it.
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    // A quality level belongs to a multisample type, so it is cleared along with the type.
    pp.MultiSampleQuality = 0;
    return pp;
  }

  // ---- passed through ----
  HRESULT TestCooperativeLevel() override { return inner->TestCooperativeLevel(); }
  UINT GetAvailableTextureMem() override { return inner->GetAvailableTextureMem(); }
  HRESULT GetDirect3D(IDirect3D9** d3d) override {
    // Without a creator the caller gets the real graphics object, whose answers ignore the modes
    // and formats a test has set up.
    if (!creator) return inner->GetDirect3D(d3d);
    // GetDirect3D hands out a reference that the caller must release, so one is added here to
    // match.
    creator->AddRef();
    *d3d = creator;
    return D3D_OK;
  }
  HRESULT GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) override {
    return inner->GetDisplayMode(swap_chain, mode);
  }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override {
    return inner->GetCreationParameters(params);
  }
  HRESULT SetCursorProperties(UINT hot_x, UINT hot_y, IDirect3DSurface9* image) override {
    return inner->SetCursorProperties(hot_x, hot_y, image);
  }
  void SetCursorPosition(int x, int y, DWORD flags) override { return inner->SetCursorPosition(x, y, flags); }
  BOOL ShowCursor(BOOL show) override { return inner->ShowCursor(show); }
  HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override {
    return inner->GetBackBuffer(swap_chain, index, type, surface);
  }
  void SetGammaRamp(UINT swap_chain, DWORD flags, const D3DGAMMARAMP* ramp) override {
    return inner->SetGammaRamp(swap_chain, flags, ramp);
  }
  void GetGammaRamp(UINT swap_chain, D3DGAMMARAMP* ramp) override { return inner->GetGammaRamp(swap_chain, ramp); }
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, void* shared) override {
    return inner->CreateTexture(width, height, levels, usage, format, pool, texture, shared);
  }
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** texture, void* shared) override {
    return inner->CreateCubeTexture(edge, levels, usage, format, pool, texture, shared);
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             void* shared) override {
    // Counts attempts, including those the real device then refuses.
    ++vertex_buffers_created;
    return inner->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
  }
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            void* shared) override {
    return inner->CreateIndexBuffer(length, usage, format, pool, buffer, shared);
  }
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD ms_quality,
                             BOOL lockable, IDirect3DSurface9** surface, void* shared) override {
    return inner->CreateRenderTarget(width, height, format, ms, ms_quality, lockable, surface, shared);
  }
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD ms_quality,
                                    BOOL discard, IDirect3DSurface9** surface, void* shared) override {
    return inner->CreateDepthStencilSurface(width, height, format, ms, ms_quality, discard, surface, shared);
  }
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, void* shared) override {
    return inner->CreateOffscreenPlainSurface(width, height, format, pool, surface, shared);
  }
  HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* src_rect, IDirect3DSurface9* dst,
                        const POINT* dst_point) override {
    return inner->UpdateSurface(src, src_rect, dst, dst_point);
  }
  HRESULT GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dst) override {
    return inner->GetRenderTargetData(render_target, dst);
  }
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* src_rect, IDirect3DSurface9* dst, const RECT* dst_rect,
                      D3DTEXTUREFILTERTYPE filter) override {
    return inner->StretchRect(src, src_rect, dst, dst_rect, filter);
  }
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override {
    return inner->ColorFill(surface, rect, color);
  }
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override {
    return inner->SetRenderTarget(index, surface);
  }
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override {
    return inner->GetRenderTarget(index, surface);
  }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override { return inner->SetDepthStencilSurface(surface); }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override {
    return inner->GetDepthStencilSurface(surface);
  }
  HRESULT BeginScene() override { return inner->BeginScene(); }
  HRESULT EndScene() override { return inner->EndScene(); }

  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
    return inner->GetTransform(state, matrix);
  }
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override { return inner->SetViewport(viewport); }
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override { return inner->GetViewport(viewport); }
  HRESULT SetMaterial(const D3DMATERIAL9* material) override { return inner->SetMaterial(material); }
  HRESULT GetMaterial(D3DMATERIAL9* material) override { return inner->GetMaterial(material); }
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override { return inner->SetLight(index, light); }
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override { return inner->GetLight(index, light); }
  HRESULT LightEnable(DWORD index, BOOL enable) override { return inner->LightEnable(index, enable); }
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return inner->GetLightEnable(index, enable); }
  HRESULT GetClipPlane(DWORD index, float* plane) override { return inner->GetClipPlane(index, plane); }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    return inner->GetRenderState(state, value);
  }
  HRESULT SetScissorRect(const RECT* rect) override { return inner->SetScissorRect(rect); }
  HRESULT GetScissorRect(RECT* rect) override { return inner->GetScissorRect(rect); }
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override {
    return inner->GetTexture(stage, texture);
  }

  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    return inner->GetTextureStageState(stage, type, value);
  }

  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
    return inner->GetSamplerState(sampler, type, value);
  }

  // Draws from user memory are not entered in draws, so that list holds only draws from buffers.
  // The indexed form below is the same.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) override {
    return inner->DrawPrimitiveUP(type, primitive_count, vertices, stride);
  }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT primitive_count,
                                 const void* indices, D3DFORMAT index_format, const void* vertices,
                                 UINT stride) override {
    return inner->DrawIndexedPrimitiveUP(type, min_index, vertex_count, primitive_count, indices, index_format,
                                         vertices, stride);
  }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override {
    return inner->CreateVertexDeclaration(elements, decl);
  }
  // Leaves last_fvf alone, so that field tells only what SetFVF was last given.
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override { return inner->SetVertexDeclaration(decl); }
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override {
    return inner->GetVertexDeclaration(decl);
  }
  HRESULT GetFVF(DWORD* fvf) override { return inner->GetFVF(fvf); }
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override {
    return inner->CreateVertexShader(function, shader);
  }
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override { return inner->GetVertexShader(shader); }
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
    return inner->SetVertexShaderConstantF(start, data, count);
  }
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override {
    return inner->GetVertexShaderConstantF(start, data, count);
  }
  HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override {
    return inner->SetVertexShaderConstantI(start, data, count);
  }
  HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override {
    return inner->GetVertexShaderConstantI(start, data, count);
  }
  HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override {
    return inner->SetVertexShaderConstantB(start, data, count);
  }
  HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override {
    return inner->GetVertexShaderConstantB(start, data, count);
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override {
    // Refused before the real device is reached, so the buffer bound earlier stays bound there.
    if (fail_stream_source) return D3DERR_INVALIDCALL;
    return inner->SetStreamSource(stream, buffer, offset, stride);
  }
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override {
    return inner->GetStreamSource(stream, buffer, offset, stride);
  }
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override {
    // As with the stream source, the real device keeps its earlier index buffer.
    if (fail_indices) return D3DERR_INVALIDCALL;
    return inner->SetIndices(buffer);
  }
  HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override { return inner->GetIndices(buffer); }
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override {
    return inner->CreatePixelShader(function, shader);
  }

  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override { return inner->GetPixelShader(shader); }
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override {
    return inner->SetPixelShaderConstantF(start, data, count);
  }
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override {
    return inner->GetPixelShaderConstantF(start, data, count);
  }
  HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override {
    return inner->SetPixelShaderConstantI(start, data, count);
  }
  HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override {
    return inner->GetPixelShaderConstantI(start, data, count);
  }
  HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override {
    return inner->SetPixelShaderConstantB(start, data, count);
  }
  HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override {
    return inner->GetPixelShaderConstantB(start, data, count);
  }

  // The wrapper holds one reference to this for its whole life.
  IDirect3DDevice9* inner;
  // When set, the device names this graphics object as its own, so format
  // checks made through the device ask it (set by FakeD3D::own_devices).
  IDirect3D9* creator = nullptr;
  // Starts at one for whoever receives the new device.
  u32 refs = 1;
  // Left empty, the real capabilities pass unchanged. FakeD3D fills it from edit_device_caps when
  // it makes the device.
  std::function<void(D3DCAPS9&)> edit_caps;
  // Nothing here sets these back to zero. To measure a single step, a test sets them to zero first
  // or compares the values before and after.
  u32 presents = 0, resets = 0, clears = 0, sampler_sets = 0;
  u32 vertex_buffers_created = 0;
  DWORD last_clear_flags = 0;
  D3DCOLOR last_clear_color = 0;
  DWORD clip_planes_taken = 6;
  // Stays in force until the test clears it, unlike FakeD3D's create_failures, which runs out by
  // itself.
  bool fail_reset = false;
  bool fail_stream_source = false, fail_indices = false;
  // In call order with repeats, so the value in force is the last entry for a state, not the
  // first.
  std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> render_states;

  // Texture-stage and sampler state sets, in order.
  struct StageSet {
    // For a sampler set this is the sampler's number.
    DWORD stage;
    // A plain number, because it holds values of two different enumerations.
    u32 type;
    DWORD value;
    bool sampler;
  };
  std::vector<StageSet> stage_sets;
  u32 texture_sets = 0, transform_sets = 0, vertex_shader_sets = 0, pixel_shader_sets = 0;
  DWORD last_fvf = 0;
  std::map<u32, D3DMATRIX> transforms;  // the last matrix of each transform state
  // One entry for both kinds of buffer draw. The indexed field decides whether start counts
  // vertices or indices, and whether the base vertex, least index and vertex count mean anything.
  struct Draw {
    D3DPRIMITIVETYPE type;
    INT base_vertex;
    UINT min_index, vertex_count, start, primitives;
    bool indexed;
  };
  std::vector<Draw> draws;

  // Render, texture-stage and sampler state sets so far.
  size_t state_calls() const { return render_states.size() + stage_sets.size(); }
  // The last value set for a texture-stage (or sampler) state of a stage, or `none`.
  DWORD last_stage_state(DWORD stage, u32 type, bool sampler = false, DWORD none = 0xDEADBEEF) const {
    // Searches from the newest entry back, so the first match is the latest set. After sets of 1
    // and then 3 to one state, the answer is 3.
    for (auto it = stage_sets.rbegin(); it != stage_sets.rend(); ++it)
      if (it->stage == stage && it->type == type && it->sampler == sampler) return it->value;
    // A state that was never set can be told from one set to 0. A test whose real values could
    // equal the default marker passes another.
    return none;
  }

  // The last value set for a render state, or `none`.
  DWORD last_render_state(D3DRENDERSTATETYPE state, DWORD none = 0xDEADBEEF) const {
    // Searched from the back for the same reason as the stage states.
    for (auto it = render_states.rbegin(); it != render_states.rend(); ++it)
      if (it->first == state) return it->second;
    return none;
  }
};

// Answers come from the fields below, except for capabilities and devices, which start from the
// real graphics object and are then adjusted.
class FakeD3D final : public IDirect3D9 {
 public:
  // Direct3DCreate9 returns null when it fails, which the destructor allows for.
  FakeD3D() : real(Direct3DCreate9(D3D_SDK_VERSION)) {}
  ~FakeD3D() {
    if (real) real->Release();
  }

  // No other interface is offered, and the result pointer is cleared as COM expects of a refusal.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // An object whose count can reach zero here must have been made with new, because it deletes
  // itself.
  ULONG Release() override {
    if (--refs > 0) return refs;
    delete this;
    return 0;
  }

  UINT GetAdapterCount() override { return adapters; }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
    if (adapter >= adapters) return D3DERR_INVALIDCALL;
    *id = D3DADAPTER_IDENTIFIER9{};
    // The Description array has a fixed size, so a longer text is cut and still ends in a zero.
    // Passing the text through %s keeps a percent sign in it from being read as a format.
    snprintf(id->Description, sizeof id->Description, "%s", description.c_str());
    return D3D_OK;
  }
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT f) override {
    if (adapter >= adapters) return 0;
    // Looks the format up with find, because indexing the map would add an empty entry for each
    // format asked about.
    auto it = modes.find(f);
    return it == modes.end() ? 0 : UINT(it->second.size());
  }
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT f, UINT i, D3DDISPLAYMODE* out) override {
    auto it = modes.find(f);
    // Valid mode numbers run from 0 to one less than GetAdapterModeCount gives. A format without
    // modes is refused at number 0 already.
    if (adapter >= adapters || it == modes.end() || i >= it->second.size()) return D3DERR_INVALIDCALL;
    *out = it->second[i];
    // The format asked for is written over the stored one, so modes put into the map by hand need
    // not name it correctly.
    out->Format = f;
    return D3D_OK;
  }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    // All adapters share the one desktop mode.
    if (adapter >= adapters) return D3DERR_INVALIDCALL;
    *mode = desktop;
    return D3D_OK;
  }
  HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT back, BOOL windowed) override {
    if (!back_buffers.count(back)) return D3DERR_NOTAVAILABLE;
    // Full screen needs display and back buffer pixels of equal size: a 32-bit X8R8G8B8 display
    // refuses a 16-bit R5G6B5 back buffer. In a window the same pair is accepted.
    if (!windowed && d3d_format_bytes_per_pixel(display) != d3d_format_bytes_per_pixel(back))
      return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT f) override {
    // Only depth-stencil use is checked against depths. Other uses, textures included, are
    // answered from the back buffer formats.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return depths.count(f) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return back_buffers.count(f) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE ms,
                                     DWORD* levels) override {
    // Queries about no multisampling are counted too.
    ++multisample_queries;
    if (ms == D3DMULTISAMPLE_NONE) {
      *levels = 1;
      return D3D_OK;
    }
    *levels = multisample_levels;
    // One setting answers for all sample types and formats. At 0 the type is refused, though the
    // level count has still been written.
    return multisample_levels ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT back, D3DFORMAT depth) override {
    // A pair matches unless a test has listed it as refused, so with an empty map the answer is
    // yes for formats that are not in depths as well.
    auto it = depth_mismatch.find(back);
    if (it != depth_mismatch.end() && it->second.count(depth)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    // The real object is asked about its adapter 0 whatever adapter was named, because the extra
    // adapters exist only here. The ordinal is then changed to the one the caller asked about.
    HRESULT hr = real->GetDeviceCaps(0, type, caps);
    caps->AdapterOrdinal = adapter;
    if (SUCCEEDED(hr) && edit_adapter_caps) edit_adapter_caps(*caps);
    return hr;
  }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice9** out) override {
    *out = nullptr;
    // The request is recorded before a failure can be returned, so failed attempts show up as
    // well.
    ++create_calls;
    last_behavior = behavior;
    last_adapter = adapter;
    // Copied before the back buffer count can be lowered below, so it holds what the caller asked
    // for in this attempt.
    last_params = *params;
    // Counts down by one per call: with 2, the first two calls fail and the third makes a device.
    if (create_failures > 0) {
      --create_failures;
      // Writes a smaller count into the caller's own parameters, so a test can see whether the
      // next attempt uses it. At 0 the parameters are left alone.
      if (lower_back_buffers_to) params->BackBufferCount = lower_back_buffers_to;
      return D3DERR_NOTAVAILABLE;
    }
    // The real device works on this copy, so values it fills in do not reach the caller's
    // parameters.
    D3DPRESENT_PARAMETERS pp = RecordingDevice::headless(*params);
    IDirect3DDevice9* device = nullptr;
    // The real device is made on adapter 0. The adapter asked for is only recorded, in
    // last_adapter.
    HRESULT hr = real->CreateDevice(0, type, focus, behavior, &pp, &device);
    if (FAILED(hr)) return hr;
    // The wrapper takes over the reference just received and passes to the caller with a count of
    // one.
    last_device = new RecordingDevice(device);
    last_device->edit_caps = edit_device_caps;
    last_device->clip_planes_taken = clip_planes_taken;
    // No reference is added for this pointer, so this object must outlive the device's use of it.
    if (own_devices) last_device->creator = this;
    *out = last_device;
    return D3D_OK;
  }

  // Modes offered in one format: {width, height, refresh}.
  void offer(D3DFORMAT f, std::vector<std::array<UINT, 3>> list) {
    // Adds to the modes already offered, so several calls for one format build up a single list.
    // Mode numbers follow the order in which they were offered.
    for (auto& m : list) modes[f].push_back({m[0], m[1], m[2], f});
  }

  // Released once, by the destructor.
  IDirect3D9* real;
  u32 refs = 1;
  UINT adapters = 1;
  std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
  D3DDISPLAYMODE desktop{1280, 1024, 60, D3DFMT_X8R8G8B8};
  std::string description = "Headless test adapter";
  // These formats answer both the device type check and the format checks other than
  // depth-stencil. A test removes one to make it unavailable.
  std::set<D3DFORMAT> back_buffers{D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
  std::set<D3DFORMAT> depths{D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32, D3DFMT_D16};
  std::map<D3DFORMAT, std::set<D3DFORMAT>> depth_mismatch;  // back buffer -> depths refused
  DWORD multisample_levels = 0;
  u32 multisample_queries = 0;
  // The first edits what this object reports for an adapter, and the second what its devices
  // report. A test that needs the two to agree sets both.
  std::function<void(D3DCAPS9&)> edit_adapter_caps, edit_device_caps;
  DWORD clip_planes_taken = 6;
  int create_failures = 0;
  // Has an effect only on calls that create_failures makes fail.
  UINT lower_back_buffers_to = 0;
  int create_calls = 0;
  bool own_devices = false;  // devices answer GetDirect3D with this object
  DWORD last_behavior = 0;
  UINT last_adapter = 0;
  D3DPRESENT_PARAMETERS last_params{};
  // Not a counted reference: it is valid only until the device's last Release. A failed
  // CreateDevice leaves the earlier pointer here.
  RecordingDevice* last_device = nullptr;
};

}  // namespace fake3d
