// The demo screen over a headless device: pages, buttons, the dark band,
// the missing last picture, and the two ways of quitting.
#include <gtest/gtest.h>

#include <vector>

#include "app/sys.h"
#include "core/game_set.h"
#include "game/demo_screen.h"
#include "game/game_link.h"
#include "core/camera3d.h"
#include "scene/view3d.h"
#include "support/recording_game_seams.h"
#include "ui/ui_test_util.h"
#include "scene/view_2d.h"
#include "ui/widget_test_util.h"

namespace {

constexpr u32 kWhite = 0xFFFFFFFFu;
// Button images: Next blue, Quit red, on one 46 x 24 strip each.
constexpr u32 kNextColour = 0xFF0000FFu, kQuitColour = 0xFFFF0000u;

class DemoScreenTest : public uitest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    ASSERT_TRUE(view_2d.init());
    std::vector<kvtools::BmpSetRow> rows;
    for (const char* n : {"demoNx_u", "demoNx_d", "demoNx_o"}) rows.push_back({n, "DEMO", 0, 0, 45, 23, 0, 46, 24});
    for (const char* n : {"demoCl_u", "demoCl_d", "demoCl_o"}) rows.push_back({n, "DEMO", 0, 24, 45, 47, 0, 46, 24});
    uitest::write_interfac({uitest::bmp_table("DEMO", rows)});
    game_set.init();
    demo_screen_res.load("DEMO");
    std::vector<u32> strip(46 * 48, kNextColour);
    std::fill(strip.begin() + 46 * 24, strip.end(), kQuitColour);
    texture("DEMO", 46, 48, strip);
    // Pages 0 to 5 are white pictures; demo6 is missing.
    std::vector<u32> white(1024 * 768, kWhite);
    for (int i = 0; i <= 5; ++i) texture(("demo" + std::to_string(i)).c_str(), 1024, 768, white);
    saved_running_ = sys.running, saved_speed_ = sys.speed, saved_quit_ = sys.quit;
    sys.running = 1, sys.speed = 3;
    demo_screen.view = &view_;
    demo_screen.init();
  }
  void TearDown() override {
    demo_screen.deinit();
    demo_screen.view = nullptr;
    demo_screen_res.release();
    sys.running = saved_running_, sys.speed = saved_speed_, sys.quit = saved_quit_;
    view_2d.deinit();
    DeviceSuite::TearDown();
  }

  std::vector<u32> drawn(u32 background = 0xFF000000u) {
    view_2d.clear_batch();
    clear_screen(background);
    demo_screen.draw();
    view_2d.render();
    return screen();
  }
  // A click (press and release) on a point, drawn before each frame so the
  // buttons are armed; whether any frame's input was taken.
  bool click(i32 x, i32 y) {
    drawn();
    input_.press(x, y);
    bool taken = demo_screen.detect();
    input_.release(x, y);
    return demo_screen.detect() || taken;
  }
  i32 next_x() const { return demo_screen.next_button.x1 + 23; }
  i32 quit_x() const { return demo_screen.quit_button.x1 + 23; }
  i32 button_y() const { return demo_screen.next_button.y1 + 12; }

  View3D view_;
  widgettest::InputFrames input_;
  RecordingPanelsApi panels_;
  SeamSwap<PanelsApi> panels_swap_{panels_api, install_panels_api, panels_};

 private:
  u8 saved_running_ = 0, saved_quit_ = 0;
  i16 saved_speed_ = 0;
};

TEST_F(DemoScreenTest, ButtonsSitAboveTheBottomEdge) {
  EXPECT_EQ(demo_screen.next_button.x1, (640 - 1) / 2 - 82);
  EXPECT_EQ(demo_screen.quit_button.x1, (640 - 1) / 2 + 36);
  EXPECT_EQ(demo_screen.next_button.y1, 480 - 51);
  EXPECT_EQ(demo_screen.quit_button.y1, 480 - 51);
  EXPECT_STREQ(demo_screen.next_button.help_title, "Next");
  EXPECT_STREQ(demo_screen.quit_button.help_text, "Quit the game now.");
}

