// The demo data's map item types and decor models, built from content/ with
// the content builders: every type loads with its kind and fields, every
// decor model the types and the city files name resolves, the building
// meshes load and build, and the road pieces lie on flat road ground.
#include <filesystem>

#include <algorithm>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "city_fixture.h"
#include "core/plasma.h"
#include "gfx/matrix4.h"
#include "lib/bdm_writer.h"
#include "lib/city_file_source.h"
#include "lib/city_file_writer.h"
#include "lib/map_item_text_writer.h"
#include "lib/res_writer.h"
#include "lib/road_kit.h"
#include "lib/scene_map_source.h"
#include "mesh/plane.h"
#include "game/script_res.h"
#include "lib/script_archive.h"
#include "path/path_nodes.h"
#include "world/firm/firm.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "game/tables/item_res.h"
#include "world/traffic/road_piece_array.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_const.h"
#include "world/firm/group.h"
#include "world/traffic/road_city.h"
#include "world/city/building_mesh.h"
#include "world/city/city_file_array.h"
#include "world/city/city_map.h"
#include "world/city/decor.h"
#include "world/city/map_item.h"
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
    // Cities added here build their contents: their decor goes before the
    // models it uses.
    city_array.deinit();
    decor_array.deinit();
    map_item_array.deinit();
    map_item_res.deinit();
    decor_info_array.deinit();
    road_res_2.deinit();
    fs::remove_all("ITEM");
    fs::remove_all("MODEL");
    for (const char* f : {"MAP_FIRM.RES", "MAP_BUILD.RES", "MAP_SPACE.RES", "MAP_PLACE.RES", "ROADDEMO.RES"})
      fs::remove(fs::path("RESOURCE") / f);
    CityTest::TearDown();
  }
  // Both demo maps' archives as `make data` writes them; their sources by
  // map name.
  static std::map<std::string, kvtools::SceneMapSource> write_demo_maps() {
    std::map<std::string, kvtools::SceneMapSource> sources;
    for (const char* name : {"HARBOUR", "MILLBRK"}) {
      auto source = kvtools::read_scene_map_source(fs::path(kvtest::source_dir()) / "content/MAP" /
                                                   (std::string(name) + ".scenemap"));
      for (const auto& [file, bytes] : kvtools::make_scene_map_archives(source))
        kvtest::write_file(std::string("MAP/") + name + "/" + file, bytes);
      sources[name] = std::move(source);
    }
    return sources;
  }
};

// The texture a grid point's cell shows most at that corner: each layer is
// drawn over the ones below with its alpha.
i32 dominant_texture(const GridPointGr2& p) {
  const float alpha[4] = {1, float(255 - p.layer2_alpha_complement[0]) / 255, float(p.layer3_alpha[0]) / 255,
                          float(p.layer4_alpha[0]) / 255};
  float weight[4] = {1, 0, 0, 0};
  for (int k = 1; k < 4 && p.texture_index[k]; ++k) {
    for (int j = 0; j < k; ++j) weight[j] *= 1 - alpha[k];
    weight[k] = alpha[k];
  }
  return p.texture_index[std::max_element(weight, weight + 4) - weight];
}
i32 dominant_texture(const GridPointGri& p) {
  return p.texture_index[1] && 255 - p.alpha_complement > 127 ? p.texture_index[1] : p.texture_index[0];
}
i32 read_demo_grid(CityMapNode& n, const kvtools::Bytes& b, Plasma& h, Plasma& a, GridColumns<GridPointGr2>& g) {
  return n.read_grid_gr2(b.data(), u32(b.size()), h, a, g);
}
i32 read_demo_grid(CityMapNode& n, const kvtools::Bytes& b, Plasma& h, Plasma& a, GridColumns<GridPointGri>& g) {
  return n.read_grid_gri(b.data(), u32(b.size()), h, a, g);
}

