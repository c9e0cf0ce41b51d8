#pragma once
// Goals (end conditions). EndCond is one goal of a scenario, a 15-byte
// record kept in the game object's win and lose lists and saved with it;
// its goal number selects a record of table ECOND (global `end_cond_res`),
// whose type (one of 26) decides how the goal's progress is measured.
#include <functional>

#include "core/heap_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

namespace goal_type {
enum : u8 {
  none,
  game_score,
  average_satisfaction,
  star_status,
  average_rating,
  food_rating,
  service_rating,
  environment_rating,
  monthly_revenue,
  monthly_profit,
  restaurants,
  employees,
  seats,
  seat_occupancy,
  profit_margin,
  market_share,
  awards,
  customers,
  spending_per_customer,
  courses_on_time,
  profit_per_customer,
  complaints,
  fully_satisfied,
  star_chef_ranking,
  celebrity_rating,
  cooking_competition,
  custom,
  count = custom
};
}  // namespace goal_type

// Indexes of the 120-day histories: the latest day and the one before.
constexpr i32 kLatestDay = 119;
constexpr i32 kDayBefore = 118;

struct EndCond {
  static constexpr u32 kSize = 15;

  u8 goal = 0;         // ECOND record number, which selects the goal type
  float target = 0;    // the value to reach (or not to exceed, for some types)
  i32 amount = 0;      // a second number scaled with the target
  float points = 0;    // added to the game score while the goal is met
  u16 restaurant = 0;  // restaurant-name record number; 0 the whole company

  EndCond() = default;
  // A goal of that number with a random target in the record's range and
  // random points from 5 to 20.
  explicit EndCond(u8 goal_number);

  void set(u8 goal_number, float target_value, i32 amount_value, float points_value, u16 restaurant_name) {
    goal = goal_number;
    target = target_value;
    amount = amount_value;
    points = points_value;
    restaurant = restaurant_name;
  }

  // The goal's measure for a day index of the histories (kLatestDay or
  // kDayBefore). A goal whose restaurant is gone, or whose number is not an
  // ECOND record, measures 0.
  float get_progress(i32 day) const;
  // Complaints and the star-chef ranking are met at or below the target,
  // every other type at or above it.
  bool is_met(i32 day) const;
  // The record's format text over the progress; null for a goal of no type.
  const char* format_progress(i32 day) const;
  // The goal type of the goal's record, 0 when there is none.
  u8 type() const;

  KV_RECORD_MEMBERS
};

// One ECOND record.
struct EndCondInfo {
  u8 type;  // 1 to 26 from the type-name column, 0 for another name
  u8 id;
  char name[51];
  char format[51];
  float minimum;
  float maximum;
};

class EndCondRes {
 public:
  static constexpr const char* kTable = "ECOND";
  // The record count is a signed byte and goal numbers are bytes.
  static constexpr i32 kMaxRecords = 127;

  EndCondRes() = default;
  ~EndCondRes() { deinit(); }
  EndCondRes(const EndCondRes&) = delete;
  EndCondRes& operator=(const EndCondRes&) = delete;

  // More than 127 records is fatal, naming the table.
  void init();
  void deinit();
  i32 count() const { return records_.size(); }
  // 1-based; no range check (see valid).
  const EndCondInfo& operator[](i32 id) const { return records_[id - 1]; }
  bool valid(i32 id) const { return id >= 1 && id <= records_.size(); }
  // The 1-based place of a type name among the 26, 0 when none (exact).
  static u8 type_from_name(const char* name);
  // The type name of 1 to 26; "" otherwise.
  static const char* type_name(i32 type);
  // The first record with exactly that name, 0 when none.
  u8 find(const char* name) const;

 private:
  HeapArray<EndCondInfo> records_{16, "EndCondRes"};
};

extern EndCondRes end_cond_res;

// The month's profit over a 13-entry finance series:
// (e0 − (e1 + e2)) − ((e1 + … + e11) − (e1 + e2)) + e12.
float month_profit(const std::function<float(i32)>& entry);
