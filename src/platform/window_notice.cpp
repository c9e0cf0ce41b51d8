/*
 * Announces a window to other processes through a locked file and takes restore requests through a
 * second file beside it. The lock marks the notice as live, and the mere existence of the request
 * file is the whole message. A requester probes the lock before leaving a request, and the
 * publishing process must call service_window_notices regularly, since nothing else here acts on
 * one.
 */
#include "platform/window_notice.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/child_guard.h"
#include "platform/messages.h"

namespace plat {

namespace {

WindowNotice* g_published = nullptr;

std::string clean(const char* text) {
  std::string out;
  for (const char* p = text; p && *p; ++p) out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return out;
}

std::string request_path(const std::string& notice) { return notice + ".restore"; }

// True when some process holds the notice's lock.
bool notice_live(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The lock belongs to the open file, not to the process, so this test also sees a notice that
  // the calling process itself holds.
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
  close(fd);
  return held;
}

}  // namespace

std::string window_notice_path(const char* class_name, const char* title) {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = (run && *run) ? run : "/tmp";
  return dir + "/" + clean(class_name) + "-" + clean(title) + "-" + std::to_string(getuid()) + ".window";
}

bool WindowNotice::publish(const char* class_name, const char* title, Window* window) {
  withdraw();
  std::string path = window_notice_path(class_name, title);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  // A request left for an earlier owner is not ours to act on.
  unlink(request_path(path).c_str());
  // The process id is for people looking at the folder; the lock is what counts.
  std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || write(fd, pid.data(), pid.size()) < 0) pid.clear();
  fd_ = fd;
  // A forked child shares the lock through its copy of the descriptor and could keep the notice
  // live after this process ends.
  close_in_children(fd_);
  path_ = path;
  window_ = window;
  g_published = this;
  return true;
}

void WindowNotice::withdraw() {
  if (g_published == this) g_published = nullptr;
  if (fd_ < 0) return;
  forget_in_children(fd_);
  // Both files go while the lock is still held. Once it is released, the path may belong to a new
  // publisher.
  unlink(request_path(path_).c_str());
  unlink(path_.c_str());
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
  path_.clear();
  window_ = nullptr;
}

bool WindowNotice::take_restore_request() {
  if (fd_ < 0) return false;
  std::string request = request_path(path_);
  // Requests share one file, so several left between two calls are answered once.
  if (access(request.c_str(), F_OK) != 0) return false;
  unlink(request.c_str());
  return true;
}

bool find_window(const char* class_name, const char* title) {
  return notice_live(window_notice_path(class_name, title));
}

bool request_window_restore(const char* class_name, const char* title) {
  std::string path = window_notice_path(class_name, title);
  if (!notice_live(path)) return false;
  int fd = open(request_path(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void service_window_notices() {
  if (g_published && g_published->take_restore_request()) restore_window(g_published->window());
}

}  // namespace plat
