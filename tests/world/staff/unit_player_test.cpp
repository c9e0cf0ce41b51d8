// Avatars: their script and dialogue texts, their name, the walk-around and
// sit-a-while tasks, and the saved block with its refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/sys.h"
#include "platform/bytes.h"
#include "core/err.h"
#include "game/game_clock.h"
#include "game/script_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "lib/script_archive.h"
#include "support/recording_game_seams.h"
#include "support/recording_seams.h"
#include "support/recording_unit_scripts.h"
#include "support/silent_seams.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/floor.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_look.h"
#include "world/unit/unit_move.h"

namespace {

using PlayerScripts = kvtest::RecordingUnitScripts;

i32 player_boxes = 0;

class UnitPlayerTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    register_player_class();
    kvtest::write_file("RESOURCE/SSCRIPT.RES",
                       kvtools::make_script_archive({{"RPG\\CHEF.TXT", "chef"}, {"A.B.TXT", "ab"}, {"BROKEN", "BAD"}}));
    for (const char* file : {"CCSCRIPT.RES", "RANDCUST.RES", "CANIM.RES", "FSCRIPT.RES", "TILEGAME.RES"})
      kvtest::write_file(std::string("RESOURCE/") + file, kvtools::make_script_archive({}));
    script_res.init();
    kvtest::write_file("SCRIPT/EXTRACTED/Chef_extracted.res", {'#', '\n'});
    kvtest::write_file("SCRIPT/EXTRACTED/a.b_extracted.res", {'#', '\n'});
    player_boxes = 0;
    err.set_box_hooks([] { ++player_boxes; }, nullptr);
  }
  void TearDown() override {
    unit_array.clear();
    for (i32 type : {kUnitPlayer1, kUnitPlayer2}) register_unit_class(type, nullptr);
    err.set_box_hooks(nullptr, nullptr);
    script_res.release();
    DiningTest::TearDown();
  }

  // An avatar of the type on the storey at (x, y).
  static UnitPlayer& avatar(Floor& floor, i32 type = kUnitPlayer1, i32 x = 3, i32 y = 3) {
    UnitPlayer& u = *unit_array[unit_array.add(type)]->as_player();
    UnitLook look;
    u.init(type, floor.floor_recno, x, y, look, 0);
    floor.add_unit(u16(u.f.record_no), true);
    return u;
  }
  // Runs the task's process slot as the unit step would.
  static void step(UnitPlayer& u) { u.task_process(); }

  PlayerScripts scripts;
  SeamSwap<ScriptApi> scripts_swap{script_api, install_script_api, scripts};
};

TEST_F(UnitPlayerTest, UnitPlayerTypesMakeAvatars) {
  for (i32 type : {kUnitPlayer1, kUnitPlayer2}) {
    Unit* u = unit_array[unit_array.add(type)];
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->as_player(), u);
    EXPECT_EQ(u->task_count(), 4);
  }
}

TEST_F(UnitPlayerTest, UnitPlayerScriptRunsWithItsTextsAndIsReleased) {
  UnitPlayer& u = avatar(firm_floor());
  // Only the script's own reports count here.
  player_boxes = 0;
  for (const char* name : {"RPG\\Chef.txt", "a.b.txt"}) {
    u.load_script(name);
    ASSERT_NE(u.script, nullptr) << name;
    EXPECT_STREQ(u.p.script_name, name);
    EXPECT_NE(u.texts, nullptr) << name;
    // The unit step's task choice runs it, as kind 1 with the avatar as owner.
    u.choose_task();
    EXPECT_EQ(scripts.steps.back(), u.script);
    EXPECT_EQ(scripts.kinds.back(), 1);
    EXPECT_EQ(scripts.owners.back(), &u);
    ScriptStatementCompile* root = u.script;
    u.unload_script();
    EXPECT_EQ(scripts.released.back(), root);
    EXPECT_EQ(u.script, nullptr);
    EXPECT_EQ(u.texts, nullptr);
  }
  EXPECT_EQ(player_boxes, 0);
  // A script that does not compile is shown once more and runs nothing; a
  // script without a texts file has none.
  u.load_script("BROKEN");
  EXPECT_EQ(player_boxes, 1);
  EXPECT_EQ(u.script, nullptr);
  EXPECT_EQ(u.texts, nullptr);
  const size_t steps = scripts.steps.size();
  u.choose_task();
  EXPECT_EQ(scripts.steps.size(), steps);
}

