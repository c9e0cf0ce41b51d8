// Campaign 1, stage 1 started as the campaign choice starts it, on the built
// demo data with the program's own seams: the new game, then the world set
// up as the first scenario of CAMPAIGN1 says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "platform/timer.h"
#include "app/sys.h"
#include "core/date.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/script_res.h"
#include "game/seams/game_city_seam.h"
#include "game/tables/campaign_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/recipe_res.h"
#include "play/script/campaign_vars.h"
#include "play/script/scena_res.h"
#include "play/script/tutorial.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/bars/tutor_in.h"
#include "api/script_api.h"
#include "play/script/es_state.h"
#include "play/script/script_commands.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"
#include "game/tables/award_res.h"
#include "world/firm/firm_array.h"
#include "world/firm/group.h"
#include "world/staff/perform_group.h"
#include "world/staff/unit_staff.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"
#include "game/tables/city_res.h"
#include "scene/light3d.h"
#include "view/place_view.h"
#include "support/demo_city.h"
#include "support/demo_day.h"
#include "support/demo_day_suite.h"
#include "support/recording_game_seams.h"
#include "support/test_support.h"
#include "view/city_view.h"
#include "world/food/mysterious_item_array.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "game/seams/game_firm_seam.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/room_res.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/room.h"
#include "world/food/ingredient_array.h"
#include "world/food/recipe_array.h"
#include "world/traffic/walker.h"
#include "world/unit/unit_array.h"

namespace {

using kvtest::DemoDay;

// The restaurant of that name as the world set-up finds it.
Firm* firm_named(const char* name) {
  const i32 record = game_firm_seam().find_firm_by_name_id(restaurant_name_res.search(name));
  Occupier* o = record ? occupier_array[record] : nullptr;
  return o ? o->as_firm() : nullptr;
}

class CampaignStartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kvtest::enter_demo_day_suite("campaign_start")) return;
    entered_ = true;
  }
  static void TearDownTestSuite() {
    if (!entered_) return;
    EXPECT_TRUE(kvtest::leave_demo_day_suite());
    entered_ = false;
  }
  void SetUp() override {
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(DemoDay::is_up()) << DemoDay::bring_up_error;
  }
  static inline bool entered_ = false;
};

// A campaign's world holds one Harbourton: the first stage opens it on a
// new world, as the title's campaign start does, and the second stage goes
// on in it.
TEST_F(CampaignStartTest, EveryStageGoesOnInTheOneHarbourton) {
  const i32 harbourton = city_res.search("Harbourton");
  ASSERT_GT(harbourton, 0);
  auto count = [&] {
    i32 n = 0;
    for (i32 c = 1; c <= city_array.size(); ++c)
      if (city_array[c] && city_array[c]->city_res_id == harbourton) ++n;
    return n;
  };
  game.deinit_ingame_data();
  game.init_ingame_data();
  game.ingame_ready = 1;
  game.create_groups();
  game.campaign = 1;
  game.stage = 1;
  game.setup_world();
  EXPECT_EQ(count(), 1);
  Firm* pot = firm_named("The Copper Pot");
  ASSERT_NE(pot, nullptr);
  game.stage = 2;
  game.setup_world();
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(firm_named("The Copper Pot"), pot);
}

