// Plane: the plane's triangles written back as a version-50 static model
// stream, the layout the city editor saves merged decor in.
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "mesh/model_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/bytes.h"

namespace {

// Alpha is set to 1 whatever c holds, since a version-50 record stores only three floats a colour.
// A byte of 51 becomes 0.2.
void static_writer_rgb(float (&out)[4], ColorRGBA c) {
  out[0] = float(c.r) / 255.0f;
  out[1] = float(c.g) / 255.0f;
  out[2] = float(c.b) / 255.0f;
  out[3] = 1.0f;
}

// The bytes are compared, so a -0.0 against a 0.0 counts as different. That merely sends the
// vertices through one more transform.
bool static_writer_identity(const Matrix4& m) { return std::memcmp(&m, &identity_matrix, sizeof(Matrix4)) == 0; }

// The plane's vertices as format-1 records, so each reads the same way.
bool static_writer_records(const Plane& p, std::vector<PlaneVertex1>& out) {
  out.assign(size_t(p.vertex_count), PlaneVertex1{});
  // An empty plane succeeds before its vertex data is asked for, so a null pointer is a failure
  // only when there are vertices to read.
  if (p.vertex_count == 0) return true;
  const u8* data = p.get_vertex_data();
  if (!data) return false;
  if (p.vertex_format == 1) {
    std::memcpy(out.data(), data, out.size() * sizeof(PlaneVertex1));
    return true;
  }
  return plane_vertex_copy(1, out.data(), p.vertex_format, data, p.vertex_count);
}

}  // namespace

bool Plane::write_static_v50(ByteWriter& out) const {
  std::vector<PlaneVertex1> records;
  if (!static_writer_records(*this, records)) return false;
  // The stream has no field for a matrix, so vertices not yet baked are moved by the first bone's
  // world matrix here. Only the copied records change, which lets the method stay const.
  if (!transform_baked && bones && node_count > 0) {
    const Matrix4& world = bones[0].world_matrix();
    if (!static_writer_identity(world))
      transform_vertex_records(reinterpret_cast<u8*>(records.data()), i32(records.size()), 1, world);
  }

  ModelDescription d;
  d.kind = ModelKind::static_model;
  d.version = 50;
  // Plane material -> written material, and per written material the
  // plane's vertex -> its own number; both in first use.
  std::vector<i32> material_out(size_t(material_count), -1);
  // Grows together with d.materials, so one written material number indexes both.
  std::vector<std::vector<i32>> vertex_out;
  for (i32 i = 0; i < triangle_count; ++i) {
    if (primitive_type(triangles, i) != kTriangleList) continue;
    const u16 m = triangle_materials ? triangle_materials[i] : 0;
    if (m >= material_count) continue;
    const u16* t = triangles + size_t(i) * 3;
    // The corners index records and the vertex map below, both vertex_count long, so this test has
    // to come first.
    if (t[0] >= vertex_count || t[1] >= vertex_count || t[2] >= vertex_count) continue;
    // A material gets its record with its first kept triangle, and an unused one gets none. If the
    // triangles use materials 2, 0, 2 of three, material_out ends as 1, -1, 0.
    if (material_out[m] < 0) {
      material_out[m] = i32(d.materials.size());
      d.materials.emplace_back();
      vertex_out.emplace_back(size_t(vertex_count), -1);
    }
    ModelGeometry& g = d.materials[size_t(material_out[m])].geometry;
    std::vector<i32>& local = vertex_out[size_t(material_out[m])];
    ModelTriangle tri{};
    for (int c = 0; c < 3; ++c) {
      // Triangles (4,7,9) and (9,7,2) of one material become (0,1,2) and (2,1,3) with four
      // vertices. A vertex used by two materials is written once for each.
      i32& n = local[t[c]];
      if (n < 0) {
        n = i32(g.vertices.size());
        const PlaneVertex1& r = records[t[c]];
        ModelVertex v;
        v.position[0] = r.position.x, v.position[1] = r.position.y, v.position[2] = r.position.z;
        v.normal[0] = r.normal.x, v.normal[1] = r.normal.y, v.normal[2] = r.normal.z;
        v.uv[0] = r.u, v.uv[1] = r.v;
        g.vertices.push_back(v);
      }
      tri[size_t(c)] = u16(n);
    }
    g.triangles.push_back(tri);
  }

  for (i32 m = 0; m < material_count; ++m) {
    if (material_out[m] < 0) continue;
    const PlaneMaterial& src = materials[m];
    ModelMaterial& dst = d.materials[size_t(material_out[m])];
    static_writer_rgb(dst.colors[0], src.ambient);
    static_writer_rgb(dst.colors[1], src.diffuse);
    static_writer_rgb(dst.colors[2], src.specular);
    dst.skip_transparency_test = src.pass == 1;
    const Texture* tex = src.textures[0];
    if (!tex) continue;
    // One record a texture name; the image stays with the texture files.
    i32 index = -1;
    for (size_t k = 0; k < d.textures.size(); ++k)
      if (d.textures[k].name == tex->name) index = i32(k);
    if (index < 0) {
      index = i32(d.textures.size());
      ModelTextureRecord rec;
      rec.name = tex->name;
      rec.image_size = 0;
      d.textures.push_back(rec);
    }
    dst.texture_index = index;
  }
  const std::vector<u8> stream = write_model(d);
  out.put_bytes(stream.data(), stream.size());
  return true;
}

int Plane::write_static(File& file) const {
  ByteWriter out;
  if (!write_static_v50(out)) return 0;
  const u8 prefix = file.length_prefix();
  // The file's length prefix is cleared for this one write and put back whether or not the write
  // succeeds.
  file.set_length_prefix(0);
  const int ok = file.write(out.data(), u32(out.size()));
  file.set_length_prefix(prefix);
  return ok ? 1 : 0;
}
