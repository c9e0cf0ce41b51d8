// The campaign's road, end to end, in a process of its own: the program
// entry on a copy of the built demo data with a private home, time from the
// wait hook and input only from the platform's feed. New game, campaign 1,
// its intro, its first scenario and tutorial 1 to COMPLETE
// (support/tutorial1_road), then the player plays on at the highest speed
// while the stage starts tutorials 2 and 3: each played as the player plays
// it (the food menu set through the designer, the book and the drinks; the
// staff hired, the doors opened, the speeds and the report window), each
// lifting the bar's locks it teaches; the staff hired include a second
// chef from the chefs' list. The month runs with the doors open, its end
// meets the stage's goals, and the win screen's Next sets up the second
// stage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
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
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/win_los_in.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_city.h"
#include "support/road_input.h"
#include "support/test_support.h"
#include "support/tutorial1_road.h"
#include "view/city_view.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/firm/group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"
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

// Frames and wall time from the highest speed to the goal's notice.
u32 campaign_frames_to_goal = 0;
std::chrono::steady_clock::time_point campaign_speed_set;

void campaign_write_figures(const std::string& text) {
  if (const char* file = std::getenv("KV_CAMPAIGN_ROAD_FIGURES")) kvtest::write_text(file, text);
}

// The player's restaurant, The Copper Pot.
const Firm* camp_firm() {
  for (i32 o = 1; o <= occupier_array.size(); ++o)
    if (Occupier* occ = occupier_array[o])
      if (const Firm* f = occ->as_firm(); f && f->group_recno == 1 && std::string(f->name) == "The Copper Pot")
        return f;
  return nullptr;
}

// Frames an input is given before its effect is looked at.
bool camp_settled() { return after_frames(4); }

// The lesson's step reached, waited for a few frames since the input.
void camp_expect_step(i32 number, i32 step) {
  add_wait(
      "tutorial " + std::to_string(number) + ", step " + std::to_string(step),
      [number, step] {
        return tutorial.is_running() && tutorial.tutorial_id() == number && tutorial.cur_step() == step &&
               after_frames(2);
      },
      300);
}

void camp_click(const std::string& name, std::function<const Button2D*()> button) {
  add_click_button(name, std::move(button), camp_settled);
}

// Clicks on a button, one each 16 frames, while `done` does not hold:
// what the player does when a panel may already show the page wanted, or
// a lesson may have gone past a step by itself.
void camp_click_unless(const std::string& name, std::function<const Button2D*()> button, std::function<bool()> done) {
  add_click_button_until(name, std::move(button), std::move(done), 300);
}

void camp_bar(const std::string& name, int b) {
  camp_click(name, [b] { return &campaign_bar(b); });
}

void camp_next(i32 number, i32 step) {
  add_click_button(
      "tutorial " + std::to_string(number) + ", step " + std::to_string(step) + ": NEXT",
      [] { return &tutorial_panel.button_next; }, [] { return tutorial_panel.button_next.visible && camp_settled(); });
  camp_expect_step(number, step + 1);
}

// COMPLETE on the lesson's last step hands the game back; the player puts
// it at the highest speed again.
void camp_complete(i32 number) {
  const std::string what = "tutorial " + std::to_string(number);
  add_click_button(
      what + ": COMPLETE", [] { return &tutorial_panel.button_complete; },
      [] { return tutorial.is_finished() && tutorial_panel.button_complete.visible && camp_settled(); });
  add_check(
      what + " done", [] { return !tutorial_panel.is_visible() && after_frames(5); },
      [number] {
        flow.check(!tutorial.is_running(), "tutorial " + std::to_string(number) + " still runs");
        flow.check(game.tutorial_level == number, "the tutorial level " + std::to_string(game.tutorial_level));
      });
  camp_bar(what + ": speed 4 again", BotBarIn::speed4);
  add_check(
      what + ": the clock runs", [] { return after_frames(3); },
      [] { flow.check(sys.running == 1 && sys.speed == BotBarIn::kSpeeds[3].speed, "the game paused"); });
}

// The designer's line of a dish on the spread shown.
const FdMenuLine* camp_dish_line() {
  const FdMenuIn& d = food_menu_interface;
  for (const FdMenuLineGroup& g : d.groups)
    for (const auto& l : g.lines)
      if (d.current_page >= 1 && l->kind == FdMenuLine::kDish &&
          (l->page == d.current_page || l->page == d.current_page + 1))
        return l.get();
  return nullptr;
}

