// The chef unit: specialties, type and recipe skills, learning, apprentices,
// celebrity, history texts and its saved part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/tables/recipe_res.h"
#include "support/test_support.h"
#include "world/firm/firm.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/ingredient_array.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/staff/staff_fixture.h"
#include "world/staff/staff_links.h"
#include "world/unit/unit_chef.h"

namespace {

// STAFF records of the demo table.
constexpr i32 kMaster = 1;  // a main character (flag 1)
constexpr i32 kRossa = 2;

// Staff tests extended by the tables and arrays a chef works with. The recipe numbers are looked
// up by name, so the tests do not depend on the order of the demo table.
class UnitChefTest : public stafftest::StaffTest {
 protected:
  void SetUp() override {
    StaffTest::SetUp();
    register_chef_class();
    // Constants may still be held from an earlier test; they are dropped so that this test's table
    // is the one read.
    UnitChef::reset_constants();
    firms.load_constants();
    steak = u16(recipe_res.search("STEAK1"));
    soup = u16(recipe_res.search("SOUP1"));
    omelet = u16(recipe_res.search("OMELET1"));
    fish = u16(recipe_res.search("FISH1"));
    tart = u16(recipe_res.search("TART1"));
    floor = &firm_floor();
  }
  void TearDown() override {
    // Units go first, while the menus, orders, stock and recipes they refer to still exist; the
    // base fixture's own data goes last.
    unit_array.clear();
    food_order_array.deinit();
    food_menu_array.deinit();
    inventory_array.deinit();
    ingredient_array.deinit();
    recipe_array.deinit();
    UnitChef::reset_constants();
    StaffTest::TearDown();
  }
  // Builds the constants text anew on each call with the current catsfcc. A test that changes
  // catsfcc must therefore set the constants again before it has an effect.
  std::string extra_constants() override {
    return StaffTest::extra_constants() + "{CHEFSKIL}\n[CATSFCC]" + catsfcc +
           "\n[CATSASC]1\n[FOODCONS]2\n[COURDIVI]4\n[FOODDIVI]1\n[CATEDIVI]1\n{GAMEPLAY}\n[MCOUNTER]2\n{FOODRATI}\n["
           "NOSKILL]40\n[FIRMFRMU]1.0\n";
  }

  // Hires the given STAFF record as a chef on the test floor. The unit belongs to unit_array, so
  // the reference is good until the array is cleared.
  UnitChef& chef(i32 staff_id, i32 x = 3, i32 y = 3) { return *hire(*floor, kUnitChef, staff_id, x, y).as_chef(); }
  static std::vector<u16> ids(const UnitChef& c) {
    std::vector<u16> out;
    for (i32 i = 1; i <= c.skill_entry_count(); ++i) out.push_back(c.get_skill_entry(i)->recipe_id);
    return out;
  }
  // Answers -1 for a recipe that is not listed, which keeps it apart from a listed recipe at skill
  // 0.
  static float skill_of(const UnitChef& c, i32 recipe) {
    const i32 i = c.find_skill_entry(recipe);
    return i ? c.get_skill_entry(i)->skill : -1.0f;
  }
  // Message numbers start at 1 and a slot may be null; the && guards the access and adds 1 or 0.
  i32 message_count(i32 type) const {
    const Firm* f = floor->get_firm();
    i32 n = 0;
    for (i32 i = 1; i <= f->messages.count(); ++i) n += f->messages.get(i) && f->messages.get(i)->type == type;
    return n;
  }

