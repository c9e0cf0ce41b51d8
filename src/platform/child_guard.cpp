/*
 * Hooks into fork with pthread_atfork: the parent notes its process id beforehand, and the child
 * closes the listed descriptors and, while a ChildrenEndWithUs lives, reports its id and asks to
 * be killed with its parent. The shared state is atomic because the child handler must not take
 * locks.
 */
#include "platform/child_guard.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace plat {

namespace {

constexpr int kSlots = 8;
std::atomic<int> g_fds[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
std::atomic<int> g_scopes{0};
std::atomic<pid_t> g_parent{0};
std::atomic<int> g_pid_pipe{-1};  // the write end a new child names itself in
std::once_flag g_registered;

void before_fork() { g_parent.store(getpid()); }

// Only async-signal-safe calls: the child of a threaded process.
void in_child() {
  for (std::atomic<int>& slot : g_fds) {
    // Emptying the slot keeps a grandchild from closing an unrelated descriptor that reuses the
    // number.
    const int fd = slot.exchange(-1);
    if (fd >= 0) close(fd);
  }
  if (g_scopes.load() > 0) {
    const int pipe_fd = g_pid_pipe.load();
    if (pipe_fd >= 0) {
      const pid_t self = getpid();
      (void)!write(pipe_fd, &self, sizeof self);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended between the fork and the line above.
    if (getppid() != g_parent.load()) _exit(0);
  }
}

void register_handlers() {
  // Fork handlers cannot be unregistered, and a second registration would run them twice.
  std::call_once(g_registered, [] { pthread_atfork(before_fork, nullptr, in_child); });
}

}  // namespace

void close_in_children(int fd) {
  if (fd < 0) return;
  register_handlers();
  for (std::atomic<int>& slot : g_fds) {
    int empty = -1;
    if (slot.compare_exchange_strong(empty, fd)) return;
  }
}

void forget_in_children(int fd) {
  if (fd < 0) return;
  for (std::atomic<int>& slot : g_fds) {
    int held = fd;
    slot.compare_exchange_strong(held, -1);
  }
}

ChildrenEndWithUs::ChildrenEndWithUs() {
  register_handlers();
  if (pipe2(pids_, O_CLOEXEC | O_NONBLOCK) == 0) {
    int none = -1;
    // Only one pipe is published at a time; a later scope drops its own and its kill_forked
    // returns 0.
    if (!g_pid_pipe.compare_exchange_strong(none, pids_[1])) {
      close(pids_[0]);
      close(pids_[1]);
      pids_[0] = pids_[1] = -1;
    }
  }
  g_scopes.fetch_add(1);
}

ChildrenEndWithUs::~ChildrenEndWithUs() {
  g_scopes.fetch_sub(1);
  if (pids_[1] >= 0) {
    int mine = pids_[1];
    g_pid_pipe.compare_exchange_strong(mine, -1);
    close(pids_[0]);
    close(pids_[1]);
  }
}

int ChildrenEndWithUs::kill_forked() {
  if (pids_[0] < 0) return 0;
  int killed = 0;
  pid_t pid = 0;
  // The read end is non-blocking, so an empty pipe ends the loop; end of file cannot, as this
  // process holds the write end.
  while (read(pids_[0], &pid, sizeof pid) == ssize_t(sizeof pid))
    if (pid > 0 && kill(pid, SIGKILL) == 0) ++killed;
  return killed;
}

}  // namespace plat
