// The contest score board: the slide-in, the ranks and their colours, the
// row-by-row reveal with its sounds, the names, the button, reopening and
// the texture's hold; drawn into the offscreen frame on the demo arena.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/cook_cont_name_res.h"
#include "gfx/sys3d.h"
#include "platform/timer.h"
#include "play/minigame/cc_score_in.h"
#include "play/minigame/cc_stage_fixture.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_day_suite.h"
#include "ui/widget_test_util.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/group.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

u32 sb_clock = 1000000;
u32 sb_read_clock() { return sb_clock; }

class CCScoreIn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { entered_ = kvtest::enter_demo_day_suite("cc_score_in"); }
  static void TearDownTestSuite() {
    if (!entered_) return;
    EXPECT_TRUE(kvtest::leave_demo_day_suite());
    entered_ = false;
  }
  void SetUp() override {
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(kvtest::DemoDay::is_up()) << kvtest::DemoDay::bring_up_error;
    ASSERT_TRUE(day_.start_world(4242)) << day_.error;
    ASSERT_TRUE(day_.add_player_chef()) << day_.error;
    for (i32 u = 1; u <= unit_array.size() && !chef_; ++u)
      if (Unit* unit = unit_array.is_deleted(u) ? nullptr : unit_array[u]; unit && unit->as_chef()) chef_ = u16(u);
    ASSERT_NE(chef_, 0);
    for (i32 r = city_array.size(); r >= 1 && !place_; --r) {
      City* city = city_array.is_deleted(r) ? nullptr : city_array[r];
      for (i32 b = city ? city->place_building_count() : 0; b >= 1 && !place_; --b)
        if (PlaceBui* bui = city->get_place_building(b); bui && bui->get_place()) place_ = bui->get_place();
    }
    if (!place_) GTEST_SKIP() << "the demo city has no place";
    saved_contest_ = place_->cook_cont;
    sb_clock = 1000000;
    plat::set_time_source(&sb_read_clock);
    sys.last_ms = 500000;
    game.campaign = 0, game.stage = 0;
    place_view.enter_place(place_->floor_recno);
    place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
    mouse.x = mouse.y = 5;
  }
  void TearDown() override {
    if (!place_) return;
    if (board().is_visible()) board().close();
    if (contest_) cook_cont_array.del(contest_);
    contest_ = 0;
    place_->cook_cont = saved_contest_;
    place_view.set_mode(PlaceViewMode(PlaceViewMode::kNormal));
    plat::set_time_source(nullptr);
    game.campaign = 0, game.stage = 0;
  }

  static ::CCScoreIn& board() { return cook_cont_score_broad; }

  // The arena's contest of two rounds with two rival teams (team size as
  // given), in `round` with these scores for the player and the rivals.
  CookCont& contest(i32 round, std::vector<std::vector<i32>> scores, i32 team_size = 1) {
    contest_ = cook_cont_array.add(u16(place_->floor_recno));
    place_->cook_cont = contest_;
    CookCont& c = *cook_cont_array[contest_];
    std::strcpy(c.def_name, "TEST");
    c.def = new CookContDef;
    const std::string text = "{REQUIREMENTS}\n[Others]\n<max_team_size>" + std::to_string(team_size) +
                             "\n[Round1]\n<recipe_class>ST\n[Round2]\n<recipe_class>FR\n{COMPETITORS}\n" +
                             cctest::rival_team(10) + cctest::rival_team(14);
    c.def->parse(text.data(), u32(text.size()));
    c.add_chef(chef_);
    c.chef = 1;
    c.round = i8(round);
    c.step = 21;
    c.results.entries.clear();
    for (size_t i = 0; i < scores.size(); ++i) c.results.entries.push_back({i8(i32(i) - 1), scores[i]});
    return c;
  }
  void pass(u32 ms) {
    sb_clock += ms;
    sys.last_ms += ms;
    board().update();
  }
  static void draw() {
    sys3d.begin_frame();
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    for (u8 layer : {1, 2, 4}) board().dispatch_draw(layer);
    view_2d.render();
    sys3d.end_frame();
  }
  // Pixels of the rectangle close to the opaque colour.
  static i32 count_colour(i32 x1, i32 y1, i32 x2, i32 y2, ColorRGBA c) {
    i32 n = 0;
    for (u32 p : kvtest::back_buffer_pixels(x1, y1, x2, y2)) {
      const i32 r = i32((p >> 16) & 255), g = i32((p >> 8) & 255), b = i32(p & 255);
      n += std::abs(r - c.r) < 12 && std::abs(g - c.g) < 12 && std::abs(b - c.b) < 12;
    }
    return n;
  }
  static CCScoreLayout arrived() { return ::CCScoreIn::layout(screen_layout.width, screen_layout.height, 5000); }
  static i32 row_y(i32 i) { return arrived().y0 + 40 + 36 * i; }
  static i32 col_x(i32 round) { return arrived().x0 + 192 + 68 * (round - 1); }
  void click_button() {
    const CCScoreLayout l = arrived();
    const i32 x = l.next_x + 112, y = l.y0 + 225 + 12;
    draw();
    input_.press(x, y);
    board().dispatch_input(0);
    draw();
    input_.release(x, y);
    board().dispatch_input(0);
    input_.quiet();
  }

  static inline bool entered_ = false;
  kvtest::DemoDay day_;
  Place* place_ = nullptr;
  i32 saved_contest_ = 0, contest_ = 0;
  u16 chef_ = 0;
  widgettest::InputFrames input_;
};

