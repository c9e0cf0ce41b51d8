// The animation source compiler, the set writers and the model trees that
// skinned model sources yield.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/res_lx.h"
#include "lib/anim_source.h"
#include "lib/anim_writer.h"
#include "lib/content_build.h"
#include "lib/model_source.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "platform/bytes.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159265358979f;

Matrix4 turn(float degrees_x, float degrees_y, float degrees_z, float x, float y, float z) {
  Matrix4 rx, ry, rz;
  matrix_rotation_x(rx, degrees_x * kPi / 180);
  matrix_rotation_y(ry, degrees_y * kPi / 180);
  matrix_rotation_z(rz, degrees_z * kPi / 180);
  Matrix4 m = rx * ry * rz;
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

::testing::AssertionResult near(const Matrix4& a, const Matrix4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a(r, c) - b(r, c)) > 1e-5f)
        return ::testing::AssertionFailure() << "(" << r << ", " << c << "): " << a(r, c) << " vs " << b(r, c);
  return ::testing::AssertionSuccess();
}

const char* kArm =
    "bone root - 0 1 0\n"
    "bone arm root 0 3 0     # two above its parent\n"
    "clip wave 1000 1100 7\n"
    "key arm 0 0 0 90\n"
    "key root 100 0 90 0\n"
    "key root 0 0 0 0\n"
    "key arm 50 0 0 0 1 2 3\n"
    "alpha 2 100 0.5\n"
    "colour 0 0 1 0.5 0\n"
    "clip rest 2000 2000\n";

}  // namespace

TEST(AnimSource, ComposesModelSpaceKeysAtEveryKeyTimeOfEachClip) {
  const kvtools::AnimSource s = kvtools::parse_anim_source(kArm);
  const kvtools::Am2File f = kvtools::anim_source_am2(s);
  ASSERT_EQ(f.clips.size(), 2u);
  EXPECT_EQ(f.clips[0].name, "wave");
  EXPECT_EQ(f.clips[0].user_value, 7);
  EXPECT_EQ(f.clips[0].start, 1000.0f);
  ASSERT_EQ(f.tracks.size(), 2u);
  // Times 0, 50 and 100 of "wave", then 0 of "rest": every bone at each.
  for (const auto& t : f.tracks) {
    ASSERT_EQ(t.keys.size(), 4u);
    EXPECT_EQ(t.keys[1].time, 1050.0f);
    EXPECT_EQ(t.keys[3].time, 2000.0f);
  }
  // Written with y up and the front toward +z, stored in the game's model
  // space with z up and the front toward -y: a turn about the source's y is
  // one about z, a turn about its z one about -y, and (x, y, z) is (x, -z, y).
  const Matrix4 root0 = turn(0, 0, 0, 0, 0, 1), root50 = turn(0, 0, 45, 0, 0, 1), root100 = turn(0, 0, 90, 0, 0, 1);
  EXPECT_TRUE(near(f.tracks[0].keys[1].matrix(), root50));
  EXPECT_TRUE(near(f.tracks[1].keys[0].matrix(), turn(0, -90, 0, 0, 0, 2) * root0));
  EXPECT_TRUE(near(f.tracks[1].keys[1].matrix(), turn(0, 0, 0, 1, -3, 2) * root50));
  EXPECT_TRUE(near(f.tracks[1].keys[2].matrix(), turn(0, 0, 0, 1, -3, 2) * root100));
  EXPECT_TRUE(near(f.tracks[1].keys[3].matrix(), turn(0, 0, 0, 0, 0, 2) * root0));  // rest
  // Material keys at times on the set's line, material 2 making three.
  ASSERT_EQ(f.blocks.size(), 1u);
  ASSERT_EQ(f.blocks[0].materials.size(), 3u);
  EXPECT_EQ(f.blocks[0].materials[0].colors.size(), 1u);
  EXPECT_EQ(f.blocks[0].materials[0].colors[0].time, 1000.0f);
  ASSERT_EQ(f.blocks[0].materials[2].alphas.size(), 1u);
  EXPECT_EQ(f.blocks[0].materials[2].alphas[0].time, 1100.0f);
  EXPECT_FALSE(s.compiled);

  const kvtools::Am3File tree = kvtools::anim_source_am3(s);
  ASSERT_EQ(tree.records.size(), 2u);
  EXPECT_EQ(tree.records[0].children, (std::vector<i32>{1}));
}

