// The contest on its stage in the arena of the demo world: the camera
// presets and the tour, both teams brought on and sent to their stations,
// the round's cooking and dishes, and what the avatars ask the contest.
#include <gtest/gtest.h>

#include <cmath>

#include "cc_stage_fixture.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "play/minigame/minigame_link.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/food/recipe_array.h"

namespace {

using cctest::rival_team;
using cctest::stage_def;
using cctest::test_clock;

// Single-precision pi, close enough for the angle checks here, which allow a difference of 1e-4.
constexpr float kPi = 3.14159265f;

// Starts the stage near the part under test by setting the contest's step by hand. Each frame()
// then runs the camera mover and the contest, and moves the clock on 20 ms, but it calls no unit's
// own process, so tests that depend on an avatar's progress set its state or run it themselves.
class CookContStage : public cctest::StageTest {
 protected:
  // The player's chef entered, the stage at step 7 with the tour over.
  CookCont& entered(const std::string& teams) {
    // The definition has to be loaded before the chef is added, because use() clears the contest's
    // chef list.
    CookCont& c = use(stage_def(teams));
    c.add_chef(chef_);
    c.step = 7;
    // With unit 0, no avatar is current yet, so the stage begins with the player's team and fills
    // this in when it brings that team on.
    c.unit = 0;
    return c;
  }
  // Every avatar of the team stood at its spot.
  void arrive(i32 team) {
    // Writes the waiting state straight into the task, since no frame here walks the avatars. The
    // cells they stand on stay unchanged.
    for (UnitPlayer* a : avatars(team)) a->f.task.state = UnitPlayer::kStateContestWait;
  }
};

// Wrapped angles lie above -pi and up to pi inclusive, so -pi itself becomes pi. For example,
// 1.643 + pi is about 4.785, and taking off one turn of 6.283 gives about -1.499. Judging presets
// repeat from round 5, while round 6 answers kPresetCount, which is no preset.
TEST_F(CookContStage, PresetsWrapAndJudgingByRound) {
  for (auto [in, out] : {std::pair{0.5f, 0.5f},
                         {kPi, kPi},
                         {-kPi, kPi},
                         {1.643f + kPi, 1.643f + kPi - 2 * kPi},
                         {-3 * kPi + 0.25f, -kPi + 0.25f}})
    EXPECT_NEAR(cc_stage::wrap_angle(in), out, 1e-4f) << in;
  const Camera3D base{};
  EXPECT_NEAR(cc_stage::preset(cc_stage::kTurn, base).h_dir, cc_stage::wrap_angle(1.643f + kPi), 1e-4f);
  EXPECT_FLOAT_EQ(cc_stage::preset(cc_stage::kFinale, base).dist, 466.41f);
  for (auto [round, p] : {std::pair{1, cc_stage::kJudging1},
                          {2, cc_stage::kJudging2},
                          {3, cc_stage::kJudging3},
                          {4, cc_stage::kJudging4},
                          {5, cc_stage::kJudging1},
                          {6, cc_stage::kPresetCount}})
    EXPECT_EQ(cc_stage::judging_preset(round), p) << round;
}

TEST_F(CookContStage, WithoutRivalsThePlayersTeamWalksOnAndTheStageGoesToTheOverviewWithoutANudge) {
  CookCont& c = entered("");
  ASSERT_TRUE(run_to(9));
  const std::vector<UnitPlayer*> team = avatars(-1);
  ASSERT_EQ(team.size(), 1u);
  EXPECT_EQ(team[0]->p.partner, chef_);
  // The player's chefs are numbered from 1, unlike a rival's slot, which is an index from 0 into
  // its team's competitors.
  EXPECT_EQ(team[0]->p.contest_slot, 1);
  EXPECT_EQ(team[0]->pos_cell_x(), 6);
  EXPECT_EQ(team[0]->pos_cell_y(), 4);
  EXPECT_EQ(c.unit, team[0]->f.record_no);
  // The short pause, then the walk to the station.
  frame();
  EXPECT_EQ(c.step, 9);
  // Jumps the clock past the pause instead of running some hundred frames of 20 ms. The frame just
  // before shows that the step holds until then.
  test_clock += 2000;
  frame();
  EXPECT_EQ(c.step, 10);
  EXPECT_EQ(team[0]->f.task.task, u32(UnitPlayer::kTaskCookContest));
  EXPECT_EQ(team[0]->f.task.state, UnitPlayer::kStateToStation);
  ASSERT_TRUE(run_to(11, 3));
  frame();
  EXPECT_EQ(c.step, 11) << "waits while its avatar walks";
  // Step 11 is left only when the avatar reports that it waits at its spot, so the arrival is set
  // by hand. The next step has its own pause, passed by the second clock jump.
  arrive(-1);
  ASSERT_TRUE(run_to(12, 3));
  test_clock += 2000;
  ASSERT_TRUE(run_to(13, 3));
  EXPECT_FALSE(place_view.cam_man->is_moving()) << "no last-team nudge";
  ASSERT_TRUE(run_to(14));
  frame();
  EXPECT_EQ(panels_.cooking_opened, 1);
}

// A click at step 9 skips the walk: the avatars are put on the second cell of their position
// entry, (6, 8) rather than (6, 4), already in the waiting state. The stage then returns to step 7
// for the next team, or goes to 99 when no team is left.
TEST_F(CookContStage, AQuickClickPutsTheTeamOnItsWorkCellsAndAfterTheLastTeamJumpsToTheOverview) {
  CookCont& c = entered(rival_team(20));
  ASSERT_TRUE(run_to(9));
  quick_click();
  frame();
  EXPECT_EQ(c.step, 7) << "the rival team follows";
  for (UnitPlayer* a : avatars(-1)) {
    EXPECT_EQ(a->pos_cell_x(), 6);
    EXPECT_EQ(a->pos_cell_y(), 8);
    EXPECT_EQ(a->f.task.state, UnitPlayer::kStateContestWait);
  }
  input_.quiet();
  ASSERT_TRUE(run_to(9));
  const std::vector<UnitPlayer*> rivals = avatars(0);
  ASSERT_EQ(rivals.size(), 1u);
  EXPECT_EQ(rivals[0]->p.contest_slot, 0);
  // The rival's name comes from the name table through the competitor's name_id, not from the
  // definition's text directly.
  EXPECT_STREQ(rivals[0]->p.name, cook_cont_comp_name_res[c.get_def()->teams[0].competitors[0].name_id].name);
  quick_click();
  frame();
  EXPECT_EQ(c.step, 99);
  EXPECT_EQ(rivals[0]->pos_cell_x(), 20);
  EXPECT_EQ(rivals[0]->pos_cell_y(), 8);
  input_.quiet();
  frame();
  EXPECT_EQ(c.step, 14);
  EXPECT_FALSE(place_view.cam_man->is_moving()) << "the overview is set, not moved to";
  EXPECT_NEAR(camera().h_dir, cc_stage::preset(cc_stage::kOverview, Camera3D{}).h_dir, 1e-4f);
}

// The three team presets are dealt out in turn, starting with the player's team at -1. Rival index
// 2 is the fourth team on stage and so gets kTeam0 again, as (2 + 1) % 3 is 0.
TEST_F(CookContStage, TheTeamPresetsRepeatFromTheFourthRivalTeam) {
  CookCont& c = entered(rival_team(12) + rival_team(20) + rival_team(28) + rival_team(36));
  ASSERT_EQ(c.get_def()->team_count(), 4);
  for (auto [team, preset] :
       {std::pair{-1, cc_stage::kTeam0}, {0, cc_stage::kTeam1}, {1, cc_stage::kTeam2}, {2, cc_stage::kTeam0}}) {
    const i32 made = place_view.add_unit_by_ids(1, 0, 0, 30, 30, 0, "", "x");
    UnitPlayer* a = cc_stage::avatar(made);
    ASSERT_NE(a, nullptr);
    a->p.contest_kitchen = i16(team);
    // Handing the stage a ready-made avatar makes step 7 take the team from its contest_kitchen,
    // so each team can be tried without playing through those before it.
    c.unit = u16(made);
    c.step = 7;
    frame();
    EXPECT_EQ(c.step, 8);
    const Camera3D want = cc_stage::preset(preset, Camera3D{});
    EXPECT_NEAR(camera().x, want.x, 0.01f) << team;
    EXPECT_NEAR(camera().h_dir, want.h_dir, 1e-4f) << team;
  }
}

// The start of 3.1 lies just below pi, so the heading jumps to the negative side after a few
// frames. The tour must not take that jump, or the closeness to its start in the first frames, for
// a finished turn.
TEST_F(CookContStage, TheTourEndsAfterAFullTurnFromNearTheWrapOrAtAQuickClick) {
  CookCont& c = use(stage_def(""));
  for (bool click : {false, true}) {
    Camera3D start = camera();
    start.h_dir = 3.1f;
    place_view.view3d->set_camera(&start);
    // Ends any camera move still under way, since frame() would otherwise write the mover's
    // position over the heading just set.
    place_view.cam_man->finish_move();
    c.step = 6;
    c.orbit_start = 3.1f;
    c.orbit_half = 0;
    if (click) quick_click();
    i32 frames = 0;
    // The cap of 1000 frames keeps a tour that fails to end from hanging the test; a full turn
    // needs well under that.
    while (c.step == 6 && frames < 1000) {
      frame();
      ++frames;
    }
    input_.quiet();
    EXPECT_EQ(c.step, 7);
    if (click) {
      EXPECT_EQ(frames, 1);
    } else {
      // 20 ms frames turn 0.01 each: a full turn is some 629 frames.
      EXPECT_GT(frames, 600);
      EXPECT_LT(frames, 660);
    }
  }
}

// With a mini-game open, the stage closes it, opens the end dialog once and stays at step 19. The
// recorded dialog only counts its opening and nobody answers it, so a second frame changes
// nothing.
TEST_F(CookContStage, CookingEndsThroughTheDialogWhileAMiniGameIsOpen) {
  CookCont& c = use(stage_def(""));
  c.step = 18;
  c.phase = kContestCooking;
  c.round = 1;
  panels_.minigame = true;
  frame();
  EXPECT_EQ(c.step, 19);
  EXPECT_EQ(panels_.minigames_closed, 1);
  EXPECT_EQ(panels_.end_dialogs, 1);
  frame();
  EXPECT_EQ(c.step, 19) << "the dialog ends the cooking";
  // The recorder cleared its minigame flag when the stage closed the games, so going back to step
  // 18 now takes the branch without a dialog.
  c.step = 18;
  frame();
  EXPECT_EQ(c.step, 20) << "no mini-game open: judged at once";
  EXPECT_EQ(c.phase, kContestJudged);
}

// The first rival is admitted to round 1 with STEAK1, the second only to round 2 with FISH1, so in
// round 1 the second has no dish to show.
TEST_F(CookContStage, TheRoundsDishesGoOnShowAndARivalWithoutAnAdmitShowsNone) {
  CookCont& c = entered(rival_team(20) +
                        "[Team]\n<team_name>QUILLET\n<competitor>V,QUILLET,50,60\n"
                        "<comp_pos>30,4,s,30,8,s\n<round_admit>2,FISH1\n<comp_recipe_pos>30,12\n");
  // Starts past the camera shot of step 7. Three clicks follow, one for the player's team and one
  // for each rival, leaving every avatar waiting at its work cell.
  c.step = 8;
  frame();
  quick_click();
  frame();
  for (i32 t = 0; t < 2; ++t) {
    input_.quiet();
    ASSERT_TRUE(run_to(9));
    quick_click();
    frame();
  }
  input_.quiet();
  ASSERT_EQ(c.step, 99);
  c.round = 1;
  const i32 steak = recipe_res.search("STEAK1");
  ASSERT_GT(steak, 0);
  // The contest holds a record number of recipe_array, not the resource id, so the id found by
  // code is looked up once more.
  c.recipe = u16(recipe_array.find_by_res_id(u16(steak)));
  ASSERT_NE(c.recipe, 0);
  c.chef = 1;
  c.step = 17;
  frame();
  const CookContDef& d = *c.get_def();
  ASSERT_NE(d.recipe_item, 0);
  EXPECT_EQ(item_array[d.recipe_item]->item_id, item_res.get_dish_item(steak, -1));
  EXPECT_EQ(item_array[d.recipe_item]->x1, 6);
  EXPECT_NE(d.teams[0].recipe_item, 0);
  EXPECT_EQ(d.teams[1].recipe_item, 0) << "no admit for round 1";
  EXPECT_EQ(c.step, 18);
  for (UnitPlayer* a : avatars(-1)) EXPECT_EQ(a->f.task.state, UnitPlayer::kStateBackToStation);
}

// The player's active area runs from (4, 6) to (8, 10). A chair at (12, 12) is outside and gives
// 0, one on the corner (4, 6) counts, and with two matches the later one made is returned.
TEST_F(CookContStage, StationItemsInsideTheAreaAndOnItsEdge) {
  CookCont& c = entered("");
  ASSERT_TRUE(run_to(9));
  UnitPlayer* a = avatars(-1).at(0);
  const i16 chair = item_res.search_item("CHAIR1");
  ASSERT_GT(chair, 0);
  const i32 outside = place_->create_item(chair, 0, 12, 12, false, true);
  ASSERT_GT(outside, 0);
  const i16 type = item_array[outside]->item_type;
  EXPECT_EQ(c.find_station_item(u16(a->f.record_no), type), 0);
  const i32 edge = place_->create_item(chair, 0, 4, 6, false, true);
  ASSERT_GT(edge, 0);
  EXPECT_EQ(c.find_station_item(u16(a->f.record_no), type), edge);
  const i32 inside = place_->create_item(chair, 0, 6, 8, false, true);
  ASSERT_GT(inside, 0);
  EXPECT_EQ(c.find_station_item(u16(a->f.record_no), type), inside) << "the last listed first";
  EXPECT_EQ(c.find_station_item(u16(a->f.record_no), type + 1000), 0);
}

// The player's answers come from the definition's player section: work cell (6, 8), presentation
// at the first finish position (8, 14) and judging at the second (4, 14). A rival's come from its
// own team's entry, found through its avatar.
TEST_F(CookContStage, TheAvatarsAnswersTellPlayersAndRivalsOfTwoTeamsApart) {
  CookCont& c = entered(rival_team(20) + rival_team(30));
  MinigameLink link;
  const i32 n = place_->cook_cont;
  c.step = 8;
  frame();
  for (i32 t = 0; t < 2; ++t) {
    quick_click();
    frame();
    input_.quiet();
    ASSERT_TRUE(run_to(9));
  }
  quick_click();
  frame();
  input_.quiet();
  UnitPlayer* player = avatars(-1).at(0);
  UnitPlayer* second = avatars(1).at(0);
  EXPECT_EQ(link.contest_of_place(place_->floor_recno), n);
  MinigameApi::ContestSpot spot;
  ASSERT_TRUE(link.station_spot(n, player->f.record_no, spot));
  EXPECT_EQ(spot.x, 6);
  EXPECT_EQ(spot.y, 8);
  EXPECT_EQ(spot.direction, 4);
  ASSERT_TRUE(link.station_spot(n, second->f.record_no, spot));
  EXPECT_EQ(spot.x, 30) << "the second team's cook, not the first's";
  ASSERT_TRUE(link.presentation_spot(n, player->f.record_no, spot));
  EXPECT_EQ(spot.x, 8);
  EXPECT_EQ(spot.y, 14);
  ASSERT_TRUE(link.judging_spot(n, player->f.record_no, spot));
  EXPECT_EQ(spot.x, 4);
  EXPECT_FALSE(link.presentation_spot(n, second->f.record_no, spot)) << "rivals have no finale places";
  c.round = 1;
  EXPECT_EQ(link.get_contestant_recipe(n, second->f.record_no), recipe_res.search("STEAK1"));
  c.round = 2;
  // The team has no admit for round 2, so there is no recipe and the answer is 0.
  EXPECT_EQ(link.get_contestant_recipe(n, second->f.record_no), 0);
  EXPECT_EQ(link.get_contestant_recipe(n, player->f.record_no), 0);
  // An index from 1 into the contest's chefs; get_team_chef turns it into the chef's unit record.
  c.chef = 1;
  EXPECT_EQ(link.get_team_chef(n), chef_);
  link.set_team_finished(n, true);
  EXPECT_TRUE(link.team_finished(n));
  EXPECT_EQ(c.dish_done, 1);
  EXPECT_EQ(link.round_entry(n), 0) << "no results yet";
  c.results.init(c.get_def());
  // Once the results table is set up the answer becomes -1, which callers must keep apart from the
  // 0 given without results.
  EXPECT_EQ(link.round_entry(n), -1);
}

// Both admits belong to round 1, so the round alone cannot choose between them. The competitor's
// final_pick does: 0 takes STEAK1 and 1 takes FISH1.
TEST_F(CookContStage, TheFinalContestsRivalCooksItsFinalPick) {
  const i16 campaign = game.campaign;
  game.campaign = 1;
  CookCont& c =
      use("{GENERAL}\n[General]\n<contest_name>FINAL\n{COMPETITORS}\n[Team]\n<team_name>QUILLET\n"
          "<competitor>V,QUILLET,50,60\n<comp_pos>20,4,s,20,8,s\n<round_admit>1,STEAK1,1,FISH1\n");
  ASSERT_TRUE(c.get_def()->is_final_contest());
  const i32 made = place_view.add_unit_by_ids(1, 0, 0, 20, 4, 0, "", "x");
  UnitPlayer* a = cc_stage::avatar(made);
  ASSERT_NE(a, nullptr);
  // These two fields tie the hand-made avatar to team 0 and its first competitor, whose pick is
  // read below.
  a->p.contest_kitchen = 0, a->p.contest_slot = 0;
  for (auto [pick, code] : {std::pair{0, "STEAK1"}, {1, "FISH1"}}) {
    c.get_def()->teams[0].competitors[0].final_pick = i8(pick);
    EXPECT_EQ(c.get_unit_recipe(u16(made)), recipe_res.search(code)) << pick;
  }
  game.campaign = campaign;
}

TEST_F(CookContStage, StartingTheRoundSendsTheCookToCookAndTheOthersBack) {
  CookCont& c = entered(rival_team(20));
  c.step = 8;
  frame();
  quick_click();
  frame();
  input_.quiet();
  ASSERT_TRUE(run_to(9));
  quick_click();
  frame();
  input_.quiet();
  c.phase = kContestEntered;
  c.round = 1;
  c.chef = 1;
  c.start_cooking();
  UnitPlayer* player = avatars(-1).at(0);
  UnitPlayer* rival = avatars(0).at(0);
  EXPECT_EQ(player->f.task.state, UnitPlayer::kStateCooking);
  EXPECT_EQ(rival->f.task.state, UnitPlayer::kStateCooking) << "its team's cook of the round";
  EXPECT_EQ(place_view.followed_unit(), player->f.record_no);
  EXPECT_EQ(c.phase, kContestCooking);
  // The dishes wait while the cook cooks under its contest task, even with
  // the rival back at its spot.
  player->process();
  ASSERT_EQ(player->f.task.task, UnitPlayer::kTaskPrepareFood);
  rival->f.task.state = UnitPlayer::kStateContestWait;
  c.step = 17;
  frame();
  EXPECT_EQ(c.step, 17) << "the cook is still cooking";
}

// Step 24 sends the player's avatar to present, then holds until it shows the final pose. Only
// then does the result panel open, once, and the stage moves to 25.
TEST_F(CookContStage, TheFinaleSendsThePlayersTeamToTheWinnersPlaceAndWaitsForThePoses) {
  CookCont& c = entered("");
  ASSERT_TRUE(run_to(9));
  quick_click();
  frame();
  input_.quiet();
  c.results.init(c.get_def());
  c.step = 22;
  frame();
  EXPECT_EQ(c.step, 23);
  frame();
  EXPECT_EQ(c.step, 24);
  UnitPlayer* a = avatars(-1).at(0);
  EXPECT_EQ(a->f.task.state, UnitPlayer::kStatePresent);
  frame();
  EXPECT_EQ(panels_.results, 0) << "waits for the final pose";
  // Set by hand because frame() does not run the avatar's own animation.
  a->f.anim_action = 237;
  frame();
  EXPECT_EQ(panels_.results, 1);
  EXPECT_EQ(c.step, 25);
}

}  // namespace
