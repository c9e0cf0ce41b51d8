// The item detail panel inside The Copper Pot: its panes opened from the
// interior, the scope arrows and lists driven by clicks, the table pieces
// bought and placed on tables of a fixture set, the lamps' settings, the
// status lines, the preview and the texture hold; then the recipe research
// report's cards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "game/game_clock.h"
#include "game/tables/game_play_const.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/recipe_res.h"
#include "mesh/actor.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/manage/idetai_in.h"
#include "play/panels/manage/recipe_research_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/key_light_look.h"
#include "ui/panel_actor_list.h"
#include "ui/ui_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/floor_rules.h"
#include "world/firm/food_lift.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_set.h"
#include "world/food/recipe_array.h"

namespace {

using panelstest::PanelsTest;

class ItemDetailTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    clock_.now = 700000;
    reset_mouse();
    pot_ = city_view.goto_firm_by_name("The Copper Pot", 1);
    if (!pot_) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    city_view.enter_firm_floor(pot_, 1);
    firm_ = city_view.get_viewed_firm();
    ASSERT_NE(firm_, nullptr);
    storey_ = city_view.get_floor();
    ASSERT_NE(storey_, nullptr);
    city_view.record_viewed_firm();
    company_ = group_array[1];
    ASSERT_NE(company_, nullptr);
    saved_cash_ = company_->cash;
    // Earlier tests may leave the company short of the fixtures' price.
    company_->cash = 1e6f;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (item_detail_panel.is_visible()) item_detail_panel.close();
      item_detail_panel.close_time = 0;
      item_detail_panel.popup.clear_open_flag();
      for (i32 s : fixture_sets_) remove_set(s);
      for (auto it = fixture_items_.rbegin(); it != fixture_items_.rend(); ++it)
        if (!item_array.is_deleted(*it) && item_array[*it]) {
          Floor* f = floor_array[item_array[*it]->floor_recno];
          if (f) f->remove_item_by_recno(*it, false, true);
        }
      if (company_) company_->cash = saved_cash_;
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      reset_mouse();
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  static void reset_mouse() {
    mouse.queue_read = mouse.queue_write = 0;
    mouse.next_event();
    mouse.held[0] = mouse.held[1] = 0;
    mouse.button[0] = mouse.button[1] = ButtonRecord{};
    mouse.x = mouse.y = 0;
  }
  // One frame: the panel's update, its drawing stages as the city view
  // runs them, then the city view's input.
  void frame(u32 ms = 20) {
    clock_.now += ms;
    sys.elapsed_ms = ms;
    item_detail_panel.update();
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) p.draw_city_panel(CityScreenPanel::item_detail_panel, PanelStage::draw, layer);
      view_2d.render();
      p.draw_city_panel(CityScreenPanel::item_detail_panel, PanelStage::preview, 7);
      for (int layer : {1, 2, 4}) p.draw_city_panel(CityScreenPanel::item_detail_panel, PanelStage::overlay, layer);
    });
    city_view.detect();
    mouse.next_event();
  }
  void event(u32 kind) { mouse.push_mouse_event(kind, clock_.now); }
  void click_at(i32 x, i32 y, u32 held_ms = 20) {
    mouse.x = x, mouse.y = y;
    event(input_kind::kLeftDown);
    mouse.next_event();
    frame(held_ms);
    event(input_kind::kLeftUp);
    mouse.next_event();
    frame();
    frame(400);
  }
  void click(const Button2D& b) { click_at(b.x1 + 3, b.y1 + 3); }
  // The panel opened as a double click in the interior opens it.
  void open(i32 pane, i32 item) {
    panels_api().city_panel_op(CityPanelOp::item_detail_open, pane, item);
    ASSERT_TRUE(item_detail_panel.is_visible());
    frame();
  }
  // A table set of the fixture's own on a free stretch of the storey; its
  // head.
  i32 place_set(const char* code) {
    const i32 id = item_set_res.search(code);
    EXPECT_GT(id, 0) << code;
    // The first free stretch the placing rules allow, the set turned as it
    // fits.
    i32 x = 0, y = 0;
    i8 dir = 0;
    for (i32 cy = 2; cy < storey_->grid_height - 2 && !x; ++cy)
      for (i32 cx = 2; cx < storey_->grid_width - 2 && !x; ++cx)
        for (i8 d : {0, 2, 4, 6})
          if (!x && storey_->can_place_item_set(i16(id), d, i16(cx), i16(cy))) x = cx, y = cy, dir = d;
    EXPECT_GT(x, 0) << code << ": " << floor_rules::last_refusal();
    const i32 set = storey_->create_item_set(i16(id), dir, i16(x), i16(y), false, true);
    EXPECT_GT(set, 0) << code << " at " << x << "," << y;
    if (set <= 0) return 0;
    fixture_sets_.push_back(set);
    for (i32 i = 1; i <= item_set_array[set]->item_count; ++i) {
      const i32 r = item_set_array[set]->get_item_recno(i);
      if (item_array[r] && item_array[r]->item_class == IDetaiIn::kSetHeadClass) return r;
    }
    return 0;
  }
  // An item of the fixture's own on free floor, as the storey's own items
  // are what earlier tests left of them; its record.
  i32 make_item(const char* name) {
    const i16 id = item_res.search_item(name);
    EXPECT_GT(id, 0) << name;
    const i32 w = item_res[id].get_width(0), h = item_res[id].get_height(0);
    for (i32 cy = 2; cy < storey_->grid_height - 3; ++cy)
      for (i32 cx = 2; cx < storey_->grid_width - 3; ++cx) {
        if (!storey_->check_area(cx, cy, cx + w - 1, cy + h - 1, true)) continue;
        const i32 made = storey_->create_item(id, 0, i16(cx), i16(cy), false, true);
        EXPECT_GT(made, 0) << name;
        fixture_items_.push_back(made);
        return made;
      }
    ADD_FAILURE() << "no room for " << name;
    return 0;
  }
  // The set's items go, and the pieces the panel put on its table.
  void remove_set(i32 set) {
    ItemSet* s = item_set_array.is_deleted(set) ? nullptr : item_set_array[set];
    if (!s) return;
    for (i32 i = storey_->item_count(); i >= 1; --i) {
      Item* it = storey_->get_item2(i);
      const bool chair = it && IDetaiIn::is_table_piece_type(it->item_type) && it->x1 >= s->x1 && it->x2 <= s->x2 &&
                         it->y1 >= s->y1 && it->y2 <= s->y2;
      if (it && (it->item_set == set || chair)) storey_->remove_item(i, false, true);
    }
    for (i32 i = storey_->extra_list_count(); i >= 1; --i)
      if (storey_->get_item_set(i) == set) storey_->remove_item_set_at(i, false, true);
  }
  // The view drops the items fading out once they are gone.
  void finish_fades() {
    for (i32 i = storey_->item_count(); i >= 1; --i)
      if (Item* it = storey_->get_item2(i); it && it->is_removing()) storey_->remove_item(i, false, true);
  }
  // The pieces standing at the table's places, by ITEM name.
  std::vector<std::string> pieces_of(i32 head) const {
    std::vector<std::string> out;
    for (const IDetaiIn::Cell& c :
         IDetaiIn::piece_places(*item_array[head], *item_set_array[item_array[head]->item_set])) {
      const i32 chair = IDetaiIn::piece_at(*storey_, c.x, c.y);
      out.push_back(chair ? item_res[item_array[chair]->item_id].name : "-");
    }
    return out;
  }
  void choose_kind(const char* name) {
    IDetaiIn& p = item_detail_panel;
    p.chair_kind_index = 0;
    if (!name) return;
    for (size_t i = 0; i < p.chair_kinds.size(); ++i)
      if (p.chair_kinds[i]->value > 0 && !std::strcmp(item_res[p.chair_kinds[i]->value].name, name))
        p.chair_kind_index = i8(i);
  }

  uitest::TestClock clock_;
  i32 pot_ = 0;
  Firm* firm_ = nullptr;
  Floor* storey_ = nullptr;
  Group* company_ = nullptr;
  float saved_cash_ = 0;
  std::vector<i32> fixture_sets_, fixture_items_;
};

