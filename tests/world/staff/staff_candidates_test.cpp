// The hiring candidates: pools per city, recipe class and role kept at
// their wanted size where the player has a restaurant of the class,
// renewal, the chef and the other roles' generators, the chosen chef and
// dressing in a restaurant's uniforms.
#include "game/game.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/uniform_res.h"
#include "staff_fixture.h"
#include "support/recording_seams.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/group.h"

namespace {

// Roles are stored as plain numbers in the staff records. The tests name these three and write 4,
// 9 and 11 out where they need them.
constexpr i16 kChefRole = 2, kCaptainRole = 5, kWaiterRole = 7;

// Puts StaffTest's restaurant storey behind the real city and firm links and sets the pool sizes,
// so that one forced refresh for the restaurant's class makes exactly three chefs and two waiters.
// Generated records follow the table's own in staff_res, and the tests tell the two apart by id.
// The campaign, the stage and the generated records are shared between tests, so TearDown puts
// them back.
class StaffCandidatesTest : public stafftest::StaffTest {
 protected:
  void SetUp() override {
    StaffTest::SetUp();
    // Reset here and again in TearDown, so that values read under one test's keys do not carry
    // over into a test with other keys.
    StaffRes::reset_candidate_constants();
    saved_game_[0] = game.campaign, saved_game_[1] = game.stage;
    staff_attrib.dechef = 3, staff_attrib.deserv = 2;
    // Roles with a wanted size of 0 get no candidates, which keeps the totals in the tests down to
    // chefs and waiters.
    staff_attrib.decapt = staff_attrib.dekitp = staff_attrib.derece = 0;
    staff_attrib.stafrain = 240, staff_attrib.stafpoin = 60;
    // Both weights of type_skill are one half, which keeps its expected results easy to work out
    // by hand.
    staff_attrib.catsfcc = 0.5f, staff_attrib.catsasc = 0.5f;
    game_clock.minute = 600;
  }
  void TearDown() override {
    // Drops the generated records while the staff table is still set up, so the next test again
    // starts at table_count().
    staff_res.truncate_to_table();
    game.campaign = saved_game_[0], game.stage = saved_game_[1];
    StaffRes::reset_candidate_constants();
    StaffTest::TearDown();
  }
  // The waiter's keys leave nothing to chance: the age is 20 at both ends and both spreads are 0,
  // so the skill is 20 × 2 = 40 and the salary 20 × 10 = 200. The other roles keep ranges and
  // spreads, so tests can only check bounds for them. StaffTest's own keys are appended because
  // this override replaces that method.
  std::string extra_constants() override {
    return "{CHEF}\n[MINAGE]20\n[MAXAGE]60\n[AGESKILM]1.0\n[SKILRAND]10\n[AGESALAM]30\n[AGEINSTM]0.5\n"
           "[INSTRAND]10\n[MINCOURS]5\n[MCOURNUM]15\n[1COURPRO]0\n[2COURPRO]0\n[MCOURPRO]100\n[RECLASMU]2\n"
           "[DISPSKIL]1.0\n[AGEREPUM]0.5\n[REPURAND]10\n"
           "{USERVER}\n[MINAGE]20\n[MAXAGE]20\n[AGESKILM]2\n[SKILRAND]0\n[AGESALAM]10\n[SALARAND]0\n"
           "{UCAPTAIN}\n[MINAGE]25\n[MAXAGE]50\n[AGESKILM]1\n[SKILRAND]5\n[AGESALAM]40\n[SALARAND]100\n"
           "{UPORTER}\n[MINAGE]18\n[MAXAGE]40\n[AGESKILM]1\n[SKILRAND]5\n[AGESALAM]30\n[SALARAND]100\n"
           "{URECEPT}\n[MINAGE]20\n[MAXAGE]45\n[AGESKILM]1\n[SKILRAND]5\n[AGESALAM]35\n[SALARAND]100\n"
           "{STAFFRES}\n[SCENAEFF]4\n" +
           StaffTest::extra_constants();
  }

