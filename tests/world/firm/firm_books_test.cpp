// The restaurant's books: bookings and their edge cases, the readers of
// the totals and series, the day blends, the cost figures and payments.
#include <functional>

#include "core/date.h"
#include "game/game_clock.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/item_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/food/supplier_link_array.h"

using namespace firmtest;

namespace {

class FirmBooksTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(16, 16, &city);
    firm = &add_firm(city, 2, 2, "Blue Door", &record);
  }
  void TearDown() override {
    // The blend test moves the global clock's start and current day; a fresh clock keeps that from
    // reaching other tests.
    game_clock = GameClock{};
    FirmTest::TearDown();
  }
  // This is the 0.01 that the maintenance test multiplies upgrade values and item running costs
  // by.
  std::string extra_constants() override { return "{MAINTAIN}\n[MAINCON2]0.01\n"; }

  u16 city = 0, record = 0;
  Firm* firm = nullptr;
};

TEST_F(FirmBooksTest, FirmBooksBookingEdgeCases) {
  // Each case pairs bookings with the checks on what they leave behind, so that one loop can run
  // them all.
  struct Case {
    const char* what;
    std::function<void(Firm&)> book;
    std::function<void(const Firm&)> check;
  };
  const Case cases[] = {
      {"income 0 or below and expense below 0 change nothing, not even the margin",
       [](Firm& f) {
         // The margin is preset to a value no booking here would produce. Recomputing it without
         // revenue would give 0, so an unchanged 0.5 proves that the call returned early.
         f.margin_history[kThisMonth] = 0.5f;
         f.add_income(FIN_REVENUE, 0, false);
         f.add_income(FIN_REVENUE, -5, true);
         f.add_expense(FIN_FOOD_COST, -5, true);
         f.add_other_income(FIN_OTHER_INCOME, 0, true);
       },
       [](const Firm& f) {
         EXPECT_EQ(f.margin_history[kThisMonth], 0.5f);
         EXPECT_EQ(f.revenue_history[kThisMonth], 0);
         EXPECT_EQ(f.expense_history[kThisMonth], 0);
         EXPECT_EQ(f.month_totals[FIN_REVENUE], 0);
         EXPECT_EQ(f.month_totals[FIN_FOOD_COST], 0);
         EXPECT_EQ(f.recurring_today[FIN_REVENUE], 0);
       }},
      {"other income of -5 lowers category 12 and leaves histories and margin",
       [](Firm& f) {
         f.margin_history[kThisMonth] = 0.5f;
         // Other income ignores 0 but accepts a negative amount, unlike plain income, which drops
         // both.
         f.add_other_income(FIN_OTHER_INCOME, -5, false);
       },
       [](const Firm& f) {
         EXPECT_EQ(f.month_totals[FIN_OTHER_INCOME], -5);
         EXPECT_EQ(f.year_totals[FIN_OTHER_INCOME], -5);
         EXPECT_EQ(f.category_history[FIN_OTHER_INCOME][kThisMonth], -5);
         EXPECT_EQ(f.revenue_history[kThisMonth], 0);
         EXPECT_EQ(f.expense_history[kThisMonth], 0);
         EXPECT_EQ(f.margin_history[kThisMonth], 0.5f);
       }},
      {"income 100 and expense 40 give margin 0.6; write-offs and fees keep it",
       [](Firm& f) {
         f.add_income(FIN_REVENUE, 100, false);
         f.add_expense(FIN_FOOD_COST, 40, false);
         // Checked between the bookings, since the later ones must leave this (100 - 40) / 100
         // untouched.
         EXPECT_FLOAT_EQ(f.margin_history[kThisMonth], 0.6f);
         f.add_expense(FIN_WRITE_OFF, 10, false);
         f.add_expense(FIN_FEES_INTEREST, 5, false);
       },
       [](const Firm& f) {
         EXPECT_FLOAT_EQ(f.margin_history[kThisMonth], 0.6f);
         EXPECT_EQ(f.revenue_history[kThisMonth], 100);
         // Write-offs and fees do count as expenses, 40 + 10 + 5, although the margin leaves them
         // out; with them it would be 0.45.
         EXPECT_EQ(f.expense_history[kThisMonth], 55);
         EXPECT_EQ(f.month_totals[FIN_FOOD_COST], 40);
         EXPECT_EQ(f.year_totals[FIN_WRITE_OFF], 10);
         EXPECT_EQ(f.category_history[FIN_FEES_INTEREST][kThisMonth], 5);
         EXPECT_EQ(f.category_history[FIN_REVENUE][kThisMonth], 100);
       }},
      {"a month without revenue has margin 0",
       [](Firm& f) {
         f.margin_history[kThisMonth] = 0.5f;
         // An expense does recompute the margin, and with no revenue to divide by the result is 0.
         f.add_expense(FIN_WAGES, 40, false);
       },
       [](const Firm& f) { EXPECT_EQ(f.margin_history[kThisMonth], 0); }},
      {"moving 250 from cash to furnishings keeps the asset total",
       [](Firm& f) {
         f.add_asset(ASSET_CASH, 1000, false);
         f.move_asset(ASSET_FURNISHINGS, ASSET_CASH, 250, false);
         // Moving 0 does nothing even when marked recurring, which the last check of this case
         // confirms.
         f.move_asset(ASSET_FURNISHINGS, ASSET_CASH, 0, true);
       },
       [](const Firm& f) {
         EXPECT_EQ(f.get_asset_value(ASSET_CASH), 750);
         EXPECT_EQ(f.get_asset_value(ASSET_FURNISHINGS), 250);
         EXPECT_EQ(f.asset_total(), 1000);
         EXPECT_EQ(f.asset_total_history[kThisMonth], 1000);
         EXPECT_EQ(f.recurring_assets_today[ASSET_CASH], 0);
       }},
      {"recurring bookings land in today's recurring amounts",
       [](Firm& f) {
         f.add_income(FIN_REVENUE, 20, true);
         f.add_expense(FIN_ADVERTISING, 8, true);
         f.add_other_income(FIN_OTHER_INCOME, -3, true);
         f.add_asset(ASSET_FURNISHINGS, 7, true);
         f.move_asset(ASSET_FURNISHINGS, ASSET_CASH, 5, true);
       },
       [](const Firm& f) {
         EXPECT_EQ(f.recurring_today[FIN_REVENUE], 20);
         EXPECT_EQ(f.recurring_today[FIN_ADVERTISING], 8);
         EXPECT_EQ(f.recurring_today[FIN_OTHER_INCOME], -3);
         // Both the asset added and the one moved in count, 7 + 5. Cash shows the other side of
         // the move as -5.
         EXPECT_EQ(f.recurring_assets_today[ASSET_FURNISHINGS], 12);
         EXPECT_EQ(f.recurring_assets_today[ASSET_CASH], -5);
         // A move takes from one asset what it gives the other, so only the 7 added reaches the
         // total.
         EXPECT_EQ(f.asset_total_history[kThisMonth], 7);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh restaurant for each case starts every book at 0, so no case sees another's bookings.
    auto f = std::make_unique<Firm>();
    c.book(*f);
    c.check(*f);
  }
}

// Category k is booked 2^k in a block, each block with its own scale, so
// every reader shows which categories it summed.
TEST_F(FirmBooksTest, FirmBooksTotalsReaders) {
  Firm& f = *firm;
  for (i16 k = 0; k < kFinanceCategories; ++k) {
    // Distinct powers of two add up to a different sum for every choice of categories, so a
    // wrongly included or omitted one shows in the total.
    const float v = float(1 << k);
    f.add_month_total(k, v);
    f.add_year_total(k, 2 * v);
    f.add_last_month_total(k, 3 * v);
    f.add_last_year_total(k, 4 * v);
  }
  struct Row {
    const char* what;
    float scale;
    float revenue, expenses, other_income, cost_of_sales, category_5;
  };
  // The readers are called while this table is built, before the later income of 500 could change
  // this month's figures.
  const Row rows[] = {
      {"month", 1, f.month_revenue(), f.month_expenses(), f.month_other_income(), f.get_sum_categories_1_2(),
       f.get_category_month_total(5)},
      {"year", 2, f.year_revenue(), f.year_expenses(), f.year_other_income(), f.year_cost_of_sales(),
       f.get_category_year_total(5)},
      {"last month", 3, f.last_month_revenue(), f.last_month_expenses(), f.last_month_other_income(),
       f.last_month_cost_of_sales(), f.get_month_value_a(5)},
      {"last year", 4, f.last_year_revenue(), f.last_year_expenses(), f.last_year_other_income(),
       f.last_year_cost_of_sales(), f.get_category_last_year_total(5)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.revenue, r.scale);
    EXPECT_EQ(r.expenses, r.scale * 4094);  // 2^1 .. 2^11
    EXPECT_EQ(r.other_income, r.scale * 4096);
    // Cost of sales covers categories 1 and 2, hence 2 + 4 times the block's scale.
    EXPECT_EQ(r.cost_of_sales, r.scale * 6);
    EXPECT_EQ(r.category_5, r.scale * 32);
  }
  // Last month's profit adds category 12; this month's bookings stay out.
  f.add_income(FIN_REVENUE, 500, false);
  // Revenue less expenses plus other income is 1 - 4094 + 4096 = 3, times last month's scale of 3,
  // or 9.
  EXPECT_EQ(f.last_month_profit(), 3 * (1 - 4094 + 4096));
}

TEST_F(FirmBooksTest, FirmBooksMonthlySeriesReaders) {
  Firm& f = *firm;
  // Entries 115 .. 119 of categories 1, 2 and 9: 1, 2, 4, 8, 16 times k.
  for (i16 k : {1, 2, 9})
    for (i32 m = 115; m <= 119; ++m) f.category_history[k][m] = float(k * (1 << (m - 115)));
  EXPECT_EQ(f.category_months_sum(1, 0), 0);
  // The three months before the current one hold 2, 4 and 8. The current entry 119 holds 16 and
  // would show if it were counted.
  EXPECT_EQ(f.category_months_sum(1, 3), 14);  // 116 .. 118, never the current month
  EXPECT_EQ(f.category_months_sum(9, 4), 9 * 15);
  EXPECT_EQ(f.cost_of_sales_months_sum(3), 14 + 28);
  // Expenses add category 9 to the cost of sales: 14 + 28 + 126 = 168.
  EXPECT_EQ(f.expenses_months_sum(3), 14 + 28 + 9 * 14);

  // Months are given as offsets from the current one, so -1 books into last month.
  f.add_revenue_history(70, -1);
  f.add_expense_history(30, -1);
  f.add_income(FIN_REVENUE, 100, false);
  f.add_expense(FIN_FOOD_COST, 60, false);
  f.revenue_history[0] = 5;
  EXPECT_EQ(f.get_month_value_b(0), 100);
  EXPECT_EQ(f.get_month_value_b(-1), 70);
  // Offset 0 is the last entry, 119, so -119 reaches entry 0, the oldest month kept.
  EXPECT_EQ(f.get_month_value_b(-119), 5);
  EXPECT_EQ(f.get_month_value_c(0), 60);
  EXPECT_EQ(f.month_profit_value(0), 40);
  EXPECT_EQ(f.month_profit_value(-1), 40);
}

TEST_F(FirmBooksTest, FirmBooksRollingBlends) {
  Firm& f = *firm;
  // This month and last month get different amounts, so that each blend shows how much of either
  // it took. For 10 February, 300 x 10/30 + 600 x 20/30 = 500.
  f.add_month_total(FIN_REVENUE, 300), f.add_last_month_total(FIN_REVENUE, 600);
  f.add_month_total(FIN_WAGES, 30), f.add_month_total(FIN_FOOD_COST, 30), f.add_last_month_total(FIN_WAGES, 90);
  f.add_month_total(FIN_OTHER_INCOME, -30);
  // Multiples of 365 keep the daily shares whole: on day 69, 3650 gives 690 and last year's 7300
  // gives 5920 for the remaining 296 days.
  f.add_year_total(FIN_REVENUE, 3650), f.add_last_year_total(FIN_REVENUE, 7300);
  f.add_year_total(FIN_OTHER_INCOME, 365);
  struct Case {
    const char* what;
    i32 start_day;  // Julian days
    i32 day;
    float revenue, expenses, other_income, year_revenue, year_other_income;
  };
  const i32 start = Date::julian(2000, 1, 1);
  const Case cases[] = {
      {"29 days in: this month's figures", start, start + 29, 300, 60, -30, 3650, 365},
      {"10 February, 40 days in: 10/30 of this month, 20/30 of the last", start, Date::julian(2000, 2, 10), 500, 80,
       -10, 3650, 365},
      {"31 March: capped at day 30", start, Date::julian(2000, 3, 31), 300, 60, -30, 3650, 365},
      {"10 March, day 69 of a year, 434 days in: 69/365 of this year, 296/365 of the last", start,
       Date::julian(2001, 3, 10), 500, 80, -10, 690 + 5920, 69},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The days since the start decide whether last month or last year is blended in at all. At 29
    // days neither is; at 40 days last month is, but the year figures still stand alone.
    game_clock.start_day = u32(c.start_day);
    game_clock.day = u32(c.day);
    EXPECT_FLOAT_EQ(f.rolling_month_revenue(), c.revenue);
    EXPECT_FLOAT_EQ(f.rolling_month_expenses(), c.expenses);
    EXPECT_FLOAT_EQ(f.rolling_month_other_income(), c.other_income);
    EXPECT_FLOAT_EQ(f.rolling_year_revenue(), c.year_revenue);
    // Expenses were booked to the month totals only, so the year's blend has nothing to sum.
    EXPECT_FLOAT_EQ(f.rolling_year_expenses(), 0);
    EXPECT_FLOAT_EQ(f.rolling_year_other_income(), c.year_other_income);
  }
}

TEST_F(FirmBooksTest, FirmBooksDailyMaintenance) {
  Firm& f = *firm;
  // A new restaurant comes with supplier links, and the upgrade sum below would prove nothing
  // without them.
  ASSERT_GT(f.link_count(), 0);
  float upgrades = 0;
  for (i32 i = 1; i <= f.link_count(); ++i)
    upgrades += 0.01f * firm_upgrade_item_res[supplier_link_array.item_of(f.get_supplier_link(i))].base_value;
  ASSERT_GT(upgrades, 0);
  // The building's share is taken by itself, so that the upgrades and later the items can be
  // checked as additions to it.
  const float building = f.maintenance_cost(f.storeys, 1, 1, 0);
  ASSERT_GT(building, 0);
  EXPECT_FLOAT_EQ(f.daily_maintenance(), building + upgrades);
  while (f.link_count() > 0) supplier_link_array.del(f.get_supplier_link(1));
  EXPECT_FLOAT_EQ(f.daily_maintenance(), building);

  // Items the player places on any storey run up their share of the price;
  // fixed parts of the building do not.
  float items = 0;
  for (u16 storey = 1; storey <= 2; ++storey) {
    // The floor record is created first and then listed by its number, which is how the restaurant
    // finds the items on its storeys.
    const u16 recno = floor_array.add_new();
    f.storey_list.add(&recno);
    for (const char* name : {"TABLE1", "CHAIR1", "WINDOW1"}) {
      Item tpl;
      tpl.init(item_res.search_item(name), 0, 1, 1);
      const i32 item = item_array.create_item(tpl);
      floor_array[recno]->all_item_list.add(&item);
      floor_array[recno]->free_item_list.add(&item);
      const ItemInfo& info = item_res[tpl.item_id];
      const bool placeable = item_res.get_item_type(info.type).flags & ItemTypeInfo::kPlaceable;
      EXPECT_EQ(placeable, std::string(name) != "WINDOW1") << name;
      // The window needs a running cost of its own; otherwise leaving it out of the sum could not
      // be told from counting it.
      ASSERT_NE(info.running_cost, 0) << name;
      // The running cost is a percentage of the price: a cost of 2 on a price of 50 would add 1 a
      // day.
      if (placeable) items += float(info.running_cost) * info.price * 0.01f;
    }
  }
  EXPECT_FLOAT_EQ(f.daily_maintenance(), building + items);
  item_array.deinit();  // the storeys go with the restaurant
}

TEST_F(FirmBooksTest, FirmBooksEstimatedMonthExpenses) {
  Firm& f = *firm;
  while (f.link_count() > 0) supplier_link_array.del(f.get_supplier_link(1));
  // With the supplier links gone, only the building's upkeep is left in this figure.
  const float maintenance = f.daily_maintenance();
  // Food and drink are multiplied by 30, so 2 and 3 become 60 and 90. The budgets, write-offs and
  // fees enter once, as they stand.
  f.add_month_total(FIN_FOOD_COST, 2), f.add_month_total(FIN_DRINK_COST, 3);
  f.add_month_total(FIN_WRITE_OFF, 7), f.add_month_total(FIN_FEES_INTEREST, 11);
  f.add_month_total(FIN_WAGES, 1000), f.add_month_total(FIN_OTHER_INCOME, 1000);  // not estimated
  f.set_training_budget(13);
  f.advertising_budget = 17;
  EXPECT_FLOAT_EQ(f.estimated_month_expenses(), 60 + 90 + 13 + 17 + maintenance + 7 + 11);

  // Single precision in order: the first 1 is lost against 30 x 2^20,
  // the second as well, then the write-off of 2 counts.
  auto big = std::make_unique<Firm>();
  // Thirty times this is 31457280, where neighbouring floats lie 2 apart. Adding 1 falls halfway
  // and rounds back down.
  big->add_month_total(FIN_FOOD_COST, 1 << 20);
  big->set_training_budget(1);
  big->advertising_budget = 1;
  big->add_month_total(FIN_WRITE_OFF, 2);
  ASSERT_EQ(big->daily_maintenance(), 0);  // no building
  // Adding the small amounts together first would give 4 more instead of 2, so the order of the
  // additions matters.
  EXPECT_EQ(big->estimated_month_expenses(), 30.0f * (1 << 20) + 2);
}

TEST_F(FirmBooksTest, FirmBooksSettlingWagesAndFees) {
  Firm& f = *firm;
  float wage = 0;
  // A wage of 0 books nothing, so settling again after it has been paid is harmless.
  f.settle_wage(wage);
  EXPECT_EQ(f.expense_history[kThisMonth], 0);
  wage = 12.5f;
  f.settle_wage(wage);
  // The wage is passed by reference and cleared once booked, which keeps the same amount from
  // being paid twice.
  EXPECT_EQ(wage, 0);
  EXPECT_EQ(f.month_totals[FIN_WAGES], 12.5f);
  EXPECT_EQ(f.category_history[FIN_WAGES][kThisMonth], 12.5f);
  EXPECT_EQ(f.expense_history[kThisMonth], 12.5f);
  // Settled wages are not marked recurring, so they stay out of the amounts a multi-day closing
  // repeats.
  EXPECT_EQ(f.recurring_today[FIN_WAGES], 0);
  float fee = 40;
  f.settle_perform_fee(fee);
  EXPECT_EQ(fee, 0);
  EXPECT_EQ(f.month_totals[FIN_PERFORMERS], 40);
  // The fee joins the wage in the month's expenses, 12.5 + 40, while each keeps a category of its
  // own.
  EXPECT_EQ(f.expense_history[kThisMonth], 52.5f);
}

}  // namespace
