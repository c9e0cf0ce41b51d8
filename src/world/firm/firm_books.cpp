// The restaurant's books: bookings, their elementary adders, the readers
// of the account and history blocks, the cost figures and the payments.
#include <algorithm>
#include <cassert>

#include "core/date.h"
#include "game/game_clock.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "world/firm/firm.h"
#include "world/food/supplier_link_array.h"

namespace {

bool is_category(i32 category) { return category >= 0 && category < kFinanceCategories; }
bool is_asset_kind(i32 kind) { return kind >= 0 && kind < kAssetKinds; }
bool is_month_back(i32 i) { return i <= 0 && i > -kHistoryMonths; }

// `current` until `span` days have passed since the clock's first day,
// then current x d / span + last x (span - d) / span.
float blend_by_day(float current, float last, i32 span, i32 day) {
  if (i64(game_clock.day) - i64(game_clock.start_day) < span) return current;
  const i32 d = std::clamp(day, 0, span);
  return current * float(d) / float(span) + last * float(span - d) / float(span);
}

i32 day_of_month() { return Date::get_day(i32(game_clock.day)); }

void add_to_category(float (&totals)[kFinanceCategories], i16 category, float amount) {
  assert(is_category(category));
  totals[category] += amount;
}

float category_of(const float (&totals)[kFinanceCategories], i16 category) {
  assert(is_category(category));
  return totals[category];
}

i32 day_of_year() {
  const i32 n = i32(game_clock.day);
  return Date::day_of_year(Date::get_year(n), Date::get_month(n), Date::get_day(n));
}

}  // namespace

// ---- bookings ----

void Firm::add_income(i16 category, float amount, bool recurring) {
  if (amount <= 0) return;
  add_revenue_history(amount, 0);
  book_totals(category, amount, recurring);
  update_margin();
}

void Firm::add_expense(i16 category, float amount, bool recurring) {
  if (amount <= 0) return;
  add_expense_history(amount, 0);
  book_totals(category, amount, recurring);
  update_margin();
}

void Firm::book_totals(i16 category, float amount, bool recurring) {
  add_month_total(category, amount);
  add_year_total(category, amount);
  category_history[category][kThisMonth] += amount;
  if (recurring) recurring_today[category] += amount;
}

// The month's profit before write-offs and fees, as a share of its revenue.
void Firm::update_margin() {
  const float revenue = revenue_history[kThisMonth];
  margin_history[kThisMonth] =
      revenue != 0
          ? (month_totals[FIN_WRITE_OFF] + (revenue - expense_history[kThisMonth]) + month_totals[FIN_FEES_INTEREST]) /
                revenue
          : 0;
}

void Firm::add_other_income(i16 category, float amount, bool recurring) {
  if (amount != 0) book_totals(category, amount, recurring);
}

void Firm::move_asset(i16 to, i16 from, float amount, bool recurring) {
  if (amount == 0) return;
  add_asset_value(from, -amount);
  add_asset_value(to, amount);
  if (recurring) {
    recurring_assets_today[from] -= amount;
    recurring_assets_today[to] += amount;
  }
}

void Firm::add_asset(i16 kind, float amount, bool recurring) {
  if (amount == 0) return;
  add_asset_value(kind, amount);
  if (recurring) recurring_assets_today[kind] += amount;
}

void Firm::add_revenue_history(float amount, i32 i) {
  assert(is_month_back(i));
  revenue_history[kThisMonth + i] += amount;
}

void Firm::add_expense_history(float amount, i32 i) {
  assert(is_month_back(i));
  expense_history[kThisMonth + i] += amount;
}

void Firm::add_month_total(i16 category, float amount) { add_to_category(month_totals, category, amount); }
void Firm::add_year_total(i16 category, float amount) { add_to_category(year_totals, category, amount); }
void Firm::add_last_month_total(i16 category, float amount) { add_to_category(last_month_totals, category, amount); }
void Firm::add_last_year_total(i16 category, float amount) { add_to_category(last_year_totals, category, amount); }

void Firm::add_asset_value(i16 kind, float amount) {
  assert(is_asset_kind(kind));
  asset_values[kind] += amount;
  // A restaurant holds kinds 0..4 alone, and all of them count.
  asset_total_history[kThisMonth] += amount;
}

// ---- readers ----

