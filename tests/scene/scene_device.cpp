/*
 * Starts the global device wrapper on a fake Direct3D the first time a test asks for the device,
 * and keeps both alive until the test program ends. Around each test, the fixtures clear the
 * recordings, save the device states together with the wrapper's own record of them, and put both
 * back afterwards. The view fixture builds on that with a view over the device's colour and depth
 * surfaces, and helpers that prepare a plain frame and read back its pixels. Derived fixtures set
 * up after the base and tear down before it.
 */
#include "scene_device.h"

#include "gfx/video_config.h"
#include "scene/light3d.h"
#include "support/recording_seams.h"

namespace scenetest {

namespace {

// Null until device() first runs; both the lazy start and the final teardown test it, so a run
// that never asks for the device has nothing to release.
fake3d::FakeD3D* fake = nullptr;
RecordingDirect3DSeam fake_seam;
Direct3DSeam* saved_seam = nullptr;

// The caller receives a reference of its own, as from Direct3DCreate9, while the one made by new
// stays here until the environment's TearDown.
IDirect3D9* make_fake(UINT) {
  fake->AddRef();
  return fake;
}

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!fake) return;
    // The wrapper lets go of its device while the fake still exists; only then is the earlier seam
    // put back and the last reference held here released.
    sys3d.deinit();
    install_direct3d_seam(*saved_seam);
    fake->Release();
    fake = nullptr;
  }
};

// Registered during static initialisation, before the tests run. The framework owns and deletes
// the environment, so the pointer is never used again.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

}  // namespace

fake3d::RecordingDevice* device() {
  if (!fake) {
    fake = new fake3d::FakeD3D;
    saved_seam = &direct3d_seam();
    fake_seam.on_create_direct3d = make_fake;
    install_direct3d_seam(fake_seam);
    video_config.set_defaults();
    video_config.windowed = 1;
    video_config.width = 640;
    video_config.height = 480;
    // The display mode must be on offer and the configuration filled in before init() runs.
    fake->offer(D3DFMT_X8R8G8B8, {{640, 480, 60}});
    EXPECT_EQ(sys3d.init(), 1);
  }
  return fake->last_device;
}

void DeviceStates::capture(IDirect3DDevice9* d) {
  // Lets go of an earlier capture first, since the getters below overwrite the pointers and each
  // returned object carries a new reference.
  drop();
  for (u32 s = 0; s < kRenderStateCount; ++s) d->GetRenderState(D3DRENDERSTATETYPE(s), &render_[s]);
  for (u32 st = 0; st < 8; ++st)
    for (u32 t = 0; t < kStageStateCount; ++t) d->GetTextureStageState(st, D3DTEXTURESTAGESTATETYPE(t), &stage_[st][t]);
  for (u32 st = 0; st < 16; ++st) {
    for (u32 t = 0; t < kSamplerStateCount; ++t) d->GetSamplerState(st, D3DSAMPLERSTATETYPE(t), &sampler_[st][t]);
    d->GetTexture(st, &textures_[st]);
  }
  d->GetPixelShader(&pixel_shader_);
  d->GetVertexShader(&vertex_shader_);
  d->GetViewport(&viewport_);
  held_ = true;
}

void DeviceStates::restore(IDirect3DDevice9* d) {
  if (!held_) return;
  DWORD v = 0;
  // The indices run over whole ranges, including numbers that are no real state. Those the device
  // refuses to read are skipped, and equal values are not set again.
  for (u32 s = 0; s < kRenderStateCount; ++s)
    if (d->GetRenderState(D3DRENDERSTATETYPE(s), &v) == D3D_OK && v != render_[s])
      d->SetRenderState(D3DRENDERSTATETYPE(s), render_[s]);
  for (u32 st = 0; st < 8; ++st)
    for (u32 t = 0; t < kStageStateCount; ++t)
      if (d->GetTextureStageState(st, D3DTEXTURESTAGESTATETYPE(t), &v) == D3D_OK && v != stage_[st][t])
        d->SetTextureStageState(st, D3DTEXTURESTAGESTATETYPE(t), stage_[st][t]);
  for (u32 st = 0; st < 16; ++st) {
    for (u32 t = 0; t < kSamplerStateCount; ++t)
      if (d->GetSamplerState(st, D3DSAMPLERSTATETYPE(t), &v) == D3D_OK && v != sampler_[st][t])
        d->SetSamplerState(st, D3DSAMPLERSTATETYPE(t), sampler_[st][t]);
    d->SetTexture(st, textures_[st]);
  }
  d->SetPixelShader(pixel_shader_);
  d->SetVertexShader(vertex_shader_);
  d->SetViewport(&viewport_);
  drop();
}

