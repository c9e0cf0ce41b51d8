// A recipe's ingredient quality, stars and food rating with and without a
// chef, and the saved forms of recipes and research.
#include <cmath>
#include <string>
#include <vector>

#include "food_menu_fixture.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/food/recipe_research.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

// The table's own importance (no IMPORTAN constants): beef 60, tomato 20.
class RecipeQualityTest : public foodtest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    beef = u16(ingred_res.search("BEEF"));
    firm = &menu_firm(1, &firm_record);
    record = recipe(steak);
    base = float(recipe_res[steak].base_value);
    // Units 1..9 on the restaurant's storey: 7 and 8 chefs, the others
    // plain units (9 holds stock).
    register_chef_class();
    register_unit_class(kUnitPorter, [] { return new Unit; });
    auto* storey = new Floor;
    storey->init_for_firm(firm_record, 1, nullptr, Floor::ImageKind::flc);
    floor_array.add(storey);
    for (i32 n = 1; n <= 9; ++n) {
      const i32 type = n == 7 || n == 8 ? kUnitChef : kUnitPorter;
      unit_array[unit_array.add(type)]->init(type, storey->floor_recno, n, 2, UnitLook{});
    }
  }
  void TearDown() override {
    unit_array.clear();
    register_unit_class(kUnitChef, nullptr);
    register_unit_class(kUnitPorter, nullptr);
    floor_array.deinit();
    for (size_t i = 0; i < saved_importance.size(); ++i)
      recipe_res[steak].ingredients[i].importance = saved_importance[i];
    MenuTest::TearDown();
  }
  std::string extra_constants() override {
    return MenuTest::extra_constants() + "{CHEFSKIL}\n[CATSFCC]0\n[CATSASC]1\n";
  }
  Recipe& r() { return *recipe_array[record]; }
  static UnitChef& chef(i32 unit) { return *unit_array[unit]->as_chef(); }
  // The dish of the recipe on the restaurant's menu, cooked by unit 7,
  // with beef of quality 90 set aside by unit 9.
  i32 set_aside_beef(float amount) {
    FoodMenu& menu = menu_of(*firm);
    FoodMenuDish& dish = *menu.get_dish(menu.add_dish(record, 18, 1, 0, 7));
    const i32 stock = inventory_array.add(inventory_kind::ingredient, beef, amount, 90, 1, 9);
    dish.add_stock(stock);
    return stock;
  }
  float needed_beef() const { return ingred_res[beef].portion_to_purchase(2.0f); }
  void zero_importance() {
    for (RecipeIngredEntry& e : recipe_res[steak].ingredients) {
      saved_importance.push_back(e.importance);
      e.importance = 0;
    }
  }

  Firm* firm = nullptr;
  u16 firm_record = 0, record = 0, beef = 0;
  float base = 0;
  std::vector<i32> saved_importance;
};

TEST_F(RecipeQualityTest, RecipeIngredientQualityUsesTheAssignedChefsStock) {
  const float plain = 60 * 60 + 20 * 60;
  EXPECT_FLOAT_EQ(r().ingredient_quality(0), plain);
  const i32 stock = set_aside_beef(needed_beef());

  struct Case {
    const char* what;
    u16 chef;
    std::vector<i32> held;
    float amount;
    float expected;
  } cases[] = {
      {"held with enough", 7, {stock}, needed_beef(), 60 * 90 + 20 * 60},
      {"held with too little", 7, {stock}, needed_beef() / 2, plain},
      {"no longer held", 7, {}, needed_beef(), plain},
      {"another chef", 8, {stock}, needed_beef(), plain},
  };
  for (const Case& c : cases) {
    unit_array[9]->inventory.assign(c.held.begin(), c.held.end());
    inventory_array[stock]->amount = c.amount;
    EXPECT_FLOAT_EQ(r().ingredient_quality(c.chef), c.expected) << c.what;
  }
  // A unit that is no chef uses no stock.
  unit_array[9]->inventory = {decltype(unit_array[9]->inventory)::value_type(stock)};
  EXPECT_FLOAT_EQ(r().ingredient_quality(9), plain);
}

TEST_F(RecipeQualityTest, RecipeFoodRatingWithAndWithoutAChef) {
  const float q = r().ingredient_quality(0);
  EXPECT_EQ(r().food_rating(0, 0, 1), i32((base + q + 40) / 3));  // NOSKILL
  EXPECT_EQ(r().food_rating(0, 2, 1), 0);
  // The chef's skill for the recipe, plain and (any non-zero mode) scaled
  // by its morale.
  chef(7).add_skill(steak, 70);
  EXPECT_EQ(r().food_rating(7, 0, 0), i32((base + q + 70) / 3));
  i32 scaled = 0;
  chef(7).get_recipe_skill(record, true, scaled);
  EXPECT_EQ(r().food_rating(7, 0, 3), i32((base + q + float(scaled)) / 3));
  // A chef without the recipe has skill 0; a unit that is no chef counts
  // as none, and so does a chef outside a restaurant.
  EXPECT_EQ(r().food_rating(8, 0, 0), i32((base + q) / 3));
  EXPECT_EQ(r().food_rating(9, 0, 1), i32((base + q + 40) / 3));
  unit_array[8]->f.floor = 0;
  EXPECT_EQ(r().food_rating(8, 0, 0), i32((base + q + 40) / 3));
}

