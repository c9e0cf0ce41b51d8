// Ground grids of a scene node: both file kinds, their heads, planes,
// samples, layer normalisation and the shared cell list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/plasma.h"
#include "core/mem.h"
#include "lib/grid_writer.h"
#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "support/test_support.h"
#include "world/city/city_map.h"
#include "world/city/scene_grid.h"

namespace {

using kvtools::GridFileDef;
using kvtools::GridPointDef;

// A node of a 4 x 3 grid at origin (1000, 2000), cell size 100, with two
// sectors and no archive.
class SceneGridTest : public ::testing::Test {
 protected:
  // The map and node names come back joined as GRIDMAP_Field.res, both in the text of error boxes
  // and as the archive's file name, so the tests that look for that name depend on these two
  // strings.
  void SetUp() override {
    scene_.init();
    map_.scene = &scene_;
    map_.cell_size = 100;
    std::snprintf(map_.map_name, sizeof map_.map_name, "GRIDMAP");
    node_ = map_.get_node(map_.add_nodes(1));
    std::snprintf(node_->name, sizeof node_->name, "Field");
    node_->origin_x = 1000;
    node_->origin_y = 2000;
    node_->grid_width = 4;
    node_->grid_height = 3;
    // Sectors are numbered from 1 in the order they are added: the default sector becomes 1 and
    // Meadow 2, which the cell checks rely on.
    node_->set_sector_name(node_->add_sector(), "DEFAULT SCENE SECTOR");
    node_->set_sector_name(node_->add_sector(), "Meadow");
    heights_.init(4, 3, 0);
    alphas_.init(4, 3, 0);
  }
  // The cell list is shared state outside the node and its cells hold sector pointers, so it is
  // emptied before the map goes. scene_ belongs to the fixture, hence the map's pointer to it is
  // taken out before the map is destroyed.
  void TearDown() override {
    grid_cells_clear();
    map_.release();
    map_.scene = nullptr;
  }
  GridFileDef def(bool layered) const {
    GridFileDef d;
    d.layered = layered;
    d.width = 4;
    d.height = 3;
    // The file spells meadow in lower case while the node has Meadow, so the match has to ignore
    // case. A point's sector_index counts these names from 1, and 0 means the default sector.
    d.sector_names = {"meadow", "Nowhere"};
    d.textures = {"grass", "sand", "rock"};
    // The far corner: 4 x 3 cells have 5 x 4 corner points, so column 4 and row 3 hold points
    // though no cell starts there.
    grid_point(d, 4, 3);
    return d;
  }
  // Picks the reader by the size of the point type, which works only while the two types differ in
  // size. The caller must pass a definition whose layered flag fits the point type, as nothing
  // here compares them.
  template <class Point>
  i32 read(const GridFileDef& d, GridColumns<Point>& grid) {
    const auto bytes = kvtools::make_grid_file(d);
    if constexpr (sizeof(Point) == sizeof(GridPointGri))
      return node_->read_grid_gri(bytes.data(), u32(bytes.size()), heights_, alphas_, grid);
    else
      return node_->read_grid_gr2(bytes.data(), u32(bytes.size()), heights_, alphas_, grid);
  }

