// Ingredient instances and inventory stock: record numbers, merging,
// consuming, and the saved records' checks.
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/ingred_res.h"
#include "game/tables/supplier_res.h"
#include "platform/bytes.h"
#include "world/food/food_types.h"
#include "world/food/ingredient_array.h"
#include "world/food/inventory_array.h"

namespace {

using tabletest::TablesTest;

// Checks ingredient instances and inventory stock against the small table set: how record numbers
// are given out, how received stock joins what a holder has, and which saved records are refused.
// The ingredient and supplier tables are loaded first, because the tests find ingredients by code
// and the readers compare ids with the table sizes. Stock is reached through a list of record
// numbers kept by the caller, which receive() searches for a match and extends when it finds none.
class InventoryTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    write_set();
    ingred_res.init();
    supplier_res.init();
  }
  void TearDown() override {
    inventory_array.deinit();
    ingredient_array.deinit();
    TablesTest::TearDown();
  }
};

TEST_F(InventoryTest, IngredientInstancesKeepTheirRecordNumbers) {
  const u16 beef = u16(ingred_res.search("BEEF"));
  const i32 a = ingredient_array.add(beef, 60, 2.0f, 1, 0);
  const i32 b = ingredient_array.add(beef, 100, 1.0f, 0, 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(ingredient_array[b]->record, 2u);
  EXPECT_EQ(ingredient_array[b]->quality, 100);
  EXPECT_EQ(ingredient_array[b]->costed, 0);
  ingredient_array.del(a);
  EXPECT_TRUE(ingredient_array.is_deleted(a));
  EXPECT_EQ(ingredient_array[a], nullptr);
  ingredient_array.del(a);                                   // twice: nothing
  // A freed slot is filled before the array grows, so a record number kept after its deletion may
  // come to name another instance.
  EXPECT_EQ(ingredient_array.add(beef, 60, 1.0f, 1, 0), a);  // the freed slot again
  EXPECT_EQ(ingredient_array[b]->record, 2u);
  ingredient_array.deinit();
  EXPECT_EQ(ingredient_array.size(), 0);
}

TEST_F(InventoryTest, StockMergesAtTheWeightedPriceAndIsConsumed) {
  const u16 beef = u16(ingred_res.search("BEEF")), flour = u16(ingred_res.search("FLOUR"));
  std::vector<u16> held;
  // receive answers the number of the record that took the stock, or 0 when it was refused.
  ASSERT_GT(inventory_array.receive(held, inventory_kind::ingredient, beef, 3.0f, 60, 2.0f, 7), 0);
  ASSERT_EQ(held.size(), 1u);
  // The same kind, id, quality and holder merge; any difference does not.
  EXPECT_EQ(inventory_array.receive(held, inventory_kind::ingredient, beef, 1.0f, 60, 6.0f, 7), held[0]);
  const InventoryRecord& r = *inventory_array[held[0]];
  EXPECT_FLOAT_EQ(r.amount, 4.0f);
  // 3 units at 2 and 1 unit at 6 cost 12 together, so the 4 merged units are priced at 3 each.
  EXPECT_FLOAT_EQ(r.unit_price, (3.0f * 2 + 1.0f * 6) / 4);
  EXPECT_EQ(r.ingredient, beef);
  EXPECT_EQ(r.other_id, 0);
  EXPECT_EQ(r.holder, 7);
  const u16 first = held[0];  // receiving may move the list
  // This and the next two calls differ from the first record in one thing each: quality,
  // ingredient, then holder.
  EXPECT_NE(inventory_array.receive(held, inventory_kind::ingredient, beef, 1.0f, 61, 2.0f, 7), first);
  EXPECT_NE(inventory_array.receive(held, inventory_kind::ingredient, flour, 1.0f, 60, 2.0f, 7), first);
  EXPECT_NE(inventory_array.receive(held, inventory_kind::ingredient, beef, 1.0f, 60, 2.0f, 8), first);
  EXPECT_EQ(held.size(), 4u);  // each new record joins the list
  const i32 other = inventory_array.add(inventory_kind::other, 5, 1.0f, 0, 0, 7);
  // The id goes into one of two fields, chosen by the kind, and the other field stays 0.
  EXPECT_EQ(inventory_array[other]->other_id, 5);
  EXPECT_EQ(inventory_array[other]->ingredient, 0);

  inventory_array.consume(held[0], 1.5f);
  // Seen through the reference taken earlier, which must still be good after the records added
  // since.
  EXPECT_FLOAT_EQ(r.amount, 2.5f);

  // A unit holding the most records it may takes no new one, but still merges.
  std::vector<u16> full(InventoryArray::kMaxHeld, held[0]);
  // The list is one record number repeated up to the limit. Flour of quality 99 matches none of it
  // and would need a new entry, so it is refused with 0.
  EXPECT_EQ(inventory_array.receive(full, inventory_kind::ingredient, flour, 1.0f, 99, 2.0f, 7), 0);
  EXPECT_EQ(inventory_array.receive(full, inventory_kind::ingredient, beef, 1.0f, 60, 2.0f, 7), held[0]);
  EXPECT_EQ(full.size(), size_t(InventoryArray::kMaxHeld));

  // Of two matching records (a loaded list may hold both), the last listed takes the stock.
  const i32 twin = inventory_array.add(inventory_kind::ingredient, beef, 1.0f, 60, 2.0f, 7);
  // The second record was made with add, which does not look for a match; receive would have
  // merged it into the first.
  std::vector<u16> twins = {held[0], u16(twin)};
  EXPECT_EQ(inventory_array.receive(twins, inventory_kind::ingredient, beef, 1.0f, 60, 2.0f, 7), twin);
  EXPECT_FLOAT_EQ(inventory_array[twin]->amount, 2.0f);
}

TEST_F(InventoryTest, SavedRecordsOutsideTheTablesAreRefused) {
  const u16 beef = u16(ingred_res.search("BEEF"));
  const i32 record = inventory_array.add(inventory_kind::ingredient, beef, 2.5f, 70, 1.25f, 3);
  ByteWriter w;
  inventory_array[record]->write(w);
  ASSERT_EQ(w.bytes().size(), InventoryRecord::kSize);
  const std::vector<u8> good = w.bytes();
  // These offsets fix the saved layout: id at 2, amount at 6, record at 16, holder at 18. The
  // kind, at 4, is patched below.
  EXPECT_EQ(le::u16_at(&good[2]), beef);
  EXPECT_EQ(le::f32_at(&good[6]), 2.5f);
  EXPECT_EQ(le::u16_at(&good[16]), record);
  EXPECT_EQ(le::u16_at(&good[18]), 3);

  // The bytes are taken by value, so they outlive the reader that points into them.
  const auto read = [](std::vector<u8> bytes) {
    ByteReader in(bytes.data(), bytes.size());
    InventoryRecord r;
    return InventoryArray::read_record(in, r);
  };
  // Changes one 16-bit field in a copy, so that each refusal below has a single cause.
  const auto with = [&](size_t at, u16 value) {
    std::vector<u8> b = good;
    le::put(&b[at], value);
    return b;
  };
  EXPECT_TRUE(read(good));
  EXPECT_TRUE(read(with(4, 0)));   // kind 0 names no ingredient
  EXPECT_FALSE(read(with(4, 2)));  // no such kind
  // The highest 16-bit value, which is -1 if read as signed; it must be refused either way.
  EXPECT_FALSE(read(with(4, 0xFFFF)));
  // Ingredient ids run from 1 to the table's count, so one past the end and 0 are both refused.
  EXPECT_FALSE(read(with(2, u16(ingred_res.count() + 1))));
  EXPECT_FALSE(read(with(2, 0)));
  EXPECT_FALSE(read(std::vector<u8>(good.begin(), good.end() - 1)));

  Ingredient in;
  // The last supplier in the table, the highest number that still reads back.
  in.set(beef, 60, 1.0f, 1, u16(supplier_res.count()));
  ByteWriter iw;
  in.write(iw);
  const auto read_ingredient = [](std::vector<u8> bytes) {
    ByteReader r(bytes.data(), bytes.size());
    Ingredient out;
    return IngredientArray::read_record(r, out);
  };
  std::vector<u8> bytes = iw.bytes();
  EXPECT_TRUE(read_ingredient(bytes));
  le::put(&bytes[14], u16(supplier_res.count() + 1));
  EXPECT_FALSE(read_ingredient(bytes));
  // The supplier is no longer past its table, which leaves the missing ingredient as the fault
  // under test.
  le::put(&bytes[14], u16(0));
  le::put(&bytes[0], u16(0));
  EXPECT_FALSE(read_ingredient(bytes));
}

}  // namespace
