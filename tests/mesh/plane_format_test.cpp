/*
 * Converts small planes from one vertex format to another with set_vertex_format and checks what
 * each record keeps, gains or loses. The device capabilities are set first in tests that depend on
 * them, because they decide whether a request for format 5 is met or falls back. Reaching format 5
 * also computes the tangent frame, so positions, normals and coordinates have to be in place
 * before the call. Other tests hold the record structs against the device's format table and
 * follow a conversion into the levels of detail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh_test_util.h"

using meshtest::DeviceCaps;
using meshtest::fill_plane;

namespace {

// get_vertex_data reports the record size of the current format, and size times vertex_count gives
// the length. The bytes are copied out because a conversion does not keep the old format's array.
std::vector<u8> bytes_of(const Plane& p) {
  i32 size = 0;
  const u8* data = p.get_vertex_data(&size);
  return std::vector<u8>(data, data + size_t(size) * size_t(p.vertex_count));
}

// Normalised vectors carry rounding errors, so the components are compared with a tolerance.
void expect_vec(const D3DVECTOR& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5);
  EXPECT_NEAR(v.y, y, 1e-5);
  EXPECT_NEAR(v.z, z, 1e-5);
}

// The right triangle of the tangent example: positions (0,0,0), (1,0,0),
// (0,1,0), coordinates (0,0), (1,0), (0,1), normals (0,0,1).
void right_triangle(Plane& p) {
  // init leaves the plane in format 1, so its records can be written directly as PlaneVertex1.
  p.init(3, 1, 1, 1);
  auto* v = p.vertex_records<PlaneVertex1>();
  v[0] = PlaneVertex1{{0, 0, 0}, {0, 0, 1}, 0xFFFFFFFFu, 0, 0};
  v[1] = PlaneVertex1{{1, 0, 0}, {0, 0, 1}, 0xFFFFFFFFu, 1, 0};
  v[2] = PlaneVertex1{{0, 1, 0}, {0, 0, 1}, 0xFFFFFFFFu, 0, 1};
  p.set_triangle(0, 0, 0, 1, 2);
}

}  // namespace

TEST(PlaneFormat, RoundTripsThroughWiderFormatsKeepEveryByte) {
  DeviceCaps caps(true, false);
  // These formats have room for everything in a format 1 record. Format 4 is left out because it
  // has no normal to give back, and format 7 because converting to it drops the vertices.
  for (u8 wide : {2, 5, 8, 9}) {
    Plane p(1, 0);
    fill_plane(p, 3, 1);
    const std::vector<u8> before = bytes_of(p);
    p.set_vertex_format(wide, nullptr);
    ASSERT_EQ(p.vertex_format, wide);
    EXPECT_EQ(p.vertex_count, 3);
    EXPECT_EQ(p.vertices[0], nullptr);  // only the current format's array stays
    p.set_vertex_format(1, nullptr);
    EXPECT_EQ(bytes_of(p), before) << "through format " << int(wide);
  }
}

TEST(PlaneFormat, RecordCopiesFillTheNewFields) {
  DeviceCaps caps(true, false);
  Plane p2(1, 0);
  fill_plane(p2, 3, 1);
  p2.set_vertex_format(2, nullptr);
  for (int i = 0; i < 3; ++i) {
    const PlaneVertex2& v = p2.vertex_records<PlaneVertex2>()[i];
    // fill_plane gives vertex i the coordinates (i, -i), so each of the five pairs of vertex 2 has
    // to be (2, -2).
    for (const auto& uv : v.uv) {
      EXPECT_EQ(uv[0], float(i));
      EXPECT_EQ(uv[1], -float(i));
    }
  }

  Plane p9(1, 0);
  fill_plane(p9, 3, 1);
  p9.set_vertex_format(9, nullptr);
  // A format 9 record has 56 bytes: the first 36 are as long as a format 1 record, and the other
  // 20 are these five floats.
  const float tail[5] = {1.0f, 0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(p9.get_vertex_data() + i * 56 + 36, tail, 20), 0);

  Plane p8(1, 0);
  fill_plane(p8, 3, 1);
  p8.set_vertex_format(8, nullptr);
  const PlaneVertex8& v8 = p8.vertex_records<PlaneVertex8>()[2];
  EXPECT_EQ(v8.blend_weight, 1.0f);
  expect_vec(v8.normal, 0, 0, 1);
  EXPECT_EQ(v8.color, 0xFF102032u);
  EXPECT_EQ(v8.u, 2.0f);

  Plane p4(1, 0);
  fill_plane(p4, 3, 1);
  p4.set_vertex_format(4, nullptr);
  const PlaneVertex4& v4 = p4.vertex_records<PlaneVertex4>()[2];
  expect_vec(v4.position, 2, 4, 6);
  EXPECT_EQ(v4.color, 0xFF102032u);
  EXPECT_EQ(v4.v, -2.0f);

  // Format 5 drops to format 2 with the coordinate pair copied five times.
  Plane p5(1, 0);
  fill_plane(p5, 3, 1);
  p5.set_vertex_format(5, nullptr);
  p5.set_vertex_format(2, nullptr);
  EXPECT_EQ(p5.vertex_records<PlaneVertex2>()[1].uv[4][1], -1.0f);
}

// The device's format table and the mesh's records describe one layout.
TEST(PlaneFormat, RecordsMatchTheDeviceFormatTable) {
  // normal is the byte offset of the normal within the record, and 0 stands for a format without
  // one.
  struct Case {
    int format;
    size_t size, normal;
  };
  for (const Case& c :
       {Case{1, sizeof(PlaneVertex1), offsetof(PlaneVertex1, normal)},
        Case{2, sizeof(PlaneVertex2), offsetof(PlaneVertex2, normal)}, Case{3, sizeof(PlaneVertex3), 0},
        Case{4, sizeof(PlaneVertex4), 0}, Case{5, sizeof(PlaneVertex5), offsetof(PlaneVertex5, normal)},
        Case{6, sizeof(PlaneVertex6), 0}, Case{7, sizeof(PlaneVertex7), offsetof(PlaneVertex7, normal_a)},
        Case{8, sizeof(PlaneVertex8), offsetof(PlaneVertex8, normal)},
        Case{9, sizeof(PlaneVertex9), offsetof(PlaneVertex9, normal)}}) {
    // sizeof and offsetof take the mesh's side from the structs themselves, so a field added to a
    // record without a change to the table fails here. For format 1 the values are 36 and 12.
    EXPECT_EQ(plane_vertex_size(c.format), c.size) << c.format;
    EXPECT_EQ(plane_vertex_normal_offset(c.format), c.normal) << c.format;
  }
  // The table's format 0 (pre-transformed) is no mesh format.
  EXPECT_EQ(plane_vertex_size(0), 0u);
  EXPECT_EQ(plane_vertex_size(10), 0u);
}

TEST(PlaneFormat, TargetsWithoutData) {
  Plane p(1, 0);
  fill_plane(p, 3, 1);
  p.set_vertex_format(7, nullptr);
  EXPECT_EQ(p.vertex_format, 7);
  // There is no conversion to format 7: the plane takes the new format but loses its vertices,
  // while room for 34 remains.
  EXPECT_EQ(p.vertex_count, 0);
  EXPECT_EQ(p.vertex_capacity, 34);
  // The result is the index of the first new vertex, which is 0 because the count went back to
  // zero.
  EXPECT_EQ(p.add_vertices(2, 31), 0);

  p.set_vertex_format(42, nullptr);  // no such format: nothing happens
  EXPECT_EQ(p.vertex_format, 7);
}

TEST(PlaneFormat, WithoutTangentPathPlainPlanesGetFiveCoordinateSets) {
  DeviceCaps caps(false, false);
  struct Case {
    u8 from, expected;
  };
  // A request for format 5 turns format 1 into 2, and leaves formats 2 and 4 as they are.
  for (const Case& c : {Case{1, 2}, Case{2, 2}, Case{4, 4}}) {
    Plane p(1, 0);
    fill_plane(p, 3, 1);
    p.set_vertex_format(c.from, nullptr);
    p.set_vertex_format(5, nullptr);
    EXPECT_EQ(p.vertex_format, c.expected) << "from " << int(c.from);
    EXPECT_EQ(p.flags & Plane::kFlagTangents, 0);
  }
}

TEST(PlaneFormat, TangentFrameOfTheRightTriangle) {
  DeviceCaps caps(true, true);
  Plane p(1, 0);
  right_triangle(p);
  p.set_vertex_format(5, nullptr);
  ASSERT_EQ(p.vertex_format, 5);
  EXPECT_TRUE(p.flags & Plane::kFlagTangents);
  for (int i = 0; i < 3; ++i) {
    const PlaneVertex5& v = p.vertex_records<PlaneVertex5>()[i];
    expect_vec(v.tangent, 1, 0, 0);
    expect_vec(v.unit_normal, 0, 0, 1);
    // The binormal is t x n, here (1, 0, 0) x (0, 0, 1) = (0, -1, 0), so it points against the
    // direction in which v grows.
    expect_vec(v.binormal, 0, -1, 0);
  }

  // Computed once: a second call leaves the frame alone.
  auto& v0 = p.vertex_records<PlaneVertex5>()[0];
  // A second computation would turn the unit normal to (0, 1, 0), so the old value below shows
  // that the frame was not touched.
  v0.normal = {0, 5, 0};
  EXPECT_EQ(p.compute_tangents(), 1);
  expect_vec(v0.unit_normal, 0, 0, 1);

  // Mirrored coordinates flip the handedness: the binormal becomes n x t.
  Plane m(1, 0);
  right_triangle(m);
  // Changed while still in format 1, since the frame is computed during the conversion.
  m.vertex_records<PlaneVertex1>()[2].v = -1;
  m.set_vertex_format(5, nullptr);
  expect_vec(m.vertex_records<PlaneVertex5>()[0].binormal, 0, 1, 0);

  p.set_tangent_lighting(true);
  EXPECT_TRUE(p.tangent_lighting());
}

TEST(PlaneFormat, TangentFrameWithoutTriangles) {
  DeviceCaps caps(true, false);
  Plane p(1, 0);
  right_triangle(p);
  p.vertex_records<PlaneVertex1>()[1].normal = {0, 0, 4};  // normalised on the way
  p.vertex_records<PlaneVertex1>()[2].normal = {0, 0, 0};  // stays zero, no NaN
  p.set_triangle(0, 0, 0, 1, 0xFFFF);                      // a line has no frame
  p.set_vertex_format(5, nullptr);
  const auto* v = p.vertex_records<PlaneVertex5>();
  // No triangle adds to the vertices: the frame starts from (1, 1, 1).
  const float h = std::sqrt(0.5f);
  // The normal's share is taken out of (1, 1, 1), which leaves (1, 1, 0), and normalising gives
  // (h, h, 0). The binormal t x n is then (h, -h, 0).
  expect_vec(v[1].tangent, h, h, 0);
  expect_vec(v[1].unit_normal, 0, 0, 1);
  expect_vec(v[1].binormal, h, -h, 0);
  EXPECT_FALSE(std::isnan(v[2].tangent.x) || std::isnan(v[2].binormal.x));
  expect_vec(v[2].unit_normal, 0, 0, 0);

  // Corners past the vertices are skipped, not read.
  Plane q(1, 0);
  right_triangle(q);
  // Vertex 7 does not exist, so the whole triangle is dropped, and its valid corner 0 also keeps
  // the frame made from the starting value.
  q.set_triangle(0, 0, 0, 1, 7);
  q.set_vertex_format(5, nullptr);
  expect_vec(q.vertex_records<PlaneVertex5>()[0].tangent, h, h, 0);
}

TEST(PlaneFormat, LevelsOfDetailFollowAndSettersCheckTheFormat) {
  DeviceCaps caps(true, false);
  Plane p(1, 0);
  fill_plane(p, 3, 1);
  Plane* sub = p.create_lod(1, nullptr);
  sub->init(2, 0, 0, 0);
  p.set_vertex_format(9, nullptr);
  // The level is converted along with its parent and keeps its own two vertices.
  EXPECT_EQ(sub->vertex_format, 9);
  EXPECT_EQ(sub->vertex_count, 2);

  p.set_tangent_lighting(true);  // format 9: unchanged
  EXPECT_FALSE(p.tangent_lighting());
  EXPECT_EQ(p.compute_tangents(), 0);  // no tangent fields to fill

  Plane c(1, 0);
  fill_plane(c, 2, 1);
  c.set_vertex_colors(0x00ABCDEFu);
  // The alpha passed in was 0; the setter makes the colours opaque.
  EXPECT_EQ(c.vertex_records<PlaneVertex1>()[1].color, 0xFFABCDEFu);
}
