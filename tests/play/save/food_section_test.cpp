// The food sections of a saved game (ingredients, recipes, inventory, food
// menus, food orders) written and read through the section table's rows:
// their frames, the queue of empty slots and the refusals.
#include <functional>
#include <string>
#include <vector>

#include "play/save/save_sections.h"
#include "section_rows.h"
#include "world/food/food_menu_fixture.h"

namespace {

using savetest::row;

class FoodSectionTest : public foodtest::MenuTest {
 protected:
  // Writes the row, empties the world's array and reads it back.
  static void round_trip(i32 number, const std::function<void()>& empty) {
    ByteWriter w;
    ASSERT_TRUE(row(number).write(w)) << number;
    empty();
    ByteReader r(w.bytes());
    ASSERT_TRUE(row(number).read(r)) << number;
    EXPECT_EQ(r.remaining(), 0u) << number;
  }
};

// Each framed array: slots 2 and 5 deleted in that order come back queued,
// so the next objects take the slots they would have taken unsaved (these
// arrays have no reuse delay: the latest freed first), then a new slot.
TEST_F(FoodSectionTest, FoodSectionReuseOrderSurvivesTheLoad) {
  u16 firm = 0;
  menu_firm(1, &firm);
  struct Case {
    i32 number;
    std::function<i32()> add;
    std::function<void(i32)> del;
    std::function<void()> empty;
  };
  const std::vector<Case> cases = {
      {6, [] { return ingredient_array.add(1, 60, 1, 1, 0); }, [](i32 n) { ingredient_array.del(n); },
       [] { ingredient_array.deinit(); }},
      // Recipes of no ingredients: their section is read after the instances.
      {7, [this] { return recipe_array.add(steak, false, 0); }, [](i32 n) { recipe_array.del(n); },
       [] { recipe_array.deinit(); }},
      {9, [] { return inventory_array.add(0, 7, 2, 60, 3, 1); }, [](i32 n) { inventory_array.del(n); },
       [] { inventory_array.deinit(); }},
      {11, [] { return food_menu_array.add(0, 0); }, [](i32 n) { food_menu_array.del(n); },
       [] { food_menu_array.deinit(); }},
      {12,
       [&firm] {
         FoodOrder o;
         o.init(0, 600, 0, firm, 2, 3, 0, nullptr, nullptr);
         return food_order_array.add(o);
       },
       [](i32 n) { food_order_array.del(n); }, [] { food_order_array.deinit(); }},
  };
  for (const Case& c : cases) {
    c.empty();
    std::vector<i32> made;
    for (i32 i = 0; i < 6; ++i) made.push_back(c.add());
    ASSERT_EQ(made.back(), 6) << c.number;
    c.del(2);
    c.del(5);
    round_trip(c.number, c.empty);
    EXPECT_EQ(c.add(), 5) << c.number;
    EXPECT_EQ(c.add(), 2) << c.number;
    EXPECT_EQ(c.add(), 7) << c.number;
    c.empty();
  }
}

// Ingredients count their slots in a u32, inventory in an i16; an empty
// array is its count and a zero queue count.
TEST_F(FoodSectionTest, FoodSectionCountWidths) {
  ingredient_array.deinit();
  inventory_array.deinit();
  ByteWriter ingredients, inventory;
  ASSERT_TRUE(row(6).write(ingredients));
  ASSERT_TRUE(row(9).write(inventory));
  EXPECT_EQ(ingredients.bytes(), std::vector<u8>(8, 0));
  EXPECT_EQ(inventory.bytes(), std::vector<u8>(6, 0));

  ingredient_array.add(3, 70, 1.5f, 1, 0);
  ByteWriter one;
  ASSERT_TRUE(row(6).write(one));
  // Count, deleted flag, the 17-byte record, queue count.
  ASSERT_EQ(one.bytes().size(), 4u + 1 + Ingredient::kSize + 4);
  EXPECT_EQ(le::u32_at(one.bytes().data()), 1u);
  EXPECT_EQ(le::u32_at(one.bytes().data() + 5 + 2), 1u);  // the record number at byte 2
}

// A refused section names no object afterwards: a record filed under
// another number, a count beyond the data, a queue naming a live slot, an
// ingredient outside the table.
TEST_F(FoodSectionTest, FoodSectionRefusalsLeaveTheArrayEmpty) {
  ingredient_array.deinit();
  ingredient_array.add(3, 70, 1, 1, 0);
  ingredient_array.add(4, 70, 1, 1, 0);
  ingredient_array.add(5, 70, 1, 1, 0);
  ingredient_array.del(3);
  ByteWriter w;
  ASSERT_TRUE(row(6).write(w));
  const std::vector<u8> good = w.bytes();
  const size_t second = 4 + (1 + Ingredient::kSize) + 1;
  const size_t queue = good.size() - 8;
  struct Case {
    const char* what;
    std::function<void(std::vector<u8>&)> damage;
  } cases[] = {
      {"record number", [&](std::vector<u8>& b) { le::put(b.data() + second + 2, u32(1)); }},
      {"count", [](std::vector<u8>& b) { le::put(b.data(), u32(40)); }},
      {"queue names a live slot", [&](std::vector<u8>& b) { le::put(b.data() + queue, u32(2)); }},
      {"ingredient", [&](std::vector<u8>& b) { le::put(b.data() + second, u16(60000)); }},
      {"cut", [](std::vector<u8>& b) { b.pop_back(); }},
  };
  for (const Case& c : cases) {
    std::vector<u8> bad = good;
    c.damage(bad);
    ingredient_array.deinit();
    ByteReader r(bad);
    EXPECT_FALSE(row(6).read(r)) << c.what;
    EXPECT_EQ(ingredient_array.size(), 0) << c.what;
  }
  ingredient_array.deinit();
  ByteReader r(good);
  ASSERT_TRUE(row(6).read(r));
  EXPECT_EQ(ingredient_array.size(), 3);
  EXPECT_TRUE(ingredient_array.is_deleted(3));
  EXPECT_EQ(ingredient_array[2]->ingredient, 4);
}

// Menus before orders. An order whose dish left the menu before the save
// comes back with neither reference; a set-menu entry of a drink links
// the beverage even where a dish bears its number.
TEST_F(FoodSectionTest, FoodSectionMenusBeforeOrders) {
  u16 record = 0;
  Firm& firm = menu_firm(1, &record);
  FoodMenu& menu = menu_of(firm);
  // A company recipe whose record number is the tea's id.
  u16 dish = 0;
  while (dish < tea) dish = recipe(steak);
  ASSERT_EQ(dish, tea);
  menu.add_dish(dish, 18, 1, 0, 0);
  menu.add_beverage(tea, 3);
  ASSERT_GT(menu.add_to_section(FoodMenu::kLunch, dish, true), 0);
  ASSERT_GT(menu.add_to_section(FoodMenu::kLunch, tea, false), 0);
  FoodOrder gone;
  gone.init(0, 600, 0, record, 1, 18, 0, menu.get_dish(1), nullptr);
  const i32 gone_at = food_order_array.add(gone);
  const i32 menu_at = firm.food_menu_recno;

  ByteWriter menus, orders;
  ASSERT_TRUE(row(11).write(menus));
  menu.remove_dish(1, false);
  ASSERT_TRUE(row(12).write(orders));
  food_order_array.deinit();
  food_menu_array.deinit();
  ByteReader m(menus.bytes()), o(orders.bytes());
  ASSERT_TRUE(row(11).read(m));
  ASSERT_TRUE(row(12).read(o));
  EXPECT_EQ(food_order_array[gone_at]->dish, nullptr);
  EXPECT_EQ(food_order_array[gone_at]->beverage, nullptr);
  const FoodMenu& back = *food_menu_array[menu_at];
  const FoodMenuSection& lunch = *back.section(FoodMenu::kLunch);
  ASSERT_EQ(lunch.entry_count(), 2);
  for (i32 j = 1; j <= 2; ++j) {
    const FoodMenuEntry& e = *const_cast<FoodMenuSection&>(lunch).get(j);
    EXPECT_EQ(e.id, tea);
    EXPECT_EQ(e.beverage, e.is_beverage() ? back.get_beverage(1) : nullptr) << j;
    EXPECT_EQ(e.dish, e.is_beverage() ? nullptr : back.get_dish(1)) << j;
  }
}

}  // namespace
