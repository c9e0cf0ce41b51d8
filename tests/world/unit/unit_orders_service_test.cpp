// Food service orders fed finished actions, with the real waiter and
// kitchen porter and their dish lists: the clip chains of each order, the
// dish shown, serving, clearing tables, pouring water, the wash passes and
// the food lift's doors.
#include <string>
#include <utility>
#include <vector>

#include "customer_fixture.h"
#include "game/tables/beverage_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_attrib.h"
#include "game/tables/tableware_res.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_server.h"
#include "world/unit/order_feed.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_order.h"
#include "world/unit/unit_orders_service.h"

namespace {

using unittest::RecordingUnit;

class UnitOrdersServiceTest : public customertest::CustomerTest, protected unittest::OrderFeed {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    register_server_class();
    register_porter_class();
    register_unit_class(kUnitPlayer1, [] { return static_cast<Unit*>(new RecordingUnit); });
    menu_dish = menu_of(*firm).get_dish(add_dish_of_type(4, 12));
    ASSERT_NE(menu_dish, nullptr);
    const u16 tea_id = u16(beverage_res.search("TEA"));
    ASSERT_GT(tea_id, 0);
    tea = menu_of(*firm).get_beverage(menu_of(*firm).add_beverage(tea_id, 2));
    ASSERT_NE(tea, nullptr);
    storey = floor_array[firm->get_floor_recno(1)];
    // A steakhouse's table setting: its places take plates.
    firm->cuisine_class = u8(recipe_res.search_class("ST"));
    tableware_res.init();
  }
  void TearDown() override {
    unit_array.clear();
    food_order_array.deinit();
    item_array.deinit();
    tableware_res.deinit();
    for (i32 type : {kUnitServer, kUnitPorter, kUnitPlayer1}) register_unit_class(type, nullptr);
    CustomerTest::TearDown();
  }
  template <class T = UnitServer>
  T& staff(i32 type = kUnitServer) {
    Unit& u = *unit_array[unit_array.add(type)];
    u.init(type, storey->floor_recno, 3, 3, UnitLook{});
    return dynamic_cast<T&>(u);
  }
  // The staff's dish list as (food order, record state) pairs.
  static void hold(DishStaff& d, std::initializer_list<std::pair<i32, i32>> dishes) {
    d.drop_dishes(false);
    d.set_dish_capacity(i16(dishes.size() + 1));
    for (auto [order, state] : dishes) {
      ASSERT_TRUE(d.add_dish(order, food_order_array[order]->ordered_at));
      d.get_dish(d.dish_count(), false)->state = state;
    }
  }
  // The item the right hand shows; 0 for none.
  static i32 shown(Unit& u) {
    const Item* it = u.carried_item_count_2() ? item_array[i32(u.props[1][0].item)] : nullptr;
    return it ? it->item_id : 0;
  }
  // The dish's or drink's item of the food order.
  static i32 kind(i32 order) { return staff_task::order_item_kind(*food_order_array[order]); }
  // Every action the order plays after its begin until it completes.
  static std::vector<i32> run(Unit& u, i32 limit = 60) {
    std::vector<i32> seen;
    for (i32 i = 0; i < limit; ++i) {
      seen.push_back(u.f.action.action);
      if (feed(u, u.f.action.action).first == 1) break;
    }
    return seen;
  }
  // A food order of the restaurant in the state, the menu's dish or its
  // tea, for the guest at the place (a new place and guest when none),
  // each a minute apart so that its record tells it apart.
  i32 food_order(i32 state, bool dish, u32 place = 0) {
    Item* item = place ? item_array[i32(place)] : nullptr;
    if (!item)
      item = item_array[storey->create_item(item_res.search_item("CHAIR1"), 0, i16(2 + 2 * seats++), 6, false, true)];
    ItemDChair& chair = *item->as_dining_chair();
    if (chair.seated_unit <= 0) guest_at(chair, 3);
    FoodOrder o;
    o.init(u16(chair.seated_unit), 600 + float(food_order_array.size()), u32(chair.item_recno), firm_record, 1, 10, 0,
           dish ? menu_dish : nullptr, dish ? nullptr : tea);
    const i32 n = firm->add_food_order(o);
    food_order_array[n]->state = u32(state);
    EXPECT_EQ(food_order_array[n]->validate(), FoodOrder::kValid);
    return n;
  }
  // A dining place attended by the waiter, a plate on it unless told.
  ItemDChair& place_of(Unit& waiter, bool plate = true) {
    const i32 recno = storey->create_item(item_res.search_item("CHAIR1"), 0, 8, 3, false, true);
    ItemDChair& chair = *item_array[recno]->as_dining_chair();
    chair.serving_unit = i16(waiter.f.record_no);
    waiter.f.job_items[0] = u32(recno);
    if (plate) {
      EXPECT_NE(chair.attach_tableware(ItemDChair::kPlate, false, true), 0);
    }
    return chair;
  }
  // A seated customer at the place whose current food order is in `state`.
  UnitCustomer& guest_at(ItemDChair& chair, i32 state) {
    u32 v = 0;
    add_visitor(&v);
    UnitCustomer& c = add_customer(v);
    c.f.flags |= Unit::kSeated;
    chair.seated_unit = i16(c.f.record_no);
    FoodMenu& menu = menu_of(*firm);
    FoodMenuDish* dish = menu.get_dish(add_dish_of_type(4, 12));
    FoodOrder o;
    o.init(u16(c.f.record_no), 600, u32(chair.item_recno), firm_record, 1, 10, 0, dish, nullptr);
    o.state = u32(state);
    c.tail.current_food_order = u16(food_order_array.add(o));
    c.head.meal_status = 5;
    EXPECT_NE(c.current_food_order(), nullptr);
    return c;
  }