// A leg swung forward (a negative turn about x, as the demo sets write it)
// moves its foot toward the model's front and up, as a person walks.
TEST(AnimSource, ALimbSwungForwardMovesTowardTheFrontOfModelSpace) {
  const kvtools::Am2File f = kvtools::anim_source_am2(kvtools::parse_anim_source(
      "bone hip - 0 10 0\nbone foot hip 0 0 0\nclip step 0 100\nkey hip 0 0 0 0\nkey hip 100 -30 0 0\n"));
  ASSERT_EQ(f.tracks[1].keys.size(), 2u);
  const Matrix4 rest = f.tracks[1].keys[0].matrix(), swung = f.tracks[1].keys[1].matrix();
  EXPECT_NEAR(rest._42, 0, 1e-5f);
  EXPECT_NEAR(rest._43, 0, 1e-5f);
  EXPECT_NEAR(swung._42, -10 * std::sin(kPi / 6), 1e-4f);  // forward is -y
  EXPECT_NEAR(swung._43, 10 - 10 * std::cos(kPi / 6), 1e-4f);
}

// Clips on one time line, the second starting where the first ends: the
// game's loader makes each bone's keys relative to its parent, and the tip
// keeps its place on the root at the second clip's start too, not the one
// it had against the root's pose at the first clip's end.
TEST(AnimSource, AClipStartingWhereAnotherEndsKeepsItsOwnPoseOnceRelative) {
  const std::string dir = kvtest::fresh_dir("anim_abutting");
  kvtest::write_text(dir + "/src/TIP.anim",
                     "bone root - 0 10 0\nbone tip root 0 12 0\n"
                     "clip a 0 100\nkey root 0 0 0 0 0 10 0\n"
                     "clip b 100 200\nkey root 0 0 0 0 0 4 0\n");
  kvtools::build_anim_source(dir + "/src/TIP.anim", dir + "/out");
  const BuiltInBoneNames names;
  FileMem am2, am3;
  am2.open((dir + "/out/TIP.AM2").c_str());
  am3.open((dir + "/out/TIP.AM3").c_str());
  AnimDef set;
  set.load_from_streams(am2, &am3, (dir + "/out/").c_str(), "TIP", false);
  ASSERT_EQ(set.state, AnimDef::kLoaded);
  ASSERT_EQ(set.keys_relative, 1);
  EXPECT_EQ(set.get_animation(set.find_clip("b"), 0)->start, 101.0f);
  const BoneTrack& tip = set.tracks[1];
  ASSERT_EQ(tip.key_count, 4);  // a at 0 and 100, b at 101 and 200
  for (i32 k = 0; k < tip.key_count; ++k) {
    EXPECT_NEAR(tip.keys[k].translation[2], 2, 1e-4f) << tip.keys[k].time;  // 2 over the root, z up
    EXPECT_NEAR(tip.keys[k].translation[1], 0, 1e-4f) << tip.keys[k].time;
  }
}

