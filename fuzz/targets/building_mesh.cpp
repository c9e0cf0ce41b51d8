// Building mesh files: loaded from memory as the decor loader reads them,
// built into a plane, split and written again.
#include <cstring>

#include "fuzz_target.h"
#include "lib/bdm_writer.h"
#include "mesh/plane.h"
#include "world/city/building_mesh.h"

namespace {

// Loads the input as a mesh and, if it is accepted, pushes it through the operations that work on
// loaded parts. Their results are not compared with anything, so a run shows up only faults raised
// inside the calls. The seeds cover three format versions and a shortened file.
void building_mesh_run(const u8* data, size_t size) {
  BuildingMesh mesh;
  if (!mesh.load(data, size, "FUZZ.BDM")) return;
  kvfuzz::reached();
  Plane plane(1, 0);
  mesh.build_plane(plane, 1);
  float box[6];
  mesh.bounds(box);
  // Parts are numbered from 1, so a mesh without parts has nothing to split. The split point is
  // the first three values of the bounds just computed.
  if (mesh.part_count() > 0) mesh.split_part(1, Vector3(box[0], box[1], box[2]));
  ByteWriter out;
  mesh.write(out, Vector3(0, 0, 0));
}

// Makes a flat strip 256 wide at y 0, the z1 corner before the z0 one on each side: x0 0, z 100 to
// 400 starts with (0, 0, 400), (0, 0, 100). The texture name must fit the part's field, as the
// copy is unbounded.
BuildingMeshPart seed_part(float x0, float z0, float z1, u8 kind, u8 variant, i16 columns, i16 rows,
                           const char* texture) {
  BuildingMeshPart p;
  p.corners[0] = {x0, 0, z1};
  p.corners[1] = {x0, 0, z0};
  p.corners[2] = {x0 + 256, 0, z1};
  p.corners[3] = {x0 + 256, 0, z0};
  p.kind = kind;
  p.variant = variant;
  p.columns = columns;
  p.rows = rows;
  std::strcpy(p.texture, texture);
  p.atlas_column = 3;
  return p;
}

void building_mesh_seeds(kvfuzz::Seeds& out) {
  std::vector<BuildingMeshPart> stack = {seed_part(0, 0, 100, 1, 1, 2, 1, "BDM01"),
                                         seed_part(0, 100, 400, 2, 1, 2, 3, "BDM01"),
                                         seed_part(0, 400, 600, 3, 1, 2, 4, "BDM01")};
  stack[2].colours[1] = {200, 10, 10, 255};
  const kvfuzz::Bytes v3 = kvtools::make_bdm(stack, 3);
  out.push_back({"facade_v3.bdm", v3});
  out.push_back(
      {"walls_v2.bdm",
       kvtools::make_bdm({seed_part(0, 0, 100, 1, 2, 3, 1, "BDM01"), seed_part(300, 0, 300, 2, 3, 1, 5, "BDM01")}, 2)});
  out.push_back(
      {"named_v1.bdm",
       kvtools::make_bdm({seed_part(0, 0, 100, 1, 3, 1, 1, "WALL_4"), seed_part(0, 0, 100, 3, 1, 1, 2, "WALLX")}, 1)});
  out.push_back({"cut.bdm", kvtools::make_bdm(stack, 3, v3.size() - 5), true});
}

const int building_mesh_registered =
    kvfuzz::add_target({"building_mesh", building_mesh_run, building_mesh_seeds, nullptr});

}  // namespace
