// Baking a sector's lights into vertex colours.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/transform_node.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"

namespace {

constexpr u32 kBase = 0x00302010;  // red 0x10, green 0x20, blue 0x30

// One vertex at the origin with the normal +Z, in the given format, and one
// white material.
Plane* one_vertex(u8 format) {
  auto* p = new Plane(format, 0);
  p->init(1, 1, 1, 1);
  u8* rec = p->get_vertex_data();
  std::memset(rec, 0, plane_vertex_size(format));
  if (plane_vertex_normal_offset(format) && format != 8) {
    const D3DVECTOR n{0, 0, 1};
    std::memcpy(rec + plane_vertex_normal_offset(format), &n, sizeof n);
  }
  p->set_triangle(0, 0, 0, 0, 0);
  p->materials[0].diffuse = p->materials[0].ambient = ColorRGBA(255, 255, 255, 255);
  return p;
}

// The colour of vertex 0 as bytes (blue, green, red, alpha).
struct Bgra {
  u8 b, g, r, a;
};
Bgra colour(Plane& p, i32 offset) {
  Bgra c;
  std::memcpy(&c, p.get_vertex_data() + offset, 4);
  return c;
}

Light3D* point(SceneSector& s, Vector3 at, float range, ColorRGBA c, float intensity) {
  Light3D* l = s.add_light();
  l->set_type(Light3D::kPoint);
  l->position = at;
  l->range = range;
  l->color = c;
  l->intensity = intensity;
  l->invalidate();
  return l;
}

}  // namespace

TEST(SectorLightTest, PointLightFallsOffAndNeedsToFaceTheSurface) {
  SceneSector s;
  Plane* p = one_vertex(1);
  // Half its range above the vertex: 1 - 0.25 of 200 x 0.5.
  point(s, Vector3(0, 0, 50), 100, ColorRGBA(200, 100, 40, 255), 0.5f);
  p->change_flags = 0;
  s.light_plane(p, kBase);
  Bgra c = colour(*p, 24);
  EXPECT_EQ(c.r, 0x10 + 75);
  EXPECT_EQ(c.g, 0x20 + 37);  // 37.5 truncated
  EXPECT_EQ(c.b, 0x30 + 15);
  EXPECT_NE(p->change_flags & Plane::kChangedVertices, 0u);

  // Behind the surface, however near: nothing.
  s.get_light(0)->position = Vector3(0, 0, -1);
  s.get_light(0)->invalidate();
  s.light_plane(p, kBase);
  c = colour(*p, 24);
  EXPECT_EQ(c.r, 0x10);
  // On the vertex itself: no direction, nothing added.
  s.get_light(0)->position = Vector3(0, 0, 0);
  s.get_light(0)->invalidate();
  s.light_plane(p, kBase);
  EXPECT_EQ(colour(*p, 24).r, 0x10);
  // Out of range.
  s.get_light(0)->position = Vector3(0, 0, 100);
  s.get_light(0)->invalidate();
  s.light_plane(p, kBase);
  EXPECT_EQ(colour(*p, 24).r, 0x10);
  delete p;
}

TEST(SectorLightTest, DirectionalAndAmbientLights) {
  SceneSector s;
  Plane* p = one_vertex(1);
  Light3D* sun = s.add_light();
  sun->set_type(Light3D::kDirectional);
  sun->color = ColorRGBA(100, 100, 100, 255);
  sun->intensity = 1;
  sun->pitch = -1.5707964f;  // shining straight up, against the normal
  sun->invalidate();
  sun->update();
  ASSERT_GT(sun->d3d_light.Direction.z, 0.99f);
  s.light_plane(p, kBase);
  EXPECT_EQ(colour(*p, 24).r, 0x10);  // opposite: nothing

  sun->pitch = 1.5707964f;  // straight down onto the surface
  sun->invalidate();
  s.light_plane(p, kBase);
  EXPECT_NEAR(colour(*p, 24).r, 0x10 + 100, 1);

  // The ambient light is scaled by the material's ambient colour.
  s.remove_light(sun);
  Light3D* amb = s.add_light();
  amb->set_type(Light3D::kAmbient);
  amb->color = ColorRGBA(200, 200, 200, 255);
  amb->intensity = 1;
  p->materials[0].ambient = ColorRGBA(51, 255, 255, 255);  // red x 0.2
  s.light_plane(p, kBase);
  EXPECT_EQ(colour(*p, 24).r, 0x10 + 40);
  EXPECT_EQ(colour(*p, 24).g, 0x20 + 200);
  delete p;
}

