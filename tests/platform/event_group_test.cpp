/*
 * Exercises four platform services: a group of events with a shared wait, completions queued per
 * thread, the sector size of a volume, and the local clock. Events and completions meet in
 * wait_any, whose second argument makes the wait alertable, so that a queued completion can end it
 * instead of an event. The completions capture locals of their test by reference, so they must
 * have run before it returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/alertable.h"
#include "platform/disk_info.h"
#include "platform/event_group.h"
#include "platform/local_time.h"
#include "support/test_support.h"

TEST(EventGroup, WaitTakesTheLowestSignalledEventAndClearsIt) {
  plat::EventGroup g(3);
  EXPECT_EQ(g.wait_any(0), plat::WAIT_TIMEOUT);
  g.set(2);
  // Set after event 2 yet reported first: the index decides, not the order of signalling, and a
  // wait clears just the event it reports.
  g.set(1);
  EXPECT_EQ(g.wait_any(0), plat::WAIT_OBJECT_0 + 1);
  EXPECT_EQ(g.wait_any(0), plat::WAIT_OBJECT_0 + 2);
  EXPECT_EQ(g.wait_any(0), plat::WAIT_TIMEOUT);
  g.set(0);
  g.reset(0);
  EXPECT_FALSE(g.is_set(0));
  g.set(7);  // outside the group: ignored
  EXPECT_EQ(g.wait_any(0), plat::WAIT_TIMEOUT);

  // Passes whether set comes before or during the wait, since an event stays signalled until a
  // wait takes it.
  std::thread setter([&g] { g.set(2); });
  EXPECT_EQ(g.wait_any(plat::INFINITE_WAIT), plat::WAIT_OBJECT_0 + 2);
  setter.join();
}

TEST(Alertable, CompletionsRunOnlyInAlertableWaitsOfTheirThread) {
  std::vector<int> ran;
  plat::queue_completion([&] {
    ran.push_back(1);
    plat::queue_completion([&] { ran.push_back(2); });  // queued by a completion: runs in the same wait
  });
  std::thread other([] { EXPECT_FALSE(plat::run_completions()); });  // not this thread's
  other.join();
  EXPECT_EQ(plat::sleep_ex(0, false), 0u);
  EXPECT_TRUE(ran.empty());
  plat::EventGroup g(1);
  g.set(0);
  EXPECT_EQ(g.wait_any(0, true), plat::WAIT_IO_COMPLETION);  // before the signalled event
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // The alertable wait that ended with a completion left event 0 signalled, so this one still
  // finds it.
  EXPECT_EQ(g.wait_any(0, true), plat::WAIT_OBJECT_0);
  plat::queue_completion([&] { ran.push_back(3); });
  EXPECT_EQ(plat::sleep_ex(1000, true), plat::WAIT_IO_COMPLETION);
  EXPECT_EQ(ran.size(), 3u);
}

TEST(DiskInfo, SectorSizeOfAVolume) {
  std::string dir = kvtest::fresh_dir("disk_info");
  u32 n = plat::bytes_per_sector(dir.c_str());
  EXPECT_GT(n, 0u);
  // For example 512 & 511 is 0. Zero would pass too, which is why n > 0 is checked first.
  EXPECT_EQ(n & (n - 1), 0u);                     // a power of two
  EXPECT_GT(plat::bytes_per_sector("C:\\"), 0u);  // a drive root is this system's root
  EXPECT_EQ(plat::bytes_per_sector((dir + "/missing/deeper").c_str()), 0u);
  EXPECT_EQ(plat::bytes_per_sector(""), 0u);
}

TEST(LocalTime, ReplaceableSource) {
  plat::LocalTime real = plat::local_time_now();
  EXPECT_GE(real.year, 2020);
  EXPECT_TRUE(real.month >= 1 && real.month <= 12);
  plat::set_local_time_source([] {
    plat::LocalTime t;
    t.year = 1999;
    t.month = 12;
    t.day = 31;
    return t;
  });
  EXPECT_EQ(plat::local_time_now().year, 1999);
  // A null source brings the real clock back; without it later readers in this process would stay
  // in 1999.
  plat::set_local_time_source(nullptr);
  EXPECT_GE(plat::local_time_now().year, real.year);
}
