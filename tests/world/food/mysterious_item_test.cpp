// Mysterious items: the table's columns and the player's stock of them.
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/mysterious_item_res.h"
#include "platform/bytes.h"
#include "world/food/mysterious_item_array.h"

namespace {

// Checks the table of mysterious items and the player's stock, which holds item numbers with
// counts. Lookups by code go through the table, and stock entries are kept in the order of those
// codes, so the table must be loaded before stock is added. Positions in the stock count from 1
// and shift as entries come and go; a position is good only until the next change.
class MysteriousItemTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    write_set();
    mysterious_item_res.init();
  }
  void TearDown() override {
    mysterious_item_array.deinit();
    mysterious_item_res.deinit();
    TablesTest::TearDown();
  }
  static const char* code_at(i32 position) {
    // Two steps: the position gives a stock entry, whose item number gives the table row. The
    // position must be in stock.
    return mysterious_item_res[i32(mysterious_item_array[position].item)].code;
  }
};

TEST_F(MysteriousItemTest, ColumnsOfTheTable) {
  ASSERT_EQ(mysterious_item_res.count(), 4);
  // The search ignores case: the table's code is CHEFHAT.
  const MysteriousItemInfo& hat = *mysterious_item_res.get(mysterious_item_res.search("chefhat"));
  EXPECT_EQ(hat.id, 1u);
  EXPECT_EQ(hat.scope, 0u);
  EXPECT_EQ(hat.staff_kind, 1u);
  EXPECT_FLOAT_EQ(hat.value, 50.0f);
  EXPECT_FLOAT_EQ(hat.morale_change, 5.0f);
  EXPECT_STREQ(hat.code2, "HAT");
  // The training columns run class 2, 3, 1, 4, 5, 6.
  const MysteriousItemInfo& book = mysterious_item_res[mysterious_item_res.search("COOKBOOK")];
  // Class n is kept at index n - 1, so the first column, for class 2, lands in training[1].
  // Reading the columns straight across would put the 4 in training[0].
  EXPECT_FLOAT_EQ(book.training[1], 4.0f);
  EXPECT_FLOAT_EQ(book.training[0], 6.0f);
  EXPECT_FLOAT_EQ(book.training[2], 0.0f);
  EXPECT_EQ(book.scope, 1u);
  const MysteriousItemInfo& tag = mysterious_item_res[mysterious_item_res.search("NAMETAG")];
  EXPECT_EQ(tag.staff_kind, 2u);
  EXPECT_FLOAT_EQ(tag.rating_change, 5.0f);
  EXPECT_EQ(mysterious_item_res.get(0), nullptr);
  EXPECT_EQ(mysterious_item_res.get(5), nullptr);

  // Who an item is for, who it trains, and scores kept within 0..100.
  EXPECT_TRUE(hat.suits(true));
  EXPECT_FALSE(hat.suits(false));  // chefs only, used on a waiter
  EXPECT_TRUE(tag.suits(false));
  EXPECT_FALSE(tag.suits(true));
  EXPECT_TRUE(mysterious_item_res[mysterious_item_res.search("TEAPOT")].suits(true));
  EXPECT_FALSE(tag.trains());
  EXPECT_TRUE(hat.trains());
  // 98 + 5 is 103 and is cut to 100; 3 - 10 is -7 and is raised to 0.
  EXPECT_EQ(MysteriousItemInfo::changed(98, 5), 100);
  EXPECT_EQ(MysteriousItemInfo::changed(3, -10), 0);
  EXPECT_EQ(MysteriousItemInfo::changed(50, 5), 55);

  // The rows referred to above must not be used from here on. TearDown calls deinit once more, so
  // a second call has to be harmless.
  mysterious_item_res.deinit();
  EXPECT_EQ(mysterious_item_res.search("CHEFHAT"), 0);
  EXPECT_EQ(mysterious_item_res.get(1), nullptr);
}

TEST_F(MysteriousItemTest, StockSortedByCodeAndCounted) {
  // An unknown code adds nothing and answers 0; otherwise the answer is the entry's position.
  EXPECT_EQ(mysterious_item_array.add_by_code("NOSUCH", 1), 0);
  EXPECT_EQ(mysterious_item_array.add_by_code("TEAPOT", 1), 1);
  EXPECT_EQ(mysterious_item_array.add_by_code("chefhat", 2), 1);  // sorted in before TEAPOT
  EXPECT_STREQ(code_at(2), "TEAPOT");
  // Adding what is in stock raises its count.
  EXPECT_EQ(mysterious_item_array.add_by_code("TEAPOT", 3), 2);
  EXPECT_EQ(mysterious_item_array.size(), 2);
  // 1 from the first add and 3 from the second.
  EXPECT_EQ(mysterious_item_array[2].count, 4);

  // Adds one of each item in the table: two entries are new, and the two in stock go up by one.
  mysterious_item_array.add_all(1);
  ASSERT_EQ(mysterious_item_array.size(), 4);
  // Strictly less, so a code listed twice would fail as well as a wrong order.
  for (i32 p = 2; p <= 4; ++p) EXPECT_LT(std::string(code_at(p - 1)), std::string(code_at(p)));
  EXPECT_EQ(mysterious_item_array[1].count, 3);  // CHEFHAT

  // The last one of a kind taken removes its entry.
  const i32 tag = mysterious_item_array.find(mysterious_item_res.search("NAMETAG"));
  mysterious_item_array.take_one(tag);
  EXPECT_EQ(mysterious_item_array.size(), 3);
  EXPECT_EQ(mysterious_item_array.find(mysterious_item_res.search("NAMETAG")), 0);
  mysterious_item_array.take_one(1);
  // CHEFHAT had 3, so taking one leaves its entry in place.
  EXPECT_EQ(mysterious_item_array[1].count, 2);
  mysterious_item_array.take_one(9);  // no such position
  // Unlike take_one, this drops the whole entry, although 2 are still counted.
  mysterious_item_array.remove(1);
  EXPECT_EQ(mysterious_item_array.size(), 2);
}

TEST_F(MysteriousItemTest, SavedStockIsChecked) {
  const auto read = [](u32 item, i32 count) {
    ByteWriter w;
    MysteriousItemStock{item, count}.write(w);
    ByteReader in(w.bytes().data(), w.bytes().size());
    MysteriousItemStock s;
    return MysteriousItemArray::read_record(in, s);
  };
  // Item 4 is the last in the table, so 5 and 0 lie just outside it. A count must be at least 1,
  // since an entry goes when its last item is taken.
  EXPECT_TRUE(read(4, 1));
  EXPECT_FALSE(read(5, 1));
  EXPECT_FALSE(read(0, 1));
  EXPECT_FALSE(read(1, 0));
  EXPECT_FALSE(read(1, -3));
  // The item number is whole, but only one byte of the count follows.
  const u8 cut[] = {1, 0, 0, 0, 1};
  ByteReader in(cut, sizeof cut);
  MysteriousItemStock s;
  EXPECT_FALSE(MysteriousItemArray::read_record(in, s));
}

}  // namespace