using V = std::vector<std::string>;

TEST_F(ItemDetailTest, ATablesPaneTextsReadInsideTheirBoxes) {
  const i32 table = place_set("TABLE2");
  ASSERT_TRUE(table);
  open(IDetaiIn::PANE_TABLE, table);
  frame();
  panelstest::expect_texts_read("table pane");
}

TEST_F(ItemDetailTest, ItemDetailPanesOpenFromTheInteriorAndShowTheirFrame) {
  IDetaiIn& p = item_detail_panel;
  const i32 table = place_set("TABLE2"), stove = make_item("STOVE1");
  ASSERT_TRUE(table && stove);
  const i32 chair = item_set_array[item_array[table]->item_set]->get_item_recno(2);
  ASSERT_TRUE(item_array[chair]->as_chair());
  // A chair opens the pane of its table.
  open(IDetaiIn::PANE_TABLE, chair);
  EXPECT_EQ(p.item_key, item_array[chair]->get_set_head_key());
  EXPECT_EQ(item_array[p.item_key]->item_class, IDetaiIn::kSetHeadClass);
  // The slate frame, the table pane's panes, the OK button.
  EXPECT_EQ(kvtest::back_buffer_pixel(12, 300), 0x2C3446u);
  EXPECT_EQ(kvtest::back_buffer_pixel(200, 200), 0x5A6074u);
  EXPECT_NE(kvtest::back_buffer_pixel(p.ok_button.x1 + 4, p.ok_button.y1 + 14), 0x2C3446u);
  // The close button closes it and stamps the time.
  click(p.close_button);
  EXPECT_FALSE(p.is_visible());
  EXPECT_EQ(p.close_time, clock_.now - 400);
  // Pane 3 of a stove: its status-less item pane.
  open(IDetaiIn::PANE_ITEM, stove);
  EXPECT_EQ(p.status_line(), "");
  click(p.ok_button);
  EXPECT_FALSE(p.is_visible());
}

