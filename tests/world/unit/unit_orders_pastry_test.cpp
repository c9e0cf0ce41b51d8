// The dessert, drink and pastry orders (99-114) fed their finished
// actions: the chains, their props and machine animations, the food item
// in preparation turned into its next stages, and the freezer's two
// passes kept per unit.
#include "chef_fixture.h"

namespace {

using UnitOrdersPastryTest = cheftest::ChefOrderTest;

// The clips the order plays until it is done.
std::vector<i32> clips_of(cheftest::ChefOrderTest& t, Unit& u, i32 order) {
  t.give(u, order, u32(t.machine), 0);
  std::vector<i32> seen{u.f.action.action};
  for (i32 guard = 0; guard < 20 && t.finish(u) != 1; ++guard) seen.push_back(u.f.action.action);
  return seen;
}

TEST_F(UnitOrdersPastryTest, UnitOrdersPastryEveryChainToItsFinish) {
  UnitChef& c = chef();
  const std::vector<std::pair<i32, std::vector<i32>>> chains = {
      {99, {415, 416, 417}},
      {100, {418, 419, 420}},
      {101, {424, 425, 426, 427, 428}},
      {102, {421, 422, 423}},
      {103, {434, 435, 436, 429, 430, 431, 432, 433}},
      {104, {437, 438, 439}},
      {105, {440, 441, 442}},
      {106, {443, 444, 445}},
      {107, {446, 447, 448, 449, 450}},
      {108, {451, 452, 453, 454, 455, 456, 457, 458}},
      {109, {459, 460, 461, 462}},
      {110, {463, 464, 465, 463, 464}},
      {111, {166, 167, 168, 169, 170, 171}},
      {112, {172, 173, 174, 175, 176}},
      {113, {166, 167, 168, 169, 170, 171}},
      {114, {172, 173, 174, 175, 176}},
  };
  for (const auto& [order, clips] : chains) {
    EXPECT_EQ(clips_of(*this, c, order), clips) << order;
    EXPECT_EQ(c.f.action.action, 0) << order;
    EXPECT_TRUE(held(c, 'l').empty() && held(c, 'r').empty()) << order;
  }
  // Turning first when not facing the machine; an unlisted action leaves
  // 99-110 running and ends the oven variants.
  for (i32 order = 99; order <= 114; ++order) {
    give(c, order, u32(machine));
    const i32 first = c.f.action.action;
    c.f.facing = 0;
    UnitOrder::call_begin(c, order, nullptr);
    EXPECT_EQ(c.f.action.action, 20) << order;
    EXPECT_EQ(finish(c), 0);
    EXPECT_EQ(c.f.action.action, first) << order;
    EXPECT_EQ(finish(c, 18), order <= 110 ? 0 : 1) << order;
  }
}

TEST_F(UnitOrdersPastryTest, UnitOrdersPastryIceCreamTimedWithTwoProps) {
  UnitChef& c = chef();
  give(c, ORDER_COOK_MAKE_ICE_CREAM, u32(machine), 4);
  EXPECT_EQ(held(c, 'r'), std::vector<i32>{144});
  EXPECT_EQ(anims(c), std::vector<i32>{30});
  finish(c);
  EXPECT_TRUE(held(c, 'r').empty());
  EXPECT_EQ(anims(c), std::vector<i32>{31});
  ASSERT_EQ(c.f.action.action, 416);
  game_clock.minute = 12 * 60 + 4;
  EXPECT_EQ(c.process_action(), 0);
  game_clock.minute = 12 * 60 + 4.5f;
  EXPECT_EQ(c.process_action(), 1);
  finish(c);
  EXPECT_EQ(held(c, 'r'), std::vector<i32>{145});
  EXPECT_EQ(held(c, 'l'), std::vector<i32>{146});
  EXPECT_EQ(anims(c), std::vector<i32>{32});
  EXPECT_EQ(finish(c), 1);
  EXPECT_TRUE(held(c, 'r').empty() && held(c, 'l').empty());
  EXPECT_TRUE(anims(c).empty());

  // Tea: five clips, none of them timed, whatever the argument.
  give(c, ORDER_COOK_MAKE_TEA, u32(machine), 30);
  for (i32 clip = 424; clip <= 428; ++clip) {
    ASSERT_EQ(c.f.action.action, clip);
    EXPECT_EQ(c.process_action(), 1) << clip;
    finish(c);
  }
  EXPECT_EQ(c.f.action.action, 0);
}

TEST_F(UnitOrdersPastryTest, UnitOrdersPastryFoodItemStages) {
  UnitChef& c = chef();
  // A knead: the dough (167) becomes kneaded dough (168), which is gone
  // when the kneading ends; with no dough at all the kneaded one still
  // appears.
  for (const bool with_dough : {true, false}) {
    c.f.job_items[2] = 0;
    if (with_dough) {
      ItemPlace at;
      storey->get_item_place(machine, at);
      c.f.cur_order.order = ORDER_COOK_KNEAD;
      c.f.job_items[2] = u32(c.place_food_item(at, 167, 0, 0, 0));
      ASSERT_NE(c.f.job_items[2], 0u);
    }
    give(c, ORDER_COOK_KNEAD, u32(machine));
    finish(c);
    finish(c);
    EXPECT_EQ(on_storey(167), 0) << with_dough;
    ASSERT_NE(c.f.job_items[2], 0u);
    EXPECT_EQ(item_array[i32(c.f.job_items[2])]->item_type, 168);
    EXPECT_EQ(held(c, 'r'), std::vector<i32>{169});
    finish(c);
    finish(c);
    EXPECT_EQ(c.f.job_items[2], 0u);
    EXPECT_EQ(on_storey(168), 0);
    EXPECT_EQ(finish(c), 1);
  }

  // Mix dough: stamped twice, 176 -> 177 -> 178 -> gone.
  ItemPlace at;
  storey->get_item_place(machine, at);
  c.f.cur_order.order = ORDER_COOK_MIX_DOUGH;
  c.f.job_items[2] = u32(c.place_food_item(at, 176, 0, 0, 1));
  ASSERT_NE(c.f.job_items[2], 0u);
  give(c, ORDER_COOK_MIX_DOUGH, u32(machine), 3);
  game_clock.minute = 700;
  finish(c);
  EXPECT_FLOAT_EQ(c.f.order_stamp, 700);
  game_clock.minute = 710;
  finish(c);
  EXPECT_FLOAT_EQ(c.f.order_stamp, 710);
  EXPECT_EQ(c.f.action.action, 461);
  EXPECT_EQ(on_storey(176), 0);
  EXPECT_EQ(on_storey(177), 1);
  finish(c);
  EXPECT_EQ(on_storey(177) + on_storey(178), 1);
  EXPECT_EQ(finish(c), 1);
  EXPECT_EQ(on_storey(178), 0);
  EXPECT_EQ(c.f.job_items[2], 0u);

  // Mix cake by a chef: the batter (174) becomes 171 one cell across the
  // use direction, then 172 there, then nothing.
  c.f.cur_order.order = ORDER_COOK_MIX_CAKE;
  c.f.job_items[2] = u32(c.place_food_item(at, 174, 0, 0, 1));
  ASSERT_NE(c.f.job_items[2], 0u);
  const Item& batter = *item_array[i32(c.f.job_items[2])];
  const std::pair<i32, i32> cell{batter.x1, batter.y1};
  i32 ux = 0, uy = 0, dir = 0;
  ASSERT_TRUE(at.get_use_position(ItemPlace::kPlain, ux, uy, dir, ORDER_COOK_MIX_CAKE, c.f.room, 0));
  const i32 across[8][2] = {{-1, 0}, {}, {0, -1}, {}, {1, 0}, {}, {0, 1}, {}};
  give(c, ORDER_COOK_MIX_CAKE, u32(machine));
  for (i32 k = 0; k < 5; ++k) finish(c);
  EXPECT_EQ(on_storey(174), 0);
  ASSERT_EQ(on_storey(171), 1);
  const Item& mixed = *item_array[i32(c.f.job_items[2])];
  EXPECT_EQ(std::pair(i32(mixed.x1), i32(mixed.y1)),
            std::pair(cell.first + across[dir][0], cell.second + across[dir][1]));
  finish(c);
  EXPECT_EQ(on_storey(171), 0);
  EXPECT_EQ(on_storey(172), 1);
  finish(c);
  EXPECT_EQ(on_storey(172), 0);
  EXPECT_EQ(finish(c), 1);

  // Mix cake by a unit that is no chef: the props only.
  UnitCustomer& other = helper();
  const i32 items = storey->item_count();
  give(other, ORDER_COOK_MIX_CAKE, u32(machine));
  EXPECT_EQ(held(other, 'r'), std::vector<i32>{170});
  while (finish(other) != 1) EXPECT_EQ(storey->item_count(), items);
  EXPECT_EQ(other.f.job_items[2], 0u);

  // An oven out of the second kind leaves its tray (187) nowhere.
  clips_of(*this, c, 112);
  EXPECT_TRUE(held(c, 'l').empty());
  EXPECT_EQ(on_storey(187), 0);
}

TEST_F(UnitOrdersPastryTest, UnitOrdersPastryTwoChefsFreezingAtOnce) {
  UnitChef& a = chef();
  UnitChef& b = chef(8, 6);
  // Interleaved clip by clip, each runs freeze-in twice and the wait once.
  std::vector<i32> seen_a, seen_b;
  give(a, ORDER_COOK_FREEZE_PUDDING, u32(machine));
  give(b, ORDER_COOK_FREEZE_PUDDING, u32(machine));
  bool done_a = false, done_b = false;
  for (i32 guard = 0; guard < 12 && !(done_a && done_b); ++guard) {
    if (!done_a) seen_a.push_back(a.f.action.action), done_a = finish(a) == 1;
    if (!done_b) seen_b.push_back(b.f.action.action), done_b = finish(b) == 1;
  }
  const std::vector<i32> both{463, 464, 465, 463, 464};
  EXPECT_EQ(seen_a, both);
  EXPECT_EQ(seen_b, both);
  EXPECT_EQ(a.freeze_pass + b.freeze_pass, 0);
  EXPECT_TRUE(held(a, 'r').empty() && held(b, 'r').empty());

  // The pudding leaves the hand on the first pass and comes back with the
  // second.
  give(a, ORDER_COOK_FREEZE_PUDDING, u32(machine));
  EXPECT_EQ(held(a, 'r'), std::vector<i32>{166});
  EXPECT_EQ(anims(a), std::vector<i32>{39});
  finish(a);
  EXPECT_TRUE(held(a, 'r').empty());
  EXPECT_EQ(anims(a), std::vector<i32>{40});
  finish(a);
  finish(a);
  EXPECT_EQ(a.freeze_pass, 1);
  finish(a);
  EXPECT_EQ(held(a, 'r'), std::vector<i32>{166});
}

}  // namespace
