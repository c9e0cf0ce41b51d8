/*
 * Measures how far the player has come towards a goal and decides whether it is met. EndCondRes
 * loads the goal kinds from a table, each with a type, a sentence and a target range; an EndCond
 * refers to one by its number, counted from 1, so the table must be loaded before goals are made
 * or measured. The type selects the case in get_progress, which asks the firm and staff seams for
 * the figure. is_met compares that figure with the target, and format_progress puts it into the
 * sentence.
 */
#include "game/end_cond.h"

#include <cstdio>
#include <cstring>

#include "core/err.h"
#include "core/format_text.h"
#include "core/misc.h"
#include "game/tables/award_res.h"
#include "game/game.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_staff_seam.h"
#include "game/tables/staff_res.h"
#include "game/tables/table_reader.h"
#include "game/tables/unit_name_res.h"

EndCondRes end_cond_res;

// The offsets are packed: after the one-byte goal, target starts at 1. Moving an offset changes
// the record's layout.
#define KV_END_COND_LAYOUT(F, Z) \
  F(0, goal)                     \
  F(1, target)                   \
  F(5, amount)                   \
  F(9, points)                   \
  F(13, restaurant)
KV_RECORD_DEFINE(EndCond, EndCond::kSize, KV_END_COND_LAYOUT)

namespace {

constexpr i32 kPlayerGroup = 1;
constexpr int kTypeColumn = 0, kTypeWidth = 30;
constexpr int kEndCondNameColumn = 30, kNameWidth = 50;
constexpr int kFormatColumn = 180, kFormatWidth = 50;
constexpr int kMinimumColumn = 230, kMaximumColumn = 242, kNumberWidth = 12;

// Whether the player holds the award `name` followed by a place from 1 to
// `target` (truncated): the held awards are walked, not every place up to a
// target that may be anything a file gave.
bool holds_contest_place(const char* name, float target) {
  // Written as a negation so that a NaN target is refused too.
  if (!(target >= 1)) return false;
  const size_t len = std::strlen(name);
  for (i32 i = award_array.size(); i >= 1; --i) {
    const i32 id = award_array[i]->award_id;
    if (id < 1 || id > award_res.count()) continue;
    const char* held = award_res[id].name;
    if (std::strncmp(held, name, len) != 0) continue;
    const char* digits = held + len;
    // The place as "%d" writes it: no sign, no leading zero.
    if (*digits < '1' || *digits > '9') continue;
    // With target 3.7, a held name ending in 3 passes and one ending in 4 fails, the same as
    // comparing with 3. The loop takes ten digits at most, which a double holds exactly; a longer
    // number leaves *c on a digit and is refused.
    double place = 0;
    const char* c = digits;
    for (; *c >= '0' && *c <= '9' && c - digits < 10; ++c) place = place * 10 + (*c - '0');
    if (*c == 0 && place <= double(target)) return true;
  }
  return false;
}

// The place a contest goal names, for its sentence (0 for a target no
// whole number holds).
i32 contest_place(float target) { return target >= 0 && target < 2147483648.0f ? i32(target) : 0; }

// The rival star chef: the staff record of "Valdor" "Quillet".
i16 rival_chef() { return staff_res.find_by_name(unit_name_res.search("Valdor"), unit_name_res.search("Quillet")); }

// The mean of f over the company's restaurants; 0 without one.
template <class F>
float company_mean(F f) {
  GameFirmSeam& firms = game_firm_seam();
  const i32 n = firms.group_firm_count(kPlayerGroup);
  if (n <= 0) return 0;
  float sum = 0;
  for (i32 i = 1; i <= n; ++i) sum += f(firms.group_firm(kPlayerGroup, i));
  return sum / float(n);
}

// The sum of f over the company's restaurants; 0 without one.
template <class F>
float company_sum(F f) {
  GameFirmSeam& firms = game_firm_seam();
  float sum = 0;
  for (i32 i = 1, n = firms.group_firm_count(kPlayerGroup); i <= n; ++i) sum += f(firms.group_firm(kPlayerGroup, i));
  return sum;
}

}  // namespace

// The two-entry sum cancels out, leaving entry 0 less entries 1 to 11 plus entry 12. With entry 0
// at 1000, entries 1 to 11 at 50 each and entry 12 at 20: (1000 - 100) - (550 - 100) + 20 = 470.
// Regrouping the float terms may change the rounding.
float month_profit(const std::function<float(i32)>& entry) {
  const float two = entry(1) + entry(2);
  float eleven = 0;
  for (i32 i = 1; i <= 11; ++i) eleven += entry(i);
  return (entry(0) - two) - (eleven - two) + entry(12);
}

