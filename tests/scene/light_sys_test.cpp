// The time-of-day light system: positioning at load, changes over time
// towards the schedule's keyframes, the sun angle, clock jumps, the sky
// and clearing.
#include <cmath>

#include "light_fixture.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/billboard.h"
#include "scene/scene_sector.h"
#include "scene/sky_box.h"

using namespace lighttest;

namespace {

// Keyframes night (ambient 0, sun angle 180), dawn (120, 270), day (240, 0)
// and a fourth of the given level and angle.
kvtools::LightFileSource day_keyframes(int fourth_level = 60, float fourth_angle = 90) {
  kvtools::LightFileSource source;
  source.keyframes = {keyframe("night", 0, 180), keyframe("dawn", 120, 270), keyframe("day", 240, 0),
                      keyframe("dusk", fourth_level, fourth_angle)};
  return source;
}

TEST_F(LightSysTest, LoadingStartsFromThePreviousEntryAndRunsTheChangeSinceItsStart) {
  write_map("TOWN", day_keyframes(), schedule({{"night", 0, 0}, {"dawn", 360, 60}, {"day", 480, 60}}));
  clock.now = 390;
  sys.load("TOWN", &scene);
  EXPECT_EQ(sys.current_entry, 2);
  EXPECT_FLOAT_EQ(ambient(), 60);  // half-way from night to dawn
  EXPECT_FLOAT_EQ(sys.day_transition.remaining, 30);
  EXPECT_FLOAT_EQ(sys.current.scattering.spare, 180 + 45);
  ASSERT_EQ(scene.get_light_count(), 2);
  Light3D& ambient_light = *scene.get_light(0);
  Light3D& sun = *scene.get_light(1);
  EXPECT_EQ(ambient_light.type, Light3D::kAmbient);
  EXPECT_EQ(sun.type, Light3D::kDirectional);
  EXPECT_EQ(sun.sun, 1);
  EXPECT_EQ(scene.get_shadow_light(), &sun);
  // The lights show the night keyframe until the first update.
  EXPECT_EQ(ambient_light.color.r, 0);
  sys.update();
  EXPECT_EQ(ambient_light.color.r, 60);
  EXPECT_EQ(sun.color.r, 30);
  EXPECT_FLOAT_EQ(sun.intensity, 1.8f);
  EXPECT_EQ(ambient_light.intensity, 1.0f);

  // Earlier than every start: the last entry, from the entry before it,
  // run since the last start of the day before.
  write_map("TOWN", day_keyframes(), schedule({{"dawn", 300, 10}, {"day", 600, 10}, {"dusk", 1200, 400}}));
  clock.now = 100;
  sys.load("TOWN", &scene);
  EXPECT_EQ(sys.current_entry, 3);
  EXPECT_FLOAT_EQ(sys.day_transition.remaining, 400 - 340);
  EXPECT_FLOAT_EQ(ambient(), 240 + (60 - 240) * 340.0f / 400);
  EXPECT_EQ(scene.get_light_count(), 4);  // the scene keeps every light it was given
}

TEST_F(LightSysTest, AStepBeyondTheChangeCompletesItAndTheNextEntryStartsTheNext) {
  write_map("TOWN", day_keyframes(), schedule({{"night", 0, 0}, {"dawn", 360, 60}, {"day", 480, 60}}));
  clock.now = 370;
  sys.load("TOWN", &scene);
  EXPECT_FLOAT_EQ(ambient(), 20);
  clock.now = 460;  // 90 minutes for the 50 left
  sys.update();
  EXPECT_NEAR(ambient(), 120, 1e-4);
  EXPECT_NEAR(sys.current.scattering.spare, 270, 1e-4);
  EXPECT_LE(sys.day_transition.remaining, 0);
  clock.now = 470;
  sys.update();
  EXPECT_NEAR(ambient(), 120, 1e-4);
  EXPECT_EQ(sys.current_entry, 2);
  // At the next start the change towards day begins; it moves from the
  // following update on.
  clock.now = 480;
  sys.update();
  EXPECT_EQ(sys.current_entry, 3);
  EXPECT_NEAR(ambient(), 120, 1e-4);
  clock.now = 510;
  sys.update();
  EXPECT_NEAR(ambient(), 180, 1e-3);
  // The sun moves forward from 270 through 360 to 0: 45 degrees of 90.
  EXPECT_NEAR(sys.current.scattering.spare, 315, 1e-3);
}

TEST_F(LightSysTest, TheSunAngleWrapsOnlyAbove360) {
  write_map("TOWN", day_keyframes(60, 10), schedule({{"day", 0, 0}, {"dusk", 600, 20}}));
  clock.now = 500;
  sys.load("TOWN", &scene);
  sys.current.scattering.spare = 350;
  sys.start_day_transition(4, 20);
  EXPECT_FLOAT_EQ(sys.day_transition.scattering.spare, 1);
  sys.advance_day_transition(10);
  EXPECT_EQ(sys.current.scattering.spare, 360.0f);  // exactly 360 stays
  sys.advance_day_transition(1);
  EXPECT_EQ(sys.current.scattering.spare, 0.0f);
  EXPECT_NEAR(sys.current.scattering.sun_direction[2], -1, 1e-6);
}

TEST_F(LightSysTest, ADurationOfZeroTakesTheKeyframeAtOnce) {
  write_map("TOWN", day_keyframes(), schedule({{"night", 0, 60}, {"day", 600, 0}}));
  clock.now = 700;
  sys.load("TOWN", &scene);
  EXPECT_FLOAT_EQ(ambient(), 240);
  EXPECT_EQ(sys.current.scattering.spare, 0.0f);
  EXPECT_FLOAT_EQ(sys.current.scattering.rayleigh_scale, 2.4f);
  clock.now = 800;
  sys.update();
  EXPECT_FLOAT_EQ(ambient(), 240);
  EXPECT_TRUE(std::isfinite(sys.current.lights[1].yaw));

  // A duration that is no number blends nothing a light could show: the
  // lights hold at black instead of converting it.
  write_map("TOWN", day_keyframes(), schedule({{"night", 0, 0}, {"day", 600, std::nanf("")}}));
  sys.load("TOWN", &scene);
  sys.update();
  EXPECT_TRUE(std::isnan(ambient()));
  EXPECT_EQ(scene.get_light(scene.get_light_count() - 1)->color.value(), 0u);
}

TEST_F(LightSysTest, AfterAClockJumpEachUpdateCatchesUpFromTheDaysStart) {
  write_map("TOWN", day_keyframes(), schedule({{"night", 0, 0}, {"dawn", 360, 600}}));
  clock.now = 100;
  sys.load("TOWN", &scene);
  EXPECT_FLOAT_EQ(ambient(), 0);
  clock.now = 400;
  for (int i = 0; i < 2; ++i) {
    sys.last_time = -1;
    sys.update();
  }
  // The first update starts the change towards dawn, the second runs it
  // 401 minutes.
  EXPECT_EQ(sys.current_entry, 2);
  EXPECT_NEAR(ambient(), 120 * 401.0f / 600, 1e-3);
  EXPECT_FLOAT_EQ(sys.day_transition.remaining, 600 - 401);
}

TEST_F(LightSysTest, TheSkyLayerFadesBySunAngle) {
  struct Case {
    float angle;
    u8 alpha;
  } cases[] = {{95, 127}, {100, 255}, {180, 255}, {270, 255}, {275, 127}, {280, 0}, {359, 0}, {90.5f, 12}};
  for (const Case& c : cases) EXPECT_EQ(LightSys::sky_layer_alpha(c.angle), c.alpha) << c.angle;

  View3D view;
  view.scene = &scene;
  sys.current.scattering.spare = 95;
  sys.update_sky(&view);  // a scene without a sky layer: nothing to tint
  auto* layer = new SkyBox;
  scene.set_sky_layer(layer);
  const ColorRGBA marker(1, 2, 3, 4);
  layer->set_color(marker);
  sys.current.scattering.spare = 45;
  set_sun_angle_direction(sys.current.scattering, 45);
  sys.update_sky(&view);
  EXPECT_EQ(layer->color.value(), marker.value());  // up to 90 the layer is left alone
  sys.current.scattering.spare = 95;
  sys.update_sky(&view);
  EXPECT_EQ(layer->color.value(), ColorRGBA(255, 255, 255, 127).value());
}

TEST_F(LightSysTest, SunAndMoonStandOppositeAndClearingWithoutASceneReportsThem) {
  View3D view;
  sys.update_sky(nullptr);
  EXPECT_EQ(sys.moon, nullptr);
  // Sun angle 90: the sunlight travels along +x, so the sun stands at -x.
  sys.current.scattering.sun_direction[1] = 0;
  set_sun_angle_direction(sys.current.scattering, 90);
  view.scene = &scene;
  sys.update_sky(&view);
  Billboard* moon = sys.moon;
  Billboard* sun = sys.sun;
  ASSERT_NE(moon, nullptr);
  ASSERT_NE(sun, nullptr);
  sys.update_sky(&view);
  EXPECT_EQ(sys.moon, moon);  // made once
  EXPECT_EQ(sys.sun, sun);
  ASSERT_EQ(scene.get_billboard_count(), 2);
  EXPECT_EQ(scene.get_billboard(0), moon);
  EXPECT_EQ(scene.get_billboard(1), sun);
  for (Billboard* b : {moon, sun}) {
    EXPECT_EQ(b->kind, Billboard::kSkyKind);
    EXPECT_EQ(b->mode, 0u);
    const PlaneMaterial& m = b->get_plane()->materials[0];
    EXPECT_EQ(m.effect, 27u);         // the blend mode
    EXPECT_EQ(m.shade_mode, 65554u);  // the stage mode
    EXPECT_EQ(m.pass, 1u);
    EXPECT_EQ(m.flags, 0u);
  }
  EXPECT_EQ(moon->get_width(), 200.0f);
  EXPECT_EQ(sun->get_width(), 400.0f);
  EXPECT_EQ(sun->get_height(), 400.0f);
  EXPECT_NEAR(moon->position.x, 1500, 1e-3);
  EXPECT_NEAR(sun->position.x, -1500, 1e-3);

  // With a scene they leave it quietly.
  kvtest::BoxRecorder boxes;
  sys.clear(&scene);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(scene.get_billboard_count(), 0);
  EXPECT_EQ(sys.sun, nullptr);

  // Made for a view without a scene, they are reported and deleted.
  view.scene = nullptr;
  sys.update_sky(&view);
  ASSERT_NE(sys.sun, nullptr);
  sys.clear(nullptr);
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "LightSys remove billboard without scene");
  EXPECT_EQ(sys.sun, nullptr);
  EXPECT_EQ(sys.moon, nullptr);
}