TEST_F(CampaignStartTest, TheFirstStageSetsHarbourtonUpAsItsScenarioSays) {
  ASSERT_EQ(campaign_res[1]->scenario_count(), 5);
  ASSERT_EQ(campaign_res[2]->scenario_count(), 6);
  game.deinit_ingame_data();
  game.campaign = 1;
  game.stage = 1;
  game.new_game();
  const ScenarioDef* scenario = campaign_res.get_current_scenario();
  ASSERT_NE(scenario, nullptr);
  EXPECT_STREQ(scenario->title, "A Pot by the Harbour");
  // The contest file goes to the mini-game peer's contest of the place.
  std::vector<std::pair<i32, std::string>> contests;
  {
    RecordingMinigameApi minigames;
    minigames.on_set_contest_file_name = [&](i32 building, const char* name) { contests.emplace_back(building, name); };
    SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, minigames};
    game.setup_world();
  }
  Firm* pot = firm_named("The Copper Pot");
  ASSERT_NE(pot, nullptr);

  EXPECT_EQ(game_clock.day, u32(Date::julian(2004, 3, 1)));
  EXPECT_FLOAT_EQ(game_clock.minute, 8 * 60);
  EXPECT_EQ(game.months, 12u);
  EXPECT_EQ(game.end_day, u32(Date::julian(2005, 3, 1)));
  EXPECT_STREQ(game.script_name, "HARBOUR1.TXT");

  // No contest yet: the arena is the third stage's.
  EXPECT_TRUE(contests.empty());

  // The Copper Pot of the city the scenario opened is the player's, and
  // POT1.LAY names its layout, whose rooms it holds (POT1 furnishes what the
  // restaurant's own building layout holds, so the rooms are not told apart).
  EXPECT_EQ(pot->city_no, city_array.size());
  EXPECT_NE(pot->player_group(), nullptr);
  const i32 layout = firm_file_array.search("POT1.LAY");
  ASSERT_NE(layout, 0);
  EXPECT_NE(std::string(firm_file_array[layout]->path).find("POT1.FRM"), std::string::npos);
  struct LayoutRoom {
    const char* code;
    i32 storey, x1, y1, x2, y2;
  };
  for (const LayoutRoom& want : {LayoutRoom{"KITCHEN", 1, 1, 14, 10, 22}, LayoutRoom{"OPENKIT", 1, 11, 16, 18, 22},
                                 LayoutRoom{"GENTS", 2, 1, 2, 10, 11}, LayoutRoom{"LADIES", 2, 1, 11, 10, 20}}) {
    bool found = false;
    for (i32 i = 1; i <= pot->get_room_count() && !found; ++i) {
      const Room* room = room_array[pot->get_room(i)];
      const Floor* storey = room ? floor_array[room->floor_recno] : nullptr;
      found = storey && storey->floor_no == want.storey && room->kind == room_res.search(want.code) &&
              room->x1 == want.x1 && room->x2 == want.x2 && room->y2 - room->y1 == want.y2 - want.y1;
    }
    EXPECT_TRUE(found) << want.code;
  }

  // STEAK1 with beef at quality step 2 and tomato at step 1.
  const i16 steak = recipe_res.search("STEAK1");
  const Recipe* recipe = nullptr;
  for (i32 r = recipe_array.size(); r >= 1 && !recipe; --r)
    if (recipe_array[r] && recipe_array[r]->catalogue_id == u16(steak)) recipe = recipe_array[r];
  ASSERT_NE(recipe, nullptr);
  const i32 beef = recipe->find_ingredient(u16(ingred_res.search("BEEF")));
  const i32 tomato = recipe->find_ingredient(u16(ingred_res.search("TOMATO")));
  ASSERT_NE(beef, 0);
  ASSERT_NE(tomato, 0);
  EXPECT_EQ(recipe->get_ingredient(beef)->quality, 40);
  EXPECT_EQ(recipe->get_ingredient(tomato)->quality, 20);

  // The goals: the score's target grows by half its progress.
  ASSERT_EQ(game.win_goal_count, 1);
  EndCond score;
  score.set(end_cond_res.find("Game Score"), 0, 0, 0, 0);
  const float progress = std::max(0.0f, score.get_progress(kDayBefore));
  EXPECT_EQ(game.win_goals[0].goal, end_cond_res.find("Game Score"));
  EXPECT_FLOAT_EQ(game.win_goals[0].target, std::round(2 + progress * 0.5f));
  EXPECT_EQ(game.lose_goal_count, 0);

  // The view ends on The Copper Pot: the city view, the camera flying to it.
  EXPECT_EQ(sys.view_mode, 3);
  ASSERT_NE(city_view.cam_man, nullptr);
  const Camera3D& target = city_view.cam_man->target_camera();
  const float plot = 256;
  EXPECT_GE(target.x, float(pot->tile_x) * plot - plot);
  EXPECT_LE(target.x, float(pot->last_tile_x() + 1) * plot + plot);
  EXPECT_GE(target.y, float(pot->tile_y) * plot - plot);
  EXPECT_LE(target.y, float(pot->last_tile_y() + 1) * plot + plot);
}

