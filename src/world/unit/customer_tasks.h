#pragma once
// The customer's small tasks beside the meal: going to another storey,
// entering, leaving through the door zone, table talk, the restroom and a
// table's celebration. Each is a begin / process / order-done / end entry
// of the customer's task table.
#include <vector>

#include "world/unit/unit.h"

class ItemDChair;

namespace customer_tasks {

// Task numbers of the customer's task table.
inline constexpr u32 kGoFloor = 2, kEnter = 3, kLeave = 4, kSitTalk = 5, kGoRestroom = 6, kCelebrate = 7;

// The task record's spare bytes: the state when the last order ended
// (bytes 0-3) and the storey task's retry count (byte 4).
i32 state_at_done(const UnitTask& t);
void set_state_at_done(UnitTask& t, i32 state);
inline u8 retry_count(const UnitTask& t) { return t.vars[4]; }
inline void set_retry_count(UnitTask& t, u8 n) { t.vars[4] = n; }

// The dining place of the unit's seat item; null when it sits elsewhere.
ItemDChair* dining_place_of(const Unit& u);
// The live places linked to the table that heads the place's set, by
// seat slot; empty without a table head.
std::vector<ItemDChair*> table_places(const ItemDChair& place);
// Both customers' visitors belong to one party.
bool same_party(const UnitCustomer& a, const UnitCustomer& b);

void go_floor_begin(Unit& u);
void go_floor_process(Unit& u);
void go_floor_done(Unit& u, i16 success);
void enter_begin(Unit& u);
void enter_process(Unit& u);
void enter_done(Unit& u, i16 success);
void leave_begin(Unit& u);
void leave_process(Unit& u);
void leave_done(Unit& u, i16 success);
void sit_talk_begin(Unit& u);
void sit_talk_process(Unit& u);
void sit_talk_done(Unit& u, i16 success);
void sit_talk_end(Unit& u);
void restroom_begin(Unit& u);
void restroom_process(Unit& u);
void restroom_done(Unit& u, i16 success);
void restroom_end(Unit& u);
void celebrate_begin(Unit& u);
void celebrate_process(Unit& u);
void celebrate_done(Unit& u, i16 success);
void no_end(Unit& u);

}  // namespace customer_tasks
