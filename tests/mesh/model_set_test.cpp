// Model sets filled from their files: which level and companion files a
// blocking and a background load look for, under which names, the bounds
// and level distances they give, and what a missing or refused file leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "core/async_file.h"
#include "gfx/texture_fixture.h"
#include "lib/sprite_writer.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/skin.h"
#include "mesh/sprite_def.h"
#include "anim_test_util.h"
#include "lib/anim_writer.h"
#include "mesh_test_util.h"
#include "model_files_fixture.h"
#include "model_test_util.h"
#include "platform/alertable.h"
#include "support/test_support.h"

using namespace modeltest;

using namespace modelsettest;

TEST(ModelFileNamesTest, ALevelSuffixIsCutOnlyWhenAsked) {
  const ModelFileNames cut = split_model_path("MODEL\\ITEM\\tree#3.SMO", true);
  EXPECT_EQ(cut.folder, "MODEL\\ITEM\\");
  EXPECT_EQ(cut.base, "tree");
  EXPECT_EQ(cut.ext, ".SMO");
  // Levels count from zero while suffixes count from one, and the file without a suffix is level
  // 0. So "#3" is level 2, and level(3) asks for "#4".
  EXPECT_EQ(cut.first_level, 2);
  EXPECT_EQ(cut.level(3), "MODEL\\ITEM\\tree#4.SMO");
  EXPECT_EQ(cut.companion("#V", true), "MODEL\\ITEM\\tree#V.SMO");
  // Without cutting, the suffix is part of the base name and a level adds a second one, which is
  // how level 1 becomes "tree#3#2".
  const ModelFileNames kept = split_model_path("tree#3.AM1", false);
  EXPECT_EQ(kept.base, "tree#3");
  EXPECT_EQ(kept.first_level, 0);
  EXPECT_EQ(kept.level(1), "tree#3#2.AM1");
  // With false the companion keeps the model's own extension. With true it is a .SMO file whatever
  // the model is, as the shadow volume of man.AM1 shows further down.
  EXPECT_EQ(kept.companion("#S", false), "tree#3#S.AM1");
  // Not a level number: kept whole.
  EXPECT_EQ(split_model_path("a#b.SMO", true).base, "a#b");
  EXPECT_EQ(split_model_path("a#.SMO", true).base, "a#");
  EXPECT_EQ(split_model_path("a#1.SMO", true).first_level, 0);
  // A number too long for an integer is held at 999 and does not overflow.
  EXPECT_EQ(split_model_path("a#99999999999999.SMO", true).first_level, 999);
}

TEST_F(ModelSetSuite, TheLevelsLookedForFollowTheNameAndTheMask) {
  for (const char* f : {"tree#2.SMO", "tree#3.SMO", "tree#4.SMO", "tree#5.SMO"}) put(f, quad_model(10));
  struct Case {
    // Bit n - 1 asks for level n. Mask 15 asks for levels 1 to 4, of which 3 and 4 remain, since
    // the set starts at level 2. Mask 4 is level 3 alone, and mask 3 asks only for levels that are
    // ruled out.
    u16 mask;
    std::vector<i32> levels;
  };
  // tree#3 is level 2 of "tree": levels 1 and 2 are never looked for.
  for (const Case& c : {Case{15, {3, 4}}, Case{4, {3}}, Case{0, {}}, Case{3, {}}}) {
    SCOPED_TRACE(c.mask);
    ModelSet set;
    set.load("tree#3.SMO", ModelSet::kStatic, 0, c.mask);
    ASSERT_NE(set.main, nullptr);
    EXPECT_STREQ(set.name, "tree");
    EXPECT_EQ(levels_of(set), c.levels);
    // The count is of the levels that were loaded, not the number of the highest one: levels 3 and
    // 4 give 2.
    EXPECT_EQ(set.main->lod_count, c.levels.size());
    EXPECT_EQ(set.loaded, 1);
    // The levels point at the main model's nodes and have none of their own, so moving the main
    // model moves them all.
    for (i32 level : c.levels) EXPECT_EQ(set.main->lod(level)->bones, set.main->bones);
  }
}