void DeviceStates::drop() {
  for (IDirect3DBaseTexture9*& t : textures_) {
    if (t) t->Release();
    t = nullptr;
  }
  if (pixel_shader_) pixel_shader_->Release();
  if (vertex_shader_) vertex_shader_->Release();
  pixel_shader_ = nullptr;
  vertex_shader_ = nullptr;
  held_ = false;
}

void DeviceTest::SetUp() {
  dev = device();
  ASSERT_NE(dev, nullptr);
  dev->render_states.clear();
  dev->stage_sets.clear();
  dev->texture_sets = 0;
  sys3d.reset_state_caches();
  saved_applied_ = sys3d.applied;
  saved_request_ = sys3d.request;
  saved_shader_ids_ = {sys3d.applied_vs_id, sys3d.applied_ps_id, sys3d.requested_vs_id, sys3d.requested_ps_id};
  saved_states_.capture(dev);
}

void DeviceTest::TearDown() {
  // Cleared before the states go back, as are the lights in use, so neither carries over into the
  // next test.
  sys3d.used_vertex_shader = 0;
  EXPECT_EQ(Light3D::ambient_count, 0);
  for (const D3DLIGHT9* slot : sys3d.light_slots) EXPECT_EQ(slot, nullptr);
  sys3d.lights_in_use = 0;
  // The device and the wrapper's record of what it applied go back
  // together, so the next test's first draw sets what it needs.
  saved_states_.restore(dev);
  sys3d.reset_state_caches();
  sys3d.applied = saved_applied_;
  sys3d.request = saved_request_;
  sys3d.applied_vs_id = saved_shader_ids_[0];
  sys3d.applied_ps_id = saved_shader_ids_[1];
  sys3d.requested_vs_id = saved_shader_ids_[2];
  sys3d.requested_ps_id = saved_shader_ids_[3];
}

void ViewTest::SetUp() {
  DeviceTest::SetUp();
  colour.attach(sys3d.back_buffer);
  depth.attach(sys3d.depth_surface);
  view.init();
  view.set_viewport(&colour, &depth, 0, 0, 639, 479);
  view.set_scene(&scene);
}

// The view goes first because it points at the two buffers, and the buffers let go of the device's
// surfaces before the device states are restored.
void ViewTest::TearDown() {
  view.deinit();
  colour.release();
  depth.release();
  DeviceTest::TearDown();
}

// Rows are Pitch bytes apart, which may be more than 640 x 4, and the unused top byte is masked
// off. A failed call also gives 0, the same as black.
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

// Stage 0 passes the diffuse colour through unchanged and stage 1 ends the chain. The asserts
// leave only this function, so a caller checks HasFatalFailure() before drawing.
void ViewTest::begin_vertex_colour_frame(bool depth_test) {
  sys3d.set_texture(0, nullptr);
  sys3d.set_color_op(0, D3DTOP_SELECTARG2);
  sys3d.set_color_arg2(0, D3DTA_DIFFUSE);
  sys3d.set_alpha_op(0, D3DTOP_SELECTARG2);
  sys3d.set_alpha_arg2(0, D3DTA_DIFFUSE);
  sys3d.set_color_op(1, D3DTOP_DISABLE);
  sys3d.set_cull_mode(D3DCULL_NONE);
  sys3d.set_alpha_blend_enable(0);
  sys3d.set_alpha_test_enable(0);
  sys3d.set_specular_enable(0);
  sys3d.set_z_enable(depth_test ? 1 : 0);
  const Matrix4 world = identity_matrix;
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &view.get_d3d_view_matrix());
  dev->SetTransform(D3DTS_PROJECTION, &view.get_d3d_projection_matrix());
  dev->SetViewport(&view.viewport);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev->BeginScene(), D3D_OK);
  dev->SetVertexShader(nullptr);
  dev->SetPixelShader(nullptr);
}

}  // namespace scenetest
