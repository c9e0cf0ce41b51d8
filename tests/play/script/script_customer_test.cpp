// The commands of the customers' scripts run on the demo world of campaign
// 1's first stage: recipes, ingredients and suppliers (FUNC), the
// customer's meal and the panels of its scene, the parameters of a special
// customer's offer and the campaign variables (PARA), and the dialogue
// scripts of the random-customer file played in a seated guest of The
// Copper Pot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/interface_texts.h"
#include "core/txt_res.h"
#include "game/game.h"
#include "game/ingredient.h"
#include "game/script_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/mysterious_item_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "game/tables/unit_name_res.h"
#include "platform/timer.h"
#include "play/minigame/cook_cont.h"
#include "play/panels/manage/bingre_in.h"
#include "play/panels/people/cust4_dlg.h"
#include "play/script/campaign_vars.h"
#include "play/panels/people/cust4_sel.h"
#include "play/minigame/cc_panels.h"
#include "play/script/tutorial.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "play/script/game_event_sys.h"
#include "play/script/script_commands.h"
#include "support/demo_day.h"
#include "support/demo_day_suite.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/food/food_menu.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/staff/rand_cust.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

using kvtest::DemoDay;

// Runs script commands against a live game world and compares their answers and effects with the
// world's own records. The suite starts that world once and its tests share it, so SetUp notes
// what is there and TearDown takes back what was added. A test usually passes a command to exec or
// result, which wraps it in a small script, compiles it and runs it with guest_ as the owner; a
// unit number of 0 in a command then means that guest. Time stands still unless a test moves now_.
class ScriptCustomers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kvtest::enter_demo_day_suite("script_customers")) return;
    // Set before the check that the world came up, so that a suite entered with a failed world is
    // still left in TearDownTestSuite. SetUp then reports the failure, while missing data merely
    // skips the tests.
    entered_ = true;
    if (!DemoDay::is_up()) return;
    kvtest::start_campaign_world(1, 1);
  }
  static void TearDownTestSuite() {
    if (!entered_) return;
    EXPECT_TRUE(kvtest::leave_demo_day_suite());
    // Cleared so that a repeated run of the suite in the same process starts from the beginning.
    entered_ = false;
  }
  void SetUp() override {
    // TearDown also runs after a skip or a failed assertion here. pot_ is still null then, and
    // TearDown returns on that before it touches the world.
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(DemoDay::is_up()) << DemoDay::bring_up_error;
    now_ = 100000;
    // The function holds a pointer to this fixture, so TearDown has to take it off again before
    // the fixture is destroyed.
    plat::set_time_source([this] { return now_; });
    // The search ends at the first match, since pot_ is part of the loop's condition. The group
    // must match too, because another company may hold a firm of the same name.
    for (i32 o = 1; o <= occupier_array.size() && !pot_; ++o)
      if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr)
        if (std::strcmp(f->get_name(), "The Copper Pot") == 0 && f->group_recno == 1) pot_ = f;
    ASSERT_NE(pot_, nullptr);
    company_ = group_array[1]->as_player_group();
    ASSERT_NE(company_, nullptr);
    // The slots of lists_ are suppliers, performer groups and furniture suppliers, in that order.
    // TearDown cuts the lists back to these lengths.
    lists_[0] = company_->get_supplier_count();
    lists_[1] = company_->get_perform_group_count();
    lists_[2] = company_->furni_supplier_count();
    held_before_.clear();
    // Record r is kept at r - 1. The count alone would not do, since a recipe made by a test may
    // take the place of a deleted record below the old size.
    for (i32 r = 1; r <= recipe_array.size(); ++r) held_before_.push_back(!recipe_array.is_deleted(r));
    offers_before_ = rand_cust.records.size();
    // The variables are cleared here and again in TearDown, so no test sees names set by another
    // or by the campaign.
    campaign_vars.clear();
    // Made last, because make_guest needs pot_ to be known.
    guest_ = &make_guest();
  }
  void TearDown() override {
    plat::set_time_source({});
    if (!pot_) return;
    // The panels are closed before the units are removed, since the ingredients panel keeps the
    // record numbers of its seller and buyer.
    if (customer_dialog_panel.is_visible()) customer_dialog_panel.close();
    if (buy_ingredients_panel.is_visible()) buy_ingredients_panel.close();
    Floor* storey = pot_->get_floor(1);
    // find_unit gives the place in the floor's list, which is what del_unit takes, and 0 when the
    // guest has already left.
    for (u16 u : guests_)
      if (i32 at = storey->find_unit(u)) storey->del_unit(at);
    // The visitors go after their units, and one that is already gone is passed over.
    for (u32 v : visitors_)
      if (visitor_array[i32(v)]) visitor_array.del(v);
    // Deletes the recipes a test added and keeps the older ones. With 12 records before the test,
    // record 13 goes as new, and record 5 goes if it was deleted at the start and is live now.
    // Walking down stays in range even if the size shrinks on the way.
    for (i32 r = recipe_array.size(); r >= 1; --r)
      if (!recipe_array.is_deleted(r) && (r > i32(held_before_.size()) || !held_before_[size_t(r - 1)]))
        recipe_array.del(r);
    while (rand_cust.records.size() > offers_before_) rand_cust.records.del(rand_cust.records.size());
    while (company_->get_supplier_count() > lists_[0]) company_->supplier_list.remove(company_->get_supplier_count());
    // Taking entries off the end restores the old list as long as new groups are appended. The
    // furniture suppliers below and the suppliers above rest on the same rule.
    while (company_->get_perform_group_count() > lists_[1])
      company_->perform_group_list.remove(company_->get_perform_group_count());
    while (company_->furni_supplier_count() > lists_[2])
      company_->furni_supplier_list.remove(company_->furni_supplier_count());
    campaign_vars.clear();
  }

  // A guest of The Copper Pot with its own visitor (spending level 50).
  UnitCustomer& make_guest() {
    Floor* storey = pot_->get_floor(1);
    i32 x = 0, y = 0, room = 0;
    // An EXPECT and not an ASSERT, because an ASSERT returns without a value and this method must
    // return a reference.
    EXPECT_TRUE(storey->find_unit_start_spot(kUnitCustomer, x, y, room));
    // The visitor comes first, since the unit is created with its number. The unit's number is
    // then written back into the visitor, so that each can find the other.
    const u32 v = visitor_array.add(pot_->city_no);
    visitors_.push_back(v);
    visitor_array[i32(v)]->f.budget_level = 50;
    const u16 r = storey->create_unit(kUnitCustomer, x, y, nullptr, 0, v, 0);
    // Noted for TearDown, as is the visitor above. A guest made by other means would stay in the
    // shared world.
    guests_.push_back(r);
    visitor_array[i32(v)]->f.unit = r;
    return *UnitCustomer::of(r);
  }
  // A new offer of the action played by the guest.
  RandCustInfo& give_offer(UnitCustomer& c, u8 action) {
    const i32 n = rand_cust.records.add();
    RandCustInfo& offer = *rand_cust.records[n];
    offer.action = action;
    offer.state = RandCustInfo::kHandedOut;
    // The visitor refers to its offer by record number, and 0 there makes it an ordinary visitor.
    // The offer's state stays at handed out until a script marks it used.
    c.get_visitor()->f.special_customer = u16(n);
    return offer;
  }
  // Course i of the guest set by hand.
  static void set_course(UnitCustomer& c, i32 i, u16 recipe, u32 state, i8 rating, bool drink = false) {
    // The count grows to take in course i and is never lowered here. A test that wants fewer
    // courses must set course_count itself, and courses are best filled from 1 up so that no unset
    // one lies between.
    c.tail.course_count = i16(std::max<i32>(c.tail.course_count, i));
    Course& k = c.course(i);
    // The item is a recipe record for a dish, not a catalogue number. Type 16 marks a drink for
    // the rating queries and 1 a dish.
    k.item = recipe, k.state = state, k.rating = rating, k.type = drink ? 16 : 1;
  }

  // The false keeps the message box away, and the report appears in the test's output instead. A
  // script that fails to compile is still returned, as an empty root that can be run without
  // effect.
  std::unique_ptr<ScriptStatementCompile> compile(const std::string& text) {
    auto root = std::make_unique<ScriptStatementCompile>();
    EXPECT_TRUE(root->compile(text.c_str(), false)) << root->get_message().c_str();
    return root;
  }
  // guest_ is read at each run, so a test that puts another guest there plays the next script with
  // that one. Running the same root again goes on with a WAIT that is still pending.
  i32 run(ScriptStatementCompile& root) {
    ScriptOwner owner;
    owner.context = kScriptCustomer;
    owner.unit = guest_;
    return root.execute(owner);
  }
  // The value of one call, run in the guest's script.
  // Read into a variable of the result's kind.
  ESValue result(const std::string& call, const char* kind = "INT") {
    // A call in INT becomes: "t" { INT x x = FUNC ( ... ) }. The kind must suit the reading the
    // caller does, as_int, as_float or as_str. The value is returned as a copy, since the script
    // and its variables end with this method.
    auto root = compile("\"t\" { " + std::string(kind) + " x x = " + call + " }");
    run(*root);
    return root->find_variable("x")->value();
  }
  // For commands run for their effect. Several may stand in one text and run in order within one
  // pass.
  void exec(const std::string& statements) {
    auto root = compile("\"t\" { " + statements + " }");
    run(*root);
  }
  static std::string n(i32 v) { return std::to_string(v); }
  // size() also covers deleted records, so live ones have to be counted one by one.
  static i32 live_recipes() {
    i32 live = 0;
    for (i32 r = 1; r <= recipe_array.size(); ++r) live += recipe_array.is_deleted(r) ? 0 : 1;
    return live;
  }
  // A new company recipe of the catalogue code, without ingredients.
  static i32 new_recipe(const char* code) {
    // A code the catalogue lacks fails the expectation and gives 0 instead of a record made from a
    // bad number. The tests check the result before using it.
    const i16 id = recipe_res.search(code);
    EXPECT_GT(id, 0) << code;
    return id > 0 ? recipe_array.add(u16(id), false, 0) : 0;
  }
  // A catalogue recipe with at least `optional` optional entries.
  static i16 recipe_with_optionals(i32 optional) {
    // Gives the first match in table order, so the same data always leads to the same recipe, and
    // 0 if none has enough optional entries.
    for (i32 id = 1; id <= recipe_res.count(); ++id) {
      i32 k = 0;
      for (i32 i = 1; i <= recipe_res[id].ingredients.size(); ++i)
        k += recipe_res[id].get_ingredient(i).optional ? 1 : 0;
      if (k >= optional) return i16(id);
    }
    return 0;
  }

  u32 now_ = 0;
  Firm* pot_ = nullptr;
  PlayerGroup* company_ = nullptr;
  UnitCustomer* guest_ = nullptr;
  i32 lists_[3] = {};
  // One entry for each recipe record at the start of the test, true if it was in use then.
  std::vector<bool> held_before_;  // by record number
  i32 offers_before_ = 0;
  // Record numbers and not pointers, so that TearDown can look up whether the unit is still there.
  std::vector<u16> guests_;
  std::vector<u32> visitors_;
  // Static because the suite's set-up and tear-down run without a fixture object.
  static inline bool entered_ = false;
};

