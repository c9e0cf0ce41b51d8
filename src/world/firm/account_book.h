#pragma once
// The account block that restaurants and franchises share: bookings, the
// elementary adders and the readers, over the derived class's own fields
// (revenue_history, expense_history, the four totals, asset_values,
// recurring_today, recurring_assets_today, category_history,
// asset_total_history, margin_history). Categories are 0..12 and asset
// kinds 0..4 (firm_finance.h).
#include <cassert>

#include "world/firm/firm_finance.h"

namespace books {
// `current` until `span` days have passed since the clock's first day,
// then current x d / span + last x (span - d) / span.
float blend_by_day(float current, float last, i32 span, i32 day);
i32 day_of_month();
i32 day_of_year();
inline bool is_month_back(i32 i) { return i <= 0 && i > -kHistoryMonths; }
inline bool is_category(i32 category) { return category >= 0 && category < kFinanceCategories; }
float expenses_of(const float (&totals)[kFinanceCategories]);
inline float cost_of_sales_of(const float (&totals)[kFinanceCategories]) {
  return totals[FIN_FOOD_COST] + totals[FIN_DRINK_COST];
}
}  // namespace books

template <class D>
class AccountBook {
 public:
  // An amount of 0 books nothing; income and expense ignore amounts below
  // 0 too.
  void add_income(i16 category, float amount, bool recurring) {
    if (amount <= 0) return;
    add_revenue_history(amount, 0);
    book_totals(category, amount, recurring);
    update_margin();
  }
  void add_expense(i16 category, float amount, bool recurring) {
    if (amount <= 0) return;
    add_expense_history(amount, 0);
    book_totals(category, amount, recurring);
    update_margin();
  }
  // Either sign; no revenue or expense history and no margin.
  void add_other_income(i16 category, float amount, bool recurring) {
    if (amount != 0) book_totals(category, amount, recurring);
  }
  // Leaves the asset total unchanged.
  void move_asset(i16 to, i16 from, float amount, bool recurring) {
    if (amount == 0) return;
    add_asset_value(from, -amount);
    add_asset_value(to, amount);
    if (recurring) {
      self().recurring_assets_today[from] -= amount;
      self().recurring_assets_today[to] += amount;
    }
  }
  void add_asset(i16 kind, float amount, bool recurring) {
    if (amount == 0) return;
    add_asset_value(kind, amount);
    if (recurring) self().recurring_assets_today[kind] += amount;
  }
  // `i` counts back from the current month (0).
  void add_revenue_history(float amount, i32 i) {
    assert(books::is_month_back(i));
    self().revenue_history[kThisMonth + i] += amount;
  }
  void add_expense_history(float amount, i32 i) {
    assert(books::is_month_back(i));
    self().expense_history[kThisMonth + i] += amount;
  }
  void add_month_total(i16 category, float amount) { add_to(self().month_totals, category, amount); }
  void add_year_total(i16 category, float amount) { add_to(self().year_totals, category, amount); }
  void add_last_month_total(i16 category, float amount) { add_to(self().last_month_totals, category, amount); }
  void add_last_year_total(i16 category, float amount) { add_to(self().last_year_totals, category, amount); }
  void add_asset_value(i16 kind, float amount) {
    assert(kind >= 0 && kind < kAssetKinds);
    self().asset_values[kind] += amount;
    // Kinds 0..4 alone, and all of them count.
    self().asset_total_history[kThisMonth] += amount;
  }

