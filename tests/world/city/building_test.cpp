// Buildings: initialisation, land and neighbourhood quality, restaurant
// costs, night lights, storeys, links and the saved images of buildings
// and plots.
#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "game/game_clock.h"
#include "game/tables/firm_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "gfx/bound_box.h"
#include "gfx/sys3d.h"
#include "mesh/actor.h"
#include "world/city/city_fixture.h"
#include "world/food/game_food_link.h"

using namespace citytest;

namespace {

Building& building(i32 record) { return *occupier_array[record]->as_building(); }

TEST_F(CityTest, BuildingInitDefaults) {
  new_city(8, 8);
  Building& b = building(occupier_array.add_building(1, {384, 384, 0}, 0, kLargeSteak, 3, 0));
  EXPECT_EQ(b.view, 50);
  EXPECT_EQ(b.sale_status, 1);
  EXPECT_EQ(b.aux_word, 0);
  EXPECT_FLOAT_EQ(b.land_value, 1.0f);
  ASSERT_EQ(b.storey_variants.size(), 4u);
  for (u16 v : b.storey_variants) {
    EXPECT_EQ(v, b.storey_variants[0]);
    EXPECT_LT(v, 15);
  }
  EXPECT_EQ(b.width(), 2);
  Building& seen = building(occupier_array.add_building(1, {1280, 1280, 0}, 0, kSmallSteak, 1, 30));
  EXPECT_EQ(seen.view, 30);
}

TEST_F(CityTest, BuildingLandQualityUsesTheTrueTileCount) {
  Building b;
  Building::lacocon1 = 0.8f;
  Building::lacocon2 = 0.2f;
  struct Case {
    i16 w, h;
    float quality;
    u8 answer;
  };
  // q / n x 0.8 + 200 / n x 0.2, at most 100; 256 tiles would be 0 as a
  // signed byte, 128 negative.
  for (const Case& c : {Case{1, 1, 100, 100}, Case{2, 2, 100, 30}, Case{16, 16, 25600, 80}, Case{16, 8, 12800, 80},
                        Case{0, 3, 100, 0}}) {
    b.tile_w = c.w, b.tile_h = c.h, b.quality = c.quality;
    EXPECT_EQ(b.land_quality(), c.answer) << c.w << "x" << c.h;
  }
}

TEST_F(CityTest, BuildingNeighbourhoodQualityWeighsEveryTile) {
  new_city(8, 8);
  // AVLACORG 1: around tile (2, 2) lie its own tile (100) and two tiles of
  // the 2 x 2 neighbour (30 each); the plot's tile counts for nothing.
  Building& own = building(occupier_array.add_building(1, {640, 640, 0}, 0, kSmallSteak, 1, 0));
  Building& next = building(occupier_array.add_building(1, {1024, 768, 0}, 0, kLargeSteak, 1, 0));
  occupier_array.add_empty_space(1, {384, 384, 0}, 0, 1, 1, 0);
  own.quality = 100;
  next.quality = 100;
  EXPECT_EQ(own.neighbourhood_quality(), 53);
  Building& alone = building(occupier_array.add_building(1, {128, 1920, 0}, 0, kSmallSteak, 1, 0));
  alone.quality = 10;
  EXPECT_EQ(alone.neighbourhood_quality(), alone.land_quality());
  alone.tile_w = 0;  // no tile of its own: nothing counted
  alone.tile_x = 100;
  EXPECT_EQ(alone.neighbourhood_quality(), 0);
}

TEST_F(CityTest, BuildingRestaurantCostsUseTheirOwnFirmType) {
  new_city(8, 8);
  TestFirm* steak = add_test_firm(1, {128, 128, 0}, kSmallSteak, {.firm_type = 0});
  TestFirm* french = add_test_firm(1, {768, 256, 0}, kFrenchLarge, {.firm_type = 1});
  Building& house = building(occupier_array.add_building(1, {1152, 128, 0}, 0, kTownHouse, 1, 0));
  // 1 x 1 x 2 x 2.0 x FIRM real: STEAK 1.00, FRENCH 1.20.
  EXPECT_FLOAT_EQ(french->maintenance_cost(2, 1, 1, 0), 4.8f);
  EXPECT_FLOAT_EQ(steak->maintenance_cost(2, 1, 1, 0), 4.0f);
  EXPECT_FLOAT_EQ(house.maintenance_cost(2, 1, 1, 0), 4.0f);
  EXPECT_FLOAT_EQ(french->maintenance_cost(2, 1, 1, 5), 3.6f);
  // (1500 + 800) x real + 50 x 200.
  EXPECT_FLOAT_EQ(french->build_cost(2, 1, 1, 1), 2760 + 10000);
  EXPECT_FLOAT_EQ(steak->build_cost(2, 1, 1, 0), 2300 + 10000);
  // (2 x 2 x 1.0 x 0.5 + 50 x 200) x 1.25.
  EXPECT_FLOAT_EQ(french->land_cost(), 12502.5f);
}

TEST_F(CityTest, BuildingNightLights) {
  struct Case {
    float minute;
    i32 light;
  };
  for (const Case& c :
       {Case{1260, 127}, Case{180, 127}, Case{360, 0}, Case{1080, 0}, Case{720, 0}, Case{0, 255}, Case{1440, 255}}) {
    EXPECT_EQ(Building::night_light(c.minute, false), c.light) << c.minute;
    EXPECT_EQ(Building::night_light(c.minute, true), 0) << c.minute;
  }
}

TEST_F(CityTest, BuildingNightLightsReachTheLinkActors) {
  new_city(8, 8);
  Building& house = building(occupier_array.add_building(1, {384, 384, 0}, 0, kTownHouse, 1, 0));
  TestFirm* firm = add_test_firm(1, {1152, 384, 0}, kSmallSteak, {.running = true});
  Actor lamp, sign;
  views.on_city_actor = [&](u32 id) { return id == 1 ? &lamp : id == 2 ? &sign : nullptr; };
  house.update();  // no links: nothing to light
  house.add_link(3);
  house.add_link(4);
  house.link_actors = {1, 9};  // the second actor is gone
  firm->add_link(5);
  firm->link_actors = {2};
  sign.enable_brightness_override(1);
  sign.set_brightness_override(200);
  const float saved = game_clock.minute;
  game_clock.minute = 1260;
  house.update();
  firm->update();
  EXPECT_EQ(lamp.brightness_override, 1);
  EXPECT_EQ(lamp.brightness, 127);
  EXPECT_EQ(sign.brightness_override, 0);  // the restaurant runs: off
  EXPECT_EQ(sign.brightness, 0);
  game_clock.minute = 720;
  house.update();
  EXPECT_EQ(lamp.brightness_override, 0);
  EXPECT_EQ(lamp.brightness, 0);
  // With the device's time-of-day lighting off, the actors are left alone.
  sys3d.time_of_day_lighting = 0;
  game_clock.minute = 1260;
  house.update();
  sys3d.time_of_day_lighting = 1;
  EXPECT_EQ(lamp.brightness_override, 0);
  EXPECT_EQ(lamp.brightness, 0);
  game_clock.minute = saved;
}

// A building without the default items its footprint gets (the large
// steak house's body and roof), for tests whose links are their own.
void clear_links(Building& b) {
  while (b.link_count() > 0) b.remove_link(1);
}

TEST_F(CityTest, BuildingLinksKeepOneActorEach) {
  new_city(8, 8);
  // The links are the test's own: the default body and roof go first.
  Building& b = building(occupier_array.add_building(1, {384, 384, 0}, 0, kLargeSteak, 1, 0));
  clear_links(b);
  std::vector<u32> released;
  views.on_release_city_actor = [&](u32 a) { released.push_back(a); };
  b.add_link(7);
  b.link_actors[0] = 41;
  b.add_link(9);
  EXPECT_EQ(released, (std::vector<u32>{41}));
  EXPECT_EQ(b.link_actors, (std::vector<u32>{0, 0}));
  EXPECT_EQ(b.get_supplier_link(2), 9);
  b.link_actors[1] = 42;
  b.remove_link(1);
  EXPECT_EQ(b.upgrade_links, (std::vector<u16>{9}));
  EXPECT_EQ(b.link_actors.size(), 1u);
  EXPECT_EQ(released.back(), 42u);
  // The interior view of a restaurant hides the buildings.
  views.on_shows_firm_interior = [](View3D*) { return true; };
  EXPECT_FALSE(b.is_visible_in_view(nullptr, 0));
}

// ---- upgrade links ----

i32 upgrade_item(const char* model) { return firm_upgrade_item_res.search_by_model_name(model); }

// The models of a building's links in list order; each link names the
// building and its own number.
std::vector<std::string> linked_models(Building& b) {
  std::vector<std::string> models;
  for (i32 i = 1; i <= b.link_count(); ++i) {
    const SupplierLink* link = supplier_link_array[b.get_supplier_link(i)];
    if (!link) {
      models.push_back("(deleted)");
      continue;
    }
    EXPECT_EQ(link->occupier, b.record_no);
    EXPECT_EQ(link->record, b.get_supplier_link(i));
    models.push_back(firm_upgrade_item_res[link->item].model_name);
  }
  EXPECT_EQ(b.link_actors.size(), size_t(b.link_count()));
  return models;
}

using Models = std::vector<std::string>;

TEST_F(CityTest, BuildingGetsTheDefaultItemsThatFitIt) {
  new_city(16, 16);
  const i16 cafe = firm_res.search("CAFE");
  // Demo items of default digit 0 on 1 x 1: AWNING1 (STEAK, ground floor),
  // SIGN1 (STEAK, first floor), PLANTER1 (SEAFOOD), LAMP1 (CAFE), and the
  // plain buildings' body BODYTOWN1 and roof ROOFTOWN (no firm type).
  struct Case {
    const char* what;
    u16 type, storeys;
    Models models;
  };
  i16 x = 128;
  for (const Case& c :
       {Case{"one storey", kSmallSteak, 1, {"AWNING1"}}, Case{"two storeys", kSmallSteak, 2, {"AWNING1", "SIGN1"}},
        Case{"its footprint's own body and roof", kLargeSteak, 3, {"BODY22A", "ROOF22"}},
        Case{"no firm type", kTownHouse, 2, {"BODYTOWN1", "ROOFTOWN"}}}) {
    Building& b = building(occupier_array.add_building(1, {float(x), 128, 0}, 0, c.type, c.storeys, 0));
    EXPECT_EQ(linked_models(b), c.models) << c.what;
    x = i16(x + 768);
  }
  // A restaurant goes by its own firm type and first storey, not by the
  // building type's firm type or the storey count.
  EXPECT_EQ(linked_models(*add_test_firm(1, {128, 1152, 0}, kSmallSteak, {.firm_type = 0})),
            (Models{"AWNING1", "SIGN1"}));
  EXPECT_EQ(linked_models(*add_test_firm(1, {896, 1152, 0}, kSmallSteak, {.firm_type = 0, .first_storey = 1})),
            (Models{"AWNING1"}));
  EXPECT_EQ(linked_models(*add_test_firm(1, {1664, 1152, 0}, kSmallSteak, {.firm_type = cafe})), (Models{"LAMP1"}));
}

TEST_F(CityTest, BuildingLinksGoWithTheBuildingAndTheirNumbersReturn) {
  new_city(8, 8);
  const i32 first = occupier_array.add_building(1, {128, 128, 0}, 0, kSmallSteak, 2, 0);
  const i32 other = occupier_array.add_building(1, {1152, 128, 0}, 0, kSmallSteak, 2, 0);
  const std::vector<u16> freed = building(first).upgrade_links;
  const std::vector<u16> kept = building(other).upgrade_links;
  ASSERT_EQ(freed.size(), 2u);
  occupier_array.del(u16(first));
  for (const u16 link : freed) EXPECT_TRUE(supplier_link_array.is_deleted(link)) << link;
  EXPECT_EQ(linked_models(building(other)), (Models{"AWNING1", "SIGN1"}));
  EXPECT_EQ(building(other).upgrade_links, kept);
  // A new building takes the freed numbers before new ones.
  std::vector<u16> again = building(occupier_array.add_building(1, {128, 1152, 0}, 0, kSmallSteak, 2, 0)).upgrade_links;
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, (std::vector<u16>{freed[0], freed[1]}));
}

