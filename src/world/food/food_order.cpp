/*
 * Records a customer's course as an order, tests whether it can still be served, and saves and
 * restores it. An order points into the dish or beverage list of a restaurant's menu without
 * owning the entry, so it also keeps the recipe or beverage id to check the pointer against. In a
 * save the pointers become a menu record and an index, which reading resolves through
 * food_menu_array, so the menus must be loaded before the orders. The array owns heap copies of
 * the orders and frees them.
 */
#include "world/food/food_order.h"

#include <memory>
#include <vector>

#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/food/food_menu.h"
#include "world/unit/unit_customer.h"
#include "world/food/recipe_array.h"

// The gaps at 7 and 11 belong to no field here: write_order puts the dish and beverage flags there
// and read_order fetches them by the same literal offsets, so all three places must change
// together.
#define KV_FOOD_ORDER_LAYOUT(F, Z) \
  F(0, live)                       \
  F(1, record)                     \
  F(3, state)                      \
  Z(7, 4)                          \
  Z(11, 4)                         \
  F(15, customer)                  \
  F(17, ordered_at)                \
  F(21, cooked_at)                 \
  F(25, dining_place)              \
  F(29, firm)                      \
  F(31, sequence)                  \
  F(32, recipe)                    \
  F(34, beverage_id)               \
  F(36, chef)                      \
  F(38, kitchen)                   \
  F(40, waiter)                    \
  F(42, porter)                    \
  F(44, food_lift)                 \
  F(48, quality)                   \
  F(50, price)                     \
  F(54, unit_flag)                 \
  F(55, set_menu)                  \
  F(56, steps)
KV_RECORD_DEFINE(FoodOrder, FoodOrder::kSize, KV_FOOD_ORDER_LAYOUT)

FoodOrderArray food_order_array;

namespace {

// Meal states of a customer that has no course to wait for.
constexpr i32 kMealNotStarted = 0;
constexpr i32 kMealLeaving = 8;

// May be null; validate then treats the menu as having no entries.
const FoodMenu* firm_menu(const Firm& firm) { return food_menu_array[firm.food_menu_recno]; }

}  // namespace

void FoodOrder::init(u16 customer_unit, float minute, u32 place, u16 firm_record, u8 sequence_number,
                     float course_price, u8 set_menu_choice, FoodMenuDish* ordered_dish,
                     FoodMenuBeverage* ordered_beverage) {
  customer = customer_unit;
  ordered_at = minute;
  dining_place = place;
  firm = firm_record;
  sequence = sequence_number;
  price = course_price;
  set_menu = set_menu_choice;
  dish = ordered_dish;
  beverage = ordered_beverage;
  if (dish) recipe = dish->recipe;
  if (beverage) beverage_id = beverage->id;
  quality = -1;
  live = 1;
}

// Returns the count after the call. With two steps held, the new code goes to index 2 and 3 is
// returned; once kSteps are held the code is dropped and the count stays the same. A code of 0
// would not count, as zero ends the list.
i32 FoodOrder::add_step(u16 code) {
  const i32 n = step_count();
  if (n < kSteps) steps[n] = code;
  return step_count();
}

i32 FoodOrder::step_count() const {
  i32 n = 0;
  while (n < kSteps && steps[n]) ++n;
  return n;
}

void FoodOrder::clear_steps() {
  // Every slot is zeroed because add_step writes just one: if 5, 7, 9 lost only the 5, adding a 4
  // would bring 7 and 9 back into the count.
  for (u16& s : steps) s = 0;
}

// A reference counts while the menu still lists that very dish or
// beverage of the ordered recipe or beverage: a new one made at a freed
// one's address is another course.
FoodOrder::Check FoodOrder::validate() const {
  // The first failed test decides the result. An order holding both a dish and a beverage is also
  // reported as kFirmGone.
  Occupier* o = occupier_array[firm];
  const Firm* f = o ? o->as_firm() : nullptr;
  if (!f || (dish && beverage)) return kFirmGone;
  if (has_dish() && !dish) return kDishGone;
  if (!has_dish() && !beverage) return kBeverageGone;
  const FoodMenu* menu = firm_menu(*f);
  if (dish) {
    bool listed = false;
    for (i32 i = menu ? menu->dish_count() : 0; i >= 1 && !listed; --i) listed = menu->get_dish(i) == dish;
    // The order of these tests matters: the dish is dereferenced only after its address was found
    // in the menu, since the pointer may outlive the dish.
    if (!listed || recipe_array.is_deleted(recipe) || dish->recipe != recipe) return kDishGone;
  } else {
    bool listed = false;
    for (i32 i = menu ? menu->beverage_count() : 0; i >= 1 && !listed; --i) listed = menu->get_beverage(i) == beverage;
    if (!listed || beverage->id != beverage_id) return kBeverageGone;
  }
  const i32 meal = UnitCustomer::meal_state_of(customer);
  if (meal < 0 || meal == kMealNotStarted || meal == kMealLeaving) return kCustomerGone;
  Item* place = item_array[i32(dining_place)];
  if (!place || !place->as_dining_chair()) return kPlaceGone;
  return kValid;
}

