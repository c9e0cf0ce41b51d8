#pragma once
// The fixture of the panels that put a chef to a dish: the customer
// panel's Copper Pot with guests, chefs of the test's own added to it (with
// stock of the menu dish's ingredients), and frames that run the chef
// assignment, the offer-a-dish panel and the select-chef dialog as the game
// does: their updates, both draw passes with the previews and pop-ups
// between them, then the city view's input.
#include <gtest/gtest.h>

#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "game/ingredient.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "game/game_clock.h"
#include "play/panels/customer_fixture.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/offer_fd.h"
#include "play/panels/people/chef_as_in.h"
#include "play/panels/people/cust4_dlg.h"
#include "play/panels/people/cust4_sel.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "view/city_view.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace chefpicktest {

using PickPanel = CityScreenPanel;

class ChefPickTest : public customertest::CustomerPanelTest {
 protected:
  void SetUp() override {
    CustomerPanelTest::SetUp();
    if (IsSkipped()) return;
    // The pot's own chefs step aside: the tests count theirs.
    for (i32 i = pot->unit_count(); i >= 1; --i)
      if (Unit* u = unit_array[pot->get_unit(i)]; u && u->as_chef()) {
        pot_chefs.push_back(u->f.record_no);
        saved_flags.push_back(u->f.flags);
        u->f.flags |= Unit::kScriptFlag;
      }
    // The dish of a recipe that uses an ingredient of its catalogue entry;
    // the title world's recipes may hold none, so one is given in use.
    for (i32 r = 1; r <= recipe_array.size() && !ingredient; ++r) {
      Recipe* R = recipe_array.is_deleted(r) ? nullptr : recipe_array[r];
      if (!R || !recipe_res.has_id(R->catalogue_id) || recipe_res[R->catalogue_id].ingredients.empty()) continue;
      recipe = R;
      ingredient = recipe_res[R->catalogue_id].get_ingredient(1).ingredient;
    }
    if (recipe && !recipe->find_ingredient(ingredient)) {
      recipe->add_ingredient(ingredient, 60, 1.0f, 1, 0);
      added_ingredient = true;
    } else if (recipe) {
      Ingredient* g = recipe->get_ingredient(recipe->find_ingredient(ingredient));
      saved_in_use = g->costed;
      g->costed = 1;
    }
    ASSERT_NE(ingredient, 0) << "no recipe uses an ingredient";
    own_dish = menu->find_dish(recipe->record) == 0;
    dish_pos = own_dish ? menu->add_dish(recipe->record, 12, 1, 0, 0) : menu->find_dish(recipe->record);
    dish = menu->get_dish(dish_pos);
    ASSERT_NE(dish, nullptr);
    saved_unit = dish->unit;
    saved_stock = dish->stock;
    saved_menu = food_menu_interface.menu;
    food_menu_interface.menu = pot->food_menu_recno;
    close_all();
  }
  void TearDown() override {
    if (!IsSkipped() && pot) {
      close_all();
      food_menu_interface.menu = saved_menu;
      for (size_t i = 0; i < pot_chefs.size(); ++i)
        if (Unit* u = unit_array[pot_chefs[i]]) u->f.flags = saved_flags[i];
      for (u16 u : chefs) {
        if (Unit* c = unit_array[u])
          while (c->inventory_count()) c->del_inventory(c->inventory_count());
        pot->del_unit(u);
        if (!unit_array.is_deleted(u)) unit_array.del(u);
      }
      if (dish) dish->unit = saved_unit, dish->stock = saved_stock;
      if (own_dish && dish_pos <= menu->dish_count()) menu->remove_dish(dish_pos, true);
      if (recipe && added_ingredient)
        recipe->remove_ingredient(recipe->find_ingredient(ingredient));
      else if (recipe && recipe->find_ingredient(ingredient))
        recipe->get_ingredient(recipe->find_ingredient(ingredient))->costed = saved_in_use;
    }
    CustomerPanelTest::TearDown();
  }
  void close_all() {
    if (chef_assignment_panel.is_visible()) chef_assignment_panel.close();
    if (offer_favor_food_panel.is_visible()) offer_favor_food_panel.close();
    if (customer_dialog_select_chef_panel.is_visible()) customer_dialog_select_chef_panel.close();
    if (customer_dialog_panel.is_visible()) customer_dialog_panel.close();
    chef_assignment_panel.contest_entry = nullptr;
  }

