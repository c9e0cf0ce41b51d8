/*
 * Stands in for a Direct3D 9 device: each call is forwarded to the real device held in inner,
 * except AddRef and Release, which work on a reference count of its own. Four setters, for render
 * states, stage textures, texture-stage states and sampler states, do more. Each bumps the counter
 * of its kind, reads the current value back from the real device, adds to changing_calls when the
 * new value differs, and then forwards the call whatever the comparison gave. The counters are
 * public and run on from construction, so a caller that wants the count of one stretch of work
 * takes a difference or zeroes them itself.
 */
#pragma once
// A device that passes every call to the real one and counts the state
// calls that reach it: render states, texture-stage states, sampler states
// and stage textures, and which of them change what the device holds. Benchmarks put it between the device wrapper and
// the device.
#include "platform/gfx/d3d9.h"

// clang-format off
class CountingDevice final : public IDirect3DDevice9 {
 public:
  // Stores the pointer without taking a reference and without a null check. The real device must
  // therefore be valid and must outlive this object, since nearly every method goes straight
  // through it.
  explicit CountingDevice(IDirect3DDevice9* real) : inner(real) {}

  // The sum of the four kinds, changing or not. With 3 render, 2 stage, 4 sampler and 1 texture
  // call it gives 10. changing_calls is left out because it counts some of these same calls a
  // second time.
  u64 state_calls() const { return render_calls + stage_calls + sampler_calls + texture_calls; }

  // Calls made directly on this pointer skip the counters, but they still alter the values that
  // later setters compare against.
  IDirect3DDevice9* inner;
  // Plain integers with no locking, so the device has to be driven from one thread for the counts
  // to hold. A setter raises its counter before it forwards the call, so a call the real device
  // rejects is counted too.
  u64 render_calls = 0, stage_calls = 0, sampler_calls = 0, texture_calls = 0;
  // Those of them that change a value the device holds: the least any
  // cache above it could send.
  u64 changing_calls = 0;

