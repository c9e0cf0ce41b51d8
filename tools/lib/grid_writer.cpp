/*
 * Writes a ground grid as a header, name tables, byte planes and sample blocks. Each point is
 * first laid out as a fixed-size record; the records are then turned on their side, so that byte k
 * of all points forms one run-length coded block. Subdivided points add their samples in the same
 * plane form, in point order. The layered form differs by a leading tag and longer records.
 */
#include "lib/grid_writer.h"

#include <cstring>

#include "core/rle.h"

namespace kvtools {

namespace {

// Fills exactly `size` bytes: short names are padded with zeros, long ones cut, and a name of full
// length gets no closing zero.
void put_grid_name(Bytes& out, const std::string& name, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < name.size() ? (unsigned char)name[i] : 0);
}

void put_grid_block(Bytes& out, const std::vector<unsigned char>& plain) {
  // The size is worked out first so the buffer fits exactly; both calls must be given the same
  // data and the same last argument.
  Bytes coded(Rle::encoded_size(plain.data(), u32(plain.size()), 0xFF));
  Rle::encode(plain.data(), u32(plain.size()), coded.data(), u32(coded.size()), 0xFF);
  out.insert(out.end(), coded.begin(), coded.end());
}

// Low byte first: 0x1234 is stored as 34 12, and -1 as FF FF.
void put_grid_i16(std::vector<unsigned char>& b, size_t at, int v) {
  b[at] = (unsigned char)(v & 0xFF);
  b[at + 1] = (unsigned char)((v >> 8) & 0xFF);
}

}  // namespace

std::vector<unsigned char> grid_point_bytes(const GridPointDef& p, bool layered) {
  // Starts at zero, and bytes 5 and 6 are not set in either form.
  std::vector<unsigned char> b(layered ? 32 : 16, 0);
  b[0] = p.present ? 1 : 0;
  b[1] = p.red, b[2] = p.green, b[3] = p.blue, b[4] = p.alpha_byte;
  put_grid_i16(b, 7, p.height);
  put_grid_i16(b, 9, p.sector_index);
  put_grid_i16(b, 11, p.texture_index[0]);
  put_grid_i16(b, 13, p.texture_index[1]);
  if (!layered) {
    b[15] = (unsigned char)p.subdivision;
    return b;
  }
  put_grid_i16(b, 15, p.texture_index[2]);
  put_grid_i16(b, 17, p.texture_index[3]);
  // Three runs of four bytes, 19 to 22, 23 to 26 and 27 to 30, one byte per index k.
  for (int k = 0; k < 4; ++k) {
    b[size_t(19 + k)] = p.layer2_alpha_complement[size_t(k)];
    b[size_t(23 + k)] = p.layer3_alpha[size_t(k)];
    b[size_t(27 + k)] = p.layer4_alpha[size_t(k)];
  }
  b[31] = (unsigned char)p.subdivision;
  return b;
}

// The reference holds only until the list grows again, for instance after the grid's sides are
// raised.
GridPointDef& grid_point(GridFileDef& def, int x, int y) {
  const size_t n = size_t(def.width + 1) * size_t(def.height + 1);
  if (def.points.size() < n) def.points.resize(n);
  // A column holds height + 1 points: with height 3, the point x = 1, y = 2 is number 1 * 4 + 2 =
  // 6.
  return def.points[size_t(x) * size_t(def.height + 1) + size_t(y)];
}

Bytes make_grid_file(const GridFileDef& def) {
  Bytes out;
  if (def.layered) {
    put_u16(out, def.head_length);
    put_grid_name(out, "GROUND2", 8);
    // The length word and the tag take 10 bytes, so a head length of 16 adds 6 zeros and the
    // default adds none.
    for (unsigned i = 10; i < def.head_length; ++i) out.push_back(0);
  }
  put_u32(out, uint32_t(def.width));
  put_u32(out, uint32_t(def.height));
  put_u32(out, uint32_t(def.repeat));
  put_u32(out, uint32_t(def.sector_names.size()));
  for (const auto& s : def.sector_names) put_grid_name(out, s, 32);
  put_u32(out, uint32_t(def.textures.size()));
  for (const auto& t : def.textures) {
    put_grid_name(out, t, 32);
    put_grid_name(out, t + ".alt", 32);
  }
  const size_t n = size_t(def.width + 1) * size_t(def.height + 1);
  // Preset to zero, so a short point list still gives planes of n bytes.
  std::vector<std::vector<unsigned char>> records(n, std::vector<unsigned char>(def.layered ? 32 : 16, 0));
  for (size_t i = 0; i < n && i < def.points.size(); ++i) records[i] = grid_point_bytes(def.points[i], def.layered);
  for (size_t k = 0; k < records[0].size(); ++k) {
    std::vector<unsigned char> plane(n);
    for (size_t i = 0; i < n; ++i) plane[i] = records[i][k];
    put_grid_block(out, plane);
  }
  for (size_t i = 0; i < n && i < def.points.size(); ++i) {
    const GridPointDef& p = def.points[i];
    // Other points write no sample blocks; the subdivision byte in the last plane tells which
    // points have them.
    if (p.subdivision != 1 && p.subdivision != 2) continue;
    const size_t s = p.subdivision == 1 ? 9 : 25;
    for (int k = 0; k < 5; ++k) {
      std::vector<unsigned char> block(s, 0);
      // Samples beyond the block's size are left out, and missing ones stay zero.
      for (size_t j = 0; j < s && j < p.samples.size(); ++j) {
        const GridSampleDef& g = p.samples[j];
        const unsigned char bytes[5] = {g.red, g.green, g.blue, (unsigned char)(g.height & 0xFF),
                                        (unsigned char)(g.height >> 8)};
        block[j] = bytes[k];
      }
      put_grid_block(out, block);
    }
  }
  return out;
}

}  // namespace kvtools
