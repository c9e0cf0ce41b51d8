#pragma once
// The order table: one constant entry per order number with its handlers
// and flags, the order names scripts use, and the rule by which each action
// number ends.
#include "platform/types.h"

class Unit;
class ItemPlace;

inline constexpr i32 kUnitOrderCount = 124;
inline constexpr i32 kUnitActionCount = 509;

// Order numbers the framework and its first families name.
enum UnitOrderNo : i32 {
  ORDER_STOP = 0,
  ORDER_SIT_WAIT = 1,
  ORDER_SIT_AWHILE = 2,
  ORDER_MOVE = 3,
  ORDER_SIT_FRONT = 4,
  ORDER_SIT_BACK = 5,
  ORDER_SIT_BOOTH = 6,
  ORDER_STAND_UP_FRONT = 7,
  ORDER_STAND_UP_BACK = 8,
  ORDER_STAND_UP_BOOTH = 9,
  ORDER_USE_STAIR_UP = 10,
  ORDER_USE_STAIR_UP_SPECIAL = 11,
  ORDER_USE_STAIR_DOWN = 12,
  ORDER_USE_STAIR_DOWN_SPECIAL = 13,
  ORDER_SIT_EAT_KNIFEFORK = 14,
  ORDER_SIT_EAT_FORK = 15,
  ORDER_SIT_EAT_SOUP = 16,
  ORDER_SIT_TALK1 = 18,
  ORDER_SIT_TALK2 = 19,
  ORDER_COOK_CHOP = 25,
  ORDER_COOK_FRY = 26,
  ORDER_COOK_BOIL = 27,
  ORDER_PASS_DOOR = 45,
  ORDER_USE_TOILET = 46,
  ORDER_USE_SINK = 47,
  ORDER_TAKE_ORDER = 50,
  ORDER_PLACE_ORDER = 51,
  ORDER_TAKE_BILL = 52,
  ORDER_PAY_BILL = 53,
  ORDER_GREETING = 54,
  ORDER_GREETED = 55,
  ORDER_WAIT_ORDER_TOO_LONG = 71,
  ORDER_COOK_MAKE_ICE_CREAM = 99,
  ORDER_COOK_BLEND_NEW = 100,
  ORDER_COOK_MAKE_TEA = 101,
  ORDER_COOK_MAKE_ICED_TEA = 102,
  ORDER_COOK_MAKE_COFFEE = 103,
  ORDER_COOK_MAKE_SANDWICH = 104,
  ORDER_COOK_DECORATE_COFFEE = 105,
  ORDER_COOK_MOLD_CAKE = 106,
  ORDER_COOK_KNEAD = 107,
  ORDER_COOK_MIX_CAKE = 108,
  ORDER_COOK_MIX_DOUGH = 109,
  ORDER_COOK_FREEZE_PUDDING = 110,
  ORDER_TEMP = 123,
};

struct UnitOrder {
  void (*begin)(Unit&, ItemPlace*) = nullptr;
  i32 (*process)(Unit&) = nullptr;
  u8 walk_first = 0;
  u8 in_place = 0;
  u8 uses_item = 0;

  // Null place: a cleared one. Orders outside 0..123 do nothing / answer 0.
  static void call_begin(Unit& unit, i32 order, ItemPlace* place);
  static i32 call_process(Unit& unit, i32 order);
};

// Null outside 0..123.
const UnitOrder* unit_order(i32 order);
// The order of that name without regard to case; -1 when none.
i32 order_by_name(const char* name);
// The order's name; empty for orders tasks give by number only.
const char* unit_order_name(i32 order);

// How an action ends (the action step's rule).
enum class ActionRule : u8 {
  never,        // never by itself
  idle,         // clip end, or at once under ORDER_MOVE
  walk,         // the walking step
  wait,         // the wait-and-resume step
  turn,         // turn on the spot to the facing a1
  clip,         // clip end
  sit_timed,    // game minutes since the order stamp above the argument
  stand_check,  // the standing spot beside the seat is free
  stairs,       // the stairs step
  eating,       // the task state's eating progress
  timed_clip,   // minutes above the argument and clip end
  server,       // a waiter whose chair is free ends at once, else clip end
  millis,       // game milliseconds since the order stamp reach the argument
  move_only,    // only under ORDER_MOVE
};
// `never` outside 0..508.
ActionRule action_rule(i32 action);

// The first families' handlers (unit_orders_body.cpp, unit_orders_door.cpp).
namespace unit_orders {
void begin_stop(Unit&, ItemPlace*);
i32 process_stop(Unit&);
void begin_sit_wait(Unit&, ItemPlace*);
i32 process_sit_wait(Unit&);
void begin_sit_awhile(Unit&, ItemPlace*);
i32 process_sit_awhile(Unit&);
void begin_move(Unit&, ItemPlace*);
i32 process_move(Unit&);
void begin_sit(Unit&, ItemPlace*);
i32 process_sit_front(Unit&);
i32 process_sit_back(Unit&);
i32 process_sit_booth(Unit&);
void begin_stand_up_front(Unit&, ItemPlace*);
i32 process_stand_up_front(Unit&);
// Back of a chair and booth: wait until the standing spot is free.
void begin_stand_up_seat(Unit&, ItemPlace*);
i32 process_stand_up_back(Unit&);
i32 process_stand_up_booth(Unit&);
void begin_stairs(Unit&, ItemPlace*);
i32 process_stairs(Unit&);
void begin_pass_door(Unit&, ItemPlace*);
// 2 when the door has gone.
i32 process_pass_door(Unit&);
void begin_use_toilet(Unit&, ItemPlace*);
i32 process_use_toilet(Unit&);
void begin_use_sink(Unit&, ItemPlace*);
i32 process_use_sink(Unit&);
// The table's fallback, which no order number reaches: action 0 at begin,
// process 0, so the order ends as failed.
void begin_none(Unit&, ItemPlace*);
i32 process_none(Unit&);
}  // namespace unit_orders
