#pragma once
// Finding the running game's window from another process, the way the
// original platform finds a window by class and title: while its window
// exists, the game keeps a notice file for that class and title in the
// user's runtime folder, locked with flock (so a crashed process leaves no
// live notice). Another process that finds a live notice asks for the
// window to be restored by leaving a request file beside it; the owner's
// message pump sees the request and restores and raises its window.
#include <string>

namespace plat {

struct Window;

class WindowNotice {
 public:
  WindowNotice() = default;
  ~WindowNotice() { withdraw(); }
  WindowNotice(const WindowNotice&) = delete;
  WindowNotice& operator=(const WindowNotice&) = delete;

  // Announces the window; false when the notice cannot be made or another
  // live process already holds it.
  bool publish(const char* class_name, const char* title, Window* window);
  void withdraw();
  bool published() const { return fd_ >= 0; }
  // True once for each restore request another process left (the request
  // is removed).
  bool take_restore_request();
  Window* window() const { return window_; }

 private:
  int fd_ = -1;
  std::string path_;
  Window* window_ = nullptr;
};

// The notice file of a class and title (characters other than letters and
// digits become '_').
std::string window_notice_path(const char* class_name, const char* title);
// True when a live process announces a window of that class and title.
bool find_window(const char* class_name, const char* title);
// Asks the process that announces the window to restore it; false when no
// live process announces one.
bool request_window_restore(const char* class_name, const char* title);

// The message pump's check: restores and raises the announced window of
// this process when a request came in.
void service_window_notices();

}  // namespace plat
