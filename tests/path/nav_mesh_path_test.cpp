/*
 * Covers path searches on two levels: inside one mesh, in the mesh's own coordinates, and through
 * the global nav_mesh_set, in world positions. Small grids of 100-unit squares make the expected
 * portals easy to work out by hand. The later tests also follow a mover from polygon to polygon
 * and ask for the height and normal of the ground below it. Meshes used through the set are
 * registered by fixture structs for the length of one test, because the set is shared by all of
 * them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "nav_path_fixture.h"
#include "path/nav_mesh.h"
#include "path/nav_mesh_set.h"
#include "path/nav_path.h"

namespace {

using navtest::square_grid;

// The two values can differ: a goal with a fraction gives result 0 even when its polygon was
// reached, while a whole-numbered goal that is reached gives 1.
struct Found {
  int result;
  bool reached;
};

// Searches at height 0 with coordinates relative to the mesh. A start of 0 names no polygon and
// leaves finding it to the mesh. The path may hold an earlier result, which the search replaces.
Found search(NavMesh& mesh, NavPath& path, float sx, float sy, float gx, float gy, float size = 0, i32 start = 0,
             i32 limit = 500) {
  bool reached = false;
  int result = mesh.find_path(sx, sy, 0, gx, gy, 0, path, size, start, limit, 0, 0, -1, &reached);
  return {result, reached};
}

// The x of every portal crossed, in visiting order, and the y on a line.
std::vector<i32> portal_xs(const NavPath& path) {
  // Waypoint 0 is the start and the last one the destination, so the loop covers just the portals
  // between them. One end is enough for x, as both ends of a vertical grid line share it.
  std::vector<i32> xs;
  for (i32 n = 1; n < path.count(); ++n) xs.push_back(path.get(n)->a[0]);
  return xs;
}

TEST(NavMeshPath, StartAndGoalInOnePolygonGiveOnlyTheDestination) {
  NavMesh mesh;
  ASSERT_EQ(square_grid(mesh, 3, 1), 1);
  NavPath path;
  Found whole = search(mesh, path, 10, 10, 60, 70);
  EXPECT_EQ(whole.result, 1);
  EXPECT_TRUE(whole.reached);
  ASSERT_EQ(path.count(), 1);
  EXPECT_EQ(path.get(1)->x, 60);
  Found fractional = search(mesh, path, 10, 10, 60.5f, 70);
  EXPECT_EQ(fractional.result, 0);
  EXPECT_TRUE(fractional.reached);
  EXPECT_EQ(path.count(), 1);
}

TEST(NavMeshPath, AGoalThreePolygonsAwayIsReachedThroughTwoPortals) {
  NavMesh mesh;
  ASSERT_EQ(square_grid(mesh, 4, 1), 1);
  NavPath path;
  Found f = search(mesh, path, 50, 50, 250.5f, 50);
  EXPECT_EQ(f.result, 0);
  EXPECT_TRUE(f.reached);
  ASSERT_EQ(path.count(), 3);
  EXPECT_EQ(portal_xs(path), (std::vector<i32>{100, 200}));
  EXPECT_EQ(path.get(3)->x, 250);  // truncated
  EXPECT_EQ(search(mesh, path, 50, 50, 250, 50).result, 1);
  // Two searches have run on this mesh by now, so a change in how often a search advances the
  // counter shows here.
  EXPECT_EQ(mesh.search_stamp_counter(), 3);
}

// Three squares in a row over three below: the direct route runs along the
// bottom row through square 2.
TEST(NavMeshPath, BlockedAndCostlyPolygonsAreWalkedAround) {
  // A block state of 1 closes the square even to a mover of size 0. With -1 the size decides: 150
  // still passes and 250 does not.
  struct Case {
    const char* what;
    i32 block_state, cost_class;
    float size;
    bool around;
  } cases[] = {
      {"open", 0, 1, 0, false},
      {"closed to sized movers, small mover", -1, 1, 150, false},
      {"closed to sized movers, large mover", -1, 1, 250, true},
      {"closed", 1, 1, 0, true},
      {"class 4 on the short route", 0, 4, 0, true},
  };
  for (const Case& c : cases) {
    NavMesh mesh;
    ASSERT_EQ(square_grid(mesh, 3, 2), 1);
    mesh.polygon(2)->block_state = c.block_state;
    mesh.polygon(2)->cost_class = i16(c.cost_class);
    NavPath path;
    Found f = search(mesh, path, 50, 50, 250, 50, c.size, 1);
    EXPECT_EQ(f.result, 1) << c.what;
    bool up = false;
    // A portal between two squares of the upper row runs from y 100 to 200, while one in the
    // bottom row ends at 100. An end at 200 therefore proves the detour.
    for (i32 n = 1; n < path.count(); ++n) up = up || path.get(n)->a[1] == 200 || path.get(n)->b[1] == 200;
    EXPECT_EQ(up, c.around) << c.what;
    // The direct route 1, 2, 3 crosses two portals and the detour 1, 4, 5, 6, 3 crosses four; the
    // destination adds one to each.
    EXPECT_EQ(path.count(), c.around ? 5 : 3) << c.what;
  }
}

TEST(NavMeshPath, AnUnreachableGoalGivesAPartialPathToTheBestPolygonsExit) {
  NavMesh mesh;
  ASSERT_EQ(square_grid(mesh, 4, 1), 1);
  NavPath path;
  // One pass: the start is closed, its neighbour waits in the open list and
  // ranks best (h 200 + g 100 / 16 against 300).
  Found f = search(mesh, path, 50, 50, 350, 50, 0, 0, 1);
  EXPECT_EQ(f.result, 0);
  EXPECT_FALSE(f.reached);
  ASSERT_EQ(path.count(), 2);
  EXPECT_EQ(path.get(1)->a[0], 100);
  EXPECT_EQ(path.get(2)->x, 200);  // leaves square 2 toward the goal
  EXPECT_EQ(path.get(2)->y, 50);

  // This time the pass limit is not the cause: with square 3 closed the corridor has no route, and
  // the path still ends at the border of square 2.
  mesh.polygon(3)->block_state = 1;
  f = search(mesh, path, 50, 50, 350, 50);
  EXPECT_FALSE(f.reached);
  EXPECT_EQ(path.get(path.count())->x, 200);
}

TEST(NavMeshPath, RepeatedSearchesOverAWideGridStayConsistent) {
  NavMesh mesh;
  // Raised off the ground, so that a centre's height counts too.
  ASSERT_EQ(square_grid(mesh, 12, 12, 100, 37), 1);
  // Closes 20 squares: 3, 10, 17 and so on up to 136. The start in square 1 and the goal in square
  // 144 stay open.
  for (i32 k = 3; k < 140; k += 7) mesh.polygon(k)->block_state = 1;
  // The centres the search steps between hold from the load on, before any
  // search touches a polygon.
  for (i32 i = 1; i <= mesh.polygon_count(); ++i)
    ASSERT_TRUE(navtest::centre_is_corner_mean(*mesh.polygon(i))) << "polygon " << i;
  NavPath path;
  // The same mesh and path serve all rounds, so marks left on the polygons by one search must not
  // disturb the next.
  for (i32 round = 0; round < 3; ++round) {
    Found f = search(mesh, path, 50, 50, 1150, 1150);
    ASSERT_EQ(f.result, 1);
    // Consecutive waypoints lie on edges of neighbouring open squares.
    for (i32 n = 1; n < path.count(); ++n) {
      // Grid edges run along x or y, so the two ends of a true portal agree in one coordinate.
      const NavWaypoint& w = *path.get(n);
      EXPECT_TRUE(w.a[0] == w.b[0] || w.a[1] == w.b[1]);
    }
    EXPECT_EQ(path.get(path.count())->x, 1150);
  }
}

}  // namespace

namespace {

// The ratio is z divided by the horizontal length, so the normal need not have length 1: (0.3,
// 0.4, 0.25) gives 0.25 / 0.5 = 0.5. The cases place the walkable limit above 0.4 and no higher
// than 0.5.
TEST(NavMeshSetPath, SlopeRatioDecidesWhatIsWalkable) {
  struct Case {
    D3DVECTOR normal;
    float ratio;
    bool walkable;
  } cases[] = {
      {{0.3f, 0.4f, 0.25f}, 0.5f, true}, {{0.3f, 0.4f, 0.2f}, 0.4f, false}, {{0, -0.6f, 0.8f}, 0.8f / 0.6f, true}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(slope_ratio(c.normal), c.ratio);
    EXPECT_EQ(slope_ratio(c.normal) >= kWalkableSlope, c.walkable);
  }
  // An upright normal has horizontal length 0; the infinite ratio passes the walkable comparison
  // without a special case.
  EXPECT_EQ(slope_ratio(D3DVECTOR{0, 0, 1}), std::numeric_limits<float>::infinity());
}

// A corridor of four squares placed at (1000, 2000) for one test.
struct PlacedCorridor {
  NavMesh mesh;
  PlacedCorridor() {
    EXPECT_EQ(square_grid(mesh, 4, 1), 1);
    BoundBox box;
    box.min = Vector3{1000, 2000, -100};
    box.max = Vector3{1400, 2100, 100};
    nav_mesh_set.add(&mesh, nullptr, 1000, 2000, box);
  }
  // The body of the destructor runs before the mesh member is destroyed, so the set is told to let
  // go of the mesh while it still exists.
  ~PlacedCorridor() { nav_mesh_set.remove(&mesh, nullptr); }
};

TEST(NavMeshSetPath, AFractionalDestinationGetsItsPathInWorldPositions) {
  PlacedCorridor placed;
  NavPath path;
  float length = -1;
  // The set takes world positions: 1050 is 50 in the mesh placed at 1000. It succeeds for this
  // destination although the mesh's own search returns 0 for a goal with a fraction.
  ASSERT_TRUE(nav_mesh_set.find_path(&placed.mesh, 1050, 2050, 0, 1250.5f, 2050.25f, 0, 0, 0, path, length));
  ASSERT_EQ(path.count(), 3);
  EXPECT_EQ(path.get(0)->x, 1050);
  EXPECT_EQ(path.get(1)->x, 1100);
  EXPECT_EQ(path.get(3)->x, 1250);
  EXPECT_EQ(path.get(3)->y, 2050);
  // Measured to the truncated destination: 1250 - 1050 = 200.
  EXPECT_FLOAT_EQ(length, 200);
  // A path that holds waypoints is left alone.
  EXPECT_FALSE(nav_mesh_set.find_path(&placed.mesh, 1050, 2050, 0, 1350, 2050, 0, 0, 0, path, length));
  EXPECT_EQ(path.count(), 3);
}

// A destination exactly 8 away is still refused, and 1450 lies past the placement's edge at 1400.
TEST(NavMeshSetPath, RefusalsLeaveAnEmptyPath) {
  PlacedCorridor placed;
  NavMesh unplaced;
  struct Case {
    const char* what;
    NavMesh* mesh;
    float tx, ty;
  } cases[] = {
      {"8.0 apart", &placed.mesh, 1058, 2050},      {"destination outside the placement", &placed.mesh, 1450, 2050},
      {"the same point", &placed.mesh, 1050, 2050}, {"no mesh", nullptr, 1250, 2050},
      {"mesh not placed", &unplaced, 1250, 2050},
  };
  for (const Case& c : cases) {
    // A fresh path for each case, since a path that already holds waypoints would be refused for
    // that reason alone.
    NavPath path;
    float length = -1;
    EXPECT_FALSE(nav_mesh_set.find_path(c.mesh, 1050, 2050, 0, c.tx, c.ty, 0, 0, 0, path, length)) << c.what;
    EXPECT_TRUE(path.is_empty()) << c.what;
  }
  NavPath path;
  float length = -1;
  // Closing square 2 cuts the corridor between start and goal. The set discards the partial path
  // that a mesh search would leave and sets the length to 0.
  placed.mesh.polygon(2)->block_state = 1;
  EXPECT_FALSE(nav_mesh_set.find_path(&placed.mesh, 1050, 2050, 0, 1350, 2050, 0, 0, 0, path, length));
  EXPECT_TRUE(path.is_empty());
  EXPECT_EQ(length, 0);
}

}  // namespace

namespace {

TEST(NavMeshSetGround, TrackingFollowsAMoveAndFallsBackToTheTable) {
  PlacedCorridor placed;
  NavMesh* mesh = &placed.mesh;
  i32 id = 1;
  // The move from 1050 to 1250 crosses squares 1 and 2 and ends in 3; the id is updated in place.
  EXPECT_TRUE(nav_mesh_set.track_polygon(mesh, id, 1, 1050, 2050, 0, 1250, 2050, 0, 0));
  EXPECT_EQ(id, 3);
  EXPECT_EQ(mesh, &placed.mesh);

  NavMesh* none = nullptr;
  i32 unknown = 0;
  // Without a mesh or polygon to start from, the destination alone is looked up in the table: 1350
  // lies in square 4.
  EXPECT_TRUE(nav_mesh_set.track_polygon(none, unknown, 1, 0, 0, 0, 1350, 2050, 0, 0));
  EXPECT_EQ(none, &placed.mesh);
  EXPECT_EQ(unknown, 4);

  // A closed square stops the move; the table offers the same placement
  // only, which does not count.
  placed.mesh.polygon(2)->block_state = 1;
  id = 1;
  EXPECT_FALSE(nav_mesh_set.track_polygon(mesh, id, 1, 1050, 2050, 0, 1250, 2050, 0, 0));
  EXPECT_EQ(id, 1);
}

// One square rising 10 units in 3 along x: slope ratio 0.3.
struct PlacedSlope {
  NavMesh mesh;
  PlacedSlope() {
    kvtools::NavMeshFile file;
    // The normal has a ratio of 300 / 1000 = 0.3, below the 0.4 that already counts as too steep.
    file.points = {{0, 0, 0}, {300, 0, 1000}, {300, 300, 1000}, {0, 300, 0}};
    file.polygons = {navtest::file_polygon({1, 2, 3, 4})};
    EXPECT_EQ(navtest::load(mesh, file), 1);
    BoundBox box;
    box.min = Vector3{0, 0, -100};
    box.max = Vector3{300, 300, 1100};
    nav_mesh_set.add(&mesh, nullptr, 0, 0, box);
  }
  ~PlacedSlope() { nav_mesh_set.remove(&mesh, nullptr); }
};

TEST(NavMeshSetGround, OnlySteepGroundReportsItsOwnNormal) {
  PlacedCorridor flat;
  D3DVECTOR normal{};
  float height = -1;
  NavMesh* mesh = nullptr;
  i32 id = 0;
  // No mesh is passed in, so the placement and polygon come from the table: 1150 lies in square 2.
  nav_mesh_set.ground_at(normal, height, mesh, id, 1, 0, 0, 0, 1150, 2050, 0, 0, false);
  EXPECT_EQ(mesh, &flat.mesh);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(normal.z, 1);

  PlacedSlope slope;
  mesh = &slope.mesh;
  id = 1;
  nav_mesh_set.ground_at(normal, height, mesh, id, 1, 0, 0, 0, 150, 150, 500, 0, false);
  EXPECT_NEAR(height, 500, 1);
  EXPECT_NEAR(slope_ratio(normal), 0.3f, 1e-3);
  // Too steep to stand on: tracking finds nothing and keeps the polygon.
  nav_mesh_set.ground_at(normal, height, mesh, id, 1, 150, 150, 500, 160, 150, 533, 0, true);
  EXPECT_EQ(id, 1);
  // The height still follows the slope under the new position, 160 * 1000 / 300 = 533.3, although
  // the polygon was not tracked.
  EXPECT_NEAR(height, 533.3f, 1);

  mesh = nullptr;
  id = 0;
  // No placement covers this point. The mesh becomes null, and height 0 with an upright normal
  // stands in for ground.
  nav_mesh_set.ground_at(normal, height, mesh, id, 1, 0, 0, 0, 5000, 5000, 0, 0, false);
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(normal.z, 1);
}

}  // namespace