  Scene scene_;
  CityMap map_;
  CityMapNode* node_ = nullptr;
  Plasma heights_, alphas_;
};

TEST_F(SceneGridTest, GriPointsCellsAndSamples) {
  GridFileDef d = def(false);
  // A repeat of 0 in the file is read as 1.
  d.repeat = 0;
  GridPointDef& a = grid_point(d, 1, 2);
  a.present = true;
  a.height = -300;
  a.alpha_byte = 40;
  a.red = 9;
  a.sector_index = 1;
  // Texture indices count from 1, with 0 for none: 2 and 3 come out as sand and rock.
  a.texture_index = {2, 3, 0, 0};
  // Each level doubles the steps along an edge: level 1 has 3 x 3 = 9 samples, level 2 has 5 x 5 =
  // 25.
  a.subdivision = 2;
  for (unsigned j = 0; j < 25; ++j) a.samples.push_back({u8(j), 0, 0, 1000 + j});
  grid_point(d, 2, 3).height = 500;    // a corner only, still plotted
  grid_point(d, 1, 3).present = true;  // last row: not present
  GridPointDef& b = grid_point(d, 0, 0);
  b.present = true;
  b.texture_index = {9, 0, 0, 0};  // beyond the table
  // Neither odd value fails the read: texture index 9 and level 7 both become 0, and the cell is
  // still listed.
  b.subdivision = 7;               // no samples
  GridPointDef& c = grid_point(d, 3, 0);
  c.present = true;
  c.sector_index = 2;  // a name the script did not make
  c.subdivision = 1;
  // 0xBEEF is 48879, above the signed 16-bit range, so the check below fails if sample heights are
  // ever read as signed.
  c.samples.assign(9, {1, 2, 3, 0xBEEF});
  GridColumns<GridPointGri> grid;
  ASSERT_EQ(read(d, grid), 1);
  EXPECT_EQ(node_->texture_repeat, 1);
  ASSERT_EQ(node_->texture_table.size(), 3u);
  EXPECT_STREQ(node_->texture_table[1].data(), "sand");
  const GridPointGri& p = grid[1][2];
  EXPECT_EQ(p.red, 9);
  EXPECT_STREQ(p.texture_name[0], "sand");
  EXPECT_STREQ(p.texture_name[1], "rock");
  ASSERT_EQ(p.samples.size(), 25u);
  EXPECT_EQ(p.samples[24].red, 24);
  EXPECT_EQ(p.samples[24].height, 1024);
  EXPECT_EQ(grid[3][0].samples[8].height, 0xBEEF);
  EXPECT_EQ(grid[0][0].texture_index[0], 0);
  EXPECT_EQ(grid[0][0].subdivision, 0);
  EXPECT_TRUE(grid[0][0].samples.empty());
  EXPECT_EQ(heights_.get(1, 2), -300);
  EXPECT_EQ(heights_.get(2, 3), 500);
  EXPECT_EQ(alphas_.get(1, 2), 40);
  // Cells column by column: (0, 0), (1, 2), (3, 0).
  ASSERT_EQ(grid_cell_count(), 3);
  // Cells are numbered from 1; 0 and one past the count give null.
  EXPECT_EQ(grid_cell(0), nullptr);
  EXPECT_EQ(grid_cell(4), nullptr);
  const GridCell* cell = grid_cell(2);
  EXPECT_EQ(cell->x, 1);
  EXPECT_EQ(cell->y, 2);
  EXPECT_EQ(cell->sector, node_->get_sector(2));
  // Cell (1, 2) starts at 1000 + 1 * 100 and 2000 + 2 * 100 and is 100 wide. Its corner heights
  // run from -300 at (1, 2) to 500 at (2, 3), and the box adds 1000 below and above: -1300 to
  // 1500.
  const float box[6] = {1100, 2200, -1300, 1200, 2300, 1500};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(cell->box[k], box[k]) << k;
  EXPECT_EQ(grid_cell(1)->sector, node_->get_sector(1));  // index 0: the default sector
  EXPECT_EQ(grid_cell(3)->sector, nullptr);
  grid_cells_clear();
  EXPECT_EQ(grid_cell_count(), 0);
}

TEST_F(SceneGridTest, Gr2HeadAndScan) {
  GridFileDef d = def(true);
  // A layered file gives the length of its head in its first two bytes, and the reader has to go
  // by that to find what follows.
  d.head_length = 24;
  d.repeat = 4;
  grid_point(d, 2, 2).height = 77;
  GridColumns<GridPointGr2> grid;
  ASSERT_EQ(read(d, grid), 1);
  EXPECT_EQ(node_->texture_repeat, 4);
  EXPECT_EQ(heights_.get(2, 2), 77);
  const auto bytes = kvtools::make_grid_file(d);
  // Emptied so that the three names found afterwards can only come from the scan, not from the
  // read above.
  node_->texture_table.clear();
  EXPECT_EQ(node_->scan_grid_gr2(bytes.data(), u32(bytes.size())), 1);
  EXPECT_EQ(node_->texture_table.size(), 3u);
  d.layered = false;
  const auto gri = kvtools::make_grid_file(d);
  EXPECT_EQ(node_->scan_grid_gri(gri.data(), u32(gri.size())), 1);
}

TEST_F(SceneGridTest, BadHeadsWriteNothing) {
  // Offsets into the plain kind: four 4-byte values with the width at 0 and the name count at 12,
  // then two 32-byte sector names, then the texture count at 16 + 64. Setting the top byte of that
  // count to 0x80 makes it negative.
  struct Case {
    const char* what;
    bool layered;
    void (*change)(GridFileDef&, kvtools::Bytes&);
  } cases[] = {
      {"head of 9", true, [](GridFileDef&, kvtools::Bytes& b) { b[0] = 9; }},
      {"head past the end", true, [](GridFileDef&, kvtools::Bytes& b) { b[0] = 0xFF, b[1] = 0xFF; }},
      {"other width", false, [](GridFileDef&, kvtools::Bytes& b) { b[0] = 5; }},
      {"too many names", false, [](GridFileDef&, kvtools::Bytes& b) { b[12] = 0xFF, b[13] = 0xFF; }},
      {"negative textures", false, [](GridFileDef&, kvtools::Bytes& b) { b[16 + 64 + 3] = 0x80; }},
      {"cut in the head", false, [](GridFileDef&, kvtools::Bytes& b) { b.resize(20); }},
  };
  for (const auto& c : cases) {
    GridFileDef d = def(c.layered);
    auto bytes = kvtools::make_grid_file(d);
    c.change(d, bytes);
    // Marker values: a reader that stored names or repeat before it had checked the whole head
    // would overwrite them.
    node_->texture_table = {std::vector<char>(32, 'x')};
    node_->texture_repeat = 7;
    kvtest::BoxRecorder boxes;
    GridColumns<GridPointGri> gri;
    GridColumns<GridPointGr2> gr2;
    const i32 answer = c.layered ? node_->read_grid_gr2(bytes.data(), u32(bytes.size()), heights_, alphas_, gr2)
                                 : node_->read_grid_gri(bytes.data(), u32(bytes.size()), heights_, alphas_, gri);
    EXPECT_EQ(answer, 0) << c.what;
    EXPECT_EQ(boxes.calls.size(), 1u) << c.what;
    if (!boxes.calls.empty()) {
      EXPECT_NE(boxes.calls[0].text.find("GRIDMAP_Field.res"), std::string::npos);
    }
    EXPECT_EQ(node_->texture_table.size(), 1u) << c.what;
    EXPECT_EQ(node_->texture_repeat, 7) << c.what;
    EXPECT_TRUE(gri.empty() && gr2.empty()) << c.what;
  }
}

// A script's largest grid with an entry of a head and no planes: refused
// before anything of that size is made.
TEST_F(SceneGridTest, EntryTooShortForItsGridIsRefused) {
  for (bool layered : {false, true}) {
    auto bytes = kvtools::make_grid_file(def(layered));
    const size_t at = layered ? size_t(bytes[0] | (bytes[1] << 8)) : 0;
    // Writes 4096 as little-endian bytes 0, 0x10, 0, 0 into width and height, which sit at the
    // start of a plain file and right behind the head of a layered one.
    for (size_t size : {at, at + 4}) bytes[size] = 0, bytes[size + 1] = 0x10, bytes[size + 2] = bytes[size + 3] = 0;
    // The node has to agree with the patched size, or the read would be refused for a different
    // width and never reach the length check.
    node_->grid_width = node_->grid_height = i16(CityMap::kMaxTiles);
    kvtest::BoxRecorder boxes;
    GridColumns<GridPointGri> gri;
    GridColumns<GridPointGr2> gr2;
    const i32 answer = layered ? node_->read_grid_gr2(bytes.data(), u32(bytes.size()), heights_, alphas_, gr2)
                               : node_->read_grid_gri(bytes.data(), u32(bytes.size()), heights_, alphas_, gri);
    EXPECT_EQ(answer, 0);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find("too short for its grid"), std::string::npos);
    EXPECT_TRUE(gri.empty() && gr2.empty());
    EXPECT_EQ(grid_cell_count(), 0);
  }
}