TEST_F(CityTest, SupplierLinksAreRefusedWithoutABuilding) {
  new_city(8, 8);
  const i32 plot = occupier_array.add_empty_space(1, {1152, 128, 0}, 0, 1, 1, 0);
  const i32 house = occupier_array.add_building(1, {128, 1152, 0}, 0, kLargeSteak, 1, 0);
  const i32 gone = occupier_array.add_building(1, {128, 128, 0}, 0, kLargeSteak, 1, 0);
  occupier_array.del(u16(gone));
  clear_links(building(house));
  const i32 links = supplier_link_array.size();
  for (const i32 occupier : {0, gone, plot, occupier_array.size() + 1}) {
    EXPECT_EQ(supplier_link_array.add(upgrade_item("AWNING1"), occupier), 0) << occupier;
    game_food_link.add_supplier_link(upgrade_item("AWNING1"), occupier);
  }
  EXPECT_EQ(supplier_link_array.size(), links);
  // The game's new worlds link through the whole add.
  game_food_link.add_supplier_link(upgrade_item("LAMP1"), house);
  EXPECT_EQ(linked_models(building(house)), (Models{"LAMP1"}));
}

TEST_F(CityTest, ARestaurantLosesTheLinkTheNewItemReplaces) {
  new_city(8, 8);
  Building& house = building(occupier_array.add_building(1, {128, 128, 0}, 0, kSmallSteak, 2, 0));
  TestFirm* firm = add_test_firm(1, {1152, 128, 0}, kSmallSteak);
  // The second AWNING1 is the one dropped: searched from the last.
  supplier_link_array.add(upgrade_item("AWNING1"), firm->record_no);
  const u16 first = firm->get_supplier_link(1);
  ASSERT_EQ(linked_models(*firm), (Models{"AWNING1", "SIGN1", "AWNING1"}));
  const i32 awning = supplier_link_array.add(upgrade_item("AWNING2"), firm->record_no);
  EXPECT_EQ(linked_models(*firm), (Models{"AWNING1", "SIGN1", "AWNING2"}));
  EXPECT_EQ(firm->get_supplier_link(1), first);
  EXPECT_EQ(firm->get_supplier_link(3), awning);
  // A plain building keeps the links of the items it has replaced.
  supplier_link_array.add(upgrade_item("sign_blink"), house.record_no);
  supplier_link_array.add(upgrade_item("AWNING2"), house.record_no);
  EXPECT_EQ(linked_models(house), (Models{"AWNING1", "SIGN1", "sign_blink", "AWNING2"}));
}

