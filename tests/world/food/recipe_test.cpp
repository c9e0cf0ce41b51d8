// The company's recipes: versions and names, prices, ratings and history,
// the ingredient list, and the game object's entries.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/interface_texts.h"
#include "core/txt_res.h"
#include "game/table_fixture.h"
#include "lib/txr_writer.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "food_tables_fixture.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/group.h"
#include "world/food/game_food_link.h"
#include "world/food/ingredient_array.h"
#include "world/food/recipe_array.h"

namespace {

class RecipeTest : public foodtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    steak = u16(recipe_res.search("STEAK1"));
    beef = u16(ingred_res.search("BEEF"));
    tomato = u16(ingred_res.search("TOMATO"));
    ASSERT_TRUE(steak && beef && tomato);
  }
  void TearDown() override {
    group_array.deinit();
    game_play_res.release();
    CatalogueTest::TearDown();
  }
  Recipe& add(bool with_ingredients = true) { return *recipe_array[recipe_array.add(steak, with_ingredients, 0)]; }

  u16 steak = 0, beef = 0, tomato = 0;
};

TEST_F(RecipeTest, RecipeVersionsCountFromTheLastLiveOne) {
  const std::string base = recipe_res[steak].display_name;
  Recipe& first = add();
  Recipe& second = add();
  EXPECT_EQ(first.version, 1);
  EXPECT_EQ(std::string(first.name), base);
  EXPECT_EQ(second.version, 2);
  EXPECT_EQ(std::string(second.name), base + " 2");
  recipe_array.del(first.record);
  EXPECT_TRUE(recipe_array.is_deleted(1));
  EXPECT_EQ(recipe_array.find_by_res_id(steak), 2);
  // The freed slot is taken again, and the last live recipe gives 2 + 1.
  Recipe& third = add();
  EXPECT_EQ(third.record, 1);
  EXPECT_EQ(third.version, 3);
  EXPECT_EQ(recipe_array.find_by_res_id(steak), 2);  // searched from the last slot down
  EXPECT_EQ(recipe_array.find_by_res_id(u16(recipe_res.search("OMELET1"))), 0);

  // A name beyond 60 characters is cut.
  std::snprintf(recipe_res[steak].display_name, sizeof recipe_res[steak].display_name, "%s",
                std::string(60, 'x').c_str());
  EXPECT_EQ(std::string(add().name), std::string(60, 'x'));
}

// The counts of version-1 recipes by main class and default type: within a
// counting scope the same as the plain walk over the array, for every kind
// the catalogue has and one it has not; a recipe deleted or added counts,
// inside a scope (the whole day's closing is one) and after it.
TEST_F(RecipeTest, KindCountsInAScopeMatchThePlainWalk) {
  for (i32 id = 1; id <= recipe_res.count(); ++id) recipe_array.add(u16(id), false, 0);
  add();  // a second version, not counted
  std::vector<std::pair<i32, i32>> kinds{{99, 1}};
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    kinds.emplace_back(recipe_res[id].main_class(), recipe_res[id].default_type());
  std::vector<i32> plain, scoped;
  for (const auto& [cls, type] : kinds) plain.push_back(recipe_array.count_of_kind(cls, type));
  {
    const RecipeArray::KindCountScope outer, inner;
    for (const auto& [cls, type] : kinds) scoped.push_back(recipe_array.count_of_kind(cls, type));
  }
  EXPECT_EQ(scoped, plain);
  EXPECT_GE(plain[1], 1);
  EXPECT_EQ(plain[0], 0);
  recipe_array.del(1);  // the first catalogue recipe's only version
  EXPECT_EQ(recipe_array.count_of_kind(kinds[1].first, kinds[1].second), plain[1] - 1);
  const RecipeArray::KindCountScope closing;
  EXPECT_EQ(recipe_array.count_of_kind(kinds[1].first, kinds[1].second), plain[1] - 1);
  recipe_array.del(2);
  EXPECT_EQ(recipe_array.count_of_kind(kinds[2].first, kinds[2].second), plain[2] - 1 - (kinds[2] == kinds[1] ? 1 : 0));
  recipe_array.add(1, false, 0);
  EXPECT_EQ(recipe_array.count_of_kind(kinds[1].first, kinds[1].second), plain[1]);
}

