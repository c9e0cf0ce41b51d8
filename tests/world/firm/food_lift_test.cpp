// Food lifts: one lift over every storey, its parts removed together, the
// dishes waiting in it, its busy test shared with its parts, the array's
// life cycle and its saved section.
#include <gtest/gtest.h>

#include <vector>

#include "game/tables/item_res.h"
#include "platform/bytes.h"
#include "support/recording_game_seams.h"
#include "api/steps.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/food/food_order.h"

namespace {

// Each test starts with one restaurant on three empty storeys. The arrays are global, so TearDown
// empties them; otherwise a lift of an earlier test would hold slot 1, which several tests index
// directly.
class FoodLiftTest : public firmtest::FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(8, 8, &city);
    firm = &add_firm(city, 3, 1);
    // Three storeys of its own, ground first.
    firm->storey_list.clear(0);
    for (i16 s = 1; s <= 3; ++s) {
      auto* f = new Floor;
      f->init_for_firm(firm->record_no, s, nullptr, Floor::ImageKind::flc);
      const u16 recno = u16(floor_array.add(f));
      firm->storey_list.add(&recno);
    }
  }
  void TearDown() override {
    food_lift_array.deinit();
    floor_array.deinit();
    item_array.deinit();
    food_order_array.deinit();
    occupier_array.deinit();
    FirmTest::TearDown();
  }
  Floor& storey(i32 s) { return *firm->get_floor(s); }
  // create_item gives a record number while remove_item wants a 1-based position on the storey,
  // and this turns one into the other. 0 means the item is not on that storey.
  static i32 position_of(const Floor& f, i32 recno) {
    for (i32 i = 1; i <= f.item_count(); ++i)
      if (f.get_item2_recno(i) == recno) return i;
    return 0;
  }
  // A lift placed on storey 2 from its upper part at (5, 5), facing 0.
  i32 place_lift() { return storey(2).create_item(item_res.search_item("LIFTTOP1"), 0, 5, 5, true, true); }

  // views has to stand before view_swap: members are built in this order and destroyed in reverse,
  // so the recorder outlives the swap that refers to it.
  RecordingViewApi views;
  SeamSwap<ViewApi> view_swap{view_api, install_view_api, views};
  u16 city = 0;
  Firm* firm = nullptr;
};

TEST_F(FoodLiftTest, FoodLiftSpansEveryStoreyTopDownAndAnswersTheAskedStorey) {
  const i32 made = place_lift();
  ASSERT_EQ(firm->food_lift_count(), 1);
  const FoodLift* lift = food_lift_array[firm->get_food_lift(1)];
  ASSERT_NE(lift, nullptr);
  ASSERT_EQ(lift->item_count(), 3);
  // Made top down: storeys 3, 2, 1.
  struct Want {
    i32 storey;
    i16 type;
    i16 x, y;
  };
  // Facing 0, the ground part stands 3 further in x and 1 further in y than the upper ones: (5, 5)
  // gives (8, 6). It also has an item type of its own, 66 instead of 67.
  const Want want[] = {{3, 67, 5, 5}, {2, 67, 5, 5}, {1, 66, 8, 6}};
  for (i32 k = 0; k < 3; ++k) {
    const ItemFoodLift* part = lift->get_item(k + 1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->floor_recno, storey(want[k].storey).floor_recno) << k;
    EXPECT_EQ(part->item_type, want[k].type) << k;
    EXPECT_EQ(part->x1, want[k].x) << k;
    EXPECT_EQ(part->y1, want[k].y) << k;
    EXPECT_EQ(part->food_lift, lift->recno);
    EXPECT_EQ(storey(want[k].storey).item_count(), 1);
  }
  // Parts are numbered from the top, so the storey 2 part, which the placing returned, is number
  // 2.
  EXPECT_EQ(made, lift->item_recno(2));

  // From the ground part at direction 2 the upper parts stand 3 cells up.
  const i32 ground = storey(1).create_item(item_res.search_item("LIFT1"), 2, 20, 10, false, true);
  const FoodLift* second = food_lift_array[firm->get_food_lift(2)];
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ground, second->item_recno(3));
  for (i32 k = 1; k <= 2; ++k) {
    EXPECT_EQ(second->get_item(k)->x1, 20);
    EXPECT_EQ(second->get_item(k)->y1, 7);
  }
}

TEST_F(FoodLiftTest, FoodLiftPartsGoTogetherAndTheLiftWithThem) {
  const float ground = item_res[item_res.search_item("LIFT1")].price;
  const float upper = item_res[item_res.search_item("LIFTTOP1")].price;
  // Removing by the all-items list and by the free list alike.
  for (const bool listed : {false, true}) {
    const i32 made = place_lift();
    // Position 1 will do for the listed removal because the lift part is the one item on storey 2.
    // The returned value covers the ground part and both upper parts, not just the part named in
    // the call.
    const float value = listed ? storey(2).remove_listed_item(1, 0, true, true)
                               : storey(2).remove_item(position_of(storey(2), made), true, true);
    EXPECT_FLOAT_EQ(value, ground + 2 * upper) << listed;
    EXPECT_EQ(firm->food_lift_count(), 0);
    // The first pass has to leave the storeys and the lift slot empty, as the second places its
    // lift on the same cells and again expects it in slot 1.
    for (i32 s = 1; s <= 3; ++s) EXPECT_EQ(storey(s).item_count(), 0) << s;
    EXPECT_TRUE(food_lift_array.is_deleted(1));
  }
}

