/*
 * Keeps the working life of one restaurant employee: pay, morale, skill, reputation and the clip
 * shown. Hiring fills the staff block from the STAFF record, and from then on
 * update_wages_and_morale works in fixed intervals of game minutes while the firm is open or
 * closing. Morale rules mostly push the target; approach_target_morale then moves the morale
 * itself toward it in small steps, and grow_skill feeds on the result. Post-processing swaps
 * generic idle and walk clips for personal ones, and the saved block follows the unit's own part.
 */
#include "world/staff/unit_staff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/date.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/mysterious_item_res.h"
#include "game/tables/staff_attrib.h"
#include "game/tables/staff_res.h"
#include "mesh/anim_def.h"
#include "world/firm/firm.h"
#include "world/firm/firm_types.h"
#include "world/firm/pop_rank.h"
#include "world/firm/room.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

// Byte offsets in the saved block, packed without padding: each is the previous offset plus that
// field's size. salary, 4 bytes at 7, puts morale_factor at 11, and accrued_wages at 35 ends the
// block at 39.
#define KV_STAFF_FIELDS_LAYOUT(F, Z) \
  F(0, staff_id)                     \
  F(2, hire_date)                    \
  F(6, hire_age)                     \
  F(7, salary)                       \
  F(11, morale_factor)               \
  F(15, skill)                       \
  F(19, panel_value)                 \
  F(21, reserved)                    \
  F(22, last_update_minute)          \
  F(26, morale)                      \
  F(30, target_morale)               \
  F(34, reputation)                  \
  F(35, accrued_wages)
KV_RECORD_DEFINE(StaffFields, StaffFields::kSize, KV_STAFF_FIELDS_LAYOUT)

namespace {

// The month's result rule: its limit and rate, read once.
struct ProfitConstants {
  bool loaded = false;
  float limit = 0, rate = 0;
};
ProfitConstants profit_constants;

// The first call reads both table values; later calls return the kept copy, so a changed table
// shows only after reset_profit_constants.
const ProfitConstants& profit_rule() {
  if (!profit_constants.loaded) {
    profit_constants.limit = float(gameplay_real(game_play_res.value("STAFFATT", "MMORAPRO")));
    profit_constants.rate = float(gameplay_real(game_play_res.value("STAFFATT", "MORAPROR")));
    profit_constants.loaded = true;
  }
  return profit_constants;
}

// Peak lunch and dinner weigh the banded rules.
float peak_weight() { return game_clock.is_peak_lunch() || game_clock.is_peak_dinner() ? staff_attrib.peakhefm : 1.0f; }

// A NaN or infinity let in here would spread through every later morale and wage sum.
bool staff_block_sound(const StaffFields& s) {
  for (float v : {s.morale_factor, s.skill, s.last_update_minute, s.morale, s.target_morale, s.accrued_wages})
    if (!std::isfinite(v)) return false;
  return s.staff_id >= 0;
}

}  // namespace

void UnitStaff::reset_profit_constants() { profit_constants = {}; }

UnitStaff::~UnitStaff() = default;

// Id 0 leaves the block untouched. An id without a STAFF record is still stored, but the other
// fields keep their defaults.
void UnitStaff::init_class(u32 staff_id, u32, u32) {
  if (staff_id == 0) return;
  staff.staff_id = i16(staff_id);
  const StaffInfo* info = staff_res[staff.staff_id];
  if (!info) return;
  staff.hire_age = i8(info->age);
  staff.salary = info->salary;
  // The + 1 makes the full offset reachable: with tmorale 70 and tmoraleo 10 the starting target
  // lies within 60..80.
  const i32 offset = misc.random(staff_attrib.tmoraleo + 1);
  const i32 sign = misc.random(2) ? 1 : -1;
  staff.target_morale = float(staff_attrib.tmorale + offset * sign);
  // Starting on the target means no drift until some rule moves one of the two.
  staff.morale = staff.target_morale;
  staff.morale_factor = misc.random_real(staff_attrib.tmorloli, staff_attrib.tmorupli);
  staff.skill = float(info->skill);
  staff.reputation = u8(info->reputation & 0xFF);
  staff.panel_value = u16(info->panel_value);
  staff.hire_date = game_clock.day;
  // Style 1..3 for men and 1..2 for others, matching the idle clips post_process can pick.
  f.idle_style = u8(1 + misc.random(info->gender == 'M' ? 3 : 2));
}

