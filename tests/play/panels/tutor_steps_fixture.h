#pragma once
// The tutorials' step tests: The Copper Pot of the title world shown inside
// at 1024 x 768, a tutorial started and its help panel opened, frames run
// as the city view runs them (the panels' updates, their drawing into the
// offscreen frame, then the city view's input with the tutorial's gate),
// clicks and keys made as a player makes them. What a test changes of the
// restaurant goes back afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "play/script/tutorial.h"
#include "scene/bmp_res.h"
#include "support/back_buffer_pixel.h"
#include "ui/widget_test_util.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"

namespace tutorsteps {

// The arrows' red of the set TUTORIN.
constexpr u32 kArrowRed = 0xE63C28;

inline bool arrow_red_in(i32 x1, i32 y1, i32 x2, i32 y2) {
  for (u32 p : kvtest::back_buffer_pixels(x1, y1, x2, y2))
    if ((p & 0xFFFFFF) == kArrowRed) return true;
  return false;
}

// An arrow at one of the rectangle's corners.
inline bool arrows_at(i32 x1, i32 y1, i32 x2, i32 y2) {
  return arrow_red_in(x1 - 24, y1 - 24, x1 - 1, y1 - 1) || arrow_red_in(x2, y1 - 24, x2 + 23, y1 - 1) ||
         arrow_red_in(x1 - 24, y2, x1 - 1, y2 + 23) || arrow_red_in(x2, y2, x2 + 23, y2 + 23);
}

inline bool arrows_at(const Button2D& b) { return arrows_at(b.x1, b.y1, b.x2, b.y2); }

class TutorStepsTest : public panelstest::PanelsTest {
 protected:
  explicit TutorStepsTest(i32 number) : number_(number) {}

  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    saved_ms_ = sys.last_ms;
    saved_view_mode_ = sys.view_mode;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign, saved_level_ = game.tutorial_level;
    game.stage = 0, game.campaign = 0, game.tutorial_level = 0;
    sys.last_ms = 500000;
    TutorIn::next_arrow_tick = 0;
    if (!tutorial_panel_res.find("TL")) tutorial_panel_res.load("TUTORIN");
    for (u16 o : city_view.get_city()->firms)
      if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr)
        if (std::strcmp(f->get_name(), "The Copper Pot") == 0 && f->group_recno == 1) pot = f;
    if (!pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    saved_open_state_ = pot->open_state;
    saved_in_business_ = pot->in_business;
    for (i32 i = 1; i <= pot->unit_count(); ++i) units_before_.insert(pot->get_unit(i));
    for (i32 s = 1; s <= pot->get_floor_count(); ++s)
      if (const Floor* f = pot->get_floor(s))
        for (i32 i = 1; i <= f->item_count(); ++i)
          if (const Item* it = f->get_item2(i)) items_before_.insert(it->item_recno);
    recipes_before_ = recipe_array.size();
    saved_goal_view_ = report_goal_panel.view;
    saved_report_page_ = report_report_panel.page;
    saved_menu_ = food_menu_array.add(pot->record_no, pot->firm_kind);
    food_menu_array[saved_menu_]->copy_from(pot->food_menu_recno);
    // The tutorial first, then the view: a tutorial's start shows its own
    // restaurant when the city has one.
    tutorial.start(number_);
    city_view.enter_firm_floor(pot->record_no, 1);
    city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
    city_view.record_viewed_firm();
    settle_camera();
    sys.view_mode = 3;
    tutorial_panel.open();
    // Away from the screen's edges, which scroll the view.
    input.move(screen_layout.width / 2, screen_layout.height / 2);
    input.quiet();
  }

  void TearDown() override {
    if (!IsSkipped() && pot) {
      tutorial_panel.hide();
      if (option_menu.is_visible()) option_menu.hide();
      if (tutorial.is_running()) {
        tutorial.cleanup();
        tutorial.stop();
      }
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
      sys.resume_game();
      sys.last_ms = saved_ms_;
      sys.view_mode = saved_view_mode_;
      game.stage = saved_stage_, game.campaign = saved_campaign_, game.tutorial_level = saved_level_;
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      main_menu.show();
    }
    PanelsTest::TearDown();
  }

  // A camera move under way ends where it was going.
  static void settle_camera() {
    if (city_view.cam_man && city_view.cam_man->is_moving())
      city_view.place_camera(city_view.cam_man->target_camera(), true);
  }

  // The people, items and recipes a test made go again.
  void remove_made_things() {
    for (i32 i = pot->unit_count(); i >= 1; --i) {
      const u16 u = pot->get_unit(i);
      if (units_before_.count(u) || !unit_array[u]) continue;
      Floor* fl = floor_array[unit_array[u]->f.floor];
      if (fl && fl->find_unit(u)) fl->del_unit(fl->find_unit(u));
    }
    for (i32 s = 1; s <= pot->get_floor_count(); ++s)
      if (Floor* f = pot->get_floor(s)) {
        for (i32 i = f->free_item_set_count(); i >= 1; --i) f->remove_item_set(i, 0, false, true);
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
    // The panels, their overlays and pop-ups, the help panel last.
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      constexpr CityScreenPanel kPanels[] = {CityScreenPanel::bot_menu_bar,
                                             CityScreenPanel::interior_panel,
                                             CityScreenPanel::chef_panel,
                                             CityScreenPanel::food_menu_interface,
                                             CityScreenPanel::recipe_menu_interface,
                                             CityScreenPanel::beverage_panel,
                                             CityScreenPanel::report_panel,
                                             CityScreenPanel::report_report_panel,
                                             CityScreenPanel::report_goal_panel};
      for (PanelStage stage : {PanelStage::draw, PanelStage::overlay, PanelStage::popup})
        for (int layer : {1, 2, 4})
          for (CityScreenPanel c : kPanels) p.draw_city_panel(c, stage, layer);
      for (int layer : {1, 2, 4}) p.draw_city_panel(CityScreenPanel::tutorial_panel, PanelStage::draw, layer);
    });
    city_view.detect();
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
    input.key(k);
    frame();
    input.key_up(k);
    frame();
  }
  void hover(const Button2D& b) {
    input.move((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
    frame();
  }
  static void go_to_step(i32 s) {
    while (tutorial.cur_step() < s) tutorial.next_step();
  }
  static bool next_shown() { return tutorial_panel.button_next.visible != 0; }
  // A frame with NEXT clicked.
  void click_next() {
    frame();
    click(tutorial_panel.button_next);
  }
  FoodMenu& menu() const { return *food_menu_array[pot->food_menu_recno]; }

  Firm* pot = nullptr;
  widgettest::InputFrames input;

 private:
  i32 number_;
  u32 saved_ms_ = 0;
  i8 saved_view_mode_ = 0;
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  decltype(game.tutorial_level) saved_level_{};
  decltype(Firm::open_state) saved_open_state_{};
  i8 saved_in_business_ = 0;
  std::set<u16> units_before_;
  std::set<i32> items_before_;
  i32 recipes_before_ = 0;
  i16 saved_goal_view_ = 0, saved_report_page_ = 0;
  i32 saved_menu_ = 0;
};

}  // namespace tutorsteps
