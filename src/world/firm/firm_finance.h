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

// The monthly statistics restaurants, franchises and companies all keep,
// in their stored order (the record's layout places them).
struct MonthlySeries {
  u8 rating_history[kHistoryMonths] = {};
  float food_rating_history[kHistoryMonths] = {};
  float service_rating_history[kHistoryMonths] = {};
  u8 environment_rating_history[kHistoryMonths] = {};
  u8 price_level_history[kHistoryMonths] = {};  // the low byte of the level
  u8 complaint_history[kHistoryMonths] = {};
  float satisfaction_history[kHistoryMonths] = {};
  u8 appeal_history[kHistoryMonths] = {};
  i16 customer_history[kHistoryMonths] = {};
  i16 seat_history[kHistoryMonths] = {};
  i16 dish_history[kHistoryMonths] = {};
  i16 drink_history[kHistoryMonths] = {};
  float average_spend_history[kHistoryMonths] = {};
  float seat_occupancy_history[kHistoryMonths] = {};
  float customers_per_seat_history[kHistoryMonths] = {};
  float percour_history[kHistoryMonths] = {};
  i16 staff_history[kHistoryMonths] = {};
  float asset_total_history[kHistoryMonths] = {};
  float margin_history[kHistoryMonths] = {};
  float hourly_profit_history[kHistoryMonths] = {};
};

// Their field list from `at`: 6,600 bytes.
#define KV_MONTHLY_SERIES_LAYOUT(F, at)      \
  F((at) + 0, rating_history)                \
  F((at) + 120, food_rating_history)         \
  F((at) + 600, service_rating_history)      \
  F((at) + 1080, environment_rating_history) \
  F((at) + 1200, price_level_history)        \
  F((at) + 1320, complaint_history)          \
  F((at) + 1440, satisfaction_history)       \
  F((at) + 1920, appeal_history)             \
  F((at) + 2040, customer_history)           \
  F((at) + 2280, seat_history)               \
  F((at) + 2520, dish_history)               \
  F((at) + 2760, drink_history)              \
  F((at) + 3000, average_spend_history)      \
  F((at) + 3480, seat_occupancy_history)     \
  F((at) + 3960, customers_per_seat_history) \
  F((at) + 4440, percour_history)            \
  F((at) + 4920, staff_history)              \
  F((at) + 5160, asset_total_history)        \
  F((at) + 5640, margin_history)             \
  F((at) + 6120, hourly_profit_history)

// A month closing's shift of one series toward entry 0: the oldest month
// drops, and the new month starts with the closed one's value (carry) or 0.
template <typename T>
void shift_month_series(T (&series)[kHistoryMonths], bool carry) {
  for (i32 i = 0; i < kThisMonth; ++i) series[i] = series[i + 1];
  if (!carry) series[kThisMonth] = T{};
}