TEST(SectorLightTest, FormatsWithoutNormalsTakeOnlyAmbientAndOtherLights) {
  // (format, colour offset)
  const std::pair<u8, i32> formats[] = {{4, 12}, {8, 28}};
  for (auto [format, offset] : formats) {
    SceneSector s;
    Plane* p = one_vertex(format);
    point(s, Vector3(0, 0, 10), 100, ColorRGBA(255, 255, 255, 255), 1);
    Light3D* amb = s.add_light();
    amb->set_type(Light3D::kAmbient);
    amb->color = ColorRGBA(10, 0, 0, 255);
    amb->intensity = 1;
    s.light_plane(p, kBase);
    EXPECT_EQ(colour(*p, offset).r, 0x10 + 10) << int(format);
    EXPECT_EQ(colour(*p, offset).g, 0x20) << int(format);
    delete p;
  }
}

TEST(SectorLightTest, ColoursSaturateAndAlphaStays) {
  SceneSector s;
  Plane* p = one_vertex(1);
  u8* rec = p->get_vertex_data();
  rec[27] = 0x5A;  // alpha
  for (int i = 0; i < 3; ++i) point(s, Vector3(0, 0, 1), 1000, ColorRGBA(250, 250, 250, 255), 1);
  s.light_plane(p, kBase);
  const Bgra c = colour(*p, 24);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 255);
  EXPECT_EQ(c.b, 255);
  EXPECT_EQ(c.a, 0x5A);
  delete p;
}

TEST(SectorLightTest, WithoutUsableLightsEveryVertexTakesTheBaseColour) {
  SceneSector s;
  Plane* p = one_vertex(2);
  p->get_vertex_data()[24] = 0x99;
  Light3D* off = point(s, Vector3(0, 0, 1), 100, ColorRGBA(255, 255, 255, 255), 1);
  off->set_enabled(0);
  Light3D* dark = point(s, Vector3(0, 0, 1), 100, ColorRGBA(255, 255, 255, 255), 0);
  Light3D* vetoed = point(s, Vector3(0, 0, 1), 100, ColorRGBA(255, 255, 255, 255), 1);
  vetoed->active_override = 1, vetoed->override_answer = 0;
  (void)dark;
  s.light_plane(p, kBase);
  const Bgra c = colour(*p, 24);
  EXPECT_EQ(c.r, 0x10);
  EXPECT_EQ(c.g, 0x20);
  EXPECT_EQ(c.b, 0x30);
  // A light without an override takes part (the on-test decides).
  point(s, Vector3(0, 0, 50), 100, ColorRGBA(4, 0, 0, 255), 1);
  s.light_plane(p, kBase);
  EXPECT_EQ(colour(*p, 24).r, 0x10 + 3);
  delete p;
}

TEST(SectorLightTest, MeshSpaceLightsFollowTheMeshPlacement) {
  SceneSector s;
  Plane* p = one_vertex(1);
  // The mesh stands 1000 units along x; the light half its range above
  // the placed vertex.
  p->bones[0].local._41 = 1000;
  p->bones[0].invalidate();
  point(s, Vector3(1000, 0, 50), 100, ColorRGBA(200, 0, 0, 255), 1);
  s.light_plane(p, kBase);
  EXPECT_EQ(colour(*p, 24).r, 0x10 + 150);
  delete p;
}

TEST(SectorLightTest, SkinnedVertexIsLitWhereItsBonesPutIt) {
  SceneSector s;
  auto* p = new Plane(7, 0);
  p->init(2, 1, 1, 2);
  p->materials[0].diffuse = ColorRGBA(255, 255, 255, 255);
  auto* v = p->vertex_records<PlaneVertex7>();
  std::memset(v, 0, 2 * sizeof(PlaneVertex7));
  // Bone 1 stands at x = 100: a half-and-half vertex lies at x = 50.
  p->bones[1].local._41 = 100;
  p->bones[1].invalidate();
  v[0].normal_a = v[0].normal_b = D3DVECTOR{0, 0, 1};
  v[0].bone_a3 = 0, v[0].bone_b3 = 3;
  v[0].weight_a = v[0].weight_b = 0.5f;
  // A bone past the nodes: lit at its own position and normal.
  v[1].position_a = D3DVECTOR{50, 0, 0};
  v[1].normal_a = D3DVECTOR{0, 0, 1};
  v[1].bone_a3 = 3 * 9;
  v[1].weight_a = 1;
  p->set_triangle(0, 0, 0, 1, 1);
  point(s, Vector3(50, 0, 50), 100, ColorRGBA(200, 0, 0, 255), 1);
  s.light_plane(p, kBase);
  EXPECT_EQ(colour(*p, 60).r, 0x10 + 150);
  Bgra second;
  std::memcpy(&second, p->get_vertex_data() + 72 + 60, 4);
  EXPECT_EQ(second.r, 0x10 + 150);
  delete p;
}
