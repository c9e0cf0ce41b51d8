// Treize à table of the built demo data as its captain works there: where
// he stands to take a seated guest's order is free and reached from the
// door, and a couple that sits down has its order taken.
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
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    for (i32 type : {kOrderPlaceWalker, i32(kUnitCustomer), i32(kUnitCaptain)}) register_unit_class(type, nullptr);
    unittest::calls().clear();
    CopperPotServiceSuite::TearDown();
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

// Where the captain takes an order at each dining chair, and where a guest
// waits and the receptionist stands at the desk.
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
  };
  Floor& hall = *pot->get_floor(1);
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
      i32 x = 0, y = 0;
      door_cell(x, y);
      Unit& u = person(hall, kOrderPlaceWalker, x, y);
      EXPECT_TRUE(u.search_path(ux, uy, true));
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
  const u32 leader = visitor_array.create_party(pot->city_no, VisitorParty::kCouple, pot->record_no);
  ASSERT_NE(leader, 0u);
  VisitorParty* party = visitor_array[i32(leader)]->party;
  ASSERT_EQ(party->member_count, 2u);
  party->meal_counter = 0;
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
  std::vector<u16> guests;
  for (u32 m = 0; m < party->member_count; ++m) {
    Visitor& v = *visitor_array[i32(party->members[m].visitor)];
    v.f.quality_expectation = 0;
    v.f.budget_level = 1000;
    const u16 unit = hall.create_unit(kUnitCustomer, x1 + 2 * i32(m), y1, nullptr, 0, v.f.record_no, 0);
    ASSERT_GT(unit, 0);
    v.f.unit = unit;
    UnitCustomer& c = *UnitCustomer::of(unit);
    c.f.look.model_class = person_class;
    c.choose_anim_set();
    c.set_entry_road_piece(1);
    guests.push_back(unit);
  }
  // Each guest's meal states, once in a row.
  std::vector<std::vector<i32>> states(guests.size());
  std::vector<i32> trace;
  const float end = game_clock.minute + 120;
  const auto took = [](const std::vector<i32>& seen) {
    for (size_t k = 1; k < seen.size(); ++k)
      if (seen[k - 1] == 8 && seen[k] == 9) return true;
    return false;
  };
  auto ordered = [&] {
    for (const auto& seen : states)
      if (!took(seen)) return false;
    return true;
  };
  while (game_clock.minute < end && !ordered()) {
    sys.game_ms += 16;
    game_clock.minute += 0.01f;
    pot->process_units();
    for (size_t i = 0; i < guests.size(); ++i)
      if (const UnitCustomer* c = UnitCustomer::of(guests[i]); c && c->f.task.task == UnitCustomer::kTaskHaveMeal)
        if (states[i].empty() || states[i].back() != c->f.task.state) states[i].push_back(c->f.task.state);
    const i32 s = captain.f.task.task * 100 + captain.f.task.state;
    if (trace.empty() || trace.back() != s) trace.push_back(s);
  }
  testing::Message m;
  for (i32 s : trace) m << s << " ";
  for (size_t i = 0; i < guests.size(); ++i) {
    testing::Message g;
    for (i32 s : states[i]) g << s << " ";
    EXPECT_TRUE(took(states[i])) << "guest " << i << ": " << g << " captain: " << m;
  }
}

}  // namespace