// The arena's registration starts the contest's lesson (tutorial 5) at any
// lesson level below 5, so the arena stays closed to the player's
// adventures until the third stage, whose script starts tutorial 4 first:
// closed in the first stage (set up on a new world as the title's campaign
// start does) and in the second, which goes on in its world; open, with its
// script and contest, in the third.
TEST_F(CampaignStartTest, TheArenaOpensInTheThirdStageAfterTheSecond) {
  const i16 arena_name = place_name_res.search("Harbourton Arena");
  ASSERT_GT(arena_name, 0);
  game.deinit_ingame_data();
  game.init_ingame_data();
  game.ingame_ready = 1;
  game.create_groups();
  game.campaign = 1;
  for (i16 stage : {1, 2, 3}) {
    game.stage = stage;
    std::vector<std::pair<i32, std::string>> contests;
    RecordingMinigameApi minigames;
    minigames.on_set_contest_file_name = [&](i32 building, const char* name) { contests.emplace_back(building, name); };
    SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, minigames};
    game.setup_world();
    const i32 arena = game_city_seam().find_place_building(arena_name);
    ASSERT_NE(arena, 0) << "stage " << stage;
    const Place* place = occupier_array[arena]->as_place_bui()->get_place();
    ASSERT_NE(place, nullptr) << "stage " << stage;
    EXPECT_EQ(AdventIn::listed(*place), stage == 3) << "stage " << stage;
    if (stage < 3) {
      EXPECT_TRUE(contests.empty()) << "stage " << stage;
      continue;
    }
    EXPECT_STREQ(place->script_name, "ARENA1.TXT");
    EXPECT_EQ(contests, (std::vector<std::pair<i32, std::string>>{{arena, "Harbourton Cooking Contest 1"}}));
  }
}

// Campaign 2's fifth stage (its first with performances) gives Millbrook's stage building its script, and
// STAGE1.TXT run in the shown stage puts the performer on the boards, the
// lights over the stage and the hall, and the areas where it says.
TEST_F(CampaignStartTest, ScriptPlaceTheStageScriptStagesMillbrookStage) {
  kvtest::start_campaign_world(2, 5);
  const i32 stage = game_city_seam().find_place_building(place_name_res.search("Millbrook Stage"));
  ASSERT_NE(stage, 0);
  ASSERT_NE(occupier_array[stage]->as_place_bui(), nullptr);
  Place* place = occupier_array[stage]->as_place_bui()->get_place();
  ASSERT_NE(place, nullptr);
  EXPECT_STREQ(place->script_name, "STAGE1.TXT");

  ScriptOwner owner;
  owner.context = kScriptGame;
  owner.game = &game;
  ScriptStatementCompile show;
  ASSERT_TRUE(show.compile("\"v\" { FUNC ( \"set_view_mode\" , \"place_view\" , \"Millbrook Stage\" ) }", false));
  show.execute(owner);
  ASSERT_EQ(place_view.get_place(), place);

  ScriptStatementCompile root;
  const std::vector<unsigned char> text = kvtest::read_file("SCRIPT/RPG/STAGE1.TXT");
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(root.compile(std::string(text.begin(), text.end()).c_str(), false)) << root.get_message().c_str();
  owner.context = kScriptPlace;
  owner.place = place;
  std::vector<std::string> started;
  RecordingMinigameApi minigames;
  minigames.on_start_tile_game = [&](const char* file, i32, i32, u8) { started.emplace_back(file); };
  SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, minigames};
  game.clear_tile_games();
  root.execute(owner);
  // The host offers the tile game, its tutorial level first, and thanks
  // the player once the slot is done.
  EXPECT_EQ(started, std::vector<std::string>{"tutorial.txt"});
  EXPECT_STREQ(game.tile_games[0].second_file, "LEVEL1");
  EXPECT_FALSE(game.tile_game_done(0));
  root.execute(owner);
  EXPECT_EQ(root.find_variable("shown")->value().as_int(), 0);
  game.finish_tile_game(0, 5);
  root.execute(owner);
  EXPECT_NE(root.find_variable("shown")->value().as_int(), 0);
  game.clear_tile_games();
  EXPECT_EQ(place->grid_width, 40);
  EXPECT_EQ(place->cell_code(15, 14), StoreyGrid::STAGE);
  EXPECT_EQ(place->cell_code(20, 20), StoreyGrid::OPEN);
  EXPECT_EQ(place->cell_code(0, 20), StoreyGrid::WALL_CAN_SHARE);
  const i32 performer = root.find_variable("performer")->value().as_int();
  ASSERT_GT(performer, 0);
  EXPECT_EQ(unit_array[performer]->cell_x(), 19);
  EXPECT_EQ(unit_array[performer]->cell_y(), 10);
  // Lit by a key from above and a fill of its own, whatever other scenes left on.
  for (const auto [light, type] :
       {std::pair{"stage_light", Light3D::kDirectional}, std::pair{"hall_light", Light3D::kAmbient}}) {
    Light3D* l = place_view.light_of(root.find_variable(light)->value().as_int());
    ASSERT_NE(l, nullptr) << light;
    EXPECT_EQ(l->type, type) << light;
    EXPECT_GT(l->intensity, 0.3f) << light;
  }
  EXPECT_NE(place->get_area(1), nullptr);
  EXPECT_NE(place->get_area(2), nullptr);
  place_view.del_unit(performer);
}

