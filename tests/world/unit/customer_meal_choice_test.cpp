// The meal choice of a customer in a Steakhouse: the types each meal
// period wants, the budget, quality and value limits, story characters,
// the set menus and the courses it adds.
#include <algorithm>
#include <set>

#include "game/tables/beverage_res.h"
#include "world/firm/pop_rank.h"
#include "world/unit/customer_fixture.h"

namespace customertest {
namespace {

// Every draw succeeds and the first candidate is always taken.
class CustomerMealChoiceTest : public CustomerTest {
 protected:
  // The text copies draws_ and set_chance_ at the moment it is built, so a derived fixture must
  // change those fields before it calls this version. The sixteen keys in the loop share draws_.
  std::string order_constants() override {
    std::string text = "{ORDER}\n";
    for (const char* key : {"BBREAK", "BHOT", "LSouNApp", "LAPP", "LMAIN", "LDESS", "LBEV", "AAPP", "ADESS", "AHOT",
                            "DAPP", "DSOUP", "DMAIN", "DDESS", "DBEV", "DHOT"})
      text += std::string("[") + key + "]" + std::to_string(draws_) + "\n";
    text += "[FOODRAND]1\n[SELSETP]" + std::to_string(set_chance_) +
            "\n[MINSETCR]0\n{FIRMRATI}\n[REEXCLUR]0.01\n[GREXCLUR]1\n";
    return text;
  }
  void SetUp() override {
    CustomerTest::SetUp();
    // One dish per type at price 10, its menu index stored under the type number: dish_of_type[4]
    // is the main dish and element 0 stays unused. The expected totals below rest on this price.
    for (i32 t = 1; t <= 5; ++t) dish_of_type[t] = add_dish_of_type(t, 10);
    menu_of(*firm).add_beverage(tea, beverage_res[tea].price);
    menu_of(*firm).add_beverage(beer, beverage_res[beer].price);
    visitor = &add_visitor(&visitor_no);
    // The favourite is the main dish.
    visitor->f.desired_recipe = steak;
  }
  // Each call makes a new unit for the same visitor, so limits set on the visitor between two
  // calls apply to the next customer, which starts without courses.
  UnitCustomer& customer() { return add_customer(visitor_no); }
  // A multiset ignores the order of the courses but still shows a type taken twice. Courses are
  // numbered from 1.
  static std::multiset<i32> types(const UnitCustomer& c) {
    std::multiset<i32> out;
    for (i32 i = 1; i <= c.course_count(); ++i) out.insert(c.course(i).type);
    return out;
  }

