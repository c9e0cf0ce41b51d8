// The placed items' section of a saved game written and read through the
// section table's row: each item's class chosen again by its ITEM record,
// the door's state, the selector's range and the queue of empty slots.
#include <vector>

#include "app/sys.h"
#include "game/tables/item_res.h"
#include "section_rows.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "world/firm/item_seat.h"

namespace {

using savetest::row;

class ItemSectionTest : public firmtest::FirmTest {
 protected:
  void TearDown() override {
    item_array.deinit();
    FirmTest::TearDown();
  }
  static Item& make(const char* name, i16 x) {
    Item tpl;
    tpl.init(item_res.search_item(name), 0, x, 10);
    return *item_array[item_array.create_item(tpl)];
  }
  static std::vector<u8> written() {
    ByteWriter w;
    EXPECT_TRUE(row(13).write(w));
    return w.bytes();
  }
  static bool read(const std::vector<u8>& bytes) {
    ByteReader r(bytes);
    return row(13).read(r) && r.remaining() == 0;
  }
};

TEST_F(ItemSectionTest, ItemSectionClassesDoorsAndSlotsComeBack) {
  Item& chair = make("CHAIR1", 2);
  make("TABLE1", 6);
  Item& stool = make("STOOL1", 4);
  ItemDoor& door = *make("DOOR1", 8).as_door();
  make("PLATE1", 10);
  make("KNIFE1", 12);
  door.state = ItemDoor::kOpening;
  door.state_time = 4321;
  // A walker that has passed: the list has grown and is empty again.
  door.add_walker(9);
  door.remove_walker(1);
  const i32 chair_no = chair.item_recno, stool_no = stool.item_recno, door_no = door.item_recno;
  item_array.del_item(2);
  item_array.del_item(5);
  const std::vector<u8> bytes = written();

  item_array.deinit();
  ASSERT_TRUE(read(bytes));
  EXPECT_EQ(written(), bytes);
  // A chair of class 3 type 8 is a plain chair; other class-3 types are
  // dining places.
  for (const i32 n : {chair_no, stool_no}) {
    const Item& item = *item_array[n];
    const ItemInfo& info = item_res[item.item_id];
    ASSERT_EQ(info.item_class, 3) << n;
    EXPECT_NE(const_cast<Item&>(item).as_chair(), nullptr) << n;
    EXPECT_EQ(const_cast<Item&>(item).as_dining_chair() != nullptr, info.type != 8) << n;
  }
  const ItemDoor* back = item_array[door_no]->as_door();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->state, ItemDoor::kOpening);
  EXPECT_EQ(back->state_time, 4321u);
  // The freed slots are handed out again, the latest first.
  EXPECT_EQ(make("PLATE1", 14).item_recno, 5);
  EXPECT_EQ(make("PLATE1", 16).item_recno, 2);
}

// An ITEM number of 0 or beyond the table, an image of another ITEM
// record, a record number other than the slot: refused, no item kept.
TEST_F(ItemSectionTest, ItemSectionRefusesWhatNamesNoItem) {
  make("TABLE1", 2);
  const std::vector<u8> good = written();
  // Count (4), deleted flag (1), then the selector.
  const size_t selector = 5, image = selector + 2;
  const i16 other = item_res.search_item("PLATE1");
  struct Case {
    const char* what;
    size_t at;
    u16 value;
  } cases[] = {
      {"ITEM 0", selector, 0},
      {"beyond the table", selector, u16(item_res.count() + 1)},
      {"another record's image", selector, u16(other)},
      {"record number", image + 32 + 4, 7},
  };
  for (const Case& c : cases) {
    std::vector<u8> bad = good;
    le::put(bad.data() + c.at, c.value);
    item_array.deinit();
    EXPECT_FALSE(read(bad)) << c.what;
    EXPECT_EQ(item_array.size(), 0) << c.what;
  }
}

// The section counts at most 32,767 slots: a full array writes and reads
// back, the next item is never made, and a frame holding more than its
// limit writes nothing.
TEST_F(ItemSectionTest, ItemSectionHoldsAtMost32767Slots) {
  Item tpl;
  tpl.init(item_res.search_item("PLATE1"), 0, 2, 10);
  for (i32 i = 0; i < ItemArray::kMaxItems; ++i) ASSERT_GT(item_array.create_item(tpl), 0) << i;
  EXPECT_EQ(item_array.create_item(tpl), 0);
  item_array.del_item(7);
  EXPECT_EQ(item_array.create_item(tpl), 7);  // a freed slot is still handed out
  const std::vector<u8> bytes = written();
  EXPECT_EQ(le::u32_at(bytes.data()), u32(ItemArray::kMaxItems));
  item_array.deinit();
  ASSERT_TRUE(read(bytes));
  EXPECT_EQ(item_array.size(), ItemArray::kMaxItems);
  std::vector<u8> over = bytes;
  le::put(over.data(), u32(ItemArray::kMaxItems + 1));
  over.insert(over.end() - 4, u8(1));  // one more slot, empty, before the queue
  item_array.deinit();
  EXPECT_FALSE(read(over));
  EXPECT_EQ(item_array.size(), 0);

  ObjectArray<Item> beyond(10);
  std::vector<Item> held(4);
  for (Item& item : held) beyond.add(&item);
  SlotFrame frame{4, false, 0, 0, 0};
  frame.slot_limit = 3;
  ByteWriter w;
  EXPECT_FALSE(beyond.write_frame(w, frame, [](const Item&) {}));
  EXPECT_EQ(w.size(), 0u);
}

}  // namespace
