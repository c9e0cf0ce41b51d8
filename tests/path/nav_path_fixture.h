#pragma once
// Navigation meshes of 100-unit squares loaded from writer files, with
// every shared edge linked both ways.
#include "nav_mesh_fixture.h"

namespace navtest {

// cols x rows squares from (0, 0); square (c, r) is polygon r * cols + c + 1.
inline int square_grid(NavMesh& mesh, i32 cols, i32 rows, i32 side = 100, i32 z = 0) {
  kvtools::NavMeshFile file;
  auto point = [&](i32 cx, i32 cy) { return cy * (cols + 1) + cx + 1; };
  for (i32 y = 0; y <= rows; ++y)
    for (i32 x = 0; x <= cols; ++x) file.points.push_back({x * side, y * side, z});
  for (i32 r = 0; r < rows; ++r)
    for (i32 c = 0; c < cols; ++c) {
      file.polygons.push_back(file_polygon({point(c, r), point(c + 1, r), point(c + 1, r + 1), point(c, r + 1)}));
      i32 id = r * cols + c + 1;
      if (c + 1 < cols) {
        file.links.push_back({id, 2, id + 1, 4});
        file.links.push_back({id + 1, 4, id, 2});
      }
      if (r + 1 < rows) {
        file.links.push_back({id, 3, id + cols, 1});
        file.links.push_back({id + cols, 1, id, 3});
      }
    }
  return load(mesh, file);
}

}  // namespace navtest
