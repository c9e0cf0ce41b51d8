// The reflection texture pass: which sectors are near enough, which stage
// of a reflective material holds its render texture, and that a texture
// shared by several materials is drawn once a frame.
#include <cstring>
#include <memory>

#include "core/game_config.h"
#include "frame_fixture.h"
#include "gfx/dynamic_texture.h"
#include "gfx/tex_effect_res.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "scene/glow_stage.h"
#include "scene/mesh_scene_link.h"
#include "scene/scene_render_state.h"
#include "scene/scene_sector.h"
#include "scene/view_math.h"
#include "quad_fixture.h"
#include "scene_device.h"
#include "support/recording_seams.h"

using namespace scenetest;

namespace {

// A reflective 10 x 10 quad, one material per triangle.
std::unique_ptr<Plane> reflective_quad(i32 materials) {
  std::unique_ptr<Plane> p(flat_quad(0, 0, 10, 10, materials));
  for (i32 m = 0; m < materials; ++m) p->materials[m].reflection_level = 0.5f;
  finish_quad(p.get());
  return p;
}

DynamicTexture* render_texture() {
  DynamicTexture* t = texture_manager.new_dynamic_texture();
  EXPECT_EQ(t->create(64, 64, 1, 1), 1);
  return t;
}

class ReflectionTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    scene.init();
    view.enable_reflections(1);
    look_from(0, 0, 100);
  }
  void TearDown() override {
    scene.deinit();
    for (Texture* t : textures) t->release();
    glow_stage = 0;
    reflection_switch = 1;
    ViewTest::TearDown();
  }
  // The eye at (x, y, z) looking along +X.
  void look_from(float x, float y, float z) {
    Camera3D c;
    c.x = x, c.y = y, c.z = z, c.h_dir = 0, c.v_dir = 0, c.dist = 0;
    view.set_camera(&c);
    view.update_matrices();
  }
  SceneSector* sector_at(float x0, float y0, float x1, float y1, Plane* reflector) {
    const float box[6] = {x0, y0, 0, x1, y1, 10};
    SceneSector* s = scene.add_sector();
    s->init(box);
    s->add_reflector(reflector);
    return s;
  }
  DynamicTexture* texture_for(Plane& p, i32 material, i32 stage = 0) {
    DynamicTexture* t = render_texture();
    p.materials[material].set_texture(stage, t);
    textures.push_back(t);
    return t;
  }

  SeamSwap<MeshSceneSeam> link_{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
  std::vector<Texture*> textures;
};

TEST(SegmentDistance, PerpendicularInsideTheEndsElseTheNearerEnd) {
  struct Case {
    float ax, ay, bx, by, px, py, expected;
  };
  for (const Case& c : {Case{0, 0, 10, 0, 5, 3, 9}, Case{0, 0, 10, 0, 0, -4, 16}, Case{0, 0, 10, 0, 13, 4, 25},
                        Case{0, 0, 10, 0, -3, 0, 9}, Case{2, 2, 2, 2, 5, 6, 25}})
    EXPECT_FLOAT_EQ(segment_distance_sq(c.ax, c.ay, c.bx, c.by, c.px, c.py), c.expected) << c.px << ", " << c.py;
}

TEST_F(ReflectionTest, ThePassRunsWithReflectionsOnOutsideGlowStagesTwoAndThree) {
  for (i32 stage : {0, 1, 4}) {
    glow_stage = stage;
    EXPECT_TRUE(view.wants_reflection_pass()) << stage;
  }
  for (i32 stage : {2, 3}) {
    glow_stage = stage;
    EXPECT_FALSE(view.wants_reflection_pass()) << stage;
  }
  glow_stage = 0;
  view.enable_reflections(0);
  EXPECT_FALSE(view.wants_reflection_pass());
}

TEST_F(ReflectionTest, SectorsWithin5000UnitsAndTheOneHoldingTheEye) {
  auto near_quad = reflective_quad(1), far_quad = reflective_quad(1), edge_quad = reflective_quad(1);
  DynamicTexture* near_texture = texture_for(*near_quad, 0);
  DynamicTexture* far_texture = texture_for(*far_quad, 0);
  DynamicTexture* edge_texture = texture_for(*edge_quad, 0);
  // Nearest edges 4999 and 5000 units ahead; the eye on the third's edge.
  sector_at(4999, -500, 6000, 500, near_quad.get());
  sector_at(5000, -500, 6000, 500, far_quad.get());
  sector_at(0, 0, 1000, 1000, edge_quad.get());

  view.render_reflections();
  EXPECT_EQ(near_texture->reflection_done, 1);
  EXPECT_EQ(far_texture->reflection_done, 0);
  EXPECT_EQ(edge_texture->reflection_done, 1);
  EXPECT_EQ(near_quad->material_tags[0], 0);
  EXPECT_EQ(far_quad->material_tags[0], -1);
  EXPECT_EQ(Matrix4(near_quad->texture_matrices[0]), near_texture->reflection_matrix);
  EXPECT_NE(near_texture->reflection_matrix, identity_matrix);

  // Kind-3 meshes wait for their switch.
  near_texture->reflection_done = 0;
  near_quad->owner_kind = 3;
  reflection_switch = 0;
  view.render_reflections();
  EXPECT_EQ(near_texture->reflection_done, 0);
}