TEST_F(RecipeTest, RecipePriceRoundsDownToTwentyCents) {
  struct Case {
    float catalogue;
    float expected;
  } cases[] = {{5.33f, 5.2f}, {5.40f, 5.4f}, {18.50f, 18.4f}, {0.19f, 0.0f}};
  for (const Case& c : cases) {
    recipe_res[steak].price = c.catalogue;
    EXPECT_FLOAT_EQ(add().price, c.expected) << c.catalogue;
  }
  // No catalogue price: 1.4 times the ingredient cost, rounded down likewise.
  recipe_res[steak].price = 0;
  Recipe& r = add();
  const float cost = r.ingredient_cost();
  ASSERT_GT(cost, 0.0f);
  const long long cents = std::llround(double(cost * 1.4f) * 100);
  EXPECT_FLOAT_EQ(r.price, float(double(cents / 20 * 20) / 100));
  // Without ingredients there is no cost and no price.
  EXPECT_FLOAT_EQ(add(false).price, 0.0f);
}

TEST_F(RecipeTest, RecipeRatingAndHistoryStayInBounds) {
  Recipe& r = add();
  r.add_rating(60);
  r.add_rating(60);
  EXPECT_FLOAT_EQ(r.rating, 100.0f);
  r.add_rating(-30);
  EXPECT_FLOAT_EQ(r.rating, 70.0f);
  r.add_rating(-200);
  EXPECT_FLOAT_EQ(r.rating, 0.0f);

  for (int i = 1; i <= 11; ++i) r.add_history(("text " + std::to_string(i)).c_str());
  EXPECT_EQ(r.history_count(), 10);
  EXPECT_STREQ(r.get_history(1), "text 11");  // newest first
  EXPECT_STREQ(r.get_history(10), "text 2");  // the first was dropped
  EXPECT_EQ(r.get_history(0), nullptr);
  EXPECT_EQ(r.get_history(11), nullptr);
}

TEST_F(RecipeTest, RecipeIngredientsAreOwnedSortedAndReplaced) {
  Recipe& r = add();
  // Added from the catalogue's last entry down, kept in name order.
  ASSERT_EQ(r.ingredient_count(), 2);
  EXPECT_EQ(r.get_ingredient(1)->ingredient, beef);
  EXPECT_EQ(r.get_ingredient(2)->ingredient, tomato);
  EXPECT_EQ(r.get_ingredient(1)->quality, 60);
  EXPECT_FLOAT_EQ(r.ingredient_amount_total(), 2.5f);

  // Holding it already: the figures change, no new instance.
  const u32 beef_record = r.ingredient_record(1);
  EXPECT_FALSE(r.add_ingredient(beef, 90, 3.0f, 0, 0));
  EXPECT_EQ(r.ingredient_record(1), beef_record);
  EXPECT_EQ(r.get_ingredient(1)->quality, 90);
  EXPECT_FLOAT_EQ(r.ingredient_amount_total(), 0.5f);  // beef no longer in use

  const u16 egg = u16(ingred_res.search("EGG"));
  EXPECT_TRUE(r.add_ingredient(egg, 60, 1.0f, 1, 0));
  ASSERT_EQ(r.ingredient_count(), 3);
  EXPECT_EQ(r.find_ingredient(egg), 2);  // Beef, Egg, Tomato
  EXPECT_EQ(r.find_ingredient(u16(ingred_res.search("CHEESE"))), 0);

  // Removing an entry and deleting the recipe free their instances.
  const i32 egg_record = i32(r.ingredient_record(2));
  r.remove_ingredient(2);
  EXPECT_TRUE(ingredient_array.is_deleted(egg_record));
  EXPECT_EQ(r.find_ingredient(tomato), 2);
  const i32 tomato_record = i32(r.ingredient_record(2));
  recipe_array.del(r.record);
  EXPECT_TRUE(ingredient_array.is_deleted(i32(beef_record)));
  EXPECT_TRUE(ingredient_array.is_deleted(tomato_record));
}

