// Actors in motion and on screen: the animation clock and lazy posing, the
// appearance overrides, the visibility test with its distance fade, the
// light choice and the batch capacities.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actor_test_util.h"
#include "core/game_config.h"
#include "fake_view_seam.h"
#include "gfx/tex_effect_res.h"
#include "gfx/tex_tran_res.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/actor_switches.h"
#include "mesh/anim_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "support/recording_seams.h"

namespace {

using actortest::define;
using actortest::RecordingOwner;

// An owner with a fade distance and a recorded filter.
class FadingOwner final : public ActorOwner {
 public:
  void set_heading(float) override {}
  void set_pitch(float) override {}
  void set_roll(float) override {}
  // Reports the same distance for whatever view is passed, so a test moves the actor across its
  // fade limit by changing one field and leaves the camera alone.
  bool fade_distance(View3D*, float* out) override {
    *out = distance;
    return true;
  }
  bool may_draw() override { return true; }
  void drawn() override {}
  // Hands the result back untouched, so what test_visible returns in these tests is the actor's
  // own decision.
  i32 filter_visibility(i32 result) override { return result; }
  bool pre_test(View3D*, i32) override { return true; }
  float distance = 100;
};

// The sector's lights: position x, availability and type per light.
struct FakeLight {
  float x;
  bool usable;
  u8 type;
};

// Stands in for a sector and its lights. A Light3D pointer here is the disguised address of a
// FakeLight in the vector, and each per-light method casts it back. Growing the vector may move
// the elements, so such a pointer holds only until the next push_back.
class LightSeam final : public meshtest::FakeViewSeam {
 public:
  bool sector_dynamic_lights(SceneSector*) override { return true; }
  i32 sector_light_count(SceneSector*) override { return i32(lights.size()); }
  // Numbers outside the vector give null, so a caller that walks too far gets no light instead of
  // a stray address.
  Light3D* sector_light(SceneSector*, i32 n) override {
    return n >= 0 && n < i32(lights.size()) ? reinterpret_cast<Light3D*>(&lights[size_t(n)]) : nullptr;
  }
  // Forgets the earlier switching, so the list holds just the lights switched on since the last
  // time the sector was turned off.
  void sector_lights_off(SceneSector*) override { switched.clear(); }
  bool light_available(Light3D* l) override { return reinterpret_cast<FakeLight*>(l)->usable; }
  // Recovers the light's number from its distance to the first element, which works because the
  // vector is contiguous and the pointer came from sector_light.
  void light_switch_on(Light3D* l) override { switched.push_back(i32(reinterpret_cast<FakeLight*>(l) - &lights[0])); }
  bool light_position(Light3D* l, Vector3& out) override {
    out = Vector3{reinterpret_cast<FakeLight*>(l)->x, 0, 0};
    return true;
  }
  u8 light_type(Light3D* l) override { return reinterpret_cast<FakeLight*>(l)->type; }
  std::vector<FakeLight> lights;
  std::vector<i32> switched;
};

// Fixture of one initialised actor with two clocks the test moves by hand. Members are destroyed
// in reverse order, so the actor goes before its definition and the seam swap before the seam it
// refers to.
class ActorShow : public ::testing::Test {
 protected:
  ActorShow() : swap_(gfx_shell_seam, install_gfx_shell_seam, shell_) {
    // The callbacks read the fields at each call, so assigning game_now or real_now moves the
    // clock at once without installing anything again.
    shell_.on_game_ms = [this] { return game_now; };
    shell_.on_last_ms = [this] { return real_now; };
    define(def, BoundSphere{{0, 0, 0}, 1});
    def.model->main->flags2 |= Plane::kFlags2SecondPass;  // the model allows alpha override
    PlaneMaterial& m = def.model->main->materials[0];
    // The material is prepared on the model before actor.init(), because the actor then works on a
    // plane of its own that is compared with the model's in the tests below.
    m.mat_flags |= PlaneMaterial::kMatFlagPass3;
    m.pass = 1;
    actor.def = &def;
    actor.init();
  }

