/*
 * Forwards what the game and the shell ask of the staff to the shared staff-side globals:
 * opinions, the performance stage, the hired groups, the popularity ranking and the special random
 * customers. The step methods compare the given step with the few they know and do nothing for the
 * others. Questions about a staff record are answered through the unit hired on it, with 0 when a
 * link on the way is missing.
 */
#include "world/staff/staff_links.h"

#include "game/game.h"
#include "game/tables/opinion_res.h"
#include "game/tables/staff_res.h"
#include "world/firm/pop_rank.h"
#include "world/staff/opinion_array.h"
#include "world/staff/perform_group.h"
#include "world/staff/performance_stage.h"
#include "world/staff/rand_cust.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

i32 StaffGameLink::staff_popularity_position(i16 staff) {
  const StaffInfo* record = staff_res[staff];
  // The test for a number above 0 must come before the cast: -1 as u16 would be 65535 and look
  // like a unit.
  return record && record->hired_unit() > 0 ? pop_rank.find_unit(u16(record->hired_unit())) : 0;
}

int StaffLink::compile_opinions(int count, char** words) { return opinion_res.compile(count, words); }

void StaffLink::update_performance_stage() { performance_stage.process(); }

void StaffLink::draw_performance_stage() { performance_stage.draw(); }

void StaffGameLink::load(ResStep step) {
  if (step == ResStep::opinion_res) opinion_res.init();
  if (step == ResStep::performance_stage) performance_stage.init();
}

void StaffGameLink::release(ResStep step) {
  if (step == ResStep::opinion_res) opinion_res.deinit();
  if (step == ResStep::performance_stage) performance_stage.deinit();
}

void StaffGameLink::load_rand_cust() {
  if (game.stage >= 1)
    rand_cust.setup_stage();
  else
    rand_cust.load(true);
}

void StaffGameLink::rand_cust_next_month() { rand_cust.load(false); }

void StaffGameLink::init_ingame(IngameStep step) {
  if (step == IngameStep::rand_cust) rand_cust.init();
  if (step == IngameStep::opinion_array) opinion_array.init();
  if (step == IngameStep::perform_group_array) perform_group_array.init();
}

void StaffGameLink::deinit_ingame(IngameStep step) {
  if (step == IngameStep::rand_cust) rand_cust.clear();
  if (step == IngameStep::perform_group_array) perform_group_array.deinit();
  // The lines below belong to the opinion_array step alone; a step handled after this return would
  // never be reached.
  if (step != IngameStep::opinion_array) return;
  opinion_array.deinit();
  // Its record number would name a unit of the next game.
  opinion_array.set_judged_staff(nullptr);
}

i32 StaffGameLink::opinion_record_count() { return opinion_array.live_count(); }

i32 StaffGameLink::staff_celebrity(i16 staff) {
  const StaffInfo* record = staff_res[staff];
  // Each link is checked in turn: the record, a hired unit number above 0, the unit in that slot,
  // and its being a chef.
  Unit* unit = record && record->hired_unit() > 0 ? unit_array[record->hired_unit()] : nullptr;
  const UnitChef* chef = unit ? unit->as_chef() : nullptr;
  return chef ? chef->celebrity() : 0;
}