// ---- recipes, ingredients and suppliers ----

TEST_F(ScriptCustomers, ScriptRecipeMissingOptionalNamesAndAdditions) {
  const i16 id = recipe_with_optionals(2);
  ASSERT_GT(id, 0) << "the demo catalogue has a recipe with two optional ingredients";
  const RecipeInfo& info = recipe_res[id];
  // The new recipe holds no ingredients yet, so at this point all the optional ones are missing.
  const i32 r = recipe_array.add(u16(id), false, 0);
  ASSERT_GT(r, 0);
  Recipe& recipe = *recipe_array[r];
  std::vector<std::string> names;  // the optional ones, last entry first
  std::vector<u16> optional;
  // Walked from the last entry to the first, the order in which the commands name and add missing
  // ingredients. optional[0] is therefore the one expected first.
  for (i32 i = info.ingredients.size(); i >= 1; --i)
    if (info.get_ingredient(i).optional) {
      optional.push_back(info.get_ingredient(i).ingredient);
      names.push_back(std::string("_") + ingred_res[info.get_ingredient(i).ingredient].name + "_");
    }
  // The call is left open for its last argument, the number of names wanted: 1 gives one name and
  // 0 gives them all.
  const std::string names_of = "FUNC ( \"get_missing_optional_ingredient_names_from_recipe\" , " + n(r) + " , ";
  // One script asks for both forms and is kept, so that running it again after a change shows the
  // new answers.
  auto root = compile("\"t\" { STRING s STRING t s = " + names_of + "1 ) t = " + names_of + "0 ) }");
  run(*root);
  EXPECT_EQ(std::string(root->find_variable("s")->value().as_str()), names[0]);
  const std::string word = txt_basic.text_misc_1();
  std::string all;
  // Builds the list as the command should. With W for the joining word, three names give "_a_, _b_
  // W _c_", two give "_a_ W _b_", and one stands alone because k == 0 is tested first.
  for (size_t k = 0; k < names.size(); ++k)
    all += (k == 0 ? "" : k + 1 == names.size() ? " " + word + " " : ", ") + names[k];
  EXPECT_EQ(std::string(root->find_variable("t")->value().as_str()), all);
  // This form gives the ingredient's number instead of its name, again for the last missing entry.
  EXPECT_EQ(result("FUNC ( \"get_missing_optional_ingredient_from_recipe\" , " + n(r) + " )").as_int(), optional[0]);

  // One added by name at level 2: the last; a second run names only the
  // one left.
  exec("FUNC ( \"add_missing_optional_ingredient_to_recipe\" , \"" + std::string(info.name) + "\" , 1 , 2 )");
  ASSERT_TRUE(recipe.find_ingredient(optional[0]));
  // A quality is 20 for each level, so level 2 gives 40. The recipe was named by its catalogue
  // name here, while later calls use the record number.
  EXPECT_EQ(recipe.get_ingredient(recipe.find_ingredient(optional[0]))->quality, 40);
  EXPECT_FALSE(recipe.find_ingredient(optional[1]));
  run(*root);
  EXPECT_EQ(std::string(root->find_variable("s")->value().as_str()), names[1]);
  // With one ingredient left, asking for one name and asking for all give the same text, without a
  // joining word.
  EXPECT_EQ(std::string(root->find_variable("t")->value().as_str()), names[1]);
  // n 2 with one missing adds that one.
  exec("FUNC ( \"add_missing_optional_ingredient_to_recipe\" , " + n(r) + " , 2 , 1 )");
  EXPECT_TRUE(recipe.find_ingredient(optional[1]));

  // An ingredient the catalogue recipe lacks changes nothing; a held one
  // takes the new quality; level 3 for all gives 60 to every one; 9 is
  // held at 120.
  u16 stranger = 0;
  // Finds an ingredient that the catalogue recipe does not list at all, whether as optional or
  // required.
  for (i32 g = 1; g <= ingred_res.count() && !stranger; ++g)
    if (!info.find_ingredient(g)) stranger = u16(g);
  const i32 held = recipe.ingredient_count();
  exec("FUNC ( \"add_ingredient_to_recipe\" , " + n(r) + " , " + n(stranger) + " , 5 )");
  EXPECT_EQ(recipe.ingredient_count(), held);
  exec("FUNC ( \"add_ingredient_to_recipe\" , " + n(r) + " , \"" + ingred_res[optional[0]].code + "\" , 5 )");
  EXPECT_EQ(recipe.ingredient_count(), held);
  // Level 5 replaces the 40 from before with 100, and the count above shows that the ingredient
  // was not entered a second time.
  EXPECT_EQ(recipe.get_ingredient(recipe.find_ingredient(optional[0]))->quality, 100);
  exec("FUNC ( \"add_all_ingredients_to_recipe\" , " + n(r) + " , 3 )");
  // The required ingredients are filled in too, so the recipe now has as many entries as its
  // catalogue definition.
  EXPECT_EQ(recipe.ingredient_count(), i32(info.ingredients.size()));
  for (i32 i = 1; i <= recipe.ingredient_count(); ++i) EXPECT_EQ(recipe.get_ingredient(i)->quality, 60);
  exec("FUNC ( \"add_all_ingredients_to_recipe\" , " + n(r) + " , 9 )");
  // Nine levels would make 180, which is cut to 120.
  EXPECT_EQ(recipe.get_ingredient(1)->quality, 120);
  // None missing: nothing added, the names empty.
  exec("FUNC ( \"add_missing_optional_ingredient_to_recipe\" , " + n(r) + " , 2 , 1 )");
  EXPECT_EQ(recipe.ingredient_count(), i32(info.ingredients.size()));
  run(*root);
  // Once nothing is missing, asking for all names gives an empty string.
  EXPECT_STREQ(root->find_variable("t")->value().as_str(), "");
  // A record that names nothing changes nothing and gives the zero answers.
  exec("FUNC ( \"add_all_ingredients_to_recipe\" , 0 , 3 )");
  EXPECT_STREQ(result("FUNC ( \"get_recipe_name\" , 30000 )", "STRING").as_str(), "");
  EXPECT_FLOAT_EQ(result("FUNC ( \"get_recipe_quality\" , 0 )", "FLOAT").as_float(), 0.0f);
}

