// New games and scenario worlds: the order of a new game, the title
// world's cities, upgrade links, recipes and visitors, the world set-up
// after a scenario record, and the small tests the panels ask.
#include <cmath>
#include <string>
#include <vector>

#include "app/interface_texts.h"
#include "core/date.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "game/tables/campaign_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/economy.h"
#include "game/end_cond.h"
#include "game/game_fixture.h"
#include "game/tables/place_name_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/staff_res.h"
#include "game/scenario_def.h"
#include "lib/txr_writer.h"
#include "support/recording_game_seams.h"

namespace {

using Calls = std::vector<std::string>;

class NewGameTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The virtual call sits in SetUp and not in a constructor, so a derived fixture's override is
    // reached. The constants must be parsed before a test makes cities, since the city count and
    // file names come from them.
    gametest::parse_demo_constants(constants_first());
    const auto source = kvtools::read_text_file(gametest::source_dir() / "content/RESOURCE/T_ZT.TXR");
    // The text table is kept as source, so it is packed into the working directory first; init
    // then reads the packed file, which must already exist.
    kvtest::write_file("RESOURCE/T_ZT.TXR", kvtools::txr_from_source(source));
    txt_zt.init("RESOURCE\\T_ZT.TXR");
    bar.on_step_progress = [this](const char* text) {
      // This one step text is left out of the log, so the expected lists below do not contain it.
      if (std::string(text) != "init ingame data...") calls.push_back(std::string("step \"") + text + "\"");
    };
    firms.on_add_group = [this](i32 type, const char* a, const char* b, ColorRGBA c) {
      calls.push_back("group " + std::to_string(type) + " " + a + "/" + b + " " + std::to_string(c.r) + "," +
                      std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a));
      // The player's group, type 1, gets handle 1 and other types get 2, so the two groups of a
      // new game stay distinct.
      return type == 1 ? 1 : 2;
    };
    cities.on_open_city_file = [this](const char* file) {
      calls.push_back(std::string("open ") + file);
      // The count of opened files doubles as the city handle: the first file opened becomes city
      // 1, the next city 2.
      return ++opened;
    };
    view.on_set_city = [this](i32 city) { calls.push_back("set_city " + std::to_string(city)); };
    panels.on_save_title_view = [this](u16 distance, u8 byte) {
      calls.push_back("save_title_view " + std::to_string(distance) + " " + std::to_string(byte));
    };
    // The demo recipes: OMELET1 alone lists recipe type 1, SOUP1 has no model here.
    gametest::write_demo_data();
    // The demo files must be on disk before either table loads. Ingredients load before the
    // recipes and are released after them in TearDown.
    ingred_res.init();
    recipe_res.init();
    food.on_add_recipe = [this](i32 recipe, i32, i32) {
      // The recipe's code is logged rather than its index, so the expectation does not depend on
      // the table's order.
      calls.push_back(std::string("recipe ") + recipe_res[recipe].code);
      return 0;
    };
    // Creating visitors asks for the size of the city array. Logging that question marks when the
    // step runs, and the answer 0 leaves no city to fill, so nothing more is logged.
    cities.on_city_array_size = [this] {
      calls.push_back("visitors");
      return 0;
    };
  }
  void TearDown() override {
    recipe_res.deinit();
    ingred_res.deinit();
    txt_zt.deinit();
    // The configuration is global and a new game writes its view settings, so it goes back to
    // defaults before the next test.
    game_config = GameConfig{};
    GameTest::TearDown();
  }
  // Constants text for SetUp to parse. Derived fixtures override it to choose the title world's
  // city count or map names.
  virtual std::string constants_first() { return ""; }

  Calls calls;
  i32 opened = 0;
  RecordingGameFirmSeam firms;
  RecordingGameCitySeam cities;
  RecordingGameFoodSeam food;
  RecordingGameTrafficSeam traffic;
  RecordingViewApi view;
  RecordingPanelsApi panels;
  RecordingPanelSeam bar;
  RecordingGameStaffSeam staff;
  RecordingMinigameApi minigames;
  // The swaps are declared after the recording objects they refer to. Members are destroyed in
  // reverse order, so each swap goes before its recorder does.
  SeamSwap<GameFirmSeam> firms_swap{game_firm_seam, install_game_firm_seam, firms};
  SeamSwap<GameCitySeam> cities_swap{game_city_seam, install_game_city_seam, cities};
  SeamSwap<GameFoodSeam> food_swap{game_food_seam, install_game_food_seam, food};
  SeamSwap<GameTrafficSeam> traffic_swap{game_traffic_seam, install_game_traffic_seam, traffic};
  SeamSwap<ViewApi> view_swap{view_api, install_view_api, view};
  SeamSwap<PanelsApi> panels_swap{panels_api, install_panels_api, panels};
  SeamSwap<PanelSeam> bar_swap{panel_seam, install_panel_seam, bar};
  SeamSwap<GameStaffSeam> staff_swap{game_staff_seam, install_game_staff_seam, staff};
  SeamSwap<MinigameApi> minigames_swap{minigame_api, install_minigame_api, minigames};
};

