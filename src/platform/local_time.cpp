/*
 * Answers the current local date and time and the calendar seconds, each from its own replaceable
 * source function if one is set, otherwise from the system clock. One mutex covers both sources
 * and stays locked while a source runs, so a source must not call back into these functions.
 */
#include "platform/local_time.h"

#include <ctime>
#include <mutex>

namespace plat {

namespace {
std::mutex g_local_time_mutex;
std::function<LocalTime()> g_source;
std::function<u32()> g_seconds_source;
}  // namespace

LocalTime local_time_now() {
  {
    std::lock_guard<std::mutex> lk(g_local_time_mutex);
    if (g_source) return g_source();
  }
  time_t now = std::time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  LocalTime t;
  // The C library counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  t.year = lt.tm_year + 1900;
  t.month = lt.tm_mon + 1;
  t.day = lt.tm_mday;
  t.hour = lt.tm_hour;
  t.minute = lt.tm_min;
  t.second = lt.tm_sec;
  return t;
}

void set_local_time_source(std::function<LocalTime()> source) {
  std::lock_guard<std::mutex> lk(g_local_time_mutex);
  g_source = std::move(source);
}

u32 calendar_seconds() {
  {
    std::lock_guard<std::mutex> lk(g_local_time_mutex);
    if (g_seconds_source) return g_seconds_source();
  }
  return u32(std::time(nullptr));
}

void set_calendar_seconds_source(std::function<u32()> source) {
  std::lock_guard<std::mutex> lk(g_local_time_mutex);
  g_seconds_source = std::move(source);
}

}  // namespace plat
