// The demo's first contest played through from its registration to the
// prize pages on campaign 1's first scenario: the program's frames (drawing,
// input, update) with the player's clicks fed through the platform's input
// and time stepped by the test. One seed lets the player win and books every
// prize, another lets the rival win; the same seed twice gives the same
// books.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/tables/restaurant_name_res.h"
#include "game/end_cond.h"
#include "game/seams/game_city_seam.h"
#include "game/tables/award_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/model_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/recipe_res.h"
#include "platform/input/input_feed.h"
#include "platform/input/input_system.h"
#include "platform/timer.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cc_score_in.h"
#include "play/minigame/cc_win_los_in.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/menus/sandbox_start.h"
#include "play/minigame/cc_arena_fixture.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "view/place_view.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/group.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

constexpr u32 kDemoFrameMs = 20;
constexpr i32 kDemoMaxFrames = 6000;  // a stuck step fails long before the test's time runs out
constexpr i16 kDemoPrizeIncome = 12;
// The dishes of the two rounds (steakhouse, then French) and the skill the
// player's chef has trained on them.
constexpr const char* kDemoDishes[2] = {"STEAK1", "OMELET1"};
constexpr float kDemoTrainedSkill = 90, kDemoFreshSkill = 10;

bool chosen_is(const CookCont& c, const char* code) {
  const Recipe* r = c.recipe && !recipe_array.is_deleted(c.recipe) ? recipe_array[c.recipe] : nullptr;
  return r && std::strcmp(recipe_res[r->catalogue_id].code, code) == 0;
}

// Seeds picked on the demo content: the contest's draws depend on it (a
// change to the chefs' models, the arena or the stage the contest is set up
// in moved them), so a change may need others.
constexpr u32 kWinSeed = 5, kLoseSeed = 3;

u32 demo_clock = 0;
u32 read_demo_clock() { return demo_clock; }

// What the contest left in the world's books.
struct DemoBooks {
  bool won = false;
  std::vector<i32> games;  // the mini-games opened
  bool losing_form = false;
  std::vector<std::vector<i32>> scores;  // by results row: team, then the scores
  float prize_income = 0;                // the month's category-12 books
  bool first_award = false, second_award = false;
  bool fish_owned = false;
  bool salmon_known = false, goal_met = false;  // gained
  i32 reputation = 0, steak_skill = 0;
  float morale_before = 0, morale = 0;
  float ratings[2] = {};  // what the two round recipes' ratings gained
  u32 phase = 0;
  u8 access = 0;
  bool operator==(const DemoBooks&) const = default;
};

class ContestDemo : public cctest::DemoSuiteTest {
 protected:
  static void SetUpTestSuite() { enter_suite("contest_demo"); }
  void SetUp() override {
    DemoSuiteTest::SetUp();
    if (!suite_ready()) return;
    demo_clock = 1000000;
    plat::set_time_source(&read_demo_clock);
    plat::input_feed::reset();
  }
  void TearDown() override {
    for (i32 k = 1; k <= 5; ++k)
      if (cc_mini_game_panel(k)->is_visible()) cc_mini_game_panel(k)->close();
    if (cook_cont_score_broad.is_visible()) cook_cont_score_broad.close();
    if (cook_cont_win_lose_panel.is_visible()) cook_cont_win_lose_panel.close();
    if (cook_cont_cs_panel.is_visible()) cook_cont_cs_panel.close();
    if (cook_cont_reg_panel.is_visible()) cook_cont_reg_panel.close();
    if (sys.view_mode == 4) place_view.exit();
    sys.set_view_mode(3, 0);
    plat::input_feed::reset();
    plat::set_time_source(nullptr);
    game.deinit_ingame_data();
    game.campaign = 0, game.stage = 0;
    game.new_game();
  }

  // Campaign 1's first scenario as its start sets it up, then the third,
  // whose arena holds the contest and whose goals ask first place for The
  // Copper Pot, on that world and its dishes; the player's chef in The
  // Copper Pot; the arena's building, 0 when the world lacks it.
  i32 start_scenario(u32 seed) {
    misc.set_seed(seed);
    // The campaign choice hides the title first.
    panel_seam().hide(panel_step::main_menu);
    game.deinit_ingame_data();
    game.campaign = 1;
    game.stage = 1;
    game.new_game();
    game.setup_world();
    game.stage = 3;
    game.setup_world();
    // The scenario's own script (the greeting, then its lesson) is left
    // out: the contest is what is played here.
    game.set_script_name("");
    Firm* pot = nullptr;
    for (i32 f = 1; f <= firm_array.size() && !pot; ++f)
      if (Firm* firm = firm_array[f]; firm && std::strcmp(firm->get_name(), "The Copper Pot") == 0) pot = firm;
    if (!pot) return 0;
    const i16 model = model_res.search_unique(kvtest::DemoDay::kPlayerChefModel, 0);
    chef_ = sandbox::create_chef(*pot, model, i16(pot->cuisine_class), kvtest::DemoDay::kPlayerName);
    if (!chef_) return 0;
    const i32 building = game_city_seam().find_place_building(place_name_res.search("Harbourton Arena"));
    Occupier* o = building ? occupier_array[building] : nullptr;
    PlaceBui* bui = o ? o->as_place_bui() : nullptr;
    place_ = bui ? bui->get_place() : nullptr;
    return place_ ? building : 0;
  }
  CookCont* contest() const { return place_ ? cook_cont_array[place_->cook_cont] : nullptr; }

