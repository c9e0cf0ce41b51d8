#pragma once
// The staff panel's test fixture: The Copper Pot of the title world opened,
// its people and the staff records given back after each test, frames
// drawn as the game runs them and clicks made as a player makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "core/view_focus.h"
#include "game/game.h"
#include "game/tables/model_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/people/chef_in.h"
#include "platform/timer.h"
#include "support/back_buffer_pixel.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/food/mysterious_item_array.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace stafftest {

using panelstest::PanelsTest;
using widgettest::kKeyEnter;
using StaffScreenPanel = CityScreenPanel;

constexpr u32 kKeyF6 = 0x40;
constexpr u32 kPanelTop = 0x603E24;  // "panelTp"'s wood
constexpr u32 kHirePage = 0x584634;  // "hlPanel"'s field

class StaffPanelTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    panelstest::leave_title_menus();
    sys.set_speed(1, 0);
    ASSERT_NE(city_view.get_city(), nullptr);
    pot = panelstest::copper_pot();
    // The close-firm panel's sale test sells it for good.
    if (!pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    // Open, so that a new person stands on the storey the start spot names.
    saved_open_state = pot->open_state;
    pot->open_state = kFirmOpen;
    saved_frame_ms = sys.last_ms;
    sys.last_ms = 500000;
    city_view.enter_firm_floor(pot->record_no, 1);
    ASSERT_EQ(city_view.get_viewed_firm(), pot);
    for (i32 i = 1; i <= pot->unit_count(); ++i) before.insert(pot->get_unit(i));
    staff_count = staff_res.count();
    for (i32 i = 1; i <= staff_count; ++i) saved_staff.push_back(*staff_res[i]);
    if (chef_panel.is_open()) chef_panel.close();
    chef_panel.view = ChefIn::VIEW_MAIN;
    chef_panel.sb_hire.set_pos(0);
    input.move(0, 0);
    input.quiet();
  }
  void TearDown() override {
    if (!IsSkipped() && pot) {
      if (chef_panel.is_open()) chef_panel.close();
      chef_panel.view = ChefIn::VIEW_MAIN;
      plat::set_time_source(nullptr);
      // Every person a test made goes again.
      for (i32 i = pot->unit_count(); i >= 1; --i) {
        const u16 u = pot->get_unit(i);
        if (before.count(u) || !unit_array[u]) continue;
        Floor* fl = floor_array[unit_array[u]->f.floor];
        if (fl && fl->find_unit(u)) fl->del_unit(fl->find_unit(u));
      }
      pot->open_state = saved_open_state;
      sys.last_ms = saved_frame_ms;
      staff_res.set_count(staff_count);
      for (i32 i = 1; i <= staff_count; ++i) *staff_res[i] = saved_staff[size_t(i - 1)];
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  // One frame as the game runs it: the panels' update step, the city
  // view's drawing steps of the panel and the bottom bar, then its input.
  void frame() {
    panel_seam().update(panel_step::chef_panel);
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(StaffScreenPanel::bot_menu_bar, PanelStage::draw, layer);
        panels_api().draw_city_panel(StaffScreenPanel::chef_panel, PanelStage::draw, layer);
      }
    });
    city_view.detect();
  }
  void click(i32 x, i32 y, int b = 0) {
    input.press(x, y, b);
    frame();
    input.release(x, y, b);
    frame();
    input.quiet();
    frame();
  }
  void click(const Button2D& b) { click(b.x1 + 4, b.y1 + 4); }
  void key(u32 k) {
    input.key(k);
    frame();
    input.key_up(k);
    frame();
  }
  void open_by_f6() {
    key(kKeyF6);
    ASSERT_TRUE(chef_panel.is_open());
  }
  // Only the made candidates (of the viewed city and the pot's cuisine)
  // are offered from here on.
  void offer_only_made() {
    for (i32 i = 1; i <= staff_res.count(); ++i) staff_res[i]->recipe_class = 99;
  }
  i32 make_candidate(i16 role, i16 skill = 50) {
    const i32 id = staff_res.append_candidate(role, i16(pot->city_no), role == 2 ? i16(pot->cuisine_class) : 0);
    EXPECT_GT(id, 0);
    StaffInfo& r = *staff_res[id];
    r.recipe_class = i16(pot->cuisine_class);
    r.city = i16(view_focus().city);
    r.active = 1;
    r.hired = 0;
    r.skill = skill;
    return id;
  }
  // A person of the role on the storey its start spot names, looking as
  // its record does (a chef without a head shows its unique model).
  u16 place(i16 role, i32 record) {
    i32 x = 0, y = 0, room = 0;
    u16 storey = 0;
    if (!pot->find_staff_start_spot(role, x, y, storey, room)) return 0;
    const StaffInfo& s = *staff_res[record];
    UnitLook l;
    if (role == kUnitChef && s.head == 0) {
      l.unique_model = u16(s.body);
      if (const ModelUniqueInfo* m = model_res.get_unique(s.body)) l.model_class = u16(m->model_class);
    } else {
      l.model_class = u16(model_res.search_class(role == kUnitChef ? (s.gender == 'M' ? "CHEF_M" : "CHEF_F")
                                                                   : (s.gender == 'M' ? "STAFF_M" : "STAFF_F")));
      l.model_set = u16(s.head);
      l.model = u16(s.body);
    }
    u8 image[UnitLook::kSize];
    l.to_image(image);
    return floor_array[storey]->create_unit(role, x, y, image, u16(record), 0, 0);
  }
  u16 hire_new(i16 role) { return place(role, make_candidate(role)); }
  u16 new_unit() const {
    for (i32 i = 1; i <= pot->unit_count(); ++i)
      if (!before.count(pot->get_unit(i))) return pot->get_unit(i);
    return 0;
  }
  i32 units_of(i32 role) const {
    i32 n = 0;
    for (i32 i = 1; i <= pot->unit_count(); ++i)
      if (const Unit* u = unit_array[pot->get_unit(i)]) n += u->f.unit_type == role;
    return n;
  }

  // Hiring regenerates the candidates: from then on only the ones a test
  // makes are offered.
  void enter_hire_with_made_only() {
    click(chef_panel.btn_hire);
    ASSERT_EQ(chef_panel.view, ChefIn::VIEW_HIRE);
    offer_only_made();
  }

  Firm* pot = nullptr;
  decltype(Firm::open_state) saved_open_state{};
  u32 saved_frame_ms = 0;
  std::set<u16> before;
  i32 staff_count = 0;
  std::vector<StaffInfo> saved_staff;
  widgettest::InputFrames input;
};

}  // namespace stafftest