TEST_F(LightSysTest, ResyncAndSpecialChanges) {
  write_map("TOWN", day_keyframes(), schedule({{"night", 0, 0}, {"dawn", 360, 60}, {"day", 480, 60}}));
  clock.now = 370;
  sys.load("TOWN", &scene);
  sys.resync();
  EXPECT_EQ(sys.current_entry, 2);
  EXPECT_FLOAT_EQ(ambient(), 120);
  EXPECT_EQ(scene.get_light(0)->color.r, 120);

  // A special change of weight 0.5 over 10 minutes towards the storm (30)
  // goes half of the way; the day change (2 a minute) runs at the other
  // half.
  sys.start_special_transition(1, 10, 0.5f);
  EXPECT_FLOAT_EQ(sys.day_transition.weight, 0.5f);
  clock.now = 380;
  sys.update();
  EXPECT_FLOAT_EQ(ambient(), 120 + 2 * 10 * 0.5f + (30 - 120) * 0.5f);
  EXPECT_FLOAT_EQ(sys.current.lights[0].yaw, sys.common(2).lights[0].yaw);  // no angles
  sys.start_special_transition(0, 10, 0.5f);                                // no such keyframe: no change
  EXPECT_EQ(sys.special_transition.light_count, 0);
  // Without time to change over, the weighted share comes at once.
  sys.current.lights[0].color[0] = 100;
  sys.start_special_transition(1, 0, 0.5f);
  EXPECT_FLOAT_EQ(ambient(), 100 + (30 - 100) * 0.5f);
  sys.day_transition.remaining = 0;
  clock.now = 390;
  sys.update();
  EXPECT_FLOAT_EQ(ambient(), 65);

  sys.remove_all_lights(nullptr);  // no scene: nothing to remove
  EXPECT_EQ(scene.get_light_count(), 2);
  sys.remove_all_lights(&scene);
  EXPECT_EQ(scene.get_light_count(), 0);
  sys.update();  // the forgotten lights are not touched
}

}  // namespace

