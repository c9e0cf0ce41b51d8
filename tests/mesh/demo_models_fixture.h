/*
 * Builds the demo content into a fresh folder, makes that folder the current directory and starts
 * the texture and model managers over it. SetUp goes from build to directory change to saved
 * globals to managers, and TearDown shuts the managers down in reverse before putting the globals
 * and the directory back.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/game_config.h"
#include "core/screen_mode.h"
#include "gfx/model_dir.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_fixture.h"
#include "gfx/texture_manager.h"
#include "lib/anim_source.h"
#include "lib/content_build.h"
#include "lib/model_source.h"
#include "lib/texture_source.h"
#include "support/test_support.h"

namespace meshtest {

namespace fs = std::filesystem;

// The demo data as `make data` builds it (models, textures, animation
// sets), with the texture manager and the model directory started over it.
class DemoModels : public textest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    const std::string source = kvtest::source_dir();
    if (!fs::is_directory(fs::path(source) / "content" / "MODEL")) GTEST_SKIP() << "no content folder";
    dir_ = kvtest::fresh_dir("demo_models");
    for (kvtools::ContentRule& rule : kvtools::texture_content_rules()) kvtools::register_rule(std::move(rule));
    for (kvtools::ContentRule& rule : kvtools::model_content_rules()) kvtools::register_rule(std::move(rule));
    for (kvtools::ContentRule& rule : kvtools::anim_content_rules()) kvtools::register_rule(std::move(rule));
    for (const char* part : {"MODEL", "TEXTURE", "ANIM"})
      kvtools::build_content(fs::path(source) / "content" / part, fs::path(dir_) / part);
    // The folders added below are bare names such as "item", so the built data has to be the
    // current directory first.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Copied before the mode and detail are set, so TearDown can restore what the test found.
    saved_layout_ = screen_layout;
    saved_detail_ = game_config.texture_detail;
    set_screen_mode(0);
    game_config.texture_detail = 1;
    tex_dir.init();
    texture_manager.init();
    model_dir.init();
    for (const char* folder : {"item", "unit", "anim", "model"}) model_dir.add_folder(folder, 1, nullptr);
    model_dir.rescan(1);
    // Set last: after a skip or a failed directory change TearDown still runs, and must not stop
    // managers that never started or restore values never saved.
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    model_dir.deinit();
    texture_manager.deinit();
    tex_dir.deinit();
    screen_layout = saved_layout_;
    game_config.texture_detail = saved_detail_;
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }

  std::string dir_;
  bool started_ = false;
  ScreenMode saved_layout_{};
  u8 saved_detail_ = 0;
};

}  // namespace meshtest
