// The tile-game panel, its result panel and its tutorial overlay on the
// brought-up demo game at 1024 x 768: levels started through the game's
// slots, frames stepped on the game clock, input injected as a player
// gives it, the panels drawn into the offscreen frame and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/minigame_api.h"
#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "lib/tile_level_writer.h"
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_end_in.h"
#include "play/minigame/tile_game_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/script/campaign_vars.h"
#include "support/back_buffer_pixel.h"
#include "support/test_support.h"
#include "ui/widget_test_util.h"

namespace {

using panelstest::PanelsTest;

kvtools::TileLevel plain_level(i32 rows, i32 cols, i32 time_limit = 0) {
  kvtools::TileLevel l;
  l.map.assign(size_t(rows), std::string(size_t(cols), '1'));
  l.tile_types = {"BEEF", "TOMATO", "CREAM", "FLOUR"};
  l.goals = {{"BEEF", 60}, {"TOMATO", 60}};
  l.time_limit_ms = time_limit;
  return l;
}

class TileGamePanelTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    saved_game_ms = sys.game_ms;
    saved_elapsed_ms = sys.elapsed_ms;
    sys.game_ms = 1000000;
    misc.set_seed(4243);  // level 1 played by the hints reaches its goals on this deal
    game.clear_tile_games();
    campaign_vars.del_value("frozen");
    tile_game_panel.hint_start_ms = tile_game_panel.hint_end_ms = 0;
    ASSERT_TRUE(tile_game_panel.is_created());
  }
  void TearDown() override {
    if (!IsSkipped()) {
      tile_game_panel.close_game();
      tile_game_panel.tutor.note_shown = 0;
      tile_game_panel.tutor.step = 0;
      tile_game_panel.tutor.set_box(tile_game_panel.tutor.home_x, tile_game_panel.tutor.home_y, -1, -1);
      game.clear_tile_games();
      campaign_vars.del_value("frozen");
      sys.game_ms = saved_game_ms;
      sys.elapsed_ms = saved_elapsed_ms;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }

  // A level as a file in slot 0, started through the game's slot.
  void start_file(const kvtools::TileLevel& l, bool tutorial_first = false) {
    kvtest::write_text("tile_panel_level.txt", kvtools::write_tile_level(l));
    game.set_tile_game(0, "tile_panel_level.txt", 1, tutorial_first);
    game.start_tile_game(0);
  }
  void start_named(const char* level, bool tutorial_first = false) {
    game.set_tile_game(0, level, 0, tutorial_first);
    game.start_tile_game(0);
  }
  // One frame as the shell and the place view run it: the game's step, the
  // panel's, the drawing and the input.
  void frame(u32 ms = 20) {
    sys.game_ms += ms;
    sys.elapsed_ms = ms;
    panel_seam().update(panel_step::tile_game);
    panel_seam().update(panel_step::tile_game_panel);
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) minigame_api().draw_contest_panel(ContestPanel::tile_game, PanelStage::draw, layer);
    });
    taken = minigame_api().contest_panel_input(ContestPanel::tile_game);
  }
  void quiet_frame(u32 ms = 20) {
    input.quiet();
    frame(ms);
  }
  bool run_until_waiting(i32 limit = 2000) {
    for (i32 i = 0; i < limit && !tile_game.waiting_for_player(); ++i) quiet_frame();
    return tile_game.waiting_for_player();
  }
  static void centre(const TileCell& c, i32& x, i32& y) {
    x = (c.home[0] + c.home[2]) / 2;
    y = (c.home[1] + c.home[3]) / 2;
  }
  // A press on one cell, held and moved onto another.
  void drag(const TileCell& from, const TileCell& to) {
    i32 x = 0, y = 0;
    centre(from, x, y);
    input.press(x, y);
    frame();
    centre(to, x, y);
    input.move(x, y);
    quiet_frame();
    input.release(x, y);
    frame();
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [&] { frame(); });
  }
  // A press whose button is up again when the panel reads it.
  void quick_press(i32 x, i32 y) {
    input.press(x, y);
    mouse.held[0] = 0;
    frame();
    input.release(x, y);
    frame();
  }
  void right_press(i32 x, i32 y) {
    input.press(x, y, 1);
    frame();
    input.release(x, y, 1);
    frame();
  }
  static i32 count_colour(i32 x1, i32 y1, i32 x2, i32 y2, u32 rgb) {
    i32 n = 0;
    for (u32 p : kvtest::back_buffer_pixels(x1, y1, x2, y2)) n += p == rgb;
    return n;
  }

  widgettest::InputFrames input;
  bool taken = false;
  u32 saved_game_ms = 0;
  u32 saved_elapsed_ms = 0;
};

