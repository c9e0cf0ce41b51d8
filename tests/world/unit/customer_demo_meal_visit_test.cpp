// A whole visit to The Copper Pot of the built demo data through the real
// unit step: a party of two comes in at the door, finds a table and sits,
// the captain takes its order, the chef cooks, the waiter serves, the party
// eats, pays, visits the restroom upstairs and leaves through the door
// zone, and the restaurant removes it, all within a bounded number of game
// hours.
//
// The clock runs a game minute every 100 frames of 16 ms. The guests'
// stage allowances are game minutes while walking is real time, so the
// pace decides whether a waiter's trips fit them; at this pace they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include "game/tables/beverage_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_attrib.h"
#include "support/copper_pot_suite.h"
#include "world/firm/food_lift.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/traffic/visitor.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_server.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_order.h"

namespace {

// A unit number no unit has: the ground tables' users in the stairs test.
constexpr i16 kTakenByOthers = 30000;

// What one guest went through, kept frame by frame while it is there.
struct GuestLog {
  std::vector<i32> states;    // each meal state once in a row
  std::vector<i32> verdicts;  // the stage verdicts as the stages end
  float stamps[UnitCustomer::kStoodUp + 1] = {};
  float paid = 0;             // the courses it paid for
  i32 served = 0;             // courses served to it
  std::set<i16> dishes;       // the dish items its place showed while it ate
  float score = -1;           // its visit score as the restaurant counted it
  bool upstairs = false;      // it climbed to the restrooms
  bool left_in_zone = false;  // last seen in the door zone
  u32 visitor = 0;
};

class CustomerDemoMealVisitTest : public kvtest::CopperPotServiceSuite {
 protected:
  CustomerDemoMealVisitTest() : CopperPotServiceSuite("customer_demo_meal_visit", seed()) {}
  // Without a receptionist a party leaves at the door on one draw in two;
  // this seed keeps the couple. KV_VISIT_SEED tries another.
  static u32 seed() {
    const char* s = std::getenv("KV_VISIT_SEED");
    return s ? u32(std::strtoul(s, nullptr, 10)) : 8;
  }
  void SetUp() override {
    CopperPotServiceSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    register_customer_class();
    register_captain_class();
    register_chef_class();
    register_server_class();
    register_porter_class();
    reset_service_constants();
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    franchise_array.deinit();
    for (i32 type : {kUnitCustomer, kUnitCaptain, kUnitChef, kUnitServer, kUnitPorter})
      register_unit_class(type, nullptr);
    reset_service_constants();
    inventory_array.deinit();
    CopperPotServiceSuite::TearDown();
  }

  Unit& staff(Floor& f, i32 type, u16 room, const char* model) { return staff_in_room(f, type, room, model); }