TEST_F(RecipeTest, RecipeLeavesOutIngredientsThePlayerDoesNotKnow) {
  citytest::set_constants("{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n" + firmtest::firm_constants());
  ASSERT_EQ(group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255)), 1);
  PlayerGroup& player = *group_array[1]->as_player_group();
  // The demo tables know both from the start: the player forgets one.
  const u16 unknown = tomato;
  player.ingredient_flags[size_t(unknown)] = 0;
  Recipe& r = add();
  EXPECT_EQ(r.find_ingredient(unknown), 0);
  EXPECT_EQ(r.ingredient_count(), player.is_ingredient_known(beef) + player.is_ingredient_known(tomato));

  // Learning it fills the gap of the recipes already known, once.
  player.learn_ingredient(unknown);
  player.learn_ingredient(unknown);
  const i32 at = r.find_ingredient(unknown);
  ASSERT_NE(at, 0);
  EXPECT_EQ(r.get_ingredient(at)->quality, 60);
  EXPECT_FLOAT_EQ(r.get_ingredient(at)->price_factor, 0.5f);
  EXPECT_EQ(r.get_ingredient(at)->costed, 1);
  EXPECT_EQ(recipe_array[add().record]->find_ingredient(unknown) != 0, true);
}

// A new company cooks its start recipes with every catalogue ingredient,
// so that a dish served costs something, and less than its price.
TEST_F(RecipeTest, StartRecipesKeepTheirIngredientsAndCostBelowTheirPrice) {
  citytest::set_constants("{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n" + firmtest::firm_constants());
  ASSERT_EQ(group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255)), 1);
  i32 start = 0;
  for (i32 id = 1; id <= recipe_res.count(); ++id) {
    const RecipeInfo& info = recipe_res[id];
    if (!info.known_at_start) continue;
    ++start;
    const Recipe& r = *recipe_array[recipe_array.add(u16(id), true, 0)];
    EXPECT_EQ(r.ingredient_count(), i32(info.ingredients.size())) << info.code;
    EXPECT_GT(r.ingredient_cost(), 0) << info.code;
    EXPECT_LT(r.ingredient_cost(), r.price) << info.code;
  }
  EXPECT_GT(start, 0);
}

// Every demo dish and cocktail, cooked with all its catalogue ingredients,
// costs a plausible share of its price: a cocktail of a few cents or a
// juice dearer than its price makes every sales figure meaningless.
TEST_F(RecipeTest, EveryDemoRecipeCostsAPlausibleShareOfItsPrice) {
  citytest::set_constants("{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n" + firmtest::firm_constants());
  ASSERT_EQ(group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255)), 1);
  ASSERT_GT(recipe_res.count(), 20);
  // Each recipe as the company cooks it once it knows every ingredient.
  PlayerGroup& player = *group_array[1]->as_player_group();
  for (i32 i = 1; i <= ingred_res.count(); ++i) player.learn_ingredient(u16(i));
  for (i32 id = 1; id <= recipe_res.count(); ++id) {
    const RecipeInfo& info = recipe_res[id];
    if (info.price <= 0) continue;
    const Recipe& r = *recipe_array[recipe_array.add(u16(id), true, 0)];
    const float share = r.ingredient_cost() / r.price;
    EXPECT_GE(share, 0.05f) << info.code << " costs " << r.ingredient_cost() << " of " << r.price;
    EXPECT_LE(share, 0.6f) << info.code << " costs " << r.ingredient_cost() << " of " << r.price;
  }
}