TEST_F(ItemDetailTest, ItemDetailScopeArrowsAndListRows) {
  IDetaiIn& p = item_detail_panel;
  const i32 table = place_set("TABLE2");
  open(IDetaiIn::PANE_TABLE, table);
  ASSERT_FALSE(IDetaiIn::has_franchise());
  EXPECT_EQ(p.apply_entries.size(), 3u);
  std::vector<int> forward, back;
  for (int i = 0; i < 3; ++i) {
    click(p.apply_next_button);
    forward.push_back(p.apply_choice);
  }
  for (int i = 0; i < 3; ++i) {
    click(p.apply_prev_button);
    back.push_back(p.apply_choice);
  }
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(back, (std::vector<int>{2, 1, 0}));
  // The scope label opens the list; its third row chooses scope 2.
  click_at(120, 375);
  ASSERT_TRUE(p.is_apply_list_open());
  click_at(120, 385 + 17 * 2 + 5);
  EXPECT_FALSE(p.is_apply_list_open());
  EXPECT_EQ(p.apply_choice, 2);
  // The chair name opens the kind list over the panel; a row chooses.
  click_at(140, 315);
  ASSERT_TRUE(p.is_chair_list_open());
  ASSERT_GE(p.chair_kinds.size(), 2u);
  EXPECT_NE(kvtest::back_buffer_pixel(100, 480), kvtest::back_buffer_pixel(100, 500));
  click_at(150, 325 + 53 + 20);
  EXPECT_FALSE(p.is_chair_list_open());
  EXPECT_EQ(p.chair_kind_index, 1);
  // The tooltip follows the choice.
  p.HandleInput(0);
  EXPECT_STREQ(p.ok_button.tooltip_code, "IDConfir");
  // With a franchise the list has four rows and scope 3 comes after 2.
  const i32 fr = franchise_array.add(u16(pot_), firm_->group_recno);
  ASSERT_GT(fr, 0);
  open(IDetaiIn::PANE_TABLE, table);
  EXPECT_EQ(p.apply_entries.size(), 4u);
  p.apply_choice = 2;
  p.step_apply(1);
  EXPECT_EQ(p.apply_choice, 3);
  p.step_apply(1);
  EXPECT_EQ(p.apply_choice, 0);
  p.step_apply(-1);
  EXPECT_EQ(p.apply_choice, 3);
  firm_->leave_franchise();
}

TEST_F(ItemDetailTest, ItemDetailTablePiecesSuitTheRestaurant) {
  IDetaiIn& p = item_detail_panel;
  const i32 table = place_set("TABLE4");
  open(IDetaiIn::PANE_TABLE, table);
  // Entry 0 is none; then every small piece that stands on a table, in
  // table order: flowers, candle, lamp; no chair and no tableware.
  ASSERT_EQ(p.chair_kinds.size(), 4u);
  EXPECT_EQ(p.chair_kinds[0]->value, -1);
  const char* names[] = {"FLOWER1", "CANDLE1", "TLAMP1"};
  for (size_t i = 1; i < p.chair_kinds.size(); ++i) EXPECT_STREQ(item_res[p.chair_kinds[i]->value].name, names[i - 1]);
  // A bare table starts at none.
  EXPECT_EQ(p.chosen_kind(), 0);
  // The arrows wrap.
  const i32 n = i32(p.chair_kinds.size());
  click(p.chair_next_button);
  EXPECT_EQ(p.chair_kind_index, 1);
  p.chair_kind_index = i8(n - 1);
  click(p.chair_next_button);
  EXPECT_EQ(p.chair_kind_index, 0);
  click(p.chair_prev_button);
  EXPECT_EQ(p.chair_kind_index, n - 1);
}

// ---- applying table pieces ----------------------------------------------------