  // The staff (a chef and a porter in the kitchen, a captain and a waiter
  // in the hall),
  // a steak the chef has the beef for and two drinks on the menu, and a
  // couple at the door's waiting area.
  void open_for_a_couple() {
    Floor& ground = *pot->get_floor(1);
    u16 kitchen = 0;
    for (i32 i = 1; i <= ground.room_count(); ++i)
      if (room_array[ground.get_room(i)]->kind == Room::kKitchen) kitchen = ground.get_room(i);
    ASSERT_GT(kitchen, 0);
    UnitChef& chef = *staff(ground, kUnitChef, kitchen, "CHEF_M").as_chef();
    captain = staff(ground, kUnitCaptain, 0, nullptr).as_captain();
    staff(ground, kUnitPorter, kitchen, nullptr);
    waiter = staff(ground, kUnitServer, 0, nullptr).as_server();
    waiter->assigned_storey = 1;  // as the staff panel sets it: the hall's waiter

    const u16 steak = u16(recipe_res.search("STEAK1"));
    ASSERT_GT(steak, 0);
    FoodMenu& menu = *food_menu_array[pot->food_menu_recno];
    PlayerGroup& company = *pot->player_group()->as_player_group();
    for (const RecipeIngredEntry& e : recipe_res[steak].ingredients) company.learn_ingredient(e.ingredient);
    const u16 recipe = u16(recipe_array.add(steak, true, 0));
    FoodMenuDish& dish = *menu.get_dish(menu.add_dish(recipe, 18, 1, 0, u16(chef.f.record_no)));
    const u16 beef = u16(ingred_res.search("BEEF"));
    const RecipeInfo& info = recipe_res[steak];
    const float needed = ingred_res[beef].portion_to_purchase(info.get_ingredient(info.find_ingredient(beef)).amount);
    dish.add_stock(chef.get_inventory(chef.add_inventory(inventory_kind::ingredient, beef, needed * 4, 90, 1))->record);
    for (const char* drink : {"TEA", "BEER"}) {
      const u16 b = u16(beverage_res.search(drink));
      ASSERT_GT(b, 0);
      menu.add_beverage(b, beverage_res[b].price);
    }

    const u32 leader = visitor_array.create_party(pot->city_no, VisitorParty::kCouple, pot->record_no);
    ASSERT_NE(leader, 0u);
    party = visitor_array[i32(leader)]->party;
    ASSERT_EQ(party->member_count, 2u);
    party->meal_counter = 0;
    i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
    for (u32 m = 0; m < party->member_count; ++m) {
      Visitor& v = *visitor_array[i32(party->members[m].visitor)];
      v.f.quality_expectation = 0;
      v.f.budget_level = 1000;
      const u16 unit = ground.create_unit(kUnitCustomer, x1 + 2 * i32(m), y1, nullptr, 0, v.f.record_no, 0);
      ASSERT_GT(unit, 0);
      v.f.unit = unit;
      UnitCustomer& c = *UnitCustomer::of(unit);
      c.f.look.model_class = person_class;
      c.choose_anim_set();
      guests.push_back(unit);
    }
  }
  // Frames of 16 ms through the restaurant's unit step, a game minute
  // every 100, until `done` holds or the minutes have passed; what each
  // guest goes through is logged.
  template <class Done>
  bool run(float minutes, Done done) {
    logs.resize(guests.size());
    const float end = game_clock.minute + minutes;
    while (game_clock.minute < end && !done()) {
      sys.game_ms += 16;
      game_clock.minute += 0.01f;
      // The score and verdicts before the step: a stage's verdict is the
      // one the guest waited with, before the step that ended the stage.
      const i8 samples = pot->satisfaction_samples;
      std::vector<float> scores(guests.size(), -1);
      std::vector<std::array<i32, 6>> verdicts(guests.size());
      for (size_t i = 0; i < guests.size(); ++i)
        if (const UnitCustomer* c = guest(i)) {
          scores[i] = c->calc_visit_score();
          for (i32 k = 1; k <= 5; ++k) verdicts[i][size_t(k)] = c->stage_verdict(k);
        }
      pot->process_units();
      for (size_t i = 0; i < guests.size(); ++i) log_guest(i, scores[i], verdicts[i], samples);
      if (save_in_state && !saved && guest(0) && guest(0)->f.task.state == save_in_state) {
        save_and_load();
        if (HasFatalFailure()) return false;
      }
    }
    return done();
  }
  void log_guest(size_t i, float score_before, const std::array<i32, 6>& verdict, i8 samples_before) {
    GuestLog& g = logs[i];
    UnitCustomer* c = guest(i);
    if (!c) {
      // Scored in the zone, then taken away in the same step.
      if (g.score < 0 && pot->satisfaction_samples != samples_before) g.score = score_before;
      return;
    }
    if (c->f.task.task == UnitCustomer::kTaskHaveMeal && (g.states.empty() || g.states.back() != c->f.task.state)) {
      const i32 from = g.states.empty() ? 0 : g.states.back(), to = c->f.task.state;
      // A stage ends as the guest moves on: order taken, course served,
      // bill brought.
      if (from == 8 && to == 9) g.verdicts.push_back(verdict[2]);
      if (from == 10 && to == 11) g.verdicts.push_back(verdict[3]), ++g.served;
      if (from == 12 && to == 13) g.verdicts.push_back(verdict[4]);
      if (from == 13 && to == 14)
        for (i32 k = 1; k <= c->course_count(); ++k)
          if (const FoodOrder* o = food_order_array[c->course(k).food_order]; o && o->state == 5)
            g.paid += c->course(k).price;
      g.states.push_back(to);
    }
    if (Item* seat = c->f.task.state == 11 ? item_array[i32(c->f.seat_item)] : nullptr) {
      if (const Item* dish = seat->as_dining_chair()->get_attached_item(65)) g.dishes.insert(dish->item_id);
    }
    std::copy(std::begin(c->head.stamps), std::begin(c->head.stamps) + UnitCustomer::kStoodUp + 1, g.stamps);
    if (const Floor* fl = c->get_floor(); fl && fl->floor_no == 2) g.upstairs = true;
    i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    g.left_in_zone = pot->get_door_waiting_area(x1, y1, x2, y2) && c->f.floor == pot->get_floor(1)->floor_recno &&
                     c->cell_x() >= x1 && c->cell_x() <= x2 && c->cell_y() >= y1 && c->cell_y() <= y2;
    g.visitor = c->visitor_recno();
    if (g.score < 0 && pot->satisfaction_samples != samples_before) g.score = score_before;
  }
  UnitCustomer* guest(size_t i) const { return UnitCustomer::of(guests[i]); }
  bool gone() const {
    for (u16 g : guests)
      if (unit_array[g]) return false;
    return true;
  }