TEST_F(ReflectionTest, ASharedTextureIsDrawnOnceAndCopied) {
  auto quad = reflective_quad(2);
  DynamicTexture* shared = texture_for(*quad, 1);
  quad->materials[0].set_texture(0, shared);
  sector_at(0, 0, 1000, 1000, quad.get());

  const u32 clears = dev->clears;
  view.render_reflections();
  EXPECT_EQ(dev->clears, clears + 1);  // one reflection drawn
  EXPECT_EQ(shared->reflection_done, 1);
  for (i32 m : {0, 1}) {
    EXPECT_EQ(quad->material_tags[m], 0);
    EXPECT_EQ(Matrix4(quad->texture_matrices[m]), shared->reflection_matrix);
  }
  // Done for the frame: the next pass only copies.
  quad->texture_matrices[0] = identity_matrix;
  view.render_reflections();
  EXPECT_EQ(dev->clears, clears + 1);
  EXPECT_EQ(Matrix4(quad->texture_matrices[0]), shared->reflection_matrix);
}

TEST_F(ReflectionTest, StagesFromTheEffectOrTheStoredOneAndPlainTexturesLeftAlone) {
  // A texture effect whose row 1 projects on layer 2.
  TexEffect effect{};
  effect.id = 1;
  effect.projected[1][2] = 1;
  TexEffect* saved_effects = tex_effect_res.effects;
  const i16 saved_count = tex_effect_res.count;
  tex_effect_res.effects = &effect;
  tex_effect_res.count = 1;

  auto by_effect = reflective_quad(1), stored = reflective_quad(1), plain = reflective_quad(1);
  by_effect->materials[0].shade_mode = 0x1000000u | (1u << 16) | 1u;
  DynamicTexture* effect_texture = texture_for(*by_effect, 0, 2);
  stored->material_tags[0] = 3;
  DynamicTexture* stored_texture = texture_for(*stored, 0, 3);
  Texture2D* picture = texture_manager.new_texture2d();
  ASSERT_EQ(picture->create(8, 8, 1, 11, 1), 1);
  plain->materials[0].set_texture(0, picture);
  textures.push_back(picture);
  sector_at(0, 0, 1000, 1000, by_effect.get())->add_reflector(stored.get());
  scene.get_sector(1)->add_reflector(plain.get());

  view.render_reflections();
  EXPECT_EQ(effect_texture->reflection_done, 1);
  EXPECT_EQ(by_effect->material_tags[0], 2);
  EXPECT_EQ(stored_texture->reflection_done, 1);
  EXPECT_EQ(stored->material_tags[0], 3);
  EXPECT_EQ(plain->material_tags[0], -1);
  EXPECT_EQ(Matrix4(plain->texture_matrices[0]), identity_matrix);

  // A row without a projected layer has no stage.
  effect_texture->reflection_done = 0;
  by_effect->materials[0].shade_mode = 0x1000000u | 1u;
  view.render_reflections();
  EXPECT_EQ(effect_texture->reflection_done, 0);
  tex_effect_res.effects = saved_effects;
  tex_effect_res.count = saved_count;
}

