/*
 * Keeps one queue of routines per thread, so no lock is needed; queue_completion fills it and an
 * alertable sleep_ex drains it through run_completions, sleeping only when nothing ran.
 */
#include "platform/alertable.h"

#include <deque>
#include <utility>

#include "platform/sync.h"

namespace plat {

namespace {
thread_local std::deque<std::function<void()>> t_completions;
}  // namespace

void queue_completion(std::function<void()> routine) {
  if (routine) t_completions.push_back(std::move(routine));
}

bool run_completions() {
  bool ran = false;
  while (!t_completions.empty()) {
    // Moved out and popped before the call, because the routine may queue more.
    std::function<void()> routine = std::move(t_completions.front());
    t_completions.pop_front();
    routine();
    ran = true;
  }
  return ran;
}

u32 sleep_ex(u32 ms, bool alertable) {
  if (alertable && run_completions()) return WAIT_IO_COMPLETION;
  sleep_ms(ms);
  return 0;
}

}  // namespace plat