  Floor* storey = nullptr;
  FoodMenuDish* menu_dish = nullptr;
  FoodMenuBeverage* tea = nullptr;
  i32 seats = 0;
};

TEST_F(UnitOrdersServiceTest, TakingFoodShowsTheFetchedDishAfterTheFirstClip) {
  UnitServer& w = staff();
  const i32 served = food_order(kDishServed, false), fetched = food_order(kDishFetched, true);
  hold(w, {{served, kDishServed}, {fetched, kDishFetched}});
  w.f.facing = w.f.arrival_facing = 64;
  EXPECT_EQ(begin(w, kOrderTakeFood), 180);
  EXPECT_EQ(feed(w, 5), (std::pair<i32, i32>{0, 5}));
  EXPECT_EQ(feed(w, 180), (std::pair<i32, i32>{0, 181}));
  ASSERT_GT(kind(fetched), 0);
  ASSERT_NE(kind(fetched), kind(served));
  EXPECT_EQ(shown(w), kind(fetched));
  EXPECT_EQ(feed(w, 181), (std::pair<i32, i32>{1, 0}));

  // Facing elsewhere: a turn first, which drops what the right hand held.
  w.f.facing = 0;
  w.show_carried_dish(nullptr);
  w.carry_item(ItemDChair::kCup, 'r', 10);
  EXPECT_EQ(begin(w, kOrderTakeFood), 20);
  EXPECT_EQ(feed(w, 20), (std::pair<i32, i32>{0, 180}));
  EXPECT_EQ(w.props[1][0].item, 0u);

  // Without a fetched dish a waiter shows its first dish, and nothing
  // without dishes; a porter shows none, and the order drops the dishes
  // whose food order is gone.
  hold(w, {{served, kDishServed}});
  feed(w, 180);
  EXPECT_EQ(shown(w), kind(served));
  hold(w, {});
  feed(w, 180);
  EXPECT_EQ(shown(w), 0);
  UnitPorter& p = staff<UnitPorter>(kUnitPorter);
  const i32 gone = food_order(kDishFetched, true);
  hold(p, {{served, kDishServed}, {gone, kDishFetched}});
  food_order_array.del(gone);
  begin(p, kOrderTakeFood);
  feed(p, 180);
  EXPECT_EQ(shown(p), 0);
  EXPECT_EQ(p.dish_count(), 1);

  // A unit without dish slots fails the order.
  Unit& plain = staff<Unit>(kUnitPlayer1);
  begin(plain, kOrderTakeFood);
  EXPECT_EQ(feed(plain, 180), (std::pair<i32, i32>{0, 0}));
}