TEST(CCScoreInLayout, TheBoardTheTitleAndTheButtonSlideInForASecond) {
  struct Case {
    i32 W, H;
    u32 e;
    i16 x0, y0, title_x, board_y, next_x;
  };
  const Case cases[] = {
      {640, 480, 0, 0, 128, 0, 0, 640},           {640, 480, 500, 0, 128, 0, 64, 576},
      {640, 480, 1000, 0, 128, 0, 128, 512},      {640, 480, 4000, 0, 128, 0, 128, 512},
      {1024, 768, 0, 192, 272, 0, 0, 1024},       {1024, 768, 250, 192, 272, 48, 68, 944},
      {1024, 768, 1000, 192, 272, 192, 272, 704},
  };
  for (const Case& k : cases) {
    const CCScoreLayout l = ::CCScoreIn::layout(k.W, k.H, k.e);
    EXPECT_EQ(l.x0, k.x0) << k.W << " " << k.e;
    EXPECT_EQ(l.y0, k.y0) << k.W << " " << k.e;
    EXPECT_EQ(l.title_x, k.title_x) << k.W << " " << k.e;
    EXPECT_EQ(l.board_y, k.board_y) << k.W << " " << k.e;
    EXPECT_EQ(l.next_x, k.next_x) << k.W << " " << k.e;
    // The button sits 97 pixels right of the anchor: 737 to 609 on 640 x 480.
  }
  EXPECT_EQ(::CCScoreIn::layout(640, 480, 0).next_x + 97, 737);
  EXPECT_EQ(::CCScoreIn::layout(640, 480, 1000).next_x + 97, 609);
}

