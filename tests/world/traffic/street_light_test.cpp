// A street light's lamp and glow as the city view draws them.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/transform_node.h"
#include "mesh/actor_test_util.h"
#include "road_fixture.h"
#include "scene/billboard.h"
#include "scene/view3d.h"

namespace roadtest {
namespace {

using StreetLightGlowTest = RoadTest;

Camera3D camera_at(float h_dir, float v_dir, float dist) {
  Camera3D c{};
  c.h_dir = h_dir, c.v_dir = v_dir, c.dist = dist;
  return c;
}

void make_quad(Billboard& b) {
  b.create(Vector3(10, 20, 30), 8, 4, nullptr, 2, 0xFFFFFFFFu, 0, 0, 0, 0, 0, Billboard::MaterialWords{});
}

// Whether the glow's quad stands as a quad turned for the view stands.
bool turned_for(const Billboard& glow, View3D& view) {
  Billboard expected;
  make_quad(expected);
  expected.update_matrix(view);
  return std::memcmp(&glow.get_plane()->bones[0].local, &expected.get_plane()->bones[0].local, sizeof(Matrix4)) == 0;
}

TEST_F(StreetLightGlowTest, GlowFacesTheCityCameraWhileLitAndCarriesTheHighlight) {
  ActorDef def;
  Plane* plane = actortest::triangle_plane(1);
  plane->add_materials(1);
  const BoundSphere sphere{{0, 0, 0}, 1};
  def.create_from_plane(plane, &sphere);
  Actor lamp;
  lamp.def = &def;
  lamp.init();
  Actor glow;
  glow.def_mode = Actor::kOwnDefBillboard;
  auto* quad = new Billboard;
  make_quad(*quad);
  glow.anchor = quad;

  View3D view;
  Camera3D cam = camera_at(0.3f, 0.4f, 100);
  view.set_camera(&cam);
  View3D* shown = &view;
  views.on_city_actor = [&](u32 id) { return id == 3 ? &lamp : id == 4 ? &glow : nullptr; };
  views.on_city_view3d = [&] { return shown; };
  const i32 n = street_light_array.add_light(number);
  StreetLight& s = *street_light_array[n];
  s.own.lamp_actor = 3;
  s.own.glow_actor = 4;

  // Dark: the glow is left as it stands.
  s.apply_to_actors();
  EXPECT_FALSE(turned_for(*quad, view));
  EXPECT_EQ(glow.highlight, 0);

  // Dusk: the glow turns toward the camera and lights up with the lamp.
  s.update_at(1200, 60);
  s.apply_to_actors();
  EXPECT_TRUE(turned_for(*quad, view));
  EXPECT_EQ(glow.highlight, 1);
  EXPECT_EQ(lamp.plane->materials[1].flags, StreetLight::kLitMaterialFlags);
  EXPECT_FALSE(s.is_changed());

  // Every later draw follows the camera; the lamp is not written again.
  cam = camera_at(2.0f, 0.1f, 300);
  view.set_camera(&cam);
  lamp.plane->materials[1].flags = 0;
  s.apply_to_actors();
  EXPECT_TRUE(turned_for(*quad, view));
  EXPECT_EQ(lamp.plane->materials[1].flags, 0u);

  // Without a 3D view the change still reaches both actors.
  shown = nullptr;
  s.update_at(600, 900);
  s.apply_to_actors();
  EXPECT_EQ(glow.highlight, 0);
  EXPECT_EQ(lamp.plane->materials[1].flags, StreetLight::kDarkMaterialFlags);

  // By day the glow no longer turns.
  shown = &view;
  cam = camera_at(-1.0f, 0.7f, 50);
  view.set_camera(&cam);
  s.apply_to_actors();
  EXPECT_FALSE(turned_for(*quad, view));
  // Taken out while the actors the view's hooks answer with are here. The
  // quad kept its own plane (the view's glow turns its actor's copy), so
  // it goes here; the actor takes the rest.
  street_light_array.remove_light(n);
  quad->release(0);
}

TEST_F(StreetLightGlowTest, AGlowThatIsNoQuadOnlyTakesTheHighlight) {
  Actor glow;
  StreetLight s;
  s.update_at(1200, 60);
  View3D view;
  s.apply_to(nullptr, &glow, &view);
  EXPECT_EQ(glow.highlight, 1);
  EXPECT_FALSE(s.is_changed());
  s.apply_to(nullptr, nullptr, &view);
}

}  // namespace
}  // namespace roadtest
