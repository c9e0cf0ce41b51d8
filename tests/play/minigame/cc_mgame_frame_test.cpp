// The mini-game panels' shared frame: the help box and its flag in
// CONFIG.DAT, the paused clock, the bar, the levels, booking and closing.
#include "play/minigame/contest_texts.h"
#include <cstring>
#include <memory>

#include "api/minigame_api.h"
#include "app/seams/panel_seam.h"
#include "core/save_folder.h"
#include "game/tables/cook_cont_name_res.h"
#include "play/minigame/cc_mgame_fixture.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "view/place.h"
#include "world/firm/floor_array.h"

namespace {

using mgtest::MiniGameTest;

class MiniGameFrame : public MiniGameTest {};

TEST_F(MiniGameFrame, HelpBoxHoldsTheGameUntilOkAndItsCheckboxClearsOnlyThatGamesBitInConfigDat) {
  game_config.minigame_bits = 0xF3;  // games 1 and 2 ask for help, 3 and 4 do not; stray high bits
  game_config.minigame5_switch = 7;
  CCMGame1& g = cc_mini_game1_panel;
  open(g);
  EXPECT_EQ(g.state, kMiniGameHelp);
  EXPECT_TRUE(g.ok_button.visible && g.checkbox.visible);
  EXPECT_FALSE(g.checkbox.pushed);
  pass(3000);
  frame(g);
  EXPECT_EQ(g.bar_width, CCMGame::kFullBar);
  EXPECT_EQ(g.point_distance(), 0.0);
  cctest::expect_contest_texts_read(ContestPanel::minigame1, "help box");
  click(g, g.checkbox);
  EXPECT_TRUE(g.checkbox.pushed);
  click(g, g.ok_button);
  EXPECT_EQ(g.state, kMiniGamePlaying);
  EXPECT_FALSE(g.ok_button.visible || g.checkbox.visible);
  EXPECT_EQ(game_config.minigame_bits, 0xF2);
  GameConfig stored;
  ASSERT_EQ(stored.load(), 1) << save_folder;
  EXPECT_EQ(stored.minigame_bits, 0xF2);
  EXPECT_EQ(stored.minigame5_switch, 7);
  g.close();
  open(g);
  EXPECT_EQ(g.state, kMiniGamePlaying);
  open(cc_mini_game3_panel);
  EXPECT_EQ(cc_mini_game3_panel.state, kMiniGamePlaying);
  // Game 5's flag is the whole byte: OK with the box unticked stores 1.
  CCMGame5& t = cc_mini_game5_panel;
  open(t);
  ASSERT_EQ(t.state, kMiniGameHelp);
  click(t, t.ok_button);
  EXPECT_EQ(game_config.minigame5_switch, 1);
  // The help button ticks the box when the flag is clear.
  g.hide();
  cc_mini_game3_panel.hide();
  click(t, t.help_button);
  EXPECT_EQ(t.state, kMiniGameHelp);
  EXPECT_FALSE(t.checkbox.pushed);
  CCMGame3& o = cc_mini_game3_panel;
  t.hide();
  open(o);
  click(o, o.help_button);
  EXPECT_TRUE(o.checkbox.pushed);
}

TEST_F(MiniGameFrame, HelpBoxStopsTheClock) {
  game_config.minigame_bits = 0;
  every_level("ORGANIZA", "TIMER", "10000");
  CCMGame3& g = cc_mini_game3_panel;
  open(g);
  pass(4000);
  frame(g);
  click(g, g.help_button);
  ASSERT_EQ(g.state, kMiniGameHelp);
  pass(60000);
  frame(g);
  EXPECT_EQ(g.used_time, 4000u);
  click(g, g.ok_button);
  ASSERT_EQ(g.state, kMiniGamePlaying);
  EXPECT_EQ(g.time_limit - g.played(mgtest::clock_ms), 6000u);
  pass(6000);
  frame(g);
  EXPECT_EQ(g.state, kMiniGamePlaying);
  pass(1);
  frame(g);
  EXPECT_EQ(g.state, kMiniGameLost);
}

TEST_F(MiniGameFrame, BarWidthAndSecondsDigit) {
  struct Case {
    u32 limit, used;
    i32 width, digit;
  } cases[] = {
      {20000, 5000, 129, 16}, {20000, 20000, 0, 1}, {30000, 0, 173, 31}, {30000, 1, 172, 30},
      {20000, 22000, -17, 0}, {0, 0, 0, 1},         {0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CCMGame::bar_span(c.limit, c.used), c.width) << c.limit << " " << c.used;
    EXPECT_EQ(CCMGame::seconds_digit(c.limit, c.used), c.digit) << c.limit << " " << c.used;
  }
}

TEST_F(MiniGameFrame, BackgroundAndBarEdgeArePaintedWhereTheLayoutSays) {
  game_config.minigame_bits = 0;
  every_level("ORGANIZA", "TIMER", "20000");
  CCMGame3& g = cc_mini_game3_panel;
  open(g);
  pass(5000);
  frame(g);
  ASSERT_EQ(g.bar_width, 129);
  const i32 X = (1024 - 288) / 2, Y = (768 - 370) / 2;
  EXPECT_EQ(g.x1, X);
  EXPECT_EQ(g.y1, Y);
  // "BackTop"'s border colour starts at the panel's corner.
  EXPECT_EQ(pixel(X, Y), 0x603E22u);
  EXPECT_EQ(pixel(X - 1, Y), 0u);
  // The bar's dark end piece stops at X0 + 54 + w, its top row at the bar row.
  EXPECT_EQ(pixel(X + 54 + 129, Y + 34), 0x962814u);
  EXPECT_NE(pixel(X + 55 + 129, Y + 34), 0x962814u);
}

TEST_F(MiniGameFrame, TenthPlayTakesTopLevelAndCookingsStartAgain) {
  game_config.minigame_bits = 0;
  for (i32 n = 0; n <= 9; ++n) constant("GAME4", ("TIMER" + std::to_string(n)).c_str(), std::to_string(1000 + n));
  CCMGame4& g = cc_mini_game4_panel;
  for (i32 play = 0; play < 12; ++play) {
    g.open();
    EXPECT_EQ(g.time_limit, u32(1000 + std::min(play, 9))) << play;
    g.close();
  }
  EXPECT_EQ(g.play_count, 12);
  cc_mini_game5_panel.play_count = 3;
  CookCont contest;
  contest.start(0);
  contest.phase = kContestEntered;
  contest.start_cooking();
  EXPECT_EQ(g.play_count, 0);
  EXPECT_EQ(cc_mini_game5_panel.play_count, 3);
  g.open();
  EXPECT_EQ(g.time_limit, 1000u);
  reset_mini_game_play_counts(5);
  EXPECT_EQ(cc_mini_game5_panel.play_count, 0);
}

// A missing key would end the program: the demo data has every game's keys
// at every level, and each game opened there is winnable in its limit.
TEST_F(MiniGameFrame, DemoConstantsServeEveryLevel) {
  game_config.minigame_bits = 0;
  game_config.minigame5_switch = 0;
  for (i16 level = 0; level <= 9; ++level) {
    for (i32 n = 1; n <= 5; ++n) {
      CCMGame& g = *cc_mini_game_panel(n);
      g.play_count = level;
      open(g);
      EXPECT_GT(g.time_limit, 3000u) << n << " " << level;
      EXPECT_EQ(g.state, kMiniGamePlaying);
    }
    CCMGame1& c = cc_mini_game1_panel;
    EXPECT_GT(c.inner_speed, 0);
    EXPECT_LT(c.inner_speed, c.outer_speed);
    click(c, c.game_button);
    EXPECT_EQ(c.state, kMiniGameWon) << level;  // pressed at the centre
    CCMGame2& p = cc_mini_game2_panel;
    click(p, p.game_button);
    EXPECT_LT(p.acceleration, 0.0f);
    for (i32 n = 1; n <= 5; ++n) cc_mini_game_panel(n)->hide();
  }
}

TEST_F(MiniGameFrame, ClicksAnywhereAreTakenWhileABoxShows) {
  CCMGame2& g = cc_mini_game2_panel;
  open(g);
  ASSERT_EQ(g.state, kMiniGameHelp);
  for (auto [x, y] : {std::pair{5, 5}, std::pair{(g.game_button.x1 + g.game_button.x2) / 2, g.game_button.y1 + 5}}) {
    input_.press(x, y);
    EXPECT_TRUE(g.HandleInput(0));
    input_.release(x, y);
    EXPECT_TRUE(g.HandleInput(0));
  }
  EXPECT_EQ(g.acceleration, 0.0f);
  EXPECT_EQ(g.state, kMiniGameHelp);
  EXPECT_FALSE(g.HandleInput(1));
  // The place view's route: its input pass and its two drawing stages.
  minigame_api().draw_contest_panel(ContestPanel::minigame2, PanelStage::draw, 1);
  minigame_api().draw_contest_panel(ContestPanel::minigame2, PanelStage::overlay, 1);
  input_.press(5, 5);
  EXPECT_TRUE(minigame_api().contest_panel_input(ContestPanel::minigame2));
  EXPECT_FALSE(minigame_api().contest_panel_input(ContestPanel::minigame3));
}

TEST_F(MiniGameFrame, TextureGoesBackTenSecondsAfterClosing) {
  sys.last_ms += 1000;  // a frame time of 0 marks no pending release
  for (i32 n = 1; n <= 5; ++n) {
    CCMGame& g = *cc_mini_game_panel(n);
    open(g);
    ASSERT_NE(g.texture, nullptr) << n;
    g.close();
    const int step = panel_step::cc_mini_game1_panel + n - 1;
    sys.last_ms += 10000;
    panel_seam().update(step);
    EXPECT_NE(g.texture, nullptr) << n;
    sys.last_ms += 1;
    panel_seam().update(step);
    EXPECT_EQ(g.texture, nullptr) << n;
    EXPECT_EQ(g.close_time, 0u);
  }
}

// The place view shows a place whose contest runs this definition.
class MiniGameBooking : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    if (IsSkipped()) return;
    for (i32 f = 1; f <= floor_array.size() && !place_; ++f)
      if (Place* p = place_of_floor(f)) place_ = p, floor_ = u16(f);
    ASSERT_NE(place_, nullptr);
    saved_contest_ = place_->cook_cont;
    contest_ = cook_cont_array.add(floor_);
    place_->cook_cont = contest_;
    place_view.place_floor = floor_;
    saved_campaign_ = game.campaign;
    game_config.minigame_bits = 0;
    constant("CONCENT", "CONSTA", "60");
    constant("CONCENT", "CONSTB", "10");
  }
  void TearDown() override {
    if (place_) {
      place_->cook_cont = saved_contest_;
      cook_cont_array.del(contest_);
      game.campaign = saved_campaign_;
    }
    MiniGameTest::TearDown();
  }
  void run_final(bool final_contest) {
    CookCont* c = cook_cont_array[contest_];
    std::strcpy(c->def_name, "TEST");
    c->def = new CookContDef;
    if (final_contest) {
      game.campaign = 1;
      c->def->contest_id = u16(cook_cont_name_res.search("FINAL"));
    }
  }
  // A press with the point at distance d from the centre.
  void press_at(CCMGame1& g, double d) {
    open(g);
    g.outer_speed = g.middle_speed = g.inner_speed = 0;
    // Along the curve from its centre the distance grows with the angle.
    double lo = 0, hi = 1.5707963;
    for (int i = 0; i < 80; ++i) {
      const double mid = (lo + hi) / 2;
      const double x = 94 * std::sin(mid), y = 47 * std::sin(2 * mid);
      (std::sqrt(x * x + y * y) < d ? lo : hi) = mid;
    }
    g.a = (lo + hi) / 2;
    click(g, g.game_button);
  }

  Place* place_ = nullptr;
  u16 floor_ = 0;
  i32 contest_ = 0, saved_contest_ = 0;
  i16 saved_campaign_ = 0;
};

