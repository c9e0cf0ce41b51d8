/*
 * Runs mesh drawing tests on one device per suite, made by putting a recording Direct3D object
 * behind the seam before the device wrapper starts. Because that device outlives each test, SetUp
 * clears its recordings and cached states together and TearDown resets the masks. The free
 * functions read back the drawn pixels and build the small planes that tests draw.
 */
#include "mesh_device.h"

#include <cstring>

#include "gfx/seams/direct3d_seam.h"
#include "gfx/video_config.h"

namespace meshtest {

namespace {

fake3d::FakeD3D* fake = nullptr;
Direct3DSeam* saved_direct3d = nullptr;

// The suite's recording graphics object in place of the platform's.
class FakeDirect3D final : public Direct3DSeam {
 public:
  // The caller gets a reference of its own to release; the suite's first reference keeps the
  // object alive until TearDownTestSuite.
  IDirect3D9* create_direct3d(UINT) override {
    fake->AddRef();
    return fake;
  }
} fake_direct3d;

}  // namespace

void MeshDeviceSuite::SetUpTestSuite() {
  fake = new fake3d::FakeD3D;
  // The old seam is saved before the new one replaces it, and both the seam and the 640 by 480
  // mode must be in place before init creates the device.
  saved_direct3d = &direct3d_seam();
  install_direct3d_seam(fake_direct3d);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 640;
  video_config.height = 480;
  fake->offer(D3DFMT_X8R8G8B8, {{640, 480, 60}});
  EXPECT_EQ(sys3d.init(), 1);
}

// The device goes first, while its seam and the recording object still exist; clearing the pointer
// then makes dev() answer null.
void MeshDeviceSuite::TearDownTestSuite() {
  sys3d.deinit();
  sys3d.use_vertex_shaders = 0;
  sys3d.use_dot3_bump = 0;
  install_direct3d_seam(*saved_direct3d);
  fake->Release();
  fake = nullptr;
}

fake3d::RecordingDevice* MeshDeviceSuite::dev() { return fake ? fake->last_device : nullptr; }

void MeshDeviceSuite::SetUp() {
  // A fatal check, because the lines below dereference dev().
  ASSERT_NE(sys3d.device, nullptr) << "the device did not start";
  dev()->render_states.clear();
  dev()->stage_sets.clear();
  dev()->draws.clear();
  dev()->transforms.clear();
  dev()->texture_sets = 0;
  // Caches must be dropped along with the recordings, or a state still held as set would not be
  // sent again and the test would miss it.
  sys3d.reset_state_caches();
  // The material a previous test applied is forgotten with the states: a
  // blend mode taken as applied would skip the blend step and leave the
  // lighting unknown, which the shader builder takes as on.
  sys3d.prime_material_request();
  sys3d.world_kind = 0;
  IDirect3DDevice9* d = sys3d.device;
  for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) d->SetTransform(t, &identity_matrix);
  sys3d.view_matrix = sys3d.projection_matrix = identity_matrix;
  const D3DVIEWPORT9 viewport{0, 0, 640, 480, 0.0f, 1.0f};
  d->SetViewport(&viewport);
  // Clear works within the viewport, so it follows SetViewport; its own traces are then wiped so
  // that counts start at zero.
  clear_screen();
  dev()->draws.clear();
  dev()->clears = 0;
}

void MeshDeviceSuite::TearDown() {
  sys3d.set_stencil_enable(0);
  sys3d.set_color_write_enable(0xF);
}

u32 MeshDeviceSuite::pixel(i32 x, i32 y) { return back_buffer_pixel(x, y); }

