// Damaged model streams and mesh images: bytes overwritten at random in
// good files load or are refused, and every heap block keeps its guards
// (a write past a block is caught when it is freed).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/err.h"
#include "model_test_util.h"
#include "platform/bytes.h"

using namespace modeltest;

namespace {

// The fatal reports a stream may legitimately cause: unsupported normal-map
// combinations.
bool expected_fatal(const FatalError& e) {
  const std::string text = e.what();
  return text.find("not support") != std::string::npos || text.find("No reflection map") != std::string::npos;
}

template <typename Load>
void damage(const Bytes& good, u32 seed, Load&& load) {
  std::mt19937 rng(seed);
  const u32 blocks = mem.block_count();
  for (int round = 0; round < 300; ++round) {
    Bytes bad = good;
    const int changes = 1 + int(rng() % 4);
    for (int c = 0; c < changes; ++c) {
      const size_t at = rng() % bad.size();
      // Small counts, sign flips and random bytes.
      const u32 kind = rng() % 3;
      bad[at] = kind == 0 ? u8(rng() % 8) : kind == 1 ? u8(bad[at] ^ 0x80) : u8(rng());
    }
    if (rng() % 4 == 0) bad.resize(rng() % bad.size());
    try {
      load(bad);
    } catch (const FatalError& e) {
      EXPECT_TRUE(expected_fatal(e)) << e.what();
    }
    ASSERT_EQ(mem.block_count(), blocks) << "round " << round;
  }
}

}  // namespace

TEST(DamagedModels, StaticStreamsLoadOrAreRefused) {
  for (i32 version : {0, 50, 500, 501}) {
    SCOPED_TRACE(version);
    ModelDescription d = static_model(version, 3);
    d.lods = {{quad(0), quad(1), quad(2)}};
    d.materials[1].blocks.second_texture = kvtools::ModelBlocks::SecondTexture{1, 1, "x"};
    d.materials[2].blocks.normal_map = std::array<i32, 8>{0, -1, 0, -1, -1, 0, -1, -1};
    d.materials[0].blocks.specular = kvtools::ModelBlocks::Specular{0, 1};
    d.flat_normals = 1;
    damage(kvtools::write_model(d), u32(version), [](const Bytes& b) {
      Plane p(1, 0);
      load_static(p, b);
    });
  }
}

TEST(DamagedModels, SkinnedStreamsLoadOrAreRefused) {
  Caps caps;
  sys3d.use_hardware_skinning = 1;
  sys3d.hardware_bone_limit = 40;
  for (i32 version : {0, 50, 501}) {
    for (u8 hardware : {0, 1}) {
      SCOPED_TRACE(version);
      ModelDescription d = skinned_model(version, 6, 2, 3);
      d.materials[1].blocks.duplicate = 1;
      damage(kvtools::write_model(d), u32(version + hardware), [hardware](const Bytes& b) {
        Plane p(1, 0);
        Skin skin;
        load_skinned(p, skin, b, hardware);
      });
    }
  }
}

TEST(DamagedModels, MeshImagesReadOrAreRefused) {
  Plane p(1, 0);
  ASSERT_EQ(load_static(p, kvtools::write_model(static_model(500, 3))), 1);
  ByteWriter w;
  p.write_chunks(w);
  damage(w.bytes(), 7, [](const Bytes& b) {
    Plane back(1, 0);
    Stream s(b);
    back.read_chunks(s.file, 0);
  });
}