TEST_F(NewGameTest, ANewGameMakesItsWorldInOrder) {
  // Two recognisable values that differ from those a new game sets. The log must show 7000 and 3,
  // which proves the old view was handed over before 16385 and 0 replaced it; in the reverse order
  // the log would show the new values.
  game_config.view_distance = 7000;
  game_config.view_switch = 3;
  game.difficulty = 0;
  game.new_game();
  // A fatal check, because the lines below index the log and a shorter one would be read past its
  // end.
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[0], "group 1 Your restaurants/Your restaurant 0,128,255,255");
  EXPECT_EQ(calls[1], "group 3 Rival restaurants/Rival restaurant 255,0,0,255");
  EXPECT_EQ(calls[2], "step \"Creating cities\"");
  EXPECT_EQ(calls[3], "open Harbourton.MAP");
  EXPECT_EQ(calls[4], "save_title_view 7000 3");
  EXPECT_EQ(calls[5], "set_city 1");
  EXPECT_EQ(calls[6], "step \"\"");
  EXPECT_EQ(calls[7], "recipe OMELET1");
  EXPECT_EQ(calls[8], "visitors");
  EXPECT_EQ(game_config.view_distance, 16385u);
  EXPECT_EQ(game_config.view_switch, 0);

  EXPECT_EQ(game.ingame_ready, 1);
  EXPECT_EQ(game_clock.day, u32(Date::julian(2002, 1, 1)));
  EXPECT_GE(game.months, 12u);
  EXPECT_LE(game.months, 60u);
  // The end is counted in calendar months from the clock's day, not in a fixed number of days, so
  // it holds for whatever length was drawn.
  EXPECT_EQ(game.end_day, u32(Date::add_months(i32(game_clock.day), i32(game.months))));
  ASSERT_EQ(game.win_goal_count, 1);
  EXPECT_EQ(game.lose_goal_count, 0);
  EXPECT_EQ(game.win_goals[0].goal, 1);
  EXPECT_FLOAT_EQ(game.win_goals[0].target, 2000);  // 1997 in two digits
  EXPECT_FLOAT_EQ(game.win_goals[0].points, 0);
  EXPECT_EQ(game.win_goals[0].restaurant, 0);
}

// The length is drawn at random, so 57 seeds from 1 to 393 are tried. The outer limits must hold
// for each game, and the spread must come near both ends.
TEST_F(NewGameTest, TheLengthIsTwelveToSixtyMonths) {
  // Both start outside the legal range on the wrong side, so the first game replaces them.
  u32 shortest = 100, longest = 0;
  for (u32 seed = 1; seed < 400; seed += 7) {
    misc.set_seed(seed);
    // The world of the previous round is released before the next is made. The seed is set ahead
    // of new_game so that the draw repeats from run to run.
    game.deinit_ingame_data();
    game.new_game();
    shortest = std::min(shortest, game.months);
    longest = std::max(longest, game.months);
  }
  EXPECT_GE(shortest, 12u);
  EXPECT_LE(longest, 60u);
  // A generator stuck on one value would pass the range checks above but fail one of these two.
  EXPECT_LT(shortest, 20u);
  EXPECT_GT(longest, 50u);
}