  u32 game_now = 1000;
  u32 real_now = 5000;
  RecordingGfxShellSeam shell_;
  SeamSwap<GfxShellSeam> swap_;
  meshtest::FakeViewSeam views;
  meshtest::FakeView view;
  ActorDef def;
  Actor actor;
};

// ---- the clock ----

TEST_F(ActorShow, ClockHoldsBeforeTheStartAndStretchesFromASpeedChange) {
  // The start of 1500 lies 500 ms ahead of the game clock, so the step at 1000 must leave the
  // elapsed time at zero and not wrap below it.
  actor.play_animation_number(1, 0, -1, 1500, 0);
  actor.step_clock(actor.clock_now());
  EXPECT_EQ(actor.anim_elapsed, 0u);
  game_now = 1600;  // counted from the start, not from the step before it
  actor.step_clock(actor.clock_now());
  EXPECT_EQ(actor.anim_elapsed, 100u);
  game_now = 1700;
  actor.step_clock(actor.clock_now());
  EXPECT_EQ(actor.anim_elapsed, 200u);
  // At this point 200 ms have been played. The next 100 ms count double, giving 200 + 2 * 100 =
  // 400; scaling the whole time since the start would give 600.
  actor.set_anim_speed(2.0f);
  actor.set_anim_speed(-1.0f);  // ignored
  EXPECT_EQ(actor.get_anim_speed(), 2.0f);
  game_now = 1800;
  actor.step_clock(actor.clock_now());
  EXPECT_EQ(actor.anim_elapsed, 400u);  // no jump: only the new 100 ms count double
}

// Here no step happens before the start, so there is no earlier clock value to lean on: 1600 -
// 1500 must still give 100.
TEST_F(ActorShow, LateStartStepsFirstAfterItsStart) {
  actor.play_animation_number(1, 0, -1, 1500, 0);
  game_now = 1600;
  actor.step_clock(actor.clock_now());
  EXPECT_EQ(actor.anim_elapsed, 100u);
}

TEST_F(ActorShow, RealTimeOwnerRunsWhileTheGameClockStands) {
  RecordingOwner owner(Actor::kRealTimeOwner);
  actor.owner = &owner;
  // The start is given in real time because this owner type makes clock_now() follow that clock.
  // The game clock stays at 1000 throughout, so the 250 ms can only come from real_now.
  actor.play_animation_number(1, 0, -1, real_now, 1);
  real_now += 250;
  actor.step_clock(actor.clock_now());
  EXPECT_EQ(actor.anim_elapsed, 250u);
  // The owner is a local that dies before the fixture's actor, so the pointer is taken back first.
  actor.owner = nullptr;
}

TEST_F(ActorShow, PoseIsEvaluatedOncePerClockValue) {
  AnimDef set;
  // The callback captures nothing, so its counter has to be static. It is zeroed by assignment
  // because a static keeps its value when the test is repeated in one process.
  static i32 poses;
  poses = 0;
  actor.set_pose_callback([](Actor*, View3D*) { ++poses; });
  actor.play_animation(&set, "walk1", game_now, 1, 0, 0);
  EXPECT_EQ(actor.anim_index, 0);  // not found: the pose stays
  Plane** list = nullptr;
  i32 count = 0;
  // Any non-null address will do: the null check further down then proves that prepare_draw wrote
  // the slot.
  TransformNode* slot = reinterpret_cast<TransformNode*>(&count);
  actor.prepare_draw(view.handle(), 1, &list, &count, &slot);
  // The second call comes at the same clock value, so it hands out the plane again without running
  // the pose callback. One millisecond later the pose is due once more, even though the pass
  // differs too.
  actor.prepare_draw(view.handle(), 1, &list, &count, &slot);
  EXPECT_EQ(poses, 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list[0], actor.plane);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(actor.drawn_plane, actor.plane);
  ++game_now;
  actor.prepare_draw(view.handle(), 2, &list, &count, &slot);
  EXPECT_EQ(poses, 2);
}

TEST_F(ActorShow, BlendedStartWithoutBonesStartsUnblended) {
  ActorDef boneless;
  // The last argument is the bone count. With no bones init() allocates no blend keys, so the same
  // request that blends over 300 ms on the fixture's actor has to start plainly here.
  define(boneless, BoundSphere{{0, 0, 0}, 1}, 0);
  Actor a;
  a.def = &boneless;
  a.init();
  ASSERT_EQ(a.blend_keys, nullptr);
  AnimDef set;
  a.play_animation(&set, "x", game_now, 0, 1, 300);
  EXPECT_EQ(a.blend_on, 0);
  actor.play_animation(&set, "x", game_now, 0, 1, 300);
  EXPECT_EQ(actor.blend_on, 1);
  EXPECT_EQ(actor.blend_time, 300u);
}

// The cases agree with rounding (camera - heading) / step and wrapping the result into 0 to D - 1.
// A heading of 3 steps with the camera at 0 gives -3, which wraps to 5; a camera at 9 steps gives
// 9, which wraps to 1.
TEST(SpriteDirection, RoundsHalfStepsUpAndWrapsNegativeRemainders) {
  constexpr float kStep = 6.28318530717958647692f / 8;
  struct Case {
    i32 directions;
    float camera, heading;
    i32 expected;
  } cases[] = {
      {8, 0.5f * kStep, 0, 1},   // half a step rounds to the next direction
      {8, 0.4f * kStep, 0, 0},   //
      {8, -0.6f * kStep, 0, 7},  // a negative remainder wraps to D - 1
      {8, 0, 3 * kStep, 5},      // the actor's own heading turns the other way
      {8, 9 * kStep, 0, 1},      // beyond a full turn
      {0, kStep, 0, 0},          // no directions: direction 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(sprite_view_direction(c.directions, c.camera, c.heading), c.expected) << c.camera << " " << c.heading;
}

// ---- appearance ----

TEST_F(ActorShow, AlphaFactorsMultiplyAndRestoreTheDefinition) {
  // One factor of 64 with the other still at 255 leaves 64. Fading also writes the alpha into the
  // plane's colour and moves the material from pass 1 to the translucent pass 2.
  actor.set_alpha_factor(64, 0);
  EXPECT_EQ(actor.combined_alpha(), 64);
  EXPECT_EQ(actor.faded, 1);
  EXPECT_EQ(actor.plane->color.a, 64);
  EXPECT_EQ(actor.plane->materials[0].pass, 2u);
  // The slots multiply as fractions of full alpha: 64 * 128 / 255 is about 32.1, stored as 32.
  actor.set_alpha_factor(128, 2);
  EXPECT_EQ(actor.combined_alpha(), 32);
  EXPECT_EQ(actor.plane->color.a, 32);
  // The override switched on while faded is applied again after the restore.
  actor.enable_alpha_override(1, 10);
  actor.set_alpha_override(90);
  // Slot 2 still holds 128 after this call, so the actor stays faded. Only when both slots are
  // back at 255 is the definition restored, and the override then puts its 90 into the tint.
  actor.set_alpha_factor(255, 0);
  actor.set_alpha_factor(255, 2);
  EXPECT_EQ(actor.faded, 0);
  EXPECT_EQ(actor.plane->color.a, 255);
  EXPECT_EQ(actor.plane->materials[0].pass, 1u);
  EXPECT_TRUE(actor.plane->flags2 & Plane::kFlags2SecondPass);
  EXPECT_EQ(actor.plane->materials[0].tint.a, 90);
}

// The rate is in alpha units per second, so 510 reaches 255 after 500 ms. At 501 ms the value is
// 255.51, cut to 255, and the fade is still on; at 502 ms it is 256.02, the first whole value past
// 255, and the fade ends.
TEST_F(ActorShow, TimedFadeInEndsOnTheFirstValuePast255) {
  actor.fade_in_alpha0 = 0;
  actor.fade_in_rate = 510;
  actor.fade_in_start = real_now;
  for (u32 t : {500u, 501u}) {
    real_now = actor.fade_in_start + t;
    actor.update_fade_in(view.handle());
    EXPECT_EQ(actor.see_through, 1) << t;
    EXPECT_EQ(actor.plane->color.a, 255) << t;
  }
  real_now = actor.fade_in_start + 502;
  actor.update_fade_in(view.handle());
  // A rate of zero marks that no fade is running, and the material is back in its opaque pass.
  EXPECT_EQ(actor.fade_in_rate, 0);
  EXPECT_EQ(actor.see_through, 0);
  EXPECT_EQ(actor.plane->materials[0].pass, 1u);
}

TEST_F(ActorShow, OverridesTheModelForbidsChangeNothing) {
  // Clearing the model's flags takes away the permission the fixture granted, and it happens after
  // init, so the setters must consult the flags when they are called.
  def.model->main->flags2 = 0;
  const u8 before = actor.alpha_override;
  // Asks for the opposite of the present state, so an override that slipped through would show
  // whatever the initial value is.
  actor.enable_alpha_override(u8(!before), 10);
  EXPECT_EQ(actor.alpha_override, before);
  actor.set_alpha_override(33);
  EXPECT_NE(actor.alpha, 33);
  EXPECT_EQ(actor.plane->materials[0].tint.a, def.model->main->materials[0].tint.a);
}

TEST_F(ActorShow, ViewLayerClearKeepsLayerZeroAtZero) {
  // A last argument of 0 clears, so the 5 must not end up in layer 0. The second call sets, and
  // its 1 arrives in layer 1.
  actor.set_view_layer(0, 5, 0);
  actor.set_view_layer(1, 1, 1);
  EXPECT_EQ(actor.plane->view_layers[0], 0u);
  EXPECT_EQ(actor.plane->view_layers[1], 1u);
}

TEST_F(ActorShow, TextureTransformFollowsTheClipNameAndResets) {
  const char text[] =
      "[HEADER]\r\nVersion 1.0\r\n[MODEL]\r\nName belt\r\nKind S\r\n"
      "[CURVE]\r\n{ LINEAR 0 0 1 1000 }\r\n[/CURVE]\r\n"
      "[ANIMUV]\r\n( belt run )\r\n{ 1 3 0 0 }\r\n{ 2 0 0 0 }\r\n"
      "( belt walk )\r\n{ 1 3 0 0 }\r\n{ 2 0 0 0 }\r\n[/ANIMUV]\r\n";
  // The length leaves out the terminating zero of the literal, so the reader gets the text alone.
  tex_tran_res.read_description(reinterpret_cast<const u8*>(text), u32(sizeof text - 1), "belt.TTI");
  tex_tran_res.build_indices();
  ASSERT_EQ(tex_tran_res.models.size(), 1);
  // The clip is written in lower case in the description and asked for in capitals, so the lookup
  // has to ignore case. The same clip must be found below through the lower-case name.
  const TexAnimUV* walk = tex_tran_res.model(1)->get_anim(0, "WALK");
  ASSERT_NE(walk, nullptr);
  // Record numbers start at 1, so 1 is the only model loaded and 2 is already past the table.
  def.tex_tran_record = 1;
  // A value of 7 differs from both the clip's index and the 0 of a missing clip, so seeing it
  // again proves that the reset took it from the model.
  def.model->main->tex_tran = 7;
  actor.select_texture_transform("walk");
  EXPECT_EQ(actor.plane->tex_tran, i32(walk->index));
  // The game clock at the moment of selection is kept with the transform.
  EXPECT_EQ(actor.plane->tex_tran_arg, game_now);
  EXPECT_TRUE(actor.plane->geometry_dirty);
  actor.select_texture_transform("swim");  // no such clip: none
  EXPECT_EQ(actor.plane->tex_tran, 0);
  actor.reset_texture_transform();
  EXPECT_EQ(actor.plane->tex_tran, 7);
  def.tex_tran_record = 2;  // past the table: left alone
  actor.select_texture_transform("walk");
  EXPECT_EQ(actor.plane->tex_tran, 7);
  // The resource table is global, so it is emptied again for the tests that follow.
  tex_tran_res.deinit();
}

TEST_F(ActorShow, QueueHandsThePreparedPlaneToTheOrderedDraw) {
  actor.queue(views, view.handle(), 1);
  EXPECT_EQ(views.calls, (std::vector<std::string>{"group 4"}));
  ASSERT_EQ(views.runs.size(), 1u);
  // The run refers to the actor's own bones, not the model's, so the actor's pose is what gets
  // drawn.
  EXPECT_EQ(views.runs[0].run.bones, actor.plane->bones);
  // An opaque plane has nothing for the translucent pass.
  views.calls.clear();
  actor.plane->opaque_state = 1;
  actor.queue(views, view.handle(), 2);
  EXPECT_TRUE(views.calls.empty());
  // The draw callback may take the planes away.
  actor.set_draw_callback([](Actor*, View3D*, i32, Plane**, i32* count, TransformNode**) { *count = 0; });
  actor.queue(views, view.handle(), 1);
  EXPECT_TRUE(views.calls.empty());
}

// ---- visibility ----

TEST_F(ActorShow, HiddenActorReportsNothingAndSnapsBackToItsFade) {
  FadingOwner owner;
  actor.owner = &owner;
  view.data.camera.distance = 0;
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 1);
  EXPECT_EQ(actor.alpha_factor[0], 255);
  actor.set_shown(0);
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 0);
  // Hiding puts the fade back to state 0. That is why the next showing jumps straight to alpha 0
  // for a far actor, where one already on screen would go down in steps.
  EXPECT_EQ(actor.fade_state, 0);
  // Shown again far away: the final state at once, no fading.
  actor.set_shown(1);
  actor.fade_grace = 0;
  owner.distance = -10;
  ++real_now;
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 0);
  EXPECT_EQ(actor.alpha_factor[0], 0);
  actor.owner = nullptr;
}

