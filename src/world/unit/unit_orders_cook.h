#pragma once
// The cooking orders 25-40 (unit_orders_cook.cpp) and 99-114
// (unit_orders_pastry.cpp). Each plays a fixed chain of clips; when a clip
// ends, props go into or out of the hands, the machine starts or stops an
// item animation, items are placed on the storey or taken away, and the
// order start stamp times the main phase.
#include <initializer_list>
#include <vector>

#include "platform/types.h"

class Unit;
class ItemPlace;

namespace cook_chain {

enum class Op : u8 {
  carry,         // item type, hand letter, fade
  release_hand,  // hand letter, fade
  release_all,   // fade
  release_type,  // item type, hand letter, fade
  stamp,
  anim,         // item animation code on the order's item
  clear_anims,  // the unit's item animations
  remove_temp,  // temporary item 1 or 2
  shown_item,   // pour and sprinkle: fallback item type
  food_prop,    // dish type, drink type, hand letter, fade, fallback fade
  super_heat,
  replace,  // food item type from, to, offset a, b, flag (chefs only)
  drop,     // food item type (chefs only)
};

struct Effect {
  Op op;
  i16 v[5];
};

inline constexpr i16 kFinish = -1;

// When action `done` ends: the effects, then action `next` (or finish).
struct Link {
  i16 done;
  std::vector<Effect> effects;
  i16 next;
};

struct Chain {
  bool always_turn;  // turn first even when already facing the item
  std::vector<Effect> start;
  i16 first;
  std::vector<Link> links;
  i32 other;  // the result of an action the chain does not list
};

inline Effect carry(i16 type, char hand, i16 fade = 9) { return {Op::carry, {type, i16(hand), fade}}; }
inline Effect release_hand(char hand, i16 fade) { return {Op::release_hand, {i16(hand), fade}}; }
inline Effect release_all(i16 fade) { return {Op::release_all, {fade}}; }
inline Effect anim(i16 code) { return {Op::anim, {code}}; }
inline Effect stamp() { return {Op::stamp, {}}; }
inline Effect clear_anims() { return {Op::clear_anims, {}}; }
inline Effect remove_temp(i16 n) { return {Op::remove_temp, {n}}; }
inline Effect food_prop(i16 dish, i16 drink, char hand, i16 fade, i16 fallback) {
  return {Op::food_prop, {dish, drink, i16(hand), fade, fallback}};
}
inline Effect replace(i16 from, i16 to, i16 a, i16 b, i16 flag) { return {Op::replace, {from, to, a, b, flag}}; }
inline Effect drop(i16 type) { return {Op::drop, {type}}; }

// The oven chains with their own item in the left hand.
Chain oven_in(i16 left_item, i32 other);
Chain oven_out(i16 left_item, i32 other);
// Orders 25-40 and 99-114 (111-114 without 110's pass); null for others.
const Chain* kitchen_chain(i32 order);
const Chain* pastry_chain(i32 order);

void begin(Unit& u, const Chain& chain);
i32 process(Unit& u, const Chain& chain);
void apply(Unit& u, const Effect& e);

}  // namespace cook_chain

// Takes an item the unit placed off its storey (deleting it when its storey
// is gone) and clears the reference.
void remove_placed_item(u32& item);

namespace unit_orders {
void begin_cook(Unit&, ItemPlace*);
i32 process_cook(Unit&);
void begin_pastry(Unit&, ItemPlace*);
i32 process_pastry(Unit&);
}  // namespace unit_orders
