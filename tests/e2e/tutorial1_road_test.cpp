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

#include "app/program_entry.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "core/save_folder.h"
#include "gfx/video_config.h"
#include "platform/messages.h"
#include "platform/timer.h"
#include "play/panels/player_flow.h"
#include "support/demo_city.h"
#include "support/test_support.h"
#include "support/tutorial1_road.h"
#include "wiring.h"

namespace {

using namespace playerflow;

void road_plan() {
  kvtest::road_to_first_scenario();
  kvtest::play_tutorial1();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
}

int run_tutorial1_road() {
  if (!kvtest::enter_demo_data("tutorial1_road")) return 0;  // no demo data: nothing to run
  install_seams();
  init_save_folder(nullptr);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 1024;
  video_config.height = 768;
  if (video_config.save() != 1) return std::fprintf(stderr, "no VCONFIG.DAT\n"), 1;
  game_config.reset();
  if (game_config.save() != 1) return std::fprintf(stderr, "no CONFIG.DAT\n"), 1;

  flow_clock = 100000;
  plat::set_time_source([] { return flow_clock; });
  u32 last_update = 0;
  plat::set_wait_hook([&last_update](u32 ms) {
    flow_clock += ms ? ms : 1;
    if (sys.update_count != last_update) {
      last_update = sys.update_count;
      flow.frame();
    }
  });
  road_plan();
  std::vector<char*> argv;
  std::string word = "kelvora";
  argv.push_back(word.data());
  const int code = program_main(1, argv.data());
  plat::set_wait_hook({});

  if (!flow.failure.empty()) return std::fprintf(stderr, "%s\n", flow.failure.c_str()), 1;
  if (flow.at != flow.steps.size())
    return std::fprintf(stderr, "ended before the last step (%zu of %zu)\n", flow.at, flow.steps.size()), 1;
  if (code != 1) return std::fprintf(stderr, "program_main returned %d\n", code), 1;
  return 0;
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
