#pragma once
// A device wrapper under test with a recording graphics object in place of
// the real one (real headless devices underneath), and recording seams to
// the scene and the shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_d3d.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/gfx/d3d9.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

namespace sys3dtest {

inline fake3d::FakeD3D*& current_fake() {
  static fake3d::FakeD3D* fake = nullptr;
  return fake;
}

inline IDirect3D9* make_fake(UINT) {
  current_fake()->AddRef();
  return current_fake();
}

// A flag file in the working folder for the life of the object.
class FlagFile {
 public:
  explicit FlagFile(const char* name) : name_(name) { kvtest::write_file(name_, {}); }
  ~FlagFile() { std::remove(name_.c_str()); }

 private:
  std::string name_;
};

class Sys3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = new fake3d::FakeD3D;
    ASSERT_NE(fake->real, nullptr);
    current_fake() = fake;
    d3d_seam.on_create_direct3d = make_fake;
    video_config.set_defaults();
    video_config.windowed = 1;
    video_config.width = 640;
    video_config.height = 480;
    fake->offer(D3DFMT_X8R8G8B8, {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}});
  }
  void TearDown() override {
    s.deinit();
    fake->Release();
    current_fake() = nullptr;
  }

  // The device wrapper started with the fake. A start that fails ends the
  // test at once (an assertion here would only end this helper).
  void start() {
    if (s.init() == 1 && dev()) return;
    throw std::runtime_error(std::string("the device wrapper did not start: ") + plat::gfx_last_device_error());
  }
  fake3d::RecordingDevice* dev() { return fake->last_device; }

  Sys3D s;
  fake3d::FakeD3D* fake = nullptr;
  RecordingDirect3DSeam d3d_seam;
  RecordingGfxSceneSeam scene;
  RecordingGfxShellSeam shell;
  SeamSwap<Direct3DSeam> d3d_swap{direct3d_seam, install_direct3d_seam, d3d_seam};
  SeamSwap<GfxSceneSeam> scene_swap{gfx_scene_seam, install_gfx_scene_seam, scene};
  SeamSwap<GfxShellSeam> shell_swap{gfx_shell_seam, install_gfx_shell_seam, shell};
};

}  // namespace sys3dtest
