/*
 * Converts between calendar dates and day numbers, formats dates and times, and reads the
 * processor's feature bits and clock rate. A date travels as one Julian day number: julian builds
 * it through day_of_year, and split takes it apart again through month_day. Month arithmetic, part
 * lookup and date text go through split, and the conversions to a day number end in julian, with
 * -1 for a date that does not exist. Times of day are minutes since midnight.
 */
#include "core/date.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/misc.h"
#include "core/str.h"
#include "core/txt_res.h"
#include "platform/file_io.h"
#include "platform/timer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

constinit Date date;
TxtRes* Date::texts = nullptr;

namespace {
// Indexed by month number, for a year without a leap day. Entry 13 is the full year, so that
// December's length can be taken as a difference too.
constexpr int kDaysBefore[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
}

bool Date::is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

i32 Date::days_before_year(int y) {
  i32 p = y - 1;
  // Counts the leap days of the years before y: for 2001, 730000 + 500 - 20 + 5 = 730485.
  return p * 365 + p / 4 - p / 100 + p / 400;
}

int Date::days_in_month(int month) {
  if (month < 1 || month > 12) return 0;
  // February gives 28; day_of_year adds the leap day itself.
  return kDaysBefore[month + 1] - kDaysBefore[month];
}

int Date::day_of_year(int year, int month, int day) {
  if (year < 0 || month < 1 || month > 12 || day < 1) return -1;
  int length = days_in_month(month) + (month == 2 && is_leap(year) ? 1 : 0);
  if (day > length) return -1;
  // 1 March 2024 is 59 + 1 + 1 = 61.
  return kDaysBefore[month] + day + (month > 2 && is_leap(year) ? 1 : 0);
}

i32 Date::julian(int year, int month, int day) {
  int d = day_of_year(year, month, day);
  if (d < 1) return -1;
  // 1 January 2000 is 730119 + 1 + 1721425 = 2451545.
  return days_before_year(year) + d + 1721425;
}

int Date::month_day(int year, int doy, int& month, int& day) {
  bool leap = is_leap(year);
  int length = leap ? 366 : 365;
  if (doy < 1 || doy > length) {
    month = day = 0;
    return -1;
  }
  // Day 60 of a leap year is 29 February, so later month starts shift by one from there. Day 60
  // gives 29 February and day 61 gives 1 March.
  int extra = (leap && doy >= 60) ? 1 : 0;
  int m = 2;
  while (m <= 13 && doy > kDaysBefore[m] + (m > 2 ? extra : 0)) ++m;
  month = m - 1;
  day = doy - kDaysBefore[month] - (month > 2 ? extra : 0);
  return 0;
}

bool Date::split(i32 n, int& year, int& month, int& day) {
  if (n > kLastDay || n < kFirstDay - 1) return false;
  // The mean year length gives an estimate that can miss by one near a year's end, and the steps
  // below correct it. 31 December 2004 first gives 2005 with r = 0, then 2004 with r = 366.
  int y = int(double(n - 1721425) / 365.2425) + 1;
  int r = n - 1721425 - days_before_year(y);
  if (r < 1) {
    --y;
    r = n - 1721425 - days_before_year(y);
  }
  int length = is_leap(y) ? 366 : 365;
  if (r > length) {
    ++y;
    r -= length;
  }
  if (month_day(y, r, month, day) != 0) return false;
  year = y;
  return true;
}

int Date::get(i32 n, char part) {
  int y, m, d;
  if (!split(n, y, m, d)) return -1;
  switch (part) {
    case 'D':
      return d;
    case 'M':
      return m;
    case 'Y':
      return y;
    default:
      return 0;
  }
}

i32 Date::add_months(i32 n, int months) {
  int y, m, d;
  if (!split(n, y, m, d)) return -1;
  // Months may be negative. The loops carry whole years until the month is back in 1 to 12.
  m += months;
  while (m > 12) {
    m -= 12;
    ++y;
  }
  while (m < 1) {
    m += 12;
    --y;
  }
  int limit = days_in_month(m);
  if (d > limit) d = limit;
  return julian(y, m, d);
}

const char* Date::date_text(i32 n, bool long_form, int weekday_mode) {
  // One shared buffer: the text is valid until the next call, so copy it before asking for another
  // date. It stays empty for a day number out of range or when texts is not set.
  static Str result;
  result = "";
  int y, m, d;
  if (n > kLastDay || n < kFirstDay - 1 || !split(n, y, m, d)) return result.c_str();
  if (!texts) return result.c_str();
  result = long_form ? texts->text_date_2(d, m, y) : texts->text_date_1(d, m, y);
  if (weekday_mode != 0) {
    result += " (";
    result += texts->text_date_5_or_6(weekday(n), weekday_mode != 1);
    result += ")";
  }
  return result.c_str();
}

i32 Date::from_file_time(u64 file_time_utc) {
  u16 dos_date, dos_time;
  if (!plat::file_time_to_dos(plat::file_time_to_local(file_time_utc), dos_date, dos_time)) return -1;
  // The packed date holds years since 1980 in its top 7 bits, then 4 bits of month and 5 of day:
  // 0x5821 is 1 January 2024.
  return julian(((dos_date >> 9) & 0x7F) + 1980, (dos_date >> 5) & 0x0F, dos_date & 0x1F);
}

double Date::file_time_minutes(u64 local_file_time) {
  u16 dos_date, dos_time;
  if (!plat::file_time_to_dos(local_file_time, dos_date, dos_time)) return 0;
  // Seconds are stored in steps of two, hence the doubling. Unlike from_file_time, this expects a
  // time already converted to local.
  return ((dos_time >> 11) & 0x1F) * 60 + ((dos_time >> 5) & 0x3F) + (double(dos_time & 0x1F) * 2) / 60.0;
}

char* Date::time_text(char* buffer, size_t size, float t, bool seconds, bool twelve_hour) {
  // Fractions are cut off, not rounded: 90.5 gives 1:30:30.
  int h = int(t / 60);
  int m = int(t - float(h) * 60);
  int s = int((t - float(h) * 60 - float(m)) * 60);
  if (twelve_hour) {
    // Hour 0 shows as 12 and hour 13 as 1.
    int shown = h == 0 ? 12 : (h <= 12 ? h : h - 12);
    const char* suffix = !texts ? "" : h < 12 ? texts->text_ampm_1() : texts->text_ampm_2();
    if (seconds)
      std::snprintf(buffer, size, "%d:%.2d:%.2d %s", shown, m, s, suffix);
    else
      std::snprintf(buffer, size, "%d:%.2d %s", shown, m, suffix);
  } else if (seconds) {
    std::snprintf(buffer, size, "%d:%.2d:%.2d", h, m, s);
  } else {
    std::snprintf(buffer, size, "%d:%.2d", h, m);
  }
  return buffer;
}

i32 Date::from_text(const char* t) {
  // Expects year, month and day as 4, 2 and 2 digits; characters after the eighth are ignored.
  if (std::strlen(t) < 8) return -1;
  return julian(misc.field_to_int(t, 4), misc.field_to_int(t + 4, 2), misc.field_to_int(t + 6, 2));
}

i32 Date::today() {
  time_t now = std::time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  return julian(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
}

double Date::now_minutes() {
  time_t now = std::time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  // Local time with seconds as a fraction: 13:30:15 gives 810.25.
  return lt.tm_hour * 60 + lt.tm_min + lt.tm_sec / 60.0;
}

char* Date::hhmm4_text(char* buffer, size_t size, double minutes) {
  int h = int(minutes / 60);
  int m = int(minutes - h * 60);
  std::snprintf(buffer, size, "%.2d%.2d", h, m);
  return buffer;
}

const char* Date::hhmm_text(int hhmm) {
  static char text[] = "00:00";
  char digits[8];
  // Padding to four digits makes 905 read 09:05, and negative numbers show 00:00. The text is a
  // shared buffer that the next call overwrites.
  std::snprintf(digits, sizeof digits, "%04d", hhmm % 10000 < 0 ? 0 : hhmm % 10000);
  text[0] = digits[0];
  text[1] = digits[1];
  text[3] = digits[2];
  text[4] = digits[3];
  return text;
}

u32 cpu_features() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  return d;
#else
  return 0;
#endif
}

u32 CpuClock() {
#if defined(__x86_64__) || defined(__i386__)
  // This feature bit reports the time-stamp counter, which __rdtsc below needs.
  if (!(cpu_features() & 0x10)) return 0xFFFFFFFFu;
  u32 t0 = plat::time_get_time();
  // Waits for the millisecond clock to change, so that the measured second starts on a fresh tick.
  while (plat::time_get_time() == t0) {
  }
  u32 start = plat::time_get_time();
  u64 c0 = __rdtsc();
  // Keeps the processor busy for a full second. The unsigned difference stays right when the clock
  // wraps.
  while (plat::time_get_time() - start < 1000) {
  }
  u64 c1 = __rdtsc();
  // Ticks in one second divided by a million give megahertz: 3,000,000,000 gives 3000.
  return u32((c1 - c0) / 1000000ull);
#else
  return 0xFFFFFFFFu;
#endif
}