// ---- the panel: layout, hit test, tools ---------------------------------------------

TEST_F(TileGamePanelTest, TileGameInBoardIsCentredAndLinesBelongToTheLeftColumnAndLowerRow) {
  struct Case {
    i32 rows, cols, x1, y1, x2, y2;
  };
  for (const Case& c : {Case{10, 10, 292, 100, 732, 540}, Case{7, 5, 402, 166, 622, 474}}) {
    start_file(plain_level(c.rows, c.cols));
    ASSERT_TRUE(tile_game_panel.is_visible()) << c.rows;
    EXPECT_EQ(tile_game_panel.board_x1, c.x1) << c.rows;
    EXPECT_EQ(tile_game_panel.board_y1, c.y1) << c.rows;
    EXPECT_EQ(tile_game_panel.board_x2, c.x2) << c.rows;
    EXPECT_EQ(tile_game_panel.board_y2, c.y2) << c.rows;
    const i32* r = tile_game.board_rect;
    EXPECT_EQ(std::vector<i32>(r, r + 4), (std::vector<i32>{c.x1, c.y1, c.x2, c.y2}));
    // Row 0 is the bottom row.
    const TileCell* bottom_left = tile_game.cell(0, 0);
    EXPECT_EQ(bottom_left->home[0], c.x1);
    EXPECT_EQ(bottom_left->home[3], c.y2);
    // The line between columns 0 and 1 and between rows 0 and 1.
    const TileCell* hit = tile_game_panel.cell_at(c.x1 + 44, c.y2 - 44);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->col, 0);
    EXPECT_EQ(hit->row, 0);
    EXPECT_EQ(tile_game_panel.cell_at(c.x1 - 1, c.y2 - 10), nullptr);
    EXPECT_EQ(tile_game_panel.cell_at(c.x2 + 1, c.y2 - 10), nullptr);
    EXPECT_EQ(tile_game_panel.cell_at(c.x1 + 10, c.y1 - 1), nullptr);
    EXPECT_EQ(tile_game_panel.cell_at(c.x1 + 10, c.y2 + 1), nullptr);
  }
}

TEST_F(TileGamePanelTest, TileGameInToolButtonsSitOnTheShelfAndMoveOnAWideScreen) {
  const i32 xs[] = {357, 420, 482, 545, 607};
  for (i32 i = 0; i < 5; ++i) {
    i32 rect[4];
    tile_game_panel.tool_button_rect(i, rect);
    EXPECT_EQ(rect[0], xs[i]);
    EXPECT_EQ(rect[1], 20);
    EXPECT_EQ(rect[3], 80);
  }
  EXPECT_EQ(tile_game_panel.base_x, 140);
  EXPECT_EQ(tile_game_panel.base_y, 565);
  // The panel as a 1280 x 1024 screen opens it.
  const i32 saved_mode = screen_layout.index;
  tile_game_panel.Panel2D::close();
  set_screen_mode(4);
  tile_game_panel.open(-1, -1, 0, 0, 0, 1, 0);
  i32 rect[4];
  tile_game_panel.tool_button_rect(0, rect);
  const i32 wide_x = rect[0];
  const i32 wide_base_x = tile_game_panel.base_x, wide_base_y = tile_game_panel.base_y;
  tile_game_panel.Panel2D::close();
  set_screen_mode(saved_mode);
  tile_game_panel.open(-1, -1, 0, 0, 0, 1, 0);
  EXPECT_EQ(wide_x, 357 + 128);
  EXPECT_EQ(wide_base_x, 175);
  EXPECT_EQ(wide_base_y, 755);
  EXPECT_EQ(tile_game_panel.x2, screen_layout.width - 1);
}

