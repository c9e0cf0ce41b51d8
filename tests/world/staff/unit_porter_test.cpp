// The kitchen porter: the main decision between washing and delivering,
// the orders it carries to the lift, the washing place by rank, the dishes
// taken from the dirty-dish count and given back, the lift doors, and the
// saved block.
#include <gtest/gtest.h>

#include "app/sys.h"
#include "core/misc.h"
#include "game/tables/staff_attrib.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/firm/room.h"
#include "world/unit/unit_order.h"
#include "world/food/food_order.h"
#include "world/staff/unit_porter.h"
#include "world/unit/unit_orders_service.h"
#include "world/unit/customer_fixture.h"
#include "world/unit/unit_look.h"

namespace {

class UnitPorterTest : public customertest::CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    register_porter_class();
    UnitPorter::reset_constants();
    saved_attrib_ = staff_attrib;
    saved_max_order_ = food_lift_max_order;
    staff_attrib.porter_ddcp = 0.5f, staff_attrib.porter_ddcf = 1, staff_attrib.porter_ddct = 1;
    // Five dishes in two loops at either place.
    for (float* k : {&staff_attrib.wd_dc_mp, &staff_attrib.wd_dc_hp, &staff_attrib.wd_lc_mp, &staff_attrib.wd_lc_hp})
      *k = 0;
    staff_attrib.wd_dc_mf = staff_attrib.wd_dc_hf = 5, staff_attrib.wd_dc_mt = staff_attrib.wd_dc_ht = 0;
    staff_attrib.wd_lc_mf = staff_attrib.wd_lc_hf = 2, staff_attrib.wd_lc_mt = staff_attrib.wd_lc_ht = 0;
    ground = firm->get_floor(1);
    upper = new Floor;
    upper->init_for_firm(firm->record_no, 2, nullptr, Floor::ImageKind::flc);
    floor_array.add(upper);
    firm->storey_list.add(&upper->floor_recno);
    kitchen = ground->add_room(1, 2, 2, 12, 12);
    dish = menu_of(*firm).get_dish(add_dish_of_type(4, 12));
    ASSERT_NE(dish, nullptr);
    set_time(12);
  }
  void TearDown() override {
    unit_array.clear();
    register_unit_class(kUnitPorter, nullptr);
    staff_attrib = saved_attrib_;
    food_lift_max_order = saved_max_order_;
    UnitPorter::reset_constants();
    food_order_array.deinit();
    food_lift_array.deinit();
    item_array.deinit();
    CustomerTest::TearDown();
  }
  std::string extra_constants() override { return CustomerTest::extra_constants() + "{UPORTER}\n[DelivDel]10\n"; }

  UnitPorter& porter(float skill = 50, i32 x = 4, i32 y = 4) {
    UnitPorter& p = *unit_array[unit_array.add(kUnitPorter)]->as_porter();
    p.init(kUnitPorter, ground->floor_recno, x, y, UnitLook{});
    p.staff.skill = skill;
    p.update_room();
    return p;
  }
  i32 item(Floor& fl, const char* name, i32 x, i32 y) {
    const i32 n = fl.create_item(item_res.search_item(name), 0, i16(x), i16(y), false, true);
    EXPECT_GT(n, 0) << name;
    return n;
  }
  // A dish cooked in the kitchen for a guest seated on the storey.
  i32 cooked(Floor& fl, float minute, i32 x = 14) {
    const i32 s = item(fl, "CHAIR1", x, 16);
    u32 v = 0;
    add_visitor(&v);
    UnitCustomer& c = add_customer(v);
    c.head.meal_status = UnitCustomer::kEating;
    item_array[s]->as_dining_chair()->seated_unit = i16(c.f.record_no);
    FoodOrder o;
    o.init(u16(c.f.record_no), minute, u32(s), firm_record, 1, 10, 0, dish, nullptr);
    const i32 n = firm->add_food_order(o);
    FoodOrder& filed = *food_order_array[n];
    filed.state = 2, filed.cooked_at = minute, filed.kitchen = kitchen;
    return n;
  }
  static void decide(UnitPorter& p) {
    p.set_task(UnitPorter::kTaskMain, 0);
    p.task_process();
  }

  Floor* ground = nullptr;
  Floor* upper = nullptr;
  u16 kitchen = 0;
  FoodMenuDish* dish = nullptr;

 private:
  StaffAttrib saved_attrib_{};
  u16 saved_max_order_ = 0;
};

