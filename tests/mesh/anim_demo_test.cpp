// The demo animation sets and model trees, built as `make data` builds
// them: the person's set drives the person model through a bone map, the
// door's set loads from its compiled file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_test_util.h"
#include "core/file.h"
#include "gfx/model_dir.h"
#include "lib/anim_source.h"
#include "lib/content_build.h"
#include "lib/model_source.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/plane.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace animtest;

namespace {

class DemoAnims : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string source = kvtest::source_dir();
    if (!fs::is_directory(fs::path(source) / "content" / "ANIM")) GTEST_SKIP() << "no content folder";
    dir_ = kvtest::fresh_dir("demo_anims");
    for (kvtools::ContentRule& rule : kvtools::model_content_rules()) kvtools::register_rule(std::move(rule));
    for (kvtools::ContentRule& rule : kvtools::anim_content_rules()) kvtools::register_rule(std::move(rule));
    for (const char* part : {"MODEL", "ANIM"})
      kvtools::build_content(fs::path(source) / "content" / part, fs::path(dir_) / part);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    model_dir.init();
    for (const char* folder : {"item", "unit", "anim", "model"}) model_dir.add_folder(folder, 1, nullptr);
    model_dir.rescan(1);
    names_ = std::make_unique<BoneNames>();
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    names_.reset();
    model_dir.deinit();
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }

  static void load_tree(BoneTree& tree, const char* path) {
    FileMem f;
    f.open(path);
    ASSERT_EQ(tree.load(f), 1) << path;
  }

  // A mesh with the model tree's bones linked as the tree says.
  static void link(Plane& mesh, const BoneTree& tree) {
    mesh.init(0, 0, 2, u8(tree.bone_count));
    for (i32 b = 0; b < tree.bone_count; ++b)
      mesh.bones[b].set_parent(tree.parent(b) >= 0 ? &mesh.bones[tree.parent(b)] : nullptr);
  }

  static D3DVECTOR world_position(Plane& mesh, i32 bone) {
    const Matrix4& w = mesh.bones[bone].world_matrix();
    return D3DVECTOR{w._41, w._42, w._43};
  }

  std::string dir_;
  bool started_ = false;
  std::unique_ptr<BoneNames> names_;
};

}  // namespace

TEST_F(DemoAnims, ThePersonSetDrivesThePersonModelThroughABoneMap) {
  AnimDef set;
  set.load("ANIM\\", "PERSON", false);
  ASSERT_EQ(set.state, AnimDef::kLoaded);
  const u32 idle = set.find_clip("idle"), walk = set.find_clip("walk1");
  ASSERT_NE(idle, 0u);
  ASSERT_NE(walk, 0u);
  EXPECT_EQ(set.get_animation(walk, 0)->start, 2001.0f);  // idle ends at 2000
  EXPECT_EQ(set.get_animation(walk, 0)->end, 3000.0f);
  ASSERT_NE(set.bone_tree, nullptr);
  EXPECT_EQ(set.keys_relative, 1);

  BoneTree model;
  load_tree(model, "MODEL/INTERIOR/UNIT/PERSON1.AM3");
  ASSERT_EQ(model.bone_count, 17);
  ASSERT_EQ(set.bone_tree->bone_count, 17);
  std::vector<std::string> a, b;
  for (i32 i = 0; i < 17; ++i) a.push_back(model.bone_name(i)), b.push_back(set.bone_tree->bone_name(i));
  EXPECT_NE(a, b);  // another order...
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);  // ...of the same bones
  EXPECT_EQ(model.find_bone(kBoneHead), 4);
  ASSERT_EQ(model.needs_map(*set.bone_tree), 1);
  std::vector<i32> map(size_t(set.track_count));
  model.match_bones(map.data(), *set.bone_tree);
  std::vector<i32> sorted = map;
  std::sort(sorted.begin(), sorted.end());
  for (i32 i = 0; i < 17; ++i) EXPECT_EQ(sorted[size_t(i)], i);

  Plane mesh(1, 0);
  link(mesh, model);
  const i32 left = model.find_bone_by_name("bip01 L Foot"), right = model.find_bone_by_name("bip01 R Foot");
  // Standing at the start of idle: every bone at its rest place, upright in
  // model space (z up): the left foot by the floor, the head at 64.
  set.evaluate_pose(&mesh, idle, 0, 0, true, map.data(), nullptr, 0, nullptr, nullptr);
  EXPECT_TRUE(same_point(world_position(mesh, left), {3.2f, 0, 4}));
  EXPECT_TRUE(same_point(world_position(mesh, 4), {0, 0, 64}));
  // Walking: the left foot ahead (toward -y, the model's front) at the start
  // of the stride, the right one half a stride on; the head stays up.
  set.evaluate_pose(&mesh, walk, 0, 0, true, map.data(), nullptr, 0, nullptr, nullptr);
  const D3DVECTOR l0 = world_position(mesh, left), r0 = world_position(mesh, right);
  // The stride's first pose is its own: the pelvis rides the root's dip.
  EXPECT_NEAR(world_position(mesh, model.find_bone_by_name("bip01 Pelvis")).z, 35.2f, 1e-3f);
  set.evaluate_pose(&mesh, walk, 0, 500, true, map.data(), nullptr, 0, nullptr, nullptr);
  const D3DVECTOR l1 = world_position(mesh, left), r1 = world_position(mesh, right);
  EXPECT_LT(l0.y, r0.y - 1);
  EXPECT_LT(r1.y, l1.y - 1);
  EXPECT_GT(std::fabs(l0.y - l1.y), 1.0f);
  EXPECT_GT(world_position(mesh, 4).z, 55.0f);
  mesh.free_all();
}

TEST_F(DemoAnims, TheDoorLoadsFromItsCompiledFile) {
  // Spoil the authored file without making it newer: the set still loads,
  // so it came from the compiled one.
  const fs::path am2 = "ANIM/DOOR1.AM2";
  const fs::file_time_type when = fs::last_write_time(am2);
  kvtest::write_file(am2.string(), {0xFF, 0xFF, 0xFF, 0xFF});
  fs::last_write_time(am2, when);
  AnimDef set;
  set.load("ANIM\\", "DOOR1", false);
  ASSERT_EQ(set.state, AnimDef::kLoaded);
  for (const char* clip : {"idle", "dopening", "dopened", "dclosing"}) EXPECT_NE(set.find_clip(clip), 0u) << clip;
  EXPECT_EQ(set.keys_relative, 1);
  ASSERT_EQ(set.material_count, 2);
  EXPECT_EQ(set.alpha_tracks[0].count, 0);
  EXPECT_GT(set.alpha_tracks[1].count, 0);

  BoneTree model;
  load_tree(model, "MODEL/INTERIOR/ITEM/DOOR1.AM3");
  EXPECT_EQ(model.needs_map(*set.bone_tree), 0);
  Plane mesh(1, 0);
  link(mesh, model);
  set.evaluate_pose(&mesh, set.find_clip("dopening"), 0, 1000, false, nullptr, nullptr, 0, nullptr, nullptr);
  const i32 door = model.find_bone_by_name("door");
  // The leaf turned a quarter about the upright axis at its hinge.
  EXPECT_TRUE(near_matrix(mesh.bones[door].world_matrix(), rotation_z(90, -7.2f, 0, 0), 1e-4f));
  EXPECT_EQ(mesh.materials[1].tint.a, 51);  // the glass at 0.2
  EXPECT_EQ(mesh.materials[1].pass, 2u);
  EXPECT_EQ(mesh.materials[0].tint, ColorRGBA(255, 255, 255, 255));
  mesh.free_all();
}
