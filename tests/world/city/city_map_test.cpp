// The city scene map: nodes from the world file, sectors, lights, map
// objects and water from the node scripts, and the node box tree's answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/err.h"
#include "lib/map_item_text_writer.h"
#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "path/path_nodes.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/water_surface.h"
#include "scene/water_sys.h"
#include "support/city_map_fixture.h"
#include "support/test_support.h"
#include "world/city/city_map.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"
#include "world/city/node_box_tree.h"

namespace {

using kvtools::SceneScriptDef;
using kvtools::WorldNodeDef;

// The record holds just the characters of the text, with no closing zero, so a reader has to go by
// the record's length.
kvtools::ResRecord text_record(const std::string& name, const std::string& text) {
  return {name, kvtools::Bytes(text.begin(), text.end())};
}

// Gives each test an empty directory and one map, TESTMAP, written there as archives. A test
// writes the map and node files first, calls init, which reads the cell size and the world file,
// then create_scene, and only then loads a node's script.
class CityMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir("city_map");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // The map goes before the item array because releasing its nodes frees the map items they
    // hold. The directory is left before it is removed.
    map_.release();
    map_item_array.deinit();
    map_item_res.deinit();
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
    std::filesystem::remove_all(dir_);
  }

  // Writes the two archives init reads: 11.STG gives the cell size, TESTMAP.WOR the world size and
  // the node list.
  static void write_map(const std::string& cell_script, const std::string& world) {
    kvtest::write_file("MAP/TESTMAP/TESTMAP_11.res", kvtools::make_res_lx({text_record("11.STG", cell_script)}));
    kvtest::write_file("MAP/TESTMAP/TESTMAP_TESTMAP.res", kvtools::make_res_lx({text_record("TESTMAP.WOR", world)}));
  }
  // The archive's file name keeps the node's own case while the entry inside is in capitals: node
  // Lost is read from TESTMAP_Lost.res, entry LOST.STG.
  static void write_node(const std::string& name, const SceneScriptDef& script) {
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(c));
    kvtest::write_file("MAP/TESTMAP/TESTMAP_" + name + ".res",
                       kvtools::make_res_lx({text_record(upper + ".STG", kvtools::make_scene_script(script))}));
  }
  // A map of the given nodes, each with the script.
  void make_map(const std::vector<WorldNodeDef>& nodes, const SceneScriptDef& script = {}) {
    write_map(kvtools::make_scene11_script(128), kvtools::make_world_file(2, 2, nodes));
    // The node archives must be there before init, which is fatal when a listed node has none.
    // Their scripts are read only at load.
    for (const auto& n : nodes) write_node(n.name, script);
    map_.init(0, "TESTMAP", nullptr, nullptr);
  }
  // The position is the node's centre and the sizes are its full extents, so x 1024 with size 2048
  // covers 0 to 2048. The heading is in degrees.
  static WorldNodeDef node(const std::string& name, double x, double y, double sx, double sy, double heading = 0) {
    WorldNodeDef n;
    n.name = name;
    n.x = x, n.y = y, n.size_x = sx, n.size_y = sy, n.heading = heading;
    return n;
  }

  std::string dir_;
  CityMap map_;
};

// Checks what init alone gives, before any scene or node script. A world of 2 x 2 is 8192 units
// wide, 4096 for each step.
TEST_F(CityMapTest, WorldFileGivesNodeBoxesAndWorldSize) {
  make_map({node("West", 1024, 2048, 2048, 4096), node("East", 5120, 2048, 2048, 4096, 90)});
  EXPECT_EQ(map_.get_cell_size(), 128);
  EXPECT_EQ(map_.initialised, 1u);
  EXPECT_FLOAT_EQ(map_.world_box[3], 8192);
  EXPECT_FLOAT_EQ(map_.world_box[4], 8192);
  ASSERT_EQ(map_.node_count(), 2);
  const CityMapNode* west = map_.get_node(1);
  EXPECT_STREQ(west->name, "West");
  // 1024 - 2048 / 2 = 0 and 2048 + 4096 / 2 = 4096. The height range of -5000 to 10000 comes from
  // no value given here.
  EXPECT_FLOAT_EQ(west->box[0], 0);
  EXPECT_FLOAT_EQ(west->box[4], 4096);
  EXPECT_FLOAT_EQ(west->box[2], -5000);
  EXPECT_FLOAT_EQ(west->box[5], 10000);
  // Turned by 90 degrees: the extents exchange.
  const CityMapNode* east = map_.get_node(2);
  // Size 2048 x 4096 after a quarter turn reaches 2048 to each side in x and 1024 in y. The
  // tolerance takes up the rounding of the sine and cosine.
  EXPECT_NEAR(east->box[0], 5120 - 2048, 1e-2);
  EXPECT_NEAR(east->box[3], 5120 + 2048, 1e-2);
  EXPECT_NEAR(east->box[1], 2048 - 1024, 1e-2);
  EXPECT_NEAR(east->box[4], 2048 + 1024, 1e-2);
  // The origin is the low corner of the turned box, 5120 - 2048, and script coordinates count from
  // it.
  EXPECT_EQ(east->origin_x, 3072);
  // Node numbers run from 1 to the count; a number outside answers null instead of failing.
  EXPECT_EQ(map_.get_node(0), nullptr);
  EXPECT_EQ(map_.get_node(3), nullptr);
}

