// Goals: the ECOND table, adding, deleting and moving goals with their
// difficulty scaling, the measures of the goal types, the game score and
// the monthly goal check.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/seams/panel_seam.h"
#include "core/misc.h"
#include "game/anim_table_fixture.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"

namespace {

// Loads the demo tables and constants for each test. The goals, the clock and the tables are
// globals, so whatever a test changes has to be undone in TearDown.
class GoalsTest : public animtest::AnimTablesTest {
 protected:
  // The tables are written before end_cond_res reads ECOND from them.
  void SetUp() override {
    AnimTablesTest::SetUp();
    write_set();
    end_cond_res.init();
    gametest::parse_demo_constants();
  }
  // The goal lists and each game field these tests set are put back, since the next test works on
  // the same game. The base fixture goes last, as it was set up first.
  void TearDown() override {
    game.free_end_conds();
    game.difficulty = 0;
    game.result = 0;
    game.stage = 0;
    game.end_day = 0;
    game.goal_points_base = 0;
    std::memset(game.score_history, 0, sizeof game.score_history);
    game_clock = GameClock{};
    end_cond_res.deinit();
    game_play_res.release();
    AnimTablesTest::TearDown();
  }
  // ECOND with one extra row appended to the demo rows.
  void put_econd(const std::string& extra_rows) {
    // The demo table has 27 rows, so the first extra row becomes goal 28. The table must be read
    // again to see it.
    put("ECOND", csv["ECOND"] + extra_rows);
    end_cond_res.init();
  }
  // An unknown name gives 0, which is no valid goal number.
  u8 goal_of(const char* name) { return end_cond_res.find(name); }
  // List 0 holds the win goals and list 1 the others. Tests use the targets as labels to tell
  // goals of the same number apart.
  std::vector<float> targets(int list) {
    std::vector<float> out;
    const EndCond* goals = list == 0 ? game.win_goals : game.lose_goals;
    for (i32 i = 0; i < (list == 0 ? game.win_goal_count : game.lose_goal_count); ++i) out.push_back(goals[i].target);
    return out;
  }
};

TEST_F(GoalsTest, TheDemoTableHoldsEveryGoalTypeInOrderAndTheContest) {
  ASSERT_EQ(end_cond_res.count(), 27);
  // A goal's number is its row in the table, while its type comes from the type name. The two
  // agree for rows 1 to 26 only; row 27 is a contest with a number of its own.
  for (i32 id = 1; id <= 26; ++id) {
    EXPECT_EQ(end_cond_res[id].type, id);
    EXPECT_EQ(end_cond_res[id].id, id);
    EXPECT_STREQ(end_cond_res[id].name, EndCondRes::type_name(id));
  }
  EXPECT_EQ(end_cond_res[27].type, goal_type::cooking_competition);
  EXPECT_EQ(end_cond_res.find("Harbourton Cooking Contest 1"), 27);
  EXPECT_STREQ(end_cond_res[10].format, "%1d restaurants");
  EXPECT_FLOAT_EQ(end_cond_res[12].maximum, 1000);
  EXPECT_EQ(EndCondRes::type_from_name("Number of Seats"), 12);
  // Type names are matched with their case, and an unknown one gives type 0.
  EXPECT_EQ(EndCondRes::type_from_name("number of seats"), 0);
  EXPECT_EQ(end_cond_res.find("nothing"), 0);
}

TEST_F(GoalsTest, ARandomGoalTakesItsTargetFromTheRecordsRange) {
  // Fixed seeds keep the random targets and points repeatable, and three of them try the range
  // more than once.
  for (u32 seed : {1u, 77u, 901u}) {
    misc.set_seed(seed);
    const EndCond g(12);  // seats: 10 to 1000
    EXPECT_EQ(g.goal, 12);
    EXPECT_GE(g.target, 10);
    EXPECT_LE(g.target, 1000);
    EXPECT_GE(g.points, 5);
    EXPECT_LE(g.points, 20);
    EXPECT_EQ(g.amount, 0);
    EXPECT_EQ(g.restaurant, 0);
  }
  const EndCond none(0);  // no record: only the points
  EXPECT_FLOAT_EQ(none.target, 0);
}

TEST_F(GoalsTest, MoreThan127RowsIsFatalNamingTheTable) {
  std::string rows;
  // The demo's 27 rows and these 101 make 128, one more than allowed.
  for (int i = 0; i < 101; ++i) rows += "Custom Condition,Extra " + std::to_string(i) + ",,%1d,0,1\n";
  const std::string demo = csv["ECOND"];
  put("ECOND", demo + rows);  // 128 rows
  EXPECT_FATAL(end_cond_res.init(), "ECOND");
  // Cutting the text after its first newline drops one extra row: 27 + 100 = 127, which must still
  // load.
  put("ECOND", demo + rows.substr(rows.find('\n') + 1));  // 127 rows
  end_cond_res.init();
  EXPECT_EQ(end_cond_res.count(), 127);
}

TEST_F(GoalsTest, AddedTargetsAreScaledByTheDifficulty) {
  // Kind 1 goals are multiplied by 0.9 to the power of the difficulty, kind 2 goals by 1.1 to that
  // power. So a higher number makes both easier: at 2, 103 seats become 83, and the ceiling of 10
  // complaints rises to 12.
  struct Case {
    i16 difficulty;
    u8 goal;
    float target;
    i32 amount;
    float want_target;
    i32 want_amount;
  } cases[] = {
      {2, 12, 103, 0, 83, 0},       // 0.81 × 103 = 83.43, "83"
      {0, 1, 1997, 0, 2000, 0},     // two significant digits
      {2, 21, 10, 0, 12, 0},        // complaints: 1.1² × 10 = 12.1
      {1, 5, 3.5f, 100, 3.1f, 90},  // not whole: 3.15 written as "3.1"
      {3, 23, 1997, 50, 1997, 50},  // kind 0: no scaling
      {-1, 10, 9, 0, 10, 0},        // 9 / 0.9 = 10
  };
  for (const Case& c : cases) {
    game.free_end_conds();
    game.difficulty = c.difficulty;
    // The amount is scaled along with the target, 100 × 0.9 = 90 in the fourth case, while points
    // and restaurant are stored as given. Kind 0 also skips the rounding to two digits: 1997 stays
    // 1997 there but becomes 2000 for goal 1.
    ASSERT_TRUE(game.add_end_cond(c.goal, 0, c.target, c.amount, 7, 3));
    ASSERT_EQ(game.win_goal_count, 1);
    const EndCond& g = game.win_goals[0];
    EXPECT_NEAR(g.target, c.want_target, 1e-4) << int(c.goal) << " at " << c.difficulty;
    EXPECT_EQ(g.amount, c.want_amount) << int(c.goal);
    EXPECT_EQ(g.goal, c.goal);
    EXPECT_FLOAT_EQ(g.points, 7);
    EXPECT_EQ(g.restaurant, 3);
  }
  // Goals 20 and 22 lie on either side of 21, the complaints, which is the one whose target grows
  // with the difficulty.
  EXPECT_EQ(Game::goal_kind(20), 1);
  EXPECT_EQ(Game::goal_kind(22), 1);
  EXPECT_EQ(Game::goal_kind(21), 2);
  EXPECT_EQ(Game::goal_kind(23), 0);
  EXPECT_EQ(Game::goal_kind(0), 0);
}

TEST_F(GoalsTest, AFullListRefusesAnotherGoal) {
  // Fills list 1 to its limit. The goal after that is refused with false and one message box, and
  // the count stays as it was.
  for (int i = 0; i < Game::kMaxGoals; ++i) ASSERT_TRUE(game.add_end_cond(26, 1, 0, 0, 0, 0));
  kvtest::BoxRecorder boxes;
  EXPECT_FALSE(game.add_end_cond(26, 1, 0, 0, 0, 0));
  EXPECT_EQ(game.lose_goal_count, Game::kMaxGoals);
  EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST_F(GoalsTest, DeletingAndMovingTakeTheFirstGoalOfThatNumber) {
  // Four goals share number 23, with goal 26 in between, so the list starts as targets 1, 2, 3, 9,
  // 4.
  for (float t : {1.0f, 2.0f, 3.0f}) game.add_end_cond(23, 0, t, 0, 0, 0);
  game.add_end_cond(26, 0, 9, 0, 0, 0);
  game.add_end_cond(23, 0, 4, 0, 0, 0);
  game.del_end_cond(23, 0);
  EXPECT_EQ(targets(0), (std::vector<float>{2, 3, 9, 4}));
  // The first 23 left is the one with target 2. It goes to the end of the list, and the others
  // keep their order.
  game.move_end_cond(23, 0);
  EXPECT_EQ(targets(0), (std::vector<float>{3, 9, 4, 2}));

  kvtest::BoxRecorder boxes;
  game.del_end_cond(5, 0);
  // List 1 is empty, so this fails although list 0 does hold goals of number 23: each list is
  // searched on its own.
  game.move_end_cond(23, 1);
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "Game::del_end_cond - End Condition not found");
  EXPECT_EQ(boxes.calls[1].text, "Game::move_end_cond - End Condition not found");
  EXPECT_EQ(targets(0), (std::vector<float>{3, 9, 4, 2}));

  // Deleting the first goal four times empties the list, and with the last goal the array goes
  // too, leaving null.
  for (int i = 0; i < 4; ++i) game.del_end_cond(game.win_goals[0].goal, 0);
  EXPECT_EQ(game.win_goal_count, 0);
  EXPECT_EQ(game.win_goals, nullptr);
}

TEST_F(GoalsTest, MeasuresOfTheGoalTypes) {
  // The company has restaurants 5 and 6; restaurant-name 40 is restaurant 6.
  fake.firm.on_group_firm_count = [](i32) { return 2; };
  // Firms are counted from 1, so 4 + i gives restaurants 5 and 6.
  fake.firm.on_group_firm = [](i32, i32 i) { return 4 + i; };
  fake.firm.on_find_firm_by_name_id = [](i32 id) { return id == 40 ? 6 : 0; };
  // Only the last rating differs between the two in a way of its own, 40 and 60. Goal 7 averages
  // it: (40 + 60) / 2 / 20 = 2.5.
  fake.firm.on_firm_ratings = [](i32 f) { return FirmRatings{f * 10.0f, 20, i8(f == 5 ? 40 : 60)}; };
  fake.firm.on_firm_rating_of_day = [](i32 f, i32 day) { return i8(day == kLatestDay ? f * 10 : 0); };
  fake.firm.on_firm_star_rating = [](i32 f, i32 flag) { return flag ? 0.0f : float(f) / 2; };
  fake.firm.on_firm_seat_count = [](i32 f) { return f * 4; };
  // Occupancy is a fraction that goal 13 shows as a percentage, 0.25 × 100 = 25. The other kinds
  // answer with the day asked for, so the 118 of goal 17 is the day before as an index.
  fake.firm.on_group_daily = [](i32, DailyKind k, i32 day) { return k == DailyKind::occupancy ? 0.25f : float(day); };
  fake.firm.on_firm_daily = [](i32 f, DailyKind, i32) { return float(f); };
  // Revenue returns 100 + i, so the value shows which entry was read: 100 is entry 0 and 99 is
  // entry -1.
  fake.firm.on_group_series = [](i32, FinanceSeries s, i32 i) {
    return s == FinanceSeries::revenue ? float(100 + i) : s == FinanceSeries::current_month ? float(i) : 1.0f;
  };
  // Goal 21 takes the firm's own count of 3 for one restaurant, but the staff seam's total of 12
  // for the company.
  fake.firm.on_firm_opinion_count = [](i32) { return 3; };
  fake.staff.on_opinion_record_count = [] { return 12; };
  // Restaurant 0 means the whole company. For goal 12 that gives 5 × 4 + 6 × 4 = 44 seats, and
  // restaurant 6 alone gives 24.
  struct Case {
    u8 goal;
    u16 restaurant;
    i32 day;
    float want;
  } cases[] = {
      {3, 0, kLatestDay, 2.5f},    // the lowest star rating of the company
      {3, 0, kDayBefore, 0},       // day flag 1
      {3, 40, kLatestDay, 3},      // restaurant 6
      {4, 40, kLatestDay, 2.75f},  // always the company: (50 + 60) / 2 / 20
      {5, 0, kLatestDay, 2.75f},
      {5, 40, kLatestDay, 3},
      {7, 0, kLatestDay, 2.5f},
      {8, 0, kLatestDay, 100},
      {8, 0, kDayBefore, 99},  // the value before entry 0
      // (0 − 3) − (66 − 3) + 12 over entries 0..12 of the current month
      {9, 0, kLatestDay, -54},
      {9, 0, kDayBefore, -9},  // (1 − 2) − (11 − 2) + 1 over the monthly series
      {10, 0, kLatestDay, 2},
      {12, 0, kLatestDay, 44},
      {12, 40, kLatestDay, 24},
      {13, 0, kLatestDay, 25},
      {17, 0, kDayBefore, 118},
      {17, 40, kLatestDay, 6},
      {21, 0, kLatestDay, 12},
      {21, 40, kLatestDay, 3},
      {16, 0, kLatestDay, 0},
      {26, 0, kLatestDay, 0},
      {12, 41, kLatestDay, 0},  // a restaurant that is gone
      {0, 0, kLatestDay, 0},    // numbers outside ECOND
      {200, 0, kLatestDay, 0},
  };
  for (const Case& c : cases) {
    EndCond g;
    // The target is left at 0 because progress is the bare measure and does not depend on it for
    // these goals.
    g.set(c.goal, 0, 0, 0, c.restaurant);
    EXPECT_FLOAT_EQ(g.get_progress(c.day), c.want) << int(c.goal) << " " << c.restaurant << " " << c.day;
  }
}

TEST_F(GoalsTest, ComplaintsAndTheChefRankingAreMetAtOrBelowTheTarget) {
  i32 complaints = 5;
  fake.staff.on_opinion_record_count = [&] { return complaints; };
  EndCond g;
  // With a target of 5, five complaints still pass and six do not.
  g.set(21, 5, 0, 0, 0);
  EXPECT_TRUE(g.is_met(kLatestDay));
  complaints = 6;
  EXPECT_FALSE(g.is_met(kLatestDay));
  complaints = 0;
  EXPECT_TRUE(g.is_met(kLatestDay));

  // The rival star chef ranks by his staff record, found by his names.
  unit_name_res.init();
  staff_res.init();
  // The rival's number is looked up rather than written down, so the name table has to be
  // initialised before the search. The check after it makes sure that he was found.
  const i16 rival = staff_res.find_by_name(unit_name_res.search("Valdor"), unit_name_res.search("Quillet"));
  ASSERT_GT(rival, 0);
  // Everyone but the rival gets position 0, which would pass any target at or below. The failure
  // with target 3 therefore proves that the rival's own position 4 was read.
  fake.staff.on_staff_popularity_position = [&](i16 staff) { return staff == rival ? 4 : 0; };
  fake.staff.on_staff_celebrity = [&](i16 staff) { return staff == rival ? 70 : 0; };
  g.set(23, 4, 0, 0, 0);
  EXPECT_TRUE(g.is_met(kLatestDay));
  g.target = 3;
  EXPECT_FALSE(g.is_met(kLatestDay));
  // A celebrity of 70 is divided by 20, giving 3.5, just the target.
  g.set(24, 3.5f, 0, 0, 0);
  EXPECT_FLOAT_EQ(g.get_progress(kLatestDay), 3.5f);
  EXPECT_TRUE(g.is_met(kLatestDay));
}

TEST_F(GoalsTest, ACookingContestIsMetByAnAwardOfItsPlaces) {
  award_res.init();
  const u8 contest = goal_of("Harbourton Cooking Contest 1");
  EndCond g;
  // A target of 3 accepts any of the first three places.
  g.set(contest, 3, 0, 0, 0);
  EXPECT_FALSE(g.is_met(kLatestDay));
  // The award's name is the contest's name with the place as a last digit: contest 1, place 2.
  award_array.add_by_name("Harbourton Cooking Contest 12");
  // Once met, the progress is the target, 3, and not the place won, 2. The text below follows it.
  EXPECT_FLOAT_EQ(g.get_progress(kLatestDay), 3);
  EXPECT_TRUE(g.is_met(kLatestDay));
  EXPECT_STREQ(g.format_progress(kLatestDay), "place 3");
  // The award for place 2 does not satisfy a goal that asks for place 1.
  g.target = 1;  // first place only
  EXPECT_FALSE(g.is_met(kLatestDay));
  // Not yet won: the sentence still names the place asked for.
  EXPECT_STREQ(g.format_progress(kLatestDay), "place 1");
}

TEST_F(GoalsTest, AContestGoalOfAnyTargetIsMeasuredWithoutCountingToIt) {
  award_res.init();
  const u8 contest = goal_of("Harbourton Cooking Contest 1");
  award_array.add_by_name("Harbourton Cooking Contest 12");
  // The award is for place 2. Huge and infinite targets include it; a NaN includes no place, and
  // 1.5 reaches only place 1.
  struct Case {
    float target;
    bool met;
  } cases[] = {{2e9f, true}, {3e9f, true}, {HUGE_VALF, true}, {std::nanf(""), false}, {1.5f, false}};
  for (const Case& c : cases) {
    EndCond g;
    g.set(contest, c.target, 0, 0, 0);
    // A target of 2e9 once meant 2e9 award searches a month.
    EXPECT_EQ(g.is_met(kLatestDay), c.met) << c.target;
    EXPECT_NE(g.format_progress(kLatestDay), nullptr) << c.target;
  }
  EndCond g;
  g.set(contest, 3e9f, 0, 0, 0);
  // 3e9 does not fit an i32, and the text shows 0 in its place instead of converting a value out
  // of range.
  EXPECT_STREQ(g.format_progress(kLatestDay), "place 0");
  // The awards are shared by all tests, so they are cleared again.
  award_array.clear();
}

TEST_F(GoalsTest, ProgressIsFormattedWithTheRecordsText) {
  fake.firm.on_group_firm_count = [](i32) { return 3; };
  EndCond g;
  g.set(10, 0, 0, 0, 0);
  EXPECT_STREQ(g.format_progress(kLatestDay), "3 restaurants");
  g.set(8, 0, 0, 0, 0);
  fake.firm.on_group_series = [](i32, FinanceSeries, i32) { return 12345.0f; };
  // Money is written with a separator for thousands.
  EXPECT_STREQ(g.format_progress(kLatestDay), "$12,345");
  // A record whose type name is none of the 26 formats nothing.
  put_econd("Best Soup,Soup goal,,%1d soups,0,1\n");
  g.set(28, 0, 0, 0, 0);
  EXPECT_EQ(end_cond_res[28].type, 0);
  EXPECT_EQ(g.format_progress(kLatestDay), nullptr);
  EXPECT_FLOAT_EQ(g.get_progress(kLatestDay), 0);
  // Goal number 0 has no record and so no text: callers must expect null from format_progress.
  g.set(0, 0, 0, 0, 0);
  EXPECT_EQ(g.format_progress(kLatestDay), nullptr);
}

TEST_F(GoalsTest, TheGameScoreWeighsItsParts) {
  // Each part has two constants, one holding an operator and one holding its operand. The set
  // covers multiplying, dividing, dividing by zero and an operator that is not known.
  gametest::parse_demo_constants(
      "{REPOGOAL}\r\n[FRATIMU_]X\r\n[FRATIMUL]10\r\n[STARCHE_]/\r\n[STARCHEF]0\r\n"
      "[MAXREVE_]/\r\n[MAXREVEN]4\r\n[MAXPROF_]?\r\n[MAXPROFI]100\r\n");
  fake.firm.on_group_firm_count = [](i32) { return 2; };
  // Firms 1 and 2, so on the latest day the ratings are 40 and 80, and the star chefs number 1 + 2
  // = 3.
  fake.firm.on_group_firm = [](i32, i32 i) { return i; };
  fake.firm.on_firm_rating_of_day = [](i32 f, i32 day) { return i8(day == kLatestDay ? 40 * f : 20); };
  fake.firm.on_firm_star_chef_count = [](i32 f) { return f; };
  fake.firm.on_group_series = [](i32, FinanceSeries s, i32 i) {
    EXPECT_EQ(s, FinanceSeries::monthly);
    return i == 0 ? 100.0f : 0.0f;
  };
  // With false a part is returned raw, and with true it goes through its operator: 3 raw, 3 × 10 =
  // 30 weighed.
  EXPECT_FLOAT_EQ(game.eval_goal(1, false, 0), 3);  // (40 + 80) / 2 / 20
  EXPECT_FLOAT_EQ(game.eval_goal(1, true, 0), 30);  // X 10
  EXPECT_FLOAT_EQ(game.eval_goal(1, false, 1), 1);  // a day back
  EXPECT_FLOAT_EQ(game.eval_goal(2, false, 0), 3);
  EXPECT_FLOAT_EQ(game.eval_goal(2, true, 0), 0);  // "/" by 0 gives 0
  // The best month is 100, and divided by 4 it gives 25.
  EXPECT_FLOAT_EQ(game.eval_goal(3, true, 0), 25);
  EXPECT_FLOAT_EQ(game.eval_goal(4, true, 0), 100);  // an unknown operator: as is
  // Part 5 starts from this base and adds the points of the goals that are met in either list: 2 +
  // 5 = 7. The 50 points of the unmet goal stay out.
  game.goal_points_base = 2;
  game.add_end_cond(10, 0, 1, 0, 5, 0);   // met: 2 restaurants
  game.add_end_cond(10, 1, 9, 0, 50, 0);  // not met
  game.add_end_cond(10, 1, 0, 0, 0, 0);   // met, no points
  EXPECT_FLOAT_EQ(game.eval_goal(5, true, 0), 7);
  // Part 0 is the sum of the five weighed parts, here 162. Part 6 does not exist and gives 0.
  EXPECT_FLOAT_EQ(game.eval_goal(0, true, 0), 30 + 0 + 25 + 100 + 7);
  EXPECT_FLOAT_EQ(game.eval_goal(6, true, 0), 0);

  // A game-score goal with points measures the score without its own part.
  game.add_end_cond(1, 0, 100, 0, 4, 0);
  EXPECT_FLOAT_EQ(game.eval_goal(5, true, 0), 11);
}

TEST_F(GoalsTest, TheGoalCheckWinsAndLoses) {
  RecordingPanelsApi panels;
  SeamSwap<PanelsApi> swap{panels_api, install_panels_api, panels};
  std::vector<std::pair<int, int>> shown;
  // Records each result shown, 1 for won and -1 for lost, together with the mode.
  panels.on_show_win_lose = [&](int result, int mode) { shown.push_back({result, mode}); };
  i32 restaurants = 1;
  // Read by reference, so changing restaurants later changes what the goals measure.
  fake.firm.on_group_firm_count = [&](i32) { return restaurants; };
  game_clock.day = 1000;
  game.end_day = 1010;
  game.stage = 2;

  // Without any goal nothing is decided, not even at the end day.
  game.check_goals(0);
  EXPECT_TRUE(shown.empty());
  game_clock.day = 1010;
  game.check_goals(0);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(game.result, 0);
  game_clock.day = 1000;

  // An empty win list beside a bonus goal counts as met.
  game.add_end_cond(10, 1, 9, 0, 0, 0);
  game.check_goals(0);
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 1}}));
  // Won: the stage waits for Next, and no later check decides it again.
  EXPECT_EQ(game.result, 1);
  shown.clear();
  // The end day would decide an open stage, so the unchanged result shows that a decided one is
  // left alone.
  game_clock.day = 1010;
  game.check_goals(0);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(game.result, 1);
  game_clock.day = 1000;
  game.result = 0;  // Next left the stage

  // Now the win list has a goal that is not met: 2 restaurants wanted, 1 present.
  game.add_end_cond(10, 0, 2, 0, 0, 0);
  shown.clear();
  game.check_goals(0);  // not met, not at the end
  EXPECT_TRUE(shown.empty());
  // An argument of 1 or -1 forces the outcome whatever the goals say, while 0 lets them decide.
  game.check_goals(1);  // forced win
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(game.result, 1);
  game.result = 0;
  shown.clear();
  game_clock.day = 1010;
  game.check_goals(0);  // the end day: lost
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{-1, 1}}));
  EXPECT_EQ(game.result, -1);
  shown.clear();
  // The goal would be met now, yet the loss stands.
  restaurants = 2;
  game.check_goals(0);  // once lost, the monthly check decides nothing more
  EXPECT_TRUE(shown.empty());
  // A forced outcome is shown even when the stage has already been decided.
  game.check_goals(-1);
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{-1, 1}}));

  // Outside a campaign stage nothing is shown, but the result is kept.
  shown.clear();
  game.result = 0;
  game.stage = 0;
  game.check_goals(-1);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(game.result, -1);
}

