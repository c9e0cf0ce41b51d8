// The hardware rating: scores of shader versions, video memory and adapter
// models, the presets and limits they give, the recorded capabilities, and
// the two details chosen from the available memory.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/hardware_rating.h"
#include "core/physical_memory.h"
#include "gfx/sys3d_fixture.h"

namespace {

constexpr u32 kHardwareRatingMiB = 1024 * 1024;

// ps and vs hold a version as major * 10 + minor: 14 becomes 1 and 4. Video memory is given in MiB
// and stored in bytes; the largest size used here, 512 MiB, fits in 32 bits.
HardwareFacts facts(const char* description, i32 ps, i32 vs, u32 video_mib) {
  HardwareFacts f{};
  std::snprintf(f.description, sizeof f.description, "%s", description);
  f.ps_major = ps / 10, f.ps_minor = ps % 10;
  f.vs_major = vs / 10, f.vs_minor = vs % 10;
  f.texture_memory = video_mib * kHardwareRatingMiB;
  f.max_anisotropy = 16;
  f.max_simultaneous_textures = 8;
  return f;
}

// The available memory is a global that the tests overwrite. The destructor puts it back to 0 even
// when a failed ASSERT leaves the test early.
class MemoryGuard {
 public:
  ~MemoryGuard() { available_physical_memory = 0; }
};

}  // namespace

TEST(HardwareRating, AdapterModels) {
  struct Case {
    const char* description;
    i32 score;
  } cases[] = {
      {"NVIDIA GeForce FX 5200", 5},
      {"GeForce FX 5700 Ultra", 10},
      {"GEFORCE 6000", 15},
      {"NVIDIA GeForce 6800 GT", 20},
      {"GeForce4 MX 440", 5},          // read after "geforce": 4, then a letter
      {"GeForce 9 8 0 0", 20},         // blanks between digits are skipped
      {"NVIDIA GeForce RTX 3080", 5},  // no digits: 0
      {"RADEON X800", 30},             // stops at an x: 10000
      {"ATI Radeon 9600 XT", 30},      // the blank is skipped, then the x
      {"ATI RADEON 9600", 20},
      {"Radeon 9500", 20},
      {"RADEON 8500LE", 10},
      {"Radeon 7000", 5},
      {"AMD Radeon", 5},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 1},
      {"", 1},
  };
  for (const Case& k : cases) EXPECT_EQ(adapter_score(k.description), k.score) << k.description;
  for (const char* d : {"llvmpipe (LLVM 15.0.6, 256 bits)", "SOFTPIPE", "SwiftShader Device"})
    EXPECT_TRUE(software_adapter(d)) << d;
  for (const char* d : {"NVIDIA GeForce 6800 GT", "AMD Radeon (radeonsi, navi21)", "Mesa Intel(R) UHD Graphics", ""})
    EXPECT_FALSE(software_adapter(d)) << d;

  const char* stop = nullptr;
  // Digits are collected across blanks up to the first other character, here the x, so the 5 is
  // not read.
  EXPECT_EQ(adapter_model_number("  12 34x5", &stop), 1234u);
  EXPECT_EQ(*stop, 'x');
  // Too large for 32 bits: the result stays at the maximum instead of wrapping.
  EXPECT_EQ(adapter_model_number("99999999999999"), 0xFFFFFFFFu);
}