TEST_F(ItemDetailTest, ItemDetailApplyPlacesAndRemovesPiecesOfOneTable) {
  IDetaiIn& p = item_detail_panel;
  const i32 four = place_set("TABLE4"), two = place_set("TABLE2");
  ASSERT_TRUE(four && two);
  // Two places on a table of four or more members, one on a smaller set.
  EXPECT_EQ(pieces_of(four), (V{"-", "-"}));
  EXPECT_EQ(pieces_of(two), (V{"-"}));
  // Lamps: two, bought whole.
  open(IDetaiIn::PANE_TABLE, four);
  choose_kind("TLAMP1");
  std::vector<IDetaiIn::ChairPlace> places;
  ASSERT_TRUE(p.collect_places(p.chosen_kind(), places));
  ASSERT_EQ(places.size(), 2u);
  const float lamp = item_res[item_res.search_item("TLAMP1")].price;
  const float flowers = item_res[item_res.search_item("FLOWER1")].price;
  EXPECT_NEAR(IDetaiIn::chair_cost(p.chosen_kind(), places), 2 * lamp, 0.01f);
  frame();
  click(p.ok_button);
  EXPECT_FALSE(p.is_visible());
  frame();
  EXPECT_EQ(pieces_of(four), (V{"TLAMP1", "TLAMP1"}));
  EXPECT_EQ(pieces_of(two), (V{"-"}));
  // Opened again, the list starts at the kind on the table, and that kind
  // changes nothing.
  open(IDetaiIn::PANE_TABLE, four);
  EXPECT_EQ(p.chosen_kind(), item_res.search_item("TLAMP1"));
  ASSERT_TRUE(p.collect_places(p.chosen_kind(), places));
  EXPECT_TRUE(places.empty());
  // Flowers in their place, less what the lamps are worth.
  choose_kind("FLOWER1");
  ASSERT_TRUE(p.collect_places(p.chosen_kind(), places));
  ASSERT_EQ(places.size(), 2u);
  EXPECT_NEAR(IDetaiIn::chair_cost(p.chosen_kind(), places), 2 * flowers - 2 * (1 - firm_const.writeoff) * lamp, 0.01f);
  frame();
  click(p.ok_button);
  finish_fades();
  EXPECT_EQ(pieces_of(four), (V{"FLOWER1", "FLOWER1"}));
  // None: the pieces go, and no money is asked.
  open(IDetaiIn::PANE_TABLE, four);
  choose_kind(nullptr);
  company_->cash = 0;
  frame();
  click(p.ok_button);
  EXPECT_FALSE(p.is_visible());
  finish_fades();
  EXPECT_EQ(pieces_of(four), (V{"-", "-"}));
  EXPECT_GE(company_->cash, 0.0f);
  // The table's own chairs are left as they stood.
  const ItemSet& set = *item_set_array[item_array[four]->item_set];
  i32 chairs = 0;
  for (i32 i = 1; i <= set.item_count; ++i)
    if (Item* m = item_array[set.get_item_recno(i)]; m && m->as_chair() && !m->is_removing()) ++chairs;
  EXPECT_EQ(chairs, 4);
}

TEST_F(ItemDetailTest, ItemDetailApplyRefusedWithoutCashChangesNothing) {
  IDetaiIn& p = item_detail_panel;
  const i32 four = place_set("TABLE4");
  ASSERT_TRUE(four);
  open(IDetaiIn::PANE_TABLE, four);
  choose_kind("CANDLE1");
  std::vector<IDetaiIn::ChairPlace> places;
  ASSERT_TRUE(p.collect_places(p.chosen_kind(), places));
  const float cost = IDetaiIn::chair_cost(p.chosen_kind(), places);
  ASSERT_GT(cost, 0);
  company_->cash = cost - 0.5f;
  frame();
  click(p.ok_button);
  EXPECT_TRUE(p.is_visible());
  EXPECT_TRUE(p.popup.is_open());
  EXPECT_STREQ(p.popup.text, txt_basic.get_text("EXTUP", 9));
  EXPECT_EQ(pieces_of(four), (V{"-", "-"}));
  EXPECT_FLOAT_EQ(company_->cash, cost - 0.5f);
  // Just enough cash buys them.
  p.popup.clear_open_flag();
  company_->cash = cost;
  EXPECT_TRUE(p.apply_chairs());
  EXPECT_EQ(pieces_of(four), (V{"CANDLE1", "CANDLE1"}));
  EXPECT_NEAR(company_->cash, 0.0f, 0.01f);
}

