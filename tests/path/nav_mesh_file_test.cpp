/*
 * Sends navigation meshes through their file form and back, and checks that a refused file changes
 * nothing. Input comes either from sample_file, built field by field so that a test can alter one
 * value, or from a mesh's own writer through bytes_of. Results are checked with expect_same_mesh
 * or by reading single words at known offsets. A mesh must hold no points or polygons when it
 * loads, so most tests load into a fresh one. The damage test keeps using one mesh on purpose, to
 * show that refusals leave no trace.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/plasma.h"
#include "nav_mesh_fixture.h"
#include "path/nav_mesh.h"
#include "platform/bytes.h"
#include "support/test_support.h"

namespace {

using kvtools::NavMeshFile;
using navtest::file_polygon;
using navtest::loop;
using navtest::square;

std::vector<u8> bytes_of(const NavMesh& mesh) {
  ByteWriter w;
  mesh.write(w);
  return w.take();
}

int load_bytes(NavMesh& mesh, const std::vector<u8>& bytes) {
  ByteReader r(bytes.data(), bytes.size());
  return mesh.load(r);
}

// Reads a little-endian 32-bit word; the caller must leave four bytes from the offset on.
i32 word_at(const std::vector<u8>& b, size_t offset) { return le::i32_at(b.data() + offset); }

// Points, polygons (as point numbers), links, heights and tiles alike.
void expect_same_mesh(const NavMesh& a, const NavMesh& b) {
  // A failed ASSERT returns from this helper only, and the calling test goes on. The counts are
  // asserted because the loops below use them as bounds for both meshes.
  ASSERT_EQ(a.point_count(), b.point_count());
  for (i32 i = 1; i <= a.point_count(); ++i) {
    EXPECT_EQ(a.point(i)->x, b.point(i)->x);
    EXPECT_EQ(a.point(i)->y, b.point(i)->y);
    EXPECT_EQ(a.point(i)->z, b.point(i)->z);
  }
  ASSERT_EQ(a.polygon_count(), b.polygon_count());
  for (i32 i = 1; i <= a.polygon_count(); ++i) {
    const NavPolygon& p = *a.polygon(i);
    const NavPolygon& q = *b.polygon(i);
    EXPECT_EQ(p.height_source, q.height_source);
    ASSERT_EQ(p.vertex_count, q.vertex_count);
    for (i32 k = 1; k <= p.vertex_count; ++k) {
      // Each mesh owns its points, so the pointers differ even when the meshes are equal, and the
      // numbers are compared instead.
      EXPECT_EQ(a.point_index(p.vertex(k)), b.point_index(q.vertex(k)));
      const NavPolygon* pn = p.neighbour(k);
      const NavPolygon* qn = q.neighbour(k);
      EXPECT_EQ(pn ? pn->id : 0, qn ? qn->id : 0);
    }
  }
  ASSERT_EQ(a.height_field() != nullptr, b.height_field() != nullptr);
  if (!a.height_field()) return;
  const Plasma& f = *a.height_field();
  const Plasma& g = *b.height_field();
  ASSERT_EQ(f.width(), g.width());
  ASSERT_EQ(f.height(), g.height());
  EXPECT_EQ(a.cell_width(), b.cell_width());
  EXPECT_EQ(a.cell_height(), b.cell_height());
  // Samples sit on the corners of the cells: a field 2 cells wide has 3 samples in a row, hence
  // the <= here. Tiles belong to the cells themselves, so the loops over them stop one earlier.
  for (int y = 0; y <= f.height(); ++y)
    for (int x = 0; x <= f.width(); ++x) EXPECT_EQ(f.get(x, y), g.get(x, y));
  for (int r = 0; r < f.height(); ++r)
    for (int c = 0; c < f.width(); ++c) {
      const Plasma* s = a.tile(c, r);
      const Plasma* t = b.tile(c, r);
      ASSERT_EQ(s != nullptr, t != nullptr);
      if (!s) continue;
      ASSERT_EQ(s->width(), t->width());
      ASSERT_EQ(s->height(), t->height());
      for (int y = 0; y <= s->height(); ++y)
        for (int x = 0; x <= s->width(); ++x) EXPECT_EQ(s->get(x, y), t->get(x, y));
    }
}

// Three points and a square of two polygons linked both ways, a field of
// 2 x 1 cells of 40 x 30 units with negative and large samples, and a tile
// over cell (1, 0).
NavMeshFile sample_file() {
  // The points form a rectangle of 80 by 30, cut along the diagonal from point 1 to point 3.
  NavMeshFile file;
  file.names = {"ground", "a longer name"};
  file.points = {{0, 0, 0}, {80, 0, 5}, {80, 30, 5}, {0, 30, -2}};
  file.polygons = {file_polygon({1, 2, 3}), file_polygon({1, 3, 4}, 1)};
  file.polygons[0].extra = 77;
  file.polygons[1].box[0] = 999;  // recomputed on reading
  // A link holds polygon, edge, neighbour and back edge. Edge 3 of polygon 1 runs from point 3 to
  // 1 and meets edge 1 of polygon 2; the second record states the same pair from the other side.
  file.links = {{1, 3, 2, 1}, {2, 1, 1, 3}};
  file.height_mode = 1;
  // The header gives the origin, the samples in a row, the rows and the cell size. Three samples
  // by two rows make 2 x 1 cells.
  file.height.header = NavGridRecord{5, 6, 3, 2, 40, 30};
  file.height.samples = {0, -5, 32767, 7, 1000, -32768};
  kvtools::NavMeshFileGrid tile;
  // The tile's cell is its origin divided by the cell size: 40 / 40 is column 1 and 0 / 30 is row
  // 0. The field's own origin of 5, 6 is not taken off first.
  tile.header = NavGridRecord{40, 0, 3, 2, 20, 30};
  tile.samples = {1, 2, 3, 4, 5, 70000};  // words keep their low 16 bits
  file.tiles = {tile};
  return file;
}

TEST(NavMeshFile, AWriterFileWithNamesAndTheExtraWordLoads) {
  NavMesh mesh;
  ASSERT_EQ(navtest::load(mesh, sample_file()), 1);
  ASSERT_EQ(mesh.point_count(), 4);
  EXPECT_EQ(mesh.point(4)->z, -2);
  ASSERT_EQ(mesh.polygon_count(), 2);
  const NavPolygon& a = *mesh.polygon(1);
  const NavPolygon& b = *mesh.polygon(2);
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(a.cost_class, 1);
  EXPECT_EQ(b.cost_class, 1);
  EXPECT_EQ(a.height_source, 0);
  EXPECT_EQ(b.height_source, 1);
  // The file says 999 for this side of the box; 0 comes from the polygon's corners.
  EXPECT_EQ(b.min.x, 0);
  EXPECT_EQ(b.mesh, &mesh);
  // The links meet the right edges on both sides, and because the polygons reach each other they
  // share component 0.
  EXPECT_EQ(a.neighbour(3), &b);
  EXPECT_EQ(b.neighbour(1), &a);
  EXPECT_EQ(a.component, 0);
  EXPECT_EQ(b.component, 0);
  ASSERT_NE(mesh.height_field(), nullptr);
  EXPECT_EQ(mesh.height_field()->width(), 2);
  EXPECT_EQ(mesh.height_field()->height(), 1);
  EXPECT_EQ(mesh.height_field()->get(1, 0), -5);
  EXPECT_EQ(mesh.height_field()->get(2, 1), -32768);
  EXPECT_EQ(mesh.cell_width(), 40);
  EXPECT_EQ(mesh.cell_height(), 30);
  ASSERT_NE(mesh.tile(1, 0), nullptr);
  EXPECT_EQ(mesh.tile(0, 0), nullptr);
  // 70000 - 65536 leaves 4464.
  EXPECT_EQ(mesh.tile(1, 0)->get(2, 1), i16(70000 & 0xFFFF));
  // At x 70 the diagonal is at y 26.25, so y 10 lies on the side of polygon 1.
  EXPECT_EQ(mesh.find_polygon(70, 10, 0), 1);
}

TEST(NavMeshFile, SaveThenLoadGivesTheSameMesh) {
  NavMesh first;
  ASSERT_EQ(navtest::load(first, sample_file()), 1);
  // A fresh folder keeps a file from an earlier run from passing for the one saved here.
  std::string path = kvtest::fresh_dir("navmesh_round") + "/mesh.nav";
  EXPECT_EQ(first.save(path.c_str()), 1);
  NavMesh second;
  ASSERT_EQ(second.load(path.c_str()), 1);
  expect_same_mesh(first, second);
  // The second generation writes the same bytes.
  EXPECT_EQ(bytes_of(first), bytes_of(second));
  EXPECT_EQ(second.load("no such file.nav"), 0);
}

TEST(NavMeshFile, TheRawSampleBlockFollowsTheLengthRule) {
  NavMeshFile file = sample_file();
  file.height_mode = 2;
  NavMesh full;
  ASSERT_EQ(navtest::load(full, file), 1);
  EXPECT_EQ(full.height_field()->get(2, 1), -32768);
  EXPECT_EQ(full.height_field()->get(1, 0), -5);
  // A shorter block fills what it has; the rest reads as 0.
  file.raw_length = 6;
  // Six bytes are three 16-bit samples: 0, -5 and 32767. The fourth, at 0, 1, is already past the
  // block.
  NavMesh short_block;
  ASSERT_EQ(navtest::load(short_block, file), 1);
  EXPECT_EQ(short_block.height_field()->get(2, 0), 32767);
  EXPECT_EQ(short_block.height_field()->get(0, 1), 0);
  // A longer one is read past.
  file.raw_length = 20;
  NavMesh long_block;
  ASSERT_EQ(navtest::load(long_block, file), 1);
  EXPECT_EQ(long_block.height_field()->get(2, 1), -32768);
  // The full block is 12 bytes, so 8 bytes are left over. The tile is found only if they are
  // skipped, because it is read from what follows.
  EXPECT_NE(long_block.tile(1, 0), nullptr);
}

TEST(NavMeshFile, AMeshWithoutHeightsEndsWithModeZero) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  ASSERT_EQ(navtest::triangulate(mesh), 1);
  std::vector<u8> b = bytes_of(mesh);
  // names 0, 4 points, 2 polygons of 3, 1 link, mode.
  size_t expected = 4 + 4 + 4 * 12 + 4 + 2 * (36 + 12) + 4 + 16 + 4;
  ASSERT_EQ(b.size(), expected);
  EXPECT_EQ(word_at(b, 0), 0);
  EXPECT_EQ(word_at(b, b.size() - 4), 0);
  // Offsets are taken from the end: 4 bytes of mode, 16 for the one link and 4 for the link count
  // make 24.
  EXPECT_EQ(word_at(b, b.size() - 24), 1);        // one link for the pair
  EXPECT_EQ(word_at(b, b.size() - 20), 1);        // written by polygon 1
  // The words before it are the name count, the point count, 48 bytes of points and the polygon
  // count; the extra word lies 28 bytes into the first polygon.
  EXPECT_EQ(word_at(b, 4 + 4 + 48 + 4 + 28), 0);  // the extra word
}

TEST(NavMeshFile, AOneWayLinkIsWrittenWithoutABackEdge) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 100));
  ASSERT_EQ(navtest::triangulate(mesh), 1);
  NavPolygon* a = mesh.polygon(1);
  NavPolygon* b = mesh.polygon(2);
  i32 back = b->edge_to(a);
  // edge_to counts edges from 1 and the array from 0, hence the - 1.
  b->neighbours[back - 1] = nullptr;  // b no longer leads to a
  std::vector<u8> bytes = bytes_of(mesh);
  size_t links = bytes.size() - 4 - 16 - 4;
  EXPECT_EQ(word_at(bytes, links), 1);
  EXPECT_EQ(word_at(bytes, links + 4), 1);
  EXPECT_EQ(word_at(bytes, links + 12), 2);
  // The fourth word of the record is the back edge, and 0 there means the neighbour does not lead
  // back.
  EXPECT_EQ(word_at(bytes, links + 16), 0);
  NavMesh copy;
  ASSERT_EQ(load_bytes(copy, bytes), 1);
  EXPECT_EQ(copy.polygon(1)->edge_to(copy.polygon(2)), a->edge_to(b));
  EXPECT_EQ(copy.polygon(2)->edge_to(copy.polygon(1)), 0);
}

// The link count is the number of records written, also when a polygon
// leads to one neighbour over two edges (halving the entries would not be).
TEST(NavMeshFile, TwoEdgesToOneNeighbourReadBackAsWritten) {
  NavMeshFile file;
  file.points = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  file.polygons = {file_polygon({1, 2, 3}), file_polygon({1, 3, 4})};
  // Polygon 1 leads to polygon 2 over edges 1 and 3, and polygon 2 leads back over edge 1. Half of
  // these three entries would be 1, too few for the two edges of polygon 1.
  file.links = {{1, 1, 2, 0}, {1, 3, 2, 1}};
  NavMesh mesh;
  ASSERT_EQ(navtest::load(mesh, file), 1);
  std::vector<u8> bytes = bytes_of(mesh);
  NavMesh copy;
  ASSERT_EQ(load_bytes(copy, bytes), 1);
  expect_same_mesh(mesh, copy);
  EXPECT_EQ(bytes_of(copy), bytes);
}

TEST(NavMeshFile, CornersOfBlocksAreStoredAfterThePoints) {
  NavMesh mesh;
  loop(mesh, square(0, 0, 300));
  i32 hole = mesh.add_block();
  mesh.add_block_corner(hole, 100, 100, 3);
  mesh.add_block_corner(hole, 100, 200, 3);
  mesh.add_block_corner(hole, 200, 200, 3);
  ASSERT_EQ(navtest::triangulate(mesh), 1);
  NavMesh copy;
  ASSERT_EQ(load_bytes(copy, bytes_of(mesh)), 1);
  // The square's 4 points are followed by the 3 corners of the hole, which the copy holds as
  // ordinary points.
  EXPECT_EQ(copy.point_count(), 7);
  EXPECT_EQ(copy.point(7)->z, 3);
  ASSERT_EQ(copy.polygon_count(), mesh.polygon_count());
  for (i32 i = 1; i <= copy.polygon_count(); ++i)
    for (i32 k = 1; k <= 3; ++k) {
      // Coordinates are compared because the hole's corners belong to a block in one mesh and are
      // numbered points in the other.
      EXPECT_EQ(copy.polygon(i)->vertex(k)->x, mesh.polygon(i)->vertex(k)->x);
      EXPECT_EQ(copy.polygon(i)->vertex(k)->y, mesh.polygon(i)->vertex(k)->y);
    }
  // The spot lies inside the triangular hole, between its side at x 100 and the diagonal.
  EXPECT_EQ(copy.find_polygon(150, 190, 0), 0);
}

TEST(NavMeshFile, AMeshThatHoldsPointsOrPolygonsRefusesAFile) {
  std::vector<u8> good = kvtools::write_nav_mesh_file(sample_file());
  NavMesh with_points;
  with_points.add_point(1, 2, 3);
  EXPECT_EQ(load_bytes(with_points, good), 0);
  EXPECT_EQ(with_points.point_count(), 1);
  // The file does carry a height field, so null shows that the refusal comes before any part of it
  // is taken over.
  EXPECT_EQ(with_points.height_field(), nullptr);
}

TEST(NavMeshFile, AFailedSaveIsFatalAndNamesTheFile) {
  NavMesh mesh;
  EXPECT_FATAL(mesh.save("no/such/folder/mesh.nav"), "Error writing file no/such/folder/mesh.nav");
}

// One way to spoil a sample file. The name goes into the failure trace, and change is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct Damage {
  const char* name;
  void (*change)(NavMeshFile&);
};

// The points start at 4 + 2 * (2 + 128) + 4: after the names.
const Damage kDamages[] = {
    {"polygon with two corners",
     [](NavMeshFile& f) {
       f.polygons[1].vertices = {1, 3};
     }},
    {"point number past the points", [](NavMeshFile& f) { f.polygons[0].vertices[2] = 5; }},
    {"point number 0", [](NavMeshFile& f) { f.polygons[1].vertices[0] = 0; }},
    {"link from polygon 3", [](NavMeshFile& f) { f.links[0].polygon = 3; }},
    {"link to polygon 0", [](NavMeshFile& f) { f.links[0].neighbour = 0; }},
    {"edge 0", [](NavMeshFile& f) { f.links[0].edge = 0; }},
    {"edge past the corners", [](NavMeshFile& f) { f.links[0].edge = 4; }},
    {"back edge past the neighbour's", [](NavMeshFile& f) { f.links[1].back = 4; }},
    {"negative back edge", [](NavMeshFile& f) { f.links[1].back = -1; }},
    {"height mode 3", [](NavMeshFile& f) { f.height_mode = 3; }},
    {"one sample a row", [](NavMeshFile& f) { f.height.header.samples_per_row = 1; }},
    {"one row", [](NavMeshFile& f) { f.height.header.rows = 1; }},
    {"cell width 0", [](NavMeshFile& f) { f.height.header.step_x = 0; }},
    {"negative cell height", [](NavMeshFile& f) { f.height.header.step_y = -30; }},
    {"height field too large",
     [](NavMeshFile& f) {
       // 65536 x 4096 is over 268 million samples. Mode 2 with a 2-byte block keeps the file
       // itself small, and a short block alone is accepted, so the refusal has to come from the
       // size.
       f.height_mode = 2;
       f.height.header.samples_per_row = 65536;
       f.height.header.rows = 4096;
       f.raw_length = 2;
     }},
    {"samples missing", [](NavMeshFile& f) { f.height.samples.pop_back(), f.tiles.clear(); }},
    {"tile right of the grid", [](NavMeshFile& f) { f.tiles[0].header.origin_x = 80; }},
    {"tile below the grid", [](NavMeshFile& f) { f.tiles[0].header.origin_y = 30; }},
    {"tile left of the grid", [](NavMeshFile& f) { f.tiles[0].header.origin_x = -40; }},
    {"tile of one sample a row", [](NavMeshFile& f) { f.tiles[0].header.samples_per_row = 1; }},
    {"tile of one row", [](NavMeshFile& f) { f.tiles[0].header.rows = 1; }},
};

TEST(NavMeshFile, DamagedFilesAreRefusedAndLeaveTheMeshAlone) {
  // The mesh holds a height field of its own before each attempt.
  NavMeshFile heights_only;
  // Heights alone do not keep a mesh from loading, so it can hold something to lose and still
  // reach the reading of each damaged file.
  heights_only.height_mode = 1;
  heights_only.height.header = NavGridRecord{0, 0, 2, 2, 10, 10};
  heights_only.height.samples = {9, 9, 9, 9};
  auto check_untouched = [](const NavMesh& m) {
    EXPECT_EQ(m.point_count(), 0);
    EXPECT_EQ(m.polygon_count(), 0);
    ASSERT_NE(m.height_field(), nullptr);
    EXPECT_EQ(m.height_field()->get(1, 1), 9);
    EXPECT_EQ(m.cell_width(), 10);
    EXPECT_FALSE(m.has_tiles());
  };
  NavMesh mesh;
  ASSERT_EQ(navtest::load(mesh, heights_only), 1);
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    NavMeshFile file = sample_file();
    // Each damage starts from a new sample. The tile cases follow from the cell division: an
    // origin of 80 gives column 2 where the columns are 0 and 1, and a y of 30 gives row 1 where
    // only row 0 exists.
    d.change(file);
    EXPECT_EQ(navtest::load(mesh, file), 0);
    check_untouched(mesh);
  }

  std::vector<u8> good = kvtools::write_nav_mesh_file(sample_file());
  const size_t points = 4 + 2 * (2 + 128);
  const size_t polygons = points + 4 + 4 * 12;
  const size_t links = polygons + 4 + (36 + 12) * 2;
  // These are the places of the five counts: names, points, polygons, links and tiles. The last is
  // reached past the link count, two links of 16 bytes, the mode, a 24-byte header and six 4-byte
  // samples.
  for (size_t count_at : {size_t(0), points, polygons, links, links + 4 + 32 + 4 + 24 + 24}) {
    SCOPED_TRACE(count_at);
    std::vector<u8> b = good;
    le::put(b.data() + count_at, i32(-1));
    EXPECT_EQ(load_bytes(mesh, b), 0);
    check_untouched(mesh);
    // A count far beyond what the remaining bytes can hold has to fail as cleanly as a negative
    // one.
    le::put(b.data() + count_at, i32(1000000));
    EXPECT_EQ(load_bytes(mesh, b), 0);
    check_untouched(mesh);
  }
  // The step grows with the position, so every length up to 8 is tried and later ones more thinly.
  // The loop stops short of the full size, where the file would be complete.
  for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 8) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(load_bytes(mesh, std::vector<u8>(good.begin(), good.begin() + long(cut))), 0);
    check_untouched(mesh);
  }
  // The undamaged bytes load into the very same mesh, so the refusals above were due to the damage
  // and not to the state of the mesh.
  ASSERT_EQ(load_bytes(mesh, good), 1);
}

}  // namespace