TEST_F(UnitPorterTest, DeliversWhenDueOrWhenTheLoadIsFull) {
  for (i32 i = 0; i < 3; ++i) cooked(*upper, 12 * 60 + float(i), 10 + 3 * i);
  cooked(*ground, 12 * 60);    // the kitchen's own storey: the waiter's
  UnitPorter& p = porter(16);  // capacity 5
  set_time(12 + 9.0f / 60);
  decide(p);
  EXPECT_EQ(p.dish_capacity(), 5);
  EXPECT_EQ(p.f.task.state, 65);
  EXPECT_EQ(p.dish_count(), 0);
  set_time(12 + 10.0f / 60);
  decide(p);
  EXPECT_EQ(p.f.task.state, 63);
  EXPECT_EQ(p.dish_count(), 3);
  EXPECT_EQ(food_order_array[i32(p.dishes.raw(1).order)]->porter, p.f.record_no);
  p.drop_dishes(false);
  // Capacity 3: the load is full at once.
  UnitPorter& quick = porter(4);
  set_time(12 + 3.0f / 60);
  decide(quick);
  EXPECT_EQ(quick.dish_capacity(), 3);
  EXPECT_EQ(quick.f.task.state, 63);
  EXPECT_EQ(quick.dish_count(), 3);
  EXPECT_EQ(unit_array.scratch_1.size(), 0);
}

// With nothing to do a porter stands where its last job ended, perhaps on
// a chef's place at a tool; asked to make way, it walks to a free spot of
// the kitchen instead of finishing its idle round.
TEST_F(UnitPorterTest, IdleAndAskedToMakeWayItStepsAside) {
  UnitPorter& p = porter();
  decide(p);
  ASSERT_EQ(p.f.task.state, 65);
  p.task_process();
  EXPECT_NE(p.f.task.task, u32(UnitPorter::kTaskMain));
  decide(p);
  p.f.flags |= Unit::kMakeWay;
  p.task_process();
  EXPECT_EQ(p.f.task.task, u32(UnitPorter::kTaskMain));
  EXPECT_EQ(p.f.cur_order.order, ORDER_MOVE);
  EXPECT_EQ(ground->get_room_at(p.f.cur_order.x, p.f.cur_order.y), kitchen);
}

TEST_F(UnitPorterTest, WorkModesChooseTheWork) {
  cooked(*upper, 12 * 60);
  firm->dirty_tableware = 4;
  UnitPorter& p = porter(4);
  set_time(12 + 20.0f / 60);
  p.set_work_mode(UnitPorter::kWashOnly);
  EXPECT_EQ(p.p.work_mode_time, sys.game_ms);
  decide(p);
  EXPECT_EQ(p.f.task.state, 64);
  p.set_work_mode(UnitPorter::kDeliverOnly);
  decide(p);
  EXPECT_EQ(p.f.task.state, 63);
  p.drop_dishes(false);
  p.set_work_mode(UnitPorter::kWashAndDeliver);
  bool washed = false, delivered = false;
  misc.set_seed(5);
  for (i32 i = 0; i < 20; ++i) {
    decide(p);
    washed |= p.f.task.state == 64;
    delivered |= p.f.task.state == 63;
    p.drop_dishes(false);
  }
  EXPECT_TRUE(washed && delivered);
}

TEST_F(UnitPorterTest, WashTakesDirtyDishesAndGivesThemBackOnFailure) {
  const i32 sink = item(*ground, "SINK1", 4, 8);
  const i32 washer = item(*ground, "DISHWASH1", 8, 8);
  UnitPorter& p = porter();
  ASSERT_EQ(p.f.room, kitchen);
  firm->dirty_tableware = 3;
  p.set_task(UnitPorter::kTaskWash, 0);
  p.task_process();
  ASSERT_EQ(p.f.task.state, 67);
  p.task_process();
  // No preferred place yet: the machine.
  EXPECT_EQ(p.f.job_items[0], u32(washer));
  EXPECT_EQ(p.p.preferred_washer, u32(washer));
  EXPECT_EQ(p.p.washing_count, 3);
  EXPECT_EQ(firm->dirty_tableware, 0);
  EXPECT_EQ(p.f.task.argument, UnitPorter::kWashWalk);
  p.order_done(0);
  EXPECT_EQ(firm->dirty_tableware, 3);
  EXPECT_EQ(p.p.washing_count, 0);
  EXPECT_EQ(p.p.preferred_washer, 0u);
  EXPECT_EQ(p.f.task.state, 68);
  // With a preferred place, both are rank 2 in the porter's room; the
  // preferred one is kept.
  p.p.preferred_washer = u32(sink);
  EXPECT_EQ(p.choose_washer(), sink);
  unit_array.scratch_1.clear(0);
  EXPECT_EQ(p.wash_loops(13), 2);
  EXPECT_EQ(p.dishes_per_wash(21), 5);
}

TEST_F(UnitPorterTest, WasherRanksPreferTheOwnRoomAndStopEarly) {
  const u16 other = ground->add_room(1, 14, 2, 22, 12);
  const i32 far_machine = item(*ground, "DISHWASH1", 18, 8);
  const i32 sink = item(*ground, "SINK1", 4, 8);
  ASSERT_EQ(item_array[far_machine]->room_recno, other);
  UnitPorter& p = porter();
  p.p.preferred_washer = 9999;  // a place that is gone
  // Rank 2 in the porter's own room beats rank 1 elsewhere on the storey.
  EXPECT_EQ(p.choose_washer(), sink);
  EXPECT_EQ(p.p.preferred_washer, 0u);
  unit_array.scratch_1.clear(0);
  // Without a preferred place the machine's rank 3 wins.
  EXPECT_EQ(p.choose_washer(), far_machine);
  unit_array.scratch_1.clear(0);
}

