// Recipe research: projects per class and type, funding turned into
// progress, recipes taught grade by grade, refunds and carried progress.
#include <algorithm>
#include <string>
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "core/date.h"
#include "game/game_clock.h"
#include "game/message.h"
#include "support/recording_game_seams.h"
#include "support/recording_seams.h"
#include "food_tables_fixture.h"
#include "world/city/city_fixture.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/firm_game_link.h"
#include "world/food/ingredient_array.h"
#include "world/food/recipe_array.h"
#include "world/food/recipe_research.h"

namespace {

// Runs recipe research one process() call at a time, each standing for a day, and checks what it
// does to projects, targets and learned recipes. The fixture sets round progress thresholds,
// starts the research and keeps a pointer to the one project the tests fund. Funding goes in on
// that project, process() turns it into progress on the project's current target, and a full
// target puts a recipe into recipe_array and moves the project up a grade. A second fixture needs
// firms in a city and checks the messages sent when a recipe is completed.
class RecipeResearchTest : public foodtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    citytest::set_constants("{RESEARCH}\n[PROGRES1]100\n[PROGRES2]200\n[PROGRES3]400\n[PROGRES4]700\n[PROGRES5]1000\n");
    recipe_research.init();
    // Projects are numbered from 1. The pointer found here stays in use for the whole test, so
    // nothing may rebuild the project list after init().
    for (i32 i = 1; i <= recipe_research.project_count(); ++i) {
      ResearchProject& p = *recipe_research.get_project(i);
      if (p.recipe_class == recipe_res.search_class("ST") && p.type == recipe_res.search_type("DESSERT")) tarts = &p;
    }
    ASSERT_NE(tarts, nullptr);
  }
  void TearDown() override {
    recipe_research.deinit();
    game_play_res.release();
    CatalogueTest::TearDown();
  }
  u16 tart(int grade) { return u16(recipe_res.search(("TART" + std::to_string(grade)).c_str())); }
  // Looks the target up afresh on each call, because the project gets another target when a grade
  // is learned. It needs an earlier process(): after init() the project's target is still 0.
  float target_progress() { return recipe_research.get_target(tarts->target)->progress; }

  ResearchProject* tarts = nullptr;
};

TEST_F(RecipeResearchTest, RecipeResearchProjectsPairClassesWithTypesOfTheirGroup) {
  ASSERT_GT(recipe_research.project_count(), 0);
  for (i32 i = 1; i <= recipe_research.project_count(); ++i) {
    const ResearchProject& p = *recipe_research.get_project(i);
    EXPECT_EQ(p.record, i);
    EXPECT_EQ(RecipeRes::class_group(p.recipe_class), RecipeRes::type_group(p.type));
    EXPECT_EQ(p.grade, 1);
    EXPECT_EQ(p.target, 0);
  }
  // Every project without table-graded recipes is finished at the first step.
  recipe_research.process();
  for (i32 i = 1; i <= recipe_research.project_count(); ++i) {
    const ResearchProject& p = *recipe_research.get_project(i);
    // Compares two truths: the tart project must be unfinished and every other project finished.
    EXPECT_EQ(p.finished(), &p != tarts) << p.recipe_class << " " << p.type;
  }
  EXPECT_EQ(recipe_research.get_target(tarts->target)->recipe, tart(1));
  EXPECT_FLOAT_EQ(recipe_research.spent_today, 0.0f);  // nothing funded
}

TEST_F(RecipeResearchTest, RecipeResearchFundingBecomesProgress) {
  struct Case {
    u16 active;
    float funding, progress;
  } cases[] = {{1, 400, 22}, {1, 0, 20}, {0, 400, 0}, {2, 400, 400.0f / 400 * (4.0f / 5 + 1) + 10}, {1, -5000, 0}};
  for (const Case& c : cases) {
    recipe_research.active_count = c.active;
    EXPECT_FLOAT_EQ(recipe_research.funding_to_progress(c.funding), c.progress) << c.active << " " << c.funding;
    // The way back is tested only above the base share, 20 divided by the active projects. At or
    // below it the progress no longer tells which funding produced it. The max keeps the division
    // valid for the case with no active project.
    if (c.progress > 20.0f / std::max<u16>(c.active, 1)) {
      EXPECT_NEAR(recipe_research.progress_to_funding(c.progress), c.funding, 1e-3f);
    }
  }
}

