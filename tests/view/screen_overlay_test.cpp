// The cinematics overlay: its bars, the two fades by the clock, the caption
// (an image or a paragraph with its escapes), the dialogue line and the
// quads its drawing puts in the 2D batch; and the key-frame billboard.
#include <algorithm>

#include "app/mouse.h"
#include "app/vga_buf.h"
#include "core/screen_mode.h"
#include "ui/font_test_util.h"
#include "view/key_frame_effect.h"
#include "view/screen_overlay.h"

namespace {

TEST(ScreenOverlayBars, TheSpaceBetweenThemIsSixteenByNine) {
  EXPECT_EQ(ScreenOverlay::bar_height(1024, 768), 96);
  EXPECT_EQ(ScreenOverlay::bar_height(800, 600), 75);
  EXPECT_EQ(ScreenOverlay::bar_height(640, 480), 60);
  const ScreenMode saved = screen_layout;
  set_screen_mode(kDefaultScreenMode);
  ScreenOverlay o;
  ASSERT_TRUE(o.Init());
  EXPECT_EQ(o.upper.y2, 95);
  EXPECT_EQ(o.upper.x2, 1023);
  EXPECT_EQ(o.lower.y1, 672);
  EXPECT_EQ(o.lower.y2, 767);
  screen_layout = saved;
}

TEST(ScreenOverlayFades, TheirClockStartsAtTheFirstDrawing) {
  ScreenOverlay o;
  o.Init();
  EXPECT_TRUE(o.background_fade_done_at(0));  // none set
  o.set_background_fade(1, 1000, 500);
  EXPECT_FALSE(o.background_fade_done_at(99999));  // not drawn yet
  EXPECT_EQ(o.background_alpha(10000), -1);        // first drawing: begins at 10,500
  const struct {
    u32 now;
    i32 alpha;
    bool done;
  } to_black[] = {{10499, -1, false},  {10500, 0, false},  {11000, 127, false},
                  {11499, 254, false}, {11500, 255, true}, {20000, 255, true}};
  for (const auto& c : to_black) {
    EXPECT_EQ(o.background_alpha(c.now), c.alpha) << c.now;
    EXPECT_EQ(o.background_fade_done_at(c.now), c.done) << c.now;
  }
  o.set_background_fade(-1, 200, 0);
  EXPECT_EQ(o.background_alpha(5000), 255);
  EXPECT_EQ(o.background_alpha(5100), 128);
  EXPECT_EQ(o.background_alpha(5200), -1);
  // A caption with no fade shows fully; fading in it starts hidden.
  EXPECT_EQ(o.text_alpha(0), 255);
  o.set_text_fade(1, 100, 50);
  EXPECT_EQ(o.text_alpha(1000), 0);
  EXPECT_EQ(o.text_alpha(1100), 127);
  EXPECT_TRUE(o.text_fade_done_at(1150));
}

TEST(ScreenOverlayCaption, ImageAndParagraphReplaceEachOtherAndFadeOutDropsThem) {
  ScreenOverlay o;
  o.Init();
  o.set_paragraph_text("one\\ntwo", 300);
  ASSERT_TRUE(o.paragraph.has_value());
  EXPECT_EQ(*o.paragraph, "one\ntwo");
  o.set_text_texture_name(std::string(33, 'x').c_str());  // too long: ignored
  EXPECT_TRUE(o.paragraph.has_value());
  o.set_text_texture_name(nullptr);  // no name counts as empty: no caption at all
  EXPECT_FALSE(o.paragraph.has_value());
  EXPECT_EQ(o.image, nullptr);
  for (const auto& [text, width] : std::vector<std::pair<const char*, i16>>{{"", 100}, {nullptr, 100}, {"x", 0}})
    o.set_paragraph_text(text, width);
  EXPECT_FALSE(o.paragraph.has_value());
  o.set_paragraph_text("caption", 200);
  o.set_text_fade(-1, 100, 0);
  EXPECT_EQ(o.text_alpha(1000), 255);
  EXPECT_EQ(o.text_alpha(1050), 128);
  EXPECT_EQ(o.text_alpha(1100), 0);
  EXPECT_FALSE(o.paragraph.has_value());
  // Fading in again without a new caption shows nothing.
  o.set_text_fade(1, 100, 0);
  o.text_alpha(2000);
  EXPECT_FALSE(o.paragraph.has_value());

  const std::pair<const char*, const char*> escapes[] = {
      {"a\\nb", "a\nb"}, {"a\\\\b", "a\\b"}, {"end\\", "end"}, {"x\\ty", "x\\ty"}, {"\\\\n", "\\n"}};
  for (const auto& [in, out] : escapes) EXPECT_EQ(ScreenOverlay::decode_escapes(in), out) << in;
}

TEST(ScreenOverlayPanel, OpeningHidesTheCursorAndTakesNoInput) {
  ScreenOverlay o;
  ASSERT_TRUE(o.Panel2D::open(0, 0, 640, 480, 0, 0, 0));
  o.set_black_bars(1);
  o.set_paragraph_text("c", 100);
  o.open();
  EXPECT_TRUE(o.is_visible());
  EXPECT_FALSE(o.HandleInput(0));
  EXPECT_FALSE(o.dispatch_input(0));
  o.close();
  EXPECT_FALSE(o.is_visible());
  EXPECT_FALSE(o.paragraph.has_value());
  EXPECT_EQ(o.black_bars, 1);  // settings stay for the next cinematic
  mouse.show_cursor();
}

class ScreenOverlayDraw : public fonttest::FontSuite {
 protected:
  // The screen buffers are left as the other suites find them: attached to
  // nothing and of no size (a released buffer keeps its size).
  static void TearDownTestSuite() {
    FontSuite::TearDownTestSuite();
    for (VgaBuf* b : {&back_buffer, &depth_buffer}) b->width = b->height = 0;
  }
  void SetUp() override {
    FontSuite::SetUp();
    saved_ = screen_layout;
    set_screen_mode(0);
    load(font_futura_14_bold, "dialog_font", fonttest::kLayout, 1);
    load(font_cc_large, "caption_font", fonttest::kLayout, 1);
    overlay.Init();
  }
  void TearDown() override {
    font_futura_14_bold.release();
    font_cc_large.release();
    screen_layout = saved_;
    FontSuite::TearDown();
  }
  std::vector<fonttest::Quad> drawn(u8 layer, u32 now) {
    view_2d.clear_batch();
    overlay.draw_at(layer, now);
    return quads();
  }
  ScreenOverlay overlay;
  ScreenMode saved_{};
};

TEST_F(ScreenOverlayDraw, BarsFadesCaptionAndDialogueOnTheirLayers) {
  overlay.set_black_bars(1);
  std::vector<fonttest::Quad> q = drawn(2, 100);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].y2, 59);
  EXPECT_EQ(q[1].y1, 420);
  EXPECT_EQ(q[0].colour, 0xFF000000u);
  EXPECT_TRUE(drawn(1, 100).empty());
  // The fade to black covers the screen with its alpha.
  overlay.set_black_bars(0);
  overlay.set_background_fade(1, 100, 0);
  drawn(2, 1000);
  q = drawn(2, 1050);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].x2, 639);
  EXPECT_EQ(q[0].colour >> 24, 127u);
  // The dialogue line on layer 4, with or without bars; a caption paragraph
  // on layer 2.
  overlay.set_background_fade(0, 0, 0);
  overlay.set_dialog("Hello there");
  EXPECT_FALSE(drawn(4, 2000).empty());
  EXPECT_TRUE(drawn(2, 2000).empty());
  overlay.clear_dialog();
  EXPECT_TRUE(drawn(4, 2000).empty());
  overlay.set_paragraph_text("Chapter\\nOne", 200);
  q = drawn(2, 2000);
  ASSERT_FALSE(q.empty());
  const auto left = std::min_element(q.begin(), q.end(), [](auto& a, auto& b) { return a.x1 < b.x1; });
  EXPECT_GE(left->x1, 220);  // centred in its 200-pixel box
  const auto top = std::min_element(q.begin(), q.end(), [](auto& a, auto& b) { return a.y1 < b.y1; });
  const auto low = std::max_element(q.begin(), q.end(), [](auto& a, auto& b) { return a.y2 < b.y2; });
  EXPECT_LT(top->y1, 240);
  EXPECT_GT(low->y2, 240);  // two lines about the middle
}

