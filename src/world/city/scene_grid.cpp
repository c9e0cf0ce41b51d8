/*
 * Turns a city map node's GRI and GR2 grid entries into points, height and alpha fields, and cells
 * with bounding boxes. An entry has a head with sizes and name lists, then run-length blocks that
 * each hold one byte of every point, then the samples of subdivided points. One template reads
 * both formats, and small overloads cover what differs between the point types. Cells of different
 * nodes share one list numbered from 1, so clearing it affects them together. The scan functions
 * stop after the head.
 */
#include "world/city/scene_grid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/err.h"
#include "core/plasma.h"
#include "platform/bytes.h"
#include "world/city/city_map.h"

namespace {

// The blocks own the cells and the table points into them. Growing either vector does not move a
// cell, so cell pointers hold until grid_cells_clear.
std::vector<std::unique_ptr<GridCell[]>> cell_blocks;
std::vector<GridCell*> cell_table;

constexpr u8 kEscape = 0xFF;

// One run-length block into `dest` (size n); false when the data ends
// inside the block or a run passes its end. What was decoded stays.
bool decode_block(ByteReader& r, u8* dest, u32 n) {
  // Bytes 5, FF 3 7, FF 0 decode to 5 7 7 7. A plain 255 has to be coded as a run, FF 1 FF. A
  // block may end before n bytes, and the rest of dest keeps what the caller put there, so callers
  // fill it with zeros first.
  u32 at = 0;
  for (;;) {
    const u8 c = r.take_u8();
    if (!r.ok()) return false;
    if (c != kEscape) {
      if (at >= n) return false;
      dest[at++] = c;
      continue;
    }
    const u8 count = r.take_u8();
    if (!r.ok()) return false;
    if (count == 0) return true;
    const u8 v = r.take_u8();
    if (!r.ok() || at + count > n) return false;
    std::memset(dest + at, v, count);
    at += count;
  }
}

i16 i16_at(const u8* b) { return i16(u16(b[0] | (b[1] << 8))); }

// Needs 32 readable bytes at src and keeps at most 31 characters, as the last byte becomes the
// terminator.
void copy32(char* dest, const u8* src) {
  std::memcpy(dest, src, 32);
  dest[31] = 0;
}

// Subdivisions other than 1 and 2 have no samples, and read_grid sets them to 0.
u32 sample_count(u8 subdivision) { return subdivision == 1 ? 9 : (subdivision == 2 ? 25 : 0); }

// Samples come as five planes: red, green, blue, then the low and high bytes of the height, so 34
// and 12 in hex make 0x1234. A plane that breaks off clears ok, which also stops the reading of
// samples for later points.
void read_samples(ByteReader& r, std::vector<GridSample>& samples, u32 s, bool& ok) {
  samples.assign(s, GridSample{});
  std::vector<u8> block(s);
  for (int k = 0; k < 5 && ok; ++k) {
    std::fill(block.begin(), block.end(), 0);
    ok = decode_block(r, block.data(), s);
    for (u32 j = 0; j < s; ++j) {
      GridSample& g = samples[j];
      if (k == 0) g.red = block[j];
      if (k == 1) g.green = block[j];
      if (k == 2) g.blue = block[j];
      if (k == 3) g.height = u16((g.height & 0xFF00) | block[j]);
      if (k == 4) g.height = u16((g.height & 0x00FF) | (block[j] << 8));
    }
  }
}

// Bytes 5 and 6 are not used. The height sits at offset 7 in both formats, and read_grid relies on
// that when it takes neighbours' heights from the raw bytes.
void from_bytes(GridPointGri& p, const u8* b) {
  p.present = b[0];
  p.red = b[1], p.green = b[2], p.blue = b[3];
  p.alpha_complement = b[4];
  p.height = i16_at(b + 7);
  p.sector_index = i16_at(b + 9);
  p.texture_index[0] = i16_at(b + 11);
  p.texture_index[1] = i16_at(b + 13);
  p.subdivision = b[15];
}

void from_bytes(GridPointGr2& p, const u8* b) {
  p.present = b[0];
  p.red = b[1], p.green = b[2], p.blue = b[3];
  p.alpha_byte = b[4];
  p.height = i16_at(b + 7);
  p.sector_index = i16_at(b + 9);
  for (int k = 0; k < 4; ++k) p.texture_index[k] = i16_at(b + 11 + 2 * k);
  for (int k = 0; k < 4; ++k) {
    p.layer2_alpha_complement[k] = b[19 + k];
    p.layer3_alpha[k] = b[23 + k];
    p.layer4_alpha[k] = b[27 + k];
  }
  p.subdivision = b[31];
}

u8 alpha_of(const GridPointGri& p) { return p.alpha_complement; }
u8 alpha_of(const GridPointGr2& p) { return p.alpha_byte; }

}  // namespace

