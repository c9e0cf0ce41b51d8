// The walker array: settings, filing in the city, the walkers of a visitor
// or a party, the per-frame pass, spawn nodes, the vanishing test and
// sending home; and walkers moving over the street network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/sys.h"
#include "core/misc.h"
#include "path/node_stack.h"
#include "support/test_support.h"
#include "departure_plain.h"
#include "support/world_checksum.h"
#include "spawn_search_plain.h"
#include "visitor_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "game/tables/item_res.h"
#include "game/demo_screen.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "game/tables/city_res.h"
#include "support/silent_seams.h"
#include "world/firm/group.h"

namespace roadtest {
namespace {

class WalkerArrayTest : public VisitorTest {
 protected:
  void SetUp() override {
    VisitorTest::SetUp();
    citytest::set_constants(std::string(kVisitorConstants) + "[speedR]3.0\n");
    walker_array.init();
    saved_speed = sys.speed;
    saved_ms = sys.game_ms;
    sys.speed = 1;
    sys.game_ms = 100000;
  }
  void TearDown() override {
    sys.speed = saved_speed;
    sys.game_ms = saved_ms;
    VisitorTest::TearDown();
  }

  // A street of `count` walkways along x from (1000, 1000), 256 apart; the
  // nodes run west to east.
  std::vector<PathNode*> street(i32 count) {
    const i32 walkway = add_walkway_model();
    for (i32 i = 0; i < count; ++i) add(u32(walkway), 1000.0f + 256.0f * float(i), 1000);
    net().join_all();
    std::vector<PathNode*> nodes;
    for (i32 i = 0; i <= count; ++i)
      nodes.push_back(
          graph().get_node(i32(net().get_piece(i32(std::min(i, count - 1) + 1))->lane_nodes[i < count ? 0 : 1])));
    return nodes;
  }
  PathLink* link(PathNode* a, PathNode* b) const { return a->find_link_to(b); }
  // One frame of `ms` game time.
  void frame(u32 ms) {
    sys.game_ms += ms;
    walker_array.process();
  }

