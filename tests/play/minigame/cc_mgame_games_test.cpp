// The five mini-games played through the mouse: each won and lost by its
// own rules.
#include <algorithm>
#include <cmath>
#include <set>

#include "play/minigame/cc_mgame_fixture.h"

namespace {

using mgtest::MiniGameTest;

class MiniGame1 : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    if (IsSkipped()) return;
    game_config.minigame_bits = 0;
    constant("CONCENT", "CONSTA", "60");
    constant("CONCENT", "CONSTB", "10");
  }
  // The angle along the curve at which the point stands d from the centre.
  static double angle_at(double d) {
    double lo = 0, hi = 1.5707963;
    for (int i = 0; i < 80; ++i) {
      const double mid = (lo + hi) / 2;
      const double x = 94 * std::sin(mid), y = 47 * std::sin(2 * mid);
      (std::sqrt(x * x + y * y) < d ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
  }
};

TEST_F(MiniGame1, PressJudgedByTheDistanceFromTheCentre) {
  struct Case {
    double d;
    i8 state;
    i16 points;
  } cases[] = {{15, kMiniGameWon, 7}, {59.9, kMiniGameLost, 0}, {60.5, kMiniGameLost, 0}, {90, kMiniGameLost, 0}};
  CCMGame1& g = cc_mini_game1_panel;
  for (const Case& c : cases) {
    cook_cont_cs_panel.mini_game_bonus = 0;
    open(g);
    g.outer_speed = g.middle_speed = g.inner_speed = 0;
    g.a = angle_at(c.d);
    click(g, g.game_button);
    EXPECT_NEAR(g.point_distance(), c.d, 1e-6);
    EXPECT_EQ(g.state, c.state) << c.d;
    if (c.state == kMiniGameWon) EXPECT_EQ(g.points, c.points);
    EXPECT_EQ(cook_cont_cs_panel.mini_game_bonus, c.points) << c.d;
    EXPECT_TRUE(g.ok_button.visible);
    click(g, g.ok_button);
    EXPECT_FALSE(g.is_visible());
  }
  EXPECT_EQ(g.play_count, 4);
  // A of 0 loses every press.
  constant("CONCENT", "CONSTA", "0");
  open(g);
  click(g, g.game_button);
  EXPECT_EQ(g.state, kMiniGameLost);
}

TEST_F(MiniGame1, PointStartsAtTheCentreRunsTheCurveAndTimesOut) {
  every_level("CONCENT", "TIMER", "5000");
  CCMGame1& g = cc_mini_game1_panel;
  open(g);
  // Pressed at once: the point is at the centre.
  click(g, g.game_button);
  EXPECT_EQ(g.state, kMiniGameWon);
  EXPECT_EQ(g.points, 10);
  g.close();
  open(g);
  const double speed = g.inner_speed;
  EXPECT_GT(speed, 0);
  pass(100);  // three thirtieths at the inner speed
  frame(g);
  EXPECT_NEAR(g.a, 3 * speed, 1e-9);
  EXPECT_NEAR(g.b, -0.015, 1e-9);
  // Drawn where the curve puts it.
  g.outer_speed = g.middle_speed = g.inner_speed = 0;
  g.a = 1.0;
  frame(g);
  const double x = g.point_x, y = g.point_y;
  EXPECT_NEAR(std::sqrt(x * x + y * y), std::sqrt(std::pow(94 * std::sin(1.0), 2) + std::pow(47 * std::sin(2.0), 2)),
              1e-9);
  const i32 px = i32(double(g.x1 + 140) + x - 8) + 8, py = i32(double(g.y1 + 157) + y - 8) + 8;
  EXPECT_EQ(pixel(px, py), 0xF0461Eu);
  pass(4900);
  frame(g);
  EXPECT_EQ(g.state, kMiniGamePlaying);
  pass(200);
  frame(g);
  EXPECT_EQ(g.state, kMiniGameLost);
  EXPECT_EQ(cook_cont_cs_panel.mini_game_bonus, 10);
}

class MiniGame2 : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    if (IsSkipped()) return;
    game_config.minigame_bits = 0;
    constant("PRECISIO", "CONSTA", "40");
    constant("PRECISIO", "CONSTB", "8");
    every_level("PRECISIO", "MSPEED", "400");
    every_level("PRECISIO", "ACCEL", "-200");
    every_level("PRECISIO", "TIMER", "8000");
  }
  CCMGame2& g = cc_mini_game2_panel;
};