// ---- the shared cell list ----

i32 grid_cells_add(i32 n) {
  // The new cells get consecutive numbers from the returned one. For n of 0 or less nothing is
  // added, and the result is the number the next cell would get.
  const i32 first = i32(cell_table.size()) + 1;
  if (n <= 0) return first;
  cell_blocks.emplace_back(new GridCell[size_t(n)]);
  for (i32 i = 0; i < n; ++i) cell_table.push_back(&cell_blocks.back()[size_t(i)]);
  return first;
}

GridCell* grid_cell(i32 i) { return i >= 1 && i <= grid_cell_count() ? cell_table[size_t(i - 1)] : nullptr; }

i32 grid_cell_count() { return i32(cell_table.size()); }

void grid_cells_clear() {
  cell_blocks.clear();
  cell_table.clear();
}

// ---- layers ----

void GridPointGr2::normalise_layers() {
  // w holds the weight of each layer at four places k. A texture of 0 ends the stack, and a weight
  // of 255 hides the layers below it at that place. Layer 2 is stored as a complement, so a stored
  // 0 means the full 255.
  i16 tex[4] = {texture_index[0], texture_index[1], texture_index[2], texture_index[3]};
  int w[4][4] = {};
  int n = 1;
  for (int k = 0; k < 4; ++k) {
    w[0][k] = 255;
    if (!tex[1]) continue;
    w[1][k] = 255 - layer2_alpha_complement[k];
    if (w[1][k] == 255) w[0][k] = 0;
    if (!tex[2]) continue;
    w[2][k] = layer3_alpha[k];
    if (w[2][k] == 255) w[0][k] = w[1][k] = 0;
    if (!tex[3]) continue;
    w[3][k] = layer4_alpha[k];
    if (w[3][k] == 255) w[0][k] = w[1][k] = w[2][k] = 0;
  }
  n = !tex[1] ? 1 : (!tex[2] ? 2 : (!tex[3] ? 3 : 4));
  bool removed = false;
  // Layers without weight anywhere are taken out, and i stays put because the next layer moves
  // into its place. With textures 3 and 8 and layer 2 full at the four places, 3 goes and 8
  // becomes the base. One layer is bound to remain: at each place either the base keeps 255 or a
  // layer above has it.
  for (int i = 0; i < n;) {
    if (w[i][0] || w[i][1] || w[i][2] || w[i][3]) {
      ++i;
      continue;
    }
    for (int j = i; j + 1 < n; ++j) {
      tex[j] = tex[j + 1];
      std::copy(w[j + 1], w[j + 1] + 4, w[j]);
    }
    tex[n - 1] = 0;
    std::fill(w[n - 1], w[n - 1] + 4, 0);
    --n;
    removed = true;
  }
  // Without a removal the stored alphas stay exactly as read, even those of unused layers.
  if (!removed) return;
  std::copy(tex, tex + 4, texture_index);
  for (int k = 0; k < 4; ++k) {
    layer4_alpha[k] = n == 4 ? u8(w[3][k]) : 0;
    layer3_alpha[k] = n >= 3 ? u8(w[2][k]) : 0;
    layer2_alpha_complement[k] = n >= 2 ? u8(255 - w[1][k]) : 255;
  }
}

// ---- the readers ----

namespace {

// The names point into the entry's bytes, so a head must not outlive that buffer.
struct GridHead {
  i32 w = 0, h = 0;
  std::vector<const u8*> sector_names;
};

}  // namespace

