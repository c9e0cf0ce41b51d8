// The recipe catalogue's steps, grades, groups, importance, models and its
// cache, and the ingredients' unit conversions and models.
#include <filesystem>
#include <string>
#include <vector>

#include "core/frame_timer.h"
#include "game/game.h"
#include "game/table_fixture.h"
#include "game/tables/firm_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "lib/model_writer.h"
#include "platform/bytes.h"

namespace {

using tabletest::TablesTest;

// A recipe row: code, base value, then the ten method columns and the two
// eating columns as one CSV tail.
std::string recipe_row(const std::string& code, int base, const std::string& methods) {
  // The tail must carry 11 commas for its 12 columns: five pairs of cooking word and duration,
  // then the eating word and its time. "chop,4,FRY,9,bake,9,,,,,fork,2" fills three cooking pairs
  // and leaves two blank.
  return code + ",Dish " + code + ",,Dish " + code + "," + std::to_string(base) + ",5.00,N,Y," + methods + "\n";
}

class RecipeResTest : public TablesTest {
 protected:
  // The campaign, the constants and the frame time are globals that outlive a test, so they are
  // put back here before the base class clears up.
  void TearDown() override {
    game.campaign = 0;
    game_play_res.release();
    frame_timer.set_last_time(0);
    TablesTest::TearDown();
  }
  // Edits to csv must be made before this call. Ingredients load ahead of recipes because a
  // recipe's ingredient rows name them by code.
  void load() {
    write_set();
    ingred_res.init();
    recipe_res.init();
  }
  // The search result is used as an index unchecked, so the code must be one that the loaded
  // tables hold.
  const RecipeInfo& recipe(const char* code) { return recipe_res[recipe_res.search(code)]; }
};

TEST_F(RecipeResTest, StepsEatingAndGradesFromTheRows) {
  // These rows have no ingredients, so their grade rests on half the base value alone: 40 gives
  // grade 1, 45 and 50 give 2, and 60 gives 3.
  csv["RECIPEGE"] += recipe_row("EMPTY", 80, ",,,,,,,,,,,") +                    // no words at all
                     recipe_row("TIED", 90, "chop,4,FRY,9,bake,9,,,,,fork,2") +  // two longest
                     recipe_row("LATE", 100, ",,heat,0,,,,,,,spoon,7") +         // first step empty
                     recipe_row("ODD", 120, "stir,3,boil,6,,,,,,,sip,8") +       // unknown words
                     recipe_row("GRADED", 20, "boil,5,,,,,,,,,kniffork,6");      // grade from the table
  csv["RECIPGRD"] += "GRADED,4\n";
  kvtest::BoxRecorder boxes;
  load();

  const RecipeInfo& empty = recipe("EMPTY");
  // A recipe is never left without a step: a blank first pair becomes a boil, with order 27, tool
  // 20 and duration 5.
  EXPECT_EQ(empty.steps.count, 1);
  EXPECT_EQ(empty.steps.steps[0].order, 27);
  EXPECT_EQ(empty.steps.steps[0].tool, 20);
  EXPECT_EQ(empty.steps.steps[0].duration, 5);
  EXPECT_EQ(empty.eating.code, 14);
  EXPECT_EQ(empty.eating.amount, 5);
  EXPECT_EQ(empty.grade, 1);  // A = 80 / 2 = 40
  EXPECT_EQ(empty.grade_from_table, 0);

  const RecipeInfo& tied = recipe("TIED");
  EXPECT_EQ(tied.steps.count, 3);
  // Only the longest step is kept as the main one. Durations are 4, 9 and 9, and a tie does not
  // replace the step found first. The total of 22 still counts all three.
  EXPECT_EQ(tied.main_steps.count, 1);
  EXPECT_EQ(tied.main_steps.steps[0].order, 26);  // fry, the earlier of the two nines
  EXPECT_EQ(tied.total_step_time(), 22);
  EXPECT_EQ(tied.eating.code, 15);
  EXPECT_EQ(tied.eating.amount, 5);  // at least 5 for recipes
  EXPECT_EQ(tied.grade, 2);          // 45

  const RecipeInfo& late = recipe("LATE");
  EXPECT_EQ(late.steps.count, 2);  // the boil put first, then heat
  EXPECT_EQ(late.steps.steps[0].order, 27);
  EXPECT_EQ(late.steps.steps[1].order, 34);
  // The row gives heat a duration of 0, which is raised to the default of 5.
  EXPECT_EQ(late.steps.steps[1].duration, 5);
  EXPECT_EQ(late.eating.code, 16);
  EXPECT_EQ(late.eating.amount, 7);
  EXPECT_EQ(late.grade, 2);  // 50

  const RecipeInfo& odd = recipe("ODD");
  // "stir" is reported and its step cleared, and the empty first step is then filled with the
  // default boil. The row's own boil of 6 stays second, which makes two.
  EXPECT_EQ(odd.steps.count, 2);  // the cleared first step became a boil
  EXPECT_EQ(odd.steps.steps[0].order, 27);
  EXPECT_EQ(odd.eating.code, 14);
  // The 8 written beside the unknown word is dropped together with it, so the default time of 5
  // applies.
  EXPECT_EQ(odd.eating.amount, 5);
  EXPECT_EQ(odd.grade, 3);  // 60
  // Exactly two boxes: blank words in the other rows take their defaults silently, and only a word
  // that is present but unknown is reported.
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "Invalid Cooking Method: \"stir\"");
  EXPECT_EQ(boxes.calls[1].text, "Invalid Eating Method: \"sip\"");

