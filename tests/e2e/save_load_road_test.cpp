// Saving and loading through the pause menu, end to end, in a process of
// its own: the program entry on a copy of the built demo data with a
// private home, time from the wait hook and input only from the platform's
// feed. A sandbox game paused, OPT, Save Game, the new-save row, a name
// typed, OK; the game played on (the clock at the highest speed, the cash
// changed); OPT, Load Game, the save's row, OK and the question's OK bring
// back the world as it was saved, and the game goes on from there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "api/panels_api.h"
#include "app/sys.h"
#include "core/save_folder.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/city_res.h"
#include "platform/input/dik.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "support/back_buffer_pixel.h"
#include "support/road_input.h"
#include "support/test_support.h"
#include "support/world_checksum.h"
#include "view/city_view.h"
#include "wiring.h"
#include "world/city/city.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"

// Named: the program is built as one unit with the other roads.
namespace saveloadroad {

using namespace playerflow;
using namespace roadinput;

constexpr const char* kSaveName = "harbour evening";
constexpr u32 kPlayOnFrames = 150;  // at the highest speed: a stretch of game time

struct Saved {
  kvtest::WorldChecksum world;
  float cash = 0;
  u32 day = 0;
  float minute = 0;
  u16 firm = 0;
} saved;

std::string save_load_home() { return kvtest::work_dir() + "/save-load-home"; }

const Button2D& bar(int b) { return bot_menu_bar.buttons[b]; }

Firm* player_firm() {
  City* c = city_view.get_city();
  for (i32 i = 1; c && i <= c->firm_count(); ++i)
    if (Firm* f = c->get_firm(i); f && f->group_recno == 1) return f;
  return nullptr;
}

// The pause menu's row, from the bottom bar's OPT button.
void add_pause_menu_row(const std::string& what, int row) {
  add_click_button(what + ": OPT", [] { return &bar(BotBarIn::option); });
  add_click_at(
      what,
      [row] {
        const OptionMenu::Layout l = OptionMenu::layout(option_menu.y1, game.stage != 0, option_menu.vertical_offset);
        i16 r[4];
        OptionMenu::row_rect(option_menu.x1, l.row_y[row], r);
        return std::pair<i32, i32>{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
      },
      [] { return option_menu.is_visible() && after_frames(5); });
}

std::pair<i32, i32> first_row() { return {game_option_menu.x1 + 300, game_option_menu.y1 + 51}; }

void plan_sandbox() {
  add_title_sandbox();
  add_check(
      "the sandbox game", [] { return !sand_box_panel.is_visible() && game.ingame_ready && after_frames(20); },
      [] { flow.check(player_firm() != nullptr, "the player's restaurant"); });
}

void plan_save() {
  add_click_button("pause", [] { return &bar(BotBarIn::play); });
  add_pause_menu_row("Save Game", OptionMenu::save);
  // A name typed after a single click on the row goes nowhere: the map's
  // key neither opens the map nor closes the window.
  add_click_at("the new save's row once", first_row, [] {
    return game_option_menu.is_open() && game_option_menu.page == GameOptionMenu::save_page && after_frames(5);
  });
  add_typing("a name at the list", "map");
  add_check(
      "the window kept the keys", [] { return after_frames(5); },
      [] {
        flow.check(game_option_menu.is_open() && game_option_menu.page == GameOptionMenu::save_page,
                   "the save window still open");
        flow.check(game_option_menu.selected == 1 && !game_option_menu.name_box.is_open(), "the row still selected");
        flow.check(!panels_api().city_panel_visible(CityScreenPanel::mini_map), "no city map");
      });
  add_double_click_at("the new save's row", first_row, [] { return after_frames(3); });
  add_act(
      "the world as saved", [] { return game_option_menu.name_box.is_open() && after_frames(3); },
      [] {
        flow.check(sys.speed == 0, "the game paused");
        saved.world = kvtest::world_checksum();
        saved.cash = group_array[1]->get_cash();
        saved.day = game_clock.day, saved.minute = game_clock.minute;
        saved.firm = player_firm() ? player_firm()->record_no : 0;
      });
  // Typed at the name box, every letter a hotkey of the city view too.
  add_typing("the save's name", kSaveName);
  add_check(
      "the name typed", [] { return after_frames(3); },
      [] {
        flow.check(game_option_menu.is_open() && game_option_menu.name_box.is_open(), "the name box still open");
        flow.check(std::strcmp(game_option_menu.name_box.field.text, kSaveName) == 0,
                   std::string("the name box reads ") + game_option_menu.name_box.field.text);
      });
  add_click_button("OK", [] { return &game_option_menu.name_box.ok_button; });
  add_check(
      "saved", [] { return !game_option_menu.is_open() && after_frames(3); },
      [] {
        const GameFile* f = game_file_array.search("SAVE\\KV0000.SAV");
        flow.check(f != nullptr && std::strcmp(f->description, kSaveName) == 0, "the save listed under its name");
        flow.check(kvtest::world_checksum() == saved.world, "the world untouched by the save");
      });
}

// On at the highest speed, the cash changed by the hidden gift's keys.
void plan_play_on() {
  add_click_button("speed 4", [] { return &bar(BotBarIn::speed4); });
  add_act(
      "shift and alt down", [] { return after_frames(3); },
      [] {
        plat::input_feed::key(dik::LSHIFT, true, flow_clock);
        plat::input_feed::key(dik::LMENU, true, flow_clock);
      });
  add_key("C", dik::C, [] { return after_frames(2); });
  add_act(
      "shift and alt up", [] { return after_frames(2); },
      [] {
        plat::input_feed::key(dik::LMENU, false, flow_clock);
        plat::input_feed::key(dik::LSHIFT, false, flow_clock);
      });
  add_check(
      "played on", [] { return after_frames(kPlayOnFrames); },
      [] {
        flow.check(group_array[1]->get_cash() > saved.cash, "the cash changed since the save");
        flow.check(game_clock.day != saved.day || game_clock.minute > saved.minute + 10, "the clock moved on");
        flow.check(!(kvtest::world_checksum() == saved.world), "the world moved on");
      });
}

void plan_load() {
  add_pause_menu_row("Load Game", OptionMenu::load);
  add_click_at("the save's row", first_row, [] {
    return game_option_menu.is_open() && game_option_menu.page == GameOptionMenu::load_page && after_frames(5);
  });
  add_click_button(
      "OK", [] { return &game_option_menu.ok_button; },
      [] { return game_option_menu.selected == 1 && after_frames(3); });
  add_click_button(
      "the question's OK", [] { return &game_option_menu.confirm.ok_button; },
      [] { return game_option_menu.confirm.is_open() && after_frames(3); });
  add_check(
      "the loaded game", [] { return !game_option_menu.is_open() && game.ingame_ready && after_frames(3); },
      [] {
        flow.check(sys.speed == 0, "paused, as saved");
        flow.check(group_array[1]->get_cash() == saved.cash, "the cash as saved");
        flow.check(game_clock.day == saved.day && game_clock.minute == saved.minute, "the clock as saved");
        flow.check(player_firm() && player_firm()->record_no == saved.firm, "the player's restaurant");
        const kvtest::WorldChecksum now = kvtest::world_checksum();
        flow.check(now == saved.world,
                   std::string("the world as saved (first part apart: ") + saved.world.first_difference(now) + ")");
      });
  add_click_button("speed 1 after the load", [] { return &bar(BotBarIn::speed1); });
  add_check(
      "the game goes on", [] { return after_frames(60); },
      [] {
        flow.check(game_clock.day != saved.day || game_clock.minute > saved.minute, "the clock runs");
        flow.check(player_firm() != nullptr, "the restaurant still there");
      });
}

int run_save_load_road() {
  std::filesystem::remove_all(save_load_home());
  if (const auto stop = start_fresh_program("save-load", save_load_home())) return *stop;
  plan_sandbox();
  plan_save();
  plan_play_on();
  plan_load();
  add_quit_from_pause_menu();
  return flow_exit_code(run_program("save-load"));
}

}  // namespace saveloadroad

TEST(SaveLoadRoad, SavedThroughThePauseMenuPlayedOnAndLoadedBack) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(roadinput::leave_child(saveloadroad::run_save_load_road())), ::testing::ExitedWithCode(0), "");
}
