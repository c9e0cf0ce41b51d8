// The cooking orders at the kitchen machines (25-40) fed their finished
// actions: each chain's clips, the props, the machine's item animations,
// the timed phases and the items placed for pouring and super heat.
#include "chef_fixture.h"

namespace {

using UnitOrdersCookTest = cheftest::ChefOrderTest;

using Chains = std::vector<std::pair<i32, std::vector<i32>>>;

// The clips each order plays for a unit already facing its machine, the
// first turn included, until the order is done.
void expect_chains(cheftest::ChefOrderTest& t, Unit& u, const Chains& chains) {
  for (const auto& [order, clips] : chains) {
    t.give(u, order, u32(t.machine), 0);
    std::vector<i32> seen{u.f.action.action};
    for (i32 guard = 0; guard < 20; ++guard) {
      if (t.finish(u) == 1) break;
      seen.push_back(u.f.action.action);
    }
    EXPECT_EQ(seen, clips) << order;
    EXPECT_EQ(u.f.action.action, 0) << order;
  }
}

TEST_F(UnitOrdersCookTest, UnitOrdersCookEveryChainToItsFinish) {
  UnitChef& c = chef();
  expect_chains(*this, c,
                {{25, {20, 127, 128, 129}},
                 {26, {130, 131, 132, 133}},
                 {27, {134, 135, 136, 137}},
                 {28, {138, 139, 140}},
                 {29, {20, 141, 142, 143}},
                 {30, {20, 144, 145, 146}},
                 {31, {147, 148, 149}},
                 {32, {20, 150, 151, 152}},
                 {33, {20, 153, 154, 155}},
                 {34, {20, 156, 157, 158}},
                 {35, {20, 159, 160, 161}},
                 {36, {20, 162, 163}},
                 {37, {20, 164, 165}},
                 {38, {166, 167, 168, 169, 170, 171}},
                 {39, {172, 173, 174, 175, 176}},
                 {40, {20, 177}}});
  // The walk's end starts a chain as its begin does; an action the chain
  // does not list leaves 25-28 running and ends 29-40.
  for (i32 order = 25; order <= 40; ++order) {
    give(c, order, u32(machine));
    const i32 first = c.f.action.action;
    EXPECT_EQ(finish(c, 11), 0);
    EXPECT_EQ(c.f.action.action, first) << order;
    EXPECT_EQ(finish(c, 18), order <= 28 ? 0 : 1) << order;
  }
}

TEST_F(UnitOrdersCookTest, UnitOrdersCookPropsAndMachineAnimations) {
  UnitChef& c = chef();
  // A chop turns even when facing the machine; the knife comes with the
  // turn's end and goes before the last clip.
  give(c, ORDER_COOK_CHOP, u32(machine));
  EXPECT_EQ(c.f.action.action, 20);
  EXPECT_TRUE(held(c, 'r').empty());
  finish(c);
  EXPECT_EQ(held(c, 'r'), std::vector<i32>{80});
  finish(c);
  finish(c);
  EXPECT_TRUE(held(c, 'r').empty());

  // A fry facing the machine starts at once with a pan in each hand.
  give(c, ORDER_COOK_FRY, u32(machine));
  EXPECT_EQ(c.f.action.action, 130);
  finish(c);
  EXPECT_EQ(held(c, 'r'), std::vector<i32>{75});
  EXPECT_EQ(held(c, 'l'), std::vector<i32>{96});
  c.release_carried_items(-10, true);

  // The mixer keeps vibrating after its start until a stop.
  give(c, 36, u32(machine));
  finish(c, 162);
  EXPECT_EQ(anims(c), std::vector<i32>{19});
  EXPECT_EQ(finish(c), 1);
  EXPECT_EQ(anims(c), std::vector<i32>{19});
  give(c, 37, u32(machine));
  finish(c, 164);
  EXPECT_TRUE(anims(c).empty());

  // The oven in: its animation on the machine, the tray by type, and empty
  // hands at the end.
  give(c, 38, u32(machine));
  finish(c);
  EXPECT_EQ(held(c, 'l'), (std::vector<i32>{85}));
  finish(c);
  EXPECT_EQ(held(c, 'l'), (std::vector<i32>{85, 108}));
  finish(c);
  EXPECT_EQ(anims(c), std::vector<i32>{17});
  finish(c);
  EXPECT_EQ(held(c, 'l'), (std::vector<i32>{85}));
  finish(c);
  finish(c);
  EXPECT_TRUE(held(c, 'l').empty() && held(c, 'r').empty());
  EXPECT_TRUE(anims(c).empty());

  // A machine that is gone shows no animation; the chain runs on.
  give(c, 34, 9999);
  EXPECT_EQ(finish(c), 0);
  EXPECT_TRUE(anims(c).empty());
  EXPECT_EQ(c.f.action.action, 156);
}

TEST_F(UnitOrdersCookTest, UnitOrdersCookTimedPhaseAcrossMidnight) {
  UnitChef& c = chef();
  struct Row {
    float start, before, after;
  };
  for (const Row& r : {Row{600, 605, 605.5f}, {1438, 3, 3.5f}}) {
    game_clock.minute = r.start;
    give(c, ORDER_COOK_FRY, u32(machine), 5);
    finish(c, 131);
    EXPECT_FLOAT_EQ(c.f.order_stamp, r.start);
    ASSERT_EQ(c.f.action.action, 132);
    game_clock.minute = r.before;
    EXPECT_EQ(c.process_action(), 0) << r.start;
    game_clock.minute = r.after;
    EXPECT_EQ(c.process_action(), 1) << r.start;
  }
  // Boiling without props keeps the stamp it finds: long past, it ends as
  // soon as its clip has played.
  c.f.order_stamp = 600;
  game_clock.minute = 700;
  give(c, 28, u32(machine), 5);
  finish(c, 138);
  EXPECT_FLOAT_EQ(c.f.order_stamp, 600);
  EXPECT_EQ(c.process_action(), 1);
}

TEST_F(UnitOrdersCookTest, UnitOrdersCookPourPlacesTheShownItemAhead) {
  // Not a chef: a random fork (type 2) two cells ahead, gone at the end.
  UnitCustomer& u = helper(8, 8);
  struct Row {
    u8 facing;
    i32 x, y;
  };
  for (const Row& r : {Row{0, 8, 6}, {64, 11, 8}, {128, 9, 11}, {192, 6, 9}}) {
    give(u, 29, u32(machine));
    u.f.facing = r.facing;
    finish(u, 20);
    const Item* shown = item_array[i32(u.f.held_items[0])];
    ASSERT_NE(shown, nullptr) << int(r.facing);
    EXPECT_EQ(shown->item_type, 2);
    EXPECT_EQ(std::pair(i32(shown->x1), i32(shown->y1)), std::pair(r.x, r.y)) << int(r.facing);
    EXPECT_EQ(u.f.action.action, 141);
    const u32 placed = u.f.held_items[0];
    finish(u);
    finish(u);
    EXPECT_EQ(finish(u), 1);
    EXPECT_EQ(u.f.held_items[0], 0u);
    EXPECT_EQ(item_array[i32(placed)], nullptr);
  }
  // A chef shows the dish it cooks.
  UnitChef& c = chef(8, 8);
  c.f.pos_x = c.f.pos_y = 8 * 16;
  const i32 n = order(steak_dish(), nullptr);
  hold(c, n);
  give(c, 29, u32(machine));
  c.f.facing = 0;
  finish(c, 20);
  const Item* shown = item_array[i32(c.f.held_items[0])];
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->item_id, item_res.get_dish_item(steak, 2));
  EXPECT_EQ(shown->item_id, UnitChef::get_dish_item_type(*food_order_array[n], 2));

