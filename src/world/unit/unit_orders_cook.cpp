// The cooking orders at the kitchen machines (25-40) and the chain player
// that the pastry orders share: chop, fry, boil, pour, sprinkle, grill, the
// freezer, the microwave, the mixer, the oven and the super heat.
#include "world/unit/unit_orders_cook.h"

#include "core/angle.h"
#include "game/game_clock.h"
#include "game/tables/item_res.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/food/food_order.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

namespace {

// These orders are data: a chain lists start effects, a first action and links. Begin turns the
// unit or starts the chain, and process finds the link of the action that ended, applies its
// effects and sets the next action until a link finishes the order. Items created on the way are
// kept in the unit's held_items or the chef's job_items, so later links can remove them.
constexpr i32 kWalkAction = 11, kTurnAction = 20;

// The food order of a chef that still validates; null for other units.
const FoodOrder* valid_chef_order(Unit& u) {
  const UnitChef* chef = u.as_chef();
  return chef ? chef->get_current_order(true) : nullptr;
}

// Pour and sprinkle show the dish or drink two cells ahead along the
// facing; a diagonal facing shows nothing.
void place_shown_item(Unit& u, i32 fallback_type) {
  i32 item = 0;
  if (const FoodOrder* o = valid_chef_order(u))
    item = o->has_dish() ? UnitChef::get_dish_item_type(*o, 2) : UnitChef::get_beverage_item_type(*o);
  // Used when the unit is no chef, has no valid order, or the order yields no item type; the prop
  // is then picked at random from the fallback type.
  if (!item) item = item_res.pick_random_item(fallback_type, nullptr, nullptr);
  Floor* fl = u.get_floor();
  if (!item || !fl) return;
  // For a unit at cell (10, 10) the item goes to (10, 8), (13, 10), (11, 13) or (8, 11) for
  // directions 0, 2, 4 and 6. The offsets are uneven, so they cannot be replaced by one distance.
  const i32 dir = ByteAngle(u.f.facing).dir8();
  i32 x = u.pos_cell_x(), y = u.pos_cell_y();
  switch (dir) {
    case 0:
      y -= 2;
      break;
    case 2:
      x += 3;
      break;
    case 4:
      x += 1, y += 3;
      break;
    case 6:
      x -= 2, y += 1;
      break;
    default:
      return;
  }
  const i32 placed = fl->create_item(i16(item), i8(dir), i16(x), i16(y), false, false);
  // Slot 0 is the one that remove_temp(1) empties at the end of pour and sprinkle. A failed
  // creation is stored as 0, which the removal ignores.
  u.f.held_items[0] = u32(placed > 0 ? placed : 0);
}

// Tries the prop that suits the order, v[0] for a dish or v[1] for a drink, with v[3] as the last
// argument. If there is no order or nothing was taken, it falls back to v[0] with v[4].
void carry_food_prop(Unit& u, const cook_chain::Effect& e) {
  const char hand = char(e.v[2]);
  i32 taken = 0;
  if (const FoodOrder* o = valid_chef_order(u)) taken = u.carry_item(o->has_dish() ? e.v[0] : e.v[1], hand, e.v[3]);
  if (!taken) u.carry_item(e.v[0], hand, e.v[4]);
}

// Animates the target machine if it still exists, then creates two items at the unit's own cell in
// slots 0 and 1. The single link of the super heat chain removes both and clears the animations.
void place_super_heat_items(Unit& u) {
  if (item_array[i32(u.f.cur_order.target)]) u.add_item_anim(u.f.cur_order.target, 21);
  Floor* fl = u.get_floor();
  static constexpr struct { i16 type, anim; } kItems[] = {{93, 22}, {94, 23}};
  for (i32 k = 0; k < 2; ++k) {
    const i32 id = item_res.pick_random_item(kItems[k].type, nullptr, nullptr);
    if (!id || !fl) continue;
    const i32 placed = fl->create_item(i16(id), i8(ByteAngle(u.f.facing).dir8()), i16(u.pos_cell_x()),
                                       i16(u.pos_cell_y()), false, false);
    u.f.held_items[k] = u32(placed > 0 ? placed : 0);
    if (u.f.held_items[k]) u.add_item_anim(u.f.held_items[k], kItems[k].anim);
  }
}

// A chef's food item in preparation of that type is taken off its storey.
void drop_food_item(UnitChef& chef, i32 type) {
  // A reference to the chef's slot, so remove_placed_item also sets it to 0. An item of another
  // type is left in place.
  u32& food = chef.f.job_items[2];
  const Item* it = food ? item_array[i32(food)] : nullptr;
  if (it && it->item_type == type) remove_placed_item(food);
}

// Drops the old food if its type is v[0], then puts the new item's number in the slot. A result of
// 0 leaves the slot empty and skips the use call.
void replace_food_item(UnitChef& chef, const cook_chain::Effect& e) {
  drop_food_item(chef, e.v[0]);
  ItemPlace place;
  if (const Floor* fl = chef.get_floor()) fl->find_item_place_at(chef.f.cur_order.x, chef.f.cur_order.y, 0, place);
  u32& food = chef.f.job_items[2];
  food = u32(chef.place_food_item(place, e.v[1], e.v[2], e.v[3], e.v[4]));
  if (food) chef.use_item(i32(food), true, -1);
}

// Start effects come before the first action, so props and animations are there when its clip
// begins.
void start_chain(Unit& u, const cook_chain::Chain& chain) {
  for (const cook_chain::Effect& e : chain.start) cook_chain::apply(u, e);
  u.set_action(chain.first);
}

}  // namespace