TEST_F(ScriptCustomers, ScriptRecipeNamesWorthAndQuality) {
  // Both come from the same definition, so that the second one needs a number to tell it apart.
  const i32 a = new_recipe("SOUP1"), b = new_recipe("SOUP1");
  ASSERT_GT(b, 0);
  const i16 soup = recipe_res.search("SOUP1");
  // One more of a definition the company holds is numbered after it.
  EXPECT_EQ(std::string(result("FUNC ( \"get_recipe_name\" , " + n(b) + " )", "STRING").as_str()),
            std::string(recipe_res[soup].display_name) + " " + std::to_string(recipe_array[a]->version + 1));
  // These two take the catalogue number and not a record, and give the shown name and the table's
  // other name without a version number.
  EXPECT_STREQ(result("FUNC ( \"get_recipe_id_name\" , " + n(soup) + " )", "STRING").as_str(),
               recipe_res[soup].display_name);
  EXPECT_STREQ(result("FUNC ( \"get_recipe_id_eng_name\" , " + n(soup) + " )", "STRING").as_str(),
               recipe_res[soup].name);
  EXPECT_STREQ(result("FUNC ( \"get_ingredient_name\" , 1 )", "STRING").as_str(), ingred_res[1].name);
  EXPECT_STREQ(result("FUNC ( \"get_supplier_name\" , 1 )", "STRING").as_str(), supplier_res[1].name);
  EXPECT_STREQ(result("FUNC ( \"get_perform_group_name\" , 1 )", "STRING").as_str(), perform_group_res[1].name);
  EXPECT_STREQ(result("FUNC ( \"get_furni_supplier_name\" , 1 )", "STRING").as_str(), furni_supplier_res[1].name);
  // A number of 0 names no entry in any of these tables, and the answer is an empty string instead
  // of a read before the first row.
  for (const char* c : {"get_ingredient_name", "get_supplier_name", "get_recipe_id_name", "get_furni_supplier_name"})
    EXPECT_STREQ(result("FUNC ( \"" + std::string(c) + "\" , 0 )", "STRING").as_str(), "") << c;

  // Quality: the stars times 20. Worth: q (at least 1) x stock quality (at
  // least 10) x spending (at least 10) x 0.6, rounded.
  Recipe& ra = *recipe_array[a];
  const float stars = ra.quality_stars(0, false, false);
  EXPECT_FLOAT_EQ(result("FUNC ( \"get_recipe_quality\" , " + n(a) + " )", "FLOAT").as_float(), stars * 20);
  // The expected value is worked out from the recipe's own figures, with the lower limits applied
  // before the product.
  const double q = std::max(double(stars), 1.0), s = std::max(double(ra.ingredient_quality(0)), 10.0);
  const std::string worth = "FUNC ( \"get_recipe_worth\" , " + n(a) + " , 0 )";
  // The 50 is the spending level make_guest gives. With 3 stars and a stock quality of 60 the
  // worth is 3 x 60 x 50 x 0.6 = 5400.
  EXPECT_FLOAT_EQ(result(worth, "FLOAT").as_float(), float(std::round(q * s * 50 * 0.6)));
  guest_->get_visitor()->f.budget_level = 0;
  // The level is now 0 and counts as the least value, 10, so the same example gives 1080. The
  // script reads the level when it runs.
  EXPECT_FLOAT_EQ(result(worth, "FLOAT").as_float(), float(std::round(q * s * 10 * 0.6)));
  // A unit that is no customer counts as spending 10.
  EXPECT_FLOAT_EQ(result("FUNC ( \"get_recipe_worth\" , " + n(a) + " , 30000 )", "FLOAT").as_float(),
                  float(std::round(q * s * 10 * 0.6)));
}