TEST_F(UnitPorterTest, DeliveryEndsAtOnceWithoutALiftDoor) {
  item(*ground, "SHELF1", 4, 8);
  const i32 n = cooked(*upper, 12 * 60);
  UnitPorter& p = porter(4);
  p.set_dish_capacity(3);
  p.add_dish(n, 12 * 60);
  // The take-food order finds the porter's dish, and no waiter.
  Unit& as_unit = p;
  EXPECT_EQ(as_unit.as_server(), nullptr);
  EXPECT_EQ(p.get_dish(1, false)->get_order(), food_order_array[n]);
  p.set_task(UnitPorter::kTaskDeliver, 0);
  p.task_process();
  ASSERT_EQ(p.f.task.state, 71);
  p.task_process();
  EXPECT_EQ(p.f.task.argument, UnitPorter::kFetchNoPlace);
  EXPECT_EQ(p.f.task.state, 73);
}

TEST_F(UnitPorterTest, FullLiftIsPassedOverAndKeepsOnlyWhatFits) {
  const i32 part = item(*ground, "LIFT1", 10, 4);
  ASSERT_NE(item_array[part]->as_food_lift(), nullptr);
  const u16 lift = item_array[part]->as_food_lift()->food_lift;
  ASSERT_GT(lift, 0);
  UnitPorter& p = porter(4);
  p.set_dish_capacity(3);
  std::vector<i32> orders;
  for (i32 i = 0; i < 3; ++i) {
    orders.push_back(cooked(*upper, 12 * 60 + float(i), 10 + 3 * i));
    p.add_dish(orders.back(), 12 * 60 + float(i));
    p.dishes.raw(i + 1).state = 3;
    food_order_array[orders.back()]->state = 3;
  }
  food_lift_max_order = 2;
  EXPECT_EQ(p.choose_lift_door(*food_order_array[orders[0]]), part);
  // The porter's first dish goes in, then as many as the lift has room for.
  p.set_task(UnitPorter::kTaskDeliver, 0);
  p.f.task.state = 72;
  p.task_process();
  EXPECT_EQ(p.f.task.argument, UnitPorter::kLiftWalk);
  EXPECT_EQ(p.p.preferred_lift_item, u32(part));
  p.order_done(1);
  EXPECT_EQ(food_lift_array[lift]->count_waiting_orders(), 2);
  EXPECT_EQ(p.dish_count(), 1);
  EXPECT_EQ(p.f.task.state, 74);
  // The lift is full now: no door.
  EXPECT_EQ(p.choose_lift_door(*food_order_array[orders[0]]), part);  // its own lift stays its own
  FoodOrder fresh = *food_order_array[orders[2]];
  fresh.food_lift = 0;
  EXPECT_EQ(p.choose_lift_door(fresh), 0);
  // The rest is released when the task ends.
  p.reset_orders();
  p.task_process();
  EXPECT_EQ(p.dish_count(), 0);
  EXPECT_EQ(food_order_array[orders[2]]->porter, 0);
  EXPECT_EQ(p.f.task.task, 0u);
}

TEST_F(UnitPorterTest, SavedBlockRoundTripsAndRefusesDamage) {
  UnitPorter& p = porter(4);
  p.set_dish_capacity(3);
  p.add_dish(cooked(*upper, 600), 600);
  p.p.washing_count = 2, p.p.preferred_washer = 7, p.p.preferred_lift_item = 9;
  p.set_work_mode(UnitPorter::kDeliverOnly);
  ByteWriter out;
  p.write_parts(out);
  const std::vector<u8> bytes = out.bytes();
  {
    UnitPorter copy;
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(copy.read_parts(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(copy.dish_count(), 1);
    EXPECT_EQ(copy.dish_capacity(), 3);
    EXPECT_EQ(copy.p.washing_count, 2);
    EXPECT_EQ(copy.p.preferred_lift_item, 9u);
    EXPECT_EQ(copy.p.work_mode, UnitPorter::kDeliverOnly);
    copy.dishes.assign(0, {});
  }
  const size_t block = bytes.size() - staff_task::DishRecord::kSize - PorterFields::kSize;
  struct Damage {
    size_t at;
    i32 bytes;
    i16 value;
  };
  const Damage cases[] = {{block + 4, 2, 4},  {block + 6, 2, -1},     {block + 8, 2, -1},
                          {block + 22, 1, 3}, {block + 27 + 6, 2, 5}, {block + 27 + 6, 2, 0}};
  for (const Damage& d : cases) {
    std::vector<u8> bad = bytes;
    bad[d.at] = u8(d.value & 0xFF);
    if (d.bytes == 2) bad[d.at + 1] = u8(u16(d.value) >> 8);
    UnitPorter copy;
    ByteReader r(bad.data(), bad.size());
    EXPECT_FALSE(copy.read_parts(r)) << d.at;
    EXPECT_EQ(copy.dish_count(), 0);
  }
}

}  // namespace
