// Buttons drawn on the headless device: the image of each state, the
// layers, the label and its push offset, stretched frames, and create.
#include <gtest/gtest.h>

#include <vector>

#include "core/game_set.h"
#include "font_test_util.h"
#include "mesh/plane.h"
#include "support/recording_seams.h"
#include "scene/bmp_res.h"
#include "ui/button_2d.h"
#include "widget_test_util.h"

namespace {

constexpr u32 kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

class ButtonDrawTest : public fonttest::FontSuite {
 protected:
  void SetUp() override {
    FontSuite::SetUp();
    // Four 20 x 20 pictures side by side: red, green, blue, yellow.
    std::vector<u32> texels(80 * 20);
    const u32 colours[4] = {0xFF000000 | kRed, 0xFF000000 | kGreen, 0xFF000000 | kBlue, 0xFF000000 | kYellow};
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 80; ++x) texels[size_t(y) * 80 + size_t(x)] = colours[x / 20];
    texture("BTNTEX", 80, 20, texels);
    std::vector<kvtools::BmpSetRow> rows = {{"up", "BTNTEX", 0, 0, 19, 19, 0, 20, 20},
                                            {"push", "BTNTEX", 20, 0, 39, 19, 0, 20, 20},
                                            {"hover", "BTNTEX", 40, 0, 59, 19, 0, 20, 20},
                                            {"off", "BTNTEX", 60, 0, 79, 19, 0, 20, 20}};
    // A frame of nine red 4 x 4 pieces.
    for (char k = '0'; k <= '8'; ++k) rows.push_back({std::string("frm") + k, "BTNTEX", 0, 0, 3, 3, 0, 4, 4});
    uitest::write_interfac({uitest::bmp_table("BUTTONS", rows)});
    game_set.init();
    set.load("BUTTONS");
    clear_screen(0xFF000000u);
  }
  void TearDown() override {
    set.release();
    FontSuite::TearDown();
  }
  // The colour the button shows at (x, y) after painting `layer`.
  u32 drawn_at(Button2D& b, int x, int y, u8 layer = 7) {
    clear_screen(0xFF000000u);
    b.paint(layer);
    view_2d.render();
    return at(screen(), x, y);
  }

  // The label's glyphs as the font lays "HH" out from (x1, y1) to the
  // button's far corner (219, 139); the batch is left empty.
  std::vector<fonttest::Quad> paragraph(i16 x1, i16 y1) {
    view_2d.clear_batch();
    font.put_paragraph_vcentre(x1, y1, 219, 139, "HH", fonttest::kWhite, 2, 0, 1, 2, 0, 1.0f, 1.0f, 2);
    std::vector<fonttest::Quad> q = quads();
    view_2d.clear_batch();
    return q;
  }

  widgettest::InputFrames in;
  BmpRes set;
};

TEST_F(ButtonDrawTest, CreateTakesItsSizeFromTheFirstNamedImage) {
  Button2D b;
  EXPECT_FALSE(b.create(10, 10, nullptr, "up", "push", nullptr, nullptr, 1, 0, 0, 1, 1, 0, 0, 0));
  EXPECT_FALSE(b.create(10, 10, &set, "nope", "push", nullptr, nullptr, 1, 0, 0, 1, 1, 0, 0, 0));
  EXPECT_FALSE(b.created);
  ASSERT_TRUE(b.create(10, 10, &set, nullptr, "push", "hover", "off", 1, 0, 0, 1, 1, 0, 0, 0));
  EXPECT_EQ(std::vector<int>({b.x2, b.y2, b.hit_x2, b.hit_y2}), std::vector<int>({29, 29, 29, 29}));
  EXPECT_STREQ(b.tooltip_code, "push");  // the default help is the pushed image's entry
  EXPECT_EQ(b.tooltip_mode, 1);
  EXPECT_STREQ(b.click_sound, "I_BUTTON");
  EXPECT_STREQ(b.images[Button2D::kUp].name, "");
  // Stretched: the given size, whatever the names.
  Button2D s;
  ASSERT_TRUE(s.create(100, 100, &set, "frm", nullptr, nullptr, nullptr, 1, 0, 0, 1, 1, 1, 40, 20));
  EXPECT_EQ(std::vector<int>({s.x2, s.y2}), std::vector<int>({139, 119}));
  EXPECT_EQ(drawn_at(s, 120, 110), kRed);
  EXPECT_EQ(drawn_at(s, 139, 119), kRed);
  EXPECT_EQ(at(screen(), 140, 119), 0u);
}

