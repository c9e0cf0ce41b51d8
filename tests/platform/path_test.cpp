/*
 * Checks the path translation, wildcard matching, directory listing and file calls of plat, mostly
 * against real files under a folder that each disk test gets from fresh_dir. Files are made under
 * one spelling and asked for under another, differing in letter case and slash direction, so the
 * lookup has to find the name on disk. One FindFile is driven through first and next, which fill
 * the same FileInfo. The open, write and replace test is one long chain in which later steps use
 * the files that earlier ones left behind, so its order matters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_io.h"
#include "platform/path.h"
#include "support/test_support.h"

TEST(Path, MatchesEveryComponentWithoutRegardToCase) {
  std::string root = kvtest::fresh_dir("paths");
  kvtest::write_text(root + "/Resource/Game.SET", "x");
  std::string game = root + "\\RESOURCE\\game.set";
  EXPECT_EQ(plat::host_path(game), root + "/Resource/Game.SET");
  // A missing tail keeps the spelling given, so new files get their names.
  EXPECT_EQ(plat::host_path(root + "\\resource\\New\\File.DAT"), root + "/Resource/New/File.DAT");
  // The trailing separator survives, so a name can still be appended to the result.
  EXPECT_EQ(plat::host_path(root + "\\RESOURCE\\"), root + "/Resource/");
  // The drive letter is dropped and the rest starts at the host's root.
  EXPECT_EQ(plat::host_path("C:\\x\\y"), "/x/y");
}

TEST(Path, WildcardsFollowTheOriginalRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.SET", "game.set", true},    {"*.SET", "game.sets", false},
      {"*.*", "noext", true},         {"*", ".", true},
      {"KV??.BMP", "kv05.bmp", true}, {"KV??.BMP", "kv5.bmp", false},
      {"a*b*c", "aXXbYYc", true},     {"a*b*c", "aXXbYY", false},
      {"name.*", "name", true},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FindFile, ListsSortedWithoutRegardToCaseWithFolders) {
  std::string root = kvtest::fresh_dir("find");
  kvtest::write_text(root + "/b.SET", "12345");
  kvtest::write_text(root + "/A.set", "1");
  kvtest::write_text(root + "/c.txt", "1");
  plat::create_directory((root + "/Sub.set").c_str());

  plat::FindFile find;
  plat::FileInfo info;
  std::vector<std::string> names;
  for (bool ok = find.first((root + "\\*.SET").c_str(), info); ok; ok = find.next(info)) names.push_back(info.name);
  // A plain byte sort would give A.set, Sub.set, b.SET, since capitals come first in ASCII. The
  // folder is listed because its name fits the pattern too.
  EXPECT_EQ(names, (std::vector<std::string>{"A.set", "b.SET", "Sub.set"}));

  names.clear();
  for (bool ok = find.first((root + "/*").c_str(), info); ok; ok = find.next(info)) names.push_back(info.name);
  ASSERT_EQ(names.size(), 6u);  // "." and ".." are listed, as the original platform does
  EXPECT_EQ(names[0], ".");

  ASSERT_TRUE(find.first((root + "/B.SET").c_str(), info));
  EXPECT_EQ(info.size, 5u);
  EXPECT_FALSE(info.is_dir());
  // With no match, first itself returns false, so loops like those above never enter their body.
  EXPECT_FALSE(find.first((root + "/none*").c_str(), info));
}

TEST(FileIo, OpenReadWriteSeekAndAtomicReplace) {
  std::string root = kvtest::fresh_dir("fileio");
  std::string path = root + "\\DATA.BIN";
  plat::FileHandle f;
  EXPECT_FALSE(f.open(path.c_str(), plat::OpenMode::read));
  ASSERT_TRUE(f.open(path.c_str(), plat::OpenMode::create));
  EXPECT_EQ(f.write("abcdef", 6), 6);
  // Six bytes were written, so position 2 leaves four for the read of eight.
  EXPECT_EQ(f.seek(2, plat::seek_begin), 2);
  char buf[8] = {};
  EXPECT_EQ(f.read(buf, 8), 4);  // a short read at the end reports what it got
  EXPECT_STREQ(buf, "cdef");
  EXPECT_EQ(f.size(), 6);
  f.close();

  // The lower-case name must land on the existing DATA.BIN; a second file beside it would leave
  // abcdef in the one read back.
  ASSERT_TRUE(plat::write_file_atomic((root + "/data.bin").c_str(), "xyz", 3));
  EXPECT_EQ(kvtest::read_file(root + "/DATA.BIN"), (std::vector<unsigned char>{'x', 'y', 'z'}));
  // A write that cannot be made leaves the old file alone.
  EXPECT_FALSE(plat::write_file_atomic((root + "/missing/x.bin").c_str(), "1", 1));
  // Written in pieces: the old file stays until the commit, and an aborted
  // writer leaves it and no temporary file.
  {
    plat::AtomicFile piecewise;
    ASSERT_TRUE(piecewise.open((root + "/data.bin").c_str()));
    EXPECT_TRUE(piecewise.write("ab", 2) && piecewise.write("cd", 2));
    EXPECT_EQ(kvtest::read_file(root + "/DATA.BIN").size(), 3u);
    ASSERT_TRUE(piecewise.commit());
    EXPECT_EQ(kvtest::read_file(root + "/DATA.BIN"), (std::vector<unsigned char>{'a', 'b', 'c', 'd'}));
    // This writer is never committed, so leaving the block drops its two bytes and the four
    // committed ones remain.
    plat::AtomicFile dropped;
    ASSERT_TRUE(dropped.open((root + "/data.bin").c_str()));
    EXPECT_TRUE(dropped.write("zz", 2));
  }
  EXPECT_EQ(kvtest::read_file(root + "/DATA.BIN").size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(root + "/DATA.BIN.tmp~") || std::filesystem::exists(root + "/data.bin.tmp~"));

  EXPECT_TRUE(plat::copy_file(path.c_str(), (root + "/copy.bin").c_str(), false));
  // With true as the last argument an existing target is an error, and the copy above has just
  // made it. The move below refuses an existing target as well.
  EXPECT_FALSE(plat::copy_file(path.c_str(), (root + "/copy.bin").c_str(), true));
  EXPECT_FALSE(plat::move_file(path.c_str(), (root + "/copy.bin").c_str()));
  EXPECT_TRUE(plat::move_file(path.c_str(), (root + "/moved.bin").c_str()));
  EXPECT_TRUE(plat::delete_file((root + "/MOVED.BIN").c_str()));
  EXPECT_FALSE(plat::file_exists((root + "/moved.bin").c_str()));
  EXPECT_TRUE(plat::dir_exists(root.c_str()));
}

TEST(FileIo, FileTimesConvertToDosDates) {
  // 2004-02-29 13:30:20 UTC
  u64 ft = plat::unix_to_file_time(1078061420, 0);
  u16 d = 0, t = 0;
  ASSERT_TRUE(plat::file_time_to_dos(ft, d, t));
  // The date packs years since 1980, month and day into 7, 4 and 5 bits: 24, 2 and 29 give 0x305D.
  // The time packs hours, minutes and two-second steps into 5, 6 and 5 bits: 13, 30 and 10 give
  // 0x6BCA.
  EXPECT_EQ((d >> 9) + 1980, 2004);
  EXPECT_EQ((d >> 5) & 15, 2);
  EXPECT_EQ(d & 31, 29);
  EXPECT_EQ(t >> 11, 13);
  EXPECT_EQ((t >> 5) & 63, 30);
  EXPECT_EQ((t & 31) * 2, 20);
  // A stored time with the top bit set (a hostile save header) is no time:
  // no date, and the local time is the time itself (once an overflow).
  for (u64 odd : {u64(0x8000000000000000ull), u64(0x8008000000000000ull), ~u64(0)}) {
    EXPECT_FALSE(plat::file_time_to_dos(odd, d, t)) << odd;
    EXPECT_EQ(plat::file_time_to_local(odd), odd) << odd;
  }
}
