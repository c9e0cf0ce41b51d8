// The demo scene maps, built from their sources in content/ as `make data`
// builds them: both initialise and every node loads its sectors, lights,
// water and ground.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "lib/scene_map_source.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/water_surface.h"
#include "scene/water_sys.h"
#include "support/test_support.h"
#include "world/city/city_map.h"

namespace {

namespace fs = std::filesystem;

// -1 has all bits set, so this asks for each part of a node except its objects.
constexpr i32 kWithoutObjects = -1 & ~CityMapNode::kLoadObjects;

class SceneMapDemoTest : public ::testing::Test {
 protected:
  // The archives are written and loaded by paths relative to the working directory, hence the
  // chdir into a fresh one. The sources are read after it, so source_dir() must not be a relative
  // path.
  void SetUp() override {
    dir_ = kvtest::fresh_dir("scene_map_demo");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (const char* name : {"HARBOUR", "MILLBRK"}) {
      const auto source = kvtools::read_scene_map_source(fs::path(kvtest::source_dir()) / "content/MAP" /
                                                         (std::string(name) + ".scenemap"));
      for (const auto& [file, bytes] : kvtools::make_scene_map_archives(source))
        kvtest::write_file(std::string("MAP/") + name + "/" + file, bytes);
    }
  }
  // The process leaves the directory before it is removed, and the map is released first.
  void TearDown() override {
    map_.release();
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
    fs::remove_all(dir_);
  }
  // Adds up the lights held by the sectors, which are numbered from 1. Lights held by the scene
  // itself are not counted.
  i32 sector_lights(const CityMapNode& n) {
    i32 lights = 0;
    for (i32 s = 1; s <= n.sector_count(); ++s) lights += n.get_sector(s)->lights.size();
    return lights;
  }

