// The select-chef dialog over a customer conversation in The Copper Pot:
// which chefs it offers and in what order, a face click handing the chef
// to the conversation, the faces the slider shows, the skill rows, and
// closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/tables/recipe_res.h"
#include "play/panels/chef_pick_fixture.h"
#include "world/food/food_menu.h"

namespace {

using chefpicktest::ChefPickTest;
using widgettest::kKeyEscape;

Cust4Sel& sel() { return customer_dialog_select_chef_panel; }

class SelectChefTest : public ChefPickTest {
 protected:
  void open_conversation() {
    open_customer_dialog_panel();
    ASSERT_TRUE(customer_dialog_panel.is_visible());
    customer_dialog_panel.chef_button.show();
    pick_frame();
  }
};

TEST_F(SelectChefTest, SelectChefListsFromTheLastUnitAndNeverAHiddenChef) {
  UnitChef& a = add_chef();
  add_guest();
  UnitChef& b = add_chef();
  UnitChef& hidden = add_chef();
  hidden.f.flags |= Unit::kScriptFlag;
  customer_dialog_panel.chef_recno = i16(hidden.f.record_no);
  sel().open();
  ASSERT_EQ(sel().chef_count(), 2);
  EXPECT_EQ(sel().chef_at(1), &b);
  EXPECT_EQ(sel().chef_at(2), &a);
  // The chosen chef is not listed: nothing is pushed, no rows.
  EXPECT_EQ(sel().selected, 0);
  EXPECT_TRUE(sel().recipe_rows.empty());
  EXPECT_EQ(sel().chef_at(3), nullptr);
  EXPECT_EQ(sel().row_at(1), nullptr);
  sel().close();
}

TEST_F(SelectChefTest, SelectChefAFaceClickHandsTheChefToTheConversation) {
  UnitChef& a = add_chef();
  UnitChef& b = add_chef();
  open_conversation();
  Cust4Dlg& dlg = customer_dialog_panel;
  dlg.chef_recno = i16(a.f.record_no);
  pick_click(dlg.chef_button);
  ASSERT_TRUE(sel().is_visible());
  EXPECT_EQ(sel().selected, 2);
  EXPECT_TRUE(sel().chef_buttons[1]->pushed);
  // The conversation takes no input while the dialog shows.
  dlg.chef_figure.body = 0;
  pick_click(*sel().chef_buttons[0]);
  EXPECT_TRUE(sel().is_visible());
  EXPECT_EQ(dlg.chef_recno, b.f.record_no);
  EXPECT_TRUE(sel().chef_buttons[0]->pushed);
  EXPECT_FALSE(sel().chef_buttons[1]->pushed);
  EXPECT_NE(dlg.chef_figure.body, 0);
  // A face whose unit is no chef (any more) only shows the click.
  sel().chef_buttons[1]->set_tag(u32(add_guest().f.record_no));
  pick_click(*sel().chef_buttons[1]);
  EXPECT_TRUE(sel().chef_buttons[1]->pushed);
  EXPECT_FALSE(sel().chef_buttons[0]->pushed);
  EXPECT_EQ(dlg.chef_recno, b.f.record_no);
  pick_key(kKeyEscape);
  EXPECT_FALSE(sel().is_visible());
  EXPECT_TRUE(sel().chef_buttons.empty());
  EXPECT_TRUE(dlg.is_visible());
}

TEST_F(SelectChefTest, SelectChefTheSliderBringsTheLaterFacesIntoView) {
  for (i32 i = 0; i < 8; ++i) add_chef();
  open_conversation();
  sel().open();
  pick_frame();
  ASSERT_EQ(sel().chef_count(), 8);
  EXPECT_EQ(sel().last_shown(), 6);
  // The seventh face is laid out nowhere and takes no click.
  EXPECT_FALSE(sel().chef_buttons[6]->armed);
  const i32 x1 = sel().x1, y1 = sel().y1;
  EXPECT_EQ(sel().chef_buttons[5]->x1, x1 + 15 + 72 * 5);
  EXPECT_EQ(sel().chef_buttons[5]->y1, y1 + 31);
  // Each shown face is the chef's portrait (the demo's heads have no face
  // of their own): the skin at its middle.
  for (i32 k = 0; k < 6; ++k) EXPECT_EQ(kvtest::back_buffer_pixel(x1 + 15 + 72 * k + 28, y1 + 31 + 30), 0xECC4A0u) << k;
  panelstest::expect_texts_read("choose a chef");
  sel().chef_slider.set_pos(sel().chef_slider.max_pos());
  pick_frame();
  EXPECT_EQ(sel().first_shown(), 3);
  EXPECT_EQ(sel().last_shown(), 8);
  pick_click(*sel().chef_buttons[7]);
  EXPECT_EQ(customer_dialog_panel.chef_recno, i16(sel().chef_buttons[7]->tag));
  EXPECT_EQ(sel().selected, 8);
}

TEST_F(SelectChefTest, SelectChefRowsHeadOnlyTheTypesTheChefCooks) {
  UnitChef& ch = add_chef();
  // Two recipes of the first type with two, one of another type.
  std::vector<std::vector<i32>> of_type(size_t(RecipeRes::type_count() + 1));
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    if (const i32 t = recipe_type_for_firm(recipe_res[id], pot); t >= 1 && t <= RecipeRes::type_count())
      of_type[size_t(t)].push_back(id);
  i32 pair = 0, single = 0;
  for (i32 t = 1; t <= RecipeRes::type_count(); ++t)
    if (!pair && of_type[size_t(t)].size() >= 2)
      pair = t;
    else if (!single && !of_type[size_t(t)].empty())
      single = t;
  ASSERT_TRUE(pair && single) << "the demo's recipes cover too few types";
  ch.add_skill(of_type[size_t(pair)][0], 40);
  ch.add_skill(of_type[size_t(single)][0], 40);
  ch.add_skill(of_type[size_t(pair)][1], 40);
  ASSERT_EQ(ch.skill_entry_count(), 3);
  open_conversation();
  customer_dialog_panel.chef_recno = i16(ch.f.record_no);
  sel().open();
  EXPECT_EQ(sel().recipe_rows.size(), 5u);
  i32 headings = 0;
  for (i32 i = 1; const Cust4Sel::RecipeRow* r = sel().row_at(i); ++i) {
    if (r->kind != 0) continue;
    ++headings;
    // Every heading is followed by a recipe of its type.
    const Cust4Sel::RecipeRow* next = sel().row_at(i + 1);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->kind, 1);
    const ChefSpecialty* e = ch.get_skill_entry(next->value);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(recipe_type_for_firm(recipe_res[e->recipe_id], pot), r->value);
  }
  std::vector<bool> types(size_t(RecipeRes::type_count() + 1), false);
  for (i32 j = 1; j <= ch.skill_entry_count(); ++j)
    if (const ChefSpecialty* e = ch.get_skill_entry(j); e && recipe_res.has_id(e->recipe_id))
      types[size_t(recipe_type_for_firm(recipe_res[e->recipe_id], pot))] = true;
  EXPECT_EQ(headings, 2);
  EXPECT_EQ(headings, i32(std::count(types.begin(), types.end(), true)));
  sel().close();
}

}  // namespace