// The node's grid as the game reads it; every road piece of the node: the
// terrain height 0 at its centre, every grid point and sample of its square
// at 0, and the road the dominant texture at its centre.
template <class Point>
void expect_flat_road_ground(CityMapNode& node, const kvtools::Bytes& bytes) {
  Plasma heights, alphas;
  heights.init(node.grid_width, node.grid_height, 0);
  alphas.init(node.grid_width, node.grid_height, 0);
  GridColumns<Point> grid;
  ASSERT_EQ(read_demo_grid(node, bytes, heights, alphas, grid), 1) << node.name;
  grid_cells_clear();
  const float cs = float(node.map->get_cell_size());
  i32 pieces = 0;
  for (MapItem* item = node.first_item(); item; item = CityMapNode::next_in_node(*item)) {
    if (item->kind != kMapRoad) continue;
    ++pieces;
    SCOPED_TRACE(std::string(node.name) + " road at " + std::to_string(item->x) + " " + std::to_string(item->y));
    const float gx = (item->x - float(node.origin_x)) / cs, gy = (item->y - float(node.origin_y)) / cs;
    EXPECT_EQ(heights.get_height(gx, gy, 0), 0.0f);
    const i32 half = i32(512 / cs);
    ASSERT_TRUE(gx - float(half) >= 0 && gy - float(half) >= 0 && gx + float(half) <= float(node.grid_width) &&
                gy + float(half) <= float(node.grid_height));
    for (i32 x = i32(gx) - half; x <= i32(gx) + half; ++x)
      for (i32 y = i32(gy) - half; y <= i32(gy) + half; ++y) {
        const Point& p = grid[size_t(x)][size_t(y)];
        EXPECT_EQ(p.height, 0) << x << " " << y;
        for (const GridSample& s : p.samples) EXPECT_EQ(s.height, 0) << x << " " << y;
      }
    const i32 t = dominant_texture(grid[size_t(gx)][size_t(gy)]);
    ASSERT_TRUE(t >= 1 && size_t(t) <= node.texture_table.size()) << t;
    EXPECT_STREQ(node.texture_table[size_t(t - 1)].data(), "road");
  }
  EXPECT_GT(pieces, 0) << node.name;
}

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