TEST_F(ModelSetSuite, StaticBoundsAndTheLevelDistance) {
  struct Case {
    float radius, distance;
  };
  // The distance follows the radius but does not go below 500: a radius of 120 gives 500, and one
  // of 800 gives 800.
  for (const Case c : {Case{120, 500}, Case{800, 800}}) {
    SCOPED_TRACE(c.radius);
    // A square whose half diagonal is the radius.
    put("box.SMO", quad_model(c.radius * std::sqrt(2.0f)));
    ModelSet set;
    set.load("box.SMO", ModelSet::kStatic, 0, 0);
    EXPECT_NEAR(set.radius, c.radius, 0.01f);
    EXPECT_NEAR(set.main->lod_distance, c.distance, 0.01f);
    EXPECT_EQ(set.bounds_from_mesh, 1u);
    // For a radius of 120 the side is about 169.7 and its half about 84.9. The quad starts at 0
    // and does not lie around the origin, so its centre is at half a side along x and z.
    const float half = c.radius * std::sqrt(2.0f) / 2;
    EXPECT_NEAR(set.centre[0], half, 0.01f);
    EXPECT_NEAR(set.centre[2], half, 0.01f);
    EXPECT_EQ(set.box[0], 0);
    // The box holds the three lowest values first and then the three highest, so element 5 is the
    // highest z.
    EXPECT_NEAR(set.box[5], 2 * half, 0.01f);
  }
}

TEST_F(ModelSetSuite, CompanionsAreAttachedAndAShadowVolumeOfTwoMaterialsIsReported) {
  put("lamp.SMO", quad_model(2));
  put("lamp#S.SMO", quad_model(1));
  put("lamp#V.SMO", quad_model(1, 2));
  // Has to exist before the load, so that the warning box is recorded.
  kvtest::BoxRecorder boxes;
  ModelSet set;
  // The companion bits share the mask with the level bits. None of the level bits is set here, so
  // no level is looked for.
  set.load("lamp.SMO", ModelSet::kStatic, 0, ModelSet::kWantShadowMesh | ModelSet::kWantShadowVolume);
  ASSERT_NE(set.main, nullptr);
  Plane* shadow = set.main->get_attached_a();
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->bones, set.main->bones);
  Plane* volume = set.main->get_attached_b();
  ASSERT_NE(volume, nullptr);
  // The second material is reported but not refused: the volume is attached with both.
  ASSERT_EQ(volume->material_count, 2);
  for (i32 m = 0; m < 2; ++m) {
    // The set overwrites the materials that came from the file, so a shadow volume has the same
    // plain state whatever its model says.
    EXPECT_EQ(volume->materials[m].effect, 24u);
    EXPECT_EQ(volume->materials[m].shade_mode, 1u);
    for (Texture* t : volume->materials[m].textures) EXPECT_EQ(t, nullptr);
  }
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("Shadow volume model lamp#V.SMO does not have exactly 1 material"),
            std::string::npos);

  // Not asked for: not read.
  ModelSet plain;
  plain.load("lamp.SMO", ModelSet::kStatic, 0, 0);
  EXPECT_EQ(plain.main->get_attached_a(), nullptr);
  EXPECT_EQ(plain.main->get_attached_b(), nullptr);
  EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST_F(ModelSetSuite, MissingOrRefusedFilesLeaveAnEmptyModelOrSkipTheLevel) {
  kvtest::BoxRecorder boxes;
  ModelSet missing;
  missing.load("nothing.SMO", ModelSet::kStatic, 0, 15);
  // A blocking load counts as finished even when its file is missing, so callers have to test
  // `main` and not just `loaded`. A background load ends differently, with `loaded` still 0.
  EXPECT_EQ(missing.loaded, 1);
  EXPECT_EQ(missing.main, nullptr);
  EXPECT_EQ(missing.radius, 0);

  put("bad.SMO", Bytes{77, 0, 0, 0});
  ModelSet refused;
  refused.load("bad.SMO", ModelSet::kStatic, 0, 0);
  EXPECT_EQ(refused.loaded, 1);
  EXPECT_EQ(refused.main, nullptr);

  put("good.SMO", quad_model(4));
  put("good#2.SMO", Bytes{77, 0, 0, 0});  // no such version
  put("good#3.SMO", quad_model(2));
  ModelSet level;
  level.load("good.SMO", ModelSet::kStatic, 0, 3);
  // Mask 3 asks for levels 1 and 2. Level 1 is refused, yet the loader goes on to level 2 and
  // keeps it under its own number, leaving a gap.
  EXPECT_EQ(levels_of(level), std::vector<i32>{2});
  EXPECT_TRUE(boxes.calls.empty());

  // A second load of a loaded set does nothing.
  level.load("nothing.SMO", ModelSet::kSprite, 0, 0);
  EXPECT_EQ(level.kind, ModelSet::kStatic);
  EXPECT_STREQ(level.name, "good");
}

