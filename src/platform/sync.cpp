/*
 * Builds waitable events from a mutex, a condition variable and a flag, and a thread whose timed
 * join rests on such an event: the body's return sets it, and join waits for it before joining for
 * real.
 */
#include "platform/sync.h"

#include <chrono>

namespace plat {

void Event::set() {
  {
    std::lock_guard<std::mutex> lk(m_);
    set_ = true;
  }
  if (manual_)
    cv_.notify_all();
  else
    cv_.notify_one();
}

void Event::reset() {
  std::lock_guard<std::mutex> lk(m_);
  set_ = false;
}

bool Event::is_set() {
  std::lock_guard<std::mutex> lk(m_);
  return set_;
}

u32 Event::wait(u32 ms) {
  std::unique_lock<std::mutex> lk(m_);
  if (ms == INFINITE_WAIT) {
    cv_.wait(lk, [this] { return set_; });
  } else if (!cv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return set_; })) {
    return WAIT_TIMEOUT;
  }
  // Cleared under the lock that saw it set, so a single waiter consumes the signal.
  if (!manual_) set_ = false;
  return WAIT_OBJECT_0;
}

Thread::~Thread() {
  if (t_.joinable()) t_.join();
}

bool Thread::start(std::function<void()> body) {
  if (t_.joinable()) return false;
  done_ = std::make_shared<Event>(true, false);
  auto done = done_;
  try {
    // The thread holds its own reference, so the event stays alive through set().
    t_ = std::thread([body = std::move(body), done] {
      body();
      done->set();
    });
  } catch (...) {
    done_.reset();
    return false;
  }
  return true;
}

bool Thread::join(u32 ms) {
  if (!t_.joinable()) return true;
  if (ms != INFINITE_WAIT && done_->wait(ms) == WAIT_TIMEOUT) return false;
  t_.join();
  return true;
}

void sleep_ms(u32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace plat