// The demo maps as a new game adds their cities: every object names a demo
// type, between them every type is placed, footprints cover whole tiles and
// never share one, restaurants stand by the street and road pieces meet at
// every edge point that is not on the world's edge.
TEST_F(MapItemDemoTest, DemoMapsPlaceEveryTypeOnWholeTilesByTheStreet) {
  write_demo_maps();
  map_item_res.init();
  kvtest::BoxRecorder boxes;
  std::vector<i32> placed(size_t(map_item_res.count() + 1), 0);
  const struct {
    u16 city_res_id;
    i32 per_kind[8];  // items of kinds 0-7
  } cities[] = {{1, {0, 4, 4, 2, 1, 2, 19, 2}}, {2, {0, 3, 2, 1, 1, 1, 4, 1}}};
  for (const auto& c : cities) {
    City& city = *city_array[city_array.add(0, 0, c.city_res_id)];
    CityMap& map = *city.get_city_map();
    const float world_x = map.world_box[3], world_y = map.world_box[4];
    std::vector<MapItem*> items, roads;
    for (i32 n = 1; n <= map.node_count(); ++n)
      for (MapItem* item = map.get_node(n)->first_item(); item; item = CityMapNode::next_in_node(*item)) {
        items.push_back(item);
        if (item->kind == kMapRoad) roads.push_back(item);
      }
    i32 per_kind[8] = {};
    std::vector<u16> taken(size_t(city.size_x) * size_t(city.size_y), 0);
    for (MapItem* item : items) {
      const MapItemInfo* info = map_item_res[i32(item->type_number)];
      ASSERT_NE(info, nullptr) << c.city_res_id;
      ++placed[item->type_number];
      ++per_kind[item->kind];
      Vector3 pos;
      item->get_position(pos);
      // The footprint in tiles, centred on the position.
      i32 w = 1, h = 1;
      const MapItemFirmInfo* firm = item->kind == kMapFirm ? map_item_res[i32(item->type_number)]->as_firm() : nullptr;
      const MapItemBuildingInfo* bld =
          item->kind == kMapBuilding ? map_item_res[i32(item->type_number)]->as_building() : nullptr;
      const i32 type = firm ? firm->building_type : bld ? bld->building_type : 0;
      if (type) w = building_res[type].width, h = building_res[type].height;
      if (item->kind == kMapEmptySpace) {
        const MapItemEmptySpaceInfo* lot = map_item_res[i32(item->type_number)]->as_empty_space();
        w = lot->number_1, h = lot->number_2;
      }
      // Place buildings keep a square of 4 x 4 tiles for their PLACE rows.
      if (item->kind == kMapRoad || item->kind == kMapPlaceBuilding) w = h = 4;
      const float min_x = pos.x - float(w) * 128, min_y = pos.y - float(h) * 128;
      EXPECT_EQ(std::fmod(min_x, 256.0f), 0) << info->name << " at " << pos.x;
      EXPECT_EQ(std::fmod(min_y, 256.0f), 0) << info->name << " at " << pos.y;
      for (i32 ty = i32(min_y) / 256; ty < i32(min_y) / 256 + h; ++ty)
        for (i32 tx = i32(min_x) / 256; tx < i32(min_x) / 256 + w; ++tx) {
          ASSERT_TRUE(city.in_grid(tx, ty)) << info->name << " " << tx << " " << ty;
          u16& cell = taken[size_t(tx) + size_t(ty) * size_t(city.size_x)];
          EXPECT_EQ(cell, 0) << info->name << " shares tile " << tx << " " << ty;
          cell = u16(item->type_number);
        }
      if (item->kind == kMapFirm) {
        bool by_street = false;
        for (MapItem* road : roads)
          by_street = by_street || (std::fabs(road->x - pos.x) <= 1024 && std::fabs(road->y - pos.y) <= 1024);
        EXPECT_TRUE(by_street) << info->name;
      }
    }
    for (i32 k = 0; k < 8; ++k) EXPECT_EQ(per_kind[k], c.per_kind[k]) << c.city_res_id << " kind " << k;

    // Every edge point of a piece, turned by its heading, is another
    // piece's edge point or lies on the world's edge.
    std::vector<Vector3> edge_points;
    std::vector<size_t> owner;
    for (size_t r = 0; r < roads.size(); ++r) {
      const double quarters = roads[r]->get_angle_x() / (M_PI / 2);
      EXPECT_NEAR(quarters, std::round(quarters), 1e-5);
      const RoadLaneModel* lanes = road_res_2.get_model_by_name(map_item_res[i32(roads[r]->type_number)]->model_name);
      ASSERT_NE(lanes, nullptr);
      D3DMATRIX turn;
      matrix_rotation_z(turn, roads[r]->get_angle_x());
      for (const RoadLanePoint& p : lanes->points) {
        if (std::fabs(std::fabs(p.x) - 512) > 0.5f && std::fabs(std::fabs(p.y) - 512) > 0.5f) continue;
        edge_points.push_back(Vector3(p.x * turn.m[0][0] + p.y * turn.m[1][0] + roads[r]->x,
                                      p.x * turn.m[0][1] + p.y * turn.m[1][1] + roads[r]->y, 0));
        owner.push_back(r);
      }
    }
    EXPECT_FALSE(edge_points.empty());
    for (size_t i = 0; i < edge_points.size(); ++i) {
      const Vector3& p = edge_points[i];
      bool met = std::fabs(p.x) < 0.5f || std::fabs(p.y) < 0.5f || std::fabs(p.x - world_x) < 0.5f ||
                 std::fabs(p.y - world_y) < 0.5f;
      for (size_t j = 0; j < edge_points.size() && !met; ++j)
        met = owner[j] != owner[i] && std::fabs(edge_points[j].x - p.x) < 0.5f &&
              std::fabs(edge_points[j].y - p.y) < 0.5f;
      EXPECT_TRUE(met) << c.city_res_id << ": edge point " << p.x << " " << p.y << " of piece " << owner[i] + 1;
    }
  }
  for (i32 t = 1; t <= map_item_res.count(); ++t) EXPECT_GT(placed[size_t(t)], 0) << map_item_res[t]->name;
  // Building the contents makes the restaurants, and the demo content does
  // not yet hold every floor plan their building types name.
  for (const auto& call : boxes.calls)
    if (call.text.rfind("The floor bitmap", 0) != 0) ADD_FAILURE() << call.text;
}

