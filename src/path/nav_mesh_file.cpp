// The navigation-mesh file. Writing and reading walk the same records
// (nav_mesh_file.h). Construction lines and blocks are not stored: a loaded
// mesh can be searched but not triangulated again.
#include "path/nav_mesh_file.h"

#include <unordered_map>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "core/misc.h"
#include "core/plasma.h"
#include "core/prefixed_field.h"
#include "path/nav_mesh.h"
#include "platform/bytes.h"
#include "platform/file_io.h"

// Turns a mesh into one sequential stream and back: names, points, polygons, links, then the
// height field and its tiles. Writer and reader must keep the same order, since each section is
// found only by reading the one before it. Addresses become 1-based numbers on the way out and are
// looked up again on the way in, so points precede polygons, and links follow all polygons because
// a neighbour may have a higher number. Loading fills a temporary mesh, moves its stores into the
// target only after the whole read has succeeded, and then labels the components.
#define KV_NAV_POINT_LAYOUT(F, Z) \
  F(0, x)                         \
  F(4, y)                         \
  F(8, z)
// The layout gives each field its byte offset in the record, so changing one changes the file
// format.
KV_RECORD_DEFINE(NavPointRecord, NavPointRecord::kSize, KV_NAV_POINT_LAYOUT)

#define KV_NAV_POLYGON_LAYOUT(F, Z) \
  F(0, height_source)               \
  F(4, box)                         \
  F(28, extra)                      \
  F(32, vertex_count)
KV_RECORD_DEFINE(NavPolygonRecord, NavPolygonRecord::kSize, KV_NAV_POLYGON_LAYOUT)

#define KV_NAV_LINK_LAYOUT(F, Z) \
  F(0, polygon)                  \
  F(4, edge)                     \
  F(8, neighbour)                \
  F(12, back)
KV_RECORD_DEFINE(NavLinkRecord, NavLinkRecord::kSize, KV_NAV_LINK_LAYOUT)

#define KV_NAV_GRID_LAYOUT(F, Z) \
  F(0, origin_x)                 \
  F(4, origin_y)                 \
  F(8, samples_per_row)          \
  F(12, rows)                    \
  F(16, step_x)                  \
  F(20, step_y)
KV_RECORD_DEFINE(NavGridRecord, NavGridRecord::kSize, KV_NAV_GRID_LAYOUT)

namespace {

constexpr i32 kMaxSamplesPerRow = 65536;  // a height field is at most 65535 cells across

// Samples sit on the corners of cells, so two per direction, enclosing one cell, are the least
// that make a grid.
bool grid_size_ok(const NavGridRecord& g) {
  return g.samples_per_row >= 2 && g.rows >= 2 && g.samples_per_row <= kMaxSamplesPerRow && g.rows <= kMaxSamplesPerRow;
}

// Whether the stream holds the samples of the grid as words.
bool has_word_samples(ByteReader& r, const NavGridRecord& g) {
  // Multiplied in 64 bits: the largest grid allowed, 65536 by 65536, has 2^32 samples.
  i64 total = i64(g.samples_per_row) * g.rows;
  return r.check_count(total, 4, total);
}

// Samples stored as words keep their low 16 bits.
bool read_word_samples(ByteReader& r, Plasma& p) {
  // The bounds are inclusive because a width of 2 cells has 3 samples per row.
  for (int y = 0; y <= p.height(); ++y)
    for (int x = 0; x <= p.width(); ++x) p.plot(x, y, i16(r.take_i32()));
  return r.ok();
}

// Row by row, the order read_word_samples expects.
void write_word_samples(ByteWriter& w, const Plasma& p) {
  for (int y = 0; y <= p.height(); ++y)
    for (int x = 0; x <= p.width(); ++x) w.put_i32(p.get(x, y));
}

}  // namespace

// ------------------------------------------------------------- writing