TEST_F(ItemDetailTest, ItemDetailApplyScopesReachTheirTables) {
  IDetaiIn& p = item_detail_panel;
  const i32 four = place_set("TABLE4"), two = place_set("TABLE2");
  ASSERT_TRUE(four && two);
  // Every table head of the restaurant's storeys, and their piece places.
  i32 all_places = 0, heads = 0;
  for (i32 s = 1; s <= firm_->get_floor_count(); ++s)
    for (i32 i = 1; i <= firm_->get_floor(s)->item_count(); ++i) {
      const Item* it = firm_->get_floor(s)->get_item2(i);
      if (it && it->item_class == IDetaiIn::kSetHeadClass && !it->is_removing()) {
        ++heads;
        all_places += i32(IDetaiIn::piece_places(*it, *item_set_array[it->item_set]).size());
      }
    }
  ASSERT_GE(heads, 2);
  open(IDetaiIn::PANE_TABLE, four);
  choose_kind("CANDLE1");
  struct Case {
    i8 scope;
    bool ok;
    i32 places;
  };
  const Case cases[] = {{0, true, 2}, {1, true, all_places}, {2, true, all_places}, {3, false, 0}};
  std::vector<IDetaiIn::ChairPlace> places;
  for (const Case& c : cases) {
    p.apply_choice = c.scope;
    EXPECT_EQ(p.collect_places(p.chosen_kind(), places), c.ok) << int(c.scope);
    EXPECT_EQ(i32(places.size()), c.places) << int(c.scope);
  }
  // None reaches only the places with a piece standing: none yet.
  choose_kind(nullptr);
  p.apply_choice = 0;
  ASSERT_TRUE(p.collect_places(0, places));
  EXPECT_TRUE(places.empty());
  // A franchise of two restaurants: scope 3 reaches the other's tables too.
  Firm* other = nullptr;
  for (u16 o : city_view.get_city()->firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; f && f != firm_ && !other) other = f;
  ASSERT_NE(other, nullptr);
  const i32 fr = franchise_array.add(u16(pot_), firm_->group_recno);
  ASSERT_GT(fr, 0);
  other->set_franchise(u16(fr));
  i32 other_places = 0;
  for (i32 s = 1; s <= other->get_floor_count(); ++s)
    for (i32 i = 1; other->get_floor(s) && i <= other->get_floor(s)->item_count(); ++i) {
      const Item* it = other->get_floor(s)->get_item2(i);
      if (it && it->item_class == IDetaiIn::kSetHeadClass && !it->is_removing())
        other_places += i32(IDetaiIn::piece_places(*it, *item_set_array[it->item_set]).size());
    }
  choose_kind("CANDLE1");
  p.apply_choice = 3;
  EXPECT_TRUE(p.collect_places(p.chosen_kind(), places));
  EXPECT_EQ(i32(places.size()), all_places + other_places);
  other->leave_franchise();
  firm_->leave_franchise();
  EXPECT_FALSE(IDetaiIn::has_franchise());
}

TEST_F(ItemDetailTest, ItemDetailApplyOnAGoneTableDoesNothing) {
  IDetaiIn& p = item_detail_panel;
  const i32 four = place_set("TABLE4");
  ASSERT_TRUE(four);
  open(IDetaiIn::PANE_TABLE, four);
  choose_kind("CANDLE1");
  remove_set(fixture_sets_.back());
  frame();
  EXPECT_EQ(p.shown_item(), nullptr);
  EXPECT_FALSE(p.apply_chairs());
  EXPECT_EQ(p.set_figures().bar_a, 0);
  click(p.close_button);
  EXPECT_FALSE(p.is_visible());
}

// ---- lamps, status lines ----------------------------------------------------------

TEST_F(ItemDetailTest, ItemDetailLightSettingsByScope) {
  IDetaiIn& p = item_detail_panel;
  const i32 first_lamp = make_item("FLAMP1"), second_lamp = make_item("FLAMP1");
  ASSERT_TRUE(first_lamp && second_lamp);
  // Every lamp of the restaurant, the fixture's two first.
  std::vector<ItemLight*> lamps{item_array[first_lamp]->as_light(), item_array[second_lamp]->as_light()};
  for (i32 s = 1; s <= firm_->get_floor_count(); ++s)
    for (i32 i = 1; firm_->get_floor(s) && i <= firm_->get_floor(s)->item_count(); ++i)
      if (Item* it = firm_->get_floor(s)->get_item2(i);
          it && it->as_light() && it->as_light() != lamps[0] && it->as_light() != lamps[1])
        lamps.push_back(it->as_light());
  ASSERT_NE(lamps[0], nullptr);
  struct Saved {
    float radius, intensity;
    i16 type;
  };
  std::vector<Saved> saved;
  for (ItemLight* l : lamps) saved.push_back({l->radius, l->intensity, l->item_type});
  // One lamp is of the kind that keeps its settings.
  lamps[1]->item_type = IDetaiIn::kFixedLightType;
  open(IDetaiIn::PANE_LIGHT, first_lamp);
  EXPECT_EQ(p.radius_slider.pos, i32(std::fmin(lamps[0]->radius, maxradiu)));
  EXPECT_EQ(p.intensity_slider.pos, i32(lamps[0]->intensity * 100));
  EXPECT_EQ(p.intensity_slider.last, 200);
  p.radius_slider.pos = 77, p.intensity_slider.pos = 150;
  p.apply_choice = 2;
  city_view.item_lighting_valid = 1;
  frame();
  click(p.ok_button);
  EXPECT_FALSE(p.is_visible());
  EXPECT_EQ(city_view.item_lighting_valid, 0);
  for (size_t i = 0; i < lamps.size(); ++i) {
    if (i == 1) {
      EXPECT_EQ(lamps[i]->radius, saved[i].radius);
      EXPECT_EQ(lamps[i]->intensity, saved[i].intensity);
      continue;
    }
    EXPECT_FLOAT_EQ(lamps[i]->radius, 77);
    EXPECT_FLOAT_EQ(lamps[i]->intensity, 1.5f);
    if (auto* l = static_cast<Light3D*>(lamps[i]->lights[0])) {
      EXPECT_FLOAT_EQ(l->range, 77);
      EXPECT_FLOAT_EQ(l->intensity, 1.5f);
    }
  }
  for (size_t i = 0; i < lamps.size(); ++i) {
    lamps[i]->radius = saved[i].radius, lamps[i]->intensity = saved[i].intensity;
    lamps[i]->item_type = saved[i].type;
  }
}

