// Customer demand: a player restaurant wins customers from its city's
// pools by its rating and appeal, takes them from the other restaurants
// when it compares better, and loses them back when its rating is poor.
// Demand only moves between the pools and the restaurants' counters.
#include <algorithm>
#include <cmath>

#include "game/game_clock.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"

namespace {

// The ratio is squared wherever it is used, so this cap limits its effect to a factor of 25.
constexpr double kRatioCap = 5.0;
// Index of the city pool behind demand_general; the pool behind demand_kind comes from
// demand_segment.
constexpr i32 kGeneralPool = 0;

// A real amount as a whole one within 0..most.
i32 whole_amount(double amount, i32 most) {
  // Clamping comes before the cast, so a huge product cannot overflow the i32. With most at 5, 7.9
  // gives 5 and 0.9 gives 0; a negative most counts as 0.
  return i32(std::trunc(std::clamp(amount, 0.0, double(std::max(most, 0)))));
}

// The counter's share of its pool, at most the cap; the cap for an empty pool.
double pool_ratio(double part, i32 pool) { return pool != 0 ? std::min(kRatioCap, part / pool) : kRatioCap; }

// The land price against MLANCOST in percent, 0..100.
double land_percent(Firm& f) {
  // A land cost of 30 against a MLANCOST of 40 gives 75. A MLANCOST of 0 gives 0 and avoids the
  // division.
  const i32 most = firm_const.mlancost;
  return most != 0 ? std::clamp(double(f.land_cost()) * 100 / most, 0.0, 100.0) : 0.0;
}

}  // namespace

// Maps the restaurant's kind to its city pool. Kind 1 and unlisted kinds share pool 1, and 0 is
// not returned because that index is the general pool.
i32 Firm::demand_segment(i32 kind) {
  switch (kind) {
    case 0:
      return 3;
    case 2:
      return 5;
    case 3:
      return 4;
    case 4:
      return 2;
    default:
      return 1;
  }
}

// MAXDADE for each unit of floor area, with one row of the height left out. Width 20, height 8,
// two storeys and MAXDADE 3 give 3 * 20 * 7 * 2 = 840.
i32 Firm::demand_capacity() { return i32(firm_const.maxdade) * width() * (height() - 1) * get_floor_count(); }

// The same area times MINDADE. get_demand adds this base on top of the counters, so it does not
// move between restaurants and pools.
i32 Firm::min_demand() { return i32(firm_const.mindade) * width() * (height() - 1) * get_floor_count(); }

i32 Firm::get_demand() {
  // Summed as a double so that the addition cannot overflow; the clamp then brings it back into
  // the i32 range.
  const double figure = double(demand_total()) + min_demand() + demand_bonus;
  return i32(std::clamp(std::trunc(figure), -2147483648.0, 2147483647.0));
}

// Runs at most once per PRODEMIN minutes. Losses go back to the pools first, so the draw that
// follows already sees them, and the market share is updated last from the final counters.
void Firm::process_demand() {
  if (get_ai_group()) return;
  if (game_clock.minutes_since(demand_time) < firm_const.prodemin) return;
  demand_time = game_clock.minute_of_day();
  lose_demand();
  draw_city_demand();
  win_rival_demand();
  update_market_share();
}

void Firm::lose_demand() {
  City* city = city_array[city_no];
  if (!city) return;
  // The loss pressure grows steeply as the rating falls: 100 gives 0, 50 gives 1 and 20 gives 4,
  // which is then squared to 16. A rating of 0.1 or less gives 0, which avoids the division, and
  // nothing moves.
  const double p = overall_rating > 0.1 ? (100.0 - overall_rating) / overall_rating : 0.0;
  if (!(p > 0)) return;
  const i32 pools[2] = {kGeneralPool, demand_segment(firm_kind)};
  i32* counters[2] = {&demand_general, &demand_kind};
  for (i32 i = 0; i < 2; ++i) {
    i32& counter = *counters[i];
    const double r = pool_ratio(counter, city->get_demand(pools[i]));
    // With a counter of 200, a pool of 100, a rating of 50 and BPULLED 0.01, r is 2 and the loss
    // is 200 * 1 * 4 * 0.01 = 8.
    const i32 amount = whole_amount(double(counter) * p * p * r * r * firm_const.bpulled, counter);
    if (amount <= 0) continue;
    counter = std::max(0, counter - amount);
    // The pool gains exactly what the counter lost, which keeps the total demand constant.
    city->add_demand(pools[i], amount);
  }
}

