// A city's scene map: loaded from the CITY record's map, built once into
// the map's scene, its map items answered to the game, released with the
// city.
#include "city_fixture.h"
#include "lib/map_item_text_writer.h"
#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "scene/scene.h"
#include "world/city/city_game_link.h"
#include "world/city/city_map.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"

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
    kvtest::write_file("MAP/HARBOUR/HARBOUR_HARBOUR.res", {0});
    CityTest::TearDown();
  }
  // Harbourton's map: two nodes, three trees in the second.
  static void write_harbour() {
    kvtools::MapItemText tree;
    tree.kind_name = "Normal Terrain Object";
    tree.type_name = "TREE01";
    tree.model_path = "BOX.SMO";
    kvtest::write_file("ITEM/OBJECT/CITY_pro.res",
                       kvtools::make_res_lx({scene_text("TREE01", kvtools::make_map_item_text(tree))}));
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
    script.sectors = {{"Default scene sector", 0, 4096, 0, 8192, 0, 0}};
    kvtest::write_file("MAP/HARBOUR/HARBOUR_West.res",
                       kvtools::make_res_lx({scene_text("WEST.STG", kvtools::make_scene_script(script))}));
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
};

TEST_F(CitySceneMapTest, CityBuildsFromItsMapOnce) {
  write_harbour();
  const i32 no = city_array.add(32, 32, kHarbourton);
  City* city = city_array[no];
  EXPECT_FALSE(city->is_map_loaded());
  EXPECT_EQ(city->get_scene(), nullptr);
  ASSERT_EQ(city->load_map(0), 1);
  ASSERT_TRUE(city->is_map_loaded());
  CityMap* map = city->get_city_map();
  ASSERT_EQ(map->node_count(), 2);
  EXPECT_STREQ(map->map_name, "HARBOUR");
  ASSERT_EQ(city->build_from_map(u32(-1)), 1);
  EXPECT_EQ(map->city_no, no);
  ASSERT_NE(city->get_scene(), nullptr);
  EXPECT_EQ(city->get_scene(), map->scene);
  EXPECT_EQ(map->get_node(2)->items.count, 3);
  city->build_from_map(u32(-1));
  EXPECT_EQ(map->get_node(2)->items.count, 3);

  CityGameLink link;
  ASSERT_EQ(link.map_item_count(no), 3);
  EXPECT_EQ(link.map_item(no, 1).kind, 1);
  EXPECT_EQ(link.map_item(no, 4).kind, 0);
  EXPECT_EQ(link.map_item_count(no + 1), 0);

  city->unbuild_from_map();
  EXPECT_EQ(city->get_scene(), nullptr);
  EXPECT_EQ(link.map_item_count(no), 0);
  city->build_from_map(u32(-1));
  EXPECT_EQ(link.map_item_count(no), 3);
  // Reloading reads the map again, unbuilt.
  city->load_map(1);
  EXPECT_EQ(city->get_city_map()->node_count(), 2);
  EXPECT_EQ(link.map_item_count(no), 0);
  city->deinit();
  EXPECT_FALSE(city->is_map_loaded());
}

}  // namespace
}  // namespace citytest