// The cell size follows the word for the width, found without regard to case and also after the
// height. Without that word it falls back to 128, whatever number the script holds.
TEST_F(CityMapTest, CellSizeNeedsTheWidthWord) {
  struct Case {
    std::string script;
    i16 cell_size;
  } cases[] = {
      {kvtools::make_scene11_script(64), 64},
      {kvtools::make_scene11_script(64, false), 128},
      {"Scene Script Grid\r\n0\r\nHeight 0\r\nWIDTH 96\r\n", 96},
  };
  for (const auto& c : cases) {
    write_map(c.script, kvtools::make_world_file(2, 2, {}));
    // The same map is set up again without a release between, so each init has to replace what the
    // last one read.
    map_.init(0, "TESTMAP", nullptr, nullptr);
    EXPECT_EQ(map_.get_cell_size(), c.cell_size) << c.script;
  }
  // A given world box skips the world file.
  const float box[6] = {0, 0, 0, 10, 10, 10};
  // The box wins over the 2 x 2 world file still on disk, which would have given 8192 instead of
  // 10.
  map_.init(3, "TESTMAP", "Display", box);
  EXPECT_EQ(map_.node_count(), 0);
  EXPECT_STREQ(map_.display_name, "Display");
  EXPECT_FLOAT_EQ(map_.world_box[3], 10);
}

// Goes through the failures in the order a load meets them: cell script, world file, node archive,
// node script, sector bounds. Each step repairs the one before, so that the next check is reached.
TEST_F(CityMapTest, MissingEntriesAndBadSizesAreFatal) {
  kvtest::write_file("MAP/TESTMAP/TESTMAP_11.res", kvtools::make_res_lx({text_record("OTHER", "x")}));
  EXPECT_FATAL(map_.init(0, "TESTMAP", nullptr, nullptr), "entry 11.STG");
  write_map(kvtools::make_scene11_script(0), kvtools::make_world_file(2, 2, {}));
  EXPECT_FATAL(map_.init(0, "TESTMAP", nullptr, nullptr), "cell size");
  write_map(kvtools::make_scene11_script(128), kvtools::make_world_file(0, 2, {}));
  EXPECT_FATAL(map_.init(0, "TESTMAP", nullptr, nullptr), "world size");
  // At 4096 units a step, 256 steps make 1,048,576 units. A size of 257 is one past that, as is
  // the bound 1,048,577 used for the sectors below.
  write_map(kvtools::make_scene11_script(128), kvtools::make_world_file(257, 2, {}));
  EXPECT_FATAL(map_.init(0, "TESTMAP", nullptr, nullptr), "world size");
  // The node's origin is kept as an i32, and -3.2e10 is far below what that can hold, so the
  // position must be refused before it is converted.
  write_map(kvtools::make_scene11_script(128), kvtools::make_world_file(2, 2, {node("Far", -3.2e10, 0, 64, 64)}));
  EXPECT_FATAL(map_.init(0, "TESTMAP", nullptr, nullptr), "places node Far outside the world");
  write_map(kvtools::make_scene11_script(128), kvtools::make_world_file(2, 2, {node("Lost", 0, 0, 64, 64)}));
  EXPECT_FATAL(map_.init(0, "TESTMAP", nullptr, nullptr), "TESTMAP_Lost.res");
  // Now the archive exists but lacks the script entry. Init passes, since it does not read the
  // script, and the failure moves to the load.
  kvtest::write_file("MAP/TESTMAP/TESTMAP_Lost.res", kvtools::make_res_lx({text_record("X", "x")}));
  map_.init(0, "TESTMAP", nullptr, nullptr);
  map_.create_scene();
  EXPECT_FATAL(map_.get_node(1)->load(-1), "entry LOST.STG");
  SceneScriptDef huge;
  huge.grid_width = 5000;
  write_node("Lost", huge);
  EXPECT_FATAL(map_.get_node(1)->load(-1), "grid size");
  // Sector bounds beyond the largest world, saturated ones among them.
  for (const kvtools::SceneSectorDef& far : {kvtools::SceneSectorDef{"Far", 0, 2147483647, 0, 64, 0, 0},
                                             kvtools::SceneSectorDef{"Far", -1048577, 0, 0, 64, 0, 0},
                                             kvtools::SceneSectorDef{"Far", 0, 64, 0, 64, 0, 1048577}}) {
    // Each bad sector goes into a script of its own, because the first fatal bound ends the load
    // and would hide the others. 2147483647 is the largest i32, where widening by a margin would
    // overflow.
    SceneScriptDef wide;
    wide.sectors = {far};
    write_node("Lost", wide);
    EXPECT_FATAL(map_.get_node(1)->load(-1), "sector Far bounds outside the world");
  }
}

// A grid of 16 x 16 cells of 128, so 2048 units a side. Two of the names differ only in case,
// which lets the search by name show which one it prefers.
SceneScriptDef four_sectors() {
  SceneScriptDef s;
  s.grid_width = 16;
  s.grid_height = 16;
  s.sectors = {{"Default scene sector", 0, 1024, 0, 1024, 0, 0},
               {"North", 0, 1024, 1024, 2048, 0, 100},
               {"north", 1024, 2048, 0, 2048, 0, 0}};
  return s;
}

