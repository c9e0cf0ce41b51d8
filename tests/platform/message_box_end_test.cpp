// A box up must not keep the game from ending: a termination request takes
// the box away (the game's question, the crash reporter's dialog and its
// call-stack window), answers its way out and stays for the game's loop.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/bug_report_dialog.h"
#include "platform/child_guard.h"
#include "platform/message_box.h"
#include "platform/text_window.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool ended_within(pid_t pid, int* status, int patience_ms) {
  for (int waited = 0; waited <= patience_ms; waited += 5) {
    const pid_t got = waitpid(pid, status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) return false;
    usleep(5000);
  }
  return false;
}

// A child that ends with this process, once it runs.
pid_t paused_child(bool deaf) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (deaf) signal(SIGTERM, SIG_IGN);
    [[maybe_unused]] const ssize_t w = write(fds[1], "x", 1);
    for (;;) pause();
  }
  close(fds[1]);
  char c = 0;
  const bool runs = pid > 0 && read(fds[0], &c, 1) == 1;
  close(fds[0]);
  return runs ? pid : -1;
}

TEST(ChildGuard, KillForkedEndsTheChildrenForkedInItsScopeAlone) {
  const pid_t before = paused_child(false);
  ASSERT_GT(before, 0);
  int killed = 0;
  pid_t during = 0;
  {
    plat::ChildrenEndWithUs scope;
    during = paused_child(true);
    ASSERT_GT(during, 0);
    killed = scope.kill_forked();
  }
  EXPECT_EQ(killed, 1);
  int status = 0;
  ASSERT_TRUE(ended_within(during, &status, 10000));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // The child forked before the scope lives on.
  EXPECT_EQ(waitpid(before, &status, WNOHANG), 0);
  kill(before, SIGKILL);
  EXPECT_TRUE(ended_within(before, &status, 10000));
}

// An X server of its own for the box, or none where Xvfb is not installed.
struct XServer {
  pid_t pid = -1;
  std::string display;

  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char number[32] = {};
    pollfd p{fds[0], POLLIN, 0};
    if (pid > 0 && poll(&p, 1, 10000) == 1) {
      const ssize_t n = read(fds[0], number, sizeof number - 1);
      if (n > 0) display = ":" + std::string(number, size_t(n - (number[n - 1] == '\n')));
    }
    close(fds[0]);
  }
  ~XServer() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    if (!ended_within(pid, &status, 5000)) {
      kill(pid, SIGKILL);
      ended_within(pid, &status, 5000);
    }
  }
};

// What the stand-in shows: the game's question, or one of the crash
// reporter's own windows.
enum class Shown { question, bug_report, call_stack };

struct NoAnswer final : plat::BugReportDialogHandler {
  void on_init(plat::BugReportDialogBox& box) override { box.set_text(plat::kBugInfoId, "It crashed."); }
  bool on_command(plat::BugReportDialogBox& box, int control, int) override {
    if (control == plat::kBugCancelId) box.end(0);
    return true;
  }
};

// The stand-in game: its window system up, a box on screen, no answer.
// 0 when the box came back with its way out and the request still queued.
[[noreturn]] void ask_and_wait(const std::string& display, int ready_fd, Shown shown) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  plat::set_message_box_responder(nullptr);
  SDL_Window* window = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? SDL_CreateWindow("game", 0, 0, 320, 200, 0) : nullptr;
  if (!window) {
    std::fprintf(stderr, "no game window: %s\n", SDL_GetError());
    _exit(3);
  }
  [[maybe_unused]] const ssize_t w = write(ready_fd, "x", 1);
  bool way_out = false;
  if (shown == Shown::question) {
    way_out = plat::message_box(nullptr, "Go on?", "Question", plat::MB_YESNO) == plat::IDNO;
  } else if (shown == Shown::bug_report) {
    NoAnswer handler;
    way_out = plat::run_bug_report_dialog("Report", handler) == 0;
  } else {
    plat::show_text_window(nullptr, (std::string(16000, 'x') + "\nlast line").c_str(), "Call Stack");
    way_out = true;
  }
  SDL_Event e;
  const bool queued = SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) == 1;
  _exit(way_out && queued ? 0 : 1);
}

void box_up_then_terminated(const std::string& display, Shown shown) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) ask_and_wait(display, fds[1], shown);
  close(fds[1]);
  char c = 0;
  const bool window_up = read(fds[0], &c, 1) == 1;
  close(fds[0]);
  int status = 0;
  if (!window_up) {
    ASSERT_TRUE(ended_within(game, &status, 10000));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no window on the X server";
    FAIL() << "the stand-in ended before its window: " << status;
  }
  // The box comes up and stays: nobody answers it.
  if (ended_within(game, &status, 1500)) GTEST_SKIP() << "the X server could not show the box: " << status;
  const auto asked = Clock::now();
  ASSERT_EQ(kill(game, SIGTERM), 0);
  const bool ended = ended_within(game, &status, 2000);
  if (!ended) kill(game, SIGKILL), ended_within(game, &status, 5000);
  ASSERT_TRUE(ended) << "still up after 2 s";
  EXPECT_LT(Clock::now() - asked, std::chrono::seconds(2));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(MessageBoxEnd, ATerminationRequestWhileABoxIsUpEndsTheGameWithinTwoSeconds) {
  XServer x;
  if (x.display.empty()) GTEST_SKIP() << "no Xvfb to show the box on";
  for (const Shown shown : {Shown::question, Shown::bug_report, Shown::call_stack}) {
    SCOPED_TRACE(int(shown));
    box_up_then_terminated(x.display, shown);
    if (HasFatalFailure() || IsSkipped()) return;
  }
}

}  // namespace
