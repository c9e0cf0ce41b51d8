// The report window's lists page: its tabs by campaign, its textures and
// rows across closing, the restaurant list's rows, cells, sorting and city
// box, the column chooser, the supplier, performance-group and furniture
// lists with their galleries, and the two popularity rankings; driven by
// clicks on the demo data and read back from the world and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/furni_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_list.h"
#include "support/back_buffer_pixel.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/food/recipe_array.h"

namespace {

using panelstest::PanelsTest;
using LP = RepoList;
using LW = RepoIn;

class ReportListsTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign;
    fresh_world();
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;  // a held picture keeps the hotkeys
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    for (ResStep s : {ResStep::report_panel, ResStep::report_report_panel, ResStep::report_list_panel}) {
      panels_api().release(s);
      panels_api().load(s);
    }
    game.stage = 0, game.campaign = 0;
    company_ = group_array[1] ? group_array[1]->as_player_group() : nullptr;
    ASSERT_NE(company_, nullptr);
    pot_ = company_->get_firm(1);
    ASSERT_NE(pot_, nullptr);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      report_panel.close();
      fresh_world();
      game.stage = saved_stage_, game.campaign = saved_campaign_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  static void fresh_world() {
    game.deinit_ingame_data();
    game.init_ingame_data();
    game.new_game();
    sys.set_view_mode(3, 1);
  }
  // A player's restaurant like The Copper Pot at a free tile of its own.
  // Free tiles are looked for along rows of the city.
  Firm* add_firm(const char* name, u16 group = 1) {
    for (i32 tries = 0; tries < 64; ++tries, ++next_tile_) {
      const Vector3 pos{float((10 + 3 * (next_tile_ % 12)) * 256 + 128),
                        float((41 + 4 * (next_tile_ / 12)) * 256 + 128), 0};
      const i32 r = occupier_array.add_firm(pot_->city_no, pos, 0, pot_->building_type, 1, 1, group,
                                            pot_->cuisine_class, 0, pot_->firm_kind, name, 0, 0, 0);
      if (r) {
        ++next_tile_;
        return occupier_array[r]->as_firm();
      }
    }
    ADD_FAILURE() << "no free tile for " << name;
    return nullptr;
  }
  void frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::report_list_panel, PanelStage::draw, layer);
      }
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::overlay, layer);
        panels_api().draw_city_panel(CityScreenPanel::report_list_panel, PanelStage::overlay, layer);
      }
    });
    city_view.detect();
    panel_seam().update(panel_step::report_panel);
    panel_seam().update(panel_step::report_list_panel);
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  void click_button(const Button2D& b) { click(b.x1 + 4, b.y1 + 4); }
  void key(u32 k) {
    input.key(k);
    frame();
    input.key_up(k);
    frame();
  }
  // The window opened (on the goals page a sandbox forces) and its lists
  // tab clicked, the page on a list.
  void open_on(i16 list) {
    report_list_panel.current = list;
    report_panel.page = LW::goals;
    report_panel.open();
    frame();
    click_button(report_panel.tabs[LW::lists]);
    frame();
  }
  // The names of the shown rows, top to bottom.
  static std::vector<std::string> shown_names() {
    std::vector<std::string> out;
    for (i32 n = 1; const LP::RestRow* r = report_list_panel.shown_row(n); ++n) {
      const Firm* f = LP::row_firm(*r);
      out.push_back(f ? f->get_name() : "");
    }
    return out;
  }
  i32 x0() const { return report_list_panel.x0(); }
  i32 y0() const { return report_list_panel.y0(); }

  widgettest::InputFrames input;
  PlayerGroup* company_ = nullptr;
  Firm* pot_ = nullptr;
  i32 next_tile_ = 0;

 private:
  i16 saved_stage_ = 0, saved_campaign_ = 0;
};

class RepoListPage : public ReportListsTest {};
class RestaurantList : public ReportListsTest {};
class ColumnChooser : public ReportListsTest {};
class SupplierLists : public ReportListsTest {};
class Rankings : public ReportListsTest {};

// ---- the page ---------------------------------------------------------------------------------

