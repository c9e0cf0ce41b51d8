// Actors: construction from single and multi-part definitions, the links to
// scene and sector, and release.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actor_test_util.h"
#include "fake_view_seam.h"
#include "gfx/transform_node.h"
#include "lib/sprite_writer.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/sprite_def.h"
#include "model_files_fixture.h"
#include "support/recording_seams.h"

using namespace actortest;

namespace {

// Builds actors from definitions made around small planes or a sprite file, then checks what init,
// relinking and deinit leave in their fields. A test fills in def, or multi_part with slots of
// part_defs, before it calls init, because init reads them to make the node, the planes and the
// starting animation state. Clock and scene are replaced by recording seams for the length of a
// test, and a fake view serves the drawing checks. The two pointers here are made-up addresses,
// good for comparing but not for reading through.
SceneSector* const kSector = reinterpret_cast<SceneSector*>(0x40);
Scene* const kScene = reinterpret_cast<Scene*>(0x80);

// The game clock the actor starts its animation on.
class Clock {
 public:
  explicit Clock(u32 ms) : swap_(gfx_shell_seam, install_gfx_shell_seam, seam_) {
    seam_.on_game_ms = [ms] { return ms; };
  }

 private:
  // Declared before swap_ so that it is built first and destroyed last; the swap holds on to this
  // seam while it is installed.
  RecordingGfxShellSeam seam_;
  SeamSwap<GfxShellSeam> swap_;
};

}  // namespace

TEST(ActorTest, ASinglePartActorCopiesTheModelAndStartsItsState) {
  // The definition is declared before the actor, so it is destroyed after it: the actor's plane
  // still borrows the model's geometry.
  ActorDef def;
  // Centre (1, 2, 3) with radius 4 gives a box from (-3, -2, -1) to (5, 6, 7), hence box[0] of -3
  // and box[5] of 7 below.
  define(def, BoundSphere{{1, 2, 3}, 4}, 2);
  Plane* model = def.model->main;
  model->flags2 = 0x3;  // both overrides allowed
  // The clock has to be in place before init, which stamps anim_start from it.
  Clock clock(777);
  Actor a;
  a.def = &def;
  a.init();
  ASSERT_NE(a.node, nullptr);
  ASSERT_NE(a.plane, nullptr);
  EXPECT_EQ(a.kind, 0);
  EXPECT_EQ(a.plane->geometry_source, model);  // shared until edited
  EXPECT_EQ(a.plane->owner_kind, 4u);
  EXPECT_EQ(a.plane->owner_actor(), &a);
  EXPECT_EQ(a.plane->geometry_dirty, 0);
  ASSERT_EQ(a.plane->node_count, 2);
  // Geometry is shared but bones are not: posing this actor must not move the model or another
  // actor made from it.
  EXPECT_NE(a.plane->bones, model->bones);
  EXPECT_EQ(a.plane->bones[0].parent, a.node);  // the root bones hang from the actor
  EXPECT_EQ(a.plane->bone_adjust[1].parent, a.node);
  EXPECT_EQ(a.box[0], -3);
  EXPECT_EQ(a.box[5], 7);
  EXPECT_EQ(a.brightness_override, 1);
  EXPECT_EQ(a.alpha_override, 1);
  // The copy's colour, which a copy does not take over: white.
  EXPECT_EQ(a.alpha, 255);
  EXPECT_EQ(a.brightness, 255);
  EXPECT_EQ(a.anim_index, 1);
  EXPECT_EQ(a.anim_start, 777u);
  EXPECT_EQ(a.scale, 1.0f);
  EXPECT_EQ(a.casts_shadow, 1);
  EXPECT_EQ(a.fade_in_alpha0, 255);
  for (u8 f : a.alpha_factor) EXPECT_EQ(f, 255);
  EXPECT_NE(a.blend_keys, nullptr);
  EXPECT_EQ(a.pose_hints, nullptr);  // static: no key hints
  EXPECT_EQ(a.shown, 1);
  EXPECT_EQ(a.get_actor_def(), &def);
  EXPECT_EQ(a.get_node(), a.node);
  EXPECT_EQ(a.owner_type(), 0);
}

TEST(ActorTest, AnEmptyDefinitionGivesAnActorWithoutAPlane) {
  ActorDef def;
  // No such model exists, so the definition ends up with nothing to copy a plane from.
  def.load("", "no_such_model", 0, nullptr, nullptr, 0);
  Actor a;
  a.def = &def;
  a.init();
  EXPECT_EQ(a.plane, nullptr);
  EXPECT_NE(a.node, nullptr);
  EXPECT_EQ(a.blend_keys, nullptr);
  // These calls have no expectations of their own; they must simply get through with a null plane.
  a.set_position_xyz(1, 2, 3);
  a.set_scale(2);
  a.set_sector(kSector);
  BoundSphere s;
  EXPECT_EQ(a.get_bounding_sphere(s, 1).radius, 0);
  a.deinit();
  Actor none;  // no definition at all
  none.init();
  EXPECT_EQ(none.plane, nullptr);
}

