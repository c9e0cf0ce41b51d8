#include "platform/timer.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace plat {

namespace {
std::mutex g_source_mutex;
std::function<u32()> g_source;
// Read without the lock on every call: panels ask the time many times a
// frame and a source is set only by tests and tools.
std::atomic<bool> g_has_source{false};

u64 monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return u64(ts.tv_sec) * 1000000000ull + u64(ts.tv_nsec);
}
}  // namespace

u32 time_get_time() {
  if (g_has_source.load(std::memory_order_acquire)) {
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
  g_has_source.store(bool(g_source), std::memory_order_release);
}

}  // namespace plat