TEST_F(RepoListPage, TabsByCampaignMoveTheListOffHiddenTabs) {
  LP& p = report_list_panel;
  std::vector<u16> kept_groups;
  for (i32 i = 1; i <= company_->get_perform_group_count(); ++i) kept_groups.push_back(company_->get_perform_group(i));
  company_->perform_group_list.clear(0);
  company_->add_perform_group(1);
  company_->add_perform_group(2);
  open_on(LP::popular_food);
  ASSERT_TRUE(p.is_visible());
  EXPECT_EQ(p.current, LP::perform_groups);  // no stage: the rankings are gone
  EXPECT_EQ(p.group_rows.size(), 2u) << "the list in the rankings' place has its rows";
  company_->perform_group_list.clear(0);
  for (u16 g : kept_groups) company_->add_perform_group(g);
  EXPECT_FALSE(p.tab_shown(LP::star_chefs));
  EXPECT_FALSE(p.tab_shown(LP::popular_food));
  EXPECT_EQ(p.tabs[LP::suppliers].x1, x0() + 224);
  EXPECT_EQ(p.tabs[LP::perform_groups].x1, x0() + 264);  // no gap where the rankings were
  EXPECT_EQ(p.tabs[LP::furni_suppliers].x1, x0() + 304);
  EXPECT_TRUE(p.tabs[LP::perform_groups].pushed);
  report_panel.close();
  // Campaign 1 at a stage: the rankings show, groups and furniture do not.
  game.campaign = 1, game.stage = 5;
  p.current = LP::furni_suppliers;
  p.prepare();
  p.open();
  EXPECT_EQ(p.current, LP::restaurants);
  EXPECT_TRUE(p.tab_shown(LP::star_chefs) && p.tab_shown(LP::popular_food));
  EXPECT_FALSE(p.tab_shown(LP::perform_groups) || p.tab_shown(LP::furni_suppliers));
  EXPECT_EQ(p.tabs[LP::popular_food].x1, x0() + 304);
  p.close();
}

TEST_F(RepoListPage, EveryListsTextsReadInsideTheirBoxes) {
  for (i16 list = 0; list < LP::kLists; ++list) {
    open_on(list);
    panelstest::expect_texts_read("list " + std::to_string(list));
  }
}

TEST_F(RepoListPage, TexturesStayTenSecondsAfterClosing) {
  LP& p = report_list_panel;
  open_on(LP::restaurants);
  for (Texture* t : p.textures) EXPECT_NE(t, nullptr);
  Texture* held = p.textures[0];
  report_panel.close();
  ASSERT_FALSE(p.is_visible());
  ASSERT_NE(p.closed_at, 0u);
  p.closed_at = Misc::get_time() - 5000;
  p.update();
  EXPECT_EQ(p.textures[0], held);  // five seconds: still held, nothing taken again
  p.closed_at = Misc::get_time() - 11000;
  p.update();
  for (Texture* t : p.textures) EXPECT_EQ(t, nullptr);
  EXPECT_EQ(p.closed_at, 0u);
  p.prepare();
  for (Texture* t : p.textures) EXPECT_NE(t, nullptr);
}

TEST_F(RepoListPage, RowsFollowRestaurantsWhileHiddenAndTheChooserClosesOffItsList) {
  LP& p = report_list_panel;
  open_on(LP::restaurants);
  const size_t before = p.rows.size();
  report_panel.close();
  add_firm("Later Bistro");
  p.update();
  EXPECT_EQ(p.rows.size(), before + 1);
  open_on(LP::restaurants);
  click_button(p.chooser_open);
  ASSERT_EQ(p.chooser_is_open, 1);
  EXPECT_TRUE(p.chooser_open.pushed);
  click_button(p.tabs[LP::suppliers]);  // the tabs still answer
  EXPECT_EQ(p.current, LP::suppliers);
  EXPECT_EQ(p.chooser_is_open, 0);
  EXPECT_FALSE(p.chooser_open.pushed);
}

// ---- the restaurant list ------------------------------------------------------------------------

