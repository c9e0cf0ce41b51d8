#include <gtest/gtest.h>

#include <atomic>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/sync.h"
#include "platform/timer.h"
#include "support/test_support.h"

TEST(Event, AutoResetReleasesOneWaitAndClears) {
  plat::Event e(false, false);
  EXPECT_EQ(e.wait(1), plat::WAIT_TIMEOUT);
  e.set();
  EXPECT_EQ(e.wait(0), plat::WAIT_OBJECT_0);
  EXPECT_EQ(e.wait(0), plat::WAIT_TIMEOUT);

  plat::Event manual(true, false);
  manual.set();
  EXPECT_EQ(manual.wait(0), plat::WAIT_OBJECT_0);
  EXPECT_EQ(manual.wait(0), plat::WAIT_OBJECT_0);
}

TEST(Thread, RunsAndJoinsWithTimeout) {
  plat::Event go;
  std::atomic<int> ran{0};
  plat::Thread t;
  ASSERT_TRUE(t.start([&] {
    go.wait();
    ran = 1;
  }));
  // The thread cannot finish before go is set, so this join must time out whatever the scheduling.
  EXPECT_FALSE(t.join(20));  // still waiting
  go.set();
  EXPECT_TRUE(t.join());
  EXPECT_EQ(ran, 1);
}

TEST(CriticalSection, IsReentrantForItsOwner) {
  plat::CriticalSection cs;
  cs.enter();
  EXPECT_TRUE(cs.try_enter());
  // Each successful entry needs its own leave, the nested one included.
  cs.leave();
  cs.leave();
}

TEST(Timer, MillisecondClockWrapsAsUnsigned32) {
  // Starts 16 below the wrap. Adding 32 gives 0x10, and 0x10 - 0xFFFFFFF0 is 0x20 in unsigned
  // 32-bit arithmetic, so differences stay right across it.
  u32 fake = 0xFFFFFFF0u;
  plat::set_time_source([&] { return fake; });
  u32 start = plat::time_get_time();
  fake += 0x20;  // wraps past zero
  EXPECT_EQ(plat::time_get_time() - start, 0x20u);
  // The fake source refers to a local variable, so it must be removed before the test returns.
  plat::set_time_source(nullptr);
  u32 a = plat::time_get_time();
  plat::sleep_ms(5);
  // One millisecond of slack, since both readings are whole milliseconds.
  EXPECT_GE(plat::time_get_time() - a, 4u);
}

TEST(InstanceLock, SecondHolderIsRefused) {
  plat::InstanceLock first, second;
  EXPECT_FALSE(plat::InstanceLock::exists("KELVORA MUTEX"));
  ASSERT_TRUE(first.acquire("KELVORA MUTEX"));
  EXPECT_TRUE(plat::InstanceLock::exists("KELVORA MUTEX"));
  // A second object is refused even within the same process, until the first releases.
  EXPECT_FALSE(second.acquire("KELVORA MUTEX"));
  first.release();
  EXPECT_TRUE(second.acquire("KELVORA MUTEX"));
}

TEST(Folders, DocumentsFolderFollowsXdgUserDirs) {
  std::string home = kvtest::work_dir();
  kvtest::write_text(home + "/.config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs Here\"\n");
  // Passing true also creates the folder, as the next check shows.
  EXPECT_EQ(plat::documents_folder(true), home + "/Docs Here");
  EXPECT_TRUE(plat::dir_exists((home + "/Docs Here").c_str()));
}

TEST(MessageBox, UnattendedBoxesDecline) {
  EXPECT_EQ(plat::default_answer(plat::MB_OK), plat::IDOK);
  EXPECT_EQ(plat::default_answer(plat::MB_YESNO), plat::IDNO);
  EXPECT_EQ(plat::default_answer(plat::MB_OKCANCEL), plat::IDCANCEL);
  EXPECT_EQ(plat::default_answer(plat::MB_RETRYCANCEL), plat::IDCANCEL);
  EXPECT_EQ(plat::default_answer(plat::MB_ABORTRETRYIGNORE), plat::IDABORT);

  // The recorder supplies the answer and keeps the text of each call.
  kvtest::BoxRecorder rec(plat::IDNO);
  EXPECT_EQ(plat::message_box(nullptr, "text", "title", plat::MB_YESNO), plat::IDNO);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].text, "text");
}
