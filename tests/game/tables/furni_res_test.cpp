// Furniture categories and suppliers: the goods each supplier offers, the
// supplier lists of the goods, and the category rules.
#include <algorithm>
#include <string>
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/firm_res.h"
#include "game/tables/furni_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/room_res.h"

namespace {

// Loads the category and supplier tables on top of rooms, items, sets and textures, then puts
// questions to the static FurniRes calls. A test appends its csv rows before it calls load(),
// because the tables are read there. The two rule tests reshape item 1 and its type record inside
// the global tables, so a query sees each change at once without a reload. Expected answers stand
// in case tables, and every case prints its own values on failure.
class FurniResTest : public tabletest::TablesTest {
 protected:
  // The order matters: supplier rows name categories and goods by code, so the supplier table is
  // read last, when those codes can already be found.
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
  // The suppliers go before the categories they refer to, and the base fixture closes down last.
  void TearDown() override {
    furni_supplier_res.deinit();
    furni_res.deinit();
    TablesTest::TearDown();
  }
  static i16 cat(const char* code) { return furni_res.search(code); }
};

TEST_F(FurniResTest, SuppliersListTheirGoodsAndTheGoodsTheirSuppliers) {
  // Three of these rows must be dropped. The fourth must count for OAKWORKS and, being the last
  // row of the table, becomes its good number 1.
  csv["FSUPPITM"] +=
      "NOSUCH,FLOORFUR,CHAIR1\n"    // unknown supplier
      "OAKWORKS,NOSUCH,CHAIR1\n"    // unknown category
      "OAKWORKS,FLOORFUR,NOSUCH\n"  // unknown good
      "oakworks,FLOORFUR,DOOR1\n";  // suppliers compare without regard to case
  load();
  // Category ids run from 1 to 17, which makes 18 the first id without a category in the checks
  // below.
  ASSERT_EQ(furni_res.count(), 17);
  EXPECT_EQ(cat("ROOMS"), 8);
  const i16 oak = furni_supplier_res.search("OAKWORKS"), home = furni_supplier_res.search("homestyl");
  // An assertion rather than an expectation, since the id indexes the supplier table next.
  ASSERT_GT(oak, 0);
  const FurniSupplierInfo& s = furni_supplier_res[oak];
  EXPECT_STREQ(s.name, "Oakworks Furniture");
  // Read from the last row: DOOR1 first; each category once.
  ASSERT_EQ(s.goods.size(), 5);
  // Goods count from 1, and a record is an id in the table of its category: an item for good 1, an
  // item set for good 5.
  EXPECT_EQ(s.get_good(1).record, item_res.search_item("DOOR1"));
  EXPECT_EQ(s.get_good(5).record, item_set_res.search("TABLE2"));
  ASSERT_EQ(s.category_count(), 3);
  EXPECT_EQ(s.get_category(1), cat("FLOORFUR"));
  EXPECT_EQ(s.get_category(2), cat("FLOORING"));
  EXPECT_EQ(s.get_category(3), cat("DINESET"));

  // CHAIR1 is offered by two suppliers, a company dealing with either gets it.
  const i16 chair = item_res.search_item("CHAIR1");
  // The dropped rows above also name CHAIR1, yet they must not lengthen its supplier list.
  EXPECT_EQ(item_res[chair].suppliers.size(), 2);
  const i16 tile = furni_supplier_res.search("TILEHOUS");
  const i32 floorfur = cat("FLOORFUR");
  // The company column lists the suppliers a company deals with. Since {tile} alone fails, {tile,
  // home} can only pass through home, the second entry, so the whole list has to be searched.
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
  // The case without a company still passes {oak}, a supplier of the chair, which shows that the
  // flag alone refuses it.
  for (const auto& c : cases)
    EXPECT_EQ(FurniRes::supplied_by(c.category, c.record, c.has_company, c.company), c.supplied) << c.what;
}

TEST_F(FurniResTest, TablesTextsAndSizesOfTheCategories) {
  load();
  // The category decides which table a record number points into: sets for 1, wall and floor
  // textures for 6 and 7, rooms for 8, items for 17.
  EXPECT_EQ(FurniRes::category_size(1), item_set_res.count());
  EXPECT_EQ(FurniRes::category_size(17), item_res.count());
  EXPECT_EQ(FurniRes::category_size(6), wall_texture_res.count());
  EXPECT_EQ(FurniRes::category_size(7), floor_texture_res.count());
  EXPECT_EQ(FurniRes::category_size(8), room_res.count());
  EXPECT_EQ(FurniRes::category_size(0), 0);
  EXPECT_EQ(FurniRes::find_good(8, "KITCHEN"), room_res.search("KITCHEN"));
  // An unknown category gives 0, the same answer as a code that is not found.
  EXPECT_EQ(FurniRes::find_good(18, "KITCHEN"), 0);
  const char *first = nullptr, *second = nullptr;
  FurniRes::get_texts(8, room_res.search("KITCHEN"), first, second);
  EXPECT_STREQ(first, "KITCHEN");
  EXPECT_STREQ(second, room_res[room_res.search("KITCHEN")].name);
  FurniRes::get_texts(3, item_res.search_item("CHAIR1"), first, second);
  EXPECT_STREQ(first, "CHAIR1");
  // Record 0 must overwrite the text left by the call before with an empty one, not leave "CHAIR1"
  // standing.
  FurniRes::get_texts(3, 0, first, second);
  EXPECT_STREQ(first, "");
}

TEST_F(FurniResTest, CategoryRulesByClassLetterAndType) {
  load();
  // Item 1 is reshaped for each case: class, type and its placement letter.
  ItemInfo& item = item_res[1];
  // The type record is shared by all items of that type and handed out as const; the cast lets the
  // test change the record the rules read.
  ItemTypeInfo& type = const_cast<ItemTypeInfo&>(item_res.get_item_type(item.type));
  // The letter means something else in each class: 'W', 'G' and 'O' lead class 5 to categories 3,
  // 4 and 5, but class 10 to 9, 10 and 11. Class 2 with 'W' belongs to none.
  const struct {
    i16 item_class;
    u8 letter;
    std::vector<i32> categories;
  } cases[] = {
      {5, 'W', {3}},   {5, 'G', {4}},   {5, 'O', {5}},   {7, 'C', {4}},   {10, 'W', {9}},
      {10, 'G', {10}}, {10, 'O', {11}}, {15, 'G', {12}}, {16, 'G', {13}}, {2, 'W', {}},
  };
  i16 saved_rooms[ItemTypeInfo::kRooms];
  std::copy(std::begin(type.rooms), std::end(type.rooms), saved_rooms);
  std::fill(std::begin(type.rooms), std::end(type.rooms), i16(0));  // no theme category
  for (const auto& c : cases) {
    item.item_class = c.item_class;
    type.placement = c.letter;
    for (i32 category = 3; category <= 17; ++category) {
      // Categories 6 to 8 hold textures and rooms, so record 1 would not be the reshaped item
      // there.
      if (category >= 6 && category <= 8) continue;
      const bool want = std::find(c.categories.begin(), c.categories.end(), category) != c.categories.end();
      EXPECT_EQ(FurniRes::in_category(category, 1), want) << c.item_class << char(c.letter) << " in " << category;
    }
  }
  // The theme categories 14 to 17 by the room kinds 1 to 4 of the item's
  // type; ANY admits all four; class 10 never stands in 17.
  const struct {
    i16 item_class, room;
    std::vector<i32> categories;
  } themes[] = {{5, 1, {3, 14}}, {2, 2, {15}}, {2, 3, {16}}, {2, 4, {17}}, {2, -1, {14, 15, 16, 17}}, {10, 4, {9}}};
  // With the letter fixed at 'W', class 5 stays in category 3 and class 10 in 9, whatever the room
  // adds.
  type.placement = 'W';
  for (const auto& t : themes) {
    item.item_class = t.item_class;
    // The other room slots are still 0 from the fill above, so this slot alone decides the theme
    // category.
    type.rooms[0] = t.room;
    for (i32 category : {3, 9, 14, 15, 16, 17}) {
      const bool want = std::find(t.categories.begin(), t.categories.end(), category) != t.categories.end();
      EXPECT_EQ(FurniRes::in_category(category, 1), want) << t.item_class << " room " << t.room << " in " << category;
    }
  }
  std::copy(std::begin(saved_rooms), std::end(saved_rooms), type.rooms);
  // For textures, membership is a matter of range: 1 up to the count belongs, one past it does
  // not.
  EXPECT_TRUE(FurniRes::in_category(6, 1));
  EXPECT_FALSE(FurniRes::in_category(6, wall_texture_res.count() + 1));

  // Room kinds of categories 14 and 17, and stage items for performer groups.
  const struct {
    i16 type;
    i32 category, room_kind;
    bool fits;
  } rooms[] = {{16, 14, 5, false},  {16, 17, 6, false}, {16, 12, 5, true},   {16, 14, 4, true}, {15, 17, 6, true},
               {143, 14, 5, false}, {149, 14, 5, true}, {180, 17, 3, false}, {99, 14, 1, true}};
  // Neighbouring cases differ in little: type 16 is refused in category 14 for room kind 5 but
  // fits for kind 4, and type 15 fits category 17 in kind 6 where 16 does not.
  for (const auto& r : rooms) {
    item.type = r.type;
    EXPECT_EQ(FurniRes::fits_room_kind(r.category, 1, r.room_kind), r.fits) << r.type << " " << r.category;
  }
  // The relation is not symmetric: an item of type 119 suits group 120, but one of type 120 does
  // not suit group 119.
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

TEST_F(FurniResTest, OfferedByFlagsThemeKindAndStorey) {
  load();
  ItemInfo& item = item_res[1];
  ItemTypeInfo& type = const_cast<ItemTypeInfo&>(item_res.get_item_type(item.type));
  const ItemTypeInfo saved_type = type;
  const i16 saved_class = item.item_class, saved_item_type = item.type;
  std::fill(std::begin(type.rooms), std::end(type.rooms), i16(0));
  // Room kind 1 is now the only one the type admits, so room 2 in the cases is a foreign room.
  type.rooms[0] = 1;
  constexpr u8 kBuild = ItemTypeInfo::kPlaceable, kBuy = ItemTypeInfo::kFurniture;
  item.item_class = 5;
  const struct {
    u8 flags;
    i32 room, level, storeys;
    bool unrestricted, offered;
  } cases[] = {
      {0, 1, 1, 1, true, false},               // never buildable
      {kBuild, 1, 1, 1, true, true},           // unrestricted: built without buying
      {kBuild, 1, 1, 1, false, false},         // not for sale
      {kBuild | kBuy, 1, 1, 1, false, true},   // for sale in its room kind
      {kBuild | kBuy, 2, 1, 1, false, false},  // ... not in another
      {kBuild | kBuy, 2, 1, 1, true, true},    // ... unless unrestricted
  };
  for (const auto& c : cases) {
    type.flags = c.flags;
    EXPECT_EQ(FurniRes::is_offered(4, 1, c.room, -1, c.level, c.storeys, c.unrestricted), c.offered)
        << int(c.flags) << " room " << c.room << " " << c.unrestricted;
  }
  // The food lift: two storeys at least, its bottom part below, its upper
  // parts above.
  type.flags = kBuild | kBuy;
  item.item_class = 9;
  item.type = 66;
  // The reference named type still points at the item's former type, so types 66 and 67 need the
  // two flags on their own records. Type 66 is the bottom part: refused with one storey, offered
  // on level 1 of 2, refused on level 2.
  const ItemTypeInfo& bottom = item_res.get_item_type(66);
  const_cast<ItemTypeInfo&>(bottom).flags |= kBuild | kBuy;
  EXPECT_FALSE(FurniRes::is_offered(10, 1, -1, 0, 1, 1, true));
  EXPECT_TRUE(FurniRes::is_offered(10, 1, -1, 0, 1, 2, true));
  EXPECT_FALSE(FurniRes::is_offered(10, 1, -1, 0, 2, 2, true));
  item.type = 67;
  const_cast<ItemTypeInfo&>(item_res.get_item_type(67)).flags |= kBuild | kBuy;
  EXPECT_FALSE(FurniRes::is_offered(10, 1, -1, 0, 1, 2, true));
  EXPECT_TRUE(FurniRes::is_offered(10, 1, -1, 0, 2, 2, true));
  // The saved copy goes back through the reference to the former type record, whatever item.type
  // holds by then.
  item.item_class = saved_class, item.type = saved_item_type;
  type = saved_type;
  // Rooms: the open kitchen only for a kind whose FIRM record lists 5.
  EXPECT_TRUE(FurniRes::is_offered(8, 1, -1, 0, 1, 1, false));
  // find_value gives a position from 1, or 0 when the value is absent. The loop therefore erases
  // at position minus 1 and repeats until no 5 is left, duplicates included.
  FirmInfo& kind = firm_res[0];
  while (kind.find_value(5)) kind.recipe_classes.erase(kind.find_value(5) - 1);
  EXPECT_FALSE(FurniRes::is_offered(8, 4, -1, 0, 1, 1, false));
  EXPECT_TRUE(FurniRes::is_offered(8, 4, -1, 0, 1, 1, true));
  kind.recipe_classes.push_back(5);
  EXPECT_TRUE(FurniRes::is_offered(8, 4, -1, 0, 1, 1, false));
  // Lifting the restrictions does not make a room past the end of the table valid.
  EXPECT_FALSE(FurniRes::is_offered(8, room_res.count() + 1, -1, 0, 1, 1, true));
}

}  // namespace