  // A base value of 20 would give A = 10, far below the 60 that earned ODD its grade 3, so this 4
  // can only come from the RECIPGRD row.
  EXPECT_EQ(recipe("GRADED").grade, 4);
  EXPECT_EQ(recipe("GRADED").grade_from_table, 1);
}

TEST(RecipeWords, EveryWordInAnyCase) {
  kvtest::BoxRecorder boxes;
  // Several words share a code: MIX and BLENDER both give order 36 with tool 14, so a code cannot
  // be turned back into one word.
  const struct {
    const char* word;
    i16 order, tool;
  } cooks[] = {{"BOIL", 27, 20},      {"Bake", 38, 20},      {"FRY", 26, 20},       {"MIX", 36, 14},
               {"BLENDER", 36, 14},   {"CHOP", 25, 20},      {"SPRINKLE", 30, 20},  {"POUR", 29, 20},
               {"HEAT", 34, 17},      {"GRILL", 31, 16},     {"ICECREAM", 99, 143}, {"BLEND_N", 100, 149},
               {"MAKE_T", 101, 12},   {"MAKE_I", 102, 155},  {"MAKE_C", 103, 151},  {"SANDWICH", 104, 12},
               {"DECO_CF", 105, 180}, {"MOLD", 106, 12},     {"KNEAD", 107, 20},    {"MIX_CAKE", 108, 20},
               {"MIX_D", 109, 20},    {"FREEZE_P", 110, 15}, {"BAKE_C", 111, 20},   {"BAKE_D", 113, 20}};
  for (const auto& c : cooks) {
    // The 9 is a marker: the word lookup must fill in order and tool but leave the duration as the
    // caller set it.
    RecipeStep step{0, 0, 9};
    RecipeRes::cook_method_code(c.word, step);
    EXPECT_EQ(step.order, c.order) << c.word;
    EXPECT_EQ(step.tool, c.tool) << c.word;
    EXPECT_EQ(step.duration, 9) << c.word;
  }
  const struct {
    const char* word;
    i16 order;
  } eats[] = {{"KNIFFORK", 14}, {"FORK", 15},   {"SOUP", 16},   {"SPOON", 16},  {"D_HOT_1", 115}, {"D_HOT_2", 116},
              {"D_ICE", 117},   {"D_LAT", 118}, {"D_MUG", 119}, {"D_SPZ", 120}, {"D_STR", 121}};
  for (const auto& e : eats) {
    EatingMethod method{0, 2};
    // The last argument turns strict mode off, so the 2 survives. Recipe loading raises such a
    // time to 5, as TIED shows above.
    RecipeRes::tableware_code(e.word, method, false);
    EXPECT_EQ(method.code, e.order) << e.word;
    EXPECT_EQ(method.amount, 2) << e.word;  // only strict mode raises the time
  }
  // An unknown word would have raised a box, so silence confirms that each word in both lists was
  // recognised.
  EXPECT_TRUE(boxes.calls.empty());
}