TEST_F(ScriptCustomers, ScriptRecipeSuppliersJoinTheCompanyByEachTablesRule) {
  const std::string code = supplier_res[1].code, fcode = furni_supplier_res[1].code;
  std::string lower = code, flower = fcode;
  // The cast matters because tolower is undefined for the negative values a plain char may hold.
  for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  for (char& ch : flower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  // Makes sure that lowering changed the code. Otherwise the next step could not tell an exact
  // match from one that ignores case.
  ASSERT_NE(lower, code);
  const bool had = company_->has_supplier(1);
  exec("FUNC ( \"add_supplier\" , \"" + lower + "\" ) FUNC ( \"add_supplier\" , \"NOSUCH\" )");
  // Neither the lowered code nor the unknown one may add a supplier: this table is matched letter
  // for letter, while the furniture suppliers below are found by a lowered code.
  EXPECT_EQ(company_->get_supplier_count(), lists_[0]);
  exec("FUNC ( \"add_supplier\" , \"" + code + "\" )");
  EXPECT_TRUE(company_->has_supplier(1));
  // The company may already hold this supplier, and then the list must not grow.
  EXPECT_EQ(company_->get_supplier_count(), lists_[0] + (had ? 0 : 1));
  exec("FUNC ( \"add_furni_supplier\" , \"" + flower + "\" )");
  EXPECT_TRUE(company_->has_furni_supplier(1));
  const std::string pcode = perform_group_res[1].code;
  exec("FUNC ( \"add_perform_group\" , \"" + pcode + "\" ) FUNC ( \"add_perform_group\" , \"" + pcode + "\" )");
  EXPECT_TRUE(company_->has_perform_group(1));
  // The group is added twice in one script. The list may grow by one at most, or not at all if the
  // company had the group before.
  EXPECT_LE(company_->get_perform_group_count(), lists_[1] + 1);
  // An id that names no record adds nothing.
  exec("FUNC ( \"add_furni_supplier\" , 30000 ) FUNC ( \"add_perform_group\" , 0 )");
  EXPECT_FALSE(company_->has_furni_supplier(30000));
}

TEST_F(ScriptCustomers, ScriptRecipeCookingContestRecipeOfAnyRound) {
  const i32 r = new_recipe("OMELET1");
  ASSERT_GT(r, 0);
  Place* arena = func_place_named("Harbourton Arena", nullptr);
  ASSERT_NE(arena, nullptr);
  // The place holds the number of its contest. It may have none, so the checks that need one are
  // skipped when the record is null.
  CookCont* contest = cook_cont_array[arena->cook_cont];
  const std::string eng = recipe_res[recipe_array[r]->catalogue_id].name;
  const std::string ask = "FUNC ( \"is_cooking_contest_recipe\" , \"Harbourton Arena\" , \"" + eng + "\" )";
  if (contest) {
    u16 saved[CookCont::kRounds];
    std::memcpy(saved, contest->round_recipes, sizeof saved);
    // The rounds are emptied first, so that a recipe already entered cannot give the answer 1.
    // They are put back below, since the other tests use the same world.
    std::memset(contest->round_recipes, 0, sizeof saved);
    EXPECT_EQ(result(ask).as_int(), 0);
    // An entry in a round past the first is enough. The round holds a recipe record while the
    // command is given a name, so the match goes from the record to its catalogue entry and on to
    // the name.
    contest->round_recipes[4] = u16(r);
    EXPECT_EQ(result(ask).as_int(), 1);
    EXPECT_EQ(result("FUNC ( \"is_cooking_contest_recipe\" , \"Harbourton Arena\" , \"No Such Dish\" )").as_int(), 0);
    std::memcpy(contest->round_recipes, saved, sizeof saved);
  }
  // A place that does not exist answers 0, as an unknown dish does.
  EXPECT_EQ(result("FUNC ( \"is_cooking_contest_recipe\" , \"Nowhere Hall\" , \"" + eng + "\" )").as_int(), 0);
}

// ---- the customer's meal and the panels ----

TEST_F(ScriptCustomers, ScriptCustomerMealQueries) {
  // The third recipe is used if the catalogue has it, and stays 0 otherwise, which passes over the
  // check that needs it.
  const i32 a = new_recipe("SOUP1"), b = new_recipe("STEAK1"),
            mixed = recipe_res.search("MIXEDCAS") > 0 ? new_recipe("MIXEDCAS") : 0;
  ASSERT_GT(b, 0);
  const std::string me = " , 0 )";
  // Puts the command's name before the common end of the call, where 0 stands for the guest. Each
  // question compiles and runs a script of its own.
  auto ask = [&](const char* c) { return result("FUNC ( \"" + std::string(c) + "\"" + me).as_int(); };
  // No course: every answer 0.
  for (const char* c :
       {"get_recipe_with_highest_rating", "has_eaten_food", "has_ordered_favorite_food", "get_average_food_rating",
        "get_favorite_food_rating", "get_recipe_with_missing_optional_ingredient"})
    EXPECT_EQ(ask(c), 0) << c;
  // Ordered only: the favourite counts before it is eaten.
  guest_->get_visitor()->f.desired_recipe = recipe_array[b]->catalogue_id;
  // The course holds recipe record b, while the visitor's wish holds a catalogue number, so the
  // command has to compare through the record. The rating -1 means not rated yet.
  set_course(*guest_, 1, u16(b), Course::kOrdered, -1);
  EXPECT_EQ(ask("has_ordered_favorite_food"), 1);
  EXPECT_EQ(ask("has_eaten_food"), 0);
  // Ratings 70 and 70: the later; all 0: none.
  set_course(*guest_, 1, u16(a), Course::kEaten, 70);
  set_course(*guest_, 2, u16(b), Course::kEaten, 70);
  // With equal ratings the later course wins, so b is named and not a.
  EXPECT_EQ(ask("get_recipe_with_highest_rating"), b);
  EXPECT_EQ(ask("get_favorite_food_rating"), 70);
  // A rating of 0 does not count as a highest one, yet the courses still count as eaten below.
  guest_->course(1).rating = 0, guest_->course(2).rating = 0;
  EXPECT_EQ(ask("get_recipe_with_highest_rating"), 0);
  EXPECT_EQ(ask("has_eaten_food"), 1);
  // 50, 75 and an unrated -1 (and a drink): 62.
  set_course(*guest_, 1, u16(a), Course::kEaten, 50);
  set_course(*guest_, 2, u16(b), Course::kEaten, 75);
  set_course(*guest_, 3, u16(a), Course::kOrdered, -1);
  set_course(*guest_, 4, 1, Course::kEaten, 100, true);
  // (50 + 75) / 2 = 62.5, cut to 62. Counting the drink would give 75, and counting the -1 would
  // lower the result, so both must be left out.
  EXPECT_EQ(ask("get_average_food_rating"), 62);
  // The mixed case is never named, even when it lacks an optional one.
  if (mixed && recipe_array[mixed]->missing_optional_ingredient()) {
    // set_course does not lower the count, so it is cut to one course here. The earlier ones could
    // otherwise supply the answer.
    guest_->tail.course_count = 1;
    set_course(*guest_, 1, u16(mixed), Course::kEaten, 80);
    EXPECT_EQ(ask("get_recipe_with_missing_optional_ingredient"), 0);
  }
  // The favourite not ordered.
  guest_->get_visitor()->f.desired_recipe = u16(recipe_res.search("CAKE1"));
  EXPECT_EQ(ask("get_favorite_food_rating"), 0);
  // The script's answer is the visit score with its fraction cut off.
  EXPECT_EQ(ask("get_satisfaction"), i32(guest_->calc_visit_score()));

  // A name the command does not know is read as status 0. That is why "nonsense" fits a guest in
  // status 0 and not one in status 1.
  struct {
    u8 state;
    const char* name;
    i32 want;
  } const states[] = {{4, "eaten", 1}, {4, "EATING", 0}, {0, "nonsense", 1}, {8, "Leaving", 1}, {1, "nonsense", 0}};
  for (const auto& s : states) {
    guest_->head.meal_status = s.state;
    EXPECT_EQ(result("FUNC ( \"is_customer_status\" , 0 , \"" + std::string(s.name) + "\" )").as_int(), s.want)
        << s.name;
  }
  // Not a customer: 0.
  EXPECT_EQ(result("FUNC ( \"has_eaten_food\" , 30000 )").as_int(), 0);
}

TEST_F(ScriptCustomers, ScriptCustomerSittingChefsAndTheDialoguePanel) {
  // The flag is set by hand, so no walk to a chair is needed. The cast is there because ~ turns
  // the flag into an int.
  guest_->f.flags &= u8(~Unit::kSeated);
  EXPECT_EQ(result("FUNC ( \"is_unit_sitting\" , 0 )").as_int(), 0);
  guest_->f.flags |= Unit::kSeated;
  EXPECT_EQ(result("FUNC ( \"is_unit_sitting\" , 0 )").as_int(), 1);
  // Naming the guest by record number gives the same answer as 0.
  EXPECT_EQ(result("FUNC ( \"is_unit_sitting\" , " + n(guest_->f.record_no) + " )").as_int(), 1);
  // -1: the shown place's player unit; no place shown, none.
  EXPECT_EQ(result("FUNC ( \"is_unit_sitting\" , -1 )").as_int(), 0);

  // The chefs are counted on The Copper Pot's own list, because 0 in the command stands for the
  // guest and leads to the firm the guest is in.
  i32 chefs = 0;
  for (i32 i = 1; i <= pot_->unit_count(); ++i)
    if (Unit* u = unit_array[pot_->get_unit(i)]; u && u->f.unit_type == kUnitChef) ++chefs;
  EXPECT_EQ(result("FUNC ( \"get_firm_chef_count\" , 0 )").as_int(), chefs);

  customer_dialog_panel.chef_recno = 0;
  EXPECT_EQ(result("FUNC ( \"get_customer_dialog_panel_chef_recno\" )").as_int(), 0);
  customer_dialog_panel.chef_recno = -2;  // sign-extended
  // A negative number must come through as it is and not as a large positive one.
  EXPECT_EQ(result("FUNC ( \"get_customer_dialog_panel_chef_recno\" )").as_int(), -2);
  customer_dialog_panel.chef_recno = 0;
  exec("FUNC ( \"enable_customer_dialog_panel_chef_select\" )");
  EXPECT_TRUE(customer_dialog_panel.chef_button.is_visible());
  exec("FUNC ( \"disable_customer_dialog_panel_chef_select\" )");
  EXPECT_FALSE(customer_dialog_panel.chef_button.is_visible());
  exec("FUNC ( \"open_customer_dialog_panel\" )");
  EXPECT_TRUE(customer_dialog_panel.is_visible());
  exec("FUNC ( \"close_city_view_interfaces\" )");  // the dialogue group stays open
  EXPECT_TRUE(customer_dialog_panel.is_visible());
  customer_dialog_select_chef_panel.open();
  EXPECT_TRUE(customer_dialog_select_chef_panel.is_visible());
  exec("FUNC ( \"close_customer_dialog_select_chef_panel\" )");
  EXPECT_FALSE(customer_dialog_select_chef_panel.is_visible());
  // The chef selection is already closed here, so this also runs the command on a hidden panel
  // before closing the dialogue.
  exec("FUNC ( \"close_customer_dialog_select_chef_panel\" ) FUNC ( \"close_customer_dialog_panel\" )");
  EXPECT_FALSE(customer_dialog_panel.is_visible());
  // No place shown: the registration opens nowhere.
  EXPECT_EQ(func_register_place_floor(), 0);
  // No place is shown, so there is no floor to open on. The line runs the command through that
  // case without a result to compare.
  exec("FUNC ( \"show_cook_cont_register_interface\" )");
}

TEST_F(ScriptCustomers, ScriptCustomerThePlacesPlayerUnitAndTheRegistrationFloor) {
  ScriptStatementCompile show;
  ASSERT_TRUE(show.compile("\"v\" { FUNC ( \"set_view_mode\" , \"place_view\" , \"Harbourton Arena\" ) }", false));
  // The view commands run here for the game and not for the guest, so the owner carries the game
  // instead of a unit.
  ScriptOwner game_owner;
  game_owner.context = kScriptGame;
  game_owner.game = &game;
  // Taken before the script changes the view, and written back as the last step of the test.
  const u16 shown_before = place_view.place_floor;
  show.execute(game_owner);
  Place* arena = place_view.get_place();
  ASSERT_NE(arena, nullptr);
  const i32 who = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 30, 30, 0, "", "q");
  ASSERT_NE(who, 0);
  // The place's own player unit is kept and put back, since the test sets another one by hand.
  const i16 player = arena->player_unit;
  arena->player_unit = i16(who);
  // -1 now leads from the shown place to this unit, so its seat flag decides the answer and not
  // the guest's.
  unit_array[who]->f.flags |= Unit::kSeated;
  EXPECT_EQ(result("FUNC ( \"is_unit_sitting\" , -1 )").as_int(), 1);
  unit_array[who]->f.flags &= u8(~Unit::kSeated);
  EXPECT_EQ(result("FUNC ( \"is_unit_sitting\" , -1 )").as_int(), 0);
  // The registration opens on the shown place's floor.
  EXPECT_EQ(func_register_place_floor(), arena->floor_recno);
  // With a named contest there it opens (the suite's contests are recorded,
  // so the arena gets one of its own).
  const u16 level = game.tutorial_level;
  const i32 had = arena->cook_cont;
  const i32 contest = cook_cont_array.add(u16(arena->floor_recno));
  ASSERT_NE(contest, 0);
  cook_cont_array[contest]->set_file_name("HARBOURTON COOKING CONTEST 1");
  // From here the arena points to the test's own contest. The name above was set first, because
  // the command needs a named one.
  arena->cook_cont = contest;
  exec("FUNC ( \"show_cook_cont_register_interface\" )");
  EXPECT_TRUE(cook_cont_reg_panel.is_visible());
  // The panel is closed while its contest still exists, ahead of the deletion below.
  if (cook_cont_reg_panel.is_visible()) cook_cont_reg_panel.close();
  if (tutorial.is_running()) tutorial.stop();
  game.tutorial_level = level;
  // The old number goes back before the contest is deleted, so the arena does not point to a
  // deleted record. The player unit is treated the same way before del_unit.
  arena->cook_cont = had;
  cook_cont_array.del(contest);
  arena->player_unit = player;
  place_view.del_unit(who);
  ScriptStatementCompile back;
  ASSERT_TRUE(back.compile("\"b\" { FUNC ( \"exit_place_view\" ) }", false));
  back.execute(game_owner);
  // The view keeps the place it last showed; the other tests start as the
  // suite began.
  place_view.place_floor = shown_before;
}

