/*
 * Moves the game's date and time forward and sets off whatever depends on them. Each frame,
 * advance adds game minutes; past midnight in the city view, next_day rolls the date over, and
 * otherwise skip_closed_hours may jump ahead. A roll-over can cover several days: next_day fixes
 * their number first, then add_day steps through them and calls next_month and next_year where the
 * calendar changes. The periods and margins live in the shared clock_settings, which init fills
 * and the saved record does not contain.
 */
#include "game/game_clock.h"

#include <cstring>

#include "api/panels_api.h"
#include "app/seams/script_seam.h"
#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/game_config.h"
#include "game/economy.h"
#include "game/game.h"
#include "game/tables/game_play_res.h"
#include "game/tables/message_res.h"
#include "game/message_trigger.h"
#include "game/saved_image.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_food_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "platform/local_time.h"
#include "scene/light_sys.h"

GameClock game_clock;
ClockSettings clock_settings;

// These offsets are the saved format: 17 four-byte fields fill bytes 0 to 67 and the flag is byte
// 68, giving 69. Moving a field changes how existing saves are read.
#define KV_GAME_CLOCK_LAYOUT(F, Z) \
  F(0, start_day)                  \
  F(4, start_year)                 \
  F(8, day)                        \
  F(12, minute)                    \
  F(16, day_of_month)              \
  F(20, month)                     \
  F(24, year)                      \
  F(28, day_index)                 \
  F(32, month_index)               \
  F(36, year_index)                \
  F(40, decade_index)              \
  F(44, half_year_index)           \
  F(48, month_of_year_index)       \
  F(52, real_start_time)           \
  F(56, real_seconds_carried)      \
  F(60, weekday)                   \
  F(64, years_passed)              \
  F(68, skipping_allowed)
KV_RECORD_DEFINE(GameClockRecord, GameClockRecord::kSize, KV_GAME_CLOCK_LAYOUT)

namespace {

constexpr u8 kGameClockCityMode = 3;
// The clock's day of month stops here, so the 31st also counts as 30.
constexpr int kLastDayOfMonth = 30;

float real_of(const char* section, const char* key) { return float(gameplay_real(game_play_res.value(section, key))); }

// The begin and end keys of each meal period, in MealPeriod order.
constexpr const char* kPeriodKeys[size_t(MealPeriod::count)][2] = {
    {"BFBEGIN", "BFEND"},   {"LUBEGIN", "LUEND"},   {"ATBEGIN", "ATEND"},   {"DIBEGIN", "DIEND"},
    {"PBFBEGIN", "PBFEND"}, {"PLUBEGIN", "PLUEND"}, {"PATBEGIN", "PATEND"}, {"PDIBEGIN", "PDIEND"},
};

}  // namespace

void GameClock::load_settings() {
  ClockSettings& s = clock_settings;
  // The settings given in hours are multiplied by 60, so 6.5 becomes minute 390; the speed and the
  // two margins are taken as they stand.
  s.pro_speed = real_of("PROGAME", "PROSPEED");
  s.start_minute = real_of("INITGAME", "INITTIME") * 60.0f;
  s.open_margin = real_of("PROGAME", "OPENMAR");
  s.close_margin = real_of("PROGAME", "CLOSEMAR");
  for (size_t i = 0; i < size_t(MealPeriod::count); ++i) {
    ClockSettings::Period& p = s.periods[i];
    p.begin = real_of("EATTIME", kPeriodKeys[i][0]) * 60.0f;
    p.end = real_of("EATTIME", kPeriodKeys[i][1]) * 60.0f;
    p.length = p.end - p.begin;
  }
}

void GameClock::init(int start_year_value, int start_month, int start_day_of_month) {
  *this = GameClock{};
  skipping_allowed = 1;
  day_of_month = u32(start_day_of_month);
  month = u32(start_month);
  year = u32(start_year_value);
  start_year = u32(start_year_value);
  // The day number is computed from the same date as the calendar fields; add_day relies on their
  // agreement to notice a new month or year.
  start_day = day = u32(Date::julian(start_year_value, start_month, start_day_of_month));
  load_settings();
  minute = clock_settings.start_minute;
  real_start_time = plat::calendar_seconds();
}

