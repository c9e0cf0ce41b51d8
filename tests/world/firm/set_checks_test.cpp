// Whether item sets may be placed and items and sets taken away.
#include <gtest/gtest.h>

#include <algorithm>

#include "world/firm/firm_unit_query.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/firm/storey_fixture.h"
#include "world/firm/unit_on_storey.h"

namespace {

// Asks the storey whether a set may be placed and whether an item or a whole set may be taken
// away, and reads the reason from the shown texts. Several cases are made by changing shared
// tables: the chair's use positions, the class of a set type, the flags of an item type.
// make_placeable notes a type's old flags before changing them, and TearDown writes them back so
// that later tests do not see the change. TearDown also uninstalls the unit query before the base
// cleans up.
class SetChecksTest : public firmtest::StoreyTest {
 protected:
  void TearDown() override {
    for (auto& [type, flags] : type_flags_) mutable_type(type).flags = flags;
    install_firm_unit_query(nullptr);
    StoreyTest::TearDown();
  }
  static ItemTypeInfo& mutable_type(i32 type) { return const_cast<ItemTypeInfo&>(item_res.get_item_type(type)); }
  // The type of the record may be taken away by the player, for this test.
  void make_placeable(i16 item_id) {
    const i32 type = item_res[item_id].type;
    type_flags_.push_back({type, item_res.get_item_type(type).flags});
    mutable_type(type).flags |= ItemTypeInfo::kPlaceable;
  }

 private:
  std::vector<std::pair<i32, u8>> type_flags_;
};

TEST_F(SetChecksTest, SetChecksATableSetNeedsRoomForItsChairs) {
  ItemInfo& chair = patch("CHAIR1");
  chair.use_dx[0] = 1, chair.use_dy[0] = 0, chair.use_dir[0] = 2;
  chair.use_dx[1] = -2, chair.use_dy[1] = 0, chair.use_dir[1] = 6;
  const i16 set = item_set_res.search("TABLE2");
  ASSERT_GT(set, 0);
  Floor& f = open_floor();
  EXPECT_FALSE(f.can_place_item_set(set, 0, 1, 5));  // against the left wall
  EXPECT_EQ(last_text(), txt_inter.text_item_12());
  // An accepted set is not silent on the open floor: it shows a text of its own, of kind 1, so the
  // bool tells the outcome, not the lack of a text.
  EXPECT_TRUE(f.can_place_item_set(set, 0, 10, 5));
  EXPECT_EQ(last_text(), txt_inter.text_item_17());
  EXPECT_EQ(last_kind(), 1);

  // Inside a room each member goes by the room's rules; the set adds no
  // message of its own.
  const i16 stoves = item_set_res.search("STOVEROW");
  f.add_room(1, 14, 2, 23, 12);
  shown.clear();
  EXPECT_TRUE(f.can_place_item_set(stoves, 0, 17, 6));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, txt_inter.text_item_6());
  EXPECT_EQ(shown[1].text, txt_inter.text_item_6());
}

TEST_F(SetChecksTest, SetChecksSeatedSetsKeepTheirChairsOutOfRooms) {
  ItemInfo& chair = patch("CHAIR1");
  // The use position is put four cells off so that a use block can lie clear of the set's own
  // footprint, and a room can take in the block without touching the set.
  chair.use_dx[0] = 4, chair.use_dy[0] = 0, chair.use_dir[0] = 2;
  const i16 set = item_set_res.search("TABLE2");
  const ItemSetInfo& info = item_set_res[set];
  // The use blocks of the set's chairs at (6, 6); a room whose inside
  // takes the rightmost of them, clear of the set itself.
  i32 block_x = 0, block_y = 0, set_x2 = 0;
  for (i32 i = 0; i < info.item_count; ++i) {
    i32 dir = 0, x = 0, y = 0;
    ItemSet::entry_place(info.items[i], 0, 6, 6, dir, x, y);
    set_x2 = std::max(set_x2, x + item_res[info.items[i].item].get_width(dir) - 1);
    if (info.items[i].item != chair.id) continue;
    ItemPlace place;
    // No chair stands yet, so its place is built by hand from the entry's turned position, as a
    // single cell.
    place.item_class = chair.item_class, place.item_type = chair.type, place.item_id = chair.id;
    place.direction = i8(dir), place.x1 = i16(x), place.y1 = i16(y), place.x2 = i16(x), place.y2 = i16(y);
    i32 bx = 0, by = 0, bdir = 0;
    ASSERT_TRUE(place.find_use_cell(ItemPlace::kPlain, 2, 2, bx, by, bdir, 0, 0));
    if (bx > block_x) block_x = bx, block_y = by;
  }
  // The room's left wall will stand at block_x - 1, so this leaves at least one free column
  // between it and the set. The block then begins on the first column inside that wall.
  ASSERT_GT(block_x - 1, set_x2 + 1);
  Floor& f = open_floor(30, 20);
  f.add_room(2, i16(block_x - 1), i16(block_y - 4), i16(block_x + 8), i16(block_y + 5));
  EXPECT_TRUE(f.can_place_item_set(set, 0, 6, 6));  // a dining set's class admits it
  auto& type = const_cast<SetTypeInfo&>(item_set_res.get_type(info.type_id));
  const i16 kept = type.class_id;
  for (i16 seated : {2, 3}) {
    type.class_id = seated;
    EXPECT_FALSE(f.can_place_item_set(set, 0, 6, 6)) << seated;
    EXPECT_EQ(last_text(), txt_inter.text_item_12());
  }
  // The set table is shared, so the class is put back. The loop uses EXPECT, which lets the test
  // reach this line even after a failure.
  type.class_id = kept;
}

