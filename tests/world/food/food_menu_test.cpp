// Food menus: set menu admission, dishes shared by both set menus, prices
// and discounts, ranks, sales and months, stock, franchise spreading and
// copying, and the saved form.
#include <algorithm>
#include <string>
#include <vector>

#include "food_menu_fixture.h"
#include "game/tables/beverage_res.h"
#include "world/firm/franchise.h"
#include "world/food/food_menu.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"

namespace {

using foodtest::MenuTest;

// add_to_section answers 1 when the entry is taken and 0 when it is refused. Its last argument
// tells a recipe record (true) from a beverage number (false).
TEST_F(MenuTest, FoodMenuSectionAdmitsByClassTypeMaximumAndDrinkGroup) {
  Firm& firm = menu_firm(1);
  FoodMenu& menu = menu_of(firm);
  // steak_a and steak_b are two records of one catalogue dish, so refusing the second shows a
  // limit per dish type and not just a check for the same record twice.
  const u16 steak_a = recipe(steak), steak_b = recipe(steak), soup_a = recipe(soup), fish_a = recipe(fish);

  // One main course per set menu: a second one is refused, a soup is not.
  EXPECT_EQ(menu.add_to_section(FoodMenu::kLunch, steak_a, true), 1);
  EXPECT_EQ(menu.add_to_section(FoodMenu::kLunch, steak_b, true), 0);
  EXPECT_EQ(menu.add_to_section(FoodMenu::kLunch, soup_a, true), 1);
  // Not a Steakhouse dish.
  EXPECT_EQ(menu.add_to_section(FoodMenu::kDinner, fish_a, true), 0);
  // soup_a was just admitted to lunch, so it is the section number 3 that is refused here.
  EXPECT_EQ(menu.add_to_section(3, soup_a, true), 0);
  // Kept sorted by type: the soup (type 3) before the main course (4).
  ASSERT_EQ(menu.section(FoodMenu::kLunch)->entry_count(), 2);
  // Places count from 1. The soup was added after the steak, yet stands before it.
  EXPECT_EQ(menu.section(FoodMenu::kLunch)->get(1)->id, soup_a);

  // Drinks go on the menu with their base price, in the first class group only.
  EXPECT_EQ(menu.add_to_section(FoodMenu::kDinner, tea, false), 1);
  EXPECT_EQ(menu.add_to_section(FoodMenu::kDinner, beer, false), 1);
  EXPECT_EQ(menu.beverage_count(), 2);
  EXPECT_FLOAT_EQ(menu.get_beverage(1)->base_price, beverage_res[tea].price);
  // Lunch holds no drink so far, so the refusal of the tea below comes from the changed class of
  // the firm.
  firm.cuisine_class = u8(recipe_res.search_class("DS"));
  EXPECT_EQ(menu.add_to_section(FoodMenu::kLunch, tea, false), 0);
}

TEST_F(MenuTest, FoodMenuSetMenuFiguresAndDishCounts) {
  FoodMenu& menu = menu_of(menu_firm(1));
  const u16 r = recipe(steak), s = recipe(soup);
  // The tag belongs to the recipe record, not to the menu's dish. count_dishes_with(2) below finds
  // the soup by it, and count_dishes_with(0) the untagged steak.
  recipe_array[s]->tag = 2;
  menu.add_to_section(FoodMenu::kLunch, r, true);
  menu.add_to_section(FoodMenu::kLunch, s, true);
  menu.add_to_section(FoodMenu::kLunch, tea, false);
  FoodMenuSection& lunch = *menu.section(FoodMenu::kLunch);
  EXPECT_FLOAT_EQ(lunch.ingredient_cost_total(),
                  recipe_array[r]->ingredient_cost() + recipe_array[s]->ingredient_cost() + beverage_res[tea].cost);
  menu.record_dish_sale(menu.find_dish(r), 80, 20, true, false);
  menu.record_dish_sale(menu.find_dish(s), 50, 5, true, false);
  // (80 + 50) / 2 = 65: the tea in the same set menu has no rating and must not count in the
  // divisor.
  EXPECT_FLOAT_EQ(lunch.average_current_rating(), 65);
  // The discount is written straight into the field, so the stored total has to be recomputed
  // before it is compared.
  menu.discount = 50;
  lunch.recompute_total();
  // The total adds up discounted prices, drinks included, and not the base prices.
  EXPECT_FLOAT_EQ(lunch.total, menu.get_dish(1)->price() + menu.get_dish(2)->price() + menu.get_beverage(1)->price());

  EXPECT_EQ(menu.count_dishes_of_type(4), 1);  // main courses
  EXPECT_EQ(menu.count_dishes_with(2), 1);
  EXPECT_EQ(menu.count_dishes_with(0), 1);
  // This search takes the catalogue id, while find_dish takes the number of the company's own
  // recipe record. Both answer 0 when the menu has no such dish.
  EXPECT_EQ(menu.find_dish_by_recipe_res(soup), menu.find_dish(s));
  EXPECT_EQ(menu.find_dish_by_recipe_res(fish), 0);
}

TEST_F(MenuTest, FoodMenuOneDishServesBothSetMenus) {
  FoodMenu& menu = menu_of(menu_firm(1));
  const u16 r = recipe(steak);
  ASSERT_EQ(menu.add_to_section(FoodMenu::kLunch, r, true), 1);
  ASSERT_EQ(menu.add_to_section(FoodMenu::kDinner, r, true), 1);
  // The second set menu reuses the dish that the first one put on the menu, so both entries point
  // at one object and a price change reaches both.
  ASSERT_EQ(menu.dish_count(), 1);
  FoodMenuDish* dish = menu.get_dish(1);
  EXPECT_EQ(dish->origin, 2);
  EXPECT_FLOAT_EQ(dish->base_price, recipe_array[r]->price);
  for (i32 n : {FoodMenu::kLunch, FoodMenu::kDinner}) {
    EXPECT_EQ(menu.section(n)->get(1)->dish, dish);
    EXPECT_FLOAT_EQ(menu.section(n)->total, dish->price());
  }
  // Removing the dish must also take its entries out of both set menus; an entry left behind would
  // still point at the removed dish.
  menu.remove_dish(1, false);
  EXPECT_TRUE(menu.is_empty());
  EXPECT_FLOAT_EQ(menu.section(FoodMenu::kLunch)->total, 0);
  EXPECT_FLOAT_EQ(menu.section(FoodMenu::kDinner)->total, 0);
}

TEST_F(MenuTest, FoodMenuPricesAreDiscountedAndKeptInBounds) {
  FoodMenu& menu = menu_of(menu_firm(1));
  const u16 r = recipe(steak);
  // add_dish answers the place of the dish, counted from 1, which is what get_dish expects.
  FoodMenuDish& dish = *menu.get_dish(menu.add_dish(r, -3, 1, 0, 0));
  EXPECT_FLOAT_EQ(dish.base_price, 0);  // a negative price becomes 0

  struct Case {
    u16 discount;
    // price() takes the discount as a percentage and answers in whole cents: 33 off 9.99 is
    // 6.6933, which sells for 6.69.
    float price, sells_for;
  } cases[] = {{0, 5.40f, 5.40f}, {25, 10.00f, 7.50f}, {33, 9.99f, 6.69f}};
  for (const Case& c : cases) {
    menu.discount = c.discount;
    dish.base_price = c.price;
    EXPECT_FLOAT_EQ(dish.price(), c.sells_for) << c.discount;
  }
  menu.discount = 0;
  // set_price keeps a dish between 0 and five times its catalogue price, so a dish may be given
  // away.
  dish.set_price(1000);
  EXPECT_FLOAT_EQ(dish.base_price, 5 * recipe_res[steak].price);
  dish.set_price(-1);
  EXPECT_FLOAT_EQ(dish.base_price, 0);

  FoodMenuBeverage& drink = *menu.get_beverage(menu.add_beverage(tea, 1));
  const float base = beverage_res[tea].price;
  // A drink has narrower bounds than a dish: at most 3 times and at least 0.2 times its table
  // price, so set_price(0) does not make it free.
  drink.set_price(100 * base);
  EXPECT_FLOAT_EQ(drink.base_price, 3 * base);
  drink.set_price(0);
  EXPECT_FLOAT_EQ(drink.base_price, 0.2f * base);
}

TEST_F(MenuTest, FoodMenuSalesRanksAndMonths) {
  FoodMenu& menu = menu_of(menu_firm(1));
  const i32 a = menu.add_dish(recipe(steak), 10, 1, 0, 0);
  const i32 b = menu.add_dish(recipe(soup), 4, 1, 0, 0);
  FoodMenuDish& steak_dish = *menu.get_dish(a);

  // MCOUNTER 2: from the second sale on, the average weighs the old one once.
  menu.record_dish_sale(a, 90, 10, true, false);
  menu.record_dish_sale(a, 60, 12, true, false);
  menu.record_dish_sale(a, 30, 8, true, true);
  EXPECT_EQ(steak_dish.sold[kThisMenuMonth], 3);
  // The running average goes 90, then (90 + 60) / 2 = 75, then 52.5, kept as the whole number 52.
  // A plain mean of the three sales would be 60.
  EXPECT_EQ(steak_dish.rating[kThisMenuMonth], 52);  // (75 + 30) / 2
  // Prices run the same way but keep their fraction: 10, 11, then (11 + 8) / 2 = 9.5.
  EXPECT_FLOAT_EQ(steak_dish.average_price[kThisMenuMonth], 9.5f);
  // An uncounted sale counts for the ranking alone; a rating below 0 is
  // the recipe's own.
  menu.record_dish_sale(b, -1, -1, false, false);
  // The fourth argument decides whether the month's figures take the sale, so two calls give 2
  // sales in all but 1 sold this month. The price of -1 stands for the dish's own price.
  menu.record_dish_sale(b, -1, -1, true, false);
  FoodMenuDish& soup_dish = *menu.get_dish(b);
  EXPECT_EQ(soup_dish.sales, 2);
  EXPECT_EQ(soup_dish.sold[kThisMenuMonth], 1);
  EXPECT_EQ(soup_dish.rating[kThisMenuMonth], std::clamp(recipe_array[soup_dish.recipe]->food_rating(0, 0, 1), 0, 100));
  EXPECT_FLOAT_EQ(soup_dish.average_price[kThisMenuMonth], soup_dish.price());

  // The steak leads with 3 sales against 2.
  menu.rank_dishes();
  EXPECT_EQ(steak_dish.rank, 1);
  EXPECT_EQ(soup_dish.rank, 2);
  // The soup draws level at 3 sales. rank_dishes is not called again here: the last argument,
  // true, has the ranks renewed within the call.
  menu.record_dish_sale(b, 50, 4, false, true);
  EXPECT_EQ(steak_dish.rank, 1);  // equal totals share the rank
  EXPECT_EQ(soup_dish.rank, 1);

  menu.record_beverage_sale(menu.add_beverage(tea, 2), 2.5f, true);
  // A new month moves each figure one place down, from kThisMenuMonth to the place before it, and
  // starts the current month at 0.
  food_menu_array.next_month();
  EXPECT_EQ(steak_dish.sold[kThisMenuMonth - 1], 3);
  EXPECT_EQ(steak_dish.sold[kThisMenuMonth], 0);
  EXPECT_EQ(menu.get_beverage(1)->sold[kThisMenuMonth - 1], 1);
  // After kMenuMonths more steps every figure recorded above has been pushed out of the table.
  for (i32 m = 0; m < kMenuMonths; ++m) food_menu_array.next_month();
  for (i32 m = 0; m < kMenuMonths; ++m) {
    EXPECT_EQ(steak_dish.sold[m], 0);
    EXPECT_EQ(steak_dish.rating[m], 0);
    EXPECT_EQ(menu.get_beverage(1)->average_price[m], 0);
  }
  EXPECT_EQ(steak_dish.sales, 3);  // totals stay
}

TEST_F(MenuTest, FoodMenuDishStockAndItsRelease) {
  FoodMenu& menu = menu_of(menu_firm(1));
  FoodMenuDish& dish = *menu.get_dish(menu.add_dish(recipe(steak), 10, 1, 0, 7));
  const i32 mine = inventory_array.add(1, 1, 1, 60, 1, 7);
  const i32 porter = inventory_array.add(1, 1, 1, 60, 1, 9);
  // One inventory record may be stocked many times over. The two loops ask for 120 portions, and
  // add_stock stops at the maximum without an error.
  for (i32 i = 0; i < 60; ++i) dish.add_stock(mine);
  for (i32 i = 0; i < 60; ++i) dish.add_stock(porter);
  EXPECT_EQ(dish.stock_count(), FoodMenuDish::kMaxStock);

  // The 60 portions held by unit 7 were added first and all fit, so exactly these remain.
  dish.release_unit(9);  // not the assigned chef: its stock goes
  EXPECT_EQ(dish.stock_count(), 60);
  EXPECT_EQ(dish.get_stock(1)->holder, 7);
  EXPECT_EQ(dish.unit, 7);
  // Unit 0 means whoever is assigned: the dish loses its chef and all its stock.
  dish.release_unit(0);
  EXPECT_EQ(dish.unit, 0);
  EXPECT_EQ(dish.stock_count(), 0);
  // Taking the dish again gives new figures and empties the stock.
  dish.add_stock(mine);
  // The recipe is already on the menu, so add_dish answers its old place, 1, and makes no second
  // dish.
  EXPECT_EQ(menu.add_dish(dish.recipe, 12, 2, 0, 8), 1);
  EXPECT_EQ(dish.stock_count(), 0);
  EXPECT_EQ(dish.unit, 8);
}

// Three restaurants with a menu each, joined in one franchise. The franchise is founded on the
// first one's record, so only the other two have to join by set_franchise.
class MenuFranchiseTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    u16 a = 0;
    firms[0] = &menu_firm(1, &a);
    firms[1] = &menu_firm(4);
    firms[2] = &menu_firm(7);
    const i32 chain = franchise_array.add(a, 1);
    firms[1]->set_franchise(u16(chain));
    firms[2]->set_franchise(u16(chain));
    ASSERT_EQ(franchise_array[chain]->firm_count(), 3);
  }
  FoodMenu& menu(i32 i) { return menu_of(*firms[i]); }
  Firm* firms[3] = {};
};