TEST_F(RestaurantList, RivalsNeverShowAndThirteenRowsScrollByOne) {
  LP& p = report_list_panel;
  open_on(LP::restaurants);
  for (const auto& r : p.rows) {
    const Firm* f = LP::row_firm(*r);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_ai_group(), nullptr) << f->get_name();
  }
  const size_t before = p.rows.size();
  i32 rival = 0;
  for (i32 g = 1; g <= group_array.size() && !rival; ++g)
    if (group_array[g] && group_array[g]->as_ai_group()) rival = g;
  ASSERT_GT(rival, 0);
  add_firm("Rival Grill", u16(rival));
  frame();
  EXPECT_EQ(p.rows.size(), before);
  for (i32 i = 0; i < 20 && p.shown_row_count() < 13; ++i) {
    ASSERT_NE(add_firm(("Extra " + std::to_string(i)).c_str()), nullptr);
    p.refresh_rows(false);
  }
  p.refresh_rows(true);
  EXPECT_EQ(p.row_scroll.last, 1);
  add_firm("The Fourteenth");
  frame();
  EXPECT_EQ(p.shown_row_count(), 14);
  EXPECT_EQ(p.row_scroll.last, 2);
}

TEST_F(RestaurantList, HeadingsSortByBytesAndAlternateTheOrder) {
  LP& p = report_list_panel;
  add_firm("apple");
  add_firm("Zeta");
  add_firm("\xE9toile");
  add_firm("Zet");
  open_on(LP::restaurants);
  const std::vector<std::string> city_order = shown_names();
  click(x0() + 100, y0() + 135);  // heading 0: names in natural order
  std::vector<std::string> names = shown_names();
  ASSERT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  }));
  EXPECT_EQ(names.back(), "\xE9toile");  // 0xE9 after every ASCII letter
  const auto zet = std::find(names.begin(), names.end(), "Zet");
  ASSERT_NE(zet, names.end());
  EXPECT_EQ(*(zet + 1), "Zeta");  // a prefix first
  EXPECT_EQ(p.natural_order, 0);
  click(x0() + 100, y0() + 135);  // the same heading again: reversed
  names = shown_names();
  EXPECT_EQ(names.front(), "\xE9toile");
  EXPECT_EQ(p.natural_order, 1);
  // A number column next, in natural order: storeys, largest first.
  p.keys.fill(0);
  p.keys[1] = 10;
  p.column_slider.set_range(0, 1, 0);
  ASSERT_EQ(p.column_kind(1), 10);
  click(x0() + 240, y0() + 135);
  EXPECT_EQ(p.sort_key, 10);
  for (i32 n = 2; const LP::RestRow* r = p.shown_row(n); ++n)
    EXPECT_GE(LP::row_firm(*p.shown_row(n - 1))->get_floor_count(), LP::row_firm(*r)->get_floor_count());
  // An empty column's heading does nothing.
  const u8 order = p.natural_order;
  click(x0() + 370, y0() + 135);
  EXPECT_EQ(p.sort_key, 10);
  EXPECT_EQ(p.natural_order, order);
  // Choosing a city puts the rows back in city order.
  p.choose_city(pot_->city_no);
  EXPECT_EQ(shown_names(), city_order);
}

TEST_F(RestaurantList, CityBoxDropDownAndArrows) {
  LP& p = report_list_panel;
  open_on(LP::restaurants);
  ASSERT_GE(city_array.size(), 1);
  click(x0() + 450, y0() + 110);
  ASSERT_EQ(p.city_list_open, 1);
  EXPECT_FALSE(p.city_entries.front()->shown);  // all cities is the filter
  // The first shown entry is the first city.
  const LP::CityEntry* first = nullptr;
  for (const auto& e : p.city_entries)
    if (e->shown) {
      first = e.get();
      break;
    }
  ASSERT_NE(first, nullptr);
  const u16 city = first->city;
  click(first->button.x1 + 8, first->button.y1 + 8);
  EXPECT_EQ(p.city_filter, city);
  EXPECT_EQ(p.city_list_open, 0);
  EXPECT_TRUE(p.city_entries.front()->shown);
  for (i32 n = 1; const LP::RestRow* r = p.shown_row(n); ++n) EXPECT_EQ(r->city, city);
  // Next from the last city gives all cities again.
  p.choose_city(p.city_entries.back()->city);
  click_button(p.next_city);
  EXPECT_EQ(p.city_filter, 0);
  EXPECT_FALSE(p.city_entries.front()->shown);
  const i32 players = i32(std::count_if(p.rows.begin(), p.rows.end(), [](const auto& r) {
    const Firm* f = LP::row_firm(*r);
    return f && f->group_recno == 1;
  }));
  EXPECT_EQ(p.shown_row_count(), players);  // other companies' restaurants stay out
  click_button(p.prev_city);                // previous from all cities: the last city
  EXPECT_EQ(p.city_filter, p.city_entries.back()->city);
  // A click outside the open drop-down closes it.
  p.choose_city(0);
  click(x0() + 450, y0() + 110);
  ASSERT_EQ(p.city_list_open, 1);
  click(x0() + 200, y0() + 300);
  EXPECT_EQ(p.city_list_open, 0);
}