TEST_F(SetChecksTest, SetChecksTablewareHeldByADiningPlaceStays) {
  Floor& f = open_floor();
  const i32 set = f.create_item_set(item_set_res.search("TABLE2"), 0, 10, 5, false, true);
  ASSERT_NE(set, 0);
  const ItemSet& s = *item_set_array[f.get_item_set(f.extra_list_count())];
  ItemDChair* seat = nullptr;
  Item* table = nullptr;
  for (i32 i = 1; i <= s.item_count; ++i) {
    Item* member = item_array[s.get_item_recno(i)];
    if (member && member->as_dining_chair()) seat = member->as_dining_chair();
    if (member && member->as_set_head()) table = member;
  }
  ASSERT_NE(seat, nullptr);
  ASSERT_NE(table, nullptr);
  const i16 coffee = id_of("COFFEE_PL");
  // A type without the flag is refused with the same text as a held cup, as the stairs below show,
  // so setting it leaves the seat's hold as the one cause.
  make_placeable(coffee);
  const i32 held = f.create_item(coffee, 0, table->x1, table->y1, false, true);
  const i32 loose = f.create_item(coffee, 0, table->x2, table->y2, false, true);
  // Both cups are of one record and stand on one table; this link alone holds the first.
  seat->cup_item = held;
  EXPECT_FALSE(f.can_remove_item(*item_array[held]));
  EXPECT_EQ(last_text(), txt_inter.text_item_22());
  EXPECT_TRUE(f.can_remove_item(*item_array[loose]));
  // An item in use stays.
  Item& stove = *item_array[f.create_item(id_of("STOVE1"), 0, 2, 16, false, true)];
  ASSERT_GE(stove.claim_user_slot(5, -1), 0);
  EXPECT_FALSE(f.can_remove_item(stove));
  EXPECT_EQ(last_text(), txt_inter.text_item_16());
  // A type the player may not take away.
  EXPECT_FALSE(f.can_remove_item(*item_array[f.create_item(id_of("STAIRUP1"), 0, 2, 12, false, true)]));
  EXPECT_EQ(last_text(), txt_inter.text_item_22());
}

TEST_F(SetChecksTest, SetChecksAnOpeningWithAUnitOnItStays) {
  Floor& f = open_floor();
  const u16 room = f.add_room(2, 2, 2, 12, 12);
  const i16 opening = opening_record();
  make_placeable(opening);
  Item& door = *item_array[f.create_door(room, opening, 2, 12, 6)];
  firmtest::UnitOnStorey on_storey(f);
  on_storey.stand_at(2, 2);
  EXPECT_TRUE(f.can_remove_item(door));
  on_storey.stand_at(11, 5);  // its 2 x 2 block covers the opening
  // At (11, 5) the unit covers columns 11 to 12 and rows 5 to 6, which takes in the door at (12,
  // 6).
  EXPECT_FALSE(f.can_remove_item(door));
  EXPECT_EQ(last_text(), txt_inter.text_item_16());
}

TEST_F(SetChecksTest, SetChecksASetIsRemovedOnlyWhenEveryMemberMayBe) {
  Floor& f = open_floor();
  const i16 table_set = item_set_res.search("TABLE2");
  f.create_item_set(table_set, 0, 10, 5, false, true);
  const ItemSet& s = *item_set_array[f.get_item_set(f.extra_list_count())];
  EXPECT_TRUE(f.can_remove_item_set(s));
  // One claimed slot on the second member is enough to keep the whole set, with the text that a
  // single item in use gives.
  item_array[s.get_item_recno(2)]->claim_user_slot(4, -1);
  EXPECT_FALSE(f.can_remove_item_set(s));
  EXPECT_EQ(last_text(), txt_inter.text_item_16());
}

}  // namespace