TEST_F(DemoScreenTest, PagesButtonsAndBand) {
  EXPECT_EQ(lit(drawn(), 0), 0);  // inactive: nothing at all
  GameLink link;
  EXPECT_FALSE(link.demo_screen_open());
  std::vector<bool> bars;
  panels_.on_set_menu_bars_visible = [&](bool v) { bars.push_back(v); };
  demo_screen.start(0);
  EXPECT_TRUE(link.demo_screen_open());
  EXPECT_EQ(bars, std::vector<bool>{false});
  EXPECT_EQ(sys.speed, 0);  // paused

  // Page 0: the picture alone, and any click moves on.
  std::vector<u32> s = drawn();
  EXPECT_EQ(at(s, next_x(), button_y()), 0xFFFFFFu);
  EXPECT_EQ(at(s, 10, 470), 0xFFFFFFu);
  EXPECT_TRUE(click(5, 5));
  EXPECT_EQ(demo_screen.page, 1);

  for (int page = 1; page <= 6; ++page) {
    SCOPED_TRACE(page);
    s = drawn();
    if (page < 6) {                                          // demo6 is missing: its page is checked below
      EXPECT_NEAR(int(at(s, 10, 470) & 255), 255 - 160, 2);  // white under black at alpha 160
      EXPECT_EQ(at(s, 10, 480 - 66), 0xFFFFFFu);             // the row above the band
    }
    EXPECT_EQ(at(s, quit_x(), button_y()), kQuitColour & 0xFFFFFF);
    EXPECT_EQ(at(s, next_x(), button_y()) == (kNextColour & 0xFFFFFF), page < 6);
    bool took = click(next_x(), button_y());
    EXPECT_EQ(took, page < 6);
    EXPECT_EQ(demo_screen.page, page < 6 ? page + 1 : 6);
  }
  // demo6 is missing: the band and Quit over what was there.
  s = drawn(0xFFFFFFFFu);
  EXPECT_NEAR(int(at(s, 10, 470) & 255), 255 - 160, 2);
  EXPECT_EQ(at(s, 10, 480 - 66), 0xFFFFFFu);
  EXPECT_EQ(at(s, quit_x(), button_y()), kQuitColour & 0xFFFFFF);
}

TEST_F(DemoScreenTest, QuitReturnsToTheMenuOrEndsTheProgram) {
  Camera3D before;
  before.x = 5, before.h_dir = 1.25f, before.dist = 700;
  view_.set_camera(&before);
  std::vector<std::string> calls;
  panels_.on_show_main_menu = [&] { calls.push_back("menu"); };
  panels_.on_set_menu_bars_visible = [&](bool v) { calls.push_back(v ? "bars on" : "bars off"); };

  demo_screen.start(0);
  Camera3D during;
  view_.get_camera(&during);
  EXPECT_EQ(during.z, -1000.0f);
  EXPECT_EQ(during.x, 0.0f);
  EXPECT_EQ(during.h_dir, 0.0f);
  EXPECT_FLOAT_EQ(during.v_dir, 1.5707964f);
  EXPECT_EQ(during.dist, 10.0f);
  click(1, 1);
  EXPECT_TRUE(click(quit_x(), button_y()));
  EXPECT_FALSE(demo_screen.active);
  EXPECT_EQ(calls, (std::vector<std::string>{"bars off", "menu", "bars on"}));
  EXPECT_EQ(sys.speed, 3);  // resumed
  Camera3D after;
  view_.get_camera(&after);
  EXPECT_EQ(after.x, 5.0f);
  EXPECT_EQ(after.h_dir, 1.25f);
  EXPECT_EQ(after.dist, 700.0f);
  EXPECT_FALSE(demo_screen.detect());  // inactive: input passes

  demo_screen.start(1);
  click(1, 1);
  EXPECT_TRUE(click(quit_x(), button_y()));
  EXPECT_EQ(sys.quit, 1);
  EXPECT_TRUE(demo_screen.active);
  EXPECT_TRUE(demo_screen.detect(true));  // consumed input counts as taken
}

}  // namespace