TEST(ActorTest, PartsShareTheFirstPartsNodesAndTheirBoundsAreCombined) {
  ActorDef body, hat;
  // The body's box runs from -1 to 1 on each axis and the hat's from (2, -2, -2) to (6, 2, 2); the
  // union is the box expected below.
  define(body, BoundSphere{{0, 0, 0}, 1}, 3);
  define(hat, BoundSphere{{4, 0, 0}, 2}, 3);
  hat.model->main->flags2 = 0x1;
  Actor a;
  a.multi_part = 1;
  // The slots in use need not start at 0 or be adjacent. The lowest filled one, here 2, supplies
  // the nodes that slot 7 then shares.
  a.part_defs[2] = &body;
  a.part_defs[7] = &hat;
  a.init();
  ASSERT_NE(a.part_planes[2], nullptr);
  ASSERT_NE(a.part_planes[7], nullptr);
  EXPECT_EQ(a.plane, nullptr);
  EXPECT_EQ(a.bone_count, 3);
  EXPECT_EQ(a.shared_nodes[0], a.part_planes[2]->bones);
  EXPECT_EQ(a.part_planes[7]->bones, a.shared_nodes[0]);
  EXPECT_EQ(a.part_planes[7]->bone_adjust, a.shared_nodes[1]);
  // Several planes point at the same node arrays, so ownership sits with the actor's shared_nodes;
  // a part that owned them would free them under the others.
  EXPECT_EQ(a.part_planes[2]->owns_nodes, 0);
  EXPECT_EQ(a.shared_nodes[0][0].parent, a.node);
  // The centre is the mean of the two sphere centres, (0 + 4) / 2, not the middle of the combined
  // box, which would be 2.5. The body reaches only 2 + 1 from there, so the hat sets the radius.
  EXPECT_FLOAT_EQ(a.centre[0], 2);
  EXPECT_FLOAT_EQ(a.radius, 4);  // the hat's sphere reaches 2 + 2 from the centre
  const float box[6] = {-1, -2, -2, 6, 2, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.box[i], box[i]) << i;
  // The last part decides the cached overrides.
  EXPECT_EQ(a.alpha_override, 1);
  EXPECT_EQ(a.brightness_override, 0);
  EXPECT_EQ(a.alpha, 255);
  BoundSphere s;
  a.get_bounding_sphere(s, 0);
  EXPECT_FLOAT_EQ(s.center.x, 2);
  EXPECT_FLOAT_EQ(s.radius, 4);

  // One part alone keeps the overrides at 0.
  Actor single;
  single.multi_part = 1;
  single.part_defs[5] = &hat;
  single.init();
  // The hat's flags2 has bit 0 set, which gave alpha_override 1 in the two-part actor above, yet a
  // lone part does not pass it on.
  EXPECT_EQ(single.alpha_override, 0);
  EXPECT_EQ(single.alpha, 0);
  EXPECT_FLOAT_EQ(single.radius, 2);

  // Release gives the node set up once: nothing is left hanging from the
  // actor's node, and the record may be initialised again.
  a.deinit();
  for (Plane* p : a.part_planes) EXPECT_EQ(p, nullptr);
  for (TransformNode* n : a.shared_nodes) EXPECT_EQ(n, nullptr);
  EXPECT_EQ(a.node, nullptr);
  // deinit leaves multi_part and part_defs alone, which is why init can rebuild the same three
  // bones without further setup.
  a.init();
  EXPECT_EQ(a.bone_count, 3);
}

TEST(ActorTest, APartWithMoreBonesThanTheSharedSetDeformsWithNoMoreThanIt) {
  ActorDef body, cape;
  define(body, BoundSphere{{0, 0, 0}, 1}, 2);
  define(cape, BoundSphere{{0, 0, 0}, 1}, 5);
  Actor a;
  a.multi_part = 1;
  a.part_defs[0] = &body;
  a.part_defs[1] = &cape;
  a.init();
  ASSERT_NE(a.part_planes[1], nullptr);
  // The cape's own model has 5 nodes, but its copy points at the body's array of 2, so the count
  // is cut to 2 to keep indexing inside that array.
  EXPECT_EQ(a.part_planes[1]->node_count, 2);
  EXPECT_EQ(a.part_planes[1]->bones, a.shared_nodes[0]);
}