// The node's centre is at x 5120 with size 2048, so its origin is 4096, and a coordinate left in
// node units would show up in the checks.
TEST_F(CityMapTest, SectorsOfTheFirstPass) {
  make_map({node("Main", 1024 + 4096, 1024, 2048, 2048)}, four_sectors());
  map_.create_scene();
  CityMapNode* n = map_.get_node(1);
  // -1 sets every load flag.
  n->load_once(-1);
  EXPECT_EQ(n->grid_width, 16);
  EXPECT_EQ(n->grid_height, 16);
  ASSERT_EQ(n->sector_count(), 3);
  EXPECT_EQ(n->get_sector(0), nullptr);
  EXPECT_EQ(n->get_sector(4), nullptr);
  EXPECT_EQ(n->sector_name(4), nullptr);
  EXPECT_STREQ(n->sector_name(1), "Default scene sector");
  EXPECT_EQ(n->find_sector("DEFAULT SCENE SECTOR"), n->get_sector(1));
  // Two sectors match when case is ignored; the lower number is answered.
  EXPECT_EQ(n->find_sector("NORTH"), n->get_sector(2));
  EXPECT_EQ(n->find_sector("south"), nullptr);
  // Area in world units, bounds widened by two cells in x and y.
  const SceneSector* s2 = n->get_sector(2);
  // Script x 0 plus the origin 4096. In height the sector's own 0 to 100 is stretched by 5000
  // below and 10000 above, which gives -5000 and 10100.
  EXPECT_FLOAT_EQ(s2->area[0], 4096);
  EXPECT_FLOAT_EQ(s2->area[1], 1024);
  EXPECT_FLOAT_EQ(s2->area[2], -5000);
  EXPECT_FLOAT_EQ(s2->area[5], 10100);
  // Two cells of 128 make the margin of 256. Only the box has it, the area does not, and the
  // height is not widened.
  EXPECT_FLOAT_EQ(s2->box.min.x, 4096 - 256);
  EXPECT_FLOAT_EQ(s2->box.max.y, 2048 + 256);
  EXPECT_FLOAT_EQ(s2->box.min.z, -5000);
  ASSERT_NE(n->path_nodes, nullptr);
  // A null name leaves the old one in place, and a name of 40 letters is cut to 32.
  n->set_sector_name(1, nullptr);
  EXPECT_STREQ(n->sector_name(1), "Default scene sector");
  n->set_sector_name(1, std::string(40, 'a').c_str());
  EXPECT_EQ(std::string(n->sector_name(1)).size(), 32u);
}

// A second load_once must not add the sectors again. Releasing the scene drops what the script
// made and clears the loaded mark, while the node and its name stay, so the next scene can load it
// afresh.
TEST_F(CityMapTest, LoadOnceUntilTheSceneIsReleased) {
  make_map({node("Main", 1024, 1024, 2048, 2048)}, four_sectors());
  map_.create_scene();
  CityMapNode* n = map_.get_node(1);
  n->load_once(-1);
  n->load_once(-1);
  EXPECT_EQ(n->sector_count(), 3);
  map_.release_scene();
  EXPECT_EQ(n->loaded, 0u);
  EXPECT_EQ(n->sector_count(), 0);
  EXPECT_EQ(n->path_nodes, nullptr);
  EXPECT_STREQ(n->name, "Main");
  map_.create_scene();
  n->load_once(-1);
  EXPECT_EQ(n->sector_count(), 3);
}

// Two item types; the second widens its sector once more.
void write_item_types() {
  auto type = [](const std::string& name, bool enlarge) {
    kvtools::MapItemText t;
    t.kind_name = "Normal Terrain Object";
    t.type_name = name;
    t.model_path = "BOX.SMO";
    t.enlarge_scene_sector = enlarge;
    return text_record(name, kvtools::make_map_item_text(t));
  };
  kvtest::write_file("ITEM/OBJECT/CITY_pro.res", kvtools::make_res_lx({type("TREE01", false), type("SHOP01", true)}));
  // Init reads the archive just written. It has to run before a node loads its objects, which look
  // up their type by name.
  map_item_res.init();
}

// The sizes fill the object's array from the front; those not given keep their default.
kvtools::SceneObjectDef object(const std::string& prefix, const std::string& part, double x, double y,
                               std::initializer_list<int> sizes) {
  kvtools::SceneObjectDef o;
  o.prefix = prefix, o.part = part, o.x = x, o.y = y;
  int i = 0;
  for (int s : sizes) o.sizes[i++] = s;
  return o;
}