  i32 draws_ = 100;
  i32 set_chance_ = 0;
  i32 dish_of_type[6] = {};
  Visitor* visitor = nullptr;
  u32 visitor_no = 0;
};

TEST_F(CustomerMealChoiceTest, EachPeriodWantsItsTypes) {
  struct Case {
    float hour;
    std::multiset<i32> types;
  };
  // Lunch: the appetizer replaces the soup.
  const Case cases[] = {
      {8, {1, 17}},
      {12, {2, 4, 5, 16}},
      {15, {2, 5, 17}},
      {19, {2, 3, 4, 5, 16, 17}},
  };
  // A fresh customer for each hour keeps the courses of one period out of the next comparison.
  for (const Case& k : cases) {
    set_time(k.hour);
    UnitCustomer& c = customer();
    EXPECT_EQ(c.choose_meal(false), 0) << k.hour;
    EXPECT_EQ(types(c), k.types) << k.hour;
  }
}

TEST_F(CustomerMealChoiceTest, CountedCoursesBookTheOrders) {
  set_time(19);
  UnitCustomer& c = customer();
  // Read before the choice, since the checks are on the growth: dinner gives four dishes (types 2,
  // 3, 4, 5) and two drinks (16, 17), hence +4 and +2.
  const i16 dishes = firm->dish_history[kThisMonth], drinks = firm->drink_history[kThisMonth];
  ASSERT_EQ(c.choose_meal(true), 0);
  EXPECT_EQ(firm->dish_history[kThisMonth], dishes + 4);
  EXPECT_EQ(firm->drink_history[kThisMonth], drinks + 2);
  const FoodMenuDish& main = *menu_of(*firm).get_dish(dish_of_type[4]);
  // The search yields an offset from 0 while course() counts from 1, so a main dish at offset 2 is
  // course 3.
  const i32 at = std::find_if(c.courses, c.courses + c.course_count(), [](const Course& k) { return k.type == 4; }) -
                 c.courses + 1;
  EXPECT_EQ(c.course(at).item, main.recipe);
  EXPECT_EQ(c.course(at).price, main.price());
  EXPECT_EQ(c.course(at).state, Course::kToOrder);
  EXPECT_EQ(c.course(at).rating, -1);
}

TEST_F(CustomerMealChoiceTest, NothingWantedNothingToSpendOrAnEmptyMenu) {
  set_time(19);
  visitor->f.budget_level = 0;
  EXPECT_EQ(customer().choose_meal(false), 1);
  // With money available again, the result 3 below can come from the empty menu alone and not from
  // the budget, which gave 1.
  visitor->f.budget_level = 1000;
  // Counting down keeps the indices still to be visited valid while entries are removed.
  for (i32 i = menu_of(*firm).dish_count(); i >= 1; --i) menu_of(*firm).remove_dish(i, true);
  for (i32 i = menu_of(*firm).beverage_count(); i >= 1; --i) menu_of(*firm).remove_beverage(i, true);
  EXPECT_EQ(customer().choose_meal(false), 3);
}

TEST_F(CustomerMealChoiceTest, BudgetAndQualityLimitAllButStoryCharacters) {
  set_time(19);
  // Drinks know no quality limit: without them nothing is left.
  for (i32 i = menu_of(*firm).beverage_count(); i >= 1; --i) menu_of(*firm).remove_beverage(i, true);
  visitor->f.quality_expectation = 90;
  UnitCustomer& picky = customer();
  EXPECT_EQ(picky.choose_meal(false), 0);  // the demo dishes rate far above 100
  // Exclusive recipes weigh 1/100 here: every dish is too poor now.
  for (i32 i = 1; i <= menu_of(*firm).dish_count(); ++i) recipe_array[menu_of(*firm).get_dish(i)->recipe]->tag = 1;
  // The same customer chooses again with the limit still at 90. A result of 2 means that dishes
  // exist but none reaches the wanted quality, unlike 3 for an empty menu.
  EXPECT_EQ(picky.choose_meal(false), 2);
  visitor->f.quality_expectation = 0;
  // The quality limit is lifted first, so the price of 10 against a budget of 5 is what rules the
  // dishes out.
  visitor->f.budget_level = 5;  // below every dish price
  UnitCustomer& poor = customer();
  poor.choose_meal(false);
  EXPECT_EQ(
      std::count_if(poor.courses, poor.courses + poor.course_count(), [](const Course& k) { return k.is_active(); }),
      0);
  // Both limits now stand against every dish: the budget is still 5 and the recipes are still
  // tagged exclusive. An ordinary customer would get nothing.
  visitor->f.quality_expectation = 100;
  UnitCustomer& story = customer();
  story.f.story_character = 5;
  EXPECT_EQ(story.choose_meal(false), 0);
  // The first dish is taken over budget; the spent budget ends the choice.
  EXPECT_EQ(types(story), (std::multiset<i32>{2}));
}

class CustomerMealChoiceLunchTest : public CustomerMealChoiceTest {
 protected:
  std::string order_constants() override {
    // Must precede the base call, which writes the number into the text. At 0 the draws fail
    // instead of succeeding.
    draws_ = 0;
    return CustomerMealChoiceTest::order_constants();
  }
};

TEST_F(CustomerMealChoiceLunchTest, FailedStarterDrawWantsSoupAndMain) {
  set_time(12);
  for (i32 n = 0; n < 5; ++n) {
    UnitCustomer& c = customer();
    ASSERT_EQ(c.choose_meal(false), 0);
    // Compared with the lunch of {2, 4, 5, 16} when draws succeed, the appetizer, dessert and
    // drink drop out and the soup takes the starter's place.
    EXPECT_EQ(types(c), (std::multiset<i32>{3, 4}));
  }
}

class CustomerMealChoiceSetTest : public CustomerMealChoiceTest {
 protected:
  std::string order_constants() override {
    set_chance_ = 1;
    return CustomerMealChoiceTest::order_constants();
  }
  void SetUp() override {
    CustomerMealChoiceTest::SetUp();
    // The base set-up has to run first, as it fills dish_of_type. The lunch set then holds types 2
    // and 3, worth 10 + 10 = 20 when bought singly.
    FoodMenu& menu = menu_of(*firm);
    ASSERT_EQ(menu.add_to_section(FoodMenu::kLunch, menu.get_dish(dish_of_type[2])->recipe, true), 1);
    ASSERT_EQ(menu.add_to_section(FoodMenu::kLunch, menu.get_dish(dish_of_type[3])->recipe, true), 1);
  }
};

TEST_F(CustomerMealChoiceSetTest, SetMenuTakenOnlyBelowItsPartsPrice) {
  set_time(12);
  FoodMenuSection& lunch = *menu_of(*firm).section(FoodMenu::kLunch);
  lunch.total = 15;  // the parts cost 20
  UnitCustomer& c = customer();
  // A result of -1 reports that the set menu was taken; the bill is then its total of 15 rather
  // than the 20 of its parts.
  EXPECT_EQ(c.choose_meal(false), -1);
  EXPECT_EQ(c.set_menu_choice(), 1);
  EXPECT_EQ(c.tail.bill, 15);
  EXPECT_EQ(types(c), (std::multiset<i32>{2, 3}));

  lunch.total = 25;
  // At 25 the set costs more than its parts, so the customer falls back to choosing single courses
  // and the result is 0.
  UnitCustomer& dear = customer();
  EXPECT_EQ(dear.choose_meal(false), 0);
  EXPECT_EQ(dear.set_menu_choice(), 0);

  // The total is made attractive again so that the hour alone explains why no set is taken.
  lunch.total = 15;
  set_time(19);  // no dinner set
  EXPECT_EQ(customer().choose_meal(false), 0);
}

TEST_F(CustomerMealChoiceSetTest, PendingOfferSkipsTheSetMenu) {
  set_time(12);
  menu_of(*firm).section(FoodMenu::kLunch)->total = 15;
  UnitCustomer& c = customer();
  c.tail.offered_recipe = menu_of(*firm).get_dish(dish_of_type[4])->recipe;
  // The set at 15 would otherwise be taken, as in the test before. The pending offer leads to
  // single courses, and its price of 1 replaces the menu's 10.
  c.tail.offered_price = 1;
  EXPECT_EQ(c.choose_meal(false), 0);
  EXPECT_EQ(c.set_menu_choice(), 0);
  const i32 at = std::find_if(c.courses, c.courses + c.course_count(), [](const Course& k) { return k.type == 4; }) -
                 c.courses + 1;
  EXPECT_EQ(c.course(at).price, 1);  // the offered price
}

TEST_F(CustomerMealChoiceTest, RemovingCoursesKeepsTheOrder) {
  set_time(19);
  UnitCustomer& c = customer();
  ASSERT_EQ(c.choose_meal(false), 0);
  const i32 n = c.course_count();
  // Copied before the removal, because the later courses move down one place: the old course 3 is
  // then course 2.
  const u16 third = c.course(3).item;
  c.remove_course(2);
  EXPECT_EQ(c.course_count(), n - 1);
  EXPECT_EQ(c.course(2).item, third);
  // Number n is now the vacated slot behind the last course; it must be back at the unrated value
  // -1.
  EXPECT_EQ(c.course(n).rating, -1);
  c.clear_courses();
  EXPECT_EQ(c.course_count(), 0);
}

TEST_F(CustomerMealChoiceTest, FavouriteRecipeFitsTheMealPeriod) {
  visitor->f.desired_recipe = 0;
  set_time(8);
  EXPECT_EQ(customer().get_visitor_class(), i16(recipe_res.search("OMELET1")));
  set_time(15);
  for (i32 n = 0; n < 10; ++n) {
    // Zero means no favourite yet, which makes get_visitor_class() pick one for the hour.
    // Resetting it each round forces a new pick. The returned number is a catalogue id, and types
    // 2 and 5 are the dishes wanted at this hour.
    visitor->f.desired_recipe = 0;
    const i16 fav = customer().get_visitor_class();
    const i32 t = recipe_type_for_firm(recipe_res[fav], firm);
    EXPECT_TRUE(t == 2 || t == 5) << t;
  }
}

}  // namespace
}  // namespace customertest