TEST(RecipeGroups, GroupsAndTheCampaignsCounts) {
  // Each value is tried both as a class and as a type, because the two are grouped differently: 5
  // is class group 2 but type group 1. Values outside the ranges give 0.
  const struct {
    i32 value, class_group, type_group;
  } groups[] = {{0, 0, 0}, {1, 1, 1}, {4, 1, 1}, {5, 2, 1}, {6, 3, 2}, {7, 0, 2}, {11, 0, 3}, {15, 0, 3}, {16, 0, 0}};
  for (const auto& g : groups) {
    EXPECT_EQ(RecipeRes::class_group(g.value), g.class_group) << g.value;
    EXPECT_EQ(RecipeRes::type_group(g.value), g.type_group) << g.value;
  }
  // The class comes first, then the type. The result is their common group, or 0 when they differ:
  // class 6 and type 12 are both in group 3, while class 5 is in group 2.
  EXPECT_EQ(RecipeRes::type_in_class(2, 3), 1);
  EXPECT_EQ(RecipeRes::type_in_class(6, 12), 3);
  EXPECT_EQ(RecipeRes::type_in_class(5, 12), 0);
  EXPECT_EQ(RecipeRes::type_in_class(7, 17), 0);  // no group matches no group

  // This test has no fixture to restore the campaign, so it keeps the old value and puts it back
  // at the end.
  const i16 saved = game.campaign;
  for (const i16 campaign : {i16(1), i16(2)}) {
    game.campaign = campaign;
    const bool first = campaign == 1;
    EXPECT_EQ(RecipeRes::class_group_count(), first ? 1 : 3);
    EXPECT_EQ(RecipeRes::class_count(), first ? 3 : 6);
    EXPECT_EQ(RecipeRes::type_count(), first ? 5 : 15);
    // Class 4 belongs to group 1, which campaign 1 does have, yet it is not valid there because
    // only classes 1 to 3 count.
    EXPECT_EQ(RecipeRes::is_valid_class(4), !first);
    EXPECT_EQ(RecipeRes::is_valid_type(15), !first);
    EXPECT_EQ(RecipeRes::is_valid_class_group(2), !first);
    EXPECT_FALSE(RecipeRes::is_valid_class(0));
    EXPECT_FALSE(RecipeRes::is_valid_type(16));
  }
  game.campaign = saved;
}

TEST_F(RecipeResTest, ClassFormsAndTheTypeForAClass) {
  // The row is appended, so SOUP is listed after the MAIN type that STEAK1 already has, and this
  // order decides which of them wins.
  csv["RECTOTYP"] += "STEAK1,SOUP\n";
  load();
  const RecipeClassInfo& steak = recipe_res.get_class(recipe_res.search_class("ST"));
  EXPECT_STREQ(steak.adjective_a, "steakhouse");
  EXPECT_STREQ(steak.adjective_b, "steakhouse");
  // MAIN and SOUP are types 1 and 2, both of group 1: the later listed wins.
  const RecipeInfo& r = recipe("STEAK1");
  EXPECT_EQ(r.type_for_class(1), recipe_res.search_type("SOUP"));
  // Class 5 is in group 2 and STEAK1 has no type of that group, so the answer is 0.
  EXPECT_EQ(r.type_for_class(5), 0);
  EXPECT_EQ(r.default_type(), recipe_res.search_type("SOUP"));
}