// Loads five objects and checks their order, types and angles, then the sector bounds. Here the
// margin already covers each object's reach, so the bounds stay as they were; the amounts
// themselves are measured in WideningAmounts.
TEST_F(CityMapTest, ObjectsWidenTheFirstSectorHoldingThem) {
  write_item_types();
  SceneScriptDef s;
  s.grid_width = s.grid_height = 16;
  // A and B cover the same ground, so a point in one is also in the other and the choice between
  // them shows.
  s.sectors = {{"A", 0, 1000, 0, 1000, 0, 0}, {"B", 0, 1000, 0, 1000, 0, 0}, {"C", 2000, 3000, 0, 1000, 0, 0}};
  auto plain = object("TREE", "01", 500, 500, {10, 30, 20});
  plain.heading = 90;
  plain.has_roll = true;
  plain.roll = 180;
  auto enlarged = object("SHOP", "01", 2500, 500, {10, 30, 20});
  enlarged.has_pitch = true;
  enlarged.pitch = 90;
  // The prefix in small letters must still find TREE01, and sizes of 0 and below give no reach
  // even with a scale.
  auto scaled = object("tree", "01", 2990, 10, {0, -4, 0});
  scaled.scale = 2;
  s.objects = {plain, enlarged, scaled, object("NOPE", "1", 5, 5, {100}), object("NOPE", "1", 6, 6, {100})};
  make_map({node("Main", 4096, 4096, 8192, 8192)}, s);
  map_.create_scene();
  // Must be in place before the load, so that the message about the unknown type is recorded.
  kvtest::BoxRecorder boxes;
  CityMapNode* n = map_.get_node(1);
  n->load_once(-1);
  // The unknown name is told once and still makes items of type 0.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("NOPE1"), std::string::npos);
  std::vector<MapItem*> items;
  // The node chains its items in script order, so the index here is the object's place in the list
  // above.
  for (MapItem* i = n->first_item(); i; i = CityMapNode::next_in_node(*i)) items.push_back(i);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(n->last_item(), items[4]);
  EXPECT_EQ(items[0]->type_number, 1u);
  EXPECT_EQ(items[2]->type_number, 1u);
  EXPECT_EQ(items[3]->type_number, 0u);
  EXPECT_EQ(items[0]->city_map, &map_);
  // Degrees become radians: heading 90 is pi / 2 about x, roll 180 is pi about z, and pitch goes
  // to y.
  EXPECT_NEAR(items[0]->get_angle_x(), M_PI / 2, 1e-5);
  EXPECT_NEAR(items[0]->get_angle_z(), M_PI, 1e-5);
  EXPECT_NEAR(items[1]->get_angle_y(), M_PI / 2, 1e-5);
  EXPECT_FLOAT_EQ(items[2]->extra, 2);
  EXPECT_FLOAT_EQ(items[0]->x, 500);
  // 30 / 2 = 15, * 1.414 = 21; only the first of the two sectors holding
  // the point grows, and only where 21 reaches past the two-cell margin.
  EXPECT_FLOAT_EQ(n->get_sector(1)->box.min.x, -256);
  const SceneSector* c = n->get_sector(3);
  EXPECT_FLOAT_EQ(c->box.min.x, 2000 - 256);
  // The enlarging type: 21 * 1.414 = 29; sizes all 0 or below widen nothing.
  EXPECT_FLOAT_EQ(c->box.max.x, 3000 + 256);
  EXPECT_FLOAT_EQ(c->box.min.y, -256);
}

// Puts one object at 500 into bounds made narrow by hand and reads off how far they grow, once for
// each type, size and scale.
TEST_F(CityMapTest, WideningAmounts) {
  write_item_types();
  SceneScriptDef s;
  s.grid_width = s.grid_height = 16;
  s.sectors = {{"A", 0, 1000, 0, 1000, 0, 0}, {"B", 0, 1000, 0, 1000, 0, 0}};
  make_map({node("Main", 4096, 4096, 8192, 8192)}, s);
  map_.create_scene();
  CityMapNode* n = map_.get_node(1);
  // This load makes the two sectors. The scripts written later name none, so the loads in the loop
  // work on these same sectors.
  n->load(CityMapNode::kLoadSecondPass | CityMapNode::kLoadObjects);
  struct Case {
    const char* type;
    int sizes[3];
    double scale;
    float reach;
  } cases[] = {
      {"TREE01", {10, 30, 20}, 0, 21},
      {"SHOP01", {10, 30, 20}, 0, 29},
      {"TREE01", {10, 30, 20}, 2, 42},
      {"TREE01", {0, -5, 0}, 0, 0},
  };
  for (const auto& c : cases) {
    SceneSector* a = n->get_sector(1);
    // Narrow bounds show the widening past the two-cell margin.
    a->box.min.x = 495, a->box.max.x = 505;
    // The bounds were changed by hand, so a tree built over the old ones would no longer match
    // them.
    map_.scene->free_sector_tree();
    SceneScriptDef one;
    one.grid_width = one.grid_height = 16;
    // Prefix and part are joined again for the lookup: TREE and 01 give TREE01.
    auto o = object(std::string(c.type).substr(0, 4), std::string(c.type).substr(4), 500, 500,
                    {c.sizes[0], c.sizes[1], c.sizes[2]});
    // Scale 0 counts as no scaling and leaves 21; scale 2 doubles it to 42.
    o.scale = c.scale;
    one.objects = {o};
    write_node("Main", one);
    n->load(CityMapNode::kLoadSecondPass | CityMapNode::kLoadObjects);
    // With reach 21 the edge moves from 495 to 479. With reach 0 it stays at 495. Sector 2 holds
    // the point as well but keeps its 0 - 256.
    EXPECT_FLOAT_EQ(a->box.min.x, c.reach ? 500 - c.reach : 495) << c.type << " " << c.scale;
    EXPECT_FLOAT_EQ(n->get_sector(2)->box.min.x, -256);
  }
}