void NavMesh::write(ByteWriter& w) const {
  w.put_i32(0);  // no names

  // Vertices outside the point array (block corners, removed points) are
  // stored after the points, so that every polygon reads back whole.
  i32 p_count = point_count();
  // Maps each address to its number in the file, which spares a scan of the points for every
  // vertex.
  std::unordered_map<const NavPoint*, i32> number;
  for (i32 i = p_count; i >= 1; --i) number[point(i)] = i;
  std::vector<const NavPoint*> extra;
  for (i32 i = 1; i <= polygon_count(); ++i) {
    const NavPolygon* p = polygon(i);
    // A vertex not yet in the map takes the next number after the points: with 10 points, the
    // first two such vertices become 11 and 12. emplace leaves known addresses alone, so a vertex
    // shared by several polygons is stored once.
    for (i32 k = 0; k < p->vertex_count; ++k)
      if (number.emplace(p->vertices[k], p_count + i32(extra.size()) + 1).second) extra.push_back(p->vertices[k]);
  }
  w.put_i32(p_count + i32(extra.size()));
  auto put_point = [&](const NavPoint& p) { NavPointRecord{p.x, p.y, p.z}.write(w); };
  for (i32 i = 1; i <= p_count; ++i) put_point(*point(i));
  for (const NavPoint* p : extra) put_point(*p);

  w.put_i32(polygon_count());
  for (i32 i = 1; i <= polygon_count(); ++i) {
    const NavPolygon* p = polygon(i);
    NavPolygonRecord{p->height_source, {p->min.x, p->min.y, p->min.z, p->max.x, p->max.y, p->max.z}, 0, p->vertex_count}
        .write(w);
    for (i32 k = 0; k < p->vertex_count; ++k) w.put_i32(number[p->vertices[k]]);
  }

  // A link both ways is written once, by the lower-numbered polygon.
  std::vector<NavLinkRecord> links;
  for (i32 i = 1; i <= polygon_count(); ++i) {
    const NavPolygon* p = polygon(i);
    for (i32 k = 1; k <= p->vertex_count; ++k) {
      const NavPolygon* j = p->neighbours[k - 1];
      if (!j) continue;
      i32 back = j->edge_to(p);
      // If polygons 3 and 7 link each other, 3 writes the record and 7 skips it. A link from 7 to
      // 3 without a way back has back 0 and is still written by 7.
      if (back != 0 && j->id < i) continue;
      links.push_back(NavLinkRecord{i, k, j->id, back});
    }
  }
  // The count precedes the records, which is why the links are collected first.
  w.put_i32(i32(links.size()));
  for (const NavLinkRecord& l : links) l.write(w);

  // Without a height field the stream ends with this 0; no tile count follows, and read_heights
  // stops there as well.
  if (!height_field_) {
    w.put_i32(0);
    return;
  }
  const Plasma& field = *height_field_;
  i32 fw = field.width(), fh = field.height();
  // Mode 2 is a prefixed block of 16-bit samples. The reader also accepts mode 1, one word per
  // sample.
  w.put_i32(2);
  NavGridRecord{0, 0, fw + 1, fh + 1, cell_width_, cell_height_}.write(w);
  ByteWriter raw;
  for (int y = 0; y <= fh; ++y)
    for (int x = 0; x <= fw; ++x) raw.put_u16(u16(field.get(x, y)));
  put_prefixed_block(w, raw.data(), u32(raw.size()));

  i32 tiles = 0;
  for (i32 i = 0; tiles_ && i < fw * fh; ++i) tiles += tiles_[i] ? 1 : 0;
  w.put_i32(tiles);
  for (i32 r = 0; tiles_ && r < fh; ++r)
    for (i32 c = 0; c < fw; ++c) {
      const Plasma* t = tiles_[r * fw + c];
      // Empty cells leave no record; the origin in a tile's record tells the reader which cell it
      // belongs to.
      if (!t) continue;
      i32 tw = t->width(), th = t->height();
      // The origin is in mesh units: with cells 64 wide, column 3 is stored as 192, and the reader
      // divides by 64 to get 3 back. A tile 8 cells wide then has a step of 8. The conditions
      // avoid dividing by an empty tile's size.
      NavGridRecord{c * cell_width_, r * cell_height_,          tw + 1,
                    th + 1,          tw ? cell_width_ / tw : 0, th ? cell_height_ / th : 0}
          .write(w);
      write_word_samples(w, *t);
    }
}

