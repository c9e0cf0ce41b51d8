// The company's books: bookings, the loan, the day and month steps of the
// books and the readers of the reports, panels and goals.
#include <algorithm>
#include <cassert>

#include "game/economy.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "world/firm/account_book.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/food/recipe_research.h"

namespace {

// Three results hang on this test: get_credit_limit adds credit_extra, borrow uses that extra up,
// and daily_interest takes the company's own interest_rate instead of the economy's index.
bool campaign_stage_runs() { return game.stage != 0; }

}  // namespace

// ---- bookings ----

void Group::add_revenue(i16 category, float amount, bool recurring) {
  // Zero and negative amounts are dropped here and in add_expense, since each of the two fixes the
  // sign itself. An amount of either sign goes through add_income.
  if (amount <= 0) return;
  cash += amount;
  net_total += amount;
  profit_history[kThisMonth] += amount;
  if (category < kFinanceCategories) {
    revenue_history[kThisMonth] += amount;
    operating_profit_history[kThisMonth] += amount;
  }
  book_totals(category, amount, recurring);
  // The margin is worked out from the month's revenue, expenses and totals, so it comes after all
  // of them are booked.
  update_margin();
}

void Group::add_expense(i16 category, float amount, bool recurring) {
  if (amount <= 0) return;
  cash -= amount;
  net_total -= amount;
  profit_history[kThisMonth] -= amount;
  if (category < kFinanceCategories) {
    expense_history[kThisMonth] += amount;
    operating_profit_history[kThisMonth] -= amount;
  }
  // Written out instead of calling book_totals, because here the totals rise while the cash asset
  // falls; book_totals would raise both.
  month_totals[category] += amount;
  year_totals[category] += amount;
  category_history[category][kThisMonth] += amount;
  add_asset_value(ASSET_CASH, -amount);
  if (recurring) recurring_today[category] += amount;
  update_margin();
}

void Group::add_income(i16 category, float amount, bool recurring) {
  if (amount == 0) return;
  cash += amount;
  net_total += amount;
  book_totals(category, amount, recurring);
}

// The totals, the category's series, the cash asset and today's
// recurring amount of an amount that raises the cash.
void Group::book_totals(i16 category, float amount, bool recurring) {
  // The category indexes these arrays unchecked, so it must be a valid one. The callers have
  // already added the amount to cash; raising ASSET_CASH by the same amount keeps the two in step.
  month_totals[category] += amount;
  year_totals[category] += amount;
  category_history[category][kThisMonth] += amount;
  add_asset_value(ASSET_CASH, amount);
  if (recurring) recurring_today[category] += amount;
}

// Write-offs and fees do not lower the operating margin.
void Group::update_margin() {
  // The month's expenses contain write-offs and fees, so both are added back. With revenue 1,000
  // and expenses 700, of which 50 written off and 50 in fees, the margin is (300 + 50 + 50) /
  // 1,000 = 0.4. A month without revenue gets 0, which avoids the division.
  const float revenue = revenue_history[kThisMonth];
  margin_history[kThisMonth] =
      revenue != 0
          ? ((revenue - expense_history[kThisMonth]) + month_totals[FIN_WRITE_OFF] + month_totals[FIN_FEES_INTEREST]) /
                revenue
          : 0;
}

// Touches no profit, revenue or category figure. Between two kinds other than the loan the asset
// history nets to zero as well, since one side takes what the other gains.
void Group::move_asset(i16 to, i16 from, float amount, bool recurring) {
  if (amount == 0) return;
  add_asset_value(from, -amount);
  add_asset_value(to, amount);
  if (from == ASSET_CASH) cash -= amount;
  if (to == ASSET_CASH) cash += amount;
  if (recurring) {
    recurring_assets_today[from] -= amount;
    recurring_assets_today[to] += amount;
  }
}

// Takes negative amounts too, which is how repay lowers both the cash and the loan.
void Group::add_asset(i16 kind, float amount, bool recurring) {
  if (amount == 0) return;
  add_asset_value(kind, amount);
  if (kind == ASSET_CASH) cash += amount;
  if (recurring) recurring_assets_today[kind] += amount;
}

// Here and in the five methods below `i` is 0 or negative: -3 changes entry 116, three months
// before the current entry 119. Only the one series changes; cash, totals and margin stay as they
// are.
void Group::add_profit_history(float amount, i32 i) {
  assert(books::is_month_back(i));
  profit_history[kThisMonth + i] += amount;
}

