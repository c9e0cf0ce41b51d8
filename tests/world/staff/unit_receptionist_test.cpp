// The receptionist: the desk search over the restaurant's storeys, the
// greeting of a guest who waits at the desk, and the greeting task's
// answers to the orders' results.
#include <gtest/gtest.h>

#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"
#include "world/staff/opinion_array.h"
#include "world/staff/staff_tasks.h"
#include "world/staff/unit_receptionist.h"
#include "world/unit/customer_fixture.h"
#include "world/unit/unit_look.h"

namespace {

class UnitReceptionistTest : public customertest::CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    register_receptionist_class();
    UnitReceptionist::reset_greeting_length();
    storeys[0] = firm->get_floor(1);
    for (i16 n : {2, 3}) {
      auto* fl = new Floor;
      fl->init_for_firm(firm->record_no, n, nullptr, Floor::ImageKind::flc);
      floor_array.add(fl);
      firm->storey_list.add(&fl->floor_recno);
      storeys[n - 1] = fl;
    }
  }
  void TearDown() override {
    unit_array.clear();
    register_unit_class(kUnitReceptionist, nullptr);
    UnitReceptionist::reset_greeting_length();
    item_array.deinit();
    CustomerTest::TearDown();
  }
  UnitReceptionist& receptionist(i32 x, i32 y, i32 storey = 1) {
    UnitReceptionist& r = *unit_array[unit_array.add(kUnitReceptionist)]->as_receptionist();
    r.init(kUnitReceptionist, storeys[storey - 1]->floor_recno, x, y, UnitLook{});
    storeys[storey - 1]->add_unit(u16(r.f.record_no), true);
    return r;
  }
  i32 desk(i32 x, i32 y, i32 storey = 1) {
    const i32 d = storeys[storey - 1]->create_item(item_res.search_item("DESK1"), 0, i16(x), i16(y), false, true);
    EXPECT_NE(item_array[d]->as_class15(), nullptr);
    EXPECT_EQ(item_array[d]->user_count, 2);
    return d;
  }
  // A customer waiting at slot 0 of the desk, in the task state given.
  UnitCustomer& guest_at(i32 d, i32 state) {
    u32 v = 0;
    add_visitor(&v);
    UnitCustomer& c = add_customer(v);
    c.f.task.task = 1, c.f.task.state = state;
    item_array[d]->claim_user_slot(i16(c.f.record_no), UnitReceptionist::kGuestSlot);
    return c;
  }

  Floor* storeys[3] = {};
};

TEST_F(UnitReceptionistTest, WaitingGuestAtTheFartherDeskComesFirst) {
  UnitReceptionist& r = receptionist(2, 2);
  const i32 near = desk(4, 8), far = desk(16, 16);
  (void)near;
  guest_at(far, 3);
  i32 slot = -2;
  EXPECT_EQ(r.find_desk(slot), far);
  EXPECT_EQ(slot, UnitReceptionist::kDeskSlot);
  EXPECT_EQ(unit_array.scratch_1.size(), 0);  // the lists are emptied
  // A second receptionist: waiting guests are no longer searched.
  receptionist(18, 18);
  EXPECT_EQ(r.find_desk(slot), near);
  // A disabled desk does not count.
  item_array[near]->flags |= staff_task::kItemDisabled;
  EXPECT_EQ(r.find_desk(slot), far);
}

TEST_F(UnitReceptionistTest, NearerStoreyWinsThenNearerDesk) {
  UnitReceptionist& r = receptionist(2, 2);
  const i32 up_two = desk(3, 8, 3), up_one = desk(18, 18, 2);
  (void)up_two;
  i32 slot = 0;
  EXPECT_EQ(r.find_desk(slot), up_one);
  const i32 here_far = desk(18, 18), here_near = desk(6, 6);
  (void)here_far;
  EXPECT_EQ(r.find_desk(slot), here_near);
  // Standing at a free desk place with no guest: stay there.
  i32 x = 0, y = 0, dir = 0;
  ItemPlace place;
  item_array[here_far]->get_place(place);
  ASSERT_TRUE(place.find_use_cell(ItemPlace::kPlain, 2, 2, x, y, dir, 0, UnitReceptionist::kDeskSlot));
  r.set_location(r.f.floor, x, y);
  EXPECT_EQ(r.find_desk(slot), 0);
  EXPECT_EQ(slot, -1);
}