TEST_F(TileGamePanelTest, TileGameInPressSelectsDragSwapsQuickPressSwapsAndRightPressClears) {
  start_named("LEVEL1");
  ASSERT_TRUE(run_until_waiting());
  TileCell* a = tile_game.hint_cell(0);
  TileCell* b = tile_game.hint_cell(1);
  ASSERT_TRUE(a && b);
  i32 ax = 0, ay = 0, bx = 0, by = 0;
  centre(*a, ax, ay);
  centre(*b, bx, by);
  // A press selects; a right press clears.
  input.press(ax, ay);
  frame();
  EXPECT_TRUE(taken);
  EXPECT_TRUE(tile_game_panel.has_selection);
  EXPECT_TRUE(tile_game_panel.is_selected(a->row, a->col));
  input.release(ax, ay);
  frame();
  right_press(ax, ay);
  EXPECT_FALSE(tile_game_panel.has_selection);
  // Selected again, then a press and release in one frame on the
  // neighbour swaps.
  quick_press(ax, ay);
  EXPECT_TRUE(tile_game_panel.has_selection);
  quick_press(bx, by);
  EXPECT_FALSE(tile_game_panel.has_selection);
  EXPECT_FALSE(tile_game.waiting_for_player());
  EXPECT_EQ(tile_game.swap_row1, a->row);
  EXPECT_EQ(tile_game.swap_col1, a->col);
  ASSERT_TRUE(run_until_waiting());
  // A drag onto the neighbour swaps.
  a = tile_game.hint_cell(0), b = tile_game.hint_cell(1);
  ASSERT_TRUE(a && b);
  const u32 before = tile_game_panel.last_action_ms;
  drag(*a, *b);
  EXPECT_FALSE(tile_game_panel.has_selection);
  EXPECT_GT(tile_game_panel.last_action_ms, before);
  EXPECT_NE(tile_game.state, 3);
  ASSERT_TRUE(run_until_waiting());
  // A quick press on a far cell only clears the selection.
  const TileCell* corner = tile_game.cell(0, 0);
  const TileCell* far = tile_game.cell(tile_game.row_count() - 1, tile_game.col_count() - 1);
  centre(*corner, ax, ay);
  centre(*far, bx, by);
  quick_press(ax, ay);
  ASSERT_TRUE(tile_game_panel.has_selection);
  quick_press(bx, by);
  EXPECT_FALSE(tile_game_panel.has_selection);
  EXPECT_TRUE(tile_game.waiting_for_player());
}

