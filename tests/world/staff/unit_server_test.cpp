// The waiter: its dish list checked against reused food orders, the
// decision to serve, the serving order, the serve task's answers to the
// orders' results, the go-floor retries, the table operations, the
// carrying clips and the saved block.
#include <gtest/gtest.h>

#include "game/tables/staff_attrib.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/firm/room.h"
#include "world/food/food_order.h"
#include "world/staff/opinion_array.h"
#include "world/staff/unit_server.h"
#include "world/staff/staff_tasks.h"
#include "world/unit/unit_captain.h"
#include "world/staff/unit_receptionist.h"
#include "world/unit/unit_orders_service.h"
#include "world/unit/customer_fixture.h"
#include "world/unit/unit_look.h"

namespace {

using staff_task::capacity_of;
using staff_task::carry_anim_code;

class UnitServerTest : public customertest::CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    register_server_class();
    UnitServer::reset_constants();
    saved_attrib_ = staff_attrib;
    staff_attrib.server_ddcp = 0.5f, staff_attrib.server_ddcf = 1, staff_attrib.server_ddct = 1;
    storey = firm->get_floor(1);
    kitchen = room_array.add(1, 1, 1, 6, 6, firm);
    room_array[kitchen]->floor_recno = storey->floor_recno;
    dish = menu_of(*firm).get_dish(add_dish_of_type(4, 12));
    ASSERT_NE(dish, nullptr);
    set_time(12);
  }
  void TearDown() override {
    if (tableware_changed_) firmtest::load_tableware_rows("");
    unit_array.clear();
    register_unit_class(kUnitServer, nullptr);
    staff_attrib = saved_attrib_;
    UnitServer::reset_constants();
    food_order_array.deinit();
    item_array.deinit();
    room_array.deinit();
    CustomerTest::TearDown();
  }
  std::string extra_constants() override { return CustomerTest::extra_constants() + "{USERVER}\n[DelivDel]5\n"; }

  UnitServer& waiter(i32 x = 10, i32 y = 10) {
    UnitServer& w = *unit_array[unit_array.add(kUnitServer)]->as_server();
    w.init(kUnitServer, storey->floor_recno, x, y, UnitLook{});
    w.staff.skill = 50;
    return w;
  }
  i32 seat(i32 x, i32 y) {
    const i32 s = storey->create_item(item_res.search_item("CHAIR1"), 0, i16(x), i16(y), false, true);
    EXPECT_NE(item_array[s]->as_dining_chair(), nullptr);
    return s;
  }
  ItemDChair& chair(i32 s) { return *item_array[s]->as_dining_chair(); }
  // A seated guest at the seat.
  UnitCustomer& guest_at(i32 s) {
    u32 v = 0;
    add_visitor(&v);
    UnitCustomer& c = add_customer(v);
    c.head.meal_status = UnitCustomer::kEating;
    c.f.flags |= Unit::kSeated;
    chair(s).seated_unit = i16(c.f.record_no);
    return c;
  }
  // A dish for the guest at the seat, cooked at the minute in the kitchen.
  i32 cooked(i32 s, float minute, i32 sequence = 1) {
    UnitCustomer& c = chair(s).seated_unit ? *unit_array[chair(s).seated_unit]->as_customer() : guest_at(s);
    FoodOrder o;
    o.init(u16(c.f.record_no), minute, u32(s), firm_record, u8(sequence), 10, 0, dish, nullptr);
    const i32 n = firm->add_food_order(o);
    FoodOrder& filed = *food_order_array[n];
    filed.state = 2, filed.cooked_at = minute, filed.kitchen = kitchen;
    c.tail.course_count = i16(c.tail.course_count + 1);
    c.course(c.tail.course_count).food_order = u16(n);
    return n;
  }
  // Guests who already have their water.
  void watered(std::initializer_list<i32> seats) {
    for (i32 s : seats) chair(s).beverage = u16(-1);
  }
  // A steakhouse setting without a place for the water glass.
  void no_glass_place() {
    firmtest::load_tableware_rows("PLATE,PLATE1,ST,0,0,N,Y,N,,\nFORK,FORK1,ST,0,1,W,N,N,KNIFE,KNIFE1\n");
    tableware_changed_ = true;
  }
  static void at_state(UnitServer& w, i32 state, i16 phase = 0) {
    if (!w.f.task.task) w.set_task(UnitServer::kTaskServe, 0);
    w.f.task.state = state;
    w.f.task.argument = phase;
  }

  Floor* storey = nullptr;
  u16 kitchen = 0;
  FoodMenuDish* dish = nullptr;

 private:
  StaffAttrib saved_attrib_{};
  bool tableware_changed_ = false;
};

