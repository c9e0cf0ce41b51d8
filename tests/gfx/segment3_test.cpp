#include <gtest/gtest.h>

#include "gfx/segment3.h"

namespace {

Segment3 seg(float x0, float y0, float z0, float x1, float y1, float z1) {
  return Segment3{Vector3(x0, y0, z0), Vector3(x1, y1, z1)};
}

const BoundBox kUnit{Vector3(0, 0, 0), Vector3(1, 1, 1)};

}  // namespace

TEST(Segment3, PointsAndPlaneParameters) {
  const Segment3 s = seg(0, 0, 0, 4, 2, 0);
  Vector3 p;
  EXPECT_EQ(segment_point_at(p, s, 0.25f), Vector3(1, 0.5f, 0));
  EXPECT_EQ(segment_closest_param(s, Vector3(5, 0, 0)), 1.0f);      // 20 / 20
  EXPECT_EQ(segment_closest_param(s, Vector3(-10, -5, 3)), -2.5f);  // not clamped

  float t = -9;
  EXPECT_EQ(segment_x_plane_param(t, s, 3), 1);
  EXPECT_EQ(t, 0.75f);
  EXPECT_EQ(segment_y_plane_param(t, s, 4), 1);  // beyond the end: t > 1
  EXPECT_EQ(t, 2.0f);
  EXPECT_EQ(segment_z_plane_param(t, s, 0), -1);  // lying in the plane
  EXPECT_EQ(segment_z_plane_param(t, s, 1), 0);   // beside it

  EXPECT_EQ(segment_plane_param(t, s, PlaneEq(1, 0, 0, -2)), 1);
  EXPECT_EQ(t, 0.5f);
  EXPECT_EQ(segment_plane_param(t, s, PlaneEq(0, 0, 1, 0)), -1);
  EXPECT_EQ(segment_plane_param(t, s, PlaneEq(0, 0, 1, -1)), 0);
}

TEST(Segment3, BoxHits) {
  const struct Case {
    Segment3 s;
    bool hit;
    const char* what;
  } cases[] = {
      {seg(0.5f, 0.5f, 0.5f, 5, 5, 5), true, "start inside"},
      {seg(-1, 0.5f, 0.5f, 2, 0.5f, 0.5f), true, "straight through"},
      {seg(-1, -1, -1, 2, 2, 2), true, "through the diagonal"},
      {seg(-1, 0.5f, 0.5f, -0.1f, 0.5f, 0.5f), false, "stops short"},
      {seg(-1, 0.5f, 0.5f, 0.5f, 2, 0.5f), false, "cuts past an edge"},
      // In the face plane z = 1 its z faces give no crossing; passing beside
      // the face it misses, passing over the face the side faces catch it.
      {seg(-1, 0.5f, 1, 0.5f, 2, 1), false, "in a face plane, beside the face"},
      {seg(-1, 0.5f, 1, 2, 0.5f, 1), true, "in a face plane, over the face"},
      {seg(-1, 0.5f, 1.5f, 2, 0.5f, 1.5f), false, "parallel above"},
  };
  for (const Case& c : cases) EXPECT_EQ(segment_intersects_box(c.s, kUnit), c.hit) << c.what;
}

TEST(Segment3, SphereHitsUseTheWholeLine) {
  const BoundSphere s{Vector3(10, 0, 0), 1};
  EXPECT_TRUE(segment_intersects_sphere(seg(9.5f, 0, 0, 20, 20, 20), s));  // end inside
  EXPECT_TRUE(segment_intersects_sphere(seg(0, 0.5f, 0, 10, 0.5f, 0), s));
  // The line runs through the sphere beyond the segment's end: reported.
  EXPECT_TRUE(segment_intersects_sphere(seg(0, 0, 0, 2, 0, 0), s));
  EXPECT_FALSE(segment_intersects_sphere(seg(0, 2, 0, 20, 2, 0), s));
}

TEST(Segment3, TriangleHitsFromTheFront) {
  // Normal (c1 - c0) x (c2 - c0) points up.
  const Triangle3 tri{Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(0, 4, 0)};
  float t = -1, u = -1, v = -1;
  ASSERT_TRUE(segment_triangle(t, seg(1, 2, 2, 1, 2, -2), tri, u, v));
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_FLOAT_EQ(u, 0.25f);
  EXPECT_FLOAT_EQ(v, 0.5f);
  ASSERT_TRUE(segment_triangle(t, seg(1, 1, 8, 1, 1, 6), tri, u, v));
  EXPECT_FLOAT_EQ(t, 4.0f);  // the line hits; t is for the caller to judge

  EXPECT_FALSE(segment_triangle(t, seg(1, 2, -2, 1, 2, 2), tri, u, v));  // from behind
  EXPECT_FALSE(segment_triangle(t, seg(0, 0, 1, 4, 4, 1), tri, u, v));   // parallel
  EXPECT_FALSE(segment_triangle(t, seg(3, 3, 2, 3, 3, -2), tri, u, v));  // outside
  EXPECT_FALSE(segment_triangle(t, seg(-1, 1, 2, -1, 1, -2), tri, u, v));

  // Two-sided: the back hits with the same parameters.
  ASSERT_TRUE(segment_triangle(t, seg(1, 2, -2, 1, 2, 2), tri, u, v, true));
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_FLOAT_EQ(u, 0.25f);
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_FALSE(segment_triangle(t, seg(3, 3, -2, 3, 3, 2), tri, u, v, true));
}