  i16 saved_speed = 0;
  u32 saved_ms = 0;
};

TEST_F(WalkerArrayTest, SettingsAreReadAndBadValuesAreFatal) {
  EXPECT_FLOAT_EQ(walker_array.speed_low, 30);
  EXPECT_FLOAT_EQ(walker_array.speed_high, 50);
  EXPECT_FLOAT_EQ(walker_array.turn_rate, 3);
  for (const char* bad : {"{WALKER}\n[speed]fast\n[speedR]3\n", "{WALKER}\n[speed]30-50\n[speedR]x\n"}) {
    citytest::set_constants(bad);
    EXPECT_FATAL(walker_array.init(), "WALKER");
  }
}

TEST_F(WalkerArrayTest, AddFilesInTheCityAndDelUnlists) {
  const u32 a = walker_array.add(number), b = walker_array.add(number), c = walker_array.add(number);
  EXPECT_EQ(city->walkers, (std::vector<u32>{a, b, c}));
  walker_array.del(b);
  EXPECT_EQ(city->walkers, (std::vector<u32>{a, c}));
  EXPECT_EQ(walker_array[i32(b)], nullptr);
  // The slot is used again.
  EXPECT_EQ(walker_array.add(number), b);
  // A city whose 16-bit list is full takes no more.
  city->walkers.resize(32767);
  EXPECT_EQ(walker_array.add(number), 0u);
}

TEST_F(WalkerArrayTest, AVisitorOrAWholePartyWalksFromANode) {
  const std::vector<PathNode*> nodes = street(2);
  const u32 lead = visitor_array.create_party(number, 4, 0);
  const u32 w = walker_array.create_for_visitor(nodes[0], lead);
  ASSERT_NE(w, 0u);
  const Walker& leader = *walker_array[i32(w)];
  EXPECT_EQ(leader.f.kind, Walker::kLeader);
  EXPECT_EQ(leader.follower_count(), 3);
  EXPECT_EQ(visitor(lead).f.walker, w);
  for (u32 i = 1; i < visitor(lead).party->member_count; ++i) {
    const Visitor& m = visitor(visitor(lead).party->members[i].visitor);
    ASSERT_NE(walker_array[i32(m.f.walker)], nullptr);
    EXPECT_EQ(walker_array[i32(m.f.walker)]->f.kind, Walker::kFollower);
  }
  EXPECT_EQ(city->walkers.size(), 4u);
  // A visitor walking already, or a member of a walking party, gets none.
  EXPECT_EQ(walker_array.create_for_visitor(nodes[0], lead), 0u);
  EXPECT_EQ(walker_array.create_for_visitor(nodes[0], visitor(lead).party->members[1].visitor), 0u);
  // No node: the walker made is taken back.
  const u32 single = visitor_array.add(number);
  EXPECT_EQ(walker_array.create_for_visitor(nullptr, single), 0u);
  EXPECT_EQ(visitor(single).f.walker, 0u);
  EXPECT_EQ(city->walkers.size(), 4u);
  const u32 alone = walker_array.create_for_visitor(nodes[1], single);
  ASSERT_NE(alone, 0u);
  EXPECT_EQ(walker_array[i32(alone)]->f.kind, Walker::kSingle);
}

TEST_F(WalkerArrayTest, ACityWithoutRoadsMakesNoWalker) {
  const u32 v = visitor_array.add(number);
  const u32 n = node_at(10, 10, 0);
  EXPECT_EQ(walker_array.create_for_visitor(graph().get_node(i32(n)), v), 0u);
}

TEST_F(WalkerArrayTest, DoneWalkersGoAfterTheMovesAndTheCityListKeepsItsOrder) {
  std::vector<u32> all;
  for (i32 i = 0; i < 6; ++i) all.push_back(walker_array.add(number));
  for (u32 n : {all[1], all[4]}) walker_array[i32(n)]->f.flags |= WalkerFields::kDone;
  sys.speed = 0;
  frame(20);
  EXPECT_EQ(city->walkers.size(), 6u);
  sys.speed = 1;
  frame(20);
  EXPECT_EQ(city->walkers, (std::vector<u32>{all[0], all[2], all[3], all[5]}));
  EXPECT_EQ(walker_array[i32(all[1])], nullptr);
}

TEST_F(WalkerArrayTest, VanishingTest) {
  const std::vector<PathNode*> nodes = street(2);
  const u32 v = visitor_array.add(number);
  const u32 n = walker_array.create_for_visitor(nodes[0], v);
  Walker& w = *walker_array[i32(n)];
  w.f.update_delay = 0;
  // Nine updates take the delay from 0 past 400 ms.
  for (i32 i = 0; i < 8; ++i) {
    frame(2000);
    EXPECT_FALSE(walker_array.can_remove(n)) << i;
  }
  frame(2000);
  EXPECT_EQ(w.f.update_delay, 450u);
  EXPECT_TRUE(walker_array.can_remove(n));
  w.f.actor = 5;
  actors.on_screen.insert(5);
  EXPECT_FALSE(walker_array.can_remove(n));
  actors.on_screen.clear();
  w.f.entering = 1;
  EXPECT_FALSE(walker_array.can_remove(n));
  w.f.entering = 0;
  w.f.kind = Walker::kFollower;
  EXPECT_FALSE(walker_array.can_remove(n));
}

TEST_F(WalkerArrayTest, SendingHomeReturnsResidentsAndDeletesTheOthers) {
  const std::vector<PathNode*> nodes = street(2);
  const u16 home = walker_emitter_array.add(number, 10, 10);
  const u32 lead = visitor_array.create_party(number, 3, 0);
  std::vector<u32> members;
  for (u32 i = 0; i < visitor(lead).party->member_count; ++i) {
    members.push_back(visitor(lead).party->members[i].visitor);
    visitor(members.back()).f.home_emitter = home;
  }
  visitor(members[1]).f.special_customer = 4;
  const u32 w = walker_array.create_for_visitor(nodes[0], lead);
  walker_array.send_home(w);
  EXPECT_TRUE(city->walkers.empty());
  EXPECT_EQ(walker_emitter_array[home]->waiting_count(), 3);
  for (u32 m : members) EXPECT_EQ(visitor(m).f.walker, 0u);
  EXPECT_EQ(visitor(members[1]).f.special_customer, 0);
  // Visitors made for a restaurant have no home and are deleted.
  const u32 guest = visitor_array.add(number);
  const u32 g = walker_array.create_for_visitor(nodes[1], guest);
  walker_array.send_home(g);
  EXPECT_EQ(visitor_array[i32(guest)], nullptr);
  EXPECT_TRUE(city->walkers.empty());
}

TEST_F(WalkerArrayTest, SpawnNodesBehindALinkSortedAndWithinTheBudget) {
  const std::vector<PathNode*> nodes = street(4);
  // The links run both ways, so the reverse of a link counts as leading in.
  std::vector<PathNode*> found;
  WalkerArray::collect_spawn_nodes(found, 1200, link(nodes[3], nodes[4]), 0, nullptr);
  ASSERT_EQ(found.size(), 5u);
  for (size_t i = 1; i < found.size(); ++i) EXPECT_LT(found[i - 1]->number, found[i]->number);
  // One link's length uses up a budget of 200: only the first ring.
  found.clear();
  WalkerArray::collect_spawn_nodes(found, 200, link(nodes[3], nodes[4]), 0, nullptr);
  std::vector<u32> numbers;
  for (const PathNode* n : found) numbers.push_back(n->number);
  std::vector<u32> want{nodes[2]->number, nodes[4]->number};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(numbers, want);
  // Pieces seen in the last frame are passed over with the flag.
  found.clear();
  for (i32 i = 1; i <= 4; ++i) net().get_piece(i)->set_in_view(true);
  WalkerArray::collect_spawn_nodes(found, 1200, link(nodes[3], nodes[4]), 1, &net());
  EXPECT_TRUE(found.empty());
  found.clear();
  WalkerArray::collect_spawn_nodes(found, 0, link(nodes[3], nodes[4]), 0, nullptr);
  EXPECT_TRUE(found.empty());
}

// Through pieces it passes over, the search goes back and forth; leaving
// out the repeats gives the same nodes as walking every path. Two-way
// shortcuts of many lengths make paths reach a node with different budgets
// first.
TEST_F(WalkerArrayTest, SpawnSearchFindsWhatWalkingEveryPathFinds) {
  const std::vector<PathNode*> nodes = street(10);
  for (size_t i = 0; i + 3 < nodes.size(); i += 2) {
    graph().add_link(nodes[i], nodes[i + 3]);
    graph().add_link(nodes[i + 3], nodes[i]);
  }
  i32 compared = 0;
  // Every third piece out of sight, then the seven western ones in sight.
  for (const i32 seen : {0, 7}) {
    for (i32 i = 1; i <= 10; ++i) net().get_piece(i)->set_in_view(seen ? i <= seen : i % 3 != 0);
    for (i32 l = 1; l <= graph().get_link_count(); ++l)
      for (const float budget : {150.0f, 600.0f, 1200.0f, 2500.0f})
        for (const u8 skip : {u8(0), u8(1)}) {
          std::vector<PathNode*> plain, fast;
          plain_spawn_nodes(plain, budget, graph().get_link(l), skip, &net());
          WalkerArray::collect_spawn_nodes(fast, budget, graph().get_link(l), skip, &net());
          ASSERT_EQ(fast, plain) << "link " << l << " budget " << budget << " skip " << int(skip);
          compared += !plain.empty();
        }
  }
  EXPECT_GT(compared, 100);
}

TEST_F(WalkerArrayTest, NoRestaurantNoWalker) {
  street(2);
  const u32 v = visitor_array.add(number);
  EXPECT_EQ(walker_array.send_to_restaurant(7, v), 0u);
  EXPECT_EQ(visitor(v).f.will_go, 1);
  EXPECT_TRUE(city->walkers.empty());
}

// ---- movement ----

using WalkerMoveTest = WalkerArrayTest;

TEST_F(WalkerMoveTest, StepBudgetAndTurning) {
  const std::vector<PathNode*> nodes = street(2);
  Walker& w = *walker_array[i32(walker_array.create_for_visitor(nodes[0], visitor_array.add(number)))];
  w.set_position(0, 0, 0);
  w.angle_x = float(M_PI / 2);
  w.f.target[0] = 100, w.f.target[1] = 0, w.f.target[2] = 0;
  float d = 60 * 20 * 0.001f, t = 0;
  EXPECT_FALSE(w.move_to_target(d, t));
  EXPECT_NEAR(w.x, 1.2f, 1e-5);
  EXPECT_EQ(d, 0);
  // A target straight behind: the turn goes towards increasing heading.
  w.set_position(0, 0, 0);
  w.f.target[0] = -100;
  float t2 = 0.5f, d2 = 0;
  w.move_to_target(d2, t2);
  EXPECT_NEAR(w.angle_x, M_PI / 2 + 0.5, 1e-5);
  EXPECT_EQ(t2, 0);
  // Arrival leaves the rest of the budget.
  w.set_position(95, 0, 0);
  w.f.target[0] = 100;
  float d3 = 8, t3 = 0;
  EXPECT_TRUE(w.move_to_target(d3, t3));
  EXPECT_FLOAT_EQ(w.x, 100);
  EXPECT_NEAR(d3, 3, 1e-5);
}

TEST_F(WalkerMoveTest, ClosedLinkTakenOneTimeInThree) {
  const std::vector<PathNode*> nodes = street(3);
  Walker& w = *walker_array[i32(walker_array.create_for_visitor(nodes[1], visitor_array.add(number)))];
  link(nodes[1], nodes[0])->pass_state = 0;
  i32 closed = 0;
  const i32 tries = 3000;
  for (i32 i = 0; i < tries; ++i) {
    w.f.nodes[2] = 0;
    if (w.fill_node_window(2) == nodes[0]->number) ++closed;
  }
  EXPECT_NEAR(double(closed) / tries, 1.0 / 3, 0.03);
}

TEST_F(WalkerMoveTest, DeadEndWaitsThenTurnsBack) {
  const std::vector<PathNode*> nodes = street(1);
  Walker& w = *walker_array[i32(walker_array.create_for_visitor(nodes[1], visitor_array.add(number)))];
  w.f.nodes[0] = nodes[0]->number;
  w.f.update_delay = 0;
  frame(100);
  EXPECT_EQ(w.f.nodes[2], 0u);
  EXPECT_NE(w.f.wait_start, 0u);
  frame(5100);
  EXPECT_EQ(w.f.stuck, 1);
  // Stuck, it takes a link ending at its node: back west.
  PathLink* back = nullptr;
  EXPECT_EQ(w.choose_next_node(0, 1, 1, back), nodes[0]->number);
}

TEST_F(WalkerMoveTest, RedCrossingWaitsAndOccupancyFollowsTheWalker) {
  const std::vector<PathNode*> nodes = street(3);
  auto route = new NodeStack();
  route->reset(nodes[0], nodes[3]);
  route->push(nodes[2]);
  route->push(nodes[1]);
  Walker& w = *walker_array[i32(walker_array.create_for_visitor(nodes[0], visitor_array.add(number)))];
  w.set_route(route);
  w.f.side_offset = 0;
  w.f.update_delay = 0;
  PathLink* first = link(nodes[0], nodes[1]);
  first->pass_state = 0;
  frame(500);
  EXPECT_FLOAT_EQ(w.x, nodes[0]->pos.x);
  EXPECT_NE(w.f.wait_start, 0u);
  EXPECT_EQ(first->occupancy, 0);
  first->pass_state = 1;
  frame(100);
  EXPECT_EQ(first->occupancy, 1);
  EXPECT_GT(w.x, nodes[0]->pos.x);
  // A link about to close after an open one holds the walker at the node.
  PathLink* second = link(nodes[1], nodes[2]);
  second->pass_state = -1;
  for (i32 i = 0; i < 200 && w.f.nodes[1] != nodes[1]->number; ++i) frame(100);
  frame(100);
  EXPECT_EQ(first->occupancy, 0);
  EXPECT_EQ(second->occupancy, 0);
  EXPECT_FLOAT_EQ(w.x, nodes[1]->pos.x);
  EXPECT_NE(w.f.wait_start, 0u);
  // Passing into the next piece moves the walker between the lists.
  EXPECT_EQ(w.f.road_piece, 2u);
  EXPECT_EQ(net().get_piece(2)->walkers, std::vector<u32>{w.f.record_no});
  EXPECT_TRUE(net().get_piece(1)->walkers.empty());
  second->pass_state = 1;
  frame(1000);
  EXPECT_EQ(second->occupancy, 1);
  // A walker that goes mid-link leaves it clear for the crossing.
  walker_array.del(w.f.record_no);
  EXPECT_EQ(second->occupancy, 0);
}

TEST_F(WalkerMoveTest, ABrokenRouteIsDroppedAndTheWalkerWanders) {
  const std::vector<PathNode*> nodes = street(3);
  auto route = new NodeStack();
  route->reset(nodes[0], nodes[3]);
  route->push(nodes[2]);  // no link from node 0 to node 2
  Walker& w = *walker_array[i32(walker_array.create_for_visitor(nodes[1], visitor_array.add(number)))];
  w.set_route(route);
  EXPECT_EQ(w.f.nodes[1], nodes[0]->number);
  EXPECT_EQ(w.fill_node_window(2), 0u);
  EXPECT_EQ(w.route(), nullptr);
  EXPECT_EQ(w.fill_node_window(2), nodes[1]->number);
}

TEST_F(WalkerMoveTest, DistancePerGameSecondDoesNotHangOnTheFrameRate) {
  const std::vector<PathNode*> nodes = street(8);
  std::vector<float> covered;
  for (u32 step : {33u, 2u}) {
    auto route = new NodeStack();
    route->reset(nodes[0], nodes[8]);
    for (i32 i = 7; i >= 1; --i) route->push(nodes[size_t(i)]);
    const u32 v = visitor_array.add(number);
    Walker& w = *walker_array[i32(walker_array.create_for_visitor(nodes[0], v))];
    w.set_route(route);
    w.f.speed = 40;
    w.f.side_offset = 0;
    const float start = w.x;
    for (u32 t = 0; t < 20000; t += step) frame(step);
    covered.push_back(w.x - start);
    walker_array.del(w.f.record_no);
    visitor_array.del(v);
  }
  EXPECT_NEAR(covered[0], covered[1], 40.0f);
  EXPECT_GT(covered[0], 600.0f);
}

// ---- restaurants ----

class WalkerRestaurantTest : public WalkerArrayTest {
 protected:
  void SetUp() override {
    WalkerArrayTest::SetUp();
    citytest::set_constants(std::string(kVisitorConstants) + "[speedR]3.0\n" + firmtest::firm_constants());
    FirmArray::load_constants();
    firm_array.init();
    register_customer_class();
    nodes = street(3);
    firm_no = u16(occupier_array.add_firm(number, Vector3{1300, 1300, 0}, 0, citytest::kSmallSteak, 2, 2, 1, 1, 0, 0,
                                          "Blue Door", 0, 0, 0));
    Item tpl;
    tpl.init(item_res.search_item("DOOR1"), 0, 4, 6);
    door = item_array[item_array.create_item(tpl)]->as_door();
    firm().door_item = u32(door->item_recno);
    firm().open_state = kFirmOpen;
    // Admitting guests now: open for two hours, the last hour without new
    // guests.
    const float now = game_clock.minute_of_day();
    firm().open_time = now;
    firm().last_admission_time = now + 60;
    firm().close_time = now + 120;
    firm().street_entry_node = nodes[2]->number;
    firm().street_exit_node = nodes[2]->number;
    net().set_firm_nodes(firm_no, nodes[1]->number, nodes[1]->number);
    // The ground storey the customers are made on.
    auto* storey = new Floor;
    storey->init_for_firm(firm_no, 1, nullptr, Floor::ImageKind::flc);
    floor_array.add(storey);
    firm().storey_list.clear(0);
    firm().storey_list.add(&storey->floor_recno);
  }
  void TearDown() override {
    unit_array.clear();
    register_unit_class(kUnitCustomer, nullptr);
    floor_array.deinit();
    walker_array.deinit();
    item_array.deinit();
    occupier_array.deinit();
    firm_array.deinit();
    WalkerArrayTest::TearDown();
  }
  Firm& firm() const { return *restaurant_of(firm_no); }
  Floor& ground() const { return *firm().get_floor(1); }
  // Where a point of the world lies in the restaurant.
  std::pair<float, float> local(float wx, float wy) const {
    Matrix4 m;
    firm().storey_matrix(m, 0);
    const float dx = wx - m._41, dy = wy - m._42;
    return {dx * m._11 + dy * m._12, dx * m._21 + dy * m._22};
  }
  // A walker of `v` on its way from the west end to the entry node.
  Walker& bound_walker(u32 v) {
    visitor(v).f.target_firm = firm_no;
    auto route = new NodeStack();
    route->reset(nodes[0], nodes[2]);
    route->push(nodes[2]);
    route->push(nodes[1]);
    Walker& w = *walker_array[i32(walker_array.create_for_visitor(nodes[0], v))];
    w.set_route(route);
    return w;
  }