TEST_F(MenuFranchiseTest, FoodMenuSpreadsAndRemovesAcrossTheFranchise) {
  const u16 r = recipe(steak), s = recipe(soup);
  FoodMenu& first = menu(0);
  first.discount = 10;
  first.background = 2;
  first.add_dish(r, 15, 1, 0, 0);
  first.add_to_section(FoodMenu::kLunch, s, true);
  first.add_to_section(FoodMenu::kDinner, tea, false);
  // This member already sells the steak at 99. The spread must overwrite that price with 15 and
  // not add a second steak, so the dish count stays at 2.
  menu(2).add_dish(r, 99, 1, 0, 0);
  first.spread_to_franchise();
  for (i32 i : {1, 2}) {
    FoodMenu& m = menu(i);
    EXPECT_EQ(m.discount, 10);
    EXPECT_EQ(m.background, 2);
    ASSERT_EQ(m.dish_count(), 2) << i;
    EXPECT_FLOAT_EQ(m.get_dish(m.find_dish(r))->base_price, 15);
    EXPECT_EQ(m.section(FoodMenu::kLunch)->find(s, 3), 1);
    EXPECT_EQ(m.find_beverage(tea), 1);
    EXPECT_FLOAT_EQ(m.section(FoodMenu::kDinner)->total, first.section(FoodMenu::kDinner)->total);
  }

  // Unlike the additions above, a removal reaches the other members at once, without a call to
  // spread_to_franchise.
  first.remove_dish(first.find_dish(s), false);
  first.remove_beverage(1, false);
  for (i32 i : {0, 1, 2}) {
    EXPECT_EQ(menu(i).find_dish(s), 0) << i;
    EXPECT_EQ(menu(i).section(FoodMenu::kLunch)->entry_count(), 0) << i;
    EXPECT_EQ(menu(i).beverage_count(), 0) << i;
    EXPECT_EQ(menu(i).dish_count(), 1) << i;
  }
  // Both members get the entry by hand, so that the removal from menu(1) has something to take out
  // of menu(2).
  menu(1).add_to_section(FoodMenu::kDinner, r, true);
  menu(2).add_to_section(FoodMenu::kDinner, r, true);
  menu(1).remove_from_section(FoodMenu::kDinner, r, 4, false);
  EXPECT_EQ(menu(2).section(FoodMenu::kDinner)->entry_count(), 0);
  EXPECT_EQ(menu(2).dish_count(), 1);  // the dish stays on the menu
}