// The order is ten tests at full alpha, then 15 less for each new clock value: 255, 240, 225 and
// so on. Reaching 0 takes 255 / 15 = 17 steps.
TEST_F(ActorShow, FarActorWaitsTenTestsThenFadesByFifteenPerClockValue) {
  FadingOwner owner;
  actor.owner = &owner;
  ASSERT_EQ(actor.test_visible(view.handle(), 1), 1);
  owner.distance = -10;  // now beyond the fade distance
  for (i32 i = 0; i < 10; ++i) {
    ++real_now;
    EXPECT_EQ(actor.test_visible(view.handle(), 1), 1);
  }
  EXPECT_EQ(actor.alpha_factor[0], 255);
  ++real_now;
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 1);
  EXPECT_EQ(actor.alpha_factor[0], 240);
  // The step is tied to the clock and not to the call, so testing one actor several times in a
  // frame does not speed up its fade.
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 1);  // same clock: no step
  EXPECT_EQ(actor.alpha_factor[0], 240);
  // Starts at 1 because the step to 240 has been taken already. The bound of 40 only keeps a fade
  // that never ends from hanging the test.
  i32 tests = 1;
  while (actor.alpha_factor[0] > 0 && tests < 40) {
    ++real_now;
    ++tests;
    const i32 v = actor.test_visible(view.handle(), 1);
    // The actor counts as visible down to its last non-zero alpha and turns hidden in the very
    // test that reaches 0.
    EXPECT_EQ(v, actor.alpha_factor[0] == 0 ? 0 : 1);
  }
  EXPECT_EQ(tests, 17);
  EXPECT_EQ(actor.test_visible(view.handle(), 2), 0);
  actor.owner = nullptr;
}