  // A diagonal facing shows nothing; the chain runs on.
  give(u, 30, u32(machine));
  u.f.facing = 32;
  finish(u, 20);
  EXPECT_EQ(u.f.held_items[0], 0u);
  EXPECT_EQ(u.f.action.action, 144);
}

TEST_F(UnitOrdersCookTest, UnitOrdersCookFoodPropsAndSuperHeat) {
  // A chef without a valid order and a unit that is no chef take the
  // fallback dish prop at the freezer and the microwave.
  UnitChef& c = chef();
  UnitCustomer& other = helper();
  for (Unit* u : {static_cast<Unit*>(&c), static_cast<Unit*>(&other)}) {
    give(*u, 32, u32(machine));
    finish(*u);
    EXPECT_EQ(anims(*u), std::vector<i32>{24});
    finish(*u);
    EXPECT_EQ(held(*u, 'l'), std::vector<i32>{104});
    give(*u, 34, u32(machine));
    finish(*u);
    finish(*u);
    EXPECT_EQ(held(*u, 'r'), std::vector<i32>{105});
  }
  // A chef cooking a drink takes the drink's prop.
  const i32 n = order(nullptr, tea_drink());
  hold(c, n);
  c.release_carried_items(-10, true);
  give(c, 33, u32(machine));
  finish(c);
  finish(c);
  EXPECT_EQ(held(c, 'l'), std::vector<i32>{102});

  // Super heat: two sparking items at the unit's cell, gone at the end.
  c.clear_item_anims();
  give(c, 40, u32(machine));
  finish(c);
  ASSERT_NE(c.f.held_items[0], 0u);
  ASSERT_NE(c.f.held_items[1], 0u);
  EXPECT_EQ(item_array[i32(c.f.held_items[0])]->item_type, 93);
  EXPECT_EQ(item_array[i32(c.f.held_items[1])]->item_type, 94);
  EXPECT_EQ(anims(c), (std::vector<i32>{21, 22, 23}));
  EXPECT_EQ(finish(c), 1);
  EXPECT_EQ(c.f.held_items[0] | c.f.held_items[1], 0u);
  EXPECT_EQ(on_storey(93) + on_storey(94), 0);
  EXPECT_TRUE(anims(c).empty());
}

}  // namespace