TEST_F(CCScoreIn, EqualTotalsShareARankAndItsColourAndTheFinalRanksByRow) {
  CookCont& c = contest(2, {{10, 20}, {15, 15}, {5, 15}});
  EXPECT_EQ(::CCScoreIn::rank_of(c, 0, 0), 0);
  EXPECT_EQ(::CCScoreIn::rank_of(c, 1, 0), 0);
  EXPECT_EQ(::CCScoreIn::rank_of(c, 2, 0), 2);
  // The round's own ranks: 20 first, 15 and 15 share second.
  EXPECT_EQ(::CCScoreIn::rank_of(c, 0, 2), 0);
  EXPECT_EQ(::CCScoreIn::rank_of(c, 1, 2), 1);
  EXPECT_EQ(::CCScoreIn::rank_of(c, 2, 2), 1);
  EXPECT_EQ(::CCScoreIn::rank_of(c, 7, 0), 0);
  EXPECT_EQ(::CCScoreIn::rank_colour(9).g, 51);
  EXPECT_EQ(::CCScoreIn::rank_colour(-1).g, 255);
  board().open();
  pass(1000);
  draw();
  // The rank numbers: both tied rows in the first colour, the third in the third.
  const i32 x0 = arrived().x0;
  const ColorRGBA first = ::CCScoreIn::rank_colour(0), third = ::CCScoreIn::rank_colour(2);
  for (i32 i : {0, 1}) {
    EXPECT_GT(count_colour(x0 + 600, row_y(i), x0 + 632, row_y(i) + 32, first), 3) << i;
    EXPECT_EQ(count_colour(x0 + 600, row_y(i), x0 + 632, row_y(i) + 32, third), 0) << i;
  }
  EXPECT_GT(count_colour(x0 + 600, row_y(2), x0 + 632, row_y(2) + 32, third), 3);
  // The final contest ranks by row position whatever the totals.
  game.campaign = 1;
  c.def->contest_id = u16(cook_cont_name_res.search("FINAL"));
  ASSERT_TRUE(c.def->is_final_contest());
  draw();
  EXPECT_EQ(count_colour(x0 + 600, row_y(1), x0 + 632, row_y(1) + 32, first), 0);
  EXPECT_GT(count_colour(x0 + 600, row_y(1), x0 + 632, row_y(1) + 32, ::CCScoreIn::rank_colour(1)), 3);
}

TEST_F(CCScoreIn, TheRoundRevealsRowByRowAfterTheSlideInWithItsSounds) {
  CookCont& c = contest(1, {{30, 0}, {30, 0}, {20, 0}});
  last_revealed_row = 7;
  board().open();
  const i32 x0 = arrived().x0;
  // Mid-slide the board's left end is half way down.
  pass(500);
  draw();
  const CCScoreLayout mid = ::CCScoreIn::layout(screen_layout.width, screen_layout.height, 500);
  EXPECT_EQ(kvtest::back_buffer_pixel(x0 + 4, mid.board_y + 100), 0x604024u);
  pass(499);
  EXPECT_FALSE(board().reveal_started);
  EXPECT_FALSE(board().intro_done());
  pass(1);
  ASSERT_TRUE(board().reveal_started);
  draw();
  // "boardLt" stands at (x0, y0); nothing revealed yet, no earlier round.
  EXPECT_EQ(kvtest::back_buffer_pixel(x0 + 4, arrived().y0 + 100), 0x604024u);
  EXPECT_EQ(last_revealed_row, 0);
  const ColorRGBA first = ::CCScoreIn::rank_colour(0);
  auto shown = [&](i32 row) { return count_colour(col_x(1), row_y(row), col_x(1) + 62, row_y(row) + 30, first); };
  EXPECT_EQ(shown(0), 0);
  pass(1500 + 1400);  // row 0 whole, row 1 nearly
  draw();
  EXPECT_EQ(last_revealed_row, 1);
  EXPECT_GT(shown(0), 3);
  EXPECT_EQ(count_colour(x0 + 532, row_y(2), x0 + 594, row_y(2) + 30, ::CCScoreIn::rank_colour(2)), 0);
  pass(1600 + 1500);
  draw();
  EXPECT_EQ(last_revealed_row, 4);  // beyond the last row, kept
  EXPECT_GT(count_colour(x0 + 532, row_y(2), x0 + 594, row_y(2) + 30, ::CCScoreIn::rank_colour(2)), 3);
  // Both rows equal to the round's best play "SWS09"; the others draw.
  EXPECT_STREQ(::CCScoreIn::row_sound(c, 0, 0), "SWS09");
  EXPECT_STREQ(::CCScoreIn::row_sound(c, 1, 1), "SWS09");
  EXPECT_STREQ(::CCScoreIn::row_sound(c, 2, 1), "SWS02");
  EXPECT_STREQ(::CCScoreIn::row_sound(c, 2, 0), "SWS10");
  EXPECT_EQ(::CCScoreIn::row_sound(c, 3, 0), nullptr);
  // Reopening starts the slide-in and the reveal again from the first row.
  board().close();
  board().open();
  EXPECT_FALSE(board().reveal_started);
  EXPECT_EQ(board().open_time, sb_clock);
  pass(1000);
  draw();
  EXPECT_EQ(last_revealed_row, 0);
  EXPECT_EQ(shown(0), 0);
}