// ---- queries ----

const char* UnitStaff::get_name() const {
  const StaffInfo* info = staff_res[staff.staff_id];
  return info ? info->full_name : "";
}

char UnitStaff::get_gender() const {
  const StaffInfo* info = staff_res[staff.staff_id];
  return info ? info->gender : 0;
}

// Counts calendar years, so someone hired at 40 in December is 41 in January. The result never
// drops below the hiring age and stops at 99, unless the hiring age was higher.
i16 UnitStaff::get_age(bool current) const {
  if (!current) return staff.hire_age;
  const i32 hired = staff.hire_age;
  const i32 years = Date::get_year(i32(game_clock.day)) - Date::get_year(i32(staff.hire_date));
  return i16(std::clamp(hired + years, hired, std::max(hired, 99)));
}

float UnitStaff::get_morale(bool clamped) const {
  if (!clamped) return staff.morale;
  // Pay sets a floor under the clamped morale: a salary of 5000 gives 50, so a raw morale of 30
  // reads as 50.
  const float floor = float(std::clamp(staff.salary / 100, 0, 100));
  return std::clamp(staff.morale, floor, 100.0f);
}

// With tmstafs1 50, tmstafs2 2 and morale 60, a skill of 80 becomes 80 * (50 + 30) / 100 = 64. A
// zero tmstafs2 makes the quotient non-finite, which ends as 0.
i32 UnitStaff::scale_skill_by_morale(i32 skill) const {
  const double scaled = double(skill) *
                        (double(staff_attrib.tmstafs1) + double(get_morale(true)) / double(staff_attrib.tmstafs2)) /
                        100.0;
  // Kept in 16 bits, as the chef's recipe skill reads it.
  const double whole = std::isfinite(scaled) ? std::clamp(std::trunc(scaled), -32768.0, 32767.0) : 0.0;
  return std::clamp<i32>(i16(whole), 0, 100);
}

// Keeps the present room when its kind fits, otherwise draws one at random from the firm's fitting
// rooms.
i32 UnitStaff::choose_work_room() {
  i16 kinds[2] = {};
  if (f.unit_type == kUnitChef || f.unit_type == kUnitChef + 1)
    kinds[0] = kRoomKitchen, kinds[1] = kRoomPrep;
  else if (f.unit_type == kUnitPorter)
    kinds[0] = kRoomKitchen;
  else
    return 0;
  // The test for a nonzero kind stops a room of kind 0 from matching the porter's unused second
  // slot.
  auto accepted = [&](const Room* room) {
    return room && room->kind && (room->kind == kinds[0] || room->kind == kinds[1]);
  };
  if (f.room && accepted(room_array[f.room])) return f.room;
  const Firm* firm = get_firm();
  if (!firm) return 0;
  // This list is shared through unit_array, so it must be empty on entry and is emptied again
  // before returning.
  DynArray& list = unit_array.scratch_1;
  for (i32 i = firm->get_room_count(); i >= 1; --i) {
    const i32 recno = firm->get_room(i);
    if (accepted(room_array[recno])) list.add(&recno);
  }
  i32 picked = 0;
  // List positions count from 1, hence the 1 + before the draw.
  if (list.size()) std::memcpy(&picked, list.element_ptr(1 + misc.random(list.size())), sizeof picked);
  list.clear(0);
  return picked;
}

bool UnitStaff::can_use_mysterious_item(i32 item_id) const {
  if (item_id < 1 || item_id > mysterious_item_res.count()) return false;
  const MysteriousItemInfo& item = mysterious_item_res[item_id];
  if (item.scope == 1) return get_firm() != nullptr;
  if (item.scope != 0) return false;
  // Only kUnitChef itself counts as a chef here; kUnitChef + 1, which choose_work_room treats like
  // one, falls under staff kind 2.
  const bool chef = f.unit_type == kUnitChef;
  switch (item.staff_kind) {
    case 0:
      return true;
    case 1:
      return chef;
    case 2:
      return !chef;
    default:
      return false;
  }
}

float UnitStaff::get_target_morale(bool clamped) const {
  return clamped ? std::clamp(staff.target_morale, 0.0f, 100.0f) : staff.target_morale;
}

