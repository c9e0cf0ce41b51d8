// The render hooks: shadows by the game's setting, the shadow camera by
// mode and camera distance, the sky colour of the scattering block and the
// fog colour it becomes.
#include <algorithm>
#include <cmath>

#include "app/sys.h"
#include "core/game_config.h"
#include "gfx/scattering_params.h"
#include "mesh/plane_material.h"
#include "scene/light_sys.h"
#include "scene/scene.h"
#include "scene/sky_box.h"
#include "scene/view3d.h"
#include "view/view_fixture.h"

namespace {

using viewtest::CityViewSuite;

// The hook only asks whether the quality setting is 0. The factor has a near and a far value per
// setting and runs evenly between the two distance limits.
TEST(ViewHooksShadows, SettingZeroSkipsShadowsAndTheFactorFollowsTheDistance) {
  // The setting is global, so it is put back once the hook has been tried.
  const u32 saved = game_config.quality_level;
  for (u32 setting : {0u, 1u, 2u, 3u, 4u}) {
    game_config.quality_level = setting;
    EXPECT_EQ(BaseView::shadows_enabled_hook(nullptr), setting != 0) << setting;
  }
  game_config.quality_level = saved;

  struct Case {
    i32 setting;
    float distance, factor;
  };
  // At setting 2 the factor falls from 0.7 to 0.4. Distance 4800 is halfway, (4800 - 600) / 8400 =
  // 0.5, which gives 0.7 - 0.5 × 0.3 = 0.55. Settings 5 and -1, outside 0 to 4, give the full 1.0.
  const Case cases[] = {{2, 600, 0.7f},  {2, 9000, 0.4f}, {2, 4800, 0.55f}, {1, 600, 0.6f}, {1, 9000, 0.3f},
                        {3, 9000, 0.6f}, {4, 600, 1.0f},  {0, 600, 0.0f},   {5, 600, 1.0f}, {-1, 9000, 1.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(BaseView::city_shadow_factor(c.setting, c.distance, 600, 9000), c.factor, 1e-5)
        << c.setting << " at " << c.distance;
}

// A block whose colours stay well inside a byte: Rayleigh only, no Mie.
ScatteringParams rayleigh_only() {
  ScatteringParams p;
  for (int c = 0; c < 3; ++c) p.beta_rayleigh[c] = 0.0001f * float(c + 1), p.beta_mie_1[c] = p.beta_mie_2[c] = 0;
  // The sun lies on the x axis, so mu is 1 for a view along it and 0 across it.
  p.sun_direction[0] = 1, p.sun_direction[1] = 0, p.sun_direction[2] = 0;
  p.sun_color = D3DCOLORVALUE{1, 1, 1, 1};
  p.rayleigh_scale = 1, p.mie_scale = 1, p.term_multiplier = 0.1f, p.hg_g = 0.5f, p.distance_scale = 0.001f;
  return p;
}

TEST(ViewHooksSky, TheSunAlongTheViewDoublesTheRayleighTerm) {
  const ScatteringParams p = rayleigh_only();
  const float along[3] = {1, 0, 0}, across[3] = {0, 1, 0};
  const ColorRGBA a = BaseView::sky_colour(p, along), b = BaseView::sky_colour(p, across);
  // Channel value: beta × 5.96831 × (1 + mu²) × (1 - e^(-2000 E)) / E × 255.
  for (int c = 0; c < 3; ++c) {
    // For red, beta 0.0001 gives e = 0.00001 and 1 - e^(-0.02) = 0.0198, hence about 30 across and
    // 60 along. The factor 0.1 is the block's term_multiplier.
    const double beta = 0.0001 * (c + 1), e = beta * 100 * 0.001;
    const double across_value = beta * 5.96831 * (1 - std::exp(-e * 2000)) / e * 0.1 * 255;
    // Both sides are cut to whole numbers, so a difference of one is allowed.
    EXPECT_NEAR(int((&b.r)[c]), int(across_value), 1) << c;
    EXPECT_NEAR(int((&a.r)[c]), int(2 * across_value), 1) << c;
    EXPECT_GT(int((&a.r)[c]), int((&b.r)[c]) + 20) << c;
  }
  EXPECT_EQ(a.a, 255);
  // Bright enough to overflow, a channel stops at 255.
  ScatteringParams bright = p;
  bright.term_multiplier = 1000;
  EXPECT_EQ(BaseView::sky_colour(bright, along).r, 255);
}

class ViewHooksTest : public CityViewSuite {
 protected:
  ViewHooksTest() : CityViewSuite("view_hooks") {}
};

// The bytes start at 9 so that a hook that writes nothing would be noticed. Shade mode 23 marks
// the scattering sky; no box, or mode 5, gives four zeros.
TEST(ViewHooksSkyBox, FogTakesTheSkyColourOnlyWithAScatteringSky) {
  Scene scene;
  View3D view;
  view.init();
  view.set_scene(&scene);
  u8 colour[4] = {9, 9, 9, 9};
  BaseView::sky_color_hook(&view, colour);  // no sky box
  for (u8 c : colour) EXPECT_EQ(c, 0);
  auto* sky = new SkyBox;
  sky->add_materials(1);
  scene.set_sky_box(sky);
  sky->materials[0].shade_mode = 5;
  std::fill(colour, colour + 4, 9);
  BaseView::sky_color_hook(&view, colour);  // another material
  for (u8 c : colour) EXPECT_EQ(c, 0);
  sky->materials[0].shade_mode = 23;
  BaseView::sky_color_hook(&view, colour);
  EXPECT_EQ(colour[3], 255);
  // Takes the local scene out of the view before both go out of scope.
  view.set_scene(nullptr);
}

TEST_F(ViewHooksTest, ShadowCameraByModeAndDistance) {
  city_view.set_city(record);
  const i8 saved_mode = sys.view_mode;
  const u32 saved_setting = game_config.quality_level;
  game_config.quality_level = 2;
  Camera3D main;
  world_view3d.get_camera(&main);
  // The nearest distance makes the factor for setting 2 the plain near value, so 2.0 becomes 1.4.
  main.dist = sys.cam_dist_min[1];
  world_view3d.set_camera(&main);
  Camera3D shadow;
  shadow.ortho_scale = 2.0f, shadow.h_dir = 0.1f, shadow.v_dir = 0.2f;

  Camera3D c = shadow;
  BaseView::shadow_camera_hook(&world_view3d, nullptr, &c);  // outside, at the near limit
  EXPECT_NEAR(c.ortho_scale, 2.0f * 0.7f, 1e-5);
  EXPECT_EQ(c.h_dir, 0.1f);

  sys.view_mode = 4;  // the place view
  c = shadow;
  BaseView::shadow_camera_hook(&world_view3d, nullptr, &c);
  EXPECT_NEAR(c.ortho_scale, 0.8f, 1e-6);

  sys.view_mode = 2;  // another screen: nothing
  c = shadow;
  BaseView::shadow_camera_hook(&world_view3d, nullptr, &c);
  // Compares the whole camera, so no field may have been touched.
  EXPECT_EQ(c, shadow);

  sys.view_mode = 3;  // inside a restaurant: fixed angles, scale kept
  Firm* f = some_firm();
  ASSERT_NE(f, nullptr);
  city_view.enter_firm_floor(f->record_no, 1);
  c = shadow;
  BaseView::shadow_camera_hook(&world_view3d, nullptr, &c);
  // The fixed angles are 40 and 60 degrees in radians; they replace the 0.1 and 0.2 passed in.
  EXPECT_NEAR(c.h_dir, 0.698132f, 1e-6);
  EXPECT_NEAR(c.v_dir, 1.0472f, 1e-6);
  EXPECT_EQ(c.ortho_scale, 2.0f);

  sys.view_mode = saved_mode;
  game_config.quality_level = saved_setting;
}

}  // namespace
