// Campaign 1's later stages won as a player wins them, each from its start:
// the stage's start saved by the game's own saver in one process, loaded
// from the title's load page in the next; the stage's goals met with what
// the stage offers, by injected input only and the game at its highest
// speed, up to the month's end; the month's report, the win screen, Next,
// and the next stage begins (after the last, the campaign's end). The
// first stage is won on the campaign road.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/sys.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "platform/local_time.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/win_los_in.h"
#include "play/panels/people/chef_in.h"
#include "play/script/tutorial.h"
#include "platform/input/dik.h"
#include "support/arena_contest.h"
#include "support/demo_city.h"
#include "support/road_input.h"
#include "support/stage_start.h"
#include "support/test_support.h"
#include "support/tutorial1_road.h"
#include "ui/dlg_sys.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"

namespace {

using namespace playerflow;
using namespace roadinput;

constexpr u32 kStagesSeedSeconds = 1230000000;
// A played day at the highest speed, with room to spare (the clock then
// skips to the month's first day, where the goals are judged).
constexpr u32 kStagesMonthFrames = 30000;

std::string stages_home() {
  const char* home = std::getenv("KV_STAGES_HOME");
  return home ? home : kvtest::work_dir() + "/stages-home";
}

bool stages_settled() { return after_frames(4); }

const Button2D* stages_bar(int b) { return &bot_menu_bar.buttons[b]; }

std::string stages_goals() {
  std::string text;
  for (i32 i = 0; i < game.win_goal_count; ++i) {
    char line[120];
    std::snprintf(line, sizeof line, "%sgoal %d: %.1f of %.1f", i ? "; " : "", i32(game.win_goals[i].type()),
                  double(game.win_goals[i].get_progress(WinLosIn::kPeriod)), double(game.win_goals[i].target));
    text += line;
  }
  return text;
}

void stages_click_until(const std::string& name, std::function<const Button2D*()> button, std::function<bool()> done,
                        u32 bound = kStuckFrames) {
  add_click_button_until(name, std::move(button), std::move(done), bound);
}

const Firm* viewed_named(const char* name) {
  const Firm* f = city_view.get_viewed_firm();
  return f && city_view.current_mode().is_game_mode() && std::strcmp(f->name, name) == 0 ? f : nullptr;
}

i32 staff_of(const Firm* f) {
  i32 n = 0;
  if (f)
    for (i32 i = 1; i <= f->unit_count(); ++i)
      if (Unit* u = unit_array[f->get_unit(i)]; u && u->get_type() != kUnitCustomer) ++n;
  return n;
}

void stages_hire(const std::string& what, i32 role) {
  stages_click_until(
      what + ": the hiring page", [] { return &chef_panel.btn_hire; },
      [] { return !chef_panel.popup_1.is_open() && chef_panel.view == ChefIn::VIEW_HIRE; });
  add_pick_hire_row(what, role);
  add_click_button(
      what + ": yes", [] { return &chef_panel.btn_hire_yes; }, stages_settled);
  add_key(what + ": read the message", dik::RETURN, [] { return chef_panel.popup_1.is_open() && after_frames(3); });
}

// Into the restaurant by the top bar's arrow, its staff panel, and each
// role hired from the hiring page (a chef from the chefs' tab, the others
// from the staff tab); the panel closed with `staff` people in the
// restaurant.
void stages_staff(const char* firm, std::vector<i32> roles, i32 staff) {
  const std::string name = firm;
  stages_click_until(
      "into " + name, [] { return &top_menu_bar.next_firm_button; },
      [firm] { return viewed_named(firm) != nullptr && after_frames(3); }, 1200);
  add_click_button(
      name + ": the staff button", [] { return stages_bar(BotBarIn::chef); },
      [] { return stages_bar(BotBarIn::chef)->enabled && stages_settled(); });
  bool staff_tab = false;
  for (i32 role : roles) {
    if (role != kUnitChef && !staff_tab) {
      staff_tab = true;
      add_click_button(
          name + ": the staff tab", [] { return &chef_panel.btn_staff_tab; },
          [] { return chef_panel.is_open() && !chef_panel.popup_1.is_open() && stages_settled(); });
    }
    stages_hire(name + ": hire role " + std::to_string(role), role);
  }
  add_check(name + " staffed", stages_settled, [firm, name, staff] {
    const i32 n = staff_of(viewed_named(firm));
    flow.check(n == staff, name + " has " + std::to_string(n) + " staff");
  });
  add_click_button(
      name + ": the staff panel closed", [] { return stages_bar(BotBarIn::chef); }, stages_settled);
}

void stages_speed4(const std::string& what) {
  add_click_button(
      what + ": the highest speed", [] { return stages_bar(BotBarIn::speed4); },
      [] { return stages_bar(BotBarIn::speed4)->enabled && stages_settled(); });
  add_check(
      what + ": the clock runs", [] { return after_frames(3); },
      [] { flow.check(sys.running == 1 && sys.speed == BotBarIn::kSpeeds[3].speed, "the game not at speed 4"); });
}

// The road's clock at the stage's start.
u32 stage_started_clock = 0;

// The month's end at the highest speed: its report read, then the win
// screen with every goal met, and its Next.
void stages_win(i32 stage, std::chrono::steady_clock::time_point* started) {
  const std::string what = "stage " + std::to_string(stage);
  add_wait(
      what + ": the month's report", [] { return end_of_month_report.is_visible() && end_of_month_report.active; },
      kStagesMonthFrames);
  // A page for the company and one for each restaurant.
  stages_click_until(
      what + ": the report read", [] { return &end_of_month_report.proceed; },
      [] { return !end_of_month_report.is_visible(); });
  add_wait(what + ": the win screen",
           [] { return !end_of_month_report.is_visible() && win_lose_screen.is_visible() && after_frames(10); });
  add_check(
      what + " won", [] { return true; },
      [stage, what, started] {
        // The figures go back to the parent through a file in the home.
        if (std::FILE* out = std::fopen((stages_home() + "/stage-figures.txt").c_str(), "a")) {
          std::fprintf(out, "%s: %s; %.0f s from its start, %.0f s of game time\n", what.c_str(),
                       stages_goals().c_str(),
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - *started).count(),
                       double(flow_clock - stage_started_clock) / 1000.0);
          std::fclose(out);
        }
        flow.check(game.stage == stage, "the stage " + std::to_string(game.stage));
        flow.check(game.win_goal_count >= 1, "no goals");
        for (i32 i = 0; i < game.win_goal_count; ++i)
          flow.check(game.win_goals[i].is_met(WinLosIn::kPeriod), "goal " + std::to_string(i + 1) + " not met");
        flow.check(win_lose_screen.mode == 1 && win_lose_screen.result == 1, "no win screen");
        flow.check(win_lose_screen.next_button.visible, "no Next on the win screen");
      });
  add_click_button(what + ": Next", [] { return &win_lose_screen.next_button; });
}