TEST_F(ScriptCustomers, ScriptCustomerIngredientsPanelSellsForTheBuyerAndEmptiesTheSeller) {
  ASSERT_GT(guest_->add_inventory(1, 1, 10, 80, 2.0f), 0);
  // make_guest does not change guest_, so the first guest stays the seller and the owner of the
  // script.
  const i32 chef = make_guest().f.record_no;  // any unit may be the buyer
  // The start time is written into the text as a number. With now_ at 100000 and a limit of 5000,
  // the panel must stay open up to 104999 and close at 105000. The buyer is set before the panel
  // opens.
  auto root = compile("\"t\" { FUNC ( \"set_ingredients_panel_buyer\" , " + n(chef) +
                      " ) WAIT { FUNC ( \"open_ingredients_panel\" , 0 , " + n(i32(now_)) + " , 5000 ) } EXIT }");
  EXPECT_EQ(run(*root), kRunWaiting);
  EXPECT_TRUE(buy_ingredients_panel.is_visible());
  EXPECT_EQ(buy_ingredients_panel.seller, guest_->f.record_no);
  EXPECT_EQ(buy_ingredients_panel.buyer, chef);
  now_ += 4999;
  // One millisecond short of the limit, the script still waits and the goods are still there.
  EXPECT_EQ(run(*root), kRunWaiting);
  EXPECT_EQ(guest_->inventory_count(), 1);
  now_ += 1;  // timed out: closed, the unsold goods gone
  // The call in WAIT has come true, so the script goes on to EXIT, which ends the pass.
  EXPECT_EQ(run(*root), kRunEndPass);
  EXPECT_FALSE(buy_ingredients_panel.is_visible());
  EXPECT_EQ(guest_->inventory_count(), 0);
}

// ---- the parameters of an offer ----