TEST_F(ItemDetailTest, ItemDetailStatusLinesFromTheirCounts) {
  IDetaiIn& p = item_detail_panel;
  const i16 saved = firm_->dirty_tableware;
  firm_->dirty_tableware = 7;
  struct Case {
    const char* item;
    std::string line;
  };
  const Case cases[] = {
      {"LIFT1", txt_idetail.get_by_id(21, 0, i32(food_lift_max_order))},
      {"SHELF1", txt_idetail.get_by_id(22, 0)},
      {"SINK1", "Dishes to wash: 7"},
      {"DISHWASH1", "Dishes to wash: 7"},
      {"STOVE1", ""},
  };
  for (const Case& c : cases) {
    open(IDetaiIn::PANE_ITEM, make_item(c.item));
    EXPECT_EQ(p.status_line(), c.line) << c.item;
  }
  EXPECT_NE(std::string(txt_idetail.get_by_id(21, 0, 3)).find("0 of 3"), std::string::npos);
  firm_->dirty_tableware = saved;
}

TEST_F(ItemDetailTest, ItemDetailTextureHeldTenSecondsAfterClosing) {
  IDetaiIn& p = item_detail_panel;
  const i32 stove = make_item("STOVE1");
  open(IDetaiIn::PANE_ITEM, stove);
  ASSERT_NE(p.panel_texture, nullptr);
  p.close();
  clock_.now += IDetaiIn::kTextureHoldMs;
  p.update();
  EXPECT_NE(p.panel_texture, nullptr);
  // Reopened in time: kept, and kept past the first close's limit.
  open(IDetaiIn::PANE_ITEM, stove);
  clock_.now += 5000;
  p.update();
  EXPECT_NE(p.panel_texture, nullptr);
  p.close();
  clock_.now += IDetaiIn::kTextureHoldMs + 1;
  p.update();
  EXPECT_EQ(p.panel_texture, nullptr);
  EXPECT_EQ(p.close_time, 0u);
}

// ---- the preview ----------------------------------------------------------------

// The ratio of the radius span on the screen at a camera distance.
float span_ratio(View3D& v, float dist, float radius, float reference) {
  Camera3D cam;
  v.get_camera(&cam);
  cam.dist = dist;
  v.set_camera(&cam);
  i32 ax = 0, ay = 0, bx = 0, by = 0;
  float depth = 0;
  v.project_point(D3DVECTOR{0, 0, -radius}, &ax, &ay, &depth);
  v.project_point(D3DVECTOR{0, 0, radius}, &bx, &by, &depth);
  return std::hypot(float(bx - ax), float(by - ay)) / reference;
}

