// Founding a restaurant through the building-site, independent and rename
// panels: the site list's rows and headings, the footprint limits, the
// price, the name and cash checks, the new position, and the whole path
// from the bottom bar's build button to a named restaurant on the plot and
// its rebuilding from the close-firm menu, driven by clicks as a player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/sys.h"
#include "game/game.h"
#include "game/tables/building_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/recipe_res.h"
#include "mesh/plane.h"
#include "play/panels/bars/bot_bar_in.h"
#include "game/message.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/buil_ip_in.h"
#include "play/panels/manage/buil_rr_in.h"
#include "play/panels/manage/close_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/rest_pane.h"
#include "play/panels/panels_fixture.h"
#include "scene/scene.h"
#include "support/back_buffer_pixel.h"
#include "support/world_checksum.h"
#include "ui/txt_box_2d.h"
#include "ui/txt_box_test_util.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"

namespace {

using panelstest::PanelsTest;
using P = CityScreenPanel;
BuilBdIn& site_panel = building_resturant_building_detail_panel;
BuilIpIn& type_panel = building_resturant_independent_panel;
BuilRrIn& name_panel = building_resturant_rename_panel;

TEST(RenamePanel, NewPositionShiftsByTheFootprintsDifferenceTurnedWithTheSite) {
  struct Case {
    float angle;
    i32 w, d, w2, d2;
    float dx, dy;
  };
  const float half_turn = 3.14159265f;
  const Case cases[] = {
      {0, 3, 2, 3, 1, 0, 0},                // the site's own footprint
      {0, 3, 2, 3, 2, 0, 128},              // one tile deeper
      {0, 3, 3, 4, 2, 128, 0},              // one tile wider
      {half_turn, 3, 2, 4, 2, -128, -128},  // turned round
  };
  for (const Case& c : cases) {
    const Vector3 p = BuilRrIn::new_position(Vector3{1000, 2000, 5}, c.angle, c.w, c.d, c.w2, c.d2);
    EXPECT_NEAR(p.x, 1000 + c.dx, 0.01f) << c.w2 << "x" << c.d2;
    EXPECT_NEAR(p.y, 2000 + c.dy, 0.01f) << c.w2 << "x" << c.d2;
    EXPECT_NEAR(p.z, 5, 0.01f);
  }
}

TEST(BuildingSite, PulseRunsBetween150And255) {
  EXPECT_EQ(BuilBdIn::pulse_green(0), 202);
  EXPECT_EQ(BuilBdIn::pulse_green(393), 254);   // sin near 1
  EXPECT_EQ(BuilBdIn::pulse_green(1178), 150);  // sin near -1
}

class FoundingTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    panelstest::leave_title_menus();
    // Out of any restaurant an earlier test entered.
    city_view.set_city(city_view.city);
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    city_ = city_view.get_city();
    ASSERT_NE(city_, nullptr);
    company_ = group_array[1];
    ASSERT_TRUE(company_ && company_->is_player());
    cash_ = company_->get_cash();
    clock_.now = 100000;
    site_panel.hide(), type_panel.hide(), name_panel.hide();
    // The site lists another test's world left are built again, also when
    // their counts are the same, and an earlier test's scrolling goes.
    site_panel.clear_selection();
    site_panel.lists_stale = 1;
    site_panel.scroll_bar.set_pos(1);
    input.move(0, 0);
    input.quiet();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      restore_city_sites();
      for (u16 r : made_)
        if (occupier_array[r]) occupier_array.del(r);
      site_panel.hide(), type_panel.hide(), name_panel.hide();
      name_panel.message_window.clear_open_flag();
      name_panel.confirm_window.clear_open_flag();
      if (close_firm_panel.is_visible()) close_firm_panel.close();
      company_->cash = cash_;
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  // A plot or a building for sale of the test's own, filed with the city.
  u16 add_plot(float x, float y, u16 w, u16 d) {
    const i32 r = occupier_array.add_empty_space(u16(city_view.city), Vector3{x, y, 0}, 0, w, d, 60);
    made_.push_back(u16(r));
    return u16(r);
  }
  u16 add_sale_building(float x, float y, const char* kind = "Town house") {
    const i16 type = building_res.search_by_name(kind);
    const i32 r = occupier_array.add_building(u16(city_view.city), Vector3{x, y, 0}, 0, u16(type), 1, 80);
    made_.push_back(u16(r));
    if (Building* b = occupier_array[r] ? occupier_array[r]->as_building() : nullptr) b->sale_status = 3;
    return u16(r);
  }
  // One frame: the panels' updates, their drawing steps, the city view's
  // input.
  void frame() {
    site_panel.update(), type_panel.update(), name_panel.update();
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4})
        for (P p : {P::bot_menu_bar, P::building_resturant_rename_panel, P::building_resturant_building_detail_panel,
                    P::building_resturant_independent_panel})
          panels_api().draw_city_panel(p, PanelStage::draw, layer);
    });
    city_view.detect();
  }
  void click_at(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  void click(const Button2D& b) { click_at(b.x1 + 3, b.y1 + 3); }
  // The row of a site in the building-site panel's lists; -1 when absent.
  static i32 row_of(const std::unique_ptr<BuilBdIn::SiteRow[]>& rows, i16 count, u16 occupier) {
    for (i32 i = 0; i < count; ++i)
      if (rows[i].occupier == occupier) return i;
    return -1;
  }
  void open_site_panel() {
    input.quiet();
    frame();
    ASSERT_TRUE(bot_menu_bar.painted[BotBarIn::build]);
    ASSERT_TRUE(bot_menu_bar.buttons[BotBarIn::build].enabled);
    click(bot_menu_bar.buttons[BotBarIn::build]);
    ASSERT_TRUE(site_panel.is_visible());
    frame();
  }
  // Scrolls the site list until the row shows.
  void show_row(const Button2D& row) {
    for (int i = 0; i < 200 && (row.y1 < BuilBdIn::kFirstRowY || row.y1 > BuilBdIn::kLastPlotRowY); ++i) {
      site_panel.scroll_bar.set_pos(site_panel.scroll_bar.pos + 1);
      frame();
    }
  }
  // The city's own plots and buildings for sale out of its lists, so that
  // only the test's sites are offered; and back, with the test's own.
  void hide_city_sites() {
    saved_plots_ = city_->empty_spaces, saved_buildings_ = city_->buildings;
    city_->empty_spaces.clear();
    std::vector<u16> kept;
    for (u16 b : city_->buildings)
      if (!BuilBdIn::site_building(b)) kept.push_back(b);
    city_->buildings = kept;
    kept_buildings_ = kept;
    sites_hidden_ = true;
  }
  void restore_city_sites() {
    if (!sites_hidden_) return;
    sites_hidden_ = false;
    city_->empty_spaces = saved_plots_;
    city_->buildings = saved_buildings_;
    for (u16 r : made_) {
      Occupier* o = occupier_array[r];
      if (o && o->as_empty_space()) city_->empty_spaces.push_back(r);
      if (o && o->as_building()) city_->buildings.push_back(r);
    }
  }
  void set_name(const char* text) {
    std::strcpy(name_panel.name, text);
    name_panel.name_field.set_text(text);
  }

  widgettest::InputFrames input;
  uitest::TestClock clock_;
  City* city_ = nullptr;
  Group* company_ = nullptr;
  float cash_ = 0;
  std::vector<u16> made_;
  std::vector<u16> saved_plots_, saved_buildings_, kept_buildings_;
  bool sites_hidden_ = false;
};

