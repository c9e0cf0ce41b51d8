// The firm, supplier, beverage, tableware, uniform, food-menu, car,
// adventure, date and tips tables, and the ingredient values.
#include <cctype>
#include <cstring>
#include <string>

#include "game/game.h"
#include "game/ingredient.h"
#include "game/table_fixture.h"
#include "game/tables/beverage_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "platform/bytes.h"

namespace {

using tabletest::TablesTest;

// Loads the trade tables from small or demo packages and checks the values they derive: ids
// resolved from codes, sorted orders, grouped rows, prices and car weights. A table that resolves
// codes is initialised after the tables it looks them up in, so the order of the init calls in
// each test matters. The later tests use the loaded ingredients and suppliers to price an
// Ingredient, check its saved bytes, and compare the demo's cooking steps with its item catalogue.
// The header here serves the tests that write their own FIRM rows.
constexpr const char* kFirmHeader =
    "CODE:C:8,SKIP1:C:64,NAME:C:32,CLASS1:C:2,CLASS2:C:2,CLASS3:C:2,CLASS4:C:2,ITEM1:C:20,ITEM2:C:20,WALL1:C:32,"
    "FLOOR1:C:32,WALL2:C:32,FLOOR2:C:32,WALL3:C:32,FLOOR3:C:32,FLOOR4:C:32,COSTFACT:N:6:2,CITY:C:24\n";

TEST_F(TablesTest, FirmDetailsResolveClassesTexturesAndActivities) {
  write_set();
  put("FIRM", std::string(kFirmHeader) +
                  "STEAK,,Steak,ST,FR,,,door1,NOSUCH,BRICKWAL,OAKFLOOR,,TILEFLR,,,PARQUET,1.50,Millbrook\n"
                  "CAFE,,Cafe,DS,XX,,DR,,,,,,,,,,0.90,\n");
  put("FIRMUACT",
      "FIRM:C:8,A1:N:5,A2:N:5,A3:N:5,A4:N:5,A5:N:5,A6:N:2,A7:N:2,A8:N:5,A9:N:2,A10:N:2,A11:N:5,A12:N:2,A13:N:2,"
      "A14:N:5\nSTEAK,1,2,3,4,5,6,7,8,9,10,11,12,13,14\nNOSUCH,1\nsteak,9.9,2\n");
  tabletest::load_data_tables();
  // Firms are indexed from 0, unlike the tables whose ids start at 1.
  ASSERT_EQ(firm_res.count(), 2);
  const FirmInfo& steak = firm_res[0];
  EXPECT_EQ(steak.index, 0);
  EXPECT_EQ(steak.recipe_classes.size(), 2);
  // Positions in the class list count from 1: FR is the second class of the row and has class id
  // 2. Looking for class 3, which the firm lacks, answers 0.
  EXPECT_EQ(steak.get_recipe_class(2), 2);
  EXPECT_EQ(steak.find_value(2), 2);
  EXPECT_EQ(steak.find_value(3), 0);
  // The item door1 resolves to id 1, while the unknown NOSUCH is stored as 0 and does not stop the
  // load.
  EXPECT_EQ(steak.items[0], 1);
  EXPECT_EQ(steak.items[1], 0);
  // The seven textures follow the header's order, WALL1, FLOOR1, WALL2, FLOOR2, WALL3, FLOOR3 and
  // FLOOR4, so PARQUET lands at index 6. Each is looked up in the wall or floor table by its
  // column, and an empty column gives 0.
  EXPECT_EQ(steak.textures[0], wall_texture_res.search("BRICKWAL"));
  EXPECT_EQ(steak.textures[1], floor_texture_res.search("OAKFLOOR"));
  EXPECT_EQ(steak.textures[2], 0);
  EXPECT_EQ(steak.textures[3], floor_texture_res.search("TILEFLR"));
  EXPECT_EQ(steak.textures[6], floor_texture_res.search("PARQUET"));
  EXPECT_FLOAT_EQ(steak.cost_factor, 1.5f);
  EXPECT_EQ(steak.city_id, 2);
  // The later row for a firm replaces the earlier one; numbers are truncated.
  ASSERT_NE(steak.activity, nullptr);
  // The activities sit at 1 to 14 and index 0 stays 0. The third row matches STEAK in lower case
  // and replaces the first one whole: 9.9 becomes 9, and value 14 falls back to 0 instead of
  // keeping the earlier 14.
  EXPECT_EQ(steak.activity->values[0], 0);
  EXPECT_EQ(steak.activity->values[1], 9);
  EXPECT_EQ(steak.activity->values[2], 2);
  EXPECT_EQ(steak.activity->values[14], 0);
  const FirmInfo& cafe = firm_res[1];
  EXPECT_EQ(cafe.recipe_classes.size(), 2);  // XX adds nothing
  // Empty and unknown columns leave no gap in the list: DR stands in the fourth column but becomes
  // the second class, after DS.
  EXPECT_EQ(cafe.get_recipe_class(2), 6);
  EXPECT_EQ(cafe.city_id, 0);
  // No activity row names CAFE, so the pointer is null and must be tested before use.
  EXPECT_EQ(cafe.activity, nullptr);
  EXPECT_EQ(firm_res.search("cafe"), 1);
  // A miss answers -1 because 0 is the first firm.
  EXPECT_EQ(firm_res.search("NONE"), -1);
  // Classes the game does not offer (GR and SN come seventh and eighth) are left out.
  put("FIRM", std::string(kFirmHeader) + "STEAK,,Steak,GR,ST,SN,,,,,,,,,,,1.00,\n");
  // The codes come first and the details last: init_info resolves the class columns through
  // recipe_res, so that table has to be loaded before it.
  firm_res.init_code();
  recipe_res.init();
  firm_res.init_info();
  ASSERT_EQ(firm_res[0].recipe_classes.size(), 1);
  EXPECT_EQ(firm_res[0].get_recipe_class(1), recipe_res.search_class("ST"));
  // A class the recipe table lacks adds nothing.
  put("RECIPCLS", "CODE:C:2,SKIP1:C:40,NAME:C:20\nST,,Steakhouse\n");
  recipe_res.init();
  // Running init_info again rebuilds the class list; if it appended, ST would be in it twice.
  firm_res.init_info();
  EXPECT_EQ(firm_res[0].recipe_classes.size(), 1);
}

TEST(FirmResTest, LevelsAndPlayableTypes) {
  EXPECT_EQ(FirmRes::parse_level("high"), 0);
  EXPECT_EQ(FirmRes::parse_level("Medium"), 1);
  EXPECT_EQ(FirmRes::parse_level("LOW"), 2);
  // An unknown word counts as medium, and the known ones match in any case.
  EXPECT_EQ(FirmRes::parse_level("other"), 1);
  // The campaign is a field of the global game, so it is saved here and put back at the end for
  // the tests that follow.
  const i8 campaign = game.campaign;
  game.campaign = 1;
  // The highest playable type depends on the campaign: 4 in the first and 15 in the second.
  EXPECT_TRUE(firm_res.is_playable_type(4));
  EXPECT_FALSE(firm_res.is_playable_type(5));
  game.campaign = 2;
  EXPECT_TRUE(firm_res.is_playable_type(15));
  EXPECT_FALSE(firm_res.is_playable_type(16));
  game.campaign = campaign;
}

TEST_F(TablesTest, SuppliersAreSortedAndListTheirIngredients) {
  write_set();
  // Ingredients load first because each supplier row takes its ingredient id, its default name and
  // its base price from them.
  ingred_res.init();
  supplier_res.init();
  const i16 beef = ingred_res.search("BEEF"), flour_id = ingred_res.search("FLOUR");
  // Sorted by code: COASTFSH, MARKETHL, VALEFARM, ZZSUPER.
  EXPECT_EQ(supplier_res.search("COASTFSH"), 1);
  EXPECT_EQ(supplier_res.search("ZZSUPER"), 4);
  // Supplier codes compare by case, and a miss is -1.
  EXPECT_EQ(supplier_res.search("zzsuper"), -1);
  EXPECT_EQ(supplier_res.search("AAA"), -1);
  const SupplierInfo& vale = supplier_res[supplier_res.search("VALEFARM")];
  EXPECT_EQ(vale.t_flag, 1);
  ASSERT_EQ(vale.ingredients.size(), 4);
  // Read from the last row: the list is in reverse table order.
  const SupplierIngredient& flour = vale.get_ingredient(1);
  EXPECT_EQ(flour.ingredient, flour_id);
  EXPECT_EQ(flour.position, 1);
  EXPECT_STREQ(flour.name, "Flour");  // empty name: the ingredient's own
  // The row holds a factor, not a price: 0.8 times the ingredient's purchase price at the time of
  // loading.
  EXPECT_FLOAT_EQ(flour.price, 0.8f * ingred_res[flour_id].purchase_price);
  // The answer is a position counted from 1, ready for get_ingredient, and 0 when the supplier
  // does not sell the ingredient. Beef is fourth because its row comes first in the table.
  EXPECT_EQ(vale.find_ingredient(beef), 4);
  EXPECT_STREQ(vale.get_ingredient(4).name, "Vale beef");
  EXPECT_EQ(vale.get_ingredient(4).quality, 70);
  EXPECT_EQ(vale.find_ingredient(ingred_res.search("SALMON")), 0);

  // At 100 a name is found for beef and truffle, at 99 none is, and tomato has none even at 100. A
  // null answer is an ordinary result that callers have to expect.
  EXPECT_STREQ(supplier_res.find_super_ingredient(beef, 100.0f), "Prize beef");
  EXPECT_EQ(supplier_res.find_super_ingredient(beef, 99.0f), nullptr);
  EXPECT_STREQ(supplier_res.find_super_ingredient(ingred_res.search("TRUFFLE"), 100.0f), "Truffle");
  EXPECT_EQ(supplier_res.find_super_ingredient(ingred_res.search("TOMATO"), 100.0f), nullptr);
}

TEST_F(TablesTest, BeveragesAreSortedWithTheirStepsAndServings) {
  write_set();
  std::string bev = csv["BEVERAGE"];
  // One more drink whose cooking and eating words, stir and sip, are unknown to the loader.
  bev += "ALE,,Ale,DRINK,1.00,2.00,N,HOPS,,,GLASS,stir,2,sip,3\n";
  put("BEVERAGE", bev);
  // The drinks hold ids of ingredients, recipe types and items, so these three tables are loaded
  // first.
  ingred_res.init();
  recipe_res.init();
  item_res.init();
  kvtest::BoxRecorder boxes;
  beverage_res.init();
  ASSERT_EQ(beverage_res.count(), 7);
  // Strictly ascending codes, so no two drinks share one.
  for (i32 id = 2; id <= beverage_res.count(); ++id)
    EXPECT_LT(std::strcmp(beverage_res[id - 1].code, beverage_res[id].code), 0);
  EXPECT_EQ(beverage_res.search("ALE"), 1);
  EXPECT_EQ(beverage_res.search("WINE"), -1);
  const BeverageInfo& ale = beverage_res[1];
  EXPECT_EQ(ale.id, 1);
  EXPECT_EQ(ale.serving, 0);
  EXPECT_FLOAT_EQ(ale.price, 2.0f);
  // An unknown cooking word still leaves one step, with order 27, tool 20 and duration 5 in place
  // of the 2 written after stir. The unknown eating word likewise gives code 17 and amount 2, not
  // the row's 3.
  EXPECT_EQ(ale.steps.count, 1);
  EXPECT_EQ(ale.steps.steps[0].order, 27);
  EXPECT_EQ(ale.steps.steps[0].tool, 20);
  EXPECT_EQ(ale.steps.steps[0].duration, 5);
  EXPECT_EQ(ale.eating_method.code, 17);
  EXPECT_EQ(ale.eating_method.amount, 2);
  // One box for each unknown word, and none for the demo's own drinks.
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "Invalid Cooking Method: \"stir\"");
  EXPECT_EQ(boxes.calls[1].text, "Invalid Eating Method: \"sip\"");

