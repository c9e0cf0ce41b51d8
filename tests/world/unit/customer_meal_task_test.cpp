// The customer's meal task driven by the results its orders report: the
// state table with its branches, the desk and the table search for a
// party, the seated gestures, following the party and leaving together.
#include <array>
#include <string>
#include <vector>

#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/opinion_res.h"
#include "support/test_support.h"
#include "world/firm/firm.h"
#include "world/firm/item_array.h"
#include "world/staff/opinion_array.h"
#include "world/staff/unit_receptionist.h"
#include "world/unit/customer_table_fixture.h"
#include "world/unit/customer_tasks.h"
#include "world/unit/unit_order.h"

namespace customertest {
namespace {

class CustomerMealTaskTest : public CustomerOpinionTest {
 protected:
  void SetUp() override {
    CustomerOpinionTest::SetUp();
    saved_waits_ = {wotltl1, wotltl2, wptltl1, wptltl2};
    wotltl1 = 10, wotltl2 = 20, wptltl1 = 10, wptltl2 = 20;
    ground();
    firm->storeys = 1;
    firm->firm_storeys = 1;
    firm->open_time = 6 * 60;
    firm->close_time = 23 * 60;
    firm->last_admission_time = 22 * 60;
    game_clock.minute = 12 * 60;
  }
  void TearDown() override {
    wotltl1 = saved_waits_[0], wotltl2 = saved_waits_[1], wptltl1 = saved_waits_[2], wptltl2 = saved_waits_[3];
    register_unit_class(kUnitReceptionist, nullptr);
    CustomerOpinionTest::TearDown();
  }
  static void in_meal(UnitCustomer& c, i32 state, i16 outcome = 0) {
    c.f.task.task = UnitCustomer::kTaskHaveMeal;
    c.f.task.state = state;
    c.f.task.argument = outcome;
  }
  // A party of n on the ground storey, each visitor knowing its unit.
  std::vector<UnitCustomer*> party(i32 n) {
    const u32 leader = visitor_array.create_party(city, n == 2 ? 1 : n, firm->record_no);
    const VisitorParty& p = *visitor_array[i32(leader)]->party;
    EXPECT_EQ(i32(p.member_count), n);
    std::vector<UnitCustomer*> out;
    for (u32 i = 0; i < p.member_count; ++i) {
      Visitor& v = *visitor_array[i32(p.members[i].visitor)];
      UnitCustomer& c = add_customer(ground(), 1, 1, v.f.record_no);
      v.f.unit = u16(c.f.record_no);
      out.push_back(&c);
    }
    return out;
  }
  UnitCustomer& lone() {
    UnitCustomer& c = add_customer(ground(), 1, 1);
    visitor_array[i32(c.visitor_recno())]->f.unit = u16(c.f.record_no);
    return c;
  }
  // A table set of the record at the cell: its head item.
  Item* table_of(Floor& f, const char* set_name, i16 x, i16 y) {
    if (!tableware_changed) use_tableware(kSetting);
    const i32 set = f.create_item_set(item_set_res.search(set_name), 0, x, y, false, true);
    EXPECT_NE(set, 0);
    for (i32 i = 1; i <= 6; ++i)
      if (Item* it = item_array[item_set_array[set]->get_item_recno(i)]; it && it->as_set_head()) return it;
    ADD_FAILURE() << "no table head";
    return nullptr;
  }

