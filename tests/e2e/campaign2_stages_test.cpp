// Campaign 2 won stage by stage, end to end: each stage from its start (a
// save the game's own saver wrote, loaded from the title's load page, or the
// campaign's New Game for the first), its lines read, the player's
// restaurant open and the clock at the highest speed; the month's end meets
// the stage's goals, the win screen's Next sets up the next stage, whose
// start is saved for the next process. The fifth stage's lessons (7, 8 and
// 9) open in their turn and are left as a player leaves them (the lesson
// road plays them), and its Next leads into the sixth, the campaign's last,
// whose lessons (10, 11, 12) open and are left the same way; its win ends
// the campaign. Input only from the platform's feed, time from the wait
// hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sys.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "platform/local_time.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/win_los_in.h"
#include "play/panels/player_flow.h"
#include "play/script/tutorial.h"
#include "support/demo_city.h"
#include "support/road_input.h"
#include "support/stage_start.h"
#include "support/test_support.h"
#include "platform/input/input_feed.h"
#include "ui/dlg_sys.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_finance.h"
#include "world/food/food_menu.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/people/chef_in.h"
#include "platform/input/dik.h"
#include "world/unit/unit_types.h"

namespace {

using namespace playerflow;
using namespace roadinput;

constexpr u32 kCamp2SeedSeconds = 1230000000;
// One played day at the highest speed, with room to spare: the clock then
// skips to the month's first day, where the goals are judged.
constexpr u32 kStagesDayFrames = 60000;

std::string camp2_home() {
  const char* home = std::getenv("KV_STAGES_HOME");
  return home ? home : kvtest::work_dir() + "/campaign2-stages-home";
}

bool camp2_settled() { return after_frames(4); }

// The player's restaurants open for business (the company's, group 1).
i32 stages_open_firms() {
  i32 open = 0;
  for (i32 o = 1; o <= occupier_array.size(); ++o)
    if (Occupier* occ = occupier_array[o])
      if (const Firm* f = occ->as_firm(); f && f->group_recno == 1 && f->in_business == 1) ++open;
  return open;
}

// A lesson the stage starts, on the screen at its first step, then left
// from the pause menu; the clock again at the highest speed.
void stages_lesson_opens_and_is_left(i32 number) {
  const std::string what = "tutorial " + std::to_string(number);
  add_wait(
      what + " opens",
      [number] {
        if (dialog_system.count() > 0 && flow.since % 20 == 10) {
          point_at(512, 300);
          plat::input_feed::mouse_button(0, true, flow_clock);
          plat::input_feed::mouse_button(0, false, flow_clock + 1);
        }
        return tutorial.is_running() && tutorial.tutorial_id() == number && tutorial_panel.is_visible() &&
               dialog_system.count() == 0 && after_frames(5);
      },
      kStagesDayFrames);
  add_check(
      what + " at its start", [] { return true; },
      [] { flow.check(tutorial.cur_step() == 0, "not on the first step"); });
  add_skip_tutorial(what, BotBarIn::speed4);
}

std::chrono::steady_clock::time_point stages_played_from;

void camp2_click_until(const std::string& name, std::function<const Button2D*()> button, std::function<bool()> done,
                       u32 bound = 400) {
  add_click_button_until(name, std::move(button), std::move(done), bound);
}

const Firm* stages_firm() { return city_view.get_viewed_firm(); }

const FoodMenu* stages_menu() {
  const Firm* f = stages_firm();
  return f && f->food_menu_recno ? food_menu_array[f->food_menu_recno] : nullptr;
}

// The campaign's restaurant comes with its chef and no menu: the player
// puts a main course and a drink on the menu (the designer, the book, the
// drinks) and hires a captain (only a captain takes the guests' orders), a
// waiter, a receptionist and a porter, as the first campaign taught.
void stages_menu_and_staff() {
  constexpr i32 kMainCourseTab = 3;
  add_click_button(
      "the menu button", [] { return &bot_menu_bar.buttons[BotBarIn::menu]; }, camp2_settled);
  add_click_button(
      "the designer's add button", [] { return &food_menu_interface.add_button; },
      [] { return food_menu_interface.is_open() && camp2_settled(); });
  add_click_button(
      "the main courses", [] { return &recipe_menu_interface.slots[kMainCourseTab].tab; },
      [] { return recipe_menu_interface.is_open() && camp2_settled(); });
  // The tab shows its one known dish at once (the mixed casserole).
  add_click_button(
      "onto the menu", [] { return &recipe_menu_interface.to_menu; }, camp2_settled);
  add_click_button(
      "the book's message read", [] { return &recipe_menu_interface.message.ok_button; },
      [] { return recipe_menu_interface.message.is_open() && camp2_settled(); });
  add_click_button(
      "back to the designer", [] { return &recipe_menu_interface.designer; }, camp2_settled);
  add_click_button(
      "the drinks", [] { return &food_menu_interface.beverage_button; },
      [] { return food_menu_interface.is_open() && camp2_settled(); });
  add_click_button(
      "a drink", [] { return beverage_panel.type17_buttons.empty() ? nullptr : beverage_panel.type17_buttons.front(); },
      [] { return beverage_panel.is_visible() && camp2_settled(); });
  add_click_button(
      "the drinks' OK", [] { return &beverage_panel.ok_button; }, camp2_settled);
  add_click_button(
      "the designer closed", [] { return &food_menu_interface.close_button; }, camp2_settled);
  add_check("the menu set", camp2_settled, [] {
    const FoodMenu* m = stages_menu();
    flow.check(m && m->dish_count() >= 1 && m->beverage_count() >= 1, "no dish or drink on the menu");
    flow.check(!food_menu_interface.is_open(), "the designer still open");
  });
  add_click_button(
      "the staff button", [] { return &bot_menu_bar.buttons[BotBarIn::chef]; }, camp2_settled);
  for (i32 role : {kUnitCaptain, kUnitServer, kUnitReceptionist, kUnitPorter}) {
    const std::string what = "hire role " + std::to_string(role);
    camp2_click_until(
        what + ": the hiring page", [] { return &chef_panel.btn_hire; },
        [] { return !chef_panel.popup_1.is_open() && chef_panel.view == ChefIn::VIEW_HIRE; });
    add_pick_hire_row(what, role);
    add_click_button(
        what + ": yes", [] { return &chef_panel.btn_hire_yes; }, camp2_settled);
    add_key(what + ": read the message", dik::RETURN, [] { return chef_panel.popup_1.is_open() && after_frames(3); });
  }
  add_key("the staff panel closed", dik::ESCAPE, camp2_settled);
  add_check("the staff hired", camp2_settled, [] {
    const Firm* f = stages_firm();
    flow.check(f && f->unit_count() >= 5, "the restaurant has " + std::to_string(f ? f->unit_count() : 0) + " staff");
    flow.check(!chef_panel.is_open(), "the staff panel still open");
  });
}

// The player's restaurant from the top bar's arrow, and its doors opened
// from the bottom bar when they are shut.
void stages_enter_and_open(const std::string& what) {
  add_click_button(
      what + ": into the restaurant", [] { return &top_menu_bar.next_firm_button; }, camp2_settled);
  add_wait(what + ": inside", [] { return city_view.current_mode().is_game_mode() && after_frames(10); });
  if (what == "stage 1") stages_menu_and_staff();
  add_check(
      what + ": the restaurant", [] { return true; },
      [what] {
        const Firm* f = city_view.get_viewed_firm();
        flow.check(f != nullptr, what + ": no restaurant shown");
        if (!f) return;
        const FoodMenu* m = f->food_menu_recno ? food_menu_array[f->food_menu_recno] : nullptr;
        std::fprintf(stderr, "%s: %s, %d staff, %d dishes, %d drinks, open %d\n", what.c_str(), f->name,
                     f->unit_count(), m ? m->dish_count() : -1, m ? m->beverage_count() : -1, int(f->in_business));
      });
  // The bar's door button reads OPN while the doors are shut, CLS after.
  flow.steps.push_back({what + ": open",
                        [] {
                          const Firm* f = city_view.get_viewed_firm();
                          if (f && f->in_business == 1 && after_frames(4)) return true;
                          const Button2D& b = bot_menu_bar.buttons[BotBarIn::open];
                          const u32 phase = flow.since % 40;
                          if (phase == 4 && b.visible) {
                            const auto [x, y] = centre_of(b);
                            point_at(x, y);
                            plat::input_feed::mouse_move(1, 1, flow_clock);
                            plat::input_feed::mouse_move(-1, -1, flow_clock + 1);
                          } else if (phase == 6) {
                            plat::input_feed::mouse_button(0, true, flow_clock);
                          } else if (phase == 8) {
                            plat::input_feed::mouse_button(0, false, flow_clock);
                          }
                          return false;
                        },
                        [] {}, 200});
}

// The stage played at the highest speed to its month's end: the report
// read, the win screen, every goal met; Next sets up the next stage (or,
// after the last, ends the campaign).
void stages_play_to_the_win(i32 stage, i32 last_stage) {
  const std::string what = "stage " + std::to_string(stage);
  // The sixth stage opens in Harbourton, where the company's new branch
  // stands; Treize à table stays open from the fifth.
  if (stage < 6) stages_enter_and_open(what);
  if (stage == 6)
    add_check(
        what + ": Harbour Branch", [] { return true; },
        [] {
          const Firm* branch = nullptr;
          for (i32 o = 1; o <= occupier_array.size(); ++o)
            if (Occupier* occ = occupier_array[o])
              if (const Firm* f = occ->as_firm(); f && f->group_recno == 1 && std::string(f->name) == "Harbour Branch")
                branch = f;
          flow.check(branch != nullptr, "no Harbour Branch");
          flow.check(branch && branch->get_floor_count() >= 1, "Harbour Branch has no storey");
        });
  add_click_button(
      what + ": speed 4", [] { return &bot_menu_bar.buttons[BotBarIn::speed4]; }, camp2_settled);
  add_check(
      what + ": the clock runs", [] { return after_frames(3); },
      [what] {
        // The fifth and sixth stages' first lessons may already hold the clock.
        if (!tutorial.is_running())
          flow.check(sys.running == 1 && sys.speed == BotBarIn::kSpeeds[3].speed, what + ": the game paused");
        flow.check(stages_open_firms() >= 1, what + ": no restaurant of the player's open");
        flow.check(game.win_goal_count >= 1, what + ": no goal");
        stages_played_from = std::chrono::steady_clock::now();
      });
  if (stage == 5)
    for (i32 lesson : {7, 8, 9}) stages_lesson_opens_and_is_left(lesson);
  if (stage == 6)
    for (i32 lesson : {10, 11, 12}) stages_lesson_opens_and_is_left(lesson);
  add_wait(
      what + ": the month's report", [] { return end_of_month_report.is_visible() && end_of_month_report.active; },
      kStagesDayFrames);
  // A company of two restaurants has a page for each besides the whole.
  // Each page's revenue, as the player reads it, goes with the stage's
  // figures.
  // The first stage's restaurant sells: the report's revenue is above $0
  // (its one restaurant's figures are the company's page).
  const auto sold = std::make_shared<float>(0.0f);
  camp2_click_until(
      what + ": the report read", [] { return &end_of_month_report.proceed; },
      [what, sold, seen = std::make_shared<std::string>()] {
        if (end_of_month_report.is_visible() && end_of_month_report.active) {
          const Firm* f = end_of_month_report.showing_restaurant() ? city_view.get_viewed_firm() : nullptr;
          *sold = std::max(*sold, end_of_month_report.figures().m[FIN_REVENUE]);
          char line[160];
          std::snprintf(line, sizeof line, "%s: the report's %s page, revenue %.2f\n", what.c_str(),
                        f ? f->name : "company", double(end_of_month_report.figures().m[FIN_REVENUE]));
          if (*seen != line) {
            *seen = line;
            if (const char* file = std::getenv("KV_STAGES_FIGURES"))
              if (std::FILE* out = std::fopen(file, "a")) {
                std::fputs(line, out);
                std::fclose(out);
              }
          }
        }
        return !end_of_month_report.is_visible();
      });
  if (stage == 1)
    add_check(
        what + ": the restaurant's revenue", [] { return true; },
        [what, sold] { flow.check(*sold > 0, what + ": the month's report reads $0 of revenue"); });
  add_wait(what + ": the win screen",
           [] { return !end_of_month_report.is_visible() && win_lose_screen.is_visible() && after_frames(10); });
  add_check(
      what + ": its goals met", [] { return true; },
      [stage, what] {
        std::string figures;
        if (const Firm* f = city_view.get_viewed_firm()) {
          const FoodMenu* m = f->food_menu_recno ? food_menu_array[f->food_menu_recno] : nullptr;
          figures += std::string(" [") + f->name + ": " + std::to_string(f->unit_count()) + " staff, " +
                     std::to_string(m ? m->dish_count() : -1) + " dishes, " +
                     std::to_string(m ? m->beverage_count() : -1) + " drinks]";
        }
        for (i32 i = 0; i < game.win_goal_count; ++i) {
          const EndCond& g = game.win_goals[i];
          const bool met = g.is_met(WinLosIn::kPeriod);
          figures += std::string(" ") + goal_type::names[g.type() ? g.type() - 1 : 0] + " " +
                     std::to_string(g.get_progress(WinLosIn::kPeriod)) + "/" + std::to_string(g.target) +
                     (met ? " met" : " NOT met");
          flow.check(met, what + ": a goal not met:" + figures);
        }
        char line[600];
        std::snprintf(line, sizeof line, "%s: %.0f s from the highest speed to the win;%s\n", what.c_str(),
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - stages_played_from).count(),
                      figures.c_str());
        std::fputs(line, stderr);
        // The parent prints what its children played.
        if (const char* file = std::getenv("KV_STAGES_FIGURES"))
          if (std::FILE* out = std::fopen(file, "a")) {
            std::fputs(line, out);
            std::fclose(out);
          }
        flow.check(win_lose_screen.mode == 1 && win_lose_screen.result == 1, what + ": no win screen");
        flow.check(win_lose_screen.next_button.visible, what + ": no Next on the win screen");
        flow.check(game.stage == stage, what + ": the stage " + std::to_string(game.stage));
      });
  add_click_button(what + ": Next", [] { return &win_lose_screen.next_button; });
  if (stage < last_stage) {
    add_wait(what + ": the next stage set up",
             [stage] { return !win_lose_screen.is_visible() && game.stage == stage + 1; });
  } else {
    add_check(
        "the campaign's end", [] { return !win_lose_screen.is_visible() && after_frames(10); },
        [last_stage] {
          flow.check(game.stage == last_stage, "the stage " + std::to_string(game.stage));
          flow.check(game.win_goal_count == 0 && game.lose_goal_count == 0, "goals left after the campaign's end");
        });
  }
}

