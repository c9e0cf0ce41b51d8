// A new game's and a loaded game's GL programs are built under the wait
// cursor, in a frame drawn and not shown, not in the first frame the player
// sees: the driver compiles at a program's first draw, seconds on a
// software driver. The program entry on a copy of the built demo data, in
// processes of their own sharing one home: the first starts a sandbox game
// and quick-saves it, the second quick-loads it from the title.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "game/game.h"
#include "gfx/sys3d.h"
#include "platform/gfx/d3d9.h"
#include "platform/input/dik.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/save/game_file_array.h"
#include "support/demo_city.h"
#include "support/road_input.h"
#include "support/test_support.h"

namespace {

using namespace playerflow;
using namespace roadinput;

u64 view_programs_built() { return sys3d.device ? plat::gfx_stats(sys3d.device).programs_built : 0; }

std::string view_first_home() {
  const char* home = std::getenv("KV_FIRST_FRAME_HOME");
  return home ? home : kvtest::work_dir() + "/first-frame-home";
}

// Programs built from the input that starts the view to the end of the
// update that started it, and from there to the first frame shown.
struct ViewStart {
  u64 before = 0, started = 0;
  u32 presents = 0;
};
ViewStart view_start;

// `what` starts once the flow has reached the step after `start`; `begun`
// says when the update that started it has run.
void view_first_started(const std::string& what, std::function<bool()> begun) {
  add_act(what + ": begun", std::move(begun), [] {
    view_start.started = view_programs_built();
    view_start.presents = sys3d.presents.load();
  });
  add_act(
      what + ": its first frame shown", [] { return sys3d.presents.load() != view_start.presents; },
      [what] {
        const u64 shown = view_programs_built() - view_start.started;
        const u64 unshown = view_start.started - view_start.before;
        flow.check(unshown > 0 && shown < unshown, what + ": its first shown frame built " + std::to_string(shown) +
                                                       " GL programs, the frames before it " + std::to_string(unshown));
      });
}

// A key with Ctrl held.
void view_first_key(const std::string& name, u8 modifier, u8 key, std::function<bool()> ready) {
  flow.steps.push_back({name + ": down", std::move(ready), [modifier, key] {
                          view_start.before = view_programs_built();
                          plat::input_feed::key(modifier, true, flow_clock);
                          plat::input_feed::key(key, true, flow_clock);
                        }});
  flow.steps.push_back({name + ": up", [] { return after_frames(2); },
                        [modifier, key] {
                          plat::input_feed::key(key, false, flow_clock);
                          plat::input_feed::key(modifier, false, flow_clock);
                        }});
}

void view_first_quit() {
  add_act(
      "quit", [] { return after_frames(3); }, [] { plat::post_quit_message(0); });
}

int view_first_sandbox() {
  std::error_code ec;
  std::filesystem::remove_all(view_first_home(), ec);
  if (const auto stop = start_fresh_program("first-frame-sandbox", view_first_home())) return *stop;
  const i32 bx = MainMenu::column_x(1024) + 115, row0 = MainMenu::column_top(768) + 81 + 19;
  add_click("skip the drop", 10, 10, [] { return main_menu.is_visible() && after_frames(5); });
  add_click("sandbox", bx, row0 + 48, [] { return main_menu.drop.phase == 0 && after_frames(3); });
  add_click_button(
      "next", [] { return &sand_box_panel.next_button; },
      [] { return sand_box_panel.is_visible() && sand_box_panel.page == 1 && after_frames(5); });
  add_click_button(
      "play", [] { return &sand_box_panel.play_button; },
      [] {
        if (sand_box_panel.page != 2 || !after_frames(5)) return false;
        view_start.before = view_programs_built();
        return true;
      });
  view_first_started("the sandbox game", [] { return !sand_box_panel.is_visible() && game.ingame_ready; });
  view_first_key("quick save", dik::LCONTROL, dik::S, [] { return after_frames(10); });
  add_wait("the quick save", [] { return game_file_array.size() >= 1 && after_frames(5); });
  view_first_quit();
  return flow_exit_code(run_program("first-frame-sandbox"));
}

int view_first_quick_load() {
  if (const auto stop = start_fresh_program("first-frame-load", view_first_home(), false)) return *stop;
  add_click("skip the drop", 10, 10, [] { return main_menu.is_visible() && after_frames(5); });
  view_first_key("quick load", dik::LCONTROL, dik::L, [] { return main_menu.drop.phase == 0 && after_frames(3); });
  view_first_started("the loaded game", [] { return !main_menu.is_visible() && game.ingame_ready; });
  view_first_quit();
  return flow_exit_code(run_program("first-frame-load"));
}

TEST(ViewFirstFrame, ANewAndALoadedGameBuildTheirGlProgramsUnderTheWaitCursor) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  if (!std::getenv("KV_FIRST_FRAME_HOME"))
    setenv("KV_FIRST_FRAME_HOME", (kvtest::work_dir() + "/first-frame-home").c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(leave_child(view_first_sandbox())), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(leave_child(view_first_quick_load())), ::testing::ExitedWithCode(0), "");
}

}  // namespace
