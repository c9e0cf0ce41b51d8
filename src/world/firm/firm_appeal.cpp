// How strongly a restaurant draws customers: advertising, famous chefs and
// satisfied customers, the set-menu bonus and the satisfaction levels
// reached; and the popularity score of its top-ranked chefs and dishes.
#include <algorithm>
#include <cmath>

#include "game/game_clock.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_ratings.h"
#include "world/firm/firm_unit_query.h"
#include "world/firm/franchise.h"
#include "world/firm/pop_rank.h"
#include "world/food/food_menu.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

constexpr i32 kTopTen = 10;

// An empty unit slot answers false, so callers may read the unit through the array once this
// holds.
bool is_chef(u16 unit) {
  const Unit* u = unit_array[unit];
  return u && u->f.unit_type == kUnitChef;
}

// Toward the target by at most `step`.
float move_toward(float value, float target, float step) {
  // A remainder no larger than the step lands exactly on the target, so the value can't overshoot
  // and swing around it: 40 toward 43 by 2 gives 42, then 43.
  if (std::fabs(target - value) > step) return value + (target > value ? step : -step);
  return target;
}

// First place scores 10 and tenth scores 1; place 0 or anything past ten scores nothing.
i32 top_ten_points(i32 place) { return place >= 1 && place <= kTopTen ? kTopTen + 1 - place : 0; }

}  // namespace

// A restaurant under an AI group keeps its own stored appeal; otherwise the franchise's figure,
// where there is one, takes precedence over its own.
i8 Firm::get_appeal() const {
  if (get_ai_group()) return appeal;
  const Franchise* fr = franchise();
  return fr ? fr->appeal : appeal;
}

// Each stage is cut to a whole number before the next is added: weighted parts of 41.9, a casetbon
// of 5 and an appeal_bonus of 2.7 give 41 + 5 + 2 = 48. Under an AI group the stored appeal is
// returned and the history is left alone.
double Firm::calc_appeal() {
  if (get_ai_group()) return appeal;
  const FirmConst& c = firm_const;
  const double parts = c.caavw * advertising_appeal + c.cachrew * chef_appeal + c.casatw * satisfaction_appeal;
  // Saved appeals that are no number add nothing.
  i16 base = std::isnan(parts) ? 0 : i16(std::clamp(std::trunc(parts), -32768.0, 32767.0));
  const FoodMenu* menu = food_menu_array[food_menu_recno];
  if (menu && menu->section(FoodMenu::kLunch)->entry_count() > 0 && menu->section(FoodMenu::kDinner)->entry_count() > 0)
    base = i16(std::clamp(std::trunc(double(base) + c.casetbon), -32768.0, 32767.0));
  // The clamp to 0..100 comes before the narrowing, so the result fits both the i8 field and the
  // u8 history.
  appeal = i8(std::clamp<double>(double(base) + std::trunc(appeal_bonus), 0, 100));
  appeal_history[kThisMonth] = u8(appeal);
  share_rating_means(*this);
  return appeal;
}

void Firm::process_appeal() {
  const FirmConst& c = firm_const;
  if (!(game_clock.minutes_since(appeal_time) > c.caupint)) return;
  // Only the chef target is worked out afresh here; the satisfaction target is used as
  // calc_satisfaction_appeal_target last left it.
  calc_chef_appeal_target();
  // The step follows the fixed interval, not the minutes really elapsed, so a late call still
  // moves by one interval.
  const float step = c.caupint * appeal_change_rate;
  chef_appeal = move_toward(chef_appeal, chef_appeal_target, step);
  satisfaction_appeal = move_toward(satisfaction_appeal, satisfaction_appeal_target, step);
  advertising_appeal = std::max(0.0f, advertising_appeal - c.caaddec * c.caupint);
  calc_appeal();
  appeal_time = game_clock.minute_of_day();
}

std::vector<u8> Firm::chef_popularities() const {
  std::vector<u8> out;
  for (i32 i = 1; i <= unit_count(); ++i)
    if (const u16 unit = get_unit(i); is_chef(unit)) out.push_back(unit_array[unit]->get_staff_byte());
  return out;
}

// Slots beyond the number of chefs are not written, so the caller must zero the array first.
void Firm::top_chef_fame(const std::vector<u8>& popularity, u8 (&out)[3]) {
  std::vector<u8> sorted = popularity;
  std::sort(sorted.begin(), sorted.end());
  for (size_t k = 0; k < 3 && k < sorted.size(); ++k) out[k] = sorted[sorted.size() - 1 - k];
}