int NavMesh::save(const char* file_name) const {
  ByteWriter w;
  write(w);
  // Written whole or not at all: a failed save keeps the previous file.
  if (!plat::write_file_atomic(file_name, w.data(), w.size())) err.fatal("Error writing file %s", file_name);
  return 1;
}

// ------------------------------------------------------------- reading

// Reads a whole file into a fresh mesh; any bad count, size or number
// refuses the file.
struct NavMeshReader {
  // May be left half filled when read() returns false, so load passes a temporary and drops it on
  // failure.
  NavMesh& mesh;
  ByteReader& r;

  bool read_names() {
    // An entry takes at least 3 bytes: a 16-bit length and one byte of name.
    i32 names = r.take_count(3, 0x7FFFFFFF);
    for (i32 i = 0; i < names && r.ok(); ++i) {
      u32 stored = r.take_u16();
      // A stored length of 0 stands for a name of kNavMeshNameSize bytes. Names are passed over,
      // not kept.
      r.skip(stored == 0 ? kNavMeshNameSize : stored);
    }
    return r.ok();
  }

  bool read_points() {
    i32 count = r.take_count(NavPointRecord::kSize, 0x7FFFFFFF);
    if (!r.ok()) return false;
    // Leaves points_ null, so take_over keeps the target's own store.
    if (count == 0) return true;
    BlockArrayBList& points = mesh.ensure(mesh.points_, sizeof(NavPoint), NavMesh::kPointBlock);
    for (i32 i = 0; i < count; ++i) {
      NavPointRecord rec{};
      if (!rec.read(r)) return false;
      NavPoint p{rec.x, rec.y, rec.z};
      points.add(&p);
    }
    return true;
  }

  bool read_polygons() {
    i32 count = r.take_count(NavPolygonRecord::kMinBytes, 0x7FFFFFFF);
    if (!r.ok()) return false;
    i32 points = mesh.point_count();
    std::vector<NavPoint*> vertices;
    for (i32 i = 1; i <= count; ++i) {
      NavPolygonRecord rec{};
      // The vertex count is checked against the stream before the loop relies on it; fewer than
      // three corners enclose no area.
      if (!rec.read(r) || rec.vertex_count < 3 || !r.check_count(rec.vertex_count, 4, 0x7FFFFFFF)) return false;
      vertices.clear();
      for (i32 k = 0; k < rec.vertex_count; ++k) {
        i32 n = r.take_i32();
        if (n < 1 || n > points) return false;
        vertices.push_back(mesh.point(n));
      }
      // The stored box is not passed on, and the cost class, which the file does not hold, is set
      // to 1. Any height source other than 1 is read as 0.
      mesh.add_polygon(vertices.data(), rec.vertex_count, 1, rec.height_source == 1 ? 1 : 0);
    }
    return true;
  }

  bool read_links() {
    i32 count = r.take_count(NavLinkRecord::kSize, 0x7FFFFFFF);
    for (i32 i = 0; i < count && r.ok(); ++i) {
      NavLinkRecord rec{};
      if (!rec.read(r)) return false;
      NavPolygon* p = mesh.polygon(rec.polygon);
      NavPolygon* j = mesh.polygon(rec.neighbour);
      // Edges are 1-based, but back may be 0, which marks a link in one direction only.
      if (!p || !j || rec.edge < 1 || rec.edge > p->vertex_count || rec.back < 0 || rec.back > j->vertex_count)
        return false;
      // A non-zero back sets both sides, restoring the pair that the writer stored as one record.
      p->set_neighbour(rec.edge, j, rec.back);
    }
    return r.ok();
  }

  bool read_heights() {
    i32 mode = r.take_i32();
    if (!r.ok() || mode < 0 || mode > 2) return false;
    if (mode == 0) return true;
    NavGridRecord head{};
    // The steps must be at least 1 because tile origins are divided by them below.
    if (!head.read(r) || !grid_size_ok(head) || head.step_x < 1 || head.step_y < 1) return false;
    i32 w = head.samples_per_row - 1, h = head.rows - 1;
    // Both checks come before the field is allocated, so a bad header cannot ask for a huge one.
    if (i64(w) * h > NavMesh::kMaxHeightCells || (mode == 1 && !has_word_samples(r, head))) return false;
    mesh.cell_width_ = head.step_x;
    mesh.cell_height_ = head.step_y;
    mesh.height_field_ = new Plasma;
    Plasma& field = *mesh.height_field_;
    field.init(w, h, 0);
    if (mode == 1) {
      if (!read_word_samples(r, field)) return false;
    } else {
      std::vector<u8> raw(size_t(head.samples_per_row) * size_t(head.rows) * 2);
      if (!take_prefixed_block(r, raw.data(), u32(raw.size()))) return false;
      const u8* s = raw.data();
      for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x, s += 2) field.plot(x, y, le::i16_at(s));
    }