void Group::add_operating_profit_history(float amount, i32 i) {
  assert(books::is_month_back(i));
  operating_profit_history[kThisMonth + i] += amount;
}

void Group::add_revenue_history(float amount, i32 i) {
  assert(books::is_month_back(i));
  revenue_history[kThisMonth + i] += amount;
}

void Group::add_expense_history(float amount, i32 i) {
  assert(books::is_month_back(i));
  expense_history[kThisMonth + i] += amount;
}

void Group::add_spare_history_a(float amount, i32 i) {
  assert(books::is_month_back(i));
  spare_history_a[kThisMonth + i] += amount;
}

void Group::add_spare_history_b(float amount, i32 i) {
  assert(books::is_month_back(i));
  spare_history_b[kThisMonth + i] += amount;
}

void Group::add_month_total(i16 category, float amount) { month_totals[category] += amount; }
void Group::add_year_total(i16 category, float amount) { year_totals[category] += amount; }
void Group::add_last_month_total(i16 category, float amount) { last_month_totals[category] += amount; }
void Group::add_last_year_total(i16 category, float amount) { last_year_totals[category] += amount; }

// Leaves cash alone, so a caller passing ASSET_CASH must change cash itself. The loan is a debt
// and stays out of the asset history, as it does out of asset_total.
void Group::add_asset_value(i16 kind, float amount) {
  assert(kind >= 0 && kind < kGroupAssetKinds);
  asset_values[kind] += amount;
  if (kind < ASSET_LOAN) asset_total_history[kThisMonth] += amount;
}

// ---- the loan ----

float Group::asset_total() const {
  float sum = 0;
  for (i32 k = 0; k < ASSET_LOAN; ++k) sum += asset_values[k];
  return sum;
}

// The loan counts twice: it lowers the net worth and then the limit itself. With assets of 10,000,
// a loan of 2,000 and a multiplier of 0.5, the limit is 8,000 * 0.5 - 2,000 = 2,000. The result
// can be negative. The multiplier is read from the table on the first call and kept from then on.
float Group::get_credit_limit() const {
  static const float credit_multiplier = float(gameplay_real(game_play_res.value("GROUP", "CLMULT")));
  const float base = std::max(0.0f, asset_total() - get_loan());
  float limit = base * credit_multiplier - get_loan();
  if (campaign_stage_runs()) limit += credit_extra;
  return limit;
}

float Group::borrow(float amount) {
  if (amount <= 0) return 0;
  const float limit = get_credit_limit();
  if (limit < amount) amount = limit;
  // Checked again because the limit just applied may be zero or negative. The return value is what
  // was really borrowed, which can be less than asked.
  if (amount <= 0) return 0;
  add_asset(ASSET_CASH, amount, false);
  add_asset(ASSET_LOAN, amount, false);
  loan_history[kThisMonth] += amount;
  if (campaign_stage_runs()) credit_extra = std::max(0.0f, credit_extra - amount);
  return amount;
}

float Group::repay(float amount) {
  if (amount <= 0 || cash <= 0) return 0;
  // Asking to repay 500 with 300 in cash and a loan of 200 repays 200. Without a loan the amount
  // becomes 0 and nothing changes.
  amount = std::min(std::min(amount, cash), get_loan());
  add_asset(ASSET_CASH, -amount, false);
  add_asset(ASSET_LOAN, -amount, false);
  loan_history[kThisMonth] -= amount;
  return amount;
}

// Percent a year over 1,200, booked once per day step whatever the days it
// spans: the game's figures were balanced on this (12,000 at 5 gives 50).
float Group::daily_interest() const {
  const float rate = campaign_stage_runs() ? interest_rate : economy.index;
  return get_loan() * rate / 1200;
}

// ---- steps of the books ----

