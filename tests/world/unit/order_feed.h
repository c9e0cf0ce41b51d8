#pragma once
// An order handler fed by hand: the order made current and its begin run,
// then finished actions handed to its process handler.
#include <utility>
#include <vector>

#include "world/unit/unit.h"
#include "world/unit/unit_order.h"

namespace unittest {

struct OrderFeed {
  // The order made current with its argument and its begin run; the action set.
  static i32 begin(Unit& u, i32 order, i16 argument = 0, u32 target = 0) {
    u.f.cur_order = UnitDestination::set(order, target, 0, 0, argument);
    UnitOrder::call_begin(u, order, nullptr);
    return u.f.action.action;
  }
  // The process handler after `finished` ended: its result and the new action.
  static std::pair<i32, i32> feed(Unit& u, i32 finished) {
    u.f.action.action = finished;
    const i32 r = UnitOrder::call_process(u, u.f.cur_order.order);
    return {r, u.f.action.action};
  }
  // The process handler run on the unit's own action until it answers
  // (at most `limit` times); the actions seen, the first included.
  static std::vector<i32> play(Unit& u, i32 order, i32 limit = 40) {
    std::vector<i32> seen{u.f.action.action};
    for (i32 i = 0; i < limit; ++i) {
      const i32 r = UnitOrder::call_process(u, order);
      seen.push_back(u.f.action.action);
      if (r) break;
    }
    return seen;
  }
};

}  // namespace unittest