TEST_F(UnitServerTest, CapacityFollowsTheSkillAndIsClamped) {
  EXPECT_EQ(capacity_of(50, 0.5f, 1, 1), 8);
  EXPECT_EQ(capacity_of(0, 0, 2, 3), 5);        // pow(0, 0) is left out
  EXPECT_EQ(capacity_of(0, -1, 2, 3), 5);       // pow(0, negative) too
  EXPECT_EQ(capacity_of(100, 4, 1, 0), 32767);  // no wrap in 16 bits
  EXPECT_EQ(capacity_of(1, 1, 1, -5), 0);
  UnitServer& w = waiter();
  at_state(w, 49);
  w.task_process();
  EXPECT_EQ(w.dish_capacity(), 8);
  EXPECT_EQ(w.f.task.state, 50);
  // A storey the restaurant lost: every storey again.
  w.assigned_storey = 2;
  at_state(w, 49);
  w.task_process();
  EXPECT_EQ(w.assigned_storey, 0);
}

TEST_F(UnitServerTest, DishListTellsReusedOrdersApartAndFreesClaims) {
  UnitServer& w = waiter();
  w.set_dish_capacity(2);
  const i32 s = seat(12, 4);
  const i32 a = cooked(s, 600), b = cooked(s, 601);
  ASSERT_TRUE(w.add_dish(a, 600));
  ASSERT_TRUE(w.add_dish(b, 601));
  EXPECT_FALSE(w.add_dish(b, 601));  // beyond the capacity
  EXPECT_EQ(food_order_array[a]->waiter, w.f.record_no);
  EXPECT_EQ(w.find_dish(1, true), w.get_dish(1, true));
  // Record b taken again by another order: the stamp tells it apart.
  food_order_array[b]->ordered_at = 700;
  EXPECT_EQ(w.get_dish(2, false), nullptr);
  EXPECT_EQ(w.dishes.raw(2).order, 0);
  // An order that no longer validates is stale.
  food_order_array[b]->ordered_at = 601;
  w.dishes.raw(2).order = i16(b);
  UnitCustomer::of(food_order_array[b]->customer)->head.meal_status = UnitCustomer::kLeaving;
  EXPECT_NE(w.get_dish(2, false), nullptr);
  EXPECT_EQ(w.get_dish(2, true), nullptr);
  UnitCustomer::of(food_order_array[b]->customer)->head.meal_status = UnitCustomer::kEating;
  food_order_array.del(a);
  w.drop_dishes(true);
  ASSERT_EQ(w.dish_count(), 1);
  EXPECT_EQ(w.dishes.raw(1).order, b);
  w.drop_dishes(false);
  EXPECT_EQ(w.dish_count(), 0);
  EXPECT_EQ(food_order_array[b]->waiter, 0);
  // A capacity below 1 leaves no list, and a trip takes nothing.
  w.set_dish_capacity(0);
  EXPECT_FALSE(w.dishes.exists());
  EXPECT_FALSE(w.add_dish(b, 601));
}

TEST_F(UnitServerTest, ServesWhenTheEarliestDishHasWaitedDelivDel) {
  UnitServer& w = waiter();
  w.set_dish_capacity(8);
  const i32 s1 = seat(12, 4), s2 = seat(14, 4);
  cooked(s1, 12 * 60);
  cooked(s2, 12 * 60 + 1);
  watered({s1, s2});
  at_state(w, 50);
  set_time(12 + 4.0f / 60);
  w.f.order_stamp = game_clock.minute_of_day();
  w.task_process();
  EXPECT_EQ(w.f.task.state, 50);  // not yet: nothing else to do, still early
  EXPECT_EQ(w.dish_count(), 0);
  EXPECT_EQ(unit_array.scratch_1.size(), 0);
  set_time(12 + 5.0f / 60);
  w.task_process();
  EXPECT_EQ(w.f.task.state, 51);
  EXPECT_EQ(w.dish_count(), 2);  // both together
  // A full load goes at once.
  UnitServer& other = waiter(11, 11);
  other.set_dish_capacity(1);
  cooked(seat(16, 4), 12 * 60 + 5);
  at_state(other, 50);
  other.task_process();
  EXPECT_EQ(other.f.task.state, 51);
  EXPECT_EQ(other.dish_count(), 1);
}