TEST_F(UnitReceptionistTest, GreetsOnlyAGuestWhoWaits) {
  UnitReceptionist& r = receptionist(2, 2);
  const i32 d = desk(8, 8);
  UnitCustomer& guest = guest_at(d, 3);
  r.set_task(UnitReceptionist::kTaskGreeting, 0);
  r.f.job_items[0] = u32(d);
  r.use_item(d, true, UnitReceptionist::kDeskSlot);
  r.f.task.state = 80;
  r.task_process();
  EXPECT_EQ(r.f.partner, 0);  // not yet in the waiting state
  EXPECT_EQ(r.f.task.state, 80);
  guest.f.task.state = UnitReceptionist::kGuestWaitingState;
  r.task_process();
  EXPECT_EQ(r.f.partner, guest.f.record_no);
  EXPECT_EQ(r.f.task.argument, UnitReceptionist::kPhaseGreeting);
  auto gave = [](const Unit& u, i32 order) { return u.f.cur_order.order == order || u.f.next_order.order == order; };
  EXPECT_TRUE(gave(r, staff_task::kOrderGreeting));
  EXPECT_TRUE(gave(guest, staff_task::kOrderGreeted));
  // No model: no clip length is kept, and the next call looks again.
  EXPECT_EQ(r.greeting_length(), 0u);
  r.order_done(1);
  EXPECT_EQ(r.f.partner, 0);
  EXPECT_EQ(opinion_array.judged_staff(), &r);
  EXPECT_EQ(r.f.task.state, 82);
  r.reset_orders();  // the greeting has ended
  r.task_process();  // the desk released, the task ends
  EXPECT_EQ(item_array[d]->find_user(i16(r.f.record_no)), -1);
  EXPECT_EQ(r.f.job_items[0], 0u);
  EXPECT_EQ(r.f.task.task, 0u);
}

TEST_F(UnitReceptionistTest, GreetingTaskAnswersTheResults) {
  UnitReceptionist& r = receptionist(2, 2);
  struct Case {
    i32 state;
    i16 phase, success;
    i32 next;
  };
  const Case cases[] = {
      {78, UnitReceptionist::kPhaseOwnPlace, 0, 82},
      {78, UnitReceptionist::kPhaseNoDesk, 0, 81},
      {78, 0, 1, 79},
      {79, UnitReceptionist::kPhaseAtPlace, 1, 80},
      {79, UnitReceptionist::kPhaseOtherStorey, 1, 79},
      {79, 0, 0, 81},
      {80, UnitReceptionist::kPhaseGreeting, 0, 81},
      {80, UnitReceptionist::kPhaseNoGuest, 0, 82},
      {81, 0, 0, 82},
      {77, 0, 0, 77},
  };
  for (const Case& c : cases) {
    r.set_task(UnitReceptionist::kTaskGreeting, 0);
    r.f.task.state = c.state, r.f.task.argument = c.phase;
    r.order_done(c.success);
    EXPECT_EQ(r.f.task.state, c.next) << c.state << " " << c.phase;
  }
  // A desk on another storey: the storey change first.
  const i32 d = desk(8, 8, 2);
  r.set_task(UnitReceptionist::kTaskGreeting, 0);
  r.f.job_items[0] = u32(d);
  r.f.task.state = 79;
  r.task_process();
  EXPECT_EQ(r.f.task.task, UnitReceptionist::kTaskGoFloor);
  EXPECT_EQ(r.f.task.argument, 2);
  EXPECT_EQ(r.f.task.state, 83);
}

}  // namespace