  const BeverageInfo& coffee = beverage_res[beverage_res.search("COFFEE")];
  EXPECT_EQ(coffee.serving, BeverageInfo::kCup);
  EXPECT_EQ(coffee.recipe_type, recipe_res.search_type("HOTDRINK"));
  EXPECT_FLOAT_EQ(coffee.price, 1.5f);
  EXPECT_EQ(coffee.steps.steps[0].order, 34);  // heat
  EXPECT_EQ(coffee.steps.steps[0].tool, 17);
  EXPECT_EQ(coffee.steps.steps[0].duration, 3);
  EXPECT_EQ(coffee.eating_method.code, 115);
  EXPECT_EQ(coffee.eating_method.amount, 5);
  EXPECT_EQ(coffee.ingredients[0], ingred_res.search("COFFEEB"));
  EXPECT_EQ(coffee.flag, 0);
  EXPECT_EQ(beverage_res[beverage_res.search("BEER")].flag, 1);
  // The item is kept in the third slot, and a slot without an item answers 0.
  EXPECT_EQ(coffee.get_item(3), item_res.search_item("COFFEE_PL"));
  EXPECT_EQ(coffee.get_item(1), 0);
  // The serving words match in lower case too.
  EXPECT_EQ(BeverageRes::serving_of("bottle"), BeverageInfo::kBottle);
}

