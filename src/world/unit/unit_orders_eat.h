#pragma once
// A seated customer's eating and drinking orders: knife and fork, fork,
// soup, the glass or cup at the place (14-17) and the vessel drinks
// (115-121), with the cutlery and vessels moving between place and hands.
#include "platform/types.h"

class Unit;
class ItemPlace;

namespace unit_orders {
void begin_eat_knife_fork(Unit&, ItemPlace*);
i32 process_eat_knife_fork(Unit&);
void begin_eat_fork(Unit&, ItemPlace*);
i32 process_eat_fork(Unit&);
void begin_eat_soup(Unit&, ItemPlace*);
i32 process_eat_soup(Unit&);
void begin_drink(Unit&, ItemPlace*);
i32 process_drink(Unit&);
void begin_drink_vessel(Unit&, ItemPlace*);
i32 process_drink_vessel(Unit&);
}  // namespace unit_orders

// The vessel-stage table: three vessel kinds (the hot-drink saucers and
// the mug), each with its stages 1 (full) to 3 (empty) as the items named
// after the kind with "-L1" to "-L3".
namespace vessel_stages {
inline constexpr i32 kKinds = 3;
// The kind whose stage items include the item, 0 when none.
i32 find_stage_kind(i32 item_id);
// The item of that stage (-1 counts as 1); 0 outside the table.
i32 get_layout_entry(i32 kind, i32 stage);
}  // namespace vessel_stages