void Firm::draw_city_demand() {
  City* city = city_array[city_no];
  if (!city) return;
  const FirmConst& c = firm_const;
  const double q = overall_rating / 100.0;
  if (!(q > 0)) return;
  const i32 cap = demand_capacity();
  const i32 pools[2] = {kGeneralPool, demand_segment(firm_kind)};
  i32* counters[2] = {&demand_general, &demand_kind};
  // One draw per pool: repeating until the cap would never end once an
  // amount truncates to 0.
  for (i32 i = 0; i < 2; ++i) {
    // Tested before each draw and not applied to the amount, so a single draw can carry the total
    // past the capacity.
    if (demand_total() >= cap) break;
    const i32 pool = city->get_demand(pools[i]);
    const i32 total = city->get_base_demand();
    const double r = total != 0 ? std::min(kRatioCap, double(pool) / total) : kRatioCap;
    // The three factors are percentages on top of 100: an appeal of 50 with CACON 20 gives 1.1.
    const double a = (double(get_appeal()) * c.cacon / 100 + 100) / 100;
    const double b = (c.landveff * land_percent(*this) + 100) / 100;
    const double k = (double(calc_popularity_score()) * c.rankeff + 100) / 100;
    // With a pool of 1000, a base of 2000, a rating of 80, neutral factors and BPPOOL 0.1, the
    // draw is 1000 * 0.64 * 0.25 * 0.1 = 16.
    const i32 amount = whole_amount(pool * q * q * r * r * a * b * k * c.bppool, pool);
    if (amount <= 0) continue;
    *counters[i] += amount;
    city->add_demand(pools[i], -amount);
  }
}

// Adds up the restaurant's lead over each rival in the city into one score s and, where s is
// positive, moves part of the rival's counters over. The city's pools are read for the ratio but
// not changed.
void Firm::win_rival_demand() {
  City* city = city_array[city_no];
  if (!city) return;
  const FirmConst& c = firm_const;
  const i32 cap = demand_capacity();
  const double own_land = std::trunc(land_percent(*this));
  const double own_popularity = calc_popularity_score();
  const i32 pools[2] = {kGeneralPool, demand_segment(firm_kind)};
  for (i32 j = i32(city->firms.size()); j >= 1 && demand_total() < cap; --j) {
    Firm* other = city->get_firm(j);
    if (!other || other == this || other->get_ai_group()) continue;
    const Firm& o = *other;
    double s = 0;
    auto term = [&s](double own, double theirs, double weight) {
      // The lead is relative to the rival's figure: 60 against 50 at weight 100 adds 0.2. Figures
      // of 0.1 or less are left out to avoid dividing by almost nothing.
      if (theirs > 0.1) s += (own - theirs) * weight / 100 / theirs;
    };
    term(overall_rating, o.overall_rating, 100);
    // The price works the other way round, so being cheaper adds to s, and it is measured against
    // the own price: 10 against 12 with PRICECON 50 adds 0.1.
    if (price_level > 0.1) s += double(o.price_level - price_level) * c.pricecon / 100 / price_level;
    term(food_rating, o.food_rating, c.foodcon);
    term(environment_rating, o.environment_rating, c.evncon);
    term(service_rating, o.service_rating, c.servcon);
    term(exclusivity_rating, o.exclusivity_rating, c.exclucon);
    term(get_appeal(), o.get_appeal(), c.cacon);
    // Land and popularity enter as plain differences, not relative to the rival's figure.
    s += (own_land - std::trunc(land_percent(*other))) * c.landveff / 100;
    s += (own_popularity - other->calc_popularity_score()) * c.rankeff / 100;
    if (!(s > 0)) continue;
    i32* own_counters[2] = {&demand_general, &demand_kind};
    i32* their_counters[2] = {&other->demand_general, &other->demand_kind};
    for (i32 i = 0; i < 2; ++i) {
      if (demand_total() >= cap) return;
      // The second counter belongs to the pool of the restaurant's kind, so it moves only between
      // restaurants of the same kind.
      if (i == 1 && other->firm_kind != firm_kind) continue;
      i32& theirs = *their_counters[i];
      const double r = pool_ratio(theirs, city->get_demand(pools[i]));
      // A rival's counter of 300 with s 0.2, r 1 and BPCOM 0.5 gives up 300 * 0.04 * 0.5 = 6.
      const i32 amount = whole_amount(double(theirs) * s * s * r * r * c.bpcom, theirs);
      if (amount <= 0) continue;
      *own_counters[i] += amount;
      theirs = std::max(0, theirs - amount);
    }
  }
}

// Hands both counters back to the city and clears them; without a city they are just cleared. The
// second pool is chosen by the current firm_kind, so call this before the kind changes.
void Firm::release_demand() {
  if (get_ai_group()) return;
  if (City* city = city_array[city_no]) {
    city->add_demand(kGeneralPool, demand_general);
    city->add_demand(demand_segment(firm_kind), demand_kind);
  }
  demand_general = demand_kind = 0;
}
