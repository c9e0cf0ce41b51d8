#pragma once
// The millisecond clock and the high-resolution counter.
#include <functional>

#include "platform/types.h"

namespace plat {

// Milliseconds of a monotonic clock as an unsigned 32-bit value that wraps,
// like the original multimedia timer. Callers compare differences.
u32 time_get_time();

// High-resolution counter and its ticks per second.
u64 performance_counter();
u64 performance_frequency();

// Tests replace the millisecond clock (for example to cross the 32-bit wrap
// or to stall); an empty function restores the real clock.
void set_time_source(std::function<u32()> source);

}  // namespace plat