void FoodOrder::write_order(ByteWriter& w) const {
  // The reference slots say only whether a reference is held.
  u8 image[kSize];
  to_image(image);
  le::put(image + 7, u32(dish ? 1 : 0));
  le::put(image + 11, u32(beverage ? 1 : 0));
  w.put_bytes(image, kSize);
  const bool valid = validate() == kValid;
  // This byte tells read_order whether menu and index pairs follow. Returning early also keeps the
  // code below from dereferencing a dish or beverage that is gone.
  w.put_u8(valid ? 1 : 0);
  if (!valid) return;
  // The menu and the index of the reference, searched from the last.
  if (dish) {
    const FoodMenu* menu = food_menu_array[dish->menu];
    // Indices are 1-based: with three dishes and a match on the second, the search goes 3, 2 and
    // stores 2. No match stores 0.
    i32 at = menu ? menu->dish_count() : 0;
    while (at >= 1 && menu->get_dish(at) != dish) --at;
    w.put_u16(dish->menu);
    w.put_u16(u16(at));
  }
  if (beverage) {
    const FoodMenu* menu = food_menu_array[beverage->menu];
    i32 at = menu ? menu->beverage_count() : 0;
    while (at >= 1 && menu->get_beverage(at) != beverage) --at;
    w.put_u16(beverage->menu);
    w.put_u16(u16(at));
  }
}

bool FoodOrder::read_order(ByteReader& r) {
  const u8* image = r.take_span(kSize);
  if (!image) return false;
  from_image(image);
  // The stored slots only say whether a reference was held.
  const bool had_dish = le::u32_at(image + 7) != 0;
  const bool had_beverage = le::u32_at(image + 11) != 0;
  dish = nullptr;
  beverage = nullptr;
  const u8 valid = r.take_u8();
  if (!r.ok()) return false;
  // An order saved as invalid still loads, with both references null.
  if (valid != 1) return true;
  if (had_dish) {
    // Both values are taken even when the menu turns out to be missing, so the reader stays
    // aligned with the next order.
    const u16 menu = r.take_u16();
    const u16 at = r.take_u16();
    if (const FoodMenu* m = food_menu_array[menu]) dish = m->get_dish(at);
  }
  if (had_beverage) {
    const u16 menu = r.take_u16();
    const u16 at = r.take_u16();
    if (const FoodMenu* m = food_menu_array[menu]) beverage = m->get_beverage(at);
  }
  return r.ok();
}

i32 FoodOrderArray::add(const FoodOrder& order) {
  auto* copy = new FoodOrder(order);
  const i32 record = slots_.add(copy);
  // Only the stored copy learns its record number; the caller's order is left unchanged.
  copy->record = u16(record);
  return record;
}

void FoodOrderArray::del(i32 record) {
  FoodOrder* order = slots_.get(record);
  if (!order) return;
  // The slot is emptied before the order is freed, so it never holds a dangling pointer.
  slots_.remove(record);
  delete order;
}

void FoodOrderArray::deinit() {
  for (i32 record = 1; record <= slots_.size(); ++record) del(record);
  slots_.slots().clear(1);
}

namespace {
constexpr SlotFrame kOrderFrame{2};
}  // namespace

bool FoodOrderArray::write(ByteWriter& w) const {
  return slots_.write_frame(w, kOrderFrame, [&](const FoodOrder& order) { order.write_order(w); });
}

bool FoodOrderArray::read(ByteReader& r) {
  deinit();
  return slots_.read_frame_or_release(
      r, kOrderFrame,
      [&](i32, u16) -> FoodOrder* {
        auto order = std::make_unique<FoodOrder>();
        // On a failed read the unique_ptr frees the partly filled order; on success ownership
        // passes to the array.
        return order->read_order(r) ? order.release() : nullptr;
      },
      [](const FoodOrder& order) { return i32(order.record); }, [](FoodOrder* order) { delete order; });
}