TEST_F(TileGamePanelTest, TileGameInToolsActOnlyWhenFullAndTheKnifeHighlightsExistingCells) {
  start_named("LEVEL1");
  ASSERT_TRUE(run_until_waiting());
  i32 rect[4];
  tile_game_panel.tool_button_rect(0, rect);
  const i32 spoon_x = (rect[0] + rect[2]) / 2, spoon_y = (rect[1] + rect[3]) / 2;
  // Below 100: nothing.
  tile_game.tool_charges[0] = 99;
  click(spoon_x, spoon_y);
  EXPECT_EQ(tile_game_panel.armed_tool(), TileGameIn::kNoTool);
  // Full: armed; a right press disarms without using it.
  tile_game.fill_tool(0);
  click(spoon_x, spoon_y);
  EXPECT_EQ(tile_game_panel.armed_tool(), 0);
  right_press(600, 700);
  EXPECT_EQ(tile_game_panel.armed_tool(), TileGameIn::kNoTool);
  EXPECT_EQ(tile_game.tool_charge(0), 100);
  // Armed again and used on a cell of the board.
  click(spoon_x, spoon_y);
  i32 x = 0, y = 0;
  centre(*tile_game.cell(1, 2), x, y);
  input.press(x, y);
  frame();
  EXPECT_EQ(tile_game_panel.armed_tool(), TileGameIn::kNoTool);
  EXPECT_EQ(tile_game.tool_charge(0), 0);
  EXPECT_EQ(tile_game.state, 6);
  input.release(x, y);
  ASSERT_TRUE(run_until_waiting());
  // The clock acts at once (the level is untimed: it adds nothing).
  tile_game.fill_tool(3);
  tile_game_panel.tool_button_rect(3, rect);
  click((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2);
  EXPECT_EQ(tile_game.tool_charge(3), 0);
  EXPECT_EQ(tile_game_panel.armed_tool(), TileGameIn::kNoTool);
  // The knife over the bottom-left corner: the four existing cells of its
  // 3 x 3 block.
  tile_game_panel.tool = 2;
  centre(*tile_game.cell(0, 0), x, y);
  input.move(x, y);
  i32 highlighted = 0;
  for (i32 r = -1; r <= 2; ++r)
    for (i32 k = -1; k <= 2; ++k) highlighted += tile_game_panel.in_tool_area(r, k);
  EXPECT_EQ(highlighted, 4);
  tile_game_panel.tool = TileGameIn::kNoTool;
}

TEST_F(TileGamePanelTest, TileGameInNoticeWithItsWaitFlagTakesEveryInputUntilAPressOnTheBoard) {
  start_named("LEVEL1");
  ASSERT_TRUE(run_until_waiting());
  // What the game does when it finds no move.
  tile_game.pause();
  tile_game_panel.set_notice(1);
  tile_game_panel.set_notice_wait(1);
  input.press(100, 700);
  frame();
  EXPECT_TRUE(taken);
  EXPECT_FALSE(tile_game_panel.spin_running);
  input.release(100, 700);
  frame();
  EXPECT_TRUE(taken);
  // The notice text shows on the board meanwhile.
  EXPECT_GT(count_colour(tile_game_panel.board_x1, tile_game_panel.board_y1, tile_game_panel.board_x2,
                         tile_game_panel.board_y2, 0x000000),
            0);
  i32 x = 0, y = 0;
  centre(*tile_game.cell(2, 2), x, y);
  input.press(x, y);
  frame();
  EXPECT_TRUE(tile_game_panel.spin_running);
  EXPECT_FALSE(tile_game_panel.notice_wait);
  input.release(x, y);
  // The tiles shrink to nothing (the game resumes), then grow back.
  for (i32 i = 0; i < 120 && tile_game_panel.spin_shrinking; ++i) quiet_frame();
  EXPECT_FALSE(tile_game_panel.notice);
  EXPECT_FALSE(tile_game.is_paused());
  for (i32 i = 0; i < 120 && tile_game_panel.spin_running; ++i) quiet_frame();
  EXPECT_FALSE(tile_game_panel.spin_running);
  EXPECT_FLOAT_EQ(tile_game_panel.spin_scale, 1.0f);
}

TEST_F(TileGamePanelTest, TileGameInIdleHintShowsAfterFiveSecondsForOneAndAHalf) {
  start_named("LEVEL1");
  ASSERT_TRUE(run_until_waiting());
  const u32 base = tile_game_panel.last_action_ms;
  sys.game_ms = base + 4980;
  quiet_frame();  // 5,000 exactly: not yet
  EXPECT_FALSE(tile_game_panel.hint_shown);
  quiet_frame();
  EXPECT_TRUE(tile_game_panel.hint_shown);
  const u32 shown = sys.game_ms;
  sys.game_ms = shown + 1500 - 20;
  quiet_frame();
  EXPECT_TRUE(tile_game_panel.hint_shown);
  quiet_frame();
  EXPECT_FALSE(tile_game_panel.hint_shown);
  const u32 hidden = sys.game_ms;
  sys.game_ms = hidden + 1000 - 20;
  quiet_frame();
  EXPECT_FALSE(tile_game_panel.hint_shown);
  quiet_frame();
  EXPECT_TRUE(tile_game_panel.hint_shown);
}

TEST_F(TileGamePanelTest, TileGameInFrozenNoteShowsOncePerCampaign) {
  kvtools::TileLevel l = plain_level(6, 6);
  l.map[0] = "311111";  // a frozen tile in the top left
  start_file(l);
  ASSERT_TRUE(run_until_waiting());
  quiet_frame();
  EXPECT_TRUE(tile_game_panel.tutor.is_note_shown());
  EXPECT_TRUE(tile_game.is_paused());
  EXPECT_NE(campaign_vars.find("frozen"), 0);
  const Button2D& next = tile_game_panel.tutor.next_button;
  click((next.x1 + next.x2) / 2, (next.y1 + next.y2) / 2);
  EXPECT_FALSE(tile_game_panel.tutor.is_note_shown());
  EXPECT_FALSE(tile_game.is_paused());
  EXPECT_EQ(tile_game_panel.tutor.box_y, tile_game_panel.tutor.home_y);
  // The next level with a frozen cell: no note.
  tile_game_panel.close_game();
  start_file(l);
  ASSERT_TRUE(run_until_waiting());
  quiet_frame();
  EXPECT_FALSE(tile_game_panel.tutor.is_note_shown());
  EXPECT_FALSE(tile_game.is_paused());
}

TEST_F(TileGamePanelTest, TileGameInLeavingThePlaceReportsTheScoreSoFarAndClosingOnlyCloses) {
  start_named("LEVEL1");
  ASSERT_TRUE(run_until_waiting());
  EXPECT_TRUE(game.tile_games[0].running);
  // The place view closing its panels: the game goes, the slot keeps waiting.
  minigame_api().close_contest_panel(ContestPanel::tile_game);
  EXPECT_FALSE(tile_game_panel.is_visible());
  EXPECT_FALSE(game.tile_game_done(0));
  // Leaving the place: the score so far goes to the slot, however far the
  // box has counted.
  game.start_tile_game(0);
  ASSERT_TRUE(run_until_waiting());
  tile_game.score = 77;
  minigame_api().leave_tile_game();
  EXPECT_FALSE(tile_game_panel.is_visible());
  EXPECT_TRUE(game.tile_game_done(0));
  EXPECT_EQ(game.tile_games[0].result, 77);
  // A level name that names nothing: the default level, laid out and shown.
  game.set_tile_game(1, "NOSUCHLEVEL", 0, false);
  game.start_tile_game(1);
  EXPECT_TRUE(tile_game_panel.is_visible());
  EXPECT_EQ(tile_game_panel.slot, 1);
  EXPECT_GT(tile_game.row_count(), 0);
  EXPECT_EQ(tile_game.cell(0, 0)->home[0], tile_game_panel.board_x1);
}

// ---- drawing ------------------------------------------------------------------------

TEST(TileGameDrawRules, PointsShowOneTwoOrThreeDigitsAndHoverFramesTilt) {
  struct Case {
    i32 value, count, d0, d1, d2;
  };
  for (const Case& c : {Case{7, 1, 7, 0, 0}, Case{40, 2, 4, 0, 0}, Case{150, 3, 1, 5, 0}, Case{905, 3, 9, 0, 5}}) {
    i32 d[3] = {};
    EXPECT_EQ(TileGameIn::popup_digits(c.value, d), c.count) << c.value;
    const i32 want[3] = {c.d0, c.d1, c.d2};
    for (i32 i = 0; i < c.count; ++i) EXPECT_EQ(d[i], want[i]) << c.value << " " << i;
  }
  const char* tilts[] = {"0", "l1", "l2", "l3", "l2", "l1", "0", "r1", "r2", "r3", "r2", "r1", "0"};
  for (i32 f = 0; f <= 12; ++f) EXPECT_STREQ(TileGameIn::hover_suffix(f), tilts[f]) << f;
}

TEST_F(TileGamePanelTest, TileGameDrawBoardBoxesShelfAndCompleteGoalInGreen) {
  start_named("LEVEL1");
  ASSERT_TRUE(run_until_waiting());
  quiet_frame();
  // A cell's base picture in its corner, its tile picture at its centre.
  const TileCell* c = tile_game.cell(0, 0);
  EXPECT_EQ(kvtest::back_buffer_pixel(c->home[0] + 3, c->home[1] + 3), 0xD6DCE2u);
  EXPECT_NE(kvtest::back_buffer_pixel(c->home[0] + 22, c->home[1] + 22), 0xD6DCE2u);
  panelstest::expect_texts_read("board");
  // The goal box's title bar, the shelf at ((W - 1024) / 2 + 347, 0).
  const i32 bx = tile_game_panel.base_x, by = tile_game_panel.base_y;
  EXPECT_EQ(kvtest::back_buffer_pixel(bx + 20, by + 13), 0x785434u);
  EXPECT_EQ(kvtest::back_buffer_pixel(347 + 5, 50), 0x8C643Cu);
  // No goal is complete: no green remainder; a complete first goal shows
  // its "0" in green.
  const i32 qx = bx - 70 - 2, qy = by + 76 - 2;
  EXPECT_EQ(count_colour(qx, qy, qx + 43, qy + 15, 0x00C000), 0);
  i32 first_goal = 0;
  for (i32 t = 1; t <= tile_game.type_count() && !first_goal; ++t)
    if (tile_game.goal_count(t) > 0) first_goal = t;
  ASSERT_GT(first_goal, 0);
  tile_game.collected_counts[size_t(first_goal - 1)] = u32(tile_game.goal_count(first_goal) + 5);
  quiet_frame();
  EXPECT_GT(count_colour(qx, qy, qx + 43, qy + 15, 0x00C000), 0);
}

TEST_F(TileGamePanelTest, TileGameDrawComboShowsOneDigitBelowTenAndTwoFrom) {
  start_named("LEVEL1");
  ASSERT_TRUE(run_until_waiting());
  // The digits' yellow over a plain black band above the board.
  auto yellow_in_banner = [&](i32 count) {
    tile_game_panel.show_combo(200, 0, 824, 90, count);
    tile_game_panel.combo_alpha = 255;
    tile_game_panel.combo_scale = 1.0f;
    for (Button2D& b : tile_game_panel.tool_buttons) b.hide();  // the shelf stays under the banner
    quiet_frame();
    for (Button2D& b : tile_game_panel.tool_buttons) b.show();
    i32 n = 0;
    for (u32 p : kvtest::back_buffer_pixels(0, 0, 1023, 90))
      n += (p >> 16) > 220 && ((p >> 8) & 0xFF) > 170 && (p & 0xFF) < 90;
    return n;
  };
  const i32 one = yellow_in_banner(1), eleven = yellow_in_banner(11), nine = yellow_in_banner(9);
  EXPECT_GT(one, 0);
  EXPECT_GT(nine, 0);
  EXPECT_NEAR(double(eleven) / double(one), 2.0, 0.35);
  // At 100 the tens place names no picture: "10" would show as "0" alone.
  EXPECT_GT(yellow_in_banner(100), 0);
}

// ---- the result panel ---------------------------------------------------------------

TEST_F(TileGamePanelTest, TileGameEndInOpensOnlyValidModesAndCountsUp) {
  TileGameEndIn& end = tile_game_win_lose_panel;
  end.clear_results();
  EXPECT_FALSE(end.open(1));  // no results yet
  EXPECT_FALSE(end.open(3));
  EXPECT_FALSE(end.is_visible());
  end.set_results(150, 20000, 2, 65000, 3, 20000, 0, 40);
  ASSERT_TRUE(end.open(1));
  EXPECT_EQ(end.x1, (1024 - 381) / 2);
  EXPECT_EQ(end.y2 - end.y1 + 1, 331);
  end.update();
  EXPECT_EQ(end.shown_tiles, 1);
  EXPECT_EQ(end.shown_goal_tiles, 100);
  for (i32 i = 1; i < 199; ++i) end.update();
  EXPECT_EQ(end.shown_goal_tiles, 19900);
  EXPECT_EQ(end.shown_tiles, 150);
  end.update();
  EXPECT_EQ(end.shown_goal_tiles, 19901);  // the last hundred by ones
  EXPECT_EQ(end.shown_bonus, 3);
  EXPECT_EQ(end.shown_optionals, 2);
  EXPECT_EQ(TileGameEndIn::time_entry(65000), 8);
  EXPECT_EQ(TileGameEndIn::time_entry(75000), 7);
  EXPECT_EQ(end.celebrity_entry(), 18);
  end.set_results(1, 1, 0, 1000, 0, 500, 2, 42);
  EXPECT_EQ(end.celebrity_entry(), 11);
  end.close();
}

TEST_F(TileGamePanelTest, TileGameEndInLevel1IsWonByDraggingTheHintAndNextReportsTheScore) {
  start_named("LEVEL1");
  for (i32 i = 0; i < 6000 && !tile_game_win_lose_panel.is_visible(); ++i) {
    if (tile_game_panel.notice_wait) {
      // No move left: a press on the board shuffles it.
      quick_press((tile_game_panel.board_x1 + tile_game_panel.board_x2) / 2,
                  (tile_game_panel.board_y1 + tile_game_panel.board_y2) / 2);
    } else if (tile_game.waiting_for_player()) {
      TileCell* a = tile_game.hint_cell(0);
      TileCell* b = tile_game.hint_cell(1);
      ASSERT_TRUE(a && b);
      drag(*a, *b);
    } else {
      quiet_frame();
    }
  }
  ASSERT_TRUE(tile_game_win_lose_panel.is_visible());
  EXPECT_EQ(tile_game_win_lose_panel.mode, 1);
  // The frame's top band.
  quiet_frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(tile_game_win_lose_panel.x1 + 8, tile_game_win_lose_panel.y1 + 15), 0x785434u);
  // The score box shows the level's score as the result opens, not a count
  // still on its way under the result.
  const std::string box = misc.format_int(tile_game.score, 1);
  const DrawnLine* figure = panelstest::drawn_text(box);
  ASSERT_NE(figure, nullptr) << "the score box does not read " << box;
  EXPECT_GT(figure->x1, tile_game_win_lose_panel.x2) << "not the score box";
  // Level 1 has no time limit: the result's tally, once counted, is the
  // box's figure, and Next gives the slot that figure.
  for (i32 i = 0; i < 1000 && tile_game_win_lose_panel.shown_total < tile_game_win_lose_panel.total; ++i) quiet_frame();
  const i32 score = tile_game.score;
  EXPECT_NE(panelstest::drawn_text("Total score: " + std::to_string(score)), nullptr) << "no total of " << box;
  EXPECT_NE(panelstest::drawn_text(box), nullptr);
  panelstest::expect_texts_read("result");
  const Button2D& next = tile_game_win_lose_panel.next_button;
  click((next.x1 + next.x2) / 2, (next.y1 + next.y2) / 2);
  EXPECT_FALSE(tile_game_panel.is_visible());
  EXPECT_TRUE(game.tile_game_done(0));
  EXPECT_EQ(game.tile_games[0].result, score);
}