TEST_F(MenuFranchiseTest, FoodMenuSpreadPricesTheMembersAgain) {
  // Only a price and the discount change: the member gets no new dish.
  const u16 r = recipe(steak);
  menu(0).add_dish(r, 15, 1, 0, 0);
  menu(1).add_dish(r, 60, 1, 0, 0);
  menu(0).discount = 50;
  // Read before the spread, while the member sells the steak at 60 without discount. Afterwards it
  // sells at 15 less 50 percent, 7.50.
  const i16 before = firms[1]->price_level;
  menu(0).spread_to_franchise();
  const i16 spread = firms[1]->price_level;
  EXPECT_LT(spread, before);
  // Calculating the level afresh gives the stored value, so the spread left it up to date.
  EXPECT_EQ(firms[1]->calc_price_level(), spread);
}

TEST_F(MenuFranchiseTest, FoodMenuCopyFromAMemberKeepsTheSource) {
  const u16 r = recipe(steak), s = recipe(soup), gone = recipe(steak);
  FoodMenu& source = menu(1);
  source.background = 3;
  source.add_dish(r, 16, 1, 0, 0);
  source.add_dish(gone, 5, 1, 0, 0);
  source.add_to_section(FoodMenu::kLunch, s, true);
  source.add_to_section(FoodMenu::kDinner, beer, false);
  source.section(FoodMenu::kLunch)->total = 11;  // the copy keeps totals as they are
  FoodMenu& target = menu(0);
  target.add_dish(r, 1, 1, 0, 0);  // removing it spreads to the source
  // The source still lists this recipe when its record goes, which gives the copy a dish it has to
  // skip.
  recipe_array.del(gone);

  // The source has to be read before the target's old dishes are removed: that removal takes the
  // steak from the source too, yet the target must end up with it at 16.
  target.copy_from(source.record);
  EXPECT_EQ(target.background, 3);
  ASSERT_EQ(target.dish_count(), 2);  // the deleted recipe is left out
  EXPECT_FLOAT_EQ(target.get_dish(target.find_dish(r))->base_price, 16);
  EXPECT_NE(target.find_dish(s), 0);
  // The copied entry must point at the target's own dish, not at the source's.
  EXPECT_EQ(target.section(FoodMenu::kLunch)->get(1)->dish, target.get_dish(target.find_dish(s)));
  EXPECT_FLOAT_EQ(target.section(FoodMenu::kLunch)->total, 11);
  EXPECT_EQ(target.find_beverage(beer), 1);
  // The source lost what the removal spread to it, and nothing else.
  EXPECT_EQ(source.find_dish(r), 0);
  EXPECT_NE(source.find_dish(s), 0);
  EXPECT_EQ(source.find_beverage(beer), 1);
}