float Firm::calc_chef_appeal_target() {
  u8 fame[3] = {};
  top_chef_fame(chef_popularities(), fame);
  return calc_chef_appeal_target(fame);
}

float Firm::calc_chef_appeal_target(const u8 (&fame)[3]) {
  const FirmConst& c = firm_const;
  // With fame 80, 60, 40, tcac2r 0.5, tcac3r 0.25 and tcaconc 1.5, the sum is 80 + 30 + 10 = 120
  // and the target 80.
  const float sum = float(i8(fame[0])) + float(i8(fame[1])) * c.tcac2r + float(i8(fame[2])) * c.tcac3r;
  chef_appeal_target = c.tcaconc != 0 ? std::clamp(sum / c.tcaconc, 0.0f, 100.0f) : 0.0f;
  return chef_appeal_target;
}

float Firm::calc_satisfaction_appeal_target() {
  const float cv = firm_const.casatcv;
  // Satisfaction above casatcv is stretched over 0..100: with casatcv 60, a satisfaction of 80
  // becomes 20 * 100 / 40 = 50, and 60 or less gives 0.
  float t = std::max(0.0f, satisfaction - cv);
  if (t != 0 && 100 - cv > 0) t = std::clamp(t * 100 / (100 - cv), 0.0f, 100.0f);
  satisfaction_appeal_target = t;
  return t;
}

float Firm::add_advertising(float spend, i32 bonus) {
  if (get_ai_group()) return advertising_appeal;
  const FirmConst& c = firm_const;
  // Spending 500 against a maxadspn of 1000, with caavcon 10 and bonus 20, gains 0.5 * 10 * 1.2 =
  // 6 points.
  const float gain = c.maxadspn != 0 ? spend / c.maxadspn * c.caavcon * float(bonus + 100) / 100 : 0.0f;
  advertising_appeal = std::clamp(advertising_appeal + gain, 0.0f, 100.0f);
  calc_appeal();
  return advertising_appeal;
}

u16 Firm::satisfaction_level_target(i16 level) { return firm_late::satisfaction_level(level).visits; }

u16 Firm::next_level_target() const {
  return satisfaction_level_target(at_max_satisfaction_level() ? i16(firm_late::kLevels) : satisfaction_level);
}

bool Firm::can_raise_satisfaction_level() const {
  return !at_max_satisfaction_level() && level_visits >= next_level_target();
}

// The visits are not checked here, so ask can_raise_satisfaction_level first. Visits beyond the
// requirement carry over: 130 against 100 leaves 30.
void Firm::raise_satisfaction_level() {
  if (at_max_satisfaction_level() || satisfaction_level < 1) return;
  // Read before the level is incremented: the bonuses and the visits charged belong to the level
  // being left.
  const firm_late::SatisfactionLevel& level = firm_late::satisfaction_level(satisfaction_level);
  appeal_bonus += level.appeal;
  demand_bonus += level.demand;
  level_visits = i16(level_visits - level.visits);
  ++satisfaction_level;
  calc_appeal();
}

// A chef in first place brings 10 points and a dish in fourth 7; each total is weighted and
// truncated separately before the sum is clamped to 0..100.
i16 Firm::calc_popularity_score() {
  i32 chef_points = 0, dish_points = 0;
  // Only a chef hired for one of the top ten places can score: without
  // one the restaurant's units need not be walked.
  bool top_ten_hired = false;
  for (i32 p = 1; p <= std::min(kTopTen, pop_rank.chef_count()) && !top_ten_hired; ++p)
    if (const u16* staff = pop_rank.get_chef(p)) top_ten_hired = pop_rank.get_unit(*staff) != 0;
  for (i32 i = 1; top_ten_hired && i <= unit_count(); ++i)
    if (const u16 unit = get_unit(i); is_chef(unit)) chef_points += top_ten_points(pop_rank.find_unit(unit));
  if (const FoodMenu* menu = food_menu_array[food_menu_recno])
    for (i32 i = 1; i <= menu->dish_count(); ++i)
      if (const FoodMenuDish* d = menu->get_dish(i)) dish_points += top_ten_points(pop_rank.find(d->recipe));
  // A weight is read only for points to weigh.
  const double score = (chef_points ? std::trunc(chef_points * double(firm_late::top_chef())) : 0.0) +
                       (dish_points ? std::trunc(dish_points * double(firm_late::top_recipe())) : 0.0);
  return i16(std::clamp(score, 0.0, 100.0));
}
