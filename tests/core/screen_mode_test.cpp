// The six screen modes and the current layout.
#include "core/screen_mode.h"

#include <gtest/gtest.h>

TEST(ScreenMode, RecordsOfTheSixModes) {
  const int sizes[6][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}, {1600, 1200}};
  // sizes has six rows, so a larger kScreenModeCount would read past it.
  for (int i = 0; i < kScreenModeCount; ++i) {
    const ScreenMode* m = screen_mode_record(i);
    ASSERT_NE(m, nullptr);
    int w = sizes[i][0], h = sizes[i][1];
    EXPECT_EQ(m->index, i);
    EXPECT_EQ(m->width, w);
    EXPECT_EQ(m->height, h);
    EXPECT_EQ(m->bits, 16);
    // Limits name the last pixel inside the screen, so a width of 640 gives 639.
    EXPECT_EQ(m->cursor_x2, w - 1);
    EXPECT_EQ(m->cursor_y2, h - 1);
    EXPECT_EQ(m->wheel_max, 100);
    EXPECT_EQ(m->view_x2, w - 1);
    EXPECT_EQ(m->view_y2, h - 1);
    EXPECT_EQ(m->loading_bar_screen[0], w);
    EXPECT_EQ(m->loading_bar_screen[1], h);
    // With both edges counted, a difference of 199 is a box 200 pixels wide.
    EXPECT_EQ(m->corner_box[2] - m->corner_box[0], 199);
  }
  const ScreenMode* m = screen_mode_record(1);
  EXPECT_EQ(m->build_panel_pos[0], 24);
  EXPECT_EQ(m->build_panel_pos[1], 376);
  EXPECT_EQ(m->screen_corner[0], 782);
  EXPECT_EQ(m->build_panel_size[0], 759);
  EXPECT_EQ(m->build_panel_grid[1], 6);
}

TEST(ScreenMode, OutOfRangeIndexesChangeNothing) {
  EXPECT_EQ(screen_mode_record(-1), nullptr);
  EXPECT_EQ(screen_mode_record(6), nullptr);
  set_screen_mode(3);
  EXPECT_EQ(screen_layout.width, 1280);
  EXPECT_EQ(screen_layout.height, 960);
  // These are one past the last mode and one before the first. Both calls must leave mode 3 in
  // place. screen_layout is global, so mode 3 also remains set after this test.
  set_screen_mode(6);
  set_screen_mode(-1);
  EXPECT_EQ(screen_layout.index, 3);
}
