/*
 * Queues steps on the player flow that save a campaign stage's start, load it again through the
 * title menu and click away its opening lines. The save and the load share only the description
 * "stage N", which the loader compares before it presses OK. The lambdas run later, as the flow
 * reaches their steps, so they capture their values by copy.
 */
#include "support/stage_start.h"

#include <cstring>
#include <string>
#include <utility>

#include "game/game.h"
#include "platform/input/input_feed.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/player_flow.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "support/road_input.h"
#include "ui/dlg_sys.h"

namespace kvtest {

using namespace playerflow;
using namespace roadinput;

namespace {
bool stage_settled() { return after_frames(4); }
}  // namespace

void save_stage_start(i32 stage, i32 tutorial_level) {
  const std::string what = "stage " + std::to_string(stage);
  add_act(what + "'s start saved", stage_settled, [stage, what, tutorial_level] {
    game.difficulty = 0;
    game.stage = i16(stage);
    // The default of -1 leaves the level as it stands, while 0 is a real level and is set.
    if (tutorial_level >= 0) game.tutorial_level = u16(tutorial_level);
    game.setup_world();
    char name[GameFile::kNameSize + 16];
    flow.check(game_file_array.next_free_name("KV", name, sizeof name), "no free save name");
    GameFile* f = game_file_array[game_file_array.add(name)];
    flow.check(f && f->save(what.c_str()), std::string("not saved: ") + game_file_array.error_text());
  });
}

// The check keeps script as a bare pointer, so the string must outlive the flow's run.
void load_stage_start(i32 stage, const char* script, i32 campaign) {
  const std::string what = "stage " + std::to_string(stage);
  const i32 bx = MainMenu::column_x(1024) + 115, row0 = MainMenu::column_top(768) + 81 + 19;
  add_click("skip the logo's drop", 10, 10, [] { return main_menu.is_visible() && after_frames(5); });
  // Two rows of 48 put this click 96 pixels below the row that starts a new game.
  add_click("load", bx, row0 + 2 * 48, [] { return main_menu.drop.phase == 0 && after_frames(3); });
  add_click_at(
      what + ": its save's row",
      [] {
        return std::pair<i32, i32>{game_option_menu.x1 + 300, game_option_menu.y1 + 51};
      },
      [] {
        return game_option_menu.is_open() && game_option_menu.page == GameOptionMenu::load_page && after_frames(5);
      });
  add_check(what + ": the save chosen", stage_settled, [what] {
    const GameFile* f = game_option_menu.selected_save();
    flow.check(f && std::strcmp(f->description, what.c_str()) == 0, "the stage's save not chosen");
  });
  add_click_button(what + ": load it", [] { return &game_option_menu.ok_button; });
  add_check(
      what + " begins", [] { return !game_option_menu.is_open() && game.ingame_ready && after_frames(5); },
      [stage, script, campaign] {
        flow.check(game.campaign == campaign && game.stage == stage, "not at the stage");
        flow.check(std::strcmp(game.script_name, script) == 0, std::string("the stage's script ") + game.script_name);
      });
}

void read_stage_lines(const std::string& what) {
  // Without this wait, the next step could take a count of 0 before the lines open for lines
  // already read.
  add_wait(
      what + ": its lines", [] { return dialog_system.count() > 0 && after_frames(3); }, 3000);
  add_wait(
      what + ": its lines read",
      [] {
        // The clicks sit inside the polled condition so that they repeat, at since 10, 30, 50 and
        // so on, and stop once no line is left.
        if (dialog_system.count() > 0 && flow.since % 20 == 10) {
          point_at(512, 300);
          plat::input_feed::mouse_button(0, true, flow_clock);
          plat::input_feed::mouse_button(0, false, flow_clock + 1);
        }
        return dialog_system.count() == 0 && after_frames(5);
      },
      2000);
}

}  // namespace kvtest