  std::vector<PathNode*> nodes;
  u16 firm_no = 0;
  ItemDoor* door = nullptr;
};

TEST_F(WalkerRestaurantTest, ArrivalTurnsToTheDoorQueuesAndEnters) {
  const u32 lead = visitor_array.create_party(number, 1, 0);
  const u32 other = visitor(lead).party->members[1].visitor;
  Walker& w = bound_walker(lead);
  const u32 w_no = w.f.record_no;
  const i32 before = firm().visitors_today;
  ASSERT_EQ(city->firms, std::vector<u16>{firm_no});
  ASSERT_TRUE(firm_accepts_walk_ins(firm_no));
  for (i32 i = 0; i < 400 && !w.f.entering; ++i) frame(100);
  ASSERT_EQ(w.f.entering, firm_no);
  EXPECT_EQ(firm().visitors_today, before + 1);
  EXPECT_EQ(door->walker_count(), 1);
  // The door point: 40 beyond the footprint's centre, plus the formation
  // offset.
  float ox = 0, oy = 0;
  w.formation_offset(ox, oy, 0);
  const auto [lx, ly] = local(w.f.target[0] - ox, w.f.target[1] - oy);
  EXPECT_NEAR(lx, float(((door->x1 + 1 + door->x2) * 16) / 2), 0.01f);
  EXPECT_NEAR(ly, float(((door->y1 + 1 + door->y2) * 16) / 2 + 40), 0.01f);
  for (i32 i = 0; i < 400 && walker_array[i32(w_no)]; ++i) frame(100);
  EXPECT_EQ(walker_array[i32(w_no)], nullptr);
  EXPECT_TRUE(city->walkers.empty());
  EXPECT_EQ(door->walker_count(), 0);
  // Both members are customers on the ground storey, each on its own free
  // block by the door, knowing its visitor and the road piece it came by.
  std::vector<std::pair<i32, i32>> blocks;
  for (u32 m : {lead, other}) {
    const u16 unit = visitor(m).f.unit;
    EXPECT_EQ(visitor(m).f.walker, 0u);
    const UnitCustomer* c = UnitCustomer::of(unit);
    ASSERT_NE(c, nullptr) << m;
    EXPECT_EQ(c->visitor_recno(), m);
    EXPECT_EQ(c->entry_road_piece(), 2u);
    EXPECT_GT(ground().find_unit(unit), 0);
    EXPECT_LE(std::abs(c->cell_x() - door->x1), 12);
    EXPECT_LE(std::abs(c->cell_y() - door->y1), 12);
    blocks.emplace_back(c->cell_x(), c->cell_y());
  }
  EXPECT_NE(blocks[0], blocks[1]);
  EXPECT_EQ(visitor(lead).party->meal_counter, 0u);
}

// A neighbour later in the city's list on the same street node: the guest
// still walks into its own restaurant.
TEST_F(WalkerRestaurantTest, ArrivalAtAStreetNodeTwoRestaurantsShareEntersTheVisitorsOwn) {
  const u16 neighbour = u16(occupier_array.add_firm(number, Vector3{2300, 1300, 0}, 0, citytest::kSmallSteak, 2, 2, 1,
                                                    1, 0, 0, "Red Door", 0, 0, 0));
  restaurant_of(neighbour)->street_entry_node = nodes[2]->number;
  ASSERT_EQ(city->firms.back(), neighbour);
  Walker& w = bound_walker(visitor_array.add(number));
  for (i32 i = 0; i < 400 && !w.f.entering; ++i) frame(100);
  EXPECT_EQ(w.f.entering, firm_no);
}
TEST_F(WalkerRestaurantTest, AMemberWithoutAFreePlaceIsDeleted) {
  const u32 v = visitor_array.add(number);
  // Read through its record number: the walker goes once it is done.
  const i32 w_no = i32(bound_walker(v).f.record_no);
  ground().block_cells(0, 0, i16(ground().width() - 1), i16(ground().height() - 1));
  auto done = [&] { return !walker_array[w_no] || (walker_array[w_no]->f.flags & WalkerFields::kDone); };
  for (i32 i = 0; i < 800 && !done(); ++i) frame(100);
  frame(100);
  EXPECT_EQ(visitor_array[i32(v)], nullptr);
  EXPECT_EQ(ground().unit_count(), 0);
}

TEST_F(WalkerRestaurantTest, ANotBoundOrClosedRestaurantIsWalkedPast) {
  const u32 v = visitor_array.add(number);
  Walker& w = bound_walker(v);
  firm().open_state = kFirmClosed;
  for (i32 i = 0; i < 400 && w.f.nodes[1] != nodes[2]->number; ++i) frame(100);
  EXPECT_EQ(w.f.entering, 0);
  EXPECT_EQ(door->walker_count(), 0);
}

TEST_F(WalkerRestaurantTest, LeavingCustomersWaitInFormationThenWalkToTheRoad) {
  const u32 lead = visitor_array.create_party(number, 1, firm_no);
  const u32 other = visitor(lead).party->members[1].visitor;
  const float cx = float(((door->x1 + 1 + door->x2) * 16) / 2), cy = float(((door->y1 + 1 + door->y2) * 16) / 2);
  const u32 a = walker_array.create_leaving_walker(other, firm_no, 1, 1300, 1300, 0, 0, 1);
  ASSERT_NE(a, 0u);
  Walker& first = *walker_array[i32(a)];
  EXPECT_EQ(first.f.kind, Walker::kFollower);
  EXPECT_EQ(first.f.waiting_at, firm_no);
  EXPECT_EQ(door->walker_count(), 1);
  float fx = 0, fy = 0;
  first.formation_offset(fx, fy, 0);
  const auto [sx, sy] = local(first.f.target[0] - fx, first.f.target[1] - fy);
  EXPECT_LE(std::abs(sx - cx), 32.01f);
  EXPECT_GE(cy - sy, 3.5f * 16 - 0.01f);
  EXPECT_LE(cy - sy, 7.5f * 16 + 0.01f);
  // The second one out stands in formation beside the first.
  const u32 b = walker_array.create_leaving_walker(lead, firm_no, 1, 1300, 1300, 0, 0, 1);
  Walker& second = *walker_array[i32(b)];
  float ax = 0, ay = 0;
  second.formation_offset(ax, ay, firm().angle_x);
  float bx = 0, by = 0;
  first.formation_offset(bx, by, firm().angle_x);
  EXPECT_NEAR(second.f.target[0], first.f.target[0] + ax - bx, 1e-3);
  EXPECT_NEAR(second.f.target[1], first.f.target[1] + ay - by, 1e-3);
  EXPECT_EQ(visitor(lead).f.will_go, 0);
  // Both reach their spots; the leader goes once both have stood 3 s.
  for (i32 i = 0; i < 60; ++i) frame(100);
  EXPECT_EQ(door->walker_count(), 0);
  EXPECT_TRUE(second.f.flags & WalkerFields::kToWaiting);
  for (i32 i = 0; i < 40; ++i) frame(100);
  EXPECT_TRUE(second.f.flags & WalkerFields::kToRoad);
  EXPECT_EQ(second.follower_count(), 1);
  EXPECT_EQ(second.f.nodes[1], nodes[1]->number);
  for (i32 i = 0; i < 400 && (second.f.flags & WalkerFields::kToRoad); ++i) frame(100);
  EXPECT_FALSE(second.f.flags & WalkerFields::kToRoad);
}

// A member deleted while the party was inside (one who found no place on
// entering) leaves the party's list, so its number, soon a stranger's, is
// not waited for: the one out walks to the road.
TEST_F(WalkerRestaurantTest, TheOneOutDoesNotWaitForAMemberWhoIsGone) {
  const u32 lead = visitor_array.create_party(number, 2, firm_no);
  VisitorParty& party = *visitor(lead).party;
  ASSERT_EQ(party.member_count, 2u);
  const u32 other = party.members[1].visitor;
  visitor_array.del(other);
  EXPECT_EQ(party.member_count, 1u);
  EXPECT_EQ(party.members[0].visitor, lead);
  EXPECT_EQ(party.members[1].visitor, 0u);
  ASSERT_EQ(visitor_array.add(number), other);
  Walker& w = *walker_array[i32(walker_array.create_leaving_walker(lead, firm_no, 1, 1300, 1300, 0, 0, 1))];
  for (i32 i = 0; i < 400 && (w.f.flags & WalkerFields::kToWaiting); ++i) frame(100);
  EXPECT_FALSE(w.f.flags & WalkerFields::kToWaiting);
  EXPECT_EQ(w.f.waiting_at, 0);
}

TEST_F(WalkerRestaurantTest, OutAwayFromTheDoorIsPlacedAtOnce) {
  const u32 v = visitor_array.add(number);
  const u32 n = walker_array.create_leaving_walker(v, firm_no, 1, 1300, 1300, 0, 0, 0);
  Walker& w = *walker_array[i32(n)];
  EXPECT_EQ(door->walker_count(), 0);
  float ox = 0, oy = 0;
  w.formation_offset(ox, oy, 0);
  EXPECT_FLOAT_EQ(w.x, nodes[1]->pos.x + ox);
  EXPECT_NE(w.f.waiting_since, 0u);
  // A visitor still inside gets no walker.
  const u32 inside = visitor_array.add(number);
  visitor(inside).f.unit = 3;
  EXPECT_EQ(walker_array.create_leaving_walker(inside, firm_no, 1, 1300, 1300, 0, 0, 1), 0u);
}

// ---- visitors over the day ----

// Hour tables: 4 for restaurants in every hour but 12 (60), the cafe
// table 0 throughout; a demand interval of 10 minutes.
std::string generation_constants() {
  std::string text = "{GENERATE}\n[GVISMOD]1\n";
  for (i32 h = 0; h < 24; ++h)
    text += "[C" + std::string(h < 10 ? "0" : "") + std::to_string(h) + "00]" + (h == 12 ? "60" : "4") + "\n";
  text += "{GENECAFE}\n";
  for (i32 h = 0; h < 24; ++h) text += "[C" + std::string(h < 10 ? "0" : "") + std::to_string(h) + "00]0\n";
  text += "{GVISITOR}\n[GVISINT]10\n[GVISINTR]5\n[single/a]70\n[2fri/a]50\n[2fri/s]30\n";
  return text;
}

class VisitorGenerationTest : public WalkerRestaurantTest {
 protected:
  void SetUp() override {
    WalkerRestaurantTest::SetUp();
    citytest::set_constants(generation_constants() + std::string(kVisitorConstants) + "[speedR]3.0\n[POPRATIO]0.5\n" +
                            firmtest::firm_constants());
    visitor_array.init();
    visitor_array.reset_generation();
    saved_minute = game_clock.minute;
    game_clock.minute = 11 * 60;
  }
  void TearDown() override {
    game_clock.minute = saved_minute;
    visitor_array.reset_generation();
    WalkerRestaurantTest::TearDown();
  }
  // One demand run `minutes` later.
  void generate_after(float minutes) {
    game_clock.minute += minutes;
    visitor_array.process_visitors_generate_walker();
  }
  float saved_minute = 0;
};

TEST_F(VisitorGenerationTest, HourWeightsShareTheDemandByClassGroup) {
  EXPECT_EQ(visitor_array.restaurant_rate_total(), 23 * 4 + 60);
  EXPECT_EQ(visitor_array.cafe_rate_total(), 0);
  firm().demand_general = 30;
  generate_after(0);  // the first run only starts the clock
  // 4 x 10 / 60 truncates to 0: a restaurant of group 1 gets nothing.
  firm().cuisine_class = 1;
  generate_after(11);
  EXPECT_FLOAT_EQ(firm().visitor_fraction, 0);
  // Within the interval nothing runs; any other group gets the full demand.
  firm().cuisine_class = 0;
  generate_after(5);
  EXPECT_FLOAT_EQ(firm().visitor_fraction, 0);
  generate_after(6);
  EXPECT_GE(firm().visitor_fraction, 0);
  EXPECT_LE(firm().visitor_fraction, 30 - 1);
  EXPECT_GE(firm().visitor_fraction, 30 - 4);
  EXPECT_FALSE(city->visitors.empty());
  // A cafe table summing to 0 gives nothing.
  firm().cuisine_class = 5;
  firm().visitor_fraction = 0;
  generate_after(11);
  EXPECT_FLOAT_EQ(firm().visitor_fraction, 0);
}

TEST_F(VisitorGenerationTest, ASingleVisitorAboutOneIntervalInFour) {
  firm().cuisine_class = 0;
  firm().demand_general = 1;
  generate_after(0);
  i32 sent = 0;
  const i32 runs = 800;
  for (i32 i = 0; i < runs; ++i) {
    firm().visitor_fraction = 0.5f;
    generate_after(11);
    if (firm().visitor_fraction < 1.0f) ++sent;
    ASSERT_GE(firm().visitor_fraction, 0);
    walker_array.deinit();
    for (u32 v : std::vector<u32>(city->visitors)) visitor_array.del(v);
  }
  EXPECT_NEAR(double(sent) / runs, 0.25, 0.05);
}

TEST_F(VisitorGenerationTest, FriendsFromTheSameEmitterAndTheRequestedType) {
  const u16 em = walker_emitter_array.add(number, 50, 50);
  std::vector<u32> waiting;
  for (i32 i = 0; i < 3; ++i) {
    waiting.push_back(visitor_array.add(number));
    visitor(waiting.back()).wait_at_emitter(em);
  }
  // Three friends asked for, two waiting besides the visitor: type 4.
  visitor_array[i32(waiting[0])]->leave_emitter(0);
  visitor(waiting[0]).f.emitter = em;
  visitor(waiting[0]).join_friends(3);
  ASSERT_NE(visitor(waiting[0]).party, nullptr);
  EXPECT_EQ(visitor(waiting[0]).party->type, 4);
  EXPECT_EQ(visitor(waiting[0]).party->member_count, 3u);
  EXPECT_EQ(walker_emitter_array[em]->waiting_count(), 0);
  EXPECT_EQ(visitor(waiting[1]).f.emitter, 0);
  // The spawn node is in sight: all wait again, the party gone.
  for (i32 i = 1; i <= 3; ++i) net().get_piece(i)->actor = 77;
  actors.on_screen.insert(77);
  EXPECT_EQ(visitor(waiting[0]).leave_emitter(1), 0u);
  EXPECT_EQ(visitor(waiting[0]).party, nullptr);
  EXPECT_EQ(walker_emitter_array[em]->waiting_count(), 3);
  for (u32 v : waiting) EXPECT_EQ(visitor(v).f.emitter, em);
}

TEST_F(VisitorGenerationTest, SurplusWalkersOutOfSightGoHomeAsWholeParties) {
  // No population: the target is 0 and every removable walker goes.
  city->population = 1;
  const u16 home = walker_emitter_array.add(number, 10, 10);
  std::vector<u32> leaders;
  for (i32 i = 0; i < 3; ++i) {
    const u32 lead = visitor_array.create_party(number, 1, 0);
    for (u32 m = 0; m < visitor(lead).party->member_count; ++m)
      visitor(visitor(lead).party->members[m].visitor).f.home_emitter = home;
    const u32 w = walker_array.create_for_visitor(nodes[size_t(i)], lead);
    walker_array[i32(w)]->f.update_delay = 500;
    leaders.push_back(lead);
  }
  // One party is in view and stays.
  walker_array[i32(visitor(leaders[1]).f.walker)]->f.actor = 9;
  actors.on_screen.insert(9);
  visitor_array.process_visitors_leave_walker_emitter();
  EXPECT_EQ(city->walkers.size(), 2u);
  EXPECT_EQ(walker_emitter_array[home]->waiting_count(), 4);
  EXPECT_NE(visitor(leaders[1]).f.walker, 0u);
}

TEST_F(VisitorGenerationTest, CullDrawsWhatThePlainListWould) {
  // A few draws skip past the ones taken, many go through a tree; more
  // than the walkers takes all of them.
  for (const i32 excess : {1, 25, 70, 120}) {
    for (i32 n = 1; n <= 100; ++n) {
      const u32 lead = visitor_array.add(number);
      const u32 w = walker_array.create_for_visitor(nodes[size_t(n % 4)], lead);
      walker_array[i32(w)]->f.update_delay = 500;
    }
    const std::vector<u32> before = city->walkers;
    // The plain transcription: a random entry taken out of the list.
    misc.set_seed(77);
    std::vector<u32> list = before, plain;
    for (i32 e = excess; !list.empty() && e >= 1; --e) {
      const size_t i = size_t(misc.random(i32(list.size())));
      plain.push_back(list[i]);
      list.erase(list.begin() + std::ptrdiff_t(i));
    }
    misc.set_seed(77);
    visitor_array.cull(*city, excess);
    std::vector<u32> gone;
    for (u32 n : before)
      if (std::find(city->walkers.begin(), city->walkers.end(), n) == city->walkers.end()) gone.push_back(n);
    std::sort(plain.begin(), plain.end());
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, plain) << excess;
    EXPECT_EQ(city->walkers.size(), size_t(std::max(0, 100 - excess))) << excess;
    for (u32 n : std::vector<u32>(city->walkers)) walker_array.del(n);
  }
}

TEST_F(VisitorGenerationTest, ShortOfTheTargetOnePartyLeavesEachEmitterPerInterval) {
  city->population = 10000;
  u8& share = city_res[i32(city->city_res_id)].walker_share;
  const u8 kept_share = share;
  share = 100;  // target 10,000 x 100 x 0.5 x 4 / 10,000 = 200
  std::vector<u16> emitters;
  for (i32 e = 0; e < 2; ++e) {
    emitters.push_back(walker_emitter_array.add(number, nodes[size_t(e)]->pos.x, nodes[size_t(e)]->pos.y));
    for (i32 i = 0; i < 6; ++i) {
      const u32 v = visitor_array.add(number);
      visitor(v).f.age = 30;
      visitor(v).wait_at_emitter(emitters.back());
    }
  }
  // A scripted visitor's walker goes home even below the target.
  const u32 scripted = visitor_array.add(number);
  visitor(scripted).f.scripted = 1;
  walker_array[i32(walker_array.create_for_visitor(nodes[3], scripted))]->f.update_delay = 500;
  visitor_array.process_visitors_leave_walker_emitter();  // starts the interval
  EXPECT_EQ(visitor_array[i32(scripted)], nullptr);
  EXPECT_TRUE(city->walkers.empty());
  game_clock.minute += 6;
  visitor_array.process_visitors_leave_walker_emitter();
  std::vector<u32> leaders;
  for (u32 n : city->walkers)
    if (walker_array[i32(n)]->f.kind != Walker::kFollower) leaders.push_back(n);
  EXPECT_EQ(leaders.size(), 2u);
  for (u16 e : emitters) EXPECT_LT(walker_emitter_array[e]->waiting_count(), 6);
  // Within the interval nobody else leaves.
  const size_t walking = city->walkers.size();
  game_clock.minute += 1;
  visitor_array.process_visitors_leave_walker_emitter();
  EXPECT_EQ(city->walkers.size(), walking);
  share = kept_share;
}

}  // namespace
}  // namespace roadtest