TEST_F(RestaurantList, CellsOfEachKind) {
  Firm& f = *pot_;
  f.satisfaction = 67.9f;
  f.seat_history[119] = 42, f.staff_history[119] = 9;
  f.customer_history[118] = 1234, f.dish_history[118] = 55, f.drink_history[118] = 21;
  f.seat_occupancy_history[118] = 0.456f, f.margin_history[118] = 0.239f;
  f.average_spend_history[118] = 12.5f, f.hourly_profit_history[118] = 3.256f;
  f.last_month_totals[FIN_REVENUE] = 1234.5f;
  struct Case {
    i16 kind;
    std::string text;
  } cases[] = {
      {0, f.get_name()}, {11, "42"},  {12, "67%"}, {14, "9"},      {18, "1234"},  {19, "55"},
      {20, "21"},        {21, "45%"}, {24, "23%"}, {25, "$12.50"}, {26, "$3.26"}, {16, "$1,234"},
  };
  for (const Case& c : cases) EXPECT_EQ(LP::cell_text(f, c.kind), c.text) << c.kind;
  EXPECT_FALSE(LP::cell_text(f, 15).empty());
  EXPECT_EQ(LP::cell_text(f, 3), "");
  // Icons: the price rating halved, so 150 gives three and a half dollars.
  i32 full = 0;
  bool half = false;
  f.price_level = 150;
  ASSERT_TRUE(LP::cell_icons(f, 7, full, half));
  EXPECT_EQ(full, 3);
  EXPECT_TRUE(half);
  f.food_rating = 80;
  ASSERT_TRUE(LP::cell_icons(f, 4, full, half));
  EXPECT_EQ(full, 4);
  EXPECT_FALSE(half);
  EXPECT_FALSE(LP::cell_icons(f, 11, full, half));
}

TEST_F(RestaurantList, ARowWhoseRestaurantWentDrawsAndSortsAsEmpty) {
  LP& p = report_list_panel;
  open_on(LP::restaurants);
  ASSERT_FALSE(p.rows.empty());
  const LP::RestRow gone{999, p.rows.front()->city, 1};
  EXPECT_EQ(LP::row_firm(gone), nullptr);
  const LP::RestRow& real = *p.rows.front();
  p.sort_key = 0, p.natural_order = 1;
  EXPECT_LT(LP::compare_restaurants(&gone, &real), 0);  // "" before any name
  EXPECT_EQ(LP::compare_restaurants(&gone, &gone), 0);
  p.sort_key = 10;
  EXPECT_GT(LP::compare_restaurants(&gone, &real), 0);  // 0 storeys after any
  p.rows.push_back(std::make_unique<LP::RestRow>(gone));
  frame();  // drawn blank, then dropped by the refresh
  EXPECT_NE(LP::row_firm(*p.rows.back()), nullptr);
}

// ---- the column chooser ---------------------------------------------------------------------------

TEST_F(ColumnChooser, TicksGiveKeysAndTheSliderRange) {
  LP& p = report_list_panel;
  open_on(LP::restaurants);
  EXPECT_EQ(p.chosen_count, 26);
  EXPECT_EQ(p.column_slider.last, 24);
  p.column_slider.set_pos(99);
  EXPECT_EQ(p.column_slider.pos, 23);
  EXPECT_EQ(p.column_kind(1), 24);
  EXPECT_EQ(p.column_kind(3), 26);
  click_button(p.chooser_open);
  ASSERT_EQ(p.chooser_is_open, 1);
  frame();
  click_button(p.column_boxes[4]);  // unticks kind 5
  EXPECT_EQ(p.chosen_count, 25);
  EXPECT_EQ(p.column_slider.pos, 0);
  EXPECT_EQ(p.keys[5], 6);
  for (Button2D& b : p.column_boxes) b.pop();
  for (int k : {2, 9, 17}) p.column_boxes[k - 1].push();
  p.derive_column_keys();
  EXPECT_EQ(p.column_slider.last, 1);
  EXPECT_EQ(p.column_kind(1), 2);
  EXPECT_EQ(p.column_kind(3), 17);
  p.column_boxes[8].pop(), p.column_boxes[16].pop();
  p.derive_column_keys();
  EXPECT_EQ(p.column_slider.last, 1);
  EXPECT_EQ(p.column_kind(2), 0);
  EXPECT_EQ(p.column_kind(3), 0);
}