TEST_F(UnitOrdersServiceTest, ServingPutsDownTheDishOrDrinkAndEndsTheNotebook) {
  UnitServer& w = staff();
  ItemDChair& chair = place_of(w);
  UnitCustomer& guest = guest_at(chair, 3);
  guest.f.cur_order.order = 20;
  const i32 dish = food_order(kDishServed, true, u32(chair.item_recno));
  hold(w, {{dish, kDishServed}});
  EXPECT_EQ(begin(w, kOrderServeFood), 182);
  EXPECT_EQ(run(w), (std::vector<i32>{182, 183}));
  EXPECT_EQ(guest.f.cur_order.order, Unit::kOrderSitWait);
  const Item* put = chair.get_attached_item(ItemDChair::kDish);
  ASSERT_NE(put, nullptr);
  EXPECT_EQ(put->item_id, staff_task::order_item_kind(*food_order_array[dish]));
  // A drink being served sets the place's beverage; one only fetched is
  // not served yet.
  const i32 drink = food_order(kDishServed, false, u32(chair.item_recno));
  hold(w, {{drink, kDishFetched}});
  begin(w, kOrderServeFood);
  run(w);
  EXPECT_EQ(chair.beverage, 0);
  hold(w, {{drink, kDishServed}});
  begin(w, kOrderServeFood);
  run(w);
  EXPECT_EQ(chair.beverage, food_order_array[drink]->beverage_id);

  UnitPorter& p = staff<UnitPorter>(kUnitPorter);
  begin(p, kOrderServeFood);
  EXPECT_EQ(feed(p, 182), (std::pair<i32, i32>{0, 0}));
}

