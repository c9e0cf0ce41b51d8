// The player's staff decisions a restaurant carries out itself (uniforms,
// the daily training, the alcohol licence) and the month-end rules over
// its staff roster.
#include "world/firm/firm_staff.h"

#include <algorithm>

#include "api/view_api.h"
#include "core/heap_array.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/tables/game_play_res.h"
#include "game/tables/uniform_res.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

// ---- rules over the roster ----

i32 teaching_gain(float master_level, float trainee_level) {
  // Written as a negated comparison so that an equal or higher trainee, and also a level that is
  // no number, gains nothing.
  if (!(master_level > trainee_level)) return 0;
  // The fraction is dropped before the bands are tested, so no difference can fall between two of
  // them: 80 against 54.5 gives 25 and a gain of 2. A lead of less than 1 gains nothing.
  const i32 d = i32(master_level - trainee_level);
  if (d >= 71 && d <= 100) return 5;
  if (d >= 46 && d <= 70) return 4;
  if (d >= 26 && d <= 45) return 3;
  if (d >= 11 && d <= 25) return 2;
  if (d >= 1 && d <= 10) return 1;
  return 0;
}

// Only skills both chefs have are raised; the trainee learns no new ones. A master at 90 and a
// trainee at 30 differ by 60, so the trainee goes to 34.
void teach_skills(const std::vector<ChefSkill>& master, std::vector<ChefSkill>& trainee) {
  for (auto t = trainee.rbegin(); t != trainee.rend(); ++t) {
    const auto m = std::find_if(master.begin(), master.end(), [&t](const ChefSkill& s) { return s.skill == t->skill; });
    if (m != master.end()) t->level += float(teaching_gain(m->level, t->level));
  }
}

// Indexed by the unit type itself, so slot 0 stays unused. Special staff are left out, as
// review_morale() passes over them too.
StaffTypeCounts count_staff_types(const StaffRoster& staff) {
  StaffTypeCounts counts{};
  for (const StaffEntry& e : staff)
    if (!e.special && e.type > 0 && e.type <= kUnitTypeCount) ++counts[size_t(e.type)];
  return counts;
}

// counts must already hold this roster's numbers and is lowered for each leaver. Entries are only
// marked, not erased, so the indexes in the notices stay valid until the caller changes the
// roster.
std::vector<StaffNotice> review_morale(StaffRoster& staff, float resign_morale, StaffTypeCounts& counts) {
  std::vector<StaffNotice> notices;
  const i32 limit = i32(resign_morale);
  for (size_t i = staff.size(); i-- > 0;) {
    StaffEntry& e = staff[i];
    if (e.special) continue;
    if (e.morale < resign_morale) {
      // The lower the morale, the likelier the resignation: with a limit of 20 and a morale of 5,
      // any draw of 5 or more means leaving. A limit below 1 skips the draw and nobody resigns.
      e.leaving = limit > 0 && misc.random(limit) >= i32(e.morale);
      // Someone who stays after the draw gets no notice, not even the low morale one.
      if (!e.leaving) continue;
      i32 left = 0;
      if (e.type > 0 && e.type <= kUnitTypeCount) left = --counts[size_t(e.type)];
      notices.push_back({left > 0 ? kResignedMessage : kLastLeftMessage, i, left});
    } else if (e.morale < 2 * resign_morale) {
      // The warning band runs from the limit up to twice its value: with a limit of 20, from 20 to
      // just under 40.
      notices.push_back({kMoraleLowMessage, i, 0});
    }
  }
  return notices;
}

// The walk goes backwards without stopping, so the master chef nearest the front wins. The pointer
// refers into the roster and lasts only while that is unchanged.
const StaffEntry* find_master_chef(const StaffRoster& staff) {
  const StaffEntry* master = nullptr;
  for (auto it = staff.rbegin(); it != staff.rend(); ++it)
    if (it->chef && it->master) master = &*it;
  return master;
}

i32 count_non_chefs(const StaffRoster& staff) {
  return i32(std::count_if(staff.begin(), staff.end(), [](const StaffEntry& e) { return !e.chef; }));
}

