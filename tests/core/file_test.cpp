/*
 * Writes small files and reads them back to pin down the stored layout and what happens when sizes
 * differ or data runs out. Two classes are covered: one works on a file on disk, the other reads
 * from a copy in memory, from a given image or through an open file. Writers are closed by the end
 * of their scope before the same path is read. The last argument of the open calls turns on u16
 * length prefixes, and readers must use the same setting as the writer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "support/test_support.h"

namespace {
std::string path_in(const std::string& dir, const char* name) { return kvtest::fresh_dir(dir) + "/" + name; }
}  // namespace

TEST(File, LengthPrefixedRecordsOfChangedSize) {
  std::string p = path_in("file_prefix", "SAVE.SAV");
  {
    File f;
    f.create(p.c_str(), 0, 1);
    EXPECT_TRUE(f.write("abcde", 5));
    EXPECT_TRUE(f.write("12345678", 8));
    // 70000 does not fit a u16 prefix, so 0 is stored and the reader relies on the count it asks
    // for.
    std::vector<u8> big(70000, 7);
    EXPECT_TRUE(f.write(big.data(), u32(big.size())));
    EXPECT_TRUE(f.write_i32(-5));  // typed values carry no prefix
  }
  EXPECT_EQ(kvtest::read_file(p).size(), 2 + 5 + 2 + 8 + 2 + 70000 + 4u);
  File f;
  f.open(p.c_str(), 0, 1);
  char buf[8];
  // Filled with a letter so that the zeros after "abcde" must come from read, which clears what
  // the shorter record does not cover.
  std::memset(buf, 'Q', sizeof buf);
  ASSERT_TRUE(f.read(buf, 8));
  EXPECT_EQ(std::memcmp(buf, "abcde\0\0\0", 8), 0);
  ASSERT_TRUE(f.read(buf, 5));
  EXPECT_EQ(std::memcmp(buf, "12345", 5), 0);
  // Five bytes were wanted, but the whole record is consumed. Otherwise the next read would take
  // "678" for a prefix.
  EXPECT_EQ(f.tell(), 2 + 5 + 2 + 8);  // after all 8 stored bytes
  std::vector<u8> big(70000);
  ASSERT_TRUE(f.read(big.data(), u32(big.size())));  // prefix 0: the whole count
  EXPECT_EQ(big.back(), 7);
  EXPECT_EQ(f.read_i32(), -5);
}

TEST(File, ReadArrayAdaptsStoredRecords) {
  std::string p = path_in("file_array", "A.BIN");
  {
    File f;
    f.create(p.c_str(), 0, 1);
    u8 rec[8][10];
    for (int i = 0; i < 8; ++i) std::memset(rec[i], i + 1, 10);
    f.write_array(rec, 8, 10);
    f.write_array(rec, 6, 10);
    f.write_i16(77);
  }
  File f;
  f.open(p.c_str(), 0, 1);
  u8 out[10][12];
  std::memset(out, 0xAA, sizeof out);
  // Asks for 10 records of 12 bytes where 8 of 10 are stored. Each stored record gets two zero
  // bytes at its end, and the last two records are all zero.
  ASSERT_TRUE(f.read_array(out, 10, 12));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[i][9], i + 1);
    EXPECT_EQ(out[i][10], 0);
    EXPECT_EQ(out[i][11], 0);
  }
  EXPECT_EQ(out[8][0], 0);
  EXPECT_EQ(out[9][11], 0);
  u8 few[4][10];
  ASSERT_TRUE(f.read_array(few, 4, 10));
  EXPECT_EQ(few[3][0], 4);
  EXPECT_EQ(f.read_i16(), 77);  // positioned after all 6 stored records
}

TEST(File, ShortReadsFailInsteadOfReturningStaleBytes) {
  std::string p = path_in("file_short", "S.BIN");
  kvtest::write_text(p, "abc");
  File f;
  f.open(p.c_str(), 0, 0);
  char buf[8] = "zzzzzzz";
  EXPECT_EQ(f.read(buf, 5), 0);
  EXPECT_STREQ(buf, "zzzzzzz");  // untouched
  EXPECT_EQ(f.read_i32(), 0);

  kvtest::BoxRecorder rec;  // declines the retry question
  File g;
  // The second argument makes failures visible. The plain read asks about a retry and returns 0
  // when declined, while the typed read, whose 0 could be a real value, is fatal. With 0 both
  // simply returned 0.
  g.open(p.c_str(), 1, 0);
  EXPECT_EQ(g.read(buf, 5), 0);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_NE(rec.calls[0].text.find("Error reading file"), std::string::npos);
  EXPECT_NE(rec.calls[0].text.find(", Retry ?"), std::string::npos);
  g.seek(0, -1);  // origin -1 is from the start
  EXPECT_EQ(g.tell(), 0);
  EXPECT_FATAL(g.read_i32(), "Error reading file");
}

TEST(File, OpenFailuresAreFatal) {
  File f;
  // Opening fails fatally even with a second argument of 0, which silences failed reads.
  EXPECT_FATAL(f.open("no_such_file.dat", 0, 0), "Error opening file no_such_file.dat.");
  EXPECT_FATAL(f.create("no_such_dir/x.dat", 0, 0), "Error creating file no_such_dir/x.dat");
  std::string long_name(300, 'n');
  EXPECT_FATAL(f.open(long_name.c_str(), 0, 0), "File : file name is too long.");
}

TEST(File, AppendAndChunks) {
  std::string p = path_in("file_append", "LOG.TXT");
  {
    File f;
    f.append(p.c_str(), 1, 0);
    f.write("ab", 2);
  }
  {
    File f;
    f.append(p.c_str(), 1, 0);
    f.write("cd", 2);
    u32 head[2] = {1, 2};
    EXPECT_EQ(f.write_chunk("xyz", 3, head), 1);
  }
  File f;
  f.open(p.c_str(), 1, 0);
  // Passes over "abcd", the text from the two appends, to reach the chunk.
  f.seek(4, 0);
  // Without a buffer this reports the size of the chunk and leaves the position alone, so the next
  // call can read the same chunk.
  EXPECT_EQ(f.read_chunk(nullptr, nullptr), 3);
  char data[3];
  u32 head[2];
  EXPECT_EQ(f.read_chunk(data, head), 1);
  EXPECT_EQ(head[1], 2u);
  EXPECT_EQ(std::memcmp(data, "xyz", 3), 0);
}

TEST(FileMem, WindowsAndImages) {
  std::string p = path_in("filemem", "W.BIN");
  std::vector<unsigned char> bytes(200);
  for (int i = 0; i < 200; ++i) bytes[size_t(i)] = u8(i);
  kvtest::write_file(p, bytes);
  u32 blocks = mem.block_count();
  {
    File f;
    f.open(p.c_str(), 0, 0);
    f.seek(100, 0);
    FileMem m;
    // Takes a window of 60 bytes starting at the file's position, 100. Reading 40 of them and
    // closing puts the file at 100 + 40.
    ASSERT_EQ(m.open_from_file(&f, 60), 1);
    EXPECT_EQ(f.tell(), 100);  // the copy leaves the file where it was
    u8 buf[40];
    ASSERT_TRUE(m.read(buf, 40));
    EXPECT_EQ(buf[0], 100);
    m.close();
    EXPECT_EQ(f.tell(), 140);  // the file continues after what was read
  }
  {
    FileMem m;
    m.open(p.c_str(), 0, 0);
    EXPECT_EQ(m.size(), 200);
    EXPECT_EQ(m.seek(-10, 2), 190);
    u8 buf[20];
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(m.read(buf, 20), 0);  // past the end: refused
    EXPECT_EQ(buf[0], 0xEE);
    // The refused read did not move the position, so this takes bytes 190 and 191, low byte first.
    EXPECT_EQ(m.read_i16(), i16(190 | (191 << 8)));
  }
  EXPECT_EQ(mem.block_count(), blocks);

  // Pass-through to an open file.
  File f;
  f.open(p.c_str(), 0, 0);
  FileMem pass;
  // Nothing is copied here: reads go to the file itself and move its position, unlike the window
  // above.
  pass.open_file(&f);
  EXPECT_EQ(pass.size(), 200);
  EXPECT_EQ(pass.read_u16(), 0x0100);
  EXPECT_EQ(f.tell(), 2);
}

TEST(FileMem, PrefixedReadsOverAnImage) {
  // A prefix of 3 with "abc", then an array: two u16 values of 2 for its count and record size,
  // and four data bytes. That is 5 + 8 = 13 bytes in all.
  const u8 image[] = {3, 0, 'a', 'b', 'c', 2, 0, 2, 0, 9, 9, 1, 2};
  FileMem m;
  m.open_mem(image, sizeof image, 0, 1);
  char buf[5];
  ASSERT_TRUE(m.read(buf, 5));
  EXPECT_EQ(std::memcmp(buf, "abc\0\0", 5), 0);
  u8 recs[2][2];
  ASSERT_TRUE(m.read_array(recs, 2, 2));
  EXPECT_EQ(recs[0][0], 9);
  EXPECT_EQ(recs[1][1], 2);
  EXPECT_EQ(m.tell(), 13);
  const u8 bad[] = {0xFF, 0xFF, 1};  // a prefix longer than the image
  m.open_mem(bad, sizeof bad, 0, 1);
  EXPECT_EQ(m.read(buf, 5), 0);
}
