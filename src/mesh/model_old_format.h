#pragma once
// Pieces the static and skinned loaders share for the oldest model streams
// (versions 0 and 50): material colours, and the version-0 triangle lists
// that refer to vertices and coordinates read only after them.
#include <vector>

#include "platform/types.h"
#include "mesh/model_stream.h"

class Plane;
struct PlaneMaterial;

// Three colour3 fields: ambient, diffuse, specular.
bool read_old_colors(ModelStream& in, PlaneMaterial& m);

// The coordinates of a plane record of format 1 or 7.
void set_record_uv(Plane& plane, i32 index, float u, float v);

struct OldTriangleLists {
  std::vector<i32> texture_index;
  std::vector<i32> triangle_counts;
  std::vector<u8> records;  // 12 bytes a triangle: (vertex, uv) per corner
  std::vector<u8> uv_table;
  i32 uv_count = 0;

  // Per material: triangle count, colours, texture index, triangle records.
  bool read_materials(Plane& plane, ModelStream& in, i32 first_material, i32 material_count);
  bool read_uv_table(ModelStream& in, i32 count);
  // Adds the triangles over vertices base .. base + vertex_count - 1 and gives
  // each corner's vertex its coordinates; false on an index out of range.
  bool place(Plane& plane, i32 first_material, i32 base, i32 vertex_count) const;
};