// The next stage begins: its lines come (its script runs).
void camp2_next_begins(i32 stage) { kvtest::read_stage_lines("stage " + std::to_string(stage)); }

int camp2_run(const std::string& shot, const std::function<void()>& plan, bool fresh) {
  if (fresh) std::filesystem::remove_all(camp2_home());
  if (const auto stop = start_fresh_program("campaign2_stages", camp2_home(), fresh)) return *stop;
  plan();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
  plat::set_calendar_seconds_source([] { return kCamp2SeedSeconds; });
  set_top_speed_frame_ms(kRoadTopSpeedFrameMs);
  const int code = run_program(shot);
  set_top_speed_frame_ms(0);
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

void camp2_child(const std::string& shot, const std::function<void()>& plan, bool fresh, const char* what) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(camp2_run(shot, plan, fresh))), ::testing::ExitedWithCode(0), "");
  std::fprintf(stderr, "%s: %.0f s\n", what,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// Each stage in a process of its own, from the start the one before saved;
// the fifth and the sixth in one (the sixth's world is the fifth's end).
TEST(Campaign2Stages, EachStageWonFromItsStartToTheCampaignsEnd) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string figures = kvtest::work_dir() + "/campaign2-stages-figures.txt";
  if (!std::getenv("KV_STAGES_FIGURES")) {
    std::filesystem::remove(figures);
    setenv("KV_STAGES_FIGURES", figures.c_str(), 1);
  }
  const struct PrintFigures {
    std::string file;
    ~PrintFigures() {
      const std::vector<unsigned char> text = kvtest::read_file(file);
      std::fprintf(stderr, "%s", std::string(text.begin(), text.end()).c_str());
    }
  } print_figures{figures};
  if (!std::getenv("KV_STAGES_HOME"))
    setenv("KV_STAGES_HOME", (kvtest::work_dir() + "/campaign2-stages-home").c_str(), 1);
  constexpr i32 kLast = 6;
  camp2_child(
      "campaign2-stage1",
      [] {
        add_title_new_campaign(2, true);
        add_check(
            "campaign 2's first stage",
            [] { return game.campaign == 2 && game.stage == 1 && sys.view_mode == 3 && after_frames(5); },
            [] { flow.check(std::string(game.script_name) == "MILL1.TXT", "the stage's script"); });
        kvtest::read_stage_lines("stage 1");
        stages_play_to_the_win(1, kLast);
        kvtest::save_stage_start(2);
        camp2_next_begins(2);
      },
      true, "stage 1 from the title to stage 2's start");
  const char* scripts[] = {"", "MILL1.TXT", "MILL2.TXT", "MILL3.TXT", "MILL4.TXT", "VALLEY1.TXT", "VALLEY2.TXT"};
  for (i32 stage = 2; stage <= 4; ++stage) {
    if (HasFailure()) return;
    camp2_child(
        "campaign2-stage" + std::to_string(stage),
        [stage, script = scripts[stage]] {
          kvtest::load_stage_start(stage, script, 2);
          kvtest::read_stage_lines("stage " + std::to_string(stage));
          stages_play_to_the_win(stage, kLast);
          kvtest::save_stage_start(stage + 1);
          if (stage + 1 < 5) camp2_next_begins(stage + 1);
        },
        false, ("stage " + std::to_string(stage)).c_str());
  }
  if (HasFailure()) return;
  camp2_child(
      "campaign2-stage5",
      [script = scripts[5]] {
        kvtest::load_stage_start(5, script, 2);
        stages_play_to_the_win(5, kLast);
        camp2_next_begins(6);
        stages_play_to_the_win(6, kLast);
      },
      false, "stages 5 and 6");
}

}  // namespace