TEST_F(UnitOrdersServiceTest, CollectingLeavesATableWhoseDishIsBeingServed) {
  struct Case {
    const char* what;
    i32 guest_state;  // -1 no guest, -2 a guest that has left
    bool attending, fading, plate, collects;
  };
  const Case cases[] = {
      {"plain", 3, true, false, true, true},           {"being served", kDishServed, true, false, true, false},
      {"left", -2, true, false, true, true},           {"empty place", -1, true, false, false, false},
      {"other waiter", -1, false, false, true, false}, {"fading", -1, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitServer& w = staff();
    ItemDChair& chair = place_of(w, c.plate);
    if (c.guest_state >= 0) guest_at(chair, c.guest_state);
    if (c.guest_state == -2) chair.seated_unit = 999;
    if (!c.attending) chair.serving_unit = 0;
    if (c.fading) chair.flags |= Item::kRemoving;
    EXPECT_EQ(begin(w, kOrderCollectDish), 184);
    EXPECT_EQ(run(w), (std::vector<i32>{184, 185}));
    EXPECT_EQ(chair.get_attached_item(ItemDChair::kPlate) == nullptr, c.collects || !c.plate);
    EXPECT_EQ(feed(w, 7), (std::pair<i32, i32>{0, 7}));
  }
}

// The demo's table settings name no cup: the place's new cup is the
// restaurant's to find, the beverage mark is the order's.
TEST_F(UnitOrdersServiceTest, WaterIsPouredOnlyForASeatedGuestWithoutCupOrPlate) {
  struct Case {
    const char* what;
    bool guest, seated, plate;
    bool pours;
  };
  const Case cases[] = {{"thirsty", true, true, false, true},
                        {"has a plate", true, true, true, false},
                        {"standing", true, false, false, false},
                        {"nobody", false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitServer& w = staff();
    ItemDChair& chair = place_of(w, c.plate);
    if (c.guest) {
      UnitCustomer& g = guest_at(chair, 3);
      if (!c.seated) g.f.flags &= u8(~Unit::kSeated);
    }
    chair.beverage = 5;
    w.f.arrival_facing = 32;
    EXPECT_EQ(begin(w, kOrderPourWater), 20);
    EXPECT_EQ(feed(w, 20), (std::pair<i32, i32>{0, 186}));
    EXPECT_EQ(chair.beverage, c.pours ? u16(0xFFFF) : 5);
    ASSERT_NE(w.props[1][0].item, 0u);
    EXPECT_EQ(item_array[i32(w.props[1][0].item)]->item_type, 101);
    EXPECT_EQ(feed(w, 186), (std::pair<i32, i32>{1, 0}));
  }
}

TEST_F(UnitOrdersServiceTest, WashingAndTheDishwasherCountTheirPassesDown) {
  UnitPorter& p = staff<UnitPorter>(kUnitPorter);
  const std::vector<i32> once = {20, 200, 201, 202, 203, 204, 205};
  for (i16 passes : {0, 1}) {
    begin(p, kOrderWashDish, passes);
    EXPECT_EQ(run(p), once) << passes;
  }
  begin(p, kOrderWashDish, 3);
  EXPECT_EQ(run(p), (std::vector<i32>{20, 200, 201, 202, 203, 204, 201, 202, 203, 204, 201, 202, 203, 204, 205}));
  // The props of a pass: cloth and spray, then the brush, then nothing.
  begin(p, kOrderWashDish, 1);
  feed(p, 200);
  feed(p, 201);
  EXPECT_EQ(item_array[i32(p.props[0][0].item)]->item_type, 138);
  EXPECT_NE(p.props[0][1].item, 0u);
  feed(p, 202);
  EXPECT_EQ(item_array[i32(p.props[1][0].item)]->item_type, 137);
  feed(p, 203);
  EXPECT_EQ(p.carried_item_count_1() + p.carried_item_count_2(), 0);

  const i32 machine = storey->create_item(item_res.search_item("CHAIR1"), 0, 12, 3, false, true);
  p.f.job_items[0] = u32(machine);
  begin(p, kOrderDishwasher, 2);
  EXPECT_EQ(feed(p, 20), (std::pair<i32, i32>{0, 206}));
  EXPECT_EQ(p.get_item_anim(1).item, u32(machine));
  EXPECT_EQ(p.get_item_anim(1).code, 26);
  EXPECT_EQ(run(p), (std::vector<i32>{206, 207, 208, 20, 206, 207, 208}));
  EXPECT_EQ(p.item_anim_count(), 0);
}

TEST_F(UnitOrdersServiceTest, TheFoodLiftOpensItsLowerDoorsOnStoreyOne) {
  const i32 lift = storey->create_item(item_res.search_item("CHAIR1"), 0, 12, 3, false, true);
  struct Case {
    i16 storey_no;
    i32 order, door;
    std::vector<i32> chain;
  };
  const Case cases[] = {{1, kOrderLiftOut, 13, {225, 226, 227}},
                        {2, kOrderLiftOut, 15, {225, 226, 227}},
                        {1, kOrderLiftIn, 14, {228, 229, 230}},
                        {3, kOrderLiftIn, 16, {228, 229, 230}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.door);
    storey->floor_no = c.storey_no;
    UnitServer& w = staff();
    const i32 fetched = food_order(kDishFetched, true);
    hold(w, {{fetched, kDishFetched}});
    EXPECT_EQ(begin(w, c.order, 0, u32(lift)), 20);
    EXPECT_EQ(feed(w, 20).second, c.chain[0]);
    EXPECT_EQ(w.get_item_anim(1).code, c.door);
    EXPECT_EQ(run(w), c.chain);
    EXPECT_EQ(w.item_anim_count(), 0);
    EXPECT_EQ(shown(w), c.order == kOrderLiftOut ? kind(fetched) : 0);
  }
  storey->floor_no = 1;
}

TEST_F(UnitOrdersServiceTest, AnUnlistedFinishedActionCompletesAllButTakingAndCollecting) {
  const std::pair<i32, i32> rows[] = {{kOrderTakeFood, 0},  {kOrderServeFood, 1}, {kOrderCollectDish, 0},
                                      {kOrderPourWater, 1}, {kOrderWashDish, 1},  {kOrderDishwasher, 1},
                                      {kOrderLiftOut, 1},   {kOrderLiftIn, 1}};
  UnitServer& w = staff();
  for (auto [order, result] : rows) {
    begin(w, order);
    EXPECT_EQ(feed(w, 18).first, result) << order;
  }
}

}  // namespace