TEST_F(CityMapTest, ReleasingFreesItemsOfANodeNotMarkedLoaded) {
  write_item_types();
  SceneScriptDef s;
  s.grid_width = s.grid_height = 16;
  s.sectors = {{"A", 0, 1000, 0, 1000, 0, 0}};
  s.objects = {object("TREE", "01", 500, 500, {10, 30, 20})};
  make_map({node("Main", 4096, 4096, 8192, 8192)}, s);
  map_.create_scene();
  CityMapNode* n = map_.get_node(1);
  // Calling load directly makes items but does not set the loaded mark, so a release that trusted
  // the mark would pass this node by.
  n->load(CityMapNode::kLoadSecondPass | CityMapNode::kLoadObjects);
  ASSERT_EQ(n->items.count, 1);
  ASSERT_EQ(n->loaded, 0u);
  // Taken before the release, because the item cannot be asked afterwards.
  const u32 record = n->first_item()->record_number;
  map_.release();
  // Freed with the node, not left chained to a node that is gone.
  EXPECT_TRUE(map_item_array.is_deleted(record));
}

// A light is not kept in the scene's list but copied into each sector whose widened bounds its
// range box meets. The node's origin is 0 here, so script and world coordinates are the same.
TEST_F(CityMapTest, LightsCopyIntoTheSectorsTheyReach) {
  SceneScriptDef s;
  s.grid_width = s.grid_height = 16;
  // Bounds reach two cells (256) past each area.
  s.sectors = {{"Near", 0, 100, 0, 100, 0, 0}, {"Far", 400, 500, 0, 100, 0, 0}, {"Up", 0, 100, 360, 400, 0, 0}};
  kvtools::SceneLightDef main_light;
  // With a range of 100000 this light would reach all three sectors, yet each ends up with a
  // single other light: one of this name is left out.
  main_light.name = "MAIN SCENE";
  main_light.range = 100000;
  kvtools::SceneLightDef point;
  point.name = "Lamp";
  // 7 is no type the loader takes over, so the light keeps the default type of Light3D.
  point.type = 7;
  point.rgba[0] = 200;
  point.rgba[1] = 300;  // saturates
  point.rgba[2] = -4;
  point.x = point.y = 10;
  point.range = 100;
  point.heading = 180;
  // At x 420 with range 1 it covers 419 to 421 and so meets only Far, which begins at 400 - 256 =
  // 144. Script type 2 becomes light type 3.
  kvtools::SceneLightDef spot = point;
  spot.type = 2;
  spot.x = 420;
  spot.range = 1;
  s.lights = {main_light, point, spot};
  make_map({node("Main", 4096, 4096, 8192, 8192)}, s);
  map_.create_scene();
  CityMapNode* n = map_.get_node(1);
  n->load_once(-1);
  EXPECT_EQ(map_.scene->lights.size(), 0);
  // (-90, -90) to (110, 110) meets Near and Up (from y 104) but not Far (from x 144).
  ASSERT_EQ(n->get_sector(1)->lights.size(), 1);
  EXPECT_EQ(n->get_sector(3)->lights.size(), 1);
  ASSERT_EQ(n->get_sector(2)->lights.size(), 1);
  const Light3D& lamp = *n->get_sector(1)->lights[0];
  EXPECT_EQ(lamp.type, Light3D().type);
  // Colour parts are held to 0 to 255: 300 becomes 255 and -4 becomes 0.
  EXPECT_EQ(lamp.color.r, 200);
  EXPECT_EQ(lamp.color.g, 255);
  EXPECT_EQ(lamp.color.b, 0);
  EXPECT_FLOAT_EQ(lamp.range, 100);
  EXPECT_NEAR(lamp.yaw, M_PI, 1e-5);
  EXPECT_EQ(n->get_sector(2)->lights[0]->type, 3u);
}

// One script with a light, an object and a water surface is loaded twice with different flags, and
// each load may make only what its flags ask for.
TEST_F(CityMapTest, FlagsChooseWhatTheSecondPassMakes) {
  write_item_types();
  SceneScriptDef s;
  s.grid_width = s.grid_height = 16;
  s.sectors = {{"Default scene sector", 0, 1000, 0, 1000, 0, 0}};
  kvtools::SceneLightDef lamp;
  lamp.name = "Lamp";
  lamp.range = 50;
  s.lights = {lamp};
  s.objects = {object("TREE", "01", 500, 500, {10})};
  kvtools::SceneWaterDef water;
  water.first_texture = "waterpool";
  water.second_texture = "spheremap";
  water.texture_size = 1024;
  water.x = water.y = 300;
  water.size_x = 200;
  water.size_y = 100;
  s.waters = {water};
  make_map({node("Main", 4096, 4096, 8192, 8192)}, s);
  map_.create_scene();
  CityMapNode* n = map_.get_node(1);
  // A saved game's load: everything but the map objects.
  n->load_once(-1 & ~CityMapNode::kLoadObjects);
  EXPECT_EQ(n->first_item(), nullptr);
  EXPECT_EQ(n->get_sector(1)->lights.size(), 1);
  // The water brings a sector of its own, added after the one from the script.
  ASSERT_EQ(n->sector_count(), 2);
  EXPECT_STREQ(n->sector_name(2), "Water");
  // Centre 300 less half of 200 gives 200: the water's box has no two-cell margin, and its area is
  // left empty.
  EXPECT_FLOAT_EQ(n->get_sector(2)->box.min.x, 200);
  EXPECT_FLOAT_EQ(n->get_sector(2)->area[3], 0);
  i32 surfaces = 0;
  // The water system is shared, so only surfaces owned by this node count. Its slots start at 1
  // and may be deleted ones, which must be tested before the owner is read.
  for (i32 r = 1; r <= water_sys.size(); ++r)
    if (!water_sys.is_deleted(r) && water_sys[r]->owner == n) ++surfaces;
  EXPECT_EQ(surfaces, 1);
  map_.release_scene();
  // Releasing the scene must also free the node's surfaces in the shared system. The node itself
  // lives on, so comparing with it is still valid.
  for (i32 r = 1; r <= water_sys.size(); ++r) EXPECT_TRUE(water_sys.is_deleted(r) || water_sys[r]->owner != n);
  map_.create_scene();
  // Without the light flag the same script gives its object but no light.
  n->load_once(CityMapNode::kLoadSecondPass | CityMapNode::kLoadObjects);
  EXPECT_NE(n->first_item(), nullptr);
  EXPECT_EQ(n->get_sector(1)->lights.size(), 0);
}