TEST_F(MiniGameBooking, FinalContestHalvesAndWinsAddUp) {
  run_final(true);
  CCMGame1& g = cc_mini_game1_panel;
  press_at(g, 25);  // 10 - 10 x 25 / 60 = 5.8: 5 points, 2 in the final
  EXPECT_EQ(g.state, kMiniGameWon);
  EXPECT_EQ(g.points, 2);
  click(g, g.ok_button);
  EXPECT_FALSE(g.is_visible());
  EXPECT_EQ(g.play_count, 1);
  press_at(g, 15);  // 7.5: 7 points, 3 in the final
  EXPECT_EQ(g.points, 3);
  EXPECT_EQ(cook_cont_cs_panel.mini_game_bonus, 5);
}

TEST_F(MiniGameBooking, WonBoxShowsItsPictureAndContestCloseBooksNothing) {
  run_final(false);
  CCMGame1& g = cc_mini_game1_panel;
  press_at(g, 15);
  ASSERT_EQ(g.state, kMiniGameWon);
  EXPECT_EQ(g.points, 7);
  draw(g);
  const i32 bx1 = (1024 - 300) / 2, by1 = (768 - 200) / 2;
  EXPECT_EQ(pixel(bx1 + 30 + 45, by1 + 35 + 10), 0xF0BE28u);
  g.close();
  // The contest's close: every panel counts a play, nothing is booked.
  open(cc_mini_game2_panel);
  const i16 bonus = cook_cont_cs_panel.mini_game_bonus;
  for (i32 p = i32(ContestPanel::minigame1); p <= i32(ContestPanel::minigame5); ++p)
    minigame_api().close_contest_panel(ContestPanel(p));
  EXPECT_FALSE(any_mini_game_visible());
  EXPECT_EQ(cook_cont_cs_panel.mini_game_bonus, bonus);
  EXPECT_EQ(g.play_count, 2);
  EXPECT_EQ(cc_mini_game2_panel.play_count, 1);
  EXPECT_EQ(cc_mini_game5_panel.play_count, 1);
}

}  // namespace
