// Customers of The Copper Pot of the built demo data, stepped by the
// restaurant frame by frame at 16 ms: one climbs to the gents upstairs,
// uses toilet and basin and comes down again; one leaves through the door
// zone and is taken out by the restaurant, once, whether a block of the
// zone was free or not; four at a table of four eat, talk and celebrate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <set>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/tables/animation_res.h"
#include "game/tables/beverage_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/model_res.h"
#include "support/copper_pot_suite.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/firm/item_set.h"
#include "world/traffic/traffic_links.h"
#include "world/traffic/walker.h"
#include "world/traffic/visitor.h"
#include "world/unit/customer_tasks.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_order.h"

namespace {

using namespace customer_tasks;

constexpr u32 kDebugMeal = 8;

// ORDER_SIT_TALK1's first clip for place a talking to place b.
i32 unit_orders_first_talk(const ItemDChair& a, const ItemDChair& b) {
  if (a.is_opposite(b)) return 95;
  if (a.is_corner_left(b)) return 101;
  return a.is_corner_right(b) ? 107 : 95;
}  // a task that does nothing: what a finished task returns to

class CustomerDemoTasksTest : public kvtest::CopperPotSuite {
 protected:
  CustomerDemoTasksTest() : CopperPotSuite("customer_demo_tasks", 9107) {}
  void after_tables() override {
    saved_clock_ = clock_settings;
    register_customer_class();
    saved_walk_ = walkrmul;
    walkrmul = float(gameplay_real(game_play_res.value("UNIT", "WALKRMUL")));
  }
  void SetUp() override {
    CopperPotSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    // Midday: the restaurant admits guests.
    game_clock.minute = float((pot->open_time + pot->last_admission_time) / 2);
    ASSERT_TRUE(pot->is_admitting());
  }
  void TearDown() override {
    if (!entered()) return;
    clock_settings = saved_clock_;
    walkrmul = saved_walk_;
    CopperPotSuite::TearDown();
    register_unit_class(kUnitCustomer, nullptr);
  }

  // A customer of a new man of the city, made by the storey at the cell.
  UnitCustomer& customer(Floor& f, i32 x, i32 y) {
    const u32 v = visitor_array.add(u16(city));
    visitor_array[i32(v)]->f.gender = Visitor::kMale;
    const u16 r = f.create_unit(kUnitCustomer, x, y, nullptr, 0, v, 0);
    EXPECT_GT(r, 0);
    UnitCustomer& c = *UnitCustomer::of(r);
    c.f.look.model_class = person_class;
    c.choose_anim_set();
    EXPECT_NE(c.anim_set, nullptr);
    return c;
  }
  // The task given over a task that does nothing.
  static void give_task(UnitCustomer& c, u32 task, i16 argument) {
    c.f.task = UnitTask{};
    c.f.task.task = kDebugMeal;
    c.push_task(0);
    c.set_task(task, argument);
  }
  // Restaurant frames until `until` holds (at most `limit`), the clock
  // moving on a hundredth of a minute a frame; the orders
  // the customer was given on the way.
  template <class Until>
  i32 run(UnitCustomer& c, Until until, i32 limit = 30000) {
    // Read through its record number: the restaurant may take it out.
    const i32 recno = i32(c.f.record_no);
    i32 frames = 0;
    while (!until() && frames++ < limit) {
      sys.game_ms += 16;
      game_clock.minute += 0.01f;  // timed clips run on game minutes
      pot->process_units();
      if (Unit* u = unit_array[recno]; u && u->f.cur_order.order > 1) orders.insert(u->f.cur_order.order);
    }
    return frames;
  }

  std::set<i32> orders;