// ---- the scenario scripts of the demo campaigns ----

// The campaign's stage set up as the campaign choice starts it, then its
// scenario script compiled from the built data and run for a few frames as
// the game runs it.
std::unique_ptr<ScriptStatementCompile> compile_stage_script() {
  const std::vector<unsigned char> text = kvtest::read_file(std::string("SCRIPT/RPG/") + game.script_name);
  auto root = std::make_unique<ScriptStatementCompile>();
  EXPECT_FALSE(text.empty()) << game.script_name;
  EXPECT_TRUE(root->compile(std::string(text.begin(), text.end()).c_str(), false)) << root->get_message().c_str();
  return root;
}

std::unique_ptr<ScriptStatementCompile> start_stage_script(i32 campaign, i32 stage) {
  kvtest::start_campaign_world(i16(campaign), i16(stage));
  return compile_stage_script();
}

// Each frame ten seconds on, so the scenario's lines end by their time-outs.
void run_frames(ScriptStatementCompile& root, int frames) {
  ScriptOwner owner;
  owner.context = kScriptGame;
  owner.game = &game;
  static u32 clock = 1000;
  plat::set_time_source([] { return clock; });
  for (int f = 0; f < frames; ++f) {
    clock += 10000;
    root.execute(owner);
  }
  plat::set_time_source({});
}

Firm* restaurant_named(const char* name) {
  const i16 id = restaurant_name_res.search(name);
  for (i32 i = firm_array.size(); i >= 1; --i)
    if (Firm* f = firm_array[i]; f && f->name_id == u16(id)) return f;
  return nullptr;
}

UnitStaff* person(const char* first, const char* last) {
  const i16 id = staff_res.find_by_name(unit_name_res.search(first), unit_name_res.search(last));
  for (i32 r = unit_array.size(); r >= 1; --r)
    if (!unit_array.is_deleted(r))
      if (UnitStaff* s = unit_array[r]->as_staff(); s && s->staff.staff_id == id) return s;
  return nullptr;
}

// The second stage builds the company's second restaurant, the lessons'
// Treize \xE0 table, where Arno Tollan cooks; its lesson (tutorial 4) waits
// for the third stage, which opens the catalogue's set page.
TEST_F(CampaignStartTest, ScriptWorldTheSecondKitchenHiresLendsAndRewardsTheGrill) {
  auto root = start_stage_script(1, 2);
  ASSERT_STREQ(game.script_name, "HARBOUR2.TXT");
  PlayerGroup* company = group_array[1]->as_player_group();
  ASSERT_NE(company, nullptr);
  const i32 goals = game.win_goal_count;
  EXPECT_EQ(restaurant_named(Tutorial::kRestaurant2), nullptr);
  run_frames(*root, 1);
  Firm* grill = restaurant_named(Tutorial::kRestaurant2);
  ASSERT_NE(grill, nullptr);
  EXPECT_EQ(grill->group_recno, 1);
  grill->rating_history[kThisMonth] = 0;  // not rated by guests yet
  grill->overall_rating = 0;
  ASSERT_FLOAT_EQ(grill->get_star_rating(0), 0.0f);
  const float cash = company->cash;
  run_frames(*root, 2);
  EXPECT_FALSE(tutorial.is_running());
  UnitStaff* arno = person("Arno", "Tollan");
  ASSERT_NE(arno, nullptr);
  EXPECT_EQ(arno->get_firm(), grill);
  EXPECT_FLOAT_EQ(company->credit_extra, 20000.0f);
  EXPECT_FLOAT_EQ(company->interest_rate, 6.5f);
  // The stage's goals are the scenario's own: none added by its script.
  EXPECT_EQ(game.win_goal_count, goals);
  EXPECT_EQ(game.script_word, 20);
  // The grant waits for the grill's first rating, and then for noon, so
  // that the front's upgrade leaves the morning's hiring alone.
  EXPECT_FLOAT_EQ(company->cash, cash);
  grill->rating_history[kThisMonth] = 80;
  grill->overall_rating = 80;
  run_frames(*root, 2);
  EXPECT_FLOAT_EQ(company->cash, cash);
  game_clock.minute = 12 * 60 + 1;
  run_frames(*root, 2);
  EXPECT_FLOAT_EQ(company->cash, cash + 15000.0f);
  EXPECT_NE(award_array.has("Best New Restaurant"), 0);
  EXPECT_EQ(game.script_word, 21);
  const Visitor* writer = nullptr;
  for (i32 v = visitor_array.size(); v >= 1 && !writer; --v)
    if (!visitor_array.is_deleted(v) && std::strcmp(visitor_array[v]->f.name, "Mira Solberg") == 0)
      writer = visitor_array[v];
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(occupier_array[writer->f.target_firm]->as_firm(), restaurant_named("The Copper Pot"));
}