TEST_F(ButtonDrawTest, EachStateShowsItsImage) {
  Button2D b;
  ASSERT_TRUE(b.create(100, 100, &set, "up", "push", "hover", "off", 1, 0, 0, 1, 1, 0, 0, 0));
  for (int k = 0; k < 4; ++k) b.set_image(k, b.images[k].name, ColorRGBA(255, 255, 255, 255));
  in.move(0, 0);
  EXPECT_EQ(drawn_at(b, 110, 110), kRed);
  in.move(119, 119);
  EXPECT_EQ(drawn_at(b, 110, 110), kBlue);
  b.push();
  EXPECT_EQ(drawn_at(b, 110, 110), kGreen);
  b.disable();
  EXPECT_EQ(drawn_at(b, 110, 110), kYellow);
  EXPECT_EQ(at(screen(), 120, 110), 0u);
  // A state without an image draws nothing and does not arm.
  Button2D h;
  ASSERT_TRUE(h.create(200, 100, &set, "up", "push", nullptr, nullptr, 1, 0, 0, 1, 1, 0, 0, 0));
  in.move(210, 110);
  view_2d.clear_batch();
  EXPECT_FALSE(h.paint(7));
  EXPECT_EQ(view_2d.batch()->vertex_count, 0);
  EXPECT_FALSE(h.armed);
}

TEST_F(ButtonDrawTest, LayersDrawImageAndLabelApart) {
  Button2D b;
  ASSERT_TRUE(b.create(100, 100, &set, "up", "push", nullptr, nullptr, 1, 0, 0, 1, 1, 1, 120, 40));
  b.set_image(Button2D::kUp, "frm", ColorRGBA(255, 255, 255, 255));
  b.set_label("HH", &font, fonttest::kWhite, 1, 2, 0, 2, 1);
  view_2d.clear_batch();
  EXPECT_FALSE(b.paint(2));
  EXPECT_EQ(view_2d.batch()->vertex_count, 0);
  EXPECT_FALSE(b.armed);

  // Text only: no frame, two glyphs centred in the rectangle; armed.
  EXPECT_TRUE(b.paint(4));
  EXPECT_TRUE(b.armed);
  const std::vector<fonttest::Quad> text = quads();
  ASSERT_EQ(text.size(), 2u);
  view_2d.render();
  std::vector<u32> s = screen();
  EXPECT_EQ(at(s, 101, 101), 0u);
  EXPECT_GT(lit(s, 0), 0);
  EXPECT_EQ(text[0].x1, paragraph(100, 100)[0].x1);
  EXPECT_EQ(text[0].y1, paragraph(100, 100)[0].y1);

  // Pushed, the label moves by its offset.
  b.push();
  b.set_image(Button2D::kPushed, "frm", ColorRGBA(255, 255, 255, 255));
  view_2d.clear_batch();
  b.paint(4);
  const std::vector<fonttest::Quad> pushed = quads();
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[0].x1, paragraph(102, 101)[0].x1);
  EXPECT_EQ(pushed[0].y1, paragraph(102, 101)[0].y1);
  EXPECT_NE(pushed[0].x1, text[0].x1);

  // All layers: the frame under the label.
  b.pop();
  view_2d.clear_batch();
  clear_screen(0xFF000000u);
  EXPECT_TRUE(b.paint(7));
  EXPECT_EQ(quads().size(), 9u + 2u);
  view_2d.render();
  s = screen();
  EXPECT_EQ(at(s, 101, 101), kRed);
  EXPECT_EQ(at(s, text[0].x1 - 2, 120), kRed);
}

}  // namespace
