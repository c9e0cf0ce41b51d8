// Item sets inside a room: their items placed by the SET record's entries,
// and removed without touching the room's other items.
#include <gtest/gtest.h>

#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace {

class RoomSetTest : public firmtest::FirmTest {
 protected:
  void TearDown() override {
    room_.clear();
    item_array.deinit();
    item_set_array.deinit();
    FirmTest::TearDown();
  }
  Room room_;
};

TEST_F(RoomSetTest, EntriesTurnWithTheSetAndNameIt) {
  // Stove corner: STOVE1 (2 x 1) at (0, 0) and (1, 0), both facing west.
  const i16 stoves = item_set_res.search("STOVEROW");
  const i32 recno = room_.create_item_set(stoves, 2, 10, 10);
  ASSERT_GT(recno, 0);
  const ItemSet& set = *item_set_array[recno];
  ASSERT_EQ(set.item_count, 2);
  EXPECT_EQ(room_.item_set_count(), 1);
  EXPECT_EQ(room_.item_set_recno(1), recno);
  EXPECT_EQ(room_.item_count(), 2);
  // Entry (1, 0) of width 2 lands at (x - 1, y + 1), turned to 0.
  const Item& second = *item_array[set.get_item_recno(2)];
  EXPECT_EQ(second.x1, 9);
  EXPECT_EQ(second.y1, 11);
  EXPECT_EQ(second.direction, 0);
  EXPECT_EQ(second.item_set, recno);
  const Item& first = *item_array[set.get_item_recno(1)];
  EXPECT_EQ(first.x1, 9);
  EXPECT_EQ(first.y1, 10);
  EXPECT_EQ(first.item_set, recno);
  // At direction 4 the same entry, turned to 2 (1 x 2), reaches back from
  // the anchor.
  const ItemSet& back = *item_set_array[room_.create_item_set(stoves, 4, 10, 10)];
  const Item& turned = *item_array[back.get_item_recno(2)];
  EXPECT_EQ(turned.direction, 2);
  EXPECT_EQ(turned.x1, 9);
  EXPECT_EQ(turned.y1, 9);
}

TEST_F(RoomSetTest, RemovingASetLeavesTheRoomsOtherItems) {
  const i32 plant = room_.create_item(item_res.search_item("PLANT1"), 0, 2, 2);
  const i32 table = room_.create_item_set(item_set_res.search("TABLE4"), 0, 5, 5);
  const i32 other = room_.create_item_set(item_set_res.search("TABLE2"), 0, 12, 5);
  EXPECT_EQ(item_set_array[table]->item_count, 5);
  EXPECT_EQ(room_.item_count(), 1 + 5 + 3);
  room_.remove_item_set(1);
  EXPECT_TRUE(item_set_array.is_deleted(table));
  EXPECT_EQ(room_.item_set_count(), 1);
  EXPECT_EQ(room_.item_set_recno(1), other);
  EXPECT_EQ(room_.item_count(), 1 + 3);
  EXPECT_EQ(room_.item_recno(1), plant);
  for (i32 i = 2; i <= room_.item_count(); ++i) EXPECT_EQ(room_.get_item(i)->item_set, other);
  room_.clear();
  EXPECT_TRUE(item_set_array.is_deleted(other));
  EXPECT_EQ(room_.item_count(), 0);
}

}  // namespace