class TitleCitiesTest : public NewGameTest {
 protected:
  std::string constants_first() override { return "{MAINMENU}\r\n[numCity]2\r\n"; }
};

TEST_F(TitleCitiesTest, TheFirstCityIsShownAndItsRestaurantsGetTheirUpgradeLinks) {
  std::vector<std::pair<i32, i32>> links;
  std::vector<std::pair<i32, int>> bytes;
  // City 1 has two restaurants. City 2 claims five, so extra entries would turn up in bytes if the
  // second title city were handled as well.
  cities.on_city_firm_count = [](i32 city) { return city == 1 ? 2 : 5; };
  // The index counts from 1, so city 1 holds firms 3 and 4.
  cities.on_city_firm = [](i32, i32 i) { return 2 + i; };
  firms.on_set_title_byte = [&](i32 firm, u8 value) { bytes.push_back({firm, value}); };
  // Firm 3 asks for selectors 1, 2, 3 and firm 4 for 9, 9, 9. An item is linked only when all
  // three agree.
  firms.on_firm_selectors = [](i32 firm) {
    return firm == 3 ? UpgradeSelectors{{1, 2, 3}} : UpgradeSelectors{{9, 9, 9}};
  };
  food.on_upgrade_item_count = [] { return 4; };
  food.on_upgrade_item = [](i32 item) {
    // Items are numbered from 1. Item 1 matches firm 3 but its leading number is 0, so it is
    // passed over; item 2 matches firm 3; item 3 matches firm 4; item 4 differs from firm 3 in the
    // last selector alone and is linked to nobody.
    const UpgradeItemUse items[] = {{0, {{1, 2, 3}}}, {1.5f, {{1, 2, 3}}}, {2, {{9, 9, 9}}}, {2, {{1, 2, 4}}}};
    return items[item - 1];
  };
  food.on_add_supplier_link = [&](i32 item, i32 building) { links.push_back({item, building}); };
  game.create_cities();
  EXPECT_EQ(opened, 2);
  // Both cities are opened first, and then the view goes to city 1, not to the one opened last.
  EXPECT_EQ(calls.back(), "set_city 1");
  EXPECT_EQ(bytes, (std::vector<std::pair<i32, int>>{{3, 100}, {4, 100}}));
  EXPECT_EQ(links, (std::vector<std::pair<i32, i32>>{{2, 3}, {3, 4}}));
}

class LongCityNameTest : public NewGameTest {
 protected:
  std::string constants_first() override {
    // One character more than the limit of 63. All three names are long, so the result does not
    // depend on which of them is used.
    const std::string name(64, 'C');
    return "{MAINMENU}\r\n[mapName1]" + name + "\r\n[mapName2]" + name + "\r\n[mapName3]" + name + "\r\n";
  }
};

TEST_F(LongCityNameTest, ACityFileNameOver63CharactersIsFatal) {
  EXPECT_FATAL(game.create_cities(), "mapName");
  // The length is checked before the file is opened, so the failure leaves no city behind.
  EXPECT_EQ(opened, 0);
}

TEST_F(NewGameTest, TheTitleCityCountIsOneToThree) {
  // Values just below and just above the range, a negative one, the largest 32-bit integer, and
  // the upper limit 3, which must still work.
  for (const char* count : {"0", "-1", "4", "2147483647", "3"}) {
    SCOPED_TRACE(count);
    // Constants are parsed again in each round, so create_cities sees the count of this round.
    gametest::parse_demo_constants(std::string("{MAINMENU}\r\n[numCity]") + count + "\r\n");
    opened = 0;
    if (std::string(count) == "3") {
      game.create_cities();
      EXPECT_EQ(opened, 3);
    } else {
      EXPECT_FATAL(game.create_cities(), "MAINMENU numCity");
      // A bad count stops the work before the first city, not after some have been opened.
      EXPECT_EQ(opened, 0);
    }
  }
}

