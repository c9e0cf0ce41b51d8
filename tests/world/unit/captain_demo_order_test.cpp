// Treize à table of the built demo data as its captain works there: where
// he stands to take a seated guest's order, where the waiter takes a cooked
// dish and where the kitchen's tools are used are free and reached from the
// door; a couple that sits down has its order taken, and with a chef and a
// waiter the dish is served and paid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "support/copper_pot_suite.h"
#include "world/firm/item.h"
#include "world/firm/item_place.h"
#include "world/food/recipe_array.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_order.h"
#include "world/unit/unit_orders_service.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/inventory_array.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_receptionist.h"
#include "world/staff/unit_server.h"
#include "world/unit/unit_chef.h"

namespace {

constexpr i32 kOrderPlaceWalker = 10;

class CaptainDemoOrderTest : public kvtest::CopperPotServiceSuite {
 protected:
  CaptainDemoOrderTest() : CopperPotServiceSuite("captain_demo_order", seed()) {
    city_file = "Millbrook.MAP", firm_name = "Treize \xe0 table", storeys = 1;
  }
  // Without a receptionist a party leaves at the door on one draw in two;
  // this seed keeps the couple. KV_VISIT_SEED tries another.
  static u32 seed() {
    const char* s = std::getenv("KV_VISIT_SEED");
    return s ? u32(std::strtoul(s, nullptr, 10)) : 1;
  }
  void SetUp() override {
    CopperPotServiceSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    register_unit_class(kOrderPlaceWalker, [] { return static_cast<Unit*>(new unittest::RecordingUnit); });
    register_customer_class();
    register_captain_class();
    register_chef_class();
    register_server_class();
    register_porter_class();
    register_receptionist_class();
    reset_service_constants();
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    for (i32 type : {kOrderPlaceWalker, i32(kUnitCustomer), i32(kUnitCaptain), i32(kUnitChef), i32(kUnitServer),
                     i32(kUnitPorter), i32(kUnitReceptionist)})
      register_unit_class(type, nullptr);
    reset_service_constants();
    inventory_array.deinit();
    unittest::calls().clear();
    CopperPotServiceSuite::TearDown();
  }
  // A couple at the door's waiting area, come by a road piece, that can
  // pay for anything on the menu.
  std::vector<u16> couple_at_the_door() {
    std::vector<u16> guests;
    const u32 leader = visitor_array.create_party(pot->city_no, VisitorParty::kCouple, pot->record_no);
    EXPECT_NE(leader, 0u);
    VisitorParty* party = leader ? visitor_array[i32(leader)]->party : nullptr;
    if (!party || party->member_count != 2) return guests;
    party->meal_counter = 0;
    i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
    Floor& hall = *pot->get_floor(1);
    for (u32 m = 0; m < party->member_count; ++m) {
      Visitor& v = *visitor_array[i32(party->members[m].visitor)];
      v.f.quality_expectation = 0;
      v.f.budget_level = 1000;
      const u16 unit = hall.create_unit(kUnitCustomer, x1 + 2 * i32(m), y1, nullptr, 0, v.f.record_no, 0);
      EXPECT_GT(unit, 0);
      if (!unit) return {};
      v.f.unit = unit;
      UnitCustomer& c = *UnitCustomer::of(unit);
      c.f.look.model_class = person_class;
      c.choose_anim_set();
      c.set_entry_road_piece(1);
      guests.push_back(unit);
    }
    return guests;
  }
  u16 kitchen_room() const {
    const Floor& hall = *pot->get_floor(1);
    for (i32 i = 1; i <= hall.room_count(); ++i)
      if (room_array[hall.get_room(i)]->kind == Room::kKitchen) return hall.get_room(i);
    return 0;
  }
  // On the restaurant's ground storey.
  Unit& staff(i32 type, u16 room, const char* model = nullptr) {
    return staff_in_room(*pot->get_floor(1), type, room, model);
  }
  // Each guest's meal states while it is in the restaurant, once in a row.
  struct MealStates {
    std::vector<std::vector<i32>> of;
    void log(const std::vector<u16>& guests) {
      of.resize(guests.size());
      for (size_t i = 0; i < guests.size(); ++i)
        if (const UnitCustomer* c = UnitCustomer::of(guests[i]); c && c->f.task.task == UnitCustomer::kTaskHaveMeal)
          if (of[i].empty() || of[i].back() != c->f.task.state) of[i].push_back(c->f.task.state);
    }
    // The guest moved from one state straight to the next.
    bool went(size_t i, i32 from, i32 to) const {
      if (i >= of.size()) return false;
      for (size_t k = 1; k < of[i].size(); ++k)
        if (of[i][k - 1] == from && of[i][k] == to) return true;
      return false;
    }
    std::string text(size_t i) const {
      std::string t;
      if (i < of.size())
        for (i32 s : of[i]) t += std::to_string(s) + " ";
      return t;
    }
  };
  // One frame of 16 ms through the restaurant's unit step, a game minute
  // every 100.
  void frame() {
    sys.game_ms += 16;
    game_clock.minute += 0.01f;
    pot->process_units();
  }
  // The first cell of the door's waiting area where a unit's block is free.
  void door_cell(i32& x, i32& y) const {
    i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
    const Floor& hall = *pot->get_floor(1);
    for (y = y1; y < y2; ++y)
      for (x = x1; x < x2; ++x)
        if (hall.check_area(x, y, x + 1, y + 1, true)) return;
    FAIL() << "the door's waiting area is taken";
  }
};

// Where the captain takes an order at each dining chair, where a guest
// waits and the receptionist stands at the desk, where the waiter takes a
// cooked dish and where the kitchen's tools are used.
TEST_F(CaptainDemoOrderTest, OrderPlacesAndTheDeskAreFreeAndReachedFromTheDoor) {
  struct Use {
    i16 type;  // item type; 0 for a dining chair
    i32 order, slot, count;
    const char* what;
  };
  const Use uses[] = {
      {0, ORDER_TAKE_ORDER, 0, 4, "taking an order at a dining chair"},
      {117, 0, 0, 1, "a guest at the desk"},
      {117, 0, 1, 1, "the receptionist behind the desk"},
      {12, kOrderTakeFood, 1, 1, "the waiter taking a cooked dish at the preparation table"},
      {22, 0, 0, 1, "a chef at the stove"},
      {16, 0, 0, 1, "a chef at the grill"},
      {17, 0, 0, 1, "a chef at the microwave"},
      {14, 0, 0, 1, "a chef at the blender"},
      {21, 0, 0, 1, "a porter at the sink"},
      {13, 0, 0, 1, "a porter at the dishwasher"},
  };
  Floor& hall = *pot->get_floor(1);
  // The kitchen's places are walked to from the kitchen's side of its door
  // (the hall's side is a spot of the hall, reached from the door).
  const u16 kitchen = kitchen_room();
  ASSERT_GT(kitchen, 0);
  i32 inside_x = -1, inside_y = -1;
  for (i32 i = 1; i <= hall.item_count(); ++i)
    if (Item* it = hall.get_item2(i); it && it->item_class == ItemPlace::kWallOpening) {
      ItemPlace place;
      it->get_place(place);
      i32 x = 0, y = 0, dir = 0;
      if (place.get_use_position(ItemPlace::kPlain, x, y, dir, 0, kitchen, 0) && hall.get_room_at(x, y) == kitchen)
        inside_x = x, inside_y = y;
    }
  ASSERT_GE(inside_x, 0) << "the kitchen has no door";
  for (const Use& use : uses) {
    i32 found = 0;
    for (i32 i = 1; i <= hall.item_count(); ++i) {
      Item* it = hall.get_item2(i);
      if (!it || !(use.type ? it->item_type == use.type : it->as_dining_chair() != nullptr)) continue;
      ++found;
      ItemPlace place;
      it->get_place(place);
      i32 ux = 0, uy = 0, dir = 0;
      ASSERT_TRUE(place.get_use_position(ItemPlace::kPlain, ux, uy, dir, use.order, 0, use.slot));
      SCOPED_TRACE(testing::Message() << use.what << " at " << place.x1 << "," << place.y1 << ": " << ux << "," << uy);
      EXPECT_TRUE(hall.check_area(ux, uy, ux + 1, uy + 1, true));
      i32 x = inside_x, y = inside_y;
      if (hall.get_room_at(ux, uy) != kitchen) door_cell(x, y);
      Unit& u = person(hall, kOrderPlaceWalker, x, y);
      EXPECT_TRUE(u.search_path(ux, uy, true)) << "from " << x << "," << y;
      remove_units();
    }
    EXPECT_EQ(found, use.count) << use.what;
  }
}

// Staff come in at the door and wander the hall: every spot of the hall
// where a unit fits is reached from the door.
TEST_F(CaptainDemoOrderTest, EverySpotOfTheHallIsReachedFromTheDoor) {
  Floor& hall = *pot->get_floor(1);
  i32 x = 0, y = 0;
  door_cell(x, y);
  Unit& u = person(hall, kOrderPlaceWalker, x, y);
  i32 spots = 0;
  for (i32 cy = 0; cy < hall.height(); ++cy)
    for (i32 cx = 0; cx < hall.width(); ++cx) {
      if (hall.get_room_at(cx, cy) != 0 || !hall.check_area(cx, cy, cx + 1, cy + 1, true) || (cx == x && cy == y))
        continue;
      ++spots;
      EXPECT_TRUE(u.search_path(cx, cy, true)) << "from " << x << "," << y << " to " << cx << "," << cy;
    }
  EXPECT_GT(spots, 20);
}

// A couple comes in at the door and sits; the captain, in the hall, takes
// both orders before they give up waiting.
TEST_F(CaptainDemoOrderTest, CaptainTakesTheOrderOfACoupleThatSat) {
  Floor& hall = *pot->get_floor(1);
  make_menu();
  i32 x = 0, y = 0;
  ASSERT_TRUE(hall.find_random_spot(x, y, 0));
  UnitCaptain& captain = *person(hall, kUnitCaptain, x, y).as_captain();
  captain.staff.skill = 50;
  const std::vector<u16> guests = couple_at_the_door();
  ASSERT_EQ(guests.size(), 2u);
  MealStates states;
  std::vector<i32> trace;
  const float end = game_clock.minute + 120;
  const auto ordered = [&] { return states.went(0, 8, 9) && states.went(1, 8, 9); };
  while (game_clock.minute < end && !ordered()) {
    frame();
    states.log(guests);
    const i32 s = captain.f.task.task * 100 + captain.f.task.state;
    if (trace.empty() || trace.back() != s) trace.push_back(s);
  }
  testing::Message m;
  for (i32 s : trace) m << s << " ";
  for (size_t i = 0; i < guests.size(); ++i)
    EXPECT_TRUE(states.went(i, 8, 9)) << "guest " << i << ": " << states.text(i) << " captain: " << m;
}

// The restaurant as a player staffs it: a chef in the kitchen, a captain,
// a waiter and a receptionist in the hall, the mixed casserole on the menu
// with the chef's ingredients. The captain takes the couple's orders, the
// chef cooks, the waiter takes the dish from the preparation table through
// the kitchen's door and serves it, and the guest who ate pays: the
// restaurant's month revenue grows by the bill. The kitchen's north row
// once faced its wall, so the waiter never reached the cooked dish and
// the seated guests waited until they gave up.
TEST_F(CaptainDemoOrderTest, ACookedDishIsServedAndPaidFor) {
  const u16 kitchen = kitchen_room();
  ASSERT_GT(kitchen, 0);
  UnitChef& chef = *staff(kUnitChef, kitchen, "CHEF_M").as_chef();
  staff(kUnitCaptain, 0);
  staff(kUnitServer, 0).as_server()->assigned_storey = 1;
  staff(kUnitReceptionist, 0);
  const u16 casserole = u16(recipe_res.search("MIXEDCAS"));
  ASSERT_GT(casserole, 0);
  const RecipeInfo& info = recipe_res[casserole];
  PlayerGroup& company = *pot->player_group()->as_player_group();
  for (const RecipeIngredEntry& e : info.ingredients) company.learn_ingredient(e.ingredient);
  FoodMenu& menu = *food_menu_array[pot->food_menu_recno];
  const u16 recipe = u16(recipe_array.add(casserole, true, 0));
  FoodMenuDish& dish = *menu.get_dish(menu.add_dish(recipe, 18, 1, 0, u16(chef.f.record_no)));
  for (const RecipeIngredEntry& e : info.ingredients) {
    const float portion =
        ingred_res[e.ingredient].portion_to_purchase(info.get_ingredient(info.find_ingredient(e.ingredient)).amount);
    dish.add_stock(
        chef.get_inventory(chef.add_inventory(inventory_kind::ingredient, e.ingredient, portion * 4, 90, 1))->record);
  }
  const std::vector<u16> guests = couple_at_the_door();
  ASSERT_EQ(guests.size(), 2u);
  const float revenue = pot->month_revenue();
  MealStates states;
  float paid = 0;
  const float end = game_clock.minute + 4 * 60;
  const auto gone = [&] { return !UnitCustomer::of(guests[0]) && !UnitCustomer::of(guests[1]); };
  while (game_clock.minute < end && !gone()) {
    // A guest pays as it leaves the bill's wait; what it owes is read before.
    std::vector<float> owed(guests.size(), 0);
    for (size_t i = 0; i < guests.size(); ++i)
      if (const UnitCustomer* c = UnitCustomer::of(guests[i]))
        for (i32 k = 1; k <= c->course_count(); ++k)
          if (const FoodOrder* o = food_order_array[c->course(k).food_order]; o && o->state == 4)
            owed[i] += c->course(k).price;
    frame();
    states.log(guests);
    for (size_t i = 0; i < guests.size(); ++i)
      if (states.of[i].size() >= 2 && states.of[i].back() == 14 && states.of[i][states.of[i].size() - 2] == 13 &&
          owed[i] > 0)
        paid += owed[i], owed[i] = 0;
  }
  EXPECT_TRUE(gone());
  bool served = false;
  for (size_t i = 0; i < guests.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "guest " << i << ": " << states.text(i));
    EXPECT_TRUE(states.went(i, 8, 9));  // the captain took its order
    served = served || (states.went(i, 10, 11) && states.went(i, 13, 14));
  }
  EXPECT_TRUE(served) << "no guest was served and paid: " << states.text(0) << "/ " << states.text(1);
  EXPECT_GT(paid, 0);
  EXPECT_NEAR(pot->month_revenue() - revenue, paid, 0.01f);
}

}  // namespace