TEST_F(UnitPlayerTest, UnitPlayerNameKeepsAtMost32Characters) {
  UnitPlayer& u = avatar(firm_floor());
  const std::string longest(32, 'x');
  u.set_name("Ada");
  EXPECT_STREQ(u.p.name, "Ada");
  u.set_name(longest.c_str());
  EXPECT_EQ(std::string(u.p.name), longest);
  u.set_name(std::string(33, 'y').c_str());
  EXPECT_EQ(std::string(u.p.name), longest);
}

TEST_F(UnitPlayerTest, UnitPlayerPartnerIsAChefOrNothing) {
  UnitPlayer& u = avatar(firm_floor());
  EXPECT_EQ(u.get_partner(), nullptr);
  // Another avatar is no chef.
  u.p.partner = i16(avatar(firm_floor()).f.record_no);
  EXPECT_EQ(u.get_partner(), nullptr);
  u.p.partner = 999;
  EXPECT_EQ(u.get_partner(), nullptr);
}

TEST_F(UnitPlayerTest, UnitPlayerWalksAroundAndFinishes) {
  UnitPlayer& u = avatar(firm_floor());
  ASSERT_EQ(u.set_task(UnitPlayer::kTaskWalkAround, 0), 1);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateWalkFirst);
  step(u);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateWalk);
  step(u);
  // Walking to a spot in no room; its arrival moves on to the last state.
  EXPECT_EQ(u.f.cur_order.order, 3);
  u.order_done(1);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateWalkLast);
  u.order_done(1);
  EXPECT_EQ(u.f.task.task, 0u);

  // A failed walk goes to the last state too.
  ASSERT_EQ(u.set_task(UnitPlayer::kTaskWalkAround, 0), 1);
  step(u);
  u.order_done(0);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateWalkLast);
}

TEST_F(UnitPlayerTest, UnitPlayerSitsAwhileOnAFreeSeat) {
  Floor& f = firm_floor();
  const i32 chair = f.create_item(id_of("CHAIR1"), 0, 8, 4, false, true);
  ASSERT_GT(chair, 0);
  UnitPlayer& u = avatar(f);
  ASSERT_EQ(u.set_task(UnitPlayer::kTaskSitAwhile, 30), 1);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateSitFirst);
  step(u);
  ASSERT_EQ(u.f.task.state, UnitPlayer::kStateSitFind);
  step(u);
  // The storey's one chair, used and walked to.
  ASSERT_EQ(u.f.seat_item, u32(chair));
  EXPECT_TRUE(item_array[chair]->is_in_use(-1));
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateSitFind);
  u.order_done(1);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateSitWait);
  u.order_done(1);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateSitStandUp);
  u.order_done(0);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateSitRelease);
  // The orders were only reported done: it comes to rest first.
  u.reset_orders();
  step(u);
  // The seat is let go and the task is over.
  EXPECT_EQ(u.f.seat_item, 0u);
  EXPECT_FALSE(item_array[chair]->is_in_use(-1));
  EXPECT_EQ(u.f.task.task, 0u);

  // Without a free seat the task goes straight to letting go.
  ASSERT_EQ(u.set_task(UnitPlayer::kTaskSitAwhile, 30), 1);
  avatar(f, kUnitPlayer1, 5, 5).use_item(chair, true, -1);
  step(u);
  step(u);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateSitRelease);
}

