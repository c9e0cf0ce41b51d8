// Stages: the centre and the spots turned with the stage, a group's props
// for the hours it is in, groups replacing each other, unsuited groups,
// and the props going with the stage.
#include <gtest/gtest.h>

#include <vector>

#include "game/game_clock.h"
#include "game/tables/item_res.h"
#include "support/recording_game_seams.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"

namespace {

class StageTest : public firmtest::FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(8, 8, &city);
    firm = &add_firm(city, 3, 1);
    auto* f = new Floor;
    f->init_for_firm(firm->record_no, 1, nullptr, Floor::ImageKind::flc);
    floor = f;
    floor_array.add(f);
    game_clock.minute = 1200;
  }
  void TearDown() override {
    floor_array.deinit();
    item_array.deinit();
    occupier_array.deinit();
    game_clock.minute = 0;
    FirmTest::TearDown();
  }
  ItemStage& make_stage(i8 dir = 0, i16 x = 10, i16 y = 10) {
    const i32 recno = floor->create_item(item_res.search_item("STAGE1"), dir, x, y, false, true);
    return *item_array[recno]->as_stage();
  }
  // Props of the record: two for the hours, one for the rest of the day.
  std::vector<StagePropEntry> props() const {
    const u16 mic = u16(item_res.search_item("MICSTAND1"));
    return {{1, mic, 0, 0, 0, 0, 0, 1}, {2, mic, 1, 0, 0, 2, 0, 1}, {3, mic, 0, 1, 0, 0, 1, 0}};
  }
  std::vector<i32> prop_types_on_storey() const {
    std::vector<i32> out;
    for (i32 i = 1; i <= floor->item_count(); ++i)
      if (Item* item = floor->get_item2(i); item && item->as_stage_prop()) out.push_back(item->as_stage_prop()->entry);
    return out;
  }

  RecordingViewApi views;
  SeamSwap<ViewApi> view_swap{view_api, install_view_api, views};
  u16 city = 0;
  Firm* firm = nullptr;
  Floor* floor = nullptr;
};

TEST_F(StageTest, StageSpotsTurnWithTheStage) {
  ItemStage& stage = make_stage(2);
  i32 x = 0, y = 0;
  stage.centre_cell(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 12);
  const StageSpot p = stage.performer_spot({1, 0, 5, 2});
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 13);
  EXPECT_EQ(p.direction, 4);
  EXPECT_EQ(p.height, item_res[stage.item_id].top_height + 5);

  // The centre at each direction of the 4 x 3 stage anchored at (10, 10).
  struct Case {
    i8 dir;
    i32 x, y;
  };
  const Case cases[] = {{0, 12, 11}, {2, 12, 12}, {4, 12, 12}, {6, 11, 12}};
  for (const Case& c : cases) {
    make_stage(c.dir).centre_cell(x, y);
    EXPECT_EQ(x, c.x) << int(c.dir);
    EXPECT_EQ(y, c.y) << int(c.dir);
  }
  // A one-cell prop at direction 4 from the stage at 2: (12 - 0 - 1, 12 + 1).
  const StageSpot q = stage.prop_spot({1, u16(item_res.search_item("MICSTAND1")), 1, 0, 3, 2, 0, 1});
  EXPECT_EQ(q.x, 11);
  EXPECT_EQ(q.y, 13);
  EXPECT_EQ(q.direction, 4);
}

TEST_F(StageTest, StageGroupsPutOutTheirPropsAndReplaceEachOther) {
  ItemStage& stage = make_stage();
  const std::vector<StagePropEntry> entries = props();
  StageGroup first{4, stage.item_type, 1100, 1300, entries};
  stage.set_perform_group(first);
  EXPECT_EQ(stage.get_perform_group(), 4);
  // Made from the last entry to the first, within the group's hours.
  EXPECT_EQ(prop_types_on_storey(), (std::vector<i32>{2, 1}));
  ASSERT_EQ(stage.prop_count(), 2);
  EXPECT_EQ(item_array[stage.prop_recno(1)]->as_stage_prop()->get_stage(), &stage);

  StageGroup second{5, stage.item_type, 0, 600, entries};  // out of its hours now
  stage.set_perform_group(second);
  EXPECT_EQ(stage.get_perform_group(), 5);
  EXPECT_EQ(prop_types_on_storey(), std::vector<i32>{3});

  StageGroup unsuited{6, stage.item_type + 1, 1100, 1300, entries};
  stage.set_perform_group(unsuited);
  EXPECT_EQ(stage.get_perform_group(), 0);
  EXPECT_TRUE(prop_types_on_storey().empty());
  EXPECT_EQ(stage.prop_count(), 0);
}

TEST_F(StageTest, StagePropsGoWithTheStage) {
  const std::vector<StagePropEntry> entries = props();
  // Removed from the storey, and deleted outright.
  for (const bool by_storey : {true, false}) {
    ItemStage& stage = make_stage();
    stage.set_perform_group({4, stage.item_type, 1100, 1300, entries});
    ASSERT_EQ(floor->item_count(), 3);
    if (by_storey)
      floor->remove_item_by_recno(stage.item_recno, false, true);
    else
      item_array.del_item(stage.item_recno);
    EXPECT_TRUE(prop_types_on_storey().empty()) << by_storey;
    floor->all_item_list.clear(0);
    floor->free_item_list.clear(0);
  }
}

}  // namespace