// The next stage set up and its script begun: its opening line shows.
void stages_next_begins(i32 stage, const char* script) {
  const std::string what = "stage " + std::to_string(stage);
  add_wait(what + " set up",
           [stage] { return !win_lose_screen.is_visible() && game.stage == stage && after_frames(5); });
  add_wait(
      what + "'s line", [] { return dialog_system.count() > 0 && after_frames(3); }, 3000);
  add_check(
      what + "'s script", [] { return true; },
      [script] {
        flow.check(std::strcmp(game.script_name, script) == 0, std::string("the stage's script ") + game.script_name);
        flow.check(game.result == 0, "the stage begins decided");
      });
}

std::chrono::steady_clock::time_point stage_started;

// Stage 3, The Harbour Contest, gone on to from the second: its lesson
// (played to its end on the lessons' road) left by the pause menu's skip,
// then the arena's contest with the player's own chef, and the day played
// out at the highest speed.
void plan_third_stage() {
  kvtest::read_stage_lines("stage 3");
  add_wait(
      "stage 3: its lesson", [] { return tutorial.is_running() && tutorial.tutorial_id() == 4 && after_frames(10); },
      3000);
  add_skip_tutorial("tutorial 4", BotBarIn::speed4);
  kvtest::plan_arena_contest();
  add_check(
      "stage 3: a place in the contest", [] { return true; },
      [] { std::fprintf(stderr, "stage 3: the contest %s\n", kvtest::arena_contest_won() ? "won" : "lost"); });
  stages_speed4("stage 3");
  stages_win(3, &stage_started);
  stages_next_begins(4, "HARBOUR4.TXT");
}

// Stage 2, The Second Kitchen: Treize à table is the company's; the player
// goes into it by the top bar's arrow, staffs it from the staff panel's
// hiring page, and plays the day out at the highest speed.
void plan_second_stage() {
  add_act(
      "stage 2's clock", [] { return true; },
      [] {
        stage_started = std::chrono::steady_clock::now();
        stage_started_clock = flow_clock;
      });
  kvtest::load_stage_start(2, "HARBOUR2.TXT", 1);
  kvtest::read_stage_lines("stage 2");
  add_check(
      "stage 2's goals", [] { return after_frames(3); },
      [] {
        flow.check(game.win_goal_count == 2, "goals: " + std::to_string(game.win_goal_count));
        flow.check(game.win_goal_count == 2 && game.win_goals[0].type() == goal_type::restaurants &&
                       game.win_goals[1].type() == goal_type::employees,
                   "not the restaurants' and the staff's goals");
        flow.check(!game.win_goals[1].is_met(kLatestDay), "the staff's goal met before any hire");
      });
  stages_staff("Treize \xe0 table", {kUnitCaptain, kUnitServer, kUnitReceptionist, kUnitPorter}, 5);
  stages_speed4("stage 2");
  stages_win(2, &stage_started);
  add_act(
      "stage 3's clock", [] { return true; },
      [] {
        stage_started = std::chrono::steady_clock::now();
        stage_started_clock = flow_clock;
      });
  stages_next_begins(3, "HARBOUR3.TXT");
  plan_third_stage();
}