// A restaurant opened into a franchise starts with a copy of a member's
// menu, set menus included; its removal deletes its menu.
TEST_F(MenuFranchiseTest, FoodMenuOfANewMemberIsACopy) {
  const u16 r = recipe(steak);
  menu(2).add_to_section(FoodMenu::kLunch, r, true);
  const Vector3 pos{float(10 * kTileSize + 128), float(kTileSize + 128), 0};
  const i32 joined = occupier_array.add_firm(city, pos, 0, citytest::kSmallSteak, 2, 2, 1, 1, 0, 0, "Grill 4",
                                             firms[0]->get_franchise(), 0, 0);
  Firm& added = *occupier_array[joined]->as_firm();
  FoodMenu& copy = menu_of(added);
  EXPECT_EQ(copy.firm, joined);
  ASSERT_EQ(copy.dish_count(), 1);
  EXPECT_EQ(copy.section(FoodMenu::kLunch)->get(1)->dish, copy.get_dish(1));
  // The number is kept before the deletion, because the firm can't be read afterwards.
  const u16 record = added.food_menu_recno;
  occupier_array.del(u16(joined));
  EXPECT_TRUE(food_menu_array.is_deleted(record));
}

// ---- saved form ----

class MenuSavedTest : public MenuTest {
 protected:
  std::vector<u8> saved() {
    ByteWriter w;
    food_menu_array.write(w);
    return w.bytes();
  }
  bool load(const std::vector<u8>& bytes) {
    ByteReader r(bytes);
    // Bytes left over count as a failure too, so a reader that stops early is noticed.
    return food_menu_array.read(r) && r.remaining() == 0;
  }
};

