#pragma once
// Critical sections, events, threads and sleeps, shaped like the original
// platform's: critical sections are re-entrant for their owner, events are
// auto- or manual-reset, and waits return WAIT_OBJECT_0 or WAIT_TIMEOUT.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/types.h"

namespace plat {

constexpr u32 INFINITE_WAIT = 0xFFFFFFFFu;
constexpr u32 WAIT_OBJECT_0 = 0;
constexpr u32 WAIT_TIMEOUT = 258;

class CriticalSection {
 public:
  void enter() { m_.lock(); }
  bool try_enter() { return m_.try_lock(); }
  void leave() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.enter(); }
  ~CriticalSectionLock() { cs_.leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};

class Event {
 public:
  explicit Event(bool manual_reset = false, bool initially_set = false) : manual_(manual_reset), set_(initially_set) {}
  void set();
  void reset();
  // WAIT_OBJECT_0 when signalled (an auto-reset event is then cleared),
  // WAIT_TIMEOUT when `ms` passed first.
  u32 wait(u32 ms = INFINITE_WAIT);
  bool is_set();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool manual_;
  bool set_;
};

class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool start(std::function<void()> body);
  // Waits up to `ms` for the thread to end; true when it has ended and was joined.
  bool join(u32 ms = INFINITE_WAIT);
  bool running() const { return t_.joinable(); }

 private:
  std::thread t_;
  std::shared_ptr<Event> done_;
};

void sleep_ms(u32 ms);

}  // namespace plat
