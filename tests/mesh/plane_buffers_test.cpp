// The plane's device buffers: made, refitted and filled through the device
// wrapper on a real headless device, and made again after a device reset.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/err.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/gfx/d3d9.h"
#include "mesh_test_util.h"
#include "support/test_support.h"

namespace {

constexpr D3DCOLOR kPlaneBuffersRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;

// The global device wrapper started on the platform's own headless device.
class PlaneBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    video_config.set_defaults();
    video_config.windowed = 1;
    video_config.width = 640;
    video_config.height = 480;
    ASSERT_EQ(sys3d.init(), 1) << plat::gfx_last_device_error();
  }
  void TearDown() override {
    sys3d.deinit();
    // Capability flags outlive the device; later tests choose their own.
    sys3d.use_vertex_shaders = 0;
    sys3d.use_dot3_bump = 0;
  }

  // Draws the plane from its buffers with identity transforms, unlit,
  // and returns the whole back buffer.
  std::vector<u32> draw(const Plane& p) {
    IDirect3DDevice9* d = sys3d.device;
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) d->SetTransform(t, &identity);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    d->BeginScene();
    EXPECT_EQ(d->SetStreamSource(0, p.vertex_buffer, 0, plane_vertex_size(p.vertex_format)), D3D_OK);
    EXPECT_EQ(d->SetIndices(p.index_buffer), D3D_OK);
    d->SetFVF(plane_vertex_fvf(p.vertex_format));
    EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(p.vertex_count), 0, UINT(p.triangle_count)),
              D3D_OK);
    d->EndScene();
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);

    std::vector<u32> pixels;
    IDirect3DSurface9* bb = nullptr;
    EXPECT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT lr;
    if (bb && bb->GetDesc(&desc) == D3D_OK && bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      pixels.resize(size_t(desc.Width) * desc.Height);
      for (u32 y = 0; y < desc.Height; ++y)
        for (u32 x = 0; x < desc.Width; ++x) {
          u32 v;
          std::memcpy(&v, static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
          pixels[size_t(y) * desc.Width + x] = v & 0xFFFFFF;
        }
      bb->UnlockRect();
    }
    if (bb) bb->Release();
    return pixels;
  }
};

// The left half of the view red and the right half green: two quads of two
// materials, their entries interleaved and then grouped by material.
void two_colour_screen(Plane& p) {
  p.init(8, 4, 2, 1);
  auto* v = p.vertex_records<PlaneVertex1>();
  for (int q = 0; q < 2; ++q) {
    const float x0 = q ? 0.0f : -1.0f, x1 = x0 + 1.0f;
    const D3DCOLOR c = q ? kGreen : kPlaneBuffersRed;
    v[q * 4 + 0] = PlaneVertex1{{x0, -1, 0.5f}, {0, 0, -1}, c, 0, 0};
    v[q * 4 + 1] = PlaneVertex1{{x1, -1, 0.5f}, {0, 0, -1}, c, 0, 0};
    v[q * 4 + 2] = PlaneVertex1{{x0, 1, 0.5f}, {0, 0, -1}, c, 0, 0};
    v[q * 4 + 3] = PlaneVertex1{{x1, 1, 0.5f}, {0, 0, -1}, c, 0, 0};
  }
  p.set_triangle(0, 1, 4, 5, 6);
  p.set_triangle(1, 0, 0, 1, 2);
  p.set_triangle(2, 1, 5, 7, 6);
  p.set_triangle(3, 0, 1, 3, 2);
  p.group_triangles_by_material(true);
  p.invalidate(Plane::kChangedAll);
}

// The 32-bit word at a byte offset of a vertex buffer.
u32 buffer_word(IDirect3DVertexBuffer9* b, u32 offset) {
  void* data = nullptr;
  u32 v = 0;
  if (b->Lock(0, 0, &data, D3DLOCK_READONLY) == D3D_OK) {
    std::memcpy(&v, static_cast<u8*>(data) + offset, 4);
    b->Unlock();
  }
  return v;
}

}  // namespace

