#pragma once
// The tutorials' step tests: The Copper Pot of the title world shown inside
// at 1024 x 768, a tutorial started and its help panel opened, frames run
// as the city view runs them (the panels' updates, their drawing into the
// offscreen frame, then the city view's input with the tutorial's gate),
// clicks and keys made as a player makes them, and every frame's texts
// read as the player sees them. What a test changes of the restaurant goes
// back afterwards; the rest is the tutorial fixture's.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "play/panels/tutor_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"

namespace tutorsteps {

class TutorStepsTest : public tutortest::TutorTest<> {
 protected:
  explicit TutorStepsTest(i32 number) : TutorTest({.storey = 1, .select_interior = true}), number_(number) {}

  void SetUp() override {
    TutorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_open_state_ = pot->open_state;
    saved_in_business_ = pot->in_business;
    for (i32 i = 1; i <= pot->unit_count(); ++i) units_before_.insert(pot->get_unit(i));
    for (i32 s = 1; s <= pot->get_floor_count(); ++s)
      if (const Floor* f = pot->get_floor(s)) {
        for (i32 i = 1; i <= f->item_count(); ++i)
          if (const Item* it = f->get_item2(i)) items_before_.insert(it->item_recno);
        for (i32 i = 1; i <= f->free_item_set_count(); ++i) sets_before_.insert(f->get_free_item_set(i));
      }
    recipes_before_ = recipe_array.size();
    saved_goal_view_ = report_goal_panel.view;
    saved_report_page_ = report_report_panel.page;
    saved_menu_ = food_menu_array.add(pot->record_no, pot->firm_kind);
    food_menu_array[saved_menu_]->copy_from(pot->food_menu_recno);
    kept_ = true;
    start_tutorial(number_);
    // Away from the screen's edges, which scroll the view.
    input.move(screen_layout.width / 2, screen_layout.height / 2);
    input.quiet();
  }

  void TearDown() override {
    if (kept_) {
      stop_tutorial();
      if (chef_panel.is_open()) chef_panel.close_and_stamp();
      if (recipe_menu_interface.is_open()) recipe_menu_interface.close();
      if (food_menu_interface.is_open()) food_menu_interface.close_and_stamp();
      if (interior_panel.is_visible()) interior_panel.hide();
      if (report_panel.is_visible()) report_panel.close();
      recipe_menu_interface.reset();
      report_goal_panel.view = saved_goal_view_;
      report_report_panel.page = saved_report_page_;
      city_view.select_room(0);
      remove_made_things();
      food_menu_array[pot->food_menu_recno]->copy_from(saved_menu_);
      food_menu_array.del(saved_menu_);
      pot->open_state = saved_open_state_;
      pot->in_business = saved_in_business_;
    }
    if (kept_ && !IsSkipped()) EXPECT_EQ(text_faults_, "") << "the texts of the lesson's frames";
    TutorTest::TearDown();
  }

  // The people, items, sets and recipes a test made go again; the pot's
  // own dining sets stay for the tests after.
  void remove_made_things() {
    for (i32 i = pot->unit_count(); i >= 1; --i) {
      const u16 u = pot->get_unit(i);
      if (units_before_.count(u) || !unit_array[u]) continue;
      Floor* fl = floor_array[unit_array[u]->f.floor];
      if (fl && fl->find_unit(u)) fl->del_unit(fl->find_unit(u));
    }
    for (i32 s = 1; s <= pot->get_floor_count(); ++s)
      if (Floor* f = pot->get_floor(s)) {
        for (i32 i = f->free_item_set_count(); i >= 1; --i)
          if (!sets_before_.count(f->get_free_item_set(i))) f->remove_item_set(i, 0, false, true);
        for (i32 i = f->item_count(); i >= 1; --i)
          if (const Item* it = f->get_item2(i); it && !items_before_.count(it->item_recno))
            f->remove_item(i, false, true);
      }
    for (i32 r = recipe_array.size(); r > recipes_before_; --r)
      if (!recipe_array.is_deleted(r)) recipe_array.del(r);
  }

  // One frame as the city view runs it.
  void frame() {
    sys.last_ms += 20;
    for (int s :
         {panel_step::bot_menu_bar, panel_step::interior_panel, panel_step::chef_panel, panel_step::food_menu_interface,
          panel_step::recipe_menu_interface, panel_step::beverage_panel, panel_step::report_panel,
          panel_step::report_report_panel, panel_step::report_goal_panel, panel_step::tutorial_panel})
      panel_seam().update(s);
    // The game update notes the restaurant on view after the panels'.
    city_view.record_viewed_firm();
    // The panels, their overlays and pop-ups in the city view's passes,
    // the help panel last.
    panelstest::draw_frame([] {
      using P = CityScreenPanel;
      panelstest::draw_city_passes({P::top_menu_bar, P::bot_menu_bar, P::interior_panel, P::chef_panel,
                                    P::food_menu_interface, P::recipe_menu_interface, P::beverage_panel,
                                    P::report_panel, P::report_report_panel, P::report_goal_panel, P::tutorial_panel});
    });
    read_frame();
    city_view.detect();
  }
  // The last frame's text faults kept, each once with the step it was first
  // seen on.
  void read_frame() {
    if (!read_texts_) return;
    for (const std::string& f : panelstest::text_faults())
      if (seen_faults_.insert(f).second)
        text_faults_ += "step " + std::to_string(tutorial.cur_step()) + ": " + f + "\n";
  }
  void click_at(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [&] { frame(); });
  }
  void click(const Button2D& b) { click_at((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2); }
  void click_bar(const char* tooltip) {
    const Button2D* b = TutorIn::bottom_button(tooltip);
    ASSERT_NE(b, nullptr) << tooltip;
    click(*b);
  }
  void key(u32 k) {
    panelstest::key_frames(input, k, [&] { frame(); });
  }
  void hover(const Button2D& b) {
    input.move((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
    frame();
  }
  static bool next_shown() { return tutorial_panel.button_next.visible != 0; }
  // A frame with NEXT clicked.
  void click_next() {
    frame();
    click(tutorial_panel.button_next);
  }
  FoodMenu& menu() const { return *food_menu_array[pot->food_menu_recno]; }

  // Off for frames of a state a test made behind the panels' backs.
  bool read_texts_ = true;

 private:
  i32 number_;
  bool kept_ = false;
  decltype(Firm::open_state) saved_open_state_{};
  i8 saved_in_business_ = 0;
  std::set<u16> units_before_;
  std::set<i32> items_before_, sets_before_;
  i32 recipes_before_ = 0;
  i16 saved_goal_view_ = 0, saved_report_page_ = 0;
  i32 saved_menu_ = 0;
  std::set<std::string> seen_faults_;
  std::string text_faults_;
};

}  // namespace tutorsteps
