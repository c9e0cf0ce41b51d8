// The contest score board: the slide-in, the ranks and their colours, the
// row-by-row reveal with its sounds, the names, the button, reopening and
// the texture's hold; drawn into the offscreen frame on the demo arena.
#include "play/minigame/contest_texts.h"
#include "play/minigame/cc_board_fixture.h"

#include "api/minigame_api.h"
#include "platform/bytes.h"

namespace {

using cctest::board_clock;

class CCScoreIn : public cctest::BoardTest {};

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
  EXPECT_EQ(board().open_time, board_clock);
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
  // Once the round's row stands revealed, every figure reads.
  for (int i = 0; i < 100; ++i) pass(100);
  cctest::expect_contest_texts_read(ContestPanel::score_board, "score board");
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

namespace {

class ContestPanelsWiring : public cctest::BoardTest {};

// The stage run's own panels: step 21 opens the board, its button after the
// last round goes to the finale; the place view draws and feeds it.
TEST_F(ContestPanelsWiring, TheStageRunOpensTheBoardAndThePlaceViewFeedsIt) {
  CookCont& c = contest(2, {{30, 20}, {20, 10}});
  ASSERT_FALSE(board().is_visible());
  c.process();
  ASSERT_TRUE(board().is_visible());
  EXPECT_TRUE(::cc_stage_panels().score_board_open());
  pass(1000);
  minigame_api().draw_contest_panel(ContestPanel::score_board, PanelStage::draw, 1);
  minigame_api().draw_contest_panel(ContestPanel::score_board, PanelStage::draw, 4);
  view_2d.clear_batch();
  EXPECT_TRUE(board().drawn);
  minigame_api().close_contest_panel(ContestPanel::score_board);
  EXPECT_FALSE(board().is_visible());
  EXPECT_EQ(c.step, 21);
}

// Step 24, the finale's poses done (no avatar stands here), opens the
// result panel; a loss's quick press through the place view's input ends
// the contest.
TEST_F(ContestPanelsWiring, TheFinalesEndOpensTheResultPanel) {
  CookCont& c = contest(2, {{30, 20}, {40, 10}});
  c.results.entries[0].team = 0, c.results.entries[1].team = -1;
  c.step = 24;
  c.process();
  EXPECT_EQ(c.step, 25);
  ASSERT_TRUE(cook_cont_win_lose_panel.is_visible());
  EXPECT_EQ(cook_cont_win_lose_panel.page, ::CCWinLosIn::kLosing);
  place_->access = 1;
  minigame_api().draw_contest_panel(ContestPanel::win_lose, PanelStage::draw, 1);
  view_2d.clear_batch();
  input_.press(300, 300);
  input_.release(300, 300);
  EXPECT_TRUE(minigame_api().contest_panel_input(ContestPanel::win_lose));
  EXPECT_EQ(place_->access, 0);
  EXPECT_FALSE(cook_cont_win_lose_panel.is_visible());
}

}  // namespace

namespace {

class ContestReload : public cctest::BoardTest {};

// A contest saved at step 21, 24 or 25 and loaded again: the stage opens
// the board or the result panel on the saved results; at 25 the prizes,
// already in the saved world, are not awarded a second time.
TEST_F(ContestReload, ALoadedContestOpensItsBoardOrResultPanelAgain) {
  struct Case {
    i16 step;
    bool board, result;
    float prize;
  };
  CookCont& c = contest(2, {});
  std::strcpy(c.def_name, "HARBOURTON COOKING CONTEST 1");
  c.free_def();
  ASSERT_NE(c.get_def(), nullptr);
  ASSERT_EQ(c.get_def()->team_count(), 1);
  Group& company = *group_array[1];
  for (const Case k : {Case{21, true, false, 0}, Case{24, false, true, 5000}, Case{25, false, true, 0}}) {
    SCOPED_TRACE(k.step);
    c.step = k.step;
    c.results.entries = {{-1, {62, 58}}, {0, {45, 40}}};
    ByteWriter w;
    c.write(w);
    c.step = 0;
    c.results.entries.clear();
    ByteReader r(w.data(), w.size());
    ASSERT_TRUE(c.read(r));
    ASSERT_EQ(c.results.count(), 2);
    EXPECT_EQ(c.results.entries[0].scores, (std::vector<i32>{62, 58})) << "the saved figures";
    const float cash = company.cash;
    c.process();
    EXPECT_EQ(board().is_visible(), k.board);
    EXPECT_EQ(cook_cont_win_lose_panel.is_visible(), k.result);
    if (k.result) EXPECT_EQ(cook_cont_win_lose_panel.page, 0) << "the winner's pages";
    EXPECT_FLOAT_EQ(company.cash - cash, k.prize);
    c.process();
    EXPECT_FLOAT_EQ(company.cash - cash, k.prize) << "awarded once";
    if (board().is_visible()) board().close();
    if (cook_cont_win_lose_panel.is_visible()) cook_cont_win_lose_panel.close();
  }
}

}  // namespace
