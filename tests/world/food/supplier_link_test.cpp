// Links between installed upgrade items and buildings: record numbers, the
// link an item replaces, and the saved links' checks.
#include <string>
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/firm_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "platform/bytes.h"
#include "world/food/supplier_link_array.h"

namespace {

// Runs supplier links against a two-row upgrade table in which item 2 replaces item 1. The tests
// create links in the shared supplier_link_array, look them up and remove them, then pass one
// link's saved bytes back through the record reader. The table has to be loaded first, since
// replaced links and saved item numbers are checked against it.
class SupplierLinkTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    // Item 2 replaces item 1.
    put("FUPGRADE",
        "CODE:C:12,MODEL:C:20,SKIP1:C:96,DESC:C:48,FIRM:C:8,STOREY:C:2,DRAW:C:1,SKIP2:C:1,DEFAULT:N:1,BASE:N:8:2,"
        "STYLE1:N:1,STYLE2:N:1,RATING:N:3,REPLACED:C:20,REL1:C:20,REL2:C:20,REL3:C:20,REL4:C:20,REL5:C:20\n"
        "OLD,OLD_A,,Old,STEAK,gf,N,,0,10.00,1,1,0,,,,,,\n"
        "NEW,NEW_A,,New,STEAK,gf,N,,0,20.00,1,1,0,OLD_A,,,,,\n");
    firm_res.init_code();
    firm_upgrade_item_res.init();
  }
  void TearDown() override {
    // The array is global, so its links are dropped here; otherwise the next test would start with
    // record numbers already taken.
    supplier_link_array.deinit();
    firm_upgrade_item_res.deinit();
    TablesTest::TearDown();
  }
};

TEST_F(SupplierLinkTest, LinksAndTheLinkAnItemReplaces) {
  const i32 a = supplier_link_array.create(1, 5);
  const i32 b = supplier_link_array.create(2, 5);
  const i32 c = supplier_link_array.create(1, 5);
  EXPECT_EQ(supplier_link_array[b]->record, b);
  EXPECT_EQ(supplier_link_array[b]->occupier, 5);
  EXPECT_EQ(supplier_link_array.item_of(c), 1);
  // From the last of the building's links down.
  const std::vector<u16> links{u16(a), u16(b), u16(c)};
  // Links a and c both hold item 1, which item 2 replaces; the search from the end meets c first.
  EXPECT_EQ(supplier_link_array.replaced_link(links, 2), c);
  EXPECT_EQ(supplier_link_array.replaced_link(std::vector<u16>{u16(b)}, 2), 0);
  EXPECT_EQ(supplier_link_array.replaced_link(links, 1), 0);  // replaces nothing
  EXPECT_EQ(supplier_link_array.replaced_link(links, 9), 0);  // no such item
  supplier_link_array.remove(c);
  EXPECT_TRUE(supplier_link_array.is_deleted(c));
  EXPECT_EQ(supplier_link_array.item_of(c), 0);
  // The list still names c, but its item now reads 0, so the search passes on to a.
  EXPECT_EQ(supplier_link_array.replaced_link(links, 2), a);
  EXPECT_EQ(supplier_link_array.create(2, 6), c);  // the freed slot again
}

TEST_F(SupplierLinkTest, SavedLinksNameItemsOfTheTable) {
  const i32 link = supplier_link_array.create(2, 300);
  ByteWriter w;
  supplier_link_array[link]->write(w);
  const std::vector<u8> good = w.bytes();
  // Three 16-bit words, low byte first: the record, item 2, and building 300, which is 0x012C.
  ASSERT_EQ(good, (std::vector<u8>{u8(link), 0, 2, 0, 0x2C, 0x01}));
  const auto read = [](std::vector<u8> bytes) {
    ByteReader in(bytes.data(), bytes.size());
    SupplierLink l;
    return SupplierLinkArray::read_record(in, l);
  };
  EXPECT_TRUE(read(good));
  // The table has items 1 and 2, so 0 and 3 lie just outside either end.
  for (const u8 item : {u8(0), u8(3)}) {
    std::vector<u8> bad = good;
    bad[2] = item;
    EXPECT_FALSE(read(bad)) << int(item);
  }
  EXPECT_FALSE(read({1, 0, 2}));
}

}  // namespace