TEST(ActorTest, LinksToTheSectorAndTheScene) {
  RecordingMeshSceneSeam seam;
  SeamSwap<MeshSceneSeam> swap(mesh_scene_seam, install_mesh_scene_seam, seam);
  // set_sector finds the scene by asking this seam, so kSector must lead to kScene and any other
  // sector to null.
  seam.on_sector_scene = [](SceneSector* s) { return s == kSector ? kScene : nullptr; };
  ActorDef def;
  define(def, BoundSphere{{0, 0, 0}, 1});
  Actor a;
  a.def = &def;
  a.init();
  a.set_sector(kSector);
  EXPECT_EQ(a.sector, kSector);
  EXPECT_EQ(a.scene, kScene);
  EXPECT_EQ(a.plane->sector, kSector);
  // Setting a scene directly drops the sector, so the two links cannot disagree. Clearing the
  // sector afterwards clears this scene as well.
  a.set_scene(reinterpret_cast<Scene*>(0x99));
  EXPECT_EQ(a.sector, nullptr);
  EXPECT_EQ(a.scene, reinterpret_cast<Scene*>(0x99));
  a.set_sector(nullptr);
  EXPECT_EQ(a.scene, nullptr);
  EXPECT_EQ(a.plane->sector, nullptr);

  // Release asks the sector to take the actor out; a second release finds
  // nothing to do.
  Actor* prev = reinterpret_cast<Actor*>(0x10);
  a.prev_in_sector = prev;
  EXPECT_EQ(a.get_prev_in_sector(), prev);
  a.set_sector(kSector);
  int removals = 0;
  // The handler does the unlinking that deinit relies on. Because it sets the sector to null, the
  // second deinit has no sector to ask and removals stays at 1.
  seam.on_remove_actor_from_sector = [&](SceneSector* s, Actor& actor) {
    EXPECT_EQ(s, kSector);
    ++removals;
    actor.prev_in_sector = actor.next_in_sector = nullptr;
    actor.set_sector(nullptr);
  };
  a.deinit();
  EXPECT_EQ(removals, 1);
  EXPECT_EQ(a.sector, nullptr);
  EXPECT_EQ(a.prev_in_sector, nullptr);
  EXPECT_EQ(a.plane, nullptr);
  a.deinit();
  EXPECT_EQ(removals, 1);
}

TEST(ActorTest, ReleaseDeletesWhatTheActorOwns) {
  struct Anchor final : ActorAnchor {
    explicit Anchor(std::vector<std::string>& log) : log_(log) {}
    ~Anchor() override { log_.push_back("deleted"); }
    Vector3 anchor_position() const override { return Vector3(0, 0, 0); }
    void release_anchor() override { log_.push_back("released"); }
    std::vector<std::string>& log_;
  };
  struct Case {
    i32 mode;
    bool def_deleted;
    std::vector<std::string> anchor_log;
  };
  for (const Case& c :
       {Case{Actor::kSharedDef, false, {}}, Case{Actor::kOwnDefBillboard, true, {"released", "deleted"}},
        Case{Actor::kOwnDefItem, true, {}}, Case{Actor::kOwnDef, true, {}}}) {
    SCOPED_TRACE(c.mode);
    // Declared before item, whose destructor still writes to it at the end of the loop body. That
    // last "deleted" comes after the log has been compared, so it does not disturb the result.
    std::vector<std::string> log;
    auto* def = new ActorDef;
    define(*def, BoundSphere{{0, 0, 0}, 1});
    Anchor item(log);  // borrowed in mode 2; owned in mode 1
    Actor a;
    a.def = def;
    a.def_mode = c.mode;
    a.anchor = c.mode == Actor::kOwnDefBillboard ? new Anchor(log) : &item;
    // Static so that the lambda can reach it without a capture.
    static Actor* released = nullptr;
    a.set_release_callback([](Actor* who) { released = who; });
    a.init();
    // Gives deinit a colour table to free; the checks below expect both pointer and count to be
    // reset.
    a.set_part_colour_count(3, 2);
    a.deinit();
    EXPECT_EQ(released, &a);
    EXPECT_EQ(a.def == nullptr, c.def_deleted);
    EXPECT_EQ(log, c.anchor_log);
    EXPECT_EQ(a.part_colours[3], nullptr);
    EXPECT_EQ(a.part_colour_count[3], 0);
    // In the other modes deinit has already deleted the definition, so only the shared one is left
    // for the test to delete.
    if (!c.def_deleted) {
      EXPECT_EQ(def->loaded, 1);  // the shared definition stays whole
      delete def;
    }
    // Modes that own the definition drop the anchor pointer too, but only kOwnDefBillboard
    // releases and deletes the object behind it; for the others the log stays empty.
    if (c.mode != Actor::kSharedDef) {
      EXPECT_EQ(a.anchor, nullptr);
    }
  }
}

