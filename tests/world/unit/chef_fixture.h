#pragma once
// A restaurant with a kitchen and a seated customer's orders for the chef
// tests: the chef class registered, the cooking constants at known values.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "customer_fixture.h"
#include "game/game_clock.h"
#include "game/tables/item_res.h"
#include "game/tables/message_res.h"
#include "support/test_support.h"
#include "world/firm/firm.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_order.h"

namespace cheftest {

constexpr i32 kCooktop = 20, kMicrowave = 17, kPrepTable = 12;

class ChefTest : public customertest::CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    register_chef_class();
    UnitChef::reset_constants();
    reset_cook_methods();
    firms.load_constants();
    storey = firm->get_floor(1);
    kitchen = storey->add_room(1, 1, 1, 20, 14);
    set_time(12);
  }
  void TearDown() override {
    if (saved_steps) recipe_res[steak].main_steps = *saved_steps;
    unit_array.clear();
    food_order_array.deinit();
    register_unit_class(kUnitChef, nullptr);
    UnitChef::reset_constants();
    reset_cook_methods();
    CustomerTest::TearDown();
  }
  std::string extra_constants() override {
    return CustomerTest::extra_constants() +
           "{CHEFSKIL}\n[CATSFCC]0\n[CATSASC]1\n[FOODCONS]2\n[COURDIVI]4\n[FOODDIVI]1\n[CATEDIVI]1\n"
           "{COOKMETH}\n[PREPARET]1.0\n[CMCHOP]1\n[CMFRY]1.5\n[CMBOIL]1\n[CMGRILL]1\n[CMMICRO]1\n[CMMIX]1\n"
           "[CMBAKE]2.0\n";
  }

  UnitChef& chef(i32 x = 4, i32 y = 6) {
    UnitChef& c = *unit_array[unit_array.add(kUnitChef)]->as_chef();
    c.init(kUnitChef, storey->floor_recno, x, y, UnitLook{});
    storey->add_unit(u16(c.f.record_no), true);
    c.update_room();
    return c;
  }
  i32 tool(const char* name, i32 x, i32 y) {
    const i32 n = storey->create_item(item_res.search_item(name), 4, i16(x), i16(y), false, true);
    EXPECT_GT(n, 0) << name;
    return n;
  }
  // A customer at a table, so that its orders validate.
  UnitCustomer& seated_customer() {
    u32 v = 0;
    add_visitor(&v);
    UnitCustomer& c = add_customer(v);
    c.head.meal_status = 3;
    return c;
  }
  i32 chair() {
    if (!chair_) chair_ = storey->create_item(item_res.search_item("CHAIR1"), 0, 16, 18, false, true);
    return chair_;
  }
  // A waiting order of the firm for the dish (or drink) with course kind
  // `kind`.
  i32 order(FoodMenuDish* dish, FoodMenuBeverage* drink, u8 kind = 1) {
    UnitCustomer& c = seated_customer();
    FoodOrder o;
    o.init(u16(c.f.record_no), game_clock.minute_of_day(), u32(chair()), firm_record, kind, 10, 0, dish, drink);
    const i32 n = firm->add_food_order(o);
    EXPECT_EQ(food_order_array[n]->validate(), FoodOrder::kValid);
    return n;
  }
  FoodMenuDish* steak_dish(u16 assigned = 0) {
    FoodMenu& menu = menu_of(*firm);
    if (!steak_record) steak_record = recipe(steak);
    const i32 at = menu.find_dish(steak_record);
    FoodMenuDish* d = menu.get_dish(at ? at : menu.add_dish(steak_record, 18, 1, 0, 0));
    d->unit = assigned;
    return d;
  }
  FoodMenuBeverage* tea_drink() {
    FoodMenu& menu = menu_of(*firm);
    const i32 b = menu.find_beverage(tea) ? menu.find_beverage(tea) : menu.add_beverage(tea, 2);
    return menu.get_beverage(b);
  }
  // The steak's steps replaced for the test.
  void steak_steps(std::initializer_list<RecipeStep> steps) {
    if (!saved_steps) saved_steps = recipe_res[steak].main_steps;
    RecipeSteps& s = recipe_res[steak].main_steps;
    s = {};
    for (const RecipeStep& st : steps) s.steps[s.count++] = st;
  }
  // The chef holding `n` as its order, in PREPARE_FOOD on the first step.
  void hold(UnitChef& c, i32 n) {
    FoodOrder& o = *food_order_array[n];
    o.state = 1;
    o.chef = u16(c.f.record_no);
    c.c.order = u16(n);
    c.c.order_minute = o.ordered_at;
    c.f.task.task = UnitChef::kTaskPrepareFood;
    c.prepare_food_begin();
  }
  // The order the chef was given has run and ended with the result.
  static void order_ends(UnitChef& c, i16 result) {
    c.f.cur_order = c.f.next_order = c.idle_order();
    c.set_action(0);
    c.order_done(result);
  }
  void clear_messages() {
    while (firm->messages.count()) firm->messages.remove(1);
  }
  i32 messages(i32 type) const {
    i32 count = 0;
    for (i32 i = 1; i <= firm->messages.count(); ++i)
      count += firm->messages.get(i) && firm->messages.get(i)->type == type;
    return count;
  }

  FirmGameLink firms;
  SeamSwap<GameFirmSeam> firms_swap{game_firm_seam, install_game_firm_seam, firms};
  Floor* storey = nullptr;
  u16 kitchen = 0;
  u16 steak_record = 0;
  i32 chair_ = 0;
  std::optional<RecipeSteps> saved_steps;
};