// The contents of Harbourton's map items: what each kind makes, kept in its
// item; removed with the map and made again.
class CityContentsTest : public MapItemDemoTest {
 protected:
  void SetUp() override {
    MapItemDemoTest::SetUp();
    const auto source = kvtools::read_scene_map_source(fs::path(kvtest::source_dir()) / "content/MAP/HARBOUR.scenemap");
    for (const auto& [file, bytes] : kvtools::make_scene_map_archives(source))
      kvtest::write_file("MAP/HARBOUR/" + file, bytes);
    map_item_res.init();
    views.on_make_place_building = [](u16 c, float x, float y, float z, float heading, u16) -> Occupier* {
      auto* p = new TestFirm;  // any land occupier will do
      p->building_type = kSmallSteak;
      p->place(c, {x, y, z}, heading);
      return p;
    };
    views.on_create_place = [this](u16 building, u8 name_code, u8, const char* script) {
      places.push_back(std::to_string(building) + " " + std::to_string(name_code) + " " + script);
    };
  }
  void TearDown() override {
    city_array.deinit();
    decor_array.deinit();
    map_item_array.deinit();
    MapItemDemoTest::TearDown();
  }
  static std::vector<MapItem*> items_of(City& city) {
    std::vector<MapItem*> items;
    CityMap& map = *city.get_city_map();
    for (i32 n = 1; n <= map.node_count(); ++n)
      for (MapItem* item = map.get_node(n)->first_item(); item; item = CityMapNode::next_in_node(*item))
        items.push_back(item);
    return items;
  }
  std::vector<std::string> places;
};

TEST_F(CityContentsTest, EveryKindMakesItsObjectAndTheMapRemovesThem) {
  kvtest::BoxRecorder boxes;
  City& city = *city_array[city_array.add(0, 0, kHarbourton)];
  std::vector<i32> lights;
  const auto check_built = [&] {
    EXPECT_EQ(city.decor_count(), 4);
    EXPECT_EQ(city.firm_count(), 4);
    EXPECT_EQ(city.building_count(), 6);  // restaurants are buildings too
    EXPECT_EQ(city.empty_space_count(), 1);
    EXPECT_EQ(city.place_building_count(), 2);  // the arena and the intro's stage
    for (MapItem* item : items_of(city)) {
      if (item->kind == kMapTerrainObject) {
        const Decor* d = decor_array[item->decor_number];
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->placed_position.x, item->x);
        EXPECT_EQ(d->placed_heading, item->angle_x);
        EXPECT_EQ(d->city, city.city_no);
        EXPECT_EQ(d->scale, item->get_extra() > 0 ? item->get_extra() : 1.0f);
      }
      if (item->kind >= kMapFirm && item->kind <= kMapPlaceBuilding) {
        const Occupier* o = occupier_array[i32(item->object_number)];
        ASSERT_NE(o, nullptr) << int(item->kind);
        EXPECT_EQ(o->kind, item->kind == kMapFirm         ? kFirmKind
                           : item->kind == kMapBuilding   ? kBuildingKind
                           : item->kind == kMapEmptySpace ? kEmptySpaceKind
                                                          : kPlaceBuilding);
      }
      if (item->kind == kMapStreetLight) {
        ASSERT_TRUE(roads::street_light_exists(i32(item->object_number)));
        EXPECT_EQ(roads::street_light_position(i32(item->object_number)).x, item->x);
        lights.push_back(i32(item->object_number));
      }
    }
  };
  check_built();
  ASSERT_FALSE(lights.empty());
  // The arena, whose script the scenario gives, and the intro's stage,
  // which plays the script its map item names.
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(
      std::count_if(places.begin(), places.end(),
                    [](const std::string& p) { return p.size() > 10 && p.substr(p.size() - 10) == " Intro.txt"; }),
      1);
  for (MapItem* item : items_of(city))
    if (item->kind == kMapBuilding) {
      const MapItemBuildingInfo* info = map_item_res[i32(item->type_number)]->as_building();
      Building* b = occupier_array[i32(item->object_number)]->as_building();
      EXPECT_EQ(b->quality, info->value);
      EXPECT_EQ(b->road_name_id, info->street_name);
    }

  city.unbuild_from_map();
  for (const i32 n : lights) EXPECT_FALSE(roads::street_light_exists(n));
  lights.clear();
  EXPECT_EQ(city.decor_count(), 0);
  EXPECT_EQ(city.firm_count() + city.building_count() + city.empty_space_count() + city.place_building_count(), 0);
  city.build_from_map(u32(-1));
  check_built();
  // Built once: a second build changes nothing.
  city.build_from_map(u32(-1));
  EXPECT_EQ(city.firm_count(), 4);

  // A saved game's build: the map without its contents.
  city.unbuild_from_map();
  city.build_from_map(u32(-1) & ~8u);
  EXPECT_EQ(city.decor_count() + city.firm_count() + city.building_count(), 0);
  EXPECT_TRUE(items_of(city).empty());
  for (const auto& call : boxes.calls)
    if (call.text.rfind("The floor bitmap", 0) != 0) ADD_FAILURE() << call.text;
}