TEST_F(CityTest, DeletingALinkUnlistsItFromItsBuilding) {
  new_city(8, 8);
  Building& b = building(occupier_array.add_building(1, {128, 128, 0}, 0, kSmallSteak, 2, 0));
  supplier_link_array.add(upgrade_item("LAMP1"), b.record_no);
  b.link_actors = {0, 31, 32};
  std::vector<u32> released;
  views.on_release_city_actor = [&](u32 a) { released.push_back(a); };
  const u16 sign = b.get_supplier_link(2);
  supplier_link_array.del(sign);
  EXPECT_TRUE(supplier_link_array.is_deleted(sign));
  EXPECT_EQ(linked_models(b), (Models{"AWNING1", "LAMP1"}));
  EXPECT_EQ(released, (std::vector<u32>{31, 32}));
  // Numbers of no live link change nothing.
  for (const i32 none : {i32(sign), 0, supplier_link_array.size() + 1}) supplier_link_array.del(none);
  EXPECT_EQ(linked_models(b), (Models{"AWNING1", "LAMP1"}));
}

TEST_F(CityTest, BuildingStoreys) {
  new_city(8, 8);
  Building& b = building(occupier_array.add_building(1, {512, 512, 10}, 0, kLargeSteak, 2, 0));
  Matrix4 m;
  b.storey_matrix(m, 300);
  EXPECT_FLOAT_EQ(m.m[3][0], 256);
  EXPECT_FLOAT_EQ(m.m[3][2], 310);
  BoundBox box, out;
  box.min = {-10, -20, 0};
  box.max = {10, 20, 5};
  b.storey_bounds(out, box, 100);
  EXPECT_FLOAT_EQ(out.min.x, 502);
  EXPECT_FLOAT_EQ(out.max.y, 532);
  EXPECT_FLOAT_EQ(out.min.z, 110);
  EXPECT_FLOAT_EQ(out.max.z, 115);
}