// A campaign offers no generated chef, and its first two stages hire the
// table's chefs Elsa Bramwell (The Copper Pot) and Arno Tollan (Treize \xE0
// table): from stage 2 on the hiring list still offers the player a chef
// of the table's own.
TEST_F(CampaignStartTest, ScriptWorldTheSecondStageStillOffersAChefToHire) {
  auto first = start_stage_script(1, 1);
  run_frames(*first, 2);
  ASSERT_NE(person("Elsa", "Bramwell"), nullptr);
  // On to the next stage in the same world, as its Next button goes on.
  game.stage = 2;
  {
    RecordingMinigameApi minigames;
    SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, minigames};
    game.setup_world();
  }
  ASSERT_STREQ(game.script_name, "HARBOUR2.TXT");
  const std::vector<unsigned char> text = kvtest::read_file(std::string("SCRIPT/RPG/") + game.script_name);
  ScriptStatementCompile second;
  ASSERT_TRUE(second.compile(std::string(text.begin(), text.end()).c_str(), false)) << second.get_message().c_str();
  run_frames(second, 2);
  Firm* grill = restaurant_named(Tutorial::kRestaurant2);
  ASSERT_NE(grill, nullptr);
  UnitStaff* arno = person("Arno", "Tollan");
  ASSERT_NE(arno, nullptr);
  ASSERT_EQ(arno->get_firm(), grill);
  staff_res.refresh_candidates(true);
  const PlayerGroup* company = group_array[1]->as_player_group();
  ASSERT_NE(company, nullptr);
  // What the staff panel's hiring list takes into its chefs' group.
  std::vector<std::string> offered;
  for (i32 id = 1; id <= staff_res.count(); ++id) {
    const StaffInfo& r = *staff_res[id];
    if (r.role != kUnitChef || r.hired || !r.of_cuisine(grill->cuisine_class) || !company->is_staff_available(id))
      continue;
    offered.push_back(r.full_name);
    EXPECT_LE(id, staff_res.table_count()) << r.full_name << ": a generated chef offered in a campaign";
  }
  EXPECT_FALSE(offered.empty()) << "no chef to hire at stage 2";
}

TEST_F(CampaignStartTest, ScriptWorldUpTheValleyChangesChefNameRecipesAndTheStage) {
  auto root = start_stage_script(2, 5);
  ASSERT_STREQ(game.script_name, "VALLEY1.TXT");
  run_frames(*root, 2);
  PlayerGroup* company = group_array[1]->as_player_group();
  ASSERT_NE(company, nullptr);
  EXPECT_STREQ(company->name, "Le Petit Jardin");
  UnitStaff* elsa = person("Elsa", "Bramwell");
  ASSERT_NE(elsa, nullptr);
  EXPECT_EQ(elsa->get_firm(), restaurant_named(Tutorial::kRestaurant2));
  ASSERT_NE(elsa->as_chef(), nullptr);
  EXPECT_EQ(elsa->as_chef()->c.main_character, 1);
  EXPECT_NE(recipe_array.find_by_res_id(u16(recipe_res.search("FISH1"))), 0);
  const i32 stage = game_city_seam().find_place_building(place_name_res.search("Millbrook Stage"));
  ASSERT_NE(stage, 0);
  EXPECT_EQ(occupier_array[stage]->as_place_bui()->get_place()->access, 1);
}