// Puts the word that opens a light block in place of a line the reader would pass over, and checks
// that it still starts a light without losing the three sectors.
TEST_F(CityMapTest, CreateLightInsideSkippedLinesStartsALight) {
  std::string script = kvtools::make_scene_script(four_sectors());
  const std::string marker = "Reserved 0\r\n";
  script.replace(script.find(marker), marker.size(), "CreateLight\r\n");
  kvtools::SceneScriptDef lights;
  kvtest::write_file("MAP/TESTMAP/TESTMAP_Main.res", {});
  write_map(kvtools::make_scene11_script(128), kvtools::make_world_file(2, 2, {node("Main", 1024, 1024, 2048, 2048)}));
  kvtest::write_file("MAP/TESTMAP/TESTMAP_Main.res", kvtools::make_res_lx({text_record("MAIN.STG", script)}));
  map_.init(0, "TESTMAP", nullptr, nullptr);
  map_.create_scene();
  CityMapNode* n = map_.get_node(1);
  n->load_once(-1);
  EXPECT_EQ(n->sector_count(), 3);
  // The light block swallows what follows; it lands in the sectors at the
  // origin with range 0.
  i32 lit = 0;
  // A light is copied into each sector it reaches, so the sum may exceed the number of lights in
  // the script.
  for (i32 i = 1; i <= n->sector_count(); ++i) lit += n->get_sector(i)->lights.size();
  EXPECT_GT(lit, 0);
}

// Cuts a script with sectors, a light, an object and water at every seventh length, starting with
// an empty one. Nothing is checked about the content; the test passes when each load comes back.
TEST_F(CityMapTest, ScriptCutAtAnyByteReadsSafely) {
  write_item_types();
  SceneScriptDef s = four_sectors();
  kvtools::SceneLightDef lamp;
  lamp.name = "Lamp";
  s.lights = {lamp};
  s.objects = {object("TREE", "01", 500, 500, {10})};
  kvtools::SceneWaterDef water;
  water.size_x = water.size_y = 10;
  water.first_texture = "a";
  s.waters = {water};
  const std::string full = kvtools::make_scene_script(s);
  write_map(kvtools::make_scene11_script(128), kvtools::make_world_file(2, 2, {node("Main", 1024, 1024, 2048, 2048)}));
  write_node("Main", s);
  map_.init(0, "TESTMAP", nullptr, nullptr);
  map_.create_scene();
  // Catches message boxes during the loads, such as one for an object name cut short.
  kvtest::BoxRecorder boxes;
  for (size_t cut = 0; cut < full.size(); cut += 7) {
    kvtest::write_file("MAP/TESTMAP/TESTMAP_Main.res",
                       kvtools::make_res_lx({text_record("MAIN.STG", full.substr(0, cut))}));
    // The release clears the loaded mark; without it load_once would skip the newly written
    // script.
    map_.release_scene();
    map_.create_scene();
    map_.get_node(1)->load_once(-1);
  }
}

// ---- the node box tree ----

class NodeBoxTreeTest : public ::testing::Test {
 protected:
  // Adds a node with a given box straight to the map, with no files. Tests keep the returned
  // pointers across further adds, so growing the list must not move the nodes.
  CityMapNode* add(float x0, float y0, float x1, float y1) {
    const i32 i = map_.add_nodes(1);
    CityMapNode* n = map_.get_node(i);
    const float b[6] = {x0, y0, -5000, x1, y1, 10000};
    std::copy(b, b + 6, n->box);
    n->origin_x = i32(x0), n->origin_y = i32(y0);
    return n;
  }
  // Asks with a box of no size at height 0, so that it answers for a point. The result is copied
  // at once, and a null answer with count 0 gives an empty vector.
  std::vector<CityMapNode*> query(float x, float y) {
    const float b[6] = {x, y, 0, x, y, 0};
    i32 count = 0;
    CityMapNode** found = map_.query_nodes(b, count);
    return std::vector<CityMapNode*>(found, found + count);
  }
  CityMap map_;
};

