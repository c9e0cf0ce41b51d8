// The device's resource creation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gfx/gl.h"
#include "platform/gfx/gl_device.h"

namespace plat::gfx {

// ---- resource creation -----------------------------------------------------------

HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, void*) {
  // The pointer is checked before anything is created, then cleared, so a call that fails later
  // leaves the caller with null and not a stale pointer.
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto* t = new Texture(this);
  // The fourth argument is 1 for a flat texture, while CreateCubeTexture passes 6 for its faces.
  HRESULT hr = t->init(w, h, levels, 1, usage, format, pool);
  if (FAILED(hr)) {
    // A half-built object is given up through Release, like any counted object, and not with
    // delete.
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
  // Depth formats are refused here. An unknown format gives a null entry, passes this test and is
  // left for init to judge.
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
  // GL commands act on the context current on the calling thread, so it is made current before
  // init can issue any.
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
  // The null test must come first, as an unknown format has no entry to read. Multisampled targets
  // are refused; the unnamed quality and lockable arguments are ignored.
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
  // Unlike the two creators above, this one takes the caller's pool, except the managed one.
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
  // Here *out is written only on success, so a failing call leaves the caller's value as it was.
  if (!e || !out) return D3DERR_INVALIDCALL;
  auto* d = new VertexDecl(this);
  // The list ends at the element with stream 0xFF, which is not stored: two elements and an end
  // mark give two entries. The index is tested first, so a list without an end mark is read no
  // further than the maximum.
  for (u32 i = 0; i < MAXD3DDECLLENGTH && e[i].Stream != 0xFF; ++i) {
    int size;
    u32 type;
    bool norm;
    // Only the verdict of decl_type matters here; its three results are dropped. One bad element
    // refuses the whole declaration.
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
  // The size is in bytes and the code is held as DWORDs, so 64 bytes copy 16 of them. The copy
  // frees the shader from the caller's memory.
  s->code.assign(function, function + size / 4);
  std::string err;
  // Code that translates but turns out to be a pixel shader is refused as well. The error text is
  // not passed on.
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
  // The kind test is the reverse of the one in CreateVertexShader: vertex code is refused.
  if (!translate_shader(s->code.data(), size, s->glsl, err) || s->glsl.vertex) {
    s->Release();
    return D3DERR_INVALIDCALL;
  }
  s->id = next_id();
  *out = s;
  return D3D_OK;
}

void Device::forget_shader(ShaderObject* s) {
  // The deletions below need this device's context to be current.
  make_current();
  for (auto it = programs_.begin(); it != programs_.end();) {
    Program* p = it->second;
    if (p->vs == s || p->ps == s) {
      // Dropping the current program and marking it dirty makes the next draw choose again and not
      // follow a freed pointer.
      if (program_ == p) {
        program_ = nullptr;
        dirty_ |= kDProgram;
      }
      // GL keeps a deleted program alive while it is in use, and may hand its name out again
      // later. Unbinding through the cache keeps the cached name from matching a new program by
      // chance.
      if (cache_.program() == p->gl) cache_.use_program(0);
      glDeleteProgram(p->gl);
      delete p;
      // Erasing yields the next iterator, so only the other branch advances.
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
  // The shaders go after the programs, since GL holds back the deletion of a shader still attached
  // to one. Zeroed names make a second call delete nothing.
  if (s->gl_shader) glDeleteShader(s->gl_shader);
  s->gl_shader = 0;
  for (auto& row : s->post_shaders)
    for (u32& sh : row) {
      if (sh) glDeleteShader(sh);
      sh = 0;
    }
}

}  // namespace plat::gfx
