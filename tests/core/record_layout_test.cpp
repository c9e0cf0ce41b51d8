/*
 * Checks that one field list drives both the writing and the reading of a packed record. A filled
 * Sample is written, its bytes are checked at the listed offsets, and it is read back and
 * compared.
 */
#include "core/record_layout.h"

#include <gtest/gtest.h>

namespace {

struct Sample {
  u32 width = 0;
  i16 depth = 0;
  char name[6] = {};
  float scale = 0;
  u8 flags[2] = {};
  KV_RECORD_MEMBERS
};

// The entries leave no gap: the zero run at 6 is 4 long and reaches name at 10, and flags at 20
// end the record at 22.
#define KV_SAMPLE_LAYOUT(F, Z) \
  F(0, width)                  \
  F(4, depth)                  \
  Z(6, 4)                      \
  F(10, name)                  \
  F(16, scale)                 \
  F(20, flags)

KV_RECORD_DEFINE(Sample, 22, KV_SAMPLE_LAYOUT)

}  // namespace

TEST(RecordLayout, OneFieldListWritesAndReadsEveryFieldAtItsOffset) {
  Sample s;
  s.width = 0x01020304;
  s.depth = -2;
  std::memcpy(s.name, "chair", 6);
  s.scale = 2.0f;
  s.flags[1] = 7;
  ByteWriter w;
  // A lead byte shows that offsets count from the record's start, not the writer's.
  w.put_u8(0xEE);
  s.write(w);
  ASSERT_EQ(w.size(), 23u);
  const u8* image = w.data() + 1;
  EXPECT_EQ(image[0], 0x04);
  EXPECT_EQ(le::i16_at(image + 4), -2);
  EXPECT_EQ(le::u32_at(image + 6), 0u);  // the zero run
  EXPECT_EQ(std::memcmp(image + 10, "chair", 6), 0);
  EXPECT_EQ(le::f32_at(image + 16), 2.0f);
  EXPECT_EQ(image[21], 7);

  ByteReader r(w.data(), w.size());
  r.skip(1);
  Sample back;
  ASSERT_TRUE(back.read(r));
  EXPECT_EQ(back.width, s.width);
  EXPECT_EQ(back.depth, s.depth);
  EXPECT_STREQ(back.name, "chair");
  EXPECT_EQ(back.scale, 2.0f);
  EXPECT_EQ(back.flags[1], 7);

  // Ten bytes cannot hold the 22-byte record, and width must stay 0 although enough bytes for it
  // alone are there.
  ByteReader short_reader(w.data(), 10);
  Sample untouched;
  EXPECT_FALSE(untouched.read(short_reader));
  EXPECT_EQ(untouched.width, 0u);
}
