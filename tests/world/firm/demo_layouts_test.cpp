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

// Every table set of every demo layout stands where a player could set it
// down: taken away, the placing check allows it at its own place (its
// chairs clear of the table and of each other, their standing places free
// and outside the rooms), and it goes back.
class FirmFileDemoSetsTest : public FirmFileDemoTest, public ::testing::WithParamInterface<std::string> {};

std::vector<std::string> demo_layout_names() {
  std::vector<std::string> names;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(kvtest::source_dir()) / "content/FIRM"))
    names.push_back(kvtools::name_without_suffix(e.path(), ".FRM.layout"));
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(FirmFileDemoSetsTest, FirmFileDemoEverySetStandsWhereThePlacingRulesAllowIt) {
  const firmfile::Layout layout = source(GetParam().c_str());
  const bool hall = std::string(layout.building_name) == "DEMOHALL";
  Firm& firm = demo_firm(hall ? "DEMOHALL" : "DEMOGRILL", hall ? 2 : 1, (GetParam() + ".FRM").c_str(), hall ? 2 : 8);
  i32 sets = 0;
  for (i32 n = 1; n <= firm.get_floor_count(); ++n) {
    Floor& f = *firm.get_floor(n);
    for (i32 i = f.extra_list_count(); i >= 1; --i, ++sets) {
      const ItemSet set = *item_set_array[f.get_item_set(i)];
      i32 ax = set.x1, ay = set.y1;  // the anchor, by the set's direction
      if (set.direction == 2 || set.direction == 4) ax = set.x2;
      if (set.direction == 4 || set.direction == 6) ay = set.y2;
      f.remove_item_set_at(i, false, true);
      EXPECT_TRUE(f.can_place_item_set(set.set_id, i8(set.direction), i16(ax), i16(ay)))
          << item_set_res[set.set_id].code << " on storey " << n << " at " << ax << ", " << ay;
      EXPECT_NE(f.create_item_set(set.set_id, i8(set.direction), i16(ax), i16(ay), false, true), 0);
    }
  }
  EXPECT_GT(sets, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FirmFileDemoSetsTest, ::testing::ValuesIn(demo_layout_names()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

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
