// Static model streams (".SMO"), read by the blocking loader and in steps
// that stop after every piece, then written as a mesh image and grouped as
// the drawing does.
#include "core/file.h"
#include "fuzz_target.h"
#include "gfx/sys3d.h"
#include "lib/model_writer.h"
#include "mesh/model_load_state.h"
#include "mesh/model_stream.h"
#include "mesh/plane.h"
#include "platform/bytes.h"

namespace {

// Loads each input in one call and then in steps, with the device features off and on, and puts
// every loaded plane through the same use. That use writes the image before grouping the
// triangles, then computes tangents for the detail levels. The feature switches and the load
// budget are globals that must be restored before returning. The seeds share one quad builder and
// add material blocks for the newer versions.
void model_static_use(Plane& p) {
  ByteWriter w;
  p.write_chunks(w);
  p.group_triangles_by_material(true);
  // Levels count from 1 up to and including kLevels; a level the model lacks comes back null and
  // is skipped.
  for (i32 level = 1; level <= Plane::kLevels; ++level)
    if (Plane* l = p.lod(level)) l->compute_tangents();
}

void model_static_run(const u8* data, size_t size) {
  const i32 budget = model_load_budget_ms;
  const u32 bump = sys3d.use_dot3_bump, shaders = sys3d.use_vertex_shaders, cubes = sys3d.use_cube_maps;
  for (u32 caps : {0u, 1u}) {
    // With the device's bump mapping the normal-map block changes formats.
    sys3d.use_dot3_bump = sys3d.use_vertex_shaders = sys3d.use_cube_maps = caps;
    {
      FileMem f;
      f.open_mem(data, u32(size));
      Plane p(1, 0);
      if (p.load_static(f, 0)) model_static_use(p);
    }
    // Set after the blocking load and restored right after the loop, so only the stepped load runs
    // with the negative budget.
    model_load_budget_ms = -1;
    Plane p(1, 0);
    StaticLoadState state;
    int calls = 0;
    do {
      FileMem f;
      f.open_mem(data, u32(size));
      // Each step gets a new file object, which would otherwise start at the beginning; the saved
      // position lets it go on.
      f.seek(i32(state.resume_position), 0);
      p.load_static_step(f, state, 0);
    } while (state.stage != 0 && ++calls < 100000);
    model_load_budget_ms = budget;
    // A load cut off by the limit of 100000 steps, or one that failed, must not be used, so the
    // result is checked and not just the end of the loop.
    if (state.result == 1) {
      model_static_use(p);
      kvfuzz::reached();
    }
  }
  sys3d.use_dot3_bump = bump, sys3d.use_vertex_shaders = shaders, sys3d.use_cube_maps = cubes;
}

kvtools::ModelGeometry quad(float y) {
  kvtools::ModelGeometry g;
  for (int i = 0; i < 4; ++i) {
    kvtools::ModelVertex v;
    v.position[0] = float(i & 1), v.position[1] = y, v.position[2] = float(i >> 1);
    v.uv[0] = float(i & 1), v.uv[1] = float(i >> 1);
    // The second colour component rises with the corner: 0, 0.25, 0.5, 0.75.
    v.color[1] = 0.25f * float(i);
    g.vertices.push_back(v);
  }
  // The two triangles share the edge between corners 1 and 2 and together cover the square.
  g.triangles = {{0, 2, 1}, {1, 2, 3}};
  return g;
}

void model_static_seeds(kvfuzz::Seeds& out) {
  for (i32 version : {0, 50, 500, 501}) {
    kvtools::ModelDescription d;
    d.version = version;
    d.bounds[3] = 4;
    d.textures = {{"wall.tga", {}, {}}, {"glass", {1, 2, 3}, {}}};
    for (int m = 0; m < 3; ++m) {
      kvtools::ModelMaterial mat;
      mat.geometry = quad(float(m));
      // Three materials share two textures: indices 0, 1, 0.
      mat.texture_index = m % 2;
      d.materials.push_back(mat);
    }
    // Three geometries, as many as there are materials; the last is empty, so a part without
    // vertices is covered too.
    d.lods = {{quad(0), quad(1), kvtools::ModelGeometry{}}};
    if (version >= 500) {
      d.materials[0].blocks.transparency = 0;
      d.materials[0].blocks.specular = kvtools::ModelBlocks::Specular{0, 1};
      d.materials[1].blocks.second_texture = kvtools::ModelBlocks::SecondTexture{2, 1, "mirror"};
      d.materials[1].blocks.duplicate = 1;
      d.materials[2].blocks.normal_map = std::array<i32, 8>{1, 0, 1, -1, -1, 1, -1, -1};
      d.materials[0].blocks.normal_map = std::array<i32, 8>{0, -1, 0, -1, -1, 1, 1, 0};
      d.materials[1].blocks.third_pass = kvtools::ModelBlocks::ThirdPass{1, 1};
      d.materials[2].blocks.effect = kvtools::ModelBlocks::Effect{0, 1, 1};
      d.flat_normals = 1;
    }
    out.push_back({"v" + std::to_string(version) + ".smo", kvtools::write_model(d)});
  }
}

const int model_static_registered = kvfuzz::add_target({"model_static", model_static_run, model_static_seeds, nullptr});

}  // namespace