namespace cook_chain {

// The left-hand item appears after 167 and is released after 169, once the oven animation 17 has
// been started. The item and the answer for unlisted actions are parameters, so the same steps can
// serve different goods.
Chain oven_in(i16 left_item, i32 other) {
  return {false,
          {},
          166,
          {{166, {carry(86, 'r'), carry(85, 'l')}, 167},
           {167, {carry(left_item, 'l')}, 168},
           {168, {anim(17)}, 169},
           {169, {{Op::release_type, {left_item, i16('l'), -10}}}, 170},
           {170, {clear_anims()}, 171},
           {171, {release_all(-9)}, kFinish}},
          other};
}

// The reverse of oven_in: the oven animation 18 starts first, and the left-hand item is taken up
// only after 174.
Chain oven_out(i16 left_item, i32 other) {
  return {false,
          {},
          172,
          {{172, {carry(86, 'r'), carry(85, 'l')}, 173},
           {173, {anim(18)}, 174},
           {174, {carry(left_item, 'l')}, 175},
           {175, {{Op::release_type, {left_item, i16('l'), -10}}, clear_anims()}, 176},
           {176, {release_all(-9)}, kFinish}},
          other};
}

namespace {

// Built once on the first call and kept, so pointers into it stay valid. The position is the order
// number minus 25, so the sixteen entries must stay in order without gaps. Where a stamp is set,
// it sits on the link just before a timed clip, such as 127 before 128, because that clip counts
// its minutes from the stamp.
const std::vector<Chain>& kitchen_chains() {
  static const std::vector<Chain> chains = {
      // 25 chop
      {true,
       {carry(80, 'r')},
       127,
       {{127, {stamp()}, 128}, {128, {release_hand('r', -9)}, 129}, {129, {}, kFinish}},
       0},
      // 26 fry
      {false,
       {},
       130,
       {{130, {carry(75, 'r'), carry(96, 'l')}, 131},
        {131, {stamp()}, 132},
        {132, {release_all(-9)}, 133},
        {133, {}, kFinish}},
       0},
      // 27 boil
      {false,
       {},
       134,
       {{134, {carry(189, 'r')}, 135}, {135, {stamp()}, 136}, {136, {release_all(-9)}, 137}, {137, {}, kFinish}},
       0},
      // 28 boil without props: timed from the stamp the unit already holds
      {false, {}, 138, {{138, {}, 139}, {139, {}, 140}, {140, {}, kFinish}}, 0},
      // 29 pour
      {true,
       {{Op::shown_item, {2}}},
       141,
       {{141, {carry(101, 'r')}, 142}, {142, {release_all(-9)}, 143}, {143, {remove_temp(1)}, kFinish}},
       1},
      // 30 sprinkle
      {true,
       {{Op::shown_item, {65}}},
       144,
       {{144, {carry(112, 'r')}, 145}, {145, {release_all(-9)}, 146}, {146, {remove_temp(1)}, kFinish}},
       1},
      // 31 grill
      {false, {}, 147, {{147, {carry(110, 'r')}, 148}, {148, {release_hand('r', -9)}, 149}, {149, {}, kFinish}}, 1},
      // 32 freezer in
      {true,
       {anim(24)},
       150,
       {{150, {food_prop(104, 102, 'l', 8, 9)}, 151}, {151, {release_all(-10)}, 152}, {152, {clear_anims()}, kFinish}},
       1},
      // 33 freezer out
      {true,
       {anim(25)},
       153,
       {{153, {food_prop(104, 102, 'l', 10, 10)}, 154}, {154, {release_all(-9)}, 155}, {155, {clear_anims()}, kFinish}},
       1},
      // 34 microwave in
      {true,
       {anim(20)},
       156,
       {{156, {food_prop(105, 103, 'r', 9, 9)}, 157},
        {157, {release_hand('r', -10)}, 158},
        {158, {clear_anims()}, kFinish}},
       1},
      // 35 microwave out
      {true,
       {anim(21)},
       159,
       {{159, {food_prop(105, 103, 'r', 9, 9)}, 160},
        {160, {release_hand('r', -9)}, 161},
        {161, {clear_anims()}, kFinish}},
       1},
      // 36 mixer start: the vibration runs on after the order
      {true, {}, 162, {{162, {anim(19)}, 163}, {163, {}, kFinish}}, 1},
      // 37 mixer stop
      {true, {}, 164, {{164, {clear_anims()}, 165}, {165, {}, kFinish}}, 1},
      // 38 oven in, 39 oven out
      oven_in(108, 1),
      oven_out(109, 1),
      // 40 super heat
      {true, {{Op::super_heat, {}}}, 177, {{177, {remove_temp(1), remove_temp(2), clear_anims()}, kFinish}}, 1},
  };
  return chains;
}

}  // namespace

// Order 25 gives entry 0 and order 40 entry 15; other numbers give null.
const Chain* kitchen_chain(i32 order) {
  const std::vector<Chain>& all = kitchen_chains();
  return order >= 25 && order <= 40 ? &all[size_t(order - 25)] : nullptr;
}

}  // namespace cook_chain