TEST_F(TablesTest, TablewareGroupsByRecipeClass) {
  write_set();
  // The third row gives the type PLATE but the item GLASS1, so class ST has two entries of the
  // type PLATE and none of the type GLASS.
  put("TABLWARE",
      "ITEMTYPE:C:32,ITEM:C:20,CLASS:C:2,X:N:2,Y:N:2,FACE:C:1,FLAG1:C:1,FLAG2:C:1,ITEMTYPE2:C:32,ITEM2:C:20\n"
      "PLATE,PLATE1,ST,1,2,E,Y,n,,\nFORK,FORK1,ST,0,1,W,N,y,KNIFE,KNIFE1\nPLATE,GLASS1,ST,0,0,N,,,,\n"
      "GLASS,GLASS1,SF,1,0,S,N,Y,,\n");
  recipe_res.init();
  item_res.init();
  tableware_res.init();
  EXPECT_EQ(tableware_res.group_count(), 2);
  EXPECT_EQ(tableware_res.entry_count(), 4);
  const TablewareGroup* st = tableware_res.find_entry(1);
  ASSERT_NE(st, nullptr);
  ASSERT_EQ(st->entries.size(), 3);
  // Rows read from the last: the first row is the group's last entry, and
  // of two entries of one item type the one met last in the group wins.
  const TablewareEntry& plate = tableware_res.get_entry(*st, 3);
  const i16 plate_type = item_res.search_item_type("PLATE"), glass_type = item_res.search_item_type("GLASS");
  EXPECT_EQ(plate.item, item_res.search_item("PLATE1"));
  EXPECT_EQ(plate.x, 1);
  EXPECT_EQ(plate.y, 2);
  EXPECT_EQ(plate.facing, 2);
  EXPECT_EQ(plate.flag1, 1);
  EXPECT_EQ(plate.flag2, 0);
  // The result is the very entry above and not the GLASS1 row, which is entry 1 of the group.
  EXPECT_EQ(tableware_res.find(plate_type, 1), &plate);
  const TablewareEntry* fork = tableware_res.find(item_res.search_item_type("FORK"), 1);
  ASSERT_NE(fork, nullptr);
  EXPECT_EQ(fork->item_type2, item_res.search_item_type("KNIFE"));
  EXPECT_EQ(fork->item2, item_res.search_item("KNIFE1"));
  EXPECT_EQ(fork->flag2, 1);
  // The search goes by the type column and not by the item's own type, so GLASS1 filed as a plate
  // does not answer for glasses.
  EXPECT_EQ(tableware_res.find(glass_type, 1), nullptr);
  EXPECT_EQ(tableware_res.find(glass_type, 3)->facing, 4);
  // A class without rows has no group, and the answer is null.
  EXPECT_EQ(tableware_res.find_entry(2), nullptr);
}

