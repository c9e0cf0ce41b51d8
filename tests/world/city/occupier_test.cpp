// Occupiers: footprints, marking the grid, land value, the adds and the
// deletion, restaurants back to plots and rebuilt, and the costs.
#include <array>
#include <cmath>

#include "lib/texture_source.h"
#include "world/city/city_fixture.h"

using namespace citytest;

namespace {

// A place building as the view makes it.
class TestPlace final : public LandOccupier {
 public:
  // Two tiles each way, so a place that marks the grid takes 2 x 2 = 4 cells. The marking test
  // below counts on that number.
  i32 width() override { return 2; }
  i32 height() override { return 2; }
};

// The occupier records of the grid cells, row by row.
std::vector<u16> grid(City& city) {
  // Cells are read row by row, so tile (x, y) ends up at index y * size_x + x. A cell of 0 is
  // free, any other value is the record number of the occupier that holds it.
  std::vector<u16> cells;
  for (i32 y = 0; y < city.size_y; ++y)
    for (i32 x = 0; x < city.size_x; ++x) cells.push_back(*city.occupier_cell(x, y));
  return cells;
}

using Rect = std::array<i32, 4>;
Rect rect(const Occupier& o) { return Rect{o.tile_x, o.tile_y, o.tile_w, o.tile_h}; }

// Passing 0 counts the free cells, which lets a test check the whole grid at once: an empty 8 x 8
// city gives 64. The grid is read afresh on each call, so the result reflects the adds and
// deletions made so far.
i32 cells_of(City& city, u16 record) {
  i32 n = 0;
  for (u16 cell : grid(city)) n += cell == record;
  return n;
}

TEST_F(CityTest, OccupierFootprints) {
  City& city = new_city(8, 8);
  // Width and height 1 centred on (384, 384): min 256, max 512, tile (1, 1).
  const i32 small = occupier_array.add_building(1, {384, 384, 0}, 0, kSmallSteak, 1, 0);
  Occupier& s = *occupier_array[small];
  EXPECT_EQ(rect(s), (Rect{1, 1, 1, 1}));
  // 3 x 2 turned by 90 degrees still takes 3 columns by 2 rows.
  const float quarter = 1.5707964f;
  // Centred on (896, 1536), 3 x 2 tiles reach from 512 to 1280 in x and from 1280 to 1792 in y. At
  // 256 units a tile that is columns 2 to 4 and rows 5 to 6.
  const i32 hall = occupier_array.add_building(1, {896, 1536, 0}, quarter, kLongHall, 1, 0);
  auto& h = static_cast<LandOccupier&>(*occupier_array[hall]);
  EXPECT_EQ(rect(h), (Rect{2, 5, 3, 2}));
  EXPECT_EQ(cells_of(city, u16(hall)), 6);
  // The last corner of the footprint, 2 + 3 - 1 and 5 + 2 - 1, must carry the record as well,
  // which catches a marking loop that stops one tile short.
  EXPECT_EQ(*city.occupier_cell(4, 6), hall);
  EXPECT_FLOAT_EQ(h.get_angle_x(), quarter);
  // The placement's origin is the footprint's first corner turned with it.
  EXPECT_NEAR(h.placement.m[3][0], 896 + 256, 1e-2f);
  // The unturned corner offset is (-384, -256). A quarter turn maps (x, y) to (-y, x) and so gives
  // (256, -384), the two offsets expected here.
  EXPECT_NEAR(h.placement.m[3][1], 1536 - 384, 1e-2f);
  EXPECT_EQ(city.building_count(), 2);
  // The city's buildings are counted from 1, so the second one added is number 2.
  EXPECT_EQ(city.get_building(2), occupier_array[hall]->as_building());
}

TEST_F(CityTest, OccupierOnTakenTilesKeepsTheFirstAndReportsOnce) {
  City& city = new_city(8, 8);
  const i32 first = occupier_array.add_building(1, {384, 384, 0}, 0, kSmallSteak, 1, 0);
  // The recorder has to exist before the clashing add, because the message box is raised during
  // that call.
  kvtest::BoxRecorder boxes;
  // A 2 x 2 building centred on (512, 512) wants tiles (1, 1) to (2, 2). The first building holds
  // (1, 1), so only three cells receive the new record.
  const i32 second = occupier_array.add_building(1, {512, 512, 0}, 0, kLargeSteak, 1, 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("Occupier 2: 1 1 Already occupied? (1 tiles taken)"), std::string::npos)
      << boxes.calls[0].text;
  EXPECT_EQ(*city.occupier_cell(1, 1), first);
  EXPECT_EQ(cells_of(city, u16(second)), 3);
  // Deleting the second leaves the first's tile alone.
  occupier_array.del(u16(second));
  EXPECT_EQ(*city.occupier_cell(1, 1), first);
  // Only the first building's single cell is still taken: 64 - 1 = 63. Deletion must compare a
  // cell with its own record before clearing it, or the shared tile would be freed too.
  EXPECT_EQ(cells_of(city, 0), 63);
  // Footprint tiles outside the grid are skipped.
  const i32 edge = occupier_array.add_building(1, {0, 0, 0}, 0, kLargeSteak, 1, 0);
  EXPECT_EQ(cells_of(city, u16(edge)), 1);
  EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST_F(CityTest, OccupierLandValueFromTheBitmap) {
  City& city = new_city(4, 4);
  // Columns run against the tiles' x: tile (x, y) is pixel 4 * y + 3 - x. The grey filler counts
  // as 1.0, so a lookup that misses its coloured pixel shows up as a wrong value.
  std::vector<std::array<u8, 3>> pixels(16, std::array<u8, 3>{90, 90, 90});
  // Tile (0, 0) is the top row's last pixel, tile (1, 0) the one before.
  pixels[3] = {204, 255, 204};
  pixels[2] = {0, 51, 0};
  pixels[4 * 3 + 0] = {102, 153, 102};  // tile (3, 3)
  pixels[4 * 2 + 2] = {51, 102, 51};    // tile (1, 2)
  // Written after the city was made and still found, since the bitmap is read only once a land
  // value is needed.
  kvtest::write_file("CITY/Harbourton_LV.BMP", land_bitmap(4, 4, pixels));
  // The 2 x 1 plot covers tiles (0, 0) and (1, 0), and its land value is the mean over its tiles:
  // (0.8 + 2.0) / 2 = 1.4.
  const i32 plot = occupier_array.add_empty_space(1, {256, 128, 0}, 0, 2, 1, 0);
  EXPECT_FLOAT_EQ(occupier_array[plot]->as_empty_space()->land_value, 1.4f);
  EXPECT_FLOAT_EQ(city.land_value_at(3, 3), 1.25f);
  EXPECT_FLOAT_EQ(city.land_value_at(1, 2), 1.5f);
  EXPECT_FLOAT_EQ(city.land_value_at(2, 2), 1.0f);
  // Centred on (384, 640), the building stands on tile (1, 2) alone and takes that tile's 1.5
  // unchanged.
  const i32 house = occupier_array.add_building(1, {384, 640, 0}, 0, kSmallSteak, 1, 0);
  EXPECT_FLOAT_EQ(occupier_array[house]->as_building()->land_value, 1.5f);
}

TEST_F(CityTest, OccupierLandValueWithoutAUsableBitmap) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  // This colour is worth 2.0 when the bitmap is accepted, so a result of 1.0 below proves that the
  // file was refused and not merely read as neutral.
  std::vector<std::array<u8, 3>> dark(16, std::array<u8, 3>{0, 51, 0});
  const std::vector<u8> good = land_bitmap(4, 4, dark);
  // Overwrites four bytes of a copy of the good file, lowest byte first. In the BMP header, offset
  // 30 holds the compression and offset 22 the height, where a negative height means that the rows
  // are stored top-down.
  auto patched = [&](size_t at, u32 value) {
    std::vector<u8> b = good;
    le::put(b.data() + at, value);
    return b;
  };
  std::vector<Case> cases = {
      {"compressed", patched(30, 1)},
      {"top-down", patched(22, u32(-4))},
      {"cut", std::vector<u8>(good.begin(), good.end() - 5)},
      {"8-bit", kvtools::encode_bmp8(4, 4, {0, 51, 0}, std::vector<u8>(16, 0))},
  };
  for (const Case& c : cases) {
    kvtest::write_file("CITY/Harbourton_LV.BMP", c.bytes);
    new_city(4, 4);
    // Set up anew in each pass, so the count of one box below belongs to this case's file alone.
    kvtest::BoxRecorder boxes;
    const i32 plot = occupier_array.add_empty_space(1, {512, 512, 0}, 0, 2, 2, 0);
    EXPECT_FLOAT_EQ(occupier_array[plot]->as_empty_space()->land_value, 1.0f) << c.what;
    // A second plot asks for land values again, yet the failed bitmap must not be reported a
    // second time for the same city.
    occupier_array.add_empty_space(1, {128, 128, 0}, 0, 1, 1, 0);
    ASSERT_EQ(boxes.calls.size(), 1u) << c.what;
    EXPECT_NE(boxes.calls[0].text.find("Harbourton_LV.BMP"), std::string::npos) << boxes.calls[0].text;
    // Both arrays are emptied so that the next pass's city gets record 1 again, the number the
    // adds name.
    occupier_array.deinit();
    city_array.deinit();
  }
  // A bitmap smaller than the grid: tiles it leaves out count 1.0.
  kvtest::write_file("CITY/Harbourton_LV.BMP", land_bitmap(2, 2, std::vector<std::array<u8, 3>>(4, {0, 51, 0})));
  // Columns are counted from the grid's far edge here too: the 2 x 2 pixels cover x 2 to 3 and y 0
  // to 1. Tile (3, 0) therefore has a pixel, while (0, 0) and (3, 3) have none.
  City& city = new_city(4, 4);
  EXPECT_FLOAT_EQ(city.land_value_at(3, 0), 2.0f);
  EXPECT_FLOAT_EQ(city.land_value_at(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(city.land_value_at(3, 3), 1.0f);
}

TEST_F(CityTest, OccupierLandValuesOfTheDemoCity) {
  const auto source = std::filesystem::path(kvtest::source_dir()) / "content/CITY/HARBOURTON_LV.BMP.texgen";
  // The expected values depend on the colours in the demo content's texture source, so recolouring
  // a district there changes them.
  kvtest::write_file("CITY/HARBOURTON_LV.BMP", kvtools::build_texture_source(source));
  City& city = new_city(32, 32);
  EXPECT_FLOAT_EQ(city.land_value_at(3, 2), 2.0f);    // harbour front
  EXPECT_FLOAT_EQ(city.land_value_at(20, 29), 0.8f);  // outskirts
  EXPECT_FLOAT_EQ(city.land_value_at(15, 15), 1.5f);  // centre
  EXPECT_FLOAT_EQ(city.land_value_at(5, 14), 1.25f);  // park
  EXPECT_FLOAT_EQ(city.land_value_at(30, 22), 1.0f);
}

TEST_F(CityTest, OccupierEmptyPlotKeepsViewZero) {
  City& city = new_city(8, 8);
  const i32 plot = occupier_array.add_empty_space(1, {256, 128, 0}, 0, 2, 1, 0);
  EmptySpace& e = *occupier_array[plot]->as_empty_space();
  EXPECT_EQ(e.view, 0);
  EXPECT_EQ(e.sale_status, 1);
  EXPECT_EQ(city.get_empty_space(1), &e);
  // 2 x 1 x 1.0 x 0.5 with no view part, x 1.25.
  EXPECT_FLOAT_EQ(e.land_cost(), 1.25f);
  // Initialised directly, a plot starts with view 50 even though the same trailing 0 is passed.
  // The array's add is what puts the requested view, 0 included, in place of that default.
  EmptySpace direct;
  direct.init(1, {128, 128, 0}, 0, 1, 1, 0);
  EXPECT_EQ(direct.view, 50);
}

TEST_F(CityTest, OccupierCostFormulas) {
  new_city(8, 8);
  // The last argument is the view, 10, which supplies the 10 x 200 = 2000 in the costs below.
  const i32 plot = occupier_array.add_empty_space(1, {256, 128, 0}, 0, 2, 1, 10);
  EmptySpace& e = *occupier_array[plot]->as_empty_space();
  struct Case {
    i16 storeys;
    i8 w, l, type;
    float build, upkeep;
  };
  // (1500 + extra storeys x 800) x w x l x FIRM real + 10 x 200, and
  // w x l x storeys x 2.0 x FIRM real.
  for (const Case& c : {Case{3, 2, 2, 1, 16880, 28.8f}, Case{1, 1, 1, 0, 3500, 2}, Case{0, 1, 2, 5, 4700, 0},
                        Case{2, 2, 1, 2, 7060, 8.8f}, Case{1, 1, 1, 40, 2000, 0}}) {
    // For the first case, type 1 has the factor 1.2: (1500 + 2 x 800) x 4 x 1.2 + 2000 = 16880,
    // with an upkeep of 4 x 3 x 2.0 x 1.2 = 28.8. Type 40 gets the factor 0, which leaves only the
    // view's 2000 and no upkeep.
    EXPECT_FLOAT_EQ(e.build_cost(c.storeys, c.w, c.l, c.type), c.build) << int(c.type);
    EXPECT_FLOAT_EQ(e.maintenance_cost(c.storeys, c.w, c.l, c.type), c.upkeep) << int(c.type);
  }
  // (2 x 1.0 x 1 x 0.5 + 10 x 200) x 1.25.
  EXPECT_FLOAT_EQ(e.land_cost(), 2501.25f);
}

TEST_F(CityTest, OccupierDeletionFreesListsAndRecords) {
  City& city = new_city(8, 8);
  const i32 a = occupier_array.add_building(1, {128, 128, 0}, 0, kSmallSteak, 1, 0);
  u16 firm = 0;
  add_test_firm(1, {768, 768, 0}, kLargeSteak, {}, &firm);
  const i32 b = occupier_array.add_building(1, {1664, 128, 0}, 0, kSmallSteak, 1, 0);
  const i32 plot = occupier_array.add_empty_space(1, {1664, 1664, 0}, 0, 1, 1, 0);
  EXPECT_EQ(city.firms, (std::vector<u16>{firm}));
  occupier_array.del(firm);
  EXPECT_TRUE(city.firms.empty());
  // Restaurants are listed apart from plain buildings, so deleting one leaves this list and its
  // order as they were.
  EXPECT_EQ(city.buildings, (std::vector<u16>{u16(a), u16(b)}));
  EXPECT_EQ(cells_of(city, firm), 0);
  EXPECT_TRUE(occupier_array.is_deleted(firm));
  // The record number is handed out again.
  EXPECT_EQ(occupier_array.add_building(1, {128, 1664, 0}, 0, kSmallSteak, 1, 0), firm);
  occupier_array.del(u16(plot));
  EXPECT_TRUE(city.empty_spaces.empty());
  // A kind outside 1 to 5 is left alone.
  occupier_array[a]->kind = 9;
  occupier_array.del(u16(a));
  EXPECT_FALSE(occupier_array.is_deleted(a));
  // The kind is put back because a deletion would otherwise go on skipping this occupier.
  occupier_array[a]->kind = kBuildingKind;
}

TEST_F(CityTest, OccupierPlaceBuildingsMarkOnlyWhenTheirTypeSaysSo) {
  City& city = new_city(8, 8);
  std::vector<u16> released;
  // The maker has to place the object itself: the footprint is worked out from the position and
  // from the size the class reports.
  views.on_make_place_building = [](u16 c, float x, float y, float z, float heading, u16) -> Occupier* {
    auto* p = new TestPlace;
    p->place(c, {x, y, z}, heading);
    return p;
  };
  views.on_place_type_marks = [](u16 type) { return type == 2; };
  views.on_release_place_building_actor = [&](u16 b) { released.push_back(b); };
  // Type 1 does not mark, so the place joins the city's list while all 64 cells stay free.
  const i32 quiet = occupier_array.add_place_building(1, {256, 256, 0}, 0, 1);
  EXPECT_EQ(cells_of(city, 0), 64);
  const i32 marking = occupier_array.add_place_building(1, {1024, 1024, 0}, 0, 2);
  EXPECT_EQ(cells_of(city, u16(marking)), 4);
  EXPECT_EQ(city.place_buildings, (std::vector<u16>{u16(quiet), u16(marking)}));
  // Deleting a place that never marked the grid must not touch another's cells. Its actor is
  // released by record number, once.
  occupier_array.del(u16(quiet));
  EXPECT_EQ(cells_of(city, u16(marking)), 4);
  EXPECT_EQ(city.place_buildings, (std::vector<u16>{u16(marking)}));
  EXPECT_EQ(released, (std::vector<u16>{u16(quiet)}));
  // Nothing made, nothing added.
  views.on_make_place_building = nullptr;
  EXPECT_EQ(occupier_array.add_place_building(1, {256, 256, 0}, 0, 1), 0);
  EXPECT_EQ(city.place_building_count(), 1);
}

// A road plot as the road builder makes it: 4 x 4 tiles under its piece.
class TestRoadLot final : public LandOccupier {
 public:
  i32 width() override { return 4; }
  i32 height() override { return 4; }
};

TEST_F(CityTest, OccupierRoadPlotsMarkTheRoadGrid) {
  City& city = new_city(8, 8);
  auto* lot = new TestRoadLot;
  // Placed before it is added, because the add receives nothing but the lot and marks the
  // footprint already stored in it. Centred on (1024, 1024), 4 x 4 tiles cover 2 to 5 both ways,
  // so (2, 5) is one of the corners.
  lot->place(1, {1024, 1024, 0}, 0);
  const i32 record = road_occupier_array.add_road(lot);
  ASSERT_EQ(record, 1);
  EXPECT_EQ(lot->kind, kRoadLotKind);
  i32 marked = 0;
  for (i32 y = 0; y < 8; ++y)
    for (i32 x = 0; x < 8; ++x) marked += *city.road_cell(x, y) == 1;
  EXPECT_EQ(marked, 16);
  EXPECT_EQ(*city.road_cell(2, 5), 1);
  EXPECT_EQ(cells_of(city, 0), 64);  // the occupier grid stays free
  // Clearing hands back the lot that was registered under the number and frees its road cells.
  EXPECT_EQ(city.clear_road_lot(1), lot);
  EXPECT_EQ(*city.road_cell(2, 5), 0);
  EXPECT_EQ(road_occupier_array.add_road(nullptr), 0);
}

TEST_F(CityTest, OccupierRestaurantBackToAPlot) {
  City& city = new_city(8, 8);
  u16 firm = 0;
  FirmFacts facts{.plot_pos = {768, 768, 0}, .plot_width = 2, .plot_length = 2};
  TestFirm* f = add_test_firm(1, {768, 768, 0}, kLargeSteak, facts, &firm);
  // Three values unlike each other, so the comparison below would notice a field that was lost or
  // swapped on the way to the plot.
  f->view = 70;
  f->sale_status = 3;
  f->road_name_id = 4;
  i32 refreshed = 0;
  views.on_refresh_city_view = [&] { ++refreshed; };
  const i32 plot = occupier_array.firm_to_empty_space(firm);
  ASSERT_NE(plot, 0);
  EmptySpace& e = *occupier_array[plot]->as_empty_space();
  const std::array<i32, 5> kept{e.view, e.sale_status, e.road_name_id, e.lot_width, e.lot_length};
  EXPECT_EQ(kept, (std::array<i32, 5>{70, 3, 4, 2, 2}));
  EXPECT_EQ(cells_of(city, u16(plot)), 4);
  EXPECT_TRUE(city.firms.empty());
  const i32 house = occupier_array.add_building(1, {128, 128, 0}, 0, kSmallSteak, 1, 0);
  // A plain building and a number without an occupier are both refused with 0, and the refusal
  // must come before anything is deleted: the house is still there afterwards.
  EXPECT_EQ(occupier_array.firm_to_empty_space(u16(house)), 0);
  EXPECT_EQ(occupier_array.firm_to_empty_space(999), 0);
  EXPECT_FALSE(occupier_array.is_deleted(house));
}

TEST_F(CityTest, OccupierRestaurantRebuiltInPlace) {
  City& city = new_city(8, 8);
  u16 firm = 0;
  FirmFacts facts{.plot_pos = {768, 768, 0}, .plot_width = 2, .plot_length = 2};
  TestFirm* f = add_test_firm(1, {768, 768, 0}, kLargeSteak, facts, &firm);
  f->road_name_id = 6;
  // A 1 x 1 on the 2 x 2 plot keeps the plot's first corner, tile (2, 2).
  EXPECT_EQ(occupier_array.rebuild_firm(firm, kSmallSteak, 1, 1, 1, 1, 1, "New", 0, 0), firm);
  Occupier* after = occupier_array[firm];
  // The rebuild reuses the same object under the same record, so pointers and record numbers held
  // elsewhere still lead to the restaurant.
  EXPECT_EQ(after, static_cast<Occupier*>(f));
  EXPECT_EQ(after->kind, kFirmKind);
  EXPECT_EQ(after->record_no, firm);
  EXPECT_EQ(after->as_building()->building_type, kSmallSteak);
  EXPECT_EQ(after->as_building()->road_name_id, 6);
  EXPECT_EQ(rect(*after), (Rect{2, 2, 1, 1}));
  // The old 2 x 2 footprint has to be cleared before the new one is marked, otherwise three stale
  // cells would keep the record.
  EXPECT_EQ(cells_of(city, firm), 1);
  EXPECT_EQ(city.firms, (std::vector<u16>{firm}));
  const i32 house = occupier_array.add_building(1, {128, 128, 0}, 0, kSmallSteak, 1, 0);
  EXPECT_EQ(occupier_array.rebuild_firm(u16(house), kSmallSteak, 1, 1, 1, 1, 1, "x", 0, 0), 0);
}

TEST_F(CityTest, OccupierWhetherARestaurantMayGo) {
  new_city(8, 8);
  u16 free_firm = 0, named = 0, kept = 0;
  add_test_firm(1, {128, 128, 0}, kSmallSteak, {}, &free_firm);
  add_test_firm(1, {640, 128, 0}, kSmallSteak, {.name_id = 5}, &named);
  // Each of the two refusals has a single cause: the restaurant before this one differs from the
  // free one only by its name id, this one only by its flag.
  add_test_firm(1, {1152, 128, 0}, kSmallSteak, {}, &kept)->flagged = true;
  const i32 house = occupier_array.add_building(1, {1664, 128, 0}, 0, kSmallSteak, 1, 0);
  EXPECT_TRUE(occupier_array.can_remove_firm(free_firm));
  EXPECT_FALSE(occupier_array.can_remove_firm(named));
  EXPECT_FALSE(occupier_array.can_remove_firm(kept));
  EXPECT_FALSE(occupier_array.can_remove_firm(u16(house)));
}

TEST_F(CityTest, OccupierDeletingACityDeletesItsOccupiers) {
  new_city(8, 8);
  new_city(8, 8);
  occupier_array.add_building(1, {128, 128, 0}, 0, kSmallSteak, 1, 0);
  // The same position as in city 1 raises no clash, as each city has a grid of its own.
  const i32 other = occupier_array.add_building(2, {128, 128, 0}, 0, kSmallSteak, 1, 0);
  city_array.del(1);
  EXPECT_TRUE(city_array.is_deleted(1));
  EXPECT_TRUE(occupier_array.is_deleted(1));
  EXPECT_FALSE(occupier_array.is_deleted(other));
  // Adding to a deleted city yields 0, the number that stands for no occupier.
  EXPECT_EQ(occupier_array.add_building(1, {128, 128, 0}, 0, kSmallSteak, 1, 0), 0);
}

}  // namespace
