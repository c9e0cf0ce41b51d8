// The contest's rules on the demo world: entry, rounds and scores, the
// ranking, the prizes and what follows the contest's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/misc.h"
#include "game/game.h"
#include "game/tables/award_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/recipe_res.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/minigame/minigame_link.h"
#include "platform/bytes.h"
#include "cc_arena_fixture.h"
#include "support/demo_day_suite.h"
#include "app/sys.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/menus/main_menu.h"
#include "view/place.h"
#include "view/place_view.h"
#include "view/place_bui.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

using kvtest::DemoDay;

// Works on a demo world started from a fixed number, with one player chef and one live recipe
// looked up in the world's arrays. Contests are built straight from definition text and owned by
// the fixture. The panels, the game state and the place records that a test touches are shared, so
// what a test changes there it must put back, either here in TearDown or at its own end.
class CookContScore : public cctest::DemoSuiteTest {
 protected:
  static void SetUpTestSuite() { enter_suite("cook_cont_score"); }
  void SetUp() override {
    DemoSuiteTest::SetUp();
    // The lookups below need the started world, so they are left out when the suite could not be
    // made ready.
    if (!suite_ready()) return;
    ASSERT_TRUE(day_.start_world(4242)) << day_.error;
    ASSERT_TRUE(day_.add_player_chef()) << day_.error;
    company_ = group_array[1] ? group_array[1]->as_player_group() : nullptr;
    ASSERT_NE(company_, nullptr);
    // Record numbers run from 1 and may have deleted gaps, so a slot is checked before it is read.
    // The search stops at the first chef, because a nonzero chef_ ends the loop.
    for (i32 u = 1; u <= unit_array.size() && !chef_; ++u)
      if (Unit* unit = unit_array.is_deleted(u) ? nullptr : unit_array[u]; unit && unit->as_chef()) chef_ = u16(u);
    ASSERT_NE(chef_, 0);
    for (i32 r = 1; r <= recipe_array.size() && !recipe_; ++r)
      if (!recipe_array.is_deleted(r) && recipe_array[r]) recipe_ = u16(r);
    ASSERT_NE(recipe_, 0);
    // Both panels outlive a test. The chef list and the mini-game bonus get known values here,
    // since a bonus left over from another test would shift the scores.
    cook_cont_reg_panel.chefs = {{chef_, 0}};
    cook_cont_cs_panel.mini_game_bonus = 0;
    // A fixed seed makes the rivals' random scores repeat from run to run.
    misc.set_seed(77);
  }
  void TearDown() override {
    cook_cont_reg_panel.chefs.clear();
    cook_cont_cs_panel.mini_game_bonus = 0;
    game.campaign = 0;
    contests_.clear();
  }

  // A contest of the definition text, on the arena's floor when there is
  // one.
  CookCont& contest(const std::string& text, u16 floor = 0) {
    // The vector holds pointers, so a reference returned earlier stays good when a later contest
    // makes the vector grow; several tests keep one contest while building the next.
    contests_.push_back(std::make_unique<CookCont>());
    CookCont& c = *contests_.back();
    c.start(floor);
    std::strcpy(c.def_name, "TEST");
    // The parsed definition is put in by hand, so get_def hands it back and the test needs no
    // archive record for the name.
    c.def = new CookContDef;
    c.def->parse(text.data(), u32(text.size()));
    return c;
  }
  // Gives the last place of the last city that has one, searching backwards, or null when no city
  // has a place. A deleted city counts as having no buildings, so the inner loop is passed over.
  static Place* arena() {
    for (i32 r = city_array.size(); r >= 1; --r) {
      City* city = city_array.is_deleted(r) ? nullptr : city_array[r];
      for (i32 b = city ? city->place_building_count() : 0; b >= 1; --b)
        if (PlaceBui* bui = city->get_place_building(b); bui && bui->get_place()) return bui->get_place();
    }
    return nullptr;
  }
  // A catalogue recipe the company does not know: the demo company knows
  // them all, so the last one other than the test's is forgotten.
  std::string unknown_recipe() {
    // The test's own recipe is spared because other checks need it known. If it happens to be the
    // last of the catalogue, the one before it is forgotten instead.
    const i32 kept = recipe_array[recipe_]->catalogue_id;
    for (i32 id = recipe_res.count(); id >= 1; --id) {
      if (id == kept) continue;
      // The loop does not stop at a match, so several live records of the same catalogue recipe
      // would go together. The world is changed for the rest of the test.
      for (i32 r = 1; r <= recipe_array.size(); ++r)
        if (!recipe_array.is_deleted(r) && recipe_array[r] && recipe_array[r]->catalogue_id == id) recipe_array.del(r);
      return recipe_res[id].code;
    }
    // Reached only when the catalogue holds nothing but the kept recipe; callers assert that the
    // code is not empty.
    return {};
  }
  // Turns a catalogue id into the number of the company's live record of that recipe, 0 when it
  // has none. The two numberings differ: prizes name catalogue recipes, ratings belong to records.
  static i32 live_recipe_of(i32 id) {
    for (i32 r = 1; r <= recipe_array.size(); ++r)
      if (!recipe_array.is_deleted(r) && recipe_array[r] && recipe_array[r]->catalogue_id == id) return r;
    return 0;
  }