TEST_F(CampaignStartTest, ScriptWorldTwoCitiesBuildsHarbourBranch) {
  auto root = start_stage_script(2, 6);
  ASSERT_STREQ(game.script_name, "VALLEY2.TXT");
  run_frames(*root, 2);
  Firm* branch = restaurant_named("Harbour Branch");
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(branch->group_recno, 1);
  const i32 city = branch->city_no;
  ASSERT_GT(city, 0);
  EXPECT_EQ(city_array[city]->city_res_id, u16(city_res.search("Harbourton")));
}

// Campaign 2 reaches Harbourton in its sixth stage, as the win of the fifth
// sets it up on the fifth's world: the player's restaurants are the
// campaign's own (Treize \xE0 table, Harbour Beans, Harbour Branch), not the
// Copper Pot that Harbourton's map gives campaign 1, and the stage's goal
// counts them. The rivals of the map still stand.
TEST_F(CampaignStartTest, ScriptWorldCampaignTwoReachesHarbourtonWithItsOwnRestaurants) {
  auto player_restaurants = [] {
    std::vector<std::string> names;
    for (i32 i = 1; i <= firm_array.size(); ++i)
      if (const Firm* f = firm_array[i]; f && f->group_recno == 1) names.emplace_back(f->name);
    std::sort(names.begin(), names.end());
    return names;
  };
  game.deinit_ingame_data();
  game.init_ingame_data();
  game.ingame_ready = 1;
  game.create_groups();
  game.campaign = 2;
  game.stage = 5;
  {
    RecordingMinigameApi minigames;
    SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, minigames};
    game.setup_world();
  }
  auto valley = compile_stage_script();
  ASSERT_STREQ(game.script_name, "VALLEY1.TXT");
  for (i32 hour : {9, 10, 11}) {
    game_clock.minute = float(hour * 60 + 1);
    run_frames(*valley, 3);
    if (tutorial.is_running()) script_api().finish_tutorial();
  }
  EXPECT_EQ(player_restaurants(), (std::vector<std::string>{"Harbour Beans", Tutorial::kRestaurant2}));

  game.stage = 6;
  {
    RecordingMinigameApi minigames;
    SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, minigames};
    game.setup_world();
  }
  EXPECT_EQ(firm_named("The Copper Pot"), nullptr);
  for (const char* rival : {"Quillet's Table", "Blue Harbour Grill"}) {
    const Firm* f = firm_named(rival);
    ASSERT_NE(f, nullptr) << rival;
    EXPECT_EQ(f->player_group(), nullptr) << rival;
  }
  auto two_cities = compile_stage_script();
  ASSERT_STREQ(game.script_name, "VALLEY2.TXT");
  run_frames(*two_cities, 2);
  if (tutorial.is_running()) script_api().finish_tutorial();
  const std::vector<std::string> own{"Harbour Beans", "Harbour Branch", Tutorial::kRestaurant2};
  EXPECT_EQ(player_restaurants(), own);
  ASSERT_EQ(game.win_goal_count, 1);
  EXPECT_EQ(game.win_goals[0].type(), 10);  // "Number of Restaurants"
  EXPECT_FLOAT_EQ(game.win_goals[0].get_progress(kLatestDay), float(own.size()));
}

// Campaign 1's fifth stage builds La Cosa Nostra for tutorial 6 with what
// the lesson asks of it: its chef, whom the lesson lends the capers that
// the prawns are cooked from (the chef assignment lists only those), a
// supplier for the recipe book's buy button, and a door linked to the
// street, so that guests come to sit down.
TEST_F(CampaignStartTest, ScriptWorldLaCosaNostraHoldsWhatItsLessonAsksFor) {
  auto root = start_stage_script(1, 5);
  ASSERT_STREQ(game.script_name, "HARBOUR5.TXT");
  run_frames(*root, 2);
  Firm* cosa = restaurant_named(Tutorial::kRestaurant6);
  ASSERT_NE(cosa, nullptr);
  EXPECT_NE(cosa->street_entry_node, 0u) << "no street for the guests";
  UnitStaff* chef = person(Tutorial::kChefFirst, Tutorial::kChefLast);
  ASSERT_NE(chef, nullptr);
  EXPECT_EQ(chef->get_firm(), cosa);
  const i16 capers = ingred_res.search(Tutorial::kLentIngredient);
  const i16 prawns = recipe_res.search("SPICYMAR");
  ASSERT_GT(capers, 0);
  ASSERT_GT(prawns, 0);
  EXPECT_GT(recipe_res[prawns].find_ingredient(u16(capers)), 0);
  const i32 dish = recipe_array.find_by_res_id(u16(prawns));
  ASSERT_GT(dish, 0);
  EXPECT_GT(recipe_array[dish]->find_ingredient(u16(capers)), 0) << "the company's prawns lack the capers";
  PlayerGroup* company = group_array[1]->as_player_group();
  ASSERT_NE(company, nullptr);
  EXPECT_GT(company->get_supplier_count(), 0);
}

