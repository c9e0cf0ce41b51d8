// The offer-a-dish panel over The Copper Pot: opening on the customer
// panel's guest, the price buttons, Escape, the outcomes of an offer and
// what an accepted one puts on the menu, the chef chosen through the chef
// assignment panel, and the three previews.
#include <gtest/gtest.h>

#include <cstring>

#include "app/interface_texts.h"
#include "play/panels/chef_pick_fixture.h"
#include "play/panels/manage/dish_preview.h"
#include "play/panels/manage/recipe_in.h"
#include "scene/view3d.h"
#include "support/back_buffer_pixel.h"

namespace {

using chefpicktest::ChefPickTest;
using widgettest::kKeyEscape;

// Each test drives the one offer panel the game holds, through the fixture's frames and clicks.
// open_on_guest makes a guest, names it in the customer panel and opens the offer; the test then
// sets the chef, stock or price, by click or straight into the fields, and runs a frame before it
// reads a button's state. popup_says checks the answer. The panels and the menu dish outlive a
// single offer, so loops and tests that reuse them close the panel or put fields back first.
OfferFd& offer() { return offer_favor_food_panel; }

class OfferDishTest : public ChefPickTest {
 protected:
  // A guest whose favourite is the menu dish's recipe, the offer opened on
  // it as the customer panel opens it.
  UnitCustomer& open_on_guest(u8 gender = 1) {
    UnitCustomer& g = add_guest(gender);
    g.set_favourite_recipe(i16(recipe->catalogue_id));
    // Set before open(), which takes its guest from the customer panel; the favourite is in place
    // by then too, as the offer's recipe comes from it.
    customer_panel.unit_recno = i16(g.f.record_no);
    offer().open();
    pick_frame();
    return g;
  }
  // Text n exists in two forms, picked by the guest's gender: 1 for gender 1, otherwise 0. The
  // pop-up must be open as well, so text left from an earlier answer doesn't count.
  bool popup_says(i32 n, const UnitCustomer& g) const {
    return offer().popup.is_open() &&
           std::strcmp(offer().popup.text, txt_custin.get_text("OFFERFD", n, g.get_gender() == 1 ? 1 : 0)) == 0;
  }
};

TEST_F(OfferDishTest, OfferDishOpensOnTheGuestAndItsPriceStaysAtOrAboveZero) {
  UnitCustomer& g = open_on_guest();
  OfferFd& o = offer();
  ASSERT_TRUE(o.is_visible());
  EXPECT_TRUE(customer_panel.offer_button.pushed);
  EXPECT_TRUE(CustomIn::offer_panel_visible());
  EXPECT_EQ(o.customer_unit, g.f.record_no);
  EXPECT_EQ(o.recipe, i16(recipe->record));
  EXPECT_FLOAT_EQ(o.price, recipe->price);
  // A left click moves the price by 0.2 and a right click by 1. From 0.1 a step down would give
  // -0.1, so it is refused and the price stays 0.1, not cut to 0; then 0.3, 1.3 and 0.3 again.
  o.price = 0.1f;
  pick_click(o.price_down_button);
  EXPECT_FLOAT_EQ(o.price, 0.1f);
  pick_click(o.price_up_button);
  EXPECT_NEAR(o.price, 0.3f, 1e-5);
  pick_right_click(o.price_up_button);
  EXPECT_NEAR(o.price, 1.3f, 1e-5);
  pick_right_click(o.price_down_button);
  EXPECT_NEAR(o.price, 0.3f, 1e-5);
  // Escape is taken and closes nothing.
  pick_key(kKeyEscape);
  EXPECT_TRUE(o.is_visible());
  // OK waits for a chef; with one and a price of 0 it stays disabled.
  EXPECT_FALSE(o.ok_button.enabled);
  o.chef_unit = i16(add_chef().f.record_no);
  pick_frame();
  EXPECT_TRUE(o.ok_button.enabled);
  o.price = 0;
  pick_frame();
  EXPECT_FALSE(o.ok_button.enabled);
  pick_click(o.cancel_button);
  EXPECT_FALSE(o.is_visible());
  EXPECT_FALSE(customer_panel.offer_button.pushed);
  EXPECT_EQ(o.customer_unit, 0);
}

TEST_F(OfferDishTest, OfferDishTheGuestLeavingClosesThePanelAtTheNextFrame) {
  UnitCustomer& g = open_on_guest();
  // The number is copied first, since g may refer to a deleted unit after the next line.
  const u16 id = u16(g.f.record_no);
  storey->del_unit(storey->find_unit(id));
  // Deleting the unit from the storey may already have freed its record; the check avoids deleting
  // it twice.
  if (!unit_array.is_deleted(id)) unit_array.del(id);
  pick_frame();
  EXPECT_FALSE(offer().is_visible());
}

TEST_F(OfferDishTest, OfferDishEachOutcomeHasItsText) {
  UnitChef& ch = add_chef();
  struct Case {
    const char* what;
    i32 text;
    // Runs after the panel has opened, because open() sets the price from the recipe and would
    // overwrite the "too dear" one.
    void (*set)(UnitCustomer&, const Recipe&);
  };
  const Case cases[] = {
      {"accepted", 6, [](UnitCustomer&, const Recipe&) {}},
      {"already offered one", 9, [](UnitCustomer& c, const Recipe& r) { c.tail.offered_recipe = r.record; }},
      {"courses full", 7, [](UnitCustomer& c, const Recipe&) { c.tail.course_count = UnitCustomer::kMaxCourses; }},
      {"has the favourite", 10,
       [](UnitCustomer& c, const Recipe& r) {
         // The count must be raised with the slot filled, so that the course is among those the
         // guest holds.
         c.courses[0] = Course{};
         c.courses[0].item = r.record;
         c.courses[0].type = 1;
         c.tail.course_count = 1;
       }},
      {"too dear", 8, [](UnitCustomer&, const Recipe&) { offer().price = 1e6f; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The "too dear" case takes a guest of gender 2, so the other form of the texts is compared
    // too.
    UnitCustomer& g = open_on_guest(k.text == 8 ? 2 : 1);
    offer().chef_unit = i16(ch.f.record_no);
    k.set(g, *recipe);
    pick_frame();
    // This case calls the offer directly and so expects nothing of the OK button.
    if (k.text == 9) {
      offer().make_offer();
    } else {
      ASSERT_TRUE(offer().ok_button.enabled);
      pick_click(offer().ok_button);
    }
    EXPECT_TRUE(popup_says(k.text, g));
    // The pop-up's OK closes the panel.
    offer().popup.clear_open_flag();
    offer().close();
    // An accepted offer puts the chef on the dish; cleared so the next case starts without one.
    dish->unit = 0;
  }
}

TEST_F(OfferDishTest, OfferDishAcceptedKeepsTheMenuPriceAndAddsTheStock) {
  UnitChef& ch = add_chef();
  const i16 s1 = give_stock(ch, 60), s2 = give_stock(ch, 70);
  const float menu_price = dish->base_price;
  UnitCustomer& g = open_on_guest();
  OfferFd& o = offer();
  // The chef and its stock come from the chef assignment in its offer mode.
  pick_click(o.chef_button);
  ASSERT_TRUE(chef_assignment_panel.is_visible());
  EXPECT_EQ(chef_assignment_panel.shown_chef(), &ch);
  ASSERT_EQ(chef_assignment_panel.rows.size(), 2u);
  // Rows count from 0, so this is the second record, s2; s1 must then stay out of the offer.
  pick_click(*chef_assignment_panel.rows[1]);
  pick_click(chef_assignment_panel.btn_ok);
  EXPECT_FALSE(chef_assignment_panel.is_visible());
  EXPECT_EQ(o.chef_unit, ch.f.record_no);
  EXPECT_EQ(o.inventory_ids, std::vector<i16>{s2});
  EXPECT_NE(o.chef_figure.body, 0);
  // A record gone meanwhile never reaches the dish.
  UnitChef& other = add_chef();
  const i16 gone = give_stock(other, 80);
  // The count is the position of the last record, the one just given, so `gone` now names a
  // deleted record.
  other.del_inventory(other.inventory_count());
  o.inventory_ids.push_back(gone);
  // Differs from the menu price, so a dish that took over the offered price would show.
  o.price = menu_price + 5;
  pick_frame();
  pick_click(o.ok_button);
  EXPECT_TRUE(popup_says(6, g));
  EXPECT_EQ(g.tail.offered_recipe, recipe->record);
  EXPECT_FLOAT_EQ(dish->base_price, menu_price);
  EXPECT_EQ(dish->unit, ch.f.record_no);
  EXPECT_EQ(dish->stock, std::vector<u16>{u16(s2)});
  o.close();
  // A dish holding 100 records takes no more.
  dish->stock.assign(FoodMenuDish::kMaxStock, u16(s1));
  UnitCustomer& h = open_on_guest();
  o.chef_unit = i16(ch.f.record_no);
  o.inventory_ids = {s2};
  pick_frame();
  pick_click(o.ok_button);
  EXPECT_TRUE(popup_says(6, h));
  EXPECT_EQ(dish->stock.size(), size_t(FoodMenuDish::kMaxStock));
  EXPECT_EQ(dish->stock.back(), u16(s1));
  // The pop-up's OK closes the panel.
  pick_click(o.popup.x2 - 40, o.popup.y2 - 30);
  if (o.popup.is_open()) pick_key(widgettest::kKeyEnter);
  EXPECT_FALSE(o.is_visible());
}

TEST_F(OfferDishTest, OfferDishTheOfferedStockLocksItsQualityInTheRecipeBook) {
  UnitChef& ch = add_chef();
  const i16 s1 = give_stock(ch, 60);
  open_on_guest();
  RecipeIn& book = recipe_menu_interface;
  const u8 saved_mode = book.offer_mode;
  book.offer_mode = 1;
  const i32 g = recipe->ingredient_record(recipe->find_ingredient(ingredient));
  // Kept rather than assumed: the test only needs the answer to return once the offered stock is
  // cleared.
  const bool before = book.can_change_quality(g);
  offer().inventory_ids = {s1};
  EXPECT_FALSE(book.can_change_quality(g));
  offer().inventory_ids.clear();
  EXPECT_EQ(book.can_change_quality(g), before);
  book.offer_mode = saved_mode;
}

TEST_F(OfferDishTest, OfferDishThePreviewsShowTheGuestTheDishAndTheChef) {
  UnitChef& ch = add_chef();
  open_on_guest();
  OfferFd& o = offer();
  o.chef_unit = i16(ch.f.record_no);
  // The chef was set straight into the field, not through the assignment panel, so its figure is
  // built by hand.
  o.build_chef_preview();
  pick_frame();
  panelstest::expect_texts_read("offer a dish");
  const i32 X = o.x0, Y = o.y0;
  const i32 tops[3] = {18, 82, 146};
  std::vector<u32> with;
  for (i32 t : tops)
    for (i32 y = t; y <= t + 52; y += 4)
      for (i32 x = 254; x <= 322; x += 4) with.push_back(kvtest::back_buffer_pixel(X + x, Y + y));
  // Closed along with the previews' removal, so the second picture differs from the first by the
  // figures and the dish.
  o.popup.clear_open_flag();
  Cust4Dlg::clear_figure(o.customer_figure);
  Cust4Dlg::clear_figure(o.chef_figure);
  dish_preview::remove(o.dish_actors.get(), o.dish_scene, o.dish_actor);
  dish_preview::remove(o.dish_actors.get(), o.dish_scene, o.plate_actor);
  pick_frame();
  // Runs on through all three boxes, so these loops must visit the points in the order they were
  // sampled: 14 rows of 18, 252 a box.
  size_t k = 0;
  for (i32 t : tops) {
    SCOPED_TRACE(t);
    i32 differ = 0;
    for (i32 y = t; y <= t + 52; y += 4)
      for (i32 x = 254; x <= 322; x += 4) differ += kvtest::back_buffer_pixel(X + x, Y + y) != with[k++];
    EXPECT_GT(differ, 5);
  }
}

}  // namespace
