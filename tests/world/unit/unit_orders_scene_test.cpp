// Story-scene and ending orders fed finished actions: each order's clips
// as a row, the ending's props, the duck put down facing its direction,
// the held walk, and a rest clip timed by the game clock.
#include <vector>

#include "game/game_clock.h"
#include "world/unit/order_feed_fixture.h"
#include "world/unit/unit_orders_scene.h"

namespace {

class UnitOrdersSceneTest : public unittest::OrderFeedTest {
 protected:
  static i32 prop_type(const Unit& u, i32 list, i32 slot) {
    // A number with no item behind it gives type 0, so an absent prop fails the comparison instead
    // of being dereferenced.
    const Item* item = item_array[i32(u.props[list][slot].item)];
    return item ? item->item_type : 0;
  }
  static const char* prop_name(const Unit& u, i32 list, i32 slot) {
    const Item* item = item_array[i32(u.props[list][slot].item)];
    return item ? item_res[item->item_id].name : "";
  }
};

TEST_F(UnitOrdersSceneTest, SceneOrdersPlayTheirLeadInAndCompleteInTheirPose) {
  struct Row {
    i32 order, lead, second, last;
  };
  // A second of 0 means the lead clip is followed directly by the final pose. Order 77 takes the
  // longer way: 372 ends and starts 373, whose end completes the order in 374.
  const std::vector<Row> rows = {
      {72, 362, 0, 363},   {73, 364, 0, 365},   {74, 366, 0, 367}, {75, 368, 0, 369}, {76, 370, 0, 371},
      {77, 372, 373, 374}, {78, 375, 376, 377}, {79, 378, 0, 379}, {80, 380, 0, 381}, {81, 382, 0, 383},
      {82, 384, 0, 385},   {83, 386, 0, 387},   {84, 388, 0, 389}, {86, 393, 0, 394}, {87, 395, 0, 396},
      {88, 397, 0, 398},   {89, 399, 0, 400},   {90, 401, 0, 402}, {93, 409, 0, 32},  {94, 410, 0, 32},
      {95, 411, 0, 32},    {96, 412, 0, 32},    {97, 413, 0, 0},   {98, 414, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.order);
    Unit& u = unit();
    EXPECT_EQ(begin(u, r.order), r.lead);
    // Action 5 is in none of these chains: its end leaves the order running and the action
    // unchanged.
    EXPECT_EQ(feed(u, 5), (std::pair<i32, i32>{0, 5}));
    if (r.second) {
      EXPECT_EQ(feed(u, r.lead), (std::pair<i32, i32>{0, r.second}));
    }
    EXPECT_EQ(feed(u, r.second ? r.second : r.lead), (std::pair<i32, i32>{1, r.last}));
    // Rows ending in 0 or 32 have no pose of their own, so the move-only rule is checked for the
    // others.
    if (r.last > 32) {
      EXPECT_EQ(action_rule(r.last), ActionRule::move_only);
    }
  }
  // The wine bottle comes with the ninth talk step.
  Unit& u = unit();
  begin(u, 89);
  EXPECT_STREQ(prop_name(u, 1, 0), "End_wine");
}

TEST_F(UnitOrdersSceneTest, OvenOutLeavesTheUnitHoldingThreeProps) {
  Unit& u = unit();
  EXPECT_EQ(begin(u, kOrderOvenOut), 390);
  EXPECT_EQ(prop_type(u, 1, 0), 86);
  EXPECT_EQ(prop_type(u, 0, 0), 85);
  // Begin puts one prop in each list; the duck joins the first list's second slot once 390 has
  // ended.
  EXPECT_EQ(feed(u, 390), (std::pair<i32, i32>{0, 391}));
  EXPECT_STREQ(prop_name(u, 0, 1), "End_duck");
  EXPECT_EQ(feed(u, 7), (std::pair<i32, i32>{0, 7}));
  EXPECT_EQ(feed(u, 391), (std::pair<i32, i32>{1, 392}));
}

TEST_F(UnitOrdersSceneTest, PuttingTheDuckDownTurnsToItsDirectionOnlyWhenNeeded) {
  Unit& u = unit();
  u.f.facing = 128;  // direction 4
  EXPECT_EQ(begin(u, kOrderPutDownDuck, 4), 20);
  // Direction 4 becomes the turn's target as 4 * 32 = 128.
  EXPECT_EQ(u.f.action.a1, 128);
  EXPECT_EQ(feed(u, 20), (std::pair<i32, i32>{0, 404}));
  // Type 85 must be taken first: it fills slot 0 and the duck slot 1, the slot checked for being
  // empty after 404.
  u.carry_item(85, 'l', 10);
  u.carry_item_by_name("End_duck", 'l', 10);
  EXPECT_EQ(feed(u, 404), (std::pair<i32, i32>{0, 405}));
  EXPECT_EQ(prop_type(u, 0, 0), 85);
  EXPECT_EQ(u.props[0][1].item, 0u);
  EXPECT_EQ(feed(u, 405), (std::pair<i32, i32>{1, 406}));

  Unit& other = unit();
  other.f.facing = 0;
  begin(other, kOrderPutDownDuck, 4);
  EXPECT_EQ(feed(other, 11), (std::pair<i32, i32>{0, 20}));
  EXPECT_EQ(other.f.action.a1, 128);
}

TEST_F(UnitOrdersSceneTest, TheEndingWalkHoldsItsPoseAndTheRestClipWaitsItsMinutes) {
  Unit& u = unit();
  EXPECT_EQ(begin(u, kOrderEndingWalk), 408);
  EXPECT_EQ(feed(u, 11), (std::pair<i32, i32>{0, 408}));
  // 408 follows itself with result 0, so the clip's end does not complete this order.
  EXPECT_EQ(feed(u, 408), (std::pair<i32, i32>{0, 408}));

  const float saved = game_clock.minute;
  game_clock.minute = 600;
  Unit& lover = unit();
  // The stamp and the argument 2 set the wait: at 602 exactly two minutes have passed and 372
  // stays, at 602.5 the limit is exceeded and 373 starts.
  lover.f.order_stamp = 600;
  ASSERT_EQ(lover.go_to(UnitDestination::set(77, 0, 0, 0, 2)), 2);
  EXPECT_EQ(lover.f.action.action, 372);
  game_clock.minute = 602;
  lover.process_order();
  EXPECT_EQ(lover.f.action.action, 372);
  game_clock.minute = 602.5f;
  lover.process_order();
  EXPECT_EQ(lover.f.action.action, 373);
  // 373 needs no wait: with the clock unmoved, the next call reaches 374 and clears the current
  // order.
  lover.process_order();
  EXPECT_EQ(lover.f.action.action, 374);
  EXPECT_EQ(lover.f.cur_order.order, 0);
  game_clock.minute = saved;
}

}  // namespace
