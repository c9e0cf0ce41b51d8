#pragma once
// A named lock held for the life of the process, standing in for a named
// mutex: a lock file under the user's runtime folder held with flock, so a
// crashed process never leaves it held.
#include <string>

namespace plat {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another process holds the lock of this name.
  static bool exists(const char* name);
  // Takes the lock; false when another process holds it or it cannot be made
  // (`error` then says which: 0 when held, the open's errno otherwise).
  bool acquire(const char* name);
  int error() const { return error_; }
  // The process that took the lock of this name, as its file says; 0 when
  // it names none.
  static long holder(const char* name);
  void release();
  bool held() const { return fd_ >= 0; }

  // The lock file used for a name (characters other than letters and digits
  // become '_').
  static std::string lock_path(const char* name);

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace plat