// Stage 4, A Busy Season, and the fifth after it: each played out at the
// highest speed; the fifth's lesson (at nine) left by the pause menu's skip
// as a player may; the fifth's win is the campaign's end.
void plan_fourth_and_fifth_stages() {
  add_act(
      "stage 4's clock", [] { return true; },
      [] {
        stage_started = std::chrono::steady_clock::now();
        stage_started_clock = flow_clock;
      });
  kvtest::load_stage_start(4, "HARBOUR4.TXT", 1);
  kvtest::read_stage_lines("stage 4");
  stages_speed4("stage 4");
  stages_win(4, &stage_started);
  add_act(
      "stage 5's clock", [] { return true; },
      [] {
        stage_started = std::chrono::steady_clock::now();
        stage_started_clock = flow_clock;
      });
  stages_next_begins(5, "HARBOUR5.TXT");
  kvtest::read_stage_lines("stage 5");
  stages_speed4("stage 5");
  add_wait(
      "stage 5: its lesson at nine",
      [] { return tutorial.is_running() && tutorial.tutorial_id() == 6 && after_frames(10); }, kStagesMonthFrames);
  add_skip_tutorial("tutorial 6", BotBarIn::speed4);
  add_check(
      "stage 5's goals", [] { return after_frames(3); },
      [] {
        flow.check(game.win_goal_count == 2 && game.win_goals[1].type() == goal_type::employees,
                   "not the restaurants' and La Cosa Nostra's staff goals");
        flow.check(game.win_goal_count == 2 && !game.win_goals[1].is_met(kLatestDay),
                   "the staff's goal met before any hire");
      });
  stages_staff("La Cosa Nostra", {kUnitCaptain, kUnitServer}, 3);
  stages_win(5, &stage_started);
  add_check(
      "the campaign's end", [] { return !win_lose_screen.is_visible() && after_frames(10); },
      [] {
        flow.check(game.stage == 5, "the stage " + std::to_string(game.stage));
        flow.check(game.win_goal_count == 0 && game.lose_goal_count == 0, "goals left after the campaign");
        flow.check(game.ingame_ready, "the game not going on");
      });
}

int stages_run(const std::string& shot, const std::function<void()>& plan, bool fresh) {
  if (fresh) std::filesystem::remove_all(stages_home());
  if (const auto stop = start_fresh_program("campaign1_stages", stages_home(), fresh)) return *stop;
  plan();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
  plat::set_calendar_seconds_source([] { return kStagesSeedSeconds; });
  set_top_speed_frame_ms(kRoadTopSpeedFrameMs);
  const int code = run_program(shot);
  set_top_speed_frame_ms(0);
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

void stages_child(const std::string& shot, const std::function<void()>& plan, bool fresh, const char* what) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(stages_run(shot, plan, fresh))), ::testing::ExitedWithCode(0), "");
  const std::string figures = stages_home() + "/stage-figures.txt";
  const std::vector<unsigned char> text = kvtest::read_file(figures);
  std::fprintf(stderr, "%s: %.0f s\n%s", what,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
               std::string(text.begin(), text.end()).c_str());
  std::filesystem::remove(figures);
}

void stages_setup() {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!std::getenv("KV_STAGES_HOME")) setenv("KV_STAGES_HOME", (kvtest::work_dir() + "/stages-home").c_str(), 1);
}

TEST(CampaignOneStages, TheSecondAndThirdStagesWonUpToTheFourth) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  stages_setup();
  // The first stage's lessons (1 to 3) are behind the player.
  stages_child(
      "campaign1-stages-s2-start",
      [] {
        kvtest::road_to_first_scenario(kvtest::Intro::skipped);
        kvtest::save_stage_start(2, 3);
      },
      true, "campaign 1 from the title to the second stage's save");
  stages_child("campaign1-stages-s2", plan_second_stage, false, "the second and third stages won");
}

TEST(CampaignOneStages, TheFourthAndFifthStagesWonToTheCampaignsEnd) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  stages_setup();
  // The lessons up to the contest's (5) are behind the player.
  stages_child(
      "campaign1-stages-s4-start",
      [] {
        kvtest::road_to_first_scenario(kvtest::Intro::skipped);
        kvtest::save_stage_start(4, 5);
      },
      true, "campaign 1 from the title to the fourth stage's save");
  stages_child("campaign1-stages-s4", plan_fourth_and_fifth_stages, false, "the fourth and fifth stages won");
}

}  // namespace
