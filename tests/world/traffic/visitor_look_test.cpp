// Preparing visitors for a restaurant: expectations from its food rating
// and price level, the look's model class and reset, and the special
// customer's wish, suitability, script name, chef look and giving back.
#include <gtest/gtest.h>

#include <set>

#include "app/seams/script_seam.h"
#include "support/silent_seams.h"
#include "game/game.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"
#include "visitor_fixture.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/staff/rand_cust.h"

namespace roadtest {
namespace {

class TutorialScripts : public SilentScriptSeam {
 public:
  bool running = false;
  bool tutorial_running() override { return running; }
};

class VisitorLookTest : public VisitorTest {
 protected:
  void SetUp() override {
    VisitorTest::SetUp();
    citytest::set_constants("{GVISITOR}\n[will/go]80\n[script]100\n[script/f]2\n{WALKER}\n[speed]30-50\n");
    firm_no = u16(occupier_array.file_firm(new Firm, number));
    firm = occupier_array[firm_no]->as_firm();
    kept_qerand1 = qerand1, kept_qerand2 = qerand2;
    qerand1 = 10, qerand2 = 5;
  }
  void TearDown() override {
    qerand1 = kept_qerand1, qerand2 = kept_qerand2;
    VisitorTest::TearDown();
  }
  Visitor& headed_for_firm(i16 type = 0) {
    Visitor& v = visitor(visitor_array.create_party(number, type, 0));
    v.f.target_firm = firm_no;
    return v;
  }
  // A recipe of the tables with a class, and a class it does not have.
  i32 recipe_with_class(i32& other_class) const {
    for (i32 id = 1; id <= recipe_res.count(); ++id) {
      const RecipeInfo& r = recipe_res[id];
      if (r.classes.empty()) continue;
      for (other_class = 1; other_class < 100 && r.find_class(other_class); ++other_class) {
      }
      return id;
    }
    return 0;
  }