TEST_F(UnitPlayerTest, UnitPlayerBlockRoundTripsAndRefusesBadStates) {
  UnitPlayer& u = avatar(firm_floor(), kUnitPlayer2);
  u.load_script("RPG\\Chef.txt");
  u.set_name("Ada");
  u.p.partner = 7, u.p.contest_kitchen = -1, u.p.contest_slot = 2, u.p.next_contest_state = 95;
  ByteWriter w;
  u.write_parts(w);
  const std::vector<u8> bytes = w.bytes();
  ASSERT_GE(bytes.size(), size_t(PlayerFields::kSize));
  const size_t block = bytes.size() - PlayerFields::kSize;
  // The two pointer slots are written 0.
  for (size_t i = 261; i < 269; ++i) EXPECT_EQ(bytes[block + i], 0) << i;

  UnitPlayer back;
  ByteReader r(bytes.data(), bytes.size());
  back.script = reinterpret_cast<ScriptStatementCompile*>(&scripts.roots[0]);
  ASSERT_TRUE(back.read_parts(r));
  EXPECT_EQ(back.script, nullptr);
  EXPECT_EQ(back.texts, nullptr);
  EXPECT_STREQ(back.p.script_name, "RPG\\Chef.txt");
  EXPECT_STREQ(back.p.name, "Ada");
  EXPECT_EQ(back.p.partner, 7);
  EXPECT_EQ(back.p.contest_kitchen, -1);
  EXPECT_EQ(back.p.contest_slot, 2);
  EXPECT_EQ(back.p.next_contest_state, 95);

  struct Case {
    i32 state;
    bool read;
  };
  const Case cases[] = {{0, true}, {93, true}, {99, true}, {92, false}, {100, false}, {-1, false}};
  for (const Case& c : cases) {
    std::vector<u8> patched = bytes;
    std::memcpy(&patched[block + 308], &c.state, 4);
    UnitPlayer other;
    ByteReader pr(patched.data(), patched.size());
    EXPECT_EQ(other.read_parts(pr), c.read) << c.state;
  }

  // Names without their terminators are cut within their fields.
  std::vector<u8> names = bytes;
  std::memset(&names[block], 'a', PlayerFields::kScriptNameSize);
  std::memset(&names[block + 269], 'b', PlayerFields::kNameSize);
  UnitPlayer cut;
  ByteReader nr(names.data(), names.size());
  ASSERT_TRUE(cut.read_parts(nr));
  EXPECT_EQ(std::strlen(cut.p.script_name), size_t(PlayerFields::kScriptNameSize - 1));
  EXPECT_EQ(std::strlen(cut.p.name), size_t(PlayerFields::kNameSize - 1));
  // Short data is refused.
  ByteReader short_reader(bytes.data(), bytes.size() - 1);
  EXPECT_FALSE(UnitPlayer().read_parts(short_reader));
}

// The place view shows the ending scene or not.
class EndingViews : public RecordingViewApi {
 public:
  bool shows_ending_scene() override { return ending; }
  bool ending = false;
};

