#pragma once
// The food service orders of waiters and kitchen porters (41-44, 48, 49,
// 56, 57); the dishes they carry are the staff's dish lists.
#include "platform/types.h"

class Unit;
class ItemPlace;

inline constexpr i32 kOrderTakeFood = 41, kOrderServeFood = 42, kOrderCollectDish = 43, kOrderPourWater = 44,
                     kOrderWashDish = 48, kOrderDishwasher = 49, kOrderLiftOut = 56, kOrderLiftIn = 57;
// Dish slot states the orders look for.
inline constexpr i32 kDishFetched = 2, kDishServed = 4;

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