void Group::next_day(i16 days) {
  if (!as_ai_group()) {
    recipe_research.process();
    add_expense(FIN_RESEARCH, recipe_research.spent_today, false);
  }
  // Bookings marked recurring already count for one day, so only the other days are added: 400 of
  // revenue over a 3-day step books 800 more. A step of one day gives 0, which the booking methods
  // ignore. `days` must be at least 1, as a negative factor would still pass through add_income
  // and add_asset. The repeats are booked as not recurring, so they don't add to the amounts being
  // read.
  const float again = float(days - 1);
  if (recurring_today[FIN_REVENUE] != 0) add_revenue(FIN_REVENUE, again * recurring_today[FIN_REVENUE], false);
  for (i16 k = kFirstExpense; k <= kLastExpense; ++k)
    if (recurring_today[k] != 0) add_expense(k, again * recurring_today[k], false);
  if (recurring_today[FIN_OTHER_INCOME] != 0)
    add_income(FIN_OTHER_INCOME, again * recurring_today[FIN_OTHER_INCOME], false);
  // Cash from revenue and expenses is not in this array, only amounts from move_asset and
  // add_asset, so no cash is repeated twice.
  for (i16 k = 0; k < kGroupAssetKinds; ++k)
    if (recurring_assets_today[k] != 0) add_asset(k, again * recurring_assets_today[k], false);
  // Comes after the asset repeats, which may have changed the loan it is charged on.
  if (const float interest = daily_interest(); interest != 0) add_expense(FIN_FEES_INTEREST, interest, false);
  // Cleared last, so the next step repeats only what is booked after this one.
  std::fill(std::begin(recurring_today), std::end(recurring_today), 0.0f);
  std::fill(std::begin(recurring_assets_today), std::end(recurring_assets_today), 0.0f);
}

// A negative default can outweigh the revenue: 800 / 2 - 500 is -100 and is stored as 0.
void Group::update_tc_figure() { tc_figure = std::max(0.0f, rolling_month_revenue() / 2 + default_tc_figure); }

// ---- readers ----

float Group::month_entry(const float (&series)[kHistoryMonths], i32 i) {
  assert(books::is_month_back(i));
  return series[kThisMonth + i];
}

float Group::past_year(const float (&series)[kHistoryMonths]) {
  float sum = 0;
  // Entries 107 to 118; the running month, 119, is left out.
  for (i32 m = kThisMonth - 12; m < kThisMonth; ++m) sum += series[m];
  return sum;
}

float Group::category_months_sum(i16 category, i32 n) const {
  assert(n >= 0 && n < kHistoryMonths);
  float sum = 0;
  // With n = 3 this adds entries 116, 117 and 118; n = 0 gives 0.
  for (i32 m = kThisMonth - n; m < kThisMonth; ++m) sum += category_history[category][m];
  return sum;
}

float Group::cost_of_sales_months_sum(i32 n) const {
  return category_months_sum(FIN_FOOD_COST, n) + category_months_sum(FIN_DRINK_COST, n);
}

float Group::expenses_months_sum(i32 n) const {
  float sum = 0;
  for (i16 k = kFirstExpense; k <= kLastExpense; ++k) sum += category_months_sum(k, n);
  return sum;
}

// The month counts as 30 days whatever its real length, and the year below as 365.
float Group::rolling_month_revenue() const {
  return books::blend_by_day(month_revenue(), last_month_revenue(), 30, books::day_of_month());
}
float Group::rolling_month_expenses() const {
  return books::blend_by_day(month_expenses(), last_month_expenses(), 30, books::day_of_month());
}
float Group::rolling_month_other_income() const {
  return books::blend_by_day(month_other_income(), last_month_other_income(), 30, books::day_of_month());
}
float Group::rolling_year_revenue() const {
  return books::blend_by_day(year_revenue(), last_year_revenue(), 365, books::day_of_year());
}
float Group::rolling_year_expenses() const {
  return books::blend_by_day(year_expenses(), last_year_expenses(), 365, books::day_of_year());
}
float Group::rolling_year_other_income() const {
  return books::blend_by_day(year_other_income(), last_year_other_income(), 365, books::day_of_year());
}

float Group::estimated_month_expenses() const {
  float sum = 30 * month_totals[FIN_FOOD_COST];
  sum += 30 * month_totals[FIN_DRINK_COST];
  float wages = 0, training = 0, fees = 0, advertising = 0, maintenance = 0;
  for (i32 i = 1; i <= firm_count(); ++i) {
    Firm* f = get_firm(i);
    // The list can still hold an occupier that is gone or no restaurant; it adds nothing to the
    // estimate.
    if (!f) continue;
    wages += f->pending_wages();
    training += f->get_training_budget();
    fees += f->perform_group_fees();
    advertising += f->get_advertising_budget();
    maintenance += f->daily_maintenance();
  }
  sum += wages;
  sum += training;
  sum += fees;
  sum += advertising;
  sum += maintenance;
  sum += research_progress();
  sum += month_totals[FIN_WRITE_OFF];
  sum += month_totals[FIN_FEES_INTEREST];
  return sum;
}

// The player's research funding a day; a rival researches nothing.
float Group::research_progress() const { return as_ai_group() ? 0 : recipe_research.total_funding(); }
