#pragma once
// Staff units as the ratings and the appeal read them: real units of the
// given types (the restaurant reads a unit's type and skill from the unit):
// chefs of the chef class, the other staff of the staff base.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "world/firm/firm_unit_query.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace firmtest {

class RatedUnits : public FirmUnitQuery {
 public:
  ~RatedUnits() override {
    unit_array.clear();
    for (i32 type : types_) register_unit_class(type, nullptr);
  }
  // One unit of each type in order, filed as units 1, 2, ... of an empty
  // unit array; `on_floor` is the storey each stands on.
  void make_units(const std::vector<std::pair<u16, i32>>& units, u16 on_floor = 0) {
    for (const auto& [recno, type] : units) {
      types_.insert(type);
      if (type == kUnitChef)
        register_chef_class();
      else
        register_unit_class(type, [] { return static_cast<Unit*>(new UnitStaff); });
      ASSERT_EQ(unit_array.add(type), recno);
      unit_array[recno]->f.floor = on_floor;
    }
  }

  // The staff units' skills, by unit.
  void set_skills(const std::map<u16, float>& skills) {
    for (const auto& [recno, skill] : skills) unit_array[recno]->as_staff()->set_skill(skill);
  }

 private:
  std::set<i32> types_;
};

inline constexpr i32 kChefUnit = 2, kCaptainUnit = 5, kWaiterUnit = 7, kPorterUnit = 9, kReceptionistUnit = 11;

}  // namespace firmtest