// Skips the same chefs as count_non_chefs(), whose result the caller divided the gain by. Skill
// stops at 100, and any excess is lost.
i32 train_staff(StaffRoster& staff, float gain) {
  i32 n = 0;
  for (StaffEntry& e : staff)
    if (!e.chef) e.skill = std::min(e.skill + gain, 100.0f), ++n;
  return n;
}

// ---- uniforms ----

void Firm::init_uniforms() {
  for (i16 type : {kUnitReceptionist, kUnitCaptain, kUnitServer, kUnitPorter}) {
    HeapArray<i16> suits(8, "Firm");
    uniform_res.collect(suits, type, cuisine_class);
    // A type with no suit for this cuisine class keeps what its slot already held.
    if (suits.size() > 0) set_uniform(type, u16(suits[misc.random(suits.size())]));
  }
}

// The array holds pairs of type and uniform, with type 0 marking a free slot. All slots are
// searched for the type before a free one is used, so no type gets two entries.
bool Firm::set_uniform(i16 unit_type, u16 uniform) {
  i32 free = -1;
  for (i32 slot = 0; slot < kUniformSlots; ++slot) {
    if (uniforms[2 * slot] == u16(unit_type)) {
      uniforms[2 * slot + 1] = uniform;
      return true;
    }
    if (free < 0 && uniforms[2 * slot] == 0) free = slot;
  }
  if (free < 0) return false;
  uniforms[2 * free] = u16(unit_type);
  uniforms[2 * free + 1] = uniform;
  return true;
}

u16 Firm::get_uniform(i16 unit_type) const {
  for (i32 slot = 0; slot < kUniformSlots; ++slot)
    if (uniforms[2 * slot] == u16(unit_type) && unit_type != 0) return uniforms[2 * slot + 1];
  return 0;
}

// The staff of the type put it on; one shown in the view is rebuilt.
void Firm::change_uniform(u16 unit_type, u16 uniform) {
  set_uniform(i16(unit_type), uniform);
  for (i32 i = unit_count(); i >= 1; --i) {
    Unit* u = unit_array[get_unit(i)];
    if (!u || !u->as_staff() || u->f.unit_type != unit_type) continue;
    u->apply_uniform(uniform);
    if (u->f.actor && view_api().actor_listed(u->f.actor)) u->reload_actor();
  }
}

// ---- training ----

void Firm::spend_on_training(float spend) {
  // The training works on a gathered roster, and the new skills reach the units only when it is
  // applied.
  StaffRoster staff = gather_staff();
  spend_on_training(spend, staff);
  apply_staff(staff);
}

// The gain is shared among the trainees: with skilincc 10, a spend of 500 out of a maxtrspn of
// 1000 and 5 trainees, each gains 10 * 500 / 1000 / 5 = 1.
void Firm::spend_on_training(float spend, StaffRoster& staff) {
  if (spend == 0 || get_ai_group()) return;
  const i32 n = count_non_chefs(staff);
  // Returning here avoids a division by zero and books no expense when there is nobody to train.
  if (n == 0) return;
  // A full-spend figure of 0 in the constants trains nothing.
  float gain = firm_const.maxtrspn > 0 ? firm_const.skilincc * spend / firm_const.maxtrspn / float(n) : 0;
  if (game.stage != 0)
    if (Group* g = player_group(); g && g->as_player_group()) gain *= g->as_player_group()->training_multiplier;
  train_staff(staff, gain);
  // The full spend is booked once, whatever the gain came to.
  add_expense(FIN_TRAINING, spend, false);
  mirror_expense(FIN_TRAINING, spend);
}

// ---- the alcohol licence ----

void Firm::buy_alcohol_licence() {
  // The flag makes a repeated purchase cost nothing.
  if (alcohol_licence) return;
  // Read at each purchase: the price may change between games.
  const float price = float(gameplay_real(game_play_res.value("BEERWINE", "ALCLICEN")));
  alcohol_licence = 1;
  add_expense(FIN_FEES_INTEREST, price, false);
  mirror_expense(FIN_FEES_INTEREST, price);
}
