// The placement rules of a storey and its wall, ceiling and room checks:
// each refusal shows its own text, a pass shows the confirmation.
#include <gtest/gtest.h>

#include <string>

#include "world/firm/item_place.h"
#include "world/firm/storey_fixture.h"

namespace {

class FloorChecksTest : public firmtest::StoreyTest {
 protected:
  // A chair record with two use slots on either side of it.
  ItemInfo& two_slot_chair() {
    ItemInfo& chair = patch("CHAIR1");
    chair.use_dx[0] = 1, chair.use_dy[0] = 0, chair.use_dir[0] = 2;
    chair.use_dx[1] = -2, chair.use_dy[1] = 0, chair.use_dir[1] = 6;
    return chair;
  }
  static bool use_block(const ItemInfo& info, i8 dir, i32 x, i32 y, i32 slot, i32& bx, i32& by) {
    ItemPlace place;
    place.item_class = info.item_class, place.item_type = info.type, place.item_id = info.id;
    place.direction = dir;
    place.x1 = i16(x), place.y1 = i16(y);
    place.x2 = i16(x + info.get_width(dir) - 1), place.y2 = i16(y + info.get_height(dir) - 1);
    i32 d = 0;
    return place.find_use_cell(ItemPlace::kPlain, 2, 2, bx, by, d, 0, slot);
  }
};

TEST_F(FloorChecksTest, FloorChecksAChairNeedsItsSecondSlot) {
  const ItemInfo& chair = two_slot_chair();
  i32 b0x = 0, b0y = 0, b1x = 0, b1y = 0;
  ASSERT_TRUE(use_block(chair, 0, 10, 10, 0, b0x, b0y));
  ASSERT_TRUE(use_block(chair, 0, 10, 10, 1, b1x, b1y));
  ASSERT_NE(b0x, b1x);
  struct Case {
    i32 blocked_slot;  // -1 none
    bool ok;
  } cases[] = {{-1, true}, {0, true}, {1, false}};
  for (const Case& c : cases) {
    Floor& f = open_floor();
    if (c.blocked_slot == 0) f.set_cells(i16(b0x), i16(b0y), i16(b0x), i16(b0y), Cell::BLOCKED_ITEM);
    if (c.blocked_slot == 1) f.set_cells(i16(b1x + 1), i16(b1y + 1), i16(b1x + 1), i16(b1y + 1), Cell::BLOCKED_ITEM);
    EXPECT_EQ(f.can_place_item(chair.id, 0, 10, 10), c.ok) << c.blocked_slot;
    EXPECT_EQ(last_text(), c.ok ? txt_inter.text_item_6() : txt_inter.text_item_12()) << c.blocked_slot;
    EXPECT_EQ(last_kind(), c.ok ? 1 : -1);
  }
}

// A chair already shut in on both sides (its table and a wall, say)
// refuses only a piece that closes one of its ways, not every piece on the
// storey; a piece that closes the last free way is refused.
TEST_F(FloorChecksTest, FloorChecksAShutInChairRefusesOnlyWhatClosesItsWay) {
  const i16 chair = id_of("CHAIR1"), lamp = id_of("FLAMP1");
  const ItemInfo& info = item_res[chair];
  i32 b0x = 0, b0y = 0, b1x = 0, b1y = 0;
  ASSERT_TRUE(use_block(info, 0, 10, 10, 0, b0x, b0y));
  ASSERT_TRUE(use_block(info, 0, 10, 10, 1, b1x, b1y));
  struct Case {
    const char* what;
    bool shut_0, shut_1;  // the slot's block taken before
    i32 lx, ly;           // where the lamp goes
    bool ok;
  } cases[] = {
      {"both ways shut, the lamp far off", true, true, 2, 2, true},
      {"one way shut, the lamp on the other", true, false, b1x, b1y, false},
      {"both ways shut, the lamp on one of them", true, true, b1x + 1, b1y + 1, false},
      {"both ways open, the lamp on one", false, false, b1x, b1y, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floor& f = open_floor();
    ASSERT_NE(f.create_item(chair, 0, 10, 10, false, true), 0);
    if (c.shut_0) f.set_cells(i16(b0x), i16(b0y), i16(b0x), i16(b0y), Cell::BLOCKED_ITEM);
    if (c.shut_1) f.set_cells(i16(b1x), i16(b1y), i16(b1x), i16(b1y), Cell::BLOCKED_ITEM);
    EXPECT_EQ(f.can_place_item(lamp, 0, i16(c.lx), i16(c.ly)), c.ok);
    EXPECT_EQ(last_text(), c.ok ? txt_inter.text_item_6() : txt_inter.text_item_14());
  }
}

TEST_F(FloorChecksTest, FloorChecksFootprintAcrossARoomWall) {
  Floor& f = open_floor();
  f.add_room(1, 6, 4, 16, 14);
  const i16 counter = id_of("COUNTER1");  // 3 x 2, admitted inside and out
  EXPECT_FALSE(f.can_place_item(counter, 0, 5, 8));
  EXPECT_EQ(last_text(), txt_inter.text_item_26());
  // Wholly outside, it passes.
  EXPECT_TRUE(f.can_place_item(counter, 0, 18, 8));
  // A table is not admitted in a kitchen: the room's kind is named.
  EXPECT_FALSE(f.can_place_item(id_of("TABLE1"), 0, 6, 8));
  EXPECT_EQ(last_text(), txt_inter.text_item_20("Kitchen"));
}

TEST_F(FloorChecksTest, FloorChecksALiftMustFitOnEveryStorey) {
  Firm& firm = plain_firm(3);
  const i16 lift = id_of("LIFT1");
  Floor& ground = *firm.get_floor(1);
  Floor& middle = *firm.get_floor(2);
  show_storey(ground);
  EXPECT_TRUE(ground.can_place_item(lift, 4, 6, 6));
  EXPECT_EQ(last_text(), txt_inter.text_item_6());

  middle.set_cells(6, 6, 6, 6, Cell::BLOCKED_ITEM);
  shown.clear();
  EXPECT_FALSE(ground.can_place_item(lift, 4, 6, 6));
  const std::string reason = txt_inter.text_item_24();
  EXPECT_EQ(last_text(), txt_inter.text_item_1(reason.c_str()));
  EXPECT_EQ(last_kind(), -1);
  // The storey on screen shows its own reason.
  show_storey(middle);
  EXPECT_FALSE(ground.can_place_item(lift, 4, 6, 6));
  EXPECT_EQ(last_text(), reason);
  // The check on the other storeys leaves the next check whole.
  middle.set_cells(6, 6, 6, 6, Cell::OPEN);
  EXPECT_TRUE(ground.can_place_item(lift, 4, 6, 6));

  Firm& single = plain_firm(1);
  EXPECT_FALSE(single.get_floor(1)->can_place_item(lift, 4, 6, 6));
  EXPECT_EQ(last_text(), txt_inter.text_item_23());
}

TEST_F(FloorChecksTest, FloorChecksWallItemsSkipTheFloorTestButNotTheHeight) {
  Floor& f = open_floor();
  const i16 picture = id_of("PICTURE1");
  f.create_item(picture, 4, 5, 0, false, true);  // on the top wall, facing in
  // On a wall cell: the free-floor test does not apply.
  EXPECT_TRUE(f.can_place_item(picture, 4, 7, 0));
  // In front of the hung picture, at its height.
  EXPECT_FALSE(f.can_place_item(picture, 4, 5, 1));
  EXPECT_EQ(last_text(), txt_inter.text_item_8());
}

TEST_F(FloorChecksTest, FloorChecksTheStairLandingStaysClear) {
  std::vector<std::string> rows(20, std::string(24, '.'));
  for (i32 y = 12; y <= 15; ++y) rows[y].replace(10, 2, "SS");
  Floor& f = plan_floor(rows);
  f.staircase_item = f.create_item(id_of("STAIRUP1"), 0, 10, 12, false, true);
  ASSERT_NE(f.staircase_item, 0);
  const i16 plant = id_of("PLANT1");
  struct Case {
    i16 x, y;
    bool ok;
  } cases[] = {{10, 9, false}, {11, 11, false}, {10, 8, true}, {12, 10, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(f.can_place_item(plant, 0, c.x, c.y), c.ok) << c.x << "," << c.y;
    if (!c.ok) {
      EXPECT_EQ(last_text(), txt_inter.text_iwall_6());
    }
  }
  // A staircase facing no direction refuses without a message.
  item_array[f.staircase_item]->direction = 3;
  shown.clear();
  EXPECT_FALSE(f.can_place_item(plant, 0, 3, 3));
  EXPECT_TRUE(shown.empty());
}

TEST_F(FloorChecksTest, FloorChecksRugsKeepOffWallsAndEachOther) {
  Floor& f = open_floor();
  const i16 rug = id_of("RUG1");
  EXPECT_FALSE(f.can_place_item(rug, 0, 0, 5));
  EXPECT_EQ(last_text(), txt_inter.text_item_8());
  ASSERT_NE(f.create_item(rug, 0, 5, 5, false, true), 0);
  EXPECT_FALSE(f.can_place_item(rug, 0, 6, 6));
  EXPECT_EQ(last_text(), txt_inter.text_item_11());
  EXPECT_TRUE(f.can_place_item(rug, 0, 9, 5));
}

TEST_F(FloorChecksTest, FloorChecksWallHungItems) {
  std::vector<std::string> rows = {"########", "#S.....#", "#......#", "#......#", "########"};
  Floor& f = plan_floor(rows);
  const i16 picture = id_of("PICTURE1");
  struct Case {
    i16 x, y;
    i8 dir;
    bool ok;
    std::string text;
  } cases[] = {
      {1, 0, 4, false, txt_inter.text_iwall_6()},  // a stair in front
      {3, 2, 4, false, txt_inter.text_iwall_4()},  // not on a wall
      {3, 0, 0, false, txt_inter.text_iwall_1()},  // its front off the storey
      {3, 0, 4, true, txt_inter.text_iwall_7()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.check_wall_item(picture, c.dir, c.x, c.y), c.ok) << c.x << "," << c.y;
    EXPECT_EQ(last_text(), c.text) << c.x << "," << c.y;
  }
  f.create_item(picture, 4, 3, 0, false, true);
  EXPECT_FALSE(f.check_wall_item(picture, 4, 3, 0));
  EXPECT_EQ(last_text(), txt_inter.text_iwall_2());
}

TEST_F(FloorChecksTest, FloorChecksCeilingItemsOnlyBesideUpperLiftParts) {
  const i16 fan = id_of("ceiling_fan");
  Floor& empty = open_floor();
  EXPECT_TRUE(empty.check_ceiling_item(fan, 0, 5, 5));

  Floor& dining = open_floor();
  dining.create_item(id_of("TABLE1"), 0, 15, 15, false, true);
  EXPECT_FALSE(dining.check_ceiling_item(fan, 0, 5, 5));

  Floor& upper = open_floor();
  upper.create_item(id_of("LIFTTOP1"), 0, 12, 12, false, true);
  EXPECT_TRUE(upper.check_ceiling_item(fan, 0, 5, 5));
  EXPECT_FALSE(upper.check_ceiling_item(fan, 0, 12, 5));  // its column
  EXPECT_FALSE(upper.check_ceiling_item(fan, 0, 5, 12));  // its row
  EXPECT_TRUE(shown.empty());
}

TEST_F(FloorChecksTest, FloorChecksWallItemRelation) {
  Floor& f = open_floor();
  const u16 a = f.add_room(2, 2, 2, 10, 10);
  f.add_room(3, 10, 2, 18, 10);
  const i16 picture = id_of("PICTURE1");
  struct Case {
    i16 x, y;
    i32 relation;
  } cases[] = {{2, 5, 3}, {10, 5, 2}, {18, 5, 1}, {20, 15, 0}};
  for (const Case& c : cases) {
    Item item;
    item.init(picture, 6, c.x, c.y);
    EXPECT_EQ(room_array[a]->wall_item_relation(item), c.relation) << c.x;
  }
  Item chair;
  chair.init(id_of("CHAIR1"), 0, 2, 5);
  EXPECT_EQ(room_array[a]->wall_item_relation(chair), 0);
}

TEST_F(FloorChecksTest, FloorChecksInsideARoomByItsRules) {
  Floor& f = open_floor();
  const u16 kitchen = f.add_room(1, 2, 2, 14, 14);
  const i16 stove = id_of("STOVE1");
  EXPECT_TRUE(f.can_place_item(stove, 0, 6, 6));
  EXPECT_EQ(last_text(), txt_inter.text_item_6());
  f.create_item(stove, 0, 6, 6, false, true);
  EXPECT_FALSE(f.can_place_item(stove, 0, 6, 6));
  EXPECT_EQ(last_text(), txt_inter.text_item_24());
  // A picture on the kitchen's wall goes by the room's own wall check.
  const i16 picture = id_of("PICTURE1");
  EXPECT_TRUE(f.check_wall_item(picture, 4, 5, 2));
  EXPECT_EQ(last_text(), txt_inter.text_iwall_7());
  f.create_item(picture, 4, 5, 2, false, true);
  EXPECT_EQ(room_array[kitchen]->item_count(), 2);
  EXPECT_FALSE(f.check_wall_item(picture, 4, 5, 2));
  EXPECT_EQ(last_text(), txt_inter.text_iwall_2());
}

}  // namespace

namespace {

TEST_F(FloorChecksTest, FloorChecksTheOtherMembersOfASetBeingPlaced) {
  Floor& f = open_floor();
  const ItemInfo& stove = item_res[id_of("STOVE1")];
  const i16 plant = id_of("PLANT1");
  // The plant anchors a set whose stove stands three cells to its right.
  views.on_placing_set = [&](PlacingSet& set) {
    set.count = 1;
    set.members[0].item_id = stove.id;
    set.members[0].dx = 3, set.members[0].dy = 0, set.members[0].dir = 0;
    set.anchor_dir = 0;
    return true;
  };
  EXPECT_TRUE(f.can_place_item(plant, 0, 5, 5));
  i32 bx = 0, by = 0;
  ASSERT_TRUE(use_block(stove, 0, 8, 5, 0, bx, by));
  f.set_cells(i16(bx + 1), i16(by + 1), i16(bx + 1), i16(by + 1), Cell::BLOCKED_ITEM);
  EXPECT_FALSE(f.can_place_item(plant, 0, 5, 5));
  EXPECT_EQ(last_text(), txt_inter.text_item_13());
  // Turned a quarter, the stove comes to stand below the plant instead.
  EXPECT_TRUE(f.can_place_item(plant, 2, 5, 5));
}

}  // namespace

namespace {

TEST_F(FloorChecksTest, FloorChecksAgainstTheWall) {
  const i16 plant = id_of("PLANT1");
  auto& type = const_cast<ItemTypeInfo&>(item_res.get_type_of_item(plant));
  const u8 kept = type.option;
  type.option = 1;          // its back must touch a wall
  Floor& f = open_floor();  // 24 x 20, walled round
  struct Case {
    i8 dir;
    i16 x, y;
    bool ok;
  } cases[] = {{0, 5, 18, true}, {0, 5, 10, false}, {4, 5, 1, true},
               {2, 1, 7, true},  {6, 22, 7, true},  {6, 5, 7, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(f.can_place_item(plant, c.dir, c.x, c.y), c.ok) << int(c.dir) << " " << c.x << "," << c.y;
    if (!c.ok) {
      EXPECT_EQ(last_text(), txt_inter.text_item_10());
    }
  }
  // At the storey's edge its back lies off the storey and is not asked.
  Floor& bare = plan_floor(std::vector<std::string>(6, std::string(8, '.')));
  EXPECT_TRUE(bare.can_place_item(plant, 0, 3, 5));
  type.option = kept;
}

}  // namespace
