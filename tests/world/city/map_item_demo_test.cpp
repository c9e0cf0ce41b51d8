// The demo data's map item types and decor models, built from content/ with
// the content builders: every type loads with its kind and fields, every
// decor model the types and the city files name resolves, and the building
// meshes load and build.
#include <filesystem>

#include "city_fixture.h"
#include "lib/bdm_writer.h"
#include "lib/map_item_text_writer.h"
#include "lib/road_kit.h"
#include "mesh/plane.h"
#include "world/city/building_mesh.h"
#include "world/city/decor.h"
#include "world/city/map_item_res.h"
#include "world/traffic/road_res_2.h"

namespace citytest {
namespace {

namespace fs = std::filesystem;

class MapItemDemoTest : public CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    const fs::path content = fs::path(kvtest::source_dir()) / "content";
    for (const char* archive : {"ITEM/OBJECT/CITY_pro.res", "ITEM/OBJECT/ROAD/ROAD_pro.res", "RESOURCE/MAP_FIRM.RES",
                                "RESOURCE/MAP_BUILD.RES", "RESOURCE/MAP_SPACE.RES", "RESOURCE/MAP_PLACE.RES"})
      kvtest::write_file(archive, kvtools::make_map_text_archive(content / (std::string(archive) + ".maptext")));
    for (const char* mesh : {"ITEM/OBJECT/DECOR/SHOP01.BDM", "MODEL/EXTERIOR/DECOR/KIOSK1.BDM"}) {
      const auto src = kvtools::parse_bdm_source(kvtools::read_text_file(content / (std::string(mesh) + ".bdm")));
      kvtest::write_file(mesh, kvtools::make_bdm(src.parts, src.version));
    }
    for (const char* model : {"ITEM/OBJECT/DECOR/TREE01.SMO", "ITEM/OBJECT/DECOR/BENCH01.SMO",
                              "MODEL/EXTERIOR/DECOR/FOUNTAIN1.SMO", "MODEL/EXTERIOR/DECOR/PARK/STATUE1.SMO"}) {
      ASSERT_TRUE(fs::exists(content / (std::string(model) + ".model"))) << model;
      kvtest::write_file(model, {0});  // resolving looks for the file only
    }
    kvtest::write_file("RESOURCE/ROADDEMO.RES",
                       kvtools::make_road_lane_res(kvtools::read_road_kit(content / "RESOURCE/ROADLANE.RES.roadkit")));
    road_res_2.init("RESOURCE\\ROADDEMO.RES");
    views.on_search_place_type = [](const char* name) {
      return std::string(name) == "ARENA" ? 1 : std::string(name) == "STAGE" ? 2 : 0;
    };
  }
  void TearDown() override {
    map_item_res.deinit();
    decor_info_array.deinit();
    road_res_2.deinit();
    fs::remove_all("ITEM");
    fs::remove_all("MODEL");
    for (const char* f : {"MAP_FIRM.RES", "MAP_BUILD.RES", "MAP_SPACE.RES", "MAP_PLACE.RES", "ROADDEMO.RES"})
      fs::remove(fs::path("RESOURCE") / f);
    CityTest::TearDown();
  }
};

TEST_F(MapItemDemoTest, EveryTypeLoadsWithItsKindAndFields) {
  map_item_res.init();
  const struct {
    const char* name;
    u32 kind;
  } types[] = {{"OBJECT\\DECOR\\TREE01", kMapTerrainObject},
               {"OBJECT\\DECOR\\SHOP01", kMapTerrainObject},
               {"HB_FRENCH", kMapFirm},
               {"HB_STEAK", kMapFirm},
               {"HB_QUILLET", kMapFirm},
               {"MB_CHEZ", kMapFirm},
               {"MB_CAFE", kMapFirm},
               {"HB_SPARE", kMapFirm},
               {"BLD_SALE", kMapBuilding},
               {"BLD_NONE", kMapBuilding},
               {"LOT3X2", kMapEmptySpace},
               {"ARENA", kMapPlaceBuilding},
               {"STAGE", kMapPlaceBuilding},
               {"OBJECT\\LAMP1.SMO", kMapStreetLight},
               {"OBJECT\\ROAD\\ROAD_CROSS", kMapRoad}};
  for (const auto& t : types) {
    const i32 n = map_item_res.find(t.name);
    ASSERT_NE(n, 0) << t.name;
    EXPECT_EQ(map_item_res[n]->kind, t.kind) << t.name;
  }
  EXPECT_STREQ(map_item_res[map_item_res.find("OBJECT\\DECOR\\TREE01")]->emitter_name, "LEAVES");
  EXPECT_EQ(map_item_res[map_item_res.find("OBJECT\\DECOR\\BENCH01")]->load_levels, 0x105u);

  const MapItemFirmInfo* french = map_item_res[map_item_res.find("HB_FRENCH")]->as_firm();
  EXPECT_EQ(french->building_type, building_res.search_by_name("DEMOHALL"));
  EXPECT_NE(french->building_type, 0);
  EXPECT_NE(french->restaurant_name, 0);
  EXPECT_NE(french->recipe_class, 0);
  EXPECT_NE(french->street_name, 0);
  EXPECT_STREQ(french->text, "DEMOHALL.FRM");
  EXPECT_STREQ(map_item_res[map_item_res.find("HB_STEAK")]->as_firm()->word, "RIVAL1");
  EXPECT_EQ(map_item_res[map_item_res.find("MB_CAFE")]->as_firm()->build_type, kBuildSandbox);
  EXPECT_EQ(map_item_res[map_item_res.find("HB_SPARE")]->as_firm()->building_type, 0);  // no kind text
  EXPECT_EQ(map_item_res[map_item_res.find("BLD_SALE")]->as_building()->sale_state, kForSale);
  EXPECT_NE(map_item_res[map_item_res.find("STAGE")]->as_place_building()->place_name_code, 0);
  EXPECT_EQ(map_item_res[map_item_res.find("OBJECT\\LAMP1.SMO")]->as_street_light()->street_light_type, 1u);
  for (const char* road : {"ROAD_STRAIGHT", "ROAD_CROSS", "ROAD_TJUNC", "ROAD_CORNER"}) {
    const i32 n = map_item_res.find((std::string("OBJECT\\ROAD\\") + road).c_str());
    EXPECT_EQ(road_res_2.get_model_by_name(road)->map_item_id, u32(n)) << road;
  }
}

TEST_F(MapItemDemoTest, EveryDecorModelResolvesAndTheMeshesBuild) {
  for (const char* name : {"TREE01", "BENCH01", "SHOP01"})
    EXPECT_NE(decor_info_array.resolve(name, "ITEM\\OBJECT\\DECOR\\", false), nullptr) << name;
  for (const char* name : {"FOUNTAIN1", "KIOSK1", "STATUE1"})
    EXPECT_NE(decor_info_array.resolve(name, "", true), nullptr) << name;

  BuildingMesh shop;
  ASSERT_EQ(shop.load(kvtest::read_file("ITEM/OBJECT/DECOR/SHOP01.BDM").data(),
                      kvtest::read_file("ITEM/OBJECT/DECOR/SHOP01.BDM").size(), "SHOP01.BDM"),
            1u);
  EXPECT_EQ(shop.part(4)->atlas_column, 3);  // named WALL_3
  Plane plane(1, 0);
  shop.build_plane(plane, 1);
  EXPECT_EQ(plane.vertex_count, 3 * 4);  // two merged columns and the plain part
}

}  // namespace
}  // namespace citytest
