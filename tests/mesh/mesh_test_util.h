#pragma once
// Small builders and fakes shared by the mesh tests.
#include <map>

#include "gfx/sys3d.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "mesh/plane_vertex.h"
#include "platform/gfx/d3d9.h"

namespace meshtest {

// A format-1 plane of n vertices at (i, 2i, 3i) with u, v (i, -i) and
// normal (0, 0, 1), and the given triangle entries of material 0.
inline void fill_plane(Plane& p, int n, int triangle_count, int material_count = 1) {
  p.init(n, triangle_count, material_count, 1);
  auto* v = p.vertex_records<PlaneVertex1>();
  for (int i = 0; i < n; ++i) {
    const float f = float(i);
    v[i] = PlaneVertex1{{f, 2 * f, 3 * f}, {0, 0, 1}, 0xFF102030u + u32(i), f, -f};
  }
  for (int t = 0; t < triangle_count; ++t) p.set_triangle(t, 0, u16(t % n), u16((t + 1) % n), u16((t + 2) % n));
}

// The device wrapper's tangent-frame paths for the life of the object:
// format 5 needs vertex shaders, tangent-space lighting the dot-product
// bump path.
class DeviceCaps {
 public:
  DeviceCaps(bool format5, bool tangent_lighting) : shaders_(sys3d.use_vertex_shaders), bump_(sys3d.use_dot3_bump) {
    sys3d.use_vertex_shaders = format5;
    sys3d.use_dot3_bump = tangent_lighting;
  }
  ~DeviceCaps() {
    sys3d.use_vertex_shaders = shaders_;
    sys3d.use_dot3_bump = bump_;
  }
  DeviceCaps(const DeviceCaps&) = delete;
  DeviceCaps& operator=(const DeviceCaps&) = delete;

 private:
  u32 shaders_, bump_;
};

// Textures of no manager, each holding one reference of the counter's own,
// and the references the materials took on them.
class TextureCounter {
 public:
  TextureCounter() = default;
  TextureCounter(const TextureCounter&) = delete;
  TextureCounter& operator=(const TextureCounter&) = delete;

  Texture* texture(int i) { return &textures_[i]; }

  // refs[t]: the references taken beyond the counter's own.
  struct Refs {
    int operator[](const Texture* t) const { return t->ref_count - 1; }
  } refs;

 private:
  Texture textures_[8];
};

// A device buffer that only counts its references; with a size it describes
// itself as vertex data of that size, and it never locks.
struct FakeVertexBuffer : IDirect3DVertexBuffer9 {
  ULONG refs = 1;
  UINT size = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetDevice(IDirect3DDevice9**) override { return E_FAIL; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT, UINT, void**, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT Unlock() override { return E_FAIL; }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override {
    if (!size) return E_FAIL;
    *desc = D3DVERTEXBUFFER_DESC{};
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Size = size;
    return D3D_OK;
  }
};

struct FakeIndexBuffer : IDirect3DIndexBuffer9 {
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetDevice(IDirect3DDevice9**) override { return E_FAIL; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT, UINT, void**, DWORD) override { return E_FAIL; }
  HRESULT Unlock() override { return E_FAIL; }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC*) override { return E_FAIL; }
};

}  // namespace meshtest
