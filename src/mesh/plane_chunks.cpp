// Plane: the binary mesh image, a tagged dump of one plane that is read
// back without building the plane again (the city's plane cache).
#include <bit>
#include <cstring>

#include "core/file.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "mesh/plane_vertex.h"

// Vertex records go into the image as they lie in memory, which is their
// little-endian layout field by field.
static_assert(std::endian::native == std::endian::little);

namespace {

// The first letter goes into the lowest byte, so the tag reads in order when stored little-endian:
// "PMAT" is the bytes 50 4D 41 54. The array size of 5 admits only literals of four letters.
constexpr u32 tag(const char (&text)[5]) {
  return u32(u8(text[0])) | u32(u8(text[1])) << 8 | u32(u8(text[2])) << 16 | u32(u8(text[3])) << 24;
}
constexpr u32 kMaterialsTag = tag("PMAT");
constexpr u32 kVerticesTag = tag("PVTX");
constexpr u32 kTrianglesTag = tag("PTRI");
constexpr u32 kStripsTag = tag("PSTP");
constexpr u32 kExtension1Tag = tag("PEX1");
constexpr u32 kExtension2Tag = tag("PEX2");
constexpr u32 kEndTag = tag("PEND");
static_assert(kMaterialsTag == 0x54414D50 && kEndTag == 0x444E4550);

// The node count is passed to init as a u8, so a larger one would be cut off.
constexpr u32 kMaxNodes = 255;
// Triangles store their material number in 16 bits, which bounds how many materials an image can
// use.
constexpr u32 kPlaneChunksMaxMaterials = 0xFFFF;
// The smallest material record: the material image and five empty stages.
constexpr size_t kMinMaterialRecord = PlaneMaterial::kChunkSize + 5 * 4;

// Writes the whole image at once through `file`, whose length prefixes
// would split it.
int write_image(File& file, const ByteWriter& image) {
  const u8 prefix = file.length_prefix();
  // The file's own prefix setting is put back after the write, whether or not the write succeeded.
  file.set_length_prefix(0);
  const int ok = file.write(image.data(), u32(image.size()));
  file.set_length_prefix(prefix);
  return ok ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Material records

void PlaneMaterial::write_chunk(ByteWriter& out) const {
  write(out);
  // The padding brings the record to the fixed size that read_chunk takes in one piece.
  out.put_zeros(kChunkSize - kStoredSize);
  for (const Texture* t : textures) {
    // The kind the texture was made as; one that is not made yet, or has no
    // name, cannot be found again and is written as an empty stage.
    const u32 type = t && t->name[0] ? u32(t->kind) : 0;
    // An empty stage is this zero word alone; a name field of fixed size follows only a nonzero
    // kind.
    out.put_u32(type);
    if (type) out.put_text(t->name, kChunkNameSize);
  }
}

int PlaneMaterial::write_chunk(File& file) const {
  ByteWriter out;
  write_chunk(out);
  return write_image(file, out);
}

bool PlaneMaterial::read_chunk(ByteReader& in, u8 background_textures) {
  // The image is taken before the old contents are released, so input too short for it leaves the
  // material untouched. A failure further on leaves it partly loaded.
  const u8* image = in.take_span(kChunkSize);
  if (!image) return false;
  // What the material held before goes back, so that no reference is lost.
  release();
  load(image);
  for (i32 s = 0; s < kStages; ++s) {
    if (!in.has(4)) return false;
    const u32 type = in.take_u32();
    if (!type) continue;
    // The extra zero byte ends a name that fills its whole field.
    char name[kChunkNameSize + 1] = {};
    if (!in.take_bytes(name, kChunkNameSize)) return false;
    name[Texture::kMaxName] = 0;
    // A texture that cannot be obtained does not fail the read; the loop goes on with the next
    // stage.
    if (Texture* t = texture_manager.get_texture(name, i32(type), background_textures, 0)) {
      set_texture(s, t);
      // set_texture keeps its own reference, so the one from get_texture is given back.
      t->release();
    }
  }
  return true;
}

int PlaneMaterial::read_chunk(FileMem& file, u8 background_textures) {
  const u8* image = file.image();
  if (!image) return 0;
  ByteReader in(image, size_t(file.size()));
  in.seek(size_t(file.tell()));
  const bool ok = read_chunk(in, background_textures);
  // The file moves to where the reader stopped, also after a failure.
  file.seek(i32(in.pos()), 0);
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The plane

void Plane::write_chunks(ByteWriter& out) const {
  // The byte is sign-extended, as are the flag bytes below: 1 stays 1, but 0xFF is written as
  // 0xFFFFFFFF.
  out.put_u32(u32(i32(i8(vertex_format))));
  out.put_u32(node_count);
  // Only the local matrices are stored, without the links between the bones.
  for (i32 n = 0; n < node_count; ++n) out.put(bones[n].local.m);

  out.put_u32(kMaterialsTag);
  out.put_u32(u32(material_count));
  for (i32 m = 0; m < material_count; ++m) materials[m].write_chunk(out);

  out.put_u32(kVerticesTag);
  out.put_u32(transform_baked);
  out.put_u32(u32(vertex_count));
  // The record size is not written; read_chunks derives it from the format word at the start of
  // the image.
  i32 record_size = 0;
  const u8* records = get_vertex_data(&record_size);
  if (records && vertex_count) out.put_bytes(records, size_t(vertex_count) * size_t(record_size));

  // A plane sharing its geometry keeps its entries in the source.
  const Plane& geometry = shares_geometry && geometry_source ? *geometry_source : *this;
  out.put_u32(kTrianglesTag);
  out.put_u32(u32(i32(i8(geometry.mixed_primitives))));
  out.put_u32(u32(geometry.triangle_count));
  // All the corners come first, then all the material numbers: three u16 and one u16, so 8 bytes
  // per triangle in total.
  for (i32 i = 0; i < geometry.triangle_count * 3; ++i) out.put_u16(geometry.triangles[i]);
  for (i32 i = 0; i < geometry.triangle_count; ++i) out.put_u16(geometry.triangle_materials[i]);

  out.put_u32(kStripsTag);
  out.put_u32(u32(i32(i8(geometry.has_strips))));
  if (geometry.has_strips) {
    out.put_u32(geometry.strip_index_total);
    // There is one length for each material written above, with 0 for those the geometry's own
    // table does not reach, so the reader can count on material_count entries.
    for (i32 m = 0; m < material_count; ++m)
      out.put_u16(geometry.strip_lengths && m < geometry.material_capacity ? geometry.strip_lengths[m] : 0);
    out.put_u32(geometry.strip_size);
    for (u32 i = 0; i < geometry.strip_size; ++i) out.put_u16(geometry.strip_indices[i]);
    out.put_u32(u32(i32(i8(geometry.use_strips))));
  }
  out.put_u32(kExtension1Tag);
  // Both extension blocks consist of their tag and a zero word.
  out.put_u32(0);
  out.put_u32(kExtension2Tag);
  out.put_u32(0);
  out.put_u32(kEndTag);
}

int Plane::write_chunks(File& file) const {
  ByteWriter out;
  write_chunks(out);
  return write_image(file, out);
}

bool Plane::read_chunks(ByteReader& in, u8 background_textures) {
  // Past the end of the input this yields 0, which equals no tag, so a truncated image fails at
  // the next tag comparison.
  auto u32_or_0 = [&in] { return in.has(4) ? in.take_u32() : 0u; };
  const u32 format = u32_or_0();
  const u32 nodes = u32_or_0();
  const u32 record_size = plane_vertex_size(int(format));
  if (!record_size || nodes == 0 || nodes > kMaxNodes) return false;
  // The header is checked before init, so a bad format or node count leaves the plane as it was.
  // Any later failure returns with the plane partly filled, and the caller must not use it as
  // complete.
  init(0, 0, 0, u8(nodes));
  for (u32 n = 0; n < nodes; ++n)
    if (!in.take_into(bones[n].local.m)) return false;

  if (u32_or_0() != kMaterialsTag) return false;
  const u32 material_total = u32_or_0();
  // The count comes from the input, so it is checked against the smallest possible record before
  // any materials are added.
  if (!in.check_count(material_total, kMinMaterialRecord, kPlaneChunksMaxMaterials)) return false;
  const i32 first_material = add_materials(i32(material_total));
  for (u32 m = 0; m < material_total; ++m)
    if (!materials[first_material + i32(m)].read_chunk(in, background_textures)) return false;

  if (u32_or_0() != kVerticesTag) return false;
  // The format is set before the vertices are added, and the one actually in use is compared with
  // the image's format further down.
  set_vertex_format(u8(format), nullptr);
  transform_baked = u32_or_0();
  const u32 vertex_total = u32_or_0();
  if (!in.check_count(vertex_total, record_size, kMaxVertices)) return false;
  const u8* records = in.take_span(size_t(vertex_total) * record_size);
  if (vertex_total && !records) return false;
  const i32 first_vertex = add_vertices(i32(vertex_total), 31);
  i32 size = 0;
  u8* data = get_vertex_data(&size);
  if (vertex_total) {
    // A device without the image's format gave the plane another one.
    if (u32(size) == record_size && vertex_format == format)
      std::memcpy(data + size_t(first_vertex) * size_t(size), records, size_t(vertex_total) * record_size);
    else if (!plane_vertex_copy(vertex_format, data + size_t(first_vertex) * size_t(size), int(format), records,
                                i32(vertex_total)))
      return false;
  }

  if (u32_or_0() != kTrianglesTag) return false;
  mixed_primitives = u8(u32_or_0());
  const u32 triangle_total = u32_or_0();
  // Eight bytes are the three corners and the material number of one triangle. This check covers
  // both loops below, which read without asking again.
  if (!in.check_count(triangle_total, 8, 0x7FFFFFFF)) return false;
  const i32 first_triangle = add_triangles(i32(triangle_total), 7);
  for (u32 t = 0; t < triangle_total * 3; ++t) {
    const u16 corner = in.take_u16();
    // kNoCorner is let through as a marker; any other corner must name one of the vertices just
    // read.
    if (corner != kNoCorner && corner >= vertex_total) return false;
    triangles[size_t(first_triangle) * 3 + t] = corner;
  }
  for (u32 t = 0; t < triangle_total; ++t) {
    const u16 material = in.take_u16();
    if (material >= material_total) return false;
    triangle_materials[first_triangle + i32(t)] = material;
  }

  if (u32_or_0() != kStripsTag) return false;
  if (u32_or_0() != 0) {
    u32_or_0();  // the total is rebuilt from the lengths
    if (!in.has(size_t(material_total) * 2)) return false;
    for (u32 m = 0; m < material_total; ++m) {
      // Read as signed, a length of 0x8000 or more turns negative and is refused.
      const i16 length = in.take_i16();
      if (length < 0) return false;
      add_strip_indices(first_material + i32(m), u16(length));
    }
    const u32 strip_total = u32_or_0();
    // The lengths above have already sized the index array, so the stored total may not exceed it.
    if (strip_total > strip_size || !in.has(size_t(strip_total) * 2)) return false;
    // The image may hold fewer indices than the lengths add up to: with 12 places and 10 stored
    // indices the last two stay 0.
    for (u32 i = 0; i < strip_size; ++i) strip_indices[i] = 0;
    for (u32 i = 0; i < strip_total; ++i) {
      const u16 index = in.take_u16();
      // Unlike the triangle corners, strip indices have no exempt marker value.
      if (index >= vertex_total) return false;
      strip_indices[i] = index;
    }
    // The choice is applied only after the indices are in place.
    set_use_strips(u8(u32_or_0()) != 0);
  }
  if (u32_or_0() != kExtension1Tag) return false;
  // The word after an extension tag is read and ignored, and no data is skipped for it, so the
  // next tag must follow directly.
  u32_or_0();
  if (u32_or_0() != kExtension2Tag) return false;
  u32_or_0();
  if (u32_or_0() != kEndTag) return false;
  // Reached only when the whole image, including its end tag, has been read.
  invalidate(kChangedAll);
  return true;
}

int Plane::read_chunks(FileMem& file, u8 background_textures) {
  const u8* image = file.image();
  if (!image) return 0;
  ByteReader in(image, size_t(file.size()));
  in.seek(size_t(file.tell()));
  const bool ok = read_chunks(in, background_textures);
  file.seek(i32(in.pos()), 0);
  return ok ? 1 : 0;
}