TEST_F(UnitServerTest, ServableOrdersKeepToOneSourceAndOneStorey) {
  UnitServer& w = waiter();
  w.set_dish_capacity(8);
  const i32 s1 = seat(12, 4), s2 = seat(14, 4);
  const i32 a = cooked(s1, 600), b = cooked(s2, 601), c = cooked(s2, 602, 2);
  // Another kitchen room, another waiter's claim, a done order: left out.
  const u16 other_room = room_array.add(1, 7, 1, 9, 3, firm);
  room_array[other_room]->floor_recno = storey->floor_recno;
  const i32 d = cooked(s1, 603);
  food_order_array[d]->kitchen = other_room;
  const i32 e = cooked(s1, 604);
  food_order_array[e]->waiter = 999;
  const i32 g = cooked(s1, 605);
  food_order_array[g]->unit_flag = 1;
  w.collect_servable_orders();
  std::vector<i32> listed;
  for (i32 i = 1; i <= unit_array.scratch_1.size(); ++i)
    listed.push_back(staff_task::scratch_at(unit_array.scratch_1, i));
  unit_array.scratch_1.clear(0);
  EXPECT_EQ(listed, (std::vector<i32>{a, b}));  // course 2 (c) is not served by a waiter
  (void)c;
  // Assigned to storey 2: nothing here.
  w.assigned_storey = 2;
  w.collect_servable_orders();
  EXPECT_EQ(unit_array.scratch_1.size(), 0);
}

TEST_F(UnitServerTest, ClearsAnEmptyTableBeforeGivingWater) {
  UnitServer& w = waiter(10, 10);
  const i32 left = seat(14, 4), thirsty = seat(12, 12);
  w.f.order_stamp = game_clock.minute_of_day();
  chair(left).attach_item(item_res.search_item("PLATE1"), false, true);
  ASSERT_NE(chair(left).get_attached_item(1), nullptr);
  guest_at(thirsty);
  at_state(w, 50);
  w.task_process();
  EXPECT_EQ(w.f.task.state, 55);
  EXPECT_EQ(w.f.job_items[0], u32(left));
  EXPECT_EQ(chair(left).serving_unit, w.f.record_no);
  // The trip fails: the claim goes.
  w.order_done(0);
  EXPECT_EQ(chair(left).serving_unit, 0);
  EXPECT_EQ(w.f.job_items[0], 0u);
  EXPECT_EQ(w.f.task.state, 59);
  // With the table cleared the seated guest is the one for water, but a
  // setting without a place for the glass gives no water.
  chair(left).detach_all_tableware(true);
  EXPECT_EQ(w.find_guest_for_water(), thirsty);
  ASSERT_TRUE(chair(thirsty).can_place_tableware(133));
  no_glass_place();
  ASSERT_FALSE(chair(thirsty).can_place_tableware(133));
  at_state(w, 50);
  w.f.order_stamp = game_clock.minute_of_day();
  w.task_process();
  EXPECT_EQ(w.f.task.state, 50);
  EXPECT_EQ(chair(thirsty).serving_unit, 0);
  // Once it has water, the guest is no longer looked for.
  chair(thirsty).beverage = u16(-1);
  EXPECT_EQ(w.find_guest_for_water(), 0);
}

TEST_F(UnitServerTest, WandersAfterThreeIdleMinutesOrWhenAskedToMakeWay) {
  UnitServer& w = waiter();
  at_state(w, 49);
  w.task_process();
  ASSERT_EQ(w.f.task.state, 50);
  set_time(12 + 3.0f / 60);
  w.task_process();
  EXPECT_EQ(w.f.task.state, 50);
  set_time(12 + 3.5f / 60);
  w.task_process();
  EXPECT_EQ(w.f.task.state, 59);
  at_state(w, 50);
  w.f.order_stamp = game_clock.minute_of_day();
  w.f.flags |= Unit::kMakeWay;
  w.task_process();
  EXPECT_EQ(w.f.task.state, 59);
}