TEST_F(CCScoreIn, EarlierRoundsStandFromTheStart) {
  contest(2, {{40, 0}, {25, 0}});
  board().open();
  pass(1000);
  draw();
  const ColorRGBA white{255, 255, 255, 255};
  EXPECT_GT(count_colour(col_x(1), row_y(0), col_x(1) + 62, row_y(0) + 30, white), 3);
  EXPECT_GT(count_colour(col_x(1), row_y(1), col_x(1) + 62, row_y(1) + 30, white), 3);
  EXPECT_EQ(count_colour(col_x(2), row_y(0), col_x(2) + 62, row_y(0) + 30, white), 0);
}

TEST_F(CCScoreIn, TheButtonStartsTheNextRoundOrAfterTheLastTheFinale) {
  CookCont& c = contest(1, {{30, 0}, {20, 0}});
  board().open();
  pass(1000);
  click_button();
  EXPECT_EQ(c.round, 2);
  EXPECT_EQ(c.step, 13);
  EXPECT_FALSE(board().is_visible());
  EXPECT_FALSE(::cc_stage_panels().score_board_open());
  ::cc_stage_panels().open_score_board();
  ASSERT_TRUE(board().is_visible());
  pass(1000);
  // Already handled, the board leaves the input alone.
  draw();
  input_.press(arrived().next_x + 112, arrived().y0 + 237);
  EXPECT_FALSE(board().dispatch_input(1));
  input_.quiet();
  EXPECT_EQ(c.round, 2);
  click_button();
  EXPECT_EQ(c.round, 2);
  EXPECT_EQ(c.step, 22);
  EXPECT_FALSE(board().is_visible());
  // Hidden for more than ten seconds the board lets its texture go.
  ASSERT_NE(board().texture, nullptr);
  pass(10000);
  EXPECT_NE(board().texture, nullptr);
  pass(1);
  EXPECT_EQ(board().texture, nullptr);
  EXPECT_EQ(board().close_time, 0u);
}

TEST_F(CCScoreIn, ASingleChefContestNamesTheChefATeamContestTheCompany) {
  CookCont& solo = contest(1, {{1, 0}, {2, 0}, {3, 0}});
  const UnitChef* chef = solo.get_chef(1);
  ASSERT_NE(chef, nullptr);
  EXPECT_STREQ(::CCScoreIn::row_name(solo, *solo.def, solo.results.entries[0]), chef->get_name());
  EXPECT_STRNE(::CCScoreIn::row_name(solo, *solo.def, solo.results.entries[1]), "");
  CookContResult stray{5, {}};
  EXPECT_STREQ(::CCScoreIn::row_name(solo, *solo.def, stray), "");
  cook_cont_array.del(contest_);
  CookCont& team = contest(1, {{1, 0}}, 3);
  ASSERT_NE(group_array[1], nullptr);
  EXPECT_STREQ(::CCScoreIn::row_name(team, *team.def, team.results.entries[0]), group_array[1]->name);
}

}  // namespace
