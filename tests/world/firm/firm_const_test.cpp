// The restaurant constants: the conversions of their value texts and a
// missing key.
#include "game/tables/game_play_res.h"
#include "world/city/occupier.h"
#include "world/firm/firm_fixture.h"
#include "world/food/food_menu.h"

using namespace firmtest;

namespace {

class FirmConstTest : public FirmTest {
 protected:
  std::string extra_constants() override {
    return "{COMFRATI}\n[SHAREPEN]12\n{DEMAND}\n[BASICRAT]3.9\n[MINDADE]4.7\n{ORDER}\n[LMAIN]-20\n"
           "{RESTATT}\n[EOPEN]-1\n[DCLOSE]23\n[CAUPINT]none\n";
  }
};

TEST_F(FirmConstTest, FirmConstConversions) {
  EXPECT_FLOAT_EQ(firm_const.sharepen, 12.0f);
  EXPECT_EQ(firm_const.basicrat, 3);
  EXPECT_EQ(firm_const.mindade, 4);
  EXPECT_EQ(firm_const.lmain, -20);
  EXPECT_FLOAT_EQ(firm_const.eopen, -60);
  EXPECT_FLOAT_EQ(firm_const.dclose, 1380);
  EXPECT_FLOAT_EQ(firm_const.caupint, 0);  // no leading number
  // Keys of the demo section beside them.
  EXPECT_EQ(firm_const.mcounter, 100);
  EXPECT_EQ(firm_const.mlancost, 50000);
  EXPECT_FLOAT_EQ(firm_const.writeoff, 0.3f);
}

TEST_F(FirmTest, FirmConstMissingKeyIsFatal) {
  std::string text = firm_constants();
  const size_t at = text.find("[MaxRRSpn]");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, text.find('\n', at) - at);
  citytest::set_constants(text);
  EXPECT_FATAL(FirmArray::load_constants(), "MaxRRSpn missing in section FIRMMISC");
}

// The steps keep a few GAMEPLAY.RES values; loading the restaurant
// constants after another GAMEPLAY.RES makes them read it afresh.
TEST_F(FirmTest, FirmConstLoadingRereadsTheKeptConstants) {
  u16 city = 0;
  new_city(16, 16, &city);
  // Harbourton's real 1.25: 2 x 2 tiles of value 10 at perUnit 0.5, view 1 at VIEWMULT 200.
  EXPECT_FLOAT_EQ(city_costs::land_cost(2, 2, 10, 1, city), 275.0f);
  EXPECT_EQ(food_constants::sale_count_cap(), 100);
  const std::string text = "{LANDCOST}\n[perUnit]2\n{BUILCOST}\n[VIEWMULT]40\n{GAMEPLAY}\n[MCOUNTER]7\n";
  game_play_res.release();
  game_play_res.parse(text.c_str(), u32(text.size()), "other");
  game_play_res.parse(firm_constants().c_str(), u32(firm_constants().size()), "firm");
  EXPECT_FLOAT_EQ(city_costs::land_cost(2, 2, 10, 1, city), 275.0f);  // kept
  FirmArray::load_constants();
  EXPECT_FLOAT_EQ(city_costs::land_cost(2, 2, 10, 1, city), 150.0f);
  EXPECT_EQ(food_constants::sale_count_cap(), 7);
}

}  // namespace