TEST_F(MiniGame2, SliderBouncesAndStaysOnTheTrack) {
  open(g);
  const float E = g.track_end(), S = g.track_start();
  struct Case {
    float from;
    u8 direction;
    u32 ms;
    float to;
    u8 to_direction;
  } cases[] = {
      {E - 30, 0, 100, E - 10, 1},  // 40 pixels: 10 past the end
      {S + 30, 1, 100, S + 10, 0},
      {S, 0, 5000, -1, 0},  // 2,000 pixels in one frame
  };
  for (const Case& c : cases) {
    g.slider = c.from, g.direction = c.direction, g.speed = 400, g.acceleration = 0;
    g.last_step_time = mgtest::clock_ms;
    g.move_slider(mgtest::clock_ms + c.ms);
    EXPECT_GE(g.slider, S);
    EXPECT_LE(g.slider, E);
    if (c.to >= 0) {
      EXPECT_NEAR(g.slider, c.to, 1e-3);
      EXPECT_EQ(g.direction, c.to_direction);
    }
  }
  // 2,000 pixels from the left end: four round trips of 430 and 280 more.
  EXPECT_NEAR(g.slider, E - (280 - 215), 1e-2);
  EXPECT_EQ(g.direction, 1);
}

TEST_F(MiniGame2, BrakingStopsAfterTwoSecondsAndIsJudgedThere) {
  open(g);
  click(g, g.game_button);
  ASSERT_EQ(g.acceleration, -200.0f);
  EXPECT_EQ(g.timer_running, 0);
  // 400 px/s braked at 200: 2 s and 400 pixels, bouncing at the ends.
  const float S = g.track_start(), L = g.track_end() - S;
  float unfolded = g.slider - S;
  for (int step = 0; step < 19; ++step) {
    pass(100);
    frame(g);
    ASSERT_EQ(g.state, kMiniGamePlaying) << step;
  }
  pass(100);
  frame(g);
  EXPECT_NE(g.state, kMiniGamePlaying);
  unfolded = std::fmod(unfolded + 400.0f, 2 * L);
  EXPECT_NEAR(g.slider, S + (unfolded <= L ? unfolded : 2 * L - unfolded), 0.05);
}

TEST_F(MiniGame2, StopOffTheCentreLineBooksOrLoses) {
  struct Case {
    float off;
    i8 state;
    i16 points;
  } cases[] = {{10.4f, kMiniGameWon, 6}, {-10.4f, kMiniGameWon, 6}, {40.2f, kMiniGameLost, 0}};
  for (const Case& c : cases) {
    cook_cont_cs_panel.mini_game_bonus = 0;
    open(g);
    g.slider = float(g.x1 + 140) + c.off;
    g.speed = 0.001f;
    click(g, g.game_button);
    pass(1);
    frame(g);
    EXPECT_EQ(g.state, c.state) << c.off;
    EXPECT_EQ(cook_cont_cs_panel.mini_game_bonus, c.points) << c.off;
    g.close();
  }
}

TEST_F(MiniGame2, WithoutBrakeOrPressTheSliderRunsOn) {
  // No press: timed out, the bar spent.
  open(g);
  pass(7999);
  frame(g);
  pass(2);
  frame(g);
  EXPECT_EQ(g.state, kMiniGameTimedOut);
  EXPECT_EQ(g.bar_width, 0);
  EXPECT_TRUE(g.ok_button.visible);
  g.close();
  // A brake of 0 never stops it; the spent bar stays at 0.
  every_level("PRECISIO", "ACCEL", "0");
  open(g);
  click(g, g.game_button);
  for (int s = 0; s < 30; ++s) {
    pass(1000);
    frame(g);
  }
  EXPECT_EQ(g.state, kMiniGamePlaying);
  EXPECT_EQ(g.bar_width, 0);
  click(g, g.exit_button);
  EXPECT_FALSE(g.is_visible());
}

class MiniGame3 : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    if (IsSkipped()) return;
    game_config.minigame_bits = 0;
    constant("ORGANIZA", "CONSTA", "2");
    constant("ORGANIZA", "CONSTB", "1");
    every_level("ORGANIZA", "TIMER", "20000");
  }
  Button2D& tile_of(i32 value) {
    for (Button2D& t : g.tiles)
      if (i32(t.tag) == value) return t;
    return g.tiles[0];
  }
  CCMGame3& g = cc_mini_game3_panel;
};

TEST_F(MiniGame3, TilesInOrderWinByTheTimeLeft) {
  open(g);
  for (i32 v = 1; v <= 6; ++v) {
    if (v == 6) pass(12500);
    click(g, tile_of(v));
    EXPECT_EQ(tile_of(v).pushed, 1);
  }
  EXPECT_EQ(g.state, kMiniGameWon);
  EXPECT_EQ(g.points, 9);  // 2 + 7.5
  EXPECT_EQ(cook_cont_cs_panel.mini_game_bonus, 9);
}

TEST_F(MiniGame3, WrongPressStartsAgainAndPushedTilesIgnorePresses) {
  open(g);
  click(g, tile_of(1));
  click(g, tile_of(1));
  EXPECT_EQ(g.next_value, 2);
  EXPECT_EQ(tile_of(1).pushed, 1);
  // "Grey" covers a pressed tile.
  const Button2D& t = tile_of(1);
  EXPECT_EQ(pixel(t.x1 + 32, t.y1 + 32), 0xA0A0A0u);
  click(g, tile_of(3));
  EXPECT_EQ(g.next_value, 1);
  for (const Button2D& b : g.tiles) EXPECT_EQ(b.pushed, 0);
  EXPECT_EQ(g.state, kMiniGamePlaying);
  pass(20001);
  frame(g);
  EXPECT_EQ(g.state, kMiniGameLost);
}

