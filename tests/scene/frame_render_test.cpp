// The frame passes of a view and the scene's drawing of a frame: which pass
// the dispatcher takes, the clear, the background colour, the reflection
// gate, the sector order and sub-passes, stencil states and billboards.
#include <vector>

#include "core/game_config.h"
#include "frame_fixture.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "scene/billboard.h"
#include "scene/glow_stage.h"
#include "scene/render_target.h"
#include "scene/scene_link.h"
#include "scene/scene_render_state.h"
#include "scene/sky_box.h"
#include "scene_device.h"
#include "support/stub_sector_drawing.h"

using namespace scenetest;

namespace {

class FrameTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    saved_config = game_config;
    saved_state = scene_render_state;
    game_config.max_quality_level = -1;
    game_config.water_detail = 0;
    look_along_x(view);
  }
  void TearDown() override {
    game_config = saved_config;
    scene_render_state = saved_state;
    scene.deinit();
    ViewTest::TearDown();
  }
  // The frame through the dispatcher at a quality level.
  void frame_at(i32 quality, i32 billboards = 1) {
    game_config.quality_level = u32(quality);
    view.render_frame(billboards);
  }

  GameConfig saved_config{};
  SceneRenderState saved_state{};
};

// A cube sky box of one material.
SkyBox* sky_box() {
  auto* sky = new SkyBox;
  sky->init(1);
  sky->build(100, 0, 0x3F);
  sky->add_materials(1);
  sky->group_triangles_by_material(false);
  sky->invalidate(Plane::kChangedAll);
  return sky;
}

u32 hook_calls = 0;
void count_hook(View3D*) { ++hook_calls; }
i32 stage_seen = -1;
void record_stage(View3D*, u8*) { stage_seen = glow_stage; }
void sky_colour(View3D*, u8* c) { c[0] = 10, c[1] = 20, c[2] = 30, c[3] = 40; }

// Actor drawing that logs the actors drawn, each sector's actor being its
// own group or 1.
class LoggedDrawing : public StubSectorDrawing {
 public:
  LoggedDrawing() : StubSectorDrawing(true) {}
  void render(Actor& a, View3D&, i32 pass) override { drawn.push_back({&a, pass}); }
  i32 draw_group(const Actor& a) override { return a.kind ? a.kind : 1; }

  struct Drawn {
    Actor* actor;
    i32 pass;
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> drawn;
};

}  // namespace

TEST_F(FrameTest, TheDispatcherPicksThePass) {
  // This device has no shader pair: the shadow path lowers the quality for
  // good and still draws the frame through the plain pass.
  sys3d.shader_model_pair = 0;
  const u32 clears = dev->clears;
  frame_at(2);
  EXPECT_EQ(game_config.quality_level, 0u);
  EXPECT_EQ(dev->clears, clears + 1);

  // 0 and 5 take the plain pass and leave the level alone.
  for (i32 level : {0, 5}) {
    frame_at(level);
    EXPECT_EQ(game_config.quality_level, u32(level));
  }
  EXPECT_EQ(dev->clears, clears + 3);

  // A view with a render target draws through it whatever the level: its
  // scene pass is glow stage 1.
  RenderTarget target;
  const u8 ps20 = sys3d.ps20_path;
  sys3d.ps20_path = 1;
  ASSERT_TRUE(target.enable(1));
  view.render_target = &target;
  view.set_background_hook(record_stage);
  frame_at(0);
  view.render_target = nullptr;
  sys3d.ps20_path = ps20;
  EXPECT_EQ(stage_seen, 1);
}