namespace {

// Calls read(bits, pitch, width, height) on the locked back buffer.
template <class Read>
void read_back_buffer(Read read) {
  IDirect3DSurface9* bb = nullptr;
  // On failure the callback is not run, so callers keep their initial value: 0 for one pixel, an
  // empty vector for the whole buffer.
  if (!sys3d.device || sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return;
  D3DSURFACE_DESC desc{};
  bb->GetDesc(&desc);
  D3DLOCKED_RECT lr{};
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    read(static_cast<const u8*>(lr.pBits), size_t(lr.Pitch), desc.Width, desc.Height);
    bb->UnlockRect();
  }
  // GetBackBuffer added a reference, which is given back even when the lock failed.
  bb->Release();
}

}  // namespace

u32 back_buffer_pixel(i32 x, i32 y) {
  u32 v = 0;
  // Rows are pitch bytes apart and pixels 4 bytes: with a pitch of 2560, pixel (3, 2) starts at
  // byte 5132. The caller keeps x and y inside the buffer.
  read_back_buffer(
      [&](const u8* bits, size_t pitch, u32, u32) { std::memcpy(&v, bits + size_t(y) * pitch + size_t(x) * 4, 4); });
  return v & 0xFFFFFF;
}

std::vector<u32> back_buffer_pixels() {
  std::vector<u32> out;
  read_back_buffer([&](const u8* bits, size_t pitch, u32 w, u32 h) {
    out.resize(size_t(w) * h);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        std::memcpy(&out[size_t(y) * w + x], bits + y * pitch + size_t(x) * 4, 4);
        // Drops the top byte, which holds no colour, so pixels compare equal to plain 0xRRGGBB
        // values.
        out[size_t(y) * w + x] &= 0xFFFFFF;
      }
  });
  return out;
}

void MeshDeviceSuite::clear_screen() {
  sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
}

void show_vertex_colours(PlaneMaterial& m) {
  m.effect = 14;
  m.shade_mode = 0;
  m.flags = 2;
}

void put_quad(Plane& p, i32 q, u16 material, float x0, float y0, float x1, float y1, u32 argb) {
  auto* v = p.vertex_records<PlaneVertex1>() + q * 4;
  v[0] = PlaneVertex1{{x0, y0, 0.5f}, {0, 0, -1}, argb, 0, 0};
  v[1] = PlaneVertex1{{x1, y0, 0.5f}, {0, 0, -1}, argb, 1, 0};
  v[2] = PlaneVertex1{{x0, y1, 0.5f}, {0, 0, -1}, argb, 0, 1};
  v[3] = PlaneVertex1{{x1, y1, 0.5f}, {0, 0, -1}, argb, 1, 1};
  const u16 b = u16(q * 4);
  // Both triangles wind the same way. Quad 1 uses vertices 4 to 7 and gives entries 2 (4, 5, 6)
  // and 3 (5, 7, 6).
  p.set_triangle(q * 2, material, b, u16(b + 1), u16(b + 2));
  p.set_triangle(q * 2 + 1, material, u16(b + 1), u16(b + 3), u16(b + 2));
}

void red_green(Plane& p, u8 from_memory) {
  p.draw_from_memory = from_memory;
  p.init(8, 4, 2, 1);
  put_quad(p, 0, 0, -1, -1, 0, 1, 0xFFFF0000u);
  put_quad(p, 1, 1, 0, -1, 1, 1, 0xFF00FF00u);
  // Interleave the entries, then group them as the loaders do.
  u16 t[3];
  // Swaps entries 1 and 2, each three 16-bit indices or 6 bytes. Their materials swap too, turning
  // 0, 0, 1, 1 into 0, 1, 0, 1, so the grouping has real work to do.
  std::memcpy(t, p.triangles + 3, 6);
  std::memcpy(p.triangles + 3, p.triangles + 6, 6);
  std::memcpy(p.triangles + 6, t, 6);
  std::swap(p.triangle_materials[1], p.triangle_materials[2]);
  p.group_triangles_by_material(true);
  show_vertex_colours(p.materials[0]);
  show_vertex_colours(p.materials[1]);
  p.invalidate(Plane::kChangedTriangles);
}

}  // namespace meshtest
