/*
 * Edits a NavMesh by hand and checks the numbering that callers depend on. Points, lines and
 * blocks count from 1, and 0 stands for refused or not found. The can_remove calls only answer a
 * question, while the remove calls act without asking it, so a caller has to ask first. Lines come
 * in three separate sets, and pick searches points and then these sets.
 */
#include <gtest/gtest.h>

#include "nav_mesh_fixture.h"
#include "path/nav_mesh.h"

namespace {

using navtest::loop;
using navtest::square;

TEST(NavMeshEdit, PointsAddFindMoveAndCount) {
  NavMesh mesh;
  EXPECT_EQ(mesh.point_count(), 0);
  i32 x, y, z;
  EXPECT_EQ(mesh.get_point(1, x, y, z), 0);
  EXPECT_EQ(mesh.add_point(10, 20, 3), 1);
  EXPECT_EQ(mesh.add_point(40, 20, 0), 2);
  EXPECT_EQ(mesh.find_point(13, 24, 5), 1);  // 3-4-5: on the radius counts
  // The offset is 4 and 4, about 5.7 away and so outside the radius of 5.
  EXPECT_EQ(mesh.find_point(14, 24, 5), 0);
  EXPECT_EQ(mesh.move_point(2, 12, 21, 7), 1);
  // Point 2 now lies exactly on the spot and point 1 about 2.2 away, yet 1 is returned: the search
  // takes the first point in reach, not the nearest.
  EXPECT_EQ(mesh.find_point(12, 21, 10), 1);  // the lowest index wins
  EXPECT_EQ(mesh.get_point(2, x, y, z), 2);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(z, 7);
  EXPECT_EQ(mesh.move_point(3, 0, 0, 0), 0);
  EXPECT_EQ(mesh.get_point(3, x, y, z), 0);
  EXPECT_EQ(mesh.point_index(mesh.point(2)), 2);
}

TEST(NavMeshEdit, APointInUseFailsTheCheckButIsRemovedAnyway) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  EXPECT_EQ(navtest::triangulate(mesh), 1);
  mesh.add_point(500, 500, 0);
  EXPECT_EQ(mesh.can_remove_point(5), 1);
  EXPECT_EQ(mesh.can_remove_point(6), 0);  // no such point

  // Used by lines and polygons; then by a polygon alone.
  EXPECT_EQ(mesh.can_remove_point(1), 0);
  while (mesh.line_count(NavLineSet::path) > 0) mesh.remove_line(NavLineSet::path, 1);
  // The path lines are gone, so only the polygons still hold the point.
  EXPECT_EQ(mesh.can_remove_point(1), 0);
  mesh.remove_point(1);
  EXPECT_EQ(mesh.point_count(), 4);
  EXPECT_EQ(mesh.find_point(0, 0, 0), 0);
  mesh.remove_point(9);  // out of range: nothing
  EXPECT_EQ(mesh.point_count(), 4);
}

// There are no path lines or polygons here. Point 2 is held by an assist line alone and point 3 by
// a secondary line alone, so each set is tested by itself.
TEST(NavMeshEdit, AssistAndSecondaryUsesCountToo) {
  NavMesh mesh;
  for (int i = 0; i < 4; ++i) mesh.add_point(i, 0, 0);
  EXPECT_EQ(mesh.add_assist_line(1, 2), 1);
  EXPECT_EQ(mesh.add_secondary_line(3, 4), 1);
  EXPECT_EQ(mesh.can_remove_point(2), 0);
  EXPECT_EQ(mesh.can_remove_point(3), 0);
}

TEST(NavMeshEdit, LinesRefuseOneEndTwiceAndMissingPoints) {
  NavMesh mesh;
  for (int i = 0; i < 3; ++i) mesh.add_point(i * 10, 0, 0);
  EXPECT_EQ(mesh.add_path_line(3, 3), 0);
  EXPECT_EQ(mesh.line_count(NavLineSet::path), 0);
  // The refused line leaves the set without storage, so a caller of lines must expect null for an
  // empty set.
  EXPECT_EQ(mesh.lines(NavLineSet::path), nullptr);
  EXPECT_EQ(mesh.add_path_line(1, 4), 0);
  EXPECT_EQ(mesh.add_path_line(0, 1), 0);
  EXPECT_EQ(mesh.add_path_line(1, 2), 1);
}

TEST(NavMeshEdit, RemovingAPointMovesLaterIndicesButLinesKeepTheirPoints) {
  NavMesh mesh;
  mesh.add_point(0, 0, 0);
  mesh.add_point(10, 0, 0);
  mesh.add_point(20, 5, 1);
  mesh.add_path_line(1, 3);
  mesh.remove_point(2);
  EXPECT_EQ(mesh.point_count(), 2);
  i32 x, y, z;
  EXPECT_EQ(mesh.get_point(2, x, y, z), 2);
  EXPECT_EQ(x, 20);
  i32 i, j;
  // The line was made from points 1 and 3. After the removal the old point 3 is number 2, and the
  // line reports that number with unchanged coordinates.
  EXPECT_EQ(mesh.get_line_points(NavLineSet::path, 1, i, j), 1);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 2);
  NavPoint from, to;
  EXPECT_EQ(mesh.get_line_coords(NavLineSet::path, 1, from, to), 1);
  EXPECT_EQ(to.x, 20);
  EXPECT_EQ(to.z, 1);
}

