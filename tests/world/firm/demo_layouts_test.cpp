// The demo restaurants furnished from their layout files: every room, set
// and item of the file on its storey, one food lift where there are two
// storeys and none where there is one, and nothing the sweep would take.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/tables/building_res.h"
#include "lib/content_build.h"
#include "lib/firm_layout.h"
#include "lib/storey_plan.h"
#include "world/firm/firm_file.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/food_lift.h"
#include "world/firm/demo_firm_fixture.h"
#include "world/firm/storey_fixture.h"

namespace {

using firmtest::FirmFileDemoTest;

TEST_F(FirmFileDemoTest, FirmFileDemoTheCopperPot) {
  Firm& pot = demo_firm("DEMOHALL", 2, "DEMOHALL.FRM", 2);
  ASSERT_EQ(pot.get_floor_count(), 2);
  EXPECT_EQ(pot.get_room_count(), 4);
  EXPECT_EQ(kinds_on(*pot.get_floor(1)), 1 << 1 | 1 << 4);
  EXPECT_EQ(kinds_on(*pot.get_floor(2)), 1 << 2 | 1 << 3);
  expect_furnished(pot, source("DEMOHALL"), true);
  EXPECT_GT(pot.get_floor(1)->item_count(), 20);
  EXPECT_EQ(pot.food_lift_count(), 1);
  EXPECT_EQ(food_lift_array[pot.get_food_lift(1)]->item_count(), 2);
  expect_nothing_misplaced(pot);
}

TEST_F(FirmFileDemoTest, FirmFileDemoChezMillbrook) {
  Firm& chez = demo_firm("DEMOGRILL", 1, "DEMOGRILL.FRM", 8);
  ASSERT_EQ(chez.get_floor_count(), 1);
  EXPECT_EQ(kinds_on(*chez.get_floor(1)), 1 << 1 | 1 << 2);
  expect_furnished(chez, source("DEMOGRILL"), false);
  EXPECT_EQ(chez.food_lift_count(), 0);
  expect_nothing_misplaced(chez);
}

TEST_F(FirmFileDemoTest, FirmFileDemoAScenarioNamesItsLayout) {
  FirmGameLink link;
  const i32 file = link.find_firm_file("POT1.LAY");
  ASSERT_GT(file, 0);
  EXPECT_EQ(file, firm_file_array.search("POT1"));
  Firm& bare = demo_firm("DEMOHALL", 2, nullptr, 2);
  EXPECT_EQ(bare.get_room_count(), 0);
  link.load_layout_file(bare.record_no, file);
  EXPECT_EQ(bare.get_room_count(), 4);
  expect_furnished(bare, source("POT1"), true);
}

}  // namespace
