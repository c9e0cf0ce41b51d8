#pragma once
// Order handlers fed by hand: a unit in the demo restaurant, its order's
// begin run, then finished actions handed to its process handler one by one.
#include "world/firm/dining_fixture.h"
#include "world/firm/item_place.h"
#include "world/unit/order_feed.h"
#include "world/unit/unit_fixture.h"

namespace unittest {

class OrderFeedTest : public firmtest::DiningTest, protected OrderFeed {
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
};

}  // namespace unittest