TEST_F(UnitPlayerTest, UnitPlayerEndingSceneKeepsTheSecondStoryCharactersWalk) {
  EndingViews ending_views;
  SeamSwap<ViewApi> swap{view_api, install_view_api, ending_views};
  const i16 second = model_res.search_unique("UNIQ_ROSSA", 0), other = model_res.search_unique("UNIQ_CHEF_A", 0);
  ASSERT_GT(second, 0);
  ASSERT_GT(other, 0);
  // The second story character gets a walk of its own for this test.
  struct KeepWalk {
    ModelUniqueInfo& model;
    i16 walk;
    ~KeepWalk() { model.walk_code = walk; }
  } keep{*model_res.get_unique(second), model_res.get_unique(second)->walk_code};
  keep.model.walk_code = 12;
  const i16 other_walk = model_res.get_unique(other)->walk_code;
  ASSERT_GE(other_walk, 0);
  UnitPlayer& u = avatar(firm_floor());
  struct Case {
    i16 model;
    bool ending;
    i16 code, shown;
  } cases[] = {
      // The unique model's own walk, but not in the ending scene.
      {second, false, 11, 12},
      {second, true, 11, 11},
      {second, true, 20, 20},
      // Only the second story character keeps it.
      {other, true, 20, other_walk},
      // No clip of its own: nothing to put back.
      {second, true, 0, 0},
  };
  for (const Case& c : cases) {
    u.f.look.unique_model = u16(c.model);
    u.f.story_character = -1;
    ending_views.ending = c.ending;
    u.f.anim_action = c.code, u.f.clip_index = 7, u.f.clip_flag = 1, u.f.prev_action = 55;
    u.post_process();
    EXPECT_EQ(u.f.anim_action, c.shown) << c.model << " " << c.ending << " " << c.code;
    if (c.shown != c.code || c.code == 0) continue;
    // Put back with its clip; the previous fields are none.
    EXPECT_EQ(u.f.clip_index, 7) << c.code;
    EXPECT_EQ(u.f.clip_flag, 1) << c.code;
    EXPECT_EQ(u.f.prev_action, -1) << c.code;
  }
}

// The contest of place 4 is contest 9; its places are fixed cells.
class ContestViews : public RecordingViewApi {
 public:
  i32 place_of_storey(u16) override { return 4; }
};

class Contests : public SilentMinigameApi {
 public:
  i32 contest_of_place(i32 place) override { return place == 4 ? 9 : 0; }
  i32 get_team_chef(i32) override { return team_chef; }
  // Asked with the avatar's unit record: the avatar of contestant 1 has one.
  i32 get_contestant_recipe(i32 contest, i32 unit) override {
    Unit* a = unit > 0 && unit <= unit_array.size() && !unit_array.is_deleted(unit) ? unit_array[unit] : nullptr;
    return contest == 9 && a && a->as_player() && a->as_player()->p.contest_slot == 1 ? recipe : 0;
  }
  i32 find_station_item(i32, i32, i32 item_type) override { return item_type == station_type ? station_item : 0; }
  bool team_finished(i32) override { return finished; }
  void set_team_finished(i32, bool on) override { finished = on; }
  i32 round_entry(i32) override { return entry; }
  bool station_spot(i32 contest, i32, ContestSpot& out) override { return spot(contest, {10, 6, station_dir}, out); }
  bool presentation_spot(i32 contest, i32, ContestSpot& out) override { return spot(contest, {12, 6, 2}, out); }
  bool judging_spot(i32 contest, i32, ContestSpot& out) override { return spot(contest, {14, 6, 4}, out); }

  i32 team_chef = 0, entry = -1, station_dir = 6, recipe = 0, station_type = -1, station_item = 0;
  bool finished = false;

 private:
  static bool spot(i32 contest, ContestSpot at, ContestSpot& out) {
    out = at;
    return contest == 9;
  }
};

class UnitPlayerContestTest : public UnitPlayerTest {
 protected:
  void SetUp() override {
    UnitPlayerTest::SetUp();
    UnitPlayer::forget_constants();
    ASSERT_GT(recipe_res.count(), 0);
    saved_steps_ = recipe_res[1].steps;
  }
  void TearDown() override {
    recipe_res[1].steps = saved_steps_;
    UnitPlayer::forget_constants();
    game_clock.minute = 0;
    UnitPlayerTest::TearDown();
  }
  std::string extra_constants() override { return "{COOKMETH}\n[MAXANIM]6000\n{PROGAME}\n[PROSPEED]10\n"; }
  // Recipe 1 cooked in three steps of the orders with weights 1, 1 and 2.
  static void three_steps(i16 first, i16 second, i16 third, i16 tool) {
    recipe_res[1].steps = RecipeSteps{3, {{first, tool, 1}, {second, tool, 1}, {third, tool, 2}, {}, {}}};
  }
  RecipeSteps saved_steps_{};