TEST_F(ScriptCustomers, ScriptParaRecipeChoiceAndTheRecipeOfTheOffer) {
  RandCustInfo& offer = give_offer(*guest_, RandCustInfo::kTellRecipe);
  offer.recipe = 7;
  // A recipe already set in the offer is given back as it is, without a draw.
  EXPECT_EQ(result("PARA ( \"get_recipe_id\" , 0 )").as_int(), 7);
  // Nothing fixed: every catalogue recipe not held and without a table
  // grade is a candidate (BRUSCH1 and BURGER1 let go for the test, TART1
  // too, whose grade the table fixes); the draw is kept.
  struct LetGo {
    std::vector<std::pair<Recipe*, u16>> held;
    ~LetGo() {
      for (auto& [r, id] : held) r->catalogue_id = id;
    }
  } let_go;
  // Records of the three recipes are turned into this one for a while, which makes the company
  // appear not to hold them.
  const u16 cake = u16(recipe_res.search("CAKE1"));
  std::vector<i32> free_ids;
  for (const char* code : {"BRUSCH1", "BURGER1", "TART1"}) {
    const i16 id = recipe_res.search(code);
    ASSERT_GT(id, 0) << code;
    free_ids.push_back(id);
    // Repeats until no record of that definition is found, since the company may hold several.
    // Each pass changes the number searched for, so the loop ends.
    for (i32 r; (r = recipe_array.find_by_res_id(u16(id))) != 0;) {
      let_go.held.push_back({recipe_array[r], u16(id)});
      recipe_array[r]->catalogue_id = cake;
    }
  }
  std::vector<i32> drawn_ids;
  for (i32 k = 0; k < 24; ++k) {
    // With 0 in the offer the command has to draw again. Without this the first draw would be
    // repeated 24 times.
    offer.recipe = 0;
    drawn_ids.push_back(result("PARA ( \"get_recipe_id\" , 0 )").as_int());
  }
  // Both free recipes must turn up. If they are equally likely, the chance that 24 draws miss one
  // of them is about 1 in 8 million.
  for (i32 i = 0; i < 2; ++i) EXPECT_NE(std::count(drawn_ids.begin(), drawn_ids.end(), free_ids[size_t(i)]), 0);
  // The two counts make up all 24 draws, so TART1 and the recipes the company holds were not
  // drawn.
  EXPECT_EQ(std::count(drawn_ids.begin(), drawn_ids.end(), free_ids[0]) +
                std::count(drawn_ids.begin(), drawn_ids.end(), free_ids[1]),
            24);
  const i32 drawn = drawn_ids.back();
  // The draw is written into the offer, which is why the next question gives the same recipe.
  EXPECT_EQ(offer.recipe, drawn);
  EXPECT_EQ(result("PARA ( \"get_recipe_id\" , 0 )").as_int(), drawn);
  // A class no recipe has: no candidate, the code stays 0.
  offer.recipe = 0;
  offer.recipe_class = 999;
  EXPECT_EQ(result("PARA ( \"get_recipe_id\" , 0 )").as_int(), 0);
  EXPECT_EQ(offer.recipe, 0);

  // Level 5: quality 100; an optional ingredient the offer does not list is
  // left out.
  const i16 id = recipe_with_optionals(2);
  ASSERT_GT(id, 0);
  const RecipeInfo& info = recipe_res[id];
  std::vector<u16> optional;
  for (i32 i = 1; i <= info.ingredients.size(); ++i)
    if (info.get_ingredient(i).optional) optional.push_back(info.get_ingredient(i).ingredient);
  offer.recipe = id;
  // One optional ingredient goes on the offer's list, so that the new recipe can be checked for
  // one that must be there and one that must not.
  const i16 listed = i16(optional[0]);
  offer.ingredients.add(&listed);
  // The answer is the record number of the new recipe, or 0 when none was made.
  const i32 r = result("PARA ( \"add_recipe_from_para\" , 0 , 5 )").as_int();
  ASSERT_GT(r, 0);
  const Recipe& made = *recipe_array[r];
  EXPECT_EQ(made.catalogue_id, u16(id));
  EXPECT_TRUE(made.find_ingredient(optional[0]));
  EXPECT_FALSE(made.find_ingredient(optional[1]));
  for (i32 i = 1; i <= made.ingredient_count(); ++i) EXPECT_EQ(made.get_ingredient(i)->quality, 100);
  // An ordinary visitor has no offer: 0 and no recipe.
  guest_->get_visitor()->f.special_customer = 0;
  // The size is taken before the call, to show that no record was added and not just that the
  // answer was 0.
  const i32 size = recipe_array.size();
  EXPECT_EQ(result("PARA ( \"add_recipe_from_para\" , 0 , 5 )").as_int(), 0);
  EXPECT_EQ(recipe_array.size(), size);
}

TEST_F(ScriptCustomers, ScriptParaGettersAndTheUseState) {
  RandCustInfo& offer = give_offer(*guest_, RandCustInfo::kChefJoin);
  // Different values are used for most fields, so a command that read the wrong one would be
  // noticed.
  offer.price = 45.5f, offer.supplier = 2, offer.perform_group = 3, offer.furni_supplier = 1;
  offer.salary = 2600, offer.ingredient_count = 2, offer.skill = 55;
  // Names are stored as numbers in the name table. A last name of 0 stands for none and is read as
  // an empty string below.
  offer.first_name = unit_name_res.search("Elsa"), offer.last_name = 0;
  EXPECT_FLOAT_EQ(result("PARA ( \"get_price\" , 0 )", "FLOAT").as_float(), 45.5f);
  struct {
    const char* keyword;
    i32 want;
  } const ints[] = {{"get_supplier_id", 2},
                    {"get_perform_group_id", 3},
                    {"get_furni_supplier_id", 1},
                    {"get_chef_expected_salary", 2600},
                    {"get_optional_ingredient_count", 2},
                    {"get_skill", 55}};
  for (const auto& k : ints)
    EXPECT_EQ(result("PARA ( \"" + std::string(k.keyword) + "\" , 0 )").as_int(), k.want) << k.keyword;
  ASSERT_GT(offer.first_name, 0);
  EXPECT_STREQ(result("PARA ( \"get_chef_first_name\" , 0 )", "STRING").as_str(),
               unit_name_res[offer.first_name].display);
  EXPECT_STREQ(result("PARA ( \"get_chef_last_name\" , 0 )", "STRING").as_str(), "");
  EXPECT_FLOAT_EQ(result("PARA ( \"get_mysterious_item_price\" , \"no such thing\" )", "FLOAT").as_float(), 0.0f);
  // By code or shown name, letter case aside.
  if (mysterious_item_res.loaded() && mysterious_item_res.count() >= 1) {
    const MysteriousItemInfo& item = mysterious_item_res[1];
    std::string lower = item.name;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string& name : {std::string(item.code), lower})
      EXPECT_FLOAT_EQ(result("PARA ( \"get_mysterious_item_price\" , \"" + name + "\" )", "FLOAT").as_float(),
                      item.value)
          << name;
  }
  exec("PARA ( \"mark_script_used\" , 0 )");
  // The command writes to the offer itself, which a dialogue uses to mark that it has been played.
  EXPECT_EQ(offer.state, RandCustInfo::kUsed);
  // Not a customer: zero answers.
  EXPECT_EQ(result("PARA ( \"get_skill\" , 30000 )").as_int(), 0);
  EXPECT_STREQ(result("PARA ( \"get_chef_first_name\" , 30000 )", "STRING").as_str(), "");
  // An unknown command still compiles, and gives 0 when it runs.
  EXPECT_EQ(result("PARA ( \"no_such_command\" , 0 )").as_int(), 0);
}

TEST_F(ScriptCustomers, ScriptParaInventoryFromTheOfferAndAtRandom) {
  RandCustInfo& offer = give_offer(*guest_, RandCustInfo::kSellIngredient);
  // The four values are ingredient, quality, amount and price. The checks below read 70 as the
  // quality and 5 as the amount of the second entry.
  offer.stock.push_back({ingred_res.search("SALMON"), 80, 10, 4.5f});
  offer.stock.push_back({ingred_res.search("PRAWN"), 70, 5, 6.0f});
  exec("PARA ( \"add_inventory_from_para\" , 0 )");
  ASSERT_EQ(guest_->inventory_count(), 2);
  const InventoryRecord* first = guest_->get_inventory(1);  // the last item comes first
  EXPECT_EQ(first->ingredient, u16(ingred_res.search("PRAWN")));
  EXPECT_FLOAT_EQ(first->amount, 5);
  EXPECT_EQ(first->quality, 70);
  // Deleted from the end, since removing an entry may move those after it. The guest must be empty
  // for the exact count of five below.
  for (i32 i = guest_->inventory_count(); i >= 1; --i) guest_->del_inventory(i);

  // At random: five different ingredients of the table that may be sold,
  // quality 80 to 100, a price of 1.2 to 2.0 times the purchase price.
  exec("PARA ( \"add_inventory_randomly\" , 0 )");
  ASSERT_EQ(guest_->inventory_count(), 5);
  std::vector<u16> seen;
  for (i32 i = 1; i <= 5; ++i) {
    const InventoryRecord& in = *guest_->get_inventory(i);
    const IngredInfo& info = ingred_res[in.ingredient];
    EXPECT_TRUE(info.counts_for_importance && !info.t_flag) << info.code;
    // The ingredients met so far are kept in seen, so a repeated one is noticed at its second
    // place.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), in.ingredient), 0);
    seen.push_back(in.ingredient);
    EXPECT_GE(in.quality, 80);
    EXPECT_LE(in.quality, 100);
    // For a purchase price of 5 the range is 6 to 10. The small margin allows for rounding in
    // float arithmetic.
    EXPECT_GE(in.unit_price, 1.2f * info.purchase_price - 1e-4f);
    EXPECT_LE(in.unit_price, 2.0f * info.purchase_price + 1e-4f);
    const float q = in.amount;
    EXPECT_TRUE(q == 10 || q == 100 || q == 500 || q == 999) << q;
  }
}

