/*
 * Checks the integer geometry helpers for the nav mesh, then what is left of a mesh after its two
 * clearing calls and how linked triangles refer to each other. The geometry tests call free
 * functions with hand-worked numbers. The mesh tests first build a square through the fixture,
 * triangulate it into two polygons and then query or change the result. Points, polygons and edges
 * are numbered from 1, so 0 or null stands for none.
 */
#include <gtest/gtest.h>

#include "core/plasma.h"
#include "nav_mesh_fixture.h"
#include "path/nav_mesh.h"

namespace {

TEST(NavMeshGeometry, VectorsWrapAt32Bits) {
  NavVec2 a{3, 4}, b{-2, 5};
  EXPECT_EQ(a.cross(b), 3 * 5 - 4 * -2);
  EXPECT_EQ(a.dot(b), -6 + 20);
  EXPECT_EQ(a.length_sq(), 25);
  EXPECT_EQ((a - b).x, 5);
  EXPECT_EQ(a.scaled(-0.5).x, -1);  // toward zero
  // The sum must come out as the lowest i32, where plain signed addition would be undefined in
  // C++.
  NavVec2 big{0x7FFFFFFF, 0};
  EXPECT_EQ((big + NavVec2{1, 0}).x, i32(0x80000000u));
  EXPECT_EQ(NavVec2::of(NavPoint{7, 8, 9}).y, 8);
}

TEST(NavMeshGeometry, SegmentParameters) {
  // P from (0,0) to (10,0); Q from (4,-5) to (4,5): they meet at t = 0.4, u = 0.5.
  NavSegmentParams s;
  ASSERT_TRUE(nav_segment_params({0, 0}, {10, 0}, {4, -5}, {4, 5}, s));
  EXPECT_GT(s.den, 0);
  // The parameters are numerators over den, so 0.4 is checked as t * 10 == 4 * den without a
  // division.
  EXPECT_EQ(s.t * 10, 4 * s.den);
  EXPECT_EQ(s.u * 2, s.den);
  ASSERT_TRUE(nav_segment_params({0, 0}, {10, 0}, {4, 5}, {4, -5}, s));  // den turned positive
  EXPECT_GT(s.den, 0);
  EXPECT_EQ(s.u * 2, s.den);
  EXPECT_FALSE(nav_segment_params({0, 0}, {10, 0}, {0, 3}, {10, 3}, s));
  // Parallel lines leave den at 0, so a caller must test the result before dividing.
  EXPECT_EQ(s.den, 0);

  NavSegmentParamsReal r;
  // The ends differ in z, yet t and u match the flat case: only x and y count.
  ASSERT_TRUE(nav_segment_params(D3DVECTOR{0, 0, 7}, D3DVECTOR{10, 0, 0}, D3DVECTOR{4, 5, 1}, D3DVECTOR{4, -5, 2}, r));
  EXPECT_FLOAT_EQ(r.t / r.den, 0.4f);
  EXPECT_FLOAT_EQ(r.u / r.den, 0.5f);
}

TEST(NavMeshGeometry, DistancesAndScores) {
  EXPECT_EQ(nav_fraction_compare(1, 3, 2, 6), 0);
  // The two differ by less than one part in a billion, which single precision would round to
  // equal.
  EXPECT_EQ(nav_fraction_compare(0x7FFFFFFF, 0x7FFFFFFE, 1, 1), 1);
  EXPECT_EQ(nav_fraction_compare(1, 4, 1, 3), -1);
  EXPECT_EQ(nav_rect_distance_sq(5, 5, 0, 0, 10, 10), 0);
  EXPECT_EQ(nav_rect_distance_sq(-3, 14, 0, 0, 10, 10), 9 + 16);
  EXPECT_DOUBLE_EQ(nav_segment_distance_sq(5, 3, 0, 0, 10, 0), 9);
  EXPECT_DOUBLE_EQ(nav_segment_distance_sq(-3, 4, 0, 0, 10, 0), 25);
  EXPECT_DOUBLE_EQ(nav_segment_distance_sq(13, 4, 0, 0, 10, 0), 25);
  EXPECT_DOUBLE_EQ(nav_segment_distance_sq(1, 1, 4, 4, 4, 4), 18);
  // Before A, over AB (cross squared over length, toward zero) and past B.
  EXPECT_EQ(nav_candidate_score({-2, 1}, {0, 0}, {10, 0}), 5);
  EXPECT_EQ(nav_candidate_score({0, 3}, {0, 0}, {10, 0}), 9);  // t = 0: from A
  // The cross product is 10 * 3 = 30, so the score is 900 / 100 = 9.
  EXPECT_EQ(nav_candidate_score({4, 3}, {0, 0}, {10, 0}), 9);
  EXPECT_EQ(nav_candidate_score({1, 1}, {0, 0}, {3, 3}), 0);
  EXPECT_EQ(nav_candidate_score({2, 0}, {0, 0}, {3, 3}), 2);  // 36 / 18
  EXPECT_EQ(nav_candidate_score({12, 0}, {0, 0}, {10, 0}), 4);
}

TEST(NavMeshLifecycle, ClearingKeepsTheStoresButDropsTheContents) {
  NavMesh mesh;
  navtest::loop(mesh, navtest::square(0, 0, 100));
  mesh.add_assist_line(1, 3);
  mesh.add_block_corner(mesh.add_block(), 1, 1, 1);
  ASSERT_EQ(navtest::triangulate(mesh), 1);
  EXPECT_EQ(mesh.find_polygon(10, 10, 0) != 0, true);

  // Points, lines, polygons and the tree go, but the point array stays allocated and the block
  // stays until clear.
  mesh.free_contents();
  EXPECT_EQ(mesh.polygon_count(), 0);
  EXPECT_EQ(mesh.tree_root(), nullptr);
  EXPECT_EQ(mesh.point_count(), 0);
  EXPECT_EQ(mesh.line_count(NavLineSet::path), 0);
  EXPECT_EQ(mesh.line_count(NavLineSet::assist), 0);
  EXPECT_NE(mesh.points(), nullptr);
  EXPECT_EQ(mesh.block_count(), 1);
  mesh.clear();
  EXPECT_EQ(mesh.block_count(), 0);
  EXPECT_EQ(mesh.find_polygon(10, 10, 0), 0);

  // Heights go with the contents.
  kvtools::NavMeshFile file;
  file.height_mode = 1;
  file.height.header = NavGridRecord{0, 0, 2, 2, 10, 10};
  file.height.samples = {1, 2, 3, 4};
  kvtools::NavMeshFileGrid tile;
  tile.header = NavGridRecord{0, 0, 2, 2, 5, 5};
  tile.samples = {1, 1, 1, 1};
  file.tiles = {tile};
  ASSERT_EQ(navtest::load(mesh, file), 1);
  EXPECT_TRUE(mesh.has_tiles());
  mesh.clear();
  EXPECT_EQ(mesh.height_field(), nullptr);
  EXPECT_FALSE(mesh.has_tiles());
  EXPECT_EQ(mesh.search_stamp_counter(), 0);
  EXPECT_EQ(mesh.size_bonus_weight(), 0);
}

TEST(NavMeshLifecycle, PolygonNeighbourHelpers) {
  NavMesh mesh;
  navtest::loop(mesh, navtest::square(0, 0, 100));
  ASSERT_EQ(navtest::triangulate(mesh), 1);
  NavPolygon* a = mesh.polygon(1);
  NavPolygon* b = mesh.polygon(2);
  EXPECT_EQ(a->neighbour(0), nullptr);
  EXPECT_EQ(a->neighbour(4), nullptr);
  EXPECT_TRUE(a->has_vertex(mesh.point(1)));
  EXPECT_FALSE(b->has_vertex(mesh.point(1)));
  i32 k = a->edge_to(b);
  EXPECT_EQ(a->set_neighbour(k, nullptr, 0), 1);
  EXPECT_EQ(a->edge_to(b), 0);
  EXPECT_NE(b->edge_to(a), 0);  // one way
  // b kept its own link, so its edge number back to a can still be asked for and restores the
  // pair.
  a->set_neighbour(k, b, b->edge_to(a));
  EXPECT_EQ(a->edge_to(b), k);
  EXPECT_EQ(mesh.polygon(0), nullptr);
  EXPECT_EQ(mesh.polygon(3), nullptr);
}

}  // namespace