TEST_F(ModelSetSuite, SkinnedSetsTakeTheirBoundsFromTheSkin) {
  ModelDescription d = skinned_model(500, 3);
  // These numbers reach the set by way of the skin, so the checks below compare the set with the
  // skin's fields and not with the figures written here.
  d.bounds[0] = 1, d.bounds[1] = 2, d.bounds[2] = 3, d.bounds[3] = 40;
  put("man.AM1", kvtools::write_model(d));
  put("man#2.AM1", kvtools::write_model(skinned_model(500, 3)));
  put("man#S.AM1", kvtools::write_model(skinned_model(500, 3)));
  put("man#V.SMO", quad_model(1));
  ModelSet set;
  set.load("man.AM1", ModelSet::kSkinned, 0, 1 | ModelSet::kWantShadowMesh | ModelSet::kWantShadowVolume);
  ASSERT_NE(set.main, nullptr);
  ASSERT_NE(set.skin, nullptr);
  EXPECT_EQ(set.bounds_from_mesh, 0u);
  EXPECT_EQ(set.centre[1], set.skin->bound_center[1]);
  EXPECT_EQ(set.radius, set.skin->bound_radius);
  EXPECT_GT(set.radius, 0);
  EXPECT_EQ(levels_of(set), std::vector<i32>{1});
  // Each level of a skinned model has a skin of its own, kept in the main skin under the same
  // level number as the plane.
  EXPECT_NE(set.skin->lod_skin(1), nullptr);
  EXPECT_EQ(set.main->lod(1)->bones, set.main->bones);
  ASSERT_NE(set.main->get_attached_a(), nullptr);
  EXPECT_NE(set.main->get_attached_b(), nullptr);
}

TEST_F(ModelSetSuite, SpriteSetsAreBuiltFromTheirFirstFrame) {
  kvtools::SpriteText t;
  t.name = "POST";
  t.bitmap_dir = 1;
  t.pixel_length = 2;
  kvtools::SpriteTextFrame f;
  // The frame is 40 wide and 50 high. With its offset and a pixel length of 2, x runs from -20 * 2
  // = -40 to (-20 + 40) * 2 = 40, and y from -40 * 2 = -80 to (-40 + 50) * 2 = 20.
  f.rect = {0, 0, 40, 50};
  f.offset = {-20, -40};
  t.frames = {f};
  const std::string text = kvtools::write_sprite_text(t);
  put("post.SPR", Bytes(text.begin(), text.end()));
  ModelSet set;
  set.load("post.SPR", ModelSet::kSprite, 0, 15);
  ASSERT_NE(set.sprite, nullptr);
  ASSERT_NE(set.main, nullptr);
  EXPECT_EQ(set.main->vertex_count, 4);
  // The farthest corner from the origin is (-20, -40) in pixels, which gives about 44.7. The pixel
  // length is applied to the box but not to the radius.
  EXPECT_FLOAT_EQ(set.radius, std::sqrt(20.0f * 20 + 40.0f * 40));  // unscaled
  const float box[6] = {-40, -80, 1, 40, 20, 1};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(set.box[i], box[i]) << i;
  EXPECT_EQ(set.centre[0], 0);

  put("junk.SPR", Bytes{'x', 'y'});
  ModelSet junk;
  junk.load("junk.SPR", ModelSet::kSprite, 0, 0);
  // Text that cannot be parsed ends like a missing file: the set is loaded and empty.
  EXPECT_EQ(junk.loaded, 1);
  EXPECT_EQ(junk.sprite, nullptr);
  EXPECT_EQ(junk.main, nullptr);
}