  // One frame of the program's main loop: drawn, the input read and
  // handed out, then the update.
  void frame() {
    sys.draw_frame();
    sys.poll_input();
    sys.process_keys();
    mouse.end_frame_motion();
    demo_clock += kDemoFrameMs;
    day_.frame(kDemoFrameMs);
    ++frames_;
  }
  // Frames until the condition holds; false when it does not in time.
  bool run_until(const std::function<bool()>& ready, i32 max = kDemoMaxFrames) {
    for (i32 i = 0; i < max; ++i) {
      if (ready()) return true;
      frame();
    }
    return ready();
  }
  // The system cursor where the game reads the screen point.
  static void point_at(i32 x, i32 y) {
    POINT origin{0, 0};
    plat::screen_to_client(sys.window, origin);
    int w = 0, h = 0;
    plat::window_client_area(sys.window, &w, &h);
    const i32 sw = screen_layout.width, sh = screen_layout.height;
    const i32 cx = w ? (x * w + sw - 1) / sw : x, cy = h ? (y * h + sh - 1) / sh : y;
    plat::input_feed::set_cursor_position(cx - origin.x, cy - origin.y);
    plat::input_feed::mouse_move(1, 1, demo_clock);
    plat::input_feed::mouse_move(-1, -1, demo_clock + 1);
  }
  // A quick left click at the point: the cursor there, the button down,
  // up two frames later.
  void click(i32 x, i32 y) {
    point_at(x, y);
    frame();
    frame();
    plat::input_feed::mouse_button(0, true, demo_clock);
    frame();
    frame();
    plat::input_feed::mouse_button(0, false, demo_clock);
    frame();
    frame();
  }
  // A click on a button once it is shown and painted (its pictures may
  // still be on their way in).
  void click(const Button2D& b) {
    EXPECT_TRUE(run_until([&] { return b.visible; }, 200)) << "the button at " << b.x1 << "," << b.y1;
    frame();
    click((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  }

  // The whole contest from the city view with the given seed.
  // `mini_games`: the first mini-game of each round played and won (the
  // seed must draw the first), else none played.
  DemoBooks play(u32 seed, bool mini_games, float skill = kDemoTrainedSkill);

  // The round's mini-game started while the dish cooks, its help read and
  // its button pressed as the point crosses the centre; false when the
  // seed drew another game.
  bool win_first_mini_game(DemoBooks& books) {
    EXPECT_TRUE(run_until([] { return cook_cont_cs_panel.mini_game_button.visible; }, 200));
    click(cook_cont_cs_panel.mini_game_button);
    for (i32 k = 1; k <= 5; ++k)
      if (cc_mini_game_panel(k)->is_visible()) books.games.push_back(k);
    if (!cc_mini_game1_panel.is_visible()) {
      ADD_FAILURE() << "the seed's mini-game is not the first";
      return false;
    }
    CCMGame1& game = cc_mini_game1_panel;
    if (game.state == kMiniGameHelp) click(game.ok_button);
    point_at((game.game_button.x1 + game.game_button.x2) / 2, (game.game_button.y1 + game.game_button.y2) / 2);
    EXPECT_TRUE(run_until([&] { return game.state == kMiniGamePlaying && game.point_distance() < 3; }, 1000));
    plat::input_feed::mouse_button(0, true, demo_clock);
    frame();
    frame();
    plat::input_feed::mouse_button(0, false, demo_clock);
    frame();
    EXPECT_EQ(game.state, kMiniGameWon);
    EXPECT_GE(cook_cont_cs_panel.mini_game_bonus, 8) << "pressed near the centre";
    click(game.ok_button);
    EXPECT_FALSE(game.is_visible());
    return true;
  }

  Place* place_ = nullptr;
  u16 chef_ = 0;
  i64 frames_ = 0;
};

DemoBooks ContestDemo::play(u32 seed, bool mini_games, float skill) {
  DemoBooks books;
  const i32 building = start_scenario(seed);
  EXPECT_NE(building, 0) << "no arena or no chef in the scenario's world";
  if (!building) return books;
  CookCont* c = contest();
  EXPECT_NE(c, nullptr);
  if (!c) return books;
  // Until the scenario's contest is named by its script state, it is named
  // here as the world set-up names it.
  if (!c->get_def()) c->set_file_name("Harbourton Cooking Contest 1");
  EXPECT_NE(c->get_def(), nullptr);
  if (!c->get_def()) return books;
  Group* company = group_array[1];
  UnitChef* chef = CookCont::chef_of(chef_);
  // A skilled chef: trained on the rounds' dishes.
  for (const char* dish : kDemoDishes) {
    const i32 id = recipe_res.search(dish);
    i32 now = 0;
    chef->get_recipe_skill(recipe_array.find_by_res_id(u16(id)), false, now);
    chef->add_recipe_skill(id, skill - float(now));
  }
  const u16 steak = u16(recipe_res.search("STEAK1"));
  i32 steak_before = 0;
  chef->get_recipe_skill(recipe_array.find_by_res_id(steak), false, steak_before);
  const bool salmon_before = company->as_player_group()->is_ingredient_known(ingred_res.search("SALMON")) != 0;
  const i32 reputation_before = chef->staff.reputation;
  const float morale_before = chef->staff.morale;

  // This player has had the contest's own tutorial before (the tutorials
  // are tested on their own road).
  game.tutorial_level = 5;
  // The flight's arrival opens the registration over the city.
  sys.set_view_mode(3, 1);
  day_.reset_frames(1);
  panel_seam().open_contest_registration(building);
  EXPECT_TRUE(cook_cont_reg_panel.is_visible());
  EXPECT_TRUE(run_until([] { return cook_cont_reg_panel.join_button.visible; }, 50));
  click(cook_cont_reg_panel.join_button);
  EXPECT_TRUE(run_until([&] { return sys.view_mode == 4 && c->step == 4 && cook_cont_reg_panel.step == 2; }))
      << "the stage waits for the entry";
  EXPECT_TRUE(run_until([] { return !cook_cont_reg_panel.preview_camera->is_moving(); }));
  frame();
  EXPECT_EQ(c->chef_count(), 1) << "the chef joined";
  EXPECT_EQ(c->get_chef(1), chef);
  click(cook_cont_reg_panel.enter_button);
  EXPECT_FALSE(cook_cont_reg_panel.is_visible());
  EXPECT_FLOAT_EQ(company->month_totals[kDemoPrizeIncome], -500.0f) << "the fee";

  // The tour and the teams, each hurried by a quick press: a single click,
  // the presses further apart than a double click (a press soon after
  // another at the same point counts as its second click, which hurries
  // nothing).
  u32 last_press = demo_clock - Mouse::kDoubleClickMs;
  i32 presses = 0;
  EXPECT_TRUE(run_until([&] {
    if (c->step == 14) return true;
    // On the stage above the panels, whatever the screen's size.
    if ((c->step == 6 || c->step == 9 || c->step == 11 || c->step == 12) &&
        demo_clock - last_press > Mouse::kDoubleClickMs) {
      last_press = demo_clock;
      click(screen_layout.width / 2, screen_layout.height * 5 / 12);
      ++presses;
    }
    return false;
  })) << "the stage reaches the round";
  // The opening tour, then each team on its walk: one press each.
  EXPECT_LE(presses, 1 + 1 + c->get_def()->team_count()) << "a quick press hurries the tour and each team";

  u16 recipes[2] = {};
  float ratings_before[2] = {};
  for (i32 round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_TRUE(run_until([] { return cook_cont_cs_panel.is_visible() && cook_cont_cs_panel.right_button.visible; }));
    // The arrows walk to the round's dish.
    const char* dish = kDemoDishes[round - 1];
    for (size_t n = 0; n <= cook_cont_cs_panel.eligible_recipes.size() && !chosen_is(*c, dish); ++n)
      click(cook_cont_cs_panel.right_button);
    EXPECT_TRUE(chosen_is(*c, dish)) << dish << " by the arrows";
    if (!chosen_is(*c, dish)) return books;
    recipes[round - 1] = c->recipe;
    ratings_before[round - 1] = recipe_array[c->recipe]->rating;
    frame();
    EXPECT_TRUE(run_until([] { return cook_cont_cs_panel.cook_button.visible; }, 50));
    click(cook_cont_cs_panel.cook_button);
    EXPECT_EQ(c->phase, u32(kContestCooking));
    if (mini_games && !win_first_mini_game(books)) return books;
    // Judged once the dishes are done; the board reveals the round.
    EXPECT_TRUE(run_until([&] { return cook_cont_score_broad.is_visible(); })) << "the score board";
    // The button where it stops: on a wide screen it slides in from past the edge.
    EXPECT_TRUE(
        run_until([] { return cook_cont_score_broad.next_button.visible && cook_cont_score_broad.intro_done(); }));
    frame();
    click(cook_cont_score_broad.next_button);
  }
  EXPECT_TRUE(run_until([] { return cook_cont_win_lose_panel.is_visible(); })) << "the result panel after the poses";
  for (const CookContResult& e : c->results.entries) {
    std::vector<i32> row{e.team};
    row.insert(row.end(), e.scores.begin(), e.scores.end());
    books.scores.push_back(row);
  }
  books.won = cook_cont_win_lose_panel.player_won();
  books.losing_form = cook_cont_win_lose_panel.page == ::CCWinLosIn::kLosing;
  EXPECT_EQ(c->round_recipes[0], recipes[0]);
  EXPECT_EQ(c->round_recipes[1], recipes[1]);
  // The pages, each a quick press on.
  EXPECT_TRUE(run_until([&] {
    if (!cook_cont_win_lose_panel.is_visible()) return true;
    // Presses far enough apart not to make a double click.
    click(screen_layout.width / 2, screen_layout.height / 2);
    for (i32 i = 0; i < 30; ++i) frame();
    return false;
  })) << "the pages end the contest";

  books.prize_income = company->month_totals[kDemoPrizeIncome];
  books.first_award = award_array.has("Harbourton Cooking Contest 11") != 0;
  books.second_award = award_array.has("Harbourton Cooking Contest 12") != 0;
  books.fish_owned = recipe_array.find_by_res_id(u16(recipe_res.search("FISH1"))) != 0;
  books.salmon_known =
      !salmon_before && company->as_player_group()->is_ingredient_known(ingred_res.search("SALMON")) != 0;
  for (i32 g = 0; g < game.win_goal_count; ++g)
    if (game.win_goals[g].type() == u8(goal_type::cooking_competition))
      books.goal_met = game.win_goals[g].is_met(kLatestDay);
  books.reputation = chef->staff.reputation - reputation_before;
  books.morale_before = morale_before;
  books.morale = chef->staff.morale;
  i32 steak_after = 0;
  chef->get_recipe_skill(recipe_array.find_by_res_id(steak), false, steak_after);
  books.steak_skill = steak_after - steak_before;
  for (i32 r = 0; r < 2; ++r) books.ratings[r] = recipe_array[recipes[r]]->rating - ratings_before[r];
  books.phase = c->phase;
  books.access = place_->access;
  return books;
}

TEST_F(ContestDemo, AWinBooksEveryPrizeAndTheSameSeedTheSameBooks) {
  const DemoBooks first = play(kWinSeed, true);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(first.won);
  EXPECT_TRUE(first.first_award);
  EXPECT_FLOAT_EQ(first.prize_income, 4500.0f) << "the prize after the fee";
  EXPECT_TRUE(first.fish_owned);
  EXPECT_TRUE(first.salmon_known);
  EXPECT_TRUE(first.goal_met);
  EXPECT_EQ(first.reputation, 5);
  EXPECT_FLOAT_EQ(first.morale, std::min(100.0f, first.morale_before + 10)) << "capped at 100";
  EXPECT_GT(first.steak_skill, 0);
  EXPECT_FLOAT_EQ(first.ratings[0], 5);
  EXPECT_FLOAT_EQ(first.ratings[1], 3);
  EXPECT_EQ(first.phase, u32(kContestOpen));
  EXPECT_EQ(first.access, 0);
  const DemoBooks again = play(kWinSeed, true);
  EXPECT_TRUE(again == first);
}

TEST_F(ContestDemo, WhenTheRivalWinsTheLosingFormAndNoFirstPrize) {
  // A fresh chef without the mini-games: the rival's draws can beat its
  // dishes.
  const DemoBooks lost = play(kLoseSeed, false, kDemoFreshSkill);
  ASSERT_FALSE(HasFailure());
  EXPECT_FALSE(lost.won);
  EXPECT_TRUE(lost.losing_form);
  EXPECT_FALSE(lost.first_award);
  EXPECT_TRUE(lost.second_award) << "second of two";
  EXPECT_FLOAT_EQ(lost.morale, std::min(100.0f, lost.morale_before + 5));
  EXPECT_FALSE(lost.goal_met);
  EXPECT_EQ(lost.reputation, 3);
  EXPECT_FLOAT_EQ(lost.prize_income, 1500.0f) << "second place's cash after the fee";
  EXPECT_FLOAT_EQ(lost.ratings[0], 0);
  EXPECT_FLOAT_EQ(lost.ratings[1], 0);
  EXPECT_EQ(lost.phase, u32(kContestOpen)) << "the same contest open again";
  EXPECT_EQ(lost.access, 0);
}

}  // namespace
