#pragma once
// The numbers of the books: finance categories and asset kinds, shared by
// the books of restaurants, franchises and companies and by the reports.
#include "platform/types.h"

// Categories 1 to 11 are expenses, 1 and 2 together the cost of sales;
// profit = revenue - (1 to 11) + other income.
enum FinanceCategory : i16 {
  FIN_REVENUE = 0,
  FIN_FOOD_COST = 1,
  FIN_DRINK_COST = 2,
  FIN_WAGES = 3,
  FIN_TRAINING = 4,
  FIN_PERFORMERS = 5,
  FIN_CATEGORY_6 = 6,  // kept in every array; nothing books it
  FIN_ADVERTISING = 7,
  FIN_RESEARCH = 8,
  FIN_MAINTENANCE = 9,
  FIN_WRITE_OFF = 10,
  FIN_FEES_INTEREST = 11,
  FIN_OTHER_INCOME = 12,
};
inline constexpr i32 kFinanceCategories = 13;
inline constexpr i32 kFirstExpense = FIN_FOOD_COST;
inline constexpr i32 kLastExpense = FIN_FEES_INTEREST;

// Kinds 1, 2 and 4 are never booked by a restaurant.
enum AssetKind : i16 {
  ASSET_CASH = 0,  // pays for furnishings and takes refunds
  ASSET_KIND_1 = 1,
  ASSET_KIND_2 = 2,
  ASSET_FURNISHINGS = 3,  // placed furnishings and installed upgrades
  ASSET_KIND_4 = 4,
};
inline constexpr i32 kAssetKinds = 5;

// A monthly series: entry 119 the current month, entry 0 the oldest of
// ten years.
inline constexpr i32 kHistoryMonths = 120;
inline constexpr i32 kThisMonth = kHistoryMonths - 1;