    i32 tiles = r.take_count(NavGridRecord::kMinTileBytes, 0x7FFFFFFF);
    if (!r.ok()) return false;
    // tiles_ stays null, so has_tiles() answers false.
    if (tiles == 0) return true;
    // Fits in 32 bits: at most 2^24 cells of 8 bytes make 2^27.
    u32 bytes = u32(i64(w) * h * i64(sizeof(Plasma*)));
    // Slots have to start as null: those without a tile stay that way, and the delete below relies
    // on it.
    mesh.tiles_ = static_cast<Plasma**>(mem.add_clear(bytes, "gxpath/pathsp", __LINE__));
    for (i32 i = 0; i < tiles; ++i) {
      NavGridRecord t{};
      if (!t.read(r) || !grid_size_ok(t) || !has_word_samples(r, t)) return false;
      // From mesh units to a cell: with a step of 64, an origin of 128 is column 2. Valid columns
      // end at w - 1, as these are cells and not samples.
      i32 column = t.origin_x / head.step_x, row = t.origin_y / head.step_y;
      if (column < 0 || row < 0 || column >= w || row >= h) return false;
      // Held by the unique_ptr until every sample is read, so an early return frees it.
      auto tile = std::make_unique<Plasma>();
      tile->init(t.samples_per_row - 1, t.rows - 1, 0);
      if (!read_word_samples(r, *tile)) return false;
      Plasma*& slot = mesh.tiles_[row * w + column];
      // When two records name the same cell, the later tile replaces the earlier one.
      delete slot;
      slot = tile.release();
    }
    return true;
  }

  // Stops at the first section that fails; the order is that of the file.
  bool read() { return read_names() && read_points() && read_polygons() && read_links() && read_heights(); }
};

void NavMesh::take_over(NavMesh& other) {
  // The tree's leaves hold the addresses of the old polygons, so it goes first.
  clear_tree();
  if (other.points_) points_ = std::move(other.points_);
  if (other.polygons_) {
    clear_polygons();
    polygons_ = std::move(other.polygons_);
    // Moving the store leaves the records where they are, so vertex and neighbour addresses stay
    // good. Only the pointer to the owning mesh must change, as the temporary one is about to end.
    for (i32 i = 1; i <= polygon_count(); ++i) polygon(i)->mesh = this;
  }
  // A file without heights leaves the target's height field and tiles in place.
  if (other.height_field_) {
    free_heights();
    height_field_ = other.height_field_;
    tiles_ = other.tiles_;
    cell_width_ = other.cell_width_;
    cell_height_ = other.cell_height_;
    // Cleared so that the field and tiles have a single owner once the other mesh is destroyed.
    other.height_field_ = nullptr;
    other.tiles_ = nullptr;
  }
}

int NavMesh::load(ByteReader& r) {
  // Merging a file into a mesh that holds points or polygons is refused.
  if (point_count() > 0 || polygon_count() > 0) return 0;
  // A refused file leaves this mesh unchanged, since reading touches only the temporary.
  NavMesh fresh;
  if (!NavMeshReader{fresh, r}.read()) return 0;
  take_over(fresh);
  // Components are not in the file and depend on the links, so they are worked out after
  // everything is in place.
  label_components();
  return 1;
}

int NavMesh::load(const char* file_name) {
  if (!Misc::file_exists(file_name)) return 0;
  FileMem file;
  if (!file.open(file_name, 1, 1) || !file.image()) return 0;
  // Reads straight from the file's image, so the file object has to outlive the reader.
  ByteReader r(file.image(), size_t(file.size()));
  return load(r);
}
