/*
 * Encodes cursor shapes as a table plus an image file, and a palette as a fixed header followed by
 * its colours. Each shape is checked, its image is appended, and the offset that comes back is
 * stored in the table record, which ties the two files together. They must therefore be kept as a
 * pair.
 */
#include "lib/cursor_writer.h"

#include <stdexcept>

#include "lib/blit_images.h"
#include "lib/dbf_writer.h"

namespace kvtools {

CursorFiles make_cursor_files(const std::vector<CursorShapeImage>& shapes) {
  DbfTable table;
  table.fields = {{"NAME", 'C', 8}, {"HOTX", 'N', 3}, {"HOTY", 'N', 3}, {"IMAGE", 'C', 4}};
  ResDbWriter images;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const CursorShapeImage& s = shapes[i];
    std::string what = "cursor shape " + std::to_string(i + 1) + " (" + s.name + ")";
    if (s.name.size() > 8) throw std::runtime_error(what + ": name longer than 8 characters");
    // A minus sign takes one of the three characters, which is why the range is lopsided.
    if (s.hot_x < -99 || s.hot_x > 999 || s.hot_y < -99 || s.hot_y > 999)
      throw std::runtime_error(what + ": hotspot does not fit its 3-character field");
    if (s.width < 1 || s.height < 1 || s.width > 0xFFFF || s.height > 0xFFFF)
      throw std::runtime_error(what + ": size must be 1 to 65535 each way");
    if (s.indices.size() != size_t(s.width) * size_t(s.height))
      throw std::runtime_error(what + ": needs width x height palette indices");
    uint32_t offset = images.add(image8(s.width, s.height, s.indices));
    std::string offset_bytes;
    // Stores the offset lowest byte first: 0x1234 becomes 34 12 00 00. The field holds raw bytes,
    // not digits.
    for (int b = 0; b < 4; ++b) offset_bytes += char(offset >> (8 * b));
    table.records.push_back({{s.name, std::to_string(s.hot_x), std::to_string(s.hot_y), offset_bytes}});
  }
  return {make_dbf(table), images.bytes()};
}

Bytes make_palette_file(const std::vector<u8>& rgb) {
  if (rgb.size() != 768) throw std::runtime_error("a palette holds 768 bytes, not " + std::to_string(rgb.size()));
  Bytes out(8, 0);
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

}  // namespace kvtools
