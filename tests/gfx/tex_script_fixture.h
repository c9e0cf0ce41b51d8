#pragma once
// Texture script tests run in a folder of their own, with the archives made
// by the project's writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "lib/script_archive.h"
#include "support/test_support.h"

namespace texscript {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    std::string dir = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(home_.c_str()), 0); }

  // RESOURCE/<name> as an archive of the scripts, records "1", "2", ...
  static void write_archive(const std::string& name, const std::vector<std::string>& scripts) {
    std::vector<kvtools::ScriptRecord> records;
    for (size_t i = 0; i < scripts.size(); ++i) records.push_back({std::to_string(i + 1), scripts[i]});
    kvtest::write_file("RESOURCE/" + name, kvtools::make_script_archive(records));
  }

 private:
  std::string home_;
};

}  // namespace texscript