TEST_F(PlaneBuffers, BuffersRebuiltAfterDeviceResetDrawTheSamePixels) {
  Plane p(1, 0);
  two_colour_screen(p);
  ASSERT_TRUE(p.update_hardware_buffers());
  ASSERT_NE(p.vertex_buffer, nullptr);
  ASSERT_NE(p.index_buffer, nullptr);
  const std::vector<u32> before = draw(p);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before[240 * 640 + 160], kPlaneBuffersRed & 0xFFFFFF);
  EXPECT_EQ(before[240 * 640 + 480], kGreen & 0xFFFFFF);

  // A sharing copy holds the same buffers; it must let go of them on the
  // loss too, or the device cannot be reset.
  Plane copy(p, true);
  EXPECT_EQ(copy.vertex_buffer, p.vertex_buffer);
  EXPECT_EQ(copy.device_link.owner, &sys3d);

  plat::gfx_simulate_device_loss(sys3d.device);
  ASSERT_EQ(sys3d.check_device(), 1);
  sys3d.reset_device();
  ASSERT_EQ(sys3d.check_device(), 0);

  ASSERT_NE(p.vertex_buffer, nullptr);
  ASSERT_NE(p.index_buffer, nullptr);
  EXPECT_EQ(copy.vertex_buffer, nullptr);  // it draws from its source's
  EXPECT_EQ(copy.index_buffer, nullptr);
  EXPECT_EQ(draw(p), before);
}

