// The overlay panel's hooks do nothing; its button painter colours a
// rectangle by state and shifts the label while pressed.
#include <gtest/gtest.h>

#include "app/mouse.h"
#include "game/overlay_panel.h"
#include "ui/font_2d.h"
#include "ui/font_test_util.h"

namespace {

TEST(OverlayPanel, HooksTakeNothingAndToggleFlips) {
  OverlayPanel p;
  p.init();
  p.draw(7);
  p.process();
  // 0 reports that no key was taken.
  EXPECT_EQ(p.handle_key(), 0);
  p.toggle();
  EXPECT_EQ(p.flag, 1);
  p.toggle();
  EXPECT_EQ(p.flag, 0);
  EXPECT_EQ(overlay_colour, (ColorRGBA{255, 255, 0, 255}));
}

class OverlayButtonTest : public fonttest::FontSuite {
 protected:
  void SetUp() override {
    FontSuite::SetUp();
    // The painter draws with a global font pointer. It is lent the suite's font for one test and
    // put back afterwards, so it does not outlive that font.
    saved_font_ = overlay_font;
    overlay_font = &font;
  }
  void TearDown() override {
    overlay_font = saved_font_;
    mouse.x = mouse.y = 0;
    FontSuite::TearDown();
  }
  // Clears what earlier calls left in the batch, paints over a plain background and renders before
  // reading the pixels, so each picture shows one button only.
  std::vector<u32> painted(const OverlayButton& b, int flags, u32 background) {
    view_2d.clear_batch();
    clear_screen(background);
    paint_overlay_button(b, flags);
    view_2d.render();
    return screen();
  }
  Font2D* saved_font_ = nullptr;
};

TEST_F(OverlayButtonTest, ColoursByState) {
  OverlayButton b{0, 100, 100, 199, 139, 0, nullptr};
  struct Case {
    u8 pressed;
    i32 mouse_x;
    u32 want;
  } cases[] = {{1, 0, 0xFFDDBB}, {0, 150, 0x8888CC}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    b.pressed = c.pressed;
    mouse.x = c.mouse_x, mouse.y = 120;
    std::vector<u32> s = painted(b, 7, 0xFF000000u);
    if (c.want) {
      EXPECT_EQ(at(s, 150, 120), c.want);
    } else {  // idle: 119, 255, 0 at alpha 136 over black
      u32 v = at(s, 150, 120);
      // About 63 for red and 136 for green; the margin of 2 allows for rounding in the blend.
      EXPECT_NEAR(int(v >> 16 & 255), 119 * 136 / 255, 2);
      EXPECT_NEAR(int(v >> 8 & 255), 255 * 136 / 255, 2);
      EXPECT_EQ(v & 255, 0u);
    }
    EXPECT_EQ(at(s, 100, 100), 0u);  // the black outline
  }
  mouse.x = 150;
  EXPECT_EQ(at(painted(b, 3, 0xFF000000u), 150, 120), 0u);  // bit 0 with other flags: ignored
  EXPECT_EQ(at(painted(b, 2, 0xFF000000u), 150, 120), 0x8888CCu);
}

TEST_F(OverlayButtonTest, LabelShiftsOnePixelWhilePressed) {
  OverlayButton b{0, 100, 100, 199, 139, 0, "HH"};
  // Keeps the mouse off the button, so the pressed state is all that changes.
  mouse.x = 0;
  // The label alone (bit 2), in 0, 51, 102 on white: its leftmost ink column.
  auto first_ink = [&](u8 pressed) {
    b.pressed = pressed;
    std::vector<u32> s = painted(b, 4, 0xFFFFFFFFu);
    // Columns are searched from the left and each from the top, so the result is the top pixel of
    // the leftmost ink, and it moves exactly as the label does.
    for (int x = 100; x < 200; ++x)
      for (int y = 100; y < 140; ++y)
        if (at(s, x, y) != 0xFFFFFFu) return std::pair<int, int>(x, y);
    return std::pair<int, int>(-1, -1);
  };
  std::pair<int, int> up = first_ink(0), down = first_ink(1);
  ASSERT_NE(up.first, -1);
  EXPECT_EQ(down.first, up.first + 1);
  EXPECT_EQ(down.second, up.second + 1);
}

}  // namespace