  // The whole visit, checked from the door to the street; with `save_in`
  // (8, 10 or 12) the units and food orders go through their saved
  // sections when the first guest reaches that state.
  void dine(i32 save_in) {
    save_in_state = save_in;
    u16 occupier = 0;
    for (u16 o : city_array[city]->firms)
      if (restaurant_of(o) == pot) occupier = o;
    ASSERT_GT(franchise_array.add(occupier, 0), 0);
    Franchise* chain = pot->franchise();
    ASSERT_NE(chain, nullptr);
    Group* company = pot->player_group();
    ASSERT_NE(company, nullptr);
    open_for_a_couple();
    ASSERT_FALSE(HasFatalFailure());
    // They came by a road piece, so their visitors can walk on.
    for (u16 g : guests) UnitCustomer::of(g)->set_entry_road_piece(1);
    const i16 seated_before = pot->customer_history[kThisMonth];
    const i16 served_before = pot->meal_counter;
    const float revenue[3] = {pot->month_revenue(), company->month_revenue(), chain->month_revenue()};
    const i8 samples_before = pot->satisfaction_samples;
    const float satisfaction_before = pot->satisfaction;

    ASSERT_TRUE(run(4 * 60, [&] { return gone(); }));
    float paid = 0, expected = satisfaction_before;
    i32 served = 0, n = samples_before;
    for (size_t i = 0; i < guests.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "guest " << i);
      const GuestLog& g = logs[i];
      // Every state of the visit, in order; a second course goes round 9-11.
      std::vector<i32> seen;
      for (i32 s : g.states)
        if (s >= 6 && (seen.empty() || seen.back() < s)) seen.push_back(s);
      EXPECT_EQ(seen, (std::vector<i32>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
      // The stamps of the stages follow each other.
      using S = UnitCustomer::Stamp;
      const S order[] = {S::kSeated, S::kOrderTaken, S::kOrderPlaced, S::kCourseServed, S::kAllEaten, S::kBillBrought};
      for (size_t k = 1; k < std::size(order); ++k) EXPECT_LE(g.stamps[order[k - 1]], g.stamps[order[k]]) << k;
      EXPECT_GE(g.stamps[S::kSeated], 12 * 60.0f);
      // No stage ran so long that the guest gave up waiting.
      EXPECT_GE(g.verdicts.size(), 3u);
      for (i32 v : g.verdicts) EXPECT_LT(v, 2);
      EXPECT_GT(g.served, 0);
      EXPECT_GE(g.dishes.size(), 2u);  // the dish passed its eaten stages
      EXPECT_GT(g.paid, 0);
      EXPECT_TRUE(g.upstairs);
      EXPECT_TRUE(g.left_in_zone);
      ASSERT_GT(g.score, 0);
      ++n;
      expected = (float(n - 1) * expected + g.score) / float(n);
      paid += g.paid;
      served += g.served;
      // Removed by the restaurant, its visitor walks on in the city.
      const Visitor* v = visitor_array[i32(g.visitor)];
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->f.unit, 0u);
      EXPECT_NE(v->f.walker, 0u);
    }
    EXPECT_EQ(pot->customer_history[kThisMonth], seated_before + 2);
    EXPECT_EQ(pot->meal_counter, served_before + served);
    EXPECT_NEAR(pot->month_revenue() - revenue[0], paid, 0.01f);
    EXPECT_NEAR(company->month_revenue() - revenue[1], paid, 0.01f);
    EXPECT_NEAR(chain->month_revenue() - revenue[2], paid, 0.01f);
    EXPECT_EQ(pot->satisfaction_samples, samples_before + 2);
    EXPECT_NEAR(pot->satisfaction, expected, 0.001f);
    // The staff alone are left, on the cells they hold.
    EXPECT_EQ(pot->unit_count(), 4);
    i32 held = 0;
    for (i32 s = 1; s <= pot->get_floor_count(); ++s) {
      const Floor& f = *pot->get_floor(s);
      for (i32 y = 0; y < f.height(); ++y)
        for (i32 x = 0; x < f.width(); ++x) held += f.cell_code(x, y) == StoreyGrid::BLOCKED_UNIT;
    }
    EXPECT_LE(held, 4 * 4);
    if (save_in) {
      EXPECT_TRUE(saved);
    }
  }

