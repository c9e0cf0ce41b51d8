/*
 * Checks what LogFile writes, byte for byte, with a clock that the tests control. The fixture
 * replaces both time sources: the local date and time go into stamps and file names, and the
 * millisecond counter decides when a rotating log may look for a new file. A test opens a log,
 * writes with flags that select indent, stamps, line end or SQL form, closes it, and then compares
 * the file's whole content. The last test has several threads share one log.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/err.h"
#include "core/log_file.h"
#include "platform/debug_output.h"
#include "platform/local_time.h"
#include "platform/timer.h"
#include "support/test_support.h"

namespace {

class LogFileTest : public ::testing::Test {
 protected:
  // The start is two minutes before midnight on a leap day, so a small step reaches a new date.
  // The lambdas read the members at each call, so a test moves time by assigning to now or
  // clock_ms.
  void SetUp() override {
    now.year = 2024;
    now.month = 2;
    now.day = 29;
    now.hour = 23;
    now.minute = 58;
    now.second = 7;
    plat::set_local_time_source([this] { return now; });
    plat::set_time_source([this] { return clock_ms; });
  }
  // The time sources hold a pointer to this fixture, which is destroyed after the test, so they
  // must be removed here.
  void TearDown() override {
    plat::set_local_time_source(nullptr);
    plat::set_time_source(nullptr);
  }
  static std::string text_of(const std::string& path) {
    std::vector<unsigned char> b = kvtest::read_file(path);
    return std::string(b.begin(), b.end());
  }
  plat::LocalTime now;
  u32 clock_ms = 1000;
};

}  // namespace

TEST_F(LogFileTest, LinesCarryBlanksDateAndTime) {
  std::string path = kvtest::fresh_dir("log_lines") + "/A.LOG";
  kvtest::write_text(path, "old\r\n");
  std::vector<std::string> seen;
  // The capture refers to the local vector seen, so the previous one is put back before this test
  // returns.
  auto previous = plat::set_debug_output_capture([&](const std::string& s) { seen.push_back(s); });
  LogFile log;
  // Before open and after close a write returns 0 and does not reach the debug output either,
  // which is why four texts are captured and not six.
  EXPECT_EQ(log.write("not yet", 0), 0);
  log.open(path.c_str());
  EXPECT_EQ(log.write("plain", 0), 1);
  // The low part of the flags is the number of leading blanks: 2 puts two blanks before the date.
  log.write("stamped", LogFile::kDate | LogFile::kTime | 2);
  log.write("no end", LogFile::kNoNewLine);
  log.printf(LogFile::kTime, "%d apples, %s", 3, "two pears");
  log.close();
  EXPECT_EQ(log.write("closed", 0), 0);
  plat::set_debug_output_capture(previous);
  EXPECT_EQ(text_of(path),
            "old\r\n"
            "plain\r\n"
            "  24-02-29 23:58:07 stamped\r\n"
            "no end"
            "23:58:07 3 apples, two pears\r\n");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1], "  24-02-29 23:58:07 stamped\r\n");
}

TEST_F(LogFileTest, LongTextsAreCutToTheLine) {
  std::string path = kvtest::fresh_dir("log_long") + "/L.LOG";
  LogFile log;
  log.open(path.c_str());
  // 509 characters plus CR LF is the longest line here. Behind four blanks write keeps 504
  // characters of the text; behind the nine characters of the date stamp printf keeps 500, which
  // makes 509 again.
  const std::string fits(509, 'a'), too_long(600, 'b');
  log.write(fits.c_str(), 0);
  log.write(too_long.c_str(), 4);
  log.printf(LogFile::kDate, "%s", too_long.c_str());
  log.close();
  EXPECT_EQ(text_of(path),
            fits + "\r\n" + "    " + std::string(504, 'b') + "\r\n" + "24-02-29 " + std::string(500, 'b') + "\r\n");
}

// The statement head is written once, when the file is still empty. Each later row first puts a
// comma and line end behind the row before it, so rows are written with kNoNewLine and the last
// one is left open.
TEST_F(LogFileTest, SqlRowsFollowTheirStatementHead) {
  const std::string dir = kvtest::fresh_dir("log_sql");
  struct Case {
    u32 flag;
    const char* head;
    // With a time column the log itself writes the opening parenthesis and the quoted time, so the
    // caller's text starts with the second value. Without it the caller supplies the parenthesis,
    // as the ('y', 2) row below does.
    bool time_column;
  } cases[] = {
      {LogFile::kSqlEvents, "INSERT INTO server_events (event_time, text) VALUES\r\n", true},
      {LogFile::kSqlConnections, "INSERT INTO user_connections (event_time, user_name, address, action) VALUES\r\n",
       true},
      {LogFile::kSqlCheats, "INSERT INTO cheat_reports (event_time, user_name, report) VALUES\r\n", true},
      {LogFile::kSqlTrades, "INSERT INTO trades (event_time, seller, buyer, item, price) VALUES\r\n", true},
      {LogFile::kSqlPoints, "INSERT INTO points (user_name, points) VALUES\r\n", false},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + std::to_string(c.flag) + ".SQL";
    LogFile log;
    log.open(path.c_str());
    log.printf(c.flag | LogFile::kNoNewLine, "'%s', %d)", "anna", 5);
    log.printf(c.flag | LogFile::kNoNewLine, "'%s', %d)", "ben", 7);
    log.printf(c.flag, ";");
    log.close();
    const std::string stamp = c.time_column ? "(\"2024-02-29 23:58:07\"," : "";
    EXPECT_EQ(text_of(path), c.head + stamp + "'anna', 5),\r\n" + stamp + "'ben', 7),\r\n" + stamp + ";\r\n") << c.head;
  }
  // A file that already holds rows goes on with the separator.
  const std::string path = dir + "/MORE.SQL";
  kvtest::write_text(path, "INSERT INTO points (user_name, points) VALUES\r\n('x', 1)");
  LogFile log;
  log.open(path.c_str());
  log.printf(LogFile::kSqlPoints | LogFile::kNoNewLine, "('y', %d)", 2);
  log.close();
  EXPECT_EQ(text_of(path), "INSERT INTO points (user_name, points) VALUES\r\n('x', 1),\r\n('y', 2)");
}

TEST_F(LogFileTest, DailyFilesSwitchAtMostOnceAMinute) {
  // Relative to the working folder: prefixes are short.
  std::string dir = kvtest::fresh_dir("log_daily");
  // The backslashes act as folder separators, and the missing folders logs and day are created on
  // opening. The date and .log are added to the last part, k.
  std::string prefix = "log_daily/logs\\day\\k";
  LogFile log;
  log.open_daily(prefix.c_str());
  log.write("one", 0);
  now.day = 30;  // a date change alone does not switch within the minute
  // Exactly kRotateCheckMs after opening still counts as within the interval, so "two" goes to the
  // old file. One millisecond more and the date is compared again, which sends "three" to the new
  // one. Day 30 of February does no harm, as the date is just turned into digits.
  clock_ms += LogFile::kRotateCheckMs;
  log.write("two", 0);
  clock_ms += 1;
  log.write("three", 0);
  log.close();
  EXPECT_EQ(text_of(dir + "/logs/day/k20240229.log"), "one\r\ntwo\r\n");
  EXPECT_EQ(text_of(dir + "/logs/day/k20240230.log"), "three\r\n");
}

TEST_F(LogFileTest, TenMinuteFilesInDayFolders) {
  kvtest::fresh_dir("log_ten");
  // The longest prefix still leaves room for the day folder.
  std::string prefix = "log_ten/" + std::string(LogFile::kMaxPrefix - 8, 'p');
  ASSERT_EQ(prefix.size(), size_t(LogFile::kMaxPrefix));
  LogFile log;
  log.open_ten_minutes(prefix.c_str());
  log.write("late", 0);
  now.day = 30;
  now.hour = 0;
  // Minutes are rounded down to the ten: 23:58 gives 2350.log and 00:09 gives 0000.log, each in
  // the folder of its day.
  now.minute = 9;
  clock_ms += LogFile::kRotateCheckMs + 1;
  log.write("next day", 0);
  log.close();
  EXPECT_EQ(text_of(prefix + "20240229/2350.log"), "late\r\n");
  EXPECT_EQ(text_of(prefix + "20240230/0000.log"), "next day\r\n");

  std::string too_long(LogFile::kMaxPrefix + 1, 'x');
  EXPECT_FATAL(log.open_daily(too_long.c_str()), "log file prefix too long");
  EXPECT_FATAL(log.open_ten_minutes(too_long.c_str()), "log file prefix too long");
}

TEST_F(LogFileTest, CopyToKeepsLogging) {
  std::string dir = kvtest::fresh_dir("log_copy");
  LogFile log;
  log.open((dir + "/M.LOG").c_str());
  log.write("before", 0);
  // The copy is taken while the log is open and holds what was written so far. Logging then goes
  // on in the original file, and a second copy to the same name returns 0 and leaves the first one
  // as it was.
  EXPECT_EQ(log.copy_to((dir + "/COPY.LOG").c_str()), 1);
  EXPECT_EQ(log.copy_to((dir + "/COPY.LOG").c_str()), 0);  // the target exists
  log.write("after", 0);
  log.close();
  EXPECT_EQ(text_of(dir + "/COPY.LOG"), "before\r\n");
  EXPECT_EQ(text_of(dir + "/M.LOG"), "before\r\nafter\r\n");
}

// Each thread has its own letter and its own line length, 40 to 43, so a line mixed from two
// threads shows by a wrong letter or length. The order of the lines is left open.
TEST_F(LogFileTest, WritersOnSeveralThreadsKeepTheirLinesWhole) {
  std::string path = kvtest::fresh_dir("log_threads") + "/T.LOG";
  LogFile log;
  log.open(path.c_str());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log, t] {
      const std::string text(40 + t, char('a' + t));
      for (int i = 0; i < 200; ++i) {
        // Alternating the two calls makes write and printf compete with each other, not just with
        // themselves.
        if (i % 2)
          log.write(text.c_str(), 0);
        else
          log.printf(0, "%s", text.c_str());
      }
    });
  // The threads use log by reference, so they must all have ended before it is closed.
  for (auto& th : threads) th.join();
  log.close();
  std::string all = text_of(path);
  int counts[4] = {};
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string line = all.substr(at, end - at);
    int t = line.empty() ? -1 : line[0] - 'a';
    // This has to stop the test, because t is used as an index into counts right after.
    ASSERT_TRUE(t >= 0 && t < 4) << line;
    EXPECT_EQ(line, std::string(40 + t, char('a' + t)));
    ++counts[t];
    at = end + 2;
  }
  // The count catches lines that were lost or written twice, which the check of each line cannot
  // see.
  for (int c : counts) EXPECT_EQ(c, 200);
}