TEST_F(ItemDetailTest, ItemDetailPreviewFitsTurnsAndDraws) {
  IDetaiIn& p = item_detail_panel;
  struct Case {
    const char* item;
    size_t actors;
    float limit, reference;
  };
  const i32 table = place_set("TABLE4"), stove = make_item("STOVE1");
  const Case cases[] = {{"STOVE1", 1, 0.9f, 115}, {"TABLE4", 5, 0.85f, 150}};
  for (const Case& c : cases) {
    const i32 item = c.actors == 1 ? stove : table;
    ASSERT_NE(item, 0) << c.item;
    open(c.actors == 1 ? IDetaiIn::PANE_ITEM : IDetaiIn::PANE_TABLE, item);
    ASSERT_EQ(p.preview_actor_ids.size(), c.actors) << c.item;
    i32 radius = 0;
    for (i32 slot : p.preview_actor_ids) radius = i32(float(radius) + (*p.preview_actors)[slot]->model_sphere().radius);
    Camera3D cam;
    p.preview_view->get_camera(&cam);
    const float dist = cam.dist;
    EXPECT_EQ(cam.z, 0.0f);
    // Stopped at the first distance from 300 down that fills the limit.
    EXPECT_GE(dist, 20.0f);
    EXPECT_LE(dist, 300.0f);
    if (dist > 20.0f) EXPECT_GE(span_ratio(*p.preview_view, dist, float(radius), c.reference), c.limit) << c.item;
    if (dist > 20.0f && dist < 300.0f) {
      EXPECT_LT(span_ratio(*p.preview_view, dist + 5, float(radius), c.reference), c.limit) << c.item;
    }
    cam.dist = dist;
    p.preview_view->set_camera(&cam);
    // The slow turn, the pitch held.
    sys.elapsed_ms = 1000;
    p.update();
    Camera3D after;
    p.preview_view->get_camera(&after);
    EXPECT_NEAR(cam.h_dir - after.h_dir, 0.3f, 1e-4f);
    EXPECT_NEAR(after.v_dir, IDetaiIn::kPitch, 1e-6f);
  }
  // A drag from inside the view turns it at every input step, the farther
  // the faster, at most 170 degrees a step.
  const i32 px = 120, py = 150;
  mouse.x = px, mouse.y = py;
  event(input_kind::kLeftDown);
  mouse.next_event();
  Camera3D before, after;
  p.preview_view->get_camera(&before);
  mouse.x = px - 40;
  p.HandleInput(0);
  p.preview_view->get_camera(&after);
  EXPECT_NEAR(before.h_dir - after.h_dir, 0.1f, 1e-4f);
  mouse.x = px - 4000;
  p.HandleInput(0);
  Camera3D far_turn;
  p.preview_view->get_camera(&far_turn);
  EXPECT_NEAR(after.h_dir - far_turn.h_dir, IDetaiIn::kDragLimit, 1e-4f);
  mouse.x = px;
  event(input_kind::kLeftUp);
  mouse.next_event();
  // The set's model shows inside the table pane's view.
  frame();
  i32 lit = 0;
  for (i32 y = 80; y < 220; y += 4)
    for (i32 x = 30; x < 220; x += 4)
      if (kvtest::back_buffer_pixel(x, y) != 0 && kvtest::back_buffer_pixel(x, y) != 0x141822u) ++lit;
  EXPECT_GT(lit, 10);
  p.close();
  EXPECT_TRUE(p.preview_actor_ids.empty());
}

// The key light lights the stove on the side the camera sees: with no
// ambient light on at all, it still lights much of the item's picture.
TEST_F(ItemDetailTest, ItemDetailPreviewsKeyLightLightsTheCamerasSide) {
  IDetaiIn& p = item_detail_panel;
  const i32 stove = make_item("STOVE1");
  ASSERT_NE(stove, 0);
  open(IDetaiIn::PANE_ITEM, stove);
  frame();
  kvtest::face_start_angle(*p.preview_view);
  const kvtest::KeyLightLook k = kvtest::key_light_look(
      p.preview_scene, [&] { frame(0); }, 30, 80, 220, 220);
  EXPECT_GT(k.lit, k.area / 20) << k.lit << " of " << k.area;
  p.close();
}

// ---- the recipe research report ---------------------------------------------------

class ResearchReportTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    clock_.now = 900000;
    recipe_research_report.clear();
    recipe_research_report.hide();
    mouse.queue_read = mouse.queue_write = 0;
    mouse.next_event();
    mouse.button[0] = mouse.button[1] = ButtonRecord{};
  }
  void TearDown() override {
    if (!IsSkipped()) {
      recipe_research_report.clear();
      recipe_research_report.hide();
      sys.speed = saved_speed_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  // A press of `held_ms` and its release, then the report's input.
  bool press(u32 held_ms) {
    clock_.now += 1000;
    mouse.push_mouse_event(input_kind::kLeftDown, clock_.now);
    mouse.next_event();
    recipe_research_report.HandleInput(0);
    clock_.now += held_ms;
    mouse.push_mouse_event(input_kind::kLeftUp, clock_.now);
    mouse.next_event();
    const bool took = recipe_research_report.HandleInput(0);
    mouse.next_event();
    return took;
  }
  void draw() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::recipe_research_report, PanelStage::draw, layer);
    });
  }
  uitest::TestClock clock_;
  i16 saved_speed_ = sys.speed;
};

