/*
 * Tests the functions that look for polygons across a table of placed meshes, given as a pointer
 * and a count instead of through the global set. They find the polygon at a point, the nearest one
 * and those inside a box, and they replay a path over the placed ground. Each answer pairs a table
 * entry with a polygon number, since the number alone is ambiguous between meshes. Most tests
 * share a ground mesh with a bridge above it, so that height has to decide between entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "gfx/matrix4.h"
#include "nav_path_fixture.h"
#include "path/nav_mesh.h"
#include "path/nav_mesh_placed.h"
#include "path/nav_path.h"

namespace {

using navtest::square_grid;

NavMeshEntry entry(NavMesh* first, NavMesh* second, i32 ox, i32 oy, float x1, float y1, float z0 = -100,
                   float z1 = 100) {
  // The fields are filled by position, so this list depends on their order in NavMeshEntry. The
  // origin goes in twice, as integers and as floats.
  NavMeshEntry e{first, second, ox, oy, float(ox), float(oy), 0, {}};
  e.box.min = Vector3{float(ox), float(oy), z0};
  e.box.max = Vector3{x1, y1, z1};
  return e;
}

TEST(NavMeshPlaced, TheVariantPicksAMeshWithFallBack) {
  NavMesh a, b;
  // Variant 1 takes the first mesh and 0 the second. When the chosen one is null the other stands
  // in, so null comes back only if both are.
  struct Case {
    NavMesh *first, *second;
    i32 variant;
    NavMesh* expected;
  } cases[] = {
      {&a, &b, 1, &a}, {&a, &b, 0, &b}, {nullptr, &b, 7, &b}, {&a, nullptr, 0, &a}, {nullptr, nullptr, 1, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(mesh_for_variant(entry(c.first, c.second, 0, 0, 1, 1), c.variant), c.expected);
}

// Ground 2 x 2 squares at height 0 and a bridge square 10 above it, both
// placed at (1000, 0); the bridge mesh's one square covers (1050..1150).
struct Bridge {
  NavMesh ground, bridge;
  std::vector<NavMeshEntry> table;
  Bridge() {
    EXPECT_EQ(square_grid(ground, 2, 2), 1);
    EXPECT_EQ(square_grid(bridge, 1, 1, 100, 10), 1);
    // The entries point to the two meshes of this object and the tests compare entry addresses, so
    // a Bridge must not be copied and its table must not grow.
    table = {entry(&ground, nullptr, 1000, 0, 1200, 200, -10, 10), entry(&bridge, nullptr, 1050, 50, 1150, 150, 0, 20)};
  }
};

TEST(NavMeshPlaced, ThePointPicksTheBridgeWithinReachAndTheGroundOtherwise) {
  Bridge w;
  struct Case {
    const char* what;
    float x, z;
    const NavMeshEntry* entry;
    i32 id;
  } cases[] = {
      {"8 above the ground under the bridge", 1120, 8, &w.table[1], 1},
      {"on the bridge", 1120, 12, &w.table[1], 1},
      {"4 above the ground", 1120, 4, &w.table[0], 2},  // the ground is nearer
      {"beside the bridge", 1020, 8, &w.table[0], 1},
  };
  for (const Case& c : cases) {
    const NavMeshEntry* e = nullptr;
    i32 id = -1;
    EXPECT_EQ(placed_polygon_at(w.table.data(), 2, c.x, 60, c.z, 0, 1, e, id, false), 1) << c.what;
    EXPECT_EQ(e, c.entry) << c.what;
    EXPECT_EQ(id, c.id) << c.what;
  }
  // Starts from a valid entry to show that a miss clears it to null and the id to 0.
  const NavMeshEntry* e = &w.table[0];
  i32 id = -1;
  EXPECT_EQ(placed_polygon_at(w.table.data(), 2, 900, 60, 0, 0, 1, e, id, false), 0);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(id, 0);
}

TEST(NavMeshPlaced, TheNearestPlacedPolygonLooksAcrossEntries) {
  Bridge w;
  const NavMeshEntry* e = nullptr;
  i32 id = 0;
  ASSERT_EQ(nearest_placed_polygon(w.table.data(), 2, 1190, 190, 0, 1, e, id), 1);
  EXPECT_EQ(e, &w.table[0]);
  EXPECT_EQ(id, 4);
  // The point has the bridge's height, but the ground's edge at x 1200 is 100 away and the
  // bridge's at 1150 is 150 away.
  ASSERT_EQ(nearest_placed_polygon(w.table.data(), 2, 1300, 60, 10, 1, e, id), 1);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(nearest_placed_polygon(w.table.data(), 0, 1190, 190, 0, 1, e, id), 0);
}

// Each call of the query gives one hit through e and id. The query is taken by value, so a caller
// can change a field and run it again from the beginning. The cap of 100 ends the loop should the
// query never finish.
std::vector<std::pair<const NavMeshEntry*, i32>> box_hits(const std::vector<NavMeshEntry>& table, PlacedBoxQuery q) {
  const NavMeshEntry* e = nullptr;
  i32 id = 0;
  q.entry = &e;
  q.polygon = &id;
  std::vector<std::pair<const NavMeshEntry*, i32>> hits;
  while (placed_box_query(table.data(), i32(table.size()), q) && hits.size() < 100) hits.emplace_back(e, id);
  return hits;
}

TEST(NavMeshPlaced, TheBoxQueryGivesEachPolygonOnceAxisAlignedAndTurned) {
  Bridge w;
  using Hits = std::vector<std::pair<const NavMeshEntry*, i32>>;
  // The box (1090..1210, -10..110) holds square 2 of the ground whole and
  // a corner of every other square.
  PlacedBoxQuery q{{1090, -10, -5}, {1210, 110, 15}, nullptr, 1, nullptr, nullptr, 1};
  EXPECT_EQ(box_hits(w.table, q), (Hits{{&w.table[0], 2}}));
  // Now one corner inside is enough. The bridge joins through its corner (1150, 50), at height 10
  // within -5..15.
  q.all_vertices = 0;
  EXPECT_EQ(box_hits(w.table, q),
            (Hits{{&w.table[0], 1}, {&w.table[0], 2}, {&w.table[0], 3}, {&w.table[0], 4}, {&w.table[1], 1}}));

  // Turned 45 degrees about the centre of square 2: its corners lie on the
  // box's axes 70.7 away, inside a half-width of 75, outside one of 60.
  D3DMATRIX m;
  matrix_rotation_z(m, float(M_PI / 4));
  matrix_set_translation(m, D3DVECTOR{1150, 50, 0});
  PlacedBoxQuery turned{{-75, -75, -5}, {75, 75, 15}, &m, 1, nullptr, nullptr, 1};
  EXPECT_EQ(box_hits(w.table, turned), (Hits{{&w.table[0], 2}}));
  turned.min = D3DVECTOR{-60, -60, -5};
  turned.max = D3DVECTOR{60, 60, 15};
  EXPECT_EQ(box_hits(w.table, turned), Hits{});
  // The ground's corners nearest to the centre are those of square 2, 70.7 away along the axes, so
  // none lies within 60.
  turned.all_vertices = 0;
  EXPECT_EQ(box_hits(w.table, turned), (Hits{{&w.table[1], 1}}));  // the bridge's corner at the centre
}

TEST(NavMeshPlaced, FollowingAPathEndsWhereALegLeavesTheMesh) {
  NavMesh corridor;
  ASSERT_EQ(square_grid(corridor, 4, 1), 1);
  std::vector<NavMeshEntry> table = {entry(&corridor, nullptr, 1000, 0, 1400, 100)};
  NavPath in;
  in.reset(1050, 50, 0, 1350, 180, 0);
  const i32 corner[3] = {1250, 50, 0};
  // Both ends of the portal are the same point, which forces the path through (1250, 50).
  in.add_portal(corner, corner);
  NavPath out;
  follow_path_placed(table.data(), 1, 0, 1, out, in, 0, 0, 1050.5f, 50, 0, 0);
  EXPECT_FLOAT_EQ(out.get(0)->x, 1050.5f);
  ASSERT_EQ(out.count(), 2);
  EXPECT_EQ(out.get(1)->x, 1250);  // the first leg ends inside
  EXPECT_EQ(out.get(1)->y, 50);
  // The leg from (1250, 50) to (1350, 180) reaches the top edge y 100 after 50 of its 130 units:
  // 1250 + 100 * 50 / 130 = 1288.46, cut to 1288.
  EXPECT_EQ(out.get(2)->x, 1288);  // the second leaves through the top
  EXPECT_EQ(out.get(2)->y, 100);

  table[0].first->polygon(3)->block_state = 1;
  follow_path_placed(table.data(), 1, 0, 1, out, in, 0, 0, 1050, 50, 0, 0);
  ASSERT_EQ(out.count(), 1);
  EXPECT_EQ(out.get(1)->x, 1200);  // stopped by the closed square
}

}  // namespace
