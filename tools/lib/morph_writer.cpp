/*
 * Turns the in-memory morph structures into the bytes of the two morph files, each writer walking
 * its structure once from front to back through a ByteWriter. Counts go through one helper, so a
 * fixture can declare a count that disagrees with the records that follow it.
 */
#include "lib/morph_writer.h"

#include <algorithm>

#include "platform/bytes.h"

namespace kvtools {

namespace {

template <typename T>
i32 morph_writer_count_of(const std::optional<i32>& given, const std::vector<T>& items) {
  return given ? *given : i32(items.size());
}

}  // namespace

Bytes write_mda(const MdaFile& file) {
  ByteWriter out;
  out.put_i32(morph_writer_count_of(file.sub_mesh_count, file.sub_meshes));
  for (const MdaSubMesh& s : file.sub_meshes) {
    out.put_i32(s.vertex_count);
    out.put_i32(morph_writer_count_of(s.moving_count, s.moving));
    for (const MorphRestVertexImage& v : s.moving) v.write(out);
  }
  out.put_i32(morph_writer_count_of(file.target_count, file.targets));
  for (const MdaTarget& t : file.targets) {
    out.put_text(t.name, MorphTarget::kNameSize);
    for (size_t s = 0; s < t.vertices.size(); ++s) {
      // A target may carry fewer counts than vertex lists; lists past the end of `counts` get
      // their real size. With counts {5} and two lists of 3 vertices, the file says 5 for the
      // first and 3 for the second.
      const std::optional<i32> given = s < t.counts.size() ? t.counts[s] : std::nullopt;
      out.put_i32(morph_writer_count_of(given, t.vertices[s]));
      for (const MorphTargetVertexImage& v : t.vertices[s]) v.write(out);
    }
  }
  return out.take();
}

Bytes write_ma(const MaFile& file) {
  ByteWriter out;
  out.put_i32(morph_writer_count_of(file.entry_count, file.entries));
  out.put_f32(file.length);
  for (const MaEntry& e : file.entries) {
    out.put_text(e.target, MorphTarget::kNameSize);
    out.put_i32(morph_writer_count_of(e.key_count, e.keys));
    for (const MorphWeightKey& k : e.keys) k.write(out);
  }
  return out.take();
}

}  // namespace kvtools