  u16 firm_no = 0;
  Firm* firm = nullptr;
  i16 kept_qerand1 = 0, kept_qerand2 = 0;
  TutorialScripts scripts;
  SeamSwap<ScriptSeam> scripts_swap{script_seam, install_script_seam, scripts};
};

TEST_F(VisitorLookTest, ExpectationsFromFoodRatingAndPriceLevel) {
  firm->food_rating = 80.7f;
  firm->price_level = 120;
  std::set<i32> forms;
  for (i32 i = 0; i < 300; ++i) {
    Visitor& v = visitor(visitor_array.add(number));
    v.set_expectations(firm_no);
    const i32 q = v.f.quality_expectation, b = v.f.budget_level;
    if (b == 60 && q >= 55 && q <= 64)
      forms.insert(0);
    else if (q == 80 && b >= 75 && b <= 84)
      forms.insert(1);
    else if (q == 70 && b == 70)
      forms.insert(2);
    else
      ADD_FAILURE() << q << " " << b;
  }
  EXPECT_EQ(forms.size(), 3u);
  // Clamped to 0..100; no restaurant clears all three.
  firm->food_rating = 100;
  firm->price_level = 200;
  qerand2 = -50;
  for (i32 i = 0; i < 50; ++i) {
    Visitor& v = visitor(visitor_array.add(number));
    v.set_expectations(firm_no);
    EXPECT_LE(v.f.quality_expectation, 100);
    EXPECT_LE(v.f.budget_level, 100);
    v.f.recipe_class_wish = 3;
    v.set_expectations(0);
    EXPECT_EQ(v.f.quality_expectation, 0);
    EXPECT_EQ(v.f.budget_level, 0);
    EXPECT_EQ(v.f.recipe_class_wish, 0);
  }
}

TEST_F(VisitorLookTest, TheLookTakesTheModelClassOfTheGender) {
  for (const i8 gender : {Visitor::kMale, Visitor::kFemale}) {
    Visitor& v = visitor(visitor_array.add(number));
    v.f.gender = gender;
    v.f.look.unique_model = 9;
    v.f.look.kept = 4;
    v.choose_look(0);
    EXPECT_EQ(v.f.look.model_class, gender == Visitor::kMale ? 2 : 7);
    EXPECT_EQ(v.f.look.unique_model, 9);
    v.choose_look(1);
    EXPECT_EQ(v.f.look.unique_model, 0);
    EXPECT_EQ(v.f.look.kept, 0);
  }
}

TEST_F(VisitorLookTest, UserCombinationsOnlyWhereThisKindOfGameAllowsThem) {
  struct Combo {
    char gender;
    i16 kind;
    u8 campaign, free_play;
    i16 body, head;
  };
  const i32 before = model_head_body_res.count();
  for (const Combo c : {Combo{'M', 1, 1, 0, 11, 12}, Combo{'M', 1, 0, 1, 21, 22}, Combo{'F', 1, 1, 1, 31, 32},
                        Combo{'M', 2, 1, 1, 41, 42}}) {
    const i32 n = model_head_body_res.add_entry("B", "H", "P", c.kind, c.campaign, c.free_play, c.gender);
    model_head_body_res.get_entry(n)->body_number = c.body;
    model_head_body_res.get_entry(n)->head_number = c.head;
    model_head_body_res.get_entry(n)->unit_kind = c.kind;
  }
  const i16 stage = game.stage;
  for (const i16 s : {i16(0), i16(1)}) {
    game.stage = s;
    std::set<std::pair<u16, u16>> seen;
    for (i32 i = 0; i < 200; ++i) {
      Visitor& v = visitor(visitor_array.add(number));
      v.f.gender = Visitor::kMale;
      v.choose_look(1);
      seen.insert({v.f.look.model_set, v.f.look.model});
    }
    // (model set, model): the head, then the body.
    const std::pair<u16, u16> allowed = s ? std::make_pair(u16(12), u16(11)) : std::make_pair(u16(22), u16(21));
    EXPECT_TRUE(seen.count(allowed)) << s;
    seen.erase(allowed);
    // The others are drawn from the tables: the young man's one customer
    // body, with a head of his class's rows (never one of the user rows).
    const u16 body = u16(model_res.search_body("BODY_CUST_M1", 0));
    std::erase_if(seen, [&](const std::pair<u16, u16>& look) { return look.second == body && look.first != 0; });
    EXPECT_TRUE(seen.empty()) << s;
  }
  game.stage = stage;
  while (model_head_body_res.count() > before) model_head_body_res.remove_entry(model_head_body_res.count());
}

TEST_F(VisitorLookTest, PartyMembersDoNotWearTheSameBody) {
  Visitor& leader = visitor(visitor_array.create_party(number, 2, 0));
  ASSERT_NE(leader.party, nullptr);
  ASSERT_EQ(leader.party->member_count, 2u);
  Visitor& friend_ = visitor(i32(leader.party->members[1].visitor));
  const u16 body = u16(model_res.search_body("BODY_CUST_M1", 0));
  ASSERT_NE(body, 0);
  for (Visitor* v : {&leader, &friend_}) v->f.gender = Visitor::kMale;
  leader.f.look.model_class = 2;
  leader.f.look.model = body;
  // The class's only customer body is worn: the friend gets none.
  friend_.choose_look(1);
  EXPECT_EQ(friend_.f.look.model, 0);
  leader.f.look.model = 0;
  friend_.choose_look(1);
  EXPECT_EQ(friend_.f.look.model, body);
}

TEST_F(VisitorLookTest, SpecialCustomersAreWantedWithinTheLimits) {
  Visitor& v = headed_for_firm();
  EXPECT_TRUE(v.special_customer_wanted(1));
  EXPECT_FALSE(v.special_customer_wanted(2));  // script/f reached
  scripts.running = true;
  EXPECT_FALSE(v.special_customer_wanted(0));
  scripts.running = false;
  v.f.scripted = 1;
  EXPECT_FALSE(v.special_customer_wanted(0));
  v.f.scripted = 0;
  v.f.target_firm = 0;
  EXPECT_FALSE(v.special_customer_wanted(0));
  // A chance of 0 still lets a draw of 0 through, as random(100) > 0 fails.
  citytest::set_constants("{GVISITOR}\n[script]0\n[script/f]2\n");
  v.f.target_firm = firm_no;
  i32 wanted = 0;
  for (i32 i = 0; i < 500; ++i) wanted += v.special_customer_wanted(0);
  EXPECT_LT(wanted, 20);
}

TEST_F(VisitorLookTest, WhichSpecialCustomersSuitTheVisitorAndTheRestaurant) {
  RandCustInfo chef;
  chef.action = RandCustInfo::kChefJoin;
  EXPECT_TRUE(headed_for_firm(0).special_customer_suits(chef));
  EXPECT_FALSE(headed_for_firm(2).special_customer_suits(chef));

  i32 other = 0;
  const i32 recipe = recipe_with_class(other);
  ASSERT_NE(recipe, 0) << "the demo tables have classed recipes";
  firm->cuisine_class = u8(recipe_res[recipe].main_class());
  Visitor& v = headed_for_firm();
  RandCustInfo tell;
  tell.action = RandCustInfo::kTellRecipe;
  tell.recipe = i16(recipe);
  EXPECT_TRUE(v.special_customer_suits(tell));
  firm->cuisine_class = u8(other);
  EXPECT_FALSE(v.special_customer_suits(tell));

  // Naming only a class: a recipe of that class not owned yet is chosen.
  firm->cuisine_class = u8(recipe_res[recipe].main_class());
  RandCustInfo by_class;
  by_class.action = RandCustInfo::kTellRecipe;
  by_class.recipe_class = firm->cuisine_class;
  ASSERT_TRUE(v.special_customer_suits(by_class));
  ASSERT_TRUE(recipe_res.has_id(by_class.recipe));
  EXPECT_TRUE(recipe_res[by_class.recipe].find_class(firm->cuisine_class));
  EXPECT_FALSE(recipe_res[by_class.recipe].grade_from_table);
  by_class.recipe = 0;
  by_class.recipe_class = i16(other);
  EXPECT_FALSE(v.special_customer_suits(by_class));
  // Naming only a type that no recipe of the class has.
  RandCustInfo by_type;
  by_type.action = RandCustInfo::kTellRecipe;
  by_type.recipe_type = 30000;
  EXPECT_FALSE(v.special_customer_suits(by_type));
}

TEST_F(VisitorLookTest, ScriptNamesAndTheChefsLook) {
  Visitor& v = headed_for_firm();
  RandCustInfo tell;
  tell.action = RandCustInfo::kTellRecipe;
  tell.script = 2;
  v.play_special_customer(4, tell, "TELL_RECIPE", 5);
  EXPECT_STREQ(v.f.script, "TELL_RECIPE_2.TXT");
  EXPECT_EQ(v.f.special_customer, 4);
  tell.script = 0;
  std::set<std::string> names;
  for (i32 i = 0; i < 60; ++i) {
    v.play_special_customer(4, tell, "TELL_RECIPE", 2);
    names.insert(v.f.script);
  }
  EXPECT_EQ(names, (std::set<std::string>{"TELL_RECIPE_1.TXT", "TELL_RECIPE_2.TXT"}));

  ASSERT_GT(staff_res.count(), 0);
  const StaffInfo& s = *staff_res[1];
  RandCustInfo chef;
  chef.action = RandCustInfo::kChefJoin;
  chef.script = 1;
  chef.first_name = s.first_name;
  chef.last_name = s.last_name;
  v.f.look.random_texture_2 = 5;
  v.play_special_customer(6, chef, "CHEF_JOIN", 1);
  EXPECT_STREQ(v.f.script, "CHEF_JOIN_1.TXT");
  const std::string full = std::string(unit_name_res[s.first_name].display) + " " + unit_name_res[s.last_name].display;
  EXPECT_EQ(std::string(v.f.name), full.substr(0, 32));
  EXPECT_EQ(v.f.look.model_class, s.gender == 'M' ? 1 : 6);
  EXPECT_EQ(v.f.look.random_texture_2, 0);
  if (s.head) {
    EXPECT_EQ(v.f.look.model, u16(s.body));
    EXPECT_EQ(v.f.look.model_set, u16(s.head));
    EXPECT_EQ(v.f.look.unique_model, 0);
  } else {
    EXPECT_EQ(v.f.look.unique_model, u16(s.body));
    EXPECT_EQ(v.f.look.model, 0);
  }
}

TEST_F(VisitorLookTest, SpecialCustomersComeFromTheCatalogueAndGoBack) {
  const std::string text = "[TOTAL_DIALOG_SCRIPT]\n<CHEF_JOIN>3\n[CHEF_JOIN]\n<Script>2\n";
  rand_cust.parse(reinterpret_cast<const u8*>(text.data()), u32(text.size()));
  const u16 offer = 1;
  rand_cust.offers.add(&offer);
  const RandCustInfo& chef = *rand_cust.get_customer(1);
  // In a party a chef who wants to join is given back at once.
  Visitor& pair = headed_for_firm(2);
  pair.assign_special_customer();
  EXPECT_EQ(pair.f.special_customer, 0);
  EXPECT_EQ(chef.state, RandCustInfo::kFree);
  // Alone, the visitor plays it with the record's script.
  Visitor& v = headed_for_firm();
  v.assign_special_customer();
  ASSERT_EQ(v.f.special_customer, 1);
  EXPECT_STREQ(v.f.script, "CHEF_JOIN_2.TXT");
  EXPECT_EQ(chef.state, RandCustInfo::kHandedOut);
  // Nothing free: the next visitor stays an ordinary one.
  Visitor& other = headed_for_firm();
  other.assign_special_customer();
  EXPECT_EQ(other.f.special_customer, 0);
  // Back on the street a chef who joins is kept; sent home, it goes back.
  v.release_special_customer(1);
  EXPECT_EQ(v.f.special_customer, 1);
  v.release_special_customer(0);
  EXPECT_EQ(v.f.special_customer, 0);
  EXPECT_FALSE(v.has_script());
  EXPECT_EQ(chef.state, RandCustInfo::kFree);
  rand_cust.clear();
}

TEST_F(VisitorLookTest, GivingBack) {
  struct Case {
    i8 scripted;
    u16 number;
    u8 keep;
    u8 action;
    bool given;
  };
  for (const Case c :
       {Case{0, 3, 0, RandCustInfo::kTellRecipe, true}, Case{0, 3, 1, RandCustInfo::kTellRecipe, true},
        Case{0, 3, 1, RandCustInfo::kChefJoin, false}, Case{0, 3, 0, RandCustInfo::kChefJoin, true},
        Case{1, 3, 0, RandCustInfo::kTellRecipe, false}, Case{0, 0, 0, RandCustInfo::kTellRecipe, false}}) {
    Visitor& v = headed_for_firm();
    v.f.scripted = c.scripted;
    v.f.special_customer = c.number;
    EXPECT_EQ(v.gives_back_special_customer(c.keep, c.action), c.given)
        << i32(c.scripted) << i32(c.number) << i32(c.keep) << i32(c.action);
  }
  Visitor& v = headed_for_firm();
  v.set_script("SELL_INGREDIENT_1.TXT");
  v.f.special_customer = 3;
  v.f.script_changed = 0;
  v.drop_special_customer();
  EXPECT_EQ(v.f.special_customer, 0);
  EXPECT_FALSE(v.has_script());
  EXPECT_EQ(v.f.script_changed, 1);
}

}  // namespace
}  // namespace roadtest