TEST_F(ActorShow, ShadowViewsAndSwitches) {
  view.data.shadow_view = 1;
  view.data.shadow_distance = 1000;
  // The configuration is global, so the level is kept here and put back once the shadow checks are
  // done.
  const u32 quality = game_config.quality_level;
  game_config.quality_level = 2;
  // An actor casts into a shadow view only if its level does not exceed the quality level: 3
  // against 2 is left out, 2 against 2 is drawn.
  actor.shadow_level = 3;
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 0);
  actor.shadow_level = 2;
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 1);
  game_config.quality_level = quality;
  view.data.shadow_view = 0;
  actor_drawing = 0;
  EXPECT_FALSE(actor.is_drawable());
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 0);
  actor_drawing = 1;
  view.data.layer_filter = 1;
  // With the filter on layer 1, the actor's value there has to reach the threshold. It starts at 0
  // and is hidden, and setting it to 1 is just enough.
  view.data.layer_thresholds[1] = 1;
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 0);
  actor.set_view_layer(1, 1, 1);
  EXPECT_EQ(actor.test_visible(view.handle(), 1), 1);
}

TEST_F(ActorShow, EmptyModelTestsHidden) {
  ActorDef empty;  // nothing loaded: no model, no plane
  Actor a;
  a.def = &empty;
  a.init();
  EXPECT_EQ(a.test_visible(view.handle(), 1), 0);
  a.render(view.handle(), 1);  // draws nothing, does not fail
}

