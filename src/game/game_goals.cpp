// The game object's goals: the two lists, the game score and the monthly
// check that decides whether a scenario is won or lost.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/panels_api.h"
#include "app/seams/script_seam.h"
#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/misc.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_staff_seam.h"

namespace {

// The tag goes with every block that mem.resize hands out for the two goal lists.
constexpr const char* kGameGoalsTag = "game goals";
constexpr i32 kGameGoalsPlayerGroup = 1;

// Goal numbers whose scaled target is a whole number.
bool whole_target(int goal) {
  // add_end_cond keeps two significant digits, which can still leave a fraction such as 2.5, so
  // the goals listed here are rounded once more.
  switch (goal) {
    case 1:
    case 2:
    case 10:
    case 11:
    case 12:
    case 16:
    case 17:
    case 19:
    case 21:
    case 22:
      return true;
    default:
      return false;
  }
}

// "X", "x" or "*": times the factor; "/": divided by it (a factor of 0
// gives 0, so the score history holds no infinity); anything else: as is.
float weigh(float value, const char* op_key, const char* factor_key) {
  // An empty operator text has op[0] equal to 0 and takes the default branch, so the value then
  // counts unweighted.
  const char* op = game_play_res.value("REPOGOAL", op_key);
  const float factor = float(gameplay_real(game_play_res.value("REPOGOAL", factor_key)));
  switch (op[0]) {
    case 'X':
    case 'x':
    case '*':
      return value * factor;
    case '/':
      return factor == 0 ? 0 : value / factor;
    default:
      return value;
  }
}

}  // namespace

// Tells add_end_cond how the difficulty moves a target: 1 scales it by powers of DIFFREDU, 2 (type
// 21 alone) by powers of 2 - DIFFREDU, and 0 leaves target and amount as given.
int Game::goal_direction(int type) {
  if ((type >= 1 && type <= 20) || type == 22) return 1;
  return type == 21 ? 2 : 0;
}

int Game::goal_kind(int goal) { return goal_direction(goal); }

// Returned by reference because add_end_cond and del_end_cond store the resized block back through
// it. Any list number but 0 means the lose goals.
EndCond*& Game::goal_list(int list) { return list == 0 ? win_goals : lose_goals; }
i8& Game::goal_count(int list) { return list == 0 ? win_goal_count : lose_goal_count; }

// Appends a goal after fitting it to the difficulty. With DIFFREDU 0.9, difficulty 2 and a target
// of 1997 the factor is 0.81, the product 1617.57 prints as 1.6e+03 and the target becomes 1600.
// For type 21 the factor is 1.1 squared, 1.21, which gives 2400. Difficulty 0 makes the factor 1,
// yet 1997 is still rounded to 2000.
bool Game::add_end_cond(u8 goal, int list, float target, i32 amount, float points, u16 restaurant) {
  EndCond*& goals = goal_list(list);
  i8& count = goal_count(list);
  if (count >= kMaxGoals) {
    err.message("Game::add_end_cond - too many End Conditions");
    return false;
  }
  const int kind = goal_kind(goal);
  if (kind) {
    const double reduction = gameplay_real(game_play_res.value("GAME", "DIFFREDU"));
    const double base = kind == 1 ? reduction : 2 - reduction;
    const double factor = std::pow(base, double(difficulty));
    char text[64];
    std::snprintf(text, sizeof text, "%.2g", factor * target);
    target = float(std::atof(text));
    if (whole_target(goal)) target = Misc::round_decimals(target, 0, 0);
    // NaN, the one value unequal to itself, becomes 0 below, and the limits are tested before the
    // cast because converting a double outside the range of i32 is undefined.
    const double scaled = factor * amount;
    // Held to i32: a factor far from 1 may scale the amount beyond it.
    amount = scaled != scaled         ? 0
             : scaled >= 2147483647.0 ? INT32_MAX
             : scaled > -2147483648.0 ? i32(scaled)
                                      : INT32_MIN;
  }
  // The block may move when it grows, so a pointer into this list taken before the call must not
  // be used after it.
  goals = static_cast<EndCond*>(mem.resize(goals, u32(count + 1) * u32(sizeof(EndCond)), kGameGoalsTag, __LINE__));
  EndCond* added = new (&goals[count]) EndCond;
  added->set(goal, target, amount, points, restaurant);
  ++count;
  return true;
}

// Finds the first goal of that number; a second one of the same number in the list is not reached.
// The result -1 means none.
i32 Game::find_end_cond(u8 goal, int list) {
  const EndCond* goals = goal_list(list);
  for (i32 i = 0; i < goal_count(list); ++i)
    if (goals[i].goal == goal) return i;
  return -1;
}

void Game::del_end_cond(u8 goal, int list) {
  const i32 i = find_end_cond(goal, list);
  if (i < 0) {
    err.message("Game::del_end_cond - End Condition not found");
    return;
  }
  EndCond*& goals = goal_list(list);
  i8& count = goal_count(list);
  // Entries move as raw bytes. With four goals and i = 1 the two behind it slide down one slot;
  // for the last goal zero bytes move.
  std::memmove(static_cast<void*>(goals + i), goals + i + 1, size_t(count - i - 1) * sizeof(EndCond));
  --count;
  goals = static_cast<EndCond*>(mem.resize(goals, u32(count) * u32(sizeof(EndCond)), kGameGoalsTag, __LINE__));
}