  std::string catsfcc = "0";
  FirmGameLink firms;
  // Must stay below firms: members are built in order and destroyed in reverse, so the link exists
  // for as long as the swap that installs it.
  SeamSwap<GameFirmSeam> firms_swap{game_firm_seam, install_game_firm_seam, firms};
  Floor* floor = nullptr;
  u16 steak = 0, soup = 0, omelet = 0, fish = 0, tart = 0;
};

TEST_F(UnitChefTest, FactoryMakesChefsWithTheirRecordSpecialties) {
  UnitChef& c = chef(kMaster);
  EXPECT_EQ(c.task_count(), 2);
  EXPECT_TRUE(c.is_manageable());
  // The record lists STEAK1 96 and SOUP1 82 first.
  EXPECT_FLOAT_EQ(skill_of(c, steak), 96);
  EXPECT_FLOAT_EQ(skill_of(c, soup), 82);
  // A unit of another type answers null here, so the result of as_chef() has to be tested where
  // the type is not known.
  EXPECT_EQ(unit_array[unit_array.add(kUnitServer)]->as_chef(), nullptr);
}

TEST_F(UnitChefTest, SpecialtyListIsSortedByNameAndClamped) {
  UnitChef& c = chef(kRossa);
  while (c.skill_entry_count()) c.remove_skill(1);
  // add_skill answers the place in the list, counted from 1, or 0 when nothing was added. Skills
  // are held to 0..100, so 130 becomes 100 and -5 becomes 0.
  EXPECT_GT(c.add_skill(soup, 130), 0);   // Tomato soup
  EXPECT_GT(c.add_skill(steak, -5), 0);   // Grilled steak
  EXPECT_EQ(c.add_skill(omelet, 40), 1);  // Cheese omelette goes first
  EXPECT_EQ(ids(c), (std::vector<u16>{omelet, steak, soup}));
  EXPECT_FLOAT_EQ(skill_of(c, soup), 100);
  EXPECT_FLOAT_EQ(skill_of(c, steak), 0);
  // A recipe listed already keeps its skill.
  EXPECT_EQ(c.add_skill(omelet, 90), 0);
  EXPECT_FLOAT_EQ(skill_of(c, omelet), 40);
  // Unlike add_skill this one adds to the skill of a listed recipe, 40 + 70 = 110 held to 100, and
  // lists an unknown one with the amount as its skill.
  c.add_recipe_skill(omelet, 70);
  c.add_recipe_skill(fish, 25);
  EXPECT_FLOAT_EQ(skill_of(c, omelet), 100);
  EXPECT_FLOAT_EQ(skill_of(c, fish), 25);
  EXPECT_EQ(c.find_skill_entry(9999), 0);
  EXPECT_EQ(c.get_skill_entry(0), nullptr);
  EXPECT_EQ(c.get_skill_entry(c.skill_entry_count() + 1), nullptr);
  c.remove_skill(c.find_skill_entry(steak));
  EXPECT_EQ(c.find_skill_entry(steak), 0);
  // Four were listed (omelet, steak, soup, fish) before steak was taken out.
  EXPECT_EQ(c.skill_entry_count(), 3);
}

// Short lists are marked down. The expected values fit a divisor one above the count: 80 / 2 = 40
// and (60 + 30) / 3 = 30. Ten or more entries are divided by ten, and the mixed list gives 635 /
// 10 = 63.5.
TEST(UnitChefTopSkills, MeanOfTheTenBest) {
  const std::vector<float> ten(10, 80.0f);
  std::vector<float> twelve = {10, 20};
  twelve.insert(twelve.end(), ten.begin(), ten.end());
  std::vector<float> mixed = {50, 90, 10, 70, 60, 30, 80, 20, 40, 100, 5, 95};
  const struct {
    std::vector<float> in;
    float mean;
  } cases[] = {
      {{}, 0},
      {{80}, 40},
      {{60, 30}, 30},
      {ten, 80},
      {twelve, 80},
      // The ten best of the twelve: 100 .. 20 without 10 and 5.
      {mixed, (100 + 95 + 90 + 80 + 70 + 60 + 50 + 40 + 30 + 20) / 10.0f},
  };
  for (const auto& t : cases) EXPECT_FLOAT_EQ(top_skill_mean(t.in), t.mean) << t.in.size();
}

TEST_F(UnitChefTest, TypeSkillIsRememberedAndCountsKnownRecipes) {
  UnitChef& c = chef(kRossa);
  const RecipeInfo& r = recipe_res[tart];
  c.add_skill(tart, 80);
  float v = 0;
  c.get_type_skill(r.main_class(), r.default_type(), v);
  // One fitting specialty at 80 counts half, as in the short lists of top_skill_mean: 80 / 2 = 40.
  EXPECT_FLOAT_EQ(v, 40);
  // The specialty gone, the value once reached is kept.
  c.remove_skill(c.find_skill_entry(tart));
  c.get_type_skill(r.main_class(), r.default_type(), v);
  EXPECT_FLOAT_EQ(v, 40);
  // get_type_skill stores the highest value it has found, and this accessor reads the store
  // without working anything out.
  EXPECT_FLOAT_EQ(c.remembered_type_skill(r.main_class(), r.default_type()), 40);
  // Out-of-table class and type change nothing and answer 0.
  c.get_type_skill(0, 99, v);
  // v still held 40, so the 0 shows that the output is written even for a class and type outside
  // the table.
  EXPECT_FLOAT_EQ(v, 0);
}

TEST_F(UnitChefTest, TypeSkillCountsFirstVersionsOfCompanyRecipes) {
  UnitChef& c = chef(kRossa);
  const RecipeInfo& r = recipe_res[tart];
  const i32 first = recipe_array.add(tart, false, 0);
  const i32 second = recipe_array.add(tart, false, 0);
  // A later version of the same recipe must not count again; the steak below belongs to another
  // class and type and must not count either.
  recipe_array[second]->version = 2;
  recipe_array.add(steak, false, 0);
  ASSERT_GT(first, 0);
  float v = 0;
  // With CATSFCC 0 the recipes count for nothing; reloaded at 30 they do.
  c.get_type_skill(r.main_class(), r.default_type(), v);
  EXPECT_FLOAT_EQ(v, 0);
  catsfcc = "30";
  // The new value takes effect only when the table is set again, since the text is put together at
  // that moment.
  citytest::set_constants(extra_constants() + firmtest::firm_constants());
  c.add_skill(tart, 80);
  c.get_type_skill(r.main_class(), r.default_type(), v);
  // One recipe counts, the first version of the tart, for 30; the specialty at 80 adds 40. Had the
  // second version counted too, the result would be 100.
  EXPECT_FLOAT_EQ(v, 30 + 40);
  // Another recipe of the class and type: clamped at 100.
  recipe_array.add(u16(recipe_res.search("TART2")), false, 0);
  c.get_type_skill(r.main_class(), r.default_type(), v);
  EXPECT_FLOAT_EQ(v, 100);
}

TEST_F(UnitChefTest, RecipeSkillTakesTheBestOfSpecialtyAndTypesAndScalesByMorale) {
  UnitChef& c = chef(stafftest::kArno);
  const i32 r = recipe_array.add(steak, false, 0);
  while (c.skill_entry_count()) c.remove_skill(1);
  // The list was emptied first, so no other specialty can lift a type skill above this one. The
  // fraction is there to show that the result is cut, not rounded: 70.8 gives 70.
  c.add_skill(steak, 70.8f);
  c.set_morale(30);
  i32 plain = 0, scaled = 0;
  c.get_recipe_skill(r, false, plain);
  c.get_recipe_skill(r, true, scaled);
  EXPECT_EQ(plain, 70);
  // Morale is applied to the whole number 70, after the cut. Morale 30 has to lower it, which the
  // next check makes sure of.
  EXPECT_EQ(scaled, c.scale_skill_by_morale(70));
  EXPECT_LT(scaled, 70);
  // A higher type skill of one of its classes wins.
  const RecipeInfo& info = recipe_res[steak];
  const i32 cls = info.get_class(2);
  // The table is flat and counted from 0 while classes and types count from 1, hence the - 1 on
  // both. The value 85 is written straight in, as if it had been reached earlier.
  c.c.type_skills[(cls - 1) * ChefFields::kTypes + info.type_for_class(cls) - 1] = 85;
  c.get_recipe_skill(r, false, plain);
  EXPECT_EQ(plain, 85);
  c.get_recipe_skill(9999, false, plain);
  // An unknown recipe number overwrites the 85 left in plain with 0.
  EXPECT_EQ(plain, 0);
}

TEST_F(UnitChefTest, LearningAddsFoodconsAndLearnsFromTheBestColleagueInTheRoom) {
  UnitChef& c = chef(stafftest::kArno);
  UnitChef& colleague = chef(stafftest::kElsa, 5, 5);
  const i32 r = recipe_array.add(fish, false, 0);
  c.add_skill(fish, 50);
  colleague.add_skill(fish, 90);
  c.learn_recipe(r);
  // First the chef's own gain of 2 (FOODCONS), then a quarter (COURDIVI 4) of the distance still
  // left to the best colleague: 52 + 38 / 4 = 61.5. Using the old 50 for the distance would give
  // 62.
  EXPECT_FLOAT_EQ(skill_of(c, fish), 52 + (90 - 52) / 4.0f);
  // The best chef learns by itself only.
  colleague.learn_recipe(r);
  // 90 + 2. The colleague with the lower skill neither helps nor pulls down.
  EXPECT_FLOAT_EQ(skill_of(colleague, fish), 92);
  // A recipe not listed yet starts at 0.
  const i32 soup_recipe = recipe_array.add(soup, false, 0);
  // Both lose the soup, so there is nobody to learn from and the result is the plain gain from 0.
  c.remove_skill(c.find_skill_entry(soup));
  colleague.remove_skill(colleague.find_skill_entry(soup));
  colleague.learn_recipe(soup_recipe);
  EXPECT_FLOAT_EQ(skill_of(colleague, soup), 2);
}

TEST_F(UnitChefTest, TrainClassRaisesSpecialtiesAndRememberedTypesOfTheGroup) {
  UnitChef& c = chef(kRossa);
  while (c.skill_entry_count()) c.remove_skill(1);
  c.add_skill(steak, 95);
  c.add_skill(fish, 20);
  const i32 cls = recipe_res[steak].main_class();
  // The test needs a recipe outside the trained class; should the demo table change, it stops here
  // instead of failing further down for no clear reason.
  ASSERT_EQ(recipe_res[fish].find_class(cls), 0);
  EXPECT_EQ(c.train_class(cls, 10), 1);
  // 95 + 10 is held to 100, and the fish outside the class stays at 20. The types remembered for
  // the class rise by the same amount, but only those whose group is the group of the class.
  EXPECT_FLOAT_EQ(skill_of(c, steak), 100);
  EXPECT_FLOAT_EQ(skill_of(c, fish), 20);
  for (i32 type = 1; type <= RecipeRes::type_count(); ++type)
    EXPECT_FLOAT_EQ(c.remembered_type_skill(cls, type),
                    RecipeRes::type_group(type) == RecipeRes::class_group(cls) ? 10.0f : 0.0f)
        << type;
  c.train_class(cls, -30);
  // Training may also take away: 10 - 30 is held to 0.
  EXPECT_FLOAT_EQ(c.remembered_type_skill(cls, 1), 0);
}

TEST_F(UnitChefTest, MasterTakesThreeApprenticesAndReleasesThem) {
  UnitChef& master = chef(kMaster);
  std::vector<UnitChef*> pupils = {&chef(kRossa, 4, 3), &chef(stafftest::kArno, 5, 3), &chef(stafftest::kElsa, 6, 3)};
  UnitChef& fourth = chef(5, 7, 3);
  EXPECT_TRUE(master.has_staff_flag());
  EXPECT_FALSE(pupils[0]->has_staff_flag());
  // Three answers are told apart: 0 for a pair that may not be, -1 for a master who is full, and
  // above 0 from add_apprentice for the new number of apprentices.
  EXPECT_EQ(pupils[0]->can_take_apprentice(pupils[1]->f.record_no), 0);  // no main character
  // A special chef of the table teaches only as the player's own chef.
  EXPECT_EQ(master.can_take_apprentice(pupils[0]->f.record_no), 0);
  // The staff flag of the record was not enough above; teaching depends on this field.
  master.c.main_character = 1;
  EXPECT_EQ(master.can_take_apprentice(master.f.record_no), 0);  // a main character
  while (pupils[1]->skill_entry_count()) pupils[1]->remove_skill(1);
  // Arno is left with a single recipe of his own, so what he holds later can be traced to the
  // master.
  pupils[1]->add_skill(fish, 15);
  for (size_t i = 0; i < pupils.size(); ++i) EXPECT_EQ(master.add_apprentice(pupils[i]->f.record_no), i32(i + 1));
  // An apprentice already held is refused.
  EXPECT_EQ(master.add_apprentice(pupils[0]->f.record_no), 0);
  EXPECT_EQ(master.can_take_apprentice(fourth.f.record_no), -1);
  // The full master answers 0 here, not the -1 of can_take_apprentice.
  EXPECT_EQ(master.add_apprentice(fourth.f.record_no), 0);
  EXPECT_EQ(pupils[1]->c.apprentice_flag, 1);
  // The apprentice is given the master's recipes it lacks, at 0.
  const UnitChef& arno = *pupils[1];
  for (i32 i = 1; i <= master.skill_entry_count(); ++i)
    EXPECT_GT(arno.find_skill_entry(master.get_skill_entry(i)->recipe_id), 0);

  master.c.celebrity = 50;
  const i32 before = arno.skill_entry_count();
  EXPECT_EQ(master.remove_apprentice(pupils[1]->f.record_no), 1);
  EXPECT_EQ(arno.c.apprentice_flag, 0);
  EXPECT_GT(before, 1);
  // Recipes that came with the master go again on release. Arno keeps the fish he brought, at a
  // skill above 0.
  EXPECT_EQ(ids(arno), std::vector<u16>{fish});
  EXPECT_EQ(master.c.apprentice_count, 2u);
  // The list closes up: the third apprentice moves into the freed second place and the last place
  // is set to 0, so the first apprentice_count entries are the valid ones.
  EXPECT_EQ(master.c.apprentices[0], u32(pupils[0]->f.record_no));
  EXPECT_EQ(master.c.apprentices[1], u32(pupils[2]->f.record_no));
  EXPECT_EQ(master.c.apprentices[2], 0u);
  // Losing an apprentice costs the master 10 points of celebrity and posts one message.
  EXPECT_EQ(master.c.celebrity, 40);
  EXPECT_EQ(message_count(UnitChef::kMessageLoseApprentice), 1);
  // A second release finds nothing and must not cost celebrity again; nor can a chef release
  // somebody held by another.
  EXPECT_EQ(master.remove_apprentice(pupils[1]->f.record_no), 0);
  EXPECT_EQ(pupils[0]->remove_apprentice(pupils[2]->f.record_no), 0);
  // Another teaching chef leaves this master's apprentice as it is.
  UnitChef& other = chef(stafftest::kArno, 8, 3);
  other.c.main_character = 1;
  const i32 skills = pupils[2]->skill_entry_count();
  EXPECT_EQ(other.remove_apprentice(pupils[2]->f.record_no), 0);
  // The refusal has to come before the apprentice is touched, or the real master would be left
  // with a pupil whose flag and recipes are gone.
  EXPECT_EQ(pupils[2]->c.apprentice_flag, 1);
  EXPECT_EQ(pupils[2]->skill_entry_count(), skills);
}

TEST_F(UnitChefTest, CelebrityIsClampedAndEventsPostTheirMessages) {
  UnitChef& c = chef(kRossa);
  c.c.celebrity = 90;
  // The answer is the size of the change really made, without a sign: from 90 there are only 10
  // points up to 100, and -130 from 100 takes 100.
  EXPECT_EQ(c.modify_celebrity_rating(30, -1), 10);
  EXPECT_EQ(c.celebrity(), 100);
  EXPECT_EQ(c.modify_celebrity_rating(-130, -1), 100);
  EXPECT_EQ(c.celebrity(), 0);
  const struct {
    const char* name;
    i32 kind;
  } events[] = {{"TVSHOW1", 22}, {"TVSHOW2", 23}, {"TVSHOW3", 24}, {"BOOKHIT", 25},
                {"LOSEAPP", 26}, {"LOSEGM", 27},  {"tvshow1", -1}, {nullptr, -1}};
  for (const auto& e : events) {
    const i32 before = e.kind >= 0 ? message_count(e.kind) : 0;
    // The points are added whether or not the name is known. Celebrity starts at 0 here, so eight
    // times 5 stays clear of the upper limit and the answer is 5 in each row.
    EXPECT_EQ(c.modify_celebrity_by_event(5, e.name), 5) << (e.name ? e.name : "none");
    if (e.kind >= 0) {
      EXPECT_EQ(message_count(e.kind), before + 1) << e.name;
    }
  }
  // Six known names, six messages. The two plain changes at the top, with kind -1, posted none.
  EXPECT_EQ(floor->get_firm()->messages.count(), 6);
}

TEST_F(UnitChefTest, ContestTrainingAndHistoryTexts) {
  UnitChef& c = chef(stafftest::kArno);
  c.staff.reputation = 95;
  c.set_skill(97);
  // Reputation starts at 95 and skill at 97; both end at 100, the top of their range.
  c.apply_contest_training(10, 5);
  EXPECT_EQ(c.get_staff_byte(), 100);
  EXPECT_FLOAT_EQ(c.get_skill(), 100);
  for (i32 i = 1; i <= 11; ++i) c.add_history_text(("text " + std::to_string(i)).c_str());
  // Ten texts are kept, the newest at place 1. The eleventh pushes out the oldest, text 1, and
  // place 11 answers null.
  EXPECT_EQ(c.c.history_count, 10);
  EXPECT_STREQ(c.get_history_text(1), "text 11");
  EXPECT_STREQ(c.get_history_text(10), "text 2");
  EXPECT_EQ(c.get_history_text(11), nullptr);
}

TEST_F(UnitChefTest, LeavingApprenticeIsReleasedByTheFirstTeachingChef) {
  UnitChef& idle = chef(kRossa);
  UnitChef& master = chef(kMaster, 4, 3);
  UnitChef& pupil = chef(stafftest::kArno, 5, 3);
  master.c.main_character = 1;
  ASSERT_EQ(master.add_apprentice(pupil.f.record_no), 1);
  // The call is given the apprentice alone and looks for the master itself. A chef held by nobody
  // gives 0 and leaves the lists of the others as they are.
  EXPECT_EQ(UnitChef::release_apprentice(idle.f.record_no), 0);  // not held: nothing moves
  EXPECT_EQ(master.c.apprentice_count, 1u);
  EXPECT_EQ(UnitChef::release_apprentice(pupil.f.record_no), 1);
  EXPECT_EQ(master.c.apprentice_count, 0u);
  EXPECT_EQ(pupil.c.apprentice_flag, 0);
  // After the release nobody holds the pupil, so the same call now answers 0.
  EXPECT_EQ(UnitChef::release_apprentice(pupil.f.record_no), 0);
}

// What the restaurant and the goals read of chefs.
TEST_F(UnitChefTest, RestaurantRosterAndCelebrityComeFromTheChefs) {
  Firm& firm = *floor->get_firm();
  UnitChef& pupil = chef(kRossa, 4, 3);
  EXPECT_FALSE(firm.has_flagged_staff());
  UnitChef& master = chef(kMaster);
  // The roster follows the staff flag of the hired records, so hiring the master is enough, before
  // the field that allows teaching is set.
  EXPECT_TRUE(firm.has_flagged_staff());
  // Only the main-character byte makes the teaching master.
  master.c.main_character = 1;
  ASSERT_EQ(master.add_apprentice(pupil.f.record_no), 1);

  // The month's teaching: STEAK1 at 0 against the master's 96 gains 5;
  // SOUP1 at 94 against 82 nothing.
  const float soup_before = skill_of(pupil, soup);
  firm.close_month();
  EXPECT_FLOAT_EQ(skill_of(pupil, steak), 5);
  EXPECT_FLOAT_EQ(skill_of(pupil, soup), soup_before);

  StaffGameLink link;
  StaffInfo& record = *staff_res[kMaster];
  // The staff table is shared, so the field is put back at the end.
  const i16 hired = record.hired;
  master.c.celebrity = 70;
  EXPECT_EQ(link.staff_celebrity(kMaster), 0);  // not hired on the record
  // The link goes from the STAFF record to the unit through this number; a unit that merely names
  // the record is not found.
  record.hired = i16(master.f.record_no);
  EXPECT_EQ(link.staff_celebrity(kMaster), 70);
  record.hired = hired;
}

// An order of a dish of the restaurant's menu, without a customer.
TEST_F(UnitChefTest, WhoMayTakeAFoodOrder) {
  Firm& firm = *floor->get_firm();
  UnitChef& c = chef(kRossa);
  UnitChef& other = chef(stafftest::kArno, 5, 3);
  FoodMenu& menu = *food_menu_array[firm.food_menu_recno];
  const u16 record = u16(recipe_array.add(steak, false, 0));
  FoodMenuDish* dish = menu.get_dish(menu.add_dish(record, 18, 1, 0, 0));
  FoodOrder o;
  // The null at the end is the missing customer on which the first check below depends.
  o.init(0, 600, 0, u16(firm.record_no), 1, 18, 0, dish, nullptr);
  const i32 n = food_order_array.add(o);
  // The entry in the array, not the local o, is changed from here on, since the check looks the
  // order up by its number.
  FoodOrder& order = *food_order_array[n];
  // Without relinking any fault refuses it, here the missing customer.
  EXPECT_FALSE(c.can_take_food_order(n, false));
  EXPECT_TRUE(c.can_take_food_order(n, true));
  // A dropped dish reference is found again on the menu.
  order.dish = nullptr;
  EXPECT_TRUE(c.can_take_food_order(n, true));
  // The check is not read-only when relinking: it writes the dish it found back into the order.
  EXPECT_EQ(order.dish, dish);
  // Held by another living chef; by this one; by a unit gone.
  order.chef = u16(other.f.record_no);
  EXPECT_FALSE(c.can_take_food_order(n, true));
  order.chef = u16(c.f.record_no);
  EXPECT_TRUE(c.can_take_food_order(n, true));
  // No unit has this number, so the claim is void and the order is free again.
  order.chef = 999;
  EXPECT_TRUE(c.can_take_food_order(n, true));
  // The dish off the menu.
  order.dish = nullptr;
  menu.remove_dish(menu.find_dish(record), true);
  EXPECT_FALSE(c.can_take_food_order(n, true));
  // From here the number n names no order and the reference order must not be used.
  food_order_array.del(n);
  EXPECT_FALSE(c.can_take_food_order(n, true));
}

// The assigned chef's dish stock pays for each cooked dish.
TEST_F(UnitChefTest, CookedDishLearnsAndUsesTheDishStock) {
  Firm& firm = *floor->get_firm();
  UnitChef& c = chef(kRossa);
  UnitChef& holder = chef(stafftest::kArno, 5, 3);
  FoodMenu& menu = *food_menu_array[firm.food_menu_recno];
  PlayerGroup& company = *group_array[1]->as_player_group();
  // The company learns the ingredients before the recipe is made; the check below makes sure that
  // the recipe really has some, since otherwise cooking would use up nothing.
  for (const RecipeIngredEntry& e : recipe_res[steak].ingredients) company.learn_ingredient(e.ingredient);
  const u16 record = u16(recipe_array.add(steak, true, 0));
  ASSERT_GT(recipe_array[record]->ingredient_count(), 0);
  // The last argument assigns the dish to c. Only its cooking draws on the dish's stock, even
  // though the stock itself is held by another chef.
  FoodMenuDish& dish = *menu.get_dish(menu.add_dish(record, 18, 1, 0, u16(c.f.record_no)));
  const u16 beef = u16(ingred_res.search("BEEF"));
  const RecipeInfo& info = recipe_res[steak];
  const float needed = ingred_res[beef].portion_to_purchase(info.get_ingredient(info.find_ingredient(beef)).amount);
  // One and a half portions: enough for the first dish and too little for the second.
  const i32 stock = holder.add_inventory(inventory_kind::ingredient, beef, needed * 1.5f, 90, 1);
  dish.add_stock(holder.get_inventory(stock)->record);
  // The holder shares the room and would teach c; without the steak the gain is the plain 2, from
  // 50 to 52.
  holder.remove_skill(holder.find_skill_entry(steak));
  c.add_skill(steak, 50);

  c.on_recipe_cooked(record, false);
  EXPECT_FLOAT_EQ(skill_of(c, steak), 52);
  EXPECT_FLOAT_EQ(holder.get_inventory(stock)->amount, needed * 0.5f);
  // Too little left: nothing is taken.
  c.on_recipe_cooked(record, false);
  // Half a portion is not used in part: the amount stays where it was.
  EXPECT_FLOAT_EQ(holder.get_inventory(stock)->amount, needed * 0.5f);
  // Another chef's cooking leaves the dish's stock alone.
  holder.get_inventory(stock)->amount = needed * 2;
  holder.on_recipe_cooked(record, false);
  EXPECT_FLOAT_EQ(holder.get_inventory(stock)->amount, needed * 2);
  // The place view's contest stock counts for any chef.
  struct PlaceViews : RecordingViewApi {
    std::vector<i32> place_inventory() override { return held; }
    std::vector<i32> held;
  } place;
  SeamSwap<ViewApi> swap{view_api, install_view_api, place};
  place.held = {i32(holder.get_inventory(stock)->record)};
  // With true the stock comes from the place view, so the chef the dish is assigned to does not
  // matter: two portions less one leaves one.
  holder.on_recipe_cooked(record, true);
  EXPECT_FLOAT_EQ(holder.get_inventory(stock)->amount, needed);
}

TEST_F(UnitChefTest, StepTimesByCookingMethod) {
  // The factors are kept once read, so what an earlier test left behind has to go before this
  // table is set.
  reset_cook_methods();
  citytest::set_constants(extra_constants() + firmtest::firm_constants() +
                          "{COOKMETH}\n[PREPARET]1.5\n[CMCHOP]2\n[CMFRY]3\n[CMBOIL]4\n[CMGRILL]5\n[CMMICRO]6\n"
                          "[CMMIX]7\n[CMBAKE]8\n");
  const struct {
    i32 order;
    float time;
  } cases[] = {{25, 20},  {26, 30}, {27, 40}, {31, 50}, {34, 60}, {36, 70}, {38, 80}, {111, 80},
               {113, 80}, {101, 0}, {102, 0}, {103, 0}, {105, 0}, {28, 10}, {99, 10}, {112, 10}};
  for (const auto& t : cases) {
    float out = -1;
    cook_step_time(t.order, 10, out);
    EXPECT_FLOAT_EQ(out, t.time) << t.order;
  }
  EXPECT_FLOAT_EQ(cook_prepare_factor(), 1.5f);
  // Read once: later changes of the table are not seen.
  citytest::set_constants(extra_constants() + firmtest::firm_constants() + "{COOKMETH}\n[CMCHOP]9\n");
  float out = 0;
  cook_step_time(25, 10, out);
  // Still 10 * 2; the new factor 9 would give 90.
  EXPECT_FLOAT_EQ(out, 20);
  // Without this the factors would stay for the tests that follow.
  reset_cook_methods();
}

TEST_F(UnitChefTest, ToolMemoryIsClearedBySlotOrWhole) {
  // Type 0 shares slot 5 with type 12.
  const struct { i32 type, slot; } slots[] = {{20, 1}, {14, 2}, {17, 3}, {16, 4}, {12, 5}, {0, 5}};
  for (const auto& s : slots) EXPECT_EQ(UnitChef::tool_slot(s.type), s.slot) << s.type;
  UnitChef& c = chef(kRossa);
  const u32 memory[5] = {11, 12, 13, 14, 15};
  std::copy(std::begin(memory), std::end(memory), c.c.tool_memory);
  c.clear_tool_memory(13);
  // The argument is a remembered value, not a slot number: 13 stood in the third place, and that
  // place alone becomes 0.
  EXPECT_EQ(std::vector<u32>(c.c.tool_memory, c.c.tool_memory + 5), (std::vector<u32>{11, 12, 0, 14, 15}));
  c.clear_tool_memory(99);  // held nowhere: all go
  EXPECT_EQ(std::vector<u32>(c.c.tool_memory, c.c.tool_memory + 5), std::vector<u32>(5, 0));
  std::copy(std::begin(memory), std::end(memory), c.c.tool_memory);
  c.clear_tool_memory(0);
  EXPECT_EQ(std::vector<u32>(c.c.tool_memory, c.c.tool_memory + 5), std::vector<u32>(5, 0));
}

TEST_F(UnitChefTest, ModelAccessoryIsTheFirstHeadItemSharingNineLetters) {
  EXPECT_EQ(UnitChef::find_model_accessory("TESTTOQUE_TALL"), 0);
  // The first argument is the item type. This record shares the nine letters but has type 13, and
  // it comes first, so a search by name alone would find it.
  item_res.add_item_record(13, 0, "TESTTOQUEOTHER", 1, 1, "");  // not a head item
  const i32 first = item_res.add_item_record(14, 0, "TESTTOQUE_WHITE", 1, 1, "");
  item_res.add_item_record(14, 0, "TESTTOQUE_BLACK", 1, 1, "");
  // Both type 14 records fit; the one added earlier wins. TESTTOQUE is nine letters long, and
  // TESTTOQUX differs in the last of them, so it finds nothing.
  EXPECT_EQ(UnitChef::find_model_accessory("TESTTOQUE_TALL"), first);
  EXPECT_EQ(UnitChef::find_model_accessory("TESTTOQUX_TALL"), 0);
  EXPECT_EQ(UnitChef::find_model_accessory(""), 0);
}

class UnitChefSaveTest : public UnitChefTest {
 protected:
  // The chef's class parts, as saved.
  std::vector<u8> saved(const UnitChef& c) {
    ByteWriter w;
    c.write_parts(w);
    return w.take();
  }
  // Offset of the chef's part in the saved parts.
  size_t chef_part(const UnitChef& c) {
    ByteWriter w;
    // The qualified call skips the chef's override and writes just the parts before it; their
    // length is where the chef's part begins.
    c.UnitStaff::write_parts(w);
    return w.size();
  }
};

TEST_F(UnitChefSaveTest, PartRoundTrips) {
  UnitChef& c = chef(kMaster);
  c.add_skill(fish, 33.5f);
  for (i32 i = 1; i <= 10; ++i) c.add_history_text(("history " + std::to_string(i)).c_str());
  c.c.tool_memory[2] = 77;
  c.c.celebrity = 64;
  c.c.type_skills[17] = 42;
  c.c.order = 5;
  c.c.order_minute = 610.5f;
  // A look of the running tables: one outside them is repaired on reading.
  c.f.look.model = c.f.look.model_set = 1;
  const std::vector<u8> bytes = saved(c);

  // A chef outside the unit array will do, since reading the parts needs no record number.
  UnitChef copy;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(copy.read_parts(r));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(ids(copy), ids(c));
  EXPECT_FLOAT_EQ(skill_of(copy, fish), 33.5f);
  EXPECT_EQ(copy.c.history_count, 10);
  for (i32 i = 1; i <= 10; ++i) EXPECT_STREQ(copy.get_history_text(i), c.get_history_text(i));
  EXPECT_EQ(copy.c.tool_memory[2], 77u);
  EXPECT_EQ(copy.c.celebrity, 64);
  EXPECT_FLOAT_EQ(copy.c.type_skills[17], 42);
  EXPECT_EQ(copy.c.order, 5);
  EXPECT_FLOAT_EQ(copy.c.order_minute, 610.5f);
  // Saving the copy must give the same bytes, which also covers saved fields that are not compared
  // one by one above.
  EXPECT_EQ(saved(copy), bytes);
}

TEST_F(UnitChefSaveTest, DamagedPartIsRefused) {
  UnitChef& c = chef(kRossa);
  while (c.skill_entry_count()) c.remove_skill(1);
  // One recipe and one text keep the layout small enough for the offsets below to be worked out by
  // hand.
  c.add_skill(fish, 10);
  c.add_history_text("abc");
  const std::vector<u8> good = saved(c);
  const size_t part = chef_part(c);
  const size_t count_at = part + 11, list_at = part + ChefFields::kSize;
  // Behind the fixed block comes the recipe list, a two-byte count and six bytes for the single
  // entry, then the text, led by its four-byte length.
  const size_t text_at = list_at + 2 + 6;
  const struct {
    const char* what;
    size_t at;
    std::vector<u8> bytes;
  } cases[] = {
      {"eleven texts", count_at, {11, 0}},
      {"text of length 0", text_at, {0, 0, 0, 0}},
      {"text beyond the data", text_at, {9, 0, 0, 0}},
      {"recipe outside the table", list_at + 2, {0xFF, 0x7F}},
      {"recipe listed twice", list_at, {2, 0}},
  };
  for (const auto& t : cases) {
    std::vector<u8> bad = good;
    std::copy(t.bytes.begin(), t.bytes.end(), bad.begin() + std::ptrdiff_t(t.at));
    UnitChef copy;
    // A text in the target beforehand shows that a refused read leaves its history as it was, so
    // the part has to be checked before it is taken over.
    copy.add_history_text("kept");
    ByteReader r(bad.data(), bad.size());
    EXPECT_FALSE(copy.read_parts(r)) << t.what;
    EXPECT_STREQ(copy.get_history_text(1), "kept") << t.what;
  }
  // The cuts start where the staff part is complete, so the refusal must come from the chef's
  // part. The whole length is left out, since that one is valid.
  for (size_t cut = part; cut < good.size(); cut += 7) {
    UnitChef copy;
    ByteReader r(good.data(), cut);
    EXPECT_FALSE(copy.read_parts(r)) << cut;
  }
}

}  // namespace