// Several rows sit on either side of a threshold. From 63 to 64 MiB the same shaders gain 10
// points (13 to 23) and the quality limit rises from 1 to 2; it reaches 3 by 128 MiB and 4 at 256.
// A score of 91 would mean preset 3, but the software adapters with that score get 0.
TEST(HardwareRating, ScoresPresetsAndQualityLimits) {
  struct Case {
    const char* description;
    i32 ps, vs;
    u32 video_mib;
    i32 score;
    i8 max_quality;
    u8 preset;
  } cases[] = {
      {"NVIDIA GeForce FX 5200", 20, 20, 128, 55, 3, 1},  // 10 + 10 + 30 + 5
      {"Other", 11, 11, 63, 13, 1, 0},
      {"Other", 11, 11, 64, 23, 2, 0},
      {"Other", 13, 11, 255, 37, 3, 1},
      {"Other", 14, 20, 256, 61, 4, 2},
      {"Other", 30, 30, 511, 81, 4, 2},
      {"Other", 31, 31, 512, 111, 4, 3},
      {"RADEON X800", 0, 0, 0, 42, 1, 1},
      {"RADEON X800", 20, 30, 512, 110, 4, 3},
      // Drawn on the processor: the cheapest preset whatever it reports.
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 30, 30, 512, 91, 4, 0},
      {"softpipe", 30, 30, 512, 91, 4, 0},
      {"Mesa Software Rasterizer", 30, 30, 512, 91, 4, 0},
  };
  for (const Case& k : cases) {
    // The table expects no limit of -1, so a call that leaves it unset is caught.
    i8 limit = -1;
    HardwareFacts f = facts(k.description, k.ps, k.vs, k.video_mib);
    EXPECT_EQ(hardware_score(f, &limit), k.score) << k.description << " " << k.video_mib;
    EXPECT_EQ(limit, k.max_quality) << k.video_mib;
    GameConfig c{};
    c.reset();
    c.rate_hardware(f);
    EXPECT_EQ(c.video_preset, k.preset) << k.score;
    EXPECT_EQ(c.max_quality_level, k.max_quality);
  }
  // Preset bands end at 30, 60 and 90.
  for (auto [score, preset] : {std::pair{30, 0}, {31, 1}, {60, 1}, {61, 2}, {90, 2}, {91, 3}})
    EXPECT_EQ(video_preset_of_score(score), preset) << score;
}

// Pixel shader 1.3 records 0, while 1.4 and 2.0 record 2. The stage value steps up at three and at
// four textures. Counts too large for a byte are clamped: 1000 and 300 both record 255, where
// truncation would give 232 and 44.
TEST(HardwareRating, RecordsTheDeviceCapabilities) {
  struct Case {
    i32 ps;
    u32 textures, anisotropy, multisample;
    u8 shader, stage, device_anisotropy, levels;
  } cases[] = {
      {13, 1, 16, 0, 0, 1, 16, 0},
      {14, 2, 4, 3, 2, 1, 4, 3},
      {20, 3, 1000, 300, 2, 2, 255, 255},
      {20, 4, 8, 1, 2, 3, 8, 1},
  };
  // One config serves all rows, so detect_count adds up to 4, one for each rate_hardware call.
  GameConfig c{};
  c.reset();
  ASSERT_EQ(c.detect_count, 0u);
  for (const Case& k : cases) {
    HardwareFacts f = facts("Other", k.ps, 20, 128);
    f.max_simultaneous_textures = k.textures;
    f.max_anisotropy = k.anisotropy;
    f.multisample_levels = k.multisample;
    c.rate_hardware(f);
    EXPECT_EQ(c.shader_capability, k.shader) << k.ps;
    EXPECT_EQ(c.stage_capability, k.stage) << k.textures;
    EXPECT_EQ(c.device_anisotropy, k.device_anisotropy) << k.anisotropy;
    EXPECT_EQ(c.multisample_levels, k.levels) << k.multisample;
  }
  EXPECT_EQ(c.detect_count, 4u);
}

