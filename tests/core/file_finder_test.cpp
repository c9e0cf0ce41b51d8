/*
 * Searches a folder by pattern and keeps the matches in a list numbered from 1, to which later
 * searches append. Names are written in mixed case to check that matching and sorting ignore it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_finder.h"
#include "support/test_support.h"

TEST(FileFinder, ListsSortsAndAppends) {
  std::string dir = kvtest::fresh_dir("finder");
  kvtest::write_text(dir + "/B.BMP", "bbb");
  kvtest::write_text(dir + "/a.bmp", "a");
  kvtest::write_text(dir + "/c.txt", "c");
  std::filesystem::create_directories(dir + "/sub.bmp");

  FileFinder f;
  std::string pattern = "finder\\*.bmp";
  // The result is the number of entries held, not the number just found, which is why later
  // searches without a match still return 6.
  EXPECT_EQ(f.find_files(pattern.c_str(), 1), 3);
  EXPECT_STREQ(f[1]->name, "a.bmp");
  EXPECT_STREQ(f[2]->name, "B.BMP");
  EXPECT_EQ(f[2]->size, 3u);
  EXPECT_STREQ(f[3]->name, "sub.bmp");  // folders are listed too
  EXPECT_NE(f[1]->write_time(), 0u);
  // Indexes outside 1 to size give null.
  EXPECT_EQ(f[0], nullptr);
  EXPECT_EQ(f[4], nullptr);

  // A second search appends.
  EXPECT_EQ(f.find_files(pattern.c_str(), 0), 6);
  EXPECT_STREQ(f[4]->name, "a.bmp");
  EXPECT_EQ(f.find_files("finder\\*.none", 1), 6);
  EXPECT_EQ(f.find_files("no_folder\\*.*", 0), 6);

  FileFinder empty;
  EXPECT_EQ(empty.find_files("finder\\*.none", 1), 0);
  EXPECT_EQ(empty.size(), 0);
}
