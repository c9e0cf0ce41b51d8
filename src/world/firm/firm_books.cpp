// The restaurant's books: bookings, their elementary adders, the readers
// of the account and history blocks, the cost figures and the payments.
#include <algorithm>
#include <cassert>

#include "core/date.h"
#include "game/game_clock.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/item_res.h"
#include "world/firm/firm.h"
#include "world/staff/perform_group.h"
#include "world/firm/floor.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/food/supplier_link_array.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace books {

// Early in a month or year the last period dominates: with span 30, day 10, current 60 and last 90
// the result is 20 + 60 = 80. Until the game has run for span days there is no full earlier period
// to blend in, so current is returned alone.
float blend_by_day(float current, float last, i32 span, i32 day) {
  if (i64(game_clock.day) - i64(game_clock.start_day) < span) return current;
  // Clamping keeps both weights within 0..1 and their sum at 1, even for day 31 of a 30-day span.
  const i32 d = std::clamp(day, 0, span);
  return current * float(d) / float(span) + last * float(span - d) / float(span);
}

i32 day_of_month() { return Date::get_day(i32(game_clock.day)); }

i32 day_of_year() {
  const i32 n = i32(game_clock.day);
  return Date::day_of_year(Date::get_year(n), Date::get_month(n), Date::get_day(n));
}

// Sums one unbroken range with both ends included, so the expense categories must stay contiguous.
float expenses_of(const float (&totals)[kFinanceCategories]) {
  float sum = 0;
  for (i32 k = kFirstExpense; k <= kLastExpense; ++k) sum += totals[k];
  return sum;
}

}  // namespace books

float Firm::estimated_month_expenses() {
  float sum = 30 * month_totals[FIN_FOOD_COST];
  sum += 30 * month_totals[FIN_DRINK_COST];
  // Wages and performers' fees enter as the amounts accrued and not yet settled.
  sum += pending_wages();
  sum += get_training_budget();
  sum += perform_group_fees();
  sum += get_advertising_budget();
  sum += daily_maintenance();
  sum += month_totals[FIN_WRITE_OFF];
  sum += month_totals[FIN_FEES_INTEREST];
  return sum;
}

// ---- cost figures and payments ----

float Firm::pending_wages() const {
  float sum = 0;
  for (i32 i = 1; i <= unit_count(); ++i) {
    Unit* unit = unit_array[get_unit(i)];
    // Staff without a positive salary are left out, whatever wages they have accrued.
    if (const UnitStaff* member = unit ? unit->as_staff() : nullptr; member && member->staff.salary > 0)
      sum += member->staff.accrued_wages;
  }
  return sum;
}

float Firm::perform_group_fees() const {
  float sum = 0;
  for (i32 i = 1; i <= perform_group_count(); ++i)
    if (const PerformGroup* group = perform_group_array[get_perform_group(i)]) sum += group->accrued_cost;
  return sum;
}

float Firm::daily_maintenance() {
  float cost = maintenance_cost(storeys, i8(width()), i8(height()), 0);
  for (i32 i = 1; i <= link_count(); ++i) {
    const i32 item = supplier_link_array.item_of(get_supplier_link(i));
    // Supplier links also carry ordinary goods; only those whose item is in the upgrade table add
    // upkeep.
    if (firm_upgrade_item_res.has_id(item)) cost += firm_upgrade_item_res[item].maintenance_cost();
  }
  // Every item the player may place runs up its percentage of its price.
  for (i32 n = 1; n <= get_floor_count(); ++n) {
    const Floor* floor = get_floor(n);
    for (i32 i = 1; floor && i <= floor->item_count(); ++i) {
      const Item* item = floor->get_item2(i);
      if (!item || !(item_res.get_item_type(item->item_type).flags & ItemTypeInfo::kPlaceable)) continue;
      const ItemInfo& info = item_res[item->item_id];
      // The running cost is a percentage: 3 on a price of 2000 adds 60.
      cost += float(info.running_cost) * info.price * 0.01f;
    }
  }
  return cost;
}

// A master chef's wage is never booked here.
void Firm::pay_staff_wage(u16 unit) {
  Unit* u = unit_array[unit];
  UnitStaff* member = u ? u->as_staff() : nullptr;
  if (!member) return;
  if (const UnitChef* chef = u->as_chef(); chef && chef->c.main_character) return;
  settle_wage(member->staff.accrued_wages);
}

void Firm::pay_perform_group(u16 group) {
  // A group with a fee of 0 is passed over and its accrued cost stays as it is.
  if (PerformGroup* g = perform_group_array[group]; g && g->fee != 0) settle_perform_fee(g->accrued_cost);
}

// Books only to the owners, a player group and a franchise where they exist; the restaurant's own
// add_expense must be called beside it, as settle does.
void Firm::mirror_expense(i16 category, float amount) {
  if (Group* g = player_group()) g->add_expense(category, amount, false);
  if (Franchise* f = franchise()) f->add_expense(category, amount, false);
}

void Firm::settle(i16 category, float& pending) {
  if (pending == 0) return;
  add_expense(category, pending, false);
  mirror_expense(category, pending);
  // Cleared last, since both bookings above read the amount; a second call then finds 0 and books
  // nothing twice.
  pending = 0;
}
