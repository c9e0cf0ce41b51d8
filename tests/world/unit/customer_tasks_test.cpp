// The customer's small tasks driven by the results their orders report:
// the storey climb with its retries, leaving through the door zone, table
// talk, the restroom by gender and a celebration whose initiator fails.
#include <string>
#include <vector>

#include "game/tables/opinion_res.h"
#include "support/test_support.h"
#include "world/firm/firm.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"
#include "world/unit/customer_table_fixture.h"
#include "world/unit/customer_tasks.h"
#include "world/staff/opinion_array.h"
#include "world/unit/unit_order.h"

namespace customertest {
namespace {

using namespace customer_tasks;

class CustomerTasksTest : public CustomerOpinionTest {
 protected:
  // An item of the record at the cell, listed in the room when given.
  i32 place_item(Floor& f, const char* name, i16 x, i16 y, u16 room = 0) {
    Item tpl;
    tpl.init(id_of(name), 0, x, y);
    tpl.floor_recno = f.floor_recno;
    tpl.room_recno = room;
    const i32 r = item_array.create_item(tpl);
    EXPECT_GT(r, 0);
    if (room)
      room_array[room]->items.add(&r);
    else
      f.free_item_list.add(&r);
    f.all_item_list.add(&r);
    return r;
  }
  u16 add_room(Floor& f, i16 kind, i16 x1, i16 y1, i16 x2, i16 y2) {
    const u16 r = room_array.add(kind, x1, y1, x2, y2, nullptr);
    room_array[r]->floor_recno = f.floor_recno;
    f.room_list.add(&r);
    return r;
  }
};

TEST_F(CustomerTasksTest, CustomerTasksGoFloorFailsAboveTheTopAndRetriesThreeStairFailures) {
  Floor& one = ground();
  add_storey(2);
  const i32 stairs = place_item(one, "STAIRUP1", 20, 20);
  // LEAVE waits on the climb: it stays in state 21 when GO_FLOOR succeeds
  // off the ground storey, and ends when GO_FLOOR fails.
  struct Row {
    i16 target;
    i32 failures;  // stair orders that fail before the answer
    bool climbed;
    u32 task_after;
  };
  // A target above the top or below 1 fails at once; the stairs are
  // tried again after each of three failures and given up at the fourth.
  for (const Row& r :
       {Row{3, 0, false, 0}, Row{0, 0, false, 0}, Row{1, 0, false, 4}, Row{2, 3, true, 4}, Row{2, 4, false, 0}}) {
    UnitCustomer& c = add_customer(one, 4, 4);
    c.f.task.task = kLeave;
    c.f.task.state = 21;
    c.push_task(0);
    c.set_task(kGoFloor, r.target);
    step(c);  // standing already: on to the climb
    ASSERT_EQ(c.f.task.state, 18);
    step(c);
    for (i32 n = 0; n < r.failures; ++n) {
      ASSERT_EQ(c.f.cur_order.order, ORDER_USE_STAIR_UP) << r.target;
      EXPECT_EQ(c.f.cur_order.target, u32(stairs));
      c.order_done(0);
      if (n < 3) {
        EXPECT_EQ(c.f.task.task, kGoFloor);
        EXPECT_EQ(retry_count(c.f.task), n + 1);
        step(c);
      }
    }
    if (r.climbed) {
      c.transfer_to_level(2, -1, -1);
      c.order_done(1);
    }
    EXPECT_EQ(c.f.task.task, r.task_after) << r.target << " " << r.failures;
    EXPECT_FALSE(c.is_removed());
  }
}

TEST_F(CustomerTasksTest, CustomerTasksEnterMovesOntoTheMainStorey) {
  Floor& one = ground();
  Floor& two = add_storey(2);
  ASSERT_EQ(firm->get_floor(firm->get_main_floor_index()), &one);
  // ENTER under a LEAVE waiting for the ground storey: on success LEAVE
  // walks out (state 22), on failure it ends.
  for (Floor* from : {&two, &one}) {
    UnitCustomer& c = add_customer(*from, 4, 4);
    c.f.task.task = kLeave;
    c.f.task.state = 21;
    c.push_task(0);
    c.set_task(kEnter, 0);
    EXPECT_EQ(c.f.task.state, 20);
    step(c);
    EXPECT_EQ(c.f.floor, one.floor_recno);
    EXPECT_EQ(c.f.task.task, kLeave);
    EXPECT_EQ(c.f.task.state, 22);
  }
}

TEST_F(CustomerTasksTest, CustomerTasksLeaveScoresOnceAndGetsTheGuestOutEvenWhenTheZoneIsFull) {
  Floor& f = ground();
  i32 scored = 0;
  // Up to the walk out: GO_FLOOR(1) pushed and done at once on storey 1.
  auto to_walk_out = [&](UnitCustomer& c) {
    c.set_task(kLeave, 0);
    for (i32 i = 0; i < 3; ++i) step(c);
    ASSERT_EQ(c.f.task.task, kLeave);
    ASSERT_EQ(c.f.task.state, 22);
  };
  // Whatever the walk out's result, the visit counts once and the guest
  // is flagged for the restaurant to take out: a guest left unflagged
  // started to leave again for ever.
  auto gone = [&](UnitCustomer& c, const char* what) {
    ++scored;
    EXPECT_TRUE(c.is_removed()) << what;
    EXPECT_EQ(c.f.task.task, 0u) << what;
    EXPECT_EQ(firm->satisfaction_samples, scored) << what;
  };

  // No door, so no zone: the walk out fails and the guest still goes.
  UnitCustomer& doorless = add_customer(f, 4, 4);
  to_walk_out(doorless);
  step(doorless);
  gone(doorless, "no door");

  // With a door facing 0 the guest walks to a free block of its zone,
  // unflagged until it arrives.
  Item tpl;
  tpl.init(id_of("DOOR1"), 0, 5, 0);
  tpl.floor_recno = f.floor_recno;
  firm->door_item = u32(item_array.create_item(tpl));
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(firm->get_door_waiting_area(x1, y1, x2, y2));
  f.open_cells(i16(x1), i16(y1), i16(x2), i16(y2));
  for (i16 result : {1, 0}) {
    UnitCustomer& c = add_customer(f, 6, 6);
    to_walk_out(c);
    step(c);
    ASSERT_EQ(c.f.cur_order.order, ORDER_MOVE);
    EXPECT_GE(c.f.cur_order.x, x1);
    EXPECT_LT(c.f.cur_order.x, x2);
    EXPECT_GE(c.f.cur_order.y, y1);
    EXPECT_LT(c.f.cur_order.y, y2);
    EXPECT_FALSE(c.is_removed());
    c.order_done(result);
    gone(c, result ? "arrived" : "the walk failed on the way");
  }

  // Every block of the zone held (arriving guests stand there): one who
  // stands in it has arrived, and one beside it, its way blocked, gets
  // out too instead of starting to leave again.
  f.block_cells(i16(x1), i16(y1), i16(x2), i16(y2));
  UnitCustomer& in_zone = add_customer(f, x1 + 1, y1 + 1);
  to_walk_out(in_zone);
  step(in_zone);
  gone(in_zone, "in the full zone");
  UnitCustomer& beside = add_customer(f, x2 + 1, y1);
  to_walk_out(beside);
  step(beside);
  EXPECT_NE(beside.f.cur_order.order, ORDER_MOVE);
  gone(beside, "beside the full zone");
}

TEST_F(CustomerTasksTest, CustomerTasksSitTalkPlaysByArgumentAndClearsThePartner) {
  auto places = table();
  for (i16 arg : {0, 1}) {
    UnitCustomer& c = seat(*places[size_t(arg)]);
    c.f.partner = 99;
    c.push_task(0);
    c.set_task(kSitTalk, arg);
    step(c);
    EXPECT_EQ(c.f.cur_order.order, arg == 1 ? ORDER_SIT_TALK2 : ORDER_SIT_TALK1);
    c.order_done(1);
    EXPECT_EQ(c.f.partner, 0);
    EXPECT_EQ(c.f.task.task, UnitCustomer::kTaskHaveMeal);  // the meal resumes
  }
}

TEST_F(CustomerTasksTest, CustomerTasksRestroomByKindWithToiletAndSink) {
  Floor& one = ground();
  Floor& two = add_storey(2);
  firm->open_time = 8 * 60;
  firm->last_admission_time = 21 * 60;
  firm->close_time = 22 * 60;
  game_clock.minute = 12 * 60;
  // Gents (kind 2) upstairs, ladies (kind 3) on the ground storey.
  const u16 gents = add_room(two, 2, 0, 0, 9, 9);
  const u16 ladies = add_room(one, 3, 30, 0, 39, 9);
  const i32 gents_toilet = place_item(two, "TOILET1", 2, 2, gents);
  const i32 ladies_toilet = place_item(one, "TOILET1", 32, 2, ladies);
  const u32 man = add_visitor(1), woman = add_visitor(2);
  UnitCustomer& m = add_customer(one, 4, 20, man);
  UnitCustomer& w = add_customer(one, 6, 20, woman);
  EXPECT_EQ(m.find_restroom_item(), gents_toilet);  // the other storey's
  EXPECT_EQ(w.find_restroom_item(), ladies_toilet);
  // Taken toilets are not offered; finding none is an opinion (53).
  item_array[ladies_toilet]->claim_user_slot(77, -1);
  EXPECT_EQ(w.find_restroom_item(), 0);
  use_opinions("restroom_opinions");
  w.f.task.task = UnitCustomer::kTaskHaveMeal;
  w.f.task.state = 15;  // the meal's restroom step
  w.push_task(0);
  w.set_task(kGoRestroom, 0);
  step(w);
  EXPECT_EQ(w.f.task.task, UnitCustomer::kTaskHaveMeal);
  EXPECT_TRUE(holds_opinion(w, 53));

  // The man's visit: toilet found, storey 2 reached, toilet used, no sink
  // in the room: the task fails.
  ASSERT_TRUE(firm->is_admitting());
  m.f.task.task = UnitCustomer::kTaskHaveMeal;
  m.f.task.state = 15;  // the meal's restroom step
  m.push_task(0);
  m.set_task(kGoRestroom, 0);
  step(m);
  EXPECT_EQ(m.f.job_items[0], u32(gents_toilet));
  EXPECT_EQ(m.f.task.state, 25);
  step(m);
  ASSERT_EQ(m.f.task.task, kGoFloor);
  m.transfer_to_level(2, 3, 5);
  m.update_room();
  m.finish_task(1);
  EXPECT_EQ(m.f.task.state, 26);
  step(m);
  ASSERT_EQ(m.f.cur_order.order, ORDER_USE_TOILET);
  EXPECT_TRUE(m.f.cur_order.argument == 1 || m.f.cur_order.argument == 2);
  m.order_done(1);
  EXPECT_EQ(m.f.job_items[0], 0u);
  EXPECT_FALSE(item_array[gents_toilet]->is_in_use(-1));
  EXPECT_EQ(m.f.task.state, 27);
  m.f.room = gents;
  // No basin at all: opinion 52. A busy one: no hands washed and no
  // opinion; both end the visit as failed.
  const UnitTask washing = m.f.task;
  step(m);
  EXPECT_EQ(m.f.task.task, UnitCustomer::kTaskHaveMeal);
  EXPECT_TRUE(holds_opinion(m, 52));
  opinion_array.del(m.opinion_at(1));
  ASSERT_EQ(m.opinion_count(), 0);
  const i32 basin = place_item(two, "BASIN1", 6, 2, gents);
  item_array[basin]->claim_user_slot(78, -1);
  m.f.task.state = 15;  // the meal's restroom step
  m.push_task(0);
  m.f.task = washing;
  step(m);
  EXPECT_EQ(m.f.task.task, UnitCustomer::kTaskHaveMeal);
  EXPECT_EQ(m.opinion_count(), 0);
  // A free one: the sink order on it, released when it ends.
  item_array[basin]->release_user(78);
  m.f.task.state = 15;  // the meal's restroom step
  m.push_task(0);
  m.set_task(kGoRestroom, 0);
  m.f.task.state = 27;
  step(m);
  ASSERT_EQ(m.f.cur_order.order, ORDER_USE_SINK);
  EXPECT_EQ(m.f.cur_order.target, u32(basin));
  EXPECT_TRUE(item_array[basin]->is_in_use(-1));
  m.order_done(1);
  EXPECT_FALSE(item_array[basin]->is_in_use(-1));
  EXPECT_EQ(m.f.task.task, UnitCustomer::kTaskHaveMeal);
}

TEST_F(CustomerTasksTest, CustomerTasksCelebrationPresentsAndSharesPortionsAtTheTable) {
  // The type-5 present and its "-L1" portion (type 4) in each place's space.
  use_tableware(std::string(kSetting) + "CAKE,CAKE1,ST,0,0,N,N,Y,,\nCAKEPART,,ST,0,0,N,N,Y,,\n");
  auto places = table();
  st_cele = true;
  std::vector<UnitCustomer*> all;
  for (size_t i = 0; i < 4; ++i) all.push_back(&seat(*places[i]));
  UnitCustomer& host = *all[0];
  ASSERT_TRUE(host.can_celebrate(false));
  host.start_celebrate();
  for (UnitCustomer* c : all) {
    ASSERT_EQ(c->f.task.task, kCelebrate);
    EXPECT_EQ(c->f.task_stack[0].argument, 20);
    EXPECT_EQ(c->f.partner, c == &host ? u16(host.f.record_no) : 0);
  }
  for (UnitCustomer* c : all) step(*c);
  const Item* present = places[0]->get_attached_item(5);
  ASSERT_NE(present, nullptr);
  for (UnitCustomer* c : all) {
    EXPECT_EQ(c->f.job_items[0], u32(present->item_recno));
    EXPECT_EQ(c->f.cur_order.order, c == &host ? 23 : 24);
  }
  for (UnitCustomer* c : all) c->order_done(1);
  for (UnitCustomer* c : all) EXPECT_EQ(c->f.task.state, 29);
  // Guests wait until the host has shared; then everyone eats a portion.
  step(*all[1]);
  EXPECT_EQ(all[1]->f.cur_order.order, 0);
  step(host);
  EXPECT_EQ(places[0]->get_attached_item(5), nullptr);
  for (size_t i = 0; i < 4; ++i) {
    const Item* portion = places[i]->get_attached_item(4);
    ASSERT_NE(portion, nullptr) << i;
    EXPECT_EQ(all[i]->f.job_items[0], u32(portion->item_recno));
    if (i) step(*all[i]);
    EXPECT_EQ(all[i]->f.cur_order.order, ORDER_SIT_EAT_FORK);
  }
  for (UnitCustomer* c : all) {
    c->order_done(1);
    EXPECT_EQ(c->f.task.task, UnitCustomer::kTaskHaveMeal);
    EXPECT_EQ(c->f.partner, 0);
    EXPECT_EQ(c->f.job_items[0], 0u);
  }
}

// A guest run before its host has no present yet and goes back to its
// meal; the host celebrates alone, neither handing it the present or a
// portion nor waiting for it.
TEST_F(CustomerTasksTest, CustomerTasksCelebrationGoesOnWithoutAGuestWhoLeftIt) {
  use_tableware(std::string(kSetting) + "CAKE,CAKE1,ST,0,0,N,N,Y,,\nCAKEPART,,ST,0,0,N,N,Y,,\n");
  auto places = table();
  st_cele = true;
  UnitCustomer& host = seat(*places[0]);
  UnitCustomer& guest = seat(*places[1]);
  ASSERT_TRUE(host.can_celebrate(false));
  host.start_celebrate();
  ASSERT_EQ(guest.f.task.task, kCelebrate);
  step(guest);
  ASSERT_EQ(guest.f.task.task, UnitCustomer::kTaskHaveMeal);
  step(host);
  ASSERT_EQ(host.f.cur_order.order, 23);
  EXPECT_EQ(guest.f.job_items[0], 0u);
  host.order_done(1);
  step(host);
  EXPECT_EQ(host.f.cur_order.order, ORDER_SIT_EAT_FORK);
  EXPECT_EQ(guest.f.job_items[0], 0u);
  host.order_done(1);
  EXPECT_EQ(host.f.task.task, UnitCustomer::kTaskHaveMeal);
}

TEST_F(CustomerTasksTest, CustomerTasksCelebrationFailsForEveryGuestWithItsInitiator) {
  auto places = table();
  st_cele = true;
  UnitCustomer* guests[4];
  for (size_t i = 0; i < 4; ++i) guests[i] = &seat(*places[i]);
  UnitCustomer& host = *guests[0];
  for (UnitCustomer* g : guests) {
    g->f.partner = g == &host ? u16(host.f.record_no) : 0;
    g->push_task(0);
    g->set_task(kCelebrate, 0);
    g->f.job_items[0] = 5;
  }
  host.order_done(0);
  for (UnitCustomer* g : guests) {
    EXPECT_EQ(g->f.task.task, UnitCustomer::kTaskHaveMeal) << g->f.record_no;
    EXPECT_EQ(g->f.partner, 0);
    EXPECT_EQ(g->f.job_items[0], 0u);
  }
}

}  // namespace
}  // namespace customertest
