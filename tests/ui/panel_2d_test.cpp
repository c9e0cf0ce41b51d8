// The panel base: open and close, the drawn flag, and the input a visible
// panel swallows.
#include "ui/panel_2d.h"

#include <gtest/gtest.h>

#include "core/screen_mode.h"
#include "widget_test_util.h"

namespace {

class TestPanel : public Panel2D {
 public:
  bool Init() override {
    ++inits;
    return init_result;
  }
  bool Release() override {
    ++releases;
    return release_result;
  }
  bool HandleInput(u8 already_handled) override {
    ++inputs;
    last_handled = already_handled;
    return !already_handled && input_result;
  }
  bool Draw(u8 layer) override {
    layers |= layer;
    return draw_result;
  }

  bool init_result = true, release_result = true, input_result = false, draw_result = true;
  int inits = 0, releases = 0, inputs = 0, layers = 0;
  u8 last_handled = 0;
};

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = screen_layout; }
  void TearDown() override { screen_layout = saved_; }
  // A panel over (100, 100) .. (199, 149), shown and drawn once.
  void open_drawn(TestPanel& p, u8 scaled = 0) {
    ASSERT_TRUE(p.open(100, 100, 100, 50, scaled, 1, 1));
    ASSERT_TRUE(p.dispatch_draw(7));
  }

  widgettest::InputFrames in;
  ScreenMode saved_{};
};

TEST_F(PanelTest, OpenStoresTheRectangleAndCloseNeedsRelease) {
  TestPanel p;
  EXPECT_EQ(p.x1, -1);
  EXPECT_FALSE(p.created);
  ASSERT_TRUE(p.open(10, 20, 30, 40, 1, 1, 0));
  EXPECT_EQ(p.x2, 39);
  EXPECT_EQ(p.y2, 59);
  EXPECT_TRUE(p.created && p.scaled && p.input_enabled);
  EXPECT_FALSE(p.visible);
  p.release_result = false;
  EXPECT_FALSE(p.close());
  EXPECT_TRUE(p.created);
  p.release_result = true;
  EXPECT_TRUE(p.close());
  EXPECT_FALSE(p.created);
  EXPECT_EQ(p.releases, 2);
}

TEST_F(PanelTest, FailedInitLeavesThePanelDeadToDrawingAndInput) {
  TestPanel p;
  p.init_result = false;
  EXPECT_FALSE(p.open(100, 100, 100, 50, 0, 1, 1));
  EXPECT_FALSE(p.created);
  EXPECT_FALSE(p.dispatch_draw(7));
  EXPECT_EQ(p.layers, 0);
  in.press(150, 120);
  EXPECT_FALSE(p.dispatch_input(0));
  EXPECT_EQ(p.inputs, 0);
}

TEST_F(PanelTest, HiddenPanelNeitherDrawsNorTakesInputAndLosesDrawn) {
  TestPanel p;
  open_drawn(p);
  ASSERT_TRUE(p.drawn);
  p.hide();
  EXPECT_FALSE(p.drawn);
  p.drawn = 1;  // a hidden panel's draw pass clears it too
  EXPECT_FALSE(p.dispatch_draw(1));
  EXPECT_FALSE(p.drawn);
  in.press(150, 120);
  EXPECT_FALSE(p.dispatch_input(0));
  EXPECT_EQ(p.inputs, 0);
}

TEST_F(PanelTest, ShownPanelTakesNoClickBeforeItsFirstDraw) {
  TestPanel p;
  open_drawn(p);
  p.hide();
  p.show();
  in.press(150, 120);
  EXPECT_FALSE(p.dispatch_input(0));
  p.draw_result = false;
  EXPECT_FALSE(p.dispatch_draw(7));  // drew nothing: still not drawn
  EXPECT_FALSE(p.dispatch_input(0));
  p.draw_result = true;
  EXPECT_TRUE(p.dispatch_draw(4));
  EXPECT_TRUE(p.dispatch_input(0));
  // A later draw of nothing keeps it drawn.
  p.draw_result = false;
  EXPECT_FALSE(p.dispatch_draw(2));
  EXPECT_TRUE(p.drawn);
  EXPECT_EQ(p.layers, 7);
}

TEST_F(PanelTest, LeftButtonOverThePanelIsAlwaysConsumed) {
  TestPanel p;
  open_drawn(p);
  in.press(150, 120);
  EXPECT_TRUE(p.dispatch_input(0));
  in.release(199, 149);
  EXPECT_TRUE(p.dispatch_input(0));
  in.press(150, 120, 1);
  EXPECT_FALSE(p.dispatch_input(0));  // right press
  in.press(200, 120);
  EXPECT_FALSE(p.dispatch_input(0));  // outside
  in.quiet();
  EXPECT_FALSE(p.dispatch_input(0));
  // HandleInput runs every time and its answer counts.
  EXPECT_EQ(p.inputs, 5);
  p.input_result = true;
  EXPECT_TRUE(p.dispatch_input(0));
  EXPECT_FALSE(p.dispatch_input(1));
  EXPECT_EQ(p.last_handled, 1);
  p.disable_input();
  in.press(150, 120);
  EXPECT_FALSE(p.dispatch_input(0));
}

TEST_F(PanelTest, ScaledPanelIsHitAtItsScreenPosition) {
  set_screen_mode(2);  // 1024 x 768: 1.6 times the design
  TestPanel p;
  open_drawn(p, 1);
  in.press(120, 120);  // inside the design rectangle, outside the screen one
  EXPECT_FALSE(p.dispatch_input(0));
  in.press(318, 238);  // the screen rectangle is (160, 160) .. (319, 239)
  EXPECT_TRUE(p.dispatch_input(0));
  in.press(320, 200);
  EXPECT_FALSE(p.dispatch_input(0));
  // Unscaled, the same panel is hit where it was given.
  TestPanel q;
  open_drawn(q);
  in.press(120, 120);
  EXPECT_TRUE(q.dispatch_input(0));
}

}  // namespace
