// The lens flare: its fade by the light's distance outside the screen, the
// placing of its elements on the line through the screen centre, and the
// one texture all flares share.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/l_flare.h"

namespace {

class LFlareTest : public ::testing::Test {
 protected:
  ~LFlareTest() override { flare.clear(); }

  struct Drawn {
    i32 x1, y1, x2, y2;
    std::string name;
    ColorRGBA colour;
  };
  // The images a 640 x 480 screen gets.
  void draw(i32 x, i32 y, float strength) {
    for (const FlareImage& f : flare.images(x, y, strength, 640, 480))
      drawn.push_back({f.x1, f.y1, f.x2, f.y2, f.name, f.colour});
  }
  std::vector<Drawn> drawn;
  LFlare flare;
};

TEST_F(LFlareTest, TheFadeFollowsTheDistanceOutsideTheScreen) {
  flare.setup(100, 0.2f, 1.0f, 320, 240);
  struct Case {
    i32 x, y;
    float fade;
  } cases[] = {{320, 240, 0.8f}, {0, 480, 0.8f},    {-50, 240, 0.4f}, {320, 530, 0.4f},
               {690, -20, 0.4f}, {-300, 240, 0.0f}, {640, 5000, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(flare.fade_at(c.x, c.y, 640, 480), c.fade, 1e-6) << c.x << ", " << c.y;

  // Without a fading range a point fades by where it is alone.
  flare.setup(0, 0.25f, 1.0f, 320, 240);
  EXPECT_FLOAT_EQ(flare.fade_at(100, 100, 640, 480), 0.75f);
  EXPECT_EQ(flare.fade_at(-1, 100, 640, 480), 0.0f);
}

TEST_F(LFlareTest, ElementsLieOnTheLineThroughTheCentreAndFadeTheirAlpha) {
  flare.setup(100, 0.2f, 1.0f, 320, 240);
  flare.add_element(ColorRGBA(255, 200, 100, 200), 5, 1.0f, "ring");
  flare.add_element(ColorRGBA(255, 255, 255, 100), 10, 0.0f, "dot");
  flare.add_element(ColorRGBA(255, 255, 255, 255), 4, -1.0f, "far");
  flare.add_element(ColorRGBA(255, 255, 255, 255), 4, 3.0f, "gone");  // beyond the screen
  EXPECT_EQ(flare.count(), 4);
  draw(10, 10, 1.0f);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].name, "ring");
  EXPECT_EQ((std::vector<i32>{drawn[0].x1, drawn[0].y1, drawn[0].x2, drawn[0].y2}), (std::vector<i32>{8, 8, 12, 12}));
  EXPECT_EQ(drawn[0].colour.a, 160);  // 200 x 0.8
  EXPECT_EQ(drawn[0].colour.r, 255);
  EXPECT_EQ((std::vector<i32>{drawn[1].x1, drawn[1].y1, drawn[1].x2, drawn[1].y2}),
            (std::vector<i32>{315, 235, 324, 244}));
  // Factor -1: as far on the other side of the centre.
  EXPECT_EQ(drawn[2].x1, 630 - 2);
  EXPECT_EQ(drawn[2].y1, 470 - 2);

  drawn.clear();
  draw(320, 580, 0.5f);  // 100 beyond the lower edge: fully faded
  for (const Drawn& d : drawn) EXPECT_EQ(d.colour.a, 0) << d.name;
  drawn.clear();
  draw(320, 240, 4.0f);  // a strength above 1 holds the alpha at 255
  EXPECT_EQ(drawn[0].colour.a, 255);
}

TEST_F(LFlareTest, FlaresShareOneTextureReference) {
  LFlare other;
  EXPECT_EQ(LFlare::texture_holders(), 0);
  flare.setup(10, 0, 1, 0, 0);
  flare.setup(10, 0, 1, 0, 0);  // set up again: still one holder
  other.setup(10, 0, 1, 0, 0);
  EXPECT_EQ(LFlare::texture_holders(), 2);
  flare.clear();
  flare.clear();
  EXPECT_EQ(LFlare::texture_holders(), 1);
  other.clear();
  EXPECT_EQ(LFlare::texture_holders(), 0);
  EXPECT_EQ(flare.count(), 0);
}

}  // namespace