TEST_F(NewGameTest, RecipesAreThoseOfTypeOneOrWithAModel) {
  std::vector<std::string> added;
  food.on_add_recipe = [&](i32 r, i32 a, i32 b) {
    added.push_back(std::string(recipe_res[r].code) + " " + std::to_string(a) + " " + std::to_string(b));
    return r;
  };
  game.create_recipes();
  // SOUP1 is in the table but is neither of type 1 nor has a model file yet, so it is absent.
  EXPECT_EQ(added, (std::vector<std::string>{"OMELET1 1 0"}));
  added.clear();
  // Three arbitrary bytes are enough: the file's presence lets SOUP1 in. The second call looks at
  // the disk again and does not reuse the earlier answer.
  kvtest::write_file("MODEL/INTERIOR/RECIPE/SOUP1-H.smo", std::vector<u8>{1, 2, 3});
  game.create_recipes();
  EXPECT_EQ(added, (std::vector<std::string>{"OMELET1 1 0", "SOUP1 1 0"}));
}

TEST_F(NewGameTest, ResidentialEmittersGetTheirVisitors) {
  cities.on_city_array_size = [] { return 3; };
  // City 2 is a deleted slot among three. Its emitter would be number 20 with a quota of 5, so
  // visiting it would show at once.
  cities.on_city_deleted = [](i32 c) { return c == 2; };
  traffic.on_city_emitter_count = [](i32 c) { return c == 1 ? 2 : 1; };
  // Emitters count from 1: city 1 has 10 and 11, city 3 has 30.
  traffic.on_city_emitter = [](i32 c, i32 i) { return c * 10 + i - 1; };
  // Kind 4 is the one that gets visitors here. Emitter 11 has kind 1 and must be skipped in spite
  // of its quota of 5.
  traffic.on_emitter_kind = [](i32 e) { return u8(e == 11 ? 1 : 4); };
  traffic.on_visitor_quota = [](i32 e) { return e == 10 ? 2 : e == 30 ? 1 : 5; };
  i32 next = 100;
  Calls got;
  traffic.on_add_visitor = [&](i32 city) {
    got.push_back("add " + std::to_string(city));
    return ++next;
  };
  traffic.on_set_visitor_emitter = [&](i32 v, i32 e) {
    got.push_back("home " + std::to_string(v) + " " + std::to_string(e));
  };
  traffic.on_add_emitter_visitor = [&](i32 e, i32 v) {
    got.push_back("emitter " + std::to_string(e) + " " + std::to_string(v));
  };
  traffic.on_add_city_visitor = [&](i32 c, i32 v) {
    got.push_back("city " + std::to_string(c) + " " + std::to_string(v));
  };
  game.create_visitors();
  // Emitter 10 gets two visitors and emitter 30 one, so three rounds of four calls. Each visitor
  // is tied to its emitter, then listed with the emitter and with the city, before the next is
  // made.
  EXPECT_EQ(got, (Calls{"add 1", "home 101 10", "emitter 10 101", "city 1 101", "add 1", "home 102 10",
                        "emitter 10 102", "city 1 102", "add 3", "home 103 30", "emitter 30 103", "city 3 103"}));
}

TEST(GameTests, RatingToStars) {
  struct Case {
    float rating, stars;
    bool half;
  } cases[] = {{59, 2.5f, true}, {100, 5, false}, {0, 0, false}, {9.99f, 0, false}, {10, 0.5f, true}, {71, 3.5f, true}};
  for (const Case& c : cases) {
    // The flag starts with the wrong value, so a call that left it unwritten would fail.
    bool half = !c.half;
    EXPECT_FLOAT_EQ(Game::rating_to_stars(c.rating, &half), c.stars) << c.rating;
    EXPECT_EQ(half, c.half) << c.rating;
  }
}

