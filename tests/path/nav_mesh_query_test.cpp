/*
 * Tests the lookups a NavMesh answers about its polygons: by rectangle, box or point, with a
 * clearance radius, by nearest edge, by steps between neighbours, and the height and normal at a
 * position. Most meshes are triangulated from outlines; those with height fields or degenerate
 * corners are loaded from files built in memory. The first lookup builds a tree over the polygons,
 * and the results of a rectangle query are read back by number from the mesh. Clearance also
 * depends on the global nav_mesh_set, so some tests place their mesh there for a limited scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/plasma.h"
#include "nav_mesh_fixture.h"
#include "path/nav_mesh.h"
#include "path/nav_mesh_set.h"

namespace {

using navtest::loop;
using navtest::square;
using navtest::triangulate;

// Places a mesh in the global table for one test.
struct Placement {
  NavMesh* mesh;
  Placement(NavMesh* m, i32 ox, i32 oy, float x0, float y0, float x1, float y1) : mesh(m) {
    BoundBox box;
    box.min = Vector3{x0, y0, -100};
    box.max = Vector3{x1, y1, 100};
    nav_mesh_set.add(m, nullptr, ox, oy, box);
  }
  // Takes the mesh out of the shared table again. A Placement must be declared after its mesh, so
  // that it is destroyed first.
  ~Placement() { nav_mesh_set.remove(mesh, nullptr); }
};

// Two triangles over the square 0..100; the diagonal runs (100,0)-(0,100).
void two_triangles(NavMesh& mesh) {
  loop(mesh, square(0, 0, 100));
  ASSERT_EQ(triangulate(mesh), 1);
}

TEST(NavMeshQuery, TheTreeCoversEveryPolygonOnce) {
  NavMesh mesh;
  loop(mesh, {{0, 0}, {300, 0}, {300, 40}, {200, 60}, {100, 40}, {0, 60}});
  ASSERT_EQ(triangulate(mesh), 1);
  EXPECT_EQ(mesh.tree_root(), nullptr);  // built by the first query
  EXPECT_EQ(mesh.query_rect(-1000, -1000, 1000, 1000), mesh.polygon_count());
  const NavTreeNode* root = mesh.tree_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->min.x, 0);
  EXPECT_EQ(root->max.x, 300);
  EXPECT_EQ(root->max.y, 60);
  EXPECT_EQ(root->axis, 0);
  // A binary tree with one polygon in each leaf has one inner node fewer than leaves. Six corners
  // give 4 triangles, hence 7 nodes.
  EXPECT_EQ(i32(mesh.tree_nodes()->count()), 2 * mesh.polygon_count() - 1);
  // One slot more than there are polygons, because ids start at 1 and slot 0 stays unused. The
  // results are read before the next query replaces them.
  std::vector<int> seen(size_t(mesh.polygon_count()) + 1);
  for (i32 i = 1; i <= mesh.polygon_count(); ++i) ++seen[size_t(mesh.query_result(i)->id)];
  for (i32 i = 1; i <= mesh.polygon_count(); ++i) EXPECT_EQ(seen[size_t(i)], 1);
  EXPECT_EQ(mesh.query_rect(400, 0, 500, 10), 0);
  NavPoint lo{0, 0, 1}, hi{300, 60, 5};
  EXPECT_EQ(mesh.query_box(lo, hi), 0);  // every polygon is flat at 0
  // Touching counts: a box whose lowest height equals that of the polygons finds them.
  lo.z = 0;
  EXPECT_EQ(mesh.query_box(lo, hi), mesh.polygon_count());
  mesh.clear_tree();
  EXPECT_EQ(mesh.tree_root(), nullptr);
}

TEST(NavMeshQuery, APointOnASharedEdgeIsInBothAndTheLastGatheredWins) {
  NavMesh mesh;
  two_triangles(mesh);
  EXPECT_TRUE(mesh.polygon(1)->contains(50, 50, 0, false));
  EXPECT_TRUE(mesh.polygon(2)->contains(50, 50, 0, false));
  // The point (80, 80) lies beyond the diagonal, so at most one triangle may claim it.
  EXPECT_FALSE(mesh.polygon(1)->contains(80, 80, 0, false) && mesh.polygon(2)->contains(80, 80, 0, false));
  i32 n = mesh.query_rect(49, 49, 51, 51);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(mesh.find_polygon(50, 50, 0), mesh.query_result(2)->id);
  EXPECT_EQ(mesh.find_polygon(100.5f, 50, 0), 0);
  // The corner (0, 0) belongs to one triangle only, but the numbering is left to the
  // triangulation, so the expected id is asked for.
  EXPECT_EQ(mesh.find_polygon(0, 0, 0), mesh.polygon(1)->contains(0, 0, 0, false) ? 1 : 2);
}

TEST(NavMeshQuery, AClearanceRadiusNeedsOpenGroundOrThePlacementBorder) {
  NavMesh mesh;
  two_triangles(mesh);
  // 5 from the bottom edge.
  EXPECT_NE(mesh.find_polygon(50, 5, 0), 0);
  // A radius of 10 reaches over the edge 5 away, and without a placement there is nothing to
  // excuse that.
  EXPECT_EQ(mesh.find_polygon(50, 5, 10), 0);
  {
    // The placement's border runs along the mesh's own edges.
    Placement at(&mesh, 1000, 2000, 1000, 2000, 1100, 2100);
    EXPECT_NE(mesh.find_polygon(50, 5, 10), 0);
    EXPECT_NE(mesh.find_polygon(5, 5, 10), 0);
  }
  {
    // The placement now begins at x 990, 10 before the mesh's left edge at 1000. That edge is no
    // longer the border and limits the clearance again, while the bottom edge still lies on it.
    Placement at(&mesh, 1000, 2000, 990, 2000, 1100, 2100);
    EXPECT_EQ(mesh.find_polygon(5, 50, 10), 0);  // the left edge is inside the placement
    EXPECT_NE(mesh.find_polygon(50, 5, 10), 0);
  }
  // Near the diagonal: the neighbour must fit too, and be open.
  EXPECT_NE(mesh.find_polygon(48, 48, 5), 0);
  mesh.polygon(2)->block_state = 1;
  // The diagonal x + y = 100 is 4 / sqrt(2) = 2.83 away, so a radius of 5 reaches into the closed
  // triangle and one of 2 does not.
  EXPECT_FALSE(mesh.polygon(1)->contains(48, 48, 5, false));
  EXPECT_TRUE(mesh.polygon(1)->contains(48, 48, 2, false));
}

TEST(NavMeshQuery, AClearanceOverAWholeLongStripIsWalkedWithoutRecursion) {
  NavMesh mesh;
  const i32 n = 600;
  navtest::Coords outline;
  for (i32 i = 0; i <= n; ++i) outline.push_back({i * 4, 0});
  for (i32 i = n; i >= 0; --i) outline.push_back({i * 4, 10});
  loop(mesh, outline);
  ASSERT_EQ(triangulate(mesh), 1);
  // The 1,202 corners make about 1,200 triangles in a long chain, deep enough to strain a walk
  // that called itself for each neighbour.
  ASSERT_GT(mesh.polygon_count(), 2 * n - 10);
  EXPECT_EQ(mesh.find_polygon(2, 5, 1e7f), 0);
  Placement at(&mesh, 0, 0, 0, 0, float(4 * n), 10);
  // The radius takes in the entire strip, so each outer edge must lie on the placement's border
  // for the answer to be yes.
  EXPECT_NE(mesh.find_polygon(2, 5, 1e7f), 0);
}

TEST(NavMeshQuery, ClosedPolygonsAreFoundOnlyWhenBlocksAreIgnored) {
  NavMesh mesh;
  loop(mesh, {{0, 0}, {100, 0}, {50, 100}});
  ASSERT_EQ(triangulate(mesh), 1);
  mesh.polygon(1)->block_state = 1;
  EXPECT_EQ(mesh.find_polygon(50, 30, 0), 0);
  i32 above, below;
  float above_h, below_h;
  mesh.polygons_at(50, 30, 10, 0, above, above_h, below, below_h, false);
  EXPECT_EQ(below, 0);
  // With blocks ignored the polygon at height 0 appears below the query height of 10; nothing lies
  // above it.
  mesh.polygons_at(50, 30, 10, 0, above, above_h, below, below_h, true);
  EXPECT_EQ(below, 1);
  EXPECT_EQ(above, 0);
  mesh.polygon(1)->block_state = -1;  // closed to movers with a size only
  EXPECT_EQ(mesh.find_polygon(50, 30, 0), 1);
}

TEST(NavMeshQuery, IslandsAreNumberedFromTheLastPolygonDown) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  loop(mesh, square(300, 0, 100));
  loop(mesh, square(600, 0, 100));
  ASSERT_EQ(triangulate(mesh), 1);
  ASSERT_EQ(mesh.polygon_count(), 6);
  // Looks up the polygon near a square's lower left corner and reads its island number. Call it
  // only after label_components has set the numbers, and with an x that hits a square.
  auto island = [&](i32 x) { return mesh.polygon(mesh.find_polygon(float(x) + 10, 10, 0))->component; };
  mesh.label_components();
  i32 top = mesh.polygon(6)->component;
  EXPECT_EQ(top, 0);
  for (i32 i = 1; i <= 6; ++i) {
    NavPolygon* p = mesh.polygon(i);
    for (i32 k = 1; k <= 3; ++k)
      if (p->neighbour(k)) {
        EXPECT_EQ(p->neighbour(k)->component, p->component);
      }
  }
  EXPECT_NE(island(0), island(300));
  EXPECT_NE(island(300), island(600));
  // The three islands take the numbers 0, 1 and 2, in whichever order their polygons came out.
  EXPECT_EQ(island(0) + island(300) + island(600), 0 + 1 + 2);
  // Closing one polygon: it takes no component, its island still has one.
  NavPolygon* closed = mesh.polygon(mesh.find_polygon(310, 10, 0));
  closed->block_state = 1;
  mesh.label_components();
  EXPECT_EQ(closed->component, -1);
  for (i32 i = 1; i <= 6; ++i)
    if (mesh.polygon(i) != closed) {
      EXPECT_GE(mesh.polygon(i)->component, 0);
    }
}

TEST(NavMeshQuery, ABridgeWithin16IsPreferredToTheGroundBelow) {
  NavMesh mesh;
  two_triangles(mesh);
  while (mesh.line_count(NavLineSet::path)) mesh.remove_line(NavLineSet::path, 1);
  // The ground's lines are gone by now, so this run triangulates the bridge alone and adds it as
  // polygons 3 and 4.
  loop(mesh, square(20, 20, 60), NavLineSet::path, 40);  // the bridge, at 40
  ASSERT_EQ(triangulate(mesh), 1);
  ASSERT_EQ(mesh.polygon_count(), 4);
  // Lets the bridge take its height from its own plane; the ground keeps source 0, which the
  // fallback below relies on.
  for (i32 i = 3; i <= 4; ++i) mesh.polygon(i)->height_source = 1;
  auto level = [&](i32 id) { return id ? mesh.polygon_height(id, 50, 50) : -1.0f; };
  EXPECT_EQ(level(mesh.find_polygon_near_height(50, 50, 45, 0)), 40);
  // The bridge is 15 above this height, just within reach, and the ground 25 below.
  EXPECT_EQ(level(mesh.find_polygon_near_height(50, 50, 25, 0)), 40);
  EXPECT_EQ(level(mesh.find_polygon_near_height(50, 50, 10, 0)), 0);
  // Near neither: the ground (height source 0).
  EXPECT_EQ(level(mesh.find_polygon_near_height(50, 50, 200, 0)), 0);
  EXPECT_EQ(level(mesh.find_polygon_near_height(10, 10, 40, 0)), 0);
  EXPECT_EQ(mesh.find_polygon_near_height(150, 50, 0, 0), 0);

  i32 above, below;
  float above_h, below_h;
  mesh.polygons_at(50, 50, 20, 0, above, above_h, below, below_h, false);
  EXPECT_EQ(level(above), 40);
  EXPECT_EQ(above_h, 40);
  EXPECT_EQ(level(below), 0);
  // A polygon exactly at the query height counts as below, so nothing is left above.
  mesh.polygons_at(50, 50, 40, 0, above, above_h, below, below_h, false);
  EXPECT_EQ(above, 0);
  EXPECT_EQ(below_h, 40);
}

TEST(NavMeshQuery, NearestPolygonsByEdgeDistance) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  loop(mesh, square(300, 0, 100));
  ASSERT_EQ(triangulate(mesh), 1);
  // Tells the squares apart by their left side, 0 or 300, which both triangles of a square share;
  // -1 stands for no polygon.
  auto x_of = [&](i32 id) { return id ? mesh.polygon(id)->min.x : -1; };
  EXPECT_EQ(x_of(mesh.nearest_polygon(130, 50)), 0);
  EXPECT_EQ(x_of(mesh.nearest_polygon(250, 50)), 300);
  EXPECT_EQ(mesh.nearest_polygon_within(250, 50, 100), 0);  // 50 away: 2,500 squared
  // The limit is a squared distance and is inclusive: 50 * 50 = 2500 is accepted.
  EXPECT_EQ(x_of(mesh.nearest_polygon_within(250, 50, 2500)), 300);
  NavMesh empty;
  EXPECT_EQ(empty.nearest_polygon(0, 0), 0);
  EXPECT_DOUBLE_EQ(mesh.polygon(mesh.nearest_polygon(-3, 50))->edge_distance(-3, 50), 9);
}

TEST(NavMeshQuery, SearchesAroundAPolygonFollowTheNeighbours) {
  NavMesh mesh;
  navtest::Coords outline;
  for (i32 i = 0; i <= 4; ++i) outline.push_back({i * 100, 0});
  for (i32 i = 4; i >= 0; --i) outline.push_back({i * 100, 100});
  loop(mesh, outline);
  ASSERT_EQ(triangulate(mesh), 1);
  i32 start = mesh.find_polygon(5, 50, 0);
  i32 far = mesh.find_polygon(395, 50, 0);
  ASSERT_NE(start, far);
  i32 result = 0;
  EXPECT_EQ(mesh.find_polygon_around(result, start, 5, 50, 0, 0, 0), 1);
  EXPECT_EQ(result, start);
  // Only polygons exactly that many steps away are tested.
  EXPECT_EQ(mesh.find_polygon_around(result, start, 5, 50, 0, 0, 1), 0);
  int found_at = -1;
  // The strip has 8 triangles in a row, so the far end is at most 7 steps away and 12 is ample.
  for (i32 depth = 1; depth <= 12 && found_at < 0; ++depth)
    if (mesh.find_polygon_around(result, start, 395, 50, 0, 0, depth)) found_at = depth;
  EXPECT_GT(found_at, 3);
  EXPECT_EQ(result, far);
  EXPECT_EQ(mesh.find_polygon_around(result, 0, 5, 50, 0, 0, 0), 0);

  double best = 1e10;
  result = 0;
  mesh.nearest_polygon_around(result, start, 395, 50, 0, 1, best);
  EXPECT_NE(result, far);
  // The best distance is passed in as well as out, so it goes back to a huge value to keep the
  // previous search from limiting this one.
  best = 1e10;
  mesh.nearest_polygon_around(result, start, 395, 50, 0, found_at, best);
  EXPECT_EQ(result, far);
  // Squared distance from x 395 to the strip's end at 400: 5 * 5.
  EXPECT_DOUBLE_EQ(best, 25);

  i32 cls = 0;
  NavPolygon* s = mesh.polygon(start);
  i32 k = 1;
  while (!s->neighbour(k)) ++k;
  EXPECT_EQ(mesh.neighbour_class(start, k, cls), 1);
  EXPECT_EQ(cls, 1);
  EXPECT_EQ(mesh.neighbour_class(start, 0, cls), 0);
  EXPECT_EQ(mesh.neighbour_class(999, 1, cls), 0);
  EXPECT_EQ(mesh.polygon_class(start), 1);
  EXPECT_EQ(mesh.polygon_class(0), 0);
}

TEST(NavMeshQuery, PlaneHeightsAndNormalsOfASlopedTriangle) {
  NavMesh mesh;
  // The corners lie on the plane z = x, so each expected height below equals the x asked for.
  mesh.add_point(0, 0, 0);
  mesh.add_point(100, 0, 100);
  mesh.add_point(0, 100, 0);
  mesh.add_path_line(1, 2);
  mesh.add_path_line(2, 3);
  mesh.add_path_line(3, 1);
  ASSERT_EQ(triangulate(mesh), 1);
  const NavPolygon& t = *mesh.polygon(1);
  EXPECT_FLOAT_EQ(t.height_at(25, 60), 25);
  EXPECT_FLOAT_EQ(t.height_at(70, 10), 70);
  EXPECT_FLOAT_EQ(mesh.polygon_height(1, 40, 40), 40);
  D3DVECTOR n;
  EXPECT_EQ(t.normal_at(n, 10, 10), 1);
  // The ground climbs at 45 degrees toward +x, so the normal leans back toward -x by the same
  // share as it points up.
  EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(n.y, 0, 1e-6);
  EXPECT_NEAR(n.z, std::sqrt(0.5f), 1e-6);
}

TEST(NavMeshQuery, DegenerateTrianglesStillGiveAHeight) {
  // Height from the plane when the first three corners line up.
  kvtools::NavMeshFile file;
  file.points = {{0, 0, 10}, {10, 0, 20}, {20, 0, 30}, {10, 10, 0}};
  file.polygons = {navtest::file_polygon({1, 2, 3, 4}, 1), navtest::file_polygon({2, 2, 2, 4}, 1)};
  NavMesh mesh;
  ASSERT_EQ(navtest::load(mesh, file), 1);
  // Ten up over the ten units from the first corner to the second gives 10 + 5 = 15 at x 5; y
  // plays no part.
  EXPECT_FLOAT_EQ(mesh.polygon(1)->height_at(5, 3), 15);  // along the first two corners
  EXPECT_FLOAT_EQ(mesh.polygon(2)->height_at(5, 3), 20);  // all at one spot
}

// A height field of 2 x 2 cells of 50 units, z = 2 x sample column, with a
// finer tile over cell (1, 0).
kvtools::NavMeshFile field_file() {
  kvtools::NavMeshFile file;
  file.points = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  file.polygons = {navtest::file_polygon({1, 2, 3}), navtest::file_polygon({1, 3, 4})};
  file.links = {{1, 3, 2, 1}};
  file.height_mode = 1;
  // Three samples a side, 50 apart, bound two cells. Each row reads 0, 2, 4.
  file.height.header = NavGridRecord{0, 0, 3, 3, 50, 50};
  for (i32 r = 0; r < 3; ++r)
    for (i32 c = 0; c < 3; ++c) file.height.samples.push_back(2 * c);
  kvtools::NavMeshFileGrid tile;
  tile.header = NavGridRecord{50, 0, 2, 2, 50, 50};
  // Values of 100 and more cannot be mistaken for the field's, which end at 4, so a height shows
  // which source gave it.
  tile.samples = {100, 110, 100, 130};
  file.tiles.push_back(tile);
  return file;
}

TEST(NavMeshQuery, HeightsComeFromTheTileInsideItAndTheFieldOutside) {
  NavMesh mesh;
  ASSERT_EQ(navtest::load(mesh, field_file()), 1);
  const NavPolygon& p = *mesh.polygon(1);
  const Plasma* tile = mesh.tile(1, 0);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(mesh.tile(0, 0), nullptr);
  // The tile starts at (50, 0) and is asked in cells of 50: (75 - 50) / 50 = 0.5 and 25 / 50 =
  // 0.5.
  EXPECT_FLOAT_EQ(p.height_at(75, 25), tile->get_height(0.5f, 0.5f, 0));
  // On the tile's own corner the tile wins; the field would give 2 here.
  EXPECT_FLOAT_EQ(p.height_at(50, 0), 100);
  // Half a cell along x: 0.5 * 2 = 1. The rows are alike, so y 75 gives the same.
  EXPECT_FLOAT_EQ(p.height_at(25, 25), 1);
  EXPECT_FLOAT_EQ(p.height_at(25, 75), 1);
  // Beyond the field: the edge cell's tile, or the field's edge cell.
  EXPECT_FLOAT_EQ(p.height_at(150, 25), tile->get_height(2.0f, 0.5f, 0));
  EXPECT_FLOAT_EQ(p.height_at(-1e30f, 75), mesh.height_field()->get_height(-1e9f, 1.5f, 1));
  // Height source 1 keeps to the polygon's own plane.
  mesh.polygon(1)->height_source = 1;
  EXPECT_FLOAT_EQ(p.height_at(75, 25), 0);
}

TEST(NavMeshQuery, NormalsFollowTheFieldsSlopes) {
  NavMesh mesh;
  ASSERT_EQ(navtest::load(mesh, field_file()), 1);
  D3DVECTOR n;
  // The point lies in cell (0, 0), which has no tile, so the slope is the field's although the
  // polygon itself is flat.
  mesh.polygon(1)->normal_at(n, 30, 30);
  // 2 up per 50 across.
  double a = std::atan(2.0 / 50);
  EXPECT_NEAR(n.x, -std::sin(a), 1e-5);
  EXPECT_NEAR(n.y, 0, 1e-6);
  EXPECT_NEAR(n.z, std::cos(a), 1e-5);
}

}  // namespace
