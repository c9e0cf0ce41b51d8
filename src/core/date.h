#pragma once
// Calendar dates as Julian day numbers of the proleptic Gregorian calendar
// (1 January of year 1 is day 1,721,426), and times of day as real minutes.
#include "platform/types.h"

class TxtRes;

class Date {
 public:
  static constexpr i32 kFirstDay = 1721426;  // 1 January 1
  static constexpr i32 kLastDay = 5373484;   // 31 December 9999

  static i32 julian(int year, int month, int day);
  static i32 days_before_year(int year);
  static int day_of_year(int year, int month, int day);
  static int month_day(int year, int day_of_year, int& month, int& day);
  static int get(i32 n, char part);
  static int get_day(i32 n) { return get(n, 'D'); }
  static int get_month(i32 n) { return get(n, 'M'); }
  static int get_year(i32 n) { return get(n, 'Y'); }
  static int weekday(i32 n) { return n % 7 + 1; }
  static int days_in_month(int month);
  static bool is_leap(int year);
  static i32 add_months(i32 n, int months);
  // Valid until the next call.
  const char* date_text(i32 n, bool long_form, int weekday_mode);
  static i32 from_file_time(u64 file_time_utc);
  static double file_time_minutes(u64 local_file_time);
  static char* time_text(char* buffer, size_t size, float minutes, bool seconds, bool twelve_hour);

  static i32 from_text(const char* yyyymmdd);
  static i32 today();
  static double now_minutes();
  static char* hhmm4_text(char* buffer, size_t size, double minutes);
  static const char* hhmm_text(int hhmm);

  // The basic interface text table dates and times are written with, set
  // while it is loaded; without it dates come out empty and times without
  // their AM/PM word.
  static TxtRes* texts;

 private:
  static bool split(i32 n, int& year, int& month, int& day);
};

// The processor clock in MHz, measured with the time-stamp counter over a
// busy wait of 1,000 ms on the millisecond clock; 0xFFFFFFFF (-1) when the
// processor has no time-stamp counter.
u32 CpuClock();
// The processor's feature bits (the EDX word of CPUID function 1); bit 4 is
// the time-stamp counter.
u32 cpu_features();

extern Date date;