  PlayerGroup* company_ = nullptr;
  // Record numbers in unit_array and recipe_array, where 0 means not found yet.
  u16 chef_ = 0, recipe_ = 0;
  std::vector<std::unique_ptr<CookCont>> contests_;
};

TEST_F(CookContScore, WhoMayRegister) {
  const float cash = company_->get_cash();
  {
    // The team holds one chef, so the same chef goes from 1, acceptable, to 0 once added, and
    // registration closes with it.
    CookCont& c = contest("<reg_fee>100\n<max_team_size>1\n");
    EXPECT_TRUE(c.can_register());
    EXPECT_EQ(c.check_chef(chef_), 1);
    c.add_chef(chef_);
    EXPECT_EQ(c.check_chef(chef_), 0) << "the team is full";
    EXPECT_FALSE(c.can_register());
  }
  // Cutting off the fraction and adding one gives the smallest whole fee above the cash: with
  // 1000.5 in hand the fee is 1001.
  EXPECT_FALSE(contest("<reg_fee>" + std::to_string(i64(cash) + 1) + "\n<max_team_size>1\n").can_register());
  EXPECT_FALSE(contest("<contest_grade>Master\n<max_team_size>1\n").can_register())
      << "a Master contest asks for the three national first places";
  // A fixed recipe the company does not own, or too few known ingredients.
  const std::string unknown = unknown_recipe();
  ASSERT_FALSE(unknown.empty());
  EXPECT_FALSE(contest("<max_team_size>1\n[Round1]\n<recipe_info>" + unknown + "\n").can_register());
  const std::string own = recipe_res[recipe_array[recipe_]->catalogue_id].code;
  EXPECT_TRUE(contest("<max_team_size>1\n[Round1]\n<recipe_info>" + own + "\n").can_register());
  // The recipe is the one just accepted, so the refusal has to come from the ingredients: one must
  // be known, and the one listed is no ingredient's code.
  EXPECT_FALSE(contest("<max_team_size>1\n[Round1]\n<recipe_info>" + own + "\n<min_ingred_to_use>1\n<ingred>NOSUCH\n")
                   .can_register());
  // A requirement the chef misses answers 2, and 2 still lets the player in.
  CookCont& hard = contest("<max_team_size>1\n[CookingSkills]\n<skill>" + own + ",101\n");
  EXPECT_EQ(hard.check_chef(chef_), 2);
  EXPECT_TRUE(hard.can_register());
  CookCont& named = contest("<player_pos>1,1,n,1,1,n\n<player_name>Valdor,Quillet\n");
  // The staff number is read from the parsed definition. The number next to it is tried as well,
  // to show that the contest holds exactly the person it names.
  const u16 valdor = named.get_def()->players[0].staff_id;
  ASSERT_NE(valdor, 0);
  EXPECT_FALSE(named.is_chef_free(valdor));
  EXPECT_TRUE(named.is_chef_free(u16(valdor + 1)));
  EXPECT_TRUE(named.is_chef_free(0)) << "a record naming nobody holds no one";
}

