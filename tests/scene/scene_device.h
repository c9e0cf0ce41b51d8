#pragma once
// The scene tests share one device: the global device wrapper started on a
// recording device the first time a test asks (the driver refuses new
// contexts after about a thousand in one process), released when the
// program ends. Each test starts with empty recordings and every cached
// state invalid, so the states it sets reach the device, and ends by
// putting back the device states it changed, so no test draws with what
// an earlier one left.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "app/vga_buf.h"
#include "gfx/fake_d3d.h"
#include "gfx/sys3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"

namespace scenetest {

// The recording device of the started global device wrapper.
fake3d::RecordingDevice* device();

// The device states a test can leave behind for the next one: render,
// texture-stage and sampler states, bound textures, shaders and the
// viewport. Holds a reference to each bound object until put back.
class DeviceStates {
 public:
  DeviceStates() = default;
  ~DeviceStates() { drop(); }
  DeviceStates(const DeviceStates&) = delete;
  DeviceStates& operator=(const DeviceStates&) = delete;

  void capture(IDirect3DDevice9* d);
  // Sets on the device what differs from the capture and lets it go.
  void restore(IDirect3DDevice9* d);

 private:
  void drop();

  DWORD render_[kRenderStateCount] = {};
  DWORD stage_[8][kStageStateCount] = {};
  DWORD sampler_[16][kSamplerStateCount] = {};
  IDirect3DBaseTexture9* textures_[16] = {};
  IDirect3DPixelShader9* pixel_shader_ = nullptr;
  IDirect3DVertexShader9* vertex_shader_ = nullptr;
  D3DVIEWPORT9 viewport_{};
  bool held_ = false;
};

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Puts back the device states the test changed with the device wrapper's
  // material request and shader ids, and checks that no light was left on
  // the device.
  void TearDown() override;

  fake3d::RecordingDevice* dev = nullptr;

 private:
  MaterialState saved_applied_{}, saved_request_{};
  std::array<i32, 4> saved_shader_ids_{};
  DeviceStates saved_states_;
};

// An initialised view over the back and depth buffer of the device: the
// 640 x 480 viewport, a scene, and the default camera.
class ViewTest : public DeviceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The colour of the back buffer at (x, y) as 0xRRGGBB.
  u32 back_buffer_rgb(i32 x, i32 y);
  // Plain drawing of vertex colours through the view's transforms (no
  // texture, shader, blending or culling; lighting as the caller left it):
  // clears to black and begins the scene. The caller draws and ends it.
  void begin_vertex_colour_frame(bool depth_test);

  VgaBuf colour, depth;
  Scene scene;
  View3D view;
};

// How many times a render state was set since the test began.
size_t count_sets(const fake3d::RecordingDevice* d, D3DRENDERSTATETYPE state);

}  // namespace scenetest
