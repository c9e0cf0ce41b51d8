/*
 * Checks error reports and question boxes through a recorder that stands in for real message boxes
 * and supplies the answers. An ordinary message returns to its caller, while a fatal one ends by
 * way of a handler, which the tests turn into a FatalError. The err object and its hooks are
 * shared by all tests here, so a test that sets hooks also removes them. A last test lets a
 * separate process really end.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "core/err.h"
#include "platform/message_box.h"
#include "support/test_support.h"

namespace {
int g_hook_calls = 0;
// Counts before it reports, so the test can see that the hook ran although its message was
// dropped.
void nested_message() {
  ++g_hook_calls;
  err.message("nested %d", 1);  // dropped: a report is in progress
}
void count_hook() { ++g_hook_calls; }
}  // namespace

TEST(Err, MessageShowsBoxAndReturns) {
  kvtest::BoxRecorder rec;
  err.message("value %d", 42);
  err.message("again");
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].text, "value 42");
  EXPECT_EQ(rec.calls[0].title, "Kelvora 2");
  EXPECT_EQ(rec.calls[0].style, plat::MB_OK | plat::MB_ICONHAND);
  EXPECT_EQ(rec.calls[1].text, "again");  // the flag was cleared
}

TEST(Err, APathOfThisSystemIsShownWithOneSeparator) {
  kvtest::BoxRecorder rec;
  // The text mixes both separators. Because the path starts with '/', its backslashes become
  // slashes; the relative name in the next message keeps its own.
  err.message("Error creating file %s", "/home/ann/kelvora/data\\MUSIC\\script1.spt");
  // The game's own names alone keep theirs.
  err.message("Saved in %s.", "Screenshot\\KV05.BMP");
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].text, "Error creating file /home/ann/kelvora/data/MUSIC/script1.spt");
  EXPECT_EQ(rec.calls[1].text, "Saved in Screenshot\\KV05.BMP.");
}

TEST(Err, ReportInsideABoxHookIsDropped) {
  kvtest::BoxRecorder rec;
  g_hook_calls = 0;
  err.set_box_hooks(nested_message, nullptr);
  err.message("outer");
  // Left in place, the hook would run inside the boxes of later tests.
  err.set_box_hooks(nullptr, nullptr);
  EXPECT_EQ(g_hook_calls, 1);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].text, "outer");
}

TEST(Err, FatalReportsRunTheHooksThenEnd) {
  kvtest::BoxRecorder rec;
  g_hook_calls = 0;
  err.set_before_report_hook(count_hook);
  err.set_box_hooks(count_hook, count_hook);
  EXPECT_FATAL(err.fatal("broken %s", "file"), "broken file");
  err.set_before_report_hook(nullptr);
  err.set_box_hooks(nullptr, nullptr);
  // One call comes before the report and one from each of the two box hooks.
  EXPECT_EQ(g_hook_calls, 3);
  ASSERT_EQ(rec.calls.size(), 1u);
  // A fatal report must clear the flag too, or later messages would be dropped as nested.
  EXPECT_FALSE(err.report_in_progress());
}

TEST(Err, AssertTexts) {
  kvtest::BoxRecorder rec;
  // A null expression selects the shorter text, which starts with the file.
  EXPECT_FATAL(err.assert_failed(nullptr, "a.cpp", 9), "Error on File : a.cpp\nLine : 9\n");
  EXPECT_FATAL(err.assert_failed("x > 0", "a.cpp", 10), "Error : x > 0\nFile : a.cpp\nLine : 10\n");
}

TEST(Err, LongTextIsCutAt255) {
  kvtest::BoxRecorder rec;
  std::string long_text(400, 'x');
  err.message("%s", long_text.c_str());
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].text.size(), 255u);
}

TEST(Err, FatalWhileABoxIsOpenStillEnds) {
  // The fatal report is raised from inside the open box of a message.
  bool inner_ended = false;
  // Replaces the recorder with a function that can raise an error while the box is open. The test
  // on the text keeps the inner report's own box from raising another.
  auto prev = plat::set_message_box_responder([&](const plat::MessageBoxCall& call) {
    if (call.text == "outer") {
      try {
        err.fatal("inner failure");
      } catch (const FatalError& e) {
        inner_ended = std::string(e.what()) == "inner failure";
      }
    }
    return plat::IDOK;
  });
  err.message("outer");
  plat::set_message_box_responder(prev);
  EXPECT_TRUE(inner_ended);
}

TEST(MsgBox, StylesAndAnswers) {
  kvtest::BoxRecorder rec(plat::IDNO);
  EXPECT_EQ(msg_box.ask("Quit?"), 0);
  ASSERT_EQ(rec.calls.size(), 1u);
  // No main window: task-modal yes/no with the warning icon.
  EXPECT_EQ(rec.calls[0].style, 0x34u | plat::MB_TASKMODAL);
  rec.answer = plat::IDYES;
  EXPECT_EQ(msg_box.ask("Quit?"), 1);
  rec.answer = plat::IDOK;
  EXPECT_EQ(msg_box.ask("Sure?", nullptr, plat::MB_OKCANCEL), 1);
  // A style given by the caller is passed on unchanged, without the task-modal flag that the
  // default styles get.
  EXPECT_EQ(rec.calls.back().style, plat::MB_OKCANCEL);
  msg_box.show("Info");
  EXPECT_EQ(rec.calls.back().style, 0x20u | plat::MB_TASKMODAL);
  EXPECT_EQ(rec.calls.back().title, "Kelvora 2");
}

// Without a handler a fatal report ends the process with its code. The exit
// hook runs first, once: a fatal report raised inside it ends at once
// instead of running the hook again.
TEST(ErrDeathTest, FatalRunsTheExitHookOnceThenEnds) {
  // In this style the test program is started afresh for the child, which keeps the test reliable
  // when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handler is removed in the child process alone, so other tests keep theirs. A waiting
  // parent sees eight bits of the exit status, so 256 is added to a negative code: -1 would arrive
  // as 255.
  EXPECT_EXIT(
      {
        kvtest::BoxRecorder rec;
        Err::set_fatal_handler(nullptr);
        err.set_exit_hook([] {
          std::fputs("stopping\n", stderr);
          err.fatal("inside the stop");
        });
        err.fatal("outer");
      },
      ::testing::ExitedWithCode(256 + Err::kFatalExitCode), "stopping");
}