TEST_F(CookContScore, ARoundFromEntryToTheNextWithItsScores) {
  CookCont& c = contest(
      "<reg_fee>300\n<max_team_size>1\n[Round1]\n[Round2]\n[Team]\n<competitor>x,QUILLET,60,70,5\n"
      "<round_admit>1,STEAK1,2,FISH1\n");
  c.add_chef(chef_);
  const float cash = company_->get_cash();
  c.enter();
  EXPECT_EQ(c.phase, u32(kContestEntered));
  EXPECT_EQ(c.step, 5);
  EXPECT_EQ(c.round, 1);
  EXPECT_FLOAT_EQ(company_->get_cash(), cash - 300);
  c.end_cooking();  // outside the cooking phase nothing starts, but a score is made
  // Put back by hand, since the end_cooking call above may have moved the phase and start_cooking
  // is to be tried from the entered one.
  c.phase = kContestEntered;
  c.start_cooking();
  EXPECT_EQ(c.phase, u32(kContestCooking));
  // A second start while cooking must leave the phase as it is.
  c.start_cooking();
  EXPECT_EQ(c.phase, u32(kContestCooking));
  // No recipe: the bonus and the mini-games make the score; the rival
  // catches up to 1..5 above it.
  c.recipe = 0;
  c.chef = 1;
  c.bonus = 80;
  cook_cont_cs_panel.mini_game_bonus = 10;  // x 0.5
  c.end_cooking();
  EXPECT_EQ(c.phase, u32(kContestJudged));
  EXPECT_EQ(c.step, 20);
  // One entry is the player's, marked team -1, and one is rival team 0. There are still two
  // although end_cooking has now run twice.
  ASSERT_EQ(c.results.count(), 2);
  const CookContResult* player = nullptr;
  const CookContResult* rival = nullptr;
  // Entries are sorted by rank, so the player's has to be found by its team number and not by its
  // position.
  for (const CookContResult& e : c.results.entries) (e.team == -1 ? player : rival) = &e;
  // 80 of bonus plus half of the 10 from the mini-games.
  EXPECT_EQ(player->scores[0], 85);
  EXPECT_GE(rival->scores[0], 86);
  EXPECT_LE(rival->scores[0], 90);
  EXPECT_EQ(c.results.entries[0].team, 0) << "the rival leads";
  // Gives next_round something to empty; the ingredient and the bonus of 80 must not carry over
  // into round 2.
  c.add_ingred(5);
  c.next_round();
  EXPECT_EQ(c.round, 2);
  EXPECT_EQ(c.step, 13);
  EXPECT_EQ(c.phase, u32(kContestEntered));
  EXPECT_EQ(c.ingred_count(), 0);
  EXPECT_EQ(c.bonus, 0);
  // Clamped at 100; a real recipe's rating counts.
  c.recipe = recipe_;
  c.bonus = 95;
  c.phase = kContestEntered;
  c.start_cooking();
  // Set once more after the start, so the score does not depend on what start_cooking leaves in
  // the bonus.
  c.bonus = 95;
  c.end_cooking();
  // Rounds count from 1 but scores from 0, so round 2 is scores[1]; round_recipes below is indexed
  // the same way. The bonus of 95 and the recipe's rating together pass 100, which is where the
  // score stops.
  for (const CookContResult& e : c.results.entries)
    if (e.team == -1) EXPECT_EQ(e.scores[1], 100);
  EXPECT_EQ(c.round_recipes[1], recipe_);
}

// Draws the rival's score many times for two player scores and compares the extremes. Against 85,
// above the rival's 70, it runs from 86 to 90; against 65, inside the rival's 60 to 70, it runs
// from 65 to 70. A thousand draws for a range of five or six values make it practically certain
// that both ends turn up.
TEST_F(CookContScore, CatchUpDrawsStayInTheirRanges) {
  CookCont& c = contest("[Round1]\n[Team]\n<competitor>x,QUILLET,60,70,5\n<round_admit>1,STEAK1\n");
  // The lows start above and the highs below what a rival can score here, so the first draw
  // replaces them.
  i32 low_above = 1000, high_above = 0, low_near = 1000, high_near = 0;
  for (int i = 0; i < 1000; ++i) {
    for (const i16 player : {i16(85), i16(65)}) {
      // Emptied before each draw, so the score read below comes from this call and not from an
      // earlier one.
      c.results.release();
      c.bonus = player;
      c.score_round();
      for (const CookContResult& e : c.results.entries) {
        if (e.team != 0) continue;
        i32& lo = player == 85 ? low_above : low_near;
        i32& hi = player == 85 ? high_above : high_near;
        lo = std::min(lo, e.scores[0]);
        hi = std::max(hi, e.scores[0]);
      }
    }
  }
  // The ends are compared for equality, which catches a range that is too narrow as well as one
  // that is too wide.
  EXPECT_EQ(low_above, 86);
  EXPECT_EQ(high_above, 90);
  EXPECT_EQ(low_near, 65);
  EXPECT_EQ(high_near, 70);
}

