// The chef assignment panel over The Copper Pot: stepping through the
// chefs, the ingredient rows and their rules in the three modes, what OK,
// reset and cancel write, the gauges and the chef's figure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "play/panels/chef_pick_fixture.h"
#include "support/back_buffer_pixel.h"

namespace {

using chefpicktest::ChefPickTest;
using widgettest::kKeyEscape;

ChefAsIn& cap() { return chef_assignment_panel; }

constexpr u32 kAssGaugeGreen = 0x3CAA46;  // "guage"'s fill
constexpr u32 kAssGaugePlate = 0x503723;  // "RMSdata"'s fill

TEST_F(ChefPickTest, ChefAssignmentStepsWrapAndTheBoxFollowsTheAssignedChef) {
  UnitChef& a = add_chef();
  UnitChef& b = add_chef();
  UnitChef& c = add_chef();
  dish->unit = u16(b.f.record_no);
  cap().open_for_dish(dish_pos);
  pick_frame();
  // Listed from the last unit: c, b, a; the dish's chef is shown, ticked.
  ASSERT_EQ(cap().chefs.size(), 3u);
  EXPECT_EQ(cap().chefs[0], c.f.record_no);
  EXPECT_EQ(cap().chef_pos, 2);
  EXPECT_EQ(cap().assigned_chef, b.f.record_no);
  EXPECT_TRUE(cap().btn_assign.pushed);
  pick_click(cap().btn_next);
  EXPECT_EQ(cap().shown_chef(), &a);
  EXPECT_FALSE(cap().btn_assign.pushed);
  pick_click(cap().btn_next);
  EXPECT_EQ(cap().chef_pos, 1);
  pick_click(cap().btn_prev);
  EXPECT_EQ(cap().chef_pos, 3);
  pick_click(cap().btn_prev);
  EXPECT_EQ(cap().shown_chef(), &b);
  EXPECT_TRUE(cap().btn_assign.pushed);
}

TEST_F(ChefPickTest, ChefAssignmentOneChefHasNoArrowsAndNoneDrawsNoChef) {
  cap().open_for_dish(dish_pos);
  pick_frame();
  EXPECT_TRUE(cap().is_visible());
  EXPECT_EQ(cap().chef_pos, -1);
  EXPECT_TRUE(cap().rows.empty());
  const i32 X = cap().x0, Y = cap().y0;
  // The figure's backdrop and the gauges are not drawn: the data plate shows.
  EXPECT_EQ(kvtest::back_buffer_pixel(X + 92, Y + 82), kAssGaugePlate);
  cap().close();

  UnitChef& only = add_chef();
  only.staff.reputation = 100;
  cap().open_for_dish(dish_pos);
  pick_frame();
  EXPECT_EQ(cap().shown_chef(), &only);
  // A full popularity fills all 79 pixels; the arrows are never painted.
  EXPECT_EQ(kvtest::back_buffer_pixel(X + 92, Y + 82), kAssGaugeGreen);
  EXPECT_NE(kvtest::back_buffer_pixel(X + 89 + 78, Y + 82), kAssGaugePlate);
  EXPECT_EQ(kvtest::back_buffer_pixel(X + 89 + 79, Y + 82), kAssGaugePlate);
  // No skill for the recipe: no skill gauge.
  i32 skill = 0;
  only.get_recipe_skill(recipe->record, false, skill);
  ASSERT_EQ(skill, 0);
  EXPECT_EQ(kvtest::back_buffer_pixel(X + 92, Y + 133), kAssGaugePlate);
  // With a skill the third gauge shows.
  only.add_skill(recipe->catalogue_id, 50);
  only.get_recipe_skill(recipe->record, false, skill);
  if (skill > 0) {
    pick_frame();
    EXPECT_EQ(kvtest::back_buffer_pixel(X + 92, Y + 133), kAssGaugeGreen);
  }
  pick_click(cap().btn_next);
  EXPECT_EQ(cap().chef_pos, 1);
  EXPECT_FALSE(cap().btn_next.armed);
}

TEST_F(ChefPickTest, ChefAssignmentRowsChooseOneRecordPerIngredientAndOkWritesTheDish) {
  UnitChef& ch = add_chef();
  std::vector<i16> stock;
  for (u16 q = 50; q < 56; ++q) stock.push_back(give_stock(ch, q));
  // Stock of another kind of thing never makes a row.
  ch.add_inventory(inventory_kind::other, 1, 1.0f, 50, 1.0f);
  cap().open_for_dish(dish_pos);
  pick_frame();
  ASSERT_EQ(cap().rows.size(), 6u);
  // Unticked, the rows do not react.
  ChefAsIn& p = cap();
  pick_click(*p.rows[0]);
  EXPECT_FALSE(p.rows[0]->pushed);
  pick_click(p.btn_assign);
  ASSERT_TRUE(p.btn_assign.pushed);
  EXPECT_EQ(p.assigned_chef, ch.f.record_no);
  pick_click(*p.rows[0]);
  EXPECT_TRUE(p.rows[0]->pushed);
  // The same ingredient again: the first row pops.
  pick_click(*p.rows[1]);
  EXPECT_TRUE(p.rows[1]->pushed);
  EXPECT_FALSE(p.rows[0]->pushed);
  // Five rows show; the sixth comes into view with the scroll bar, and the
  // slots swap their looks with the position.
  const i32 X = p.x0, Y = p.y0;
  EXPECT_EQ(p.scroll_bar.max_pos(), 2);
  const u32 slot_at_1 = kvtest::back_buffer_pixel(X + 300, Y + 47);
  p.scroll_bar.set_pos(2);
  pick_frame();
  EXPECT_NE(kvtest::back_buffer_pixel(X + 300, Y + 47), slot_at_1);
  EXPECT_EQ(p.rows[5]->y1, Y + 46 + 32 * 4);
  pick_click(*p.rows[5]);
  EXPECT_TRUE(p.rows[5]->pushed);
  EXPECT_FALSE(p.rows[1]->pushed);
  pick_click(p.btn_ok);
  EXPECT_FALSE(p.is_visible());
  EXPECT_EQ(dish->unit, ch.f.record_no);
  ASSERT_EQ(dish->stock.size(), 1u);
  EXPECT_EQ(dish->stock[0], u16(stock[5]));
}

TEST_F(ChefPickTest, ChefAssignmentUntickResetAndCancelKeepOrClearAsHeld) {
  UnitChef& ch = add_chef();
  const i16 s1 = give_stock(ch, 60);
  dish->unit = u16(ch.f.record_no);
  dish->add_stock(s1);
  ChefAsIn& p = cap();
  p.open_for_dish(dish_pos);
  pick_frame();
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_TRUE(p.rows[0]->pushed);
  // Reset, then cancel: the dish keeps its stock.
  pick_click(p.btn_reset);
  EXPECT_FALSE(p.rows[0]->pushed);
  pick_click(p.btn_cancel);
  EXPECT_FALSE(p.is_visible());
  EXPECT_EQ(dish->stock.size(), 1u);
  EXPECT_EQ(dish->unit, ch.f.record_no);
  // Unticking the assigned chef clears the assignment and the rows; OK
  // writes that.
  p.open_for_dish(dish_pos);
  pick_frame();
  pick_click(p.btn_assign);
  EXPECT_EQ(p.assigned_chef, 0);
  EXPECT_FALSE(p.rows[0]->pushed);
  pick_click(p.btn_ok);
  EXPECT_EQ(dish->unit, 0);
  EXPECT_TRUE(dish->stock.empty());
  // Esc closes through the close button.
  p.open_for_dish(dish_pos);
  pick_frame();
  pick_key(kKeyEscape);
  EXPECT_FALSE(p.is_visible());
}

TEST_F(ChefPickTest, ChefAssignmentOkWithoutAShownChefWritesNothing) {
  UnitChef& ch = add_chef();
  const i16 s1 = give_stock(ch, 60);
  dish->unit = u16(ch.f.record_no);
  dish->add_stock(s1);
  ChefAsIn& p = cap();
  // No restaurant viewed: no chefs; OK leaves the dish as it was.
  const auto viewed = city_view.building;
  city_view.building = 0;
  p.open_for_dish(dish_pos);
  pick_frame();
  EXPECT_TRUE(p.chefs.empty());
  pick_click(p.btn_ok);
  EXPECT_EQ(dish->unit, ch.f.record_no);
  EXPECT_EQ(dish->stock.size(), 1u);
  // A dish position past the menu: nothing to write to either.
  city_view.building = viewed;
  p.open_for_dish(menu->dish_count() + 1);
  pick_frame();
  EXPECT_TRUE(p.rows.empty());
  EXPECT_FALSE(p.btn_assign.pushed);
  pick_click(p.btn_ok);
  EXPECT_EQ(dish->unit, ch.f.record_no);
}

TEST_F(ChefPickTest, ChefAssignmentContestModeReadsAndWritesTheEntry) {
  UnitChef& ch = add_chef();
  const i16 s1 = give_stock(ch, 60), s2 = give_stock(ch, 70);
  ChefAsContestEntry entry;
  entry.recipe = i16(recipe->record);
  entry.chosen = {s2};
  ChefAsIn& p = cap();
  p.contest_entry = &entry;
  p.open_for_contest(ch.f.record_no);
  pick_frame();
  ASSERT_EQ(p.rows.size(), 2u);
  EXPECT_FALSE(p.btn_assign.visible);
  EXPECT_FALSE(p.rows[0]->pushed);
  EXPECT_TRUE(p.rows[1]->pushed);
  // Rows take clicks without the box; one record per ingredient.
  pick_click(*p.rows[0]);
  EXPECT_TRUE(p.rows[0]->pushed);
  EXPECT_FALSE(p.rows[1]->pushed);
  pick_click(p.btn_ok);
  EXPECT_FALSE(p.is_visible());
  EXPECT_EQ(entry.chosen, std::vector<i16>{s1});
  // A unit that is no chef, or no recipe: the panel opens empty.
  p.open_for_contest(add_guest().f.record_no);
  EXPECT_EQ(p.chef_pos, -1);
  p.close();
  entry.recipe = 0;
  p.open_for_contest(ch.f.record_no);
  EXPECT_TRUE(p.rows.empty());
  EXPECT_FALSE(p.btn_assign.visible);
  p.close();
  EXPECT_TRUE(p.btn_assign.visible);
}

TEST_F(ChefPickTest, ChefAssignmentPreviewShowsTheChefInItsViewport) {
  UnitChef& ch = add_chef();
  give_stock(ch, 60);
  ChefAsIn& p = cap();
  p.open_for_dish(dish_pos);
  pick_frame();
  panelstest::expect_texts_read("chef assignment");
  const i32 X = p.x0, Y = p.y0;
  // Years with the restaurant and age, right-aligned on their rows: a chef
  // hired today at the table's age.
  auto value_at = [&](i32 row) -> std::string {
    for (const DrawnLine& l : panelstest::drawn_texts())
      if (std::abs(l.x2 - (X + 158)) <= 2 && std::abs(l.y1 - (Y + row)) <= 4) return l.text;
    return "";
  };
  EXPECT_EQ(value_at(170), "0");
  EXPECT_EQ(value_at(201), std::to_string(ch.get_age(true)));
  EXPECT_LT(ch.get_age(true), 99);
  std::vector<u32> with;
  for (i32 y = ChefAsIn::kViewY1; y <= ChefAsIn::kViewY2; y += 4)
    for (i32 x = ChefAsIn::kViewX1; x <= ChefAsIn::kViewX2; x += 4)
      with.push_back(kvtest::back_buffer_pixel(X + x, Y + y));
  Cust4Dlg::clear_figure(p.figure);
  pick_frame();
  i32 differ = 0, k = 0;
  for (i32 y = ChefAsIn::kViewY1; y <= ChefAsIn::kViewY2; y += 4)
    for (i32 x = ChefAsIn::kViewX1; x <= ChefAsIn::kViewX2; x += 4)
      differ += kvtest::back_buffer_pixel(X + x, Y + y) != with[size_t(k++)];
  EXPECT_GT(differ, 10);
}

}  // namespace