// With more memory the model detail falls from 2 to 0 and the texture detail rises from 0 to 2.
// The model steps lie at 256 and 384 MiB, the texture steps at 300 and 512. Each limit belongs to
// the lower band: exactly 256 MiB still gives model 2, one byte more gives 1.
TEST(HardwareRating, DetailsFollowTheAvailableMemory) {
  MemoryGuard guard;
  struct Case {
    u64 bytes;
    u32 model;
    u8 texture;
  } cases[] = {
      {0, 2, 0},
      {256ull * kHardwareRatingMiB, 2, 0},
      {256ull * kHardwareRatingMiB + 1, 1, 0},
      {300ull * kHardwareRatingMiB, 1, 0},
      {300ull * kHardwareRatingMiB + 1, 1, 1},
      {384ull * kHardwareRatingMiB, 1, 1},
      {384ull * kHardwareRatingMiB + 1, 0, 1},
      {512ull * kHardwareRatingMiB, 0, 1},
      {512ull * kHardwareRatingMiB + 1, 0, 2},
      {4096ull * kHardwareRatingMiB, 0, 2},  // 4 GiB: would wrap to 0 in 32 bits
      {64ull * 1024 * kHardwareRatingMiB, 0, 2},
  };
  GameConfig c{};
  for (const Case& k : cases) {
    // The 64-bit size is converted before it reaches the global. If 4 GiB became 0 here, the
    // details of the poorest machine would be chosen.
    available_physical_memory = physical_memory_count(k.bytes);
    c.detail_from_memory();
    c.texture_detail_from_memory();
    EXPECT_EQ(c.model_detail, k.model) << k.bytes;
    EXPECT_EQ(c.texture_detail, k.texture) << k.bytes;
  }
  // The real amount depends on the machine, so the test can only ask for more than zero.
  sample_available_physical_memory();
  EXPECT_GT(available_physical_memory, 0u);
}

TEST(HardwareRating, WithoutADeviceOnlyTheMemoryRulesRun) {
  MemoryGuard guard;
  ASSERT_EQ(sys3d.device, nullptr);
  available_physical_memory = 1024 * kHardwareRatingMiB;
  GameConfig c{};
  c.reset();
  // No memory rule gives 7, so the 0 expected below shows that detect_hardware replaced it.
  c.model_detail = 7;
  c.detect_hardware();
  EXPECT_EQ(c.model_detail, 0u);
  EXPECT_EQ(c.texture_detail, 2);
  // No rating was counted. For the limit and the stage, -1 and 255 are values that none of the
  // rated rows above expect.
  EXPECT_EQ(c.detect_count, 0u);
  EXPECT_EQ(c.max_quality_level, -1);
  EXPECT_EQ(c.stage_capability, 255);
}

using HardwareRatingDevice = sys3dtest::Sys3DTest;

TEST_F(HardwareRatingDevice, ReadsTheDeviceTheWrapperMade) {
  // The description and capabilities are set before start(), so that they are in place when the
  // device is made.
  fake->description = "NVIDIA GeForce FX 5200";
  fake->edit_device_caps = [](D3DCAPS9& caps) {
    caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    caps.MaxSimultaneousTextures = 3;
    caps.MaxAnisotropy = 4;
  };
  start();
  HardwareFacts f;
  ASSERT_TRUE(read_hardware_facts(s, f));
  EXPECT_STREQ(f.description, "NVIDIA GeForce FX 5200");
  EXPECT_EQ(f.ps_major, 1);
  EXPECT_EQ(f.ps_minor, 4);
  EXPECT_EQ(f.vs_major, 2);
  EXPECT_EQ(f.max_simultaneous_textures, 3u);
  EXPECT_EQ(f.max_anisotropy, 4u);
  // The multisample levels come from the wrapper's own field, the texture memory from a question
  // to the device.
  EXPECT_EQ(f.multisample_levels, s.ms_levels);
  EXPECT_EQ(f.texture_memory, dev()->GetAvailableTextureMem());
  EXPECT_GT(f.texture_memory, 0u);

  GameConfig c{};
  c.reset();
  c.rate_hardware(f);
  EXPECT_EQ(c.shader_capability, 2);
  EXPECT_EQ(c.stage_capability, 2);
  EXPECT_EQ(c.device_anisotropy, 4);
  EXPECT_EQ(c.detect_count, 1u);

  s.deinit();
  // After deinit there is no device to ask, so the read reports failure.
  EXPECT_FALSE(read_hardware_facts(s, f));
}