// The suites of each panel on the founding fixture.
class BuildingSiteTest : public FoundingTest {};
class IndependentPanelTest : public FoundingTest {};
class RenamePanelTest : public FoundingTest {};

TEST_F(IndependentPanelTest, SizeLimitsByTheSitesFootprint) {
  struct Case {
    u8 w, d;
    bool e33, e32, e43;
    u8 choice;
  };
  const Case cases[] = {
      {4, 2, true, true, true, BuilIpIn::size_4x3},
      {3, 3, true, true, false, BuilIpIn::size_3x3},
      {3, 2, false, true, false, BuilIpIn::size_3x2},
      {1, 0, false, true, false, BuilIpIn::size_3x2},
  };
  for (const Case& c : cases) {
    type_panel.width = c.w, type_panel.depth = c.d;
    type_panel.apply_size_limits();
    EXPECT_EQ(type_panel.size_buttons[0].enabled != 0, c.e33) << int(c.w) << "x" << int(c.d);
    EXPECT_EQ(type_panel.size_buttons[1].enabled != 0, c.e32) << int(c.w) << "x" << int(c.d);
    EXPECT_EQ(type_panel.size_buttons[2].enabled != 0, c.e43) << int(c.w) << "x" << int(c.d);
    EXPECT_EQ(type_panel.size_choice, c.choice);
    EXPECT_TRUE(type_panel.size_buttons[c.choice].pushed);
    // The site's own footprint stays until a button is clicked.
    EXPECT_EQ(type_panel.width, c.w);
  }
}

TEST_F(IndependentPanelTest, OffersTheTypesOfTheCuisineAndPricesTheSite) {
  const u16 plot = add_plot(300, 300, 3, 2);
  site_panel.refresh_lists();
  const i32 row = row_of(site_panel.plot_rows, site_panel.plot_count, plot);
  ASSERT_GE(row, 0);
  site_panel.selected_plot_row = i16(row);
  site_panel.set_mode(BuilBdIn::kPlot);
  type_panel.rebuilt_firm = 0;
  type_panel.recipe_class = 2;
  type_panel.reopen();
  type_panel.take_plot_size();
  // Class 2 (French): the types whose FIRM row lists it, the first pushed.
  ASSERT_GT(type_panel.type_count(), 0);
  for (const auto& b : type_panel.type_buttons) EXPECT_TRUE(firm_res[i32(b->tag)].find_value(2));
  EXPECT_EQ(type_panel.firm_type, type_panel.type_buttons[0]->tag);
  EXPECT_LE(type_panel.type_count(), firm_res.offered_count());
  // The price is the plot's land and construction price.
  EmptySpace* e = occupier_array[plot]->as_empty_space();
  const float expected = e->land_cost() + e->build_cost(2, 3, 1, i8(type_panel.firm_type));
  EXPECT_FLOAT_EQ(type_panel.cost_of(2, 3, 1, type_panel.firm_type), expected);
  EXPECT_FLOAT_EQ(type_panel.cost, expected);
  // Without a valid site: 1,000,000 and no upkeep.
  site_panel.selected_plot_row = -1;
  EXPECT_EQ(type_panel.cost_of(2, 3, 1, type_panel.firm_type), BuilIpIn::kNoSiteCost);
  EXPECT_EQ(type_panel.maintenance(2, 3, 1, type_panel.firm_type), 0);
  // A class no offered type serves empties the row and keeps the type; OK
  // waits for a type.
  const u8 kept = type_panel.firm_type;
  type_panel.recipe_class = 200;
  type_panel.build_type_list();
  EXPECT_EQ(type_panel.type_count(), 0);
  EXPECT_EQ(type_panel.firm_type, kept);
  frame();
  EXPECT_FALSE(type_panel.ok_button.enabled);
  type_panel.recipe_class = 2;
  type_panel.build_type_list();
  frame();
  EXPECT_TRUE(type_panel.ok_button.enabled);
  // The first campaign offers the first five types and three cuisines.
  const i16 campaign = game.campaign;
  game.campaign = 1;
  EXPECT_EQ(firm_res.offered_count(), std::min(5, firm_res.count()));
  type_panel.recipe_class = 6;
  type_panel.build_type_list();
  for (const auto& b : type_panel.type_buttons) EXPECT_LT(i32(b->tag), 5);
  // The fourth cuisine takes no click.
  type_panel.recipe_class = 1;
  frame();
  click(type_panel.class_buttons[3]);
  EXPECT_EQ(type_panel.recipe_class, 1);
  game.campaign = 2;
  EXPECT_EQ(firm_res.offered_count(), std::min(16, firm_res.count()));
  game.campaign = campaign;
  type_panel.recipe_class = 2;
  type_panel.hide();
}

