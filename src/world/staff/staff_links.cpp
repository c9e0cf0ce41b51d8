#include "world/staff/staff_links.h"

#include "game/tables/opinion_res.h"
#include "game/tables/staff_res.h"
#include "world/firm/pop_rank.h"

i32 StaffGameLink::staff_popularity_position(i16 staff) {
  const StaffInfo* record = staff_res[staff];
  return record && record->hired_unit() > 0 ? pop_rank.find_unit(u16(record->hired_unit())) : 0;
}

int StaffLink::compile_opinions(int count, char** words) { return opinion_res.compile(count, words); }

void StaffGameLink::load(ResStep step) {
  if (step == ResStep::opinion_res) opinion_res.init();
}

void StaffGameLink::release(ResStep step) {
  if (step == ResStep::opinion_res) opinion_res.deinit();
}