TEST_F(ColumnChooser, ScrolledToTheEndShowsTheLastLinesAndHoldsTheList) {
  LP& p = report_list_panel;
  open_on(LP::restaurants);
  click_button(p.chooser_open);
  p.chooser_scroll.set_pos(10);
  ASSERT_EQ(p.chooser_scroll.pos, 10);
  frame();
  EXPECT_FALSE(p.column_boxes[9].enabled);  // kind 10 on line 10: above
  EXPECT_TRUE(p.column_boxes[10].enabled);  // kind 11 on line 11: first in view
  EXPECT_EQ(p.column_boxes[10].y1, y0() + 96 + 16 + 3);
  EXPECT_EQ(p.column_boxes[14].y1, y0() + 96 + 16 * 5 + 3);  // kind 15, fifth
  EXPECT_EQ(p.column_boxes[15].y1, y0() + 96 + 16 * 7 + 3);  // kind 16 after the heading, sixth
  EXPECT_TRUE(p.column_boxes[25].enabled);                   // kind 26 on line 27, last
  // The list under the pane does not answer.
  const i16 key = p.sort_key;
  const u8 order = p.natural_order;
  click(x0() + 100, y0() + 135);
  click_button(p.next_city);
  EXPECT_EQ(p.sort_key, key);
  EXPECT_EQ(p.natural_order, order);
  EXPECT_EQ(p.city_filter, 0);
  click_button(p.chooser_close);
  EXPECT_EQ(p.chooser_is_open, 0);
  EXPECT_FALSE(p.chooser_open.pushed);
}

// ---- suppliers, performance groups, furniture suppliers ---------------------------------------------

TEST_F(SupplierLists, RowTotalSetsTheRangeOnlyAboveFifteen) {
  LP& p = report_list_panel;
  i32 entries = 0;
  for (i32 s = 1; s <= supplier_res.count(); ++s) {
    if (supplier_res[s].t_flag) continue;
    company_->add_supplier(u16(s));
    entries += supplier_res[s].ingredients.size();
  }
  ASSERT_GT(entries, 0);
  open_on(LP::suppliers);
  EXPECT_EQ(p.supplier_total, entries);
  EXPECT_EQ(p.supplier_scroll.last, entries > 15 ? entries - 14 : 1);
  i16 s = 0;
  i32 e = 0;
  ASSERT_TRUE(p.supplier_row(1, s, e));
  EXPECT_EQ(e, 1);
  EXPECT_FALSE(p.supplier_row(entries + 1, s, e));
  // Sixteen rows, then ten: the range set at sixteen stays.
  p.supplier_total = 16, p.supplier_total_valid = 1;
  p.select_suppliers();
  EXPECT_EQ(p.supplier_scroll.last, 2);
  p.supplier_total = 10;
  p.select_suppliers();
  EXPECT_EQ(p.supplier_scroll.last, 2);
  // A changed sum marks the total for a count at the next select.
  p.supplier_total = 3;
  p.update();
  EXPECT_EQ(p.supplier_total_valid, 0);
  p.select_suppliers();
  EXPECT_EQ(p.supplier_total, entries);
}

TEST_F(SupplierLists, QualityIconsStepAndStop) {
  struct Case {
    float rating;
    std::vector<i16> xs;
  } cases[] = {
      {0, {}},
      {50, {522, 535, 548}},                                 // two and a half
      {100, {522, 535, 548, 561, 574}},                      // five, 13 apart
      {150, {522, 529, 536, 543, 550, 557, 564, 571}},       // past five: 7 apart
      {200, {522, 529, 536, 543, 550, 557, 564, 571, 578}},  // ten stars: none starts beyond 579
  };
  for (const Case& c : cases) EXPECT_EQ(LP::quality_icon_xs(c.rating, 522, 579), c.xs) << c.rating;
  std::vector<bool> halves;
  LP::quality_icon_xs(50, 522, 579, &halves);
  EXPECT_EQ(halves, (std::vector<bool>{false, false, true}));
}