TEST_F(SceneGridTest, PlanesEndingEarlyKeepWhatWasFilled) {
  GridFileDef d = def(false);
  grid_point(d, 0, 0).present = true;
  grid_point(d, 0, 0).height = 300;
  const auto full = kvtools::make_grid_file(d);
  kvtest::BoxRecorder boxes;
  // Tries each length from nothing to the whole file. A cut in the head may answer 0, but an
  // accepted one must have made all columns: 4 cells across need 5.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    grid_cells_clear();
    GridColumns<GridPointGri> grid;
    const i32 answer = node_->read_grid_gri(full.data(), u32(cut), heights_, alphas_, grid);
    if (answer) {
      EXPECT_EQ(grid.size(), 5u);
    }
  }
  // A run passing its plane stops the planes there.
  auto bytes = full;
  // The planes start behind the head values, two sector names, the texture count and three 64-byte
  // texture names: 16 + 64 + 4 + 192 = 276.
  const size_t planes = 4 * 4 + 2 * 32 + 4 + 3 * 64;
  // These bytes ask for a run longer than the 5 x 4 = 20 points of a plane.
  bytes[planes] = 0xFF, bytes[planes + 1] = 200, bytes[planes + 2] = 1;
  GridColumns<GridPointGri> grid;
  grid_cells_clear();
  // A broken plane does not fail the read. The planes after it are not filled either, so the
  // height of 300 in the file stays 0 here.
  ASSERT_EQ(node_->read_grid_gri(bytes.data(), u32(bytes.size()), heights_, alphas_, grid), 1);
  EXPECT_EQ(grid[0][0].present, 0);
  EXPECT_EQ(grid[0][0].height, 0);
}