// Runs from tresignc at morale 0 to twice that at 100; morale 50 gives 1.5 times.
float UnitStaff::get_resign_factor() const { return (get_morale(true) + 100.0f) / 100.0f * staff_attrib.tresignc; }

// ---- changes ----

void UnitStaff::set_skill(float v) { staff.skill = std::clamp(v, 0.0f, 100.0f); }

void UnitStaff::set_reputation(i32 v) {
  staff.reputation = u8(std::clamp(v, 0, 100));
  // A unit in the popularity ranking needs its chefs re-sorted, since their order may no longer
  // hold.
  if (pop_rank.find_unit(u16(f.record_no))) pop_rank.mark_chefs_unsorted();
}

// Must run while staff.salary still holds the old pay, because the difference drives the change.
// Going from 1000 to 1200 with a rate of 0.05 and factor 1 adds 10 to both morale and target,
// leaving the gap between them as it was.
void UnitStaff::change_salary_morale(i32 new_salary) {
  if (new_salary == staff.salary) return;
  if (new_salary == 0) {
    // Only the target falls to 0; the morale itself sinks there by the usual steps.
    staff.target_morale = 0;
    return;
  }
  const float k = new_salary > staff.salary ? staff_attrib.tmsalaic : staff_attrib.tmsaladc;
  const float delta = float(new_salary - staff.salary) * k * staff.morale_factor;
  staff.morale += delta;
  staff.target_morale += delta;
}

// Target 95 with a change of 10 yields 5. A target already past the bound in the direction of the
// change yields 0, and is not pulled back.
float UnitStaff::limit_target_change(float delta) const {
  const float t = staff.target_morale;
  if (delta < 0 && t + delta < 0) return -std::max(0.0f, t);
  if (delta > 0 && t + delta > 100) return std::max(0.0f, 100 - t);
  return delta;
}

void UnitStaff::add_overtime_morale() {
  const Firm* firm = get_firm();
  if (!firm) return;
  const float hours = firm->get_open_hours();
  if (float(staff_attrib.tmlworkt) < hours) {
    // Only the hours beyond tmlworkt count, and the sign of tmlworkc decides whether they raise or
    // lower the target.
    const float delta = (hours - float(staff_attrib.tmlworkt)) * float(staff_attrib.tmlworkc) * staff.morale_factor;
    staff.target_morale += limit_target_change(delta);
  }
}

void UnitStaff::add_profit_morale(float v) {
  const ProfitConstants& rule = profit_rule();
  // The limit caps this single change, not the resulting target, and must not be negative for the
  // clamp to be valid.
  staff.target_morale += std::clamp(v * rule.rate, -rule.limit, rule.limit);
}

void UnitStaff::approach_target_morale() {
  const float d = staff.morale - staff.target_morale;
  if (d == 0) return;
  // Falling and rising have separate speeds, both per interval.
  const float step = (d > 0 ? staff_attrib.moralesp : staff_attrib.moralein) * staff_attrib.usprmoin;
  // A gap no larger than the step is closed exactly, so morale does not swing around its target:
  // 60 toward 62 with a step of 3 lands on 62.
  if (step < std::fabs(d))
    staff.morale += d > 0 ? -step : step;
  else
    staff.morale = staff.target_morale;
}

void UnitStaff::grow_skill() {
  // Uses the clamped morale, so a high salary's floor can keep skill growing while raw morale is
  // low.
  const float m = get_morale(true);
  if (float(staff_attrib.skimorco) < m)
    staff.skill += (m - float(staff_attrib.skimorco)) * staff_attrib.usprmoin / staff_attrib.skimodiv;
  staff.skill = std::clamp(staff.skill, 0.0f, 100.0f);
}

void UnitStaff::update_wages_and_morale() {
  const Firm* firm = get_firm();
  if (!firm) return;
  const i32 state = firm->get_open_state();
  if (state != kFirmOpen && state != kFirmClosing) return;
  // Called every frame, this lets one pass through per usprmoin game minutes; each pass pays
  // exactly one interval.
  if (game_clock.minutes_since(staff.last_update_minute) < staff_attrib.usprmoin) return;
  staff.last_update_minute = game_clock.minute_of_day();
  // A salary of 6600 with an interval of 10 minutes accrues 6600 * 10 / 60 / 11 = 100.
  if (staff.salary > 0) staff.accrued_wages += float(staff.salary) * staff_attrib.usprmoin / 60.0f / 11.0f;
  // While closing, wages run on but morale and skill stand still.
  if (state != kFirmOpen) return;
  // A chef carrying the staff flag keeps its morale and skill.
  if (const UnitChef* chef = as_chef(); chef && chef->has_staff_flag()) return;
  // Drift comes first, so skill growth sees the morale just reached.
  approach_target_morale();
  grow_skill();
}