// The captain's, the waiter's and the receptionist's idle walks go to a
// free spot in no walled room: one behind a door (here a kitchen over most
// of the storey) can fill up until those inside cannot get out; a room
// without walls is open floor. Asked to make way inside a walled room, the
// walk stays in it; with no spot left the walk fails.
TEST_F(UnitServerTest, TheHallStaffWanderInNoRoomBehindWalls) {
  register_captain_class();
  register_receptionist_class();
  const i32 w = storey->width(), h = storey->height();
  ASSERT_GE(w, 12);
  const u16 walled = storey->add_room(Room::kKitchen, 0, 0, i16(w / 2), i16(h - 1));
  const u16 open = storey->add_room(Room::kNoWalls, i16(w / 2 + 1), 0, i16(w - 1), i16(h / 2));
  ASSERT_TRUE(walled && open);
  const i32 wx = w / 2 + 2, wy = h - 3;
  ASSERT_EQ(storey->get_room_at(wx, wy), 0);
  struct Hall {
    i32 type;
    u32 task;
    i32 wander;
  };
  for (const Hall& k :
       {Hall{kUnitCaptain, UnitCaptain::kTaskTakeOrder, UnitCaptain::kWander},
        Hall{kUnitServer, UnitServer::kTaskServe, 59}, Hall{kUnitReceptionist, UnitReceptionist::kTaskGreeting, 81}}) {
    SCOPED_TRACE("unit type " + std::to_string(k.type));
    Unit& u = *unit_array[unit_array.add(k.type)];
    u.init(k.type, storey->floor_recno, wx, wy, UnitLook{});
    i32 in_walled = 0, in_open = 0, walks = 0;
    for (i32 t = 0; t < 200; ++t) {
      u.set_task(k.task, 0);
      u.f.task.state = k.wander;
      u.f.cur_order = u.f.next_order = UnitDestination{};
      u.set_action(0);
      u.task_process();
      const UnitDestination& d = u.f.next_order.order == staff_task::kOrderMove ? u.f.next_order : u.f.cur_order;
      if (d.order != staff_task::kOrderMove) continue;
      ++walks;
      const u16 r = storey->get_room_at(d.x, d.y);
      in_walled += r == walled || storey->get_room_at(d.x + 1, d.y + 1) == walled;
      in_open += r == open;
    }
    EXPECT_EQ(walks, 200);
    EXPECT_EQ(in_walled, 0);
    EXPECT_GT(in_open, 0);
    unit_array.clear();
  }
  // Inside the walled room, asked to make way, the waiter steps aside in it
  // (its way out may be the lane it was asked to clear); not asked, it goes.
  for (const bool asked : {true, false}) {
    UnitServer& inside = waiter(2, 2);
    inside.update_room();
    ASSERT_EQ(inside.f.room, walled);
    at_state(inside, 59);
    if (asked) inside.f.flags |= Unit::kMakeWay;
    inside.task_process();
    const UnitDestination& d =
        inside.f.next_order.order == staff_task::kOrderMove ? inside.f.next_order : inside.f.cur_order;
    EXPECT_EQ(storey->get_room_at(d.x, d.y) == walled, asked) << d.order << " to " << d.x << "," << d.y;
    unit_array.clear();
  }
  // Everything outside the walled room taken: no walk, the wander fails.
  storey->block_cells(i16(w / 2 + 1), 0, i16(w - 1), i16(h - 1));
  UnitServer& waiting = waiter(wx, wy);
  at_state(waiting, 59);
  waiting.task_process();
  EXPECT_NE(waiting.f.cur_order.order, staff_task::kOrderMove);
  EXPECT_EQ(waiting.f.task.state, 49);
  register_unit_class(kUnitCaptain, nullptr);
  register_unit_class(kUnitReceptionist, nullptr);
}

TEST_F(UnitServerTest, ServesTheDishInHandThenTableByTableSeatBySeat) {
  UnitServer& w = waiter();
  w.set_dish_capacity(8);
  // Seats in record order; the sort key is the set head, then the seat.
  const i32 s1 = seat(12, 4), s2 = seat(14, 4), s3 = seat(16, 4), s4 = seat(18, 4);
  chair(s1).set_head = 2, chair(s2).set_head = 1, chair(s3).set_head = 2, chair(s4).set_head = 1;
  for (i32 s : {s1, s2, s3, s4}) w.add_dish(cooked(s, 600), 600);
  // Nothing in the hands: the last record comes first.
  w.sort_dishes();
  std::vector<u32> seats;
  for (i32 i = 1; i <= w.dish_count(); ++i) seats.push_back(food_order_array[w.dishes.raw(i).order]->dining_place);
  EXPECT_EQ(seats, (std::vector<u32>{u32(s4), u32(s2), u32(s1), u32(s3)}));
}

