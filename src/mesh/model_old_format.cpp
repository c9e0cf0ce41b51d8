/*
 * Version-0 streams list triangles before the vertices and coordinates they point to, so the work
 * is split over three calls that share the vectors of OldTriangleLists. read_materials sets up the
 * materials and keeps the raw triangle bytes, read_uv_table keeps the coordinate bytes, and place
 * comes last, once the plane has its vertices, to check the indices and write the triangles.
 */
#include "mesh/model_old_format.h"

#include "mesh/model_step_reader.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/bytes.h"

namespace {
constexpr i32 kMaxCount = 0xFFFF;
// Three corners of two 16-bit numbers each: 3 * (2 + 2) bytes.
constexpr size_t kTriangleRecord = 12;
}  // namespace

bool read_old_colors(ModelStream& in, PlaneMaterial& m) {
  // Collected first, so a stream cut short leaves the material unchanged.
  ColorRGBA c[3];
  for (ColorRGBA& colour : c)
    if (!in.get_color3(colour)) return false;
  m.set_ambient(c[0]);
  m.diffuse = c[1];
  m.set_specular(c[2], 32.0f);
  return true;
}

void set_record_uv(Plane& plane, i32 index, float u, float v) {
  if (plane.vertex_format == 7) {
    PlaneVertex7& r = plane.vertex_records<PlaneVertex7>()[index];
    r.u = u, r.v = v;
  } else {
    PlaneVertex1& r = plane.vertex_records<PlaneVertex1>()[index];
    r.u = u, r.v = v;
  }
}

bool OldTriangleLists::read_materials(Plane& plane, ModelStream& in, i32 first_material, i32 material_count) {
  texture_index.assign(size_t(material_count), 0);
  triangle_counts.assign(size_t(material_count), 0);
  records.clear();
  i64 triangle_total = 0;
  for (i32 j = 0; j < material_count; ++j) {
    PlaneMaterial& m = plane.materials[first_material + j];
    m.init();
    const i32 n = in.get_i32();
    if (!in.fits(n, kTriangleRecord, kMaxCount, 40)) return false;
    triangle_total += n;
    if (!plane_triangles_fit(plane, triangle_total)) return false;
    if (!read_old_colors(in, m)) return false;
    texture_index[size_t(j)] = in.get_i32();
    triangle_counts[size_t(j)] = n;
    // The records of all materials lie end to end; place walks them with one pointer, in the order
    // of triangle_counts.
    const size_t at = records.size();
    records.resize(at + size_t(n) * kTriangleRecord);
    if (!in.get_block(records.data() + at, size_t(n) * kTriangleRecord)) return false;
  }
  return true;
}

bool OldTriangleLists::read_uv_table(ModelStream& in, i32 count) {
  uv_count = count;
  uv_table.assign(size_t(count) * 8, 0);
  return in.get_block(uv_table.data(), uv_table.size());
}

bool OldTriangleLists::place(Plane& plane, i32 first_material, i32 base, i32 vertex_count) const {
  const u8* tri = records.data();
  for (size_t j = 0; j < triangle_counts.size(); ++j) {
    const i32 first = plane.add_triangles(triangle_counts[j], 7);
    for (i32 k = 0; k < triangle_counts[j]; ++k, tri += kTriangleRecord) {
      u16 corner[3];
      for (int c = 0; c < 3; ++c) {
        const u16 v = le::u16_at(tri + 4 * c);
        const u16 uv = le::u16_at(tri + 4 * c + 2);
        // Both numbers count from zero within this mesh: base 100 and v 5 give vertex 105. A
        // refusal here leaves the triangles already added in the plane.
        if (v >= vertex_count || uv >= uv_count) return false;
        // Coordinates belong to the vertex, so when corners share one, the last corner placed
        // decides.
        set_record_uv(plane, base + v, le::f32_at(&uv_table[size_t(uv) * 8]),
                      le::f32_at(&uv_table[size_t(uv) * 8 + 4]));
        corner[c] = u16(base + v);
      }
      plane.set_triangle(first + k, u16(first_material + i32(j)), corner[0], corner[1], corner[2]);
    }
  }
  return true;
}