  std::string dir_;
  CityMap map_;
};

TEST_F(SceneMapDemoTest, HarbourtonLoadsBothNodes) {
  kvtest::BoxRecorder boxes;
  map_.init(0, "HARBOUR", nullptr, nullptr);
  EXPECT_EQ(map_.get_cell_size(), 128);
  // The box holds the three minima, then the three maxima, so index 3 is the largest x: 64 cells
  // of 128 make 8192.
  EXPECT_FLOAT_EQ(map_.world_box[3], 8192);
  ASSERT_EQ(map_.node_count(), 2);
  map_.create_scene();
  // The map objects want the item types and tables: the city's demo test
  // loads them.
  for (i32 i = 1; i <= 2; ++i) map_.get_node(i)->load_once(kWithoutObjects);
  const CityMapNode& west = *map_.get_node(1);
  const CityMapNode& east = *map_.get_node(2);
  // The east node begins where the west one ends: 32 cells of 128 are 4096. Index 4 is the largest
  // y, 64 * 128 = 8192.
  EXPECT_FLOAT_EQ(east.box[0], 4096);
  EXPECT_FLOAT_EQ(east.box[4], 8192);
  EXPECT_EQ(west.grid_width, 32);
  EXPECT_EQ(west.grid_height, 64);
  ASSERT_EQ(west.sector_count(), 4);
  EXPECT_STREQ(west.sector_name(4), "Hill");
  ASSERT_EQ(east.sector_count(), 5);
  EXPECT_STREQ(east.sector_name(5), "Water");
  EXPECT_GT(sector_lights(west), 0);
  // Node lights belong to their sectors, so the scene's own list stays empty although the west
  // node has some.
  EXPECT_EQ(map_.scene->lights.size(), 0);
  EXPECT_EQ(west.texture_table.size(), 4u);
  EXPECT_EQ(west.texture_repeat, 4);
  i32 surfaces = 0;
  // The water list is shared by all nodes and may hold deleted places, so a place is tested before
  // it is used and then matched by owner.
  for (i32 r = 1; r <= water_sys.size(); ++r)
    if (!water_sys.is_deleted(r) && water_sys[r]->owner == &east) ++surfaces;
  EXPECT_EQ(surfaces, 1);
  ASSERT_NE(west.path_nodes, nullptr);
  // x = 6000 lies beyond the border at 4096, so the east node has to answer.
  EXPECT_EQ(map_.find_object_at(6000, 100, 0), &east);
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(SceneMapDemoTest, MillbrookLoadsItsSimpleGround) {
  kvtest::BoxRecorder boxes;
  map_.init(0, "MILLBRK", nullptr, nullptr);
  EXPECT_FLOAT_EQ(map_.world_box[3], 4096);
  ASSERT_EQ(map_.node_count(), 1);
  map_.create_scene();
  CityMapNode& main = *map_.get_node(1);
  main.load_once(kWithoutObjects);
  EXPECT_EQ(main.sector_count(), 4);
  EXPECT_EQ(main.texture_table.size(), 2u);
  EXPECT_GT(sector_lights(main), 0);
  EXPECT_TRUE(boxes.calls.empty());
}

TEST(SceneMapSource, BadStatementsNameFileAndLine) {
  // A source is a directory: map.txt names the nodes, and each node has its own .node file.
  // map.txt is valid here, so the errors come from N.node.
  const std::string dir = kvtest::fresh_dir("scene_map_source") + "/BAD.scenemap";
  kvtest::write_text(dir + "/map.txt", "cell 128\nworld 1 1\nnode N 10 10 20 20\n");
  // The message need only occur somewhere in the error text. The object case has a name and six
  // numbers, 7 values where 8 are needed; the two after it have all 8 and fail on the key that
  // follows.
  struct Case {
    std::string node;
    std::string message;
  } cases[] = {
      {"grid 4 4\nbogus 1\n", "N.node:2: unknown statement"},
      {"grid 4 4\npaint 0 0 1 1 present 1\n", "paint before ground"},
      {"grid 4 4\nground gr2 1\npaint 0 0 9 1 present 1\n", "paint outside the grid"},
      {"grid 4 4\nground gri 1\npaint 0 0 1 1 subdivide 3\n", "subdivide takes 1 or 2"},
      {"grid 4 4\nsector 0 1 0 1 0 x A\n", "'x' is not a number"},
      {"grid 4 4\nobject T 1 2 3 0 1 1\n", "'object' needs 8 values"},
      {"grid 4 4\nobject T 1 2 3 0 1 1 1 spin 3\n", "unknown object key 'spin'"},
      {"grid 4 4\nobject T 1 2 3 0 1 1 1 scale\n", "'scale' needs a value"},
  };
  for (const auto& c : cases) {
    kvtest::write_text(dir + "/N.node", c.node);
    try {
      kvtools::read_scene_map_source(dir);
      // Reached only if the bad text was accepted; without it such a case would pass unnoticed.
      ADD_FAILURE() << c.node;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace

// A subdivided cell by a raised corner: its samples follow its four corners,
// so that its edges meet the plain cells beside it (a cell flat at one
// corner's height left cracks the sky showed through), also when the
// corners are painted after it.
TEST(SceneMapSource, SubdividedCellsMeetTheirNeighbours) {
  const std::string dir = kvtest::fresh_dir("scene_map_subdivide") + "/SUB.scenemap";
  kvtest::write_text(dir + "/map.txt", "cell 128\nworld 1 1\nnode N 10 10 20 20\n");
  kvtest::write_text(dir + "/N.node",
                     "grid 4 4\nground gri 1\npaint 1 1 1 1 subdivide 2\npaint 1 1 1 1 height 40\n"
                     "paint 2 2 2 2 height 80\n");
  const kvtools::SceneMapSource source = kvtools::read_scene_map_source(dir);
  ASSERT_EQ(source.nodes.size(), 1u);
  // A copy, because source is const and grid_point takes a definition it may change. p refers into
  // this copy, which must outlive it.
  kvtools::GridFileDef ground = source.nodes[0].ground;
  const kvtools::GridPointDef& p = kvtools::grid_point(ground, 1, 1);
  ASSERT_EQ(p.samples.size(), 25u);
  // Sample j * 5 + i stands j / 4 across and i / 4 down: corners (1, 1) 40,
  // (2, 1) 0, (1, 2) 0 and (2, 2) 80.
  auto at = [&](int j, int i) { return int(p.samples[size_t(j * 5 + i)].height); };
  EXPECT_EQ(at(0, 0), 40);
  EXPECT_EQ(at(4, 0), 0);
  EXPECT_EQ(at(0, 4), 0);
  EXPECT_EQ(at(4, 4), 80);
  // A plain neighbour is straight between two corners, so each edge must be too. One step along
  // the top is 40 + (0 - 40) / 4 = 30, and one down the right edge is 0 + 80 / 4 = 20.
  for (int k = 0; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(at(k, 0), 40 - 10 * k) << "the top edge runs straight";
    EXPECT_EQ(at(0, k), 40 - 10 * k) << "the left edge";
    EXPECT_EQ(at(4, k), 20 * k) << "the right edge";
    EXPECT_EQ(at(k, 4), 20 * k) << "the bottom edge";
  }
}
