// The cooking stage's chef and rival sheets (requirement, ratings, bars,
// the skill table's height, the recipe skill list) and its dish preview
// (actors, turning, the eligible recipes and their order, the pixels).
#include <cstring>

#include "app/interface_texts.h"
#include "game/tables/game_play_res.h"
#include "play/minigame/cc_cks_fixture.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/view3d.h"
#include "ui/panel_actor_list.h"

namespace {

using ckstest::CksTest;

// Two empty subclasses split the tests into two suites; each brings the demo day up and takes it
// down through the inherited suite functions.
class CCcksInSheet : public CksTest {};
class CCcksInPreview : public CksTest {};

::CCcksIn& cks() { return cook_cont_cs_panel; }

// Red, green and blue without alpha, the form in which the pixel helper's results are compared
// here.
constexpr u32 kFill = 0x5AC850u;  // "progb1px"

TEST_F(CCcksInSheet, TheRequirementTextNamesTheRound) {
  CookCont& c = start_contest("[Round1]\n<recipe_class>ST\n");
  CookContRound& round = c.def->rounds[0];
  const i16 st = recipe_res.search_class("ST"), soup = recipe_res.search_type("SOUP");
  ASSERT_GT(st, 0);
  ASSERT_GT(soup, 0);
  const std::string cook0 = txt_ckcont.get_text("CCCKSIN", 12, 0), cook1 = txt_ckcont.get_text("CCCKSIN", 12, 1);
  const RecipeClassInfo& cls = recipe_res.get_class(st);
  const RecipeTypeInfo& type = recipe_res.get_type(soup);
  struct Case {
    i32 recipe_class, type;
    std::string text;
  };
  // A class alone takes the first form of the verb and adjective_a; once a type follows, the
  // second form and adjective_b are due. With neither, the general text 13 stands alone.
  const Case cases[] = {
      {st, 0, cook0 + " " + cls.adjective_a + " " + txt_ckcont.get_text("CCCKSIN", 14)},
      {st, soup, cook1 + " " + cls.adjective_b + " " + type.short_name},
      {0, soup, cook1 + " " + type.short_name},
      {0, 0, txt_ckcont.get_text("CCCKSIN", 13)},
      // Ids outside the tables, as a saved contest may hold them: no name.
      {99, 0, txt_ckcont.get_text("CCCKSIN", 13)},
  };
  for (const Case& k : cases) {
    round.recipe_class = u16(k.recipe_class), round.recipe_type = u16(k.type);
    EXPECT_EQ(cks().requirement_text(), k.text) << k.recipe_class << "/" << k.type;
  }
  // The eligible list holds records of the company's recipes, while a round names a catalogue id,
  // hence the step through catalogue_id. The round still has class 99 from the last case, so the
  // dish's name must win over class and type.
  const i32 fixed = recipe_array[cks().eligible_recipes.front()]->catalogue_id;
  round.recipe = u16(fixed);
  EXPECT_EQ(cks().requirement_text(), recipe_res[fixed].display_name);
}

TEST_F(CCcksInSheet, TheSkillListHoldsTheRoundsEntriesUnderTheirTypes) {
  CookCont& c = start_contest("[Round1]\n<recipe_class>ST\n");
  UnitChef& chef = *unit_array[chef_]->as_chef();
  const i32 st = recipe_res.search_class("ST");
  // Fills the chef up to 14 entries, if the catalogue has enough, passing over recipes already
  // known so that no entry is doubled.
  for (i32 id = 1; id <= recipe_res.count() && chef.skill_entry_count() < 14; ++id)
    if (!chef.find_skill_entry(id)) chef.add_skill(id, 50);
  cks().build_skill_list(i16(chef_));
  ASSERT_FALSE(cks().skill_rows.empty());
  i32 header = 0;
  // A row of kind 0 is a header whose value is a recipe type; any other row's value is the
  // position of a skill entry. The last header seen must match the default type of the entries
  // after it, and each entry must also belong to the round's class.
  for (const auto& row : cks().skill_rows) {
    if (row->kind == 0) {
      header = row->value;
      continue;
    }
    const RecipeInfo& info = recipe_res[chef.get_skill_entry(row->value)->recipe_id];
    EXPECT_EQ(info.default_type(), header);
    EXPECT_NE(info.find_class(st), 0);
  }
  EXPECT_EQ(cks().skill_rows.back()->kind, 1);  // no header stands alone
  // A fixed recipe the chef has no entry for: an empty list, the bar hidden.
  i32 missing = 0;
  // Searches from the end of the catalogue for a recipe the chef has no entry for; 0 means none
  // was found.
  for (i32 id = recipe_res.count(); id >= 1 && !missing; --id)
    if (!chef.find_skill_entry(id)) missing = id;
  ASSERT_NE(missing, 0);
  // Changing the round does not touch rows already built, so the list is built again by hand.
  c.def->rounds[0].recipe = u16(missing);
  cks().build_skill_list(i16(chef_));
  EXPECT_TRUE(cks().skill_rows.empty());
  draw();
  EXPECT_FALSE(cks().skill_scroll.visible);
  EXPECT_EQ(cks().get_skill_row(1), nullptr);
}

TEST_F(CCcksInSheet, TheSkillTableEndsAtTheCampaignsGroups) {
  start_contest(ckstest::kTwoRounds);
  draw();
  // The table's top is set while drawing, so each change of campaign needs a draw() before the
  // checks. The scroll bar hangs 14 below the top and the buttons 198 below: 254 gives 268 and
  // 452, while 174 puts the chef buttons at 372.
  EXPECT_EQ(cks().list_top, 254);
  EXPECT_EQ(cks().skill_scroll.y1, 254 + 14);
  EXPECT_EQ(cks().mini_game_button.y1, 254 + 198);
  game.campaign = 1, game.stage = 3;
  draw();
  EXPECT_EQ(cks().list_top, 174);
  EXPECT_EQ((*cks().chef_buttons)[0]->y1, 174 + 198);
}

TEST_F(CCcksInSheet, TheFoodRatingOfTheFinalWantsASpecialIngredient) {
  game.campaign = 1, game.stage = 4;
  CookCont& c = start_contest("<contest_name>FINAL\n[Round1]\n<recipe_class>ST\n");
  ASSERT_TRUE(c.def->is_final_contest());
  c.recipe = cks().eligible_recipes.front();
  const Recipe& r = *recipe_array[c.recipe];
  const i32 own = std::clamp(r.food_rating(chef_, 1, 0), 0, 100);
  const double effect = gameplay_real(game_play_res.value("MINIGAME", "EFFECT"));
  struct Case {
    i16 bonus, mini;
  };
  for (const Case& k : {Case{0, 0}, Case{5, 2}, Case{60, 0}}) {
    c.bonus = k.bonus;
    cks().mini_game_bonus = k.mini;
    // Without the special ingredient the dish's own rating stops at 92 before the bonuses are
    // added. An own rating of 95 thus gives 92 in the first case, and in the last 92 + 60 = 152,
    // cut to 100. The cast drops any fraction.
    const i32 want = std::clamp(i32(std::min(own, 92) + k.bonus + k.mini * effect), 0, 100);
    EXPECT_EQ(cks().food_rating(1), want) << k.bonus << " " << k.mini;
  }
  // The bonus sits on the panel that the tests share, so it goes back to 0.
  cks().mini_game_bonus = 0;
}

TEST_F(CCcksInSheet, StarTextsFollowTheStars) {
  struct Case {
    float stars;
    i32 x;
  };
  // The expected values fit 59 plus 11 for each star begun: 2.5 and 3 stars both count as three,
  // giving 59 + 33 = 92.
  for (const Case& k : {Case{0, 59}, Case{0.5f, 70}, Case{2.5f, 92}, Case{3, 92}, Case{5, 114}})
    EXPECT_EQ(::CCcksIn::star_text_x(k.stars), k.x) << k.stars;
}

TEST_F(CCcksInSheet, FullSkillFillsTheBarsToTheirEnds) {
  CookCont& c = start_contest(
      "[Round1]\n<recipe_class>ST\n{COMPETITORS}\n[Team]\n<team_name>QUILLET\n"
      "<competitor>Valdor,QUILLET,100,100,0\n<round_admit>1,STEAK1\n");
  c.recipe = cks().eligible_recipes.front();
  UnitChef& chef = *unit_array[chef_]->as_chef();
  const i32 id = recipe_array[c.recipe]->catalogue_id;
  // An existing entry goes first, so the chef has a single entry for this dish and its skill is
  // exactly 100.
  if (const i32 at = chef.find_skill_entry(id)) chef.remove_skill(at);
  chef.add_skill(id, 100);
  ASSERT_EQ(cks().chef_skill(1), 100);
  draw();
  // Two neighbouring pixels pin the bar's end: column 103 is the last one filled and 104 is
  // already clear.
  EXPECT_EQ(kvtest::back_buffer_pixel(103, 203), kFill);
  EXPECT_NE(kvtest::back_buffer_pixel(104, 203), kFill);
  // The rival's bar runs one pixel further, in the cooking phase.
  c.phase = kContestCooking;
  UnitPlayer& rival = avatar(0, 0);
  // The sheet shows the rival only while the camera follows its avatar.
  place_view.camera_follow_unit(rival.f.record_no, 300, 0.5f);
  draw();
  EXPECT_EQ(kvtest::back_buffer_pixel(104, 203), kFill);
  EXPECT_NE(kvtest::back_buffer_pixel(105, 203), kFill);
  place_view.camera_follow_unit(0, 0, 0);
}

TEST_F(CCcksInSheet, ARivalWithoutAPairForTheRoundShowsNoDish) {
  CookCont& c = start_contest(
      "[Round1]\n<recipe_class>ST\n[Round2]\n<recipe_class>FR\n{COMPETITORS}\n[Team]\n"
      "<team_name>QUILLET\n<competitor>Valdor,QUILLET,55,80,5\n<round_admit>1,STEAK1\n");
  UnitPlayer& rival = avatar(0, 0);
  // The avatar's team and slot, both 0, lead to the definition's first team and its first cook.
  const CookContCompetitor* who = cks().rival_of(rival);
  ASSERT_NE(who, nullptr);
  place_view.camera_follow_unit(rival.f.record_no, 300, 0.5f);
  const u32 frame_colour = 0x966E3Cu;  // "bigbox"'s border
  EXPECT_NE(cks().rival_dish(*who), 0);
  draw();
  // This pixel lies on the border of the dish's box, so its colour tells whether the box was
  // drawn.
  EXPECT_EQ(kvtest::back_buffer_pixel(9, 61), frame_colour);
  // The cook is admitted with a dish for round 1 only, so round 2 finds none and the box must go.
  c.round = 2;
  EXPECT_EQ(cks().rival_dish(*who), 0);
  draw();
  EXPECT_NE(kvtest::back_buffer_pixel(9, 61), frame_colour);
  // The player's side is no rival, nor is a team past the definition.
  EXPECT_EQ(cks().rival_of(avatar(-1, 1)), nullptr);
  // The definition has one team, index 0, so team 3 must give null instead of reading past the
  // list.
  EXPECT_EQ(cks().rival_of(avatar(3, 0)), nullptr);
  place_view.camera_follow_unit(0, 0, 0);
}

// ---- the preview ----------------------------------------------------------------------

TEST_F(CCcksInPreview, APlatelessDishAfterAPlatedOneTakesThePlateAway) {
  start_contest(ckstest::kTwoRounds);
  i32 plated = 0, bare = 0;
  // The conditional picks which variable to assign, so each ends up with the last catalogue id of
  // its kind, or 0 if there is none.
  for (i32 id = 1; id <= recipe_res.count(); ++id) (recipe_res[id].on_plate ? plated : bare) = id;
  ASSERT_TRUE(plated && bare);
  cks().show_recipe_model(i16(plated));
  EXPECT_NE(cks().dish_actor, 0);
  ASSERT_NE(cks().plate_actor, 0);
  // The dish without a highlight, the plate with one.
  const Plane* dish = (*cks().preview_actors)[cks().dish_actor]->plane;
  const Plane* plate = (*cks().preview_actors)[cks().plate_actor]->plane;
  ASSERT_TRUE(dish && plate && dish->material_count > 0 && plate->material_count > 0);
  EXPECT_EQ(dish->materials[0].power, 0.0f);
  EXPECT_EQ(dish->materials[0].specular, ColorRGBA(0, 0, 0, 0));
  EXPECT_EQ(plate->materials[0].power, 25.0f);
  EXPECT_EQ(plate->materials[0].effect, 30u);
  // The order matters: only a bare dish shown after a plated one can reveal a plate left behind.
  cks().show_recipe_model(i16(bare));
  EXPECT_NE(cks().dish_actor, 0);
  EXPECT_EQ(cks().plate_actor, 0);
  // An id outside the table shows nothing.
  cks().show_recipe_model(i16(recipe_res.count() + 1));
  EXPECT_EQ(cks().dish_actor, 0);
}

TEST_F(CCcksInPreview, TheCameraTurnsOnlyWhileADishShows) {
  start_contest(ckstest::kTwoRounds);
  Camera3D before{}, after{};
  cks().show_recipe_model(1);
  cks().preview_view->get_camera(&before);
  // For 700 ms the camera is to turn by 0.1. The value stays set through the second process(), so
  // an unchanged direction there comes from the missing dish, not from time standing still.
  sys.elapsed_ms = 700;
  cks().process();
  cks().preview_view->get_camera(&after);
  EXPECT_NEAR(after.h_dir - before.h_dir, 0.1f, 1e-5f);
  cks().show_recipe_model(0);
  EXPECT_EQ(cks().dish_actor, 0);
  cks().process();
  cks().preview_view->get_camera(&before);
  EXPECT_FLOAT_EQ(before.h_dir, after.h_dir);
  // The elapsed time is global and the fixture's TearDown does not reset it.
  sys.elapsed_ms = 0;
}

TEST_F(CCcksInPreview, RecipesOfOneTypeSortByTheirNameBytes) {
  start_contest(ckstest::kTwoRounds);
  // Two company recipes of one default type, renamed for the test.
  u16 a = 0, b = 0;
  // Takes the first live recipe as a and the next one of the same default type as b. Equal types
  // leave the name to decide the comparison.
  for (i32 r = 1; r <= recipe_array.size() && !b; ++r) {
    if (recipe_array.is_deleted(r)) continue;
    const i32 type = recipe_res[recipe_array[r]->catalogue_id].default_type();
    if (!a)
      a = u16(r);
    else if (recipe_res[recipe_array[a]->catalogue_id].default_type() == type)
      b = u16(r);
  }
  ASSERT_TRUE(a && b);
  RecipeInfo& x = recipe_res[recipe_array[a]->catalogue_id];
  RecipeInfo& y = recipe_res[recipe_array[b]->catalogue_id];
  // The names belong to the shared recipe table, so the whole buffers are kept and copied back.
  // Only EXPECT may stand in between: a failing ASSERT would return with the table still renamed.
  char kept_x[sizeof x.name], kept_y[sizeof y.name];
  std::memcpy(kept_x, x.name, sizeof kept_x);
  std::memcpy(kept_y, y.name, sizeof kept_y);
  std::strcpy(x.name, "apple");
  std::strcpy(y.name, "Banana");
  // By bytes 'a' is 97 and 'B' is 66, so "apple" sorts after "Banana"; a comparison that ignored
  // case would turn this round.
  EXPECT_GT(::CCcksIn::compare_recipes(&a, &b), 0);
  EXPECT_LT(::CCcksIn::compare_recipes(&b, &a), 0);
  EXPECT_EQ(::CCcksIn::compare_recipes(&a, &a), 0);
  std::memcpy(x.name, kept_x, sizeof kept_x);
  std::memcpy(y.name, kept_y, sizeof kept_y);
  // The built list runs by type, then by name.
  cks().build_recipe_list();
  // Comparing neighbours is enough to prove the order; a list of one or none passes without a
  // check.
  for (size_t k = 1; k < cks().eligible_recipes.size(); ++k)
    EXPECT_LE(::CCcksIn::compare_recipes(&cks().eligible_recipes[k - 1], &cks().eligible_recipes[k]), 0);
}

TEST_F(CCcksInPreview, AFixedRecipeThePlayerLacksGivesNoList) {
  // The last catalogue recipe forgotten by the company.
  const i32 id = recipe_res.count();
  // Must come before start_contest(), since opening the panel builds the eligible list. The world
  // is started anew for every test, so the deletion does not carry over.
  for (i32 r = 1; r <= recipe_array.size(); ++r)
    if (!recipe_array.is_deleted(r) && recipe_array[r]->catalogue_id == id) recipe_array.del(r);
  std::string def = "[Round1]\n<recipe_info>";
  def += recipe_res[id].code;
  def += "\n";
  CookCont& c = start_contest(def);
  EXPECT_TRUE(cks().eligible_recipes.empty());
  // A round id beyond the table, as a damaged save may hold it, lists none.
  c.def->rounds[0].recipe = u16(recipe_res.count() + 7);
  cks().build_recipe_list();
  EXPECT_TRUE(cks().eligible_recipes.empty());
}

TEST_F(CCcksInPreview, TheDishDrawsInsideItsWindowAndGoesWithItsRecipe) {
  CookCont& c = start_contest(ckstest::kTwoRounds);
  c.recipe = cks().eligible_recipes.front();
  // The preview takes a catalogue id, not the recipe record that the contest stores.
  cks().show_recipe_model(i16(recipe_array[c.recipe]->catalogue_id));
  ASSERT_TRUE(cks().preview_view->is_ready());
  // Draws nothing but the preview on black and counts the pixels in the rectangle that are not
  // black. The mask drops alpha, which the clear sets to 255 and which would otherwise make every
  // pixel count.
  auto lit = [](i32 x1, i32 y1, i32 x2, i32 y2) {
    sys3d.begin_frame();
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    cks().render_preview();
    sys3d.end_frame();
    i32 n = 0;
    for (u32 p : kvtest::back_buffer_pixels(x1, y1, x2, y2)) n += (p & 0xFFFFFFu) != 0;
    return n;
  };
  EXPECT_GT(lit(10, 65, 150, 155), 0);
  EXPECT_EQ(lit(151, 65, 300, 155), 0);  // nothing outside the window
  EXPECT_EQ(lit(10, 156, 150, 300), 0);
  cks().show_recipe_model(0);
  // The same rectangle that was lit above must now be black, so the dish leaves no trace once its
  // recipe is gone.
  EXPECT_EQ(lit(10, 65, 150, 155), 0);
}

}  // namespace
