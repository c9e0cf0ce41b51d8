#pragma once
// The local calendar date and time of day, with a replaceable source so that
// tests can cross a day or a ten-minute boundary.
#include <functional>

#include "platform/types.h"

namespace plat {

struct LocalTime {
  int year = 0;   // four digits
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

LocalTime local_time_now();

// An empty function restores the real clock.
void set_local_time_source(std::function<LocalTime()> source);

// The calendar clock in whole seconds (the C library's time, cut to 32
// bits), with its own replaceable source.
u32 calendar_seconds();
void set_calendar_seconds_source(std::function<u32()> source);

}  // namespace plat