TEST(ActorLights, EightLightsRunTheChoiceInItsOrder) {
  LightSeam seam;
  ActorDef def;
  define(def, BoundSphere{{0, 0, 0}, 1});
  Actor a;
  a.def = &def;
  a.init();
  // The sector only has to be non-null, since the fake seam ignores the pointer it is given. It is
  // cleared at the end because the actor was never linked into a real sector.
  a.sector = reinterpret_cast<SceneSector*>(&seam);
  // Seven lights are one fewer than Actor::kLights, so there is nothing to choose and no table is
  // allocated. The eighth, added below, sets the choice off.
  seam.lights = {{1, true, 1}, {2, true, 3}, {3, false, 1}, {4, true, 2}, {5, true, 1}, {0, true, 3}, {7, false, 2}};
  a.choose_lights();
  EXPECT_EQ(a.light_count_seen, 0);
  EXPECT_EQ(a.light_table, nullptr);
  seam.lights.push_back({6, true, 3});
  a.choose_lights();
  ASSERT_NE(a.light_table, nullptr);
  std::vector<i32> order;
  // The actor stands at the origin, so x is the distance. Lights 5, 1 and 7 of type 3 lie at 0, 2
  // and 6 and follow in that order, while 2 and 6 are unusable and come last, without being
  // switched on.
  for (i32 i = 0; i < Actor::kLights; ++i) order.push_back(a.light_table[i].light);
  // usable type 1 in their order, type 2, the rest by distance, then unusable
  EXPECT_EQ(order, (std::vector<i32>{0, 4, 3, 5, 1, 7, 2, 6}));
  EXPECT_EQ(seam.switched, (std::vector<i32>{0, 4, 3, 5, 1, 7}));
  a.sector = nullptr;
}

