#pragma once
// A device wrapper with its pixel shader set in a folder of its own, with
// helpers that compile small shader sources into the files the set loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "core/game_config.h"
#include "gfx/shader_scene.h"
#include "gfx/pixel_shader_set.h"
#include "lib/shader_source.h"
#include "support/test_support.h"
#include "sys3d_fixture.h"

namespace pstest {

// A pixel shader that declares the given constant lines and draws c0.
inline std::string shader_source(const std::string& consts) { return "ps_2_0\n" + consts + "mov oC0, c0\n"; }

// Compiles `source` into the host file `path` (folders made).
inline void write_shader(const std::string& path, const std::string& source) {
  kvtest::write_file(path, kvtools::compile_shader_source(source, "test.psh", "."));
}

class PixelShaderTest : public sys3dtest::Sys3DTest {
 protected:
  void SetUp() override {
    Sys3DTest::SetUp();
    saved_config = game_config;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home = cwd;
    dir = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir.c_str()), 0);
    start();
    s.rt_g16r16 = 0;
    set = new PixelShaderSet(s);
  }
  void TearDown() override {
    delete set;
    Sys3DTest::TearDown();
    game_config = saved_config;
    ASSERT_EQ(chdir(home.c_str()), 0);
  }

  // Register `r` of the device's pixel shader float constants.
  std::array<float, 4> reg(u32 r) {
    std::array<float, 4> v{};
    s.device->GetPixelShaderConstantF(r, v.data(), 1);
    return v;
  }

  PixelShaderSet* set = nullptr;
  GameConfig saved_config{};
  std::string home, dir;
};

}  // namespace pstest
