// The new player's road, end to end: the program entry run on a copy of the
// built demo data at 1024 x 768, time from the wait hook and the player's
// input fed by frame. From the title into campaign 1's first scenario,
// whose script opens tutorial 1; every step of it played through injected
// clicks and keys, each first given an input it must hold back, to
// COMPLETE; then the program is left. It runs in a
// process of its own: the program starts and stops everything it uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/messages.h"
#include "play/panels/player_flow.h"
#include "support/road_input.h"
#include "support/test_support.h"
#include "support/tutorial1_road.h"

namespace {

using namespace playerflow;

void road_plan() {
  kvtest::road_to_first_scenario();
  kvtest::play_tutorial1();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
}

int run_tutorial1_road() {
  if (const auto stop = roadinput::start_fresh_program("tutorial1_road")) return *stop;
  road_plan();
  return roadinput::flow_exit_code(roadinput::run_program("tutorial1_road", 1));
}

// The child process leaves by exit, past the test program's own clean-up:
// it removes its working folder (the copy of the data) itself.
int run_tutorial1_road_in_child() {
  const int result = run_tutorial1_road();
  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(kvtest::work_dir(), ec);
  }
  return result;
}

TEST(Tutorial1Road, FromTheTitleThroughEveryStepToComplete) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(run_tutorial1_road_in_child()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