std::pair<i32, i32> camp_list_head() {
  const RecipeIn& b = recipe_menu_interface;
  return {b.x1 + 100, b.y1 + 88};
}

// Tutorial 2 as the player plays it: the designer from the bar, the book
// from its add button, a main course put on the menu, a drink, the title's
// arrows, a dish opened from its page and the designer again.
void plan_campaign_tutorial2() {
  constexpr i32 kMainCourseTab = 3;
  camp_bar("tutorial 2: the menu button", BotBarIn::menu);
  camp_expect_step(2, 1);
  camp_click("tutorial 2: the designer's add button", [] { return &food_menu_interface.add_button; });
  camp_expect_step(2, 2);
  for (i32 s = 2; s <= 4; ++s) camp_next(2, s);
  camp_click("tutorial 2: the main courses", [] { return &recipe_menu_interface.slots[kMainCourseTab].tab; });
  add_click_at("tutorial 2: the list open", camp_list_head, camp_settled);
  // A recipe picked in the open list closes it.
  add_click_button(
      "tutorial 2: a recipe picked",
      [] {
        const RecipeIn& b = recipe_menu_interface;
        const auto& rows = b.slots[kMainCourseTab].rows;
        const size_t at = size_t(std::max(b.scroll.pos, 1) - 1);
        return at < rows.size() ? &*rows[at] : nullptr;
      },
      [] { return recipe_menu_interface.dropdown_open && camp_settled(); });
  camp_expect_step(2, 6);
  camp_click("tutorial 2: onto the menu", [] { return &recipe_menu_interface.to_menu; });
  add_click_button(
      "tutorial 2: the book's message read", [] { return &recipe_menu_interface.message.ok_button; },
      [] { return recipe_menu_interface.message.is_open() && camp_settled(); });
  camp_expect_step(2, 7);
  camp_click("tutorial 2: back to the designer", [] { return &recipe_menu_interface.designer; });
  camp_expect_step(2, 8);
  camp_next(2, 8);
  camp_next(2, 9);
  camp_click("tutorial 2: the drinks", [] { return &food_menu_interface.beverage_button; });
  camp_expect_step(2, 11);
  add_click_button(
      "tutorial 2: a drink",
      [] { return beverage_panel.type17_buttons.empty() ? nullptr : beverage_panel.type17_buttons.front(); },
      [] { return beverage_panel.is_visible() && camp_settled(); });
  camp_click("tutorial 2: the drinks' OK", [] { return &beverage_panel.ok_button; });
  camp_expect_step(2, 12);
  camp_next(2, 12);
  camp_click("tutorial 2: the title's arrows", [] { return &food_menu_interface.title_tab; });
  add_click_button(
      "tutorial 2: the title set", [] { return &food_menu_interface.title_tab; },
      [] { return food_menu_interface.title_left.visible && after_frames(6); });
  camp_expect_step(2, 14);
  camp_next(2, 14);
  // The designer came back on the spread with the dish (the cover turned).
  add_double_click_at(
      "tutorial 2: the dish on its page",
      [] {
        const FdMenuLine* l = camp_dish_line();
        flow.check(l != nullptr, "no dish on the spread");
        return l ? std::pair<i32, i32>{l->main.x1 + 100, l->main.y1 + 10} : std::pair<i32, i32>{-1, -1};
      },
      [] { return food_menu_interface.current_page >= 1 && camp_settled(); });
  camp_expect_step(2, 16);
  camp_next(2, 16);
  camp_click("tutorial 2: the designer again", [] { return &recipe_menu_interface.designer; });
  camp_expect_step(2, 18);
  add_click_button(
      "tutorial 2, step 18: NEXT", [] { return &tutorial_panel.button_next; },
      [] { return tutorial_panel.button_next.visible && camp_settled(); });
  camp_complete(2);
  add_check(
      "the menu set", [] { return after_frames(3); },
      [] {
        const Firm* f = camp_firm();
        const FoodMenu* m = f && f->food_menu_recno ? food_menu_array[f->food_menu_recno] : nullptr;
        flow.check(m && m->dish_count() >= 1 && m->beverage_count() >= 1, "no dish or drink on The Copper Pot's menu");
      });
  camp_click("the designer closed", [] { return &food_menu_interface.close_button; });
  add_check("back in the restaurant", camp_settled,
            [] { flow.check(!food_menu_interface.is_open(), "the designer still open"); });
}