  // The request goes to the real device as it is, so the answer and any reference that comes with
  // it are the real device's and leave refs_ alone.
  HRESULT QueryInterface(REFIID iid, void** out) override { return inner->QueryInterface(iid, out); }
  // The wrapper's reference is the counting device's own; the real device
  // belongs to whoever made this one.
  ULONG AddRef() override { return ++refs_; }
  // Stops at zero, because refs_ is unsigned and one more decrement would wrap to a huge count.
  // Reaching zero neither deletes this object nor releases inner, so it can live on the stack and
  // its counters can still be read after the last release.
  ULONG Release() override { return refs_ > 0 ? --refs_ : 0; }
  HRESULT TestCooperativeLevel() override { return inner->TestCooperativeLevel(); }
  UINT GetAvailableTextureMem() override { return inner->GetAvailableTextureMem(); }
  HRESULT GetDirect3D(IDirect3D9** d3d) override { return inner->GetDirect3D(d3d); }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return inner->GetDeviceCaps(caps); }
  HRESULT GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) override { return inner->GetDisplayMode(swap_chain, mode); }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override { return inner->GetCreationParameters(params); }
  HRESULT SetCursorProperties(UINT hot_x, UINT hot_y, IDirect3DSurface9* image) override { return inner->SetCursorProperties(hot_x, hot_y, image); }
  void SetCursorPosition(int x, int y, DWORD flags) override { inner->SetCursorPosition(x, y, flags); }
  BOOL ShowCursor(BOOL show) override { return inner->ShowCursor(show); }
  // The counters are kept across a reset. No shadow copy needs clearing either: the setters read
  // the old value from the real device each time, so after a reset they compare against whatever
  // it then holds.
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override { return inner->Reset(params); }
  // A frame's end does not touch the counters, so counts per frame come from the values before and
  // after it, or from a total divided by the number of frames.
  HRESULT Present(const RECT* src, const RECT* dst, HWND window, const void* dirty) override { return inner->Present(src, dst, window, dirty); }
  HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override { return inner->GetBackBuffer(swap_chain, index, type, surface); }
  void SetGammaRamp(UINT swap_chain, DWORD flags, const D3DGAMMARAMP* ramp) override { inner->SetGammaRamp(swap_chain, flags, ramp); }
  void GetGammaRamp(UINT swap_chain, D3DGAMMARAMP* ramp) override { inner->GetGammaRamp(swap_chain, ramp); }
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, void* shared) override { return inner->CreateTexture(width, height, levels, usage, format, pool, texture, shared); }
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture, void* shared) override { return inner->CreateCubeTexture(edge, levels, usage, format, pool, texture, shared); }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer, void* shared) override { return inner->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared); }
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer, void* shared) override { return inner->CreateIndexBuffer(length, usage, format, pool, buffer, shared); }
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD ms_quality, BOOL lockable, IDirect3DSurface9** surface, void* shared) override { return inner->CreateRenderTarget(width, height, format, ms, ms_quality, lockable, surface, shared); }
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD ms_quality, BOOL discard, IDirect3DSurface9** surface, void* shared) override { return inner->CreateDepthStencilSurface(width, height, format, ms, ms_quality, discard, surface, shared); }
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface, void* shared) override { return inner->CreateOffscreenPlainSurface(width, height, format, pool, surface, shared); }
  HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* src_rect, IDirect3DSurface9* dst, const POINT* dst_point) override { return inner->UpdateSurface(src, src_rect, dst, dst_point); }
  HRESULT GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dst) override { return inner->GetRenderTargetData(render_target, dst); }
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* src_rect, IDirect3DSurface9* dst, const RECT* dst_rect, D3DTEXTUREFILTERTYPE filter) override { return inner->StretchRect(src, src_rect, dst, dst_rect, filter); }
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override { return inner->ColorFill(surface, rect, color); }
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override { return inner->SetRenderTarget(index, surface); }
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override { return inner->GetRenderTarget(index, surface); }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override { return inner->SetDepthStencilSurface(surface); }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override { return inner->GetDepthStencilSurface(surface); }
  HRESULT BeginScene() override { return inner->BeginScene(); }
  HRESULT EndScene() override { return inner->EndScene(); }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override { return inner->Clear(count, rects, flags, color, z, stencil); }
  // Transforms, like the viewport, material, lights and clip planes around them, are forwarded
  // uncounted. state_calls() is thus not the number of all set calls a frame makes.
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override { return inner->SetTransform(state, matrix); }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override { return inner->GetTransform(state, matrix); }
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override { return inner->SetViewport(viewport); }
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override { return inner->GetViewport(viewport); }
  HRESULT SetMaterial(const D3DMATERIAL9* material) override { return inner->SetMaterial(material); }
  HRESULT GetMaterial(D3DMATERIAL9* material) override { return inner->GetMaterial(material); }
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override { return inner->SetLight(index, light); }
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override { return inner->GetLight(index, light); }
  HRESULT LightEnable(DWORD index, BOOL enable) override { return inner->LightEnable(index, enable); }
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return inner->GetLightEnable(index, enable); }
  HRESULT SetClipPlane(DWORD index, const float* plane) override { return inner->SetClipPlane(index, plane); }
  HRESULT GetClipPlane(DWORD index, float* plane) override { return inner->GetClipPlane(index, plane); }
  // The old value has to be read before the forward, since afterwards it would equal the new one.
  // If the device holds 1 and is sent 1, 0, 0, render_calls grows by 3 and changing_calls by 1.
  // The extra read happens on every call, so times taken through this class include its cost.
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    ++render_calls;
    DWORD old = 0;
    // A failed read counts as a change, since nothing shows that the value was already there; on a
    // device that refuses such reads every call would count as changing. The comparison is of raw
    // bits, so for a state that carries a float, 0.0 and -0.0 are different values.
    if (inner->GetRenderState(state, &old) != D3D_OK || old != value) ++changing_calls;
    return inner->SetRenderState(state, value);
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override { return inner->GetRenderState(state, value); }
  HRESULT SetScissorRect(const RECT* rect) override { return inner->SetScissorRect(rect); }
  HRESULT GetScissorRect(RECT* rect) override { return inner->GetScissorRect(rect); }
  // The reference that comes with the returned texture passes to the caller, who releases it as
  // with the real device.
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override { return inner->GetTexture(stage, texture); }
  // Textures are compared by pointer: binding another texture with the same contents is a change,
  // and so is going from a texture to null. Binding null where nothing is bound is not.
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
    ++texture_calls;
    // Starts as null so that a read that fails without writing it leaves nothing to release below.
    IDirect3DBaseTexture9* old = nullptr;
    if (inner->GetTexture(stage, &old) != D3D_OK || old != texture) ++changing_calls;
    // GetTexture adds a reference to the texture it returns. Without this release each call on a
    // stage with a texture bound would leak one, and the texture would never be freed. It comes
    // after the comparison, the last use of the pointer.
    if (old) old->Release();
    return inner->SetTexture(stage, texture);
  }
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override { return inner->GetTextureStageState(stage, type, value); }
  // The old value is looked up by stage and type together, so sending the same value to stage 0
  // and then to stage 1 can count as two changes.
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    ++stage_calls;
    DWORD old = 0;
    if (inner->GetTextureStageState(stage, type, &old) != D3D_OK || old != value) ++changing_calls;
    return inner->SetTextureStageState(stage, type, value);
  }
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override { return inner->GetSamplerState(sampler, type, value); }
  // Sampler states have a counter apart from the texture-stage states, and the old value is that
  // of this sampler and type alone.
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    ++sampler_calls;
    DWORD old = 0;
    if (inner->GetSamplerState(sampler, type, &old) != D3D_OK || old != value) ++changing_calls;
    return inner->SetSamplerState(sampler, type, value);
  }
  // Draw calls are not counted, so a ratio of state calls to draws needs the number of draws from
  // elsewhere.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override { return inner->DrawPrimitive(type, start_vertex, primitive_count); }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index, UINT vertex_count, UINT start_index, UINT primitive_count) override { return inner->DrawIndexedPrimitive(type, base_vertex, min_index, vertex_count, start_index, primitive_count); }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) override { return inner->DrawPrimitiveUP(type, primitive_count, vertices, stride); }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT primitive_count, const void* indices, D3DFORMAT index_format, const void* vertices, UINT stride) override { return inner->DrawIndexedPrimitiveUP(type, min_index, vertex_count, primitive_count, indices, index_format, vertices, stride); }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override { return inner->CreateVertexDeclaration(elements, decl); }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override { return inner->SetVertexDeclaration(decl); }
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override { return inner->GetVertexDeclaration(decl); }
  HRESULT SetFVF(DWORD fvf) override { return inner->SetFVF(fvf); }
  HRESULT GetFVF(DWORD* fvf) override { return inner->GetFVF(fvf); }
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override { return inner->CreateVertexShader(function, shader); }
  // Shader bindings and their constants, for vertex and pixel shaders alike, pass through
  // uncounted, as do vertex declarations, streams and indices.
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override { return inner->SetVertexShader(shader); }
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override { return inner->GetVertexShader(shader); }
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override { return inner->SetVertexShaderConstantF(start, data, count); }
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override { return inner->GetVertexShaderConstantF(start, data, count); }
  HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override { return inner->SetVertexShaderConstantI(start, data, count); }
  HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override { return inner->GetVertexShaderConstantI(start, data, count); }
  HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override { return inner->SetVertexShaderConstantB(start, data, count); }
  HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override { return inner->GetVertexShaderConstantB(start, data, count); }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override { return inner->SetStreamSource(stream, buffer, offset, stride); }
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override { return inner->GetStreamSource(stream, buffer, offset, stride); }
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override { return inner->SetIndices(buffer); }
  HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override { return inner->GetIndices(buffer); }
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override { return inner->CreatePixelShader(function, shader); }
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override { return inner->SetPixelShader(shader); }
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override { return inner->GetPixelShader(shader); }
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override { return inner->SetPixelShaderConstantF(start, data, count); }
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override { return inner->GetPixelShaderConstantF(start, data, count); }
  HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override { return inner->SetPixelShaderConstantI(start, data, count); }
  HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override { return inner->GetPixelShaderConstantI(start, data, count); }
  HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override { return inner->SetPixelShaderConstantB(start, data, count); }
  HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override { return inner->GetPixelShaderConstantB(start, data, count); }

 private:
  // Starts at one, the reference handed to the first holder, so a single Release without any
  // AddRef brings it to zero.
  ULONG refs_ = 1;
};
// clang-format on