TEST_F(RecipeQualityTest, RecipeZeroImportanceCountsNothingAndStarsFollow) {
  zero_importance();
  EXPECT_FLOAT_EQ(r().ingredient_quality(0), 0);
  EXPECT_FLOAT_EQ(r().quality_stars(0, false, false), Game::rating_to_stars(base / 2, nullptr));
  EXPECT_FLOAT_EQ(r().quality_stars(0, true, false), Game::rating_to_stars(float(i32((base + 40) / 3)), nullptr));
}

// The place view's stock counts regardless of menus.
TEST_F(RecipeQualityTest, RecipePlaceQualityUsesThePlaceStock) {
  struct PlaceViews : RecordingViewApi {
    std::vector<i32> place_inventory() override { return held; }
    std::vector<i32> held;
  } place;
  SeamSwap<ViewApi> swap{view_api, install_view_api, place};
  chef(7).add_skill(steak, 55);
  const i32 stock = inventory_array.add(inventory_kind::ingredient, beef, needed_beef(), 80, 1, 3);
  place.held = {stock};
  EXPECT_FLOAT_EQ(r().place_ingredient_quality(7), 60 * 80 + 20 * 60);
  EXPECT_FLOAT_EQ(r().place_ingredient_quality(0), 60 * 60 + 20 * 60);
  EXPECT_EQ(r().food_rating(7, 1, 0), i32((base + 60 * 80 + 20 * 60 + 55) / 3));
}

// A settlement keeps each recipe's own quality while its scope lives; the
// assigned chef's stock, which cooking uses up, is read every time, and a
// later scope sees what changed between.
TEST_F(RecipeQualityTest, RecipeQualityKeptInAScopeAnswersAsWorkedOutEachTime) {
  const float needed = needed_beef();
  const i32 stock = set_aside_beef(needed);
  unit_array[9]->inventory = {u16(stock)};
  Recipe& poorer = *recipe_array[recipe(steak)];  // the same dish, not on the menu, from poorer beef
  poorer.add_ingredient(beef, 30, 2.0f, 1, 0);
  const float own = 60 * 60 + 20 * 60, poor = 60 * 30 + 20 * 60, stocked = 60 * 90 + 20 * 60;
  struct Case {
    const char* what;
    const Recipe* recipe;
    u16 chef;
    float amount;
    float expected;
  } cases[] = {
      {"the assigned chef's stock", &r(), 7, needed, stocked},
      {"another chef", &r(), 8, needed, own},
      {"no chef", &r(), 0, needed, own},
      {"the other recipe of the dish", &poorer, 7, needed, poor},
      {"the stock used up", &r(), 7, needed / 2, own},
      {"the stock back", &r(), 7, needed, stocked},
      {"the other recipe again", &poorer, 0, needed, poor},
  };
  {
    const RecipeArray::OwnQualityScope kept;
    for (const Case& c : cases) {
      inventory_array[stock]->amount = c.amount;
      EXPECT_FLOAT_EQ(c.recipe->ingredient_quality(c.chef), c.expected) << c.what;
    }
  }
  poorer.add_ingredient(beef, 50, 2.0f, 1, 0);
  const RecipeArray::OwnQualityScope next;
  EXPECT_FLOAT_EQ(poorer.ingredient_quality(0), 60 * 50 + 20 * 60);
}

// ---- saved forms ----

class RecipeSavedTest : public RecipeQualityTest {
 protected:
  // Builds the instances again under the same numbers, as the ingredient
  // section does before the recipes are read.
  // A hole of the array is an instance of ingredient 0, deleted again.
  static void reload_ingredients(const std::vector<Ingredient>& instances) {
    recipe_array.deinit();
    ingredient_array.deinit();
    for (const Ingredient& in : instances)
      ingredient_array.add(in.ingredient ? in.ingredient : u16(1), in.quality, in.price_factor, in.costed, in.supplier);
    for (size_t i = 0; i < instances.size(); ++i)
      if (!instances[i].ingredient) ingredient_array.del(i32(i + 1));
  }
  static std::vector<Ingredient> instances() {
    std::vector<Ingredient> out(size_t(ingredient_array.size()));
    for (i32 i = 1; i <= ingredient_array.size(); ++i)
      if (const Ingredient* in = ingredient_array[i]) out[size_t(i - 1)] = *in;
    return out;
  }
  static bool load(const std::vector<u8>& bytes) {
    ByteReader in(bytes);
    return recipe_array.read(in) && in.remaining() == 0;
  }
};