  // A chef of the pot, the demo's man, appended to its unit list.
  UnitChef& add_chef() {
    const i32 recno = unit_array.add(kUnitChef);
    EXPECT_GT(recno, 0);
    UnitChef* c = unit_array[recno]->as_chef();
    c->f.look.model_class = u16(model_res.search_class("CHEF_M"));
    c->f.look.model = u16(model_res.search_body("BODY_CHEF_M", 0));
    c->f.look.model_set = u16(model_res.search_head("HEAD_CHEF_M", 0));
    c->staff.staff_id = i16(chefs.size() + 1);
    // Hired today at the table's age, as every chef the game hires is.
    const StaffInfo* info = staff_res[c->staff.staff_id];
    c->staff.hire_age = i8(info ? info->age : 30);
    c->staff.hire_date = game_clock.day;
    pot->add_unit(u16(recno));
    chefs.push_back(u16(recno));
    return *c;
  }
  // Stock of the dish's ingredient: each quality its own record.
  i16 give_stock(UnitChef& c, u16 quality, u16 id = 0) {
    const i32 before = c.inventory_count();
    c.add_inventory(inventory_kind::ingredient, id ? id : ingredient, 5.0f, quality, 1.0f);
    EXPECT_EQ(c.inventory_count(), before + 1);
    return i16(c.inventory.back());
  }

  // One frame of the three panels as the game runs them.
  void pick_frame() {
    for (int step : {panel_step::chef_assignment_panel, panel_step::offer_favor_food_panel,
                     panel_step::customer_dialog_select_chef_panel, panel_step::customer_dialog_panel})
      panel_seam().update(step);
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) {
        p.draw_city_panel(PickPanel::customer_dialog_panel, PanelStage::draw, layer);
        p.draw_city_panel(PickPanel::offer_favor_food_panel, PanelStage::draw, layer);
        p.draw_city_panel(PickPanel::chef_assignment_panel, PanelStage::draw, layer);
      }
      view_2d.render();
      p.draw_city_panel(PickPanel::customer_dialog_panel, PanelStage::preview, 0);
      p.draw_city_panel(PickPanel::offer_favor_food_panel, PanelStage::preview, 0);
      p.draw_city_panel(PickPanel::chef_assignment_panel, PanelStage::preview, 0);
      for (int layer : {1, 2, 4}) {
        p.draw_city_panel(PickPanel::offer_favor_food_panel, PanelStage::popup, layer);
        p.draw_city_panel(PickPanel::customer_dialog_select_chef_panel, PanelStage::draw, layer);
      }
    });
    city_view.detect();
  }
  void pick_click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { pick_frame(); });
  }
  void pick_click(const Button2D& b) { pick_click(b.x1 + 3, b.y1 + 3); }
  void pick_right_click(const Button2D& b) {
    input.press(b.x1 + 3, b.y1 + 3, 1);
    pick_frame();
    input.release(b.x1 + 3, b.y1 + 3, 1);
    pick_frame();
    input.quiet();
    pick_frame();
  }
  void pick_key(u32 k) {
    input.key(k);
    pick_frame();
    input.key_up(k);
    pick_frame();
  }

  std::vector<u16> chefs, pot_chefs;
  std::vector<u8> saved_flags;
  FoodMenuDish* dish = nullptr;
  Recipe* recipe = nullptr;
  u16 ingredient = 0;
  u16 saved_menu = 0;
  i32 dish_pos = 0;
  bool own_dish = false;
  bool added_ingredient = false;
  u8 saved_in_use = 0;
  u16 saved_unit = 0;
  std::vector<u16> saved_stock;
};

}  // namespace chefpicktest