// Layers by corner weights: texture indices and the three alpha fields.
TEST_F(SceneGridTest, LayerNormalisation) {
  struct Case {
    const char* what;
    std::array<int, 4> tex_in;
    // l2c is the complement of layer 2's alpha: 0 means layer 2 is opaque and hides layer 1, 255
    // that it does not show. l3 and l4 are plain alphas, 255 for opaque. When one layer remains it
    // moves to the first place and the complement becomes 255.
    u8 l2c, l3, l4;  // the same at every corner
    std::array<int, 4> tex_out;
    u8 l2c_out, l3_out, l4_out;
  } cases[] = {
      {"layer 2 opaque drops layer 1", {1, 2, 0, 0}, 0, 0, 0, {2, 0, 0, 0}, 255, 0, 0},
      {"layer 2 missing stops the chain", {1, 0, 3, 0}, 10, 20, 0, {1, 0, 3, 0}, 10, 20, 0},
      {"layer 3 opaque drops 1 and 2", {1, 2, 3, 0}, 100, 255, 0, {3, 0, 0, 0}, 255, 0, 0},
      {"layer 3 clear is dropped", {1, 2, 3, 0}, 100, 0, 0, {1, 2, 0, 0}, 100, 0, 0},
      {"layer 4 opaque leaves only it", {1, 2, 3, 3}, 100, 50, 255, {3, 0, 0, 0}, 255, 0, 0},
      {"all kept", {1, 2, 3, 1}, 100, 50, 60, {1, 2, 3, 1}, 100, 50, 60},
  };
  for (const auto& c : cases) {
    GridPointGr2 p;
    for (int k = 0; k < 4; ++k) {
      p.texture_index[k] = i16(c.tex_in[size_t(k)]);
      p.layer2_alpha_complement[k] = c.l2c;
      p.layer3_alpha[k] = c.l3;
      p.layer4_alpha[k] = c.l4;
    }
    p.normalise_layers();
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(p.texture_index[k], c.tex_out[size_t(k)]) << c.what << " texture " << k;
      EXPECT_EQ(p.layer2_alpha_complement[k], c.l2c_out) << c.what;
      EXPECT_EQ(p.layer3_alpha[k], c.l3_out) << c.what;
      EXPECT_EQ(p.layer4_alpha[k], c.l4_out) << c.what;
    }
  }
  // One corner keeping layer 1 keeps it.
  GridPointGr2 p;
  // A layer goes only if it is hidden at all four corners. The complement of 1 at the last corner
  // leaves layer 1 showing there by 1 part in 255, so both textures stay.
  p.texture_index[0] = 1, p.texture_index[1] = 2;
  p.layer2_alpha_complement[0] = 0, p.layer2_alpha_complement[1] = 0, p.layer2_alpha_complement[2] = 0;
  p.layer2_alpha_complement[3] = 1;
  p.normalise_layers();
  EXPECT_EQ(p.texture_index[0], 1);
  EXPECT_EQ(p.layer2_alpha_complement[3], 1);
}

TEST_F(SceneGridTest, AScriptGridWithoutItsEntryAllocatesNoHeightFields) {
  // The node's archive: a script giving the largest grid a script may
  // give, and no grid entry.
  kvtools::SceneScriptDef script;
  script.grid_width = script.grid_height = 4096;
  const std::string text = kvtools::make_scene_script(script);
  std::filesystem::create_directories("MAP/GRIDMAP");
  kvtest::write_file("MAP/GRIDMAP/GRIDMAP_Field.res",
                     kvtools::make_res_lx({{"FIELD.STG", std::vector<u8>(text.begin(), text.end())}}));
  node_->load(0);  // the node's lasting parts are made once
  // Counts the allocations of one load as the difference of a running total, so nothing else may
  // allocate between the two readings.
  auto allocations_of = [&](i32 flags) {
    const u64 before = mem.allocation_count();
    node_->load(flags);
    return mem.allocation_count() - before;
  };
  const u64 without_ground = allocations_of(0);
  EXPECT_EQ(allocations_of(CityMapNode::kLoadTerrain), without_ground)
      << "two 4097 x 4097 height fields were made for nothing";
  // Shows that the script was really read: the fixture's width of 4 was replaced. Without this,
  // equal counts could also come from a load that found no archive.
  EXPECT_EQ(node_->grid_width, 4096);
}

}  // namespace
