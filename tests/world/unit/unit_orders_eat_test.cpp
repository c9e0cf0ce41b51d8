// The eating and drinking orders fed their finished actions at a table
// place: reactions, the cutlery between place and hands, the drink kinds
// and the vessel stages as the drinking time runs out.
#include <cstring>
#include <string>
#include <vector>

#include "game/tables/beverage_res.h"
#include "game/tables/item_res.h"
#include "world/firm/item_array.h"
#include "world/unit/customer_table_fixture.h"
#include "world/unit/order_feed.h"
#include "world/unit/unit_order.h"
#include "world/unit/unit_orders_eat.h"

namespace customertest {
namespace {

class UnitOrdersEatTest : public CustomerTableTest, protected unittest::OrderFeed {
 protected:
  void SetUp() override {
    CustomerTableTest::SetUp();
    game_clock.minute = 600;
  }
  void TearDown() override {
    CustomerTableTest::TearDown();
    register_unit_class(kUnitServer, nullptr);
  }
  static bool holds(Unit& u, i32 type, char hand) {
    u32 item = 0;
    char h = 0;
    return u.find_carried_item(type, item, h) && h == hand;
  }
  // The mug's three stages.
  static std::vector<i16> mug_stages() {
    std::vector<i16> ids;
    for (i32 s = 1; s <= 3; ++s) ids.push_back(i16(vessel_stages::get_layout_entry(3, s)));
    return ids;
  }
};

TEST_F(UnitOrdersEatTest, UnitOrdersEatKnifeForkReactionsAndCutleryBetweenPlaceAndHands) {
  auto places = table();
  struct Row {
    i16 argument;
    std::vector<i32> actions;
  };
  const Row rows[] = {
      {0x2014, {72, 73, 356, 32}}, {0x1005, {72, 73, 351, 32}},           {0x4005, {72, 73, 360, 32}},
      {0x0005, {72, 73, 74, 32}},  {0x3005, {72, 357, 358, 359, 74, 32}},
  };
  for (const Row& r : rows) {
    UnitCustomer& c = seat(*places[0]);
    ItemDChair& p = *places[0];
    p.attach_tableware(134, false, true);
    p.attach_tableware(132, false, true);
    begin(c, ORDER_SIT_EAT_KNIFEFORK, r.argument);
    EXPECT_EQ(c.f.cur_order.argument, r.argument & 0x0FFF);
    EXPECT_EQ(c.f.action.a1, r.argument & 0xF000);
    EXPECT_EQ(UnitOrder::call_process(c, ORDER_SIT_EAT_KNIFEFORK), 0);
    // The knife and fork are in the hands, gone from the place.
    EXPECT_TRUE(holds(c, 91, 'r'));
    EXPECT_TRUE(holds(c, 83, 'l'));
    EXPECT_EQ(p.get_attached_item(134), nullptr);
    EXPECT_EQ(p.get_attached_item(132), nullptr);
    EXPECT_EQ(c.f.order_stamp, game_clock.minute);
    std::vector<i32> seen = play(c, ORDER_SIT_EAT_KNIFEFORK);
    seen.insert(seen.begin(), 72);
    EXPECT_EQ(seen, r.actions) << std::hex << r.argument;
    EXPECT_NE(p.get_attached_item(134), nullptr);
    EXPECT_NE(p.get_attached_item(132), nullptr);
    EXPECT_FALSE(holds(c, 91, 'r'));
    places[0]->seated_unit = 0;
  }
  // Story character 4 eats with the spoon and its own clips, no reaction.
  UnitCustomer& c = seat(*places[1]);
  c.f.story_character = 4;
  places[1]->attach_tableware(136, false, true);
  begin(c, ORDER_SIT_EAT_KNIFEFORK, 0x2005);
  EXPECT_EQ(c.f.action.action, 268);
  EXPECT_EQ(c.f.action.a1, 0);
  UnitOrder::call_process(c, ORDER_SIT_EAT_KNIFEFORK);
  EXPECT_TRUE(holds(c, 111, 'r'));
  EXPECT_EQ(places[1]->get_attached_item(136), nullptr);
  EXPECT_EQ(play(c, ORDER_SIT_EAT_KNIFEFORK), (std::vector<i32>{269, 270, 32}));
  EXPECT_NE(places[1]->get_attached_item(136), nullptr);
  // A clip the order does not list ends it.
  c.set_action(150);
  EXPECT_EQ(UnitOrder::call_process(c, ORDER_SIT_EAT_KNIFEFORK), 1);
}

TEST_F(UnitOrdersEatTest, UnitOrdersEatForkAndSoupChainsEndWithTheirReaction) {
  auto places = table();
  UnitCustomer& c = seat(*places[0]);
  // The fork's satisfied reaction is plain "Eat3"; every chain ends by its
  // reaction, its cutlery back on the place.
  struct Row {
    i32 order;
    i16 argument;
    i16 cutlery;
    i32 last;
  };
  for (const Row& r : {Row{ORDER_SIT_EAT_FORK, 0x3005, 132, 74}, Row{ORDER_SIT_EAT_FORK, 0x2005, 132, 356},
                       Row{ORDER_SIT_EAT_SOUP, 0x1005, 136, 351}, Row{ORDER_SIT_EAT_SOUP, 0x3005, 136, 74}}) {
    for (u32 seed = 1; seed <= 6; ++seed) {
      misc.set_seed(seed);
      places[0]->attach_tableware(r.cutlery, false, true);
      begin(c, r.order, r.argument);
      const std::vector<i32> seen = play(c, r.order, 400);
      ASSERT_GE(seen.size(), 3u);
      EXPECT_EQ(seen[seen.size() - 2], r.last) << r.order << " " << seed;
      EXPECT_EQ(seen.back(), 32);
      for (i32 a : seen) EXPECT_TRUE(a != 357 && a != 358) << a;
      EXPECT_NE(places[0]->get_attached_item(r.cutlery), nullptr);
      EXPECT_EQ(c.carried_item_count_1() + c.carried_item_count_2(), 0);
    }
  }
  c.set_action(73);
  EXPECT_EQ(UnitOrder::call_process(c, ORDER_SIT_EAT_FORK), 1);
}

TEST_F(UnitOrdersEatTest, UnitOrdersEatDrinkKindsAndTheToast) {
  auto places = table();
  UnitCustomer& c = seat(*places[0]);
  ItemDChair& p = *places[0];
  struct Row {
    const char* beverage;
    bool glass;
    i16 argument;
    i16 kind;
    std::vector<i32> actions;
  };
  const Row rows[] = {
      {"TEA", true, 0, 1, {84, 85, 86, 88, 89, 32}},
      {"BEER", false, 0, 2, {84, 85, 87, 88, 89, 32}},
      {"COLA", false, 0, 1, {84, 85, 86, 88, 89, 32}},
      {"TEA", false, 0, 3, {90, 91, 92, 93, 94, 32}},
      {"COLA", true, 0x5000, 1, {84, 85, 361, 86, 88, 89, 32}},
  };
  for (const Row& r : rows) {
    p.detach_item(133, true);
    p.beverage = u16(beverage_res.search(r.beverage));
    if (r.glass) p.attach_tableware(133, false, true);
    c.f.partner = 5;
    begin(c, 17, r.argument);
    EXPECT_EQ(c.f.cur_order.argument, r.kind) << r.beverage;
    EXPECT_EQ(play(c, 17), r.actions) << r.beverage << " " << r.argument;
    EXPECT_EQ(c.f.partner, 0);
  }
  c.set_action(150);
  EXPECT_EQ(UnitOrder::call_process(c, 17), 0);

  // A unit that is no customer plays the plain clips and leaves the place
  // as it is.
  register_unit_class(kUnitServer, [] { return new Unit; });
  Unit& waiter = *unit_array[unit_array.add(kUnitServer)];
  waiter.f.seat_item = u32(p.item_recno);
  p.beverage = u16(beverage_res.search("TEA"));
  p.attach_tableware(133, false, true);
  begin(waiter, 17, 0x5000);
  EXPECT_EQ(waiter.f.cur_order.argument, 0);
  EXPECT_EQ(play(waiter, 17), (std::vector<i32>{84, 85, 361, 86, 88, 89, 32}));
  EXPECT_NE(p.get_attached_item(133), nullptr);
  EXPECT_EQ(waiter.carried_item_count_1() + waiter.carried_item_count_2(), 0);
}

TEST_F(UnitOrdersEatTest, UnitOrdersEatDemoBeveragesDrinkFromVesselsWithThreeStages) {
  ASSERT_GT(beverage_res.count(), 0);
  for (i32 b = 1; b <= beverage_res.count(); ++b) {
    const i16 order = beverage_res[b].eating_method.code;
    EXPECT_GE(order, 115) << beverage_res[b].code;
    EXPECT_LE(order, 121) << beverage_res[b].code;
  }
  for (i32 kind = 1; kind <= vessel_stages::kKinds; ++kind)
    for (i32 stage = 1; stage <= 3; ++stage) {
      const i32 item = vessel_stages::get_layout_entry(kind, stage);
      ASSERT_NE(item, 0) << kind << " " << stage;
      EXPECT_EQ(item_res[item].type, 65);
      EXPECT_EQ(vessel_stages::find_stage_kind(item), kind);
    }
}

TEST_F(UnitOrdersEatTest, UnitOrdersEatVesselStagesAsTheDrinkingTimeRunsOut) {
  const std::vector<i16> stages = mug_stages();
  ASSERT_EQ(vessel_stages::find_stage_kind(stages[1]), 3);
  ASSERT_EQ(vessel_stages::get_layout_entry(3, -1), stages[0]);
  EXPECT_EQ(vessel_stages::get_layout_entry(4, 1), 0);
  auto places = table();
  ItemDChair& p = *places[0];
  UnitCustomer& c = seat(p);
  ASSERT_NE(p.attach_item(stages[0], false, true), 0);
  begin(c, 119, 30);
  EXPECT_EQ(c.f.action.action, 484);
  const float begun = game_clock.minute;
  // Sips end after 10, 20 and 29 minutes: stages 1, 2, then the empty one
  // and the order's end after that sip's fifth clip.
  struct Sip {
    float minutes;
    i16 stage;
  };
  for (const Sip& s : {Sip{10, 0}, Sip{20, 1}, Sip{29, 2}}) {
    ASSERT_EQ(c.f.action.action, 484);
    EXPECT_EQ(UnitOrder::call_process(c, 119), 0);
    EXPECT_NE(p.remembered_vessel, 0);
    EXPECT_EQ(p.get_attached_item(65), nullptr);
    UnitOrder::call_process(c, 119);
    UnitOrder::call_process(c, 119);
    game_clock.minute = begun + s.minutes;
    EXPECT_EQ(UnitOrder::call_process(c, 119), 0);  // end of the fourth clip
    EXPECT_EQ(c.f.action.action, 488);
    const Item* on = p.get_attached_item(65);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->item_id, stages[size_t(s.stage)]) << s.minutes;
    EXPECT_EQ(p.remembered_vessel, 0);
    if (s.stage == 2) {
      EXPECT_EQ(UnitOrder::call_process(c, 119), 1);
      EXPECT_EQ(c.f.action.action, 32);
      break;
    }
    // Rest until the next sip.
    for (i32 i = 0; i < 50 && c.f.action.action != 484; ++i) UnitOrder::call_process(c, 119);
  }
  // Orders 115 and 116 share the hot family; without a vessel at the place
  // the order ends after the fourth clip.
  p.detach_item(65, true);
  for (i32 order : {115, 116}) {
    begin(c, order, 30);
    EXPECT_EQ(play(c, order), (std::vector<i32>{466, 467, 468, 469, 32}));
  }
}

}  // namespace
}  // namespace customertest
