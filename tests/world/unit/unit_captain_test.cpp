// The captain: which seated guest it chooses, its take-order task driven
// by the results its orders report, the claim on the dining place and its
// saved part.
#include <array>
#include <vector>

#include "game/game_clock.h"
#include "world/firm/firm.h"
#include "world/firm/item_array.h"
#include "world/unit/customer_table_fixture.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_order.h"

namespace customertest {
namespace {

class UnitCaptainTest : public CustomerTableTest {
 protected:
  void SetUp() override {
    CustomerTableTest::SetUp();
    register_captain_class();
    ground();
    firm->open_time = 6 * 60;
    firm->close_time = 23 * 60;
    firm->last_admission_time = 22 * 60;
    game_clock.minute = 12 * 60;
  }
  void TearDown() override {
    unit_array.clear();
    register_unit_class(kUnitCaptain, nullptr);
    CustomerTableTest::TearDown();
  }
  UnitCaptain& captain(Floor& f, i32 x, i32 y) {
    const i32 recno = unit_array.add(kUnitCaptain);
    UnitCaptain& c = *unit_array[recno]->as_captain();
    c.init(kUnitCaptain, f.floor_recno, x, y, UnitLook{}, 0, 0, 0);
    f.add_unit(u16(recno), true);
    return c;
  }
  // A guest seated at the place and waiting for the captain (meal state
  // 8, status STARTING).
  UnitCustomer& guest(ItemDChair& place, i32 state = 8) {
    UnitCustomer& c = listed(seat(place, 0, state));
    c.head.meal_status = state == 12 ? UnitCustomer::kEaten : UnitCustomer::kStarting;
    c.f.seat_side = 1;
    return c;
  }
  // Listed by its storey, as the storey's own units are.
  static UnitCustomer& listed(UnitCustomer& c) {
    floor_array[c.f.floor]->add_unit(u16(c.f.record_no), true);
    return c;
  }
  static void step(Unit& u) {
    u.f.cur_order = UnitDestination{};
    u.f.next_order = UnitDestination{};
    u.set_action(0);
    u.task_process();
  }
  static void in_task(UnitCaptain& c, i32 state) {
    c.f.task = UnitTask{};
    c.f.task.task = UnitCaptain::kTaskTakeOrder;
    c.f.task.state = state;
  }
};

TEST_F(UnitCaptainTest, UnitCaptainFindsTheBestPlacedWaitingGuest) {
  const std::array<ItemDChair*, 4> near = table(4, 4);
  const std::array<ItemDChair*, 4> far = table(14, 4);
  UnitCaptain& cap = captain(ground(), 2, 2);
  EXPECT_EQ(cap.find_customer(), nullptr);
  UnitCustomer& a = guest(*far[0]);
  UnitCustomer& b = guest(*near[0]);
  EXPECT_EQ(cap.find_customer(), &b);
  // Eating or waiting for a course: never chosen.
  for (u8 status : {UnitCustomer::kWaiting, UnitCustomer::kEating}) {
    b.head.meal_status = status;
    EXPECT_EQ(cap.find_customer(), &a) << int(status);
  }
  b.head.meal_status = UnitCustomer::kStarting;
  // A place another captain attends is passed over.
  near[0]->order_unit = 99;
  EXPECT_EQ(cap.find_customer(), &a);
  near[0]->order_unit = 0;
  // Standing up: no longer a guest to attend.
  b.f.flags &= u8(~Unit::kSeated);
  EXPECT_EQ(cap.find_customer(), &a);
}

TEST_F(UnitCaptainTest, UnitCaptainCountsEachStoreyAs256Cells) {
  Floor& upstairs = add_storey(2);
  const std::array<ItemDChair*, 4> own = table(20, 20);
  ASSERT_NE(upstairs.create_item_set(item_set_res.search("TABLE4"), 0, 2, 2, false, true), 0);
  ItemDChair* above = nullptr;
  for (i32 i = upstairs.item_count(); i >= 1 && !above; --i)
    if (Item* it = upstairs.get_item2(i)) above = it->as_dining_chair();
  ASSERT_NE(above, nullptr);
  UnitCaptain& cap = captain(ground(), 2, 2);
  UnitCustomer& up = guest(*above);
  EXPECT_EQ(cap.find_customer(), &up);
  // Any guest of the captain's own storey within 256 cells wins.
  UnitCustomer& here = guest(*own[0]);
  EXPECT_EQ(cap.find_customer(), &here);
  // Tied to storey 2 it attends only there, tied to storey 1 only there.
  cap.assigned_storey = 2;
  EXPECT_EQ(cap.find_customer(), &up);
  cap.assigned_storey = 1;
  up.head.meal_status = UnitCustomer::kEating;
  here.head.meal_status = UnitCustomer::kEating;
  EXPECT_EQ(cap.find_customer(), nullptr);
}

TEST_F(UnitCaptainTest, UnitCaptainTakesTheOrderOfAGuestAndStartsOver) {
  const std::array<ItemDChair*, 4> places = table(4, 4);
  UnitCaptain& cap = captain(ground(), 1, 1);
  const u32 leader = visitor_array.create_party(city, 1, firm->record_no);
  const VisitorParty& party = *visitor_array[i32(leader)]->party;
  UnitCustomer& g = listed(seat(*places[0], party.members[0].visitor, 8));
  g.head.meal_status = UnitCustomer::kStarting;
  g.f.seat_side = 1;
  cap.choose_task();
  ASSERT_EQ(cap.f.task.task, UnitCaptain::kTaskTakeOrder);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kToStorey);
  step(cap);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kFindGuest);
  EXPECT_EQ(cap.f.order_stamp, game_clock.minute);
  step(cap);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kWalkToTable);
  EXPECT_EQ(cap.f.job_items[0], u32(places[0]->item_recno));
  EXPECT_EQ(places[0]->order_unit, i16(cap.f.record_no));
  step(cap);
  ASSERT_EQ(cap.f.cur_order.order, ORDER_MOVE);
  cap.order_done(1);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kServeGuest);
  step(cap);
  EXPECT_EQ(g.f.cur_order.order, ORDER_PLACE_ORDER);
  EXPECT_EQ(g.f.task.argument, 2);
  EXPECT_NE(party.meal_counter & 0x2000, 0);
  EXPECT_EQ(cap.f.partner, u16(g.f.record_no));
  EXPECT_EQ(cap.f.cur_order.order, ORDER_TAKE_ORDER);
  EXPECT_EQ(cap.f.cur_order.target, u32(places[0]->item_recno));
  cap.order_done(1);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kDone);
  step(cap);
  // The claim is released and the task finished: it starts over.
  EXPECT_EQ(places[0]->order_unit, 0);
  EXPECT_EQ(cap.f.job_items[0], 0u);
  EXPECT_EQ(cap.f.task.task, 0u);
}