TEST_F(ScriptCustomers, ScriptParaCampaignVariables) {
  exec(
      "PARA ( \"add_campaign_variable\" , \"Half\" , 0.5 ) PARA ( \"add_campaign_variable\" , \"N\" , -42 )"
      " PARA ( \"add_campaign_variable\" , \"T\" , \"  17 apples\" )");
  // Values are kept as text, a fraction with six decimals. The name was added as "Half" and is
  // found as "half".
  EXPECT_STREQ(result("PARA ( \"get_campaign_variable_str\" , \"half\" )", "STRING").as_str(), "0.500000");
  // Read as a whole number, "0.500000" ends at the point and gives 0.
  EXPECT_EQ(result("PARA ( \"get_campaign_variable_int\" , \"Half\" )").as_int(), 0);
  EXPECT_FLOAT_EQ(result("PARA ( \"get_campaign_variable_float\" , \"Half\" )", "FLOAT").as_float(), 0.5f);
  EXPECT_EQ(result("PARA ( \"get_campaign_variable_int\" , \"N\" )").as_int(), -42);
  // Leading blanks are passed over and reading stops at the first character that is no digit,
  // which leaves 17.
  EXPECT_EQ(result("PARA ( \"get_campaign_variable_int\" , \"T\" )").as_int(), 17);
  EXPECT_EQ(result("PARA ( \"has_campaign_variable\" , \"Never\" )").as_int(), 0);
  // The answer is the variable's position and not a plain 1, so scripts can test it against 0
  // alone.
  EXPECT_EQ(result("PARA ( \"has_campaign_variable\" , \"N\" )").as_int(), campaign_vars.find("N"));
  // set keeps the kind it was made with; del takes it away.
  exec("PARA ( \"set_campaign_variable\" , \"N\" , 2.5 )");
  EXPECT_STREQ(campaign_vars.get_text("N"), "2.500000");
  // The text is now "2.500000", but the variable is still marked as a whole number.
  EXPECT_EQ(campaign_vars.entry(campaign_vars.find("N"))->kind, kValInt);
  exec("PARA ( \"del_campaign_variable\" , \"N\" )");
  EXPECT_EQ(campaign_vars.find("N"), 0);
  // A name longer than its field is cut.
  exec("PARA ( \"add_campaign_variable\" , \"AVeryLongVariableName\" , 1 )");
  // The name is kept to its first 15 characters, and the cut form finds it.
  EXPECT_NE(campaign_vars.find("AVeryLongVariab"), 0);
}

// ---- the dialogue scripts of the random-customer file ----

// The player's click on the guest: the table's unit_is_clicked row, run
// as it is (the arrow shown), answering 1.
void clicked_guest(ESFuncState& call, const ScriptOwner& owner) {
  // The real command runs first for what it does besides answering, such as showing the arrow. Its
  // answer is then replaced by 1, as if the guest had been clicked.
  func_unit_is_clicked(call, owner);
  call.set_int(1);
}

// Pairs a script with the action its offer must carry. Several scripts may share an action, and
// the checks after a dialogue go by the action.
struct DialogueCase {
  const char* script;
  u8 action;
};

