/*
 * Lays out a navigation mesh as one byte stream in fixed order: names, points, polygons, links,
 * height field, tiles. Lists are preceded by their counts. The height mode decides how the stream
 * ends.
 */
#include "lib/nav_mesh_writer.h"

#include <cstring>

#include "core/prefixed_field.h"
#include "platform/bytes.h"

namespace kvtools {

std::vector<u8> write_nav_mesh_file(const NavMeshFile& file) {
  ByteWriter w;
  w.put_i32(i32(file.names.size()));
  for (const std::string& name : file.names) {
    u8 record[kNavMeshNameSize] = {};
    // A long name is cut at the record size and then has no closing zero; a shorter one is padded
    // with zeros.
    std::memcpy(record, name.data(), name.size() < sizeof(record) ? name.size() : sizeof(record));
    put_prefixed_block(w, record, sizeof(record));
  }
  w.put_i32(i32(file.points.size()));
  for (const NavPointRecord& p : file.points) p.write(w);
  w.put_i32(i32(file.polygons.size()));
  for (const NavMeshFilePolygon& p : file.polygons) {
    NavPolygonRecord rec{p.height_source, {}, p.extra, i32(p.vertices.size())};
    std::memcpy(rec.box, p.box, sizeof(rec.box));
    rec.write(w);
    for (i32 v : p.vertices) w.put_i32(v);
  }
  w.put_i32(i32(file.links.size()));
  for (const NavLinkRecord& l : file.links) l.write(w);

  w.put_i32(file.height_mode);
  // Mode 0 ends the file here, so tiles given along with it are not written.
  if (file.height_mode == 0) return w.take();
  file.height.header.write(w);
  if (file.height_mode == 1) {
    for (i32 s : file.height.samples) w.put_i32(s);
  } else {
    // Samples keep only their low 16 bits here: 65537 is stored as 1.
    std::vector<u8> raw(file.height.samples.size() * 2);
    for (size_t i = 0; i < file.height.samples.size(); ++i) le::put(&raw[i * 2], u16(file.height.samples[i]));
    // Three samples make 6 bytes; a length of 4 keeps two of them, and a length of 10 adds four
    // zero bytes.
    if (file.raw_length) {
      // A block stored at another size: that many bytes (zeros past the samples).
      raw.resize(*file.raw_length);
      w.put_u16(*file.raw_length);
      w.put_bytes(raw.data(), raw.size());
    } else {
      put_prefixed_block(w, raw.data(), u32(raw.size()));
    }
  }
  w.put_i32(i32(file.tiles.size()));
  for (const NavMeshFileGrid& t : file.tiles) {
    t.header.write(w);
    for (i32 s : t.samples) w.put_i32(s);
  }
  return w.take();
}

}  // namespace kvtools