TEST(ActorTest, PartColourTables) {
  Actor a;
  // Slot 10 is past the last part slot, and a negative count is refused as well.
  EXPECT_FALSE(a.set_part_colour_count(10, 1));
  EXPECT_FALSE(a.set_part_colour_count(0, -1));
  ASSERT_TRUE(a.set_part_colour_count(1, 2));
  EXPECT_TRUE(a.set_part_colour(1, 1, SpriteColour{0, 9, 8, 7}));
  // With a count of 2 the valid indices are 0 and 1.
  EXPECT_FALSE(a.set_part_colour(1, 2, SpriteColour{}));
  ASSERT_TRUE(a.set_part_colour_count(1, 4));  // grown: the old entries stay, new ones are zero
  EXPECT_EQ(a.part_colours[1][1].red, 9);
  EXPECT_EQ(a.part_colours[1][3].red, 0);
  // A count of 0 frees the table, after which even index 0 is refused.
  ASSERT_TRUE(a.set_part_colour_count(1, 0));
  EXPECT_EQ(a.part_colours[1], nullptr);
  EXPECT_FALSE(a.set_part_colour(1, 0, SpriteColour{}));
}

TEST(ActorTest, APlaneOfAnActorIsQueuedAndMeasuredAsItsActor) {
  meshtest::FakeViewSeam seam;
  meshtest::FakeView view;
  ActorDef def;
  define(def, BoundSphere{{0, 0, 0}, 1});
  // The level is given to the model before init, so that the actor's plane is made from a model
  // that already has it.
  def.model->main->set_lod_info(1, 10);
  def.model->main->create_lod(1, nullptr);
  RecordingOwner owner(3);
  Actor a;
  a.def = &def;
  a.init();
  a.owner = &owner;
  a.plane->queue(seam, view.handle(), 1);
  ASSERT_FALSE(seam.calls.empty());
  // The group follows the actor's owner: type 3 gives 14 here, and no owner gives 4 below.
  EXPECT_EQ(seam.calls[0], "group 14");
  seam.calls.clear();
  a.owner = nullptr;
  a.plane->queue(seam, view.handle(), 1);
  EXPECT_EQ(seam.calls[0], "group 4");

  // The level is chosen by the distance to where the actor stands.
  view.data.lod_mode = 0;
  view.data.eye = Vector3(1000, 0, 0);
  EXPECT_EQ(a.plane->select_lod(*view.handle()), 4);
  // The eye is at x = 1000, so the distance falls from 1000 to 5, which is under the level's 10,
  // and the full plane is chosen.
  a.set_position_xyz(995, 0, 0);
  EXPECT_EQ(a.plane->select_lod(*view.handle()), 0);

  // The flag is set on the actor and read back through its plane, which asks its owning actor
  // instead of using its own flag.
  a.set_second_shadow_flag(1);
  EXPECT_EQ(a.plane->get_render_flag(), 1);
  EXPECT_EQ(a.get_second_shadow_flag(), 1);
  a.set_casts_shadow(0);
  EXPECT_EQ(a.get_casts_shadow(), 0);
  def.model->main->set_render_flag(5);
  EXPECT_EQ(def.model->main->get_render_flag(), 5);  // no actor: its own flag
}

namespace {
using SpriteActor = modelsettest::ModelSetSuite;
}

TEST_F(SpriteActor, ASpriteActorStartsAtAnimationZeroWithAPlaneOfItsOwn) {
  kvtools::SpriteText t;
  t.name = "TREE";
  t.bitmap_dir = 1;
  kvtools::SpriteTextFrame f;
  f.rect = {0, 0, 8, 8};
  t.frames = {f};
  const std::string text = kvtools::write_sprite_text(t);
  put("tree.SPR", modeltest::Bytes(text.begin(), text.end()));
  ActorDef def;
  def.load("", "tree", 0, ".SPR", nullptr, 0);
  ASSERT_NE(def.model->main, nullptr);
  for (const bool multi : {false, true}) {
    SCOPED_TRACE(multi);
    Actor a;
    a.multi_part = multi;
    a.def = &def;
    // Both def and slot 0 are filled, so one setup serves both passes; multi_part decides which of
    // them init uses.
    a.part_defs[0] = &def;
    // A leftover value that shows what init resets: the multi-part pass sets it to 0, the single
    // one leaves the slot untouched.
    a.part_anim_index[0] = 5;
    a.init();
    EXPECT_EQ(a.kind, ModelSet::kSprite);
    EXPECT_EQ(a.anim_index, 0);
    EXPECT_EQ(a.part_anim_index[0], multi ? 0 : 5);
    if (!multi) {
      ASSERT_NE(a.plane, nullptr);
      EXPECT_EQ(a.plane->shares_geometry, 0);  // the frames are written into it
      EXPECT_EQ(a.plane->vertex_count, 4);
    }
  }
}
