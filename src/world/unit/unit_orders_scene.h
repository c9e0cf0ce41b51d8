#pragma once
// The story's scene and ending orders (72-98): lead-in clips ending in
// held poses, with the ending's props.
#include "platform/types.h"

class Unit;
class ItemPlace;

inline constexpr i32 kOrderSceneFirst = 72, kOrderOvenOut = 85, kOrderPutDownDuck = 91, kOrderEndingWalk = 92,
                     kOrderSceneLast = 98;

namespace unit_orders {
// Every scene order but 85, 91 and 92: its row of lead-in and hold clips.
void begin_scene(Unit&, ItemPlace*);
i32 process_scene(Unit&);
void begin_oven_out(Unit&, ItemPlace*);
i32 process_oven_out(Unit&);
void begin_put_down_duck(Unit&, ItemPlace*);
i32 process_put_down_duck(Unit&);
void begin_ending_walk(Unit&, ItemPlace*);
i32 process_ending_walk(Unit&);
}  // namespace unit_orders