  ContestViews contest_views;
  SeamSwap<ViewApi> contest_views_swap{view_api, install_view_api, contest_views};
  Contests contests;
  SeamSwap<MinigameApi> contests_swap{minigame_api, install_minigame_api, contests};
};

TEST_F(UnitPlayerContestTest, UnitPlayerFollowsTheContestsNextStates) {
  UnitPlayer& u = avatar(firm_floor(), kUnitPlayer1, 3, 3);
  u.p.contest_slot = 1;
  EXPECT_EQ(u.get_contest(), 9);
  u.p.next_contest_state = 97;
  ASSERT_EQ(u.set_task(UnitPlayer::kTaskCookContest, 0), 1);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateContestWait);
  EXPECT_EQ(u.p.next_contest_state, 0);
  step(u);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateContestWait);

  // A wake without a next state is reported and waits again.
  player_boxes = 0;
  u.order_done(1);
  EXPECT_EQ(player_boxes, 1);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateContestWait);

  struct Case {
    i32 state;
    i32 order, x, facing, argument;
  };
  const Case cases[] = {
      {UnitPlayer::kStateToStation, 58, 10, 6 * 32, 0},
      {UnitPlayer::kStateBackToStation, 3, 10, 6 * 32, 1},
      {UnitPlayer::kStatePresent, 59, 12, 2 * 32, 0},
      {UnitPlayer::kStateJudged, 60, 14, 4 * 32, 1},
  };
  for (const Case& c : cases) {
    u.reset_orders();
    u.p.next_contest_state = c.state;
    step(u);
    ASSERT_EQ(u.f.task.state, c.state);
    EXPECT_EQ(u.p.next_contest_state, 0);
    step(u);
    EXPECT_EQ(u.f.facing, c.facing) << c.state;
    const UnitDestination& d = u.f.cur_order.order == c.order ? u.f.cur_order : u.f.next_order;
    EXPECT_EQ(d.order, c.order) << c.state;
    EXPECT_EQ(d.x, c.x) << c.state;
    EXPECT_EQ(d.argument, c.argument) << c.state;
    u.order_done(1);
    EXPECT_EQ(u.f.task.state, UnitPlayer::kStateContestWait) << c.state;
  }

  // A station without a direction faces the storey's centre from the
  // avatar's cell.
  contests.station_dir = -1;
  u.reset_orders();
  u.p.next_contest_state = UnitPlayer::kStateToStation;
  step(u);
  const i32 x = u.pos_cell_x(), y = u.pos_cell_y();
  step(u);
  const Floor& f = firm_floor();
  const i32 toward = ((unit_heading(float(f.width() / 2 - x), float(f.height() / 2 - y)) + 16) & 255) / 32;
  EXPECT_EQ(u.f.facing, toward * 32);

  // The last state ends the task.
  u.f.task.state = UnitPlayer::kStateContestLast;
  u.order_done(1);
  EXPECT_EQ(u.f.task.task, 0u);
}