// A red box above a reflective floor, drawn through the frame pass.
class ReflectionFrameTest : public ReflectionTest {
 protected:
  void SetUp() override {
    ReflectionTest::SetUp();
    // Earlier tests set stage states behind the material request's back.
    sys3d.prime_material_request();
    saved_detail = game_config.water_detail;
    game_config.water_detail = 2;
    made_depth = !sys3d.shadow_depth_surface;
    if (made_depth) sys3d.create_shadow_depth_surface(64, 64);
    Camera3D c;
    c.x = 0, c.y = 0, c.z = 50, c.h_dir = 0, c.v_dir = 0.35f, c.dist = 0;
    view.set_camera(&c);
    view.update_matrices();

    SceneSector* box = box_sector(scene, Vector3(250, -50, 20), Vector3(350, 50, 80), 0xFFFF0000u);
    // The box is seen in view layer 0 and reflected in layer 1; the floor
    // reflects layer 1 only, so it is not drawn into its own reflection,
    // where it would hide everything mirrored under it.
    box->main_plane->set_view_layer(0, 1, true);
    box->main_plane->set_view_layer(1, 1, false);
    floor = reflective_floor();
    const float bounds[6] = {100, -200, -1, 500, 200, 1};
    SceneSector* s = scene.add_sector();
    s->init(bounds);
    s->set_plane(floor, nullptr);
    s->set_unlit(1);
    s->add_reflector(floor);
    mirror = texture_for(*floor, 0);
  }
  void TearDown() override {
    game_config.water_detail = saved_detail;
    if (made_depth) sys3d.release_shadow_depth_surface();
    ReflectionTest::TearDown();
  }
  // A white floor 400 x 400 at z = 0 showing its stage-0 texture.
  static Plane* reflective_floor() {
    Plane* p = flat_quad(100, -200, 500, 200);
    p->materials[0].effect = 14;
    p->materials[0].shade_mode = 1;  // texture times vertex colour
    p->materials[0].flags = 2;
    p->materials[0].reflection_level = 0.5f;
    p->owner_kind = 3;
    p->set_reflection_layer(1, 1, true);
    return finish_quad(p);
  }
  // The back buffer where the floor point (x, y, 0) shows.
  u32 floor_pixel(float x, float y) {
    i32 px = 0, py = 0;
    EXPECT_TRUE(view.project_point(D3DVECTOR{x, y, 0}, &px, &py, nullptr));
    return back_buffer_rgb(px, py);
  }

  u8 saved_detail = 0;
  bool made_depth = false;
  Plane* floor = nullptr;
  DynamicTexture* mirror = nullptr;
};

// Red texels of the floor's render texture.
i32 red_texels(DynamicTexture* t) {
  D3DLOCKED_RECT lr{};
  i32 reds = 0;
  if (t->texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return -1;
  for (u32 y = 0; y < t->height; ++y)
    for (u32 x = 0; x < t->width; ++x) {
      u32 v = 0;
      std::memcpy(&v, static_cast<const u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
      reds += (v & 0xFFFFFF) == 0xFF0000;
    }
  t->texture->UnlockRect(0);
  return reds;
}

TEST_F(ReflectionFrameTest, TheBoxIsDrawnIntoTheFloorsTextureAndTheFloorShowsIt) {
  view.render(1);
  EXPECT_EQ(mirror->reflection_done, 1);
  EXPECT_GT(red_texels(mirror), 0);
  // The floor is drawn with its texture, not its white vertex colour.
  EXPECT_NE(floor_pixel(150, 60), 0xFFFFFFu);
}

TEST_F(ReflectionFrameTest, TheBoxShowsRedInTheFloorBelowIt) {
  // The eye (0, 0, 50) sees the mirrored box (300, 0, -50) through the
  // floor at (150, 0, 0); at (150, 60, 0) the floor mirrors empty space.
  // Both ways of cutting off what lies under the floor: user clip planes
  // and, without them, a near plane along the floor.
  const i32 planes = sys3d.clip_planes;
  for (i32 clip_planes : {planes, 0}) {
    sys3d.clip_planes = clip_planes;
    mirror->reflection_done = 0;
    view.render(1);
    const u32 red = floor_pixel(150, 0);
    EXPECT_GT(i32(red >> 16 & 0xFF), 128) << std::hex << red << " clip planes " << clip_planes;
    EXPECT_LT(i32(red >> 8 & 0xFF), 64) << std::hex << red << " clip planes " << clip_planes;
    EXPECT_LT(i32(floor_pixel(150, 60) >> 16 & 0xFF), 64) << "clip planes " << clip_planes;
  }
  sys3d.clip_planes = planes;
}

TEST_F(ReflectionFrameTest, NoReflectionWithReflectionsOffOrInGlowStagesTwoAndThree) {
  view.enable_reflections(0);
  view.render(1);
  EXPECT_EQ(mirror->reflection_done, 0);
  view.enable_reflections(1);
  for (i32 stage : {2, 3}) {
    glow_stage = stage;
    view.render(1);
    EXPECT_EQ(mirror->reflection_done, 0) << stage;
  }
  glow_stage = 0;
  view.render(1);
  EXPECT_EQ(mirror->reflection_done, 1);
}

}  // namespace
