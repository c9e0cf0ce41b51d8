// The campaign's road, end to end, in a process of its own: the program
// entry on a copy of the built demo data with a private home, time from the
// wait hook and input only from the platform's feed. New game, campaign 1,
// its intro, its first scenario and tutorial 1 to COMPLETE
// (support/tutorial1_road), then the player plays on through the catalogue
// and the bottom bar while the stage starts tutorials 2 and 3, each lifting
// the bar's locks it teaches, until the scenario's first goal, the game
// score, is met: read on the month's goal notice as the player sees it and
// in the game's goal list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/sys.h"
#include "core/game_config.h"
#include "core/save_folder.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "gfx/video_config.h"
#include "platform/input/dik.h"
#include "platform/local_time.h"
#include "play/script/tutorial.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/win_los_in.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_city.h"
#include "support/road_input.h"
#include "support/test_support.h"
#include "support/tutorial1_road.h"
#include "view/city_view.h"
#include "wiring.h"

namespace {

using namespace playerflow;
using namespace roadinput;

std::string campaign_road_home() { return kvtest::work_dir() + "/campaign-home"; }

const Button2D& campaign_bar(int b) { return bot_menu_bar.buttons[b]; }

// The stage's one played day at the highest speed, with room to spare
// (the clock then skips to the month's first day).
constexpr u32 kCampaignMonthFrames = 60000;
constexpr u32 kCampaignSeedSeconds = 1230000000;

// The month-end notice's goal rows: the state cell of row `row` of the
// goal list, where a met goal's word is yellow.
constexpr u32 kCampaignMetYellow = 0xFFFF00;
constexpr i16 kNoticeGoalTop = 56, kNoticeStateX1 = 447, kNoticeStateX2 = 520;

bool campaign_state_cell_yellow(i32 row) {
  const WinLosIn& w = win_lose_screen;
  const i32 x = w.box_x(), y = w.box_y() - w.shift + kNoticeGoalTop + WinLosIn::kRowHeight * row;
  for (u32 p : kvtest::back_buffer_pixels(x + kNoticeStateX1, y, x + kNoticeStateX2, y + WinLosIn::kRowHeight - 1))
    if ((p & 0xFFFFFF) == kCampaignMetYellow) return true;
  return false;
}

// Frames and wall time from the highest speed to the goal's notice.
u32 campaign_frames_to_goal = 0;
std::chrono::steady_clock::time_point campaign_speed_set;

void campaign_write_figures(const std::string& text) {
  if (const char* file = std::getenv("KV_CAMPAIGN_ROAD_FIGURES")) kvtest::write_text(file, text);
}

// A running lesson left as a player leaves it: Esc opens the pause menu,
// its save row offers to skip the tutorial, OK confirms.
void campaign_skip_tutorial(i32 number) {
  const std::string what = "tutorial " + std::to_string(number);
  add_key(what + ": the pause menu", dik::ESCAPE, [] { return after_frames(5); });
  add_click_at(
      what + ": skip it",
      [] {
        const OptionMenu& m = option_menu;
        const OptionMenu::Layout l = OptionMenu::layout(m.y1, true, 0);
        i16 r[4];
        OptionMenu::row_rect(m.x1, l.row_y[OptionMenu::save], r);
        return std::pair<i32, i32>{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
      },
      [] { return option_menu.is_visible() && option_menu.save_row_state() == 2 && after_frames(3); });
  add_click_button(
      what + ": skipped", [] { return &option_menu.popups[OptionMenu::skip_confirm].ok_button; },
      [] { return option_menu.popups[OptionMenu::skip_confirm].is_open() && after_frames(3); });
  add_check(
      what + " left", [] { return !option_menu.is_visible() && after_frames(5); },
      [number] {
        flow.check(!tutorial.is_running(), "tutorial " + std::to_string(number) + " still runs");
        flow.check(game.tutorial_level == number, "the tutorial level " + std::to_string(game.tutorial_level));
      });
  // A skipped lesson leaves the game as its start left it, paused.
  add_click_button(what + ": speed 4 again", [] { return &campaign_bar(BotBarIn::speed4); });
  add_check(
      what + ": the clock runs", [] { return after_frames(3); },
      [] { flow.check(sys.running == 1 && sys.speed == BotBarIn::kSpeeds[3].speed, "the game paused"); });
}

// The stage's next lesson comes on the clock: tutorial `number` on the
// screen, the tutorial level raised to it.
void campaign_wait_tutorial(i32 number) {
  add_wait(
      "tutorial " + std::to_string(number) + " opens",
      [number] {
        return tutorial.is_running() && tutorial.tutorial_id() == number && tutorial_panel.is_visible() &&
               after_frames(5);
      },
      kCampaignMonthFrames);
  add_check(
      "tutorial " + std::to_string(number) + "'s level", [] { return true; },
      [number] {
        flow.check(game.tutorial_level == number, "the tutorial level " + std::to_string(game.tutorial_level));
        flow.check(tutorial.cur_step() == 0, "tutorial " + std::to_string(number) + " not on its first step");
      });
}

// Past tutorial 1 the first stage keeps the bar at the first tutorial
// level: the catalogue, the speeds, the options and the adventure are the
// player's, the staff, the menu, the doors and the report window not yet.
// The player hangs two more pictures and puts the game at the highest
// speed; at nine the stage starts tutorial 2 (the menu and the recipe
// book), at ten tutorial 3 (staff, doors, speeds, the report window),
// which the player leaves; the bar then offers all of them. The month
// runs out and its end shows the scenario's goals.
void plan_campaign_play_on() {
  add_check(
      "the first stage's bar", [] { return after_frames(5); },
      [] {
        flow.check(game.tutorial_level == 1, "the tutorial level " + std::to_string(game.tutorial_level));
        flow.check(campaign_bar(BotBarIn::interior).enabled && campaign_bar(BotBarIn::speed4).enabled,
                   "no catalogue or speed for the player");
        for (int b : {BotBarIn::chef, BotBarIn::menu, BotBarIn::open, BotBarIn::report, BotBarIn::recipe})
          flow.check(!campaign_bar(b).enabled, "bar button " + std::to_string(b) + " open to the player");
        flow.check(game.win_goal_count == 2, "goals: " + std::to_string(game.win_goal_count));
        flow.check(game.win_goal_count >= 2 && game.win_goals[0].type() == goal_type::game_score &&
                       game.win_goals[1].type() == goal_type::average_satisfaction,
                   "the scenario's goals are not the game score and the guests' satisfaction");
        flow.check(!game.win_goals[0].is_met(WinLosIn::kPeriod), "the first goal met before a month closed");
      });
  kvtest::hang_wall_items(2);
  add_key("drop the cursor's item", dik::ESCAPE, [] { return after_frames(3); });
  add_check(
      "the catalogue closed", [] { return after_frames(5); },
      [] {
        flow.check(!interior_panel.is_visible(), "the catalogue still open");
        flow.check(city_view.current_mode().is_game_mode(), "not in the restaurant's normal view");
        flow.check(sys.running == 1, "the game paused");
      });
  add_click_button("speed 4", [] { return &campaign_bar(BotBarIn::speed4); });
  add_check(
      "the highest speed", [] { return after_frames(3); },
      [] {
        flow.check(sys.speed == BotBarIn::kSpeeds[3].speed, "the game at speed " + std::to_string(sys.speed));
        campaign_speed_set = std::chrono::steady_clock::now();
        campaign_frames_to_goal = sys.update_count;
      });
  campaign_wait_tutorial(2);
  add_check(
      "the second lesson's bar", [] { return after_frames(3); },
      [] {
        flow.check(campaign_bar(BotBarIn::recipe).enabled && campaign_bar(BotBarIn::menu).enabled,
                   "no recipe book or menu in tutorial 2");
        for (int b : {BotBarIn::chef, BotBarIn::open, BotBarIn::report})
          flow.check(!campaign_bar(b).enabled, "bar button " + std::to_string(b) + " open in tutorial 2");
      });
  campaign_skip_tutorial(2);
  campaign_wait_tutorial(3);
  campaign_skip_tutorial(3);
  add_check(
      "the whole bar the player's", [] { return after_frames(5); },
      [] {
        flow.check(city_view.current_mode().is_game_mode(), "not inside the restaurant");
        for (int b : {BotBarIn::chef, BotBarIn::menu, BotBarIn::open, BotBarIn::report, BotBarIn::recipe,
                      BotBarIn::restaurant, BotBarIn::customer})
          flow.check(campaign_bar(b).enabled, "bar button " + std::to_string(b) + " still locked");
      });
  // The month's report comes first; the goals' notice waits under it.
  add_wait(
      "the month's report", [] { return end_of_month_report.is_visible() && end_of_month_report.active; },
      kCampaignMonthFrames);
  add_click_button(
      "the report read", [] { return &end_of_month_report.proceed; },
      [] { return end_of_month_report.proceed.visible && after_frames(10); });
  add_wait("the month's goal notice", [] {
    return !end_of_month_report.is_visible() && win_lose_screen.is_visible() && win_lose_screen.mode == 2 &&
           win_lose_screen.month_popup.is_open() && after_frames(10);
  });
  add_screen("campaign-goals", [] { return true; });
  add_check(
      "the first goal met", [] { return true; },
      [] {
        campaign_frames_to_goal = sys.update_count - campaign_frames_to_goal;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - campaign_speed_set).count();
        char figures[160];
        std::snprintf(figures, sizeof figures,
                      "%u frames, %.1f s at the highest speed to the month's goals; score %.1f",
                      campaign_frames_to_goal, seconds, double(game.eval_goal(0, true, 1)));
        campaign_write_figures(figures);
        const EndCond& first = game.win_goals[0];
        flow.check(first.type() == goal_type::game_score, "the first goal's kind changed");
        flow.check(first.is_met(WinLosIn::kPeriod), "the first goal not met over the closed month (" +
                                                        std::to_string(first.get_progress(WinLosIn::kPeriod)) + " of " +
                                                        std::to_string(first.target) + ")");
        flow.check(first.is_met(kLatestDay), "the first goal not met today");
        flow.check(game.win_goal_count == 2 && !game.win_goals[1].is_met(WinLosIn::kPeriod),
                   "the guests' goal met with the doors shut");
        flow.check(game.result == 0 && win_lose_screen.result == 0, "the scenario decided");
        // Both goals fit the notice's rows; its heading counts them.
        flow.check(std::string(WinLosIn::list_heading(0)).find("1 of 2") != std::string::npos,
                   std::string("the heading reads ") + WinLosIn::list_heading(0));
        flow.check(campaign_state_cell_yellow(0), "the notice does not show the first goal met");
        flow.check(!campaign_state_cell_yellow(1), "the notice shows the guests' goal met");
      });
  add_click_button("the notice read", [] { return &win_lose_screen.month_popup.ok_button; });
  add_check(
      "the notice gone", [] { return after_frames(5); },
      [] {
        flow.check(!win_lose_screen.is_visible(), "the notice still shows");
        flow.check(sys.running == 1 && sys.speed == BotBarIn::kSpeeds[3].speed, "the game not going on at its speed");
      });
}

int run_campaign_road() {
  std::filesystem::remove_all(campaign_road_home());
  if (const auto stop = start_fresh_program("campaign_road", campaign_road_home())) return *stop;
  kvtest::road_to_first_scenario();
  kvtest::play_tutorial1();
  plan_campaign_play_on();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
  plat::set_calendar_seconds_source([] { return kCampaignSeedSeconds; });
  const int code = run_program("campaign-road");
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

TEST(CampaignRoad, ThroughTutorialOneToTheFirstGoal) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's figures come back through a file this process names: the
  // child runs this body again up to the death test and finds it set.
  if (!std::getenv("KV_CAMPAIGN_ROAD_FIGURES"))
    setenv(
        "KV_CAMPAIGN_ROAD_FIGURES",
        (std::filesystem::temp_directory_path() / ("kv-campaign-figures-" + std::to_string(getpid()) + ".txt")).c_str(),
        1);
  const std::string figures = std::getenv("KV_CAMPAIGN_ROAD_FIGURES");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(run_campaign_road())), ::testing::ExitedWithCode(0), "");
  const std::vector<unsigned char> text = kvtest::read_file(figures);
  std::fprintf(stderr, "the campaign road: %.0f s; %s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
               std::string(text.begin(), text.end()).c_str());
  unsetenv("KV_CAMPAIGN_ROAD_FIGURES");
  std::error_code ec;
  std::filesystem::remove(figures, ec);
}

}  // namespace
