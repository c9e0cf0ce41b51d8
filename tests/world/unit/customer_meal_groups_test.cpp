// The meal choice of the dessert and drinks cuisines (class groups 2 and
// 3): the demo catalogue's recipes given those classes and types for the
// test, in a campaign that offers all fifteen types.
#include <algorithm>
#include <map>
#include <set>

#include "game/game.h"
#include "world/unit/customer_fixture.h"

namespace customertest {
namespace {

class CustomerMealChoiceGroupTest : public CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    saved_campaign_ = game.campaign;
    game.campaign = 2;
  }
  void TearDown() override {
    for (const auto& [id, sizes] : saved_sizes_) {
      recipe_res[id].classes.resize(sizes.first);
      recipe_res[id].types.resize(sizes.second);
    }
    game.campaign = saved_campaign_;
    CustomerTest::TearDown();
  }
  // The catalogue recipe `code` also of the class with the type, put on
  // the menu at 10; its menu index.
  i32 dish(const char* code, i16 recipe_class, i16 type) {
    const i16 id = recipe_res.search(code);
    RecipeInfo& info = recipe_res[id];
    saved_sizes_.emplace(id, std::make_pair(info.classes.size(), info.types.size()));
    info.classes.push_back(recipe_class);
    info.types.push_back(type);
    return menu_of(*firm).add_dish(recipe(u16(id)), 10, 1, 0, 0);
  }
  // A customer of a visitor whose favourite is `favourite`.
  UnitCustomer& customer(const char* favourite) {
    u32 v = 0;
    add_visitor(&v).f.desired_recipe = u16(recipe_res.search(favourite));
    return add_customer(v);
  }
  static std::multiset<i32> types(const UnitCustomer& c) {
    std::multiset<i32> out;
    for (i32 i = 1; i <= c.course_count(); ++i) out.insert(c.course(i).type);
    return out;
  }

 private:
  i32 saved_campaign_ = 0;
  std::map<i16, std::pair<i32, i32>> saved_sizes_;
};

TEST_F(CustomerMealChoiceGroupTest, GroupTwoRepeatsItsLastTypeWithoutTwins) {
  firm->cuisine_class = 5;
  dish("TART1", 5, 6), dish("TART2", 5, 7), dish("TART3", 5, 8), dish("TART4", 5, 9);
  dish("TART5", 5, 10), dish("MOUSSE1", 5, 10);
  struct Period {
    float hour;
    i32 most_repeats;
  };
  for (const Period& p : {Period{8, 1}, Period{12, 2}, Period{15, 1}, Period{19, 2}}) {
    set_time(p.hour);
    i32 twice = 0;
    for (i32 n = 0; n < 30; ++n) {
      UnitCustomer& c = customer("MOUSSE1");
      ASSERT_EQ(c.choose_meal(false), 0) << p.hour;
      const std::multiset<i32> t = types(c);
      const i32 repeats = i32(t.count(10));
      EXPECT_GE(repeats, 1);
      EXPECT_LE(repeats, p.most_repeats) << p.hour;
      twice += repeats == 2;
      // One of the four other types, drawn by the period's table.
      EXPECT_EQ(i32(t.size()) - repeats, 1) << p.hour;
      std::set<u16> items;
      for (i32 i = 1; i <= c.course_count(); ++i) EXPECT_TRUE(items.insert(c.course(i).item).second) << p.hour;
    }
    if (p.most_repeats == 2) {
      EXPECT_GT(twice, 0) << p.hour;
    }
  }
}

TEST_F(CustomerMealChoiceGroupTest, GroupThreeTakesItsPairsByPeriod) {
  firm->cuisine_class = 6;
  dish("TART1", 6, 11), dish("TART2", 6, 12), dish("TART3", 6, 13), dish("TART4", 6, 14), dish("TART5", 6, 15);
  for (float hour : {8.0f, 12.0f, 15.0f, 19.0f}) {
    set_time(hour);
    const bool pairs = hour == 12 || hour == 19;
    for (i32 n = 0; n < 30; ++n) {
      UnitCustomer& c = customer("TART5");  // the favourite's type 15 always
      ASSERT_EQ(c.choose_meal(false), 0) << hour;
      const std::multiset<i32> t = types(c);
      EXPECT_EQ(t.count(15), 1u);
      EXPECT_LE(t.count(11) + t.count(12), 1u) << hour;
      const size_t mains = t.count(13) + t.count(14);
      // At lunch and dinner one of the pair always, the other by a draw;
      // otherwise one or the other.
      if (pairs) {
        EXPECT_GE(mains, 1u) << hour;
      } else {
        EXPECT_EQ(mains, 1u) << hour;
      }
    }
  }
}

}  // namespace
}  // namespace customertest