  // Generated records of the role, class and activity.
  static i32 count_of(i16 role, i32 recipe_class, bool active) {
    // Ids start at 1 and the table's people come first, so the first generated record is
    // table_count() + 1. Hired records are counted too as long as they are active.
    i32 n = 0;
    for (i32 id = staff_res.table_count() + 1; id <= staff_res.count(); ++id) {
      const StaffInfo& r = *staff_res[id];
      if (r.role == role && r.recipe_class == recipe_class && bool(r.active) == active) ++n;
    }
    return n;
  }
  // The recipes a chef can take as specialties.
  static i32 reachable_recipes() {
    // The tests use this as the upper limit for a chef's specialties, since each must be a
    // different recipe and the demo table may hold fewer than the wanted number.
    i32 n = 0;
    for (i32 id = 1; id <= recipe_res.count(); ++id) {
      const RecipeInfo& r = recipe_res[id];
      if (RecipeRes::is_valid_class(r.main_class()) && RecipeRes::is_valid_type(r.default_type())) ++n;
    }
    return n;
  }
  static i32 specialty_count(const StaffInfo& r) {
    i32 n = 0;
    // A slot holding 0 is empty.
    for (i16 id : r.specialty_recipe) n += id != 0;
    return n;
  }

  // The links are declared before the swaps that refer to them. Members are destroyed in reverse
  // order, so both links outlive the swaps.
  CityGameLink city_link;
  FirmGameLink firm_link;
  SeamSwap<GameCitySeam> city_swap{game_city_seam, install_game_city_seam, city_link};
  SeamSwap<GameFirmSeam> firm_swap{game_firm_seam, install_game_firm_seam, firm_link};
  i16 saved_game_[2] = {};
};

// Follows one pool through filling, shrinking, refilling, hiring and a campaign. The steps build
// on each other: each count depends on the records left by the refreshes before it, so a step
// cannot be moved alone.
TEST_F(StaffCandidatesTest, StaffCandidatesFillThinAndKeepPools) {
  Floor& floor = firm_floor();
  const i32 steak = floor.get_firm()->cuisine_class;
  const i32 records = staff_res.count();
  staff_res.refresh_candidates(true);
  EXPECT_FLOAT_EQ(staff_res.last_refresh, 600);
  EXPECT_EQ(count_of(kChefRole, steak, true), 3);
  EXPECT_EQ(count_of(kWaiterRole, steak, true), 2);
  // Three chefs and two waiters, with nothing made for the roles whose wanted size is 0.
  EXPECT_EQ(staff_res.count(), records + 5);
  for (i32 id = records + 1; id <= staff_res.count(); ++id) {
    const StaffInfo& r = *staff_res[id];
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.city, citytest::kHarbourton);
    EXPECT_TRUE(r.candidate && r.is_available());
    EXPECT_NE(r.full_name[0], 0);
    EXPECT_GT(r.body, 0);
    if (r.role == kWaiterRole) {
      EXPECT_GT(r.head, 0);
      EXPECT_EQ(r.age, 20);
      EXPECT_EQ(r.skill, 40);
      EXPECT_EQ(r.salary, 200);
    } else {
      // A chef wears a unique model that has no separate head, so head stays 0 and body holds the
      // number of that model.
      EXPECT_EQ(r.head, 0);
      EXPECT_GE(r.age, 20);
      EXPECT_LE(r.age, 60);
      EXPECT_GE(r.salary, 0);
    }
  }
  // Again at once: nothing changes, the chefs kept their pool's class.
  staff_res.refresh_candidates(true);
  EXPECT_EQ(staff_res.count(), records + 5);

  // Four available chefs against a wanted 3 lose one; with two, the
  // withdrawn one comes back before any is made.
  staff_attrib.dechef = 4;
  // One chef short of 4, so a sixth record is made. The refreshes for 3 and 2 then withdraw one
  // each, which clears active but keeps the record.
  staff_res.refresh_candidates(true);
  EXPECT_EQ(count_of(kChefRole, steak, true), 4);
  staff_attrib.dechef = 3;
  staff_res.refresh_candidates(true);
  EXPECT_EQ(count_of(kChefRole, steak, true), 3);
  EXPECT_EQ(count_of(kChefRole, steak, false), 1);
  staff_attrib.dechef = 2;
  staff_res.refresh_candidates(true);
  EXPECT_EQ(count_of(kChefRole, steak, false), 2);
  staff_attrib.dechef = 3;
  staff_res.refresh_candidates(true);
  EXPECT_EQ(count_of(kChefRole, steak, true), 3);
  // Still six: the five of the first refresh and the one made for a wanted 4. Going from 2 back to
  // 3 used a withdrawn record and made none.
  EXPECT_EQ(staff_res.count(), records + 6);