TEST_F(ResearchReportTest, ResearchReportCardsStepByClickAndTime) {
  RecipeResearchIn& r = recipe_research_report;
  ASSERT_GE(recipe_res.count(), 2);
  // The research step's entries: a gone record and an id outside the
  // table add nothing.
  panels_api().clear_research_report();
  const i32 a = recipe_array.add(1, false, 0), b = recipe_array.add(2, false, 0);
  panels_api().add_research_report(a, 5);
  panels_api().add_research_report(b, 3);
  panels_api().add_research_report(recipe_array.size() + 5, 2);
  r.add_recipe(recipe_res.count() + 1, 1);
  ASSERT_EQ(r.entry_count(), 2);
  EXPECT_EQ(r.entries[0].recipe, 1);
  EXPECT_EQ(r.entries[1].grade, 3);
  r.open();
  ASSERT_TRUE(r.is_visible());
  EXPECT_EQ(r.current, 1);
  EXPECT_EQ(r.x1, (1024 - 304) / 2);
  EXPECT_EQ(r.y1, (768 - 112) / 2 + 20);
  // A press of 201 ms does nothing; a quick one shows the second card.
  EXPECT_FALSE(press(201));
  EXPECT_EQ(r.current, 1);
  EXPECT_TRUE(press(50));
  EXPECT_EQ(r.current, 2);
  EXPECT_EQ(r.start_time, clock_.now);
  // A quick click on the last card hides it; the list stays.
  EXPECT_TRUE(press(50));
  EXPECT_FALSE(r.is_visible());
  EXPECT_EQ(r.entry_count(), 2);
  // 30 seconds move on by themselves.
  r.open();
  clock_.now += RecipeResearchIn::kCardMs;
  r.update();
  EXPECT_EQ(r.current, 1);
  clock_.now += 1;
  r.update();
  EXPECT_EQ(r.current, 2);
  recipe_array.del(b);
  recipe_array.del(a);
}

TEST_F(ResearchReportTest, ACardsTextsReadInsideTheirBoxes) {
  RecipeResearchIn& r = recipe_research_report;
  r.add_recipe(1, 5);
  r.open();
  clock_.now += RecipeResearchIn::kFadeMs + 1;
  draw();
  panelstest::expect_texts_read("research card");
}

TEST_F(ResearchReportTest, ResearchReportTextByGradeAndItsPicture) {
  RecipeResearchIn& r = recipe_research_report;
  for (i32 g = 1; g <= 5; ++g) EXPECT_EQ(RecipeResearchIn::text_for_grade(g), g == 5 ? 2 : 1) << g;
  r.add_recipe(1, 5);
  r.open();
  ASSERT_TRUE(r.is_visible());
  // Faded in after 1,000 ms: the frame's cream body.
  clock_.now += RecipeResearchIn::kFadeMs + 1;
  draw();
  EXPECT_EQ(kvtest::back_buffer_pixel(r.x1 + 100, r.y1 + 60), 0xFAF4E2u);
  EXPECT_EQ(kvtest::back_buffer_pixel(r.x1 + 15, r.y1 + 40), 0xC83C28u);
}

TEST_F(ResearchReportTest, ResearchReportPausesTheCityViewAndOpensOnlyWithEntries) {
  RecipeResearchIn& r = recipe_research_report;
  // An empty list only hides.
  r.show();
  r.open();
  EXPECT_FALSE(r.is_visible());
  // A title screen up shows nothing.
  r.add_recipe(1, 2);
  main_menu.show();
  r.open();
  EXPECT_FALSE(r.is_visible());
  main_menu.hide();
  r.open();
  ASSERT_TRUE(r.is_visible());
  const i8 saved_mode = sys.view_mode;
  const u8 saved_running = sys.running;
  sys.view_mode = 3, sys.running = 1, sys.speed = 2;
  r.update();
  EXPECT_EQ(sys.speed, 0);
  sys.running = saved_running, sys.view_mode = saved_mode;
}

TEST_F(ResearchReportTest, ResearchReportOpensWhenTheMonthEndReportHoldsTheGame) {
  Group* company = group_array[1];
  ASSERT_NE(company, nullptr);
  std::vector<i32> states;
  for (i32 i = 1; i <= company->firm_count(); ++i)
    if (Firm* f = company->get_firm(i)) states.push_back(f->open_state), f->open_state = kFirmClosed;
  recipe_research_report.add_recipe(1, 4);
  panels_api().open_end_month_report();
  panel_seam().update(panel_step::end_of_month_report);
  EXPECT_TRUE(end_of_month_report.active);
  EXPECT_TRUE(recipe_research_report.is_visible());
  // The report's own music waits for the cards.
  EXPECT_EQ(end_of_month_report.music_pending, 1);
  recipe_research_report.next_card();
  panel_seam().update(panel_step::end_of_month_report);
  EXPECT_EQ(end_of_month_report.music_pending, 0);
  end_of_month_report.close();
  game_clock.allow_time_skip();
  size_t k = 0;
  for (i32 i = 1; i <= company->firm_count(); ++i)
    if (Firm* f = company->get_firm(i)) f->open_state = states[k++];
}

}  // namespace