TEST_F(TileGamePanelTest, TileGameEndInLevel2LostByWaitingThenTheEasierRetryHasMoreTime) {
  campaign_vars.add("frozen");  // its frozen cells were explained before
  start_named("LEVEL2");
  ASSERT_TRUE(run_until_waiting());
  ASSERT_TRUE(tile_game.has_time_limit);
  const i32 limit = tile_game.time_limit_ms;
  for (i32 i = 0; i < 200 && !tile_game_win_lose_panel.is_visible(); ++i) quiet_frame(1000);
  ASSERT_TRUE(tile_game_win_lose_panel.is_visible());
  EXPECT_EQ(tile_game_win_lose_panel.mode, 2);
  EXPECT_FALSE(game.tile_game_done(0));
  const Button2D& easier = tile_game_win_lose_panel.easier_button;
  click((easier.x1 + easier.x2) / 2, (easier.y1 + easier.y2) / 2);
  EXPECT_FALSE(tile_game_win_lose_panel.is_visible());
  EXPECT_TRUE(tile_game_panel.is_visible());
  EXPECT_EQ(game.tile_games[0].attempts, 1);
  EXPECT_EQ(tile_game.time_limit_ms, limit + limit / 2);
  EXPECT_EQ(limit, 90000);
}

// ---- the tutorial -------------------------------------------------------------------