// Both totals are 170, from 85 + 85 and 90 + 80. The rival is placed first to begin with, so the
// first sort has to move the player up to pass. player_place counts from 0, so 1 means second.
TEST_F(CookContScore, EqualTotalsRankByTheContestsRule) {
  CookContResults r;
  r.entries.resize(2);
  r.entries[0].team = 0, r.entries[0].scores = {85, 85};
  r.entries[1].team = -1, r.entries[1].scores = {90, 80};
  r.sort(false);
  EXPECT_EQ(r.entries[0].team, -1);
  EXPECT_EQ(r.player_place(), 0);
  r.sort(true);
  EXPECT_EQ(r.entries[0].team, 0);
  EXPECT_EQ(r.player_place(), 1);
  // The sort before left the rival in front, so this raises the rival to 200 against the player's
  // 170. The flag is the one that favoured the player at equal totals, and it no longer helps.
  r.entries[0].scores = {100, 100};
  r.sort(false);
  EXPECT_EQ(r.player_place(), 1) << "the higher total first whatever the rule";
}

TEST_F(CookContScore, PrizesOfThePlayersPlace) {
  // A recipe the company lacks is needed, because a prize recipe already known would not show that
  // a new record was made.
  const std::string prize_recipe = unknown_recipe();
  ASSERT_FALSE(prize_recipe.empty());
  const std::string text =
      "<contest_name>HARBCUP\n<award_name>Harbourton Cooking Contest 1\n[Round1]\n[Round2]\n[Round3]\n"
      "[Place1]\n<cash>5000\n<recipe_popularity>5,3\n"
      "[Place2]\n<cash>2000\n<ingred>SALMON\n<recipe_info>" +
      prize_recipe +
      "\n<reputation>4\n<morale>6\n<skill>STEAK1,7\n"
      "[Place3]\n<cash>500\n";
  // Builds a finished contest with the player at a place counted from 0: that many rivals go in
  // front and team -1 comes last. with_place(1) gives the entries 0, -1, which is second place.
  auto with_place = [&](i32 place) -> CookCont& {
    CookCont& c = contest(text);
    c.add_chef(chef_);
    c.results.init(c.get_def());
    c.results.entries.resize(size_t(place + 1));
    for (i32 i = 0; i < place; ++i) c.results.entries[size_t(i)].team = i8(i);
    c.results.entries[size_t(place)].team = -1;
    return c;
  };
  UnitChef* chef = unit_array[chef_]->as_chef();
  const i32 steak = recipe_res.search("STEAK1");
  // A chef with no entry for the dish counts as having skill 0; the prize must then create the
  // entry, which is asserted further down.
  float steak_skill = 0;
  if (const i32 at = chef->find_skill_entry(steak)) steak_skill = chef->get_skill_entry(at)->skill;
  const u8 reputation = chef->staff.reputation;
  const float cash = company_->get_cash();
  const i32 awards = award_array.size();
  const i32 history = i32(chef->c.history_count);
  // Checked beforehand, since otherwise the recipe found after the award could be an old one.
  ASSERT_EQ(live_recipe_of(recipe_res.search(prize_recipe.c_str())), 0);
  with_place(1).award_prizes();
  EXPECT_FLOAT_EQ(company_->get_cash(), cash + 2000);
  EXPECT_TRUE(company_->is_ingredient_known(ingred_res.search("SALMON")));
  EXPECT_NE(live_recipe_of(recipe_res.search(prize_recipe.c_str())), 0);
  // Reputation and skill gains stop at 100, so the expected values are capped too and hold for a
  // chef already near the top.
  EXPECT_EQ(chef->staff.reputation, std::min(100, reputation + 4));
  const i32 at = chef->find_skill_entry(steak);
  ASSERT_NE(at, 0);
  EXPECT_FLOAT_EQ(chef->get_skill_entry(at)->skill, std::min(100.0f, steak_skill + 7));
  ASSERT_EQ(award_array.size(), awards + 1);
  // The award's name is the definition's award name with the place number added directly: "Contest
  // 1" and place 2 give "Contest 12". The number returned is that of the newly added record.
  EXPECT_EQ(award_array.has("Harbourton Cooking Contest 12"), awards + 1);
  EXPECT_EQ(i32(chef->c.history_count), history) << "no award text below first place";
  // Fourth place of three prizes gets nothing at all.
  const float after = company_->get_cash();
  with_place(3).award_prizes();
  EXPECT_FLOAT_EQ(company_->get_cash(), after);
  EXPECT_EQ(award_array.size(), awards + 1);
  // The winner's recipes: 5 and 3 over three rounds, the third none.
  CookCont& win = with_place(0);
  // This record exists only because the second-place prize above awarded the recipe, so the order
  // of these parts matters.
  const u16 second = u16(live_recipe_of(recipe_res.search(prize_recipe.c_str())));
  // The prize lists gains of 5 and 3 in the order of the rounds. The third round has neither a
  // gain nor a recipe, and record 0 must be passed over.
  win.round_recipes[0] = recipe_, win.round_recipes[1] = second, win.round_recipes[2] = 0;
  const float r1 = recipe_array[recipe_]->rating, r2 = recipe_array[second]->rating;
  win.award_prizes();
  EXPECT_FLOAT_EQ(recipe_array[recipe_]->rating, std::min(100.0f, r1 + 5));
  EXPECT_FLOAT_EQ(recipe_array[second]->rating, std::min(100.0f, r2 + 3));
  // A recipe that gained popularity has to appear in the popularity ranking too.
  EXPECT_NE(pop_rank.find(recipe_), 0);
  ASSERT_GE(recipe_array[recipe_]->history_count(), 1);
  EXPECT_STREQ(recipe_array[recipe_]->get_history(1), "Won first place at the Harbour Cup");
  EXPECT_EQ(i32(chef->c.history_count), history + 1);
  // The second new award: second place gave one, fourth place none, and this win adds place number
  // 1 to the name.
  EXPECT_EQ(award_array.has("Harbourton Cooking Contest 11"), awards + 2);
}

