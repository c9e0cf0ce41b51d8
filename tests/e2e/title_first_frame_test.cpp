// The title world's GL programs are built under the wait cursor of the
// load, not in the first title frame the player sees: the driver compiles
// at a program's first draw, seconds on a software driver. What the first
// interface update brings is left to that frame. The program entry on a
// copy of the built demo data, in a process of its own, left at its first
// title frame.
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
#include "game/game.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/gfx/d3d9.h"
#include "platform/messages.h"
#include "platform/timer.h"
#include "support/demo_city.h"
#include "support/test_support.h"
#include "wiring.h"

namespace {

struct TitleFirstFrame {
  u32 clock = 100000;
  bool waited = false;  // the main loop runs, the load's wait is over
  u32 presents_then = 0;
  u64 built_then = 0, built_at_first_frame = 0;
  bool shown = false;
};

TitleFirstFrame title_first;

u64 title_programs_built() { return sys3d.device ? plat::gfx_stats(sys3d.device).programs_built : 0; }

int run_title_first_frame() {
  if (!kvtest::enter_demo_data("title_first_frame")) return 0;
  install_seams();
  init_save_folder(nullptr);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 1024;
  video_config.height = 768;
  if (video_config.save() != 1) return std::fprintf(stderr, "no VCONFIG.DAT\n"), 1;
  game_config.reset();
  if (game_config.save() != 1) return std::fprintf(stderr, "no CONFIG.DAT\n"), 1;

  plat::set_time_source([] { return title_first.clock; });
  plat::set_wait_hook([](u32 ms) {
    title_first.clock += ms ? ms : 1;
    if (title_first.shown) return;
    if (!title_first.waited) {
      if (!sys.loop_started || game.wait_flag) return;
      title_first.waited = true;
      title_first.presents_then = sys3d.presents.load();
      title_first.built_then = title_programs_built();
      return;
    }
    if (sys3d.presents.load() == title_first.presents_then) return;
    title_first.shown = true;
    title_first.built_at_first_frame = title_programs_built();
    plat::post_quit_message(0);
  });
  std::vector<char*> argv;
  std::string word = "kelvora";
  argv.push_back(word.data());
  const int code = program_main(1, argv.data());
  plat::set_wait_hook({});

  if (code != 1) return std::fprintf(stderr, "program_main returned %d\n", code), 1;
  if (!title_first.shown) return std::fprintf(stderr, "no title frame was presented\n"), 1;
  if (title_first.built_then == 0) return std::fprintf(stderr, "no GL program before the title\n"), 1;
  // Without the unshown frame the loading bar's program alone is built
  // before it, and the whole title world in it.
  if (title_first.built_at_first_frame - title_first.built_then >= title_first.built_then)
    return std::fprintf(stderr, "the first title frame built %llu GL programs, the load %llu\n",
                        static_cast<unsigned long long>(title_first.built_at_first_frame - title_first.built_then),
                        static_cast<unsigned long long>(title_first.built_then)),
           1;
  return 0;
}

int run_title_first_frame_in_child() {
  const int result = run_title_first_frame();
  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(kvtest::work_dir(), ec);
  }
  return result;
}

TEST(TitleFirstFrame, FindsTheTitleWorldsGlProgramsBuiltUnderTheWaitCursor) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(run_title_first_frame_in_child()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