  // A hired candidate leaves its pool's count: another is offered.
  i32 first_active = records + 1;
  while (!staff_res[first_active]->active || staff_res[first_active]->role != kChefRole) ++first_active;
  staff_res[first_active]->hired = 9;
  staff_res.refresh_candidates(true);
  EXPECT_TRUE(staff_res[first_active]->active);
  // count_of does not look at hired, so this is the hired chef plus the three available ones that
  // the pool wants.
  EXPECT_EQ(count_of(kChefRole, steak, true), 4);

  // A class without a player restaurant keeps what it has.
  const i32 other = steak == 1 ? 2 : 1;
  const i32 stray = staff_res.append_candidate(kWaiterRole, citytest::kHarbourton, i16(other));
  ASSERT_GT(stray, 0);
  staff_res.refresh_candidates(true);
  // One waiter stays one although two are wanted: without a restaurant of the class the pool is
  // neither filled nor cut.
  EXPECT_EQ(count_of(kWaiterRole, other, true), 1);
  EXPECT_EQ(count_of(kChefRole, other, true), 0);

  // In a campaign no generated chef stays on offer.
  game.campaign = 2;
  staff_res.refresh_candidates(true);
  // This count includes the chef hired above, so the campaign refresh clears active on that record
  // as well. Waiters are not affected.
  EXPECT_EQ(count_of(kChefRole, steak, true), 0);
  EXPECT_EQ(count_of(kWaiterRole, steak, true), 2);
}

TEST_F(StaffCandidatesTest, StaffCandidatesEveryRoleWithLooksOfTheModelTables) {
  Floor& floor = firm_floor();
  const i32 cls = floor.get_firm()->cuisine_class;
  // Chefs, captains and waiters follow dechef, decapt and deserv. Both dekitp and derece are 2, so
  // the counts for roles 9 and 11 would not show a mix-up between these two.
  staff_attrib.dechef = 3, staff_attrib.decapt = 2, staff_attrib.deserv = 3, staff_attrib.dekitp = 2;
  staff_attrib.derece = 2;
  staff_res.refresh_candidates(true);
  struct Want {
    i16 role;
    i32 count;
  } wants[] = {{kChefRole, 3}, {kCaptainRole, 2}, {kWaiterRole, 3}, {9, 2}, {11, 2}};
  for (const Want& w : wants) EXPECT_EQ(count_of(w.role, cls, true), w.count) << w.role;
  for (i32 id = staff_res.table_count() + 1; id <= staff_res.count(); ++id) {
    const StaffInfo& r = *staff_res[id];
    // A head of 0 decides which table body refers to: the unique models here, the plain bodies
    // below. Looking the number up in the wrong table would give an unrelated model or none.
    if (r.head == 0) {
      ModelUniqueInfo* unique = model_res.get_unique(r.body);
      ASSERT_NE(unique, nullptr) << id;
      EXPECT_EQ(unique->unit_kind, kChefRole);
      continue;
    }
    ModelBodyInfo* body = model_res.get_body(r.body);
    ModelHeadInfo* head = model_res.get_head(r.head);
    ASSERT_TRUE(body && head) << id;
    EXPECT_EQ(head->unit_kind, r.role);
    // Head and body are drawn from separate tables, so only this comparison catches a man's head
    // on a woman's body.
    EXPECT_EQ(model_res.class_gender(head->model_class), model_res.class_gender(body->model_class));
  }
}