// The demo rival of HB_STEAK takes its figures from RIVAL1 once, when the
// city is built; a saved copy keeps them without applying again.
TEST_F(CityContentsTest, TheDemoRivalRunsItsStatisticsScript) {
  const fs::path scripts = fs::path(kvtest::source_dir()) / "content/RESOURCE";
  for (const char* file : {"SSCRIPT.RES", "CCSCRIPT.RES", "RANDCUST.RES", "CANIM.RES", "FSCRIPT.RES", "TILEGAME.RES"})
    kvtest::write_file(std::string("RESOURCE/") + file,
                       kvtools::pack_script_folder(scripts / (std::string(file) + ".scripts")));
  script_res.init();
  // The demo's restaurant and company constants.
  std::string firm_text = kvtools::read_text_file(scripts / "GAMEPLAY.RES.gameplay/FIRM");
  firm_text = firm_text.substr(0, firm_text.rfind("\n~") + 1);
  set_constants("{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n" + firm_text);
  FirmArray::load_constants();
  group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
  group_array.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255));
  kvtest::BoxRecorder boxes;
  City& city = *city_array[city_array.add(0, 0, kHarbourton)];
  Firm* rival = nullptr;
  for (MapItem* item : items_of(city))
    if (item->kind == kMapFirm && std::string(map_item_res[i32(item->type_number)]->name) == "HB_STEAK")
      rival = occupier_array[i32(item->object_number)]->as_firm();
  ASSERT_NE(rival, nullptr);
  ASSERT_NE(rival->get_ai_group(), nullptr);
  EXPECT_STREQ(rival->ai_script_name, "RIVAL1");
  EXPECT_EQ(rival->ai_script_applied, 1);
  EXPECT_EQ(rival->overall_rating, 62);
  EXPECT_EQ(rival->food_rating, 70.0f);
  EXPECT_EQ(rival->customer_history[kThisMonth], 1650);
  EXPECT_EQ(rival->seat_history[kThisMonth], 48);
  EXPECT_FLOAT_EQ(rival->satisfaction_history[kThisMonth], 68.5f);
  EXPECT_EQ(rival->revenue_history[kThisMonth], 18500.0f);
  EXPECT_EQ(rival->expense_history[kThisMonth], 14200.0f);
  EXPECT_EQ(rival->open_time, 660.0f);
  EXPECT_EQ(rival->close_time, 1380.0f);
  EXPECT_EQ(rival->last_admission_time, 1320.0f);
  const Group& company = *group_array[2];
  EXPECT_EQ(company.revenue_history[kThisMonth], 18500.0f);
  EXPECT_FLOAT_EQ(company.satisfaction_history[kThisMonth], 68.5f / float(company.firm_count()));

  // Its door links to the nearest walker node of the street in front.
  ASSERT_GT(roads::piece_count(city), 0);
  Item tpl;
  tpl.init(item_res.search_item("DOOR1"), 0, 16, 47);  // on the front, towards the quay road
  rival->door_item = u32(item_array.create_item(tpl));
  ASSERT_NE(rival->get_door(), nullptr);
  rival->street_entry_node = rival->street_exit_node = 0;
  rival->link_door_to_street();
  ASSERT_NE(rival->street_entry_node, 0u);
  EXPECT_EQ(rival->street_exit_node, rival->street_entry_node);
  const RoadDoor* door = city.road_system->find_firm_nodes(rival->record_no);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->node_a, rival->street_entry_node);
  EXPECT_EQ(door->node_b, rival->street_entry_node);
  // A door far from every road keeps the nodes it had.
  const u32 kept = rival->street_entry_node;
  tpl.init(item_res.search_item("DOOR1"), 0, 2000, 2000);
  rival->door_item = u32(item_array.create_item(tpl));
  rival->link_door_to_street();
  EXPECT_EQ(rival->street_entry_node, kept);
  rival->door_item = 0;
  item_array.deinit();

  // Saved and read back in record order, as a saved game holds them.
  ByteWriter w;
  for (i32 i = 1; i <= rival->record_no; ++i) occupier_array.write_occupier(w, i);
  const std::vector<u8> image(w.data(), w.data() + w.size());
  OccupierArray loaded;
  ByteReader r(image.data(), image.size());
  for (i32 i = 1; i <= rival->record_no; ++i) ASSERT_TRUE(loaded.read_occupier(r)) << i;
  const Firm* back = loaded[rival->record_no]->as_firm();
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->get_ai_script(), nullptr);
  EXPECT_EQ(back->overall_rating, 62);
  EXPECT_EQ(back->revenue_history[kThisMonth], 18500.0f);
  loaded.deinit();
  for (const auto& call : boxes.calls)
    if (call.text.rfind("The floor bitmap", 0) != 0) ADD_FAILURE() << call.text;
  city_array.deinit();
  group_array.deinit();
  script_res.release();
  firm_const = FirmConst{};
}