TEST(GameTests, CampaignTests) {
  struct Case {
    i16 campaign, stage;
    // Campaign 1 fails all four tests even at stage 9. In campaign 2 the feature opens at stage 5
    // and the late one at stage 6. Campaign 0 passes the first three at stage 0 but not the stage
    // test.
    bool not_1, feature, late, stage_3;
  } cases[] = {
      {1, 9, false, false, false, false}, {2, 4, true, false, false, true}, {2, 5, true, true, false, true},
      {2, 6, true, true, true, true},     {0, 0, true, true, true, false},  {2, 2, true, false, false, false},
  };
  for (const Case& c : cases) {
    game.campaign = c.campaign;
    game.stage = c.stage;
    EXPECT_EQ(game.is_not_campaign_1(), c.not_1) << c.campaign << "," << c.stage;
    EXPECT_EQ(game.campaign_allows_feature(), c.feature) << c.campaign << "," << c.stage;
    EXPECT_EQ(game.campaign_allows_feature_late(), c.late) << c.campaign << "," << c.stage;
    EXPECT_EQ(game.campaign_stage_at_least_3(), c.stage_3) << c.campaign << "," << c.stage;
  }
  // The game object is shared between tests, and these ones have no fixture to reset it.
  game.campaign = 0;
  game.stage = 0;
}

TEST(GameTests, TheSecondSandboxCounterCounts) {
  // The counter lives in the global configuration, so its value is put back by hand. EXPECT does
  // not leave the function on failure, so the restore still runs.
  const u16 saved = game_config.sandbox_count;
  game_config.sandbox_count = 0;
  game.inc_sandbox2_counter();
  game.inc_sandbox2_counter();
  EXPECT_EQ(game_config.sandbox_count, 2);
  game_config.sandbox_count = saved;
}

// ---- the scenario world ----------------------------------------------------------

// A scenario record whose lists point into the test's own storage.
struct FakeScenario {
  ScenarioDef def;
  // Owns the characters that the pointer lists below refer to.
  std::vector<std::string> texts;
  std::vector<char*> cities, place_names, place_values, rest_names, rest_values, recipe_names, recipe_values,
      view_names, view_values;
  std::vector<u8> win_goal, lose_goal;
  std::vector<i8> win_cmp, lose_cmp;
  std::vector<float> win_first, win_second, win_factor, lose_first, lose_second, lose_factor;
  std::vector<u16> win_rest, lose_rest;

  // Short strings keep their characters inside the string object, so a growing vector would move
  // them and leave earlier pointers dangling. Room for 64 texts prevents that as long as a test
  // adds no more.
  FakeScenario() { texts.reserve(64); }
  char* text(const char* t) {
    if (!t) return nullptr;
    texts.emplace_back(t);
    return texts.back().data();
  }
  // The count is taken from the names alone, so names and values must have the same length.
  static void entries(ScenarioEntries& e, std::vector<char*>& names, std::vector<char*>& values) {
    e.names = names.data();
    e.values = values.data();
    e.count = u16(names.size());
  }
  // A goal is one index across six parallel lists, so each list gets an entry every time. List 0
  // is the win side, other values the lose side.
  void add_goal(int list, u8 goal, float first, float second, u16 restaurant, float factor) {
    (list ? lose_goal : win_goal).push_back(goal);
    (list ? lose_cmp : win_cmp).push_back(0);
    (list ? lose_first : win_first).push_back(first);
    (list ? lose_second : win_second).push_back(second);
    (list ? lose_rest : win_rest).push_back(restaurant);
    (list ? lose_factor : win_factor).push_back(factor);
  }
  // Takes raw pointers into the vectors, so call it after the last entry is added; a later
  // push_back could move the storage. The result points into this object and is valid only while
  // it lives.
  const ScenarioDef* finish() {
    def.city_files = cities.data();
    def.city_count = u16(cities.size());
    entries(def.places, place_names, place_values);
    entries(def.restaurants, rest_names, rest_values);
    entries(def.recipes, recipe_names, recipe_values);
    entries(def.views, view_names, view_values);
    def.win_goals = {win_goal.data(), win_cmp.data(),    win_first.data(),    win_second.data(),
                     win_rest.data(), win_factor.data(), u16(win_goal.size())};
    def.lose_goals = {lose_goal.data(), lose_cmp.data(),    lose_first.data(),    lose_second.data(),
                      lose_rest.data(), lose_factor.data(), u16(lose_goal.size())};
    return &def;
  }
};