// ---- saved images ----

std::vector<u8> bytes_of(const ByteWriter& w) { return std::vector<u8>(w.data(), w.data() + w.size()); }

TEST_F(CityTest, BuildingAndPlotImagesRoundTrip) {
  new_city(8, 8);
  Building& b = building(occupier_array.add_building(1, {384, 384, 0}, 0.5f, kLargeSteak, 2, 0));
  clear_links(b);
  b.add_link(7);
  b.add_link(9);
  b.link_actors = {5, 6};
  b.quality = 12.5f;
  b.road_name_id = 3;
  const i32 plot = occupier_array.add_empty_space(1, {1280, 1280, 0}, 0.25f, 2, 1, 0);
  occupier_array[plot]->as_empty_space()->sale_status = 2;

  for (i32 record : {1, plot}) {
    ByteWriter first;
    occupier_array.write_occupier(first, u16(record));
    // Kind, world object 32, occupier 13, then 64 + 32 + links and
    // storeys, or the plot's 76.
    EXPECT_EQ(first.size(), record == 1 ? 1u + 32 + 13 + 64 + 32 + 4 + 4 + 6 : 1u + 32 + 13 + 76);
    OccupierArray loaded;
    for (i32 r = 1; r < record; ++r) loaded.add_empty_space(1, {1920, 1920, 0}, 0, 1, 1, 0);
    ByteReader in(first.data(), first.size());
    ASSERT_TRUE(loaded.read_occupier(in)) << record;
    ByteWriter again;
    loaded.write_occupier(again, u16(record));
    // Actors are not kept: the pointer word says only whether links follow.
    EXPECT_EQ(bytes_of(again), bytes_of(first)) << record;
    loaded.deinit();
  }
  ByteWriter saved;
  occupier_array.write_occupier(saved, 1);
  OccupierArray target;
  ByteReader in(saved.data(), saved.size());
  ASSERT_TRUE(target.read_occupier(in));
  EXPECT_EQ(target[1]->as_building()->link_actors, (std::vector<u32>{0, 0}));
  EXPECT_EQ(target[1]->as_building()->upgrade_links, (std::vector<u16>{7, 9}));
  target.deinit();
}

