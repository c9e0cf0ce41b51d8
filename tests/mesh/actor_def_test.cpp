// Model definitions: the model kind a load chooses, the bone map of an
// animation set over the model, the texture transform record, definitions
// around planes, and the background load.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "anim_test_util.h"
#include "core/file.h"
#include "gfx/tex_tran_res.h"
#include "lib/anim_writer.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh_test_util.h"
#include "model_files_fixture.h"

using namespace modeltest;
using namespace modelsettest;

namespace {

// An animation set of `track_count` tracks whose tree has the named bones
// (all top-level), keys relative or absolute.
std::unique_ptr<AnimDef> anim_set(const std::vector<std::string>& names, i32 track_count, bool relative) {
  auto set = std::make_unique<AnimDef>();
  set->track_count = track_count;
  set->keys_relative = relative;
  const Bytes am3 = kvtools::write_am3(kvtools::bone_tree_file(names, std::vector<i32>(names.size(), -1)));
  FileMem f;
  f.open_mem(am3.data(), u32(am3.size()));
  set->bone_tree = new BoneTree;
  EXPECT_EQ(set->bone_tree->load(f), 1);
  return set;
}

class ActorDefTest : public ModelSetSuite {
 protected:
  void SetUp() override {
    ModelSetSuite::SetUp();
    names_ = std::make_unique<animtest::BoneNames>();
    // A three-bone walker with its tree, and a cup.
    put("walker.AM1", kvtools::write_model(skinned_model(500, 3)));
    put("walker.AM3", kvtools::write_am3(kvtools::bone_tree_file({"hip", "leg", "foot"}, {-1, 0, 1})));
    put("loner.AM1", kvtools::write_model(skinned_model(500, 3)));
    put("cup.SMO", quad_model(2));
  }
  void TearDown() override {
    tex_tran_res.deinit();
    names_.reset();
    ModelSetSuite::TearDown();
  }

  std::unique_ptr<animtest::BoneNames> names_;
};

}  // namespace

TEST_F(ActorDefTest, TheExtensionChoosesTheKindExactly) {
  put("walker.SPR", Bytes{'s', 'p', 'r', 'i', 't', 'e', ' ', 'W', ' ', '{', ' ', '}'});
  struct Case {
    const char* ext;
    u16 kind;
    bool has_main;
  };
  for (const Case c : {Case{nullptr, ModelSet::kStatic, false}, Case{".AM1", ModelSet::kSkinned, true},
                       Case{".spr", ModelSet::kSkinned, true}, Case{".SPR", ModelSet::kSprite, true}}) {
    SCOPED_TRACE(c.ext ? c.ext : "none");
    ActorDef def;
    def.load("", "walker", 0, c.ext, nullptr, 0);  // no walker.SMO: an empty static model
    EXPECT_EQ(def.loaded, 1);
    ASSERT_NE(def.model, nullptr);
    EXPECT_EQ(def.model_kind(), c.kind);
    EXPECT_EQ(def.model->main != nullptr, c.has_main);
  }
}

TEST_F(ActorDefTest, ASecondLoadReturnsAtOnceAndDeinitEmptiesTheDefinition) {
  ActorDef def;
  def.load("", "cup", 0, nullptr, nullptr, 0);
  ModelSet* first = def.model;
  def.load("", "walker", 0, ".AM1", nullptr, 15);
  EXPECT_EQ(def.model, first);
  EXPECT_EQ(def.model_kind(), ModelSet::kStatic);
  def.batch_planes[2] = new Plane(1, 1);
  def.batch_count[2] = 3;
  def.deinit();
  EXPECT_EQ(def.loaded, 0);
  EXPECT_EQ(def.model, nullptr);
  EXPECT_EQ(def.batch_planes[2], nullptr);
  EXPECT_EQ(def.batch_count[2], 0);
  def.load("", "walker", 0, ".AM1", nullptr, 0);  // loadable again
  EXPECT_EQ(def.model_kind(), ModelSet::kSkinned);
}

