/*
 * Converts a readable part list to part records and part records to the bytes of a mesh file. The
 * parser works line by line and stops at the first bad line by throwing; its version and parts are
 * what make_bdm takes.
 */
#include "lib/bdm_writer.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace kvtools {

Bytes make_bdm(const std::vector<BuildingMeshPart>& parts, int version, size_t stop_at) {
  ByteWriter out;
  out.put_u32(BuildingMesh::kMagic);
  out.put_i16(i16(version));
  out.put_i16(i16(parts.size()));
  for (const BuildingMeshPart& p : parts) BuildingMesh::write_part(out, p, version, Vector3(0, 0, 0));
  Bytes bytes(out.bytes().begin(), out.bytes().end());
  // The default limit is the largest size_t, which leaves the bytes whole; a limit past the end
  // does not pad them.
  if (stop_at < bytes.size()) bytes.resize(stop_at);
  return bytes;
}

BdmSource parse_bdm_source(const std::string& text) {
  BdmSource src;
  std::istringstream lines(text);
  std::string line;
  for (size_t n = 1; std::getline(lines, line); ++n) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    auto fault = [&](const std::string& what) { throw std::runtime_error("line " + std::to_string(n) + ": " + what); };
    if (first == "version") {
      if (!(words >> src.version) || src.version < 1 || src.version > 3) fault("the version is 1, 2 or 3");
      continue;
    }
    // The first word was read to look for `version`, but on a part line it is a coordinate, so the
    // stream starts again on the whole line. clear() is needed because a one-word line leaves the
    // end-of-input state set, and str() does not reset it.
    words.clear();
    words.str(line);
    BuildingMeshPart p;
    float* coords[12];
    for (int c = 0; c < 4; ++c)
      coords[c * 3] = &p.corners[c].x, coords[c * 3 + 1] = &p.corners[c].y, coords[c * 3 + 2] = &p.corners[c].z;
    for (float* f : coords)
      if (!(words >> *f)) fault("a part is 12 coordinates, kind, variant, columns, rows, texture, atlas column");
    int kind = 0, variant = 0, columns = 0, rows = 0, atlas = 0;
    std::string texture;
    if (!(words >> kind >> variant >> columns >> rows >> texture >> atlas))
      fault("a part is 12 coordinates, kind, variant, columns, rows, texture, atlas column");
    if (kind < 1 || kind > 3 || columns < 1 || rows < 1) fault("kind 1 to 3, at least one column and row");
    // The longest name is kNameSize - 1 bytes, which leaves room for the terminator copied below.
    if (texture.size() >= BuildingMeshPart::kNameSize) fault("texture name too long");
    p.kind = u8(kind), p.variant = u8(variant), p.columns = i16(columns), p.rows = i16(rows);
    p.atlas_column = i8(atlas);
    std::memcpy(p.texture, texture.c_str(), texture.size() + 1);
    int channel = 0;
    // Byte i belongs to corner i / 4 and channel i % 4, so the seventh value (i = 6) is the blue
    // of corner 1. The list may end early; the remaining bytes keep what `p` started with.
    for (int i = 0; i < 16 && (words >> channel); ++i) {
      if (channel < 0 || channel > 255) fault("a colour byte is 0 to 255");
      u8* c = &p.colours[i / 4].r;
      c[i % 4] = u8(channel);
    }
    src.parts.push_back(p);
  }
  return src;
}

}  // namespace kvtools