TEST_F(CityTest, BuildingImagesRefuseBadPieces) {
  new_city(8, 8);
  occupier_array.add_building(1, {384, 384, 0}, 0, kLargeSteak, 2, 0);
  ByteWriter w;
  occupier_array.write_occupier(w, 1);
  const std::vector<u8> good = bytes_of(w);
  auto refused = [](std::vector<u8> b) {
    OccupierArray target;
    ByteReader in(b.data(), b.size());
    const bool ok = target.read_occupier(in);
    const bool empty = target.size() == 0;
    target.deinit();
    return !ok && empty;
  };
  kvtest::BoxRecorder boxes;
  std::vector<u8> kind = good;
  kind[0] = 6;
  EXPECT_TRUE(refused(kind));
  EXPECT_TRUE(refused(std::vector<u8>(good.begin(), good.end() - 1)));
  std::vector<u8> city = good;
  city[1 + 32 + 3] = 9;  // city 9 is not live
  EXPECT_TRUE(refused(city));
  std::vector<u8> record = good;
  record[1 + 32] = 4;  // saved as record 4 into slot 1
  EXPECT_TRUE(refused(record));
  std::vector<u8> links = good;
  le::put(links.data() + 1 + 32 + 13 + 64 + 32, i32(100000));  // more links than bytes
  EXPECT_TRUE(refused(links));
  EXPECT_EQ(boxes.calls.size(), 5u);
}

}  // namespace