TEST_F(FoodLiftTest, FoodLiftPartWithoutItsLiftGoesOnItsOwn) {
  const i32 made = place_lift();
  // The items stay on their storeys, but their food_lift number now leads to no lift. Removal then
  // falls back to the single part: one upper price is returned and the ground part remains.
  food_lift_array.deinit();
  EXPECT_FLOAT_EQ(storey(2).remove_item(position_of(storey(2), made), true, true),
                  item_res[item_res.search_item("LIFTTOP1")].price);
  EXPECT_EQ(storey(2).item_count(), 0);
  EXPECT_EQ(storey(1).item_count(), 1);
}

TEST_F(FoodLiftTest, FoodLiftIsBusyWithWaitingDishesOrAUserOnAnyPart) {
  place_lift();
  FoodLift& lift = *food_lift_array[1];
  // Two orders in state 2 wait in this lift and count. The one in state 4 names this lift too but
  // does not count, and the one in state 3 names lift 9, so the result is 2.
  for (const u32 state : {2u, 2u, 4u, 3u}) {
    FoodOrder order;
    order.food_lift = state == 3 ? 9 : lift.recno;  // the last waits in another lift
    order.state = state;
    firm->add_food_order(order);
  }
  EXPECT_EQ(lift.count_waiting_orders(), 2);
  EXPECT_TRUE(lift.is_busy());
  // Going down from the last order keeps the remaining positions valid while entries are taken
  // out.
  for (i32 i = firm->get_food_order_count(); i >= 1; --i) firm->del_food_order(i);

  EXPECT_FALSE(lift.is_busy());
  // The ground part has a user slot; every part then reports busy.
  ItemFoodLift* ground = lift.get_item(3);
  ASSERT_GT(ground->user_count, 0);
  ground->claim_user_slot(4, 0);
  EXPECT_TRUE(lift.is_busy());
  // The user sits on the ground part alone. The two upper parts report it too because a part in a
  // lift answers for the whole lift.
  for (i32 k = 1; k <= 3; ++k) EXPECT_TRUE(lift.get_item(k)->is_in_use(-1)) << k;
  ground->release_user(4);
  for (i32 k = 1; k <= 3; ++k) EXPECT_FALSE(lift.get_item(k)->is_in_use(-1)) << k;
  // Lift and parts draw on each other's answers. The flag is global and must read true again
  // afterwards, since a value left over would carry into the next busy test.
  EXPECT_TRUE(food_lift_in_use_guard);
}

TEST_F(FoodLiftTest, FoodLiftArrayStartsOverAfterDeinitAndLosesTheLiftsOfADeletedRestaurant) {
  place_lift();
  place_lift();
  food_lift_array.deinit();
  EXPECT_EQ(food_lift_array.size(), 0);
  EXPECT_EQ(food_lift_array.add(firm->record_no), 1);

  const i32 recno = firm->record_no;
  occupier_array.del(recno);
  EXPECT_EQ(food_lift_array[1], nullptr);
  // A part whose item is gone counts as none.
  const i32 lift = food_lift_array.add(0);
  // No item 999 exists, so get_item gives null and is_busy has to pass over that part.
  food_lift_array[lift]->add_item(999);
  EXPECT_EQ(food_lift_array[lift]->get_item(1), nullptr);
  EXPECT_FALSE(food_lift_array[lift]->is_busy());
}

TEST_F(FoodLiftTest, FoodLiftSettingsAndArrayComeWithTheGameSteps) {
  FirmGameLink link;
  food_lift_max_order = 0;
  link.load(ResStep::food_lift_max_order);
  EXPECT_EQ(food_lift_max_order, 4);  // the demo FOODLIFT maxOrder
  link.load(ResStep::item_tv_period);
  EXPECT_FLOAT_EQ(ItemTV::picture_period, 4.0f);
  ItemTV::picture_period = 0;
  link.init_ingame(IngameStep::food_lift_array);
  place_lift();
  link.deinit_ingame(IngameStep::food_lift_array);
  EXPECT_EQ(food_lift_array.size(), 0);
}

TEST_F(FoodLiftTest, FoodLiftSectionRoundTripsAndRefusesDamage) {
  place_lift();
  food_lift_array.add(firm->record_no);
  // Slot 2 is freed before saving, so the section holds a live lift and a deleted slot, and the
  // loaded array must keep both.
  food_lift_array.del(2);
  ByteWriter w;
  food_lift_array.write(w);
  const std::vector<u8> bytes = w.bytes();
  food_lift_array.deinit();

  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(food_lift_array.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  ASSERT_EQ(food_lift_array.size(), 2);
  EXPECT_EQ(food_lift_array[1]->item_count(), 3);
  EXPECT_EQ(food_lift_array[1]->firm_recno, firm->record_no);
  EXPECT_TRUE(food_lift_array.is_deleted(2));
  // The freed slot is handed out again.
  EXPECT_EQ(food_lift_array.add(firm->record_no), 2);

  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  std::vector<u8> moved = bytes;
  moved[3] = 2;  // lift 1 says it is record 2
  std::vector<u8> negative = bytes;
  // The slot count is a little-endian 16-bit number in bytes 0 and 1. With 0x80 as its high byte
  // the count 2 becomes 0x8002, which is -32766 when read as signed.
  negative[1] = 0x80;
  const Case cases[] = {{"cut", std::vector<u8>(bytes.begin(), bytes.end() - 3)},
                        {"record elsewhere", moved},
                        {"negative count", negative}};
  for (const Case& c : cases) {
    ByteReader bad(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(food_lift_array.read(bad)) << c.what;
  }
}

}  // namespace