TEST_F(StaffCandidatesTest, StaffCandidatesCombinationsSuitTheGameOrGiveWay) {
  // The man's vest comes with one combination, for campaigns only, that
  // names its person; its head is then no plain head of a waiter.
  const i16 vest = model_res.search_body("BODY_VEST_M", 0), head = model_res.search_head("HEAD_STAFF_M", 0);
  ASSERT_TRUE(vest && head);
  // The entry is added by names, and the test fills in the two model numbers itself. The head
  // number is the one that r.head is compared with below.
  const i32 entry = model_head_body_res.add_entry("BODY_VEST_M", "HEAD_STAFF_M", "Sir Tobin", kWaiterRole, 1, 0, 'M');
  model_head_body_res.get_entry(entry)->body_number = vest;
  model_head_body_res.get_entry(entry)->head_number = head;
  i32 men = 0, women = 0;
  // Thirty draws at each stage, since the gender is left to chance. A draw may also make no one,
  // which is accepted and counted on neither side.
  for (i16 stage : {1, 0})
    for (i32 n = 0; n < 30; ++n) {
      game.stage = stage;
      StaffInfo r;
      const bool made = staff_res.generate_into(r, kWaiterRole, citytest::kHarbourton, 1, 50);
      if (made && r.gender == 'M') {
        // Only in a campaign: the combination's head and person.
        EXPECT_EQ(stage, 1);
        EXPECT_EQ(r.head, head);
        EXPECT_STREQ(r.full_name, "Sir Tobin");
        // The combination brings a whole name, so no first name is drawn from the name tables.
        EXPECT_EQ(r.first_name, 0);
        ++men;
      } else if (made) {
        EXPECT_NE(r.head, head);
        ++women;
      }
    }
  // Without these two checks the loop could pass without ever having made a man or a woman.
  EXPECT_GT(men, 0);
  EXPECT_GT(women, 0);
  // The combination table is shared, so the entry added here must not reach later tests.
  model_head_body_res.deinit();
}

// The chef's group lacks a key and the waiter's group is absent altogether. Each message must name
// what was not found, the key in one case and the group in the other.
TEST_F(StaffCandidatesTest, StaffCandidatesMissingKeysAreFatal) {
  citytest::set_constants("{CHEF}\n[MINAGE]20\n");
  StaffInfo r;
  r.clear();
  EXPECT_FATAL(staff_res.generate_candidates(r, 1), "MAXAGE");
  EXPECT_FATAL(staff_res.generate_staff(r, kWaiterRole), "USERVER");
}

TEST_F(StaffCandidatesTest, StaffCandidatesWaitUnlessForced) {
  firm_floor();
  RecordingPanelSeam panels;
  SeamSwap<PanelSeam> swap{panel_seam, install_panel_seam, panels};
  // From 590 to 600 only 10 minutes have passed, so the unforced call leaves even last_refresh
  // alone. At 650 it is 60 minutes and the pools are filled.
  staff_res.last_refresh = 590;
  staff_res.refresh_candidates(false);
  EXPECT_FLOAT_EQ(staff_res.last_refresh, 590);
  const i32 records = staff_res.count();
  game_clock.minute = 650;
  staff_res.refresh_candidates(false);
  EXPECT_FLOAT_EQ(staff_res.last_refresh, 650);
  EXPECT_EQ(staff_res.count(), records + 5);
  // Over midnight: 1,400 to 30 is 70 minutes.
  staff_res.last_refresh = 1400, game_clock.minute = 30;
  staff_res.refresh_candidates(false);
  EXPECT_FLOAT_EQ(staff_res.last_refresh, 30);
}

TEST_F(StaffCandidatesTest, StaffCandidatesRenewAfterTheirLifetime) {
  const i32 id = staff_res.append_candidate(kWaiterRole, citytest::kHarbourton, 1);
  ASSERT_GT(id, 0);
  struct Case {
    float made, now;
    // The lifetime is the 240 minutes that SetUp gives stafrain, and the limit itself counts as
    // expired: 840 − 600 = 240 renews, 839 does not. Over midnight, 180 + 1,440 − 1,380 = 240
    // renews and 179 does not.
    bool renewed;
  } cases[] = {{600, 839, false}, {600, 840, true}, {1380, 179, false}, {1380, 180, true}};
  for (const Case& c : cases) {
    StaffInfo& r = *staff_res[id];
    r.candidate_minute = c.made;
    // Renewal writes a new person into the same record, so the planted name disappears while id,
    // role, class and city stay.
    std::snprintf(r.full_name, sizeof r.full_name, "Old");
    game_clock.minute = c.now;
    staff_res.renew_expired();
    EXPECT_EQ(std::string(r.full_name) != "Old", c.renewed) << c.made << " at " << c.now;
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.role, kWaiterRole);
    EXPECT_EQ(r.recipe_class, 1);
    EXPECT_EQ(r.city, citytest::kHarbourton);
  }
  // A hired or withdrawn one stays as it is.
  StaffInfo& r = *staff_res[id];
  r.candidate_minute = 0, r.hired = 3;
  std::snprintf(r.full_name, sizeof r.full_name, "Kept");
  staff_res.renew_expired();
  EXPECT_STREQ(r.full_name, "Kept");
}