// ---- batching ----

// Merged copies hold opaque materials only: a blended one keeps the actors
// drawing one by one.
TEST(ActorBatch, SkinnedCapacitiesAndOpaqueMaterialMerging) {
  // The capacity is how many copies fit in one merged plane. An empty mesh gets the full 16, while
  // 12288 vertices leave room for a single copy, for which no merged plane is built.
  struct Case {
    i32 vertices, triangles, materials, capacity;
    bool plane;
    u32 last_pass = 1;
  };
  for (const Case c : {Case{1000, 600, 1, 9, true}, Case{1000, 600, 2, 9, true}, Case{1000, 600, 2, 9, false, 2},
                       Case{0, 0, 1, 16, true}, Case{12288, 10, 1, 1, false}}) {
    ActorDef def;
    define(def, BoundSphere{{0, 0, 0}, 1});
    Plane* s = def.model->main;
    s->init(c.vertices, c.triangles, c.materials, 1);
    // Only the last material takes the case's pass. In the third case that one is blended, so the
    // capacity is still worked out as 9 but no plane is made.
    for (i32 m = 0; m < c.materials; ++m) s->materials[m].pass = m + 1 == c.materials ? c.last_pass : 1;
    def.model->kind = ModelSet::kSkinned;
    def.build_batches();
    EXPECT_EQ(def.batch_capacity[0], c.capacity) << c.vertices;
    EXPECT_EQ(def.batch_planes[0] != nullptr, c.plane) << c.materials;
    // A skinned model fills the first batch level only.
    EXPECT_EQ(def.batch_capacity[1], 0);
  }
}