TEST(AnimSource, FaultsNameTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"bone a - 0 0 0\nkey a 0 0 0 0\n", "line 2: 'key' comes after a 'clip' line"},
      {"bone a - 0 0 0\nclip c 0 10\nkey b 0 0 0 0\n", "line 3: no bone \"b\" above"},
      {"bone a - 0 0 0\nclip c 0 10\nkey a 11 0 0 0\n", "line 3: times run from 0 to the clip's length"},
      {"bone a - 0 0 0\nclip c 0 10\nkey a 1 0 0 0 1\n", "line 3: a key is"},
      {"clip c 10 5\n", "line 1: a clip ends at or after its start"},
      {"bone a - 0 0 0\nbone a - 0 0 0\n", "line 2: bone \"a\" is already there"},
      {"colour 0 0 1 1 1\n", "line 1: 'colour' comes after a 'clip' line"},
      {"clip c 0 10\nalpha -1 0 1\n", "line 2: \"-1\" is not a number 0-65535"},
      {"wobble\n", "line 1: unknown statement 'wobble'"},
      {"bone \"a - 0 0 0\n", "line 1: a quoted word is not closed"},
  };
  for (const auto& c : cases) {
    try {
      kvtools::parse_anim_source(c.text);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(AnimSource, TheRuleWritesTheSetAndItsCompiledFormNewerThanBoth) {
  const std::string dir = kvtest::fresh_dir("anim_rule");
  kvtest::write_text(dir + "/src/ARM.anim", std::string("compiled\n") + kArm);
  kvtest::write_text(dir + "/src/PLAIN.anim", kArm);
  kvtest::write_file(dir + "/out/PLAIN.AMT", {1, 2, 3});  // left from an earlier build
  for (const char* name : {"ARM", "PLAIN"}) kvtools::build_anim_source(dir + "/src/" + name + ".anim", dir + "/out");
  EXPECT_FALSE(fs::exists(dir + "/out/PLAIN.AMT"));
  ASSERT_TRUE(fs::exists(dir + "/out/ARM.AMT"));
  EXPECT_GT(fs::last_write_time(dir + "/out/ARM.AMT"), fs::last_write_time(dir + "/out/ARM.AM2"));
  EXPECT_GT(fs::last_write_time(dir + "/out/ARM.AMT"), fs::last_write_time(dir + "/out/ARM.AM3"));
  EXPECT_FALSE(bone_name_res.initialised());  // the compiler's own table is gone again

  // The compiled file holds the set with keys relative to the parent bone.
  const std::vector<unsigned char> amt = kvtest::read_file(dir + "/out/ARM.AMT");
  ByteReader in(amt.data(), amt.size());
  EXPECT_EQ(in.take_i32(), 2);  // tracks
  in.take_i32();
  EXPECT_EQ(in.take_i32(), 1);  // relative
  EXPECT_EQ(in.take_i16(), 2);  // clips
  EXPECT_EQ(kvtools::compile_anim_set(dir + "/out/ARM.AM2", dir + "/out/ARM.AM3"), amt);
}

TEST(ModelSource, SkinnedModelsWithBonesYieldTheirTree) {
  const std::string dir = kvtest::fresh_dir("model_trees");
  const char* skinned =
      "kind skinned\n"
      "bone bip01 - 0 0 0\n"
      "bone \"bip01 head\" bip01 0 10 0\n"
      "bone hat \"bip01 head\" 0 12 0\n"
      "material m\n"
      "bind hat\n"
      "box 0 12 0 1 13 1\n";
  kvtest::write_text(dir + "/src/GUY.AM1.model", skinned);
  kvtest::write_text(dir + "/src/BOX.SMO.model", "material m\nbox 0 0 0 1 1 1\n");
  kvtest::write_text(dir + "/src/PACK.RES.models/GAL.AM1.model", skinned);
  for (kvtools::ContentRule& rule : kvtools::model_content_rules()) kvtools::register_rule(std::move(rule));
  kvtools::build_content(dir + "/src", dir + "/out");
  EXPECT_TRUE(fs::exists(dir + "/out/GUY.AM1"));
  EXPECT_FALSE(fs::exists(dir + "/out/BOX.AM3"));
  EXPECT_FALSE(fs::exists(dir + "/out/BOX.SMO.AM3"));

  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  {
    FileMem f;
    f.open((dir + "/out/GUY.AM3").c_str());
    BoneTree tree;
    ASSERT_EQ(tree.load(f), 1);
    EXPECT_EQ(tree.bone_count, 3);
    EXPECT_EQ(tree.find_bone(kBoneHead), 1);
    EXPECT_EQ(tree.parent(2), 1);
    EXPECT_EQ(tree.parent(0), kRootBone);

    ResLx pack;
    pack.open((dir + "/out/PACK.RES").c_str(), 0, 0);
    EXPECT_NE(pack.find("GAL.AM1"), 0);
    const i32 record = pack.find("GAL.AM3");
    ASSERT_NE(record, 0);
    const u8* bytes = pack.read(record);
    ByteReader in(bytes, pack.rec_size(record));
    BoneTree packed;
    EXPECT_EQ(packed.load(in), 1);
    EXPECT_EQ(packed.bone_count, 3);
  }
  bone_name_res.deinit();
}