TEST_F(UnitPlayerContestTest, UnitPlayerTeamContestStopsTheOtherTeams) {
  Floor& f = firm_floor();
  UnitPlayer& done = avatar(f, kUnitPlayer1, 3, 3);
  UnitPlayer& other = avatar(f, kUnitPlayer1, 6, 3);
  UnitPlayer& single = avatar(f, kUnitPlayer1, 9, 3);
  done.p.partner = 42, done.p.contest_kitchen = 1;
  other.p.partner = 43, other.p.contest_kitchen = 2;
  single.p.contest_kitchen = -1;
  for (UnitPlayer* a : {&done, &other, &single}) {
    ASSERT_EQ(a->set_task(UnitPlayer::kTaskCookContest, 0), 1);
    a->f.task.state = UnitPlayer::kStateCooking;
    a->f.cur_order.x = 20;
  }
  contests.team_chef = 42;
  done.order_done(1);
  EXPECT_TRUE(contests.finished);
  EXPECT_EQ(done.f.task.state, UnitPlayer::kStateContestWait);
  EXPECT_EQ(other.f.cur_order.x, 0);
  EXPECT_EQ(single.f.cur_order.x, 20);
  // The other team's cooking fails and it waits again; without the flag it
  // would leave.
  other.order_done(0);
  EXPECT_EQ(other.f.task.state, UnitPlayer::kStateContestWait);
  contests.finished = false;
  single.order_done(0);
  EXPECT_EQ(single.f.task.state, UnitPlayer::kStateContestLast);
  // Another team's end is no finish for this one.
  contests.team_chef = 99;
  other.f.task.state = UnitPlayer::kStateCooking;
  other.order_done(1);
  EXPECT_FALSE(contests.finished);
}

TEST_F(UnitPlayerContestTest, UnitPlayerRecipeStepTimesFollowTheirWeights) {
  three_steps(25, 26, 27, 1);
  const RecipeSteps& steps = recipe_res[1].steps;
  EXPECT_FLOAT_EQ(UnitPlayer::step_minutes(steps, 0), 15.0f);
  EXPECT_FLOAT_EQ(UnitPlayer::step_minutes(steps, 1), 15.0f);
  EXPECT_FLOAT_EQ(UnitPlayer::step_minutes(steps, 2), 30.0f);
  EXPECT_EQ(UnitPlayer::step_minutes(steps, 3), 0.0f);
  // Weights adding up to nothing give no time.
  const RecipeSteps none{1, {{25, 1, 0}, {}, {}, {}, {}}};
  EXPECT_EQ(UnitPlayer::step_minutes(none, 0), 0.0f);
}

TEST_F(UnitPlayerContestTest, UnitPlayerCooksItsRecipeAndReturnsToTheContest) {
  UnitPlayer& u = avatar(firm_floor());
  u.p.partner = 5, u.p.contest_kitchen = 1, u.p.contest_slot = 1;
  contests.recipe = 1;
  // No station item holds the tool: every step is skipped, the timed one
  // after its 15 minutes.
  three_steps(25, 32, 27, 77);
  ASSERT_EQ(u.set_task(UnitPlayer::kTaskCookContest, 0), 1);
  u.f.task.state = UnitPlayer::kStateCooking;
  step(u);
  ASSERT_EQ(u.f.task.task, UnitPlayer::kTaskPrepareFood);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStatePrepareFirst);
  EXPECT_EQ(u.f.task.argument, 0);
  game_clock.minute = 600;
  const u32 saved_elapsed = sys.elapsed_ms;
  sys.elapsed_ms = 20;
  std::vector<i32> seen;
  for (i32 i = 0; i < 40 && u.f.task.task == UnitPlayer::kTaskPrepareFood; ++i) {
    seen.push_back(u.f.task.state * 10 + u.f.task.argument);
    step(u);
    if (u.f.task.state == UnitPlayer::kStatePrepareWait && u.f.task.argument == 1 && game_clock.minute == 600) {
      Unit::waiting_time = 0;
      step(u);
      EXPECT_EQ(u.f.task.state, UnitPlayer::kStatePrepareWait) << "waits its 15 minutes";
      EXPECT_FLOAT_EQ(Unit::waiting_time, 20.0f) << "the frame's wait is counted";
      game_clock.minute = 616;
      step(u);
      EXPECT_FLOAT_EQ(Unit::waiting_time, 20.0f) << "not once the wait is over";
    }
  }
  sys.elapsed_ms = saved_elapsed;
  const std::vector<i32> expected = {1000, 1010, 1020, 1001, 1021, 1002, 1012, 1022, 1031};
  EXPECT_EQ(seen, expected);
  // Back in the contest, which gave no finish for another team.
  EXPECT_EQ(u.f.task.task, UnitPlayer::kTaskCookContest);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStateContestWait);
  EXPECT_FALSE(contests.finished);
}

