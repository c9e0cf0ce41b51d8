// A new game's and a loaded game's GL programs, and those of the recipe
// book's dish preview, are built under the wait cursor, in a frame drawn
// and not shown, not in a frame the player sees: the driver compiles at a
// program's first draw, seconds on a software driver. The program entry on
// a copy of the built demo data, in processes of their own sharing one
// home: the first starts a sandbox game, opens the recipe book and
// quick-saves the game, the second quick-loads it from the title.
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
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "scene/view3d.h"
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

// Programs built in the main loop's turns that presented a frame, and in
// those that did not, looked at once a turn.
struct ShownBuilds {
  u64 programs = 0, shown = 0, unshown = 0;
  u32 presents = 0;
};
ShownBuilds shown_builds;

void shown_builds_look() {
  const u64 programs = view_programs_built();
  const u32 presents = sys3d.presents.load();
  (presents != shown_builds.presents ? shown_builds.shown : shown_builds.unshown) += programs - shown_builds.programs;
  shown_builds.programs = programs, shown_builds.presents = presents;
}

// F3 opens the recipe book on its first recipe, whose dish turns in the
// preview: no frame shown from the key on built a program.
void view_first_recipe_book() {
  add_act(
      "F3 down", [] { return after_frames(5); },
      [] {
        shown_builds = {view_programs_built(), 0, 0, sys3d.presents.load()};
        plat::input_feed::key(dik::F3, true, flow_clock);
      });
  add_act(
      "F3 up", [] { return shown_builds_look(), after_frames(2); },
      [] { plat::input_feed::key(dik::F3, false, flow_clock); });
  add_act(
      "the dish preview shown", [] { return shown_builds_look(), recipe_menu_interface.is_open() && after_frames(10); },
      [] {
        const RecipeIn& book = recipe_menu_interface;
        flow.check(book.dish_view && book.dish_view->is_ready(), "no dish in the preview");
        flow.check(shown_builds.unshown > 0 && shown_builds.shown == 0,
                   "the recipe book's shown frames built " + std::to_string(shown_builds.shown) +
                       " GL programs, its unshown one " + std::to_string(shown_builds.unshown));
      });
  add_act(
      "F3 again", [] { return after_frames(2); }, [] { plat::input_feed::key(dik::F3, true, flow_clock); });
  add_act(
      "the book closed", [] { return after_frames(2); },
      [] {
        plat::input_feed::key(dik::F3, false, flow_clock);
        flow.check(!recipe_menu_interface.is_open(), "the recipe book still open");
      });
}

void view_first_quit() {
  add_act(
      "quit", [] { return after_frames(3); }, [] { plat::post_quit_message(0); });
}

int view_first_sandbox() {
  std::error_code ec;
  std::filesystem::remove_all(view_first_home(), ec);
  if (const auto stop = start_fresh_program("first-frame-sandbox", view_first_home())) return *stop;
  add_title_sandbox({.at_play = [] { view_start.before = view_programs_built(); }});
  view_first_started("the sandbox game", [] { return !sand_box_panel.is_visible() && game.ingame_ready; });
  view_first_recipe_book();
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

TEST(ViewFirstFrame, ANewGameALoadedGameAndTheDishPreviewBuildTheirGlProgramsUnshown) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  if (!std::getenv("KV_FIRST_FRAME_HOME"))
    setenv("KV_FIRST_FRAME_HOME", (kvtest::work_dir() + "/first-frame-home").c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(leave_child(view_first_sandbox())), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(leave_child(view_first_quick_load())), ::testing::ExitedWithCode(0), "");
}

}  // namespace