TEST_F(RecipeResTest, WeighedImportanceByPortionPriceAndAmount) {
  // BEEF (portion price 2) x 2 and CREAM (0.6) x 1 are essential, TOMATO
  // (0.3) x 0.5 optional; ZEST does not count.
  csv["INGRED"] += "ZEST,1.00,KG,2.00,G,2.00,G,,Zest,,N,,N,N\n";
  csv["RECIPEGE"] += recipe_row("WEIGH", 50, ",,,,,,,,,,,");
  // The fourth column is the table's own importance, used only by method 0 further down. The last
  // column is 0 for essential and 1 for optional.
  csv["INGRECGE"] += "WEIGH,BEEF,2.00,11,0\nWEIGH,CREAM,1.00,12,0\nWEIGH,TOMATO,0.50,13,1\nWEIGH,ZEST,5.00,14,0\n";
  // Method 1 weighs the ingredients: the essential ones share ESSMAXI between them and the
  // optional ones share OPTMAXI.
  const std::string constants = "{IMPORTAN}\n[CAMETHOD]1\n[ESSMAXI]0.5\n[OPTMAXI]0.25\n~";
  // The constants have to be in place before load(), because the grade worked out for the recipe
  // depends on the importances.
  game_play_res.parse(constants.data(), u32(constants.size()), "TEST");
  load();
  RecipeInfo& r = recipe_res[recipe_res.search("WEIGH")];
  ASSERT_EQ(r.ingredients.size(), 4);
  // BEEF weighs 2 x 2 = 4 and CREAM 0.6 x 1 = 0.6, together 4.6. BEEF therefore gets 4 / 4.6 of
  // the 0.5, about 0.435, and CREAM the remaining 0.065.
  EXPECT_FLOAT_EQ(r.ingredient_importance(1), 4.0f / 4.6f * 0.5f);
  EXPECT_FLOAT_EQ(r.ingredient_importance(2), 0.6f / 4.6f * 0.5f);
  // TOMATO is the only optional ingredient, so it takes the whole 0.25 whatever its own weight.
  EXPECT_FLOAT_EQ(r.ingredient_importance(3), 0.25f);
  EXPECT_FLOAT_EQ(r.ingredient_importance(4), 0.0f);
  EXPECT_FLOAT_EQ(r.get_ingredient(1).cached_importance, 4.0f / 4.6f * 0.5f);
  // An ingredient that does not count gives 0 but leaves nothing in the cache: -1 still marks it
  // as not worked out.
  EXPECT_FLOAT_EQ(r.get_ingredient(4).cached_importance, -1.0f);
  // The 0.75 is the sum of the four importances, 0.5 for the essential ones and 0.25 for the
  // optional one.
  EXPECT_EQ(r.grade, 2);  // (50 + 0.75 x 60) / 2 = 47.5

  // Method 0: the tables' own importance.
  game_play_res.release();
  const std::string plain = "{IMPORTAN}\n[CAMETHOD]0\n[ESSMAXI]0.5\n[OPTMAXI]0.25\n~";
  game_play_res.parse(plain.data(), u32(plain.size()), "TEST");
  // Loading again drops the importances cached under method 1, which would otherwise hide the
  // change of method.
  recipe_res.init();
  EXPECT_FLOAT_EQ(recipe_res[recipe_res.search("WEIGH")].ingredient_importance(4), 14.0f);
}

// Models need the device.
class RecipeModelTest : public tabletest::TexturedTablesTest {
 protected:
  void TearDown() override {
    frame_timer.set_last_time(0);
    TexturedTablesTest::TearDown();
  }
  // Writes a model with one material and one triangle. The triangle refers to vertices 0 to 2, so
  // the three vertices must exist even though their values do not matter here.
  static void put_model(const std::string& path) {
    kvtools::ModelDescription d;
    d.version = 0;
    d.materials.resize(1);
    d.materials[0].geometry.vertices.resize(3);
    d.materials[0].geometry.triangles = {{0, 1, 2}};
    kvtest::write_file(path, kvtools::write_model(d));
  }
};

TEST_F(RecipeModelTest, RecipeModelsFallBackAndIdleOnesAreReleased) {
  write_set();
  ingred_res.init();
  recipe_res.init();
  RecipeInfo& soup = recipe_res[recipe_res.search("SOUP1")];
  // SOUP1 has no model files of its own, so the shared ALMONDWA model is tried. The error is fatal
  // only once that is missing too, and it names the fallback file: -H for index 0, -L1 for index
  // 2.
  EXPECT_FATAL(soup.get_model(0), "MODEL\\INTERIOR\\RECIPE\\ALMONDWA-H.smo");
  EXPECT_FATAL(soup.get_model(2), "MODEL\\INTERIOR\\RECIPE\\ALMONDWA-L1.smo");

  put_model("MODEL/INTERIOR/RECIPE/ALMONDWA-L1.smo");
  frame_timer.set_last_time(1000);
  // Only the -L1 file is on disk, so index 3 falls back to it as well.
  ASSERT_NE(soup.get_model(3), nullptr);
  EXPECT_EQ(soup.get_model(3), soup.get_model(3));
  // The model was last used at 1000 and the limit is 5000 ms: at 5999 it has been idle for 4999
  // and stays, at 6000 it goes.
  frame_timer.set_last_time(5999);
  EXPECT_FALSE(soup.release_idle_model(3));
  frame_timer.set_last_time(6000);
  EXPECT_TRUE(soup.release_idle_model(3));
  EXPECT_EQ(soup.models[3], nullptr);
  // The slot is already empty, so there is nothing to release and the answer is false.
  EXPECT_FALSE(soup.release_idle_model(3));

  // The upkeep only turns its cursor, 20 records a frame.
  soup.get_model(1);
  recipe_res.process_models();
  // The cursor starts at record 1, so a step of 20 leaves it at 21, or back at 1 when the table
  // has no more than 20 records.
  EXPECT_EQ(recipe_res.model_cursor(), recipe_res.count() > 20 ? 21 : 1);
  EXPECT_NE(soup.models[1], nullptr);
}