float GameClock::minutes_since(float m) const {
  // At minute 30, the time since minute 1410 is −1380 + 1440 = 60. One wrap is enough while both
  // values lie within one day.
  float d = minute - m;
  if (d < 0) d += kDayMinutes;
  return d;
}

bool GameClock::in_period(MealPeriod period) const {
  if (period >= MealPeriod::count) return false;
  const ClockSettings::Period& p = clock_settings.periods[size_t(period)];
  // The end is exclusive, so of two adjoining periods only the later one holds at their border. A
  // period that ran past midnight, with its end below its begin, would match no minute.
  return p.begin <= minute && minute < p.end;
}

void GameClock::advance() {
  if (sys.speed == 0) return;
  const int hour = int(minute / 60.0f);
  const float night = is_night() ? 4.0f : 1.0f;
  // A clock_step of 100 with a speed of 2 adds 100 × 2 / 1000 = 0.2 minutes by day and 0.8 at
  // night. The rate is picked from the time before the step.
  minute += float(sys.clock_step) * night * clock_settings.pro_speed / 1000.0f;
  // Compared before the wrap below, so passing midnight counts as a change from hour 23 to 24. A
  // step over several hours raises one event.
  if (int(minute / 60.0f) != hour) message_trigger.raise_post(MessageInfo::kHour);
  if (minute > kDayMinutes) {
    // Subtracting keeps the minutes beyond midnight. Outside the city view the time wraps but the
    // date stands still.
    minute -= kDayMinutes;
    if (sys.view_mode == kGameClockCityMode) next_day();
  } else if (sys.view_mode == kGameClockCityMode) {
    skip_closed_hours();
  }
}

i16 GameClock::days_to_next_stop() const {
  // Setting 0 runs to the next 1st, setting 1 to the next 1st or 15th, and other values step a
  // single day.
  const u32 setting = game_config.clock_setting;
  if (setting != 0 && setting != 1) return 1;
  return days_to_month_day(setting == 1);
}

// Walks forward on copies, leaving the clock alone, and returns at least 1. From 1 January it
// gives 31, or 14 when the 15th also counts; day_count waits at 30 on the 31st until the month
// changes.
i16 GameClock::days_to_month_day(bool also_fifteenth) const {
  int day_count = Date::get_day(i32(day));
  i32 d = i32(day);
  i16 n = 0;
  for (;;) {
    ++d;
    ++n;
    if (is_stop_day(d)) break;
    if (day_count < kLastDayOfMonth) ++day_count;
    if (u32(Date::get_month(d)) != month) day_count = 1;
    if (day_count == 1 || (also_fifteenth && day_count == 15)) break;
  }
  return n;
}

void GameClock::next_day() {
  // Taken once, before add_day moves the date it is computed from. The three hooks below receive
  // the whole span while the clock still shows the old day.
  const i16 n = days_to_next_stop();
  GameFirmSeam& firms = game_firm_seam();
  firms.firm_next_day(n);
  firms.franchise_next_day(n);
  firms.group_next_day(n);
  for (i16 i = 0; i < n; ++i) add_day();
  message_trigger.raise_expiry(MessageInfo::kPeriod);
  after_days();
}

void GameClock::add_day() {
  if (day_of_month < u32(kLastDayOfMonth)) ++day_of_month;
  ++day;
  weekday = day % 7;
  day_index = (day_index + 1) % 30;
  light_sys.new_day();
  // The month is handled before the year, so on 1 January the month hooks still see the old year.
  if (u32(Date::get_month(i32(day))) != month) next_month();
  if (u32(Date::get_year(i32(day))) != year) next_year();
}

void GameClock::next_month() {
  day_of_month = 1;
  month = u32(Date::get_month(i32(day)));
  // The rolling indexes move before the hooks below, which therefore find them already at the new
  // month.
  month_index = (month_index + 1) % 30;
  half_year_index = (half_year_index + 1) % 6;
  month_of_year_index = (month_of_year_index + 1) % 12;

  game.next_month();
  GameFirmSeam& firms = game_firm_seam();
  firms.firm_next_month();
  firms.franchise_next_month();
  firms.group_next_month();
  economy.next_month();
  game_food_seam().food_menu_next_month();
  game_traffic_seam().visitor_next_month();

  // Tested after game.next_month, whose goal check can decide the game: a lost one, with result
  // −1, gets no month report.
  if (game.result >= 0 && !script_seam().tutorial_running()) {
    panels_api().open_end_month_report();
    if (game.stage != 0) panels_api().show_win_lose(0, 2);
  }
  message_trigger.raise_post(MessageInfo::kMonth);
  message_trigger.raise_expiry(MessageInfo::kMonth);
}