TEST_F(MenuSavedTest, FoodMenuSavedFormRoundTrip) {
  Firm& firm = menu_firm(1);
  FoodMenu& menu = menu_of(firm);
  const u16 r = recipe(steak);
  food_menu_array.add(0, 0);
  food_menu_array.add(0, 0);
  // Deleting the middle one of three checks that the later menu keeps its number 3 after loading.
  food_menu_array.del(2);  // an empty slot between
  menu.discount = 25;
  menu.add_to_section(FoodMenu::kLunch, r, true);
  menu.add_to_section(FoodMenu::kDinner, tea, false);
  menu.get_dish(1)->add_stock(inventory_array.add(1, 1, 1, 60, 1, 7));
  menu.record_dish_sale(1, 70, 12, true, true);
  // A beverage entry resolves to the beverage even with a dish of the same number.
  while (recipe_array.size() < tea) recipe(soup);
  // This dish gets the same number as the tea, so an entry looked up by number alone would find
  // the dish.
  menu.add_dish(tea, 3, 1, 0, 0);
  const std::vector<u8> bytes = saved();

  food_menu_array.deinit();
  ASSERT_TRUE(load(bytes));
  // Writing the loaded menus again compares every saved byte, including fields not checked one by
  // one below.
  EXPECT_EQ(saved(), bytes);
  ASSERT_TRUE(food_menu_array.is_deleted(2));
  FoodMenu& back = *food_menu_array[1];
  EXPECT_EQ(back.discount, 25);
  ASSERT_EQ(back.dish_count(), 2);
  EXPECT_EQ(back.get_dish(1)->stock_count(), 1);
  EXPECT_EQ(back.get_dish(1)->rating[kThisMenuMonth], 70);
  EXPECT_EQ(back.section(FoodMenu::kLunch)->get(1)->dish, back.get_dish(1));
  const FoodMenuEntry& drink = *back.section(FoodMenu::kDinner)->get(1);
  EXPECT_EQ(drink.dish, nullptr);
  EXPECT_EQ(drink.beverage, back.get_beverage(1));
  EXPECT_NE(food_menu_array[3], nullptr);
}