TEST_F(RecipeModelTest, UpgradeModelsLoadOnUseAndIdleOnesAreReleased) {
  write_set();
  firm_res.init_code();
  firm_upgrade_item_res.init();
  FirmUpgradeItem& sign = firm_upgrade_item_res[firm_upgrade_item_res.search_by_model_name("SIGN1")];
  frame_timer.set_last_time(1000);
  // A missing upgrade model gives null instead of a fatal error, and the miss is not remembered:
  // the same call succeeds once the file is there.
  EXPECT_EQ(sign.get_model(), nullptr);  // neither a file nor in the model directory
  put_model("MODEL/EXTERIOR/BUILDING/SIGN1.smo");
  ASSERT_NE(sign.get_model(), nullptr);
  // Either stamp younger than 10,000 ms keeps the model.
  frame_timer.set_last_time(9000);
  // get_model() stamped 1000 and this call stamps 9000. At 11000 the first stamp is 10,000 ms old
  // but the second only 2,000, so the model stays until 19000, when both have run out.
  sign.touch();
  frame_timer.set_last_time(11000);
  EXPECT_FALSE(sign.release_idle_model());
  frame_timer.set_last_time(19000);
  EXPECT_TRUE(sign.release_idle_model());
  EXPECT_EQ(sign.model, nullptr);
  EXPECT_EQ(sign.used_at, 0u);
  EXPECT_EQ(sign.touched_at, 0u);
  firm_upgrade_item_res.deinit();
}

// The cache: written with GENBIN.SYS, read while current, and passed over
// when stale or damaged.
class RecipeCacheTest : public RecipeResTest {
 protected:
  static constexpr const char* kPath = "RESOURCE/RECIPE.BIN";
  // The cache image of the loaded catalogue with STEAK1's price changed, so
  // a read of it shows.
  std::vector<u8> marked_image() {
    // This changes the loaded catalogue too, so load() must have run before, and init() must run
    // again before a price tells where it came from: 99 from the cache, 18.5 from the tables.
    recipe_res[recipe_res.search("STEAK1")].price = 99.0f;
    ByteWriter w;
    recipe_res.write_cache(w);
    return w.bytes();
  }
  // The file time is set relative to STD.SET, which decides whether the cache is current: an age
  // of 0 makes it 5 seconds newer, an age of 10 makes it 5 seconds older.
  void put_cache(const std::vector<u8>& bytes, int age_seconds = 0) {
    kvtest::write_file(kPath, bytes);
    const auto set_time = std::filesystem::last_write_time("RESOURCE/STD.SET");
    std::filesystem::last_write_time(kPath, set_time + std::chrono::seconds(5 - age_seconds));
  }
  float steak_price() { return recipe("STEAK1").price; }
};

