/*
 * Checks single cells of the tile game: what a map character makes of a cell, which cells a run
 * accepts, how layers wear off, and how a tile falls and moves on the screen. Apart from the first
 * test, these load a small level into the shared tile_game and then write types and layers
 * straight into its cells. Level and fill rows are written from the top down while row numbers
 * count from the bottom, so the last string is row 0.
 */
#include "tile_fixture.h"

namespace {

using tiletest::TileTest;

struct CharCase {
  char c;
  u8 active, visible, pass_through, optional;
  i32 layers;
};

// Each character goes into a new cell, so nothing carries over. Digits 1 to 3 give that many
// layers, while 4 and 9 fall back to one. A layer count outside 0 to 3 is refused and leaves the
// cell inactive.
TEST(TileCellTest, MapCharactersSetUpTheCell) {
  const CharCase cases[] = {
      {'X', 0, 0, 0, 0, 0}, {'x', 0, 0, 0, 0, 0}, {'#', 1, 1, 1, 0, 0}, {'o', 1, 1, 0, 1, 0}, {'O', 1, 1, 0, 1, 0},
      {'-', 0, 1, 0, 0, 0}, {'0', 1, 1, 0, 0, 0}, {'1', 1, 1, 0, 0, 1}, {'2', 1, 1, 0, 0, 2}, {'3', 1, 1, 0, 0, 3},
      {'4', 1, 1, 0, 0, 1}, {'9', 1, 1, 0, 0, 1}, {'a', 1, 1, 0, 0, 0},
  };
  TileGame game;
  for (const CharCase& k : cases) {
    TileCell cell;
    cell.setup(game, 2, 3, k.c);
    SCOPED_TRACE(std::string(1, k.c));
    EXPECT_EQ(cell.row, 2);
    EXPECT_EQ(cell.col, 3);
    EXPECT_EQ(cell.active, k.active);
    EXPECT_EQ(cell.visible, k.visible);
    EXPECT_EQ(cell.pass_through, k.pass_through);
    EXPECT_EQ(cell.optional, k.optional);
    EXPECT_EQ(cell.layers, k.layers);
  }
  TileCell cell;
  EXPECT_FALSE(cell.set_layers(4));
  EXPECT_FALSE(cell.set_layers(-1));
  EXPECT_EQ(cell.active, 0);
}

TEST_F(TileTest, TileCellBoundsAndRunLimits) {
  ASSERT_TRUE(load(tiletest::level_of({"1111", "1#11", "1111"}, {"BEEF", "TOMATO", "CREAM"}, {{"BEEF", 5}})));
  EXPECT_EQ(tile_game.cell(-1, 0), nullptr);
  EXPECT_EQ(tile_game.cell(3, 0), nullptr);
  EXPECT_EQ(tile_game.cell(0, 4), nullptr);
  EXPECT_NE(tile_game.cell(2, 3), nullptr);

  TileRun run;
  run.set_type(tile_game, id("BEEF"));
  // The whole board becomes beef, the pass-through cell included, so the refusals below cannot
  // come from the type until one cell is changed on purpose.
  for (i32 r = 0; r < 3; ++r)
    for (i32 k = 0; k < 4; ++k) tile_game.cell(r, k)->type = id("BEEF");
  EXPECT_EQ(run.add(tile_game, 0, 0), 1);
  EXPECT_EQ(run.add(tile_game, 0, 0), 0);  // already in the run
  EXPECT_EQ(run.add(tile_game, 1, 1), 0);  // pass-through
  EXPECT_EQ(run.add(tile_game, 5, 0), 0);  // no cell
  tile_game.cell(0, 1)->type = id("TOMATO");
  EXPECT_EQ(run.add(tile_game, 0, 1), 0);  // another type
  // The count is forced to its limit. Cell 2,2 is beef and not yet in the run, so nothing but the
  // limit can refuse it.
  run.count = TileRun::kMax;
  EXPECT_EQ(run.add(tile_game, 2, 2), 0);
  EXPECT_EQ(run.count, TileRun::kMax);
}

TEST_F(TileTest, TileCellLayersComeOffOneMatchAtATime) {
  ASSERT_TRUE(load(tiletest::level_of({"3000", "1111"}, {"BEEF", "TOMATO", "CREAM"}, {{"BEEF", 50}})));
  // Top row: a 3-layer tile and three "0" cells, all beef; bottom row other types.
  fill({"AAAA", "BCBC"}, {"BEEF", "TOMATO", "CREAM"});
  for (i32 k = 0; k < 4; ++k) tile_game.cell(1, k)->layers = k == 0 ? 3 : 0;
  const i32 expected[] = {2, 1, 0};
  for (i32 layers : expected) {
    // Runs found earlier would otherwise be resolved again together with the new one.
    tile_game.runs.clear();
    ASSERT_EQ(tile_game.scan_row(1, 0, 3, true), 1);
    tile_game.resolve_runs();
    EXPECT_EQ(tile_game.cell(1, 0)->layers, layers);
    // The "0" cells hold tiles like "1" cells and go at their first match.
    for (i32 k = 1; k < 4; ++k) {
      EXPECT_TRUE(tile_game.cell(1, k)->is_empty());
      // Beef is put back so that the next pass finds the same run of four; the first cell keeps
      // its own tile until its last layer is gone.
      tile_game.cell(1, k)->type = id("BEEF");
    }
  }
  EXPECT_EQ(tile_game.cell(1, 0)->type, 0);
}

TEST_F(TileTest, TileCellPassThroughTakesATileOnlyWithRoomBelow) {
  // Column 0: top tile, a pass-through cell, then two cells below.
  ASSERT_TRUE(load(tiletest::level_of({"1111", "#111", "1111", "1111"}, {"BEEF", "TOMATO", "CREAM"}, {{"BEEF", 5}})));
  fill({"ABCA", ".CAB", "BABC", "CBCA"}, {"BEEF", "TOMATO", "CREAM"});
  TileCell* top = tile_game.cell(3, 0);
  // Both cells below the pass-through cell full: E = 0 < P = 1.
  EXPECT_FALSE(top->can_fall());
  // This cell is not next to the pass-through one: room anywhere in the column below it counts, so
  // one empty cell at the bottom is enough.
  tile_game.cell(0, 0)->clear();  // E = 1 >= P = 1
  EXPECT_TRUE(top->can_fall());
  EXPECT_TRUE(top->start_fall(2, 0));
  EXPECT_EQ(top->target[0], tile_game.cell(2, 0)->home[0]);
  EXPECT_TRUE(top->finish_fall());
  EXPECT_EQ(tile_game.cell(2, 0)->type, id("BEEF"));
  // The tile waits in the pass-through cell until the cell below it frees.
  tile_game.cell(3, 0)->type = id("CREAM");
  tile_game.cell(3, 0)->set_layers(1);
  // The pass-through cell is occupied now, so a second tile cannot enter it.
  EXPECT_FALSE(tile_game.cell(3, 0)->start_fall(2, 0));
  EXPECT_FALSE(tile_game.cell(2, 0)->can_fall());
  tile_game.cell(1, 0)->clear();
  EXPECT_TRUE(tile_game.cell(2, 0)->can_fall());
}

TEST_F(TileTest, TileCellMoveStepLandsOnTheTarget) {
  ASSERT_TRUE(load(tiletest::level_of({"111", "111", "111"}, {"BEEF", "TOMATO", "CREAM"}, {{"BEEF", 5}})));
  TileCell* c = tile_game.cell(2, 0);
  c->falling = 1;
  // The first call sets the target and the second the position, 10 pixels above it, so the tile
  // has 10 pixels to go.
  c->set_rects(100, 100, 143, 143, false, true);
  c->set_rects(100, 90, 143, 133, true, false);
  sys.elapsed_ms = 20;
  c->move_step(0);  // speed 0
  EXPECT_EQ(c->pos[1], 90);
  sys.elapsed_ms = 1;  // 12 x 30 x 0.001 = 0.36: no whole pixel
  c->move_step(12);
  EXPECT_EQ(c->pos[1], 90);
  // 12 x 30 x 0.02 = 7.2, cut to 7, takes the tile from 90 to 97. The next step would reach 104
  // and is held at 100, so a tile does not overshoot its cell.
  sys.elapsed_ms = 20;  // 7 pixels a frame
  c->move_step(12);
  EXPECT_EQ(c->pos[1], 97);
  EXPECT_EQ(c->pos[0], 100);
  c->move_step(12);  // 104 would pass 100
  EXPECT_EQ(c->pos[1], 100);
  EXPECT_EQ(c->pos[3], 143);
  EXPECT_TRUE(c->is_at_target());
}

}  // namespace
