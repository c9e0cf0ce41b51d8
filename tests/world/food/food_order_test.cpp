// Food orders: the validation codes in their order, the cooking step
// slots, the restaurant's order lists and the saved form.
#include <vector>

#include "food_menu_fixture.h"
#include "world/food/food_order.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

// Builds one restaurant with a dish and a drink on its menu and one customer who is eating, then
// orders from it in the tests. The orders are checked as built, through validate(), through the
// firm's open and done lists, and through the array's saved bytes. Validation reads the firm,
// menu, recipe and customer as they stand at the call, so a test can spoil an order by changing
// its surroundings alone. Setup goes from firm to menu to recipe to dish, because each step uses
// the one before it.
class OrderTest : public foodtest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    firm = &menu_firm(1, &firm_record);
    menu = &menu_of(*firm);
    dish_recipe = recipe(steak);
    menu->add_dish(dish_recipe, 18, 1, 0, 0);
    menu->add_beverage(tea, 3);
    register_customer_class();
    customer = u16(unit_array.add(kUnitCustomer));
    set_meal(UnitCustomer::kEating);
  }
  void TearDown() override {
    // Units go before their class is unregistered, the reverse of SetUp.
    unit_array.clear();
    register_unit_class(kUnitCustomer, nullptr);
    MenuTest::TearDown();
  }

  FoodOrder dish_order() {
    FoodOrder o;
    // The dish is looked up afresh by recipe number, so an order made after the menu was changed
    // refers to the dish now on it.
    o.init(customer, 600, 0, firm_record, 1, 18, 0, menu->get_dish(menu->find_dish(dish_recipe)), nullptr);
    return o;
  }
  FoodOrder drink_order() {
    FoodOrder o;
    // The 1 is the drink's position on the menu, not its id; the order takes its beverage id, tea,
    // from the entry found there.
    o.init(customer, 600, 0, firm_record, 2, 3, 0, nullptr, menu->get_beverage(1));
    return o;
  }

  // Public for the case tables' functions.
 public:
  void set_meal(u8 state) {
    // Does nothing when the customer's unit is gone.
    if (UnitCustomer* c = UnitCustomer::of(customer)) c->head.meal_status = state;
  }
  u16 customer = 0;
  Firm* firm = nullptr;
  u16 firm_record = 0;
  FoodMenu* menu = nullptr;
  u16 dish_recipe = 0;
};

TEST_F(OrderTest, FoodOrderInitFillsTheCourse) {
  const FoodOrder o = dish_order();
  EXPECT_EQ(o.live, 1);
  // init is given no recipe number: it comes from the dish.
  EXPECT_EQ(o.recipe, dish_recipe);
  EXPECT_EQ(o.quality, -1);
  EXPECT_TRUE(o.has_dish());
  const FoodOrder d = drink_order();
  EXPECT_EQ(d.beverage_id, tea);
  EXPECT_TRUE(d.has_no_dish());
}

TEST_F(OrderTest, FoodOrderValidatesInOrder) {
  // Each row spoils a good order, or what it depends on, and names the first check that must fail.
  // The functions capture nothing, so that they fit a plain function pointer, and get the fixture
  // as an argument.
  struct Case {
    const char* what;
    FoodOrder::Check expected;
    void (*change)(OrderTest&, FoodOrder&);
  } cases[] = {
      // A course whose customer and place are fine everywhere but the place:
      // nothing here makes a dining place, so 4 is as far as it gets.
      {"the course as ordered", FoodOrder::kPlaceGone, [](OrderTest&, FoodOrder&) {}},
      {"both references, even when both are on the menu", FoodOrder::kFirmGone,
       [](OrderTest& t, FoodOrder& o) { o.beverage = t.menu->get_beverage(1); }},
      {"no restaurant, before the missing dish", FoodOrder::kFirmGone,
       [](OrderTest&, FoodOrder& o) {
         // Two faults at once: the answer shows that the firm is checked ahead of the dish.
         o.firm = 0;
         o.dish = nullptr;
       }},
      {"a recipe without a dish", FoodOrder::kDishGone, [](OrderTest&, FoodOrder& o) { o.dish = nullptr; }},
      {"neither recipe nor beverage", FoodOrder::kBeverageGone,
       [](OrderTest&, FoodOrder& o) {
         // With the recipe cleared too, the order no longer counts as a dish order, so the
         // beverage is what is found missing.
         o.dish = nullptr;
         o.recipe = 0;
       }},
      {"the dish left the menu", FoodOrder::kDishGone, [](OrderTest& t, FoodOrder&) { t.menu->remove_dish(1, false); }},
      {"the recipe was deleted", FoodOrder::kDishGone,
       [](OrderTest& t, FoodOrder&) { recipe_array.del(t.dish_recipe); }},
      {"the customer left, before the place", FoodOrder::kCustomerGone,
       [](OrderTest& t, FoodOrder&) { unit_array.del(t.customer); }},
      {"the customer has not started its meal", FoodOrder::kCustomerGone,
       [](OrderTest& t, FoodOrder&) { t.set_meal(UnitCustomer::kStarting); }},
      {"the customer is leaving", FoodOrder::kCustomerGone,
       [](OrderTest& t, FoodOrder&) { t.set_meal(UnitCustomer::kLeaving); }},
  };
  for (const Case& c : cases) {
    // Rows delete recipes, dishes and customers, so these are put back before the next order is
    // made. The recipe comes first, as both the menu lookup and the new order go by its number.
    if (recipe_array.is_deleted(dish_recipe)) dish_recipe = recipe(steak);
    if (!menu->find_dish(dish_recipe)) menu->add_dish(dish_recipe, 18, 1, 0, 0);
    if (!UnitCustomer::of(customer)) customer = u16(unit_array.add(kUnitCustomer));
    set_meal(UnitCustomer::kEating);
    FoodOrder o = dish_order();
    c.change(*this, o);
    EXPECT_EQ(o.validate(), c.expected) << c.what;
  }

  set_meal(UnitCustomer::kEating);
  FoodOrder drink = drink_order();
  EXPECT_EQ(drink.validate(), FoodOrder::kPlaceGone);
  // The order itself is left alone here; only the menu changes, and the same order must now fail.
  menu->remove_beverage(1, false);
  EXPECT_EQ(drink.validate(), FoodOrder::kBeverageGone);
}