// The demo's later stages start tutorials 4 to 12 in their order (the
// first stage's 1 to 3 are played on the campaign road, whose camera
// flight this world has no view for): each stage's script starts its
// lessons as the clock comes to their hours (the clock stands while one
// runs, so each waits for the last), tutorial 5 comes from the arena's
// registration in between (its level rule), and each sets the level the
// bar's locks follow.
TEST_F(CampaignStartTest, ScriptWorldTheStagesStartTheTwelveTutorialsInTheirOrder) {
  std::vector<i32> started;
  i16 tutorial11_chef = 0;
  const struct {
    i32 campaign, stage;
  } stages[] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}};
  for (const auto& st : stages) {
    auto root = start_stage_script(st.campaign, st.stage);
    for (i32 hour : {8, 9, 10, 11}) {
      game_clock.minute = float(hour * 60 + 1);
      run_frames(*root, 3);
      if (!tutorial.is_running()) continue;
      started.push_back(tutorial.tutorial_id());
      EXPECT_EQ(game.tutorial_level, tutorial.tutorial_id());
      if (tutorial.tutorial_id() == 11) tutorial11_chef = tutorial_panel.work.kept.tutorial_chef;
      // What a lesson teaches is open in its stage: the performances of
      // tutorial 7's booking, the research section of tutorial 9's page.
      if (tutorial.tutorial_id() == 7) EXPECT_TRUE(game.campaign_allows_feature()) << "stage " << st.stage;
      if (tutorial.tutorial_id() == 9) EXPECT_TRUE(game.campaign_stage_at_least_3()) << "stage " << st.stage;
      // The catalogue's set page of tutorial 4, the rooms of tutorial 6.
      InterIn::LockInput locks;
      locks.campaign = st.campaign, locks.stage = st.stage;
      if (tutorial.tutorial_id() == 4) EXPECT_TRUE(InterIn::locks_for(locks).page1.enabled) << "stage " << st.stage;
      if (tutorial.tutorial_id() == 6) EXPECT_TRUE(InterIn::locks_for(locks).rooms_enabled) << "stage " << st.stage;
      // Tutorial 12's first step ends on the staff's items page, which
      // opens only with an item to show.
      if (tutorial.tutorial_id() == 12) EXPECT_GT(mysterious_item_array.size(), 0);
      script_api().finish_tutorial();
      // Below level 5 the arena's registration starts the contest's lesson
      // (tutorial 5); the contest's end marks it played, as the arena's
      // script does.
      if (st.campaign == 1 && st.stage == 3 && game.tutorial_level == 4)
        campaign_vars.add_value("Contest1Done", 1, "1");
    }
  }
  EXPECT_EQ(started, (std::vector<i32>{4, 6, 7, 8, 9, 10, 11, 12}));
  // Tutorial 11's chef, found by its variable, is one the main chef can
  // take on as an apprentice (the main chef itself cannot be).
  ASSERT_GT(tutorial11_chef, 0);
  const UnitChef* chef = unit_array[tutorial11_chef] ? unit_array[tutorial11_chef]->as_chef() : nullptr;
  ASSERT_NE(chef, nullptr);
  EXPECT_TRUE(chef->can_be_apprentice());
}