TEST_F(ModelSetSuite, PlaneMadeSetsAndBoneTrees) {
  Plane* wrapped = new Plane(1, 0);
  meshtest::fill_plane(*wrapped, 3, 1);
  ModelSet around;
  around.init_from_plane(wrapped, nullptr);
  EXPECT_EQ(around.main, wrapped);
  EXPECT_EQ(around.base_plane(), wrapped);
  EXPECT_FLOAT_EQ(around.centre[1], 2);  // vertices (i, 2i, 3i), i = 0..2
  // The centre is (1, 2, 3), and both end vertices, such as (0, 0, 0), are the root of 14 away
  // from it.
  EXPECT_FLOAT_EQ(around.radius, std::sqrt(1.0f + 4 + 9));
  const BoundSphere given{{7, 8, 9}, 3};
  ModelSet taken;
  // A given sphere is taken as it is. This plane has no vertices to measure, so the numbers can
  // only come from `given`.
  taken.init_from_plane(new Plane(1, 0), &given);
  EXPECT_EQ(taken.centre[2], 9);
  EXPECT_EQ(taken.radius, 3);

  ModelSet copy;
  // The last argument decides about the geometry: true keeps the vertices in `wrapped`, false
  // gives the copy its own. `copy` is declared after `around`, so it is destroyed first, while the
  // geometry it shares still exists.
  copy.clone_from_plane("MODEL\\thing#2.SMO", ModelSet::kStatic, *wrapped, true);
  EXPECT_STREQ(copy.name, "thing");
  ASSERT_NE(copy.main, nullptr);
  EXPECT_NE(copy.main, wrapped);
  EXPECT_EQ(copy.base_plane(), wrapped);  // sharing the geometry
  EXPECT_FLOAT_EQ(copy.radius, around.radius);
  // A plane carries no skin: a skinned copy measures its mesh as well.
  ModelSet skinned;
  skinned.clone_from_plane("walker.AM1", ModelSet::kSkinned, *wrapped, false);
  EXPECT_EQ(skinned.kind, ModelSet::kSkinned);
  // A set whose plane owns its geometry is its own base.
  EXPECT_EQ(skinned.base_plane(), skinned.main);
  EXPECT_FLOAT_EQ(skinned.radius, around.radius);

  // Bone trees: a copy must match the node count; links hang the nodes as
  // the tree says, once.
  Plane* boned = new Plane(1, 0);
  boned->init(0, 0, 1, 3);
  ModelSet rig;
  rig.init_from_plane(boned, nullptr);
  BoneTree two;
  two.create(2);
  // The plane has three nodes and this tree has two, so the copy is refused.
  EXPECT_EQ(rig.copy_bone_tree(two), 0);
  BoneTree chain;
  chain.create(3);
  chain.set_parent(0, kRootBone);
  chain.set_parent(1, 0);
  chain.set_parent(2, 1);
  ASSERT_EQ(rig.copy_bone_tree(chain), 1);
  EXPECT_EQ(rig.link_bones(), 1);
  // A bone whose parent is kRootBone gets no parent node.
  EXPECT_EQ(boned->bones[0].parent, nullptr);
  EXPECT_EQ(boned->bones[1].parent, &boned->bones[0]);
  EXPECT_EQ(boned->bones[2].parent, &boned->bones[1]);
  // Breaks one link on purpose: if the second link_bones() hung the nodes again, the parent would
  // be back.
  boned->bones[2].detach();
  EXPECT_EQ(rig.link_bones(), 1);  // already linked: left alone
  EXPECT_EQ(boned->bones[2].parent, nullptr);

  // A tree whose links run in a circle leaves the nodes without one (a
  // world-matrix update would never end).
  Plane* looped = new Plane(1, 0);
  looped->init(0, 0, 1, 2);
  ModelSet ring;
  ring.init_from_plane(looped, nullptr);
  BoneTree circle;
  circle.create(2);
  circle.set_parent(0, 1);
  circle.set_parent(1, 0);
  // The copy checks only the node count, so the circular tree is accepted here and the linking
  // step has to deal with it.
  ASSERT_EQ(ring.copy_bone_tree(circle), 1);
  ring.link_bones();
  for (i32 b = 0; b < 2; ++b) {
    int depth = 0;
    // Two nodes can give a depth of 2 at most, so reaching 5 means the walk is going round. The
    // limit lets the test fail where it would otherwise hang.
    for (const TransformNode* n = &looped->bones[b]; n && depth < 5; n = n->parent) ++depth;
    EXPECT_LT(depth, 5) << b;
  }

  EXPECT_EQ(rig.load_bone_tree("absent.AM3"), 0);
  put("bad.AM3", Bytes{0xFF, 0xFF});
  EXPECT_EQ(rig.load_bone_tree("bad.AM3"), 0);
  // The rig had a tree from the copy above. A failed load leaves it with none, so the old tree
  // cannot be relied on afterwards.
  EXPECT_EQ(rig.bones, nullptr);
  animtest::BoneNames names;
  put("rig.AM3", kvtools::write_am3(kvtools::bone_tree_file({"a", "b", "c"}, {-1, 0, 0})));
  ASSERT_EQ(rig.load_bone_tree("rig.AM3"), 1);
  EXPECT_EQ(rig.bones->bone_count, 3);
  // Loading a tree clears the mark that made link_bones() leave the nodes alone, so the new tree
  // can be linked.
  EXPECT_EQ(rig.bones_linked, 0u);
}

