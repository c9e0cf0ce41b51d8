#pragma once
// Staff units as the ratings and the appeal read them: each unit's type,
// skill and popularity, answered from maps.
#include <map>

#include "world/firm/firm_unit_query.h"

namespace firmtest {

class RatedUnits : public FirmUnitQuery {
 public:
  i32 unit_type(u16 unit) override { return types.count(unit) ? types[unit] : 0; }
  float staff_skill(u16 unit) override { return skills.count(unit) ? skills[unit] : 0; }
  u8 chef_popularity(u16 unit) override { return fame.count(unit) ? fame[unit] : 0; }

  std::map<u16, i32> types;
  std::map<u16, float> skills;
  std::map<u16, u8> fame;
};

inline constexpr i32 kChefUnit = 2, kCaptainUnit = 5, kWaiterUnit = 7, kPorterUnit = 9, kReceptionistUnit = 11;

}  // namespace firmtest
