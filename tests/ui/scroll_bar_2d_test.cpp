// Scroll bars and sliders: range and position, thumb geometry, track
// clicks and drags, the wheel, arming, and ranges or thumbs that would
// break the arithmetic.
#include "ui/scroll_bar_2d.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/screen_mode.h"
#include "widget_test_util.h"

namespace {

bool painted(ScrollBar2D*, u8) { return true; }
bool painted_slider(Slider2D*, u8) { return true; }

class ScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = screen_layout;
    set_screen_mode(0);
  }
  void TearDown() override { screen_layout = saved_; }
  // A page bar over the track (100, 0) .. (109, 99), painted once.
  void make(i32 first, i32 last, i32 page, i32 pos = 0) {
    ASSERT_TRUE(bar.create(100, 0, 109, 99, page, painted, 0, 1, 1));
    bar.set_range(first, last, pos);
    ASSERT_TRUE(bar.paint(7));
  }
  std::vector<int> thumb() const { return {bar.thumb_top(), bar.thumb_bottom()}; }

  widgettest::InputFrames in;
  ScrollBar2D bar;
  ScreenMode saved_{};
};

TEST_F(ScrollTest, PositionsStayInsideTheRange) {
  make(1, 10, 5);
  const struct { i32 asked, got; } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {6, 6}, {7, 6}, {1000000000, 6}};
  for (const auto& c : cases) EXPECT_EQ(bar.set_pos(c.asked), c.got) << c.asked;
  EXPECT_EQ(bar.max_pos(), 6);
  // Shorter than a page: stuck at first.
  bar.set_range(1, 3, 0);
  EXPECT_EQ(bar.pos, 1);
  EXPECT_EQ(bar.max_pos(), 1);
  // Moving a bound clamps the position at once.
  bar.set_range(1, 20, 15);
  bar.set_last(12);
  EXPECT_EQ(bar.pos, 8);
  bar.set_first(10);
  EXPECT_EQ(bar.pos, 10);
}

TEST_F(ScrollTest, EmptyRangeFillsTheTrack) {
  make(5, 4, 3);
  EXPECT_TRUE(bar.is_empty());
  EXPECT_EQ(thumb(), (std::vector<int>{0, 99}));
  EXPECT_EQ(bar.set_pos(100), 5);
  EXPECT_EQ(bar.max_pos(), 5);
  EXPECT_EQ(bar.pos_from_y(50), 5);
  in.press(105, 80);
  EXPECT_EQ(bar.detect(), 1);
  EXPECT_EQ(bar.pos, 5);
}

TEST_F(ScrollTest, ThumbCoversItsPageOfTheTrack) {
  make(1, 10, 5);
  EXPECT_EQ(thumb(), (std::vector<int>{0, 49}));
  bar.set_pos(6);
  EXPECT_EQ(thumb(), (std::vector<int>{50, 99}));
  // The nearest position, halves rounding up.
  const struct {
    i16 y;
    i32 pos;
  } cases[] = {{-20, 1}, {0, 1}, {4, 1}, {5, 2}, {15, 3}, {50, 6}, {90, 6}};
  for (const auto& c : cases) EXPECT_EQ(bar.pos_from_y(c.y), c.pos) << c.y;
}

TEST_F(ScrollTest, TrackClickCentresTheThumbAndDrags) {
  make(1, 20, 5);  // thumb 0 .. 24
  in.press(105, 60);
  EXPECT_EQ(bar.detect(), 1);
  EXPECT_EQ(bar.pos, 11);
  EXPECT_EQ(thumb(), (std::vector<int>{50, 74}));
  EXPECT_TRUE(bar.dragging);
  // The thumb follows the cursor.
  in.move(105, 70);
  in.quiet();
  EXPECT_EQ(bar.detect(), 1);
  EXPECT_EQ(bar.pos, 13);
  EXPECT_EQ(bar.drag_prev_pos, 11);
  in.quiet();
  EXPECT_EQ(bar.detect(), 2);
  // The frame of the release still moves, then the drag is over.
  in.release(300, 80);
  EXPECT_EQ(bar.detect(), 1);
  EXPECT_EQ(bar.pos, 15);
  EXPECT_FALSE(bar.dragging);
  in.move(105, 0);
  in.quiet();
  EXPECT_EQ(bar.detect(), 0);
  EXPECT_EQ(bar.pos, 15);

  // A press on the thumb drags without a jump.
  in.press(105, 80);  // thumb 70 .. 94
  EXPECT_EQ(bar.detect(), 1);
  EXPECT_EQ(bar.pos, 15);
  in.move(105, 85);
  in.quiet();
  EXPECT_EQ(bar.detect(), 1);
  EXPECT_EQ(bar.pos, 16);
  // Hiding ends the drag.
  bar.hide();
  EXPECT_FALSE(bar.dragging);
  bar.show();
  in.move(105, 0);
  in.quiet();
  EXPECT_EQ(bar.detect(), 0);
  EXPECT_EQ(bar.pos, 16);
}

