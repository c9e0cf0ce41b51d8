#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

TEST(ByteReader, TakesLittleEndianValuesAndFailsStickyPastTheEnd) {
  const u8 data[] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x7F};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.take_u32(), 0x04030201u);
  EXPECT_EQ(r.take_i16(), -2);
  EXPECT_EQ(r.take_f32(), 1.0f);  // 00 00 80 3F
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.pos(), 10u);
  EXPECT_EQ(r.take_u32(), 0u);  // one byte left: fails, returns zero, moves nothing
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.take_u8(), 0u);  // sticky even though a byte is left
  EXPECT_EQ(r.remaining(), 0u);
  u8 buf[3] = {9, 9, 9};
  EXPECT_FALSE(r.take_bytes(buf, 3));
  EXPECT_EQ(buf[0] | buf[1] | buf[2], 0);
}

TEST(ByteReader, CountsAreCheckedAgainstTheBytesLeft) {
  ByteWriter w;
  w.put_i32(3);
  w.put_zeros(3 * 8);
  w.put_i32(-1);
  ByteReader r(w.data(), w.size());
  EXPECT_EQ(r.take_count(8, 100), 3);
  ASSERT_TRUE(r.skip(24));
  EXPECT_EQ(r.take_count(8, 100), 0);  // negative
  EXPECT_FALSE(r.ok());

  ByteReader big(w.data(), w.size());
  EXPECT_EQ(big.take_count(16, 100), 0);  // 3 records of 16 do not fit in 28 bytes
  EXPECT_FALSE(big.ok());
}

TEST(ByteWriter, RoundTripsEveryWidthAndText) {
  ByteWriter w;
  w.put_u8(0xAB);
  w.put_i16(-300);
  w.put_u32(0xDEADBEEF);
  w.put_i64(-5);
  w.put_f32(1.5f);
  w.put_f64(-2.25);
  w.put_text("abcdef", 4);
  w.put_text("ab", 4);
  size_t at = w.size();
  w.put_u32(0);
  w.patch_u32(at, 77);
  ByteReader r(w.data(), w.size());
  EXPECT_EQ(r.take_u8(), 0xAB);
  EXPECT_EQ(r.take_i16(), -300);
  EXPECT_EQ(r.take_u32(), 0xDEADBEEFu);
  EXPECT_EQ(r.take_i64(), -5);
  EXPECT_EQ(r.take_f32(), 1.5f);
  EXPECT_EQ(r.take_f64(), -2.25);
  EXPECT_EQ(r.take_text(4), "abcd");
  EXPECT_EQ(r.take_text(4), "ab");
  EXPECT_EQ(r.take_u32(), 77u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

// A sink gets every byte once, in order, in pieces no smaller than asked
// but the last; the writer keeps them all, or drops each piece handed. A
// refused piece is the last one handed, and the finish says so.
TEST(ByteWriter, ASinkTakesTheBytesInOrderAsTheyAreWritten) {
  ByteWriter plain;
  plain.put_u8(9);
  for (u32 i = 0; i < 7; ++i) {
    plain.put_u16(u16(i));
    plain.put_bytes("abc", 3);
    std::memset(plain.put_space(2), int(i), 2);
    plain.put_zeros(1);
  }
  for (const auto& [refuse_at, keep] : {std::pair{size_t(0), true}, std::pair{size_t(2), true},
                                        std::pair{size_t(0), false}, std::pair{size_t(2), false}}) {
    ByteWriter w;
    w.put_u8(9);  // written before the sink: not handed over
    std::vector<u8> sunk;
    std::vector<size_t> pieces;
    w.set_sink(
        5,
        [&](const u8* p, size_t n) {
          pieces.push_back(n);
          sunk.insert(sunk.end(), p, p + n);
          return pieces.size() != refuse_at;
        },
        keep);
    for (u32 i = 0; i < 7; ++i) {
      w.put_u16(u16(i));
      w.put_bytes("abc", 3);
      std::memset(w.put_space(2), int(i), 2);
      w.put_zeros(1);
    }
    EXPECT_EQ(w.finish_sink(), refuse_at == 0);
    ASSERT_EQ(w.size(), plain.size());
    if (keep) EXPECT_EQ(w.bytes(), plain.bytes());
    if (!keep) EXPECT_TRUE(w.bytes().empty()) << "every byte handed is dropped";
    if (refuse_at) {
      EXPECT_EQ(pieces.size(), refuse_at) << "no piece after the refusal";
      continue;
    }
    EXPECT_TRUE(std::equal(sunk.begin(), sunk.end(), plain.bytes().begin() + 1));
    EXPECT_EQ(sunk.size(), plain.size() - 1);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_GE(pieces[i], 5u);
  }
}

TEST(LittleEndian, ThreeByteValuesLeaveTheFourthByteAlone) {
  u8 p[4] = {0, 0, 0, 0x55};
  le::put_u24(p, 0xAA123456u);  // the top byte does not fit and is dropped
  EXPECT_EQ(p[0], 0x56);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x12);
  EXPECT_EQ(p[3], 0x55);
  EXPECT_EQ(le::u24_at(p), 0x123456u);
}