TEST_F(BuildingSiteTest, TheThreeStepsTextsReadInsideTheirBoxes) {
  hide_city_sites();
  add_sale_building(600, 600);
  const u16 plot = add_plot(300, 300, 3, 2);
  site_panel.clear_selection();
  site_panel.city = -1;
  site_panel.show();
  frame();
  frame();
  panelstest::expect_texts_read("sites");
  site_panel.refresh_lists();
  site_panel.selected_plot_row = i16(row_of(site_panel.plot_rows, site_panel.plot_count, plot));
  site_panel.set_mode(BuilBdIn::kPlot);
  site_panel.hide();
  type_panel.rebuilt_firm = 0;
  type_panel.recipe_class = 2;
  type_panel.reopen();
  type_panel.take_plot_size();
  frame();
  frame();
  panelstest::expect_texts_read("type");
  type_panel.hide();
  name_panel.set_mode(1);
  name_panel.open();
  frame();
  frame();
  panelstest::expect_texts_read("name");
  name_panel.close();
}

TEST_F(BuildingSiteTest, RowsHeadingsScrollRangeAndThePickedPlot) {
  // Only the test's sites in the lists: buildings only, plots only, both.
  hide_city_sites();
  const u16 b1 = add_sale_building(600, 600), b2 = add_sale_building(900, 600);
  site_panel.clear_selection();
  site_panel.city = -1;
  site_panel.show();
  frame();
  EXPECT_EQ(site_panel.building_count, 2);
  EXPECT_EQ(site_panel.plot_count, 0);
  EXPECT_EQ(site_panel.building_row_y(0), 264);
  EXPECT_TRUE(site_panel.building_heading_shown);
  EXPECT_EQ(site_panel.scroll_bar.last, 2 + 1);
  const u16 p1 = add_plot(300, 900, 3, 2), p2 = add_plot(300, 1300, 2, 2);
  frame();
  EXPECT_EQ(site_panel.plot_count, 2);
  // One blank heading line between the buildings and the plots.
  EXPECT_EQ(site_panel.plot_row_y(0), site_panel.building_row_y(1) + 32);
  EXPECT_EQ(site_panel.plot_heading_y, site_panel.plot_row_y(0) - 16);
  EXPECT_EQ(site_panel.scroll_bar.last, 4 + 1 + 1);
  // Plots only: their heading at 248, the first row at 264.
  city_->buildings = kept_buildings_;
  frame();
  EXPECT_EQ(site_panel.building_count, 0);
  EXPECT_EQ(site_panel.plot_row_y(0), 264);
  EXPECT_EQ(site_panel.plot_heading_y, 248);
  EXPECT_FALSE(site_panel.building_heading_shown);
  // Rows alternate their pictures from the first.
  EXPECT_STREQ(site_panel.plot_rows[0].button.images[0].name, "bd-slot2");
  EXPECT_STREQ(site_panel.plot_rows[1].button.images[0].name, "bd-slot1");
  // Picking the plot shows its details and pulses it green on the ground.
  click(site_panel.plot_rows[0].button);
  EXPECT_EQ(site_panel.get_mode(), BuilBdIn::kPlot);
  EXPECT_EQ(site_panel.selected_plot(), p1);
  EXPECT_TRUE(site_panel.plot_rows[0].button.pushed);
  // The pushed row shows light, the other dark, right of the size column.
  frame();
  const i16 probe_x = i16(site_panel.plot_rows[0].button.x1 + 250);
  EXPECT_EQ(kvtest::back_buffer_pixel(probe_x, site_panel.plot_row_y(0) + 8), 0xF0D696u);
  EXPECT_EQ(kvtest::back_buffer_pixel(probe_x, site_panel.plot_row_y(1) + 8), 0x62442Au);
  EXPECT_TRUE(site_panel.draw_plot_highlight());
  Plane* overlay = city_view.get_scene() ? city_view.get_scene()->overlay_plane : nullptr;
  ASSERT_NE(overlay, nullptr);
  ASSERT_GT(overlay->material_count, 0);
  EXPECT_EQ(overlay->materials[0].pass, 1u);
  EXPECT_EQ(overlay->materials[0].effect, 14u);
  // Cancelled: no selection, though the mode stays.
  site_panel.cancel_location_pick();
  EXPECT_EQ(site_panel.selected_plot(), 0);
  EXPECT_FALSE(site_panel.draw_plot_highlight());
  EXPECT_EQ(site_panel.get_mode(), BuilBdIn::kPlot);
  (void)b1, (void)b2, (void)p2;
  site_panel.hide();
  restore_city_sites();
}