float Firm::expenses_of(const float (&totals)[kFinanceCategories]) {
  float sum = 0;
  for (i32 k = kFirstExpense; k <= kLastExpense; ++k) sum += totals[k];
  return sum;
}

float Firm::get_category_month_total(i16 category) const { return category_of(month_totals, category); }
float Firm::get_month_value_a(i16 category) const { return category_of(last_month_totals, category); }
float Firm::get_category_year_total(i16 category) const { return category_of(year_totals, category); }
float Firm::get_category_last_year_total(i16 category) const { return category_of(last_year_totals, category); }

float Firm::last_month_profit() const {
  return last_month_totals[FIN_REVENUE] - last_month_expenses() + last_month_totals[FIN_OTHER_INCOME];
}

float Firm::get_month_value_b(i32 i) const {
  assert(is_month_back(i));
  return revenue_history[kThisMonth + i];
}

float Firm::get_month_value_c(i32 i) const {
  assert(is_month_back(i));
  return expense_history[kThisMonth + i];
}

float Firm::month_profit_value(i32 i) const { return get_month_value_b(i) - get_month_value_c(i); }

float Firm::category_months_sum(i16 category, i32 n) const {
  assert(is_category(category) && n >= 0 && n < kHistoryMonths);
  float sum = 0;
  for (i32 m = kThisMonth - n; m < kThisMonth; ++m) sum += category_history[category][m];
  return sum;
}

float Firm::cost_of_sales_months_sum(i32 n) const {
  return category_months_sum(FIN_FOOD_COST, n) + category_months_sum(FIN_DRINK_COST, n);
}

float Firm::expenses_months_sum(i32 n) const {
  float sum = 0;
  for (i16 k = kFirstExpense; k <= kLastExpense; ++k) sum += category_months_sum(k, n);
  return sum;
}

float Firm::rolling_month_revenue() const {
  return blend_by_day(month_revenue(), last_month_revenue(), 30, day_of_month());
}

float Firm::rolling_month_expenses() const {
  return blend_by_day(month_expenses(), last_month_expenses(), 30, day_of_month());
}

float Firm::rolling_month_other_income() const {
  return blend_by_day(month_other_income(), last_month_other_income(), 30, day_of_month());
}

float Firm::rolling_year_revenue() const {
  return blend_by_day(year_revenue(), last_year_revenue(), 365, day_of_year());
}

float Firm::rolling_year_expenses() const {
  return blend_by_day(year_expenses(), last_year_expenses(), 365, day_of_year());
}

float Firm::rolling_year_other_income() const {
  return blend_by_day(year_other_income(), last_year_other_income(), 365, day_of_year());
}

float Firm::get_asset_value(i16 kind) const {
  assert(is_asset_kind(kind));
  return asset_values[kind];
}

float Firm::asset_total() const {
  float sum = 0;
  for (float v : asset_values) sum += v;
  return sum;
}

float Firm::estimated_month_expenses() {
  float sum = 30 * month_totals[FIN_FOOD_COST];
  sum += 30 * month_totals[FIN_DRINK_COST];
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

// Units and staff: the pending wage of every unit of the list that is
// staff with a salary above 0.
float Firm::pending_wages() const { return 0; }

// Performance groups: the pending fee of every hired group.
float Firm::perform_group_fees() const { return 0; }

float Firm::daily_maintenance() {
  float cost = maintenance_cost(storeys, i8(width()), i8(height()), 0);
  for (i32 i = 1; i <= link_count(); ++i) {
    const i32 item = supplier_link_array.item_of(get_supplier_link(i));
    if (firm_upgrade_item_res.has_id(item)) cost += firm_upgrade_item_res[item].maintenance_cost();
  }
  // Items and rooms: each item of each storey whose type has flag 8 adds
  // its signed maintenance byte x the item's price x 0.01.
  return cost;
}

// Units and staff: a master chef returns at once; otherwise
// settle_wage (the staff unit's pending wage).
void Firm::pay_staff_wage(u16) {}

// Performance groups: when the group's performance value is not 0,
// settle_perform_fee (its pending fee).
void Firm::pay_perform_group(u16) {}

void Firm::settle(i16 category, float& pending) {
  if (pending == 0) return;
  add_expense(category, pending, false);
  mirror_expense(category, pending);
  pending = 0;
}