void camp_hire(i32 role) {
  const std::string what = "hire role " + std::to_string(role);
  add_pick_hire_row(what, role);
  camp_click(what + ": yes", [] { return &chef_panel.btn_hire_yes; });
  add_key(what + ": read the message", dik::RETURN, [] { return chef_panel.popup_1.is_open() && after_frames(3); });
}

// Tutorial 3 as the player plays it: the staff panel, the four kinds of
// staff hired, the overview's porter, the doors opened, the speeds stopped
// and started, the report window's reports and goals pages.
void plan_campaign_tutorial3() {
  camp_bar("tutorial 3: the staff button", BotBarIn::chef);
  camp_expect_step(3, 1);
  camp_click("tutorial 3: hire", [] { return &chef_panel.btn_hire; });
  camp_expect_step(3, 2);
  // A second cook from the chefs' list, one who knows the menu's main course.
  camp_hire(kUnitChef);
  add_check("tutorial 3: a second chef", camp_settled, [] {
    i32 chefs = 0;
    if (const Firm* f = camp_firm())
      for (i32 i = 1; i <= f->unit_count(); ++i)
        if (Unit* u = unit_array[f->get_unit(i)]; u && u->as_chef()) ++chefs;
    flow.check(chefs == 2, "The Copper Pot has " + std::to_string(chefs) + " chefs");
  });
  camp_click("tutorial 3: the staff tab", [] { return &chef_panel.btn_staff_tab; });
  camp_expect_step(3, 3);
  for (i32 role : {kUnitCaptain, kUnitServer, kUnitReceptionist, kUnitPorter}) {
    camp_click_unless(
        "tutorial 3: the hiring page", [] { return &chef_panel.btn_hire; },
        [] { return !chef_panel.popup_1.is_open() && chef_panel.view == ChefIn::VIEW_HIRE; });
    camp_hire(role);
  }
  add_check("tutorial 3: the four kinds hired", camp_settled,
            [] { flow.check(tutorial_panel.work.kept.staff_kinds == 15, "not all four kinds of staff counted"); });
  // The Copper Pot's desk ends step 4 at once, and the catalogue's steps
  // may go by as well: NEXT until the staff step.
  camp_click_unless(
      "tutorial 3: NEXT to the staff step", [] { return &tutorial_panel.button_next; },
      [] { return tutorial.cur_step() >= 7; });
  camp_expect_step(3, 7);
  camp_bar("tutorial 3: the staff button again", BotBarIn::chef);
  camp_expect_step(3, 8);
  camp_click("tutorial 3: the switch button", [] { return &chef_panel.btn_switch; });
  camp_expect_step(3, 9);
  camp_click("tutorial 3: a porter", [] {
    const StaffList& porters = chef_panel.staff_lists[kUnitPorter - 1];
    return porters.count >= 1 ? &porters.rows[0].button : nullptr;
  });
  camp_expect_step(3, 10);
  camp_next(3, 10);
  camp_bar("tutorial 3: open", BotBarIn::open);
  camp_expect_step(3, 12);
  add_check(
      "the doors open", [] { return true; },
      [] { flow.check(camp_firm() && camp_firm()->in_business == 1, "The Copper Pot not open"); });
  // The lesson holds the clock; a speed button sets it going, and NEXT shows.
  camp_bar("tutorial 3: a speed", BotBarIn::speed4);
  camp_next(3, 12);
  camp_bar("tutorial 3: stop", BotBarIn::stop);
  camp_bar("tutorial 3: play", BotBarIn::play);
  camp_expect_step(3, 14);
  camp_next(3, 14);
  camp_bar("tutorial 3: the report window", BotBarIn::report);
  // The window opens on the page it showed last; on the reports page the
  // tab's step is over at once.
  add_wait("tutorial 3: the report window open", [] { return report_panel.is_visible() && camp_settled(); });
  camp_click_unless(
      "tutorial 3: the reports page", [] { return &report_panel.tabs[RepoIn::reports]; },
      [] { return report_panel.page == RepoIn::reports; });
  camp_expect_step(3, 17);
  for (i32 s = 17; s <= 19; ++s) camp_next(3, s);
  camp_click("tutorial 3: the goals page", [] { return &report_panel.tabs[RepoIn::goals]; });
  camp_expect_step(3, 21);
  camp_click("tutorial 3: the goal view", [] { return &report_goal_panel.goal_button; });
  camp_expect_step(3, 22);
  add_click_button(
      "tutorial 3, step 22: NEXT", [] { return &tutorial_panel.button_next; },
      [] { return tutorial_panel.button_next.visible && camp_settled(); });
  camp_complete(3);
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
// book), at ten tutorial 3 (staff, doors, speeds, the report window); the
// bar then offers all of them. The month runs out with the doors open, its
// end wins the stage and Next leads to the second.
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
  plan_campaign_tutorial2();
  campaign_wait_tutorial(3);
  plan_campaign_tutorial3();
  add_check(
      "the whole bar the player's", [] { return after_frames(5); },
      [] {
        flow.check(city_view.current_mode().is_game_mode(), "not inside the restaurant");
        // The doors open: the bar offers to close them.
        for (int b : {BotBarIn::chef, BotBarIn::menu, BotBarIn::close, BotBarIn::report, BotBarIn::recipe,
                      BotBarIn::restaurant, BotBarIn::customer})
          flow.check(campaign_bar(b).enabled, "bar button " + std::to_string(b) + " still locked");
        flow.check(camp_firm() && camp_firm()->in_business == 1, "The Copper Pot not open");
      });
  // The month's report comes first; the goals' notice waits under it.
  add_wait(
      "the month's report", [] { return end_of_month_report.is_visible() && end_of_month_report.active; },
      kCampaignMonthFrames);
  add_click_button(
      "the report read", [] { return &end_of_month_report.proceed; },
      [] { return end_of_month_report.proceed.visible && after_frames(10); });
  // Both goals met at the month's end: the stage is won, and the win
  // screen's Next sets up the second stage.
  add_wait("the stage's win screen",
           [] { return !end_of_month_report.is_visible() && win_lose_screen.is_visible() && after_frames(10); });
  add_screen("campaign-goals", [] { return true; });
  add_check(
      "the goals as the win screen shows them", [] { return true; },
      [] {
        campaign_frames_to_goal = sys.update_count - campaign_frames_to_goal;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - campaign_speed_set).count();
        char figures[200];
        std::snprintf(figures, sizeof figures,
                      "%u frames, %.1f s at the highest speed to the month's goals; score %.1f, satisfaction %.1f",
                      campaign_frames_to_goal, seconds, double(game.eval_goal(0, true, 1)),
                      double(game.win_goal_count == 2 ? game.win_goals[1].get_progress(WinLosIn::kPeriod) : 0));
        campaign_write_figures(figures);
        flow.check(game.win_goal_count == 2 && game.win_goals[0].type() == goal_type::game_score,
                   "the stage's goals changed");
        const bool score = game.win_goals[0].is_met(WinLosIn::kPeriod);
        const bool guests = game.win_goal_count == 2 && game.win_goals[1].is_met(WinLosIn::kPeriod);
        flow.check(score, "the score's goal not met");
        flow.check(guests, "the guests' goal not met");
        flow.check(win_lose_screen.mode == 1 && win_lose_screen.result == 1, "no win screen");
        flow.check(win_lose_screen.next_button.visible, "no Next on the win screen");
        flow.check(game.stage == 1, "the stage " + std::to_string(game.stage));
      });
  add_click_button("the next stage", [] { return &win_lose_screen.next_button; });
  add_wait("the second stage set up",
           [] { return !win_lose_screen.is_visible() && game.stage == 2 && after_frames(10); });
  // The second stage's script runs once the city is shown, which the road
  // does not reach yet.
  add_check(
      "the second stage", [] { return true; },
      [] {
        flow.check(game.stage == 2, "the stage " + std::to_string(game.stage));
        flow.check(!win_lose_screen.is_visible(), "the win screen still shows");
      });
}

int run_campaign_road() {
  std::filesystem::remove_all(campaign_road_home());
  if (const auto stop = start_fresh_program("campaign_road", campaign_road_home())) return *stop;
  kvtest::road_to_first_scenario(kvtest::Intro::skipped);
  kvtest::play_tutorial1();
  plan_campaign_play_on();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
  plat::set_calendar_seconds_source([] { return kCampaignSeedSeconds; });
  const int code = run_program("campaign-road");
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

TEST(CampaignRoad, ThroughTheFirstStagesLessonsToTheMonthsGoals) {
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