TEST_F(UnitCaptainTest, UnitCaptainGuestCheckWaitsAndGivesUp) {
  const std::array<ItemDChair*, 4> places = table(4, 4);
  UnitCaptain& cap = captain(ground(), 1, 1);
  UnitCustomer& g = guest(*places[0]);
  cap.f.job_items[0] = u32(places[0]->item_recno);
  UnitCaptain::claim_dining_place(cap.f.job_items[0], u16(cap.f.record_no));
  // A guest in no waiting state is tried again next run.
  g.f.task.state = 9;
  in_task(cap, UnitCaptain::kServeGuest);
  step(cap);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kServeGuest);
  EXPECT_EQ(cap.f.cur_order.order, 0);
  // The bill for a guest who has eaten.
  g.f.task.state = 12;
  g.head.meal_status = UnitCustomer::kEaten;
  step(cap);
  EXPECT_EQ(g.f.cur_order.order, ORDER_PAY_BILL);
  EXPECT_EQ(cap.f.cur_order.order, ORDER_TAKE_BILL);
  // Attended already (its party had the order taken): the check fails.
  g.head.meal_status = UnitCustomer::kEating;
  in_task(cap, UnitCaptain::kWalkToTable);
  step(cap);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kWander);
  // Nobody to attend for more than two minutes: wander.
  in_task(cap, UnitCaptain::kFindGuest);
  cap.f.order_stamp = game_clock.minute;
  step(cap);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kFindGuest);
  game_clock.minute += 2.5f;
  step(cap);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kWander);
  // The end of the task releases the claim and the job item.
  in_task(cap, UnitCaptain::kServeGuest);
  cap.task_end();
  EXPECT_EQ(places[0]->order_unit, 0);
  EXPECT_EQ(cap.f.job_items[0], 0u);
}

TEST_F(UnitCaptainTest, UnitCaptainAssignedStoreyFallsBackAndGoesUpstairs) {
  UnitCaptain& cap = captain(ground(), 1, 1);
  // Storey 2 in a restaurant of one storey: every storey.
  cap.assigned_storey = 2;
  in_task(cap, UnitCaptain::kToStorey);
  step(cap);
  EXPECT_EQ(cap.assigned_storey, 0);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kFindGuest);
  add_storey(2);
  cap.assigned_storey = 2;
  in_task(cap, UnitCaptain::kToStorey);
  step(cap);
  ASSERT_EQ(cap.f.task.task, UnitCaptain::kTaskGoFloor);
  EXPECT_EQ(cap.f.task.argument, 2);
  // No stairs on the ground storey: GO_FLOOR fails after its retries and
  // the captain wanders.
  for (i32 i = 0; i < 8 && cap.f.task.task == UnitCaptain::kTaskGoFloor; ++i) step(cap);
  EXPECT_EQ(cap.f.task.task, UnitCaptain::kTaskTakeOrder);
  EXPECT_EQ(cap.f.task.state, UnitCaptain::kWander);
}

TEST_F(UnitCaptainTest, UnitCaptainSavedPartKeepsTheStoreyAndRefusesBadWords) {
  UnitCaptain& cap = captain(ground(), 1, 1);
  cap.assigned_storey = 2;
  in_task(cap, UnitCaptain::kWalkToTable);
  ByteWriter w;
  cap.write_parts(w);
  std::vector<u8> bytes = w.take();
  ASSERT_GE(bytes.size(), 4u);
  auto read = [&](const std::vector<u8>& b, UnitCaptain& into) {
    ByteReader r(b.data(), b.size());
    return into.read_parts(r);
  };
  UnitCaptain& back = captain(ground(), 1, 1);
  ASSERT_TRUE(read(bytes, back));
  EXPECT_EQ(back.assigned_storey, 2);
  // Version 0: nothing follows and the constructed storey stays.
  std::vector<u8> old(bytes.begin(), bytes.end() - 2);
  old[old.size() - 2] = 0;
  UnitCaptain& fresh = captain(ground(), 1, 1);
  ASSERT_TRUE(read(old, fresh));
  EXPECT_EQ(fresh.assigned_storey, 0);
  std::vector<u8> bad = bytes;
  bad[bad.size() - 4] = 2;
  EXPECT_FALSE(read(bad, fresh));
  std::vector<u8> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(read(cut, fresh));
  // A task state the captain's tasks never take.
  in_task(cap, 49);
  ByteWriter w2;
  cap.write_parts(w2);
  EXPECT_FALSE(read(w2.take(), fresh));
}

}  // namespace
}  // namespace customertest
