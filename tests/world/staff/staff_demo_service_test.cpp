// The Copper Pot of the built demo data with its staff at work: a guest who
// arrives at the desk is greeted by the receptionist, a dish cooked in the
// kitchen on the ground storey for a guest seated upstairs goes into the
// food lift with the porter, comes out with the waiter and is served, and
// the porter washes the dirty dishes, all through the real unit step within
// two game hours.
#include <gtest/gtest.h>

#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/staff_attrib.h"
#include "support/copper_pot_suite.h"
#include "world/firm/food_lift.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_array.h"
#include "world/staff/staff_tasks.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_receptionist.h"
#include "world/staff/unit_server.h"
#include "world/unit/unit_customer.h"

namespace {

class StaffDemoServiceTest : public kvtest::CopperPotServiceSuite {
 protected:
  StaffDemoServiceTest() : CopperPotServiceSuite("staff_demo_service", 9404) {}
  void SetUp() override {
    CopperPotServiceSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    register_server_class();
    register_porter_class();
    register_receptionist_class();
    register_customer_class();
    UnitServer::reset_constants();
    UnitPorter::reset_constants();
    UnitReceptionist::reset_greeting_length();
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    for (i32 type : {kUnitServer, kUnitPorter, kUnitReceptionist, kUnitCustomer}) register_unit_class(type, nullptr);
    UnitServer::reset_constants();
    UnitPorter::reset_constants();
    UnitReceptionist::reset_greeting_length();
    CopperPotServiceSuite::TearDown();
  }

