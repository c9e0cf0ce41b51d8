#pragma once
// A restaurant storey with staff units on it: the staff class registered
// for the chef's, the waiter's and the porter's types, the morale keys at
// known values.
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/staff_attrib.h"
#include "game/tables/staff_res.h"
#include "world/firm/dining_fixture.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_look.h"

namespace stafftest {

// STAFF records of the demo table.
inline constexpr i32 kArno = 3;  // a man of 33, salary 2,400, skill 60
inline constexpr i32 kElsa = 4;  // a woman of 28

class StaffTest : public firmtest::DiningTest {
 protected:
  static constexpr i32 kTypes[] = {kUnitChef, kUnitServer, kUnitPorter};

  void SetUp() override {
    DiningTest::SetUp();
    for (i32 type : kTypes) register_unit_class(type, [] { return static_cast<Unit*>(new UnitStaff); });
    saved_attrib_ = staff_attrib;
    staff_attrib.tmorale = 70, staff_attrib.tmoraleo = 10;
    staff_attrib.tmorloli = 0.5f, staff_attrib.tmorupli = 1.5f;
    staff_attrib.tmstafs1 = 50, staff_attrib.tmstafs2 = 100;
    staff_attrib.tmlworkt = 8, staff_attrib.tmlworkc = 2;
    staff_attrib.tmsalaic = 0.01f, staff_attrib.tmsaladc = 0.02f;
    staff_attrib.skimorco = 60, staff_attrib.skimodiv = 100;
    staff_attrib.usprmoin = 10, staff_attrib.moralesp = 0.1f, staff_attrib.moralein = 0.1f;
    UnitStaff::reset_profit_constants();
    misc.set_seed(5);
  }
  void TearDown() override {
    unit_array.clear();
    for (i32 type : kTypes) register_unit_class(type, nullptr);
    staff_attrib = saved_attrib_;
    UnitStaff::reset_profit_constants();
    game_clock.minute = 0;
    DiningTest::TearDown();
  }
  std::string extra_constants() override { return "{STAFFATT}\n[MMORAPRO]10\n[MORAPROR]0.01\n"; }

  // A staff unit of the type for the record, on the storey at (x, y).
  static UnitStaff& hire(Floor& floor, i32 type, i32 staff_id, i32 x = 3, i32 y = 3) {
    UnitStaff& u = *unit_array[unit_array.add(type)]->as_staff();
    UnitLook look;
    u.init(type, floor.floor_recno, x, y, look, u32(staff_id));
    floor.add_unit(u16(u.f.record_no), true);
    return u;
  }
  // A unit with a record but without a restaurant.
  static UnitStaff& loose(i32 type, i32 staff_id) {
    UnitStaff& u = *unit_array[unit_array.add(type)]->as_staff();
    u.init_class(u32(staff_id), 0, 0);
    return u;
  }

 private:
  StaffAttrib saved_attrib_{};
};

}  // namespace stafftest