namespace {

// Returns false so that callers can report and leave in one statement.
bool refuse_grid(CityMapNode& node, bool layered, const char* what) {
  char archive[300];
  node.archive_path(archive, sizeof archive);
  err.message("%s: entry %s.%s: %s", archive, node.name, layered ? "GR2" : "GRI", what);
  return false;
}

// Head, sizes and lists; false with one message when they do not fit.
// Nothing of the node is changed before the whole head is checked.
bool read_grid_head(CityMapNode& node, ByteReader& r, bool layered, GridHead& head) {
  auto refuse = [&](const char* what) { return refuse_grid(node, layered, what); };
  if (layered) {
    // The length counts its own two bytes: a length of 10 skips 8 more.
    const u16 len = r.take_u16();
    if (!r.ok() || len < 10 || !r.skip(len - 2u)) return refuse("bad head");
  }
  head.w = r.take_i32();
  head.h = r.take_i32();
  const i32 repeat = r.take_i32();
  const i32 names = r.take_i32();
  if (!r.ok()) return refuse("bad head");
  if (head.w != node.grid_width || head.h != node.grid_height) return refuse("grid size differs from the script");
  // The count is checked against the remaining bytes before the loop, so the spans below cannot
  // run out.
  if (names < 0 || !r.has(size_t(names) * 32)) return refuse("bad sector name count");
  for (i32 i = 0; i < names; ++i) head.sector_names.push_back(r.take_span(32));
  const i32 textures = r.take_i32();
  if (!r.ok() || textures < 0 || !r.has(size_t(textures) * 64)) return refuse("bad texture count");
  node.texture_repeat = std::max(repeat, 1);
  node.texture_table.assign(size_t(textures), std::vector<char>(32, 0));
  // A texture entry takes 64 bytes, of which the first 31 characters are kept.
  for (i32 i = 0; i < textures; ++i) {
    copy32(node.texture_table[size_t(i)].data(), r.take_span(64));
  }
  return true;
}

}  // namespace