TEST_F(ActorDefTest, TheBoneMapMatchesTheSetsBonesToTheModelsByName) {
  // The set names the bones in another order: a map is needed.
  auto set = anim_set({"foot", "hip", "leg"}, 3, false);
  ActorDef def;
  def.load("", "walker", 0, ".AM1", set.get(), 0);
  ASSERT_NE(def.model->bones, nullptr);
  ASSERT_NE(def.bone_map, nullptr);
  EXPECT_EQ(def.bone_map_count, 3);
  EXPECT_EQ(def.bone_map[0], 2);
  EXPECT_EQ(def.bone_map[1], 0);
  EXPECT_EQ(def.bone_map[2], 1);
  EXPECT_EQ(def.model->bones_linked, 0u);  // absolute keys: the nodes stay as they are

  // Relative keys link the model's nodes by its tree.
  auto relative = anim_set({"foot", "hip", "leg"}, 3, true);
  ActorDef linked;
  linked.load("", "walker", 0, ".AM1", relative.get(), 0);
  EXPECT_EQ(linked.model->bones_linked, 1u);
  const Plane* p = linked.model->main;
  EXPECT_EQ(p->bones[1].parent, &p->bones[0]);
  EXPECT_EQ(p->bones[2].parent, &p->bones[1]);

  // The same order needs no map.
  auto same = anim_set({"hip", "leg", "foot"}, 3, false);
  ActorDef plain;
  plain.load("", "walker", 0, ".AM1", same.get(), 0);
  EXPECT_EQ(plain.bone_map, nullptr);

  // A set whose tree has more bones than tracks: the map has room for the
  // tree, which the match writes.
  auto wide = anim_set({"foot", "hip", "leg", "toe"}, 2, false);
  ActorDef more;
  more.load("", "walker", 0, ".AM1", wide.get(), 0);
  ASSERT_NE(more.bone_map, nullptr);
  EXPECT_EQ(more.bone_map_count, 4);
  EXPECT_EQ(more.bone_map[3], kNoBone);
}

TEST_F(ActorDefTest, WithoutATreeFileOnlyARelativeSetLendsItsTree) {
  auto absolute = anim_set({"a", "b", "c"}, 3, false);
  ActorDef def;
  def.load("", "loner", 0, ".AM1", absolute.get(), 0);
  EXPECT_EQ(def.bone_map, nullptr);
  EXPECT_EQ(def.model->bones, nullptr);
  EXPECT_FALSE(def.load_bone_map("", "loner", absolute.get()));
  EXPECT_FALSE(def.load_bone_map("", "loner", nullptr));

  // A relative set's tree is adopted when its bone count is the model's.
  auto relative = anim_set({"a", "b", "c"}, 3, true);
  EXPECT_TRUE(def.load_bone_map("", "loner", relative.get()));
  ASSERT_NE(def.model->bones, nullptr);
  EXPECT_EQ(def.model->bones->bone_count, 3);
  auto short_set = anim_set({"a", "b"}, 2, true);
  ActorDef other;
  other.load("", "loner", 0, ".AM1", short_set.get(), 0);
  EXPECT_EQ(other.model->bones, nullptr);

  // From an open image, or none.
  const Bytes am3 = kvtools::write_am3(kvtools::bone_tree_file({"c", "b", "a"}, {-1, -1, -1}));
  FileMem image;
  image.open_mem(am3.data(), u32(am3.size()));
  EXPECT_TRUE(def.load_bone_map_from(&image, absolute.get()));
  ASSERT_NE(def.bone_map, nullptr);
  EXPECT_EQ(def.bone_map[0], 2);
  EXPECT_FALSE(def.load_bone_map_from(nullptr, absolute.get()));
}

TEST_F(ActorDefTest, TheTextureTransformIsLookedUpOnce) {
  const char text[] = "[HEADER]\r\nVersion 1.0\r\n[MODEL]\r\nName cup\r\nKind S\r\n";
  tex_tran_res.read_description(reinterpret_cast<const u8*>(text), u32(sizeof text - 1), "A.TTI");
  tex_tran_res.build_indices();
  ActorDef cup;
  cup.load("", "cup", 0, nullptr, nullptr, 0);
  EXPECT_GT(cup.tex_tran_record, 0);
  ActorDef mug;
  put("mug.SMO", quad_model(1));
  mug.load("", "mug", 0, nullptr, nullptr, 0);
  EXPECT_EQ(mug.tex_tran_record, -1);
  const char more[] = "[HEADER]\r\nVersion 1.0\r\n[MODEL]\r\nName mug\r\nKind S\r\n";
  tex_tran_res.read_description(reinterpret_cast<const u8*>(more), u32(sizeof more - 1), "B.TTI");
  tex_tran_res.build_indices();
  mug.find_texture_transform();
  EXPECT_EQ(mug.tex_tran_record, -1);
}