TEST_F(BackgroundSuite, ABackgroundLoadKeepsTheWholeNameAndReadsEveryFileInTurn) {
  for (const char* f : {"tree#3.SMO", "tree#3#2.SMO", "tree#3#S.SMO", "tree#3#V.SMO"}) put(f, quad_model(6));
  put("tree#4.SMO", quad_model(6));  // a blocking load's level 1: not this one's
  ModelSet set;
  set.start_load("tree#3.SMO", ModelSet::kStatic, 0, 1 | 2 | ModelSet::kWantShadowMesh | ModelSet::kWantShadowVolume);
  // Starting only queues the work. The set stays unloaded until step() has been called often
  // enough, and the name is already set at this point.
  EXPECT_EQ(set.loaded, 0);
  EXPECT_FALSE(set.is_idle());
  EXPECT_STREQ(set.name, "tree#3");
  EXPECT_GT(run_background(set), 5);
  ASSERT_EQ(set.loaded, 1);
  ASSERT_NE(set.main, nullptr);
  // Level 2 was asked for too, but "tree#3#3.SMO" does not exist. The load passes over it and
  // still reads the two companions that come after.
  EXPECT_EQ(levels_of(set), std::vector<i32>{1});
  EXPECT_EQ(set.main->lod_count, 1);
  EXPECT_NE(set.main->get_attached_a(), nullptr);
  EXPECT_NE(set.main->get_attached_b(), nullptr);
  EXPECT_NEAR(set.radius, 3 * std::sqrt(2.0f), 0.001f);
  // The half-built plane, the reader and the file handles belong to the running load and must all
  // be gone once it ends.
  EXPECT_EQ(set.pending_plane, nullptr);
  EXPECT_EQ(set.reader_state, nullptr);
  for (AsyncFile* f : set.pending_files) EXPECT_EQ(f, nullptr);
}