TEST_F(BuildingSiteTest, HeadingsFollowTheScrolledRows) {
  hide_city_sites();
  add_sale_building(600, 600), add_sale_building(900, 600);
  for (int i = 0; i < 12; ++i) add_plot(float(300 + 300 * i), 2000, 2, 2);
  site_panel.clear_selection();
  site_panel.show();
  frame();
  ASSERT_EQ(site_panel.building_count, 2);
  ASSERT_EQ(site_panel.plot_count, 12);
  EXPECT_EQ(site_panel.scroll_bar.last, 14 + 1 + 1);
  // Building rows show down to 408, plot rows down to 392 only.
  EXPECT_TRUE(site_panel.plot_rows[5].button.enabled);  // at 392
  EXPECT_EQ(site_panel.plot_row_y(5), 392);
  EXPECT_FALSE(site_panel.plot_rows[6].button.enabled);  // at 408
  // The last building row at 248: its heading stays, the plots' follows.
  site_panel.scroll_bar.set_pos(3);
  frame();
  EXPECT_EQ(site_panel.building_row_y(1), 248);
  EXPECT_TRUE(site_panel.building_heading_shown);
  EXPECT_EQ(site_panel.plot_heading_y, 264);
  // One line further the plots' heading takes 248.
  site_panel.scroll_bar.set_pos(4);
  frame();
  EXPECT_FALSE(site_panel.building_heading_shown);
  EXPECT_EQ(site_panel.plot_heading_y, 248);
  EXPECT_EQ(site_panel.plot_row_y(0), 264);
  site_panel.hide();
  restore_city_sites();
}

TEST_F(RenamePanelTest, ChecksTheNameTheCashAndTheModel) {
  const u16 plot = add_plot(300, 300, 3, 2);
  site_panel.refresh_lists();
  site_panel.selected_plot_row = i16(row_of(site_panel.plot_rows, site_panel.plot_count, plot));
  site_panel.set_mode(BuilBdIn::kPlot);
  type_panel.rebuilt_firm = 0;
  type_panel.recipe_class = 2;
  type_panel.reopen();
  type_panel.take_plot_size();
  type_panel.width = 3, type_panel.depth = 2;
  const float cost = type_panel.cost_of(type_panel.storeys + 1, 3, 2, type_panel.firm_type);
  type_panel.hide();
  name_panel.set_mode(1);
  name_panel.open();
  set_name("");
  EXPECT_STREQ(name_panel.refusal(), txt_basic.get_text("BUILDIN", 22));
  // A name any restaurant of the city carries, letter case counting.
  Firm* other = city_->get_firm(1);
  ASSERT_NE(other, nullptr);
  set_name(other->get_name());
  EXPECT_STREQ(name_panel.refusal(), txt_basic.get_text("BUILDIN", 23));
  std::string upper = other->get_name();
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (upper != other->get_name()) {
    set_name(upper.c_str());
    EXPECT_NE(name_panel.refusal(), txt_basic.get_text("BUILDIN", 23));
  }
  // Cash equal to the cost is enough, a unit less is not.
  set_name("Test Kitchen");
  company_->cash = cost - 1;
  EXPECT_STREQ(name_panel.refusal(), txt_basic.get_text("EXTUP", 9));
  company_->cash = cost;
  EXPECT_EQ(name_panel.refusal(), nullptr);
  // No model of the type in the chosen footprint: refused, nothing paid.
  type_panel.width = 9;
  EXPECT_STREQ(name_panel.refusal(), txt_basic.get_text("BUILDIN", 29));
  // A site gone between the pick and the confirmation: nothing founded,
  // nothing paid.
  type_panel.width = 3;
  occupier_array.del(plot);
  const float cash = company_->get_cash();
  const i32 firms = company_->firm_count();
  name_panel.found_sequence();
  EXPECT_EQ(company_->get_cash(), cash);
  EXPECT_EQ(company_->firm_count(), firms);
  EXPECT_FALSE(name_panel.is_visible());
}

