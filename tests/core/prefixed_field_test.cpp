/*
 * Checks fields stored with or without a two-byte length in front, first as written bytes and then
 * by reading fields whose stored size differs from the variable's or which the data cuts short.
 */
#include "core/prefixed_field.h"

#include <gtest/gtest.h>

namespace {

TEST(PrefixedField, WritesTheLengthBeforeTheBytesInPrefixMode) {
  ByteWriter w;
  put_prefixed_field(w, u32(0x11223344), true);
  put_prefixed_field(w, i16(-2), false);
  // The length 4 and the value go out low byte first; the second field has no length, only the two
  // bytes of -2.
  EXPECT_EQ(w.bytes(), (std::vector<u8>{4, 0, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF}));
}

TEST(PrefixedField, StoredFieldsOfAnotherSizeStillRead) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    u32 value;
    // Counts the two length bytes plus the stored size, so the trailing 9s stay unread: a length
    // of 6 consumes 8.
    size_t consumed;
  };
  const Case cases[] = {
      {"same size", {4, 0, 1, 2, 3, 4, 9}, 0x04030201, 6},
      {"shorter: the rest is zero", {2, 0, 1, 2, 9, 9}, 0x0201, 4},
      {"longer: the rest is skipped", {6, 0, 1, 2, 3, 4, 5, 6, 9}, 0x04030201, 8},
      {"length 0: the whole field", {0, 0, 1, 2, 3, 4}, 0x04030201, 6},
  };
  for (const Case& c : cases) {
    ByteReader r(c.bytes.data(), c.bytes.size());
    u32 v = 0xDEAD;
    EXPECT_TRUE(take_prefixed_field(r, v, true)) << c.what;
    EXPECT_EQ(v, c.value) << c.what;
    EXPECT_EQ(r.pos(), c.consumed) << c.what;
  }
}

TEST(PrefixedField, AFieldCutByTheEndFails) {
  // In the second case the four needed bytes are there, but the part to skip is cut, and that
  // fails too. The third lacks half of its length.
  for (std::vector<u8> bytes :
       {std::vector<u8>{4, 0, 1, 2, 3}, std::vector<u8>{6, 0, 1, 2, 3, 4, 5}, std::vector<u8>{4}}) {
    ByteReader r(bytes.data(), bytes.size());
    u32 v = 7;
    EXPECT_FALSE(take_prefixed_field(r, v, true));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(v, 0u);
  }
  std::vector<u8> bytes{1, 2};
  ByteReader r(bytes.data(), bytes.size());
  u32 v = 7;
  EXPECT_FALSE(take_prefixed_field(r, v, false));
}

}  // namespace
