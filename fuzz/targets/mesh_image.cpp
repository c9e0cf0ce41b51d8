// The binary mesh image of the city's plane cache: read into a plane, then
// written again and grouped as the drawing does.
#include "core/file.h"
#include "fuzz_target.h"
#include "lib/model_writer.h"
#include "mesh/plane.h"
#include "platform/bytes.h"

namespace {

// Reads the input as a mesh image into a fresh plane and stops if that fails. A loaded plane is
// written to memory first, then its triangles are grouped and its tangents computed, so the write
// sees the mesh as it was read. The seeds come from generated static models loaded into a plane
// and written with the same write_chunks.
void mesh_image_run(const u8* data, size_t size) {
  FileMem f;
  f.open_mem(data, u32(size));
  Plane p(1, 0);
  if (!p.read_chunks(f, 0)) return;
  ByteWriter w;
  p.write_chunks(w);
  p.group_triangles_by_material(true);
  p.compute_tangents();
  kvfuzz::reached();
}

void mesh_image_seeds(kvfuzz::Seeds& out) {
  kvtools::ModelDescription d;
  d.bounds[3] = 2;
  for (int m = 0; m < 2; ++m) {
    kvtools::ModelMaterial mat;
    for (int i = 0; i < 4; ++i) {
      kvtools::ModelVertex v;
      // The bits of i give the corners of a unit square: i = 2 is x = 0, z = 1. Each material lies
      // at its own height m.
      v.position[0] = float(i & 1), v.position[2] = float(i >> 1), v.position[1] = float(m);
      mat.geometry.vertices.push_back(v);
    }
    mat.geometry.triangles = {{0, 2, 1}, {1, 2, 3}};
    d.materials.push_back(mat);
  }
  for (i32 version : {50, 500}) {
    d.version = version;
    const kvtools::Bytes stream = kvtools::write_model(d);
    FileMem f;
    f.open_mem(stream.data(), u32(stream.size()));
    Plane p(1, 0);
    p.load_static(f, 0);
    ByteWriter w;
    p.write_chunks(w);
    out.push_back({version == 50 ? "lists.pln" : "strips.pln", w.take()});
  }
}

const int mesh_image_registered = kvfuzz::add_target({"mesh_image", mesh_image_run, mesh_image_seeds, nullptr});

}  // namespace