class WorldSetupTest : public NewGameTest {
 protected:
  void SetUp() override {
    NewGameTest::SetUp();
    gametest::write_demo_data();
    place_name_res.init();
    restaurant_name_res.init();
    end_cond_res.init();
    // A known day for scenarios that keep the clock, and the base for their end day.
    game_clock.init(2002, 1, 1);
    // Drops what the set-up logged, so a test compares only the calls of setup_world.
    calls.clear();
  }
  void TearDown() override {
    place_name_res.deinit();
    restaurant_name_res.deinit();
    end_cond_res.deinit();
    // The script name, reload mark and end conditions belong to the global game object and would
    // leak into the next test.
    game.set_script_name("");
    game.script_reload = 0;
    game.free_end_conds();
    NewGameTest::TearDown();
  }
  FakeScenario s;
};

TEST_F(WorldSetupTest, TheScenarioShapesTheWorld) {
  // Year -1 means the scenario has no start date of its own.
  s.def.start_year = -1;
  s.def.duration = 7;
  std::snprintf(s.def.script_name, sizeof s.def.script_name, "HARBOUR1");
  s.cities = {s.text("HARBOUR.CTY")};
  cities.on_map_item_count = [](i32) { return 3; };
  cities.on_map_item = [](i32, i32 i) {
    // Only the first item has both 2 in its first field and 1 in its second, so occupier 71 alone
    // is deleted; each of the others fails one of the two conditions.
    const MapItemUse items[] = {{2, 1, 71}, {2, 0, 72}, {3, 1, 73}};
    return items[i - 1];
  };
  cities.on_del_occupier = [this](i32 o) { calls.push_back("del " + std::to_string(o)); };
  const i16 arena = place_name_res.search("Harbourton Arena"), stage = place_name_res.search("Millbrook Stage");
  ASSERT_NE(arena, 0);
  s.place_names = {s.text("Harbourton Arena"), s.text("Millbrook Stage"), s.text("Nowhere")};
  // The part before the comma is the script name and the part after it the contest file, both
  // trimmed of spaces. Without a comma the contest name is set to empty. The place Nowhere is
  // unknown, so its entry has no effect.
  s.place_values = {s.text("  ARENA1 , Harbourton Cooking Contest 1 "), s.text("STAGE1"), s.text("X")};
  cities.on_find_place_building = [&](i32 name) { return name == arena ? 201 : name == stage ? 202 : 0; };
  view.on_clear_place_contents = [this](i32 b) { calls.push_back("clear " + std::to_string(b)); };
  view.on_set_place_script_name = [this](i32 b, const char* n) {
    calls.push_back("script " + std::to_string(b) + " [" + n + "]");
  };
  minigames.on_set_contest_file_name = [this](i32 b, const char* n) {
    calls.push_back("contest " + std::to_string(b) + " [" + n + "]");
  };
  view.on_mark_place_set_up = [this](i32 b) { calls.push_back("set up " + std::to_string(b)); };

  const i16 pot = restaurant_name_res.search("The Copper Pot");
  s.rest_names = {s.text("The Copper Pot"), s.text("Blue Harbour Grill")};
  // The second restaurant is found neither by name nor by file, and its entry is skipped without
  // stopping the rest.
  s.rest_values = {s.text("POT1.LAY"), s.text("MISSING.LAY")};
  firms.on_find_firm_by_name_id = [&](i32 id) { return id == pot ? 50 : 0; };
  firms.on_find_firm_file = [](const char* f) { return std::string(f) == "POT1.LAY" ? 3 : 0; };
  firms.on_load_layout_file = [this](i32 firm, i32 file) {
    calls.push_back("layout " + std::to_string(firm) + " " + std::to_string(file));
  };

  s.recipe_names = {s.text("STEAK1"), s.text("NOPE")};
  // The text holds pairs of ingredient and quality step, and a step is worth 20: BEEF 2 becomes 40
  // and TOMATO 1 becomes 20. NOPE is no known recipe, so its ingredients are not looked at.
  s.recipe_values = {s.text("BEEF, 2, TOMATO, 1, CREAM, 4"), s.text("BEEF, 1")};
  food.on_add_recipe = [this](i32 r, i32 a, i32 b) {
    calls.push_back("recipe " + std::to_string(r) + " " + std::to_string(a) + " " + std::to_string(b));
    // The handle of the new recipe; the ingredient calls must carry this 77 and not the table
    // index.
    return 77;
  };
  // STEAK1 lists beef and tomato, not cream; the amounts are its own.
  const i16 beef = ingred_res.search("BEEF"), tomato = ingred_res.search("TOMATO");
  const RecipeInfo& steak = recipe_res[recipe_res.search("STEAK1")];
  const std::string beef_amount = std::to_string(steak.get_ingredient(steak.find_ingredient(beef)).amount);
  const std::string tomato_amount = std::to_string(steak.get_ingredient(steak.find_ingredient(tomato)).amount);
  food.on_add_recipe_ingredient = [this](i32 inst, i32 ing, i32 quality, float amount, i32 a, i32 b) {
    calls.push_back("ingredient " + std::to_string(inst) + " " + std::to_string(ing) + " " + std::to_string(quality) +
                    " " + std::to_string(amount) + " " + std::to_string(a) + " " + std::to_string(b));
  };
  food.on_process_recipe_research = [this] { calls.push_back("research"); };

  // The first and last names are view kinds the set-up acts on, one in lower case and one
  // capitalised. Sky is not, and leaves no call.
  s.view_names = {s.text("city"), s.text("Sky"), s.text("Restaurant")};
  s.view_values = {s.text("Harbourton"), s.text("up"), s.text("The Copper Pot")};
  view.on_goto_city = [this](const char* n) { calls.push_back(std::string("goto ") + n); };
  view.on_reset_camera = [this](bool) { calls.push_back("reset camera"); };
  view.on_fly_to_building = [this](i32 o) { calls.push_back("fly " + std::to_string(o)); };

  // Monthly revenue of the day before: 400.
  firms.on_group_series = [](i32, FinanceSeries series, i32 i) {
    // Only yesterday's revenue is positive. Another series or day gives -50, so a goal that read
    // the wrong one would get a visibly different target.
    return series == FinanceSeries::revenue && i == -1 ? 400.0f : -50.0f;
  };
  s.add_goal(0, 10, 3, 5, 0, 0);       // growth 0: the base
  s.add_goal(0, 8, 1000, 7, 0, 0.5f);  // 1000 + 400 × 0.5
  // Added as it stands, -50 would make the target -30 instead of 20. The restaurant is given by
  // its name id, and the goal keeps that id.
  s.add_goal(1, 9, 20, 0, pot, 1);     // a negative measure counts as 0
  staff.on_load_rand_cust = [this] { calls.push_back("rand cust"); };
  // Two candidates made in an earlier game after the table's records.
  staff_res.init();
  const i32 table = staff_res.table_count();
  // Records count from 1, so the added ones are table + 1 and table + 2.
  staff_res.set_count(table + 2);
  firms.on_set_player_economy = [this](float index) { calls.push_back("economy " + std::to_string(int(index * 10))); };
  panels.on_set_game_speed = [this](i32 level, i32 flag) {
    calls.push_back("speed " + std::to_string(level) + " " + std::to_string(flag));
  };
  firms.on_firm_array_size = [] { return 3; };
  // Slot 2 is empty. The log has 43 before 41, so the firms are walked from the last slot to the
  // first.
  firms.on_firm_at = [](i32 i) { return i == 2 ? 0 : 40 + i; };
  firms.on_firm_is_player = [](i32) { return true; };
  firms.on_reset_satisfied_count = [this](i32 f) { calls.push_back("satisfied " + std::to_string(f)); };
  economy.index = 5.5f;

  game.add_end_cond(26, 0, 1, 0, 0, 0);  // replaced by the scenario's
  const float start_minute = game_clock.minute;
  // A leftover value, which the set-up must clear to 0.
  game.script_word = 9;
  game.setup_world(s.finish());

  // The clock keeps its start (year -1).
  EXPECT_EQ(game_clock.day, u32(Date::julian(2002, 1, 1)));
  EXPECT_FLOAT_EQ(game_clock.minute, start_minute);
  EXPECT_FLOAT_EQ(start_minute, clock_settings.start_minute);
  EXPECT_EQ(game.months, 7u);
  EXPECT_EQ(game.end_day, u32(Date::julian(2002, 8, 1)));
  EXPECT_STREQ(game.script_name, "HARBOUR1");
  EXPECT_EQ(game.script_word, 0);
  EXPECT_EQ(game.start_day, game_clock.day);

  // The whole log is compared, so this fixes the order and also proves that the skipped entries
  // made no calls.
  const Calls want{"open HARBOUR.CTY",
                   "del 71",
                   "clear 201",
                   "script 201 [ARENA1]",
                   "contest 201 [Harbourton Cooking Contest 1]",
                   "set up 201",
                   "clear 202",
                   "script 202 [STAGE1]",
                   "contest 202 []",
                   "set up 202",
                   "layout 50 3",
                   "recipe " + std::to_string(recipe_res.search("STEAK1")) + " 1 0",
                   "ingredient 77 " + std::to_string(beef) + " 40 " + beef_amount + " 1 0",
                   "ingredient 77 " + std::to_string(tomato) + " 20 " + tomato_amount + " 1 0",
                   "research",
                   "goto Harbourton",
                   "reset camera",
                   "fly 50",
                   "rand cust",
                   "economy 55",
                   "speed 1 0",
                   "satisfied 43",
                   "satisfied 41"};
  EXPECT_EQ(calls, want);
  // The candidates count as made the day before; the table's people are not candidates.
  EXPECT_FLOAT_EQ(staff_res[table]->candidate_minute, 0);
  // One day is 24 × 60 = 1440 minutes, so yesterday lies at -1440.
  EXPECT_FLOAT_EQ(staff_res[table + 1]->candidate_minute, -1440);
  EXPECT_FLOAT_EQ(staff_res[table + 2]->candidate_minute, -1440);
  // This test alone loaded the staff table, so it releases it here and not in TearDown.
  staff_res.deinit();

  ASSERT_EQ(game.win_goal_count, 2);
  EXPECT_EQ(game.win_goals[0].goal, 10);
  EXPECT_FLOAT_EQ(game.win_goals[0].target, 3);
  EXPECT_FLOAT_EQ(game.win_goals[0].points, 5);
  EXPECT_EQ(game.win_goals[0].amount, 0);
  EXPECT_FLOAT_EQ(game.win_goals[1].target, 1200);
  ASSERT_EQ(game.lose_goal_count, 1);
  EXPECT_FLOAT_EQ(game.lose_goals[0].target, 20);
  EXPECT_EQ(game.lose_goals[0].restaurant, pot);
}

TEST_F(WorldSetupTest, AStartDateSetsTheClock) {
  s.def.start_year = 2004;
  s.def.start_month = 3;
  s.def.start_day = 1;
  s.def.start_hour = 8;
  s.def.start_minute = 30;
  s.def.duration = 12;
  game.setup_world(s.finish());
  EXPECT_EQ(game_clock.day, u32(Date::julian(2004, 3, 1)));
  // 8 × 60 + 30 minutes after midnight.
  EXPECT_FLOAT_EQ(game_clock.minute, 510);
  EXPECT_EQ(game.end_day, u32(Date::julian(2005, 3, 1)));
}

TEST_F(WorldSetupTest, WithoutAScenarioNothingChanges) {
  game.campaign = 0;
  game.months = 33;
  // The same condition that a scenario replaces in the test above; here it must survive along with
  // the 33 months.
  game.add_end_cond(26, 0, 1, 0, 0, 0);
  game.setup_world();
  EXPECT_EQ(game.months, 33u);
  EXPECT_EQ(game.win_goal_count, 1);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
