#include "platform/timer.h"

#include <ctime>
#include <mutex>

namespace plat {

namespace {
std::mutex g_source_mutex;
std::function<u32()> g_source;

u64 monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return u64(ts.tv_sec) * 1000000000ull + u64(ts.tv_nsec);
}
}  // namespace

u32 time_get_time() {
  {
    std::lock_guard<std::mutex> lk(g_source_mutex);
    if (g_source) return g_source();
  }
  return u32(monotonic_ns() / 1000000ull);
}

u64 performance_counter() { return monotonic_ns(); }
u64 performance_frequency() { return 1000000000ull; }

void set_time_source(std::function<u32()> source) {
  std::lock_guard<std::mutex> lk(g_source_mutex);
  g_source = std::move(source);
}

}  // namespace plat
