#pragma once
// A fixed set of auto-reset events that one thread can wait on together, the
// way the original platform waits for any of several event handles.
#include <condition_variable>
#include <mutex>

#include "platform/sync.h"
#include "platform/types.h"

namespace plat {

class EventGroup {
 public:
  static constexpr u32 kMaxEvents = 32;

  // `count` auto-reset events, all created non-signalled.
  explicit EventGroup(u32 count) : count_(count < kMaxEvents ? count : kMaxEvents) {}
  EventGroup(const EventGroup&) = delete;
  EventGroup& operator=(const EventGroup&) = delete;

  void set(u32 i);
  void reset(u32 i);
  bool is_set(u32 i);

  // WAIT_OBJECT_0 + i for the lowest-numbered signalled event (which is then
  // cleared), WAIT_TIMEOUT when `ms` passed first, or, for an alertable wait,
  // WAIT_IO_COMPLETION when completion routines of the calling thread ran.
  u32 wait_any(u32 ms, bool alertable = false);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  u32 count_;
  u32 bits_ = 0;
};

}  // namespace plat