// Puts the goal at the end of its list and keeps the order of the others: A, B, C, D with B moved
// becomes A, C, D, B.
void Game::move_end_cond(u8 goal, int list) {
  const i32 i = find_end_cond(goal, list);
  if (i < 0) {
    err.message("Game::move_end_cond - End Condition not found");
    return;
  }
  EndCond* goals = goal_list(list);
  const i32 count = goal_count(list);
  const EndCond moved = goals[i];
  std::memmove(static_cast<void*>(goals + i), goals + i + 1, size_t(count - i - 1) * sizeof(EndCond));
  goals[count - 1] = moved;
}

// Looks through the win goals first and changes only the first match. The target is stored as
// given, without the difficulty scaling of add_end_cond.
bool Game::set_end_cond_target(u8 goal, float target) {
  for (int list = 0; list <= 1; ++list) {
    const i32 i = find_end_cond(goal, list);
    if (i >= 0) {
      goal_list(list)[i].target = target;
      return true;
    }
  }
  return false;
}

// Measures one part of the game score, or for part 0 the sum of parts 1 to 5. The weights apply to
// parts 1 to 4, and days_back reaches only the ratings of part 1; the other parts ignore it.
float Game::eval_goal(int part, bool weighted, int days_back) {
  GameFirmSeam& firms = game_firm_seam();
  const i32 n = firms.group_firm_count(kGameGoalsPlayerGroup);
  switch (part) {
    case 0: {
      float sum = 0;
      for (int p = 1; p <= 5; ++p) sum += eval_goal(p, weighted, days_back);
      return sum;
    }
    case 1: {
      float value = 0;
      if (n > 0) {
        for (i32 i = 1; i <= n; ++i)
          value += float(firms.firm_rating_of_day(firms.group_firm(kGameGoalsPlayerGroup, i), kLatestDay - days_back));
        // Two firms rated 80 and 60 give 140 / 2 / 20 = 3.5. Without the test of n an empty group
        // would divide by zero.
        value = value / float(n) / 20;
      }
      return weighted ? weigh(value, "FRATIMU_", "FRATIMUL") : value;
    }
    case 2: {
      float value = 0;
      for (i32 i = 1; i <= n; ++i)
        value += float(firms.firm_star_chef_count(firms.group_firm(kGameGoalsPlayerGroup, i)));
      return weighted ? weigh(value, "STARCHE_", "STARCHEF") : value;
    }
    case 3: {
      const float value = firms.group_series(kGameGoalsPlayerGroup, FinanceSeries::monthly, 0);
      return weighted ? weigh(value, "MAXREVE_", "MAXREVEN") : value;
    }
    case 4: {
      const float value =
          month_profit([&](i32 i) { return firms.group_series(kGameGoalsPlayerGroup, FinanceSeries::monthly, i); });
      return weighted ? weigh(value, "MAXPROF_", "MAXPROFI") : value;
    }
    case 5: {
      float value = goal_points_base;
      // A game-score goal with points would measure this part again: while
      // the points are summed it counts without them.
      if (summing_points_) return value;
      summing_points_ = 1;
      // Points of met goals count from both lists. Testing the points first spares the measuring
      // of goals that carry none.
      for (int list = 0; list < 2; ++list) {
        const EndCond* goals = goal_list(list);
        for (i32 i = 0; i < goal_count(list); ++i)
          if (goals[i].points != 0 && goals[i].is_met(kLatestDay)) value += goals[i].points;
      }
      summing_points_ = 0;
      return value;
    }
    default:
      return 0;
  }
}

void Game::next_month() {
  // The oldest month sits at index 0 and drops out; the last slot is then free for the month just
  // ended.
  std::memmove(score_history, score_history + 1, sizeof(float) * (kScoreMonths - 1));
  score_history[kScoreMonths - 1] = eval_goal(0, true, 0);
  PanelSeam& panels = panel_seam();
  const bool title_side = panels.visible(panel_step::main_menu) || panels.visible(panel_step::select_campaign_panel) ||
                          panels.visible(panel_step::sand_box_panel) || panels.visible(panel_step::credits_screen) ||
                          game_seam().demo_screen_open();
  if (!title_side && !script_seam().tutorial_running()) check_goals(0);
  if (stage == 0) game_staff_seam().rand_cust_next_month();
}

// A force of 0 is the monthly check, above 0 declares the win and -1 the loss, both whatever the
// goals say.
void Game::check_goals(int force) {
  // Without any goal (a finished campaign goes on so) nothing is decided.
  if (force == 0 && win_goal_count == 0 && lose_goal_count == 0) return;
  if ((result == 0 && force == 0) || force > 0) {
    bool all_met = true;
    for (i32 i = 0; i < win_goal_count && all_met; ++i) all_met = win_goals[i].is_met(kLatestDay);
    if (all_met || force > 0) {
      if (stage != 0) {
        panels_api().show_win_lose(1, 1);
        result = 1;
      }
      // Leaving here keeps the deadline test below from turning goals met in the last month into a
      // loss. With stage 0 nothing is shown or recorded, but the deadline is passed over all the
      // same.
      return;
    }
  }
  if ((result == 0 && game_clock.day >= end_day && force == 0) || force == -1) {
    if (stage != 0) panels_api().show_win_lose(-1, 1);
    result = -1;
  }
}