TEST_F(FrameTest, ClearFlagsChooseWhatIsCleared) {
  const u32 clears = dev->clears;
  view.set_clear(0, 0, 0xFF112233u);
  view.render(1);
  EXPECT_EQ(dev->clears, clears);

  view.set_clear(0, 1, 0xFF112233u);
  view.render(1);
  ASSERT_EQ(dev->clears, clears + 1);
  EXPECT_EQ(dev->last_clear_flags & D3DCLEAR_TARGET, 0u);
  EXPECT_NE(dev->last_clear_flags & D3DCLEAR_ZBUFFER, 0u);
  EXPECT_EQ(dev->last_clear_flags & D3DCLEAR_STENCIL, sys3d.stencil_bits ? DWORD(D3DCLEAR_STENCIL) : 0u);
  EXPECT_EQ(dev->last_clear_color, 0u);
}

TEST_F(FrameTest, TheBackgroundColourReachesFogAndClear) {
  view.set_background_hook(sky_colour);
  view.set_clear(0, 0, 0);
  view.render(1);
  EXPECT_EQ(view.fog_colour, ColorRGBA(10, 20, 30, 40).to_d3dcolor());

  // Clear colour: the background with alpha 0 under an effect-23 sky box,
  // else the view's colour with alpha 255 (a sky box) or 0 (none).
  view.set_clear(1, 1, 0x00445566u);
  view.render(1);
  EXPECT_EQ(dev->last_clear_color, 0x00445566u);
  scene.set_sky_box(sky_box());
  view.render(1);
  EXPECT_EQ(dev->last_clear_color, 0xFF445566u);
  scene.sky_box->materials[0].shade_mode = 23;
  view.render(1);
  EXPECT_EQ(dev->last_clear_color, ColorRGBA(10, 20, 30, 0).to_d3dcolor());
  sky_switch = 0;
  view.render(1);
  EXPECT_EQ(dev->last_clear_color, 0xFF445566u);
}

TEST_F(FrameTest, ReflectionsAreConsideredAtDetailTwoAndThree) {
  sys3d.create_shadow_depth_surface(64, 64);
  ASSERT_NE(sys3d.shadow_depth_surface, nullptr);
  view.set_pre_render_hook(count_hook);
  hook_calls = 0;
  for (u8 detail : {0, 1, 2, 3}) {
    game_config.water_detail = detail;
    view.render(1);
  }
  EXPECT_EQ(hook_calls, 2u);
  // Without the off-screen depth surface there are none.
  sys3d.release_shadow_depth_surface();
  view.render(1);
  EXPECT_EQ(hook_calls, 2u);
}

TEST_F(FrameTest, BillboardsAreDrawnOnlyForArgumentOne) {
  Billboard b;
  scene.billboard_chain = new BillboardLink;
  scene.insert_billboard_by_depth(&b, 1.0f);
  view.render(2);
  EXPECT_NE(scene.billboard_chain->next, nullptr);
  view.render(1);
  EXPECT_EQ(scene.billboard_chain->next, nullptr);
}

TEST_F(FrameTest, PreviousCameraFollowsADrawnFrame) {
  Camera3D c = view.camera;
  c.x = 5;
  view.set_camera(&c);
  view.render(1);
  EXPECT_EQ(view.previous_camera.x, 5.0f);
  EXPECT_EQ(view.rendering, 0);
}

