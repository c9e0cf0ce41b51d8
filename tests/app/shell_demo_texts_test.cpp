// The demo interface texts, compiled as `make data` compiles them: every
// file the engine start loads is there and loads, with the entries the
// shell and the date texts use; once loaded, dates in the logs are written
// with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/interface_texts.h"
#include "core/cpu_usage.h"
#include "core/date.h"
#include "lib/content_build.h"
#include "lib/txr_writer.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

// Each source text is compiled into a fresh folder and loaded from there with its own TxtRes. The
// lookups after the loop open those same compiled files, so they depend on the loop having written
// them.
TEST(DemoTexts, EveryTextFileOfTheStartLoads) {
  const std::string source = kvtest::source_dir();
  if (!fs::is_directory(fs::path(source) / "content" / "RESOURCE")) GTEST_SKIP() << "no content folder";
  std::string dir = kvtest::fresh_dir("demo_texts");
  for (const InterfaceTextFile& f : interface_text_files) {
    std::string name = std::string(f.path).substr(9);  // after "RESOURCE\"
    fs::path src = fs::path(source) / "content" / "RESOURCE" / name;
    // A missing source ends the test here, before anything tries to read or compile it.
    ASSERT_TRUE(fs::is_regular_file(src)) << name;
    std::string out = dir + "/" + name;
    kvtest::write_file(out, kvtools::txr_from_source(kvtools::read_text_file(src)));
    TxtRes t;
    t.init(out.c_str());
    EXPECT_TRUE(t.loaded) << name;
    // The formatter copies a choice list as plain text: a placeholder
    // inside one would reach the screen as it is written.
    const std::string text = kvtools::read_text_file(src);
    for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
      // Only a brace straight after ?, p, q or j opens a choice list; other braces are passed
      // over. In "%p{" the brace is at 2 and the p at 1. The test for at < 2 comes first, so
      // text[at - 1] is never read before the start.
      if (at < 2 || std::string("?pqj").find(text[at - 1]) == std::string::npos) continue;
      const size_t end = text.find('}', at);
      // Without a closing brace the list runs to the end of the file, so a later % fails the check
      // too.
      const std::string list = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      EXPECT_EQ(list.find('%'), std::string::npos) << name << ": " << list;
    }
  }
  TxtRes chef_texts;
  chef_texts.init((dir + "/T_CHEFIN.TXR").c_str());
  // The last argument picks the wording: 0 gives "Hire", 1 gives "Take on".
  EXPECT_STREQ(chef_texts.get_text("CHEFIN", 2, "Captain", 0), "Hire this Captain at this wage?");
  EXPECT_STREQ(chef_texts.get_text("CHEFIN", 2, "Kitchen porter", 1), "Take on this Kitchen porter at this wage?");
  TxtRes basic;
  basic.init((dir + "/T_BASIC.TXR").c_str());
  // Entries 1 and 2 get the same day, month and year; the text itself sets their order and turns
  // 12 into December.
  EXPECT_STREQ(basic.get_text("DATE", 1, 24, 12, 2003), "24/12/2003");
  EXPECT_STREQ(basic.get_text("DATE", 2, 24, 12, 2003), "December 24, 2003");
  EXPECT_STREQ(basic.get_text("DATE", 5, 7), "Sunday");
  EXPECT_STREQ(basic.get_text("AMPM", 2), "PM");
  TxtRes main_texts;
  main_texts.init((dir + "/T_ZT.TXR").c_str());
  EXPECT_STREQ(main_texts.get_by_id(13), "Quick save");
}

TEST(DemoTexts, TheCpuReportIsDatedWithTheLoadedTexts) {
  const std::string source = kvtest::source_dir();
  if (!fs::is_directory(fs::path(source) / "content" / "RESOURCE")) GTEST_SKIP() << "no content folder";
  const std::string dir = kvtest::fresh_dir("dated_report");
  for (const InterfaceTextFile& f : interface_text_files) {
    std::string name = std::string(f.path).substr(9);
    fs::path src = fs::path(source) / "content" / "RESOURCE" / name;
    kvtest::write_file(dir + "/RESOURCE/" + name, kvtools::txr_from_source(kvtools::read_text_file(src)));
  }
  const std::string home = fs::current_path().string();
  // The report is written under a relative name and the texts load without a folder argument, so
  // the working directory has to be the one holding RESOURCE. It is shared by the whole process,
  // hence the return to home below.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  load_interface_texts();
  const i32 today = Date::today();
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  // Months count from 1, so December, 12, reads index 11. The names are spelled out here to keep
  // the expected line independent of the loaded texts.
  const std::string expected = std::string("Date: ") + kMonths[Date::get_month(today) - 1] + " " +
                               std::to_string(Date::get_day(today)) + ", " + std::to_string(Date::get_year(today)) +
                               "  Time: ";
  cpu_usage.init();
  cpu_usage.write_report("CPU.TXT");
  cpu_usage.deinit();
  release_interface_texts();
  // Taken after the release on purpose, and stored so that the directory is restored before the
  // checks.
  const std::string after_release = date.date_text(today, true, 0);
  ASSERT_EQ(chdir(home.c_str()), 0);

  const std::vector<unsigned char> bytes = kvtest::read_file(dir + "/CPU.TXT");
  const std::string text(bytes.begin(), bytes.end());
  // rfind from position 0 can match only at the very start, so the date must open the report.
  EXPECT_EQ(text.rfind(expected, 0), 0u) << text.substr(0, 60);
  // The hour depends on when the test runs, so either half of the day will do.
  EXPECT_TRUE(text.find(" AM\r\n") != std::string::npos || text.find(" PM\r\n") != std::string::npos);
  EXPECT_EQ(after_release, "");  // the table went with the texts
}
