// The catalogue tables the upper subsystems look codes up in: unit kinds,
// ingredients and recipes.
#include <algorithm>
#include <string>

#include "game/table_fixture.h"
#include "game/tables/ingred_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/unit_res.h"

namespace {

using tabletest::TablesTest;

// Ids start at 1 and 0 means not found. The whole code has to match, so UCHEFS does not find
// UCHEF.
TEST_F(TablesTest, UnitKindsByCodeWithoutRegardToCase) {
  put("UNIT",
      "CODE:C:8,SKIP1:C:40,NAME:C:20,LIMIT1:N:3,LIMIT2:N:3,LIMIT3:N:3\n"
      "UCHEF,,Chef,4,6,8\nUHOST,,Host of the house,1,2,3\n");
  unit_res.init();
  EXPECT_EQ(unit_res.search("uchef"), 1);
  EXPECT_EQ(unit_res.search("UHOST"), 2);
  EXPECT_EQ(unit_res.search("UCHEFS"), 0);
  EXPECT_STREQ(unit_res.get_name(2), "Host of the house");
  EXPECT_EQ(unit_res[2].limits[0], 1);
  EXPECT_EQ(unit_res[2].limits[2], 3);
}

TEST_F(TablesTest, IngredientsSortedByCodeWithTheirUnits) {
  write_set();
  ingred_res.init();
  ASSERT_GT(ingred_res.count(), 1);
  // The codes are wrapped in std::string so that their text is compared and not their addresses.
  // Strictly less also rules out two records with the same code.
  for (i32 id = 2; id <= ingred_res.count(); ++id)
    EXPECT_LT(std::string(ingred_res[id - 1].code), std::string(ingred_res[id].code));
  const i16 beef = ingred_res.search("BEEF");
  ASSERT_GT(beef, 0);
  // The id stored in a record is its place after sorting, not its row in the file.
  EXPECT_EQ(ingred_res[beef].id, beef);
  EXPECT_EQ(ingred_res.search("beef"), 0);  // codes compare byte for byte
  EXPECT_STREQ(ingred_res[beef].name, "Beef");
  EXPECT_EQ(ingred_res[beef].purchase_unit, ingred_res.search_unit_by_symbol("KG"));
  // Symbols are searched without regard to case, unlike the ingredient codes, and lead to the same
  // unit as its code.
  EXPECT_EQ(ingred_res.search_unit_by_symbol("kg"), ingred_res.search_unit_by_code("KILOGRAM"));

  // Symbols are taken in capitals; an unknown one leaves no unit.
  put("INGRED", csv["INGRED"] + "ZEST,1.00,kg,2.00,NOSUCH,2.00,g,,Zest,T,N,,N,N\n");
  // A second init reads the changed table again, so ids taken before it, such as beef, may no
  // longer hold.
  ingred_res.init();
  const IngredInfo& zest = ingred_res[ingred_res.search("ZEST")];
  EXPECT_EQ(zest.purchase_unit, ingred_res.search_unit_by_symbol("KG"));
  // The unknown symbol costs only this field: the record stays, and its other two units are
  // resolved.
  EXPECT_EQ(zest.display_unit, 0);
  EXPECT_EQ(zest.portion_unit, ingred_res.search_unit_by_symbol("G"));
  EXPECT_EQ(zest.t_flag, 1);
  EXPECT_EQ(zest.counts_for_importance, 0);
}

// Cuts the demo catalogue down to two recipes, adds CAKE1 through other tables of the same
// families, and checks that recipes, classes, types and ingredients come together in one sorted
// list.
TEST_F(TablesTest, RecipesMergeTheirTablesAndLinks) {
  // A catalogue of its own: STEAK1 and SOUP1 of the RECIPE tables alone.
  for (auto& [name, text] : csv) {
    // RECIPTYP does not begin with RECIPE, so the recipe types keep all their rows.
    if (name.rfind("RECIPE", 0) != 0 && name.rfind("RECTO", 0) != 0 && name.rfind("INGREC", 0) != 0) continue;
    std::string kept = text.substr(0, text.find('\n') + 1);
    for (size_t at = kept.size(); at < text.size();) {
      // The last row may lack a newline. Then find gives npos, min brings it down to size - 1, and
      // adding 1 makes end the size of the text, so the loop ends.
      const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
      const std::string row = text.substr(at, end - at);
      const bool ours = name == "RECIPE" || name == "RECTOCLS" || name == "RECTOTYP" || name == "INGRECIP";
      // The comma belongs to the match: without it STEAK10 would be kept along with STEAK1.
      if (ours && (row.rfind("STEAK1,", 0) == 0 || row.rfind("SOUP1,", 0) == 0)) kept += row;
      at = end;
    }
    text = kept;
  }
  write_set();
  // CAKE1 is added to three tables with different endings, so its links must be found across the
  // whole family of tables.
  put("RECIPEDS", csv["RECIPEDS"] + "CAKE1,Cake,,Cake,80,4.50,N,Y\n");
  put("RECTOCGE", csv["RECTOCGE"] + "CAKE1,FR,2\nCAKE1,DS,1\nNOSUCH,ST,1\nCAKE1,XX,1\n");
  put("INGRECCF", csv["INGRECCF"] + "CAKE1,FLOUR,-3.00,50,0\nCAKE1,NOSUCH,1.00,10,0\nCAKE1,SUGAR,1.00,20,1\n");
  put("RECIPTYP", csv["RECIPTYP"] + "GARDEN,,Garden,0,0,0\n");
  // Ingredients go first, because the recipe rows name them by code.
  ingred_res.init();
  recipe_res.init();
  // Sorted by code across the four tables.
  ASSERT_EQ(recipe_res.count(), 3);
  const i16 cake = recipe_res.search("CAKE1");
  // The row was appended last but sorts before SOUP1 and STEAK1, so its id is 1.
  EXPECT_EQ(cake, 1);
  EXPECT_EQ(recipe_res.search("SOUP1"), 2);
  EXPECT_EQ(recipe_res.search("soup1"), 0);
  const RecipeInfo& r = recipe_res[cake];
  EXPECT_EQ(r.id, cake);
  EXPECT_EQ(r.base_value, 80);
  EXPECT_FLOAT_EQ(r.price, 4.5f);
  EXPECT_EQ(r.known_at_start, 0);
  EXPECT_EQ(r.on_plate, 1);
  // The lowest priority digit gives the main class; unknown codes are skipped.
  ASSERT_EQ(r.classes.size(), 2);
  EXPECT_EQ(r.main_class(), recipe_res.search_class("DS"));
  EXPECT_EQ(r.find_class(recipe_res.search_class("FR")), 2);
  ASSERT_EQ(r.ingredients.size(), 2);
  const RecipeIngredEntry& flour = r.get_ingredient(r.find_ingredient(ingred_res.search("FLOUR")));
  EXPECT_EQ(flour.position, 1);
  // The table says -3.00; the amount is stored without its sign.
  EXPECT_FLOAT_EQ(flour.amount, 3.0f);
  EXPECT_EQ(flour.importance, 50);
  // SUGAR is the third row but the second ingredient, since NOSUCH was skipped and left no gap.
  EXPECT_EQ(r.get_ingredient(2).optional, 1);
  const RecipeInfo& steak = recipe_res[recipe_res.search("STEAK1")];
  EXPECT_EQ(steak.find_type(recipe_res.search_type("MAIN")), 1);
  // The short name holds five characters, so Garden is cut to Garde.
  EXPECT_STREQ(recipe_res.get_type(recipe_res.search_type("GARDEN")).short_name, "Garde");
  EXPECT_STREQ(recipe_res.get_type(recipe_res.search_type("SOUP")).short_name, "Soups");
}

TEST_F(TablesTest, ARecipeListingAClassOrTypeTwiceIsFatal) {
  write_set();
  const std::string class_links = csv["RECTOCDS"];
  put("RECTOCDS", class_links + "SOUP1,FR,3\n");
  EXPECT_FATAL(recipe_res.init(), "Dupicated cuisine class found in recipe : SOUP1.");
  // The class table is put back first; otherwise init would stop at the repeated class again and
  // never reach the repeated type.
  put("RECTOCDS", class_links);
  put("RECTOTGE", csv["RECTOTGE"] + "STEAK1,MAIN\n");
  EXPECT_FATAL(recipe_res.init(), "Dupicated cuisine type found in recipe : STEAK1.");
}

TEST(RecipeWords, CookingAndEatingWords) {
  kvtest::BoxRecorder boxes;
  const struct {
    const char* word;
    i16 duration;
    RecipeStep want;
  } cooks[] = {{"GRILL", 7, {31, 16, 7}}, {"blender", 0, {36, 14, 5}}, {"stir", 4, {0, 0, 0}}, {"", 4, {0, 0, 0}}};
  for (const auto& c : cooks) {
    // Order and tool start at 1, so the zeros expected for an unknown or empty word show that the
    // step was really cleared.
    RecipeStep step{1, 1, c.duration};
    RecipeRes::cook_method_code(c.word, step);
    EXPECT_EQ(step.order, c.want.order) << c.word;
    EXPECT_EQ(step.tool, c.want.tool) << c.word;
    EXPECT_EQ(step.duration, c.want.duration) << c.word;
  }
  const struct {
    const char* word;
    bool strict;
    EatingMethod want;
  } eats[] = {{"Spoon", true, {16, 5}},
              {"d_ice", false, {117, 3}},
              {"sip", true, {14, 5}},
              {"sip", false, {17, 2}},
              {"", false, {17, 2}}};
  // An unknown word ends in a different fallback depending on strict: sip gives 14 and 5 when
  // strict, 17 and 2 when not. It is reported both times.
  for (const auto& e : eats) {
    EatingMethod method{0, 3};
    RecipeRes::tableware_code(e.word, method, e.strict);
    EXPECT_EQ(method.code, e.want.code) << e.word;
    EXPECT_EQ(method.amount, e.want.amount) << e.word;
  }
  // Empty words clear or fall back without a report.
  ASSERT_EQ(boxes.calls.size(), 3u);
  EXPECT_EQ(boxes.calls[0].text, "Invalid Cooking Method: \"stir\"");
  EXPECT_EQ(boxes.calls[2].text, "Invalid Eating Method: \"sip\"");
}

TEST_F(TablesTest, PeopleModelsByNameAndClass) {
  write_set();
  // Reuses the name of an existing body under another class, with a unit kind and a quality that
  // do not exist, to show that such a row is still kept.
  put("M_BODY", csv["M_BODY"] + "CHEF_F,NOSUCH,body_chef_m,Whatever,Y,SKINS,TOPS,\n");
  unit_res.init();
  model_res.init();
  const i16 man = model_res.search_class("chef_m"), woman = model_res.search_class("CHEF_F");
  ASSERT_GT(man, 0);
  EXPECT_EQ(model_res.get_model_class(woman)->gender, 'F');
  // The first body of the name, or of the name and class.
  const i16 chef = model_res.search_body("BODY_CHEF_M", 0);
  EXPECT_EQ(model_res.get_body(chef)->model_class, man);
  EXPECT_EQ(model_res.get_body(chef)->unit_kind, unit_res.search("UCHEF"));
  EXPECT_EQ(model_res.get_body(chef)->quality, 2);
  const i16 other = model_res.search_body("BODY_CHEF_M", woman);
  // The added row is the last one, and as ids start at 1 its id equals the count.
  ASSERT_EQ(other, model_res.body_count());
  const ModelBodyInfo& b = *model_res.get_body(other);
  EXPECT_EQ(b.unit_kind, 0);
  EXPECT_EQ(b.quality, 0);
  EXPECT_EQ(b.textured, 1);
  EXPECT_STREQ(b.texture_groups[1], "TOPS");
  EXPECT_EQ(model_res.search_unique("uniq_rossa", 0), 2);
  // The name exists but belongs to the woman's class, so asking for it under the man's finds
  // nothing.
  EXPECT_EQ(model_res.search_unique("UNIQ_ROSSA", man), 0);
  EXPECT_EQ(model_res.get_unique(2)->model_class, woman);
  // Quality words are matched whole and without regard to case: HIGHEST is not taken for HIGH and
  // gives 0.
  for (const auto& [text, quality] : {std::pair{"low", 1}, {"Medium", 2}, {"HIGH", 3}, {"HIGHEST", 0}})
    EXPECT_EQ(ModelRes::quality_from_text(text), quality) << text;
}

}  // namespace
