// A customer's courses become food orders; dishes that left the menu are
// dropped; the player may offer a customer a dish at a price of its own.
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/game_play_const.h"
#include "game/tables/recipe_res.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_customer.h"

// Turns course i, counted from 1, into a food order in the firm's books and keeps the record
// number in the course, so the two stay linked. Returns 0, with nothing changed, when there is no
// firm, no menu or no such course.
i32 UnitCustomer::place_order(i32 i, u8 sequence) {
  Firm* firm = get_firm();
  FoodMenu* menu = firm_menu();
  if (!firm || !menu || i < 1 || i > course_count()) return 0;
  Course& c = course(i);
  FoodMenuDish* dish = nullptr;
  FoodMenuBeverage* beverage = nullptr;
  // Types up to type_count() are dishes and higher ones beverages; with a count of 5, type 6 is
  // looked up among the beverages. A lookup result of 0 leaves its pointer null.
  if (c.type > RecipeRes::type_count()) {
    if (const i32 b = menu->find_beverage(c.item)) beverage = menu->get_beverage(b);
  } else if (const i32 d = menu->find_dish(c.item)) {
    dish = menu->get_dish(d);
  }
  FoodOrder order;
  order.init(u16(f.record_no), game_clock.minute_of_day(), f.seat_item, u16(firm->record_no), sequence, c.price,
             set_menu_choice(), dish, beverage);
  const i32 record = firm->add_food_order(order);
  c.food_order = u16(record);
  return record;
}

// Zero means the course can't be had. A dish yields its menu position, a beverage just 1, so
// callers should test for non-zero only. A dish must also still have the course's type under this
// firm's own classification.
i32 UnitCustomer::course_available(i32 i) const {
  const FoodMenu* menu = firm_menu();
  if (!menu || i < 1 || i > course_count()) return 0;
  const Course& c = course(i);
  if (c.type >= 1 && c.type <= RecipeRes::type_count()) {
    if (menu->dish_count() == 0) return 0;
    const i32 d = menu->find_dish(c.item);
    const Recipe* r = d ? recipe_array[c.item] : nullptr;
    if (!r || !recipe_res.has_id(r->catalogue_id)) return 0;
    return recipe_type_for_firm(recipe_res[r->catalogue_id], get_firm()) == c.type ? d : 0;
  }
  return menu->find_beverage(c.item) ? 1 : 0;
}

// Finds the first course in the given state, or 0. Searching for kToOrder has a side effect:
// courses passed over become kDropped, so if course 1 is unavailable and course 2 is available, 1
// is dropped and 2 returned. Without a firm, or with a non-zero open state, every course still to
// order is dropped.
i32 UnitCustomer::next_course(u32 state) {
  const Firm* firm = get_firm();
  for (i32 i = 1; i <= course_count(); ++i) {
    Course& c = course(i);
    if (c.state != state) continue;
    if (state != Course::kToOrder) return i;
    if (firm && firm->get_open_state() == 0 && course_available(i)) return i;
    c.state = Course::kDropped;
  }
  return 0;
}

// Without want_recipe this is a yes or no answer; with it, the result is the record number of the
// best rated recipe of the visitor's class, or 0.
i32 UnitCustomer::can_be_offered_dish(bool want_recipe) const {
  if (tail.offered_recipe || head.meal_status >= kEaten) return 0;
  const i16 fav = get_visitor_class();
  if (fav < 1 || fav > recipe_res.count()) return 0;
  if (!want_recipe) return 1;
  i32 best = 0, best_rating = 0;
  for (i32 r = 1; r <= recipe_array.size(); ++r) {
    const Recipe* recipe = recipe_array.is_deleted(r) ? nullptr : recipe_array[r];
    if (!recipe || recipe->catalogue_id != u16(fav)) continue;
    // From the lowest record number: a tie keeps the first.
    if (const i32 rating = recipe->food_rating(0, 0, 1); !best || rating > best_rating) best = r, best_rating = rating;
  }
  return best;
}

// Returns 0 on acceptance, otherwise the reason: 1 invalid offer, 2 no room for a course, 3
// favourite already among the active courses, 4 refused, 5 poor value. The offer is recorded only
// after all these tests pass.
i32 UnitCustomer::offer_dish(u16 recipe, float price, u16 chef) {
  const Recipe* r = recipe_array.is_deleted(recipe) ? nullptr : recipe_array[recipe];
  if (!r || !recipe_res.has_id(r->catalogue_id) || price < 0 || !can_be_offered_dish(false)) return 1;
  if (course_count() >= kMaxCourses) return 2;
  const i32 type = recipe_type_for_firm(recipe_res[r->catalogue_id], get_firm());
  const u16 fav = u16(get_visitor_class());
  i32 same_type = 0, same_recipe = 0;
  for (i32 i = 1; i <= course_count(); ++i) {
    const Course& c = course(i);
    if (!c.is_active()) continue;
    const Recipe* had = recipe_array[c.item];
    if (had && had->catalogue_id == fav) return 3;
    if (c.type == type) ++same_type;
    if (c.item == recipe) ++same_recipe;
  }
  if (same_type) {
    // The attitude is drawn only while it reads 0 and is kept in the top two bits of meal_flags1,
    // so a repeated offer meets the stored answer.
    if (offer_attitude() == 0) {
      const u8 a = !same_recipe || misc.random_real(0, 1) <= 0.5f ? kRefuses : kMayAccept;
      tail.meal_flags1 = u8((tail.meal_flags1 & 0x3F) | (a << kAttitudeShift));
    }
    if (offer_attitude() == kRefuses) return 4;
  }
  // Value is rating per unit of price: a rating of 60 at price 20 gives 3. A free dish counts as
  // 100, which also avoids dividing by zero.
  const float value = price == 0 ? 100 : float(r->food_rating(chef, 0, 1)) / price;
  if (value < minq_p) return 5;
  tail.offered_recipe = recipe;
  tail.offered_price = price;
  // Only a customer already waiting or eating gets the course appended now; otherwise the offer
  // stays in tail alone.
  if (head.meal_status == kWaiting || head.meal_status == kEating) {
    append_course(recipe, i8(type), price);
    count_ordered(true);
  }
  return 0;
}