TEST_F(OrderTest, FoodOrderStepSlotsStopAtFive) {
  FoodOrder o = dish_order();
  for (u16 code = 1; code <= 5; ++code) EXPECT_EQ(o.add_step(u16(code * 10)), code);
  // A sixth step is dropped, yet the answer is still 5. Slot 5 keeps its 50 instead of taking the
  // 60, as the loop below shows.
  EXPECT_EQ(o.add_step(60), 5);
  for (i32 i = 1; i <= 5; ++i) EXPECT_EQ(o.get_step(i), i * 10);
  EXPECT_EQ(o.get_step(6), 0);
  o.clear_steps();
  EXPECT_EQ(o.step_count(), 0);
}

TEST_F(OrderTest, FoodOrderRestaurantListsDeleteTheirOrders) {
  const i32 open = firm->add_food_order(dish_order());
  const i32 served = firm->add_done_order(drink_order());
  // Zero would mean that no order was added, and the lookups below need real record numbers.
  ASSERT_TRUE(open && served);
  EXPECT_EQ(firm->get_food_order(1), open);
  EXPECT_EQ(food_order_array[open]->record, open);
  EXPECT_EQ(food_order_array[served]->firm, firm_record);
  // Takes the position in the firm's list, not the record number, and deletes the record along
  // with the list entry.
  firm->del_food_order(1);
  firm->del_done_order(1);
  EXPECT_TRUE(food_order_array.is_deleted(open));
  EXPECT_TRUE(food_order_array.is_deleted(served));
}

TEST_F(OrderTest, FoodOrderSavedForm) {
  FoodOrder o = dish_order();
  o.state = 2;
  o.add_step(7);
  const i32 record = food_order_array.add(o);
  food_order_array.add(drink_order());
  food_order_array.add(drink_order());
  // Leaves a hole between records 1 and 3, so the saved form has an empty slot to carry.
  food_order_array.del(2);
  menu->remove_dish(1, false);  // saved with the flag 0
  ByteWriter w;
  food_order_array.write(w);
  // Skips the 2-byte count, the byte ahead of the first record and its image, which lands on that
  // record's dish flag.
  EXPECT_EQ(w.bytes()[2 + 1 + FoodOrder::kSize], 0);

  ByteReader r(w.bytes());
  ASSERT_TRUE(food_order_array.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  const FoodOrder& back = *food_order_array[record];
  EXPECT_EQ(back.dish, nullptr);
  EXPECT_EQ(back.beverage, nullptr);
  EXPECT_EQ(back.recipe, dish_recipe);
  EXPECT_EQ(back.state, 2u);
  EXPECT_EQ(back.get_step(1), 7);
  // The recipe number survived without its dish, the same state as the case "a recipe without a
  // dish".
  EXPECT_EQ(back.validate(), FoodOrder::kDishGone);

  // A valid order names its dish by menu and index; an index that does not
  // resolve leaves the reference unset.
  menu->add_dish(dish_recipe, 18, 1, 0, 0);
  // The menu now holds two dishes, so index 2 is the last that resolves, while 0 and 3 fall just
  // outside.
  menu->add_dish(recipe(soup), 5, 1, 0, 0);
  struct Case {
    u16 index;
    FoodMenuDish* expected;
  } cases[] = {{2, menu->get_dish(2)}, {0, nullptr}, {3, nullptr}};
  for (const Case& c : cases) {
    ByteWriter one;
    // One record written by hand: the count, the byte ahead of the image, the image, the flag 1
    // with menu and index, then the empty slots.
    one.put_i16(1);
    one.put_u8(0);
    FoodOrder stored = dish_order();
    // Must equal the slot the order is read into, or the read is refused.
    stored.record = 1;
    u8 image[FoodOrder::kSize];
    stored.to_image(image);
    le::put(image + 7, u32(1));
    one.put_bytes(image, sizeof image);
    one.put_u8(1);
    one.put_u16(menu->record);
    one.put_u16(c.index);
    one.put_u32(0);  // no empty slots
    ByteReader in(one.bytes());
    ASSERT_TRUE(food_order_array.read(in)) << c.index;
    EXPECT_EQ(food_order_array[1]->dish, c.expected) << c.index;
  }

  // A record number that is not its slot, and a short record.
  ByteWriter w2;
  food_order_array.write(w2);
  std::vector<u8> bad = w2.bytes();
  // The record number sits one byte into the image. The only order is in slot 1, so 9 cannot
  // match.
  le::put(bad.data() + 2 + 1 + 1, u16(9));
  ByteReader wrong(bad);
  EXPECT_FALSE(food_order_array.read(wrong));
  // A refused read leaves the array empty, with nothing half loaded.
  EXPECT_EQ(food_order_array.size(), 0);
  ByteReader cut(w2.bytes().data(), w2.bytes().size() - 1);
  EXPECT_FALSE(food_order_array.read(cut));
}

}  // namespace