TEST_F(RecipeResearchTest, RecipeResearchTeachesOneRecipePerGrade) {
  RecordingPanelsApi panels;
  SeamSwap<PanelsApi> swap{panels_api, install_panels_api, panels};
  std::vector<std::string> reports;
  panels.on_clear_research_report = [&] { reports.push_back("clear"); };
  panels.on_add_research_report = [&](i32 recipe, i32 grade) {
    reports.push_back(std::to_string(recipe) + " " + std::to_string(grade));
  };
  tarts->funding = 400;
  // 22 a day against 100 for grade 1: known on the fifth day, and the 10
  // left over go to the grade-2 target.
  for (int day = 1; day <= 4; ++day) recipe_research.process();
  EXPECT_EQ(recipe_array.find_by_res_id(tart(1)), 0);
  EXPECT_FLOAT_EQ(target_progress(), 88);
  EXPECT_FLOAT_EQ(recipe_research.spent_today, 400);
  EXPECT_EQ(recipe_research.active_count, 1);
  recipe_research.process();
  const i32 learned = recipe_array.find_by_res_id(tart(1));
  ASSERT_NE(learned, 0);
  EXPECT_EQ(tarts->grade, 2);
  EXPECT_EQ(recipe_research.get_target(tarts->target)->recipe, tart(2));
  EXPECT_FLOAT_EQ(target_progress(), 10);
  EXPECT_EQ(recipe_research.target_count(), 1);
  // Each of the five days clears the report first; only the fifth adds a line, the learned
  // recipe's record and its grade.
  const std::vector<std::string> expected = {"clear", "clear", "clear",
                                             "clear", "clear", std::to_string(learned) + " 1"};
  EXPECT_EQ(reports, expected);

  // Taught with its essential ingredients only.
  const RecipeInfo& info = recipe_res[tart(1)];
  i32 essential = 0;
  for (i32 i = 1; i <= i32(info.ingredients.size()); ++i) essential += info.get_ingredient(i).optional ? 0 : 1;
  EXPECT_EQ(recipe_array[learned]->ingredient_count(), essential);
  EXPECT_EQ(recipe_array[learned]->tag, 0u);
}

TEST_F(RecipeResearchTest, RecipeResearchRefundsProgressBeyondTheLastGrade) {
  tarts->funding = 4000;
  // With grades 1 to 4 already known, a single process() has to step over all of them.
  for (int g = 1; g <= 4; ++g) recipe_array.add(tart(g), false, 0);
  recipe_research.process();  // finds grade 5 with only its recipe left
  ASSERT_EQ(tarts->grade, 5);
  // Overwrites whatever the first day added, leaving the target 2 short of the 1000 that grade 5
  // needs.
  recipe_research.get_target(tarts->target)->progress = 1000 - 2;
  recipe_research.process();
  EXPECT_NE(recipe_array.find_by_res_id(tart(5)), 0);
  EXPECT_TRUE(tarts->finished());
  EXPECT_FLOAT_EQ(tarts->funding, 0);
  // 40 made, 2 used: the 38 left are worth (38 - 20) x 400 / 2 at one
  // active project, and that is not spent.
  EXPECT_NEAR(recipe_research.spent_today, 4000 - 18 * 200, 1e-2f);
  EXPECT_EQ(recipe_research.target_count(), 0);
  recipe_research.process();
  EXPECT_EQ(recipe_research.active_count, 0);
}

TEST_F(RecipeResearchTest, RecipeResearchCarriesProgressOfARecipeLearnedElsewhere) {
  recipe_research.process();
  recipe_research.get_target(tarts->target)->progress = 60;
  recipe_array.add(tart(1), false, 0);  // a contest, say
  recipe_research.process();
  EXPECT_EQ(tarts->grade, 2);
  EXPECT_EQ(recipe_research.get_target(tarts->target)->recipe, tart(2));
  // A project without funding is not counted as active, so it does not get the base of 20 either.
  EXPECT_FLOAT_EQ(target_progress(), 60);  // unfunded: no growth

  // Funding below 0 counts as none.
  tarts->funding = -100;
  EXPECT_FLOAT_EQ(recipe_research.total_funding(), 0);
  recipe_research.process();
  EXPECT_EQ(recipe_research.active_count, 0);
  EXPECT_FLOAT_EQ(target_progress(), 60);
  EXPECT_FLOAT_EQ(recipe_research.spent_today, 0);
}

// A taught recipe is announced to every restaurant on the next day 1.
class RecipeResearchNewsTest : public firmtest::FirmTest {
 protected:
  void TearDown() override {
    recipe_array.deinit();
    ingredient_array.deinit();
    // Unloads the recipe table only if this test loaded it, so a table that was there before
    // stays.
    if (loaded_recipes) recipe_res.deinit();
    game_clock = GameClock{};
    FirmTest::TearDown();
  }
  bool loaded_recipes = false;
};

TEST_F(RecipeResearchNewsTest, RecipeResearchAnnouncesToEveryRestaurant) {
  loaded_recipes = !recipe_res.loaded();
  if (loaded_recipes) recipe_res.init();
  u16 city = 0;
  new_city(16, 16, &city);
  u16 a = 0, b = 0;
  add_firm(city, 1, 1, "A", &a);
  add_firm(city, 3, 3, "B", &b);
  FirmGameLink link;
  SeamSwap<GameFirmSeam> swap{game_firm_seam, install_game_firm_seam, link};
  game_clock.day = u32(Date::julian(2002, 1, 20));  // 12 days to 1 February
  game_clock.month = 1;

  struct Case {
    const char* code;
    // The last grade is announced with a message type of its own.
    u16 type;
  } cases[] = {{"TART1", 28}, {"TART5", 29}};
  for (const Case& c : cases) {
    // Emptied for each case, so that the two live messages are this recipe's, one for each
    // restaurant, and the numbers from 1 to size() have no gaps.
    message_array.clear();
    recipe_research.complete(u16(recipe_res.search(c.code)));
    ASSERT_EQ(message_array.live_count(), 2) << c.code;
    for (i32 n = 1; n <= message_array.size(); ++n) {
      const Message& m = *message_array[n];
      EXPECT_EQ(m.type, c.type);
      EXPECT_EQ(m.day, game_clock.day + 12);
      EXPECT_TRUE(m.occupier == a || m.occupier == b);
    }
  }
}

}  // namespace
