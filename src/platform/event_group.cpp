#include "platform/event_group.h"

#include <chrono>

#include "platform/alertable.h"

namespace plat {

void EventGroup::set(u32 i) {
  if (i >= count_) return;
  {
    std::lock_guard<std::mutex> lk(m_);
    bits_ |= 1u << i;
  }
  cv_.notify_all();
}

void EventGroup::reset(u32 i) {
  if (i >= count_) return;
  std::lock_guard<std::mutex> lk(m_);
  bits_ &= ~(1u << i);
}

bool EventGroup::is_set(u32 i) {
  if (i >= count_) return false;
  std::lock_guard<std::mutex> lk(m_);
  return (bits_ >> i) & 1u;
}

u32 EventGroup::wait_any(u32 ms, bool alertable) {
  // Completions are only ever queued by the waiting thread itself, so they
  // can only be pending at the start of the wait.
  if (alertable && run_completions()) return WAIT_IO_COMPLETION;
  std::unique_lock<std::mutex> lk(m_);
  auto signalled = [this] { return bits_ != 0; };
  if (ms == INFINITE_WAIT)
    cv_.wait(lk, signalled);
  else if (!cv_.wait_for(lk, std::chrono::milliseconds(ms), signalled))
    return WAIT_TIMEOUT;
  u32 i = 0;
  while (!((bits_ >> i) & 1u)) ++i;
  bits_ &= ~(1u << i);
  return WAIT_OBJECT_0 + i;
}

}  // namespace plat