TEST_F(TablesTest, UniformsCollectByKindAndClassAndPickModelsByGender) {
  write_set();
  // Units, recipe classes and models load before the uniforms, which store ids of all three.
  unit_res.init();
  recipe_res.init();
  model_res.init();
  uniform_res.init();
  // Uniform names are found in any case.
  const i16 chef = uniform_res.search("chef whites");
  ASSERT_GT(chef, 0);
  const UniformInfo& u = uniform_res[chef];
  EXPECT_EQ(u.unit_kind, unit_res.search("UCHEF"));
  EXPECT_GT(u.has_class(recipe_res.search_class("ST")), 0);
  EXPECT_EQ(u.has_class(recipe_res.search_class("GR")), 0);
  EXPECT_EQ(u.find_model_for_gender(1), 1);
  EXPECT_EQ(u.find_model_for_gender(2), 2);
  // 0 means that the uniform has no model for that gender.
  EXPECT_EQ(uniform_res[uniform_res.search("Captain coat")].find_model_for_gender(2), 0);
  HeapArray<i16> list;
  // Class IT: the waiter's vest alone; FR: every uniform but the chef's
  // whites, which come last of the nine, from the last.
  uniform_res.collect(list, 0, recipe_res.search_class("IT"));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0], uniform_res.search("Waiter vest"));
  list.clear();
  uniform_res.collect(list, 0, recipe_res.search_class("FR"));
  ASSERT_EQ(list.size(), 9);
  EXPECT_EQ(list[0], uniform_res.search("Porter overall"));
  EXPECT_EQ(list[8], chef);
  list.clear();
  // A kind or class of 0 sets no limit, so all nine uniforms are collected.
  uniform_res.collect(list, 0, 0);
  EXPECT_EQ(list.size(), 9);
  list.clear();
  uniform_res.collect(list, unit_res.search("UPORTER"), 0);
  EXPECT_EQ(list.size(), 2);
}

