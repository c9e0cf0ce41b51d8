// The settings records: every byte of the stored form reaches a field and
// comes back at the same offset, for each record kind.
#include <gtest/gtest.h>

#include <vector>

#include "core/display_option.h"
#include "core/game_config.h"
#include "gfx/video_config.h"

namespace {

template <typename Record>
class SettingsRecordTest : public ::testing::Test {};

using RecordKinds = ::testing::Types<GameConfig, DisplayOption, VideoConfig>;
TYPED_TEST_SUITE(SettingsRecordTest, RecordKinds);

TYPED_TEST(SettingsRecordTest, EveryByteRoundTripsThroughTheFieldList) {
  constexpr u32 size = TypeParam::kFileSize;
  // No two neighbouring bytes alike, so a field read from a wrong offset or
  // with a wrong width shows.
  std::vector<u8> image(size);
  for (u32 i = 0; i < size; ++i) image[i] = u8(i * 37 + 11);

  TypeParam record{};
  ByteReader in(image.data(), image.size());
  ASSERT_TRUE(record.read(in));
  EXPECT_EQ(in.pos(), size);

  ByteWriter out;
  record.write(out);
  EXPECT_EQ(out.bytes(), image);

  // One byte short: refused, the record untouched.
  TypeParam untouched{};
  ByteReader short_in(image.data(), size - 1);
  EXPECT_FALSE(untouched.read(short_in));
  std::vector<u8> still(size);
  untouched.to_image(still.data());
  std::vector<u8> fresh(size);
  TypeParam{}.to_image(fresh.data());
  EXPECT_EQ(still, fresh);
}

}  // namespace
