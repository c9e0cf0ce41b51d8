#pragma once
// What the mini-game panel tests share: the program brought up at 1024 x 768
// on a copy of the demo data for the suite, the clock and the generator set
// by the test, gameplay values changed for a test and put back, the factory
// help flags, and frames that feed one panel the input, run its update and
// draw it into the offscreen frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/sys.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/tables/game_play_res.h"
#include "gfx/sys3d.h"
#include "platform/timer.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_panels.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_city.h"
#include "support/quiet_progress.h"
#include "support/test_support.h"
#include "support/title_start.h"
#include "ui/widget_test_util.h"
#include "view/place_view.h"
#include "wiring.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"

namespace kvtest {
void install_silent_seams();
}

namespace mgtest {

inline u32 clock_ms = 0;

class MiniGameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    up_ = false;
    if (!kvtest::enter_demo_data("minigame_panels")) return;
    install_seams();
    // The panels' tests start at the title: its loading frames are not theirs.
    kvtest::QuietProgress quiet;
    up_ = kvtest::start_at_title();
  }
  static void TearDownTestSuite() {
    if (up_) {
      kvtest::QuietProgress quiet;
      game.deinit_ingame_data();
      game.unload_all_res();
      game.end();
      sys.deinit();
      up_ = false;
    }
    kvtest::install_silent_seams();
    for (i32 t = 1; t <= kUnitTypeCount; ++t) register_unit_class(t, nullptr);
    EXPECT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  void SetUp() override {
    if (!up_) GTEST_SKIP() << "no demo data or no device";
    clock_ms = 500000;
    plat::set_time_source([] { return clock_ms; });
    sys.elapsed_ms = 0;
    misc.set_seed(4711);
    game_config.minigame_bits = 0x0F;
    game_config.minigame5_switch = 1;
    cook_cont_cs_panel.mini_game_bonus = 0;
    shown_floor_ = place_view.place_floor;
    for (i32 n = 1; n <= 5; ++n) {
      CCMGame* g = cc_mini_game_panel(n);
      g->hide();
      g->play_count = 0;
    }
  }
  void TearDown() override {
    for (i32 n = 1; n <= 5; ++n) cc_mini_game_panel(n)->hide();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) set_value(it->first.first, it->first.second, it->second);
    saved_.clear();
    place_view.place_floor = shown_floor_;
    cook_cont_cs_panel.mini_game_bonus = 0;
    plat::set_time_source(nullptr);
  }

  // A gameplay value for this test.
  void constant(const char* section, const char* key, const std::string& value) {
    saved_.push_back({{section, key}, game_play_res.value(section, key)});
    set_value(section, key, value);
  }
  // The key at every level 0 to 9.
  void every_level(const char* section, const char* base, const std::string& value) {
    for (i32 n = 0; n <= 9; ++n) constant(section, (base + std::to_string(n)).c_str(), value);
  }

  // The clock moves on; the frame lasts as long.
  static void pass(u32 ms) {
    clock_ms += ms;
    sys.elapsed_ms = ms;
    sys.last_ms += ms;
  }

  // One frame of the panel: the input, its update, then its drawing with
  // the message box above it.
  static void frame(CCMGame& g) {
    g.dispatch_input(0);
    g.process();
    draw(g);
    sys.elapsed_ms = 0;
  }
  static void draw(CCMGame& g) {
    sys3d.begin_frame();
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    for (u8 layer : {1, 2, 4}) g.dispatch_draw(layer);
    for (u8 layer : {1, 2, 4}) g.draw_message_box(layer);
    view_2d.render();
    sys3d.end_frame();
  }
  // Opened and shown once, so that its buttons take clicks.
  static void open(CCMGame& g) {
    g.open();
    draw(g);
  }
  // A click as a player makes it, each step a frame.
  void click(CCMGame& g, i32 x, i32 y) {
    input_.press(x, y);
    frame(g);
    input_.release(x, y);
    frame(g);
    input_.quiet();
    frame(g);
  }
  template <class B>
  void click(CCMGame& g, const B& b) {
    click(g, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  }

  static u32 pixel(i32 x, i32 y) { return kvtest::back_buffer_pixel(x, y); }

  widgettest::InputFrames input_;

 private:
  static void set_value(const std::string& section, const std::string& key, const std::string& value) {
    GamePlaySection* s = game_play_res.find_section(section.c_str());
    GamePlayKey* k = s ? s->find_key(key.c_str()) : nullptr;
    ASSERT_NE(k, nullptr) << section << "/" << key;
    std::snprintf(k->value, sizeof k->value, "%s", value.c_str());
  }

  static inline bool up_ = false;
  std::vector<std::pair<std::pair<std::string, std::string>, std::string>> saved_;
  u16 shown_floor_ = 0;
};

}  // namespace mgtest