TEST_F(ScrollTest, WheelStepsTowardFirstAndIgnoresReversals) {
  make(1, 20, 5, 11);
  in.wheel(120);
  EXPECT_EQ(bar.detect(), 0);  // not enabled
  bar.enable_wheel();
  const struct {
    i32 dz;
    int result;
    i32 pos;
  } frames[] = {{120, 1, 10},  {120, 1, 9},  {-120, 0, 9}, {-120, 1, 10},
                {-360, 1, 13}, {240, 0, 13}, {0, 0, 13},   {60, 1, 13}};
  for (const auto& f : frames) {
    in.wheel(f.dz);
    EXPECT_EQ(bar.detect(), f.result) << f.dz;
    EXPECT_EQ(bar.pos, f.pos) << f.dz;
  }
  // No granularity: no movement, never a division by zero.
  mouse.wheel_step = 0;
  in.wheel(120);
  EXPECT_EQ(bar.detect(), 0);
  mouse.wheel_step = 120;
  // Only over the view rectangle.
  bar.set_view_rect(0, 0, 99, -1);
  EXPECT_EQ(std::vector<int>({bar.wheel_x2, bar.wheel_y2}), std::vector<int>({99, 479}));
  in.move(200, 10);
  in.wheel(120);
  EXPECT_EQ(bar.detect(), 0);
  in.move(50, 10);
  in.wheel(120);
  EXPECT_EQ(bar.detect(), 1);
  EXPECT_EQ(bar.pos, 12);
}

TEST_F(ScrollTest, NothingReactsBeforeThePainterDrew) {
  ASSERT_TRUE(bar.create(
      100, 0, 109, 99, 5, [](ScrollBar2D*, u8) { return false; }, 0, 1, 1));
  bar.set_range(1, 20, 1);
  bar.enable_wheel();
  EXPECT_FALSE(bar.paint(7));
  in.press(105, 60);
  EXPECT_EQ(bar.detect(), 0);
  in.wheel(-120);
  EXPECT_EQ(bar.detect(), 0);
  EXPECT_EQ(bar.pos, 1);
  bar.paint_callback = painted;
  EXPECT_TRUE(bar.set_pos_and_paint(3, 7));
  EXPECT_EQ(bar.pos, 3);
  in.wheel(-120);
  EXPECT_EQ(bar.detect(), 1);
  // Painted while hidden: disarmed.
  bar.visible = 0;
  EXPECT_FALSE(bar.paint(7));
  bar.visible = 1;
  in.wheel(-120);
  EXPECT_EQ(bar.detect(), 0);
  EXPECT_EQ(bar.destroy(), 1);
  EXPECT_FALSE(bar.paint(7));
}

TEST_F(ScrollTest, SliderWorksAlongX) {
  Slider2D s;
  ASSERT_TRUE(s.create_with_thumb(100, 0, 299, 9, 20, painted_slider, 0, 1, 1));
  s.set_range(0, 100, 50);
  EXPECT_EQ(s.max_pos(), 100);
  EXPECT_EQ(std::vector<int>({s.thumb_left(), s.thumb_right()}), std::vector<int>({190, 209}));
  EXPECT_EQ(s.pos_from_x(190), 50);
  ASSERT_TRUE(s.paint(7));
  in.press(280, 5);
  EXPECT_EQ(s.detect(), 1);
  EXPECT_EQ(s.pos, 95);
  in.release(280, 5);
  s.detect();
  // A slider's wheel, were it on, moves toward last.
  s.wheel_enabled = 1;
  in.wheel(240);
  EXPECT_EQ(s.detect(), 1);
  EXPECT_EQ(s.pos, 97);
}

TEST_F(ScrollTest, ThumbAsLongAsTheTrackOrLonger) {
  for (i16 length : {50, 80}) {
    ScrollBar2D b;
    ASSERT_TRUE(b.create_with_thumb(100, 0, 109, 49, length, painted, 0, 1, 1));
    b.set_range(0, 10, 5);
    b.paint(7);
    EXPECT_EQ(b.pos_from_y(40), 0) << length;
    EXPECT_EQ(b.thumb_top(), 0) << length;
    EXPECT_EQ(b.thumb_bottom(), 49) << length;
    in.press(105, 40);
    EXPECT_EQ(b.detect(), 1);
    in.move(105, 45);
    in.quiet();
    b.detect();
    EXPECT_EQ(b.pos, 0) << length;
    in.release(105, 45);
    b.detect();
  }
}

TEST_F(ScrollTest, LargeRangesKeepTheirProportions) {
  ASSERT_TRUE(bar.create(100, 0, 109, 479, 1, painted, 0, 1, 1));
  bar.set_range(0, 2000000000, 1500000000);
  EXPECT_EQ(bar.thumb_top(), 359);
  EXPECT_EQ(bar.thumb_bottom(), 359);
  EXPECT_NEAR(double(bar.pos_from_y(360)), 1.5e9, 5e6);
  EXPECT_NEAR(double(bar.pos_from_y(479)), 2e9, 5e6);
  bar.set_range(-2000000000, 2000000000, 0);
  EXPECT_EQ(bar.thumb_top(), 239);
}

TEST_F(ScrollTest, ScaledTrackAndThumb) {
  set_screen_mode(2);  // 1.6 times the design
  ASSERT_TRUE(bar.create_with_thumb(100, 100, 109, 199, 10, painted, 1, 1, 1));
  bar.set_range(0, 100, 0);
  EXPECT_EQ(thumb(), (std::vector<int>{160, 175}));
  bar.set_pos(100);
  EXPECT_EQ(thumb(), (std::vector<int>{304, 319}));
  bar.enable_wheel();
  bar.paint(7);
  in.move(1000, 700);  // inside the default wheel area, the whole screen
  in.wheel(120);
  EXPECT_EQ(bar.detect(), 1);
  EXPECT_EQ(bar.pos, 99);
  in.press(165, 120);  // inside the design track, above the screen one
  EXPECT_EQ(bar.detect(), 0);
  in.press(165, 170);  // the thumb centres on it: its top at 163 is nearest position 2
  EXPECT_EQ(bar.detect(), 1);
  EXPECT_EQ(bar.pos, 2);
  // The track moves and keeps its size.
  bar.set_rect(0, 0, -1, -1);
  EXPECT_EQ(std::vector<int>({bar.x2, bar.y2}), std::vector<int>({9, 99}));
}

}  // namespace