namespace roadtest {
namespace {

TEST_F(WalkerRestaurantTest, AClosingRestaurantSendsHomeTheWalkersAtItsDoor) {
  const u32 lead = visitor_array.create_party(number, 1, 0);
  Walker& w = bound_walker(lead);
  const u32 w_no = w.f.record_no;
  for (i32 i = 0; i < 400 && !w.f.entering; ++i) frame(100);
  ASSERT_EQ(w.f.entering, firm_no);
  firm().release_walkers(false);
  EXPECT_EQ(walker_array[i32(w_no)], nullptr);
  EXPECT_EQ(door->walker_count(), 0);
}

}  // namespace
}  // namespace roadtest

namespace roadtest {
namespace {

// Reports one shell screen as shown.
class OneScreenShown : public SilentPanelSeam {
 public:
  int shown = -1;
  bool visible(int step) override { return step == shown; }
};

TEST_F(VisitorGenerationTest, RivalsAndTheTitleScreensGetNoVisitors) {
  firm().cuisine_class = 0;
  firm().demand_general = 30;
  generate_after(0);
  const size_t before = city->visitors.size();
  // A rival company's restaurant is passed over.
  const u16 own = firm().group_recno;
  const i16 rival = group_array.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255));
  firm().group_recno = u16(rival);
  ASSERT_NE(firm().get_ai_group(), nullptr);
  generate_after(11);
  EXPECT_EQ(city->visitors.size(), before);
  EXPECT_FLOAT_EQ(firm().visitor_fraction, 0);
  firm().group_recno = own;
  group_array.del_group(rival);

