/*
 * Exercises the merging of neighbouring polygons into larger convex ones and the cases in which a
 * pair must stay apart. Each mesh is triangulated from an outline or loaded from a small file,
 * then merged in passes until a pass reports 0. The tests then compare what merging has to
 * preserve: total area, cost classes and the links between neighbours. Polygons must exist before
 * a merge can do anything, and a lookup tree built earlier does not survive a pass that merges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nav_mesh_fixture.h"
#include "path/nav_mesh.h"

namespace {

using navtest::loop;
using navtest::square;
using navtest::triangulate;

// Adds up doubled areas, so the sum stays an exact integer and can be compared for equality before
// and after a merge.
i64 total_area(const NavMesh& mesh) {
  i64 sum = 0;
  for (i32 i = 1; i <= mesh.polygon_count(); ++i) sum += navtest::twice_area(*mesh.polygon(i));
  return sum;
}

// Dense ids, owners, and links that lead back across the same edge.
void expect_consistent(const NavMesh& mesh) {
  for (i32 i = 1; i <= mesh.polygon_count(); ++i) {
    const NavPolygon& p = *mesh.polygon(i);
    EXPECT_EQ(p.id, i);
    EXPECT_EQ(p.mesh, &mesh);
    EXPECT_GT(navtest::twice_area(p), 0);
    EXPECT_TRUE(navtest::centre_is_corner_mean(p)) << "polygon " << i;
    for (i32 k = 1; k <= p.vertex_count; ++k) {
      const NavPolygon* n = p.neighbour(k);
      if (!n) continue;
      i32 back = n->edge_to(&p);
      // Edges count from 1 and 0 means no link back, so the test stops here before 0 is used as an
      // edge. Both polygons turn the same way, hence the shared edge runs in opposite directions:
      // its start in one is its end in the other.
      ASSERT_NE(back, 0);
      EXPECT_EQ(n->vertex(back), p.vertex(k + 1));
      EXPECT_EQ(n->vertex(back + 1), p.vertex(k));
    }
  }
}

// Merges until a pass merges nothing; gives the number of merging passes.
int merge_all(NavMesh& mesh, int check_planes) {
  int passes = 0;
  while (mesh.merge_polygons(check_planes)) ++passes;
  return passes;
}

TEST(NavMeshMerge, TwoTrianglesOfASquareBecomeOne) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  ASSERT_EQ(triangulate(mesh), 1);
  EXPECT_NE(mesh.find_polygon(10, 10, 0), 0);  // builds the tree
  EXPECT_EQ(mesh.merge_polygons(0), 1);
  // The tree described the two old triangles, so the merge has to drop it; the lookup below works
  // on a tree of the merged polygon.
  EXPECT_EQ(mesh.tree_root(), nullptr);
  ASSERT_EQ(mesh.polygon_count(), 1);
  const NavPolygon& q = *mesh.polygon(1);
  EXPECT_EQ(q.vertex_count, 4);
  EXPECT_EQ(q.cost_class, 1);
  EXPECT_EQ(navtest::twice_area(q), 2 * 100 * 100);
  EXPECT_EQ(mesh.merge_polygons(0), 0);
  EXPECT_EQ(mesh.find_polygon(10, 10, 0), 1);
  NavMesh empty;
  EXPECT_EQ(empty.merge_polygons(1), 0);
}

TEST(NavMeshMerge, PairsThatWouldNotStayConvexStayApart) {
  // The corner (100, 30) bends inward: its turn is 100 * -30 - 30 * 100 = -6000. In the second
  // outline the turn at (100, 0) is exactly 0, which is refused as well.
  const navtest::Coords arrow = {{0, 0}, {100, 30}, {200, 0}, {100, 100}};
  const navtest::Coords straight = {{0, 0}, {100, 0}, {200, 0}, {0, 100}};  // three in a line
  for (const auto& outline : {arrow, straight}) {
    NavMesh mesh;
    loop(mesh, outline);
    ASSERT_EQ(triangulate(mesh), 1);
    ASSERT_EQ(mesh.polygon_count(), 2);
    // The two are linked, so the refusal below comes from their shape and not from a missing
    // neighbour.
    ASSERT_NE(mesh.polygon(1)->edge_to(mesh.polygon(2)), 0);
    EXPECT_EQ(mesh.merge_polygons(0), 0);
    EXPECT_EQ(mesh.polygon_count(), 2);
  }
}

TEST(NavMeshMerge, CostClassesNeverMix) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  ASSERT_EQ(triangulate(mesh, 0), 1);
  // The square to the right, from secondary lines over the shared edge.
  mesh.add_point(200, 0, 0);
  mesh.add_point(200, 100, 0);
  mesh.add_secondary_line(2, 5);
  mesh.add_secondary_line(5, 6);
  mesh.add_secondary_line(6, 3);
  mesh.add_secondary_line(3, 2);
  ASSERT_EQ(triangulate(mesh, 1), 1);
  ASSERT_EQ(mesh.polygon_count(), 4);
  // A single pass joins both pairs, one in each class, and takes the count from 4 to 2.
  EXPECT_EQ(merge_all(mesh, 0), 1);
  ASSERT_EQ(mesh.polygon_count(), 2);
  EXPECT_NE(mesh.polygon(1)->cost_class, mesh.polygon(2)->cost_class);
  expect_consistent(mesh);
  EXPECT_NE(mesh.polygon(1)->edge_to(mesh.polygon(2)), 0);
}

TEST(NavMeshMerge, CheckingPlanesKeepsASlopeApartFromTheFlat) {
  for (int check : {1, 0}) {
    NavMesh mesh;
    mesh.add_point(0, 0, 0);
    mesh.add_point(100, 0, 0);
    // Three corners lie at height 0 and this one at 50, so the two triangles differ in plane
    // whichever diagonal is cut.
    mesh.add_point(100, 100, 50);
    mesh.add_point(0, 100, 0);
    for (i32 i = 1; i <= 4; ++i) mesh.add_path_line(i, i % 4 + 1);
    ASSERT_EQ(triangulate(mesh), 1);
    EXPECT_EQ(mesh.merge_polygons(check), check ? 0 : 1);
  }
  // Two halves of one tilted plane still merge with the check.
  NavMesh tilted;
  tilted.add_point(0, 0, 0);
  tilted.add_point(100, 0, 30);
  tilted.add_point(100, 100, 30);
  tilted.add_point(0, 100, 0);
  for (i32 i = 1; i <= 4; ++i) tilted.add_path_line(i, i % 4 + 1);
  ASSERT_EQ(triangulate(tilted), 1);
  EXPECT_EQ(tilted.merge_polygons(1), 1);
}

TEST(NavMeshMerge, MergedPolygonsStopAt32Corners) {
  NavMesh mesh;
  navtest::Coords circle;
  const int n = 40;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    circle.push_back({i32(std::lround(1000 * std::cos(a))), i32(std::lround(1000 * std::sin(a)))});
  }
  loop(mesh, circle);
  ASSERT_EQ(triangulate(mesh), 1);
  i64 area = total_area(mesh);
  EXPECT_GE(merge_all(mesh, 1), 1);
  // 40 corners cannot fit into one polygon of 32, so at least two remain.
  EXPECT_GE(mesh.polygon_count(), 2);
  i32 largest = 0;
  for (i32 i = 1; i <= mesh.polygon_count(); ++i) largest = std::max(largest, mesh.polygon(i)->vertex_count);
  EXPECT_LE(largest, 32);
  EXPECT_GT(largest, 20);
  EXPECT_EQ(total_area(mesh), area);
  expect_consistent(mesh);
}

TEST(NavMeshMerge, APolygonNamedItsOwnNeighbourIsNotMergedWithItself) {
  kvtools::NavMeshFile file;
  file.points = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  file.polygons = {navtest::file_polygon({1, 2, 3}), navtest::file_polygon({1, 3, 4})};
  // A link names a polygon and its edge, then the other polygon and its edge. The first ties edges
  // 1 and 2 of polygon 1 to each other; the second is the real shared edge between points 1 and 3.
  file.links = {{1, 1, 1, 2}, {1, 3, 2, 1}};
  NavMesh mesh;
  ASSERT_EQ(navtest::load(mesh, file), 1);
  ASSERT_EQ(mesh.polygon(1)->neighbour(1), mesh.polygon(1));
  EXPECT_EQ(mesh.merge_polygons(0), 1);
  ASSERT_EQ(mesh.polygon_count(), 1);
  // The pair's links into itself are dropped, not left to a freed polygon.
  for (i32 k = 1; k <= 4; ++k) EXPECT_EQ(mesh.polygon(1)->neighbour(k), nullptr);
}

TEST(NavMeshMerge, AMergedMeshKeepsItsLinksAndArea) {
  NavMesh mesh;
  loop(mesh, {{0, 0}, {400, 0}, {400, 300}, {250, 300}, {250, 120}, {150, 120}, {150, 300}, {0, 300}});
  loop(mesh, {{50, 50}, {50, 80}, {80, 80}, {80, 50}});  // a hole
  ASSERT_EQ(triangulate(mesh), 1);
  i64 area = total_area(mesh);
  i32 before = mesh.polygon_count();
  merge_all(mesh, 0);
  EXPECT_LT(mesh.polygon_count(), before);
  EXPECT_EQ(total_area(mesh), area);
  expect_consistent(mesh);
  mesh.label_components();
  for (i32 i = 1; i <= mesh.polygon_count(); ++i) EXPECT_EQ(mesh.polygon(i)->component, 0);
}

}  // namespace