// ---- EndCondRes ----------------------------------------------------------------

void EndCondRes::init() {
  // Drops the old records first, so init can be called again to reload the table.
  deinit();
  TableReader reader(kTable, kMaximumColumn + kNumberWidth);
  // Record numbers are held in a u8 here and in EndCond, so a limit above 255 would need wider
  // fields.
  if (reader.count() > kMaxRecords) err.fatal("%s: more than %d records", kTable, kMaxRecords);
  records_.resize(reader.count());
  for (i32 n = 1; n <= reader.count(); ++n) {
    const TableRow row = reader.row(n);
    EndCondInfo& r = records_[n - 1];
    const TableKey type = row.key(kTypeColumn, kTypeWidth);
    // A type name not in the list gives 0, and the record still takes its place, so the numbers of
    // later goals don't shift.
    r.type = type_from_name(type);
    r.id = u8(n);
    row.display_text(r.name, kEndCondNameColumn, kNameWidth);
    row.display_text(r.format, kFormatColumn, kFormatWidth);
    r.minimum = float(row.real(kMinimumColumn, kNumberWidth));
    r.maximum = float(row.real(kMaximumColumn, kNumberWidth));
  }
}

void EndCondRes::deinit() { records_.release(); }

// A type is its name's position in goal_type::names plus one, so the order of that list must agree
// with the constants get_progress switches on.
u8 EndCondRes::type_from_name(const char* name) {
  if (!name) return 0;
  for (int i = 0; i < goal_type::count; ++i)
    if (std::strcmp(goal_type::names[i], name) == 0) return u8(i + 1);
  return 0;
}

const char* EndCondRes::type_name(i32 type) {
  return type >= 1 && type <= goal_type::count ? goal_type::names[type - 1] : "";
}

u8 EndCondRes::find(const char* name) const {
  if (!name) return 0;
  for (i32 i = 0; i < records_.size(); ++i)
    if (std::strcmp(records_[i].name, name) == 0) return u8(i + 1);
  return 0;
}

// ---- EndCond -------------------------------------------------------------------

EndCond::EndCond(u8 goal_number) : goal(goal_number) {
  // A goal number outside the table gets no drawn target, yet points are still drawn.
  if (end_cond_res.valid(goal)) {
    const EndCondInfo& info = end_cond_res[goal];
    target = misc.random_real(info.minimum, info.maximum);
  }
  points = misc.random_real(5.0f, 20.0f);
}

u8 EndCond::type() const { return end_cond_res.valid(goal) ? end_cond_res[goal].type : 0; }