TEST_F(StaffCandidatesTest, StaffCandidatesChefsBySpecialtiesAndClass) {
  const i32 recipes = reachable_recipes();
  // trunc(5 × (1 − a) + 15 × a) with a = age / 60: 10 at 30, 15 at 60, as
  // far as recipes go; every specialty a different recipe.
  bool seen_half = false, seen_full = false;
  for (const char* ages : {"[MINAGE]29\n[MAXAGE]60\n", "[MINAGE]60\n[MAXAGE]60\n"}) {
    StaffRes::reset_candidate_constants();
    citytest::set_constants(std::string("{CHEF}\n") + ages + extra_constants());
    for (i32 n = 0; n < 40; ++n) {
      StaffInfo r;
      r.clear();
      r.recipe_class = 1;
      // With 0 as the second argument the class already in the record is used. The call with 2
      // further down sets the class itself.
      ASSERT_TRUE(staff_res.generate_candidates(r, 0));
      EXPECT_EQ(r.recipe_class, 1);
      const float a = std::min(float(r.age) / 60.0f, 1.0f);
      // At age 45, a is 0.75 and 5 × 0.25 + 15 × 0.75 = 12.5, cut to 12 specialties.
      const i32 wanted = i32(5 * (1 - a) + 15 * a);
      EXPECT_EQ(specialty_count(r), std::min(wanted, recipes)) << int(r.age);
      // Notes that both worked ages really came up, since the ages of the first range are random.
      seen_half |= r.age == 30 && wanted == 10, seen_full |= r.age == 60 && wanted == 15;
      // Indexing up to the count takes for granted that the filled slots come first, without gaps.
      for (i32 i = 0; i < specialty_count(r); ++i)
        for (i32 j = i + 1; j < specialty_count(r); ++j) EXPECT_NE(r.specialty_recipe[i], r.specialty_recipe[j]);
      EXPECT_GE(r.salary, 0);
    }
  }
  EXPECT_TRUE(seen_half && seen_full);
  // A chef of a given class keeps its look and name and asks no salary.
  StaffInfo given;
  given.clear();
  given.body = 3;
  std::snprintf(given.full_name, sizeof given.full_name, "Mira Holt");
  ASSERT_TRUE(staff_res.generate_candidates(given, 2));
  // −1 means that no salary is asked. Chefs made with 0 above get a salary of 0 or more.
  EXPECT_EQ(given.salary, -1);
  EXPECT_EQ(given.recipe_class, 2);
  EXPECT_EQ(given.body, 3);
  EXPECT_STREQ(given.full_name, "Mira Holt");
}