TEST_F(UnitServerTest, ServingFailsTwiceThenGivesTheDishUp) {
  UnitServer& w = waiter();
  w.set_dish_capacity(2);
  const i32 s = seat(12, 4);
  const i32 n = cooked(s, 600);
  w.add_dish(n, 600);
  at_state(w, 54, UnitServer::kPhaseServe);
  for (i32 attempt = 1; attempt <= 3; ++attempt) {
    w.dishes.raw(1).state = 4;
    w.order_done(0);
    if (attempt < 3) {
      EXPECT_EQ(w.dishes.raw(1).state, 3) << attempt;
      EXPECT_EQ(w.f.task.state, 54);
    }
  }
  EXPECT_EQ(w.dish_count(), 0);
  EXPECT_EQ(food_order_array[n]->waiter, 0);
  EXPECT_EQ(w.f.task.state, 59);
  // A successful serving: status 4, the guest's dish courses done.
  const i32 m = cooked(s, 601);
  w.add_dish(m, 601);
  w.dishes.raw(1).state = 4;
  at_state(w, 54, UnitServer::kPhaseServe);
  w.order_done(1);
  EXPECT_EQ(food_order_array[m]->state, 4u);
  EXPECT_EQ(opinion_array.judged_staff(), &w);  // the guest judged this waiter
  EXPECT_EQ(food_order_array[m]->unit_flag, 1);
  EXPECT_EQ(w.dish_count(), 0);
  EXPECT_EQ(w.f.task.state, 54);
  at_state(w, 54, UnitServer::kPhaseNoDish);
  w.order_done(1);
  EXPECT_EQ(w.f.task.state, 49);
}

TEST_F(UnitServerTest, GoFloorRetriesThreeTimesAndRefusesAStoreyOutOfRange) {
  UnitServer& w = waiter();
  at_state(w, 51);
  w.push_task(0);
  w.set_task(UnitServer::kTaskGoFloor, 2);
  EXPECT_EQ(w.f.task.state, 60);
  w.task_process();  // standing: on to the stairs
  EXPECT_EQ(w.f.task.state, 61);
  // Storey 2 does not exist: each step fails at once.
  for (i32 i = 0; i < 3; ++i) w.task_process();
  EXPECT_EQ(w.f.task.task, UnitServer::kTaskGoFloor);
  EXPECT_EQ(staff_task::retry(w), 3);
  w.order_done(0);  // the serve task resumes with the failure
  EXPECT_EQ(w.f.task.task, UnitServer::kTaskServe);
  EXPECT_EQ(staff_task::retry(w), 1);
  EXPECT_EQ(w.f.task.state, 51);
  // Target 0 is no storey: the step fails.
  w.push_task(0);
  w.set_task(UnitServer::kTaskGoFloor, 0);
  w.f.task.state = 61;
  w.task_process();
  EXPECT_EQ(staff_task::retry(w), 1);
}

TEST_F(UnitServerTest, TableOperationsCountTheDirtyDishes) {
  UnitServer& w = waiter();
  const i32 s = seat(12, 4);
  const i32 n = cooked(s, 600);
  ItemDChair& c = chair(s);
  c.attach_item(item_res.search_item("PLATE1"), false, true);
  c.pending_dish = 1;
  firm->dirty_tableware = 2;
  w.serve_dish(n);
  EXPECT_EQ(firm->dirty_tableware, 3);  // the pending setting counts
  EXPECT_EQ(c.pending_dish, 0);
  const i32 before = firm->dirty_tableware;
  c.attach_item(item_res.search_item("PLATE1"), false, true);
  w.clear_table(s);
  EXPECT_GT(firm->dirty_tableware, before);
  EXPECT_EQ(c.get_attached_item(1), nullptr);
}

TEST_F(UnitServerTest, ServiceOrdersFindTheWaitersDishesAndDropTheGoneOnes) {
  UnitServer& w = waiter();
  w.set_dish_capacity(3);
  const i32 s = seat(12, 4);
  const i32 a = cooked(s, 600), b = cooked(s, 601);
  w.add_dish(a, 600);
  w.add_dish(b, 601);
  w.dishes.raw(2).state = 2;
  EXPECT_EQ(w.dishes.position(w.find_dish(2, false)), 2);
  EXPECT_EQ(w.find_dish(4, false), nullptr);
  EXPECT_EQ(w.get_dish(2, false)->get_order(), food_order_array[b]);
  EXPECT_EQ(w.get_dish(3, false), nullptr);
  food_order_array.del(a);
  w.drop_dishes(true);
  EXPECT_EQ(w.dish_count(), 1);
  chair(s).attach_item(item_res.search_item("PLATE1"), false, true);
  const i16 dirty = firm->dirty_tableware;
  w.clear_table(s);
  EXPECT_EQ(firm->dirty_tableware, dirty + 1);
}