// ---- rules nothing runs yet ----

void UnitStaff::add_banded_morale(float value, float low, float high, float rate) {
  float sign = 0;
  if (value > high)
    sign = 1;
  else if (value < low)
    sign = -1;
  else
    return;
  const float delta = sign * rate * staff_attrib.usprmoin * peak_weight() * staff.morale_factor;
  staff.target_morale += limit_target_change(delta);
}

void UnitStaff::add_opinion_morale(i32 seriousness) {
  add_banded_morale(float(std::clamp(seriousness, 0, 100)), float(staff_attrib.tmcompcc), float(staff_attrib.tmcompc2),
                    staff_attrib.tmcompdc);
}

void UnitStaff::add_occupancy_morale(i32 seats_taken) {
  add_banded_morale(float(seats_taken), float(staff_attrib.tmoccprt), float(staff_attrib.tmoccpr2),
                    staff_attrib.tmoccprd);
}

void UnitStaff::add_satisfaction_morale(float mean_score) {
  add_banded_morale(std::clamp(mean_score, 0.0f, 100.0f), float(staff_attrib.tmsatlv), float(staff_attrib.tmsatlv2),
                    staff_attrib.tmsatic);
}

void UnitStaff::add_promotion_morale() {
  // Keeps the draw's bound at 1 or more; with tmprombc 5 and spread 4 the base change is 5..8.
  const i32 spread = std::max<i32>(staff_attrib.tmpromoc, 1);
  const float delta = float(staff_attrib.tmprombc + misc.random(spread)) * staff.morale_factor;
  staff.target_morale += limit_target_change(delta);
}

void UnitStaff::add_chef_reputation_morale() {
  // tmwcookc is the divisor below, so 0 switches the rule off.
  if (!staff_attrib.tmwcookc) return;
  const float delta = float(staff.reputation) * staff.morale_factor / float(staff_attrib.tmwcookc);
  staff.target_morale += limit_target_change(delta);
}

void UnitStaff::add_experience_morale() { staff.target_morale += staff_attrib.tmiexpc * staff.morale_factor; }

// ---- clips ----

void UnitStaff::post_process() {
  // The remapped codes are not themselves remapped, so a later pass changes nothing until a
  // generic code is set again.
  const i16 previous = f.anim_action;
  i16 code = previous;
  const bool idle = code == kAnimIdle || code == kAnimStop;
  if (is_man()) {
    if (f.idle_style >= 1 && f.idle_style <= 3 && idle) code = i16(kAnimIdleA - 1 + f.idle_style);
  } else if (f.idle_style && idle) {
    // Styles 1 and 2 give codes 4 and 5, just after the men's 1..3. A unit without a STAFF record
    // also takes this path.
    if (f.idle_style == 1 || f.idle_style == 2) code = i16(kAnimIdleA + 2 + f.idle_style);
  } else if (code == kAnimWalk || code == kAnimWalkAlt) {
    code = kAnimWalkFemale;
  }
  if (code == previous) return;
  f.anim_action = code;
  const char* name = animation_res.get_order_anim_name(code, i32(kObjectType), nullptr, anim_set);
  // Without a clip set or name the new action code stays, while the clip fields keep their former
  // values.
  if (!anim_set || !name) return;
  u16 number = 0, sub = 0;
  anim_set->find_animation(number, sub, name, u8(kObjectType), nullptr);
  f.clip_index = i16(number);
  f.clip_flag = i8(sub);
}

// ---- saved part ----

void UnitStaff::write_parts(ByteWriter& w) const {
  Unit::write_parts(w);
  staff.write(w);
}

bool UnitStaff::read_parts(ByteReader& r) {
  // Read into a local first, so a short or unsound block leaves the present staff fields as they
  // were.
  StaffFields in;
  if (!Unit::read_parts(r) || !in.read(r) || !staff_block_sound(in)) return false;
  staff = in;
  return true;
}