TEST_F(NodeBoxTreeTest, OneNodeIsTheRootLeaf) {
  // Starts at 5 so that the 0 below must have been written by the query.
  i32 count = 5;
  const float everywhere[6] = {-1e9f, -1e9f, -1e9f, 1e9f, 1e9f, 1e9f};
  EXPECT_EQ(map_.query_nodes(everywhere, count), nullptr);
  EXPECT_EQ(count, 0);
  CityMapNode* n = add(0, 0, 100, 100);
  // The tree is built by the first question asked, not when a node is added, so the checks of
  // node_tree have to come after this line.
  EXPECT_EQ(map_.find_object_at(50, 50, 0), n);
  ASSERT_NE(map_.node_tree, nullptr);
  EXPECT_EQ(map_.node_tree->node, n);
  EXPECT_EQ(n->tree_leaf, map_.node_tree);
  // The upper bounds belong to the box: 100, 100, 10000 is its far corner.
  EXPECT_EQ(map_.find_object_at(100, 100, 10000), n);
  EXPECT_EQ(map_.find_object_at(100.5f, 50, 0), nullptr);
  // Changing the node list drops the tree and the leaf's back pointer.
  add(200, 0, 300, 100);
  EXPECT_EQ(map_.node_tree, nullptr);
  EXPECT_EQ(n->tree_leaf, nullptr);
}

// The three centres are all at 50, 50, so no dividing line can part them. The list is then halved
// by count, one to the left and two to the right, which keeps the splitting from going on forever.
TEST_F(NodeBoxTreeTest, EqualCentresSplitInTheMiddle) {
  CityMapNode* a = add(0, 0, 100, 100);
  CityMapNode* b = add(40, 40, 60, 60);
  CityMapNode* c = add(-10, -10, 110, 110);
  EXPECT_EQ(query(50, 50), (std::vector<CityMapNode*>{a, b, c}));
  EXPECT_EQ(map_.node_tree->axis, 0u);
  EXPECT_EQ(map_.node_tree->left->node, a);
  EXPECT_EQ(map_.node_tree->right->left->node, b);
}

TEST_F(NodeBoxTreeTest, SharedEdgeAnswersTheFirstListed) {
  // Given right to left, the partition puts the lower centre on the left.
  CityMapNode* right = add(100, 0, 200, 100);
  CityMapNode* left = add(0, 0, 100, 100);
  // The centres are at x 150 and 50, so the split moves the second node to the left leaf, which is
  // visited first. Both boxes hold x 100, and the leaf order decides.
  EXPECT_EQ(map_.find_object_at(100, 50, 0), left);
  EXPECT_EQ(query(100, 50), (std::vector<CityMapNode*>{left, right}));
  EXPECT_EQ(map_.find_object_at(150, 50, 0), right);
}

// Against a plain scan of the node boxes over a grid of nodes.
TEST_F(NodeBoxTreeTest, QueriesMatchALinearScan) {
  // Widths of 100, 130 and 160 take turns, so neighbours overlap in some places and only touch in
  // others.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 9; ++x) add(x * 100.f, y * 80.f, x * 100.f + 100 + (x % 3) * 30, y * 80.f + 80);
  // Starts at -5 and runs past 960, the far edge of the boxes, so points in no node are asked too.
  for (float y = -5; y < 1000; y += 37)
    for (float x = -5; x < 1000; x += 41) {
      std::vector<CityMapNode*> scan;
      for (i32 i = 1; i <= map_.node_count(); ++i) {
        const float* b = map_.get_node(i)->box;
        if (x >= b[0] && x <= b[3] && y >= b[1] && y <= b[4]) scan.push_back(map_.get_node(i));
      }
      auto got = query(x, y);
      // The tree answers in leaf order and the scan in list order, so both are sorted before they
      // are compared.
      std::sort(got.begin(), got.end());
      std::sort(scan.begin(), scan.end());
      EXPECT_EQ(got, scan) << x << "," << y;
    }
}

// pick_object takes the caller's last node and sector as a first guess and updates them. It
// answers 1 when the given sector still holds the point, 2 when another sector was found and 0
// when there is none.
TEST_F(NodeBoxTreeTest, PickAnswersZeroOneAndTwo) {
  Scene scene;
  scene.init();
  map_.scene = &scene;
  CityMapNode* a = add(0, 0, 100, 100);
  CityMapNode* b = add(100, 0, 200, 100);
  for (CityMapNode* n : {a, b}) n->map = &map_;
  // The sector covers only x 0 to 50 of a box that goes to 100, which leaves a gap inside node a.
  const float area_a[6] = {0, 0, -5000, 50, 100, 10000};
  const float area_b[6] = {100, 0, -5000, 200, 100, 10000};
  a->add_sector();
  std::copy(area_a, area_a + 6, a->get_sector(1)->area);
  b->add_sector();
  std::copy(area_b, area_b + 6, b->get_sector(1)->area);

  CityMapNode* node = a;
  SceneSector* sector = a->get_sector(1);
  const float in_a[3] = {10, 10, 0};
  EXPECT_EQ(map_.pick_object(node, sector, in_a), 1);
  EXPECT_EQ(map_.node_tree, nullptr);  // answered without a query

  const float in_b[3] = {150, 10, 0};
  EXPECT_EQ(map_.pick_object(node, sector, in_b), 2);
  EXPECT_EQ(node, b);
  EXPECT_EQ(sector, b->get_sector(1));

  // Inside a's box but in none of its sectors: a, sector untouched.
  const float gap[3] = {75, 10, 0};
  node = nullptr;
  // The node is updated but the sector still belongs to b, so after a 0 a caller must not take the
  // two as a pair.
  EXPECT_EQ(map_.pick_object(node, sector, gap), 0);
  EXPECT_EQ(node, a);
  EXPECT_EQ(sector, b->get_sector(1));
  // The given node holding the point is tried first, even on the shared edge.
  const float edge[3] = {100, 10, 0};
  node = b;
  sector = nullptr;
  // The tree alone would answer a, which has the lower centre. With no sector given, the result is
  // 2 even though the node stays the same.
  EXPECT_EQ(map_.pick_object(node, sector, edge), 2);
  EXPECT_EQ(node, b);
  const float outside[3] = {500, 10, 0};
  EXPECT_EQ(map_.pick_object(node, sector, outside), 0);
  EXPECT_EQ(node, nullptr);
  // The nodes are released while the map still has its scene. The scene is local to this test and
  // ends before the map does, so the map has to let go of it.
  for (CityMapNode* n : {a, b}) n->release();
  map_.scene = nullptr;
}

