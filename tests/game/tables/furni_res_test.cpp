// Furniture categories and suppliers: the goods each supplier offers, the
// supplier lists of the goods, and the category rules.
#include <string>
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/furni_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/room_res.h"

namespace {

class FurniResTest : public tabletest::TablesTest {
 protected:
  void load() {
    write_set();
    firm_res.init_code();
    room_res.init();
    item_res.init();
    item_set_res.init();
    floor_texture_res.init("FLOOR_T", "FLOORTHM", nullptr);
    wall_texture_res.init("WALL_T", "WALLTHM", nullptr);
    furni_res.init();
    furni_supplier_res.init();
  }
  void TearDown() override {
    furni_supplier_res.deinit();
    furni_res.deinit();
    TablesTest::TearDown();
  }
  static i16 cat(const char* code) { return furni_res.search(code); }
};

TEST_F(FurniResTest, SuppliersListTheirGoodsAndTheGoodsTheirSuppliers) {
  csv["FSUPPITM"] +=
      "NOSUCH,FLOORFUR,CHAIR1\n"    // unknown supplier
      "OAKWORKS,NOSUCH,CHAIR1\n"    // unknown category
      "OAKWORKS,FLOORFUR,NOSUCH\n"  // unknown good
      "oakworks,FLOORFUR,DOOR1\n";  // suppliers compare without regard to case
  load();
  ASSERT_EQ(furni_res.count(), 17);
  EXPECT_EQ(cat("ROOMS"), 8);
  const i16 oak = furni_supplier_res.search("OAKWORKS"), home = furni_supplier_res.search("homestyl");
  ASSERT_GT(oak, 0);
  const FurniSupplierInfo& s = furni_supplier_res[oak];
  EXPECT_STREQ(s.name, "Oakworks Furniture");
  // Read from the last row: DOOR1 first; each category once.
  ASSERT_EQ(s.goods.size(), 6);
  EXPECT_EQ(s.get_good(1).record, item_res.search_item("DOOR1"));
  EXPECT_EQ(s.get_good(6).record, item_set_res.search("TABLE4"));
  ASSERT_EQ(s.category_count(), 3);
  EXPECT_EQ(s.get_category(1), cat("FLOORFUR"));
  EXPECT_EQ(s.get_category(2), cat("FLOORING"));
  EXPECT_EQ(s.get_category(3), cat("DINESET"));

  // CHAIR1 is offered by two suppliers, a company dealing with either gets it.
  const i16 chair = item_res.search_item("CHAIR1");
  EXPECT_EQ(item_res[chair].suppliers.size(), 2);
  const i16 tile = furni_supplier_res.search("TILEHOUS");
  const i32 floorfur = cat("FLOORFUR");
  const struct {
    const char* what;
    i32 category, record;
    bool has_company;
    std::vector<i16> company;
    bool supplied;
  } cases[] = {
      {"first supplier", floorfur, chair, true, {oak}, true},
      {"second supplier", floorfur, chair, true, {tile, home}, true},
      {"another supplier", floorfur, chair, true, {tile}, false},
      {"no company", floorfur, chair, false, {oak}, false},
      {"a good without suppliers", floorfur, item_res.search_item("STOVE1"), true, {}, true},
      {"rooms always", cat("ROOMS"), 1, true, {}, true},
      {"a texture of another supplier", cat("FLOORING"), floor_texture_res.search("TILEFLR"), true, {oak}, false},
      {"no such category", 18, 1, true, {oak}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FurniRes::supplied_by(c.category, c.record, c.has_company, c.company), c.supplied) << c.what;
}

TEST_F(FurniResTest, TablesTextsAndSizesOfTheCategories) {
  load();
  EXPECT_EQ(FurniRes::category_size(1), item_set_res.count());
  EXPECT_EQ(FurniRes::category_size(17), item_res.count());
  EXPECT_EQ(FurniRes::category_size(6), wall_texture_res.count());
  EXPECT_EQ(FurniRes::category_size(7), floor_texture_res.count());
  EXPECT_EQ(FurniRes::category_size(8), room_res.count());
  EXPECT_EQ(FurniRes::category_size(0), 0);
  EXPECT_EQ(FurniRes::find_good(8, "KITCHEN"), room_res.search("KITCHEN"));
  EXPECT_EQ(FurniRes::find_good(18, "KITCHEN"), 0);
  const char *first = nullptr, *second = nullptr;
  FurniRes::get_texts(8, room_res.search("KITCHEN"), first, second);
  EXPECT_STREQ(first, "KITCHEN");
  EXPECT_STREQ(second, room_res[room_res.search("KITCHEN")].name);
  FurniRes::get_texts(3, item_res.search_item("CHAIR1"), first, second);
  EXPECT_STREQ(first, "CHAIR1");
  FurniRes::get_texts(3, 0, first, second);
  EXPECT_STREQ(first, "");
}

TEST_F(FurniResTest, CategoryRulesByClassLetterAndType) {
  load();
  // Item 1 is reshaped for each case: class, type and its placement letter.
  ItemInfo& item = item_res[1];
  ItemTypeInfo& type = const_cast<ItemTypeInfo&>(item_res.get_item_type(item.type));
  const struct {
    i16 item_class;
    u8 letter;
    std::vector<i32> categories;
  } cases[] = {
      {5, 'W', {3}},   {5, 'G', {4}},   {5, 'O', {5}},   {7, 'C', {4}},   {10, 'W', {9}},
      {10, 'G', {10}}, {10, 'O', {11}}, {15, 'G', {12}}, {16, 'G', {13}}, {2, 'W', {}},
  };
  for (const auto& c : cases) {
    item.item_class = c.item_class;
    type.placement = c.letter;
    for (i32 category = 3; category <= 17; ++category) {
      if (category >= 6 && category <= 8) continue;
      const bool want = std::find(c.categories.begin(), c.categories.end(), category) != c.categories.end();
      EXPECT_EQ(FurniRes::in_category(category, 1), want) << c.item_class << char(c.letter) << " in " << category;
    }
  }
  EXPECT_TRUE(FurniRes::in_category(6, 1));
  EXPECT_FALSE(FurniRes::in_category(6, wall_texture_res.count() + 1));

  // Room kinds of categories 14 and 17, and stage items for performer groups.
  const struct {
    i16 type;
    i32 category, room_kind;
    bool fits;
  } rooms[] = {{16, 14, 5, false},  {16, 17, 6, false}, {16, 12, 5, true},   {16, 14, 4, true}, {15, 17, 6, true},
               {143, 14, 5, false}, {149, 14, 5, true}, {180, 17, 3, false}, {99, 14, 1, true}};
  for (const auto& r : rooms) {
    item.type = r.type;
    EXPECT_EQ(FurniRes::fits_room_kind(r.category, 1, r.room_kind), r.fits) << r.type << " " << r.category;
  }
  const struct {
    i16 type;
    i32 group;
    bool suits;
  } stages[] = {{118, 118, true}, {118, 120, true},  {118, 121, false}, {119, 118, false},
                {119, 120, true}, {120, 119, false}, {55, 55, true},    {55, 118, false}};
  for (const auto& s : stages) {
    item.type = s.type;
    EXPECT_EQ(FurniRes::item_suits_perform_group(1, s.group), s.suits) << s.type << " " << s.group;
  }
}

}  // namespace
