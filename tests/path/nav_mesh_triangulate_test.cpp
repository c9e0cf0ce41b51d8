/*
 * Tests how outlines, holes and forced diagonals become linked triangles. Each test adds points
 * and directed lines to a mesh, triangulates it and then reads the polygons, the messages the run
 * reported, or both. Direction carries meaning: outlines run counter-clockwise, with the ground on
 * their left, and holes run the other way, so signed areas add up to the ground that is left. Bad
 * input makes the run return 0 with one message box. The last part draws random regions from a
 * fixed seed and checks area, links and wall crossings for each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "nav_mesh_fixture.h"
#include "path/nav_mesh.h"
#include "support/test_support.h"

namespace {

using navtest::Coords;
using navtest::loop;
using navtest::said;
using navtest::square;
using navtest::triangulate;

// The polygon's corners as point numbers of the mesh.
std::vector<i32> corners(const NavMesh& mesh, const NavPolygon& p) {
  std::vector<i32> out;
  // Vertices count from 1. Point numbers, unlike pointers, can be compared between two meshes.
  for (i32 k = 1; k <= p.vertex_count; ++k) out.push_back(mesh.point_index(p.vertex(k)));
  return out;
}

bool has_corner(const NavMesh& mesh, const NavPolygon& p, i32 point) {
  for (i32 c : corners(mesh, p))
    if (c == point) return true;
  return false;
}

TEST(NavMeshTriangulate, APositiveSquareMakesTwoLinkedTriangles) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  ASSERT_EQ(triangulate(mesh), 1);
  EXPECT_TRUE(said("Source path line : (0,0)-(100,0)"));
  EXPECT_TRUE(said("Normal finish, 4 points, 4 path lines, result in 2 triangles"));
  ASSERT_EQ(mesh.polygon_count(), 2);
  for (i32 i = 1; i <= 2; ++i) {
    const NavPolygon& t = *mesh.polygon(i);
    EXPECT_EQ(t.id, i);
    EXPECT_EQ(t.vertex_count, 3);
    EXPECT_EQ(t.cost_class, 1);
    EXPECT_EQ(t.height_source, 0);
    EXPECT_EQ(t.mesh, &mesh);
    EXPECT_GT(navtest::twice_area(t), 0);
  }
  NavPolygon* a = mesh.polygon(1);
  NavPolygon* b = mesh.polygon(2);
  i32 k = a->edge_to(b);
  ASSERT_NE(k, 0);
  EXPECT_EQ(b->neighbour(b->edge_to(a)), a);
  // Neighbours run along their shared edge in opposite directions, so a's start of the edge is b's
  // end of it.
  EXPECT_EQ(a->vertex(k), b->vertex(b->edge_to(a) + 1));
  // The first front edge is the last outline edge, closed by the nearest
  // candidate first in table order: the diagonal runs from point 2 to 4.
  EXPECT_EQ(corners(mesh, *a), (std::vector<i32>{4, 1, 2}));
  // Points 2 and 3 are both 100 away from this edge, so the tie goes to the lower number, (100,0).
  EXPECT_TRUE(said("resolving line : (0,100)-(0,0), result : (100,0)"));
}

TEST(NavMeshTriangulate, SecondaryLinesGiveTheirOwnClass) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100), NavLineSet::secondary);
  // With 0 the secondary lines are left out, so there is nothing to do and the run still succeeds;
  // with 1 they are used.
  ASSERT_EQ(triangulate(mesh, 0), 1);
  EXPECT_TRUE(said("no point or no path line, finished"));
  EXPECT_EQ(mesh.polygon_count(), 0);
  ASSERT_EQ(triangulate(mesh, 1), 1);
  ASSERT_EQ(mesh.polygon_count(), 2);
  EXPECT_EQ(mesh.polygon(1)->cost_class, 4);
  EXPECT_EQ(mesh.polygon_class(2), 4);
}

TEST(NavMeshTriangulate, NothingToDoFinishesNormally) {
  NavMesh empty;
  EXPECT_EQ(triangulate(empty), 1);
  EXPECT_TRUE(said("no point or no path line, finished"));

  NavMesh mesh;
  for (auto [x, y] : square(0, 0, 10)) mesh.add_point(x, y, 0);
  mesh.add_path_line(1, 2);
  mesh.remove_line(NavLineSet::path, 1);
  EXPECT_EQ(triangulate(mesh), 1);
  EXPECT_TRUE(said("Normal finish, 4 points, 0 path lines, result in 0 triangles"));
}

// Lines keep the points they were drawn to even when a point leaves the
// array: the outline still has four corners, though the array holds three.
TEST(NavMeshTriangulate, LinesThroughARemovedPointStillTriangulate) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  mesh.remove_point(3);
  ASSERT_EQ(triangulate(mesh), 1);
  EXPECT_TRUE(said("Normal finish, 3 points, 4 path lines, result in 2 triangles"));
  EXPECT_EQ(navtest::twice_area(*mesh.polygon(1)) + navtest::twice_area(*mesh.polygon(2)), 2 * 100 * 100);
}

TEST(NavMeshTriangulate, NegativeCoordinatesGiveTheSameTriangles) {
  const navtest::Coords outline = {{0, 0}, {500, 0}, {520, 300}, {260, 420}, {-10, 310}};
  const navtest::Coords hole = {{200, 100}, {180, 220}, {300, 160}};
  std::vector<std::vector<i32>> shapes[2];
  for (int shifted = 0; shifted < 2; ++shifted) {
    // The shift puts every coordinate below zero: x ends at 520 - 1000 = -480 and y at 420 - 700 =
    // -280. Point numbers do not depend on it, so both runs must list the same corners.
    i32 dx = shifted ? -1000 : 0, dy = shifted ? -700 : 0;
    NavMesh mesh;
    for (const auto* c : {&outline, &hole}) {
      navtest::Coords moved;
      for (auto [x, y] : *c) moved.push_back({x + dx, y + dy});
      loop(mesh, moved);
    }
    ASSERT_EQ(triangulate(mesh), 1);
    for (i32 i = 1; i <= mesh.polygon_count(); ++i) shapes[shifted].push_back(corners(mesh, *mesh.polygon(i)));
  }
  EXPECT_EQ(shapes[0], shapes[1]);
  // Two empty lists would also be equal.
  EXPECT_FALSE(shapes[0].empty());
}

// One faulty input: build fills a fresh mesh, and failure is the exact text expected. The builders
// capture nothing, so they convert to plain function pointers.
struct BadOutline {
  const char* name;
  void (*build)(NavMesh&);
  const char* failure;  // to the callback and the box
};

// Later code picks the open chain by its index 3, so the order of the rows matters.
const BadOutline kBadOutlines[] = {
    {"reversed square",
     [](NavMesh& m) {
       // Clockwise, so the last edge (100,0)-(0,0) has the other corners on its right, where no
       // triangle can be formed.
       loop(m, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
     },
     "cannot form triangle on edge (100,0)-(0,0)"},
    {"two lines out of one point",
     [](NavMesh& m) {
       loop(m, square(0, 0, 100));
       m.add_point(50, 50, 0);
       // Point 1 already starts the loop's line from 1 to 2.
       m.add_path_line(1, 5);
     },
     "point at (0,0) is linked more than once"},
    {"two lines into one point",
     [](NavMesh& m) {
       loop(m, square(0, 0, 100));
       m.add_point(50, 50, 0);
       m.add_path_line(5, 2);
     },
     "point at (100,0) is linked more than once"},
    {"open chain",
     [](NavMesh& m) {
       for (auto [x, y] : square(0, 0, 100)) m.add_point(x, y, 0);
       m.add_path_line(1, 2);
       m.add_path_line(2, 3);
       // No line leads from 4 back to 1, so point 1 is joined to one other point only.
       m.add_path_line(3, 4);
     },
     "point at (0,0) is not linked to two other points"},
    {"assist line end off the outlines",
     [](NavMesh& m) {
       loop(m, square(0, 0, 100));
       m.add_point(50, 50, 0);
       m.add_assist_line(1, 5);
     },
     "assist line end at (50,50) is not an outline point"},
};

TEST(NavMeshTriangulate, BadOutlinesFailWithTheirMessage) {
  for (const BadOutline& c : kBadOutlines) {
    SCOPED_TRACE(c.name);
    NavMesh mesh;
    c.build(mesh);
    kvtest::BoxRecorder boxes;
    EXPECT_EQ(triangulate(mesh), 0);
    EXPECT_TRUE(said(c.failure)) << navtest::messages().back();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, c.failure);
  }
  // Without a callback the box still tells.
  NavMesh mesh;
  kBadOutlines[3].build(mesh);
  kvtest::BoxRecorder boxes;
  EXPECT_EQ(mesh.triangulate(0), 0);
  EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST(NavMeshTriangulate, ASecondAssistLineAtAPointIsRefused) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  mesh.add_assist_line(1, 3);
  mesh.add_assist_line(1, 2);
  kvtest::BoxRecorder boxes;
  EXPECT_EQ(triangulate(mesh), 0);
  EXPECT_TRUE(said("point at (0,0) is linked more than one assist line"));
  ASSERT_EQ(boxes.calls.size(), 1u);
  // The box text differs from the one given to the callback, so both are pinned.
  EXPECT_EQ(boxes.calls[0].text, "point at (0,0) is linked more than once");
}

TEST(NavMeshTriangulate, AnAssistLineForcesItsDiagonal) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  mesh.add_assist_line(1, 3);
  ASSERT_EQ(triangulate(mesh), 1);
  EXPECT_TRUE(said("Assist Line : (0,0)-(100,100)"));
  ASSERT_EQ(mesh.polygon_count(), 2);
  for (i32 i = 1; i <= 2; ++i) {
    // Without the assist line the diagonal would run from 2 to 4; here both triangles must hold 1
    // and 3.
    EXPECT_TRUE(has_corner(mesh, *mesh.polygon(i), 1));
    EXPECT_TRUE(has_corner(mesh, *mesh.polygon(i), 3));
  }
}

TEST(NavMeshTriangulate, BlocksCutHolesAndShortBlocksAreIgnored) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 300));
  // A triangle against the outline's direction: a hole.
  i32 hole = mesh.add_block();
  mesh.add_block_corner(hole, 100, 100, 0);
  mesh.add_block_corner(hole, 150, 200, 0);
  mesh.add_block_corner(hole, 200, 100, 0);
  i32 stub = mesh.add_block();
  mesh.add_block_corner(stub, 250, 250, 0);
  mesh.add_block_corner(stub, 260, 250, 0);
  ASSERT_EQ(triangulate(mesh), 1);
  i64 area = 0;
  for (i32 i = 1; i <= mesh.polygon_count(); ++i) area += navtest::twice_area(*mesh.polygon(i));
  // Doubled areas: 180000 for the square less 10000 for the hole gives 170000.
  EXPECT_EQ(area, 2 * 300 * 300 - 100 * 100);
  EXPECT_EQ(mesh.find_polygon(150, 130, 0), 0);
  EXPECT_NE(mesh.find_polygon(250, 251, 0), 0);
  EXPECT_NE(mesh.find_polygon(50, 50, 0), 0);
}

TEST(NavMeshTriangulate, ASecondRunLinksToTheFirstRunsTriangles) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  ASSERT_EQ(triangulate(mesh), 1);
  while (mesh.line_count(NavLineSet::path)) mesh.remove_line(NavLineSet::path, 1);
  // The square to the right, sharing the edge from point 2 to point 3.
  mesh.add_point(200, 0, 0);
  mesh.add_point(200, 100, 0);
  mesh.add_path_line(2, 5);
  mesh.add_path_line(5, 6);
  mesh.add_path_line(6, 3);
  // This line runs from 3 to 2, against the first square's line from 2 to 3, so the new ground is
  // again on the left.
  mesh.add_path_line(3, 2);
  ASSERT_EQ(triangulate(mesh), 1);
  // The message counts the two new triangles only, while the mesh now holds four.
  EXPECT_TRUE(said("Normal finish, 6 points, 4 path lines, result in 2 triangles"));
  ASSERT_EQ(mesh.polygon_count(), 4);
  int links_across = 0;
  for (i32 i = 3; i <= 4; ++i)
    for (i32 j = 1; j <= 2; ++j) {
      NavPolygon* n = mesh.polygon(i);
      NavPolygon* o = mesh.polygon(j);
      if (n->edge_to(o)) {
        ++links_across;
        // The link must also be written into the older triangle.
        EXPECT_EQ(o->neighbour(o->edge_to(n)), n);
      }
    }
  EXPECT_EQ(links_across, 1);
}

// ------------------------------------------------------------- property

bool segments_cross(const NavPoint& a, const NavPoint& b, const NavPoint& c, const NavPoint& d) {
  auto side = [](const NavPoint& p, const NavPoint& q, const NavPoint& r) {
    // The sign of the cross product: 1 when r is left of the line from p to q, -1 when right, 0
    // when on it. Widening to i64 before subtracting keeps the differences from overflowing.
    i64 v = (i64(q.x) - p.x) * (i64(r.y) - p.y) - (i64(q.y) - p.y) * (i64(r.x) - p.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  };
  // Proper crossings only: shared ends and touching are allowed.
  return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// Whether two segments share any point other than a common end.
bool segments_meet(const NavPoint& a, const NavPoint& b, const NavPoint& c, const NavPoint& d) {
  auto same = [](const NavPoint& p, const NavPoint& q) { return p.x == q.x && p.y == q.y; };
  auto side = [](const NavPoint& p, const NavPoint& q, const NavPoint& r) {
    i64 v = (i64(q.x) - p.x) * (i64(r.y) - p.y) - (i64(q.y) - p.y) * (i64(r.x) - p.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  };
  auto within = [](const NavPoint& p, const NavPoint& q, const NavPoint& r) {
    // A box test only; it proves that r lies on the segment because callers first find side to be
    // 0.
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  bool shared = same(a, c) || same(a, d) || same(b, c) || same(b, d);
  int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
  if (shared) return s1 == 0 && s2 == 0;  // overlapping along one line
  if (s1 * s2 < 0 && s3 * s4 < 0) return true;
  return (s1 == 0 && within(a, b, c)) || (s2 == 0 && within(a, b, d)) || (s3 == 0 && within(c, d, a)) ||
         (s4 == 0 && within(c, d, b));
}

struct Region {
  Coords outer;
  std::vector<Coords> holes;
  std::vector<std::pair<i32, i32>> assists;  // point numbers
};

// A star-shaped outline around (600, 600) with small holes kept apart on a
// grid, some as point loops and some as blocks.
Region make_region(std::mt19937& rng) {
  Region r;
  int n = 6 + int(rng() % 14);
  std::vector<double> angles;
  // Each of the 6 to 19 corners shifts by less than 0.6 of a step, so the angles keep rising and
  // the outline stays counter-clockwise without crossing itself.
  for (int i = 0; i < n; ++i) angles.push_back(2 * M_PI * (i + (rng() % 600) / 1000.0) / n);
  for (double a : angles) {
    double radius = 420 + rng() % 120;
    r.outer.push_back({600 + i32(std::lround(radius * std::cos(a))), 600 + i32(std::lround(radius * std::sin(a)))});
  }
  for (int gx = -2; gx <= 2; ++gx)
    for (int gy = -2; gy <= 2; ++gy) {
      // About a third of the places get a hole, and the four outermost diagonal places, where the
      // sum is 8, get none.
      if (rng() % 3 != 0 || gx * gx + gy * gy > 5) continue;
      i32 cx = 600 + gx * 110 + i32(rng() % 20), cy = 600 + gy * 110 + i32(rng() % 20);
      // s is 15 to 39 and the shift at most 19, so a hole reaches at most 58 into its 110 spacing
      // and neighbours stay at least 52 apart.
      i32 s = 15 + i32(rng() % 25);
      // Against the outline's direction.
      if (rng() % 2)
        r.holes.push_back({{cx, cy}, {cx, cy + s}, {cx + s, cy + s}, {cx + s, cy}});
      else
        r.holes.push_back({{cx, cy}, {cx + s / 2, cy + s}, {cx + s, cy}});
    }
  return r;
}

TEST(NavMeshTriangulate, GeneratedOutlinesWithHolesAreCoveredExactly) {
  std::mt19937 rng(11);
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE(run);
    Region region = make_region(rng);
    NavMesh mesh;
    loop(mesh, region.outer);
    i64 want = navtest::twice_area(region.outer);
    std::vector<std::pair<NavPoint, NavPoint>> walls;
    i32 assist_from = 0;
    for (size_t h = 0; h < region.holes.size(); ++h) {
      const Coords& hole = region.holes[h];
      // Holes run clockwise, so their signed area is negative and adding it takes the hole away: a
      // square hole with s = 20 contributes -800.
      want += navtest::twice_area(hole);
      // Odd holes go in as blocks, even ones as loops. Hole 0 is thus a loop, whose first point
      // number can start the assist line; 0 means there are no holes.
      if (h % 2) {
        i32 b = mesh.add_block();
        for (auto [x, y] : hole) mesh.add_block_corner(b, x, y, 0);
      } else {
        i32 first = loop(mesh, hole);
        if (h == 0) assist_from = first;
      }
      for (size_t i = 0; i < hole.size(); ++i) {
        auto [ax, ay] = hole[i];
        auto [bx, by] = hole[(i + 1) % hole.size()];
        walls.push_back({NavPoint{ax, ay, 0}, NavPoint{bx, by, 0}});
      }
    }
    for (size_t i = 0; i < region.outer.size(); ++i) {
      auto [ax, ay] = region.outer[i];
      auto [bx, by] = region.outer[(i + 1) % region.outer.size()];
      walls.push_back({NavPoint{ax, ay, 0}, NavPoint{bx, by, 0}});
    }
    // An assist line across the ground from the first hole to the outline,
    // where one runs clear of every wall.
    for (i32 v = 1; assist_from && v <= i32(region.outer.size()); ++v) {
      // The outline was added first, so its corners are points 1 to outer.size().
      NavPoint a = *mesh.point(assist_from), b = *mesh.point(v);
      bool clear = true;
      for (const auto& [c, d] : walls) clear = clear && !segments_meet(a, b, c, d);
      if (!clear) continue;
      mesh.add_assist_line(assist_from, v);
      // Once added, the assist line counts as a wall that no triangle edge may cross.
      walls.push_back({a, b});
      break;
    }

    ASSERT_EQ(triangulate(mesh), 1) << navtest::messages().back();
    i64 area = 0;
    for (i32 i = 1; i <= mesh.polygon_count(); ++i) {
      NavPolygon& t = *mesh.polygon(i);
      ASSERT_GT(navtest::twice_area(t), 0);
      area += navtest::twice_area(t);
      for (i32 k = 1; k <= 3; ++k) {
        if (NavPolygon* n = t.neighbour(k)) {
          // A link must be returned by the neighbour, with the shared edge's ends swapped. For k =
          // 3, vertex(k + 1) has to give the first corner again.
          i32 back = n->edge_to(&t);
          ASSERT_NE(back, 0);
          EXPECT_EQ(n->vertex(back), t.vertex(k + 1));
          EXPECT_EQ(n->vertex(back + 1), t.vertex(k));
        }
        for (const auto& [a, b] : walls) ASSERT_FALSE(segments_cross(*t.vertex(k), *t.vertex(k + 1), a, b));
      }
    }
    // A gap would make the sum too small and an overlap too large.
    EXPECT_EQ(area, want);
  }
}

}  // namespace
