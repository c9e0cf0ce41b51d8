#pragma once
// A small headless device for the graphics tests, with pixel read-back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/d3d9.h"
#include "platform/gfx/d3dx9.h"

namespace gfxtest {

constexpr u32 kSize = 64;

// Pre-transformed vertex with colour and two texture sets.
struct TlVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// World-space vertex with normal, colour and one texture set.
struct Vertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

inline D3DMATRIX identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}
// Left-handed orthographic projection of a w x h view.
inline D3DMATRIX ortho(float w, float h, float zn, float zf) {
  D3DMATRIX m{};
  m._11 = 2 / w, m._22 = 2 / h, m._33 = 1 / (zf - zn), m._43 = -zn / (zf - zn), m._44 = 1;
  return m;
}
inline D3DMATRIX perspective(float fovy, float aspect, float zn, float zf) {
  D3DMATRIX m{};
  float ys = 1.0f / std::tan(fovy / 2);
  m._11 = ys / aspect, m._22 = ys, m._33 = zf / (zf - zn), m._34 = 1, m._43 = -zn * zf / (zf - zn);
  return m;
}

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(open_device(d3d, dev, params));
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void TearDown() override {
    if (dev) {
      EXPECT_EQ(dev->Release(), 0u);
    }
    if (d3d) d3d->Release();
  }

  // A kSize x kSize headless device with a depth and stencil buffer.
  static void open_device(IDirect3D9*& d3d, IDirect3DDevice9*& dev, D3DPRESENT_PARAMETERS& params) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr) << "no display";
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    params = pp;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK)
        << "no device: " << plat::gfx_last_device_error();
  }

  // The back buffer's pixel (x, y) as 0xAARRGGBB.
  u32 pixel(u32 x, u32 y) {
    IDirect3DSurface9* bb = nullptr;
    EXPECT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DLOCKED_RECT lr;
    u32 v = 0;
    if (bb && bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      std::memcpy(&v, static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
      bb->UnlockRect();
    }
    if (bb) bb->Release();
    return v;
  }
  u32 rgb(u32 x, u32 y) { return pixel(x, y) & 0xFFFFFF; }

  void clear(D3DCOLOR c) {
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, c, 1.0f, 0), D3D_OK);
  }

  // A screen-space quad over (x0, y0)-(x1, y1).
  void quad(float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f) {
    TlVertex v[4] = {
        {x0, y0, z, 1, c, 0, 0}, {x1, y0, z, 1, c, 1, 0}, {x0, y1, z, 1, c, 0, 1}, {x1, y1, z, 1, c, 1, 1}};
    dev->SetFVF(kTlFvf);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
  }
  void full_quad(D3DCOLOR c) { quad(0, 0, float(kSize), float(kSize), c); }

  // A square of side 2 around the origin at depth z, facing -z, drawn with
  // the current transforms.
  void world_quad(float z, D3DCOLOR c) {
    Vertex v[4] = {{-1, 1, z, 0, 0, -1, c, 0, 0},
                   {1, 1, z, 0, 0, -1, c, 1, 0},
                   {-1, -1, z, 0, 0, -1, c, 0, 1},
                   {1, -1, z, 0, 0, -1, c, 1, 1}};
    dev->SetFVF(kFvf);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
  }
  // Identity world and view, an orthographic 2 x 2 view from depth 0 to 10.
  void ortho_view() {
    D3DMATRIX i = identity(), p = ortho(2, 2, 0, 10);
    dev->SetTransform(D3DTS_WORLD, &i);
    dev->SetTransform(D3DTS_VIEW, &i);
    dev->SetTransform(D3DTS_PROJECTION, &p);
  }

  // A managed 2D texture of one level filled from ARGB texels.
  IDirect3DTexture9* texture(u32 w, u32 h, const std::vector<u32>& texels, D3DFORMAT f = D3DFMT_A8R8G8B8) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, f, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (u32 y = 0; y < h; ++y) std::memcpy(static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch), &texels[y * w], w * 4);
    t->UnlockRect(0);
    return t;
  }
  IDirect3DTexture9* solid(D3DCOLOR c) { return texture(2, 2, {c, c, c, c}); }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
  D3DPRESENT_PARAMETERS params{};
};

// One device for all tests of a suite, reset before each test (a reset
// gives every state its default), for tests that use a device without
// testing its creation, loss or end: a device takes long to make.
class SharedGfxTest : public GfxTest {
 protected:
  static void SetUpTestSuite() { open_device(shared_d3d, shared_dev, shared_params); }
  static void TearDownTestSuite() {
    if (shared_dev) {
      EXPECT_EQ(shared_dev->Release(), 0u);
    }
    if (shared_d3d) shared_d3d->Release();
    shared_dev = nullptr;
    shared_d3d = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(shared_dev, nullptr) << "no device: " << plat::gfx_last_device_error();
    d3d = shared_d3d;
    dev = shared_dev;
    params = shared_params;
    ASSERT_EQ(dev->Reset(&params), D3D_OK) << "a default-pool object of the last test is still alive";
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void TearDown() override {
    // Every reference the test took is given back.
    if (dev) {
      dev->AddRef();
      EXPECT_EQ(dev->Release(), 1u);
    }
    d3d = nullptr;
    dev = nullptr;
  }

  static inline IDirect3D9* shared_d3d = nullptr;
  static inline IDirect3DDevice9* shared_dev = nullptr;
  static inline D3DPRESENT_PARAMETERS shared_params{};
};

// Channel closeness for values that pass through filtering or arithmetic.
inline bool near_color(u32 a, u32 b, int tol = 3) {
  for (int s = 0; s < 32; s += 8) {
    int d = int((a >> s) & 255) - int((b >> s) & 255);
    if (d < -tol || d > tol) return false;
  }
  return true;
}

}  // namespace gfxtest

#define EXPECT_COLOR(actual, expected) \
  EXPECT_PRED2([](u32 a, u32 b) { return gfxtest::near_color(a, b); }, actual, expected)