 private:
  ClockSettings saved_clock_;
  float saved_walk_ = 0;
};

TEST_F(CustomerDemoTasksTest, CustomerTasksDemoRestroomUpstairsAndBackDown) {
  Floor& ground = *pot->get_floor(1);
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
  i32 x = 0, y = 0;
  ASSERT_TRUE(ground.find_random_spot(x, y, 0));
  UnitCustomer& c = customer(ground, x, y);
  const i32 toilet = c.find_restroom_item();
  ASSERT_GT(toilet, 0);
  EXPECT_EQ(floor_array[item_array[toilet]->floor_recno]->floor_no, 2);  // the gents are upstairs
  give_task(c, kGoRestroom, 0);
  const i32 frames = run(c, [&] { return c.f.task.task == kDebugMeal; });
  EXPECT_LT(frames, 30000);
  for (i32 o : {ORDER_USE_STAIR_UP, ORDER_USE_TOILET, ORDER_USE_SINK}) EXPECT_TRUE(orders.count(o)) << o;
  EXPECT_EQ(c.get_floor()->floor_no, 2);
  EXPECT_EQ(c.f.job_items[0], 0u);
  EXPECT_FALSE(item_array[toilet]->is_in_use(-1));
  // And down again.
  give_task(c, kGoFloor, 1);
  run(c, [&] { return c.f.task.task == kDebugMeal; });
  EXPECT_EQ(c.get_floor()->floor_no, 1);
  EXPECT_TRUE(orders.count(ORDER_USE_STAIR_DOWN));
}

TEST_F(CustomerDemoTasksTest, CustomerTasksDemoLeaveIsTakenOutOnceWithTheZoneBlockedOrFree) {
  Floor& ground = *pot->get_floor(1);
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
  const i32 samples = pot->satisfaction_samples;
  // Past the last admission a customer without a task chooses to leave.
  game_clock.minute = float(pot->last_admission_time + 1);
  ASSERT_FALSE(pot->is_admitting());
  std::vector<u8> saved;
  for (i32 j = y1; j <= y2; ++j)
    for (i32 i = x1; i <= x2; ++i) saved.push_back(ground.cell_code(i, j));
  for (const bool blocked : {true, false}) {
    if (blocked) ground.block_cells(i16(x1), i16(y1), i16(x2), i16(y2));
    i32 x = 0, y = 0;
    ASSERT_TRUE(ground.find_random_spot(x, y, 0));
    const u16 recno = u16(customer(ground, x, y).f.record_no);
    orders.clear();
    // Read through the record number: the restaurant takes the unit out.
    i32 leaves = 0;
    u32 last = 0;
    run(*UnitCustomer::of(recno), [&] {
      const Unit* u = unit_array[recno];
      if (!u) return true;
      if (u->f.task.task == kLeave && last != kLeave) ++leaves;
      last = u->f.task.task;
      return false;
    });
    // A zone held by others (arriving guests, or leavers in each other's
    // way) no longer keeps the guest starting to leave again for ever.
    EXPECT_EQ(unit_array[recno], nullptr) << blocked;
    EXPECT_EQ(leaves, 1) << blocked;
    EXPECT_EQ(pot->satisfaction_samples, samples + (blocked ? 1 : 2));
    EXPECT_EQ(orders.count(ORDER_MOVE), blocked ? 0u : 1u);  // into the zone when it is free
    size_t k = 0;
    if (blocked)
      for (i32 j = y1; j <= y2; ++j)
        for (i32 i = x1; i <= x2; ++i) ground.set_cells(i16(i), i16(j), i16(i), i16(j), saved[k++]);
  }
}

// Four customers who came in at the door and sat down at a table of four:
// one eats its steak with knife and fork and likes it, two neighbours talk
// with the clips of where they sit, and all four celebrate.
TEST_F(CustomerDemoTasksTest, CustomerTasksDemoTableOfFourEatsTalksAndCelebrates) {
  Floor& ground = *pot->get_floor(1);
  ItemSetHead* head = nullptr;
  // The hall's table of four, by its chair on the west side.
  for (i32 i = 1; i <= ground.item_count() && !head; ++i)
    if (Item* it = ground.get_item2(i); it && it->as_set_head() && it->as_set_head()->count_linked_items() == 4)
      for (i32 k = 1; k <= 4; ++k)
        if (const ItemDChair* p = it->as_set_head()->get_linked_item(k); p && p->x1 == 3 && p->y1 == 9)
          head = it->as_set_head();
  ASSERT_NE(head, nullptr);
  std::vector<UnitCustomer*> guests;
  std::vector<ItemDChair*> places;
  i32 zx = 0, zy = 0, zx2 = 0, zy2 = 0;
  ASSERT_TRUE(pot->get_door_waiting_area(zx, zy, zx2, zy2));
  for (i32 i = 1; i <= 4; ++i) {
    ItemDChair* p = head->get_linked_item(i);
    ASSERT_NE(p, nullptr);
    // In at the door, one after the other, each to its chair as the meal
    // task sends it there.
    UnitCustomer& c = customer(ground, zx, zy);
    c.f.task = UnitTask{};
    c.f.task.task = kDebugMeal;
    c.f.seat_item = u32(p->item_recno);
    p->seated_unit = c.f.record_no;
    ItemPlace seat;
    p->get_place(seat);
    ASSERT_EQ(c.sit_on(seat, 0), 2) << i;
    const i32 sitting = c.f.cur_order.order;
    run(c, [&] { return c.f.cur_order.order != sitting; });
    ASSERT_TRUE(c.f.flags & Unit::kSeated) << i;
    ASSERT_EQ(c.f.seat_item, u32(p->item_recno)) << i;
    guests.push_back(&c);
    places.push_back(p);
  }
  // The steak: knife and fork from the place into the hands and back,
  // then "LikeFood".
  UnitCustomer& eater = *guests[0];
  ItemDChair& place = *places[0];
  place.attach_tableware(134, false, true);
  place.attach_tableware(132, false, true);
  ASSERT_NE(place.get_attached_item(134), nullptr);
  ASSERT_EQ(eater.go_to(UnitDestination::set(ORDER_SIT_EAT_KNIFEFORK, 0, 0, 0, 0x2000 | 20)), 2);
  std::vector<i32> clips;
  bool cutlery_in_hands = false;
  run(eater, [&] {
    if (clips.empty() || clips.back() != eater.f.action.action) clips.push_back(eater.f.action.action);
    u32 item = 0;
    char hand = 0;
    if (eater.f.action.action == 73 && eater.find_carried_item(91, item, hand) &&
        eater.find_carried_item(83, item, hand) && !place.get_attached_item(134) && !place.get_attached_item(132))
      cutlery_in_hands = true;
    return eater.f.cur_order.order != ORDER_SIT_EAT_KNIFEFORK;
  });
  EXPECT_TRUE(cutlery_in_hands);
  EXPECT_NE(std::find(clips.begin(), clips.end(), 356), clips.end());
  EXPECT_EQ(std::find(clips.begin(), clips.end(), 74), clips.end());
  EXPECT_NE(place.get_attached_item(134), nullptr);
  EXPECT_NE(place.get_attached_item(132), nullptr);
  EXPECT_EQ(eater.carried_item_count_1() + eater.carried_item_count_2(), 0);

  // Two neighbours talk: each plays the first clip of its set for where
  // the other sits.
  UnitCustomer& a = *guests[1];
  UnitCustomer& b = *guests[2];
  a.f.partner = u16(b.f.record_no);
  b.f.partner = u16(a.f.record_no);
  const i32 sets[] = {unit_orders_first_talk(*places[1], *places[2]), unit_orders_first_talk(*places[2], *places[1])};
  give_task(a, kSitTalk, 0);
  give_task(b, kSitTalk, 1);
  std::set<i32> seen_a, seen_b;
  const i32 talk_frames = run(a, [&] {
    seen_a.insert(a.f.action.action);
    seen_b.insert(b.f.action.action);
    return a.f.task.task == kDebugMeal && b.f.task.task == kDebugMeal;
  });
  EXPECT_LT(talk_frames, 30000);
  EXPECT_TRUE(seen_a.count(sets[0])) << sets[0];
  EXPECT_TRUE(seen_b.count(sets[1] + 3)) << sets[1];
  EXPECT_EQ(a.f.partner, 0);
  EXPECT_EQ(b.f.partner, 0);

  // All four, waiting for the bill, celebrate: the demo cake (type 5) on
  // the host's place, then a portion of it (type 4) on every place, eaten
  // with the fork down to the empty plate.
  for (UnitCustomer* c : guests) {
    c->f.task = UnitTask{};
    c->f.task.task = UnitCustomer::kTaskHaveMeal;
    c->f.task.state = 12;
    c->f.stack_count = 0;
    ASSERT_EQ(c->f.cur_order.order, Unit::kOrderSitWait);
  }
  // Strangers at one table celebrate together ("!st-cele" Y).
  struct Restore {
    bool saved = st_cele;
    ~Restore() { st_cele = saved; }
  } restore;
  st_cele = true;
  ASSERT_TRUE(guests[3]->can_celebrate(false));
  guests[3]->start_celebrate();
  for (UnitCustomer* c : guests) ASSERT_EQ(c->f.task.task, u32(kCelebrate));
  std::set<std::string> cake;
  std::vector<std::set<std::string>> portions(guests.size());
  std::vector<bool> ate(guests.size());
  run(*guests[3], [&] {
    bool done = true;
    if (const Item* it = places[3]->get_attached_item(5)) cake.insert(item_res[it->item_id].name);
    for (size_t i = 0; i < guests.size(); ++i) {
      if (const Item* it = places[i]->get_attached_item(4)) portions[i].insert(item_res[it->item_id].name);
      ate[i] = ate[i] || guests[i]->f.cur_order.order == ORDER_SIT_EAT_FORK;
      done = done && guests[i]->f.task.task == UnitCustomer::kTaskHaveMeal;
    }
    return done;
  });
  EXPECT_EQ(cake, std::set<std::string>{"CAKE1"});
  for (size_t i = 0; i < guests.size(); ++i) {
    // Each portion eaten down in stages.
    EXPECT_EQ(portions[i], (std::set<std::string>{"CAKE1-L1", "CAKE1-L2", "CAKE1-L3"})) << i;
    EXPECT_TRUE(ate[i]) << i;
    EXPECT_EQ(guests[i]->f.partner, 0) << i;
  }
}

// A seated guest drinks tea from its mug (order 119, "d_mug"): the mug
// goes from the place into the hand and comes back a stage emptier; one
// drinks a cola from its glass (order 17) and the cola is left at the
// place.
TEST_F(CustomerDemoTasksTest, CustomerTasksDemoDrinksFromAMugAndAGlass) {
  Floor& ground = *pot->get_floor(1);
  std::vector<UnitCustomer*> guests;
  std::vector<ItemDChair*> places;
  for (i32 i = 1; i <= ground.item_count() && places.size() < 2; ++i)
    if (Item* it = ground.get_item2(i); it && it->as_dining_chair()) {
      ItemDChair* p = it->as_dining_chair();
      UnitCustomer& c = customer(ground, 10, 10 + 3 * i32(places.size()));
      c.f.seat_item = u32(p->item_recno);
      p->seated_unit = c.f.record_no;
      // Put on its chair as the sit-down leaves it.
      c.f.flags |= Unit::kSeated;
      c.release_claimed_cells();
      guests.push_back(&c);
      places.push_back(p);
    }
  ASSERT_EQ(places.size(), 2u);
  const i16 mug = item_res.search_item("DRINK_MUG_PL-L1");
  ASSERT_GT(mug, 0);
  places[0]->beverage = u16(beverage_res.search("TEA"));
  ASSERT_GT(places[0]->attach_item(mug, false, true), 0);
  UnitCustomer& tea = *guests[0];
  ASSERT_EQ(tea.go_to(UnitDestination::set(119, 0, 0, 0, 30)), 2);
  bool in_hand = false;
  run(tea, [&] {
    u32 item = 0;
    char hand = 0;
    if (tea.find_carried_item(65, item, hand) && item_array[i32(item)]->item_id == mug && hand == 'r' &&
        !places[0]->get_attached_item(65))
      in_hand = true;
    return tea.f.cur_order.order != 119;
  });
  EXPECT_TRUE(in_hand);
  const Item* back = places[0]->get_attached_item(65);
  ASSERT_NE(back, nullptr);
  EXPECT_STRNE(item_res[back->item_id].name, "DRINK_MUG_PL-L1");  // a later stage
  EXPECT_EQ(tea.carried_item_count_1() + tea.carried_item_count_2(), 0);

  UnitCustomer& cola = *guests[1];
  places[1]->beverage = u16(beverage_res.search("COLA"));
  ASSERT_GT(places[1]->beverage, 0);
  ASSERT_EQ(cola.go_to(UnitDestination::set(17, 0, 0, 0, 0)), 2);
  run(cola, [&] { return cola.f.cur_order.order != 17; });
  const Item* left = places[1]->get_attached_item(135);
  ASSERT_NE(left, nullptr);
  EXPECT_STREQ(item_res[left->item_id].name, "COLA");
}

}  // namespace