 private:
  std::array<float, 4> saved_waits_{};
};

TEST_F(CustomerMealTaskTest, CustomerMealTaskStatesFollowTheirBranches) {
  struct Case {
    i32 state;
    i16 outcome, result;
    i32 next;
  };
  const Case cases[] = {
      {2, 0, 1, 3},   {2, 0, 0, 16},  {3, 0, 1, 4},   {3, 1, 0, 16},  {3, 0, 0, 6},   {4, 1, 1, 4},    {4, 2, 1, 5},
      {4, 2, 0, 6},   {5, 0, 1, 6},   {5, 0, 0, 6},   {6, 0, 1, 7},   {6, 0, 0, 16},  {7, 0, 1, 8},    {7, 0, 0, 16},
      {8, 2, 1, 9},   {8, 5, 1, 9},   {8, 3, 1, 8},   {8, 16, 1, 8},  {8, 4, 0, 14},  {8, 2, 0, 14},   {8, 1, 0, 8},
      {9, 0, 1, 10},  {9, 0, 0, 14},  {10, 2, 1, 11}, {10, 6, 1, 10}, {10, 4, 0, 14}, {10, 5, 0, 14},  {10, 3, 0, 10},
      {11, 0, 0, 14}, {12, 2, 1, 13}, {12, 5, 1, 13}, {12, 7, 1, 12}, {12, 4, 0, 14}, {12, 17, 0, 12}, {13, 0, 1, 14},
      {14, 1, 1, 14}, {14, 0, 1, 15}, {15, 0, 1, 16}, {15, 0, 0, 16}, {16, 0, 0, 16},
  };
  for (const Case& k : cases) {
    UnitCustomer& c = lone();
    in_meal(c, k.state, k.outcome);
    c.order_done(k.result);
    EXPECT_EQ(c.f.task.state, k.next) << k.state << " " << k.outcome << " " << k.result;
    EXPECT_EQ(c.f.task.task, UnitCustomer::kTaskHaveMeal);
  }
  // LEAVE handing back success ends the visit.
  UnitCustomer& c = lone();
  in_meal(c, 16);
  c.order_done(1);
  EXPECT_EQ(c.f.task.task, 0u);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskStampsAndGestureBitsOnTheirBranches) {
  UnitCustomer& c = lone();
  game_clock.minute = 700;
  in_meal(c, 7);
  c.order_done(1);
  EXPECT_EQ(c.head.stamps[UnitCustomer::kSeated], 700);
  in_meal(c, 8, 2);
  c.order_done(1);
  EXPECT_EQ(c.head.stamps[UnitCustomer::kOrderTaken], 700);
  // A gesture's end clears its own bit (no party): it may come again.
  c.tail.meal_flags2 = 0x06;
  in_meal(c, 8, 16);
  c.order_done(0);
  EXPECT_EQ(c.tail.meal_flags2, 0x04);
  in_meal(c, 12, 17);
  c.tail.meal_flags2 = 0x30;
  c.order_done(0);
  EXPECT_EQ(c.tail.meal_flags2, 0x10);
  // The food-wait gesture's end is remembered.
  in_meal(c, 10, 6);
  c.order_done(1);
  EXPECT_EQ(c.tail.meal_flags2 & 0x08, 0x08);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskDeskWithoutReceptionist) {
  // A lone guest gives up at the door about half the time, else looks for
  // a table itself; a special one always looks.
  i32 gave_up = 0, searched = 0;
  for (i32 i = 0; i < 40; ++i) {
    UnitCustomer& c = lone();
    in_meal(c, 3);
    step(c);
    (c.f.task.state == 16 ? gave_up : searched) += 1;
    EXPECT_TRUE(c.f.task.state == 16 || c.f.task.state == 6);
    EXPECT_EQ(c.f.job_items[0], 0u);
  }
  EXPECT_GT(gave_up, 5);
  EXPECT_GT(searched, 5);
  for (i32 i = 0; i < 10; ++i) {
    UnitCustomer& c = lone();
    c.get_visitor()->f.scripted = 1;
    in_meal(c, 3);
    step(c);
    EXPECT_EQ(c.f.task.state, 6);
  }
  // A party decides once: the other members follow its decision.
  for (i32 i = 0; i < 6; ++i) {
    std::vector<UnitCustomer*> p = party(2);
    in_meal(*p[0], 3);
    in_meal(*p[1], 3);
    step(*p[0]);
    step(*p[1]);
    EXPECT_EQ(p[0]->f.task.state, p[1]->f.task.state);
    unit_array.clear();
  }
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskOneMemberQueuesAtTheDesk) {
  register_receptionist_class();
  const i32 recept = unit_array.add(kUnitReceptionist);
  unit_array[recept]->init(kUnitReceptionist, ground().floor_recno, 12, 12, UnitLook{});
  ground().add_unit(u16(recept), true);
  const i32 desk = ground().create_item(item_res.search_item("DESK1"), 0, 8, 8, false, true);
  ASSERT_NE(item_array[desk]->as_class15(), nullptr);
  std::vector<UnitCustomer*> p = party(2);
  in_meal(*p[0], 3);
  in_meal(*p[1], 3);
  step(*p[0]);
  EXPECT_EQ(p[0]->f.task.state, 4);
  EXPECT_EQ(p[0]->f.job_items[0], u32(desk));
  EXPECT_EQ(item_array[desk]->find_user(i16(p[0]->f.record_no)), 0);
  // The other goes straight to the table search.
  step(*p[1]);
  EXPECT_EQ(p[1]->f.task.state, 6);
  EXPECT_EQ(p[1]->f.job_items[0], 0u);
  // A lone guest facing only a taken desk keeps searching.
  UnitCustomer& c = lone();
  in_meal(c, 3);
  for (i32 i = 0; i < 3; ++i) {
    step(c);
    EXPECT_EQ(c.f.task.state, 3);
  }
  // Walking to the desk on the same storey; the walk's end starts stage 1.
  step(*p[0]);
  EXPECT_EQ(p[0]->f.cur_order.order, ORDER_MOVE);
  EXPECT_EQ(p[0]->f.task.argument, 2);
  p[0]->order_done(1);
  EXPECT_EQ(p[0]->f.task.state, 5);
  EXPECT_EQ(p[0]->head.stamps[UnitCustomer::kWaitPlace], game_clock.minute);
  // Very late at the desk: it is not sent away but searches a table.
  p[0]->head.stage_allowance[1] = 1;
  game_clock.minute += 5;
  step(*p[0]);
  EXPECT_EQ(p[0]->f.task.state, 6);
  EXPECT_LT(item_array[desk]->find_user(i16(p[0]->f.record_no)), 0);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskTableSearchBySizeStoreyAndSharing) {
  Floor& upstairs = add_storey(2);
  firm->storeys = 2;
  firm->firm_storeys = 2;
  Item* four = table_of(ground(), "TABLE4", 4, 4);
  Item* two = table_of(ground(), "TABLE2", 10, 4);
  Item* two_up = table_of(upstairs, "TABLE2", 4, 4);
  std::vector<u32> chairs;
  // Three need the table of four although tables of two are free.
  std::vector<UnitCustomer*> three = party(3);
  EXPECT_EQ(three[0]->find_table(chairs), four->item_recno);
  EXPECT_EQ(chairs.size(), 3u);
  // Two take a table of two, the main storey's before an upper one.
  std::vector<UnitCustomer*> pair = party(2);
  EXPECT_EQ(pair[0]->find_table(chairs), two->item_recno);
  two->claim_user_slot(1, -1);
  EXPECT_EQ(pair[0]->find_table(chairs), two_up->item_recno);
  EXPECT_EQ(chairs.size(), 2u);
  // With every table used, only sharing offers one, with its free chairs.
  two_up->claim_user_slot(1, -1);
  four->claim_user_slot(1, -1);
  EXPECT_EQ(three[0]->find_table(chairs), 0);
  EXPECT_TRUE(chairs.empty());
  firm->share_tables = 1;
  ItemDChair* taken = four->as_set_head()->get_linked_item(1);
  taken->claim_user_slot(1, -1);
  EXPECT_EQ(three[0]->find_table(chairs), four->item_recno);
  ASSERT_EQ(chairs.size(), 3u);
  for (u32 ch : chairs) EXPECT_NE(ch, u32(taken->item_recno));
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskTableOfThreeChairsIsNeverOffered) {
  Item* four = table_of(ground(), "TABLE4", 4, 4);
  ItemSetHead& head = *four->as_set_head();
  ItemDChair* gone = head.get_linked_item(4);
  ASSERT_NE(gone, nullptr);
  ground().remove_item_by_recno(gone->item_recno, false, true);
  ASSERT_EQ(head.count_linked_items(), 3);
  std::vector<u32> chairs;
  EXPECT_EQ(lone().find_table(chairs), 0);
  EXPECT_EQ(party(3)[0]->find_table(chairs), 0);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskOneSearchSeatsTheWholeParty) {
  Item* four = table_of(ground(), "TABLE4", 4, 4);
  std::vector<UnitCustomer*> p = party(3);
  const i16 before = firm->customer_history[kThisMonth];
  in_meal(*p[0], 6);
  step(*p[0]);
  // The searcher went on to the storey task with the meal put aside.
  EXPECT_EQ(p[0]->f.task.task, customer_tasks::kGoFloor);
  EXPECT_EQ(firm->customer_history[kThisMonth], before + 3);
  for (UnitCustomer* m : p) {
    ItemDChair* place = customer_tasks::dining_place_of(*m);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->seated_unit, i16(m->f.record_no));
    EXPECT_EQ(place->set_head, four->item_recno);
    EXPECT_GE(four->find_user(i16(m->f.record_no)), 0);
  }
  // Another member keeps its place and goes straight to the storey task.
  in_meal(*p[1], 6);
  const u32 seat = p[1]->f.seat_item;
  step(*p[1]);
  EXPECT_EQ(p[1]->f.seat_item, seat);
  EXPECT_EQ(firm->customer_history[kThisMonth], before + 3);
  // Giving up releases the dining place.
  in_meal(*p[2], 7);
  ItemDChair* place = customer_tasks::dining_place_of(*p[2]);
  p[2]->order_done(0);
  EXPECT_EQ(p[2]->f.seat_item, 0u);
  EXPECT_EQ(place->seated_unit, 0);
  EXPECT_LT(place->find_user(i16(p[2]->f.record_no)), 0);
  EXPECT_EQ(p[2]->f.task.state, 16);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskNoTableFailsTheParty) {
  std::vector<UnitCustomer*> p = party(2);
  in_meal(*p[0], 6);
  step(*p[0]);
  EXPECT_EQ(p[0]->f.task.state, 16);
  // The other member, at the desk, gives up as well.
  in_meal(*p[1], 5);
  step(*p[1]);
  EXPECT_EQ(p[1]->f.task.state, 6);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskOrderWaitGestures) {
  const std::array<ItemDChair*, 4> places = table();
  UnitCustomer& c = seat(*places[0], 0, 8);
  c.head.stamps[UnitCustomer::kSeated] = game_clock.minute;
  c.head.stage_allowance[2] = 1000;
  // Nothing before the first limit (no FIRMUACT draw starts anything).
  step(c);
  EXPECT_EQ(c.f.task.argument, 0);
  game_clock.minute += 10;
  step(c);
  EXPECT_EQ(c.f.task.argument, 16);
  EXPECT_EQ(c.f.cur_order.order, ORDER_WAIT_ORDER_TOO_LONG);
  EXPECT_EQ(c.f.cur_order.argument, 0);
  c.f.task.argument = 0;
  step(c);
  EXPECT_NE(c.f.task.argument, 16);  // shown once
  game_clock.minute += 10;
  step(c);
  EXPECT_EQ(c.f.task.argument, 17);
  EXPECT_EQ(c.f.cur_order.argument, 1);
  // Model class 1 never gestures.
  UnitCustomer& plain = seat(*places[1], 0, 8);
  plain.f.look.model_class = 1;
  step(plain);
  EXPECT_NE(plain.f.task.argument, 16);
  EXPECT_NE(plain.f.task.argument, 17);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskMembersFollowTheParty) {
  const std::array<ItemDChair*, 4> places = table();
  std::vector<UnitCustomer*> p = party(2);
  for (i32 i = 0; i < 2; ++i) {
    p[size_t(i)]->f.seat_item = u32(places[size_t(i)]->item_recno);
    p[size_t(i)]->f.flags |= Unit::kSeated;
    in_meal(*p[size_t(i)], 8);
    p[size_t(i)]->head.stamps[UnitCustomer::kSeated] = game_clock.minute;
  }
  VisitorParty& rec = *p[0]->get_visitor()->party;
  rec.meal_counter |= 0x0040;  // a member ordered
  step(*p[1]);
  EXPECT_EQ(p[1]->f.task.state, 9);
  EXPECT_EQ(p[1]->head.stamps[UnitCustomer::kOrderTaken], game_clock.minute);
  // Paid: a member waiting for the bill pays too.
  in_meal(*p[0], 12);
  p[0]->head.stamps[UnitCustomer::kAllEaten] = game_clock.minute;
  rec.meal_counter |= 0x0080;
  step(*p[0]);
  EXPECT_EQ(p[0]->f.task.state, 13);
  step(*p[0]);
  EXPECT_EQ(p[0]->f.task.state, 14);
  EXPECT_EQ(p[0]->head.meal_status, UnitCustomer::kLeaving);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskLeavingTogetherAndTheScriptedHold) {
  use_opinions("meal_opinions");
  const std::array<ItemDChair*, 4> places = table();
  std::vector<UnitCustomer*> p = party(2);
  for (i32 i = 0; i < 2; ++i) {
    UnitCustomer& m = *p[size_t(i)];
    m.f.seat_item = u32(places[size_t(i)]->item_recno);
    places[size_t(i)]->seated_unit = i16(m.f.record_no);
    m.f.flags |= Unit::kSeated;
    m.f.seat_side = 1;
    in_meal(m, 12);
  }
  // The first waits while the other is still eating.
  in_meal(*p[0], 14);
  step(*p[0]);
  EXPECT_EQ(p[0]->f.task.state, 14);
  EXPECT_EQ(p[0]->f.cur_order.order, 0);
  EXPECT_EQ(p[0]->head.stamps[UnitCustomer::kLeavingBegun], game_clock.minute);
  // A scripted member holds the party 15 minutes after it began to leave.
  p[1]->get_visitor()->set_script("say hello");
  in_meal(*p[1], 14);
  step(*p[1]);
  step(*p[0]);
  EXPECT_EQ(p[0]->f.cur_order.order, 0);
  game_clock.minute += 16;
  step(*p[0]);
  EXPECT_EQ(p[0]->f.cur_order.order, ORDER_STAND_UP_FRONT);
  EXPECT_EQ(p[0]->head.stamps[UnitCustomer::kStoodUp], game_clock.minute);
  // No waiter, captain or receptionist: no opinion about them.
  EXPECT_FALSE(holds_opinion(*p[0], 32));
  // The stand-up's end gives the place back.
  p[0]->order_done(1);
  EXPECT_EQ(p[0]->f.task.state, 15);
  EXPECT_EQ(p[0]->f.seat_item, 0u);
  EXPECT_EQ(places[0]->seated_unit, 0);
  // Once one stood up, the other no longer waits.
  step(*p[1]);
  EXPECT_EQ(p[1]->f.cur_order.order, ORDER_STAND_UP_FRONT);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskComplaintsClearedOnce) {
  UnitCustomer& c = lone();
  c.tail.meal_flags1 = UnitCustomer::kGaveUp | UnitCustomer::kNothingSuitable;
  c.tail.meal_flags2 = 0x01;
  in_meal(c, 14);
  step(c);
  EXPECT_EQ(c.tail.meal_flags1 & (UnitCustomer::kGaveUp | UnitCustomer::kNothingSuitable), 0);
  EXPECT_EQ(c.tail.meal_flags2 & 0x01, 0);
  // State 16 posts only the menu complaints and pushes LEAVE.
  c.tail.meal_flags1 = UnitCustomer::kGaveUp;
  in_meal(c, 16);
  step(c);
  EXPECT_EQ(c.tail.meal_flags1, UnitCustomer::kGaveUp);
  EXPECT_EQ(c.f.task.task, customer_tasks::kLeave);
}

TEST_F(CustomerMealTaskTest, CustomerMealTaskLeavesWhenClosed) {
  UnitCustomer& seated = lone();
  seated.f.flags |= Unit::kSeated;
  in_meal(seated, 10);
  UnitCustomer& standing = lone();
  in_meal(standing, 5);
  EXPECT_FALSE(seated.leave_if_closed());
  EXPECT_EQ(seated.f.task.state, 10);
  firm->open_state = kFirmClosed;
  EXPECT_TRUE(seated.leave_if_closed());
  EXPECT_TRUE(standing.leave_if_closed());
  EXPECT_EQ(seated.f.task.state, 14);
  EXPECT_EQ(standing.f.task.state, 16);
}

}  // namespace
}  // namespace customertest
