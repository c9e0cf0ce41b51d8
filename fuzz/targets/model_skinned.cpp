// Skinned model streams (".AM1") with their skin, read by the blocking
// loader and in steps that stop after every piece, on devices with and
// without shader skinning; then deformed as a draw does.
#include "core/file.h"
#include "fuzz_target.h"
#include "gfx/sys3d.h"
#include "lib/model_writer.h"
#include "mesh/model_load_state.h"
#include "mesh/model_stream.h"
#include "mesh/plane.h"
#include "mesh/skin.h"

namespace {

// Loads each input twice per device setting, once in a single call and once in steps, and deforms
// and groups every mesh that loads. The settings and the load budget are globals, saved at the
// start and put back at the end. The seeds describe small two-material models in several stream
// versions, with bone influences and, for the newer versions, extra material blocks.
void model_skinned_use(Plane& p, Skin& skin) {
  skin.deform(&p);
  p.group_triangles_by_material(true);
}

void model_skinned_run(const u8* data, size_t size) {
  const i32 budget = model_load_budget_ms;
  const u32 skinning = sys3d.use_hardware_skinning, bump = sys3d.use_dot3_bump, shaders = sys3d.use_vertex_shaders;
  const i32 palette = sys3d.hardware_bone_limit;
  sys3d.hardware_bone_limit = 40;
  // The three switches are all off in the first pass and all on in the second.
  for (u32 caps : {0u, 1u}) {
    sys3d.use_hardware_skinning = sys3d.use_dot3_bump = sys3d.use_vertex_shaders = caps;
    {
      FileMem f;
      f.open_mem(data, u32(size));
      Plane p(1, 0);
      Skin skin;
      if (p.load_skinned(f, skin, 1, 0)) model_skinned_use(p, skin);
    }
    // The negative budget makes the stepped loader stop after each piece. It is set only after the
    // blocking load, which runs with the saved budget.
    model_load_budget_ms = -1;
    Plane p(1, 0);
    Skin skin;
    // The state, plane and skin outlive the loop, because each step continues what the last one
    // left in them.
    SkinnedLoadState state;
    int calls = 0;
    do {
      FileMem f;
      f.open_mem(data, u32(size));
      // The file is opened anew for every step, so the position has to come from the state.
      f.seek(i32(state.resume_position), 0);
      p.load_skinned_step(f, skin, state, 1, 0);
    } while (state.stage != 0 && ++calls < 100000);
    model_load_budget_ms = budget;
    // The loop also ends after 100000 steps, with the stage still not 0; only a result of 1 lets
    // the mesh be used.
    if (state.result == 1) {
      model_skinned_use(p, skin);
      kvfuzz::reached();
    }
  }
  sys3d.use_hardware_skinning = skinning, sys3d.use_dot3_bump = bump, sys3d.use_vertex_shaders = shaders;
  sys3d.hardware_bone_limit = palette;
}

void model_skinned_seeds(kvfuzz::Seeds& out) {
  for (i32 version : {0, 50, 500, 501}) {
    kvtools::ModelDescription d;
    d.kind = kvtools::ModelKind::skinned;
    d.version = version;
    d.bone_count = 3;
    d.textures = {{"cloth", {}, {}}, {"sky#3D#", {}, {}}};
    for (int m = 0; m < 2; ++m) {
      kvtools::ModelMaterial mat;
      mat.texture_index = m;
      for (int i = 0; i < 4; ++i) {
        kvtools::ModelVertex v;
        v.uv[0] = float(i & 1), v.uv[1] = float(i >> 1);
        // Vertices 0 to 3 get 1, 2, 3 and 1 influences. Vertex 2 uses bones 2, 0 and 1 with
        // weights 1, 2 and 3, which are not scaled to a sum of 1.
        for (int k = 0; k <= (i % 3); ++k) {
          kvtools::ModelInfluence in;
          in.bone = (i + k) % 3;
          in.weight = float(k + 1);
          in.position[0] = float(i), in.position[1] = float(m + k);
          in.normal[1] = 1;
          v.influences.push_back(in);
        }
        v.ref_count = i % 2;
        mat.geometry.vertices.push_back(v);
      }
      mat.geometry.triangles = {{0, 2, 1}, {1, 2, 3}};
      d.materials.push_back(mat);
    }
    if (version >= 500) {
      d.materials[0].blocks.specular = kvtools::ModelBlocks::Specular{0, 0};
      d.materials[1].blocks.second_texture = kvtools::ModelBlocks::SecondTexture{1, 1, "env"};
      d.materials[0].blocks.normal_map = std::array<i32, 8>{0, 1, 0, -1, -1, 0, -1, -1};
      d.end_block = 4;
    }
    out.push_back({"v" + std::to_string(version) + ".am1", kvtools::write_model(d)});
  }
}

const int model_skinned_registered =
    kvfuzz::add_target({"model_skinned", model_skinned_run, model_skinned_seeds, nullptr});

}  // namespace