namespace {

// Texture indices count from 1, with 0 for none: index 1 names the first table entry.
void fill_names(GridPointGri& p, const CityMapNode& node) {
  for (int t = 0; t < 2; ++t) {
    const i32 i = p.texture_index[t];
    if (i >= 1 && size_t(i) <= node.texture_table.size())
      copy32(p.texture_name[t], (const u8*)node.texture_table[size_t(i - 1)].data());
  }
}
void fill_names(GridPointGr2&, const CityMapNode&) {}

void normalise(GridPointGri&) {}
void normalise(GridPointGr2& p) { p.normalise_layers(); }

// Texture indices beyond the table count as none.
template <class Point>
void clamp_textures(Point& p, size_t table) {
  for (i16& t : p.texture_index)
    if (t < 0 || size_t(t) > table) t = 0;
}

template <class Point>
i32 read_grid(CityMapNode& node, const u8* data, u32 size, Plasma& heights, Plasma& alphas, GridColumns<Point>& grid,
              bool layered) {
  ByteReader r(data, size);
  GridHead head;
  if (!read_grid_head(node, r, layered, head)) return 0;
  // Points are the corners of cells, one more each way: a 4 by 3 grid has 5 * 4 = 20 points.
  const u32 cols = u32(head.w) + 1, rows = u32(head.h) + 1, n = cols * rows;
  // Every plane holds a byte of each point and ends with escape, 0; no code
  // stands for more than 85 points a byte (a run: 3 bytes, 255 points), so a
  // shorter entry cannot hold the grid its script gives.
  if (r.remaining() < size_t(Point::kPlanes) * ((size_t(n) + 84) / 85 + 2)) {
    refuse_grid(node, layered, "too short for its grid");
    return 0;
  }
  // The height fields are made only for a grid the entry can hold: a
  // script's size alone allocates nothing.
  heights.init(node.grid_width, node.grid_height, 0);
  alphas.init(node.grid_width, node.grid_height, 0);
  grid.assign(cols, std::vector<Point>(rows));
  // Planes are turned back into whole point records here, with byte k of point i at i * kPlanes +
  // k. This is finished for the whole grid first, because a cell needs heights from the next
  // column. A block that breaks off leaves the later planes zero, and the grid is still built.
  std::vector<u8> raw(size_t(n) * Point::kPlanes, 0), plane(n);
  bool ok = true;
  for (u32 k = 0; k < Point::kPlanes && ok; ++k) {
    std::fill(plane.begin(), plane.end(), 0);
    ok = decode_block(r, plane.data(), n);
    for (u32 i = 0; i < n; ++i) raw[size_t(i) * Point::kPlanes + k] = plane[i];
  }
  SceneSector* default_sector = node.find_sector("Default scene sector");
  std::vector<SceneSector*> sectors;
  for (const u8* name : head.sector_names) {
    char text[33];
    copy32(text, name);
    sectors.push_back(node.find_sector(text));
  }
  const float cs = float(node.map ? node.map->get_cell_size() : 0);
  for (u32 x = 0; x < cols; ++x) {
    auto& column = grid[x];
    i32 present = 0;
    for (u32 y = 0; y < rows; ++y) {
      Point& p = column[y];
      from_bytes(p, &raw[(size_t(x) * rows + y) * Point::kPlanes]);
      // The last column and row are corners only.
      if (x + 1 == cols || y + 1 == rows) p.present = 0;
      if (p.present) ++present;
    }
    // The column's present points were counted after the border was cleared, so this block has
    // exactly one cell for each present point met below, in order of y.
    i32 cell = grid_cells_add(present);
    for (u32 y = 0; y < rows; ++y) {
      Point& p = column[y];
      const u32 s = sample_count(p.subdivision);
      if (s == 0) p.subdivision = 0;
      // Samples follow the planes in the same order as this loop, by x and then y, so changing the
      // loop order would give points the wrong samples.
      if (s && ok) read_samples(r, p.samples, s, ok);
      // Clamping comes before normalising, which takes a 0 as the end of the layers, and before
      // the names are looked up.
      clamp_textures(p, node.texture_table.size());
      normalise(p);
      heights.plot(i32(x), i32(y), p.height);
      alphas.plot(i32(x), i32(y), alpha_of(p));
      fill_names(p, node);
      if (!p.present) continue;
      GridCell* c = grid_cell(cell++);
      // Column x + 1 is not filled yet, so its heights come from the raw bytes. The index stays in
      // range because points of the last column and row are not present.
      const i16 z[4] = {p.height, column[y + 1].height, i16_at(&raw[(size_t(x + 1) * rows + y) * Point::kPlanes + 7]),
                        i16_at(&raw[(size_t(x + 1) * rows + y + 1) * Point::kPlanes + 7])};
      const i16 z0 = *std::min_element(z, z + 4), z1 = *std::max_element(z, z + 4);
      // The box reaches 1000 beyond the corner heights both ways: corners from 120 to 200 give
      // -880 to 1200.
      const float b[6] = {
          float(node.origin_x) + float(x) * cs,     float(node.origin_y) + float(y) * cs,     float(z0) - 1000,
          float(node.origin_x) + float(x + 1) * cs, float(node.origin_y) + float(y + 1) * cs, float(z1) + 1000};
      std::copy(b, b + 6, c->box);
      c->x = i16(x);
      c->y = i16(y);
      // Index 0 stands for the default sector and 1 for the first name in the head; a negative
      // index or one past the list gives null.
      const i32 si = p.sector_index;
      c->sector =
          si == 0 ? default_sector : (si > 0 && size_t(si) <= sectors.size() ? sectors[size_t(si - 1)] : nullptr);
    }
  }
  return 1;
}

}  // namespace

i32 CityMapNode::read_grid_gri(const u8* data, u32 size, Plasma& heights, Plasma& alphas,
                               GridColumns<GridPointGri>& grid) {
  return read_grid(*this, data, size, heights, alphas, grid, false);
}

i32 CityMapNode::read_grid_gr2(const u8* data, u32 size, Plasma& heights, Plasma& alphas,
                               GridColumns<GridPointGr2>& grid) {
  return read_grid(*this, data, size, heights, alphas, grid, true);
}

// Makes no points or cells, but the head reader still sets the node's texture repeat and texture
// table.
i32 CityMapNode::scan_grid_gri(const u8* data, u32 size) {
  ByteReader r(data, size);
  GridHead head;
  return read_grid_head(*this, r, false, head) ? 1 : 0;
}

i32 CityMapNode::scan_grid_gr2(const u8* data, u32 size) {
  ByteReader r(data, size);
  GridHead head;
  return read_grid_head(*this, r, true, head) ? 1 : 0;
}