TEST(NavMeshEdit, LineSetsReverseAndRemoveOnTheirOwn) {
  NavMesh mesh;
  for (int i = 0; i < 3; ++i) mesh.add_point(i * 10, 0, 0);
  for (NavLineSet set : {NavLineSet::path, NavLineSet::assist, NavLineSet::secondary}) {
    // Each set numbers its own lines: the first assist line is again 1 although a path line
    // remains from the round before.
    EXPECT_EQ(mesh.add_line(set, 1, 2), 1);
    EXPECT_EQ(mesh.add_line(set, 2, 3), 2);
    mesh.reverse_line(set, 2);
    i32 i, j;
    EXPECT_EQ(mesh.get_line_points(set, 2, i, j), 2);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(j, 2);
    EXPECT_EQ(mesh.can_remove_line(set, 2), 1);
    EXPECT_EQ(mesh.can_remove_line(set, 3), 0);
    mesh.remove_line(set, 1);
    mesh.remove_line(set, 5);
    EXPECT_EQ(mesh.line_count(set), 1);
    EXPECT_EQ(mesh.get_line_points(set, 2, i, j), 0);
  }
}

TEST(NavMeshEdit, BlocksHoldUpToFourCorners) {
  NavMesh mesh;
  EXPECT_EQ(mesh.add_block_corner(1, 0, 0, 0), 0);  // no block yet
  EXPECT_EQ(mesh.add_block(), 1);
  for (i32 k = 1; k <= 4; ++k) EXPECT_EQ(mesh.add_block_corner(1, k, 2 * k, 3 * k), k);
  EXPECT_EQ(mesh.add_block_corner(1, 9, 9, 9), 0);
  EXPECT_EQ(mesh.block_corner_count(1), 4);
  i32 x, y, z;
  EXPECT_EQ(mesh.get_block_corner(1, 3, x, y, z), 1);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(mesh.get_block_corner(1, 5, x, y, z), 0);
  EXPECT_EQ(mesh.get_block_corner(1, 0, x, y, z), 0);
  EXPECT_EQ(mesh.add_block(), 2);
  EXPECT_EQ(mesh.remove_block(1), 1);
  EXPECT_EQ(mesh.block_count(), 1);
  // Block 2, which has no corners, has moved down to number 1. Block numbers held across a removal
  // are therefore out of date.
  EXPECT_EQ(mesh.block_corner_count(1), 0);
  mesh.clear_blocks();
  EXPECT_EQ(mesh.block_count(), 0);
}

// The last argument adds up the kinds to search: 1 points, 2 path, 4 assist and 8 secondary lines.
// The result is the bit of the kind that was hit, and index is the number within that kind.
TEST(NavMeshEdit, PickTriesPointsThenEachLineSet) {
  NavMesh mesh;
  mesh.add_point(0, 0, 0);
  mesh.add_point(100, 0, 0);
  mesh.add_point(100, 100, 0);
  mesh.add_point(200, 100, 0);
  mesh.add_path_line(1, 2);
  mesh.add_assist_line(1, 2);
  mesh.add_secondary_line(3, 4);
  i32 index = -1;
  // Just past the end of the line, within the radius of its end point.
  EXPECT_EQ(mesh.pick(5, 103, 1, index, 2 | 4 | 8), 0);
  // The spot is about 3.2 from point 2, but a line is not hit beyond its ends, so points have to
  // be asked for.
  EXPECT_EQ(mesh.pick(5, 103, 1, index, 1 | 2), 1);
  EXPECT_EQ(index, 2);
  // Mid-line: the path line wins over the assist line.
  EXPECT_EQ(mesh.pick(5, 50, 4, index, 2 | 4), 2);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(mesh.pick(5, 50, 4, index, 4), 4);
  // The spot is 6 from the line and the radius is 5.
  EXPECT_EQ(mesh.pick(5, 50, 6, index, 4), 0);
  EXPECT_EQ(mesh.pick(5, 150, 102, index, 2 | 4 | 8), 8);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(mesh.pick(5, 50, 50, index, 15), 0);
}

TEST(NavMeshEdit, PickOnAZeroLengthLineMeasuresFromItsStart) {
  NavMesh mesh;
  mesh.add_point(10, 10, 0);
  mesh.add_point(10, 10, 0);
  mesh.add_path_line(1, 2);
  i32 index = 0;
  EXPECT_EQ(mesh.pick(3, 12, 12, index, 2), 2);
  EXPECT_EQ(mesh.pick(2, 12, 12, index, 2), 0);
}

}  // namespace