TEST_F(RecipeCacheTest, WrittenWithTheFlagAndReadWhileCurrent) {
  load();
  const i32 soup_ingredients = recipe("SOUP1").ingredients.size();
  EXPECT_FALSE(std::filesystem::exists(kPath));
  // The flag file is empty: its presence alone asks for the cache to be written.
  kvtest::write_file("GENBIN.SYS", {});
  recipe_res.init();
  ASSERT_TRUE(std::filesystem::exists(kPath));
  EXPECT_TRUE(recipe_res.verify_cache(RecipeRes::kCacheFile));
  // With the flag gone, the next init() is there to read the marked cache, not to write a new one
  // over it.
  std::filesystem::remove("GENBIN.SYS");

  put_cache(marked_image());
  recipe_res.init();
  EXPECT_FLOAT_EQ(steak_price(), 99.0f);
  // Steps and ingredient lists are checked as well as the price, since they must also survive the
  // trip through the cache.
  EXPECT_EQ(recipe("STEAK1").steps.count, 2);
  EXPECT_EQ(recipe("SOUP1").ingredients.size(), soup_ingredients);
  EXPECT_FALSE(recipe_res.verify_cache("RESOURCE\\NOSUCH.BIN"));

  // A stale cache, or the flag asking for new ones, loads the tables.
  put_cache(marked_image(), 10);
  recipe_res.init();
  EXPECT_FLOAT_EQ(steak_price(), 18.5f);
  put_cache(marked_image());
  // The cache put just above is newer than STD.SET and would be read, so the price of 18.5 shows
  // that this flag overrides a current cache.
  kvtest::write_file("REGENBIN.SYS", {});
  recipe_res.init();
  EXPECT_FLOAT_EQ(steak_price(), 18.5f);

  // A cache that cannot be written is skipped.
  std::filesystem::remove(kPath);
  // The cache path becomes a directory with an entry inside, so it cannot be opened as a file to
  // write. Loading must still finish from the tables.
  std::filesystem::create_directories(std::string(kPath) + "/x");
  kvtest::write_file("GENBIN.SYS", {});
  recipe_res.init();
  EXPECT_FLOAT_EQ(steak_price(), 18.5f);
  EXPECT_TRUE(std::filesystem::is_directory(kPath));
}

TEST_F(RecipeCacheTest, ADamagedCacheCountsAsOutOfDate) {
  load();
  const i32 recipes = recipe_res.count();
  const std::vector<u8> good = marked_image();
  // Offsets: header 20, then classes (71 each), types (59 each), recipes.
  const size_t first_recipe =
      20 + 71 * size_t(recipe_res.class_table_count()) + 59 * size_t(recipe_res.type_table_count());
  // The first recipe's lists begin 18 bytes after its fixed image. Ingredient entries come first
  // at 20 bytes each, which is how the class case below finds its offset.
  const size_t lists = first_recipe + RecipeInfo::kImageSize + 18;
  // Overwrites bytes in a copy of the good image without changing its length, so a damaged count
  // disagrees with data that is otherwise whole. The offset plus the bytes must stay within the
  // image.
  const auto with = [&](size_t at, std::vector<u8> bytes) {
    std::vector<u8> out = good;
    for (size_t i = 0; i < bytes.size(); ++i) out[at + i] = bytes[i];
    return out;
  };
  // Numbers are little-endian: {0xFF, 0xFF} is -1, {0x40, 0} is 64 and {0xFF, 0x7F} is 32767. Each
  // case breaks one rule the reader must check before it trusts a count or an id, and the step
  // count of 6 exceeds the five cooking pairs of a row.
  const struct {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"short", std::vector<u8>(good.begin(), good.end() - 1)},
      {"empty", {}},
      {"negative recipe count", with(12, {0xFF, 0xFF})},
      {"recipe count beyond the file", with(12, {0x40, 0})},
      {"class count beyond the file", with(14, {0xFF, 0x7F})},
      {"ingredient list beyond the file", with(first_recipe + RecipeInfo::kImageSize + 4, {0xFF, 0xFF})},
      {"recipe id out of order", with(first_recipe, {7, 0})},
      {"ingredient outside the table", with(lists + 4, {0xFF, 0x00})},
      {"class outside the table", with(lists + 20 * size_t(recipe_res[1].ingredients.size()), {0x30, 0x00})},
      {"step count beyond its slots", with(first_recipe + 210, {6, 0})},
  };
  for (const auto& c : cases) {
    // The file is stamped as current, so only its contents can get it refused. Each patched image
    // also carries the price of 99, so 18.5 afterwards proves that none of it was kept.
    put_cache(c.bytes);
    recipe_res.init();
    EXPECT_EQ(recipe_res.count(), recipes) << c.what;
    EXPECT_FLOAT_EQ(steak_price(), 18.5f) << c.what;
  }
  // verify_cache sees a changed list byte.
  put_cache(with(lists + 6, {0x55}));
  EXPECT_FALSE(recipe_res.verify_cache(RecipeRes::kCacheFile));
}

