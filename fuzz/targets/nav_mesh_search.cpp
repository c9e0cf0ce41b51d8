// A navigation-mesh file, then searches and traces on it as the mesh set
// and the collision world use them: paths between polygons and toward far
// goals, their projection with an offset, rays, segment traces and the
// clearance test. The seeds are the file target's.
#include <cmath>

#include "fuzz_target.h"
#include "path/nav_mesh.h"
#include "path/nav_path.h"

namespace {

constexpr i32 kPolygons = 12;

// The middle of a polygon's box, in the reals the callers pass.
D3DVECTOR middle(const NavPolygon& p) {
  return D3DVECTOR{float((double(p.min.x) + p.max.x) / 2), float((double(p.min.y) + p.max.y) / 2),
                   float((double(p.min.z) + p.max.z) / 2)};
}

void search_and_trace(NavMesh& mesh) {
  const i32 count = mesh.polygon_count() < kPolygons ? mesh.polygon_count() : kPolygons;
  // Goals beyond the mesh, as far as a float reaches past the integers.
  const D3DVECTOR far_goals[] = {{3.2e9f, -1.2e10f, 0}, {-1e30f, 1e30f, 5e9f}, {0.5f, 0.5f, 0}};
  for (i32 i = 1; i <= count; ++i) {
    NavPolygon& from = *mesh.polygon(i);
    const D3DVECTOR s = middle(from);
    for (i32 j = 1; j <= count + i32(std::size(far_goals)); ++j) {
      const D3DVECTOR g = j <= count ? middle(*mesh.polygon(j)) : far_goals[j - count - 1];
      NavPath path;
      bool reached = false;
      mesh.find_path(s.x, s.y, s.z, g.x + 0.25f, g.y, g.z, path, j % 2 ? 0.0f : 250.0f, j % 3 ? 0 : i, 60, 1.0f, 1.0f,
                     0.0f, &reached);
      for (i32 k = 0; k <= path.count(); ++k) (void)path.get(k);
      NavPath projected;
      mesh.project_path(projected, path, 0.5f, -0.5f, i);
      float tx = g.x, ty = g.y, tz = g.z;
      mesh.walk_ray(s.x, s.y, s.z, tx, ty, tz, j % 2 ? 0.0f : 250.0f, j % 2 ? i : 0);
      i32 neighbour = 0;
      NavVec2 exit{};
      mesh.trace_segment(neighbour, exit, i, NavVec2{from.min.x, from.max.y}, NavVec2{j * 97, -j * 31});
      D3DVECTOR exit_3d{};
      mesh.trace_segment_3d(neighbour, exit_3d, i, s, g);
      D3DVECTOR wall_a{}, wall_b{};
      from.check_circle(g.x, g.y, s.x, s.y, wall_a, wall_b, 30.0f, j % 2 == 0);
    }
  }
}

void nav_mesh_search_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("mesh.nav", data, size);
  NavMesh mesh;
  if (mesh.load(name.c_str())) {
    search_and_trace(mesh);
    kvfuzz::reached();
  }
}

void nav_mesh_search_seeds(kvfuzz::Seeds& out) {
  if (const kvfuzz::Target* file = kvfuzz::find_target("nav_mesh")) file->seeds(out);
}

const int nav_mesh_search_registered =
    kvfuzz::add_target({"nav_mesh_search", nav_mesh_search_run, nav_mesh_search_seeds, nullptr});

}  // namespace