// Removes the item through its floor when that floor exists, otherwise straight from the item
// array. The caller's variable is zeroed even if the item had already gone, so a second call does
// nothing.
void remove_placed_item(u32& item) {
  if (!item) return;
  if (const Item* it = item_array[i32(item)]) {
    if (Floor* fl = floor_array[it->floor_recno])
      fl->remove_item_by_recno(i32(item), false, true);
    else
      item_array.del_item(i32(item));
  }
  item = 0;
}

namespace cook_chain {

// The meaning of v depends on the operation. Hands are stored as character codes in i16 and cast
// back here.
void apply(Unit& u, const Effect& e) {
  const i16* v = e.v;
  switch (e.op) {
    case Op::carry:
      u.carry_item(v[0], char(v[1]), v[2]);
      break;
    case Op::release_hand:
      u.release_hand(char(v[0]), v[1], false);
      break;
    case Op::release_all:
      u.release_carried_items(v[0], false);
      break;
    case Op::release_type:
      u.release_item_type(v[0], char(v[1]), v[2], false);
      break;
    case Op::stamp:
      u.f.order_stamp = game_clock.minute_of_day();
      break;
    case Op::anim:
      if (item_array[i32(u.f.cur_order.target)]) u.add_item_anim(u.f.cur_order.target, v[0]);
      break;
    case Op::clear_anims:
      u.clear_item_anims();
      break;
    case Op::remove_temp:
      // Slots are counted from 1 in the chains, so remove_temp(2) empties held_items[1]; 0 would
      // index before the array.
      remove_placed_item(u.f.held_items[v[0] - 1]);
      break;
    case Op::shown_item:
      place_shown_item(u, v[0]);
      break;
    case Op::food_prop:
      carry_food_prop(u, e);
      break;
    case Op::super_heat:
      place_super_heat_items(u);
      break;
    case Op::replace:
      // Units that are not chefs have no food slot, so for them the effect is skipped and the
      // chain goes on.
      if (UnitChef* chef = u.as_chef()) replace_food_item(*chef, e);
      break;
    case Op::drop:
      if (UnitChef* chef = u.as_chef()) drop_food_item(*chef, v[0]);
      break;
  }
}

void begin(Unit& u, const Chain& chain) {
  // With always_turn the turn is played even when the facing already fits. The start effects wait
  // until it is over.
  if (chain.always_turn || u.f.facing != u.f.arrival_facing)
    u.set_action(kTurnAction, i16(u.f.arrival_facing));
  else
    start_chain(u, chain);
}

// Advances the chain by the action that ended. The end of a walk goes back to begin, and the end
// of a turn starts the chain. Chop then runs 127, 128 and 129, where the last link sets action 0
// and answers 1.
i32 process(Unit& u, const Chain& chain) {
  const i32 a = u.f.action.action;
  if (a == kWalkAction) {
    begin(u, chain);
    return 0;
  }
  if (a == kTurnAction) {
    start_chain(u, chain);
    return 0;
  }
  for (const Link& link : chain.links) {
    // The first matching link wins, so an action may appear as `done` only once in a chain.
    if (link.done != a) continue;
    for (const Effect& e : link.effects) apply(u, e);
    if (link.next == kFinish) {
      u.set_action(0);
      return 1;
    }
    u.set_action(link.next);
    return 0;
  }
  // Reached when the action belongs to no link, for instance after something else replaced it.
  // Orders 25 to 28 then answer 0, and 29 to 40 answer 1 and count as done.
  return chain.other;
}

}  // namespace cook_chain

namespace unit_orders {

void begin_cook(Unit& u, ItemPlace*) {
  // Without a chain for the number, no action is set here, and process_cook answers 0.
  if (const cook_chain::Chain* chain = cook_chain::kitchen_chain(u.f.cur_order.order)) cook_chain::begin(u, *chain);
}

i32 process_cook(Unit& u) {
  const cook_chain::Chain* chain = cook_chain::kitchen_chain(u.f.cur_order.order);
  return chain ? cook_chain::process(u, *chain) : 0;
}

}  // namespace unit_orders
