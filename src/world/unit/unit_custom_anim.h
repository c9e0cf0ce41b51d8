#pragma once
// The unit side of the custom-animation scripts: a unit's repeat counters
// of Goto commands, the interface a unit that plays on a stage offers, and
// the handlers of ORDER_CUSTOM.
#include <vector>

#include "core/record_layout.h"
#include "platform/types.h"

class Unit;
class ItemPlace;

inline constexpr i32 kOrderCustom = 122;
// Actions while a script's clip plays and after its Stop.
inline constexpr i32 kActionCustomClip = 502, kActionCustomStop = 503;
// Item animation code of an item playing its own named clip.
inline constexpr i16 kItemAnimOwnClip = 41;

// The repeats left of one Goto command (4 bytes saved).
struct UnitAnimCounter {
  static constexpr u32 kSize = 4;
  u16 command = 0;    // the Goto's command number in the custom-animation table
  i16 remaining = 0;  // below 0: repeats without end
  bool operator==(const UnitAnimCounter&) const = default;
  KV_RECORD_MEMBERS
};

// A unit that performs on a stage: the items of its performance group's
// stage, which Item_Sequence and Item_Stop animate.
class StagePerformer {
 public:
  virtual ~StagePerformer() = default;
  // Record numbers of the stage's items, in the stage's order.
  virtual void stage_items(std::vector<u32>& out) const = 0;
};

namespace unit_orders {
void begin_custom(Unit&, ItemPlace*);
i32 process_custom(Unit&);
}  // namespace unit_orders
