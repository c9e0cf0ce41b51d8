// The units' section of a saved game: the array's slots and each unit's
// parts, the Unit part first.
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/file.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "world/firm/floor.h"
#include "world/food/list_image.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr i32 kInventoryGrowth = 10;

// A saved position is a number within the largest storey's span of world
// units, either way (stairs and doors reach just past a storey's edge), so
// that its cells, steps and stair points stay in range.
bool on_storey(float v) { return std::isfinite(v) && std::fabs(v) <= float(Floor::kMaxSide * 16); }

bool finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Gives up units read before a refusal: they were never placed, so they
// let go of nothing on a storey.
void discard(Unit* unit) {
  unit->f.setup_state = 0;
  unit->f.flags &= u8(~Unit::kHoldsCells);
  delete unit;
}

}  // namespace

void Unit::write_parts(ByteWriter& w) const {
  state().write(w);
  UnitFields out = f;
  out.path_capacity = u16(path.size());
  out.morph_count = u16(morph_keys.size());
  out.morph_list = morph_keys.empty() ? 0 : 1;
  out.anim_counter_count = u16(anim_counters.size());
  out.write(w);
  for (u32 step : path) w.put_u32(step);
  if (out.morph_list) {
    w.put_u32(u32(morph_keys.size()) * kMorphRecordSize);
    for (const UnitMorphKey& key : morph_keys) key.write(w);
  }
  for (const UnitAnimCounter& counter : anim_counters) counter.write(w);
  write_list_image(w, inventory, kInventoryGrowth);
  // The props' fade levels keep their fractions, so that a fade ends on the
  // frame it would have without the save.
  for (const auto& list : f.props)
    for (const UnitProp& p : list) w.put_f32(p.level);
}

bool Unit::read_parts(ByteReader& r) {
  WorldObjectState s;
  UnitFields in;
  if (!s.read(r) || !in.read(r)) return false;
  if (!on_storey(in.pos_x) || !on_storey(in.pos_y) || !on_storey(in.pos_z) ||
      !finite({s.x, s.y, s.z, s.angle_x, s.angle_y, s.angle_z, s.extra, in.head_turn[0], in.head_turn[1],
               in.head_turn[2], in.head_target[0], in.head_target[1], in.head_target[2], in.order_stamp}))
    return false;
  // Counts of fixed lists in the record: beyond them is outside the unit.
  if (in.stack_count > UnitFields::kStackSize || in.walk_target_count > UnitFields::kWalkTargets) return false;
  if (in.path_capacity > kMaxPathCapacity || !r.has(size_t(in.path_capacity) * 4)) return false;
  std::vector<u32> steps(in.path_capacity);
  for (u32& step : steps) step = r.take_u32();
  std::vector<UnitMorphKey> morphs;
  if (in.morph_list) {
    const u32 n = r.take_u32();
    if (!r.ok() || n != u32(in.morph_count) * kMorphRecordSize || !r.has(n)) return false;
    morphs.resize(in.morph_count);
    for (UnitMorphKey& key : morphs)
      if (!key.read(r)) return false;
  } else {
    in.morph_count = 0;
  }
  if (!r.has(size_t(in.anim_counter_count) * UnitAnimCounter::kSize)) return false;
  std::vector<UnitAnimCounter> counters(in.anim_counter_count);
  for (UnitAnimCounter& counter : counters) counter.read(r);
  std::vector<u16> held;
  if (!read_list_image(r, held, kMaxInventory)) return false;
  for (auto& list : in.props)
    for (UnitProp& p : list) {
      p.level = r.take_f32();
      if (!r.ok() || !(p.level >= 0 && p.level <= 255) || p.fade < -10 || p.fade > 10 || p.place < 0 ||
          p.place > UnitProp::kHead || !le::finite(p.offset))
        return false;
    }

  set_state(s);
  f = in;
  path = std::move(steps);
  morph_keys = std::move(morphs);
  anim_counters = std::move(counters);
  inventory = std::move(held);
  f.look.model = model_res.fit_body(f.look.model, f.look.model_class);
  f.look.model_set = model_res.fit_head(f.look.model_set, f.look.model_class);
  choose_anim_set();
  // Actors belong to the running views.
  f.actor = f.head_actor = 0;
  return true;
}

bool Unit::write(File& file) {
  ByteWriter w;
  write_parts(w);
  const std::vector<u8> bytes = w.take();
  return file.write(bytes.data(), u32(bytes.size())) != 0;
}

bool Unit::read(File& file) {
  const i32 at = file.tell(), size = file.size();
  if (at < 0 || size < at) return false;
  std::vector<u8> bytes(size_t(size - at));
  if (!bytes.empty() && !file.read(bytes.data(), u32(bytes.size()))) return false;
  ByteReader r(bytes.data(), bytes.size());
  const bool ok = read_parts(r);
  file.seek(at + i32(r.pos()), 0);
  return ok;
}

// ---- the array ----

namespace {
// The unit type is the selector; the factory makes no unit of some types.
constexpr SlotFrame kUnitFrame{2, false, 2, 1, 14};
}  // namespace

bool UnitArray::write(ByteWriter& w) const {
  if (!units_.write_frame(
          w, kUnitFrame, [](const Unit& unit) { return unit.f.unit_type; },
          [&](const Unit& unit) { unit.write_parts(w); }))
    return false;
  // The complaint prop every customer of the game shows: drawn once.
  w.put_i32(UnitCustomer::complaint_item_of_game());
  return true;
}

bool UnitArray::read(ByteReader& r) {
  if (size() != 0) return false;
  if (read_slots(r)) {
    const i32 complaint = r.take_i32();
    if (r.ok() && (complaint == 0 || item_res.has_id(complaint))) {
      UnitCustomer::set_complaint_item_of_game(complaint);
      return true;
    }
  }
  for (i32 recno = size(); recno >= 1; --recno)
    if (Unit* unit = units_.get(recno)) discard(unit);
  units_.slots().clear(1);
  return false;
}

bool UnitArray::read_slots(ByteReader& r) {
  return units_.read_frame(
      r, kUnitFrame,
      [&](i32, u16 type) -> Unit* {
        Unit* made = Unit::create_unit(type);
        if (!made) return nullptr;
        std::unique_ptr<Unit, void (*)(Unit*)> unit(made, discard);
        if (!unit->read_parts(r) || unit->f.unit_type != type) return nullptr;
        return unit.release();
      },
      [](const Unit& unit) { return i64(unit.f.record_no); });
}
