// The campaign's road, end to end, in a process of its own: the program
// entry on a copy of the built demo data with a private home, time from the
// wait hook and input only from the platform's feed. New game, campaign 1,
// its first scenario and tutorial 1 to COMPLETE (support/tutorial1_road),
// then the player plays on through the catalogue and the bottom bar until
// the scenario's first goal, the game score, is met: read on the month's
// goal notice as the player sees it and in the game's goal list.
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
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/menus/end_month_in.h"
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

// Past tutorial 1 the first stage keeps the bar at the first tutorial
// level: the catalogue, the speeds, the options and the adventure are the
// player's, the staff, the menu, the doors and the report window not yet
// (the goals page with them). So the player
// hangs two more pictures, puts the game at the highest speed and lets
// the month run out; its end shows the scenario's goals.
void plan_campaign_play_on() {
  add_check(
      "the first stage's bar", [] { return after_frames(5); },
      [] {
        flow.check(game.tutorial_level == 1, "the tutorial level " + std::to_string(game.tutorial_level));
        flow.check(campaign_bar(BotBarIn::interior).enabled && campaign_bar(BotBarIn::speed4).enabled,
                   "no catalogue or speed for the player");
        for (int b : {BotBarIn::chef, BotBarIn::menu, BotBarIn::open, BotBarIn::report})
          flow.check(!campaign_bar(b).enabled, "bar button " + std::to_string(b) + " open to the player");
        flow.check(game.win_goal_count >= 1 && game.win_goals[0].type() == goal_type::game_score,
                   "the scenario's first goal is not the game score");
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
        flow.check(game.win_goal_count >= 2 && !game.win_goals[1].is_met(WinLosIn::kPeriod),
                   "the contest's goal met unplayed");
        flow.check(game.result == 0 && win_lose_screen.result == 0, "the scenario decided");
        flow.check(campaign_state_cell_yellow(0), "the notice does not show the first goal met");
        flow.check(!campaign_state_cell_yellow(1), "the notice shows the contest's goal met");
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
  if (!kvtest::enter_demo_data("campaign_road")) return 0;
  std::filesystem::remove_all(campaign_road_home());
  use_home(campaign_road_home());
  install_seams();
  init_save_folder(nullptr);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 1024;
  video_config.height = 768;
  if (video_config.save() != 1) return std::fprintf(stderr, "no VCONFIG.DAT\n"), 1;
  game_config.reset();
  if (game_config.save() != 1) return std::fprintf(stderr, "no CONFIG.DAT\n"), 1;
  kvtest::road_to_first_scenario();
  kvtest::play_tutorial1();
  plan_campaign_play_on();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
  plat::set_calendar_seconds_source([] { return kCampaignSeedSeconds; });
  const int code = run_program("campaign-road");
  plat::set_calendar_seconds_source(nullptr);
  if (!flow.failure.empty()) return 1;
  if (flow.at != flow.steps.size())
    return std::fprintf(stderr, "ended before the last step (%zu of %zu)\n", flow.at, flow.steps.size()), 1;
  if (code != 1) return std::fprintf(stderr, "program_main returned %d\n", code), 1;
  return 0;
}

// The child process leaves by exit, past the test program's own clean-up:
// it takes its working folder (the copy of the data) away itself.
int campaign_road_in_child() {
  const int result = run_campaign_road();
  std::error_code ec;
  if (chdir("/") == 0) std::filesystem::remove_all(kvtest::work_dir(), ec);
  return result;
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
  EXPECT_EXIT(std::exit(campaign_road_in_child()), ::testing::ExitedWithCode(0), "");
  const std::vector<unsigned char> text = kvtest::read_file(figures);
  std::fprintf(stderr, "the campaign road: %.0f s; %s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
               std::string(text.begin(), text.end()).c_str());
  unsetenv("KV_CAMPAIGN_ROAD_FIGURES");
  std::error_code ec;
  std::filesystem::remove(figures, ec);
}

}  // namespace