  // A member of staff of skill 50 made by the storey.
  Unit& staff(Floor& f, i32 type, i32 x, i32 y) {
    Unit& u = person(f, type, x, y);
    u.as_staff()->staff.skill = 50;
    return u;
  }
};

TEST_F(StaffDemoServiceTest, GuestGreetedThenDishUpTheLiftServedWhileThePorterWashes) {
  // Furnished from its layout file as the city opened.
  ASSERT_NE(staff_task::floor_by_number(*pot, 2), nullptr);
  Floor& ground = *staff_task::floor_by_number(*pot, 1);
  Floor& upper = *staff_task::floor_by_number(*pot, 2);
  Item* counter = first_item(ground, [](const Item& it) { return it.item_type == 12; });
  ASSERT_NE(counter, nullptr);
  const u16 kitchen = counter->room_recno;
  ASSERT_GT(kitchen, 0);
  ItemDChair* seat = nullptr;
  first_item(upper, [&](Item& it) { return (seat = it.as_dining_chair()) != nullptr; });
  ASSERT_NE(seat, nullptr);
  Item* desk = first_item(ground, [](const Item& it) { return it.item_type == 117; });
  ASSERT_NE(desk, nullptr);

  // A guest who has arrived at the desk and waits there.
  ItemPlace desk_place;
  desk->get_place(desk_place);
  i32 gx = 0, gy = 0, gdir = 0;
  ASSERT_TRUE(desk_place.find_use_cell(ItemPlace::kPlain, 2, 2, gx, gy, gdir, 0, UnitReceptionist::kGuestSlot));
  UnitCustomer& arrived = *UnitCustomer::of(ground.create_unit(kUnitCustomer, gx, gy, nullptr, 0, 0, 0));
  arrived.f.task.task = 1, arrived.f.task.state = UnitReceptionist::kGuestWaitingState;
  desk->claim_user_slot(i16(arrived.f.record_no), UnitReceptionist::kGuestSlot);

  // A guest eating upstairs, its dish cooked in the kitchen.
  const i32 guest_no = unit_array.add(kUnitCustomer);
  UnitCustomer& guest = *unit_array[guest_no]->as_customer();
  guest.f.floor = upper.floor_recno;
  guest.head.meal_status = UnitCustomer::kEating;
  guest.f.flags |= Unit::kSeated;
  seat->seated_unit = i16(guest_no);
  FoodMenu* menu = food_menu_array[pot->food_menu_recno];
  ASSERT_NE(menu, nullptr);
  ASSERT_GT(menu->add_dish(u16(recipe_array.add(1, true, 0)), 10, 1, 0, 0), 0);
  FoodOrder o;
  o.init(u16(guest_no), game_clock.minute, u32(seat->item_recno), u16(pot->record_no), 1, 10, 0, menu->get_dish(1),
         nullptr);
  const i32 order = pot->add_food_order(o);
  ASSERT_GT(order, 0);
  FoodOrder& dish = *food_order_array[order];
  dish.state = 2, dish.cooked_at = game_clock.minute, dish.kitchen = kitchen;
  ASSERT_EQ(dish.validate(), FoodOrder::kValid);
  pot->dirty_tableware = 2;

  // The staff: the porter in the kitchen, the waiter upstairs, the
  // receptionist at the door.
  i32 rx = 0, ry = 0;
  ASSERT_TRUE(ground.find_random_spot(rx, ry, kitchen));
  UnitPorter& porter = *staff(ground, kUnitPorter, rx, ry).as_porter();
  ASSERT_TRUE(upper.find_random_spot(rx, ry, 0));
  UnitServer& waiter = *staff(upper, kUnitServer, rx, ry).as_server();
  waiter.assigned_storey = 2;
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
  UnitReceptionist& receptionist = *staff(ground, kUnitReceptionist, x1 + 2, y1).as_receptionist();

  bool in_lift = false, washed = false;
  float greeted_at = -1, served_at = -1;
  const Unit* served_by = nullptr;
  const float end = game_clock.minute + 120;
  while (game_clock.minute < end && (dish.state != 4 || !washed || greeted_at < 0)) {
    sys.game_ms += 16;
    game_clock.minute += 16.0f / 1000;
    for (Unit* u : {static_cast<Unit*>(&porter), static_cast<Unit*>(&waiter), static_cast<Unit*>(&receptionist)})
      u->process();
    in_lift = in_lift || dish.food_lift != 0;
    if (greeted_at < 0 && (arrived.f.cur_order.order == staff_task::kOrderGreeted ||
                           arrived.f.next_order.order == staff_task::kOrderGreeted)) {
      greeted_at = game_clock.minute;
      EXPECT_EQ(receptionist.f.partner, arrived.f.record_no);
    }
    if (served_at < 0 && dish.state == 4) served_at = game_clock.minute, served_by = opinion_array.judged_staff();
    washed = washed || (porter.f.last_task.task == UnitPorter::kTaskWash && pot->dirty_tableware == 0 &&
                        porter.f.task.task == UnitPorter::kTaskMain);
  }
  EXPECT_TRUE(in_lift);
  EXPECT_EQ(dish.state, 4u);
  EXPECT_EQ(served_by, &waiter);  // opinion 33 of the serving
  EXPECT_GE(greeted_at, 0.0f);
  EXPECT_LT(greeted_at, served_at);
  EXPECT_TRUE(washed);
  EXPECT_LT(game_clock.minute, end);
}

// The demo's campaign scaling of wages: a waiter made for a campaign's
// first stage earns about what one of free play would, not many times it
// (the month's wages then exceeded anything the restaurant could take).
TEST_F(StaffDemoServiceTest, AFirstStagesWaiterEarnsNearlyTheFreePlayWage) {
  if (!entered()) GTEST_SKIP() << "no demo data";
  auto key = [](const char* k) { return gameplay_real(game_play_res.value("USERVER", k)); };
  const double most = key("MAXAGE") * key("AGESALAM") + key("SALARAND");
  const i16 stage = game.stage;
  StaffRes::reset_candidate_constants();
  game.stage = 1;
  StaffInfo waiter;
  const bool made = staff_res.generate_into(waiter, kUnitServer, 1, 1, i16(staff_res.count() + 1));
  game.stage = stage;
  StaffRes::reset_candidate_constants();
  ASSERT_TRUE(made);
  EXPECT_GT(waiter.salary, 0);
  EXPECT_LE(waiter.salary, 1.25 * most);
}

}  // namespace