TEST_F(UnitServerTest, CarryingClipsReplaceTheWalks) {
  const std::pair<i16, i16> cases[] = {{0, 10},  {18, 19}, {11, 17}, {20, 21}, {42, 17}, {55, 17},
                                       {43, 70}, {47, 70}, {50, 71}, {54, 71}, {30, -1}, {1, -1}};
  for (auto [code, want] : cases) EXPECT_EQ(carry_anim_code(code), want) << code;
  // With a plate in the right hand the walk becomes the carrying walk for
  // one frame; the plain clip is kept to come back.
  UnitServer& w = waiter();
  const FoodOrder& order = *food_order_array[cooked(seat(12, 4), 600)];
  const i32 kind = staff_task::order_item_kind(order);
  ASSERT_GT(kind, 0);
  w.show_carried_dish(&order);
  w.show_carried_dish(&order);  // already in the hand: nothing more
  ASSERT_EQ(w.carried_item_count_2(), 1);
  EXPECT_EQ(item_array[i32(w.props[1][0].item)]->item_id, kind);
  ASSERT_TRUE(staff_task::carries_plate(w));
  w.f.anim_action = 43;  // up the stairs
  w.post_process();
  EXPECT_EQ(w.f.anim_action, 70);
  EXPECT_EQ(w.f.pending_anim_action, 43);
  w.f.anim_action = 30;
  w.post_process();
  EXPECT_EQ(w.f.anim_action, 30);
  EXPECT_EQ(w.f.pending_anim_action, -1);
  // Put down: gone from the hand, or fading out of it.
  w.show_carried_dish(nullptr);
  EXPECT_TRUE(w.carried_item_count_2() == 0 || w.props[1][0].fade < 0);
}

TEST_F(UnitServerTest, HooksTheGameNeverCalls) {
  UnitServer& w = waiter();
  w.class_hook_b();  // stored without its begin handler
  EXPECT_EQ(w.f.task.task, UnitServer::kTaskServe);
  EXPECT_EQ(w.f.task.state, 0);
  w.class_hook_a();
  EXPECT_EQ(w.f.task.task, UnitServer::kTaskServe);
  w.class_hook_c();  // the serve task's sixth handler clears the task
  EXPECT_EQ(w.f.task.task, 0u);
}

TEST_F(UnitServerTest, SavedBlockRoundTripsAndRefusesDamage) {
  UnitServer& w = waiter();
  w.set_dish_capacity(3);
  const i32 s = seat(12, 4);
  w.add_dish(cooked(s, 600), 600);
  w.add_dish(cooked(s, 601), 601);
  w.dishes.raw(2).state = 3;
  w.assigned_storey = 1;
  ByteWriter out;
  w.write_parts(out);
  const std::vector<u8> bytes = out.bytes();
  {
    UnitServer copy;
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(copy.read_parts(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(copy.dish_capacity(), 3);
    ASSERT_EQ(copy.dish_count(), 2);
    EXPECT_EQ(copy.dishes.raw(2).state, 3);
    EXPECT_EQ(copy.dishes.raw(2).stamp, 601);
    EXPECT_EQ(copy.assigned_storey, 1);
    copy.dishes.assign(0, {});  // the copy holds no claim of its own
  }
  const size_t block = bytes.size() - 2 * staff_task::DishRecord::kSize - ServerFields::kSize;
  struct Damage {
    size_t at;
    i16 value;
  };
  const Damage cases[] = {{block + 4, 4}, {block + 6, -1}, {block + 6, 1}, {block + 10 + 6, 5}, {block + 10 + 6, 0}};
  for (const Damage& d : cases) {
    std::vector<u8> bad = bytes;
    bad[d.at] = u8(d.value & 0xFF), bad[d.at + 1] = u8(u16(d.value) >> 8);
    UnitServer copy;
    ByteReader r(bad.data(), bad.size());
    EXPECT_FALSE(copy.read_parts(r)) << d.at << " " << d.value;
    EXPECT_EQ(copy.dish_count(), 0);
  }
  std::vector<u8> cut(bytes.begin(), bytes.end() - 3);
  UnitServer copy;
  ByteReader r(cut.data(), cut.size());
  EXPECT_FALSE(copy.read_parts(r));
}

}  // namespace
