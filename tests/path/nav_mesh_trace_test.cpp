/*
 * Drives the mesh's movement queries over grids of 100-unit squares: leaving one polygon, walking
 * until something stops the line, fitting a circle and laying an existing path over the mesh
 * again. The squares are numbered from 1 along x first, so in a 2 by 2 grid square 2 lies to the
 * right of 1 and square 3 above it. Some tests close a square through its block_state and then
 * expect its edges to act as walls. Small helpers turn circle results and paths into plain values
 * that can be compared.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "nav_path_fixture.h"
#include "path/nav_mesh.h"
#include "path/nav_path.h"

namespace {

using navtest::square_grid;

TEST(NavMeshTrace, ASegmentLeavesEndsInsideOrMissesThePolygon) {
  NavMesh mesh;
  ASSERT_EQ(square_grid(mesh, 2, 2), 1);
  // Result 1 means the segment leaves through an edge, 0 that it ends inside and 2 that it misses
  // the polygon; neighbour 0 marks an outer edge.
  struct Case {
    NavVec2 from, to;
    int result;
    i32 neighbour;
    NavVec2 exit;
  } cases[] = {
      {{50, 50}, {150, 50}, 1, 2, {100, 50}},  // into the square on the right
      {{50, 50}, {50, 250}, 1, 3, {50, 100}},  // into the one above
      {{50, 50}, {-50, 50}, 1, 0, {0, 50}},    // through the boundary
      {{50, 50}, {80, 70}, 0, 0, {}},          // ends inside
      {{150, 50}, {250, 50}, 2, 0, {}},        // the polygon lies behind
      {{-300, 50}, {-200, 50}, 2, 0, {}},      // and beyond the end
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that a boundary exit really writes 0.
    i32 neighbour = -1;
    NavVec2 exit{-1, -1};
    EXPECT_EQ(mesh.trace_segment(neighbour, exit, 1, c.from, c.to), c.result) << c.to.x << "," << c.to.y;
    D3DVECTOR exit3{};
    i32 neighbour3 = -1;
    D3DVECTOR from{float(c.from.x), float(c.from.y), 0}, to{float(c.to.x), float(c.to.y), 10};
    EXPECT_EQ(mesh.trace_segment_3d(neighbour3, exit3, 1, from, to), c.result);
    if (c.result != 1) continue;
    EXPECT_EQ(neighbour, c.neighbour);
    EXPECT_EQ(neighbour3, c.neighbour);
    EXPECT_EQ(exit.x, c.exit.x);
    EXPECT_EQ(exit.y, c.exit.y);
    EXPECT_FLOAT_EQ(exit3.x, float(c.exit.x));
    EXPECT_FLOAT_EQ(exit3.y, float(c.exit.y));
  }
}

TEST(NavMeshTrace, AWalkStopsAtWallsAndClosedPolygons) {
  NavMesh mesh;
  ASSERT_EQ(square_grid(mesh, 4, 1), 1);
  mesh.polygon(4)->block_state = 1;
  struct Case {
    const char* what;
    float tx, ty;
    int result;
    float end_x, end_y;
  } cases[] = {
      {"target in reach", 250, 50, 2, 250, 50},
      {"closed polygon 5 short", 305, 50, 2, 300, 50},
      {"closed polygon 50 short", 350, 50, 1, 300, 50},
      {"boundary 50 short", 50, 150, 1, 50, 100},
  };
  for (const Case& c : cases) {
    // walk_ray overwrites the target with the place it stopped, so each case works on copies.
    // Stopping 5 short still counts as arrival, 50 short does not.
    float tx = c.tx, ty = c.ty, tz = 0;
    EXPECT_EQ(mesh.walk_ray(50, 50, 0, tx, ty, tz, 0, 0), c.result) << c.what;
    EXPECT_FLOAT_EQ(tx, c.end_x) << c.what;
    EXPECT_FLOAT_EQ(ty, c.end_y) << c.what;
  }
  mesh.polygon(4)->block_state = -1;  // open to a mover without size
  float tx = 350, ty = 50, tz = 0;
  EXPECT_EQ(mesh.walk_ray(50, 50, 0, tx, ty, tz, 0, 1), 2);
  // tx still holds what the first walk left in it; with size 10 the same square now stops the walk
  // at its edge x = 300.
  EXPECT_EQ(mesh.walk_ray(50, 50, 0, tx, ty, tz, 10, 1), 1);
  EXPECT_FLOAT_EQ(tx, 300);
  NavMesh empty;
  EXPECT_EQ(empty.walk_ray(50, 50, 0, tx, ty, tz, 0, 0), 0);
}

}  // namespace

namespace {

// a and b are the ends of the wall that was met and mean something only when fits is false.
struct Circle {
  bool fits;
  D3DVECTOR a{}, b{};
};

Circle circle(NavMesh& mesh, i32 id, float tx, float ty, float radius, float fx = 50, float fy = 50) {
  Circle c;
  c.fits = mesh.polygon(id)->check_circle(fx, fy, tx, ty, c.a, c.b, radius, false);
  return c;
}

void expect_wall(const Circle& c, float ax, float ay, float bx, float by) {
  EXPECT_FALSE(c.fits);
  EXPECT_FLOAT_EQ(c.a.x, ax);
  EXPECT_FLOAT_EQ(c.a.y, ay);
  EXPECT_FLOAT_EQ(c.b.x, bx);
  EXPECT_FLOAT_EQ(c.b.y, by);
}

TEST(NavMeshClearance, ACircleFitsOnOpenGroundAndReportsTheWallItMeets) {
  NavMesh mesh;
  ASSERT_EQ(square_grid(mesh, 4, 1), 1);
  EXPECT_TRUE(circle(mesh, 1, 99, 99, 0).fits);  // no radius fits anywhere
  EXPECT_TRUE(circle(mesh, 2, 150, 50, 10).fits);
  EXPECT_TRUE(circle(mesh, 2, 105, 50, 10).fits);  // reaches into open square 1
  expect_wall(circle(mesh, 1, 50, 95, 10), 100, 100, 0, 100);
  // Closing square 2 turns the shared edge x = 100 into a wall; the circle reaches x = 105.
  mesh.polygon(2)->block_state = 1;
  expect_wall(circle(mesh, 1, 95, 50, 10), 100, 0, 100, 100);
  // Square 3 is open but leads to the closed square across the circle.
  expect_wall(circle(mesh, 3, 205, 50, 10, 250, 50), 200, 100, 200, 0);
  EXPECT_FALSE(circle(mesh, 2, 150, 50, 0).fits);  // closed

  // Beside a corner of open ground whose far square is closed: the wall is
  // a short one through the target, square to the corner.
  NavMesh grid;
  ASSERT_EQ(square_grid(grid, 2, 2), 1);
  grid.polygon(4)->block_state = 1;
  // The corner (100, 100) is about 7.07 from the target, inside the radius of 10. From (85, 85) it
  // is about 21.2 away.
  expect_wall(circle(grid, 1, 95, 95, 10), 95, 95, 100, 90);
  EXPECT_TRUE(circle(grid, 1, 85, 85, 10).fits);
}

TEST(NavMeshClearance, ADiagonalBoundaryIsAWall) {
  NavMesh mesh;
  kvtools::NavMeshFile file;
  file.points = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
  file.polygons = {navtest::file_polygon({1, 2, 3})};
  ASSERT_EQ(navtest::load(mesh, file), 1);
  // The slanted edge x + y = 100 is 10 / sqrt(2), about 7.07, from (45, 45).
  expect_wall(circle(mesh, 1, 45, 45, 10, 10, 10), 100, 0, 0, 100);
  EXPECT_TRUE(circle(mesh, 1, 30, 30, 10, 10, 10).fits);
}

}  // namespace

namespace {

// A path through the points in visiting order (the first is the start).
NavPath path_through(std::initializer_list<std::pair<float, float>> points) {
  std::vector<std::pair<float, float>> p(points);
  NavPath path;
  path.reset(p.front().first, p.front().second, 0.0f, p.back().first, p.back().second, 0.0f);
  // The inner points go in from last to first. At least two points are needed, as size() - 2 is
  // unsigned; with exactly two the loop does not run.
  for (size_t i = p.size() - 2; i >= 1; --i)
    path.add_waypoint(NavWaypoint::plain(i32(p[i].first), i32(p[i].second), 0));
  return path;
}

std::vector<std::pair<float, float>> points_of(const NavPath& path) {
  std::vector<std::pair<float, float>> out;
  // count() is the index of the last point, so the bound is inclusive.
  for (i32 n = 0; n <= path.count(); ++n) out.emplace_back(path.get(n)->x, path.get(n)->y);
  return out;
}

using Points = std::vector<std::pair<float, float>>;

TEST(NavMeshProject, ALegIsTracedAgainInVisitingOrder) {
  NavMesh mesh;
  ASSERT_EQ(square_grid(mesh, 4, 1), 1);
  NavPath out;
  // Shifted by (10, 0) onto the mesh.
  mesh.project_path(out, path_through({{40, 50}, {340, 50}}), 10, 0, 1);
  EXPECT_EQ(points_of(out), (Points{{50, 50}, {100, 50}, {200, 50}, {300, 50}, {350, 50}}));
  for (i32 n = 1; n < out.count(); ++n) EXPECT_EQ(out.get(n)->a[0], i32(out.get(n)->x));
}

TEST(NavMeshProject, CollinearPointsJoinOneLegAndEachLegEndIsKept) {
  NavMesh mesh;
  ASSERT_EQ(square_grid(mesh, 3, 2), 1);
  NavPath out;
  mesh.project_path(out, path_through({{50, 50}, {150, 50}, {250, 50}, {250, 150}}), 0, 0, 1);
  // (150, 50) lies on the straight run and drops out, while the turn at (250, 50) stays.
  EXPECT_EQ(points_of(out), (Points{{50, 50}, {100, 50}, {200, 50}, {250, 50}, {250, 100}, {250, 150}}));
}

TEST(NavMeshProject, TracingStopsAtABoundaryOrBehindTheStart) {
  NavMesh mesh;
  ASSERT_EQ(square_grid(mesh, 3, 1), 1);
  NavPath out;
  mesh.project_path(out, path_through({{50, 50}, {450, 50}, {450, 90}}), 0, 0, 1);
  // The grid ends at x = 300: no point is made there, and nothing of the second leg appears.
  EXPECT_EQ(points_of(out), (Points{{50, 50}, {100, 50}, {200, 50}}));
  // A start polygon beyond the first leg's end reaches nothing.
  mesh.project_path(out, path_through({{50, 50}, {150, 50}}), 0, 0, 3);
  EXPECT_TRUE(out.is_empty());
  NavPath empty;
  mesh.project_path(out, empty, 0, 0, 1);
  EXPECT_TRUE(out.is_empty());
}

}  // namespace