TEST_F(ScriptCustomers, ScriptCustomerDialogueScriptsPlayTheirOffersToTheEnd) {
  // A copy of the command table in which one row is changed. It is declared before swap and so
  // outlives it, which is needed because set_rows is given a span and not the vector.
  std::vector<ScriptCommand> rows(func_commands().begin(), func_commands().end());
  for (ScriptCommand& row : rows)
    if (std::strcmp(row.keyword, "unit_is_clicked") == 0) row.start = clicked_guest;
  // Puts the changed rows in place and restores the standard ones when the test ends, also after a
  // failed assertion. Without that, later tests would see every guest as clicked.
  struct TableSwap {
    explicit TableSwap(std::span<const ScriptCommand> rows) { keyword_table(CallKind::func).set_rows(rows); }
    ~TableSwap() { keyword_table(CallKind::func).set_rows(func_commands()); }
  } swap(rows);
  city_view.adventure_mode = 1;
  const float cash = company_->cash;
  // A round sum that covers the purchases, so that the price paid can be read from what is left.
  company_->cash = 100000;
  // A chef of The Copper Pot whom the teacher names.
  const i32 chef = result("FUNC ( \"add_staff\" , \"The Copper Pot\" , \"Elsa\" , \"Bramwell\" , 0 )").as_int();
  ASSERT_GT(chef, 0);
  // Recipes of the classes the game leaves out are listed already, so that
  // every draw of the teacher's lesson lands.
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    if (recipe_res[id].main_class() > RecipeRes::class_count()) unit_array[chef]->as_chef()->add_skill(id, 0);
  // Its restaurant shown (the newest of that name), so that the dialogue
  // picks it as the speaking chef.
  ASSERT_NE(unit_array[chef]->get_firm(), nullptr);
  city_view.enter_firm_floor(unit_array[chef]->get_firm()->record_no, 1);
  ASSERT_EQ(Cust4Dlg::pick_speaking_chef(), chef);
  // Looks from the end of the table for a furniture supplier the company does not have, so that
  // gaining it can be seen. supplier and group below are found the same way.
  u16 furni = 0;
  for (i32 k = furni_supplier_res.count(); k >= 1 && !furni; --k)
    if (!company_->has_furni_supplier(u16(k))) furni = u16(k);
  const i16 brusch = recipe_res.search("BRUSCH1");

  u16 supplier = 0, group = 0;
  for (i32 k = supplier_res.count(); k >= 1 && !supplier; --k)
    if (!company_->has_supplier(u16(k))) supplier = u16(k);
  for (i32 k = perform_group_res.count(); k >= 1 && !group; --k)
    if (!company_->has_perform_group(u16(k))) group = u16(k);
  const DialogueCase cases[] = {
      {"TELL_RECIPE_1.TXT", RandCustInfo::kTellRecipe},
      {"TELL_RECIPE_2.TXT", RandCustInfo::kTellRecipe},
      {"BUY_RECIPE_1.TXT", RandCustInfo::kBuyRecipe},
      {"INCREASE_SKILL_1.TXT", RandCustInfo::kIncreaseSkill},
      {"SELL_INGREDIENT_1.TXT", RandCustInfo::kSellIngredient},
      {"SELL_INGREDIENT_2.TXT", RandCustInfo::kSellIngredient},
      {"TELL_FURNI_SUPPLIER_1.TXT", RandCustInfo::kTellFurniSupplier},
      {"TELL_SUPPLIER_1.TXT", RandCustInfo::kTellSupplier},
      {"TELL_PERFORM_GROUP_1.TXT", RandCustInfo::kTellPerformGroup},
      {"CHEF_JOIN_1.TXT", RandCustInfo::kChefJoin},
      {"TELL_INGREDIENT_1.TXT", RandCustInfo::kTellIngredient},
  };
  for (const DialogueCase& k : cases) {
    SCOPED_TRACE(k.script);
    // A new guest for each script, since one offer is played per guest. run picks it up through
    // guest_.
    guest_ = &make_guest();
    guest_->f.flags |= Unit::kSeated;
    RandCustInfo& offer = give_offer(*guest_, k.action);
    // The fields are filled alike for all the actions, and each script reads those it needs.
    offer.recipe = brusch, offer.price = 250, offer.skill = 20, offer.furni_supplier = i16(furni);
    offer.first_name = unit_name_res.search("Elsa"), offer.last_name = unit_name_res.search("Bramwell");
    offer.stock.push_back({ingred_res.search("SALMON"), 80, 10, 4.5f});
    offer.supplier = i16(supplier), offer.perform_group = i16(group), offer.ingredient_count = 1, offer.salary = 2400;
    // Elsa Bramwell is already on the staff as the teacher's chef, so the chef who wants to join
    // needs another name.
    if (k.action == RandCustInfo::kChefJoin)
      offer.first_name = unit_name_res.search("Arno"), offer.last_name = unit_name_res.search("Tollan");
    // The tip's guest ate a soup that lacks its optional ingredients.
    const i32 soup = k.action == RandCustInfo::kTellIngredient ? new_recipe("SOUP1") : 0;
    // The soup is new and has no ingredients, which gives the tip something to name and the check
    // below a known start of 0.
    if (soup) set_course(*guest_, 1, u16(soup), Course::kEaten, 70);
    const char* text = script_res.get_script(k.script);
    ASSERT_NE(text, nullptr);
    auto root = compile(text);
    // Counted after the soup was made, so that a gain comes from the dialogue itself.
    const i32 recipes = live_recipes();
    const i32 skills = unit_array[chef]->as_chef()->skill_entry_count();
    i32 most_goods = 0;
    bool panel_shown = false;
    // Up to 100 passes of 2.5 seconds each, 250 seconds of game clock, unless the offer is used
    // sooner. The limit ends a dialogue that gets stuck.
    for (i32 f = 0; f < 100 && offer.state != RandCustInfo::kUsed; ++f) {
      run(*root);
      panel_shown = panel_shown || customer_dialog_panel.is_visible();
      // The goods are gone by the time the loop ends, so the largest number seen on the way is
      // kept.
      most_goods = std::max(most_goods, guest_->inventory_count());
      now_ += 2500;
    }
    EXPECT_EQ(offer.state, RandCustInfo::kUsed);
    EXPECT_FALSE(customer_dialog_panel.is_visible());
    EXPECT_FALSE(buy_ingredients_panel.is_visible());
    u32 arrow = 0;
    char hand = 0;
    // The arrow, item 87, must be gone or already marked for removal. The order matters: the item
    // is looked up after find_carried_item has filled in its number.
    EXPECT_FALSE(guest_->find_carried_item(87, arrow, hand) && !(item_array[i32(arrow)]->flags & Item::kRemoving));
    switch (k.action) {
      case RandCustInfo::kTellRecipe:
        EXPECT_TRUE(panel_shown);
        EXPECT_EQ(live_recipes(), recipes + 1);
        break;
      case RandCustInfo::kBuyRecipe:
        EXPECT_EQ(live_recipes(), recipes + 1);
        // The offer's price of 250 has been paid, and the cash is then set back for the cases that
        // follow.
        EXPECT_FLOAT_EQ(company_->cash, 100000 - 250);
        company_->cash = 100000;
        break;
      case RandCustInfo::kIncreaseSkill:
        // One lesson adds three entries to the chef's skills.
        EXPECT_EQ(unit_array[chef]->as_chef()->skill_entry_count(), skills + 3);
        break;
      case RandCustInfo::kTellSupplier:
        EXPECT_TRUE(company_->has_supplier(supplier));
        break;
      case RandCustInfo::kTellPerformGroup:
        EXPECT_TRUE(company_->has_perform_group(group));
        break;
      case RandCustInfo::kChefJoin: {
        const i32 joined = result("FUNC ( \"get_staff_recno\" , \"Arno\" , \"Tollan\" )").as_int();
        ASSERT_GT(joined, 0);
        EXPECT_EQ(unit_array[joined]->as_staff()->staff.salary, 2400);
        // Arno Tollan is dismissed again. The end of this test needs a chef by that name whom the
        // company does not employ.
        exec("FUNC ( \"del_staff\" , \"Arno\" , \"Tollan\" )");
        break;
      }
      case RandCustInfo::kTellIngredient:
        // The offer asks for one optional ingredient, and the soup started with none.
        EXPECT_EQ(recipe_array[soup]->ingredient_count(), 1);
        break;
      case RandCustInfo::kSellIngredient:
        // Offered in the panel, and gone with the guest once it closed.
        EXPECT_GE(most_goods, std::strcmp(k.script, "SELL_INGREDIENT_1.TXT") == 0 ? 1 : 5)
            << "the goods shown in the panel";
        EXPECT_EQ(guest_->inventory_count(), 0);
        break;
      // Of the actions in the table, the furniture supplier's is the one left for this branch.
      default:
        EXPECT_TRUE(company_->has_furni_supplier(furni));
    }
    // Used: the guest's script says no more, whatever is clicked.
    const i32 after = live_recipes();
    // The click still answers 1 on these passes, so the used state is what must keep the script
    // quiet.
    for (i32 f = 0; f < 3; ++f) run(*root);
    EXPECT_EQ(live_recipes(), after);
  }
  // A teacher whose chef the company does not employ is an ordinary guest:
  // no arrow, the offer kept.
  guest_ = &make_guest();
  guest_->f.flags |= Unit::kSeated;
  RandCustInfo& lesson = give_offer(*guest_, RandCustInfo::kIncreaseSkill);
  // The name exists in the name table, but nobody on the staff bears it now.
  lesson.first_name = unit_name_res.search("Arno"), lesson.last_name = unit_name_res.search("Tollan");
  auto teacher = compile(script_res.get_script("INCREASE_SKILL_1.TXT"));
  for (i32 f = 0; f < 5; ++f) run(*teacher);
  u32 arrow = 0;
  char hand = 0;
  // No arrow may show over the guest after five passes, and the offer below is still open.
  EXPECT_FALSE(guest_->find_carried_item(87, arrow, hand));
  EXPECT_EQ(lesson.state, RandCustInfo::kHandedOut);
  // The chef, the cash and the view are put back by hand, since TearDown does not cover them.
  exec("FUNC ( \"del_staff\" , \"Elsa\" , \"Bramwell\" )");
  company_->cash = cash;
  city_view.adventure_mode = 0;
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
}

// A restaurant closing with a special visitor held in its scripted scene:
// the scene is broken off (the script emptied, the arrow and its event key
// dropped, the unit's own task back) so that the guest can leave.
TEST_F(ScriptCustomers, ClosingBreaksOffASpecialVisitorsScene) {
  // A reference into the visitor's record, so the checks after the closing see what check_closing
  // changed.
  Visitor& v = *guest_->get_visitor();
  v.f.scripted = 1;
  v.set_script("SELL_MYSTERIOUS_ITEM_1");
  // Shows the arrow and also enters the key for clicks on this unit, as the assertion below
  // confirms.
  func_show_arrow(*guest_);
  ASSERT_NE(game_event_sys.find_event(guest_->f.record_no, GameEventSys::kUnit), 0);
  guest_->f.flags |= Unit::kInterrupted;
  // Both values are kept because check_closing may change them, and the restaurant serves the
  // other tests as well.
  const i32 state = pot_->open_state;
  const float close_time = pot_->actual_close_time;
  pot_->check_closing();
  EXPECT_FALSE(v.has_script());
  EXPECT_FALSE(guest_->f.flags & Unit::kInterrupted);
  EXPECT_EQ(game_event_sys.find_event(guest_->f.record_no, GameEventSys::kUnit), 0);
  // An ordinary guest in a scene is left to it.
  UnitCustomer& other = make_guest();
  other.f.flags |= Unit::kInterrupted;
  pot_->check_closing();
  EXPECT_TRUE(other.f.flags & Unit::kInterrupted);
  // The flag was set by hand, so it is cleared before the guest is removed.
  other.f.flags &= u8(~Unit::kInterrupted);
  pot_->open_state = state, pot_->actual_close_time = close_time;
}

}  // namespace