void GameClock::next_year() {
  month = 1;
  year = u32(Date::get_year(i32(day)));
  ++years_passed;
  year_index = (year_index + 1) % 30;
  decade_index = (decade_index + 1) % 10;
  GameFirmSeam& firms = game_firm_seam();
  firms.firm_next_year();
  firms.franchise_next_year();
  firms.group_next_year();
}

// Works on a day that starts at the earliest opening e instead of midnight, so that closing times
// after midnight compare correctly. With e = 480, first opening 600, last closing 1380 and margins
// of 30, wake is 570 and sleep is 1410. Minute 1420 then jumps to 1440, while minute 120 counts as
// 1560 and jumps to 570.
bool GameClock::skip_closed_hours() {
  if (!skipping_allowed) return false;
  // Runs every frame: the restaurants' hours first, as most frames fall in
  // open hours, and the screens only when a skip is due.
  const PlayerHours hours = game_firm_seam().player_hours();
  const float e = hours.earliest_open;
  const float now = minute < e ? minute + kDayMinutes : minute;
  const float day_end = e > kDayMinutes ? 2 * kDayMinutes : kDayMinutes;
  if (!hours.any_restaurant || !hours.any_player || !hours.all_closed) return false;

  float wake = hours.first_open - clock_settings.open_margin;
  if (wake <= e) wake = e;
  float sleep = hours.last_close + clock_settings.close_margin;
  // A closing at 02:00 with a margin of 30 gives 150, which lies before e = 480 and so becomes
  // 1590, on the same scale as now.
  if (sleep < e) sleep += kDayMinutes;

  // Both ends count as awake, so a clock just set to wake is not moved again on the next frame.
  if (wake <= now && now <= sleep) return false;
  PanelSeam& panels = panel_seam();
  if (panels.visible(panel_step::main_menu) || panels.visible(panel_step::select_campaign_panel) ||
      panels.visible(panel_step::sand_box_panel) || panels.visible(panel_step::credits_screen) ||
      game_seam().demo_screen_open())
    return false;
  if (sleep < now && now < day_end) {
    // advance wraps only above 1440, so the date changes through next_day there and not here.
    minute = kDayMinutes;  // the next advance starts the new day
    return true;
  }
  minute = wake;
  // The lighting jumps with the clock: each update catches up from the
  // start of the day.
  for (int i = 0; i < 2; ++i) {
    light_sys.last_time = -1;
    light_sys.update();
  }
  return true;
}

bool GameClock::fields_valid() const {
  // Minute 1440 itself must pass, because skip_closed_hours can leave the clock exactly there when
  // the game is saved.
  return day >= u32(Date::kFirstDay) && day <= u32(Date::kLastDay) && month >= 1 && month <= 12 && day_of_month >= 1 &&
         day_of_month <= u32(kLastDayOfMonth) && minute >= 0 && minute <= kDayMinutes && day_index < 30 &&
         month_index < 30 && year_index < 30 && decade_index < 10 && half_year_index < 6 && month_of_year_index < 12 &&
         weekday < 7;
}

void GameClock::write(ByteWriter& w) {
  const u32 now = plat::calendar_seconds();
  // Stamping now after adding keeps seconds from being counted twice: with a stamp of 1000, a save
  // at 1600 adds 600 and one at 1700 adds 100 more.
  real_seconds_carried += now - real_start_time;
  real_start_time = now;
  u8 image[kSize];
  to_image(image);
  put_saved_image(w, image, kSize);
}

bool GameClock::read(ByteReader& r) {
  const u8* image = take_saved_image(r, kSize);
  if (!image) return false;
  // Decoded into a separate clock and checked there, so a refused image leaves the running clock
  // as it was.
  GameClock loaded;
  loaded.from_image(image);
  if (!loaded.fields_valid()) return false;
  *this = loaded;
  // The loaded stamp dates from the save; keeping it would make the next write count the time
  // since then as play time.
  real_start_time = plat::calendar_seconds();
  return true;
}
