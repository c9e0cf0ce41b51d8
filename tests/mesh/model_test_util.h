#pragma once
// Model streams for the loader tests, made with the model writer, and the
// loaders run over them as memory files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/mem.h"
#include "gfx/sys3d.h"
#include "lib/model_writer.h"
#include "mesh/model_load_state.h"
#include "mesh/model_stream.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/skin.h"

namespace modeltest {

using kvtools::Bytes;
using kvtools::ModelDescription;
using kvtools::ModelGeometry;
using kvtools::ModelKind;
using kvtools::ModelMaterial;
using kvtools::ModelVertex;

// A quad of four vertices at height `y` (two triangles), coordinates from
// the corners, normals up; vertex i has the colour of `colors` when given.
inline ModelGeometry quad(float y, float size = 1.0f) {
  ModelGeometry g;
  const float corners[4][2] = {{0, 0}, {0, size}, {size, size}, {size, 0}};
  for (const auto& c : corners) {
    ModelVertex v;
    v.position[0] = c[0], v.position[1] = y, v.position[2] = c[1];
    v.normal[0] = 0, v.normal[1] = 1, v.normal[2] = 0;
    v.uv[0] = c[0] / size, v.uv[1] = c[1] / size;
    g.vertices.push_back(v);
  }
  g.triangles = {{0, 1, 2}, {0, 2, 3}};
  return g;
}

// A static model of the given version with `materials` quads, material j
// at height j with colour slots j / 10 apart.
inline ModelDescription static_model(i32 version, int materials = 2) {
  ModelDescription d;
  d.version = version;
  for (int j = 0; j < materials; ++j) {
    ModelMaterial m;
    m.geometry = quad(float(j));
    for (int c = 0; c < 5; ++c)
      for (int k = 0; k < 4; ++k) m.colors[c][k] = 0.1f * float(c + j + k);
    d.materials.push_back(m);
  }
  d.bounds[3] = 3.0f;
  return d;
}

// A skinned model: one quad per material, each vertex bound to bone
// (vertex index % bone_count) with the given influences.
inline ModelDescription skinned_model(i32 version, i32 bone_count, int materials = 1, int influences = 1) {
  ModelDescription d = static_model(version, materials);
  d.kind = ModelKind::skinned;
  d.bone_count = bone_count;
  int n = 0;
  for (ModelMaterial& m : d.materials)
    for (ModelVertex& v : m.geometry.vertices) {
      for (int k = 0; k < influences; ++k) {
        kvtools::ModelInfluence in;
        in.bone = (n + k) % bone_count;
        in.weight = float(k + 1);
        for (int i = 0; i < 3; ++i) in.position[i] = v.position[i] + float(k), in.normal[i] = v.normal[i];
        v.influences.push_back(in);
      }
      ++n;
    }
  return d;
}

// A memory file over `bytes` (kept alive by the caller).
class Stream {
 public:
  explicit Stream(const Bytes& bytes, i32 at = 0) {
    file.open_mem(bytes.data(), u32(bytes.size()));
    file.seek(at, 0);
  }
  FileMem file;
};

inline int load_static(Plane& p, const Bytes& bytes, u8 background = 0) {
  Stream s(bytes);
  return p.load_static(s.file, background);
}

inline int load_skinned(Plane& p, Skin& skin, const Bytes& bytes, u8 allow_hardware = 0) {
  Stream s(bytes);
  return p.load_skinned(s.file, skin, allow_hardware, 0);
}

// Runs a step load to its end with a fresh memory file at the resume
// position each call; the number of calls.
template <typename Step>
int run_steps(const Bytes& bytes, ModelLoadState& state, Step&& step, int limit = 100000) {
  int calls = 0;
  do {
    Stream s(bytes, i32(state.resume_position));
    step(s.file);
    ++calls;
  } while (state.stage != ModelLoadState::kIdle && calls < limit);
  return calls;
}

// The triangle entries of a plane as corner triples.
inline std::vector<std::array<u16, 3>> triangles_of(const Plane& p) {
  std::vector<std::array<u16, 3>> out;
  for (i32 t = 0; t < p.triangle_count; ++t)
    out.push_back({p.triangles[t * 3], p.triangles[t * 3 + 1], p.triangles[t * 3 + 2]});
  return out;
}

// Two planes hold the same geometry and materials, byte for byte.
inline void expect_same_plane(const Plane& a, const Plane& b) {
  ASSERT_EQ(a.vertex_format, b.vertex_format);
  ASSERT_EQ(a.vertex_count, b.vertex_count);
  i32 size = 0;
  const u8* va = a.get_vertex_data(&size);
  const u8* vb = b.get_vertex_data();
  if (a.vertex_count) {
    EXPECT_EQ(std::memcmp(va, vb, size_t(a.vertex_count) * size_t(size)), 0);
  }
  EXPECT_EQ(triangles_of(a), triangles_of(b));
  for (i32 t = 0; t < a.triangle_count; ++t) EXPECT_EQ(a.triangle_materials[t], b.triangle_materials[t]);
  ASSERT_EQ(a.has_strips, b.has_strips);
  EXPECT_EQ(a.use_strips, b.use_strips);
  ASSERT_EQ(a.strip_size, b.strip_size);
  if (a.strip_size) {
    EXPECT_EQ(std::memcmp(a.strip_indices, b.strip_indices, a.strip_size * 2), 0);
  }
  ASSERT_EQ(a.material_count, b.material_count);
  for (i32 m = 0; m < a.material_count; ++m) EXPECT_TRUE(a.materials[m].equals(b.materials[m])) << "material " << m;
  EXPECT_EQ(a.lod_count, b.lod_count);
  EXPECT_EQ(a.lod_distance, b.lod_distance);
  for (i32 level = 1; level <= Plane::kLevels; ++level) {
    ASSERT_EQ(a.lod(level) != nullptr, b.lod(level) != nullptr);
    if (a.lod(level)) {
      EXPECT_EQ(a.lod(level)->vertex_count, b.lod(level)->vertex_count);
      EXPECT_EQ(triangles_of(*a.lod(level)), triangles_of(*b.lod(level)));
    }
  }
}

// The device capabilities the loaders read, restored when the object goes.
class Caps {
 public:
  Caps() : saved_(capture()) {}
  ~Caps() { restore(saved_); }
  Caps(const Caps&) = delete;
  Caps& operator=(const Caps&) = delete;

 private:
  struct Values {
    u32 shaders, bump, skinning, cubes;
    i32 bones;
  };
  static Values capture() {
    return {sys3d.use_vertex_shaders, sys3d.use_dot3_bump, sys3d.use_hardware_skinning, sys3d.use_cube_maps,
            sys3d.hardware_bone_limit};
  }
  static void restore(const Values& v) {
    sys3d.use_vertex_shaders = v.shaders;
    sys3d.use_dot3_bump = v.bump;
    sys3d.use_hardware_skinning = v.skinning;
    sys3d.use_cube_maps = v.cubes;
    sys3d.hardware_bone_limit = v.bones;
  }
  Values saved_;
};

// Sets the model load budget for the life of the object.
class Budget {
 public:
  explicit Budget(i32 ms) : saved_(model_load_budget_ms) { model_load_budget_ms = ms; }
  ~Budget() { model_load_budget_ms = saved_; }
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;

 private:
  i32 saved_;
};

}  // namespace modeltest