TEST_F(TablesTest, FoodMenuBackgroundsAndTheirFirmTypes) {
  write_set();
  // The backgrounds refer to firms by code, so the first stage of the firm table is enough here.
  firm_res.init_code();
  food_menu_bg_res.init();
  const i16 paper = food_menu_bg_res.search("menupapr");
  ASSERT_GT(paper, 0);
  const FoodMenuBg& r = food_menu_bg_res[paper];
  EXPECT_EQ(r.colour, ColorRGBA(70, 40, 20, 255));  // the ink printed on the paper
  EXPECT_FALSE(r.firm_types.empty());
  // Type -1 passes as well as the types in the list.
  EXPECT_TRUE(food_menu_bg_res.allows_firm_type(paper, -1));
  EXPECT_TRUE(food_menu_bg_res.allows_firm_type(paper, r.firm_types[0]));
}

using tabletest::TexturedTablesTest;

TEST_F(TexturedTablesTest, CarsRepeatForEachTextureGroup) {
  std::string cars = csv["CAR"].substr(0, csv["CAR"].find('\n') + 1);
  // The rows carry the weights 1 to 10, which add up to the 55 expected of the tenth car.
  for (int i = 1; i <= 10; ++i) cars += "CAR" + std::to_string(i) + ",,,," + std::to_string(i) + "\n";
  put("CAR", cars);
  // Textures of groups 2 and 3 only.
  for (const char* group : {"CAR_GROUPED2", "CAR_GROUPED3"}) put_image(std::string("TEXTURE/") + group + ".TGA");
  // Started after the images are written, so that the texture folder already holds both groups
  // when it is read.
  start_textures();
  car_res.init();
  EXPECT_EQ(car_res.row_count(), 10);
  // The ten rows stand once for themselves and once more for each of the two groups found: 10 + 2
  // x 10 = 30.
  ASSERT_EQ(car_res.count(), 30);
  EXPECT_EQ(car_res[10].cumulative_weight, 55);
  // Step 55 / 10 + 1 = 6 for every copy.
  for (i32 id = 11; id <= 30; ++id) {
    EXPECT_EQ(car_res[id].id, id);
    // Car 11 has 55 + 6 = 61 and car 30 has 55 + 120 = 175, so the weights keep rising across the
    // copies.
    EXPECT_EQ(car_res[id].cumulative_weight, 55 + 6 * (id - 10)) << id;
  }
  EXPECT_STREQ(car_res[21].model_name, "CAR1");
  // The copies at 12 and 22 bear the same name; the search answers the first, and compares by
  // case.
  EXPECT_EQ(car_res.search("CAR2"), &car_res[2]);
  EXPECT_EQ(car_res.search("car2"), nullptr);
}