TEST_F(FrameTest, SectorsDrawByPriorityAndDepth) {
  LoggedDrawing drawing;
  SectorActorDrawing& saved = sector_actor_drawing();
  install_sector_actor_drawing(drawing);
  // near and far at priority 0, high at priority 1 between them.
  SceneSector* near = box_sector(scene, {100, -10, -10}, {120, 10, 10}, 0xFFFFFFFF);
  SceneSector* far = box_sector(scene, {1000, -10, -10}, {1020, 10, 10}, 0xFFFFFFFF);
  SceneSector* high = box_sector(scene, {500, -10, -10}, {520, 10, 10}, 0xFFFFFFFF);
  high->priority = 1;
  Actor a_near, a_far, a_high;
  near->add_actor(&a_near), far->add_actor(&a_far), high->add_actor(&a_high);

  view.render(1);
  using D = LoggedDrawing::Drawn;
  EXPECT_EQ(drawing.drawn,
            (std::vector<D>{{&a_high, 1}, {&a_near, 1}, {&a_far, 1}, {&a_far, 2}, {&a_near, 2}, {&a_high, 2}}));

  // Render option 1: the group-2 sub-pass skips the sectors without
  // group-2 actors; option 0 draws group 1 once per sector in pass 2.
  ActorDef def;
  a_far.def = &def;
  a_far.kind = 2;
  drawing.drawn.clear();
  scene.set_render_option(1);
  view.render(1);
  EXPECT_EQ(far->group_count(2), 1u);
  EXPECT_EQ(near->group_count(2), 0u);
  EXPECT_EQ(drawing.drawn.back(), (D{&a_far, 2}));

  drawing.drawn.clear();
  scene.set_render_option(0);
  view.render(1);
  EXPECT_EQ(drawing.drawn.size(), 5u);  // pass 1: all three; pass 2: group 1 only
  a_far.def = nullptr;

  for (SceneSector* s : {near, far, high}) s->remove_all_actors();
  install_sector_actor_drawing(saved);
}

TEST_F(FrameTest, TargetPassTwoDrawsPassThreeWithoutVisibility) {
  LoggedDrawing drawing;
  SectorActorDrawing& saved = sector_actor_drawing();
  install_sector_actor_drawing(drawing);
  SceneSector* s = box_sector(scene, {100, -10, -10}, {120, 10, 10}, 0xFFFFFFFF);
  Actor inside, free_actor;
  s->add_actor(&inside);
  view.render(1);
  ASSERT_EQ(scene.get_visible_sector_count(), 1);

  // The visible list of the frame before stays; only pass 3 draws.
  scene.visible_sectors.clear();
  scene.visible_sectors.push_back(s);
  look_along_x(view);
  Camera3D away = view.camera;
  away.h_dir = 3.14159f;  // the sector is behind the camera now
  view.set_camera(&away);
  drawing.drawn.clear();
  scene_render_state.target_pass = 2;
  view.render(1);
  EXPECT_EQ(scene.get_visible_sector_count(), 1);
  EXPECT_EQ(drawing.drawn, (std::vector<LoggedDrawing::Drawn>{{&inside, 3}}));
  s->remove_all_actors();
  install_sector_actor_drawing(saved);
}