TEST_F(CookContScore, TheEndChainsByTheOutcome) {
  Place* place = arena();
  if (!place) GTEST_SKIP() << "the demo city has no place";
  // The place belongs to the demo world, so its script name is kept here and put back at the end.
  const std::string own = place->script_name;
  // Set to 1 so that go_next can be seen clearing it. It ends at 0 when the same contest stays and
  // keeps its 1 when another one is installed.
  place->access = 1;
  // Each outcome line gives a contest and then a script; an empty contest name, as on the lose
  // line, keeps the present one. The floor number is how the contest finds its place.
  CookCont& c = contest("[Round1]\n<win>NEXTCUP,Won.txt\n<lose>,Lost.txt\n", u16(place->floor_recno));
  c.results.entries.resize(1);
  // The player stands first here, so in the call below only the false for not completed can make
  // it a loss.
  c.results.entries[0].team = -1;
  // Quitting counts as a loss: the lose line's script, the same contest.
  c.go_next(false);
  EXPECT_STREQ(place->script_name, "Lost.txt");
  EXPECT_STREQ(c.def_name, "TEST");
  EXPECT_EQ(place->access, 0);
  // Completed in first place: the win line's contest is installed.
  place->access = 1;
  // The old definition is released before the pointer is replaced, as the contest owns it.
  c.free_def();
  c.def = new CookContDef;
  const std::string text = "[Round1]\n<win>NEXTCUP,Won.txt\n";
  c.def->parse(text.data(), u32(text.size()));
  c.results.entries.resize(1);
  c.results.entries[0].team = -1;
  c.go_next(true);
  EXPECT_STREQ(place->script_name, "Won.txt");
  EXPECT_STREQ(c.def_name, "NEXTCUP");
  EXPECT_EQ(place->access, 1);
  // A win with nothing named: the same contest, the place's script again.
  c.free_def();
  // A definition that was not parsed from text has no win line, so neither a contest nor a script
  // is named. Access is still 1 from the step before, so the 0 checked below is this call's work.
  c.def = new CookContDef;
  c.results.entries.resize(1);
  c.results.entries[0].team = -1;
  c.go_next(true);
  EXPECT_STREQ(place->script_name, "Won.txt");
  EXPECT_STREQ(c.def_name, "NEXTCUP");
  EXPECT_EQ(c.phase, u32(kContestOpen));
  EXPECT_EQ(place->access, 0);
  place->set_script_name(own.c_str());
}

