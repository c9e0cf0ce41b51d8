#include "scene_device.h"

#include "gfx/sys3d_hooks.h"
#include "gfx/video_config.h"
#include "scene/light3d.h"

namespace scenetest {

namespace {

fake3d::FakeD3D* fake = nullptr;
Sys3DHooks saved_hooks{};

IDirect3D9* make_fake(UINT) {
  fake->AddRef();
  return fake;
}

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!fake) return;
    sys3d.deinit();
    sys3d_hooks = saved_hooks;
    fake->Release();
    fake = nullptr;
  }
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

}  // namespace

fake3d::RecordingDevice* device() {
  if (!fake) {
    fake = new fake3d::FakeD3D;
    saved_hooks = sys3d_hooks;
    sys3d_hooks = Sys3DHooks{};
    sys3d_hooks.create_direct3d = make_fake;
    video_config.set_defaults();
    video_config.windowed = 1;
    video_config.width = 640;
    video_config.height = 480;
    fake->offer(D3DFMT_X8R8G8B8, {{640, 480, 60}});
    EXPECT_EQ(sys3d.init(), 1);
  }
  return fake->last_device;
}

void DeviceTest::SetUp() {
  dev = device();
  ASSERT_NE(dev, nullptr);
  dev->render_states.clear();
  dev->stage_sets.clear();
  dev->texture_sets = 0;
  sys3d.reset_state_caches();
  saved_flags_ = sys3d.applied.flags;
}

void DeviceTest::TearDown() {
  sys3d.applied.flags = saved_flags_;
  sys3d.used_vertex_shader = 0;
  sys3d.vertex_shaders = nullptr;
  EXPECT_EQ(Light3D::ambient_count, 0);
  for (void* slot : sys3d.light_slots) EXPECT_EQ(slot, nullptr);
  sys3d.lights_in_use = 0;
}

void ViewTest::SetUp() {
  DeviceTest::SetUp();
  colour.attach(sys3d.back_buffer);
  depth.attach(sys3d.depth_surface);
  view.init();
  view.set_viewport(&colour, &depth, 0, 0, 639, 479);
  view.set_scene(&scene);
}

void ViewTest::TearDown() {
  view.deinit();
  colour.release();
  depth.release();
  DeviceTest::TearDown();
}

u32 ViewTest::back_buffer_rgb(i32 x, i32 y) {
  IDirect3DSurface9* bb = nullptr;
  u32 v = 0;
  if (dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return 0;
  D3DLOCKED_RECT lr{};
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    std::memcpy(&v, static_cast<u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 4, 4);
    bb->UnlockRect();
  }
  bb->Release();
  return v & 0xFFFFFF;
}

size_t count_sets(const fake3d::RecordingDevice* d, D3DRENDERSTATETYPE state) {
  size_t n = 0;
  for (const auto& [s, v] : d->render_states) n += s == state;
  return n;
}

}  // namespace scenetest