  // The units' and food orders' saved sections written and read back, the
  // storeys and items keeping the cells and users the units hold, as a
  // loaded game's storey and item sections bring them back.
  void save_and_load() {
    ByteWriter w;
    unit_array.write(w);
    food_order_array.write(w);
    const std::vector<u8> bytes = w.take();
    const i16 captain_no = captain->f.record_no, waiter_no = waiter->f.record_no;
    for (i32 r = 1; r <= unit_array.size(); ++r)
      if (Unit* u = unit_array[r]) u->f.setup_state = 0;  // gone without giving anything back
    unit_array.clear();
    food_order_array.deinit();
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(unit_array.read(r));
    ASSERT_TRUE(food_order_array.read(r));
    EXPECT_EQ(r.pos(), bytes.size());
    captain = unit_array[captain_no]->as_captain();
    waiter = unit_array[waiter_no]->as_server();
    for (u16 g : guests) EXPECT_TRUE(UnitCustomer::of(g)->party.empty());  // refilled on the next run
    saved = true;
  }

  UnitCaptain* captain = nullptr;
  UnitServer* waiter = nullptr;
  i32 save_in_state = 0;
  bool saved = false;
  VisitorParty* party = nullptr;
  std::vector<u16> guests;
  std::vector<GuestLog> logs;
};

// The couple comes in, the table search gives it two chairs of one table
// and counts two seated guests, and the first to reach its chair sits
// down to wait for the captain.
TEST_F(CustomerDemoMealVisitTest, CustomerMealTaskCoupleIsGivenATableAndSits) {
  open_for_a_couple();
  ASSERT_FALSE(HasFatalFailure());
  const i16 seated_before = pot->customer_history[kThisMonth];
  const auto sitting_down = [&](size_t i) { return guest(i) && guest(i)->f.task.state == 7; };
  ASSERT_TRUE(run(20, [&] { return sitting_down(0) && sitting_down(1); }));
  EXPECT_EQ(pot->customer_history[kThisMonth], seated_before + 2);
  const Item* chairs[2] = {item_array[i32(guest(0)->f.seat_item)], item_array[i32(guest(1)->f.seat_item)]};
  ASSERT_NE(chairs[0], nullptr);
  ASSERT_NE(chairs[1], nullptr);
  EXPECT_NE(chairs[0], chairs[1]);
  const ItemDChair* places[2] = {const_cast<Item*>(chairs[0])->as_dining_chair(),
                                 const_cast<Item*>(chairs[1])->as_dining_chair()};
  ASSERT_TRUE(places[0] && places[1]);
  EXPECT_EQ(places[0]->set_head, places[1]->set_head);
  EXPECT_TRUE(party->meal_counter & 0x0010);  // the party has its table
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(places[i]->seated_unit, i16(guests[i])) << i;

  ASSERT_TRUE(run(60, [&] {
    for (size_t i = 0; i < 2; ++i)
      if (guest(i) && guest(i)->f.task.state == 8) return true;
    return false;
  }));
  for (size_t i = 0; i < 2; ++i) {
    const UnitCustomer& c = *guest(i);
    if (c.f.task.state != 8) continue;
    EXPECT_TRUE(c.f.flags & Unit::kSeated) << i;
    EXPECT_EQ(c.f.seat_item, u32(chairs[i]->item_recno)) << i;
    EXPECT_EQ(c.head.stamps[UnitCustomer::kSeated], game_clock.minute_of_day()) << i;
  }
}

// The whole visit with the real waiter: both sit, the captain takes the
// order, the chef cooks, the waiter serves course after course, they eat,
// pay, stand up together, visit the restroom upstairs and leave through the
// door zone; the restaurant removes them, their visitors walk on, and the
// books, counters and ratings show the visit.
TEST_F(CustomerDemoMealVisitTest, CustomerMealTaskCoupleDinesFromTheDoorToTheStreet) { dine(0); }

// Saved in the middle of the visit, while waiting for the captain, for a
// course and for the bill: the visit loaded from the saved units and food
// orders goes on to the street the same way.
class CustomerDemoMealVisitSavedTest : public CustomerDemoMealVisitTest, public testing::WithParamInterface<i32> {};

TEST_P(CustomerDemoMealVisitSavedTest, CustomerMealTaskVisitSavedMidwayFinishesAfterLoading) { dine(GetParam()); }

INSTANTIATE_TEST_SUITE_P(States, CustomerDemoMealVisitSavedTest, testing::Values(8, 10, 12));

// With the ground storey's tables taken, the couple is given the table
// upstairs and climbs to it; the captain, on the ground storey, takes the
// stairs to reach it and takes the order there.
TEST_F(CustomerDemoMealVisitTest, CustomerMealTaskCaptainClimbsToATableUpstairs) {
  Floor& ground = *pot->get_floor(1);
  for (i32 i = 1; i <= ground.item_count(); ++i)
    if (Item* it = ground.get_item2(i); it && it->as_set_head()) it->claim_user_slot(kTakenByOthers, 0);
  open_for_a_couple();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(captain->f.floor, ground.floor_recno);
  const u16 upstairs = pot->get_floor(2)->floor_recno;
  bool climbed = false;
  i16 taken_on = 0;
  ASSERT_TRUE(run(2 * 60, [&] {
    climbed = climbed || captain->f.cur_order.order == ORDER_USE_STAIR_UP;
    if (captain->f.cur_order.order == ORDER_TAKE_ORDER) taken_on = i16(captain->f.floor);
    const auto ordered = [&](size_t i) { return guest(i) && guest(i)->f.task.state == 10; };
    return ordered(0) && ordered(1);
  }));
  EXPECT_TRUE(climbed);
  EXPECT_EQ(taken_on, i16(upstairs));
  for (size_t i = 0; i < guests.size(); ++i) {
    ASSERT_NE(guest(i), nullptr);
    EXPECT_EQ(guest(i)->f.floor, upstairs) << i;
    EXPECT_EQ(item_array[i32(guest(i)->f.seat_item)]->floor_recno, upstairs) << i;
  }
}

}  // namespace
