// The message box's helper is a fork of the game: it must not keep the
// single-instance lock or the window notice, and it must end with the game.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/child_guard.h"
#include "platform/instance_lock.h"
#include "platform/window_notice.h"

namespace {

// Waits for `pid` to end (it is our child), at most about `patience_ms`.
bool reaped(pid_t pid, int* status, int patience_ms) {
  for (int waited = 0; waited <= patience_ms; waited += 5) {
    const pid_t got = waitpid(pid, status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) return false;
    usleep(5000);
  }
  return false;
}

// A stand-in game: takes the lock and the notice, forks a helper that would
// keep a box up for ever (deaf to SIGTERM) and reports itself, then waits
// to be killed.
[[noreturn]] void run_stand_in_game(int report_fd, bool box_scope) {
  plat::InstanceLock lock;
  plat::WindowNotice notice;
  if (!lock.acquire("KELVORA MUTEX") || !notice.publish("KV", "Kelvora 2", nullptr)) _exit(3);
  std::optional<plat::ChildrenEndWithUs> scope;
  if (box_scope) scope.emplace();
  const pid_t helper = fork();
  if (helper == 0) {
    signal(SIGTERM, SIG_IGN);
    // The helper names itself: past the fork's handlers, so what it keeps
    // is settled before the test looks (not when the scheduler lets it run).
    const pid_t self = getpid();
    [[maybe_unused]] const ssize_t w = write(report_fd, &self, sizeof self);
    for (;;) pause();
  }
  scope.reset();
  for (;;) pause();
}

TEST(ChildGuard, AHelperForkedDuringABoxNeitherKeepsTheLockNorOutlivesTheGame) {
  // Orphans come back to us, so the helper can be waited for.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const bool box_scope : {true, false}) {
    SCOPED_TRACE(box_scope ? "forked while a box is up" : "forked outside a box");
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) run_stand_in_game(pipe_fds[1], box_scope);
    close(pipe_fds[1]);
    pid_t helper = 0;
    ASSERT_EQ(read(pipe_fds[0], &helper, sizeof helper), ssize_t(sizeof helper));
    close(pipe_fds[0]);
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(plat::InstanceLock::exists("KELVORA MUTEX"));
    EXPECT_TRUE(plat::find_window("KV", "Kelvora 2"));

    kill(game, SIGKILL);
    int status = 0;
    ASSERT_TRUE(reaped(game, &status, 10000));
    // The helper never held them: both are free once the game is gone,
    // whether or not the helper still runs.
    EXPECT_FALSE(plat::InstanceLock::exists("KELVORA MUTEX"));
    EXPECT_FALSE(plat::find_window("KV", "Kelvora 2"));
    plat::InstanceLock next;
    EXPECT_TRUE(next.acquire("KELVORA MUTEX"));

    if (box_scope) {
      // Killed with the game, or gone at once when the game was killed
      // before the helper could ask for that.
      ASSERT_TRUE(reaped(helper, &status, 10000));
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) == 0))
          << status;
    } else {
      // Other children are left to live their own life.
      EXPECT_EQ(waitpid(helper, &status, WNOHANG), 0);
      kill(helper, SIGKILL);
      EXPECT_TRUE(reaped(helper, &status, 10000));
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
