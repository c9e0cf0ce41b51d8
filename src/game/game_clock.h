#pragma once
// GameClock: the game's date (a Julian day number with its calendar fields)
// and its minute of day. The main loop's update advances it every frame by
// the frame's game time; at midnight in the city view it runs the day hooks
// of restaurants, franchises and companies once with the number of days
// one roll-over covers, then adds those days one by one, running the month
// and year hooks as the calendar crosses them. The hours from 00:00 to 06:00
// pass four times as fast, and while every restaurant of the player is
// closed the clock jumps over the closed hours.
//
// The 69-byte record is saved whole (section 1 of a saved game).
#include "core/record_layout.h"
#include "platform/types.h"

// The meal periods the customers and staff ask the clock about.
enum class MealPeriod : u8 {
  breakfast,
  lunch,
  afternoon_tea,
  dinner,
  peak_breakfast,
  peak_lunch,
  peak_afternoon_tea,
  peak_dinner,
  count
};

// The clock's settings, read from the gameplay constants by every
// GameClock::init; hours are kept as minutes of the day.
struct ClockSettings {
  struct Period {
    float begin, end, length;
  };
  float pro_speed = 0;     // PROGAME PROSPEED: game minutes per second of game time
  float start_minute = 0;  // INITGAME INITTIME × 60
  float open_margin = 0;   // PROGAME OPENMAR, minutes
  float close_margin = 0;  // PROGAME CLOSEMAR, minutes
  Period periods[size_t(MealPeriod::count)] = {};
};
extern ClockSettings clock_settings;

// The clock's stored record (69 bytes, section 1 of a saved game).
struct GameClockRecord {
  static constexpr u32 kSize = 69;

  u32 start_day = 0;  // Julian day number of the start
  u32 start_year = 0;
  u32 day = 0;  // Julian day number
  float minute = 0;
  u32 day_of_month = 0;  // 1 at each new month, never above 30
  u32 month = 0;
  u32 year = 0;
  u32 day_index = 0;             // mod 30, each new day
  u32 month_index = 0;           // mod 30, each new month
  u32 year_index = 0;            // mod 30, each new year
  u32 decade_index = 0;          // mod 10, each new year
  u32 half_year_index = 0;       // mod 6, each new month
  u32 month_of_year_index = 0;   // mod 12, each new month
  u32 real_start_time = 0;       // calendar seconds of the start or the last save or load
  u32 real_seconds_carried = 0;  // play time before real_start_time
  u32 weekday = 0;               // day mod 7
  u32 years_passed = 0;
  u8 skipping_allowed = 0;

  KV_RECORD_MEMBERS
};

class GameClock : public GameClockRecord {
 public:
  static constexpr float kDayMinutes = 1440.0f;
  static constexpr float kNightEnd = 360.0f;

  // Zeroes everything and starts the clock on that date at the start hour.
  void init(int start_year_value, int start_month, int start_day_of_month);
  void deinit() {}
  // Reads the settings of the gameplay constants.
  static void load_settings();

  // The per-frame step.
  void advance();
  void next_day();
  void add_day();
  void next_month();
  void next_year();
  // How many calendar days one roll-over covers (the day-step setting).
  i16 days_to_next_stop() const;
  // Days to the next day 1 of a month (at most 31), or also to the next
  // 15th (at most 16) when announcing twice a month.
  i16 days_to_announcement() const { return days_to_month_day(announce_twice_a_month); }
  static inline bool announce_twice_a_month = false;
  bool is_stop_day(i32) const { return false; }
  i16 days_to_month_day(bool also_fifteenth) const;
  void after_days() {}
  // True when it moved the clock.
  bool skip_closed_hours();
  // The flag skip_closed_hours obeys: the month-end screens hold it off.
  void allow_time_skip() { skipping_allowed = 1; }
  void block_time_skip() { skipping_allowed = 0; }

  float hours() const { return minute / 60.0f; }
  float minute_of_day() const { return minute; }
  bool is_night() const { return minute >= 0 && minute < kNightEnd; }
  // minute − m, plus 1,440 when negative.
  float minutes_since(float m) const;
  // begin ≤ minute < end.
  bool in_period(MealPeriod period) const;
  bool is_breakfast_time() const { return in_period(MealPeriod::breakfast); }
  bool is_lunch_time() const { return in_period(MealPeriod::lunch); }
  bool is_afternoon_tea_time() const { return in_period(MealPeriod::afternoon_tea); }
  bool is_dinner_time() const { return in_period(MealPeriod::dinner); }
  bool is_peak_lunch() const { return in_period(MealPeriod::peak_lunch); }
  bool is_peak_dinner() const { return in_period(MealPeriod::peak_dinner); }

  // Section 1: adds the play time since the stamp and stamps now, then the
  // 69-byte image. Reading refuses (false, the clock unchanged) an image
  // whose day, calendar fields or rolling indexes are out of range, and
  // stamps now on success.
  void write(ByteWriter& w);
  bool read(ByteReader& r);
  // Whether the record's fields lie in their ranges.
  bool fields_valid() const;
};

extern GameClock game_clock;