TEST_F(RenamePanelTest, SuggestionsArrowsListTypingAndRefusalsByClicks) {
  const u16 plot = add_plot(300, 300, 3, 2);
  site_panel.refresh_lists();
  site_panel.selected_plot_row = i16(row_of(site_panel.plot_rows, site_panel.plot_count, plot));
  site_panel.set_mode(BuilBdIn::kPlot);
  // FRENCH: two names of its own in the demo table.
  type_panel.firm_type = u8(firm_res.search("FRENCH"));
  type_panel.rebuild = 0;
  name_panel.set_mode(1);
  name_panel.open();
  ASSERT_EQ(name_panel.tag_count, 2);
  frame();
  const std::string first = name_panel.tag_name(1), second = name_panel.tag_name(2);
  ASSERT_GE(name_panel.selected, 1);
  // The arrows step through the names and wrap at both ends.
  name_panel.selected = 1;
  click(name_panel.left_arrow);
  EXPECT_EQ(name_panel.selected, 2);
  EXPECT_EQ(std::string(name_panel.name), second);
  EXPECT_EQ(std::string(name_panel.name_field.text), second);
  click(name_panel.right_arrow);
  EXPECT_EQ(name_panel.selected, 1);
  EXPECT_EQ(std::string(name_panel.name), first);
  // The box opens the list; a name in it is chosen and closes it.
  click_at(60, 135);
  ASSERT_TRUE(name_panel.list_open);
  frame();
  click(name_panel.tags[1]->button);
  EXPECT_FALSE(name_panel.list_open);
  EXPECT_EQ(name_panel.selected, 2);
  EXPECT_EQ(std::string(name_panel.name), second);
  // A quick right click closes the list again.
  click_at(60, 135);
  ASSERT_TRUE(name_panel.list_open);
  input.press(500, 500, 1, 1000);
  frame();
  input.release(500, 500, 1);
  frame();
  EXPECT_FALSE(name_panel.list_open);
  // Typed letters reach the name through the field, focused by a click
  // (the clicks on the arrows and the list took its focus away).
  set_name("");
  EXPECT_FALSE(name_panel.name_field.focused);
  click_at(100, 93);
  ASSERT_TRUE(name_panel.name_field.focused);
  for (char ch : std::string("inn")) {
    input.key(txttest::key_of(ch));
    frame();
    input.key_up(txttest::key_of(ch));
  }
  EXPECT_STREQ(name_panel.name, "inn");
  // An empty name is refused in the message window; OK closes it and the
  // panel stays.
  set_name("");
  input.quiet();
  frame();
  click(name_panel.confirm_button);
  ASSERT_TRUE(name_panel.message_window.is_open());
  EXPECT_STREQ(name_panel.message_window.text, txt_basic.get_text("BUILDIN", 22));
  EXPECT_TRUE(name_panel.is_visible());
  frame();
  click(name_panel.message_window.ok_button);
  EXPECT_FALSE(name_panel.message_window.is_open());
  EXPECT_TRUE(name_panel.is_visible());
  // With no suggestion both arrows are off and no name is drawn.
  type_panel.firm_type = 200;
  name_panel.rebuild_list = 1;
  name_panel.build_name_list();
  EXPECT_EQ(name_panel.tag_count, 0);
  frame();
  EXPECT_FALSE(name_panel.left_arrow.enabled);
  EXPECT_FALSE(name_panel.right_arrow.enabled);
  type_panel.firm_type = u8(firm_res.search("FRENCH"));
  // Cancel goes back to the independent panel.
  click(name_panel.cancel_button);
  EXPECT_FALSE(name_panel.is_visible());
  EXPECT_TRUE(type_panel.is_visible());
  EXPECT_EQ(txtbox_focus, nullptr);
}

// The name step takes the keys as it opens; however the player leaves it,
// the hotkeys work again (F5, the restaurant overview).
TEST_F(RenamePanelTest, LeavingTheNameStepGivesTheHotkeysBack) {
  enum Leave { kClose, kCancel, kBuildButton };
  const u16 plot = add_plot(1408, 4352 + 2048, 3, 2);
  for (Leave leave : {kClose, kCancel, kBuildButton}) {
    SCOPED_TRACE(int(leave));
    open_site_panel();
    const i32 row = row_of(site_panel.plot_rows, site_panel.plot_count, plot);
    ASSERT_GE(row, 0);
    show_row(site_panel.plot_rows[row].button);
    click(site_panel.plot_rows[row].button);
    click(site_panel.confirm_button);
    ASSERT_TRUE(type_panel.is_visible());
    click(type_panel.class_buttons[1]);
    click(type_panel.size_buttons[BuilIpIn::size_3x2]);
    company_->cash = type_panel.cost + 10;
    click(type_panel.ok_button);
    ASSERT_TRUE(name_panel.is_visible());
    // Typing goes to the name, not to the hotkeys.
    set_name("");
    panelstest::key_frames(input, txttest::key_of('q'), [this] { frame(); });
    EXPECT_STREQ(name_panel.name_field.text, "q");
    set_name("The Keys Kitchen");
    switch (leave) {
      case kClose:
        click(name_panel.close_button);
        break;
      case kCancel:  // back to the type step, which the build button then closes
        click(name_panel.cancel_button);
        ASSERT_TRUE(type_panel.is_visible());
        click(bot_menu_bar.buttons[BotBarIn::build]);
        break;
      case kBuildButton:  // the first click outside only leaves the field
        click(bot_menu_bar.buttons[BotBarIn::build]);
        EXPECT_EQ(txtbox_focus, nullptr);
        click(bot_menu_bar.buttons[BotBarIn::build]);
        break;
    }
    ASSERT_FALSE(name_panel.is_visible());
    ASSERT_FALSE(type_panel.is_visible() || site_panel.is_visible());
    panelstest::key_frames(input, 0x3F, [this] { frame(); });
    EXPECT_TRUE(restaurant_panel.is_open());
    if (restaurant_panel.is_open()) panelstest::key_frames(input, 0x3F, [this] { frame(); });
  }
}