TEST_F(CityContentsTest, APlaceBuildingWithoutAPlaceNameGetsNoPlace) {
  // Millbrook's stage, its place name one the table does not hold.
  const std::string text =
      kvtools::make_map_place_text({"STAGE", "Nowhere Hall", "SCENARIO_SANDBOX", "SCRIPT\\STAGE.SCR"});
  kvtest::write_file("RESOURCE/MAP_PLACE.RES",
                     kvtools::make_res_lx({{"STAGE", kvtools::Bytes(text.begin(), text.end())}}));
  map_item_res.init();
  const auto source = kvtools::read_scene_map_source(fs::path(kvtest::source_dir()) / "content/MAP/MILLBRK.scenemap");
  for (const auto& [file, bytes] : kvtools::make_scene_map_archives(source))
    kvtest::write_file("MAP/MILLBRK/" + file, bytes);
  kvtest::BoxRecorder boxes;
  City& city = *city_array[city_array.add(0, 0, 2)];
  EXPECT_EQ(city.place_building_count(), 1);
  EXPECT_TRUE(places.empty());
}

// What `CityArray::add` does in turn: the terrain check before the city is
// filed, the grid from the scene map, the number before the contents, the
// contents before the file (its lights after the map's, its boxes in the
// new city).
TEST_F(CityContentsTest, CityArrayAddBuildsTheMapBeforeReadingTheFile) {
  CityFileSections s;
  s.version = 13;
  s.width = s.height = 8;
  s.heights.assign(s.corner_count(), 0);
  const cityfile::Forms f = cityfile::forms_of(s.version);
  ASSERT_NE(f.land, cityfile::Form::t9);
  s.old_textures.assign(s.corner_count(), {});
  s.lights = {{111, 222, 3, 0, ""}, {333, 444, 5, 0, ""}};
  s.boxes = {{0, 0, 0, 100, 100, 50}};
  kvtest::write_file("CITY/HARBOURTON.MAP", kvtools::write_city_file(s));
  city_file_array.init();
  kvtest::BoxRecorder boxes;

  fs::rename("MAP/HARBOUR/HARBOUR_HARBOUR.res", "MAP/HARBOUR/kept.res");
  EXPECT_FATAL(city_array.create_city(i16(kHarbourton)), "New terrain not found");
  EXPECT_EQ(city_array.size(), 0);
  EXPECT_EQ(map_item_array.size(), 0);
  fs::rename("MAP/HARBOUR/kept.res", "MAP/HARBOUR/HARBOUR_HARBOUR.res");

  city_array.add(0, 0, kHarbourton);  // the first record goes to another city
  const i32 record = city_array.create_city(i16(kHarbourton));
  ASSERT_EQ(record, 2);
  City& city = *city_array[record];
  EXPECT_EQ(city.size_x, 32);  // the map's world, not the file's header
  EXPECT_GT(roads::piece_count(city), 0);
  std::vector<u32> map_lights;
  for (MapItem* item : items_of(city)) {
    if (item->kind == kMapStreetLight) map_lights.push_back(item->object_number);
    if (item->kind >= kMapFirm && item->kind <= kMapPlaceBuilding) {
      EXPECT_EQ(occupier_array[i32(item->object_number)]->city_no, record);
    }
  }
  ASSERT_FALSE(map_lights.empty());
  ASSERT_EQ(city.street_lights.size(), map_lights.size() + 2);
  EXPECT_TRUE(std::equal(map_lights.begin(), map_lights.end(), city.street_lights.begin()));
  EXPECT_EQ(roads::street_light_position(i32(city.street_lights[map_lights.size()])).x, 111);
  EXPECT_EQ(roads::street_light_position(i32(city.street_lights.back())).x, 333);
  EXPECT_EQ(city.city_box_count(), 1);
  EXPECT_EQ(city_array[1]->city_box_count(), 0);
  for (const u32 light : std::vector<u32>(city.street_lights))
    if (roads::street_light_exists(i32(light))) roads::remove_street_light(i32(light));
  city_file_array.deinit();
}