TEST_F(TileGamePanelTest, TileTutorWalksThroughItsStepsThenStartsTheRequestedLevel) {
  TileTutor& tutor = tile_game_panel.tutor;
  EXPECT_EQ(tutor.home_x, 361);
  EXPECT_EQ(tutor.home_y, 283);
  EXPECT_EQ(tutor.next_button.x1, 626);
  EXPECT_EQ(tutor.next_button.y1, 443);
  start_named("LEVEL1", true);
  ASSERT_TRUE(tile_game.tutorial);
  ASSERT_TRUE(run_until_waiting());
  quiet_frame();
  ASSERT_EQ(tutor.step, 1);
  ASSERT_TRUE(tutor.has_pair());
  panelstest::expect_texts_read("tutor step 1");
  // The box is off the pair: 54 below the lower cell when it overlapped.
  const i32 bottom = std::max(tutor.pair_a->home[3], tutor.pair_b->home[3]);
  EXPECT_TRUE(tutor.box_y == tutor.home_y || tutor.box_y == bottom + 54) << tutor.box_y;
  // The fallback box (no tutorial pictures yet) or its top-left piece.
  EXPECT_NE(kvtest::back_buffer_pixel(tutor.box_x + 1, tutor.box_y + 1), 0u);
  // Arrows blink with the game clock's seconds (frames mark the pair
  // while the set has no arrow pictures).
  const i32 mark_x = tutor.pair_a->home[0] - 2, mark_y = tutor.pair_a->home[1] + 10;
  for (u32 second : {7u, 8u}) {
    sys.game_ms = second * 1000 + 480;
    quiet_frame();
    EXPECT_EQ(TileTutor::arrows_on(), second % 2 == 1);
    if (!tutor.has_arrows()) EXPECT_EQ(kvtest::back_buffer_pixel(mark_x, mark_y) == 0xFF8C00u, second % 2 == 1);
  }
  sys.game_ms = 1000000;
  // Only the pointed pair reacts: a press elsewhere is not taken.
  const TileCell* other = nullptr;
  for (i32 r = 0; r < tile_game.row_count() && !other; ++r)
    for (i32 k = 0; k < tile_game.col_count() && !other; ++k)
      if (!tutor.is_pair_cell(tile_game.cell(r, k))) other = tile_game.cell(r, k);
  i32 x = 0, y = 0;
  centre(*other, x, y);
  quick_press(x, y);
  EXPECT_FALSE(tile_game_panel.has_selection);
  drag(*tutor.pair_a, *tutor.pair_b);
  quiet_frame();
  EXPECT_GE(tutor.step, 2);
  EXPECT_EQ(tutor.box_y, tutor.home_y);
  ASSERT_TRUE(run_until_waiting());
  quiet_frame();
  ASSERT_EQ(tutor.step, 3);
  panelstest::expect_texts_read("tutor step 3");
  const Button2D& next = tutor.next_button;
  click((next.x1 + next.x2) / 2, (next.y1 + next.y2) / 2);
  for (i32 i = 0; i < 3 && tutor.step != 5 && tutor.step != 7; ++i) quiet_frame();
  if (tutor.step == 5) {
    click((next.x1 + next.x2) / 2, (next.y1 + next.y2) / 2);
    quiet_frame();
  }
  ASSERT_EQ(tutor.step, 7);
  panelstest::expect_texts_read("tutor step 7");
  EXPECT_EQ(tutor.box_y, tile_game_panel.tool_buttons[0].y2 + 30);
  click((next.x1 + next.x2) / 2, (next.y1 + next.y2) / 2);
  quiet_frame();
  // The requested level runs, the box back home.
  EXPECT_EQ(tutor.step, 0);
  EXPECT_EQ(tutor.box_y, tutor.home_y);
  EXPECT_FALSE(tile_game.tutorial);
  EXPECT_EQ(tile_game.row_count(), 5);
  EXPECT_TRUE(tile_game_panel.is_visible());
  EXPECT_STREQ(game.tile_games[0].file, "LEVEL1");
}

