#pragma once
// The bone influences of a skinned mesh and the deformation of its vertices
// from the world matrices of its bone nodes: one skin vertex record per mesh
// vertex (up to four bones, each with the position and normal in that
// bone's space and a weight), plus record sets for the tangent frames of
// vertex format 5. A skin owns one skin per level of detail of its mesh and
// one for the model's shadow mesh.
#include <vector>

#include "core/heap_array.h"
#include "platform/math/mtk.h"
#include "platform/types.h"

class Plane;

// A growable array of skin vertex records on the tagged heap.
struct SkinVertexSet : HeapArray<SkinVertex> {
  // Appends n initialised records, growing to hold 32 more besides; the
  // index of the first.
  i32 add(i32 n);
  // Deinitialises the records, last to first, and frees them.
  void free();
};

class Skin {
 public:
  static constexpr i32 kGrowth = 32;
  static constexpr u32 kLevels = 4;

  Skin() = default;
  // Clears the skin, destroys its level skins and leaves its owners' slots.
  ~Skin();
  Skin(const Skin&) = delete;
  Skin& operator=(const Skin&) = delete;

  i32 add_vertices(i32 n) { return vertices.add(n); }
  i32 add_tangent_vertices(i32 n) { return tangents.add(n); }
  i32 add_binormal_vertices(i32 n) { return binormals.add(n); }
  // One bone influence on a record; the library's result (1 stored).
  int add_influence(i32 record, i32 bone, const D3DVECTOR& point, const D3DVECTOR& normal, float weight);
  int add_tangent_influence(i32 record, i32 bone, const D3DVECTOR& point, const D3DVECTOR& normal, float weight);
  int add_binormal_influence(i32 record, i32 bone, const D3DVECTOR& point, const D3DVECTOR& normal, float weight);
  void normalize_vertex(i32 record);
  void normalize_tangent_vertex(i32 record);
  void normalize_binormal_vertex(i32 record);

  // A sphere about the origin that holds the skin's reach: the farthest
  // bone-space offset times log2 of the number of bones.
  void compute_bounds();
  // Writes the deformed positions and normals (and, for format 5, tangents
  // and binormals) into the mesh's vertex records.
  void deform(Plane* mesh);
  // The positions deform would write now, in `out` (one a vertex of the
  // mesh's geometry), the mesh itself left as it is; false when the mesh
  // lacks a bone the skin names or the skin has no records.
  bool deformed_positions(const Plane& mesh, std::vector<D3DVECTOR>& out);

  // Levels 1 to 4.
  Skin* create_lod_skin(u32 level, Skin* skin);
  void delete_lod_skin(u32 level);
  void release_lod_skins();
  Skin* lod_skin(u32 level) const { return level >= 1 && level <= kLevels ? lod_skins[level - 1] : nullptr; }

  void set_flag(u8 value) { flag = value; }
  void set_shadow_skin(Skin* skin);
  Skin* get_shadow_skin() const { return shadow_skin; }
  void clear();

  // A bit for every bone any record is influenced by (bones 0 to 255;
  // false when a bone lies beyond), kept until the records change.
  bool used_bones(u64 out[4]);

  // 1 + the largest bone number of `vertices`, and the largest influence
  // count.
  i32 max_bone() const;
  i32 max_influences() const;

  SkinVertexSet vertices;
  SkinVertexSet tangents;
  SkinVertexSet binormals;
  u32 bounds_set = 0;
  float bound_center[3] = {};
  float bound_radius = 0;
  Skin* lod_skins[kLevels] = {};
  u8 flag = 0;
  u8 owner_level = 0;
  Skin* owner = nullptr;
  Skin* shadow_skin = nullptr;
  Skin* shadow_owner = nullptr;

 private:
  int add_to(SkinVertexSet& set, i32 record, i32 bone, const D3DVECTOR& point, const D3DVECTOR& normal, float weight);
  void leave_owner();

  // The largest bone number any record was given, so a deformation can
  // refuse a mesh with fewer nodes instead of reading past them.
  i32 highest_bone_ = -1;
  u64 used_[4] = {};
  u8 used_state_ = 0;  // 0 not found yet, 1 found, 2 a bone past 255
};