// The cooking orders fed their finished actions, with a cooktop as the
// machine in the kitchen.
class ChefOrderTest : public ChefTest {
 protected:
  void SetUp() override {
    ChefTest::SetUp();
    machine = tool("COOKTOP1", 4, 3);
  }

 public:
  // The order given at the machine with the unit already facing it.
  static void give(Unit& u, i32 order, u32 target, i16 argument = 0) {
    u.f.cur_order = UnitDestination::set(order, target, 4, 3, argument);
    u.f.facing = u.f.arrival_facing = 64;
    UnitOrder::call_begin(u, order, nullptr);
  }
  // The current action finished: the order's result.
  static i32 finish(Unit& u) { return UnitOrder::call_process(u, u.f.cur_order.order); }
  static i32 finish(Unit& u, i32 action) {
    u.set_action(action);
    return finish(u);
  }
  // The item types held in the hand, released ones left out.
  static std::vector<i32> held(const Unit& u, char hand) {
    std::vector<i32> out;
    for (const UnitProp& p : u.props[hand == 'r' ? 1 : 0])
      if (const Item* it = p.item && p.fade >= 0 ? item_array[i32(p.item)] : nullptr) out.push_back(it->item_type);
    return out;
  }
  static std::vector<i32> anims(const Unit& u) {
    std::vector<i32> out;
    for (i32 n = 1; n <= UnitItemAnim::kCount; ++n)
      if (const UnitItemAnim a = u.get_item_anim(n); a.item) out.push_back(a.code);
    return out;
  }
  // Items of the type standing on the storey.
  i32 on_storey(i32 type) const {
    i32 n = 0;
    for (i32 i = 1; i <= storey->item_count(); ++i)
      if (const Item* it = storey->get_item2(i)) n += it->item_type == type;
    return n;
  }
  // A unit that is no chef, standing on the storey at the cell.
  UnitCustomer& helper(i32 x = 8, i32 y = 8) {
    UnitCustomer& c = seated_customer();
    c.f.pos_x = float(x * 16), c.f.pos_y = float(y * 16);
    return c;
  }

  i32 machine = 0;
};

}  // namespace cheftest