namespace {

// A wall across x = 250 (y 0 to 100, z 130 to 500) as the main mesh of a
// sector, its material of the blend mode.
void add_wall(Scene& scene, u32 blend) {
  SceneSector* s = scene.add_sector();
  const float box[6] = {240, -100, 0, 260, 200, 600};
  s->init(box);
  auto* p = new Plane(4, 0);
  p->init(4, 2, 1, 1);
  auto* v = p->vertex_records<PlaneVertex4>();
  const float corners[4][3] = {{250, 0, 130}, {250, 100, 130}, {250, 0, 500}, {250, 100, 500}};
  for (i32 i = 0; i < 4; ++i) v[i] = PlaneVertex4{{corners[i][0], corners[i][1], corners[i][2]}, 0, 0, 0};
  p->set_triangle(0, 0, 0, 1, 2);
  p->set_triangle(1, 0, 2, 1, 3);
  p->materials[0].effect = blend;
  const float no_sphere[4] = {};
  s->set_plane(p, no_sphere);
}

TEST_F(LightSysTest, TheLineOfSightRunsFromTheEyeTheCameraOrbitsTo) {
  View3D view;
  Camera3D c;
  c.x = 100, c.y = 50, c.z = 0;
  c.dist = 100;  // looking along +x from 100 units behind the target
  view.set_camera(&c);
  // From the eye (0, 50, 0) the line meets x = 250 at z 150; from the
  // target it would pass below the wall, at z 112.5.
  const Vector3 point{500, 50, 300};
  EXPECT_TRUE(sys.line_of_sight(&view, point));  // no scene
  view.scene = &scene;
  EXPECT_TRUE(sys.line_of_sight(&view, point));  // no sectors
  add_wall(scene, 10);
  EXPECT_TRUE(sys.line_of_sight(&view, point));  // see-through
  add_wall(scene, 0);
  EXPECT_FALSE(sys.line_of_sight(&view, point));
  EXPECT_TRUE(sys.line_of_sight(&view, Vector3{200, 50, 300}));  // short of the wall
  EXPECT_FALSE(sys.line_of_sight(nullptr, point));
}

}  // namespace
