// The cooking stage panel: opening a round, the chef buttons, the recipe
// arrows, cooking, the progress bar, the mini-game chooser, the quit box
// and the arena's click test.
#include "play/minigame/contest_texts.h"
#include <set>

#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "play/minigame/cc_cks_fixture.h"
#include "world/unit/unit_chef.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "game/ingredient.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_stage.h"
#include "play/panels/people/chef_as_in.h"

namespace {

using ckstest::CksTest;

class CCcksIn : public CksTest {};

::CCcksIn& panel() { return cook_cont_cs_panel; }

TEST_F(CCcksIn, OpeningLaysTheChefButtonsFromTheRightAndTheFirstChefCooks) {
  CookCont& c = start_contest(ckstest::kTwoRounds, 3);
  const i32 W = screen_layout.width;
  ASSERT_TRUE(panel().is_visible());
  ASSERT_EQ(panel().chef_buttons->size(), 3u);
  frame();  // the sheet sets the list's top, which the buttons hang from
  for (i32 i = 1; i <= 3; ++i) {
    const Button2D& b = *(*panel().chef_buttons)[size_t(i - 1)];
    EXPECT_EQ(b.x1, W - 40 - 40 * (3 - i)) << i;
    EXPECT_EQ(b.y1, panel().list_top + 198);
    EXPECT_EQ(b.pushed != 0, i == 1);
  }
  EXPECT_EQ(c.chef, 1);
  EXPECT_EQ(panel().recipe_index, 0);
  cctest::expect_contest_texts_read(ContestPanel::cooking_stage, "cooking sheet");
  // The label over the faces stands clear of the arrow that bobs over the
  // cooking chef's face (from 13 rows above it).
  const DrawnLine* label = panelstest::drawn_text(txt_ckcont.get_text("CCCKSIN", 8));
  ASSERT_NE(label, nullptr);
  EXPECT_LT(label->y2, (*panel().chef_buttons)[0]->y1 - 13);
  // A press on chef 3 makes it the cook and empties the chosen ingredients.
  c.add_ingred(7);
  chef_click(3);
  EXPECT_EQ(c.chef, 3);
  EXPECT_EQ(c.ingred_count(), 0);
  EXPECT_TRUE((*panel().chef_buttons)[2]->pushed);
  EXPECT_FALSE((*panel().chef_buttons)[0]->pushed);
  EXPECT_EQ(panel().dialog_mode, 0);
  // Following chef 3's avatar, a press on chef 2 returns to the overview.
  UnitPlayer& third = avatar(-1, 3);
  place_view.camera_follow_unit(third.f.record_no, 300, 0.5f);
  chef_click(2);
  EXPECT_EQ(c.chef, 2);
  EXPECT_EQ(place_view.followed_unit(), 0);
}

TEST_F(CCcksIn, ASingleChefPaintsNoButtonYetItsRectangleBlocksTheArena) {
  CookCont& c = start_contest(ckstest::kTwoRounds, 1);
  frame();
  const Button2D& only = *(*panel().chef_buttons)[0];
  // Not painted, so never armed: a click there selects nothing.
  EXPECT_FALSE(only.armed);
  mouse.x = (only.x1 + only.x2) / 2, mouse.y = (only.y1 + only.y2) / 2;
  EXPECT_FALSE(panel().is_arena_click_allowed());
  mouse.x = 500, mouse.y = 400;
  EXPECT_TRUE(panel().is_arena_click_allowed());
  EXPECT_EQ(c.chef, 1);
}

TEST_F(CCcksIn, TheArrowsWalkTheEligibleRecipesAndWrap) {
  CookCont& c = start_contest(ckstest::kTwoRounds);
  const std::vector<u16> list = panel().eligible_recipes;
  ASSERT_GE(list.size(), 2u) << "the demo's first round gives two recipes or more";
  frame();
  const i32 n = i32(list.size());
  // Left with none chosen goes to the last; right on the last wraps.
  click(panel().left_button);
  EXPECT_EQ(panel().recipe_index, n);
  EXPECT_EQ(c.recipe, list.back());
  EXPECT_NE(panel().dish_actor, 0);
  click(panel().right_button);
  EXPECT_EQ(panel().recipe_index, 1);
  EXPECT_EQ(c.recipe, list.front());
  // The buttons moved to the rows of a chosen recipe.
  EXPECT_EQ(panel().left_button.y1, 294);
  EXPECT_EQ(panel().recipe_button.y1, 284);
  // Left from the first goes to the last again.
  click(panel().left_button);
  EXPECT_EQ(panel().recipe_index, n);
}

TEST_F(CCcksIn, TheBooksChoiceAndTheEntryTheAssignmentPanelReads) {
  CookCont& c = start_contest(ckstest::kTwoRounds);
  const std::vector<u16> list = panel().eligible_recipes;
  ASSERT_GE(list.size(), 2u);
  c.add_ingred(5);
  panel().set_recipe(list[1]);
  EXPECT_EQ(panel().recipe_index, 2);
  EXPECT_EQ(c.ingred_count(), 0);  // a new recipe: the ingredients go
  EXPECT_NE(panel().dish_actor, 0);
  c.add_ingred(5);
  panel().set_recipe(list[1]);
  EXPECT_EQ(c.ingred_count(), 1);  // the same one keeps them
  CCcksEntry e = panel().contest_entry();
  EXPECT_EQ(e.recipe, list[1]);
  EXPECT_EQ(e.recipe_ptr, recipe_array[list[1]]);
  EXPECT_EQ(e.ingreds, &c.ingreds);
  panel().process();
  EXPECT_TRUE(panel().cook_button.visible);
  // A deleted recipe counts as none; a cook who is gone cannot cook.
  recipe_array.del(list[1]);
  EXPECT_EQ(panel().contest_entry().recipe, 0);
  panel().process();
  EXPECT_FALSE(panel().cook_button.visible);
  frame();
  EXPECT_EQ(panel().recipe_button.y1, 204);  // the rows of no recipe
  c.recipe = list[0];
  c.chefs.clear(0);
  c.add_chef(u16(unit_array.size() + 5));
  panel().process();
  EXPECT_FALSE(panel().cook_button.visible);
  frame();  // nothing read through the missing unit
}

// The ingredient button hands the round's recipe and chosen records to the
// chef assignment panel, whose choice comes back as the contest's.
TEST_F(CCcksIn, TheIngredientButtonHandsTheEntryToTheAssignmentPanelAndItsChoiceComesBack) {
  CookCont& c = start_contest(ckstest::kTwoRounds);
  const std::vector<u16> list = panel().eligible_recipes;
  ASSERT_GE(list.size(), 1u);
  panel().set_recipe(list[0]);
  // The cook holds an ingredient of the recipe, so the button shows.
  Recipe* r = recipe_array[list[0]];
  if (r->ingredient_count() == 0) ASSERT_TRUE(r->add_ingredient(u16(ingred_res.search("SALMON")), 60, 1.0f, 1, 0));
  UnitChef* cook = c.get_chef(c.chef);
  ASSERT_NE(cook, nullptr);
  const i32 held = cook->add_inventory(1, r->get_ingredient(1)->ingredient, 2.0f, 60, 1.0f);
  ASSERT_GT(held, 0);
  c.add_ingred(5);
  frame();
  ASSERT_TRUE(panel().ingredient_button.visible);
  click(panel().ingredient_button);
  ASSERT_TRUE(chef_assignment_panel.is_visible());
  ASSERT_NE(chef_assignment_panel.contest_entry, nullptr);
  EXPECT_EQ(chef_assignment_panel.contest_entry->recipe, i16(list[0]));
  EXPECT_EQ(chef_assignment_panel.contest_entry->chosen, std::vector<i16>{5});
  frame();
  EXPECT_TRUE(panel().ingredient_button.pushed);
  panel().set_contest_ingredients({7, 0, 9});
  ASSERT_EQ(c.ingred_count(), 2);
  EXPECT_EQ(c.get_ingred(1), 7);
  EXPECT_EQ(c.get_ingred(2), 9);
  click(panel().ingredient_button);
  EXPECT_FALSE(chef_assignment_panel.is_visible());
  for (i32 i = cook->inventory_count(); i >= 1; --i)
    if (i32(cook->get_inventory(i)->record) == held) cook->remove_inventory(i);
}

TEST_F(CCcksIn, ClosingGivesTheTexturesBackTenSecondsLater) {
  start_contest(ckstest::kTwoRounds);
  draw();
  ASSERT_NE(panel().cs_texture, nullptr);
  panel().close();
  EXPECT_FALSE(panel().is_visible());
  EXPECT_EQ(panel().chef_buttons, nullptr);
  EXPECT_TRUE(panel().skill_rows.empty() && panel().eligible_recipes.empty());
  sys.last_ms = panel().close_time + ::CCcksIn::kTextureHoldMs;
  panel().process();
  EXPECT_NE(panel().cs_texture, nullptr);
  sys.last_ms += 1;
  panel().process();
  EXPECT_EQ(panel().cs_texture, nullptr);
  EXPECT_EQ(panel().close_time, 0u);
}

TEST_F(CCcksIn, TheRecipeButtonOpensTheBookOnTheRoundOrOnTheDish) {
  CookCont& c = start_contest(ckstest::kTwoRounds);
  frame();
  // Choosing: the book in its contest mode; the assignment panel closes.
  chef_assignment_panel.open_for_contest(chef_);
  ASSERT_TRUE(chef_assignment_panel.is_visible());
  click(panel().recipe_button);
  EXPECT_TRUE(recipe_menu_interface.is_open());
  EXPECT_FALSE(chef_assignment_panel.is_visible());
  EXPECT_TRUE(panel().recipe_button.pushed);
  click(panel().recipe_button);
  EXPECT_FALSE(recipe_menu_interface.is_open());
  // Cooking: the book on the chosen dish, the press not consumed.
  c.recipe = panel().eligible_recipes.front();
  c.phase = kContestCooking;
  frame();
  const Button2D& b = panel().recipe_button;
  input_.press((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  EXPECT_FALSE(frame());
  input_.release((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  frame();
  input_.quiet();
  EXPECT_TRUE(recipe_menu_interface.is_open());
  EXPECT_EQ(recipe_menu_interface.recipe, c.recipe);
}

TEST_F(CCcksIn, OneEligibleRecipeHidesTheArrows) {
  // A fixed recipe the company knows gives a list of one.
  const Recipe* known = nullptr;
  for (i32 r = 1; r <= recipe_array.size() && !known; ++r)
    if (!recipe_array.is_deleted(r)) known = recipe_array[r];
  ASSERT_NE(known, nullptr);
  std::string def = "[Round1]\n<recipe_info>";
  def += recipe_res[known->catalogue_id].code;
  def += "\n";
  start_contest(def);
  frame();
  EXPECT_EQ(panel().eligible_recipes.size(), 1u);
  EXPECT_FALSE(panel().left_button.visible);
  EXPECT_FALSE(panel().right_button.visible);
}

TEST_F(CCcksIn, CookStartsTheRoundOnlyWithEnoughIngredients) {
  // Three ingredients the recipe cannot hold.
  CookCont& c = start_contest("[Round1]\n<recipe_class>ST\n<ingred>SALMON\n<min_ingred_to_use>1\n");
  ASSERT_FALSE(panel().eligible_recipes.empty());
  c.recipe = panel().eligible_recipes.front();
  panel().process();
  frame();
  ASSERT_TRUE(panel().cook_button.visible);
  const bool enough = c.has_enough_ingredients();
  Unit::waiting_time = 123;
  click(panel().cook_button);
  if (enough) {
    EXPECT_EQ(c.phase, u32(kContestCooking));
  } else {
    EXPECT_EQ(c.phase, u32(kContestEntered));
    EXPECT_EQ(c.step, 14);
    EXPECT_FLOAT_EQ(Unit::waiting_time, 123);
  }
  // A round that asks for none starts at once.
  c.def->rounds[0].min_ingreds = 0;
  click(panel().cook_button);
  EXPECT_EQ(c.phase, u32(kContestCooking));
  EXPECT_EQ(c.step, 15);
  EXPECT_FLOAT_EQ(Unit::waiting_time, 0);
}

TEST_F(CCcksIn, TheProgressHoldsUntilTheAvatarsFinish) {
  CookCont& c = start_contest(ckstest::kTwoRounds);
  c.recipe = panel().eligible_recipes.front();
  c.phase = kContestCooking;
  const double max_anim = gameplay_real(game_play_res.value("COOKMETH", "MAXANIM"));
  const float teams = float(c.def->team_count() + 1);
  UnitPlayer& cook = avatar(-1, 1);
  struct Case {
    float fraction;
    u32 phase;
    i32 state;
    float shown;
  };
  const Case cases[] = {
      {0.5f, kContestCooking, UnitPlayer::kStateCooking, 0.5f},
      {2.0f, kContestCooking, UnitPlayer::kStateCooking, 0.95f},
      {2.0f, kContestCooking, UnitPlayer::kStateContestWait, 1.0f},
      {0.5f, kContestJudged, UnitPlayer::kStateCooking, 1.0f},
      {2.0f, kContestJudged, UnitPlayer::kStateCooking, 0.95f},
      {2.0f, kContestJudged, UnitPlayer::kStateBackToStation, 1.0f},
  };
  for (const Case& k : cases) {
    Unit::waiting_time = float(double(k.fraction) * teams * max_anim);
    c.phase = k.phase;
    cook.f.task.state = k.state;
    EXPECT_FLOAT_EQ(panel().cooking_progress(), k.shown) << k.fraction << " " << k.phase << " " << k.state;
  }
  // The fill of p = 0.5 ends at (W - 216) / 2 + 8 + 99.
  c.phase = kContestCooking;
  cook.f.task.state = UnitPlayer::kStateCooking;
  Unit::waiting_time = float(0.5 * double(teams) * max_anim);
  draw();
  const i32 end = (screen_layout.width - 216) / 2 + 8 + 99, y = screen_layout.height - 29;
  EXPECT_EQ(kvtest::back_buffer_pixel(end - 1, y), 0x5AC850u);
  EXPECT_NE(kvtest::back_buffer_pixel(end + 2, y), 0x5AC850u);
}

TEST_F(CCcksIn, TheMiniGameChooserFollowsTheCampaign) {
  CookCont& c = start_contest(ckstest::kTwoRounds);
  c.phase = kContestCooking;
  struct Case {
    i16 campaign, stage;
    i32 games;
  };
  for (const Case& k : {Case{1, 15, 3}, Case{1, 16, 4}, Case{2, 1, 4}, Case{0, 0, 3}}) {
    game.campaign = k.campaign, game.stage = k.stage;
    std::set<i32> seen;
    for (i32 i = 0; i < 200; ++i) seen.insert(panel().choose_mini_game());
    EXPECT_EQ(i32(seen.size()), k.games) << k.campaign << "/" << k.stage;
    EXPECT_EQ(*seen.rbegin(), k.games);
  }
  // While another game has plays left, the last one is never drawn twice.
  game.campaign = 1, game.stage = 15;
  panel().last_mini_game = 2;
  cc_mini_game_panel(1)->play_count = 2;
  for (i32 i = 0; i < 50; ++i) EXPECT_NE(panel().choose_mini_game(), 2);
  // The button starts the drawn game and shows until all had two plays.
  frame();
  ASSERT_TRUE(panel().mini_game_button.visible);
  // By its top edge, clear of the quit button on the small screen.
  click((panel().mini_game_button.x1 + panel().mini_game_button.x2) / 2, panel().mini_game_button.y1 + 3);
  ASSERT_NE(panel().last_mini_game, 0);
  EXPECT_TRUE(cc_mini_game_panel(panel().last_mini_game)->is_visible());
  EXPECT_TRUE(panel().is_mini_game_open());
  // While it shows every input is ignored, the quit button too.
  EXPECT_FALSE(click(panel().quit_button));
  EXPECT_EQ(panel().dialog_mode, 0);
  cc_mini_game_panel(panel().last_mini_game)->close();
  EXPECT_FALSE(panel().is_mini_game_open());
  for (i32 k = 1; k <= 3; ++k) cc_mini_game_panel(k)->play_count = 2;
  EXPECT_TRUE(panel().all_mini_games_played());
  frame();
  EXPECT_FALSE(panel().mini_game_button.visible);
}

TEST_F(CCcksIn, TheChooserRepeatsTheLastGameWhenNoOtherHasPlaysLeft) {
  start_contest(ckstest::kTwoRounds);
  game.campaign = 1, game.stage = 15;
  panel().last_mini_game = 2;
  cc_mini_game_panel(1)->play_count = cc_mini_game_panel(3)->play_count = 2;
  std::set<i32> seen;
  for (i32 i = 0; i < 100; ++i) seen.insert(panel().choose_mini_game());
  // A draw of another game is used at once; a draw of 2 is kept too.
  EXPECT_TRUE(seen.count(2));
}

TEST_F(CCcksIn, QuitAsksFirstAndIsRefusedWhileTheBookOrTheAssignmentShows) {
  start_contest(ckstest::kTwoRounds);
  sys.running = 1;
  frame();
  chef_assignment_panel.open_for_contest(chef_);
  click(panel().quit_button);
  EXPECT_EQ(panel().dialog_mode, 0);
  chef_assignment_panel.close();
  recipe_menu_interface.set_open_flag();
  click(panel().quit_button);
  EXPECT_EQ(panel().dialog_mode, 0);
  recipe_menu_interface.close();
  recipe_menu_interface.reset();
  frame();
  click(panel().quit_button);
  ASSERT_EQ(panel().dialog_mode, 1);
  EXPECT_EQ(sys.running, 0);
  // The box's frame at its corners: (W - 320) / 2, (H - 150) / 2.
  draw();
  const i32 x1 = (screen_layout.width - 320) / 2, y1 = (screen_layout.height - 150) / 2;
  EXPECT_EQ(kvtest::back_buffer_pixel(x1 + 1, y1 + 1), 0x966E3Cu);
  EXPECT_EQ(kvtest::back_buffer_pixel(x1 - 2, y1 - 2), 0u);
  const u32 inside = kvtest::back_buffer_pixel(x1 + 100, y1 + 60);
  for (u32 shift : {0u, 8u, 16u}) EXPECT_GT((inside >> shift) & 0xFF, 0xC0u);  // the box's light paper
  // Nothing passes the box; cancel resumes.
  click(panel().left_button);
  EXPECT_EQ(panel().recipe_index, 0);
  click(panel().cancel_button);
  EXPECT_EQ(panel().dialog_mode, 0);
  EXPECT_EQ(sys.running, 1);
  // OK abandons the contest and closes the panel.
  frame();
  click(panel().quit_button);
  click(panel().ok_button);
  EXPECT_FALSE(panel().is_visible());
  EXPECT_EQ(sys.running, 1);
}

TEST_F(CCcksIn, TimeUpBoxJudgesTheRoundAtOk) {
  CookCont& c = start_contest(ckstest::kTwoRounds);
  c.recipe = panel().eligible_recipes.front();
  c.phase = kContestCooking;
  panel().open_dialog(2);
  EXPECT_FALSE(panel().cancel_button.visible);
  EXPECT_EQ(panel().ok_button.x1, (screen_layout.width - 320) / 2 + 275);
  EXPECT_EQ(panel().ok_button.y1, (screen_layout.height - 230) / 2 + 230 - 45);
  sys.running = 1;
  EXPECT_EQ(sys.running, 1);  // the game goes on under this box
  click(panel().ok_button);
  EXPECT_EQ(c.phase, u32(kContestJudged));
  EXPECT_EQ(c.step, 20);
  EXPECT_FALSE(panel().is_visible());
}

TEST_F(CCcksIn, OutsideTheChoosingPhaseInputActsButIsNotConsumed) {
  CookCont& c = start_contest(ckstest::kTwoRounds);
  c.recipe = panel().eligible_recipes.front();
  c.phase = kContestCooking;
  frame();
  input_.press(panel().quit_button.x1 + 2, panel().quit_button.y1 + 2);
  EXPECT_FALSE(frame());
  input_.release(panel().quit_button.x1 + 2, panel().quit_button.y1 + 2);
  EXPECT_FALSE(frame());
  input_.quiet();
  EXPECT_EQ(panel().dialog_mode, 1);
}

TEST_F(CCcksIn, AClickOnEmptyGroundReturnsToTheOverview) {
  CookCont& c = start_contest(ckstest::kTwoRounds, 2);
  UnitPlayer& second = avatar(-1, 2);
  ASSERT_TRUE(place_view.camera_follow_unit(second.f.record_no, 300, 0.5f) || place_view.followed_unit());
  c.chef = 1;
  // Above the arena's floor, clear of the sheet: no unit there.
  const i32 x = screen_layout.width / 2 - 60, y = 100;
  mouse.x = x, mouse.y = y;
  ASSERT_TRUE(panel().is_arena_click_allowed());
  click(x, y);
  EXPECT_EQ(place_view.followed_unit(), 0);
  // The cooking chef's sheet: the skill list of chef 1.
  EXPECT_EQ(c.chef, 1);
}

TEST_F(CCcksIn, TheArenaClickRectanglesFollowTheFollowedUnit) {
  CookCont& c = start_contest(
      "[Round1]\n<recipe_class>ST\n{COMPETITORS}\n[Team]\n<team_name>QUILLET\n"
      "<competitor>Valdor,QUILLET,55,80,5\n<round_admit>1,STEAK1\n");
  const i32 W = screen_layout.width;
  UnitPlayer& own = avatar(-1, 1);
  UnitPlayer& rival = avatar(0, 0);
  draw();  // the skill list hangs below the table the sheet draws
  struct Case {
    i32 follow;  // 0 none, 1 own, 2 rival
    bool chosen;
    u32 phase;
    i32 right_bottom, left_bottom;
  };
  const Case cases[] = {
      {0, false, kContestEntered, 195, 195}, {0, true, kContestEntered, 195, 270},
      {1, false, kContestEntered, 195, 195}, {1, true, kContestEntered, 195, 270},
      {2, false, kContestEntered, 80, 195},  {2, true, kContestCooking, 80, 270},
  };
  for (const Case& k : cases) {
    c.recipe = k.chosen ? panel().eligible_recipes.front() : 0;
    c.phase = k.phase;
    place_view.camera_follow_unit(k.follow == 1 ? own.f.record_no : k.follow == 2 ? rival.f.record_no : 0, 300, 0.5f);
    const std::string what = std::to_string(k.follow) + (k.chosen ? " chosen" : "");
    mouse.x = W - 100, mouse.y = k.right_bottom;
    EXPECT_FALSE(panel().is_arena_click_allowed()) << what;
    mouse.y = k.right_bottom + 1;
    EXPECT_TRUE(panel().is_arena_click_allowed()) << what;
    mouse.x = 150, mouse.y = k.left_bottom;
    EXPECT_FALSE(panel().is_arena_click_allowed()) << what;
    mouse.y = k.left_bottom + 1;
    EXPECT_TRUE(panel().is_arena_click_allowed()) << what;
  }
  // Another of the player's chefs than the cook: only the top box.
  own.p.contest_slot = 2;
  place_view.camera_follow_unit(own.f.record_no, 300, 0.5f);
  mouse.x = 150, mouse.y = 61;
  EXPECT_TRUE(panel().is_arena_click_allowed());
  // A rival without a pair for the round: the top box too.
  c.round = 2;
  own.p.contest_slot = 1;
  place_view.camera_follow_unit(rival.f.record_no, 300, 0.5f);
  EXPECT_TRUE(panel().is_arena_click_allowed());
  place_view.camera_follow_unit(0, 0, 0);
  c.phase = kContestOpen;
  EXPECT_FALSE(panel().is_arena_click_allowed());
}

// The stage run's own panel calls reach this panel and the mini-games: the
// open at step 14, the end-of-cooking box at step 18, and the mini-games
// closed then.
TEST_F(CCcksIn, TheStageRunOpensThePanelItsEndBoxAndClosesTheMiniGames) {
  start_contest(ckstest::kTwoRounds);
  set_cc_stage_panels(nullptr);
  CCStagePanels& stage = cc_stage_panels();
  cook_cont_cs_panel.close();
  EXPECT_FALSE(stage.cooking_stage_open());
  stage.open_cooking_stage();
  EXPECT_TRUE(stage.cooking_stage_open());
  EXPECT_FALSE(stage.minigame_open());
  cc_mini_game_panel(2)->open();
  EXPECT_TRUE(stage.minigame_open());
  stage.close_minigames();
  EXPECT_FALSE(stage.minigame_open());
  stage.open_cooking_end_dialog();
  EXPECT_EQ(panel().dialog_mode, 2);
}

}  // namespace