TEST_F(FrameTest, StencilStatesNeedFourStencilBits) {
  scene.set_stencil_enabled(true);
  const u32 bits = sys3d.stencil_bits;
  for (u32 b : {0u, 1u, 8u}) {
    dev->render_states.clear();
    sys3d.stencil_bits = b;
    view.render(1);
    EXPECT_EQ(count_sets(dev, D3DRS_STENCILENABLE), b >= 4 ? 1u : 0u) << b;
  }
  sys3d.stencil_bits = bits;
  dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

TEST_F(FrameTest, SceneWithoutSectorsDrawsSkyFreeActorsAndPlanes) {
  scene.set_sky_box(sky_box());
  scene.set_overlay_plane(box_plane({50, -5, -5}, {60, 5, 5}, 0xFFFFFFFF));
  const size_t draws = dev->draws.size();
  view.render(1);
  EXPECT_EQ(dev->draws.size(), draws + 2);
  EXPECT_EQ(scene.get_visible_sector_count(), 0);
  // The sky off: the overlay alone.
  sky_switch = 0;
  view.render(1);
  EXPECT_EQ(dev->draws.size(), draws + 3);
}

TEST_F(FrameTest, KindTwoBillboardsAreTheSkysOnly) {
  Billboard sky_one, plain;
  sky_one.create(Vector3(100, 0, 0), 8, 8, nullptr, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, Billboard::MaterialWords{});
  plain.create(Vector3(100, 0, 0), 8, 8, nullptr, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, Billboard::MaterialWords{});
  sky_one.kind = 2;
  scene.add_billboard(&sky_one);
  scene.add_billboard(&plain);
  size_t draws = dev->draws.size();
  ASSERT_EQ(sys3d.device->BeginScene(), D3D_OK);
  scene.render_billboard(&view);
  sys3d.device->EndScene();
  EXPECT_EQ(dev->draws.size(), draws + 1);
  scene.remove_billboard(&sky_one);
  scene.remove_billboard(&plain);
}

TEST_F(FrameTest, TheShellsSeamDrivesTheWorldView) {
  for (int n = 1; n <= 3; ++n) scene_link.toggle_display_switch(n);
  EXPECT_EQ(sky_switch, 0);
  EXPECT_EQ(scene_render_state.kind10_planes, 0);
  EXPECT_EQ(reflection_switch, 0);
  scene_link.toggle_display_switch(1);
  EXPECT_EQ(sky_switch, 1);

  scene_link.init_world_view(&colour, &depth, 0, 0, 639, 479);
  EXPECT_EQ(world_view3d.scene, &world_scene);
  EXPECT_TRUE(scene_link.world_view_ready());
  scene_link.set_shadow_map_size(2048);
  scene_link.set_water_reflection_pass(true);
  EXPECT_EQ(world_view3d.shadow_map_size, 2048);
  EXPECT_EQ(world_view3d.reflections_enabled(), 1);
  const u32 clears = dev->clears;
  scene_link.pre_render_world_view();
  scene_link.render_world_view(1);
  EXPECT_EQ(dev->clears, clears + 1);
  scene_link.deinit_world_view();
  EXPECT_FALSE(scene_link.world_view_ready());
}

TEST_F(FrameTest, TheShadowPathDrawsTheReceiversWhenMapsAreRefused) {
  // A device able to draw shadow maps, but the hook refuses them this frame.
  const u8 pair = sys3d.shader_model_pair;
  sys3d.shader_model_pair = 1;
  ASSERT_NE(sys3d.shadow_map_depth, nullptr);
  static u32 asked = 0;
  asked = 0;
  view.set_shadows_enabled_hook([](View3D*) -> u8 { return ++asked, 0; });
  const u32 clears = dev->clears;
  const size_t draws = dev->draws.size();
  scene.set_overlay_plane(box_plane({50, -5, -5}, {60, 5, 5}, 0xFFFFFFFF));
  frame_at(1);
  sys3d.shader_model_pair = pair;
  EXPECT_EQ(asked, 1u);
  EXPECT_EQ(game_config.quality_level, 1u);
  EXPECT_EQ(dev->clears, clears + 1);
  EXPECT_EQ(dev->draws.size(), draws + 1);
  EXPECT_EQ(view.shadow_receiver_pass, 0);
  EXPECT_EQ(view.rendering, 0);
}

TEST_F(FrameTest, ShownOccludersBecomeBothSidedQuads) {
  Occluder& o = *scene.get_occluder(scene.add_occluder());
  o.corners[0] = Vector3(100, -50, -50), o.corners[1] = Vector3(100, 50, -50);
  o.corners[2] = Vector3(100, 50, 50), o.corners[3] = Vector3(100, -50, 50);
  scene.set_show_occluders(1);
  view.render(1);
  ASSERT_NE(scene.occluder_plane, nullptr);
  EXPECT_EQ(scene.occluder_plane->vertex_count, 4);
  EXPECT_EQ(scene.occluder_plane->triangle_count, 4);
  EXPECT_EQ(scene.occluder_plane->materials[0].effect, 14u);
  EXPECT_EQ(scene.get_occluder_count(), 0);  // reset at the end of the frame
  // Turned away, the occluder is not active: the plane is emptied.
  Camera3D away = view.camera;
  away.h_dir = 3.14159f;
  view.set_camera(&away);
  view.render(1);
  EXPECT_EQ(scene.occluder_plane->vertex_count, 0);
}