TEST_F(StaffCandidatesTest, StaffCandidatesTypeSkillAndCampaignScaling) {
  // Two specialties of one class and type: 2 × 0.5 + mean × 0.5.
  i16 found = 0, second = 0;
  // The first match goes into found and the next into second, which ends the loop. Only found is
  // used afterwards.
  for (i32 id = 1; id <= recipe_res.count() && !second; ++id)
    if (RecipeRes::is_valid_type(recipe_res[id].default_type())) (found ? second : found) = i16(id);
  ASSERT_GT(second, 0);
  StaffInfo r;
  r.clear();
  r.specialty_recipe[0] = found, r.specialty_skill[0] = 40;
  const RecipeInfo& a = recipe_res[found];
  EXPECT_FLOAT_EQ(r.type_skill(a.main_class(), a.default_type()), 0.5f + 20);
  // Slots 1 to 3 stay empty and must not count towards the mean: (40 + 80) / 2 = 60, so 2 × 0.5 +
  // 60 × 0.5 = 31.
  r.specialty_recipe[4] = found, r.specialty_skill[4] = 80;
  EXPECT_FLOAT_EQ(r.type_skill(a.main_class(), a.default_type()), 1 + 30);
  EXPECT_FLOAT_EQ(r.type_skill(a.main_class() + 1, a.default_type()), 0);
  r.specialty_skill[4] = 1000;
  // The mean of 40 and 1,000 is 520, which would give 261. The result is capped at 100.
  EXPECT_FLOAT_EQ(r.type_skill(a.main_class(), a.default_type()), 100);

  // Stage 2 with SCENAEFF 4: skill and salary × 1.5.
  game.stage = 2;
  StaffInfo w;
  ASSERT_TRUE(staff_res.generate_into(w, kWaiterRole, citytest::kHarbourton, 1, 99));
  EXPECT_EQ(w.skill, 60);
  EXPECT_EQ(w.salary, 300);
  EXPECT_EQ(w.reputation, 0);
  // A role without a body makes no one.
  StaffInfo nobody;
  EXPECT_FALSE(staff_res.generate_into(nobody, 4, citytest::kHarbourton, 1, 99));
}

TEST_F(StaffCandidatesTest, StaffCandidatesChosenChefAndDressing) {
  const i16 quillet = model_res.search_unique("UNIQ_QUILLET", 0);
  const i16 other = model_res.search_unique("UNIQ_CHEF_A", 0);
  ASSERT_GT(quillet, 0);
  ASSERT_GT(other, 0);
  const i32 a = staff_res.add_chosen_chef(quillet, 1, "Picked One");
  // This reference is only good until the next record is added, so all checks on it come before
  // the second chef is made.
  const StaffInfo& chosen = *staff_res[a];
  EXPECT_EQ(chosen.age, 46);  // the table's person of that model
  EXPECT_EQ(chosen.staff_flag, 1);
  EXPECT_EQ(chosen.salary, -1);
  EXPECT_EQ(chosen.role, kChefRole);
  EXPECT_STREQ(chosen.full_name, "Picked One");
  // The first row of the table with that model: the demo's Arno Tollan.
  EXPECT_EQ(staff_res[staff_res.add_chosen_chef(other, 1, "Picked Two")]->age, 33);

  // Waiters of both genders in the vest, a woman captain has no coat.
  Floor& floor = firm_floor();
  Firm& firm = *floor.get_firm();
  const i16 cls = firm.cuisine_class;
  // Each new record may move the array: records are named by id.
  auto candidate = [&](i16 role, char gender) {
    const i32 id = staff_res.count() + 1;
    staff_res.set_count(id);
    StaffInfo& r = *staff_res[id];
    r.role = role, r.gender = gender, r.candidate = 1, r.city = citytest::kHarbourton, r.recipe_class = cls;
    r.body = 1;
    return id;
  };
  const i32 man = candidate(kWaiterRole, 'M'), woman = candidate(kWaiterRole, 'F');
  const i32 captain = candidate(kCaptainRole, 'F'), hired = candidate(kWaiterRole, 'M');
  staff_res[hired]->hired = 4;
  // The uniforms are stored in pairs, a role followed by the number of its uniform.
  firm.uniforms[0] = u16(kWaiterRole), firm.uniforms[1] = u16(uniform_res.search("Waiter vest"));
  firm.uniforms[2] = u16(kCaptainRole), firm.uniforms[3] = u16(uniform_res.search("Captain coat"));
  staff_res.dress_candidates(firm.record_no);
  EXPECT_EQ(staff_res[man]->body, model_res.search_body("BODY_VEST_M", 0));
  EXPECT_EQ(staff_res[woman]->body, model_res.search_body("BODY_VEST_F", 0));
  // The captain keeps the mark because the coat has no woman's body, the last waiter because a
  // hired person is no longer a candidate.
  EXPECT_EQ(staff_res[captain]->body, 1);
  EXPECT_EQ(staff_res[hired]->body, 1);
}

}  // namespace