TEST_F(GoalsTest, TheMonthStepShiftsTheScoreHistoryAndChecksTheGoals) {
  RecordingPanelsApi panels;
  SeamSwap<PanelsApi> swap{panels_api, install_panels_api, panels};
  int shown = 0, rand_steps = 0;
  panels.on_show_win_lose = [&](int, int) { ++shown; };
  fake.staff.on_rand_cust_next_month = [&] { ++rand_steps; };
  // Each entry holds its own index, so after a shift by one, entry i must hold i + 1.
  for (int i = 0; i < Game::kScoreMonths; ++i) game.score_history[i] = float(i);
  // The other parts of the score are 0 here, so the new last entry is just this base of 500.
  game.goal_points_base = 500;
  game.stage = 1;
  // The empty win list beside this goal counts as met, so the month step shows a win exactly once.
  game.add_end_cond(10, 1, 9, 0, 0, 0);  // a bonus goal: the check runs
  game.next_month();
  EXPECT_FLOAT_EQ(game.score_history[0], 1);
  EXPECT_FLOAT_EQ(game.score_history[Game::kScoreMonths - 2], 119);
  EXPECT_FLOAT_EQ(game.score_history[Game::kScoreMonths - 1], 500);
  EXPECT_EQ(shown, 1);  // the empty win list is met
  // Within a stage the special customers do not step; that happens below, where the stage is 0.
  EXPECT_EQ(rand_steps, 0);

  // Behind the title menu no goal is checked; outside a stage the special
  // customers step.
  RecordingPanelSeam title;
  // Answers true for the main menu alone, as if the title menu were showing.
  title.on_visible = [](int step) { return step == panel_step::main_menu; };
  SeamSwap<PanelSeam> title_swap{panel_seam, install_panel_seam, title};
  game.stage = 0;
  game.next_month();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(rand_steps, 1);
}

}  // namespace
