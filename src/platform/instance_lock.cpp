#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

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

bool InstanceLock::acquire(const char* name) {
  release();
  std::string path = lock_path(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::release() {
  if (fd_ >= 0) {
    flock(fd_, LOCK_UN);
    close(fd_);
  }
  fd_ = -1;
}

}  // namespace plat