TEST_F(RecipeTest, RecipeMatchesCatalogueAndFindsMissingOptionals) {
  Recipe& r = add(false);
  EXPECT_EQ(r.missing_optional_ingredient(), tomato);
  std::vector<i32> diff;
  EXPECT_EQ(r.match_catalogue(steak, diff), 1);  // beef is essential
  EXPECT_EQ(diff, std::vector<i32>{beef});

  const u16 omelet = u16(recipe_res.search("OMELET1")), egg = u16(ingred_res.search("EGG"));
  r.add_ingredient(beef, 60, 2.0f, 1, 0);
  r.add_ingredient(tomato, 60, 0.5f, 1, 0);
  EXPECT_EQ(r.missing_optional_ingredient(), 0);
  diff.clear();
  EXPECT_EQ(r.match_catalogue(omelet, diff), 3);
  EXPECT_EQ(diff, (std::vector<i32>{-beef, -tomato, egg}));
  EXPECT_EQ(r.catalogue_id, steak);

  // The omelette's own ingredients, its optional cheese left out: a match.
  Recipe& o = *recipe_array[recipe_array.add(omelet, false, 0)];
  o.add_ingredient(egg, 60, 2.0f, 1, 0);
  diff.clear();
  EXPECT_EQ(o.match_catalogue(omelet, diff), 0);
  EXPECT_TRUE(diff.empty());

  EXPECT_FALSE(r.has_flagged_ingredient());
  ingred_res[tomato].t_flag = 1;
  EXPECT_TRUE(r.has_flagged_ingredient());
}

TEST_F(RecipeTest, RecipeListsMissingOptionalsJoinedWithTheMiscWord) {
  // A second optional ingredient, after tomato in the list.
  csv["INGRECIP"] += "STEAK1,CHEESE,0.05,30,1\n";
  write_set();
  recipe_res.deinit();
  recipe_res.init();
  kvtest::write_file("RESOURCE/T_BASIC.TXR", kvtools::write_txr("BASIC", {{1, "MISC", 1, "and"}}));
  txt_basic.init("RESOURCE\\T_BASIC.TXR");
  const std::string cheese = ingred_res[ingred_res.search("CHEESE")].name, tom = ingred_res[tomato].name;

  Recipe& r = add(false);
  struct Case {
    i32 limit;
    i32 names;
    std::string text;
  } cases[] = {{5, 2, "Lacks _" + cheese + "_ and _" + tom + "_"}, {1, 1, "Lacks _" + cheese + "_"}, {0, 0, "Lacks "}};
  for (const Case& c : cases) {
    std::string text = "Lacks ";
    EXPECT_EQ(r.list_missing_optional_ingredients(text, c.limit), c.names);
    EXPECT_EQ(text, c.text);
  }
  r.add_ingredient(tomato, 60, 0.5f, 1, 0);
  std::string text;
  EXPECT_EQ(r.list_missing_optional_ingredients(text, 5), 1);
  EXPECT_EQ(text, "_" + cheese + "_");
  txt_basic.deinit();
}

TEST_F(RecipeTest, GameFoodLinkMakesScenarioRecipes) {
  EXPECT_EQ(game_food_link.add_recipe(0, 1, 0), 0);
  EXPECT_EQ(game_food_link.add_recipe(recipe_res.count() + 1, 1, 0), 0);
  const i32 record = game_food_link.add_recipe(steak, 0, 0);
  ASSERT_EQ(record, 1);
  EXPECT_EQ(recipe_array[record]->ingredient_count(), 0);

  // A portion below 1 keeps its fraction.
  game_food_link.add_recipe_ingredient(record, tomato, 40, 0.5f, 1, 0);
  game_food_link.add_recipe_ingredient(record, ingred_res.count() + 1, 40, 1.0f, 1, 0);
  game_food_link.add_recipe_ingredient(record + 1, beef, 40, 1.0f, 1, 0);
  const Recipe& r = *recipe_array[record];
  ASSERT_EQ(r.ingredient_count(), 1);
  EXPECT_EQ(r.get_ingredient(1)->quality, 40);
  EXPECT_FLOAT_EQ(r.get_ingredient(1)->price_factor, 0.5f);
  EXPECT_EQ(r.get_ingredient(1)->costed, 1);

  game_food_link.deinit_ingame(IngameStep::recipe_array);
  EXPECT_EQ(recipe_array.size(), 0);
  EXPECT_EQ(ingredient_array.size() == 0 || ingredient_array.is_deleted(1), true);
}

}  // namespace