TEST_F(CookContScore, WinningCampaignOnesFinalEndsTheCampaignOnTheIntroPlace) {
  Place* place = arena();
  if (!place) GTEST_SKIP() << "the demo city has no place";
  // The view mode belongs to the running program and not to the contest, so it is noted here and
  // restored last.
  const i8 view_mode = sys.view_mode;
  game.campaign = 1;
  game.stage = 4;
  CookCont& c = contest("<contest_name>FINAL\n[Round1]\n", u16(place->floor_recno));
  ASSERT_TRUE(c.get_def()->is_final_contest());
  c.results.entries.resize(1);
  c.results.entries[0].team = -1;
  // Opened beforehand, since otherwise its being hidden afterwards would prove nothing.
  tutorial_panel.show();
  c.finish(true);
  // A new game under the title menu, the tutorial's window gone with the old one.
  EXPECT_EQ(game.campaign, 0);
  EXPECT_EQ(game.stage, 0);
  EXPECT_TRUE(main_menu.is_visible());
  EXPECT_FALSE(tutorial_panel.is_visible());
  // Looked up afresh instead of reusing the arena, since finish has begun a new game. The demo
  // data may lack the intro place, so either outcome has its own expected view mode.
  if (Place* intro = place_of_floor(place_view.find_place("Intro"))) {
    EXPECT_EQ(sys.view_mode, 4);
    EXPECT_STREQ(intro->script_name, "Ending.txt");
  } else {
    EXPECT_EQ(sys.view_mode, 3) << "without the intro place the title stays";
  }
  main_menu.hide();
  // The place view is left only if it was entered; the saved mode is set after that.
  if (sys.view_mode == 4) place_view.exit();
  sys.set_view_mode(view_mode, 0);
}

TEST_F(CookContScore, TheThirdScenarioNamesTheArenasContestAndItSurvivesASave) {
  // The demo world of the fixture is taken down first, because the campaign builds its own.
  game.deinit_ingame_data();
  game.campaign = 1;
  game.stage = 1;
  game.new_game();
  game.setup_world();
  // The third scenario is set up on top of the world already made for stage 1, which is why
  // setup_world runs twice.
  game.stage = 3;
  game.setup_world();
  const i16 arena_name = place_name_res.search("Harbourton Arena");
  Place* place = nullptr;
  for (i32 r = city_array.size(); r >= 1 && !place; --r) {
    City* city = city_array.is_deleted(r) ? nullptr : city_array[r];
    for (i32 b = city ? city->place_building_count() : 0; b >= 1 && !place; --b)
      if (PlaceBui* bui = city->get_place_building(b);
          bui && bui->get_place() && bui->get_place()->name_id == arena_name)
        place = bui->get_place();
  }
  ASSERT_NE(place, nullptr);
  // The place stores a number into cook_cont_array and not a pointer, so the contest is reached
  // through the array.
  CookCont* c = cook_cont_array[place->cook_cont];
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->def_name, "Harbourton Cooking Contest 1");
  const CookContDef* d = c->get_def();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->round_count(), 2);
  EXPECT_EQ(d->team_count(), 1);
  EXPECT_EQ(d->prize_count(), 3);
  EXPECT_FLOAT_EQ(d->reg_fee, 500);
  MinigameLink link;
  ByteWriter w;
  // The copy is read into a contest number of its own, so it can be compared and deleted while the
  // arena keeps its contest.
  link.write_contest(place->cook_cont, w);
  ByteReader r(w.data(), w.size());
  i32 back = 0;
  ASSERT_TRUE(link.read_contest(u16(place->floor_recno), r, back));
  EXPECT_STREQ(cook_cont_array[back]->def_name, "Harbourton Cooking Contest 1");
  ASSERT_NE(cook_cont_array[back]->get_def(), nullptr);
  EXPECT_EQ(cook_cont_array[back]->get_def()->round_count(), 2) << "parsed again after the load";
  link.delete_contest(back);
  game.stage = 0;
}

}  // namespace