TEST_F(ActorDefTest, DefinitionsAroundPlanes) {
  Plane* own = new Plane(1, 0);
  meshtest::fill_plane(*own, 3, 1);
  ActorDef wrapped;
  wrapped.create_from_plane(own, nullptr);
  EXPECT_EQ(wrapped.loaded, 1);
  EXPECT_EQ(wrapped.model->main, own);
  EXPECT_FLOAT_EQ(wrapped.model->radius, std::sqrt(14.0f));
  EXPECT_FLOAT_EQ(wrapped.model->centre[2], 3);
  wrapped.create_from_plane(nullptr, nullptr);  // loaded: nothing
  EXPECT_EQ(wrapped.model->main, own);

  Plane source(1, 0);
  meshtest::fill_plane(source, 3, 1);
  ActorDef copied;
  copied.load_from_plane("MODEL\\", "thing", nullptr, nullptr, source);
  ASSERT_NE(copied.model->main, nullptr);
  EXPECT_NE(copied.model->main, &source);
  EXPECT_EQ(copied.model->base_plane(), copied.model->main);  // its own geometry
  EXPECT_STREQ(copied.model->name, "thing");
  EXPECT_FLOAT_EQ(copied.model->radius, std::sqrt(14.0f));
}

TEST_F(ActorDefTest, ABackgroundLoadEndsAsTheBlockingOneAndALoadWaitsForIt) {
  async_file_man.init();
  struct Stop {
    ~Stop() { async_file_man.deinit(); }
  } stop;
  auto set = anim_set({"foot", "hip", "leg"}, 3, false);
  ActorDef def;
  def.start_load("", "walker", 0, ".AM1", set.get(), 1);
  EXPECT_EQ(def.load_step, ActorDef::kStepModel);
  EXPECT_FALSE(def.is_idle());
  int steps = 0;
  while (!def.is_idle() && steps++ < 20000) {
    def.step_load();
    plat::sleep_ex(1, true);
  }
  ASSERT_EQ(def.loaded, 1);
  EXPECT_EQ(def.bone_file, nullptr);
  EXPECT_EQ(def.pending_anim_def, nullptr);
  ASSERT_NE(def.bone_map, nullptr);
  EXPECT_EQ(def.bone_map[0], 2);
  EXPECT_EQ(def.tex_tran_record, -1);

  // A blocking load of a definition loading in the background finishes it.
  ActorDef waited;
  waited.start_load("", "cup", 0, nullptr, nullptr, 0);
  waited.load("", "walker", 0, ".AM1", nullptr, 0);
  EXPECT_EQ(waited.model_kind(), ModelSet::kStatic);
  ASSERT_NE(waited.model->main, nullptr);

  // A model that fails is reported and leaves the definition empty.
  kvtest::BoxRecorder boxes;
  ActorDef failed;
  failed.start_load("", "absent", 0, nullptr, nullptr, 0);
  for (int i = 0; i < 20000 && !failed.is_idle(); ++i) {
    failed.step_load();
    plat::sleep_ex(1, true);
  }
  EXPECT_EQ(failed.loaded, 0);
  EXPECT_EQ(failed.model, nullptr);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("Error loading 3D Model : absent"), std::string::npos);

  // Cancelling drops what the load made.
  ActorDef cancelled;
  cancelled.start_load("", "walker", 0, ".AM1", set.get(), 15);
  cancelled.step_load();
  cancelled.cancel_load();
  EXPECT_TRUE(cancelled.is_idle());
  EXPECT_EQ(cancelled.model, nullptr);
  EXPECT_EQ(cancelled.bone_file, nullptr);
  EXPECT_EQ(cancelled.loaded, 0);
}
