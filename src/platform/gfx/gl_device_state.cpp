// The device's state setters: kept as given, marked dirty for the next draw.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gfx/gl.h"
#include "platform/gfx/gl_device.h"

namespace plat::gfx {

// ---- state setters ----------------------------------------------------------------

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  if (state == D3DTS_VIEW) {
    view_ = *m;
    // Matrices are not compared with the old value, so setting an equal one still counts as a
    // change.
    ++version_[kGTransform];
    // The light values depend on the view too, so their counter moves along; a new projection
    // leaves them alone.
    ++version_[kGLights];
  } else if (state == D3DTS_PROJECTION) {
    proj_ = *m;
    ++version_[kGTransform];
  } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
    // The slot is the distance from the first state of the range: D3DTS_TEXTURE3 lands in slot 3.
    texmat_[state - D3DTS_TEXTURE0] = *m;
    ++version_[kGTexMat];
  } else if (state >= D3DTS_WORLD && state <= D3DTS_WORLD3) {
    // Four world matrices are kept, and a world state beyond the fourth is refused.
    world_[state - D3DTS_WORLD] = *m;
    ++version_[kGTransform];
  } else {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
  // The ranges match those of SetTransform. An unsupported state leaves *m untouched.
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
  // The rectangle must lie within target 0: on a 1024 wide target, X 512 with width 512 passes and
  // width 513 fails. With no target bound there is no size to check against.
  if (rt && (vp->X + vp->Width > rt->width() || vp->Y + vp->Height > rt->height())) return D3DERR_INVALIDCALL;
  viewport_ = *vp;
  dirty_ |= kDViewport;
  ++version_[kGViewport];
  // Point sizes in Direct3D scale with the viewport height, so the point values go stale as well.
  ++version_[kGPoint];
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
  if (!light || index >= kMaxLights) return D3DERR_INVALIDCALL;
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  // Only a first setting or a change of type can need another program; a new colour or position
  // just moves the counter. The test must run before the stored light is overwritten.
  if (!light_set_[index] || lights_[index].Type != light->Type) dirty_ |= kDProgram;
  lights_[index] = *light;
  light_set_[index] = true;
  ++version_[kGLights];
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
  // A slot that was never filled fails, even though its index is in range.
  if (!light || index >= kMaxLights || !light_set_[index]) return D3DERR_INVALIDCALL;
  *light = lights_[index];
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (index >= kMaxLights) return D3DERR_INVALIDCALL;
  // This runs for a FALSE enable as well, so afterwards GetLight succeeds on that index. Fields
  // not named below stay zero.
  if (!light_set_[index]) {
    // Enabling a light never set gives the default white directional light.
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 0};
    l.Direction = {0, 0, 1};
    lights_[index] = l;
    light_set_[index] = true;
  }
  // The BOOL is reduced to true or false first, so passing 2 for a light already on changes
  // nothing and costs no new program.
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
  // The size is that of the whole stored plane, so the caller must supply all its floats.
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
  // Repeated values stop here, which keeps redundant calls from dirtying anything.
  if (rs_[state] == value) return D3D_OK;
  rs_[state] = value;
  // The case decides what the next draw must redo: dirty flags for the program, raster or clip
  // state, version counters for groups of values. A state that alters both needs both.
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
      // These choose what the program computes, so a new value calls for another program and not
      // just new numbers.
      dirty_ |= kDProgram;
      break;
    case D3DRS_POINTSPRITEENABLE:
      dirty_ |= kDProgram | kDRaster;
      break;
    case D3DRS_AMBIENT:
      // The ambient colour is only a number among the light values, so the program stays.
      ++version_[kGLights];
      break;
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
      // The pixel program holds the fog mode.
      dirty_ |= kDProgram;
      ++version_[kGFog];
      break;
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_RANGEFOGENABLE:
      // These are plain fog values; the modes above are what select the program.
      ++version_[kGFog];
      break;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
      // The pixel program holds the alpha test.
      dirty_ |= kDProgram;
      ++version_[kGAlpha];
      break;
    case D3DRS_ALPHAREF:
      // The reference is a value handed to the program, while the comparison is part of it. Going
      // from 128 to 64 therefore keeps the program.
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
      // Any state not listed is taken as raster state. One that affects the program or a value
      // group needs its own case, or its change would not reach them.
      dirty_ |= kDRaster;
      break;
  }
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (!texture || stage >= 16) return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  // The caller receives its own reference and must release it. An empty stage succeeds with null.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  if (stage >= 16) return D3DERR_INVALIDCALL;
  IDirect3DBaseTexture9* old = textures_[stage];
  if (old == texture) return D3D_OK;
  // The program depends on whether a stage has a texture and of which kind.
  D3DRESOURCETYPE ot = old ? old->GetType() : D3DRESOURCETYPE(0);
  // An empty stage counts as type 0, which no real resource has. Swapping one 2D texture for
  // another keeps the program, while 2D to cube or to none marks it. Both types are read before
  // bind, as the old texture may not outlive it.
  D3DRESOURCETYPE nt = texture ? texture->GetType() : D3DRESOURCETYPE(0);
  if (ot != nt) dirty_ |= kDProgram;
  bind(textures_[stage], texture);
  dirty_ |= kDTextures;
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Only 8 stages have these states, though SetTexture accepts 16.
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
      // The bump matrix, its scale and offset, and the stage constant are numbers, so only the
      // pixel values are refreshed. The remaining stage states fall to the default and mark the
      // program.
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
  // The cast is unchecked, so the buffer must come from this implementation. There is no test for
  // an equal setting: each accepted call marks the input dirty.
  bind(s.buffer, static_cast<VertexBuffer*>(buffer));
  s.offset = offset;
  s.stride = stride;
  dirty_ |= kDInput;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  // All three outputs are required, even if the caller wants only one.
  if (stream >= 16 || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
  *buffer = streams_[stream].buffer;
  if (*buffer) (*buffer)->AddRef();
  *offset = streams_[stream].offset;
  *stride = streams_[stream].stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
  // Unlike a stream change, this raises no dirty flag and moves no counter.
  bind(indices_, static_cast<IndexBuffer*>(buffer));
  return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  VertexDecl* d = static_cast<VertexDecl*>(decl);
  if (d == decl_) return D3D_OK;
  bind(decl_, d);
  // The elements shape both the vertex input setup and the program, and the fog values are
  // refreshed along with them.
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
  // Zero is accepted and leaves the current declaration in place.
  if (fvf == 0) return D3D_OK;
  if (decl_ && decl_->fvf == fvf) return D3D_OK;
  auto it = fvf_decls_.find(fvf);
  VertexDecl* d;
  // Each FVF code gets one declaration, kept in the map and reused. Switching back to a known code
  // thus yields the same pointer and id, which SetVertexDeclaration can compare.
  if (it != fvf_decls_.end()) {
    d = it->second;
  } else {
    std::vector<D3DVERTEXELEMENT9> e;
    // The conversion comes before the allocation, so a bad code leaves nothing to release and
    // nothing in the map.
    if (!fvf_elements(fvf, e)) return D3DERR_INVALIDCALL;
    d = new VertexDecl(this);
    // The last entry is the end mark and is dropped, as CreateVertexDeclaration does: three
    // entries store two elements.
    d->elements.assign(e.begin(), e.end() - 1);
    d->fvf = fvf;
    d->id = next_id();
    fvf_decls_[fvf] = d;
  }
  return SetVertexDeclaration(d);
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  VertexShader* s = static_cast<VertexShader*>(shader);
  // Shaders are compared by pointer, so two objects made from the same code still count as a
  // change. Null is accepted and clears the shader.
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
  // Clearing targets 1 to 3 succeeds and does nothing; putting a surface there fails. Index 0 is
  // the reverse: it must have one.
  if (index > 0) return surface ? D3DERR_INVALIDCALL : D3D_OK;  // one target at a time
  Surface* s = as_surface(surface);
  if (!s->gl_backed() || s->is_depth() || !(s->store().usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  // Setting the same target again is not skipped, because it too must reset the viewport. A caller
  // wanting a smaller viewport has to set it after this call.
  bind(rt_[0], s);
  // A new target resets the viewport to all of it.
  viewport_ = {0, 0, s->width(), s->height(), 0.0f, 1.0f};
  // The colour write mask depends on the target's format.
  dirty_ |= kDFbo | kDViewport | kDRaster;
  // The viewport was written directly and not through SetViewport, so both counters it moves are
  // moved here.
  ++version_[kGViewport];
  ++version_[kGPoint];
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (!surface || index >= 4) return D3DERR_INVALIDCALL;
  *surface = rt_[index];
  // An empty slot reports not found, with the output already null. The reference is added only
  // past this test.
  if (!*surface) return D3DERR_NOTFOUND;
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  Surface* s = as_surface(surface);
  // Null passes and unbinds the depth surface; any other surface must have a depth format.
  if (s && !s->is_depth()) return D3DERR_INVALIDCALL;
  bind(ds_, s);
  // The framebuffer's attachments change, and the raster state is applied anew for the new depth
  // surface or its absence.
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

}  // namespace plat::gfx