TEST_F(MiniGame3, NonPositiveResultLoses) {
  constant("ORGANIZA", "CONSTA", "-20");
  open(g);
  pass(15000);
  for (i32 v = 1; v <= 6; ++v) click(g, tile_of(v));
  EXPECT_EQ(g.state, kMiniGameLost);  // -20 + 5
  EXPECT_EQ(g.points, 0);
  EXPECT_EQ(cook_cont_cs_panel.mini_game_bonus, 0);
}

TEST_F(MiniGame3, EveryOpeningShufflesOneToSix) {
  std::set<i32> variants;
  for (int k = 0; k < 20; ++k) {
    g.open();
    std::set<u32> values;
    for (const Button2D& t : g.tiles) values.insert(t.tag);
    EXPECT_EQ(values, (std::set<u32>{1, 2, 3, 4, 5, 6}));
    variants.insert(g.variant);
  }
  EXPECT_EQ(variants, (std::set<i32>{1, 2}));
}

class MiniGame4 : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    if (IsSkipped()) return;
    game_config.minigame_bits = 0;
    constant("ORGANIZA", "CONSTA", "2");
    constant("ORGANIZA", "CONSTB", "1");
    every_level("GAME4", "TIMER", "15000");
  }
  CCMGame4& g = cc_mini_game4_panel;
};

TEST_F(MiniGame4, SamePictureTilesServeEitherEntryAndAWrongPressGoesBack) {
  open(g);
  const u32 tags[6] = {5, 5, 1, 2, 3, 4};
  for (i32 k = 0; k < 6; ++k) g.tiles[k].set_tag(tags[k]);
  const i16 order[6] = {5, 1, 5, 2, 3, 4};
  std::copy(order, order + 6, g.order);
  click(g, g.tiles[1]);
  click(g, g.tiles[2]);
  EXPECT_EQ(g.order_step, 2);
  click(g, g.tiles[3]);  // 2 where the second 5 is due
  EXPECT_EQ(g.order_step, 0);
  for (const Button2D& b : g.tiles) EXPECT_EQ(b.pushed, 0);
  for (i32 k : {0, 2, 1, 3, 4, 5}) click(g, g.tiles[k]);
  EXPECT_EQ(g.state, kMiniGameWon);
  EXPECT_EQ(g.points, 17);  // 2 + 15 s left
}

TEST_F(MiniGame4, HelpAndExitAnswerWithEveryTilePushed) {
  open(g);
  for (Button2D& t : g.tiles) t.push();
  g.order_step = 3;
  click(g, g.help_button);
  EXPECT_EQ(g.state, kMiniGameHelp);
  click(g, g.ok_button);
  click(g, g.exit_button);
  EXPECT_FALSE(g.is_visible());
  EXPECT_EQ(g.play_count, 1);
  EXPECT_EQ(cook_cont_cs_panel.mini_game_bonus, 0);
  // Lost when the time runs out.
  open(g);
  pass(15001);
  frame(g);
  EXPECT_EQ(g.state, kMiniGameLost);
}

TEST_F(MiniGame4, OrderIsAShuffleOfTheTiles) {
  for (int k = 0; k < 20; ++k) {
    g.open();
    std::vector<u32> tiles, order;
    for (const Button2D& t : g.tiles) tiles.push_back(t.tag);
    for (i16 e : g.order) order.push_back(u32(e));
    for (u32 t : tiles) EXPECT_TRUE(t >= 1 && t <= 14);
    std::sort(tiles.begin(), tiles.end());
    std::sort(order.begin(), order.end());
    EXPECT_EQ(tiles, order);
  }
}

class MiniGame5 : public MiniGameTest {};

TEST_F(MiniGame5, OpensWithItsBoxOrABarAndOnlyExitEndsIt) {
  CCMGame5& g = cc_mini_game5_panel;
  open(g);
  EXPECT_EQ(g.state, kMiniGameHelp);
  click(g, g.checkbox);
  click(g, g.ok_button);
  EXPECT_EQ(game_config.minigame5_switch, 0);
  g.close();
  open(g);
  EXPECT_EQ(g.state, kMiniGamePlaying);
  for (int s = 0; s < 30; ++s) {
    pass(1000);
    frame(g);
  }
  EXPECT_EQ(g.state, kMiniGamePlaying);
  EXPECT_EQ(g.bar_width, 0);
  click(g, g.exit_button);
  EXPECT_FALSE(g.is_visible());
  EXPECT_EQ(g.play_count, 2);
  EXPECT_EQ(cook_cont_cs_panel.mini_game_bonus, 0);
}

}  // namespace