TEST_F(TexturedTablesTest, FoodMenuTexturesLoadOnFirstUseAndAreReleased) {
  write_set();
  put_image("TEXTURE/MENUPAPR.TGA");
  start_textures();
  firm_res.init_code();
  food_menu_bg_res.init();
  FoodMenuBg& paper = food_menu_bg_res[food_menu_bg_res.search("MENUPAPR")];
  // Loading the table does not load the image; the first call of texture does.
  EXPECT_EQ(paper.loaded_texture, nullptr);
  Texture* t = paper.texture();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(paper.texture(), t);  // one reference, kept
  // The test takes its own reference, which also keeps the texture alive once the table has let
  // go. If the table holds one, the count is 2 here; deinit takes it to 1 and the next add_ref
  // makes it 2 again.
  const i32 with_table = texture_manager.add_ref(t);
  food_menu_bg_res.deinit();
  EXPECT_EQ(texture_manager.add_ref(t), with_table);  // one taken, the table's given back
  // Two releases, for the two references the test took itself.
  texture_manager.release_texture(t);
  texture_manager.release_texture(t);
}

TEST_F(TablesTest, EmptyCarTableMakesNoVariants) {
  // Cut just after the header's line break, so the table has its columns and no rows.
  put("CAR", csv["CAR"].substr(0, csv["CAR"].find('\n') + 1));
  car_res.init();
  EXPECT_EQ(car_res.count(), 0);
}

TEST_F(TablesTest, AdventureTipsAndCompetitors) {
  write_set();
  // The adventure rows store ids of first and family names, so the name table is loaded before
  // them.
  unit_name_res.init();
  advent_unit_res.init();
  tips_res.init();
  model_res.init();
  cook_cont_comp_name_res.init();
  ASSERT_GT(advent_unit_res.count(), 0);
  const AdventUnit& a = advent_unit_res[1];
  EXPECT_EQ(advent_unit_res.search(a.key1, a.key2), 1);
  // Both keys have to match; the right first key alone finds nothing.
  EXPECT_EQ(advent_unit_res.search(a.key1, "nosuch"), 0);
  EXPECT_GT(a.first_name, 0);
  EXPECT_GT(a.family_name, 0);
  for (i32 id = 1; id <= tips_res.count(); ++id) EXPECT_GT(tips_res[id].type_id, 0) << id;
  // Type 2 found again by its own code, which shows that the type list and its search use the same
  // numbers.
  EXPECT_EQ(tips_res.search_type(tips_res.get_type(2).code), 2);
  const i32 tips = tips_res.count();
  put("TIPS", "TYPE:C:8,NUM1:N:2,SKIP1:C:200,SKIP2:C:200,TEXT:C:200\n");
  tips_res.init();  // loads only when empty
  EXPECT_EQ(tips_res.count(), tips);
  EXPECT_EQ(cook_cont_comp_name_res[2].model, 2);
}

