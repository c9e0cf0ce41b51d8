// The whole way a player takes, end to end: the program entry run on a copy
// of the built demo data at 1024 x 768, time from the wait hook and the
// player's input fed by frame. The title shows over its backdrop, a click
// skips the logo's drop, new game opens the campaign choice and Back closes
// it, campaign 2 starts after its notice, Esc pauses the game, the pause
// menu's title row goes back to a fresh title, the credits play until Esc
// and give the title back, and exit leaves the program
// with the player's view distance saved. It runs in a process of its own:
// the program starts and stops everything it uses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ui/dlg_sys.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "game/game.h"
#include "platform/input/dik.h"
#include "platform/input/input_feed.h"
#include "play/panels/menus/credits.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/player_flow.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_city.h"
#include "support/road_input.h"
#include "world/firm/group.h"

namespace {

constexpr u32 kPlayerViewDistance = 9000;
constexpr u32 kButtonUp = 0xD6C8A0;      // "bkButUp"
constexpr u32 kBookBackdrop = 0x181424;  // "Bg"
constexpr u32 kMenuFrame = 0x5C3A22;     // the pause menu's border
constexpr u32 kParchment = 0xECE2C4;     // inside a pop-up

using namespace playerflow;
// The steps of the player's way, at 1024 x 768.
void plan() {
  const i32 bx = MainMenu::column_x(1024) + 115, row0 = MainMenu::column_top(768) + 81 + 19;
  auto title_up = [] { return main_menu.is_visible() && main_menu.drop.phase != 0 && after_frames(5); };
  add_check("the title over its backdrop", title_up, [=] {
    flow.check(sys.view_mode == 3, "the city view behind the title");
    flow.check(pixel(bx + 85, row0) != kButtonUp, "no column while the logo drops");
  });
  add_click("skip the drop", 10, 10, [] { return after_frames(1); });
  add_check(
      "the column", [] { return main_menu.drop.phase == 0 && after_frames(3); },
      [=] {
        flow.check(main_menu.is_visible(), "the title stays");
        flow.check(pixel(bx + 85, row0) == kButtonUp, "the new game button at its place");
      });
  add_click("new game", bx, row0);
  add_check(
      "the campaign choice", [] { return select_campaign_panel.is_visible() && after_frames(3); },
      [] {
        flow.check(!main_menu.is_visible(), "the title hidden");
        flow.check(pixel(5, 5) == kBookBackdrop, "the book's backdrop");
      });
  add_click("back", 948, 649);
  add_check(
      "the title again", [] { return main_menu.is_visible() && after_frames(2); },
      [] { flow.check(!select_campaign_panel.is_visible(), "the choice closed"); });
  add_click("skip the drop again", 10, 10);
  add_click("new game again", bx, row0, [] { return main_menu.drop.phase == 0 && after_frames(3); });
  add_click("campaign 2", 646, 368, [] { return select_campaign_panel.is_visible() && after_frames(3); });
  add_check(
      "the notice", [] { return select_campaign_panel.notice.is_open() && after_frames(3); },
      [] {
        const PopUpWin& n = select_campaign_panel.notice;
        flow.check(pixel(n.x1 + 30, n.y2 - 35) == kParchment, "the notice drawn");
      });
  add_click("the notice's OK", 675, 527);
  add_check(
      "campaign 2 runs", [] { return game.campaign == 2 && after_frames(5); },
      [] {
        flow.check(game.stage == 1, "its first scenario");
        flow.check(game_config.tutorial_switch == 0, "the notice accepted once");
        flow.check(!main_menu.is_visible() && !select_campaign_panel.is_visible(), "no title-side screen");
        flow.check(progress_bar.kind == 0, "the loading picture finished");
        flow.check(sys.view_mode == 3, "the city view");
        flow.check(group_array.size() >= 1 && group_array[1] && group_array[1]->cash == 200000.0f,
                   "the player's campaign cash");
      });
  // The scenario's greeting holds the city's input until it is read: a
  // click ends its typing, a click on the shown line reads it.
  add_click("the greeting typed out", 512, 300, [] { return dialog_system.count() > 0 && after_frames(3); });
  add_click("the greeting read", 512, 300, [] { return after_frames(3); });
  add_key("Esc", dik::ESCAPE, [] { return dialog_system.count() == 0 && after_frames(3); });
  add_check(
      "the pause menu", [] { return option_menu.is_visible() && after_frames(3); },
      [] {
        flow.check(sys.speed == 0, "the clock paused");
        flow.check(pixel(option_menu.x1 + 2, option_menu.y1 + 100) == kMenuFrame, "the menu's frame");
      });
  add_click("the title row", 779, 622);
  add_check(
      "the title confirmation",
      [] { return option_menu.popups[OptionMenu::title_confirm].is_open() && after_frames(3); },
      [] {
        const PopUpWin& c = option_menu.popups[OptionMenu::title_confirm];
        flow.check(pixel(c.x1 + 30, c.y2 - 35) == kParchment, "the confirmation drawn");
        flow.check(sys.speed == 0, "still paused");
      });
  add_click("its OK", 605, 427);
  add_check(
      "a fresh title", [] { return main_menu.is_visible() && after_frames(3); },
      [] {
        flow.check(game.campaign == 0 && game.stage == 0, "out of the campaign");
        flow.check(!option_menu.is_visible(), "the menu closed");
        flow.check(sys.view_mode == 3, "the city view behind it");
      });
  add_click("skip the drop before the credits", 10, 10);
  add_click("credits", bx, row0 + 4 * 48, [] { return main_menu.drop.phase == 0 && after_frames(3); });
  add_check(
      "the credits play", [] { return credits_screen.is_visible() && after_frames(5); },
      [] {
        flow.check(!main_menu.is_visible(), "the title hidden");
        flow.check(credits_screen.players.size() == credits_screen.stages.size(), "a player for every stage");
        flow.check(pixel(5, 400) == 0, "the black background");
      });
  add_key("Esc over the credits", dik::ESCAPE, [] { return after_frames(3); });
  add_check(
      "the title after the credits", [] { return main_menu.is_visible() && after_frames(3); },
      [] {
        flow.check(!credits_screen.is_visible(), "the credits closed");
        flow.check(credits_screen.players.empty(), "their stages freed");
      });
  add_click("skip the drop at last", 10, 10);
  add_click("exit", bx, row0 + 5 * 48, [] { return main_menu.drop.phase == 0 && after_frames(3); });
}

int run_flow() {
  if (const auto stop = roadinput::start_fresh_program("title_flow", {}, true,
                                                       [] { game_config.view_distance = kPlayerViewDistance; }))
    return *stop;
  plan();
  if (const int failed = roadinput::flow_exit_code(roadinput::run_program("title_flow", 1))) return failed;
  if (main_menu.is_created() || select_campaign_panel.is_created() || option_menu.is_created() ||
      credits_screen.is_created())
    return std::fprintf(stderr, "a panel was not released\n"), 1;
  GameConfig saved{};
  if (saved.load() != 1) return std::fprintf(stderr, "no settings saved\n"), 1;
  if (saved.view_distance != kPlayerViewDistance)
    return std::fprintf(stderr, "view distance %u saved\n", saved.view_distance), 1;
  return 0;
}

TEST(TitleFlow, FromTheTitleIntoCampaignTwoAndBackAndOut) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(run_flow()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