TEST_F(TablesTest, IngredientAmountsAsTheyAreShown) {
  // ZEST: bought and counted in pieces, shown in grams (a counted piece
  // weighs 1.5 shown grams); OIL: shown in millilitres.
  csv["INGRED"] += "ZEST,1.00,PC,2.00,G,3.00,PC,,Zest,,N,,N,N\nOIL,1.00,PC,1.00,ML,1.00,PC,,Oil,,N,,N,N\n";
  write_set();
  ingred_res.init();
  const i16 zest = ingred_res.search("ZEST"), oil = ingred_res.search("OIL"), beef = ingred_res.search("BEEF");
  const i16 g = ingred_res.search_unit_by_symbol("G"), kg = ingred_res.search_unit_by_symbol("KG");
  const i16 ml = ingred_res.search_unit_by_symbol("ML"), l = ingred_res.search_unit_by_symbol("L");
  // The larger unit takes over at 1000 shown units: 1000 pieces x 1.5 is 1500 g, shown as 1.5 kg,
  // while 666 x 1.5 is 999 and stays in grams. BEEF is already metric, so its 1234 g is not
  // converted.
  const struct {
    const char* what;
    i16 ingredient;
    float amount;
    bool purchase;
    float shown;
    i16 unit;
  } cases[] = {
      {"1,500 grams become kilograms", zest, 1000, false, 1.5f, kg},
      {"999 grams stay", zest, 666, false, 999, g},
      {"bought in pieces, shown as grams", zest, 4, true, 2, g},
      {"millilitres become litres", oil, 2000, false, 2, l},
      {"just under the line", oil, 999.9f, false, 999.9f, ml},
      {"a metric portion unit shows as it is", beef, 1234, false, 1234, g},
      {"a metric purchase unit shows as it is", beef, 3, true, 3, kg},
  };
  for (const auto& c : cases) {
    float shown = 0;
    i32 unit = 0;
    if (c.purchase)
      ingred_res.to_display_units_from_purchase(c.amount, c.ingredient, shown, unit);
    else
      ingred_res.to_display_units(c.amount, c.ingredient, shown, unit);
    EXPECT_FLOAT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(unit, c.unit) << c.what;
  }
  const IngredInfo& z = ingred_res[zest];
  // ZEST's factors are 3 from portion to purchase and 1 / 2 from purchase to display. A portion
  // amount of 2 is thus 6 to purchase and 6 / 2 = 3 as shown.
  EXPECT_FLOAT_EQ(z.portion_to_purchase(2), 6);
  EXPECT_FLOAT_EQ(z.purchase_to_portion(6), 2);
  EXPECT_FLOAT_EQ(z.portion_to_display(2), 3);
  EXPECT_FLOAT_EQ(z.purchase_to_display(2), 1);
}

TEST_F(RecipeModelTest, IngredientModelsFallBackAndIdleOnesAreReleased) {
  write_set();
  ingred_res.init();
  IngredInfo& beef = ingred_res[ingred_res.search("BEEF")];
  // As with recipes, a missing model falls back to a shared file, and the fatal error names that
  // file.
  EXPECT_FATAL(beef.get_model(), "MODEL\\INTERIOR\\INGRED\\Almond.smo");
  put_model("MODEL/INTERIOR/INGRED/Almond.smo");
  frame_timer.set_last_time(100);
  ASSERT_NE(beef.get_model(), nullptr);
  // The upkeep releases models idle for 50 ms.
  frame_timer.set_last_time(149);
  ingred_res.process_models();
  EXPECT_NE(beef.model, nullptr);
  frame_timer.set_last_time(150);
  // As many calls as there are records let the upkeep reach BEEF wherever its turn stands, even if
  // a call handles just one record. At 150 the model has been idle for exactly 50 ms, which is
  // enough.
  for (i32 round = 0; round < ingred_res.count(); ++round) ingred_res.process_models();
  EXPECT_EQ(beef.model, nullptr);
}

}  // namespace