// The road cache beside the map: a menu map's roads make no road plots; a
// cache newer than the node archive gives the pieces, an older one gives
// way to the map items.
TEST_F(CityContentsTest, CityArrayAddTakesRoadsFromTheCacheOrTheMapItems) {
  const auto road_items = [](City& city) {
    i32 made = 0, items = 0;
    for (MapItem* item : items_of(city))
      if (item->kind == kMapRoad) {
        ++items;
        made += item->object_number != 0;
      }
    return std::pair{made, items};
  };
  auto source = kvtools::read_scene_map_source(fs::path(kvtest::source_dir()) / "content/MAP/HARBOUR.scenemap");
  const std::string first = source.nodes[0].node.name;
  const std::string cache = "MAP/HARBOUR/" + first + ".ctr";
  fs::remove(cache);
  City& plain = *city_array[city_array.add(0, 0, kHarbourton)];
  const i32 pieces = roads::piece_count(plain);
  ASSERT_GT(pieces, 0);
  EXPECT_EQ(road_items(plain).first, road_items(plain).second);
  const i32 plots = road_occupier_array.size();
  EXPECT_EQ(plots, pieces);
  ASSERT_TRUE(fs::exists(cache));

  // Newer than the archive: every piece from the cache.
  const fs::path archive = "MAP/HARBOUR/HARBOUR_" + first + ".res";
  fs::last_write_time(archive, fs::last_write_time(cache) - std::chrono::hours(1));
  City& cached = *city_array[city_array.add(0, 0, kHarbourton)];
  EXPECT_EQ(roads::piece_count(cached), pieces);
  EXPECT_EQ(road_items(cached).first, 0);
  EXPECT_EQ(road_occupier_array.size(), 2 * plots);
  // Older than the archive: the map items again.
  fs::last_write_time(archive, fs::last_write_time(cache) + std::chrono::hours(1));
  City& stale = *city_array[city_array.add(0, 0, kHarbourton)];
  EXPECT_EQ(roads::piece_count(stale), pieces);
  EXPECT_EQ(road_items(stale).first, road_items(stale).second);
  EXPECT_EQ(road_occupier_array.size(), 3 * plots);

  // A menu map: pieces from its items, and no plots.
  for (auto& node : source.nodes) node.node.name = "Menu" + node.node.name;
  fs::remove_all("MAP/HARBOUR");
  for (const auto& [file, bytes] : kvtools::make_scene_map_archives(source))
    kvtest::write_file("MAP/HARBOUR/" + file, bytes);
  // The game looks its archive entries up in capitals.
  for (const auto& n : source.nodes) {
    std::string entry = n.node.name;
    for (char& c : entry) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string script = kvtools::make_scene_script(n.script);
    std::vector<kvtools::ResRecord> records = {{entry + ".STG", kvtools::Bytes(script.begin(), script.end())}};
    if (n.has_ground)
      records.push_back({entry + (n.ground.layered ? ".GR2" : ".GRI"), kvtools::make_grid_file(n.ground)});
    kvtest::write_file("MAP/HARBOUR/HARBOUR_" + n.node.name + ".res", kvtools::make_res_lx(records));
  }
  City& menu = *city_array[city_array.add(0, 0, kHarbourton)];
  EXPECT_EQ(roads::piece_count(menu), pieces);
  EXPECT_EQ(road_items(menu).first, road_items(menu).second);
  EXPECT_EQ(road_occupier_array.size(), 3 * plots);
  EXPECT_TRUE(fs::exists("MAP/HARBOUR/Menu" + first + ".ctr"));
}