// One row of the pricing test. A supplier of 0 means none, mode picks the first or second price,
// and value is the expected result.
struct IngredientCase {
  const char* what;
  u16 supplier;
  i32 quality;
  i32 mode;
  float value;
};

TEST_F(TablesTest, IngredientValues) {
  write_set();
  ingred_res.init();
  supplier_res.init();
  const u16 vale = u16(supplier_res.search("VALEFARM"));
  const u16 beef = u16(ingred_res.search("BEEF"));
  // BEEF: prices 1 and 2; VALEFARM sells it at 1.00 x 1, quality 70.
  const IngredientCase cases[] = {
      {"quality 60, no supplier", 0, 60, 1, 1.0f},
      {"quality 100, no supplier", 0, 100, 1, 5.0f / 3.0f},
      {"second price", 0, 60, 2, 2.0f},
      {"mode 3", 0, 60, 3, 0.0f},
      {"from the supplier", vale, 10, 1, 1.0f},
      {"supplier, second price", vale, 10, 2, 2.0f},
      {"supplier without the ingredient", u16(supplier_res.search("COASTFSH")), 60, 1, 1.0f},
      {"supplier outside the table", 99, 100, 1, 5.0f / 3.0f},
  };
  for (const IngredientCase& c : cases) {
    Ingredient in;
    // The factor is 1 throughout, so the price and the quality decide the result. Without a
    // supplier the value grows with quality over 60: quality 100 gives 1 x 100 / 60 = 5/3. With
    // VALEFARM the ingredient's own quality of 10 does not count. A supplier that lacks the
    // ingredient or lies outside the table gives the same values as none.
    in.set(beef, c.quality, 1.0f, 1, c.supplier);
    EXPECT_FLOAT_EQ(in.value(c.mode), c.value) << c.what;
  }
  Ingredient in;
  in.set(beef, 40, 1.0f, 1, vale);
  // The supplier's 70 takes the place of the ingredient's own 40; without a supplier the 40
  // stands.
  EXPECT_EQ(in.quality_percent(), 70);
  in.set(beef, 40, 1.0f, 1, 0);
  EXPECT_EQ(in.quality_percent(), 40);
  // The supplier's price 1 x 2.126 is cut to whole cents, away from zero
  // on both sides.
  in.set(beef, 60, 2.126f, 1, vale);
  // In cents, 212.6 becomes 213 and 212.3 becomes 212, and -212.6 becomes -213, so a negative
  // price mirrors the positive one.
  EXPECT_FLOAT_EQ(in.cost(1), 2.13f);
  in.set(beef, 60, 2.123f, 1, vale);
  EXPECT_FLOAT_EQ(in.cost(1), 2.12f);
  in.set(beef, 60, -2.126f, 1, vale);
  EXPECT_FLOAT_EQ(in.cost(1), -2.13f);
  // A first price of 0 takes the ratio as 1.
  // (The supplier keeps the price it took at its load.)
  std::string ingred = csv["INGRED"];
  // The text searched for and its replacement both have 9 characters, so the rest of the row stays
  // as it was.
  ingred.replace(ingred.find("BEEF,1.00"), 9, "BEEF,0.00");
  put("INGRED", ingred);
  ingred_res.init();
  in.set(beef, 60, 1.0f, 1, vale);
  // The second price would be scaled by 2 / 0; with the ratio taken as 1, both modes give the same
  // base price.
  EXPECT_FLOAT_EQ(in.base_price(2), in.base_price(1));
}