TEST_F(BackgroundSuite, TheSameFileGivesTheSameModelEitherWay) {
  ModelDescription d = skinned_model(500, 2, 2);
  d.bounds[3] = 10;
  put("walker.AM1", kvtools::write_model(d));
  put("walker#2.AM1", kvtools::write_model(skinned_model(500, 2)));
  ModelSet blocking, background;
  blocking.load("walker.AM1", ModelSet::kSkinned, 0, 1);
  background.start_load("walker.AM1", ModelSet::kSkinned, 0, 1);
  run_background(background);
  ASSERT_NE(background.main, nullptr);
  ASSERT_NE(background.skin, nullptr);
  // The blocking load cuts the file up in one go and the background load in steps, so comparing
  // whole planes shows that the two paths agree.
  expect_same_plane(*blocking.main, *background.main);
  EXPECT_EQ(background.radius, blocking.radius);
  EXPECT_NE(background.skin->lod_skin(1), nullptr);
}

TEST_F(BackgroundSuite, AMissingOrRefusedMainFileEndsTheLoadNotLoaded) {
  put("bad.SMO", Bytes{77, 0, 0, 0});
  for (const char* f : {"none.SMO", "bad.SMO", "none.SPR"}) {
    SCOPED_TRACE(f);
    ModelSet set;
    set.start_load(f, std::string(f).ends_with(".SPR") ? ModelSet::kSprite : ModelSet::kStatic, 0, 15);
    run_background(set);
    EXPECT_TRUE(set.is_idle());
    // Here a failure leaves `loaded` at 0, where the blocking load would set it to 1. The set is
    // idle again, so a caller that waits must test is_idle(), or it would wait for ever.
    EXPECT_EQ(set.loaded, 0);
    EXPECT_EQ(set.main, nullptr);
    EXPECT_EQ(set.pending_plane, nullptr);
  }
}

TEST_F(BackgroundSuite, ABlockingLoadFinishesARunningOneAndReleaseStopsIt) {
  put("cup.SMO", quad_model(3));
  ModelSet set;
  set.start_load("cup.SMO", ModelSet::kStatic, 0, 0);
  set.load("other.SMO", ModelSet::kStatic, 0, 0);  // waits, then is loaded already
  // The first load wins: the set is "cup", and "other.SMO" was never needed.
  EXPECT_EQ(set.loaded, 1);
  EXPECT_STREQ(set.name, "cup");
  ASSERT_NE(set.main, nullptr);

  ModelSet stopped;
  stopped.start_load("cup.SMO", ModelSet::kStatic, 0, 15);
  stopped.step();
  // One step has been taken, so the load is still under way. Releasing must end it and drop its
  // files without marking the set as loaded.
  stopped.release();
  EXPECT_TRUE(stopped.is_idle());
  EXPECT_EQ(stopped.loaded, 0);
  EXPECT_EQ(stopped.main, nullptr);
  for (AsyncFile* f : stopped.pending_files) EXPECT_EQ(f, nullptr);

  // A sprite set has one step once its text is read.
  kvtools::SpriteText t;
  t.name = "S";
  const std::string text = kvtools::write_sprite_text(t);
  put("s.SPR", Bytes(text.begin(), text.end()));
  ModelSet sprite;
  sprite.start_load("s.SPR", ModelSet::kSprite, 0, 0);
  run_background(sprite);
  EXPECT_EQ(sprite.loaded, 1);
  // The text has no frames, so only the sprite itself is checked and nothing is said about `main`.
  EXPECT_NE(sprite.sprite, nullptr);
}
