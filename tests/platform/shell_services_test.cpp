// The window messages, the running-window notice and the crash guard.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/alertable.h"
#include "platform/crash_guard.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "platform/window_notice.h"

namespace {

// Log of what the procedure received, as message number, colon and wparam: WM_PAINT with 1 becomes
// 15:1. SetUp clears it, so counts and the last entry speak of one test only.
std::vector<std::string> heard;

// The answer 7 differs from the 0 that comes back when no procedure runs, so a caller's result
// shows whether this one was reached.
plat::LRESULT recording_proc(plat::Window*, u32 message, plat::WPARAM wparam, plat::LPARAM) {
  heard.push_back(std::to_string(message) + ":" + std::to_string(wparam));
  return 7;
}

// The message queue and the wait hook are shared by the whole process, so they are reset around
// each test; otherwise one test's leftovers would reach the next.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heard.clear();
    plat::discard_messages();
  }
  void TearDown() override {
    plat::set_wait_hook({});
    plat::discard_messages();
  }
};

TEST_F(MessageTest, PostedMessagesReachTheProcedureInOrderAndQuitEndsTheLoop) {
  plat::Window w{};
  plat::set_window_proc(&w, recording_proc);
  plat::post_message(&w, plat::WM_PAINT, 1, 0);
  plat::post_message(&w, plat::WM_CLOSE, 2, 0);
  // The quit stands before the last paint, so get_message returns false there: the loop makes two
  // turns and 15:3 is never heard.
  plat::post_quit_message(0);
  plat::post_message(&w, plat::WM_PAINT, 3, 0);

  plat::Msg m;
  // Peeking with false leaves the message queued, so the loop below still receives it.
  ASSERT_TRUE(plat::peek_message(m, false));
  EXPECT_EQ(m.message, plat::WM_PAINT);
  EXPECT_EQ(plat::wait_for_input(1000, false), plat::WAIT_OBJECT_0);  // a message waits: no wait
  int turns = 0;
  while (plat::get_message(m)) {
    EXPECT_EQ(plat::dispatch_message(m), 7);
    ++turns;
  }
  EXPECT_EQ(turns, 2);
  EXPECT_EQ(heard, (std::vector<std::string>{"15:1", "16:2"}));
  EXPECT_EQ(plat::send_message(&w, plat::WM_SIZE, 4, 0), 7);
  plat::set_window_proc(&w, nullptr);
  EXPECT_EQ(plat::send_message(&w, plat::WM_SIZE, 5, 0), 0);  // nobody listens
  // Two dispatched messages and one sent; the send without a procedure added nothing.
  EXPECT_EQ(heard.size(), 3u);
}

TEST_F(MessageTest, WaitTimesOutThroughTheHookOrRunsCompletions) {
  // Static storage lets the hook add to it without a capture, and keeps it valid until TearDown
  // removes the hook.
  static u32 waited;
  waited = 0;  // also when the test runs again
  plat::set_wait_hook([](u32 ms) { waited += ms; });
  EXPECT_EQ(plat::wait_for_input(2, true), plat::WAIT_TIMEOUT);
  // The hook receives the time to be waited. Only the sum is checked, so it may come in several
  // pieces.
  EXPECT_EQ(waited, 2u);

  bool ran = false;
  plat::queue_completion([&] { ran = true; });
  EXPECT_EQ(plat::wait_for_input(2, false), plat::WAIT_TIMEOUT);  // not alertable: not run
  EXPECT_FALSE(ran);
  EXPECT_EQ(plat::wait_for_input(2, true), plat::WAIT_IO_COMPLETION);
  EXPECT_TRUE(ran);
  // The first wait and the non-alertable one used 2 ms each. The alertable wait that found a
  // completion ended without using its own time.
  EXPECT_EQ(waited, 4u);
}

TEST_F(MessageTest, FocusActivatesOnceAndDestroyingSendsDestroyFirst) {
  plat::Window* w = plat::create_window("messages", 64, 48, false);
  if (!w) GTEST_SKIP() << "no display";
  // The procedure is set only after creation, so the log holds nothing that creating the window
  // may have sent.
  plat::set_window_proc(w, recording_proc);
  plat::set_focus(w);
  plat::set_focus(w);
  EXPECT_EQ(heard, std::vector<std::string>{"28:1"});  // WM_ACTIVATEAPP once

  plat::post_message(w, plat::WM_PAINT, 9, 0);
  // WM_DESTROY goes straight to the procedure and doesn't queue behind the paint. The queued paint
  // stays but loses its window, so dispatching it later cannot touch a destroyed one.
  plat::destroy_window_with_message(w);
  EXPECT_EQ(heard.back(), "2:0");  // WM_DESTROY
  plat::Msg m;
  ASSERT_TRUE(plat::peek_message(m, true));
  EXPECT_EQ(m.window, nullptr);  // what was queued for it reaches nobody
  EXPECT_EQ(plat::dispatch_message(m), 0);
}

