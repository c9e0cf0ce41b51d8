#pragma once
// The food service orders of waiters and kitchen porters (41-44, 48, 49,
// 56, 57), and what they ask of the unit that carries the dishes.
#include "platform/types.h"

class Unit;
class ItemPlace;
struct FoodOrder;

inline constexpr i32 kOrderTakeFood = 41, kOrderServeFood = 42, kOrderCollectDish = 43, kOrderPourWater = 44,
                     kOrderWashDish = 48, kOrderDishwasher = 49, kOrderLiftOut = 56, kOrderLiftIn = 57;
// Dish slot states the orders look for.
inline constexpr i32 kDishFetched = 2, kDishServed = 4;

// A unit with dish slots (the kitchen porter, and the waiter below).
class DishCarrier {
 public:
  virtual ~DishCarrier() = default;
  // Keeps only the slots whose food order still exists and is valid.
  virtual void purge_dish_slots() = 0;
  // The 1-based position of the first slot in the state; 0 when none.
  virtual i32 find_dish_slot(i32 state) const = 0;
  virtual i32 dish_slot_count() const = 0;
  // The food order of the slot at the position; null outside or gone.
  virtual FoodOrder* slot_food_order(i32 position) const = 0;
  // The food order's dish in the right hand; null empties the hand.
  virtual void show_dish(const FoodOrder* order) = 0;
};

// A waiter: it also serves and clears tables.
class DishServer : public DishCarrier {
 public:
  // Empty the right hand onto the food order's dining place.
  virtual void serve_dish(FoodOrder& order) = 0;
  virtual void serve_drink(FoodOrder& order) = 0;
  // The tableware taken off the place and counted as dirty dishes.
  virtual void collect_dishes(i32 place) = 0;
};

namespace unit_orders {
// Begin (and arrival): face or turn toward the arrival facing first.
void begin_take_food(Unit&, ItemPlace*);
i32 process_take_food(Unit&);
void begin_serve_food(Unit&, ItemPlace*);
i32 process_serve_food(Unit&);
void begin_collect_dish(Unit&, ItemPlace*);
i32 process_collect_dish(Unit&);
// Pouring water, washing, the dishwasher and the food lift turn first.
void begin_service_turn(Unit&, ItemPlace*);
i32 process_pour_water(Unit&);
i32 process_wash_dish(Unit&);
i32 process_dishwasher(Unit&);
i32 process_lift_out(Unit&);
i32 process_lift_in(Unit&);
}  // namespace unit_orders
