// The demo interface texts, compiled as `make data` compiles them: every
// file the engine start loads is there and loads, with the entries the
// shell and the date texts use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/interface_texts.h"
#include "lib/content_build.h"
#include "lib/txr_writer.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

TEST(DemoTexts, EveryTextFileOfTheStartLoads) {
  const std::string source = kvtest::source_dir();
  if (!fs::is_directory(fs::path(source) / "content" / "RESOURCE")) GTEST_SKIP() << "no content folder";
  std::string dir = kvtest::fresh_dir("demo_texts");
  for (const InterfaceTextFile& f : interface_text_files) {
    std::string name = std::string(f.path).substr(9);  // after "RESOURCE\"
    fs::path src = fs::path(source) / "content" / "RESOURCE" / name;
    ASSERT_TRUE(fs::is_regular_file(src)) << name;
    std::string out = dir + "/" + name;
    kvtest::write_file(out, kvtools::txr_from_source(kvtools::read_text_file(src)));
    TxtRes t;
    t.init(out.c_str());
    EXPECT_TRUE(t.loaded) << name;
  }
  TxtRes basic;
  basic.init((dir + "/T_BASIC.TXR").c_str());
  EXPECT_STREQ(basic.get_text("DATE", 1, 24, 12, 2003), "24/12/2003");
  EXPECT_STREQ(basic.get_text("DATE", 2, 24, 12, 2003), "December 24, 2003");
  EXPECT_STREQ(basic.get_text("DATE", 5, 7), "Sunday");
  EXPECT_STREQ(basic.get_text("AMPM", 2), "PM");
  TxtRes main_texts;
  main_texts.init((dir + "/T_ZT.TXR").c_str());
  EXPECT_STREQ(main_texts.get_by_id(13), "Quick save");
}
