// VCONFIG.DAT: defaults, exact size, round trip, safe writes.
#include "gfx/video_config.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/save_folder.h"
#include "support/test_support.h"

namespace {

// Checks that VideoConfig writes itself to the save folder as exactly 29 bytes and reads back only
// a file of that size. SetUp points the global save_folder at a fresh folder, with a trailing
// slash because the file name follows directly, and TearDown clears it for the next test.
class VideoConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kvtest::fresh_dir("vconfig") + "/";
    std::snprintf(save_folder, sizeof save_folder, "%s", dir.c_str());
  }
  void TearDown() override { save_folder[0] = 0; }
  std::string dir;
};

}  // namespace

TEST_F(VideoConfigTest, DefaultsAreWrittenAsTwentyNineBytes) {
  VideoConfig v;
  v.set_defaults();
  ASSERT_EQ(v.save(), 1);
  // Comparing vectors covers the length as well as the bytes, so a changed default, field order or
  // padding fails here.
  const std::vector<u8> expected = {0, 0,    0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0x20, 0, 0,
                                    0, 0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0};
  EXPECT_EQ(kvtest::read_file(dir + "VCONFIG.DAT"), expected);
}

TEST_F(VideoConfigTest, RoundTripAndWrongSizes) {
  VideoConfig v;
  v.set_defaults();
  v.adapter = 1, v.width = 1280, v.height = 1024, v.refresh = 75;
  v.multisample = 1, v.multisample_level = -3, v.windowed = 1;
  ASSERT_EQ(v.save_as("other.dat"), 1);

  VideoConfig r;
  r.set_defaults();
  ASSERT_EQ(r.load("other.dat"), 1);
  // The stored images are compared rather than the structs, so padding bytes cannot matter.
  u8 a[29], b[29];
  v.to_image(a);
  r.to_image(b);
  EXPECT_EQ(std::memcmp(a, b, 29), 0);

  // Any size but 29 is ignored and leaves the record alone.
  for (size_t n : {0u, 28u, 30u}) {
    // Nothing, one byte short and one byte over. Had the 0xAB bytes been taken in, the width would
    // no longer be 1024.
    kvtest::write_file(dir + "VCONFIG.DAT", std::vector<u8>(n, 0xAB));
    r.set_defaults();
    EXPECT_EQ(r.load(), 0) << n;
    EXPECT_EQ(r.width, 1024u) << n;
  }
  EXPECT_EQ(r.load("missing.dat"), 0);
}

TEST_F(VideoConfigTest, FailedWriteAnswersZeroAndIsReported) {
  kvtest::BoxRecorder boxes;
  // The folder does not exist, so creating the file has to fail.
  std::snprintf(save_folder, sizeof save_folder, "%s", (dir + "no such folder/").c_str());
  VideoConfig v;
  v.set_defaults();
  EXPECT_EQ(v.save(), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("Error creating file"), std::string::npos);
}
