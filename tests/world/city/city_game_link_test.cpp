// What the game object asks of the city through its seam.
#include "world/city/city_fixture.h"
#include "world/city/city_game_link.h"
#include "world/city/curve.h"
#include "world/city/decor.h"
#include "world/city/map_item_res.h"
#include "lib/res_writer.h"

using namespace citytest;

namespace {

// Builds a small city by hand, then checks each question and command of the link against it. One
// firm and two place buildings stand in city 1, so the counts also show that place buildings are
// not counted as firms.
TEST_F(CityTest, CityGameLinkAnswersTheGame) {
  CityGameLink link;
  link.init_ingame(IngameStep::city_array);
  new_city(8, 8);
  u16 firm = 0;
  add_test_firm(1, {128, 128, 0}, kSmallSteak, {}, &firm);
  // The double places itself in the city before it is handed back, so the callback must set the
  // type first and then call place.
  views.on_make_place_building = [](u16 c, float x, float y, float z, float heading, u16) -> Occupier* {
    auto* p = new TestFirm;  // any land occupier will do
    p->building_type = kSmallSteak;
    p->place(c, {x, y, z}, heading);
    return p;
  };
  // The firm is filed first and the two place buildings after it, so record 3 is the second of
  // them, the only building that answers name 40.
  views.on_place_name_id = [](u16 building) { return building == 3 ? 40 : 0; };
  occupier_array.add_place_building(1, {640, 640, 0}, 0, 1);
  occupier_array.add_place_building(1, {1152, 640, 0}, 0, 1);

  EXPECT_EQ(link.city_array_size(), 1);
  EXPECT_FALSE(link.city_deleted(1));
  EXPECT_TRUE(link.city_deleted(2));
  EXPECT_EQ(link.city_firm_count(1), 1);
  EXPECT_EQ(link.city_firm(1, 1), firm);
  EXPECT_EQ(link.city_firm(1, 2), 0);
  EXPECT_EQ(link.city_firm_count(5), 0);
  EXPECT_EQ(link.find_place_building(40), 3);
  EXPECT_EQ(link.find_place_building(41), 0);
  link.del_occupier(firm);
  EXPECT_EQ(link.city_firm_count(1), 0);

  // TearDown empties these arrays again, so a second deinit must do no harm.
  for (IngameStep step : {IngameStep::occupier_array, IngameStep::road_occupier_array, IngameStep::city_box_array,
                          IngameStep::city_array})
    link.deinit_ingame(step);
  EXPECT_EQ(occupier_array.size(), 0);
  EXPECT_EQ(link.city_array_size(), 0);
}

}  // namespace

namespace {

// The decor table and the map item types load and go at their steps; the
// in-game steps empty the decor and curve arrays.
TEST_F(CityTest, CityGameLinkLoadsDecorAndMapItemTypes) {
  CityGameLink link;
  kvtest::write_file("MODEL/EXTERIOR/DECOR/BENCH.SMO", {0});
  // The type is found by X, the name in its N line, not by the record name T1. Its M line gives
  // kind 6.
  kvtest::write_file("ITEM/OBJECT/CITY_pro.res",
                     kvtools::make_res_lx({{"T1", {'a', ' ', '1', '\r', '\n', 'M',  ' ', 'I', ' ', 'K',  ' ',
                                                   'R', 'o', 'a', 'd',  '\r', '\n', 'N', ' ', 'X', '\r', '\n'}}}));
  link.load(ResStep::map_item_res);
  link.load(ResStep::decor_info_array);
  EXPECT_EQ(map_item_res.find("X"), 1);
  EXPECT_EQ(map_item_res[1]->kind, 6u);

  link.init_ingame(IngameStep::decor_array);
  link.init_ingame(IngameStep::curve_array);
  DecorInfo* bench = decor_info_array.resolve("BENCH", "", false);
  const u32 d = decor_array.add_decor(0, 0, bench);
  curve_array.add_straight({0, 0, 0}, {1, 0, 0}, 0, 0);
  link.process_decor_info();
  link.deinit_ingame(IngameStep::decor_array);
  link.deinit_ingame(IngameStep::curve_array);
  EXPECT_TRUE(decor_array.is_deleted(d));
  EXPECT_EQ(curve_array.size(), 0);
  EXPECT_EQ(decor_info_array.count(), 0);  // its last user went

  // Resolved again with no decor using it, so this time the release itself has to empty the table.
  decor_info_array.resolve("BENCH", "", false);
  link.release(ResStep::decor_info_array);
  link.release(ResStep::map_item_res);
  EXPECT_EQ(decor_info_array.count(), 0);
  EXPECT_FALSE(map_item_res.loaded());
  // The suite shares one directory and TearDown clears only CITY, so these folders would stay for
  // later tests.
  std::filesystem::remove_all("MODEL");
  std::filesystem::remove_all("ITEM");
}

}  // namespace