// ---- the running-window notice -------------------------------------------------

TEST(WindowNotice, FoundWhileLiveAndAskedToRestore) {
  const char* cls = "KVTEST";
  const char* title = "Notice test";
  EXPECT_FALSE(plat::find_window(cls, title));
  EXPECT_FALSE(plat::request_window_restore(cls, title));
  {
    // The inner block bounds the notice's life: its destructor withdraws it, which the search
    // after the block confirms.
    plat::WindowNotice notice;
    ASSERT_TRUE(notice.publish(cls, title, nullptr));
    plat::WindowNotice second;
    EXPECT_FALSE(second.publish(cls, title, nullptr));  // one live owner at a time
    EXPECT_TRUE(plat::find_window(cls, title));
    EXPECT_FALSE(notice.take_restore_request());
    EXPECT_TRUE(plat::request_window_restore(cls, title));
    EXPECT_TRUE(notice.take_restore_request());
    EXPECT_FALSE(notice.take_restore_request());  // once per request
  }
  EXPECT_FALSE(plat::find_window(cls, title));

  // A notice left by a process that is gone holds no lock: not a window.
  std::FILE* stale = std::fopen(plat::window_notice_path(cls, title).c_str(), "w");
  ASSERT_NE(stale, nullptr);
  std::fputs("12345\n", stale);
  std::fclose(stale);
  EXPECT_FALSE(plat::find_window(cls, title));
  // The leftover file doesn't block a new owner; publish takes the name over.
  plat::WindowNotice taker;
  EXPECT_TRUE(taker.publish(cls, title, nullptr));
}

// ---- the crash guard -------------------------------------------------------------

int answer_body(void* context) { return *static_cast<int*>(context); }

TEST(CrashGuard, ReturnsTheBodysResultAndPutsTheHandlersBack) {
  struct sigaction before {};
  // A null new action only reads the current handler, so it can be compared after both guarded
  // runs.
  sigaction(SIGSEGV, nullptr, &before);
  int value = 42;
  bool inside = false;
  EXPECT_EQ(plat::run_guarded(
                [](void* c) {
                  *static_cast<bool*>(c) = plat::guard_active();
                  return 5;
                },
                &inside, nullptr),
            5);
  EXPECT_TRUE(inside);
  EXPECT_FALSE(plat::guard_active());
  EXPECT_EQ(plat::run_guarded(answer_body, &value, nullptr), 42);
  struct sigaction after {};
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// Writes to stderr because the death tests match their pattern against the child's error output.
void report_code(const plat::ExceptionInfo& info) {
  std::fprintf(stderr, "code %08X with %d frames, %d registers\n", info.exception_code, info.frame_count,
               info.register_count);
}

// Real faults for the guard: the undefined-behaviour sanitizer would stop
// the process before the processor faults.
__attribute__((no_sanitize("undefined"))) int null_write(void*) {
  // Volatile keeps the compiler from dropping a write whose result is never used.
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 1;
}

__attribute__((no_sanitize("undefined"))) int divide_by_zero(void* context) {
  // The volatile read hides the zero from the compiler, so the division is left to the processor
  // at run time.
  volatile int zero = *static_cast<int*>(context);
  return 10 / zero;
}

TEST(CrashGuardDeathTest, FaultsAreReportedWithTheirCodeAndEndTheProcess) {
  // This style starts the test program afresh for the child instead of only forking, which avoids
  // trouble with threads already running. The expected status is 128 plus the signal number, so
  // 139 for SIGSEGV on Linux.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The status says a signal ended it, as a shell gives it.
  EXPECT_EXIT(plat::run_guarded(null_write, nullptr, report_code), ::testing::ExitedWithCode(128 + SIGSEGV),
              "code C0000005 with [1-9][0-9]* frames, [1-9][0-9]* registers");
#if defined(__x86_64__)
  // Integer division by zero traps on this processor family; others, such as 64-bit ARM, yield
  // zero without a fault.
  int zero = 0;
  EXPECT_EXIT(plat::run_guarded(divide_by_zero, &zero, report_code), ::testing::ExitedWithCode(128 + SIGFPE),
              "code C0000094");
#endif
  // Without a report function the guard prints its own report, with the fault address, here the
  // null pointer, in sixteen digits.
  EXPECT_EXIT(plat::run_guarded(null_write, nullptr, nullptr), ::testing::ExitedWithCode(128 + SIGSEGV),
              "Unhandled exception C0000005.*address 0000000000000000.*Registers:.*Call stack:");
}

}  // namespace