  // Readers. "Expenses" are categories 1 to 11, the cost of sales 1 and 2.
  float month_revenue() const { return self().month_totals[FIN_REVENUE]; }
  float month_expenses() const { return books::expenses_of(self().month_totals); }
  float month_other_income() const { return self().month_totals[FIN_OTHER_INCOME]; }
  float get_sum_categories_1_2() const { return books::cost_of_sales_of(self().month_totals); }
  float get_category_month_total(i16 category) const { return at(self().month_totals, category); }
  float last_month_revenue() const { return self().last_month_totals[FIN_REVENUE]; }
  float last_month_expenses() const { return books::expenses_of(self().last_month_totals); }
  float last_month_other_income() const { return self().last_month_totals[FIN_OTHER_INCOME]; }
  float last_month_cost_of_sales() const { return books::cost_of_sales_of(self().last_month_totals); }
  float last_month_profit() const {
    return self().last_month_totals[FIN_REVENUE] - last_month_expenses() + self().last_month_totals[FIN_OTHER_INCOME];
  }
  float get_month_value_a(i16 category) const { return at(self().last_month_totals, category); }
  float year_revenue() const { return self().year_totals[FIN_REVENUE]; }
  float year_expenses() const { return books::expenses_of(self().year_totals); }
  float year_other_income() const { return self().year_totals[FIN_OTHER_INCOME]; }
  float year_cost_of_sales() const { return books::cost_of_sales_of(self().year_totals); }
  float get_category_year_total(i16 category) const { return at(self().year_totals, category); }
  float last_year_revenue() const { return self().last_year_totals[FIN_REVENUE]; }
  float last_year_expenses() const { return books::expenses_of(self().last_year_totals); }
  float last_year_other_income() const { return self().last_year_totals[FIN_OTHER_INCOME]; }
  float last_year_cost_of_sales() const { return books::cost_of_sales_of(self().last_year_totals); }
  float get_category_last_year_total(i16 category) const { return at(self().last_year_totals, category); }
  // Monthly revenue, expense and their difference; i = 0 the current
  // month, -1 the one before, down to -119.
  float get_month_value_b(i32 i) const {
    assert(books::is_month_back(i));
    return self().revenue_history[kThisMonth + i];
  }
  float get_month_value_c(i32 i) const {
    assert(books::is_month_back(i));
    return self().expense_history[kThisMonth + i];
  }
  float month_profit_value(i32 i) const { return get_month_value_b(i) - get_month_value_c(i); }
  // The n closed months before the current one (n 0..119).
  float category_months_sum(i16 category, i32 n) const {
    assert(books::is_category(category) && n >= 0 && n < kHistoryMonths);
    float sum = 0;
    for (i32 m = kThisMonth - n; m < kThisMonth; ++m) sum += self().category_history[category][m];
    return sum;
  }
  float cost_of_sales_months_sum(i32 n) const {
    return category_months_sum(FIN_FOOD_COST, n) + category_months_sum(FIN_DRINK_COST, n);
  }
  float expenses_months_sum(i32 n) const {
    float sum = 0;
    for (i16 k = kFirstExpense; k <= kLastExpense; ++k) sum += category_months_sum(k, n);
    return sum;
  }
  // This month's figure until 30 game days have passed, then this and
  // last month's blended by the day of the month; the year's the same
  // over 365 days.
  float rolling_month_revenue() const {
    return books::blend_by_day(month_revenue(), last_month_revenue(), 30, books::day_of_month());
  }
  float rolling_month_expenses() const {
    return books::blend_by_day(month_expenses(), last_month_expenses(), 30, books::day_of_month());
  }
  float rolling_month_other_income() const {
    return books::blend_by_day(month_other_income(), last_month_other_income(), 30, books::day_of_month());
  }
  float rolling_year_revenue() const {
    return books::blend_by_day(year_revenue(), last_year_revenue(), 365, books::day_of_year());
  }
  float rolling_year_expenses() const {
    return books::blend_by_day(year_expenses(), last_year_expenses(), 365, books::day_of_year());
  }
  float rolling_year_other_income() const {
    return books::blend_by_day(year_other_income(), last_year_other_income(), 365, books::day_of_year());
  }
  float get_asset_value(i16 kind) const {
    assert(kind >= 0 && kind < kAssetKinds);
    return self().asset_values[kind];
  }
  float asset_total() const {
    float sum = 0;
    for (float v : self().asset_values) sum += v;
    return sum;
  }

  // Books today's recurring amounts again for the days the clock skipped
  // (days - 1 more): category 0 as income, 1..11 as expenses, 12 as other
  // income, then the asset kinds.
  void repeat_recurring(i32 days) {
    const float f = float(days - 1);
    D& d = self();
    for (i16 k = 0; k < kFinanceCategories; ++k) {
      const float amount = d.recurring_today[k] * f;
      if (amount == 0) continue;
      if (k == FIN_REVENUE)
        add_income(k, amount, false);
      else if (k == FIN_OTHER_INCOME)
        add_other_income(k, amount, false);
      else
        add_expense(k, amount, false);
    }
    for (i16 k = 0; k < kAssetKinds; ++k)
      if (const float amount = d.recurring_assets_today[k] * f; amount != 0) add_asset(k, amount, false);
  }

 protected:
  // The totals, the category's series and today's recurring amount.
  void book_totals(i16 category, float amount, bool recurring) {
    add_month_total(category, amount);
    add_year_total(category, amount);
    self().category_history[category][kThisMonth] += amount;
    if (recurring) self().recurring_today[category] += amount;
  }
  // The month's profit before write-offs and fees, as a share of its
  // revenue.
  void update_margin() {
    D& d = self();
    const float revenue = d.revenue_history[kThisMonth];
    d.margin_history[kThisMonth] = revenue != 0
                                       ? (d.month_totals[FIN_WRITE_OFF] + (revenue - d.expense_history[kThisMonth]) +
                                          d.month_totals[FIN_FEES_INTEREST]) /
                                             revenue
                                       : 0;
  }

 private:
  D& self() { return static_cast<D&>(*this); }
  const D& self() const { return static_cast<const D&>(*this); }
  static void add_to(float (&totals)[kFinanceCategories], i16 category, float amount) {
    assert(books::is_category(category));
    totals[category] += amount;
  }
  static float at(const float (&totals)[kFinanceCategories], i16 category) {
    assert(books::is_category(category));
    return totals[category];
  }
};