TEST(ActorBatch, FadedOrMultiPartActorsAreNotQueued) {
  meshtest::FakeViewSeam views;
  meshtest::FakeView view;
  ActorDef def;
  define(def, BoundSphere{{0, 0, 0}, 1});
  Actor a;
  a.def = &def;
  a.init();
  ActorBatchList list;
  a.set_alpha_factor(0, 2);
  EXPECT_EQ(def.queue_draw(&a, view.handle(), 1, &list), 1);  // handled: nothing to draw
  a.set_alpha_factor(30, 2);
  // A result of 0 tells the caller to draw the actor itself, and the list stays empty. An alpha of
  // 0 above returned 1 instead, so that the caller does not draw it.
  EXPECT_EQ(def.queue_draw(&a, view.handle(), 1, &list), 0);
  EXPECT_EQ(list.first, nullptr);
  a.multi_part = 1;
  // Full alpha again, so having several parts is the only reason left to refuse. The flag was set
  // by hand after init and is taken back before the actor is destroyed.
  a.set_alpha_factor(255, 2);
  EXPECT_EQ(def.queue_draw(&a, view.handle(), 1, &list), 0);
  a.multi_part = 0;
}

// ---- material switches ----

// An actor of a three-material triangle and named textures of the manager.
class ActorMaterials : public ::testing::Test {
 protected:
  ActorMaterials() {
    auto* p = new Plane(1, 1);
    p->init(3, 1, 3, 1);
    p->set_triangle(0, 0, 0, 1, 2);
    const BoundSphere sphere{{0, 0, 0}, 1};
    def.create_from_plane(p, &sphere);
    actor.def = &def;
    actor.init();
  }
  // Goes from users to used: the actors first, then the definition, then the textures their
  // materials point to. Only one test initialises parts, so deinit() also has to cope with an
  // actor that never was.
  ~ActorMaterials() override {
    actor.deinit();
    parts.deinit();
    def.deinit();
    texture_manager.deinit();
  }
  // Finds or creates, so a name stands for one texture however often it is asked for. It has to
  // exist before the switch under test looks it up by name.
  static Texture* texture(const char* name) {
    if (Texture* t = texture_manager.find_texture(name)) return t;
    Texture2D* t = texture_manager.new_texture2d();
    t->set_name(name);
    return t;
  }
  // An empty stage reads as an empty string, so a string comparison fails cleanly instead of
  // following a null pointer.
  static const char* stage_name(const PlaneMaterial& m, i32 s) { return m.textures[s] ? m.textures[s]->name : ""; }
  const PlaneMaterial& mat(i32 m) const { return actor.plane->materials[m]; }

  ActorDef def;
  Actor actor;
  Actor parts;
};

TEST_F(ActorMaterials, CelShadingCoversEveryPartAndReturnsToTheModel) {
  texture("celshade");
  actor.set_cel_shading(1);  // single part: not offered
  EXPECT_EQ(mat(0).shade_mode, def.model->main->materials[0].shade_mode);
  parts.multi_part = 1;
  parts.part_defs[0] = &def;
  // Slots 1 to 3 stay empty, so the switch has to step over gaps to reach the part in slot 4. Both
  // parts share one definition but have planes of their own.
  parts.part_defs[4] = &def;
  parts.init();
  parts.set_cel_shading(1);
  for (Plane* p : {parts.part_planes[0], parts.part_planes[4]})
    for (i32 m = 0; m < 3; ++m) {
      EXPECT_EQ(p->materials[m].shade_mode, 30u);
      EXPECT_STREQ(stage_name(p->materials[m], 1), "celshade");
    }
  parts.set_cel_shading(0);
  for (i32 m = 0; m < 3; ++m) {
    EXPECT_EQ(parts.part_planes[4]->materials[m].shade_mode, def.model->main->materials[m].shade_mode);
    EXPECT_EQ(parts.part_planes[4]->materials[m].textures[1], nullptr);
  }
}

