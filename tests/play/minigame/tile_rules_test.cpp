/*
 * Tests the rules of play on boards set by hand: scoring, ice, swaps, the clock, optional items,
 * tools, the move search and the reshuffle, and last whole games played by following the hints.
 * start loads a level and runs two frames, so the board is dealt and state 14, the search for a
 * move, comes next. Most tests then overwrite the board with fill, force tile_game.state to the
 * step they want and call process, reading the outcome from the game and from the recorders of the
 * fixture. The states form the control flow: 3 waits, 11 and 12 swap there and back, 6 follows
 * cleared tiles, 8 looks at the goals, and 9 and 10 end the game.
 */
#include <cstring>

#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"
#include "tile_fixture.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_types.h"

namespace {

using tiletest::level_of;
using tiletest::TileTest;

const std::vector<const char*> kRuleCodes = {"BEEF", "TOMATO", "CREAM", "FLOUR", "SALMON"};
const std::vector<std::string> kRuleTypes = {"BEEF", "TOMATO", "CREAM", "FLOUR", "SALMON"};

class TileRulesTest : public TileTest {
 protected:
  // A 5 x 5 board of the five types, beef a goal of `beef_goal` tiles.
  void start(std::vector<std::string> map = std::vector<std::string>(5, "11111"), int time_limit = 0,
             int beef_goal = 30) {
    // A failed ASSERT in this helper leaves just the helper, not the test that called it. The
    // default beef goal of 30 is more than the 25 cells of the board, so clearing one board cannot
    // win.
    ASSERT_TRUE(load(level_of(std::move(map), kRuleTypes, {{"BEEF", beef_goal}}, time_limit)));
    tile_game.process();  // 1 -> 2
    tile_game.process();  // dealt
    ASSERT_EQ(tile_game.state, 14);
    // Drops whatever loading and dealing recorded, so the counts in a test start from zero.
    fx.sounds.clear();
    fx.effects.clear();
  }
  void resolve_row(i32 row) {
    // Scans with the last argument true append to runs, so leftovers from an earlier scan would be
    // resolved again. Both column bounds are inclusive.
    tile_game.runs.clear();
    tile_game.scan_row(row, 0, tile_game.col_count() - 1, true);
    tile_game.resolve_runs();
  }
};

TEST_F(TileRulesTest, TileRulesRunsScoreByLength) {
  start();
  // Top row: three tomatoes (no goal), then four creams on the row below.
  fill({"BBBDE", "CCCCA", "DEADE", "ADEBA", "EDBDE"}, kRuleCodes);
  resolve_row(4);
  // Tomato is no goal here, so there is no BASIC_B on top of the 10 points.
  EXPECT_EQ(tile_game.score, 3 * 10);
  EXPECT_EQ(tile_game.tiles_cleared, 3);
  EXPECT_EQ(tile_game.collected_count(id("TOMATO")), 3);
  EXPECT_EQ(tile_game.cell(4, 0)->points, 10);
  EXPECT_EQ(tile_game.cell(4, 0)->points_timer, 50);
  EXPECT_EQ(tile_game.state, 6);
  EXPECT_EQ(fx.count("TG_MATCH1"), 3);
  EXPECT_EQ(fx.effects_of("tiles cancel.txt"), 3);
  resolve_row(3);  // second run of the move: a combo
  // Four in a run add MATCH4_B to each tile: 30 + 4 x 15 = 90.
  EXPECT_EQ(tile_game.score, 30 + 4 * (10 + 5));
  EXPECT_EQ(fx.effects_of("cancel continuously.txt"), 4);
  EXPECT_EQ(tile_game.combo, 2);
  EXPECT_EQ(view.combos, std::vector<i32>{2});  // from MINCOMBO on
}

TEST_F(TileRulesTest, TileRulesFrozenTileLosesALayer) {
  start();
  fill({"AAACE", "BCDBC", "DEADE", "ADEBA", "EDBDE"}, kRuleCodes);
  // One layer is a normal tile and more than one is ice, so this middle beef needs two hits before
  // it can be cleared.
  tile_game.cell(4, 1)->layers = 3;
  resolve_row(4);
  EXPECT_EQ(tile_game.cell(4, 1)->layers, 2);
  EXPECT_EQ(tile_game.cell(4, 1)->type, id("BEEF"));
  EXPECT_EQ(fx.count("TG_FROZEN"), 1);
  EXPECT_EQ(fx.effects_of("icebroken.txt"), 1);
  // Goal tiles: MATCH3 + BASIC_B each, the frozen one too.
  EXPECT_EQ(tile_game.score, 3 * 15);
  EXPECT_EQ(tile_game.goal_tiles_cleared, 3);
  // The frozen beef scores and counts as a cleared goal tile, but it stays on the board, so just
  // two are collected.
  EXPECT_EQ(tile_game.collected_count(id("BEEF")), 2);
  // The two cleared beef tiles fly to the first goal slot with their picture.
  i32 flying = 0;
  for (const auto& e : fx.effects)
    if (e.to_x == 600 && e.to_y == 50) {
      ++flying;
      EXPECT_EQ(e.picture, "BEEF_0");
      EXPECT_EQ(e.width, 33);
    }
  EXPECT_EQ(flying, 2);
}

TEST_F(TileRulesTest, TileRulesCellInTwoRunsCountsTwice) {
  start();
  // Beef lies along row 4 in columns 0 to 2 and down column 0 in rows 4 to 2, so the corner (4, 0)
  // belongs to both runs. Both scans must be recorded before resolving, or the corner would be
  // gone before the second one sees it.
  fill({"AAACE", "ACDBC", "AEBDE", "BDEBA", "EDBDE"}, kRuleCodes);
  tile_game.runs.clear();
  tile_game.scan_row(4, 0, 4, true);
  tile_game.scan_column(0, 4, 0, true);
  ASSERT_EQ(tile_game.runs.size(), 2u);
  tile_game.resolve_runs();
  EXPECT_EQ(tile_game.tiles_cleared, 6);
  EXPECT_EQ(tile_game.goal_tiles_cleared, 5);
  EXPECT_EQ(tile_game.collected_count(id("BEEF")), 5);
  // Five different beef cells give 15 each. On its second count the corner is already empty, hence
  // no goal tile, and gives the bare 10: 75 + 10 = 85.
  EXPECT_EQ(tile_game.score, 5 * 15 + 10);
}

TEST_F(TileRulesTest, TileRulesSwapWithoutRunGoesBack) {
  start();
  // Every line is the one above moved left by one, so equal letters lie on diagonals and no swap
  // of neighbours lines up three. Several tests below use this board for that reason.
  fill({"ABCDE", "BCDEA", "CDEAB", "DEABC", "EABCD"}, kRuleCodes);
  tile_game.state = 3;
  ASSERT_TRUE(tile_game.can_swap(4, 0, 4, 1));
  EXPECT_FALSE(tile_game.can_swap(4, 0, 3, 1));  // not neighbours
  tile_game.start_swap(4, 0, 4, 1);
  EXPECT_EQ(tile_game.state, 11);
  // Bounded, so a swap that does not finish fails the next check instead of hanging the test.
  for (i32 i = 0; i < 100 && tile_game.state == 11; ++i) tile_game.process();
  EXPECT_EQ(tile_game.state, 4);
  // In state 4 the types have changed places but the board is not judged yet; the next frame finds
  // no run and starts the way back.
  EXPECT_EQ(tile_game.cell(4, 0)->type, id("TOMATO"));
  tile_game.process();
  EXPECT_EQ(tile_game.state, 12);
  for (i32 i = 0; i < 100 && tile_game.state == 12; ++i) tile_game.process();
  EXPECT_EQ(tile_game.state, 14);
  EXPECT_EQ(tile_game.cell(4, 0)->type, id("BEEF"));
  // The tile must end exactly on its home position, not a few pixels off.
  EXPECT_EQ(tile_game.cell(4, 0)->pos[0], tile_game.cell(4, 0)->home[0]);
  EXPECT_EQ(tile_game.swap_axis, 2);
}

TEST_F(TileRulesTest, TileRulesThreeQuietScansBeforeTheGoals) {
  start();
  fill({"ABCDE", "BCDEA", "CDEAB", "DEABC", "EABCD"}, kRuleCodes);
  tile_game.state = 6;
  std::vector<i32> states;
  for (i32 i = 0; i < 12 && tile_game.state != 14; ++i) {
    tile_game.process();
    states.push_back(tile_game.state);
  }
  // State 6 passes through 7 and 5 back to itself three times and goes on to the goals at its
  // fourth turn. A test that forces state 6 therefore needs 11 frames to reach 14 on a quiet
  // board.
  EXPECT_EQ(states, (std::vector<i32>{7, 5, 6, 7, 5, 6, 7, 5, 6, 8, 14}));
}

TEST_F(TileRulesTest, TileRulesTimeBonusAndTheWin) {
  start(std::vector<std::string>(5, "11111"), 60000, 3);
  const u32 base = tile_game.clock_base_ms;
  // Meets the goal of 3 without clearing a tile; state 8 is where the game compares goals with
  // what was collected.
  tile_game.add_collected(id("BEEF"), 3);
  tile_game.score = 100;
  sys.game_ms = base + 30000;
  tile_game.state = 8;
  tile_game.process();
  EXPECT_EQ(tile_game.state, 9);
  ASSERT_EQ(view.results.size(), 1u);
  EXPECT_EQ(view.result_modes, std::vector<i32>{1});
  // Half of the 60 seconds is left: 500 x 30000 / 60000 = 250, added to the score of 100 for the
  // total of 350.
  EXPECT_EQ(view.results[0].time_bonus, 250);
  EXPECT_EQ(view.results[0].total, 350);
  EXPECT_EQ(view.results[0].elapsed_ms, 30000u);
  // No chef of that name in the game: no gain.
  EXPECT_EQ(view.results[0].celebrity_gain, 0);
  EXPECT_EQ(view.results[0].new_rating, 0);
  EXPECT_TRUE(tile_game.finished());
  // A further frame in a finished game must not report the result a second time.
  tile_game.process();  // final
  EXPECT_EQ(view.results.size(), 1u);

  // Loading again takes the game out of its final state. The recorder keeps the first result, so
  // the second is read with back().
  start(std::vector<std::string>(5, "11111"), 0, 3);
  tile_game.add_collected(id("BEEF"), 3);
  tile_game.state = 8;
  tile_game.process();
  EXPECT_EQ(view.results.back().time_bonus, 0);
}

TEST_F(TileRulesTest, TileRulesWinRaisesTheNamedChefsCelebrity) {
  // The name lookup needs the staff and name tables, and unit_array can add a chef after the class
  // is registered, so both come before the units.
  kvtest::load_data_tables();
  register_chef_class();
  start(std::vector<std::string>(5, "11111"), 0, 3);
  const i16 staff = staff_res.find_by_name(unit_name_res.search("Valdor"), unit_name_res.search("Quillet"));
  ASSERT_GT(staff, 0);
  UnitChef* other = unit_array[unit_array.add(kUnitChef)]->as_chef();
  UnitChef* chef = unit_array[unit_array.add(kUnitChef)]->as_chef();
  // A chef with another staff id, to show that the win raises the named one and not whichever
  // comes first.
  other->staff.staff_id = i16(staff + 1);
  chef->staff.staff_id = staff;
  chef->c.celebrity = 95;
  tile_game.add_collected(id("BEEF"), 3);
  tile_game.score = 800;
  tile_game.state = 8;
  tile_game.process();
  ASSERT_EQ(view.results.size(), 1u);
  EXPECT_EQ(view.results[0].celebrity_gain, 8);  // 800 x 10 / 1000
  // 95 + 8 is 103, held at 100, while the gain is still reported as the full 8.
  EXPECT_EQ(view.results[0].new_rating, 100);
  EXPECT_EQ(chef->celebrity(), 100);
  EXPECT_EQ(other->celebrity(), 0);
  // The unit array and the class registration are global; the chefs go before their class does,
  // and neither is left for the next test.
  unit_array.clear();
  register_unit_class(kUnitChef, nullptr);
}

TEST_F(TileRulesTest, TileRulesTimeRunsOutAndPausesDoNotCount) {
  start(std::vector<std::string>(5, "11111"), 10000);
  const u32 base = tile_game.clock_base_ms;
  sys.game_ms = base + 4000;
  char text[16];
  tile_game.format_time_left(text, sizeof text);
  tile_game.pause();
  // 46 seconds pass during the pause. The text must stay at 6, the 10 seconds less the 4 used
  // before it.
  sys.game_ms = base + 50000;
  tile_game.format_time_left(text, sizeof text);
  EXPECT_STREQ(text, "6");
  tile_game.resume();
  tile_game.format_time_left(text, sizeof text);
  EXPECT_STREQ(text, "6");
  // Uses up exactly the 6 seconds left. Zero time left already loses the game when state 3 is
  // processed.
  sys.game_ms += 6000;
  tile_game.state = 3;
  tile_game.process();
  EXPECT_EQ(tile_game.state, 10);
  EXPECT_EQ(tile_game.time_up, 1);
  EXPECT_EQ(view.result_modes, std::vector<i32>{2});
  tile_game.pause();  // nothing once lost
  EXPECT_FALSE(tile_game.is_paused());
}

TEST_F(TileRulesTest, TileRulesTimeTextForms) {
  start(std::vector<std::string>(5, "11111"), 200000);
  const u32 base = tile_game.clock_base_ms;
  // The first number is the time used out of 200 seconds. From a minute up the form is m:ss, below
  // it bare seconds: 195000 leaves 5000, "5". Parts of a second are dropped, 135500 leaves 64500
  // and gives "1:04", and time past the limit stays at "0".
  const std::pair<u32, const char*> cases[] = {
      {0, "3:20"}, {125000, "1:15"}, {195000, "5"}, {135500, "1:04"}, {300000, "0"}};
  for (const auto& [used, text] : cases) {
    sys.game_ms = base + used;
    char out[16];
    tile_game.format_time_left(out, sizeof out);
    EXPECT_STREQ(out, text);
  }
}

TEST_F(TileRulesTest, TileRulesEachOptionalTypeOnce) {
  kvtools::TileLevel l = level_of({"1o111", "11111", "11111", "11111"}, kRuleTypes, {{"BEEF", 3}});
  l.optional_types = {"TRUFFLE", "GRAPE"};
  ASSERT_TRUE(load(l));
  tile_game.process();
  tile_game.process();
  EXPECT_EQ(tile_game.cell(3, 1)->optional, 1);
  const i32 first = tile_game.cell(3, 1)->type;
  EXPECT_TRUE(first == id("TRUFFLE") || first == id("GRAPE"));
  // The deal has used one of the two types for the 'o' cell, so this draw must give the other and
  // the next one 0, for none left.
  const i32 second = tile_game.spawn_optional_type();
  EXPECT_NE(second, first);
  EXPECT_NE(second, 0);
  EXPECT_EQ(tile_game.spawn_optional_type(), 0);
  // An optional item at its column's bottom is collected once the board settles.
  TileCell* bottom = tile_game.cell(0, 2);
  bottom->type = first;
  bottom->optional = 1;
  bottom->layers = 0;
  tile_game.scan_board();
  EXPECT_EQ(tile_game.collected_optional_count(), 1);
  // The index counts from 1, and a place not yet filled gives 0.
  EXPECT_EQ(tile_game.collected_optional(1), first);
  EXPECT_EQ(tile_game.collected_optional(2), 0);
  EXPECT_EQ(fx.count("TG_OPT"), 1);
  EXPECT_TRUE(bottom->is_empty());
  // OPT_B from the parameters.
  EXPECT_EQ(bottom->points, 50);
  EXPECT_EQ(fx.effects_of("flying.txt"), 1);
  EXPECT_EQ(tile_game.find_optional_cell(), tile_game.cell(3, 1));
}

// ---- tools, the move search and the reshuffle ----

TEST_F(TileRulesTest, TileToolsClockAddsWholeSeconds) {
  // The clock tool gives time by moving clock_base_ms forward in steps of a second. With 15000
  // used, the full 10000 goes in. With 4300 used, it stops at 5000, the first whole second past
  // the time used.
  const std::pair<u32, u32> cases[] = {{15000, 10000}, {4300, 5000}};
  for (const auto& [used, added] : cases) {
    start(std::vector<std::string>(5, "11111"), 60000);
    const u32 base = tile_game.clock_base_ms;
    sys.game_ms = base + used;
    tile_game.state = 3;
    tile_game.fill_tool(3);
    // The clock and the reshuffle tool need no target cell, so row and column are -1.
    ASSERT_TRUE(tile_game.use_tool(3, -1, -1));
    EXPECT_EQ(tile_game.tool_charge(3), 0);
    EXPECT_EQ(fx.count("TG_CLOCK"), 1);
    EXPECT_EQ(fx.effects_of("Addtime.txt"), 1);
    // sys.game_ms stands still here, so the change in clock_base_ms comes from the tool alone.
    // Twenty frames are enough for the added time to arrive.
    for (i32 i = 0; i < 20; ++i) tile_game.process();
    EXPECT_EQ(tile_game.clock_base_ms - base, added);
  }
  start();  // untimed
  tile_game.state = 3;
  tile_game.fill_tool(3);
  ASSERT_TRUE(tile_game.use_tool(3, -1, -1));
  EXPECT_EQ(tile_game.added_time_pending_ms, 0);
}

TEST_F(TileRulesTest, TileToolsChargeByWeights) {
  start();
  // With all five tools full there is nowhere for a charge to go, and no effect may be shown.
  for (i32 t = 0; t < 5; ++t) tile_game.fill_tool(t);
  tile_game.charge_tool(id("BEEF"), 5);
  EXPECT_EQ(fx.effects_of("Clear4.txt"), 0);

  // With weight left on tool 4 alone, the draw has one possible outcome and does not depend on the
  // seed.
  for (i32 t = 0; t < 5; ++t) tile_game.tool_charges[t] = 0, tile_game.tool_weight[t] = 0;
  tile_game.tool_weight[4] = 1;
  for (i32 i = 0; i < 20; ++i) tile_game.charge_tool(id("BEEF"), 3);
  EXPECT_EQ(tile_game.tool_charge(4), 100);
  for (i32 t = 0; t < 4; ++t) EXPECT_EQ(tile_game.tool_charge(t), 0);
  // Ten effects for a charge of 100 mean 10 per call; the other ten calls of the loop change
  // nothing.
  EXPECT_EQ(fx.effects_of("Clear4.txt"), 10);  // a full tool takes no more
  // The effect is centred on the button of tool 4, which the recording screen places from x = 300
  // to 340.
  EXPECT_EQ(fx.effects[0].x, (300 + 340) / 2);

  tile_game.tool_charges[4] = 0;
  tile_game.tool_weight[4] = 0;
  tile_game.charge_tool(id("BEEF"), 5);
  tile_game.charge_tool(0, 5);
  EXPECT_EQ(tile_game.tool_charge(4), 0);
  // A tool number out of range reads as no charge.
  EXPECT_EQ(tile_game.tool_charge(7), 0);
}

TEST_F(TileRulesTest, TileToolsClearRowsColumnsAndBlocks) {
  start();
  fill({"ABCDE", "BCDEA", "CDEAB", "DEABC", "EABCD"}, kRuleCodes);
  // Puts ice on the whole row, so the row tool has to take one layer from each tile and leave the
  // tile itself.
  for (i32 k = 0; k < 5; ++k) tile_game.cell(2, k)->layers = 2;
  tile_game.state = 3;
  EXPECT_FALSE(tile_game.use_tool(0, 2, 0));  // not charged
  tile_game.fill_tool(0);
  tile_game.state = 4;
  EXPECT_FALSE(tile_game.use_tool(0, 2, 0));  // not waiting
  tile_game.state = 3;
  EXPECT_FALSE(tile_game.use_tool(5, 2, 0));
  ASSERT_TRUE(tile_game.use_tool(0, 2, 0));
  EXPECT_EQ(tile_game.state, 6);
  for (i32 k = 0; k < 5; ++k) {
    EXPECT_EQ(tile_game.cell(2, k)->layers, 1);
    EXPECT_NE(tile_game.cell(2, k)->type, 0);
  }
  EXPECT_EQ(fx.count("TG_SPEC"), 1);

  tile_game.state = 3;
  tile_game.fill_tool(1);
  // Column 4 holds one tile of each type, hence the single beef collected below. The cell in row 2
  // lost its ice to the row tool, so it is cleared as well.
  ASSERT_TRUE(tile_game.use_tool(1, 0, 4));
  for (i32 r = 0; r < 5; ++r) EXPECT_TRUE(tile_game.cell(r, 4)->is_empty());
  EXPECT_EQ(fx.effects_of("Clearline.txt"), 5);
  // Tiles removed by a tool count towards the goals but bring no points and are not added to
  // tiles_cleared.
  EXPECT_EQ(tile_game.score, 0);
  EXPECT_EQ(tile_game.tiles_cleared, 0);
  EXPECT_EQ(tile_game.collected_count(id("BEEF")), 1);

  tile_game.state = 3;
  tile_game.fill_tool(2);
  // A target off the board is refused and the charge must be kept.
  EXPECT_FALSE(tile_game.use_tool(2, 9, 9));
  EXPECT_EQ(tile_game.tool_charge(2), 100);
  // The block reaches one cell around its target and is cut off at the board's edge, so from the
  // corner it takes (1, 1) but not (2, 2).
  ASSERT_TRUE(tile_game.use_tool(2, 0, 0));
  EXPECT_TRUE(tile_game.cell(0, 0)->is_empty());
  EXPECT_TRUE(tile_game.cell(1, 1)->is_empty());
  EXPECT_FALSE(tile_game.cell(2, 2)->is_empty());

  tile_game.state = 3;
  tile_game.fill_tool(4);
  ASSERT_TRUE(tile_game.use_tool(4, -1, -1));
  EXPECT_EQ(tile_game.state, 15);
  EXPECT_TRUE(tile_game.is_paused());
  EXPECT_EQ(view.notice, 1);
  // A reshuffle asked for by the player does not set the wait flag; the one after a board without
  // moves does.
  EXPECT_EQ(view.notice_wait, 0);
  EXPECT_EQ(fx.count("TG_RESH"), 1);
}

// The plain search: every trial swap scanned over the whole board.
bool plain_find_move(TileGame& g, i32 hint[4]) {
  auto movable = [&](i32 r, i32 k) {
    const TileCell* c = g.cell(r, k);
    // cell gives null off the board, which takes care of the last column and of row -1 below the
    // bottom.
    return c && c->is_matchable() && !c->is_frozen() && !c->pass_through;
  };
  auto runs_after_swap = [&](TileCell& a, TileCell& b) {
    // Swaps just the types, counts runs without recording them, and swaps back, so the board ends
    // as it was. As the whole board is scanned, it must hold no run beforehand, or the first trial
    // swap would already look like a move.
    std::swap(a.type, b.type);
    i32 n = 0;
    for (i32 r = 0; r < g.row_count(); ++r) n += g.scan_row(r, 0, g.col_count() - 1, false);
    for (i32 k = 0; k < g.col_count(); ++k) n += g.scan_column(k, g.row_count() - 1, 0, false);
    std::swap(a.type, b.type);
    return n > 0;
  };
  for (i32 r = g.row_count() - 1; r >= 0; --r)
    for (i32 k = 0; k < g.col_count(); ++k) {
      if (!movable(r, k)) continue;
      // Right and below are enough: the pairs to the left and above were tried from the other
      // cell. This order also decides which hint is found first, and find_move has to agree with
      // it.
      const i32 next[2][2] = {{r, k + 1}, {r - 1, k}};
      for (const auto& n : next)
        if (movable(n[0], n[1]) && runs_after_swap(*g.cell(r, k), *g.cell(n[0], n[1]))) {
          hint[0] = r, hint[1] = k, hint[2] = n[0], hint[3] = n[1];
          return true;
        }
    }
  return false;
}

TEST_F(TileRulesTest, TileToolsMoveSearchMatchesThePlainSearch) {
  start(std::vector<std::string>(8, "11111111"));
  i32 found = 0;
  for (u32 seed = 1; seed <= 40; ++seed) {
    misc.set_seed(seed);
    tile_game.reshuffle();
    tile_game.cell(4, 4)->layers = 2;  // frozen tiles never move
    // Random boards then hold one piece of ice, which neither search may move although it can
    // still be part of a run.
    std::vector<u8> before(sizeof tile_game.cells);
    std::memcpy(before.data(), tile_game.cells, before.size());
    i32 hint[4] = {-1, -1, -1, -1};
    const bool plain = plain_find_move(tile_game, hint);
    ASSERT_EQ(tile_game.find_move(), plain);
    // find_move may try swaps on the live cells, but it must put them back byte for byte.
    EXPECT_EQ(std::memcmp(before.data(), tile_game.cells, before.size()), 0);
    if (!plain) continue;
    ++found;
    EXPECT_EQ(tile_game.hint_cell(0), tile_game.cell(hint[0], hint[1]));
    EXPECT_EQ(tile_game.hint_cell(1), tile_game.cell(hint[2], hint[3]));
    tile_game.cell(4, 4)->layers = 1;
  }
  // Guards against a test that passes because hardly any board had a move to compare.
  EXPECT_GT(found, 30);
  EXPECT_EQ(tile_game.hint_cell(2), nullptr);
  // The topmost row first, the right neighbour before the one below.
  fill({"AABACDEB", "CDEABCDE", "BEABCDEA", "ABCDEABC", "DEABCDEA", "CDEABCDE", "EABCDEAB", "BCDEABCD"}, kRuleCodes);
  i32 hint[4];
  ASSERT_TRUE(plain_find_move(tile_game, hint));
  ASSERT_TRUE(tile_game.find_move());
  EXPECT_EQ(tile_game.hint_row1, 7);
  EXPECT_EQ(tile_game.hint_col1, 2);
  EXPECT_EQ(tile_game.hint_row2, 7);
  EXPECT_EQ(tile_game.hint_col2, 3);
}

TEST_F(TileRulesTest, TileToolsBoardWithoutMovesReshufflesAndPauses) {
  start();
  fill({"ABCDE", "BCDEA", "CDEAB", "DEABC", "EABCD"}, kRuleCodes);
  EXPECT_FALSE(tile_game.find_move());
  EXPECT_EQ(tile_game.hint_cell(0), nullptr);
  tile_game.process();  // state 14
  EXPECT_EQ(tile_game.state, 15);
  EXPECT_TRUE(tile_game.is_paused());
  EXPECT_EQ(view.notice, 1);
  EXPECT_EQ(view.notice_wait, 1);
  tile_game.process();
  EXPECT_EQ(tile_game.state, 15);  // paused until the panel resumes
  tile_game.resume();
  tile_game.process();
  EXPECT_EQ(tile_game.state, 14);
  for (i32 r = 0; r < 5; ++r)
    for (i32 k = 0; k < 5; ++k) EXPECT_NE(tile_game.cell(r, k)->type, 0);
  // No ready-made runs.
  EXPECT_EQ(tile_game.runs.size(), 0u);
  // These scans count without recording; a fresh deal with a run in it would clear itself before
  // the player moves.
  for (i32 r = 0; r < 5; ++r) EXPECT_EQ(tile_game.scan_row(r, 0, 4, false), 0);
}

// ---- played ----

class TilePlayTest : public TileRulesTest {
 protected:
  // Swaps the hint whenever the game waits; the score at the end.
  i32 play_by_hints(i32 max_moves) {
    for (i32 m = 0; m < max_moves; ++m) {
      // -1 stands for a game that got stuck: it did not come to wait within the limit, or it
      // waited without a hint to follow.
      if (!run_until_waiting()) return -1;
      if (tile_game.state != 3) break;
      TileCell* a = tile_game.hint_cell(0);
      TileCell* b = tile_game.hint_cell(1);
      if (!a || !b) return -1;
      tile_game.start_swap(a->row, a->col, b->row, b->col);
    }
    // After the last permitted move the board still has to settle; in a game already over this
    // returns at once.
    run_until_waiting();
    return tile_game.score;
  }
};

TEST_F(TilePlayTest, TileRulesLevel1WonByHints) {
  ASSERT_TRUE(tile_game.load("LEVEL1"));
  // Set after loading, here and again for the second game, so both run with the same parameters.
  tile_game.params.op_perc = 10;
  const i32 score = play_by_hints(400);
  EXPECT_EQ(tile_game.state, 9);
  ASSERT_EQ(view.result_modes, std::vector<i32>{1});
  const TileResults& r = view.results.at(0);
  // LEVEL1 has no time limit, so no time bonus separates the total from the score.
  EXPECT_EQ(r.total, score);
  EXPECT_GE(r.goal_tiles_cleared, 18);
  EXPECT_GE(r.tiles_cleared, r.goal_tiles_cleared);
  EXPECT_EQ(r.optionals_collected, tile_game.collected_optional_count());
  EXPECT_GE(tile_game.collected_count(id("BEEF")), 9u);

  // The same seed plays the same game.
  misc.set_seed(12345);
  sys.game_ms = 100000;
  view.results.clear();
  view.result_modes.clear();
  ASSERT_TRUE(tile_game.load("LEVEL1"));
  tile_game.params.op_perc = 10;
  EXPECT_EQ(play_by_hints(400), score);
}

// Ice holds its place without shutting its column: under a frozen top row
// the cleared cells fill again, and the board stays playable to the win
// (before, no tile came under the ice and the drained board was reshuffled
// for ever).
TEST_F(TilePlayTest, TileRulesNewTilesComeInUnderAFrozenTopRow) {
  std::vector<std::string> map(5, "11111");
  map[0] = "22222";
  start(map, 0, 12);
  fill({"ABCDE", "CCCAB", "DEADE", "ADEBA", "EDBDE"}, kRuleCodes);
  std::vector<i32> ice;
  for (i32 k = 0; k < 5; ++k) {
    // fill has just set these cells to one layer, so the ice of the map must be put back by hand.
    tile_game.cell(4, k)->layers = 2;
    ice.push_back(tile_game.cell(4, k)->type);
  }
  // Clears the three creams right under the ice, the cells that new tiles could not reach if ice
  // shut its column.
  resolve_row(3);
  ASSERT_TRUE(run_until_waiting());
  EXPECT_EQ(tile_game.state, 3);
  for (i32 k = 0; k < 5; ++k) {
    EXPECT_EQ(tile_game.cell(4, k)->layers, 2) << k;
    EXPECT_EQ(tile_game.cell(4, k)->type, ice[size_t(k)]) << k;
    for (i32 r = 0; r < 4; ++r) EXPECT_FALSE(tile_game.cell(r, k)->is_empty()) << r << "," << k;
  }
  EXPECT_GT(play_by_hints(400), 0);
  EXPECT_EQ(tile_game.state, 9);
}

TEST_F(TilePlayTest, TileRulesTimedLevelLostByWaiting) {
  ASSERT_TRUE(tile_game.load("LEVEL2"));
  EXPECT_EQ(tile_game.time_limit_ms, 90000);
  ASSERT_TRUE(run_until_waiting());
  EXPECT_EQ(tile_game.state, 3);
  // Adds the whole limit at once; whatever time the dealing took has already been used, so nothing
  // can be left.
  sys.game_ms += 90000;
  tile_game.process();
  EXPECT_EQ(tile_game.state, 10);
  EXPECT_EQ(view.result_modes, std::vector<i32>{2});
}

TEST_F(TilePlayTest, TileRulesSlotStartOpensTheGame) {
  tile_game.start("LEVEL2", 1, 2, 0);
  EXPECT_EQ(view.opened_slot, 1);
  EXPECT_EQ(tile_game.slot, 1);
  // The third argument eases the level as make_easier does: LEVEL2 has 90000 ms, doubled by 2.
  EXPECT_EQ(tile_game.time_limit_ms, 180000);
  kvtest::write_text(
      "mine.txt", kvtools::write_tile_level(level_of(std::vector<std::string>(4, "1111"), kRuleTypes, {{"CREAM", 4}})));
  // With 1 as the last argument the name is a file on disk, not an archive entry.
  tile_game.start("mine.txt", 2, 0, 1);
  EXPECT_EQ(tile_game.row_count(), 4);
  EXPECT_EQ(view.opened_slot, 2);
}

}  // namespace