TEST_F(UnitPlayerContestTest, UnitPlayerTakesTheStationItemForAStep) {
  Floor& f = firm_floor();
  const i32 tool = f.create_item(id_of("CHAIR1"), 0, 8, 4, false, true);
  ASSERT_GT(tool, 0);
  UnitPlayer& u = avatar(f);
  u.p.contest_kitchen = 1, u.p.contest_slot = 1;
  contests.recipe = 1;
  contests.station_type = item_array[tool]->item_type, contests.station_item = tool;
  three_steps(26, 26, 26, item_array[tool]->item_type);
  ASSERT_EQ(u.set_task(UnitPlayer::kTaskPrepareFood, 0), 1);
  step(u);
  EXPECT_EQ(u.f.job_items[0], u32(tool));
  EXPECT_TRUE(item_array[tool]->is_in_use(-1));
  // The other team finished: the step stops and the end lets the tool go.
  contests.finished = true, contests.team_chef = 99;
  u.reset_orders();
  u.f.task.state = UnitPlayer::kStatePrepareWait;
  step(u);
  EXPECT_EQ(u.f.task.state, UnitPlayer::kStatePrepareEnd);
  step(u);
  EXPECT_EQ(u.f.job_items[0], 0u);
  EXPECT_FALSE(item_array[tool]->is_in_use(-1));
  EXPECT_EQ(u.f.task.task, 0u);
}

TEST_F(UnitPlayerContestTest, UnitPlayerPlacesThePropOfAChopOrABoilBesideTheTool) {
  Floor& f = firm_floor();
  UnitPlayer& u = avatar(f, kUnitPlayer1, 12, 12);
  u.p.contest_kitchen = 1, u.p.contest_slot = 1;
  contests.recipe = 1;
  // Cells from the tool's cell by the tool's direction.
  struct Case {
    i16 order;
    i8 dir;
    i16 dx, dy;
    i16 type;
  } cases[] = {
      {25, 0, 6, 0, 130}, {25, 2, 2, 6, 130}, {25, 4, 2, 2, 130}, {25, 6, 0, 2, 130},
      {27, 0, 2, 0, 128}, {27, 2, 2, 2, 128}, {27, 4, 6, 2, 128}, {27, 6, 0, 6, 128},
  };
  for (const Case& c : cases) {
    const i32 tool = f.create_item(id_of("CHAIR1"), c.dir, 3, 3, false, true);
    ASSERT_GT(tool, 0);
    const Item& t = *item_array[tool];
    contests.station_type = t.item_type, contests.station_item = tool;
    three_steps(c.order, c.order, c.order, t.item_type);
    u.reset_orders();
    ASSERT_EQ(u.set_task(UnitPlayer::kTaskPrepareFood, 0), 1);
    step(u);
    const i32 prop = i32(u.f.job_items[1]);
    ASSERT_GT(prop, 0) << c.order << " " << int(c.dir);
    const Item& p = *item_array[prop];
    EXPECT_EQ(p.item_type, c.type) << c.order;
    EXPECT_EQ(p.direction, c.dir) << c.order;
    EXPECT_EQ(p.x1, t.x1 + c.dx) << c.order << " " << int(c.dir);
    EXPECT_EQ(p.y1, t.y1 + c.dy) << c.order << " " << int(c.dir);
    EXPECT_TRUE(p.is_in_use(-1));
    // The walk's end takes the prop off the storey.
    u.order_done(1);
    EXPECT_EQ(u.f.task.state, UnitPlayer::kStatePrepareWait);
    EXPECT_EQ(u.f.job_items[1], 0u);
    EXPECT_EQ(item_array[prop], nullptr);
    u.end_task(1);
    f.remove_item_by_recno(tool, false, true);
  }
}

}  // namespace