TEST_F(ActorMaterials, ShadeModeSwitchesTouchOnlyListedMaterials) {
  const u32 model_mode = def.model->main->materials[2].shade_mode;
  // The plane has materials 0 to 2, so of these three entries only the first may have an effect.
  const i32 listed[] = {2, 7, -1};  // numbers past the plane are skipped
  for (u32 mode : {20u, 21u, 38u, 39u}) {
    EXPECT_TRUE(actor.set_material_shade_mode(mode, 1, listed, 3));
    EXPECT_EQ(mat(2).shade_mode, mode);
    EXPECT_EQ(mat(0).shade_mode, model_mode);
    EXPECT_TRUE(actor.set_material_shade_mode(mode, 0, listed, 3));
    EXPECT_EQ(mat(2).shade_mode, model_mode);
  }
  // A mode outside the four tried above is refused with false and changes nothing. A null list
  // with a count of 0 means all materials, as the accepted call after it shows on material 1.
  EXPECT_FALSE(actor.set_material_shade_mode(30, 1, nullptr, 0));
  EXPECT_EQ(mat(1).shade_mode, model_mode);
  EXPECT_TRUE(actor.set_material_shade_mode(39, 1, nullptr, 0));
  EXPECT_EQ(mat(1).shade_mode, 39u);
  EXPECT_TRUE(actor.plane->geometry_dirty);  // no longer batched with the model
}

TEST_F(ActorMaterials, TextureEffectLoadsItsLayersAndUnknownNumbersRestore) {
  TexEffect effect{};
  effect.variant_count = 1;
  effect.layer_count[0] = 2;
  std::snprintf(effect.texture_name[0][0], TexEffect::kNameSize, "water");
  std::snprintf(effect.texture_name[0][1], TexEffect::kNameSize, "foam");
  // The global table borrows a local here, so it is emptied again before the effect goes out of
  // scope.
  tex_effect_res.effects = &effect;
  tex_effect_res.count = 1;
  texture("water");
  texture("foam");
  const u32 model_mode = def.model->main->materials[1].shade_mode;
  const i32 listed[] = {1};
  actor.set_texture_effect(1, listed, 1);
  EXPECT_EQ(actor.effect_id, 1u);
  EXPECT_EQ(mat(1).shade_mode, 0x01000001u);
  EXPECT_STREQ(stage_name(mat(1), 0), "water");
  EXPECT_STREQ(stage_name(mat(1), 1), "foam");
  EXPECT_EQ(mat(0).shade_mode, model_mode);
  EXPECT_EQ(mat(0).textures[0], nullptr);
  // Three ways to name no effect: zero, one past the single entry, and a number whose low 16 bits
  // are 1 but which must not be taken for effect 1. The number is stored all the same.
  for (u32 none : {0u, 2u, 0x10001u}) {
    // Applied anew in each round, so there is always something for the unknown number to undo.
    actor.set_texture_effect(1, listed, 1);
    actor.set_texture_effect(none, listed, 1);
    EXPECT_EQ(actor.effect_id, none);
    EXPECT_EQ(mat(1).shade_mode, model_mode) << none;
    EXPECT_EQ(mat(1).textures[0], nullptr) << none;
    EXPECT_EQ(mat(1).textures[1], nullptr) << none;
  }
  tex_effect_res.effects = nullptr;
  tex_effect_res.count = 0;
}

TEST_F(ActorMaterials, ReflectionNameReachesTheReflectionStagesAndTagIsStored) {
  // The modes are written straight into the actor's plane. Mode 14 takes the reflection in stage 1
  // and mode 49 in stage 2, while material 2 keeps its mode and must stay without textures.
  actor.plane->materials[0].shade_mode = 14;
  actor.plane->materials[1].shade_mode = 49;
  const u32 plain = mat(2).shade_mode;
  texture("harbour");
  actor.set_reflection_texture("harbour");
  EXPECT_STREQ(stage_name(mat(0), 1), "harbour");
  EXPECT_STREQ(stage_name(mat(1), 2), "harbour");
  EXPECT_EQ(mat(2).shade_mode, plain);
  for (i32 s = 0; s < PlaneMaterial::kStages; ++s) EXPECT_EQ(mat(2).textures[s], nullptr);
  actor.set_material_tag(0xBEEF);
  EXPECT_EQ(actor.material_tag, 0xBEEFu);
}

}  // namespace