TEST_F(BuildingSiteTest, ClosesInsideARestaurantAndDropsItsTextureTenSecondsLater) {
  site_panel.open();
  frame();
  ASSERT_NE(site_panel.texture, nullptr);
  // The build button is pushed while a founding panel shows.
  EXPECT_TRUE(bot_menu_bar.buttons[BotBarIn::build].pushed);
  Firm* f = city_->get_firm(1);
  ASSERT_NE(f, nullptr);
  city_view.enter_firm_floor(f->record_no, 1);
  site_panel.update();
  EXPECT_FALSE(site_panel.is_visible());
  // Restamped every frame while the interior shows.
  for (int i = 0; i < 20; ++i) {
    clock_.now += 1000;
    site_panel.update();
  }
  EXPECT_NE(site_panel.texture, nullptr);
  city_view.set_city(city_view.city);
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
  clock_.now += 10000;
  site_panel.update();
  EXPECT_NE(site_panel.texture, nullptr);
  clock_.now += 1;
  site_panel.update();
  EXPECT_EQ(site_panel.texture, nullptr);
  EXPECT_EQ(site_panel.closed_at, 0u);
}

TEST_F(BuildingSiteTest, BuildButtonNeedsASiteAndTheIndependentCancelGoesBack) {
  hide_city_sites();
  input.quiet();
  frame();
  EXPECT_FALSE(bot_menu_bar.buttons[BotBarIn::build].enabled);
  EXPECT_STREQ(bot_menu_bar.buttons[BotBarIn::build].disabled_tooltip_code, "DBBuild");
  restore_city_sites();
  const u16 sale = add_sale_building(900, 300);
  open_site_panel();
  const i32 row = row_of(site_panel.building_rows, site_panel.building_count, sale);
  ASSERT_GE(row, 0);
  show_row(site_panel.building_rows[row].button);
  // A double click on the building's row goes on at once with its size.
  const Button2D& b = site_panel.building_rows[row].button;
  input.press(b.x1 + 3, b.y1 + 3);
  frame();
  input.release(b.x1 + 3, b.y1 + 3);
  frame();
  input.press(b.x1 + 3, b.y1 + 3, 0, 100);
  frame();
  input.release(b.x1 + 3, b.y1 + 3);
  frame();
  EXPECT_FALSE(site_panel.is_visible());
  ASSERT_TRUE(type_panel.is_visible());
  EXPECT_EQ(site_panel.get_mode(), BuilBdIn::kBuilding);
  EXPECT_EQ(site_panel.selected_building(), sale);
  EXPECT_EQ(type_panel.width, 1);
  EXPECT_EQ(type_panel.depth, 0);
  frame();
  click(type_panel.cancel_button);
  EXPECT_FALSE(type_panel.is_visible());
  EXPECT_TRUE(site_panel.is_visible());
}