TEST(IngredientTest, TheRecordIsItsSeventeenBytes) {
  Ingredient in;
  in.set(0x0102, -5, 1.5f, 1, 0x0304);
  // Set directly, because set takes no record number.
  in.record = 0x0A0B0C0D;
  ByteWriter w;
  in.write(w);
  const std::vector<u8>& bytes = w.bytes();
  ASSERT_EQ(bytes.size(), Ingredient::kSize);
  // The low byte comes first: 0x0102 starts with 0x02, and -5 starts with 0xFB. The ingredient is
  // at 0, the record at 2, the quality at 6, the supplier at 14 and the costed flag at 16, with
  // the price factor in the bytes between quality and supplier. Saved data depends on these
  // offsets.
  EXPECT_EQ(bytes[0], 0x02);
  EXPECT_EQ(bytes[2], 0x0D);
  EXPECT_EQ(bytes[6], 0xFB);
  EXPECT_EQ(bytes[14], 0x04);
  EXPECT_EQ(bytes[16], 1);
  Ingredient back;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(back.read(r));
  EXPECT_EQ(back.ingredient, 0x0102);
  EXPECT_EQ(back.record, 0x0A0B0C0Du);
  EXPECT_EQ(back.quality, -5);
  EXPECT_FLOAT_EQ(back.price_factor, 1.5f);
  EXPECT_EQ(back.supplier, 0x0304);
  EXPECT_EQ(back.costed, 1);
}

// A chef without the piece a dish's or drink's cooking step needs names the
// piece's type ("The kitchen has no ... to make ..."): in the demo that
// name leads to a kitchen piece of the type in the catalogue.
TEST_F(TablesTest, DemoCookingStepsNameToolsTheCatalogueSellsByThatName) {
  write_set();
  ingred_res.init();
  recipe_res.init();
  item_res.init();
  beverage_res.init();
  auto lower = [](std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  auto check = [&](const RecipeSteps& steps, const char* food) {
    for (i32 k = 0; k < steps.count; ++k) {
      const i32 tool = steps.steps[k].tool;
      // Steps whose tool is not a valid item type id are skipped, as there is no type to name.
      if (tool < 1 || tool > item_res.type_count()) continue;
      const std::string named = lower(item_res.get_item_type(tool).name);
      // Offered by the catalogue: placeable by the player and read by the
      // furniture pages.
      constexpr u8 kOffered = ItemTypeInfo::kPlaceable | ItemTypeInfo::kFurniture;
      // Both flags have to be set, so the masked value is compared with the whole mask and not
      // with 0.
      if ((item_res.get_item_type(tool).flags & kOffered) != kOffered) {
        ADD_FAILURE() << food << " cooks at a \"" << item_res.get_item_type(tool).name << "\", which is not sold";
        // Goes on to the next step, so one unsold type is not reported a second time for its name.
        continue;
      }
      // One piece of the type is enough, if its description contains the type's name in any case.
      bool sold = false;
      for (i32 i = 1; i <= item_res.count(); ++i)
        sold |= item_res[i].type == tool && lower(item_res[i].description).find(named) != std::string::npos;
      EXPECT_TRUE(sold) << food << " cooks at a \"" << item_res.get_item_type(tool).name
                        << "\", a name no piece of that type bears";
    }
  };
  // Without recipes the loop below would check nothing and still pass.
  ASSERT_GT(recipe_res.count(), 0);
  for (i32 id = 1; id <= recipe_res.count(); ++id) check(recipe_res[id].main_steps, recipe_res[id].name);
  for (i32 id = 1; id <= beverage_res.count(); ++id) check(beverage_res[id].steps, beverage_res[id].name);
}

}  // namespace