namespace customertest {
namespace {

TEST_F(CustomerMealChoiceTest, DishAppealFactors) {
  UnitCustomer& c = customer();
  FoodMenuDish& main = *menu_of(*firm).get_dish(dish_of_type[4]);
  FoodMenuDish& soup = *menu_of(*firm).get_dish(dish_of_type[3]);
  const float base = float(recipe_array[soup.recipe]->food_rating(0, 0, 1));
  EXPECT_FLOAT_EQ(c.dish_appeal(soup, {}, true), base);
  // Last month's average rating counts when it is higher.
  soup.rating[kMenuMonths - 2] = 127;
  // The larger value is expected because the recipe's own rating may already exceed 127.
  EXPECT_FLOAT_EQ(c.dish_appeal(soup, {}, false), std::max(base, 127.0f));
  // Cleared again, or it could raise the soup's appeal in the last two checks.
  soup.rating[kMenuMonths - 2] = 0;
  struct Case {
    const char* what;
    void (*set)(Recipe&);
    float factor;
  };
  // REEXCLUR 0.01 and GREXCLUR 1 from the test's constants; the favourite
  // (the main dish) by FARECIQM, the first ranked recipe by 10 x 0.1 + 1.
  fareciqm = 3;
  popranco = 0.1f;
  c.set_favourite_recipe(i16(recipe_array[main.recipe]->catalogue_id));
  const float main_base = float(recipe_array[main.recipe]->food_rating(0, 0, 1));
  EXPECT_FLOAT_EQ(c.dish_appeal(main, {}, false), main_base * 3);
  pop_rank.add(main.recipe);
  // The factors multiply: 3 for the favourite and 10 x 0.1 + 1 = 2 for the first rank give 6, and
  // the exclusive tag then brings it to 0.06 of the base.
  EXPECT_FLOAT_EQ(c.dish_appeal(main, {}, false), main_base * 3 * 2);
  recipe_array[main.recipe]->tag = 1;
  EXPECT_FLOAT_EQ(c.dish_appeal(main, {}, false), main_base * 3 * 2 * 0.01f);
  // The ranking is shared beyond this test, so the entry must not stay behind.
  pop_rank.deinit();
  // Outside the preferred class, where the set menu applies it.
  dismfqmu = 0.5f;
  visitor->f.recipe_class_wish = 9;
  // The last argument decides whether the class wish counts: with true the soup's appeal is
  // halved, with false it stays at the base.
  EXPECT_FLOAT_EQ(c.dish_appeal(soup, {}, true), base * 0.5f);
  EXPECT_FLOAT_EQ(c.dish_appeal(soup, {}, false), base);
}

TEST_F(CustomerMealChoiceSetTest, SetMenuRefusedBelowTheWantedQuality) {
  set_time(12);
  menu_of(*firm).section(FoodMenu::kLunch)->total = 15;
  // Exclusive recipes weigh 1/100: the set's mean appeal falls below 90.
  for (i32 i = 1; i <= menu_of(*firm).dish_count(); ++i) recipe_array[menu_of(*firm).get_dish(i)->recipe]->tag = 1;
  visitor->f.quality_expectation = 90;
  UnitCustomer& c = customer();
  c.choose_meal(false);
  EXPECT_EQ(c.set_menu_choice(), 0);
  visitor->f.quality_expectation = 0;
  // The recipes are still tagged, so dropping the quality limit to 0 is what makes the same set
  // acceptable.
  EXPECT_EQ(customer().choose_meal(false), -1);
}

}  // namespace
}  // namespace customertest