TEST_F(FoundingTest, FoundsOnAPlotFromTheBuildButtonThenOpensAndRebuildsIt) {
  const u16 plot = add_plot(1408, 4352 + 2048, 3, 2);
  EmptySpace* lot = occupier_array[plot]->as_empty_space();
  Vector3 lot_pos;
  lot->get_position(lot_pos);
  open_site_panel();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_FOUNDING", 1024, 768);
  const i32 row = row_of(site_panel.plot_rows, site_panel.plot_count, plot);
  ASSERT_GE(row, 0);
  show_row(site_panel.plot_rows[row].button);
  click(site_panel.plot_rows[row].button);
  EXPECT_EQ(site_panel.selected_plot(), plot);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_FOUNDING", 1024, 768);
  click(site_panel.confirm_button);
  EXPECT_FALSE(site_panel.is_visible());
  ASSERT_TRUE(type_panel.is_visible());
  EXPECT_EQ(type_panel.width, 3);
  EXPECT_EQ(type_panel.depth, 1);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_FOUNDING", 1024, 768);
  // French (class 2) and its first type; the 3x2 footprint's model.
  click(type_panel.class_buttons[1]);
  ASSERT_GT(type_panel.type_count(), 0);
  click(type_panel.size_buttons[BuilIpIn::size_3x2]);
  EXPECT_EQ(type_panel.depth, 2);
  const u8 type = type_panel.firm_type;
  ASSERT_NE(building_res.search(type, 3, 3), 0) << "no 3x3 building of type " << int(type);
  frame();
  const float cost = type_panel.cost;
  company_->cash = cost + 10;
  click(type_panel.ok_button);
  EXPECT_FALSE(type_panel.is_visible());
  ASSERT_TRUE(name_panel.is_visible());
  frame();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_FOUNDING", 1024, 768);
  set_name("The Test Kitchen");
  const i32 firms = company_->firm_count();
  auto all_messages = [this] {
    i32 n = 0;
    for (i32 i = 1; i <= city_->firm_count(); ++i)
      if (Firm* g = city_->get_firm(i)) n += g->get_message_count();
    return n;
  };
  const i32 messages = all_messages();
  click(name_panel.confirm_button);
  EXPECT_FALSE(name_panel.is_visible());
  EXPECT_FALSE(name_panel.message_window.is_open());
  const u16 made = name_panel.new_firm;
  ASSERT_NE(made, 0);
  made_.push_back(made);
  Firm* f = occupier_array[made] ? occupier_array[made]->as_firm() : nullptr;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, 3);
  EXPECT_STREQ(f->get_name(), "The Test Kitchen");
  EXPECT_STREQ(company_->display_name, "The Test Kitchen");
  EXPECT_EQ(f->group_recno, 1);
  EXPECT_EQ(f->firm_kind, type);
  EXPECT_EQ(company_->firm_count(), firms + 1);
  EXPECT_NEAR(company_->get_cash(), 10, 0.5f);
  EXPECT_EQ(occupier_array[plot] ? occupier_array[plot]->as_empty_space() : nullptr, nullptr);
  // The opening message went to the restaurants, in a sentence.
  EXPECT_GT(all_messages(), messages);
  bool said = false;
  for (i32 i = 1; i <= f->get_message_count(); ++i)
    if (const Message* m = f->messages.get(i); m && m->text())
      said |=
          std::string(m->text()).find("opened a new " + std::string(firm_res[type].name) + " in ") != std::string::npos;
  EXPECT_TRUE(said);
  // The city map the build button opened shows the city as it is now: its
  // picture is what a fresh build of it draws.
  if (mini_map.is_open() && mini_map.map_image) {
    auto picture = [this] {
      panelstest::draw_frame([] {
        for (u8 layer : {1, 2, 4}) mini_map.draw(layer);
      });
      const i32 x = mini_map.left_x + MiniMap::kImageDx, y = MiniMap::kImageY;
      const i32 k = MiniMap::cell_pixels(city_->size_x, city_->size_y);
      return kvtest::back_buffer_pixels(x, y, x + city_->size_x * k - 1, y + city_->size_y * k - 1);
    };
    const std::vector<u32> shown = picture();
    mini_map.refresh();
    EXPECT_EQ(shown, picture()) << "the city map rebuilt after the founding";
  } else {
    ADD_FAILURE() << "the build button opens the city map";
  }
  // It stands on the plot, one tile deeper, and keeps the plot as its site.
  Vector3 at;
  f->get_position(at);
  EXPECT_NEAR(at.x, lot_pos.x, 0.5f);
  EXPECT_NEAR(at.y, lot_pos.y + 128, 0.5f);
  EXPECT_EQ(f->placement_width, 3);
  EXPECT_EQ(f->placement_height, 2);
  // Inside it, the open button opens it.
  city_view.enter_firm_floor(made, 1);
  ASSERT_EQ(city_view.get_viewed_firm(), f);
  input.quiet();
  frame();
  ASSERT_TRUE(bot_menu_bar.painted[BotBarIn::open]);
  click(bot_menu_bar.buttons[BotBarIn::open]);
  EXPECT_EQ(f->in_business, 1);
  close_firm_panel.close();
  // The close menu's rebuild line takes it to the independent panel.
  input.quiet();
  frame();
  click(bot_menu_bar.buttons[BotBarIn::close]);
  ASSERT_TRUE(close_firm_panel.is_visible());
  close_firm_panel.update();
  panelstest::draw_frame([] {
    for (int layer : {1, 2, 4}) panels_api().draw_city_panel(P::close_firm_panel, PanelStage::draw, layer);
  });
  i16 r[4];
  close_firm_panel.line_box(CloseIn::rebuild_line, r);
  input.press(r[0] + 3, r[1] + 5);
  city_view.detect();
  input.release(r[0] + 3, r[1] + 5);
  city_view.detect();
  EXPECT_FALSE(close_firm_panel.is_visible());
  ASSERT_TRUE(type_panel.is_visible());
  EXPECT_TRUE(type_panel.rebuild);
  EXPECT_EQ(type_panel.rebuilt_firm, made);
  EXPECT_EQ(site_panel.get_mode(), BuilBdIn::kBuilding);
  EXPECT_EQ(type_panel.width, 3);
  EXPECT_EQ(type_panel.depth, 1);
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
  frame();
  click(type_panel.size_buttons[BuilIpIn::size_3x2]);
  company_->cash = 1e9f;
  click(type_panel.ok_button);
  ASSERT_TRUE(name_panel.is_visible());
  EXPECT_TRUE(name_panel.rebuild);
  // Its own name is accepted; the rebuild asks first.
  set_name("The Test Kitchen");
  frame();
  click(name_panel.confirm_button);
  ASSERT_TRUE(name_panel.confirm_window.is_open());
  frame();
  click(name_panel.confirm_window.ok_button);
  EXPECT_FALSE(name_panel.confirm_window.is_open());
  EXPECT_EQ(name_panel.new_firm, made);
  Firm* again = occupier_array[made] ? occupier_array[made]->as_firm() : nullptr;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->placement_width, 3);
  EXPECT_EQ(again->placement_height, 2);
}

