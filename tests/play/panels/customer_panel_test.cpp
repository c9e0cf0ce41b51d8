// The customer panel on The Copper Pot's ground storey of the title world:
// F7 and the bottom bar open its list, a row shows one guest with the
// profile, order and complaint pages and the portrait; the geometry by
// screen height, the gauges, the navigation, closing and the textures'
// release.
#include <gtest/gtest.h>

#include "app/interface_texts.h"
#include "core/screen_mode.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/customer_fixture.h"
#include "play/panels/manage/recipe_in.h"
#include "scene/scene.h"
#include "ui/panel_actor_list.h"

namespace {

using namespace customertest;

using CustomerPanel = CustomerPanelTest;

TEST_F(CustomerPanel, GeometryFollowsTheScreenHeight) {
  CustomIn& p = customer_panel;
  const i32 saved = screen_layout.height;
  struct Case {
    i32 height, x2, y2, bottom, rows, lines;
  };
  for (const Case c :
       {Case{480, 639, 479, 400, 21, 3}, Case{600, 799, 599, 520, 28, 3}, Case{768, 1023, 767, 688, 38, 5}}) {
    screen_layout.height = c.height;
    p.deinit();
    p.init();
    EXPECT_EQ(p.x2, c.x2) << c.height;
    EXPECT_EQ(p.y2, c.y2) << c.height;
    EXPECT_EQ(p.bottom, c.bottom) << c.height;
    EXPECT_EQ(p.scroll_bottom, c.y2 - 80) << c.height;
    EXPECT_EQ(p.list_rows, c.rows) << c.height;
    EXPECT_EQ(p.complaint_lines, c.lines) << c.height;
    EXPECT_EQ(p.list_scroll.y2, c.y2 - 80) << c.height;
  }
  screen_layout.height = saved;
  p.deinit();
  p.init();
  EXPECT_EQ(p.mode, CustomIn::kListMode);
  EXPECT_EQ(p.page, CustomIn::kProfile);
  EXPECT_TRUE(p.profile_tab.pushed);
  EXPECT_FALSE(p.go_list_button.enabled);
}

TEST_F(CustomerPanel, TheListsTextsReadInsideTheirBoxes) {
  add_guest();
  add_guest(2);
  open_list();
  frame();
  panelstest::expect_texts_read("guest list");
}

TEST_F(CustomerPanel, F7ListsTheGuestsAndARowShowsOne) {
  CustomIn& p = customer_panel;
  UnitCustomer& a = add_guest();
  UnitCustomer& b = add_guest(2);
  open_list();
  EXPECT_EQ(p.mode, CustomIn::kListMode);
  ASSERT_EQ(p.list_count, 2);
  EXPECT_EQ(p.entries[1].unit_recno, a.f.record_no);
  EXPECT_EQ(p.entries[2].row.y1, row_y(2));
  EXPECT_EQ(p.entries[2].row.x1, 16);
  // Alternating rows, the count at the foot, the names in black.
  EXPECT_EQ(kvtest::back_buffer_pixel(200, row_y(1) + 8), kCustRowDark);
  EXPECT_EQ(kvtest::back_buffer_pixel(200, row_y(2) + 8), kCustRowLight);
  EXPECT_EQ(kvtest::back_buffer_pixel(12, 300), kCustBody);
  EXPECT_TRUE(wrote("2"));
  EXPECT_TRUE(wrote(txt_custin.get_text("CUSTIN", 24)));
  EXPECT_TRUE(wrote(b.get_name()));
  kvtest::dump_back_buffer_if_asked("KV_DUMP_CUSTOMER_LIST", 1024, 768);
  // The second row shows that guest with its name and pages.
  click(100, row_y(2) + 8);
  kvtest::dump_back_buffer_if_asked("KV_DUMP_CUSTOMER_GUEST", 1024, 768);
  EXPECT_EQ(p.mode, CustomIn::kSingleMode);
  EXPECT_EQ(p.unit_recno, b.f.record_no);
  EXPECT_EQ(p.list_index, 2);
  EXPECT_TRUE(p.go_list_button.enabled);
  EXPECT_TRUE(wrote(b.get_name()));
  EXPECT_TRUE(wrote(txt_custin.get_text("CUSTIN", 23)));
  click(p.order_tab);
  EXPECT_EQ(p.page, CustomIn::kOrder);
  EXPECT_TRUE(p.order_tab.pushed);
  EXPECT_FALSE(p.profile_tab.pushed);
  EXPECT_TRUE(wrote(txt_custin.get_text("CUSTIN", 18)));
  // The tab of the page shown stays pushed when clicked again.
  click(p.order_tab);
  EXPECT_TRUE(p.order_tab.pushed);
  click(p.go_list_button);
  EXPECT_EQ(p.mode, CustomIn::kListMode);
  EXPECT_FALSE(p.go_list_button.enabled);
  EXPECT_EQ(p.body_actor(), nullptr);
  // F7 again closes; the page survives the close.
  key(kKeyF7);
  EXPECT_FALSE(p.is_open());
  EXPECT_EQ(p.closed_time, sys.last_ms);
  EXPECT_EQ(p.page, CustomIn::kOrder);
}

// The interior pick's calls, as the city view makes them for a guest (its
// own tests check that it makes them): the guest shown with its portrait.
TEST_F(CustomerPanel, TheInteriorPickShowsTheGuest) {
  CustomIn& p = customer_panel;
  add_guest();
  UnitCustomer& b = add_guest(2);
  open_list();
  key(kKeyF7);
  ASSERT_FALSE(p.is_open());
  PanelsApi& panels = panels_api();
  using Op = CityPanelOp;
  panels.city_panel_op(Op::customer_choose, b.f.record_no, 0);
  const i32 n = panels.city_panel_query(CityPanelQuery::customer_list_count, 0);
  ASSERT_EQ(n, 2);
  for (i32 i = 1; i <= n; ++i)
    if (panels.city_panel_query(CityPanelQuery::customer_list_entry, i) == b.f.record_no)
      panels.city_panel_op(Op::customer_set_entry, i, 0);
  EXPECT_EQ(panels.city_panel_query(CityPanelQuery::customer_list_entry, 3), 0);
  city_view.close_interfaces(true, true, false);
  for (Op op :
       {Op::customer_open_single, Op::customer_load_bitmaps, Op::customer_prepare_preview, Op::customer_set_open})
    panels.city_panel_op(op, 0, 0);
  frame();
  ASSERT_TRUE(p.is_open());
  EXPECT_TRUE(panels.city_panel_open(CustScreenPanel::customer_panel));
  EXPECT_EQ(p.mode, CustomIn::kSingleMode);
  EXPECT_EQ(p.unit_recno, b.f.record_no);
  EXPECT_EQ(p.list_index, 2);
  EXPECT_NE(p.body_actor(), nullptr);
  EXPECT_TRUE(wrote(b.get_name()));
  // The top bar taking the view elsewhere: back to the list, still open.
  customer_panel_follow_firm();
  EXPECT_TRUE(p.is_open());
  EXPECT_EQ(p.mode, CustomIn::kListMode);
  EXPECT_EQ(p.body_actor(), nullptr);
  // The view's close-all closes it and keeps the time.
  city_view.close_interfaces(true, true, false);
  EXPECT_FALSE(p.is_open());
  EXPECT_EQ(p.closed_time, sys.last_ms);
}

TEST_F(CustomerPanel, TheBottomBarButtonOpensAndCloses) {
  add_guest();
  frame();
  const Button2D& b = bot_menu_bar.buttons[BotBarIn::customer];
  click(b);
  EXPECT_TRUE(customer_panel.is_open());
  EXPECT_EQ(customer_panel.mode, CustomIn::kListMode);
  EXPECT_TRUE(b.pushed);
  click(b);
  EXPECT_FALSE(customer_panel.is_open());
}

TEST_F(CustomerPanel, GaugesShowTheirShares) {
  UnitCustomer& none = add_guest();
  UnitCustomer& served = add_guest();
  UnitCustomer& long_wait = add_guest();
  UnitCustomer& half = add_guest();
  if (!chair()) GTEST_SKIP() << "no dining chair in the pot";
  give_order(served, 4, 10, 60);
  give_order(long_wait, 1, 130, 10);
  give_order(half, 1, 60, 20);
  for (i32 i = 0; i < 5; ++i) served.opinions.push_back(0);
  for (i32 i = 0; i < 2; ++i) half.opinions.push_back(0);
  open_list();
  ASSERT_EQ(customer_panel.list_count, 4);
  const i32 wait_x = 16 + 136 + 3, bill_x = 16 + 152 + 3, complaint_x = 16 + 168 + 3;
  // No current order: no waiting gauge, no bill, no complaint.
  const i32 top1 = row_y(1) + 3;
  for (i32 x : {wait_x, bill_x, complaint_x}) EXPECT_EQ(kvtest::back_buffer_pixel(x, top1 + 9), kCustRowDark) << x;
  (void)none;
  // Served: full; 40 or more: a full bill; five complaints: full.
  const i32 top2 = row_y(2) + 3;
  for (i32 x : {wait_x, bill_x, complaint_x}) EXPECT_EQ(kvtest::back_buffer_pixel(x, top2), kGaugeTopP) << x;
  // Two hours or more: the red gauge, full.
  EXPECT_EQ(kvtest::back_buffer_pixel(wait_x, row_y(3) + 3), kGaugeTopM);
  // An hour: half; $20 of 40: half; two of five: cut 6 rows.
  const i32 top4 = row_y(4) + 3;
  EXPECT_EQ(kvtest::back_buffer_pixel(wait_x, top4 + 4), kCustRowLight);
  EXPECT_NE(kvtest::back_buffer_pixel(wait_x, top4 + 5), kCustRowLight);
  EXPECT_EQ(kvtest::back_buffer_pixel(bill_x, top4 + 4), kCustRowLight);
  EXPECT_NE(kvtest::back_buffer_pixel(bill_x, top4 + 5), kCustRowLight);
  EXPECT_EQ(kvtest::back_buffer_pixel(complaint_x, top4 + 5), kCustRowLight);
  EXPECT_NE(kvtest::back_buffer_pixel(complaint_x, top4 + 6), kCustRowLight);
}

TEST_F(CustomerPanel, ScrolledRowsAreDisabledAndAFullRestaurantListsFirst499) {
  CustomIn& p = customer_panel;
  for (i32 i = 0; i < 520; ++i) add_guest();
  open_list();
  EXPECT_EQ(p.list_count, CustomIn::kMaxListed);
  EXPECT_TRUE(wrote("499"));
  EXPECT_EQ(p.list_scroll.last, 499 - (p.list_rows - 1));
  // Row 39 lies below the window until the list scrolls by one.
  EXPECT_FALSE(p.entries[39].row.enabled);
  EXPECT_TRUE(p.entries[38].row.enabled);
  p.list_scroll.set_pos(1);
  frame();
  EXPECT_FALSE(p.entries[1].row.enabled);
  EXPECT_TRUE(p.entries[39].row.enabled);
  EXPECT_EQ(p.entries[39].row.y1, row_y(38));
  // A click where the first row was reaches the second, now on top.
  click(100, row_y(1) + 8);
  EXPECT_EQ(p.list_index, 2);
}

TEST_F(CustomerPanel, BackAndNextWrapAndOneGuestDisablesThem) {
  CustomIn& p = customer_panel;
  UnitCustomer& a = add_guest();
  open_list();
  click(100, row_y(1) + 8);
  EXPECT_FALSE(p.back.enabled);
  EXPECT_FALSE(p.next.enabled);
  UnitCustomer& b = add_guest();
  frame();
  ASSERT_TRUE(p.next.enabled);
  click(p.next);
  EXPECT_EQ(p.unit_recno, b.f.record_no);
  click(p.next);
  EXPECT_EQ(p.unit_recno, a.f.record_no);
  EXPECT_EQ(p.list_index, 1);
  click(p.back);
  EXPECT_EQ(p.unit_recno, b.f.record_no);
  EXPECT_EQ(p.list_index, 2);
}

TEST_F(CustomerPanel, AGuestWhoLeavesGivesWayToTheNext) {
  CustomIn& p = customer_panel;
  UnitCustomer& a = add_guest();
  add_guest();
  UnitCustomer& c = add_guest();
  open_list();
  click(100, row_y(3) + 8);
  ASSERT_EQ(p.unit_recno, c.f.record_no);
  // Followed, then gone: the camera lets go, the list wraps to the first.
  double_click(50, 130);
  EXPECT_TRUE(p.following);
  storey->del_unit(storey->find_unit(u16(c.f.record_no)));
  frame();
  EXPECT_FALSE(p.following);
  EXPECT_EQ(p.unit_recno, a.f.record_no);
  EXPECT_EQ(p.list_index, 1);
  EXPECT_NE(p.body_actor(), nullptr);
  // Everyone gone: nobody shown, nothing of a guest drawn.
  for (u16 u : guests)
    if (storey->find_unit(u)) storey->del_unit(storey->find_unit(u));
  frame();
  EXPECT_EQ(p.unit_recno, 0);
  EXPECT_EQ(p.list_index, 0);
  frame();
  EXPECT_FALSE(wrote(txt_custin.get_text("CUSTIN", 23)));
}

TEST_F(CustomerPanel, EscapeClosesAndDoubleClicksAreSwallowed) {
  CustomIn& p = customer_panel;
  add_guest();
  open_list();
  // Below the rows, on the panel's area: the second click is taken, in both
  // modes; the first passes on.
  auto panel_input = [] {
    return panels_api().city_panel_input(CustScreenPanel::customer_panel, PanelInput::panel, false);
  };
  for (i16 mode : {CustomIn::kListMode, CustomIn::kSingleMode}) {
    p.mode = mode;
    input.press(100, 430);
    EXPECT_FALSE(panel_input()) << mode;
    input.release(100, 430);
    input.press(100, 430, 0, 50);
    EXPECT_TRUE(panel_input()) << mode;
    input.release(100, 430);
    input.quiet();
  }
  p.mode = CustomIn::kListMode;
  frame();
  ASSERT_TRUE(p.is_open());
  key(widgettest::kKeyEscape);
  EXPECT_FALSE(p.is_open());
  // Closed, nothing is taken.
  EXPECT_FALSE(panels_api().city_panel_input(CustScreenPanel::customer_panel, PanelInput::panel, false));
}

TEST_F(CustomerPanel, TexturesAreKeptTenSecondsAfterClosing) {
  CustomIn& p = customer_panel;
  open_list();
  ASSERT_NE(p.custom_tex, nullptr);
  key(widgettest::kKeyEscape);
  const u32 closed = p.closed_time;
  sys.last_ms = closed + CustomIn::kReleaseMs - 1;
  frame();
  EXPECT_NE(p.custom_tex, nullptr);
  // Reopened in time: the references held stay.
  open_list();
  key(kKeyF7);
  sys.last_ms = p.closed_time + CustomIn::kReleaseMs;
  frame();
  EXPECT_EQ(p.custom_tex, nullptr);
  EXPECT_EQ(p.recipe_tex, nullptr);
  EXPECT_EQ(p.beverage_tex, nullptr);
  EXPECT_EQ(p.closed_time, 0u);
}

TEST_F(CustomerPanel, TheWheelIsTakenOverTheListOnly) {
  CustomIn& p = customer_panel;
  add_guest();
  open_list();
  input.move(100, 200);
  EXPECT_TRUE(panels_api().takes_wheel(WheelPanel::customer));
  input.move(300, 200);
  EXPECT_FALSE(panels_api().takes_wheel(WheelPanel::customer));
  input.move(100, 200);
  p.mode = CustomIn::kSingleMode;
  EXPECT_FALSE(panels_api().takes_wheel(WheelPanel::customer));
}

}  // namespace