TEST_F(SupplierLists, GroupRowsCheckAndGalleryPages) {
  LP& p = report_list_panel;
  ASSERT_GE(perform_group_res.count(), 2);
  company_->add_perform_group(1);
  company_->add_perform_group(2);
  open_on(LP::perform_groups);
  ASSERT_EQ(p.group_rows.size(), 2u);
  EXPECT_EQ(p.group_scroll.last, 0);
  EXPECT_FALSE(company_->uses_perform_group(1));  // hired by none: it carries "check"
  click_button(*p.group_rows[1]);
  EXPECT_EQ(p.selected_group, 2);
  EXPECT_TRUE(p.group_rows[1]->pushed);
  EXPECT_FALSE(p.group_rows[0]->pushed);
  for (i16 item : p.stage_items) EXPECT_TRUE(FurniRes::item_suits_perform_group(item, perform_group_res[2].stage_type));
  // Seven suitable items: pages of six.
  p.stage_items = {7, 6, 5, 4, 3, 2, 1};
  p.group_page = 1;
  click_button(p.group_right);
  EXPECT_EQ(p.group_page, 7);
  click_button(p.group_right);
  EXPECT_EQ(p.group_page, 7);
  click_button(p.group_left);
  EXPECT_EQ(p.group_page, 1);
  click_button(p.group_left);
  EXPECT_EQ(p.group_page, 1);
  // A company without groups: no rows, arrows that do nothing.
  fresh_world();
  company_ = group_array[1]->as_player_group();
  p.prepare();
  EXPECT_TRUE(p.group_rows.empty());
  frame();
  click_button(p.group_right);
  EXPECT_EQ(p.group_page, 0);
}

TEST_F(SupplierLists, FurnitureSupplierGalleryAndTypeNames) {
  LP& p = report_list_panel;
  ASSERT_GE(furni_supplier_res.count(), 1);
  for (i32 s = 1; s <= furni_supplier_res.count(); ++s) company_->add_furni_supplier(u16(s));
  open_on(LP::furni_suppliers);
  ASSERT_EQ(i32(p.furni_rows.size()), furni_supplier_res.count());
  click_button(*p.furni_rows[0]);
  EXPECT_EQ(p.selected_furni, furni_supplier_res[1].id);
  EXPECT_EQ(p.furni_page, furni_supplier_res[1].goods.size() > 0 ? 1 : 0);
  // A supplier without goods: page 0, the right arrow idle.
  p.choose_furni_supplier(9999);
  EXPECT_EQ(p.furni_page, 0);
  click_button(p.furni_right);
  EXPECT_EQ(p.furni_page, 0);
  // The type names, last to first, joined and cut at 400 characters.
  FurniSupplierInfo& s = furni_supplier_res[1];
  std::vector<std::string> saved;
  for (i32 c = 1; c <= furni_res.count(); ++c) {
    saved.push_back(furni_res[c].name);
    std::snprintf(furni_res[c].name, sizeof furni_res[c].name, "%02d%s", c, std::string(30, 'x').c_str());
    s.add_category(i16(c));
  }
  const std::string joined = LP::joined_type_names(s.id);
  EXPECT_EQ(joined.size(), LP::kJoinedTypesMax);
  EXPECT_EQ(joined.substr(0, 2), std::string(furni_res[s.get_category(s.category_count())].name).substr(0, 2));
  for (i32 c = 1; c <= furni_res.count(); ++c)
    std::snprintf(furni_res[c].name, sizeof furni_res[c].name, "%s", saved[size_t(c - 1)].c_str());
  frame();
}

// ---- the rankings --------------------------------------------------------------------------------

TEST_F(Rankings, RowCountsAndRanges) {
  LP& p = report_list_panel;
  game.campaign = 2, game.stage = 5;  // a stage that leaves the lists to the player
  ASSERT_GT(pop_rank.chef_count(), 0);
  const u16 staff = LP::chef_at(1);
  while (pop_rank.chef_count() < 40) pop_rank.add_chef(staff);
  open_on(LP::star_chefs);
  EXPECT_EQ(p.current, LP::star_chefs);
  EXPECT_EQ(p.chef_rows.size(), 30u);
  EXPECT_EQ(p.ranking_scroll.last, 28);
  while (pop_rank.chef_count() > 2) pop_rank.remove_chef(pop_rank.chef_count());
  p.select_star_chefs();
  EXPECT_EQ(p.ranking_scroll.last, 0);
  // A chef who is not employed: no detail texts, the range 0.
  ASSERT_EQ(pop_rank.get_unit(LP::chef_at(1)), 0);
  click_button(*p.chef_rows[0]);
  EXPECT_EQ(p.selected_chef, 1);
  frame();
  EXPECT_EQ(p.detail_scroll.last, 0);
}

