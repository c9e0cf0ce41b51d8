// The navigation-mesh file, then the mesh used as its queries use it: every
// polygon looked up, its heights and normals, the neighbour searches, the
// components, merging and writing again.
#include "fuzz_target.h"
#include "lib/nav_mesh_writer.h"
#include "path/nav_mesh.h"
#include "platform/bytes.h"

namespace {

// Loads a mesh from the input, drives its queries, then relabels, merges and serialises it. The
// queries run before merging, so they see the polygons as the file gave them. The seeds come by
// two routes: files laid out by hand, and a mesh triangulated from an outline with a hole.
void nav_mesh_use(NavMesh& mesh) {
  i32 count = mesh.polygon_count();
  // Polygon numbers start at 1. The cap of 64 bounds the time spent on a mesh with a great many
  // polygons.
  for (i32 i = 1; i <= count && i <= 64; ++i) {
    NavPolygon* p = mesh.polygon(i);
    // Added in 64 bits because two i32 corners can overflow: 2000000000 and 2100000000 sum to
    // 4100000000, which halves to 2050000000. The integer division drops a half, so 0 and 25 give
    // 12.
    float x = float((i64(p->min.x) + p->max.x) / 2), y = float((i64(p->min.y) + p->max.y) / 2);
    mesh.find_polygon(x, y, 0);
    mesh.find_polygon(x, y, 25);
    mesh.find_polygon_near_height(x, y, p->height_at(x, y), 5);
    i32 above, below;
    float ah, bh;
    mesh.polygons_at(x, y, 0, 5, above, ah, below, bh, true);
    D3DVECTOR n;
    p->normal_at(n, x, y);
    mesh.nearest_polygon(i32(x) + 7, i32(y) - 3);
    i32 result = 0;
    mesh.find_polygon_around(result, i, x, y, 0, 0, 2);
    double best = 1e10;
    mesh.nearest_polygon_around(result, i, x, y, 0, 2, best);
    i32 cls;
    mesh.neighbour_class(i, 1, cls);
  }
  mesh.label_components();
  mesh.merge_polygons(1);
  mesh.merge_polygons(0);
  // Guarded because the loop above may not have run at all: an empty mesh gets this far too.
  if (mesh.polygon_count()) mesh.find_polygon(0, 0, 10);
  ByteWriter w;
  mesh.write(w);
}

void nav_mesh_run(const u8* data, size_t size) {
  // The mesh loads by file name, so the bytes have to be on disk first.
  std::string name = kvfuzz::write_input("mesh.nav", data, size);
  NavMesh mesh;
  if (mesh.load(name.c_str())) {
    nav_mesh_use(mesh);
    kvfuzz::reached();
  }
}

kvtools::NavMeshFilePolygon polygon(std::vector<i32> vertices, i32 height_source) {
  kvtools::NavMeshFilePolygon p;
  p.height_source = height_source;
  p.vertices = std::move(vertices);
  return p;
}

void nav_mesh_seeds(kvfuzz::Seeds& out) {
  kvtools::NavMeshFile file;
  file.names = {"level"};
  file.points = {{0, 0, 0}, {100, 0, 10}, {100, 100, 20}, {0, 100, 0}, {200, 50, 5}};
  // Vertices number the points from 1: {2, 5, 3} is (100, 0), (200, 50), (100, 100), and it shares
  // the side between points 2 and 3 with the first polygon.
  file.polygons = {polygon({1, 2, 3}, 0), polygon({1, 3, 4}, 1), polygon({2, 5, 3}, 0)};
  file.links = {{1, 3, 2, 1}, {1, 2, 3, 3}, {3, 3, 1, 0}};
  out.push_back({"plain.nav", kvtools::write_nav_mesh_file(file)});

  file.height_mode = 1;
  file.height.header = NavGridRecord{0, 0, 3, 3, 100, 50};
  // Nine samples for the 3 by 3 header; the tile below has six for its 3 by 2. Change a header's
  // size and its samples together.
  file.height.samples = {0, 5, 10, 3, 8, -4, 20, 1, 7};
  kvtools::NavMeshFileGrid tile;
  tile.header = NavGridRecord{100, 50, 3, 2, 50, 50};
  tile.samples = {1, 2, 3, 4, 5, 6};
  file.tiles = {tile};
  out.push_back({"words.nav", kvtools::write_nav_mesh_file(file)});
  file.height_mode = 2;
  out.push_back({"raw.nav", kvtools::write_nav_mesh_file(file)});
  // The file object carries over from seed to seed, so this one keeps the grid, the tile and mode
  // 2 and differs from raw.nav only in this length.
  file.raw_length = 10;
  out.push_back({"raw_short.nav", kvtools::write_nav_mesh_file(file)});

  // A mesh the mesh itself built and wrote: an outline with a hole.
  NavMesh mesh;
  const i32 outline[][2] = {{0, 0}, {300, 0}, {300, 200}, {150, 260}, {0, 200}};
  for (auto& p : outline) mesh.add_point(p[0], p[1], 0);
  for (i32 i = 1; i <= 5; ++i) mesh.add_path_line(i, i % 5 + 1);
  i32 hole = mesh.add_block();
  mesh.add_block_corner(hole, 100, 100, 0);
  mesh.add_block_corner(hole, 120, 140, 0);
  mesh.add_block_corner(hole, 140, 100, 0);
  mesh.triangulate(0);
  ByteWriter w;
  mesh.write(w);
  out.push_back({"built.nav", w.take()});
  // Merging changes the mesh in place, so the unmerged form had to be written out before this.
  mesh.merge_polygons(0);
  ByteWriter merged;
  mesh.write(merged);
  out.push_back({"merged.nav", merged.take()});
}

const int nav_mesh_registered = kvfuzz::add_target({"nav_mesh", nav_mesh_run, nav_mesh_seeds, nullptr});

}  // namespace