// A founding whose building has no floor plans in the data (the demo has
// none for its one-tile restaurant buildings, which a one-tile building for
// sale asks for at its own footprint) is refused with its reason before
// anything is paid or pulled down.
TEST_F(FoundingTest, AFoundingThatCannotBeLaidOutCostsNothingAndSaysWhy) {
  hide_city_sites();
  const u16 site = add_sale_building(1152, 2432 + 2048);
  city_->buildings.push_back(site);
  open_site_panel();
  const i32 row = row_of(site_panel.building_rows, site_panel.building_count, site);
  ASSERT_GE(row, 0);
  click(site_panel.building_rows[row].button);
  click(site_panel.confirm_button);
  ASSERT_TRUE(type_panel.is_visible());
  frame();
  click(type_panel.class_buttons[1]);
  frame();
  const i16 model = building_res.search(type_panel.firm_type, type_panel.width, type_panel.depth + 1);
  ASSERT_NE(model, 0);
  ASSERT_FALSE(Firm::floor_plans_problem(model, type_panel.storeys + 1, false).empty()) << "the fixture has plans";
  company_->cash = type_panel.cost + 10;
  const float cash = company_->get_cash();
  click(type_panel.ok_button);
  ASSERT_TRUE(name_panel.is_visible());
  set_name("Maison Clair");
  frame();
  const std::vector<u16> buildings = city_->buildings, firms = city_->firms;
  const i32 company_firms = company_->firm_count();
  const u64 books = kvtest::world_checksum().books;
  click(name_panel.confirm_button);
  ASSERT_TRUE(name_panel.message_window.is_open());
  EXPECT_STREQ(name_panel.message_window.text, txt_basic.get_text("BUILDIN", 30));
  EXPECT_TRUE(name_panel.is_visible()) << "the panel stays for another choice";
  EXPECT_FLOAT_EQ(company_->get_cash(), cash);
  EXPECT_EQ(kvtest::world_checksum().books, books);
  EXPECT_EQ(company_->firm_count(), company_firms);
  EXPECT_EQ(city_->buildings, buildings);
  EXPECT_EQ(city_->firms, firms);
  ASSERT_NE(BuilBdIn::site_building(site), nullptr) << "the building still stands";
  EXPECT_EQ(occupier_array[site]->as_building()->sale_status, 3);
  frame();
  click(name_panel.message_window.ok_button);
  EXPECT_FALSE(name_panel.message_window.is_open());
}

// Every cuisine the type panel offers, one storey and two, on Harbourton's
// building for sale (a 3 x 3 shophouse) and on its 3 x 2 plot, founded
// through the panels by clicks: each lays out its storeys, nothing refused.
TEST_F(FoundingTest, EveryCuisineAndStoreyCountFoundsOnTheDemoSites) {
  hide_city_sites();
  struct Site {
    bool plot;
    float x, y;
  };
  const Site sites[] = {{false, 3456, 2688 + 2048}, {true, 1408, 4352 + 2048}};
  i32 founded = 0;
  std::map<u8, i32> types_founded;
  for (const Site& where : sites)
    for (i32 k = 0; k < BuilIpIn::kClasses && k < RecipeRes::class_count(); ++k)
      for (i32 t = 1; t <= 3; ++t)
        for (u8 storeys : {0, 1}) {
          SCOPED_TRACE((where.plot ? "plot, cuisine button " : "building, cuisine button ") + std::to_string(k) +
                       ", type " + std::to_string(t) + ", storeys " + std::to_string(storeys + 1));
          const u16 site =
              where.plot ? add_plot(where.x, where.y, 3, 2) : add_sale_building(where.x, where.y, "SHOPHOUSE");
          if (where.plot)
            city_->empty_spaces.push_back(site);
          else
            city_->buildings.push_back(site);
          site_panel.lists_stale = 1;
          open_site_panel();
          const auto& rows = where.plot ? site_panel.plot_rows : site_panel.building_rows;
          const i32 row = row_of(rows, where.plot ? site_panel.plot_count : site_panel.building_count, site);
          ASSERT_GE(row, 0);
          show_row(rows[row].button);
          click(rows[row].button);
          ASSERT_EQ(where.plot ? site_panel.selected_plot() : site_panel.selected_building(), site)
              << "rows " << (where.plot ? site_panel.plot_count : site_panel.building_count);
          click(site_panel.confirm_button);
          ASSERT_TRUE(type_panel.is_visible());
          frame();
          click(type_panel.class_buttons[k]);
          frame();
          ASSERT_GT(type_panel.type_count(), 0) << "a type for the cuisine";
          if (t > type_panel.type_count()) {
            type_panel.hide();
            continue;
          }
          // The type window shows three: the next arrow brings the t-th in.
          for (i32 n = 3; n < t; ++n) click(type_panel.next_button), frame();
          const Button2D& type_button = *type_panel.type_buttons[size_t(t - 1)];
          ASSERT_TRUE(type_button.enabled);
          click(type_button);
          const u8 type = type_panel.firm_type;
          EXPECT_EQ(type, type_button.tag);
          click(type_panel.storey_buttons[storeys]);
          ASSERT_EQ(type_panel.get_storeys(), storeys);
          frame();
          company_->cash = type_panel.cost + 10;
          click(type_panel.ok_button);
          ASSERT_TRUE(name_panel.is_visible());
          set_name(("Founded " + std::to_string(++founded)).c_str());
          frame();
          click(name_panel.confirm_button);
          ASSERT_FALSE(name_panel.message_window.is_open()) << name_panel.message_window.text;
          const u16 made = name_panel.new_firm;
          ASSERT_NE(made, 0);
          made_.push_back(made);
          Firm* f = occupier_array[made] ? occupier_array[made]->as_firm() : nullptr;
          ASSERT_NE(f, nullptr);
          EXPECT_EQ(f->get_floor_count(), storeys + 1) << "its storeys laid out";
          EXPECT_EQ(f->firm_kind, type);
          ++types_founded[type];
          // The next case stands where this one did.
          occupier_array.del(made);
          made_.pop_back();
          city_view.set_view_mode(ViewMode(ViewMode::kCity));
        }
  // Each restaurant type on both sites, with one storey and two.
  EXPECT_EQ(i32(types_founded.size()), firm_res.offered_count());
  for (const auto& [type, n] : types_founded) EXPECT_GE(n, 4) << firm_res[type].name;
}

}  // namespace
