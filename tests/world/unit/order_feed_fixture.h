#pragma once
// Order handlers fed by hand: a unit in the demo restaurant, its order's
// begin run, then finished actions handed to its process handler one by one.
#include <utility>

#include "world/firm/dining_fixture.h"
#include "world/firm/item_place.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_order.h"

namespace unittest {

class OrderFeedTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    register_unit_class(kUnitServer, [] { return static_cast<Unit*>(new RecordingUnit); });
  }
  void TearDown() override {
    unit_array.clear();
    register_unit_class(kUnitServer, nullptr);
    DiningTest::TearDown();
  }
  Unit& unit(i32 type = kUnitServer) {
    Floor& f = firm_floor();
    Unit& u = *unit_array[unit_array.add(type)];
    u.init(type, f.floor_recno, 3, 3, UnitLook{});
    u.f.story_character = 0;
    return u;
  }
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
};

}  // namespace unittest