TEST_F(PlaneBuffers, BuffersFollowTheFormatAndTheGeometry) {
  struct Case {
    u8 format;
    DWORD fvf;
    bool points;
  };
  for (const Case c : {Case{1, 0x152, false}, Case{5, 0, false}, Case{6, 0x62, true}}) {
    Plane p(c.format, 0);
    p.init(5, 3, 1, 1);
    ASSERT_TRUE(p.update_hardware_buffers());
    D3DVERTEXBUFFER_DESC vd;
    ASSERT_EQ(p.vertex_buffer->GetDesc(&vd), D3D_OK);
    EXPECT_EQ(vd.Size, 5 * plane_vertex_size(c.format)) << int(c.format);
    EXPECT_EQ(vd.FVF, c.fvf) << int(c.format);
    EXPECT_EQ(vd.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(vd.Usage & D3DUSAGE_DYNAMIC, 0u);  // static buffers
    EXPECT_EQ((vd.Usage & D3DUSAGE_POINTS) != 0, c.points) << int(c.format);
    D3DINDEXBUFFER_DESC id;
    ASSERT_EQ(p.index_buffer->GetDesc(&id), D3D_OK);
    EXPECT_EQ(id.Format, D3DFMT_INDEX16);
    EXPECT_EQ(id.Size, 18u);
    EXPECT_EQ(id.Usage & D3DUSAGE_DYNAMIC, 0u);
  }

  Plane p(1, 0);
  p.init(4, 2, 1, 1);
  EXPECT_EQ(p.device_link.owner, nullptr);  // linked with its first buffer
  ASSERT_TRUE(p.update_hardware_buffers());
  EXPECT_EQ(p.device_link.owner, &sys3d);

  // Grown geometry gets bigger buffers; nothing new without a change.
  p.add_vertices(40, 31);
  p.add_triangles(20, 7);
  EXPECT_FALSE(p.update_hardware_buffers());
  p.invalidate(Plane::kChangedTriangles);
  ASSERT_TRUE(p.update_hardware_buffers());
  D3DVERTEXBUFFER_DESC vd;
  D3DINDEXBUFFER_DESC id;
  ASSERT_EQ(p.vertex_buffer->GetDesc(&vd), D3D_OK);
  ASSERT_EQ(p.index_buffer->GetDesc(&id), D3D_OK);
  EXPECT_EQ(vd.Size, 44u * 36);
  EXPECT_EQ(id.Size, 22u * 6);

  // Smaller geometry keeps them, and an emptied plane can still be drawn.
  IDirect3DVertexBuffer9* vb = p.vertex_buffer;
  IDirect3DIndexBuffer9* ib = p.index_buffer;
  p.clear_geometry();
  p.add_materials(1);
  ASSERT_TRUE(p.update_hardware_buffers());
  EXPECT_EQ(p.vertex_buffer, vb);
  EXPECT_EQ(p.index_buffer, ib);
  Plane empty(4, 0);
  empty.init(0, 0, 1, 1);
  ASSERT_TRUE(empty.update_hardware_buffers());
  EXPECT_NE(empty.vertex_buffer, nullptr);
  EXPECT_NE(empty.index_buffer, nullptr);

  // Released and unlinked for good by free_all.
  p.free_all();
  EXPECT_EQ(p.vertex_buffer, nullptr);
  EXPECT_EQ(p.device_link.owner, nullptr);
  empty.free_all();
  EXPECT_EQ(sys3d.resources_head, nullptr);
}

TEST_F(PlaneBuffers, VertexEditsReachTheBufferWithTheNextRefill) {
  Plane p(1, 0);
  two_colour_screen(p);
  ASSERT_TRUE(p.update_hardware_buffers());
  EXPECT_EQ(buffer_word(p.vertex_buffer, 24), kPlaneBuffersRed);

  // Vertex changes alone wait for a triangle or grouping change...
  p.vertex_records<PlaneVertex1>()[0].color = kGreen;
  p.invalidate(Plane::kChangedVertices);
  EXPECT_FALSE(p.update_hardware_buffers());
  EXPECT_EQ(buffer_word(p.vertex_buffer, 24), kPlaneBuffersRed);

  // ...or for a reset, which fills the new buffers with the current data.
  plat::gfx_simulate_device_loss(sys3d.device);
  sys3d.reset_device();
  ASSERT_EQ(sys3d.check_device(), 0);
  EXPECT_EQ(buffer_word(p.vertex_buffer, 24), kGreen);

  p.vertex_records<PlaneVertex1>()[0].color = kPlaneBuffersRed;
  p.invalidate(Plane::kChangedTriangles);
  ASSERT_TRUE(p.update_hardware_buffers());
  EXPECT_EQ(buffer_word(p.vertex_buffer, 24), kPlaneBuffersRed);
}

TEST(PlaneBufferFailures, CreationAndLockingFailuresAreFatal) {
  {
    // No device at all: the buffer cannot be made.
    Plane p(1, 0);
    p.init(3, 1, 1, 1);
    EXPECT_FATAL(p.update_hardware_buffers(), "Cannot create vertex buffer");
  }
  {
    meshtest::FakeVertexBuffer vb;
    vb.size = 3 * 36;
    Plane p(1, 0);
    p.init(3, 1, 1, 1);
    p.vertex_buffer = &vb;
    vb.AddRef();
    EXPECT_FATAL(p.update_hardware_buffers(), "Cannot lock vertex buffer (D3DERR_INVALIDCALL)");
    p.free_all();
    EXPECT_EQ(vb.refs, 1u);
  }
}

TEST_F(PlaneBuffers, StripIndicesOnlyWithTheStripSwitch) {
  Plane p(1, 0);
  two_colour_screen(p);
  // One strip of two triangles for material 0: four indices.
  const u32 at = p.add_strip_indices(0, 2);
  const u16 strip[4] = {0, 1, 2, 3};
  std::memcpy(p.strip_indices + at, strip, sizeof strip);
  p.set_use_strips(true);
  ASSERT_EQ(p.use_strips, 1);
  auto index_words = [&](u32 count) {
    std::vector<u16> words(count);
    void* data = nullptr;
    if (p.index_buffer->Lock(0, 0, &data, D3DLOCK_READONLY) == D3D_OK) {
      std::memcpy(words.data(), data, count * 2);
      p.index_buffer->Unlock();
    }
    return words;
  };
  D3DINDEXBUFFER_DESC desc;

  // Off (as the program leaves it): the triangle list.
  ASSERT_TRUE(p.update_hardware_buffers());
  ASSERT_EQ(p.index_buffer->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Size, 4u * 6);
  EXPECT_EQ(index_words(12), std::vector<u16>(p.triangles, p.triangles + 12));

  struct Switch {
    Switch() { plane_strip_drawing = true; }
    ~Switch() { plane_strip_drawing = false; }
  } on;
  p.invalidate(Plane::kChangedGrouping);
  ASSERT_TRUE(p.update_hardware_buffers());
  EXPECT_EQ(index_words(4), std::vector<u16>(strip, strip + 4));
  // Without use_strips the switch changes nothing.
  p.set_use_strips(false);
  ASSERT_TRUE(p.update_hardware_buffers());
  EXPECT_EQ(index_words(12), std::vector<u16>(p.triangles, p.triangles + 12));
}
