#pragma once
// The customer panel's test fixture: The Copper Pot of the title world
// opened and shown, guests made on its ground storey (with their visitors,
// orders and opinions) and taken away again after each test, frames drawn
// as the game runs them and input made as a player makes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "game/game_clock.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/manage/offer_fd.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/people/custom_in.h"
#include "support/back_buffer_pixel.h"
#include "ui/widget_test_util.h"
#include "scene/view_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_array.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace customertest {

using panelstest::PanelsTest;
using CustScreenPanel = CityScreenPanel;

constexpr u32 kKeyF7 = 0x41;
constexpr u32 kCustRowDark = 0xC4D6E0;   // "LISTDARK"
constexpr u32 kCustRowLight = 0xDEEAF0;  // "LISTLIGH"
constexpr u32 kCustBody = 0x466E87;      // the frame's body
constexpr u32 kGaugeTopP = 0x78E664;     // "SBAR_P"'s top row
constexpr u32 kGaugeTopM = 0xFA6E5A;     // "SBAR_M"'s top row

class CustomerPanelTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    panelstest::leave_title_menus();
    sys.set_speed(1, 0);
    ASSERT_NE(city_view.get_city(), nullptr);
    pot = panelstest::copper_pot();
    if (!pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    saved_open_state = pot->open_state;
    pot->open_state = kFirmOpen;
    saved_frame_ms = sys.last_ms;
    saved_minute = game_clock.minute;
    game_clock.minute = 12 * 60;
    sys.last_ms = 500000;
    city_view.enter_firm_floor(pot->record_no, 1);
    ASSERT_EQ(city_view.get_viewed_firm(), pot);
    storey = floor_array[pot->get_floor_recno(1)];
    ASSERT_NE(storey, nullptr);
    // The guests already there step aside: the tests count their own.
    for (i32 i = pot->unit_count(); i >= 1; --i) {
      Unit* u = unit_array[pot->get_unit(i)];
      if (u && u->f.unit_type == kUnitCustomer) {
        set_aside.push_back(u->f.record_no);
        u->f.unit_type = 0;
      }
    }
    ASSERT_TRUE(storey->find_unit_start_spot(kUnitCustomer, spot_x, spot_y, spot_room));
    // The orders need a dish on the menu.
    menu = food_menu_array[pot->food_menu_recno];
    ASSERT_NE(menu, nullptr);
    for (i32 r = 1; r <= recipe_array.size() && !added_dish; ++r)
      if (!recipe_array.is_deleted(r) && recipe_array[r]) added_dish = menu->add_dish(u16(r), 12, 1, 0, 0);
    ASSERT_GT(added_dish, 0);
    reset_panel();
    input.move(0, 0);
    input.quiet();
  }
  void TearDown() override {
    if (!IsSkipped() && pot) {
      reset_panel();
      for (i32 o : opinions)
        if (opinion_array[o]) opinion_array.del(o);
      for (i32 o : orders)
        if (food_order_array[o]) food_order_array.del(o);
      for (u16 u : guests)
        if (unit_array[u] && storey->find_unit(u)) storey->del_unit(storey->find_unit(u));
      for (u32 v : visitors)
        if (visitor_array[i32(v)]) visitor_array.del(v);
      if (added_dish && added_dish <= menu->dish_count()) menu->remove_dish(added_dish, true);
      for (u16 u : set_aside)
        if (Unit* g = unit_array[u]) g->f.unit_type = kUnitCustomer;
      pot->open_state = saved_open_state;
      sys.last_ms = saved_frame_ms;
      game_clock.minute = saved_minute;
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  void reset_panel() {
    CustomIn& p = customer_panel;
    // A test's offer button opens the dish offer once an earlier test built it.
    if (offer_favor_food_panel.is_visible()) offer_favor_food_panel.close();
    if (p.is_open()) p.close();
    p.closed_time = 0;
    p.mode = CustomIn::kListMode;
    p.page = CustomIn::kProfile;
    p.profile_tab.push(), p.order_tab.pop(), p.complaint_tab.pop();
    p.unit_recno = p.list_index = 0;
    p.list_scroll.set_pos(0);
    p.order_scroll.set_pos(0);
    p.complaint_scroll.set_pos(0);
    p.text_log = nullptr;
  }
  // One frame as the game runs it: the panel's update, the city view's
  // drawing steps of the bottom bar and the panel with its portrait, then
  // its input.
  void frame() {
    panel_seam().update(panel_step::customer_panel);
    texts.clear();
    customer_panel.text_log = &texts;
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CustScreenPanel::bot_menu_bar, PanelStage::draw, layer);
        panels_api().draw_city_panel(CustScreenPanel::customer_panel, PanelStage::draw, layer);
      }
      // The portrait after the 2D batch, as the render pass has it.
      view_2d.render();
      panels_api().draw_city_panel(CustScreenPanel::customer_panel, PanelStage::preview, 0);
    });
    customer_panel.text_log = nullptr;
    city_view.detect();
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  void click(const Button2D& b) { click(b.x1 + 4, b.y1 + 4); }
  void double_click(i32 x, i32 y) {
    panelstest::double_click_frames(input, x, y, [this] { frame(); });
  }
  void key(u32 k) {
    input.key(k);
    frame();
    input.key_up(k);
    frame();
  }
  void open_list() {
    key(kKeyF7);
    ASSERT_TRUE(customer_panel.is_open());
    frame();
  }
  // A guest of the pot's city on its ground storey; gender 1 male.
  UnitCustomer& add_guest(u8 gender = 1) {
    const u32 v = visitor_array.add(u16(pot->city_no));
    visitors.push_back(v);
    Visitor& vis = *visitor_array[i32(v)];
    vis.f.gender = i8(gender);
    vis.f.origin = Visitor::kLocal;
    const u16 unit = storey->create_unit(kUnitCustomer, spot_x, spot_y, nullptr, 0, v, 0);
    EXPECT_NE(unit, 0);
    guests.push_back(unit);
    UnitCustomer& c = *unit_array[unit]->as_customer();
    c.head.meal_status = UnitCustomer::kWaiting;
    return c;
  }
  // A dining chair of the pot, for orders to be valid.
  u32 chair() const {
    for (i32 i = 1; i <= item_array.size(); ++i)
      if (Item* it = item_array.is_deleted(i) ? nullptr : item_array[i]; it && it->as_dining_chair())
        if (const Floor* fl = floor_array[it->floor_recno]; fl && fl->get_firm() == pot) return u32(i);
    return 0;
  }
  // The guest's current order of the menu's first dish, `ago` minutes
  // old, in `state`; its record number.
  i32 give_order(UnitCustomer& c, u32 state, float ago, float price = 12) {
    FoodOrder o;
    o.init(u16(c.f.record_no), game_clock.minute - ago, chair(), u16(pot->record_no), 1, price, 0,
           menu->get_dish(added_dish), nullptr);
    const i32 r = food_order_array.add(o);
    orders.push_back(r);
    food_order_array[r]->state = state;
    c.tail.current_food_order = u16(r);
    return r;
  }
  // Shows the guest alone on `page`, a frame drawn.
  void show_alone(UnitCustomer& c, i16 page) {
    CustomIn& p = customer_panel;
    if (!p.is_open()) open_list();
    p.unit_recno = i16(c.f.record_no);
    p.list_index = 1;
    p.open_with_customer();
    p.setup_portrait_scene();
    p.build_portrait();
    p.page = page;
    frame();
  }
  // Icons of one look at (x + step k, y), k from 0: how many in a row.
  static i32 icons_in_row(i32 x, i32 y, i32 step, u32 colour, i32 most = 6) {
    i32 n = 0;
    while (n < most && kvtest::back_buffer_pixel(x + step * n, y) == colour) ++n;
    return n;
  }
  // The list's row of entry n (1-based, unscrolled).
  static i32 row_y(i32 n) { return CustomIn::kRowTop + (n - 1) * CustomIn::kRowH; }
  bool wrote(const char* text) const {
    for (const CustomText& t : texts)
      if (t.text == text) return true;
    return false;
  }

  Firm* pot = nullptr;
  Floor* storey = nullptr;
  FoodMenu* menu = nullptr;
  i32 added_dish = 0;
  i32 spot_x = 0, spot_y = 0, spot_room = 0;
  decltype(Firm::open_state) saved_open_state{};
  u32 saved_frame_ms = 0;
  float saved_minute = 0;
  std::vector<u16> guests, set_aside;
  std::vector<u32> visitors;
  std::vector<i32> orders, opinions;
  std::vector<CustomText> texts;
  widgettest::InputFrames input;
};

}  // namespace customertest