// ---- the key-frame billboard ----

KeyFrameEffect::KeyFrameSetup key_frame(float start, float duration, float from, float to) {
  KeyFrameEffect::KeyFrameSetup s;
  for (i32 i = 0; i < KeyFrameEffect::kValues; ++i) s.start_values[i] = from, s.end_values[i] = to;
  s.start = start, s.duration = duration;
  return s;
}

TEST(KeyFrameEffect, TheActiveKeyFrameGivesTheBillboardItsValues) {
  KeyFrameEffect e;
  // Evenings 18:00 for two hours; nights from 23:00 past midnight.
  e.setup(key_frame(1080, 120, 0, 240), key_frame(1380, 120, 100, 220), nullptr, 10, 20);
  EXPECT_FLOAT_EQ(e.frames[0].slopes[0], 2.0f);
  EXPECT_FLOAT_EQ(e.frames[1].slopes[6], 1.0f);
  EXPECT_TRUE(e.is_created());
  EXPECT_EQ(e.color(), 0xFFFFFFFFu);
  const struct {
    float minute;
    i32 active;
    float value;
  } cases[] = {{1080, -1, 0},  {1110, 0, 60}, {1199, 0, 238}, {1200, -1, 0}, {1400, 1, 120},
               {1440, 1, 160}, {0, 1, 160},   {30, 1, 190},   {60, -1, 0},   {720, -1, 0}};
  for (const auto& c : cases) {
    float values[KeyFrameEffect::kValues] = {};
    EXPECT_EQ(e.evaluate(c.minute, values), c.active) << c.minute;
    if (c.active >= 0) {
      EXPECT_FLOAT_EQ(values[4], c.value) << c.minute;
    }
  }
  EXPECT_EQ(e.update_at(1110, nullptr), 0);
  EXPECT_EQ(e.active, 0);
  EXPECT_EQ(e.color(), 0x3C3C3C3Cu);  // 60 in every byte
  EXPECT_FLOAT_EQ(e.position.z, 60);
  EXPECT_EQ(e.update_at(720, nullptr), -1);
  EXPECT_FLOAT_EQ(e.position.z, 60);  // nothing applied
}

}  // namespace
