#pragma once
// Seated table talk by where the partner sits (18, 19), the long wait for
// the food (71) and the scripts' temporary order (123).
#include "platform/types.h"

class Unit;
class ItemPlace;

namespace unit_orders {
void begin_sit_talk1(Unit&, ItemPlace*);
void begin_sit_talk2(Unit&, ItemPlace*);
i32 process_sit_talk(Unit&);
void begin_wait_too_long(Unit&, ItemPlace*);
i32 process_wait_too_long(Unit&);
void begin_temp(Unit&, ItemPlace*);
i32 process_temp(Unit&);
// The talk clip set's first action for the relation of the unit's place
// to its partner's: 0 across or none, 1 corner left, 2 corner right.
i32 talk_relation(const Unit& u);
}  // namespace unit_orders
