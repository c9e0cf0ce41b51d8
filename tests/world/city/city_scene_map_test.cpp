// A city's scene map: loaded from the CITY record's map, built once into
// the map's scene, its map items answered to the game, released with the
// city.
#include "city_fixture.h"
#include "lib/map_item_text_writer.h"
#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "mesh/actor.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "world/city/city_game_link.h"
#include "world/city/city_map.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"
#include "world/traffic/road_piece_array.h"

namespace citytest {
namespace {

kvtools::ResRecord scene_text(const std::string& name, const std::string& text) {
  return {name, kvtools::Bytes(text.begin(), text.end())};
}

class CitySceneMapTest : public CityTest {
 protected:
  void TearDown() override {
    city_array.deinit();
    map_item_array.deinit();
    map_item_res.deinit();
    std::filesystem::remove_all("RESOURCE/MAP_FIRM.RES");
    kvtest::write_file("MAP/HARBOUR/HARBOUR_HARBOUR.res", {0});
    CityTest::TearDown();
  }
  // Harbourton's map: two nodes, three trees in the second and, in the
  // first, a restaurant of each build type.
  static void write_harbour() {
    kvtools::MapItemText tree;
    tree.kind_name = "Normal Terrain Object";
    tree.type_name = "TREE01";
    tree.model_path = "BOX.SMO";
    kvtools::MapItemText firm = tree;
    firm.kind_name = "Firm";
    std::vector<kvtools::ResRecord> types = {scene_text("TREE01", kvtools::make_map_item_text(tree))};
    std::vector<kvtools::ResRecord> firms;
    for (const char* build : {"SANDBOX", "SCENARIO", "SCENARIO_SANDBOX"}) {
      firm.type_name = std::string("F_") + build;
      types.push_back(scene_text(firm.type_name, kvtools::make_map_item_text(firm)));
      kvtools::MapFirmText kind;
      kind.building = "DEMOGRILL";
      kind.recipe_class = "FR";
      kind.street = "QUAYRD";
      kind.build_type = build;
      firms.push_back(scene_text(firm.type_name, kvtools::make_map_firm_text(kind)));
    }
    kvtest::write_file("ITEM/OBJECT/CITY_pro.res", kvtools::make_res_lx(types));
    kvtest::write_file("RESOURCE/MAP_FIRM.RES", kvtools::make_res_lx(firms));
    map_item_res.init();
    kvtest::write_file("MAP/HARBOUR/HARBOUR_11.res",
                       kvtools::make_res_lx({scene_text("11.STG", kvtools::make_scene11_script(128))}));
    kvtools::WorldNodeDef west{"West", 2048, 4096, 0, true, 4096, 8192};
    kvtools::WorldNodeDef east{"East", 6144, 4096, 0, true, 4096, 8192};
    kvtest::write_file("MAP/HARBOUR/HARBOUR_HARBOUR.res",
                       kvtools::make_res_lx({scene_text("HARBOUR.WOR", kvtools::make_world_file(2, 2, {west, east}))}));
    kvtools::SceneScriptDef script;
    script.grid_width = 32;
    script.grid_height = 64;
    script.sectors = {{"Default scene sector", 0, 4096, 0, 8192, 0, 0}, {"Quay", 0, 4096, 0, 2048, 0, 0}};
    for (const char* build : {"SANDBOX", "SCENARIO", "SCENARIO_SANDBOX"}) {
      kvtools::SceneObjectDef o;
      o.prefix = "F_";
      o.part = build;
      o.x = 256 + 1024 * double(script.objects.size());
      o.y = 384;
      script.objects.push_back(o);
    }
    kvtest::write_file("MAP/HARBOUR/HARBOUR_West.res",
                       kvtools::make_res_lx({scene_text("WEST.STG", kvtools::make_scene_script(script))}));
    script.objects.clear();
    for (int i = 0; i < 3; ++i) {
      kvtools::SceneObjectDef o;
      o.prefix = "TREE";
      o.part = "01";
      o.x = 256 + 512 * i;
      o.y = 256;
      script.objects.push_back(o);
    }
    kvtest::write_file("MAP/HARBOUR/HARBOUR_East.res",
                       kvtools::make_res_lx({scene_text("EAST.STG", kvtools::make_scene_script(script))}));
  }
  // The recording view releases a scene actor as the city view does: out
  // of its sector.
  void record_released(std::vector<Actor*>& released) {
    views.on_release_scene_actor = [&released](Actor* a) {
      released.push_back(a);
      a->sector->remove_actor(a);
    };
  }
};

TEST_F(CitySceneMapTest, AddingACityLoadsAndBuildsItsMapOnce) {
  write_harbour();
  // The sizes given are a city file's; the map's world decides.
  const i32 no = city_array.add(4, 4, kHarbourton);
  City* city = city_array[no];
  ASSERT_TRUE(city->is_map_loaded());
  EXPECT_EQ(city->size_x, 32);
  EXPECT_EQ(city->size_y, 32);
  EXPECT_EQ(city->built_from_map, 1u);
  CityMap* map = city->get_city_map();
  ASSERT_EQ(map->node_count(), 2);
  EXPECT_STREQ(map->map_name, "HARBOUR");
  EXPECT_EQ(map->city_no, no);
  // The road network is the numbered city's, so that its cache can be written.
  ASSERT_NE(city->road_system, nullptr);
  EXPECT_EQ(city->road_system->city, u32(no));
  ASSERT_NE(city->get_scene(), nullptr);
  EXPECT_EQ(city->get_scene(), map->scene);
  EXPECT_EQ(map->get_node(2)->items.count, 3);
  city->build_from_map(u32(-1));
  EXPECT_EQ(map->get_node(2)->items.count, 3);

  CityGameLink link;
  ASSERT_EQ(link.map_item_count(no), 6);
  EXPECT_EQ(link.map_item(no, 4).kind, 1);
  EXPECT_EQ(link.map_item(no, 7).kind, 0);
  EXPECT_EQ(link.map_item_count(no + 1), 0);

  city->unbuild_from_map();
  EXPECT_EQ(city->get_scene(), nullptr);
  EXPECT_EQ(link.map_item_count(no), 0);
  city->build_from_map(u32(-1));
  EXPECT_EQ(link.map_item_count(no), 6);
  // Reloading reads the map again, unbuilt.
  city->load_map(1);
  EXPECT_EQ(city->get_city_map()->node_count(), 2);
  EXPECT_EQ(link.map_item_count(no), 0);
  city->deinit();
  EXPECT_FALSE(city->is_map_loaded());
}

TEST_F(CitySceneMapTest, GridSizeComesFromTheWorldBox) {
  // 12,800 units wide: 50 tiles.
  write_blank_scene_map("HARBOUR", 50, 3);
  City& city = *city_array[city_array.add(8, 8, kHarbourton)];
  EXPECT_EQ(city.size_x, 50);
  EXPECT_EQ(city.size_y, 3);
  EXPECT_EQ(city.get_city_map()->node_count(), 0);
  EXPECT_EQ(city.boundary_plane_count(), 4);
}

TEST_F(CitySceneMapTest, RemovalFlagIsTheRestaurantsBuildType) {
  write_harbour();
  const i32 no = city_array.add(32, 32, kHarbourton);
  CityGameLink link;
  // West's items in the order the node keeps them: SANDBOX (1, removed
  // from scenario worlds), SCENARIO, SCENARIO_SANDBOX; a tree is no
  // restaurant.
  const u8 flags[] = {1, 0, 2};
  for (i32 i = 1; i <= 3; ++i) {
    EXPECT_EQ(link.map_item(no, i).kind, 2) << i;
    EXPECT_EQ(link.map_item(no, i).removal_flag, flags[i - 1]) << i;
  }
  EXPECT_EQ(link.map_item(no, 4).removal_flag, 0);
}

TEST_F(CitySceneMapTest, ReleasingTheSceneLetsTheViewReleaseItsActors) {
  write_harbour();
  City& city = *city_array[city_array.add(32, 32, kHarbourton)];
  Scene* scene = city.get_scene();
  ASSERT_GE(scene->get_sector_count(), 2);
  Actor a, b, c;
  scene->get_sector(1)->add_actor(&a);
  scene->get_sector(1)->add_actor(&b);
  scene->get_sector(2)->add_actor(&c);
  std::vector<Actor*> released;
  record_released(released);
  city.spare_block_1 = {1, 2};
  city.spare_block_2 = {3};
  city.release_scene();
  EXPECT_EQ(released, (std::vector<Actor*>{&b, &a, &c}));
  EXPECT_EQ(city.get_scene(), scene);
  EXPECT_EQ(scene->get_sector(1)->get_first_actor(), nullptr);
  EXPECT_EQ(city.spare_block_2.size(), 1u);

  // Releasing the map releases the city's scene use first and the second
  // spare block; deinit frees the first.
  released.clear();
  city.get_scene()->get_sector(2)->add_actor(&a);
  city.release_map();
  EXPECT_EQ(released, std::vector<Actor*>{&a});
  EXPECT_TRUE(city.spare_block_2.empty());
  EXPECT_EQ(city.spare_block_1.size(), 2u);
  city.deinit();
  EXPECT_TRUE(city.spare_block_1.empty());
}

}  // namespace
}  // namespace citytest
