// The unit array, the factory and the frame's unit step.
#include "world/unit/unit_array.h"

#include <array>
#include <memory>

#include "app/sys.h"
#include "game/tables/game_play_const.h"
#include "world/firm/firm_unit_query.h"
#include "world/unit/unit.h"

UnitArray unit_array;

namespace {

std::array<UnitMaker, kUnitTypeCount + 1>& unit_makers() {
  static std::array<UnitMaker, kUnitTypeCount + 1> makers{};
  return makers;
}

}  // namespace

void register_unit_class(i32 unit_type, UnitMaker maker) {
  if (unit_type >= 1 && unit_type <= kUnitTypeCount) unit_makers()[size_t(unit_type)] = maker;
}

Unit* Unit::create_unit(i32 unit_type) {
  if (unit_type < 1 || unit_type > kUnitTypeCount) return nullptr;
  const UnitMaker maker = unit_makers()[size_t(unit_type)];
  return maker ? maker() : nullptr;
}

UnitArray::UnitArray() : units_(kGrowth, kReuseDelay) {}

UnitArray::~UnitArray() { clear(); }

void UnitArray::clear_scratch() {
  for (DynArray* list : {&scratch_1, &scratch_2, &scratch_3, &scratch_4}) list->clear(0);
}

void UnitArray::clear() {
  clear_scratch();
  // The inventory array goes at game end as well: the lists are only emptied.
  units_.for_each([](i32, Unit& u) { u.inventory.clear(); });
  for (i32 recno = size(); recno >= 1; --recno)
    if (!is_deleted(recno)) del(recno);
  units_.slots().clear(1);
}

i32 UnitArray::add(i32 unit_type) {
  if (live_count() >= kMaxUnits) return 0;
  Unit* unit = Unit::create_unit(unit_type);
  if (!unit) return 0;
  const i32 recno = units_.add(unit);
  unit->f.record_no = i16(recno);
  // The type as well: a unit saved before its set-up is read back by it.
  unit->f.unit_type = u16(unit_type);
  return recno;
}

void UnitArray::del(i32 recno) {
  // An empty slot is already queued: queuing it twice would hand it to two units.
  Unit* unit = units_.get(recno);
  if (!unit) return;
  unit->deinit();
  delete unit;
  units_.remove(recno);
}

float UnitArray::current_substep() const { return firm_move_substep; }

void UnitArray::set_current_substep(float step) { firm_move_substep = step; }

float unit_time_step() {
  const float multiplier = sys.view_mode == 3 ? walkmult : walkrmul;
  return float(sys.elapsed_ms) * multiplier / 1000.0f * float(sys.speed);
}