TEST_F(RecipeSavedTest, RecipeSavedFormRoundTrip) {
  recipe(soup);
  recipe_array.del(2);
  recipe(soup);  // takes slot 2 again
  recipe(steak);
  recipe_array.del(3);
  r().price = 21.4f;
  r().rating = 55;
  r().tag = 2;
  for (i32 i = 1; i <= 11; ++i) r().add_history(("win " + std::to_string(i)).c_str());
  ByteWriter w;
  recipe_array.write(w);
  const std::vector<Ingredient> held = instances();

  reload_ingredients(held);
  ASSERT_TRUE(load(w.bytes()));
  ASSERT_TRUE(recipe_array.is_deleted(3));
  EXPECT_EQ(r().history_count(), 10);
  EXPECT_STREQ(r().get_history(1), "win 11");
  EXPECT_FLOAT_EQ(r().rating, 55);
  EXPECT_EQ(r().ingredient_count(), 2);
  ByteWriter again;
  recipe_array.write(again);
  EXPECT_EQ(again.bytes(), w.bytes());

  // A recipe without texts is its image and its list alone.
  ByteWriter bare;
  recipe_array[2]->write(bare);
  EXPECT_EQ(bare.bytes().size(), 128u + 32 + 4 * size_t(recipe_array[2]->ingredient_count()));
}

TEST_F(RecipeSavedTest, RecipeSavedFormRefusesDamage) {
  r().add_history("first");
  recipe(soup);
  ByteWriter w;
  recipe_array.write(w);
  const std::vector<u8> good = w.bytes();
  const std::vector<Ingredient> held = instances();
  const size_t image = 2 + 1;  // slot count, deleted flag
  const size_t list_bytes = 4 * size_t(r().ingredient_count());
  struct Case {
    const char* what;
    size_t at;
    u16 value;
  } cases[] = {
      {"a catalogue id outside the table", image + 68, 999},
      {"eleven texts", image + 76, 11},
      {"a record number that is not its slot", image + 61, 2},
      {"an instance that is not live", image + 128 + 32, 99},
      {"an instance of another recipe", image + 128 + 32, u16(recipe_array[2]->ingredient_record(1))},
  };
  for (const Case& c : cases) {
    std::vector<u8> bad = good;
    le::put(bad.data() + c.at, c.value);
    reload_ingredients(held);
    EXPECT_FALSE(load(bad)) << c.what;
    EXPECT_EQ(recipe_array.size(), 0) << c.what;
    // The instances are left to the ingredient array.
    EXPECT_EQ(ingredient_array.size() - i32(held.size()), 0) << c.what;
    EXPECT_FALSE(ingredient_array.is_deleted(1)) << c.what;
  }
  // A text length of 0, and one beyond the data.
  const size_t text_at = image + 128 + 32 + list_bytes;
  for (u32 length : {0u, 4000u}) {
    std::vector<u8> bad(good.begin(), good.begin() + i32(text_at));
    ByteWriter tail;
    tail.put_u32(length);
    bad.insert(bad.end(), tail.bytes().begin(), tail.bytes().end());
    reload_ingredients(held);
    EXPECT_FALSE(load(bad)) << length;
  }
}

TEST_F(RecipeSavedTest, RecipeResearchSavedFormRoundTripAndRefusals) {
  citytest::set_constants("{RESEARCH}\n[PROGRES1]100\n[PROGRES2]200\n[PROGRES3]400\n[PROGRES4]700\n[PROGRES5]1000\n");
  recipe_research.init();
  recipe_research.get_project(2)->funding = 150;
  recipe_research.get_project(3)->grade = ResearchProject::kFinished;
  const u16 target = recipe_research.add_target(steak);
  recipe_research.get_target(target)->progress = 42;
  recipe_research.get_project(1)->target = target;
  ByteWriter w;
  recipe_research.write(w);

  recipe_research.deinit();
  ByteReader in(w.bytes());
  ASSERT_TRUE(recipe_research.read(in));
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_FLOAT_EQ(recipe_research.get_project(2)->funding, 150);
  EXPECT_TRUE(recipe_research.get_project(3)->finished());
  EXPECT_FLOAT_EQ(recipe_research.get_target(recipe_research.get_project(1)->target)->progress, 42);

  // Project 1's fields in the first list image; the target list after it.
  const size_t project = 32;
  const size_t target_list = 32 + 14 * size_t(recipe_research.project_count());
  struct Case {
    const char* what;
    size_t at;
    u16 value;
  } cases[] = {
      {"class 7", project + 4, 7},
      {"type 16", project + 6, 16},
      {"grade 6", project + 8, 6},
      {"a target that is not there", project + 2, 2},
      {"a target out of place", target_list + 32, 5},
      {"a recipe outside the table", target_list + 32 + 2, 999},
  };
  for (const Case& c : cases) {
    std::vector<u8> bad = w.bytes();
    le::put(bad.data() + c.at, c.value);
    ByteReader r(bad);
    EXPECT_FALSE(recipe_research.read(r)) << c.what;
    EXPECT_FLOAT_EQ(recipe_research.get_project(2)->funding, 150) << c.what;  // as it was
  }
  recipe_research.deinit();
}

}  // namespace