// A world point is first matched to a node, then the node's origin is taken off before its graph
// is searched. No graph, no path node of the wanted type and no node at the point each answer
// null.
TEST_F(NodeBoxTreeTest, PathNodeIsSoughtInNodeCoordinates) {
  Scene scene;
  scene.init();
  map_.scene = &scene;
  CityMapNode* n = add(1000, 2000, 2000, 3000);
  n->map = &map_;
  n->add_sector();
  const float area[6] = {1000, 2000, -5000, 2000, 3000, 10000};
  std::copy(area, area + 6, n->get_sector(1)->area);
  EXPECT_EQ(map_.find_path_node(1, 1100, 2100, 0), nullptr);  // no graph yet
  n->path_nodes = new PathNodes;
  n->path_nodes->init();
  auto add_path_node = [&](float x, float y) {
    PathNode* p = n->path_nodes->get_node(i32(n->path_nodes->add_node()));
    p->pos = D3DVECTOR{x, y, 0};
    // The path node's box is shrunk to its position, so distance is measured to a single point.
    p->box.min = p->box.max = p->pos;
    // Matches the 1 passed to find_path_node; asking for 2 below finds nothing.
    p->spawn_type = 1;
    return p;
  };
  PathNode* near = add_path_node(100, 100);
  PathNode* far = add_path_node(900, 900);
  // 1110 - 1000 = 110 and 2100 - 2000 = 100, which is 10 from the near node at 100, 100.
  EXPECT_EQ(map_.find_path_node(1, 1110, 2100, 0), near);
  EXPECT_EQ(map_.find_path_node(1, 1890, 2890, 0), far);
  EXPECT_EQ(map_.find_path_node(2, 1110, 2100, 0), nullptr);
  EXPECT_EQ(map_.find_path_node(1, 5000, 2100, 0), nullptr);  // in no node
  n->release();
  map_.scene = nullptr;
}

}  // namespace

namespace {

// The shared helper of the traffic tests: boxes and graphs as given.
TEST(CityMapFixture, MapWithNodeBoxesAndGraphs) {
  const std::string dir = kvtest::fresh_dir("city_map_fixture");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  {
    // B is 2048 x 4096 turned by 90, so it covers 4096 to 8192 in x and 1024 to 3072 in y.
    auto map = kvtest::make_city_map("ROADS", {{"A", 2048, 2048, 4096, 4096, 0, {{100, 100, 0}}, 1},
                                               {"B", 6144, 2048, 2048, 4096, 90, {{50, 60, 0}}, 2}});
    ASSERT_EQ(map->node_count(), 2);
    EXPECT_EQ(map->find_object_at(10, 10, 0), map->get_node(1));
    // x 8144 lies in B only because of the turn; unturned, the box would end at 7168.
    EXPECT_EQ(map->find_object_at(6144 + 2000, 2048, 0), map->get_node(2));
    EXPECT_NE(map->find_path_node(1, 120, 100, 0), nullptr);
    // The low corner of B is 4096, 1024, so this point is 60, 60 within the node, 10 from its path
    // node at 50, 60.
    const PathNode* b = map->find_path_node(2, 6144 - 2048 + 60, 2048 - 1024 + 60, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->pos.x, 50);
    EXPECT_EQ(map->get_node(2)->grid_width, 32);
    map->release();
  }
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}

}  // namespace

namespace {

// Each node chains its records from oldest to newest through the records' own links, and a record
// belongs to one node at a time.
TEST(CityMapRecords, AttachAsNewestAndMoveBetweenNodes) {
  CityMapNode a, b;
  CityMapRecord r1, r2, r3;
  for (CityMapRecord* r : {&r1, &r2, &r3}) a.attach_record(*r);
  // Attaching a record again does not move it to the newest end, so r2 stays between r1 and r3.
  a.attach_record(r2);  // already here: unchanged
  EXPECT_EQ(a.records_first, &r1);
  EXPECT_EQ(a.records_last, &r3);
  EXPECT_EQ(r1.newer, &r2);
  // The record is taken out of a's chain first, which has to join r1 and r3 to each other.
  b.attach_record(r2);  // leaves a first
  EXPECT_EQ(r1.newer, &r3);
  EXPECT_EQ(r3.older, &r1);
  EXPECT_EQ(b.records_first, &r2);
  EXPECT_EQ(r2.owner, &b);
  a.detach_record(r1);
  // Without a check of the owner this would unlink r2 from b's chain; the last line of the test
  // shows it is still there.
  a.detach_record(r2);  // not a's: nothing
  EXPECT_EQ(a.records_first, &r3);
  EXPECT_EQ(r1.owner, nullptr);
  a.detach_record(r3);
  EXPECT_EQ(a.records_last, nullptr);
  EXPECT_EQ(b.records_last, &r2);
}

}  // namespace