// A stage's script that has run its lessons stays done: run again through
// the same hours (the next day of the running game), and compiled afresh
// from the top as a loaded game compiles it (the game object's section
// written and read back: its event number kept, its script dropped), it
// starts no lesson again and adds no restaurant, staff, band, goal or
// campaign variable a second time.
TEST_F(CampaignStartTest, ScriptWorldAStageScriptGoesOnFromItsEventNumberAfterALoad) {
  const struct {
    i32 campaign, stage;
  } stages[] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}};
  auto staff_count = [] {
    i32 n = 0;
    for (i32 r = 1; r <= unit_array.size(); ++r)
      if (!unit_array.is_deleted(r) && unit_array[r]->as_staff()) ++n;
    return n;
  };
  auto counts = [&] {
    return std::vector<i32>{firm_array.size(),    staff_count(),        perform_group_array.size(),
                            game.win_goal_count,  campaign_vars.size(), i32(game.tutorial_level),
                            i32(game.script_word)};
  };
  // The stage's hours; the lessons started, each left at once.
  auto play_hours = [](ScriptStatementCompile& root) {
    std::vector<i32> lessons;
    for (i32 hour : {8, 9, 10, 11}) {
      game_clock.minute = float(hour * 60 + 1);
      run_frames(root, 3);
      if (!tutorial.is_running()) continue;
      lessons.push_back(tutorial.tutorial_id());
      script_api().finish_tutorial();
    }
    return lessons;
  };
  for (const auto& st : stages) {
    const std::string stage = std::to_string(st.campaign) + "." + std::to_string(st.stage);
    auto root = start_stage_script(st.campaign, st.stage);
    // The arena's contest stands played, as its own script marks it.
    if (st.campaign == 1 && st.stage == 3) campaign_vars.add_value("Contest1Done", 1, "1");
    play_hours(*root);
    const std::vector<i32> done = counts();
    EXPECT_EQ(play_hours(*root), std::vector<i32>{}) << "stage " << stage << ", the next day";
    EXPECT_EQ(counts(), done) << "stage " << stage << ", the next day";

    ByteWriter w;
    game.write_section(w);
    ByteReader r(w.data(), w.size());
    ASSERT_TRUE(game.read_section(r)) << "stage " << stage;
    auto loaded = compile_stage_script();
    EXPECT_EQ(play_hours(*loaded), std::vector<i32>{}) << "stage " << stage << ", loaded";
    EXPECT_EQ(counts(), done) << "stage " << stage << ", loaded";
  }
}

// At the stage's own start time, with the clock standing as it does while
// a lesson runs, the stage's first lesson stays on until it is done: the
// next one's hour has not come yet.
TEST_F(CampaignStartTest, ScriptWorldAStagesFirstLessonIsNotReplacedBeforeTheClockMoves) {
  const struct { i32 campaign, stage, first; } stages[] = {{1, 3, 4}, {2, 5, 7}, {2, 6, 10}};
  for (const auto& st : stages) {
    auto root = start_stage_script(st.campaign, st.stage);
    run_frames(*root, 3);
    ASSERT_TRUE(tutorial.is_running()) << "stage " << st.campaign << "." << st.stage;
    EXPECT_EQ(tutorial.tutorial_id(), st.first) << "stage " << st.campaign << "." << st.stage;
    run_frames(*root, 20);
    EXPECT_EQ(tutorial.tutorial_id(), st.first)
        << "stage " << st.campaign << "." << st.stage << " at minute " << game_clock.minute;
    script_api().finish_tutorial();
  }
}

// Every event script of the demo compiles: a scenario's, a place's and
// every special guest's dialogue.
TEST_F(CampaignStartTest, EveryDemoEventScriptCompiles) {
  script_res.init();
  ASSERT_GT(script_res.script_count(), 0);
  for (i32 n = 1; n <= script_res.script_count(); ++n) {
    const std::string name = script_res.script_entry(n)->name;
    const char* text = script_res.get_script(name.c_str());
    ASSERT_NE(text, nullptr) << name;
    ScriptStatementCompile root;
    EXPECT_TRUE(root.compile(text, false)) << name << ": " << root.get_message().c_str();
  }
}

}  // namespace
// The lessons' restaurant is found by the name the restaurant table holds
// once converted from its code page: tutorial 7 opens inside it.
TEST_F(CampaignStartTest, ScriptWorldTutorialSevenOpensInTheLessonsRestaurant) {
  auto root = start_stage_script(2, 5);
  Firm* lessons = restaurant_named(Tutorial::kRestaurant2);
  ASSERT_NE(lessons, nullptr);
  EXPECT_EQ(lessons->group_recno, 1);
  tutorial.start(7);
  EXPECT_EQ(city_view.get_viewed_firm(), lessons);
  script_api().finish_tutorial();
}
