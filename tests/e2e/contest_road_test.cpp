// The contest's road, end to end, in a process of its own: from the title
// into campaign 1's first scenario and through tutorial 1 (support/
// tutorial1_road), then, as a player does it, the bottom bar's adventure
// button, Harbourton Arena, the player's own chef and Go: the flight, the
// registration, the stage's tour, each round's dish cooked with the
// mini-game the round offers played, the score board, the result pages,
// and the prize in the company's books. Input only from the platform's
// feed, time from the wait hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/sys.h"
#include "game/game.h"
#include "game/tables/place_name_res.h"
#include "platform/local_time.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cc_score_in.h"
#include "play/minigame/cc_win_los_in.h"
#include "play/minigame/cook_cont.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/script/tutorial.h"
#include "platform/input/dik.h"
#include "game/tables/recipe_res.h"
#include "world/food/recipe_array.h"
#include "support/arena_contest.h"
#include "support/road_input.h"
#include "support/test_support.h"
#include "support/tutorial1_road.h"
#include "view/city_view.h"
#include "view/place.h"
#include "world/firm/group.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

using namespace playerflow;
using namespace roadinput;

constexpr u32 kContestSeedSeconds = 1230000000;
std::string contest_road_home() { return kvtest::work_dir() + "/contest-home"; }

int run_contest_road() {
  std::filesystem::remove_all(contest_road_home());
  if (const auto stop = start_fresh_program("contest_road", contest_road_home())) return *stop;
  kvtest::road_to_first_scenario();
  kvtest::play_tutorial1();
  kvtest::plan_arena_contest();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
  plat::set_calendar_seconds_source([] { return kContestSeedSeconds; });
  const int code = run_program("contest-road");
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

TEST(ContestRoad, FromTheCityThroughTheArenaToThePrize) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(run_contest_road())), ::testing::ExitedWithCode(0), "");
  std::fprintf(stderr, "the contest road: %.0f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