TEST_F(TileGamePanelTest, TileTutorSkippedFromThePauseMenuStartsTheLevelAtStepZero) {
  start_named("LEVEL1", true);
  ASSERT_TRUE(run_until_waiting());
  quiet_frame();
  ASSERT_EQ(tile_game_panel.tutor.step, 1);
  const u8 saved_allowed = option_menu.save_allowed;
  option_menu.disable_save();
  EXPECT_EQ(option_menu.save_row_state(), 2);  // the row offers the skip
  option_menu.save_allowed = saved_allowed;
  tile_game_panel.tutor.finish();
  EXPECT_EQ(tile_game_panel.tutor.step, 0);
  EXPECT_EQ(tile_game_panel.tutor.box_x, tile_game_panel.tutor.home_x);
  EXPECT_EQ(tile_game_panel.tutor.box_y, tile_game_panel.tutor.home_y);
  EXPECT_FALSE(tile_game.tutorial);
  EXPECT_STREQ(game.tile_games[0].file, "LEVEL1");
}

// A board left without a move after the pointed swap: the notice takes the
// press, the board spins, and the tutorial goes on to the goals.
TEST_F(TileGamePanelTest, TileTutorGoesOnAfterAShuffleOfItsFirstSwap) {
  start_named("LEVEL1", true);
  ASSERT_TRUE(run_until_waiting());
  TileTutor& tutor = tile_game_panel.tutor;
  tutor.step = 2;
  tile_game.pause();
  tile_game_panel.set_notice(1);
  tile_game_panel.set_notice_wait(1);
  tile_game.state = 15;  // the shuffle the game asked for
  quiet_frame();
  EXPECT_EQ(tutor.step, 2);
  quick_press((tile_game_panel.board_x1 + tile_game_panel.board_x2) / 2,
              (tile_game_panel.board_y1 + tile_game_panel.board_y2) / 2);
  EXPECT_TRUE(tile_game_panel.spin_running);
  for (i32 i = 0; i < 400 && tutor.step == 2; ++i) quiet_frame();
  EXPECT_EQ(tutor.step, 3);
}

// A level with no optional item: the next button of the goal step leads
// to the tools.
TEST_F(TileGamePanelTest, TileTutorWithoutAnOptionalItemGoesFromTheGoalsToTheTools) {
  start_named("LEVEL1", true);
  ASSERT_TRUE(run_until_waiting());
  TileTutor& tutor = tile_game_panel.tutor;
  tutor.step = 3;
  for (i32 r = 0; r < tile_game.row_count(); ++r)
    for (i32 k = 0; k < tile_game.col_count(); ++k) tile_game.cell(r, k)->set_optional(0);
  tutor.advance(1);
  tutor.update();
  EXPECT_EQ(tutor.step, 6);
  tutor.update();
  EXPECT_EQ(tutor.step, 7);
}

}  // namespace