float EndCond::get_progress(i32 day) const {
  const u8 t = type();
  if (t == goal_type::none) return 0;
  GameFirmSeam& firms = game_firm_seam();
  i32 firm = 0;
  // The goal keeps the restaurant's name number and looks the firm up on each call. One that isn't
  // found gives 0; with no restaurant named, firm stays 0 and the company's figures are used.
  if (restaurant) {
    firm = firms.find_firm_by_name_id(restaurant);
    if (!firm) return 0;
  }
  // The score and star figures know only two cases, the latest day or one day back, so whichever
  // other day is passed becomes 1. The daily figures get the day itself.
  const i32 days_back = day == kLatestDay ? 0 : 1;
  // A restaurant's daily value, or the company's.
  auto daily = [&](DailyKind kind) {
    return firm ? firms.firm_daily(firm, kind, day) : firms.group_daily(kPlayerGroup, kind, day);
  };
  auto per_firm = [&](auto f) { return firm ? float(f(firm)) : company_sum([&](i32 x) { return float(f(x)); }); };
  switch (t) {
    case goal_type::game_score:
      return game.eval_goal(0, true, days_back);
    case goal_type::average_satisfaction:
      return daily(DailyKind::satisfaction);
    case goal_type::star_status: {
      if (firm) return firms.firm_star_rating(firm, days_back);
      const i32 n = firms.group_firm_count(kPlayerGroup);
      // The company counts as its weakest restaurant: ratings of 4, 2 and 5 give 2. The first one
      // seeds the minimum, as starting from 0 would hide the rest.
      float lowest = 0;
      for (i32 i = 1; i <= n; ++i) {
        const float stars = firms.firm_star_rating(firms.group_firm(kPlayerGroup, i), days_back);
        if (i == 1 || stars < lowest) lowest = stars;
      }
      return lowest;
    }
    case goal_type::average_rating:
      return company_mean([&](i32 f) { return float(firms.firm_rating_of_day(f, day)); }) / 20;
    case goal_type::food_rating:
    case goal_type::service_rating:
    case goal_type::environment_rating: {
      auto rating = [&](i32 f) {
        const FirmRatings r = firms.firm_ratings(f);
        return t == goal_type::food_rating ? r.food : t == goal_type::service_rating ? r.service : float(r.environment);
      };
      // Dividing by 20 brings a rating of 80 to 4, the scale the target is compared on. These
      // ratings are asked for without a day, so the day argument has no effect on them.
      return (firm ? rating(firm) : company_mean(rating)) / 20;
    }
    case goal_type::monthly_revenue: {
      // Revenue is one entry of a single series, whereas profit below is put together from 13
      // entries and changes series instead of entry when the day isn't the latest.
      const i32 entry = day == kLatestDay ? 0 : -1;
      return firm ? firms.firm_series(firm, FinanceSeries::revenue, entry)
                  : firms.group_series(kPlayerGroup, FinanceSeries::revenue, entry);
    }
    case goal_type::monthly_profit: {
      const FinanceSeries series = day == kLatestDay ? FinanceSeries::current_month : FinanceSeries::monthly;
      return month_profit([&](i32 i) {
        return firm ? firms.firm_series(firm, series, i) : firms.group_series(kPlayerGroup, series, i);
      });
    }
    case goal_type::restaurants:
      return float(firms.group_firm_count(kPlayerGroup));
    case goal_type::employees:
      return per_firm([&](i32 f) { return firms.firm_staff_count(f); });
    case goal_type::seats:
      return per_firm([&](i32 f) { return firms.firm_seat_count(f); });
    case goal_type::seat_occupancy:
      // The daily figure is scaled up by 100 before it meets the target: 0.85 becomes 85.
      return daily(DailyKind::occupancy) * 100;
    case goal_type::profit_margin:
      return daily(DailyKind::margin) * 100;
    case goal_type::market_share:
      return daily(DailyKind::market_share) * 100;
    case goal_type::customers:
      return daily(DailyKind::customers);
    case goal_type::spending_per_customer:
      return daily(DailyKind::spending);
    case goal_type::courses_on_time:
      return daily(DailyKind::on_time) * 100;
    case goal_type::profit_per_customer:
      return daily(DailyKind::profit_per_customer);
    case goal_type::complaints:
      return float(firm ? firms.firm_opinion_count(firm) : game_staff_seam().opinion_record_count());
    case goal_type::fully_satisfied: {
      if (firm) return float(firms.firm_satisfied_count(firm));
      float sum = 0;
      // The company total walks the whole firm array, counted from 1, skipping empty places and
      // firms that aren't the player's.
      for (i32 i = firms.firm_array_size(); i >= 1; --i) {
        const i32 f = firms.firm_at(i);
        if (f && firms.firm_is_player(f)) sum += float(firms.firm_satisfied_count(f));
      }
      return sum;
    }
    case goal_type::star_chef_ranking:
      return float(game_staff_seam().staff_popularity_position(rival_chef()));
    case goal_type::celebrity_rating:
      return float(game_staff_seam().staff_celebrity(rival_chef())) / 20;
    case goal_type::cooking_competition: {
      // A won contest returns the target itself, so that progress >= target holds in is_met. With
      // target 3 and second place held, the result is 3, not 2; without a win it is 0.
      return holds_contest_place(end_cond_res[goal].name, target) ? target : 0;
    }
    default:  // awards and custom conditions
      return 0;
  }
}

bool EndCond::is_met(i32 day) const {
  const u8 t = type();
  const float progress = get_progress(day);
  // Complaints and the chef's ranking are better when low, so they are met at or below the target:
  // with target 5, a figure of 5 meets the goal and 6 doesn't. The other types must reach the
  // target. A new type where less is better has to be added to this test.
  return t == goal_type::complaints || t == goal_type::star_chef_ranking ? progress <= target : progress >= target;
}

const char* EndCond::format_progress(i32 day) const {
  const u8 t = type();
  if (t == goal_type::none) return nullptr;
  // A contest's progress is the place only once won, 0 before: the
  // sentence names the place the goal asks for.
  if (t == goal_type::cooking_competition) return format_text_alt(end_cond_res[goal].format, contest_place(target));
  // The contest sentence above is given a whole number, this one a float, so a goal's format text
  // has to suit its type.
  return format_text_alt(end_cond_res[goal].format, get_progress(day));
}