TEST_F(MenuSavedTest, FoodMenuSavedFormRefusesDamage) {
  FoodMenu& menu = menu_of(menu_firm(1));
  // An empty menu: header, two counts, two set menus with no entries.
  ByteWriter one;
  menu.write(one);
  EXPECT_EQ(one.bytes().size(), 12u + 2 + 2 + 2 * (844 + 2));

  const u16 r = recipe(steak);
  menu.add_to_section(FoodMenu::kLunch, r, true);
  menu.add_to_section(FoodMenu::kDinner, tea, false);
  const std::vector<u8> good = saved();
  // Slot count 2, deleted flag 1, header 12, counts 4: the dish at 7.
  const size_t dish_at = 2 + 1 + 12 + 4;
  // dish_at is 2 + 1 + 12 + 4 = 19, so this comes to 19 + 858 + 32 + 2 = 911. It holds only with
  // exactly one stock record, which is why the cases patch with_stock and not good.
  const size_t beverage_at = dish_at + 858 + 32 + 2;  // the stock list holds its image and one record
  // 911 + 728 = 1639. The entry type patched below lies behind the set menu's 844 bytes, its entry
  // count of 2 and the first 2 bytes of the entry.
  const size_t lunch_at = beverage_at + 728;

  struct Case {
    const char* what;
    size_t at;
    u16 value;
  } cases[] = {
      {"a dish of a deleted recipe", dish_at + 1, u16(r + 5)},
      {"a beverage outside the table", beverage_at, 999},
      {"an entry type beyond 17", lunch_at + 844 + 2 + 2, 18},
  };
  menu.get_dish(1)->add_stock(1);
  const std::vector<u8> with_stock = saved();
  for (const Case& c : cases) {
    std::vector<u8> bad = with_stock;
    // Each case changes one value in a fresh copy, so nothing else can be the reason for the
    // refusal.
    le::put(bad.data() + c.at, c.value);
    EXPECT_FALSE(load(bad)) << c.what;
    // A refused load must leave no half-read menus behind.
    EXPECT_EQ(food_menu_array.size(), 0) << c.what;
  }
  std::vector<u8> cut = good;
  cut.resize(cut.size() - 3);
  EXPECT_FALSE(load(cut));

  // More than 100 stock records.
  ASSERT_TRUE(load(good));
  // The failed loads emptied the array, hence the good load first. The list is filled directly
  // because add_stock would stop at its maximum.
  food_menu_array[1]->get_dish(1)->stock.assign(101, 1);
  EXPECT_FALSE(load(saved()));
}

}  // namespace
