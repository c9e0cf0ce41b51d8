#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/child_guard.h"

namespace plat {

std::string InstanceLock::lock_path(const char* name) {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = (run && *run) ? run : "/tmp";
  std::string clean;
  for (const char* p = name; p && *p; ++p) clean += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return dir + "/" + clean + "-" + std::to_string(getuid()) + ".lock";
}

bool InstanceLock::exists(const char* name) {
  std::string path = lock_path(name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool busy = flock(fd, LOCK_SH | LOCK_NB) != 0;
  close(fd);
  return busy;
}

long InstanceLock::holder(const char* name) {
  std::string path = lock_path(name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[24] = {};
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  return std::strtol(text, nullptr, 10);
}

bool InstanceLock::acquire(const char* name) {
  release();
  error_ = 0;
  std::string path = lock_path(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A lock file we may not write (another account's, or made read-only)
  // still locks: flock needs no write access.
  bool writable = fd >= 0;
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  // For the start that finds it held: which process to look for.
  if (writable && ftruncate(fd, 0) == 0) {
    const std::string pid = std::to_string(getpid()) + "\n";
    // The lock is what counts; a short text only names no holder.
    [[maybe_unused]] const ssize_t written = write(fd, pid.data(), pid.size());
  }
  fd_ = fd;
  close_in_children(fd_);
  return true;
}

void InstanceLock::release() {
  if (fd_ >= 0) {
    forget_in_children(fd_);
    flock(fd_, LOCK_UN);
    close(fd_);
  }
  fd_ = -1;
}

}  // namespace plat