  // Nor does anyone come while a title screen or the demo screen shows.
  OneScreenShown screens;
  SeamSwap<PanelSeam> screens_swap{panel_seam, install_panel_seam, screens};
  for (const int step : {int(panel_step::main_menu), int(panel_step::select_campaign_panel),
                         int(panel_step::sand_box_panel), int(panel_step::credits_screen)}) {
    screens.shown = step;
    generate_after(11);
    EXPECT_EQ(city->visitors.size(), before) << step;
  }
  screens.shown = -1;
  demo_screen.active = 1;
  generate_after(11);
  demo_screen.active = 0;
  EXPECT_EQ(city->visitors.size(), before);
  // Once they are gone the restaurant gets its visitors.
  generate_after(11);
  EXPECT_GT(city->visitors.size(), before);
}

// ---- the removal loops as first written ----

// WalkerArray::process deleting each done walker at once.
void literal_walker_process() {
  if (sys.speed == 0) return;
  for (i32 n = walker_array.size(); n >= 1; --n)
    if (Walker* w = walker_array[n]; w && !w->is_done()) w->process_move();
  for (i32 n = walker_array.size(); n >= 1; --n)
    if (const Walker* w = walker_array[n]; w && w->is_done()) walker_array.del(u32(n));
}

// The pedestrian step of the generation, its cull taking the r-th removable
// walker out of a plain list and sending it home at once. An emitter whose
// spawn points are in view is left after its first refused visitor.
void literal_pedestrian_step(City& city, float& last_depart) {
  const float interval = float(gameplay_real(game_play_res.value("GVISITOR", "GVISINTR")));
  const double ratio = gameplay_real(game_play_res.value("WALKER", "POPRATIO"));
  const auto since = [](float m) {
    const float d = game_clock.minute - m;
    return d < 0 ? d + 1440.0f : d;
  };
  const i32 g = visitor_array.restaurant_rate(std::clamp(i32(game_clock.minute / 60.0f), 0, 23));
  if (last_depart < 0) last_depart = game_clock.minute;
  if (city.population == 0) return;
  const auto size_of = [](const Visitor& v) { return v.party ? i32(v.party->member_count) : 1; };
  i32 count = 0;
  for (size_t pos = city.walkers.size(); pos > 0; pos = std::min(pos - 1, city.walkers.size())) {
    const u32 n = city.walkers[pos - 1];
    const Visitor* v = walker_array[i32(n)] ? walker_array[i32(n)]->get_visitor() : nullptr;
    if (v && (v->f.scripted || v->f.special_customer) && walker_array.can_remove(n))
      walker_array.send_home(n);
    else
      ++count;
  }
  const double share = double(i8(city_res[i16(city.city_res_id)].walker_share));
  const i32 target = i32(std::clamp(std::round(double(city.population) * share * ratio * g / 1e4), 0.0, 32767.0));
  if (count < target && since(last_depart) > interval) {
    last_depart = game_clock.minute;
    for (size_t e = city.walker_emitters.size(); e-- > 0;) {
      WalkerEmitter* em = walker_emitter_array[city.walker_emitters[e]];
      if (!em || em->waiting_count() == 0) continue;
      if (count >= target) break;
      for (i32 pos = em->waiting_count(); pos > 0;) {
        Visitor* v = em->get_waiting(pos);
        pos = std::min(pos - 1, em->waiting_count());
        if (!v || v->f.walker || v->f.unit || !v->f.emitter || v->party || v->age_class() == 1) continue;
        if (!literal_leave_emitter(*v, 1)) {
          if (!em->spawn_hidden()) break;
          continue;
        }
        v->roll_income_class();
        const auto settle = [&](Visitor& m) {
          m.f.origin = Visitor::kLocal;
          m.f.income_class = v->f.income_class;
        };
        settle(*v);
        if (v->party)
          for (u32 i = 1; i < v->party->member_count && i < u32(VisitorParty::kMaxMembers); ++i)
            if (Visitor* m = visitor_array[i32(v->party->members[i].visitor)]) settle(*m);
        count += size_of(*v);
        break;
      }
    }
  }
  if (count <= target) return;
  std::vector<u32> list;
  for (u32 n : city.walkers) {
    const Visitor* v = walker_array[i32(n)] ? walker_array[i32(n)]->get_visitor() : nullptr;
    if (v && !v->f.follower && walker_array.can_remove(n)) list.push_back(n);
  }
  for (i32 excess = count - target; !list.empty() && excess >= 1;) {
    const size_t i = size_t(misc.random(i32(list.size())));
    const u32 n = list[i];
    list.erase(list.begin() + std::ptrdiff_t(i));
    const Visitor* v = walker_array[i32(n)] ? walker_array[i32(n)]->get_visitor() : nullptr;
    excess -= v ? size_of(*v) : 1;
    walker_array.send_home(n);
  }
}