TEST_F(Rankings, FoodRowsNamesAwardsAndDetail) {
  LP& p = report_list_panel;
  game.campaign = 2, game.stage = 5;
  const i16 id = recipe_res.search("BURGER1");
  ASSERT_GT(id, 0);
  const i32 rec = recipe_array.add(u16(id), false, 0);
  ASSERT_GT(rec, 0);
  pop_rank.add(u16(rec));
  open_on(LP::popular_food);
  ASSERT_EQ(p.current, LP::popular_food);
  ASSERT_GE(p.food_rows.size(), 1u);
  EXPECT_EQ(p.ranking_scroll.last, 0);
  const i32 rank = pop_rank.find(u16(rec));
  ASSERT_GT(rank, 0);
  click_button(*p.food_rows[size_t(rank - 1)]);
  EXPECT_EQ(p.selected_food, rank);
  frame();  // no achievements: no picture, but the rating label
  EXPECT_EQ(p.detail_scroll.last, 0);
  Recipe* r = recipe_array[rec];
  for (int k = 0; k < 6; ++k) r->add_history(("Won the Harbour Cup " + std::to_string(k)).c_str());
  frame();
  EXPECT_EQ(p.detail_scroll.last, 3);
  // Names: 50 characters whole, 51 cut with "...".
  bool cut = true;
  EXPECT_EQ(LP::shown_recipe_name(std::string(50, 'a').c_str(), &cut), std::string(50, 'a'));
  EXPECT_FALSE(cut);
  EXPECT_EQ(LP::shown_recipe_name(std::string(51, 'a').c_str(), &cut), std::string(50, 'a') + "...");
  EXPECT_TRUE(cut);
  // Awards: the first contest name the text holds decides the icon.
  ASSERT_GT(cook_cont_name_res.count(), 0);
  const CookContName& first = cook_cont_name_res[1];
  const std::string named = std::string("Took the ") + first.name;
  const char* expected = first.kind == 1 ? "medal" : first.kind == 2 ? "plaque" : first.kind == 3 ? "trophy" : nullptr;
  const char* got = LP::award_icon(named.c_str());
  EXPECT_STREQ(got ? got : "", expected ? expected : "");
  EXPECT_EQ(LP::award_icon("Cooked a fine stew"), nullptr);
}

// ---- end to end ----------------------------------------------------------------------------------

TEST_F(RepoListPage, EndToEndF2TheListsTabSortingColumnsAndSuppliers) {
  LP& p = report_list_panel;
  for (i32 s = 1; s <= supplier_res.count(); ++s) company_->add_supplier(u16(s));
  add_firm("Aardvark Diner");
  key(widgettest::kKeyF2);
  ASSERT_TRUE(report_panel.is_visible());
  click_button(report_panel.tabs[LW::lists]);
  ASSERT_TRUE(p.is_visible());
  ASSERT_EQ(p.current, LP::restaurants);
  const std::vector<std::string> names = shown_names();
  ASSERT_NE(std::find(names.begin(), names.end(), pot_->get_name()), names.end());
  frame();
  kvtest::dump_back_buffer_if_asked("KV_LISTS_PICTURE", 1024, 768);
  // The first stripe lies under the first row.
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 300, y0() + 153), 0u);
  click(x0() + 100, y0() + 135);
  EXPECT_EQ(shown_names().front(), "Aardvark Diner");
  click_button(p.chooser_open);
  frame();
  click_button(p.column_boxes[0]);  // kind 1 unticked: the first column moves on
  click_button(p.chooser_close);
  EXPECT_EQ(p.column_kind(1), 2);
  click_button(p.tabs[LP::suppliers]);
  ASSERT_EQ(p.current, LP::suppliers);
  EXPECT_GT(p.supplier_total, 0);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_LISTS_PICTURE", 1024, 768);
}

}  // namespace
