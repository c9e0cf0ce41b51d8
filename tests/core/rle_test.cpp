/*
 * Checks a run-length coder in memory, through memory files and through disk files. A chosen
 * escape byte starts a run, written as escape, length and value, and a length of 0 ends the data.
 * Round trips must give the input back, and bad data or a short buffer must give -1.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/file.h"
#include "core/rle.h"
#include "support/test_support.h"

namespace {
using RleB = std::vector<u8>;

// The buffer has exactly the size that encoded_size predicts, so encode must agree with it to the
// byte.
RleB encode(const RleB& in, u8 e = 0xFF) {
  RleB out(Rle::encoded_size(in.data(), u32(in.size()), e));
  EXPECT_EQ(Rle::encode(in.data(), u32(in.size()), out.data(), u32(out.size()), e), i32(out.size()));
  return out;
}
}  // namespace

TEST(Rle, EncodingsAndRoundTrips) {
  RleB zeros600(600, 0);
  // Two equal bytes stay literal, while three become a run. A lone escape byte must also be coded
  // as a run, and 600 zeros split into 255 + 255 + 90.
  struct Case {
    RleB in, coded;
  } cases[] = {
      {{1, 1, 2}, {1, 1, 2, 0xFF, 0}},
      {{7, 7, 7}, {0xFF, 3, 7, 0xFF, 0}},
      {{0xFF}, {0xFF, 1, 0xFF, 0xFF, 0}},
      {zeros600, {0xFF, 255, 0, 0xFF, 255, 0, 0xFF, 90, 0, 0xFF, 0}},
      {{}, {0xFF, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode(c.in), c.coded);
    // The spare byte gives the empty case a real buffer to point at.
    RleB out(c.in.size() + 1);
    u32 used = 0;
    EXPECT_EQ(Rle::decode(c.coded.data(), u32(c.coded.size()), out.data(), u32(c.in.size()), 0xFF, &used),
              i32(c.in.size()));
    EXPECT_EQ(used, c.coded.size());
    out.resize(c.in.size());
    EXPECT_EQ(out, c.in);
  }

  std::mt19937 rng(7);
  RleB data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = u8(rng() % 4 == 0 ? 0xFF : (i / (1 + rng() % 40)) % 5);
  // The data mixes 0xFF with values 0 to 4, so each of these escapes also occurs as plain data.
  for (u8 e : {u8(0xFF), u8(0), u8(3)}) {
    RleB coded = encode(data, e);
    FileMem fm;
    fm.open_mem(coded.data(), u32(coded.size()));
    RleB out(data.size());
    EXPECT_EQ(Rle::decode_filemem(fm, out.data(), u32(out.size()), e), i32(data.size()));
    EXPECT_EQ(out, data);
  }
}

TEST(Rle, DamagedDataIsRefused) {
  RleB out(10);
  RleB cut = {1, 2, 0xFF, 3};  // the end code never comes
  FileMem fm;
  fm.open_mem(cut.data(), u32(cut.size()));
  EXPECT_EQ(Rle::decode_filemem(fm, out.data(), 10, 0xFF), -1);
  RleB long_run = {0xFF, 11, 5, 0xFF, 0};  // one byte more than the destination
  EXPECT_EQ(Rle::decode(long_run.data(), u32(long_run.size()), out.data(), 10, 0xFF, nullptr), -1);
  RleB literals = {1, 2, 3, 0xFF, 0};
  EXPECT_EQ(Rle::decode(literals.data(), u32(literals.size()), out.data(), 2, 0xFF, nullptr), -1);
  // The three literals need five bytes once the end code is added.
  RleB small(3);
  EXPECT_EQ(Rle::encode(literals.data(), 3, small.data(), 3, 0xFF), -1);
}

TEST(Rle, ThroughFiles) {
  RleB data = {9, 9, 9, 9, 1, 0xFF, 2, 2};
  std::string path = kvtest::fresh_dir("rle") + "/CITY.RLE";
  {
    // The inner scope closes the file before it is read back.
    File f;
    f.create(path.c_str());
    EXPECT_EQ(Rle::encode_to_file(data.data(), u32(data.size()), f, 0xFF), i32(encode(data).size()));
  }
  EXPECT_EQ(kvtest::read_file(path), encode(data));
  File f;
  f.open(path.c_str(), 0);
  RleB out(data.size());
  EXPECT_EQ(Rle::decode_file(f, out.data(), u32(out.size()), 0xFF), i32(data.size()));
  EXPECT_EQ(out, data);
}