// Over a morning, noon and afternoon of parties leaving three emitters (one
// in view every other stretch, a quarter of the waiting children),
// wandering, culled at the hour changes, and demand parties walking into
// the restaurant: the one-pass deletions, the tree-picked cull and the
// waiting lists whose visitors know their slots make the same walkers in
// the same order, and leave the same visitors, waiting lists and generator
// state, as the loops as first written.
TEST_F(VisitorGenerationTest, FastAndLiteralStreetStepsGiveTheSameCity) {
  struct State {
    std::vector<u32> walkers;
    std::vector<float> places;
    std::vector<u32> visitors;
    std::vector<std::vector<i32>> waiting;
    std::vector<u32> made;       // each new walker's visitor, frame by frame
    std::vector<u32> customers;  // their visitors
    u32 seed = 0;
    u64 world = 0;  // the whole world's checksum
    bool operator==(const State&) const = default;
  };
  const auto run = [&](bool literal) {
    State s;
    misc.set_seed(4242);
    // The first run's customers leave with their visitors.
    while (ground().unit_count() > 0) ground().del_unit(ground().unit_count());
    visitor_array.deinit();
    city->visitors.clear();
    std::vector<u16> emitters;
    for (i32 e = 0; e < 3; ++e) {
      const PathNode* at = nodes[size_t(std::min(e * 2, 3))];
      emitters.push_back(walker_emitter_array.add(number, at->pos.x, at->pos.y - 40.0f * float(e / 2)));
      for (i32 i = 0; i < 40; ++i) {
        const u32 v = visitor_array.add(number);
        if (i % 4 == 1) visitor(v).f.age = 8;
        // Scripted residents go home whenever unseen, below the target too.
        if (i % 10 == 3) visitor(v).f.scripted = 1;
        visitor(v).f.home_emitter = visitor(v).f.emitter = emitters.back();
        walker_emitter_array[emitters.back()]->add_waiting(v);
        city->add_visitor(v);
      }
    }
    city->population = 1000;
    firm().demand_general = 40;
    firm().visitor_fraction = 0;
    firm().open_time = 600, firm().last_admission_time = 1380, firm().close_time = 1400;
    sys.game_ms = 100000;
    game_clock.minute = 10 * 60;
    visitor_array.reset_generation();
    float last_depart = -1;
    for (const i16 owner : walker_emitter_array[emitters[0]]->find_spawn_node()->owner)
      if (owner > 0) net().get_piece(owner)->actor = 77;
    for (i32 frame = 0; frame < 5000; ++frame) {
      if (frame / 400 % 2)
        actors.on_screen.insert(77);
      else
        actors.on_screen.clear();
      const size_t walking = city->walkers.size();
      sys.game_ms += 100;
      game_clock.minute += 0.1f;
      visitor_array.process_visitors_generate_walker();
      if (literal) {
        literal_pedestrian_step(*city, last_depart);
        literal_walker_process();
      } else {
        visitor_array.process_visitors_leave_walker_emitter();
        walker_array.process();
      }
      for (size_t i = std::min(walking, city->walkers.size()); i < city->walkers.size(); ++i)
        s.made.push_back(walker_array[i32(city->walkers[i])]->f.visitor);
    }
    actors.on_screen.clear();
    s.walkers = city->walkers;
    for (u32 n : city->walkers) {
      const Walker& w = *walker_array[i32(n)];
      s.places.insert(s.places.end(), {w.x, w.y, float(w.f.visitor), float(w.f.nodes[1])});
    }
    for (i32 n = 1; n <= visitor_array.size(); ++n)
      if (const Visitor* v = visitor_array[n])
        s.visitors.insert(s.visitors.end(), {u32(n), v->f.walker, v->f.emitter, u32(v->f.age), v->f.look.model});
    for (u16 e : emitters) {
      s.waiting.emplace_back();
      for (i32 i = 1; i <= walker_emitter_array[e]->waiting_count(); ++i)
        s.waiting.back().push_back(i32(walker_emitter_array[e]->waiting_no(i)));
    }
    for (i32 i = 1; i <= ground().unit_count(); ++i)
      s.customers.push_back(UnitCustomer::visitor_of(ground().get_unit(i)));
    s.seed = misc.get_seed();
    s.world = kvtest::world_checksum().total();
    for (i32 n = walker_array.size(); n >= 1; --n)
      if (walker_array[n]) walker_array.del(u32(n));
    walker_array.deinit();
    for (u16 e : emitters) walker_emitter_array.del(e);
    walker_emitter_array.deinit();
    return s;
  };
  const State fast = run(false), literal = run(true);
  EXPECT_GT(fast.walkers.size(), 0u);
  EXPECT_GT(firm().visitors_today, 0);
  EXPECT_EQ(fast.walkers, literal.walkers);
  EXPECT_EQ(fast.places, literal.places);
  EXPECT_EQ(fast.visitors, literal.visitors);
  EXPECT_EQ(fast.waiting, literal.waiting);
  EXPECT_EQ(fast.made, literal.made);
  EXPECT_FALSE(fast.customers.empty());
  EXPECT_EQ(fast.customers, literal.customers);
  EXPECT_EQ(fast.seed, literal.seed);
  EXPECT_EQ(fast.world, literal.world);
}

}  // namespace
}  // namespace roadtest
