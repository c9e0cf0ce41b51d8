#pragma once
// One plain unit standing on a storey, as room and item checks see it:
// filed in the unit array and listed on the storey; gone with the object.
#include <gtest/gtest.h>

#include "world/firm/floor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace firmtest {

class UnitOnStorey {
 public:
  explicit UnitOnStorey(Floor& floor) : floor_(floor) {
    register_unit_class(kUnitServer, [] { return new Unit; });
    recno_ = u16(unit_array.add(kUnitServer));
    unit().f.floor = floor.floor_recno;
    floor.unit_list.add(&recno_);
  }
  ~UnitOnStorey() {
    floor_.unit_list.clear(0);
    unit_array.clear();
    register_unit_class(kUnitServer, nullptr);
  }
  UnitOnStorey(const UnitOnStorey&) = delete;
  UnitOnStorey& operator=(const UnitOnStorey&) = delete;

  Unit& unit() { return *unit_array[recno_]; }
  // The unit's 2 x 2 block starts at the cell.
  void stand_at(i32 cx, i32 cy) {
    unit().f.pos_x = float(cx * 16 + 8), unit().f.pos_y = float(cy * 16 + 8);
    unit().f.ground_x = i16(cx * 16), unit().f.ground_y = i16(cy * 16);
  }

 private:
  Floor& floor_;
  u16 recno_ = 0;
};

}  // namespace firmtest
