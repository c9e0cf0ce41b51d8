// The constants copied out of the store at load: conversions by type, the
// grids and the CM grid's size limits.
#include "game/tables/game_play_const.h"

#include "game_fixture.h"

namespace {

using gametest::GameTest;
using gametest::parse_demo_constants;

using GamePlayConstTest = GameTest;

TEST_F(GamePlayConstTest, ValuesConvertByTheirType) {
  parse_demo_constants(
      "{UNIT}\n[!st-part]yes\n[!st-toas]N\n[!st-cele]\n[QERAND1]12.7\n[UCEMTR]12.7\n[!atmRc]300\n"
      "{NOISE}\n[EFFPATDI]70000\n{UNITMDL}\n[CMGP23]42\n{UCUSTOM}\n[LLOW6]17\n[TPRE1]-3\n~");
  GamePlayConst::load();
  EXPECT_TRUE(st_part);   // a lower-case y
  EXPECT_FALSE(st_toas);  // N
  EXPECT_FALSE(st_cele);  // empty
  EXPECT_EQ(qerand1, 12);
  EXPECT_FLOAT_EQ(ucemtr, 12.7f);
  EXPECT_EQ(atmrc, i8(300));     // kept in 8 bits
  EXPECT_EQ(effpatdi, 70000);    // 32 bits
  EXPECT_EQ(cm_grid[1][2], 42);  // row 2, column 3
  EXPECT_EQ(l_grid[6][5], 17);
  EXPECT_EQ(t_grid[0][0], -3);
  EXPECT_FLOAT_EQ(maxradiu, 320.0f);  // from the demo data
  // Reset leaves nothing of the load behind for the next test.
  GamePlayConst::reset();
  EXPECT_FALSE(st_part);
  EXPECT_EQ(qerand1, 0);
  EXPECT_EQ(maxradiu, 0.0f);
  EXPECT_EQ(effpatdi, 0);
  EXPECT_EQ(cm_grid[1][2], 0);
  EXPECT_EQ(l_grid[6][5], 0);
  EXPECT_EQ(t_grid[0][0], 0);
}

TEST_F(GamePlayConstTest, CmGridSizesBeyondItsStorageAreFatal) {
  parse_demo_constants("{UNITMDL}\n[CMSTYC]4\n~");
  EXPECT_FATAL(GamePlayConst::load(), "CMSTYC");
  parse_demo_constants("{UNITMDL}\n[CMBLC]6\n~");
  EXPECT_FATAL(GamePlayConst::load(), "CMBLC");
}

TEST_F(GamePlayConstTest, AMissingKeyIsFatal) {
  game_play_res.release();
  const std::string only = "{UNIT}\n[UCEMTR]1\n~";
  game_play_res.parse(only.data(), u32(only.size()), "TEST");
  EXPECT_FATAL(GamePlayConst::load(), "GAMEPLAY.RES: key UCEMDR missing in section UNIT");
}

}  // namespace