// Road pieces lie on flat road ground in both demo cities, whatever way
// their node is given turned.
TEST_F(MapItemDemoTest, RoadPiecesLieOnFlatRoadGround) {
  const auto sources = write_demo_maps();
  map_item_res.init();
  for (u16 city_res_id : {1, 2}) {
    CityMap& map = *city_array[city_array.add(0, 0, city_res_id)]->get_city_map();
    const kvtools::SceneMapSource& source = sources.at(map.map_name);
    ASSERT_EQ(size_t(map.node_count()), source.nodes.size());
    for (i32 n = 1; n <= map.node_count(); ++n) {
      CityMapNode& node = *map.get_node(n);
      const kvtools::SceneMapNodeSource& node_source = source.nodes[size_t(n - 1)];
      ASSERT_EQ(node_source.node.name, node.name);
      const kvtools::Bytes grid = kvtools::make_grid_file(node_source.ground);
      if (node_source.ground.layered)
        expect_flat_road_ground<GridPointGr2>(node, grid);
      else
        expect_flat_road_ground<GridPointGri>(node, grid);
    }
  }
}

// Millbrook's brook slope rises 6 units a cell northwards as drawn; the
// ground lookups stand on it, tile by tile, up to the map's far edge.
TEST_F(MapItemDemoTest, TheGroundLookupStandsOnMillbrooksDrawnSlope) {
  write_demo_maps();
  map_item_res.init();
  City& city = *city_array[city_array.add(0, 0, 2)];
  const CityMap& map = *city.get_city_map();
  ASSERT_STREQ(map.map_name, "MILLBRK");
  const float cell = float(map.get_cell_size());
  for (const auto& [x, y] :
       {std::pair{2400.0f, 2100.0f}, {3000.0f, 2700.0f}, {3500.0f, 3300.0f}, {2350.0f, 3700.0f}, {3950.0f, 3950.0f}}) {
    SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
    float drawn = 0, walked = 0, pitch = 0, roll = 0;
    ASSERT_TRUE(map.drawn_ground_height(x, y, drawn));
    EXPECT_NEAR(drawn, 6 * (y - 16 * cell) / cell, 0.5f);
    city.ground_height(x, y, walked);
    EXPECT_NEAR(walked, drawn, 0.5f);
    // A car there leans by the slope's angle.
    city.ground_height_and_tilt(x, y, walked, 0, pitch, roll);
    EXPECT_NEAR(std::hypot(pitch, roll), std::atan(6 / cell), 0.01f);
  }
  // The street's corner stays flat.
  float street = 1;
  city.ground_height(1536, 1536, street);
  EXPECT_EQ(street, 0.0f);
  // The editor's city file holds the same ground.
  const CityFileSections file = kvtools::parse_city_file_source(
      kvtools::read_text_file(fs::path(kvtest::source_dir()) / "content/CITY/MILLBROOK.MAP.cityfile"));
  ASSERT_EQ(file.width, city.size_x);
  for (i32 x = 0; x <= city.size_x; ++x)
    for (i32 y = 0; y <= city.size_y; ++y)
      EXPECT_NEAR(file.heights[file.corner_index(u32(x), u32(y))], city.corner(x, y)->height, 0.5f) << x << " " << y;
}

}  // namespace
}  // namespace citytest
