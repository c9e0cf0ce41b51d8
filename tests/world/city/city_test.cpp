// Cities: set-up from the CITY record, demand, recipe statistics, the
// ground under a point, camera limits, restaurant demand and city boxes.
#include <array>
#include <cmath>

#include "game/tables/recipe_res.h"
#include "world/city/city_fixture.h"
#include "world/city/city_map.h"

using namespace citytest;

namespace {

// A 10 x 8 city has 11 x 9 corners, so cell (9, 7) and corner (10, 8) are the last of their grids;
// an error in either size shows there first.
TEST_F(CityTest, InitTakesTheRecordAndTheConstants) {
  City& city = new_city(10, 8);
  EXPECT_EQ(city.city_no, 1);
  EXPECT_EQ(city.population, 250000u);
  EXPECT_EQ(city.rent_index, 5);
  EXPECT_EQ(*city.occupier_cell(9, 7), 0);
  EXPECT_EQ(city.corner(10, 8)->texture[0], 1);
  ASSERT_EQ(city.recipe_stat_count(), recipe_res.count());
  // Added from the highest recipe id down.
  EXPECT_EQ(city.find_recipe_stat(1), recipe_res.count());
  // Positions in the statistics count from 1, which leaves 0 free to mean that the city has no
  // entry for the recipe.
  EXPECT_EQ(city.find_recipe_stat(u16(recipe_res.count() + 1)), 0);
  EXPECT_EQ(city_array.find_by_name("Harbourton"), 1);
  // Names are matched with their case.
  EXPECT_EQ(city_array.find_by_name("harbourton"), 0);
}

TEST_F(CityTest, MissingTerrainOrRecordIsFatal) {
  std::filesystem::rename("MAP/MILLBRK/MILLBRK_MILLBRK.res", "moved.res");
  EXPECT_FATAL(city_array.add(4, 4, 2), "New terrain not found in Millbr");
  std::filesystem::rename("moved.res", "MAP/MILLBRK/MILLBRK_MILLBRK.res");
  EXPECT_FATAL(city_array.add(4, 4, 99), "CITY record 99");
  EXPECT_EQ(city_array.size(), 0);
}

TEST_F(CityTest, MarketDemandFromTheRecordAndRatedRestaurants) {
  City& city = new_city();
  // Base 250,000 x 60 % = 150,000.
  EXPECT_EQ(city.get_base_demand(), 150000);
  // A loaded city whose record the table lacks has none.
  const u16 record = city.city_res_id;
  // The base is worked out from the record at the time of the call, so swapping the id is enough
  // to lose it. The id goes back before init_demand needs the record again.
  city.city_res_id = 99;
  EXPECT_EQ(city.get_base_demand(), 0);
  city.city_res_id = record;
  // Shares of the 150,000: 35 % for market 0, 6 % and 9 % for the next two, and 7,500 split evenly
  // over the last three.
  const i32 plain[6] = {52500, 9000, 13500, 2500, 2500, 2500};
  for (i32 m = 0; m < 6; ++m) EXPECT_EQ(city.get_demand(m), plain[m]) << m;
  // Rating 80 over 60 with 50 seats: 2 x (50 x 20) / 100 = 20 more, each
  // market capped at 10 % of itself; a rating under 60 adds nothing.
  add_test_firm(1, {128, 128, 0}, kSmallSteak, {.overall_rating = 80, .seat_count = 50});
  // With 500 seats this one would swamp the first if its rating counted, so the expected 20 also
  // shows that it is left out.
  add_test_firm(1, {640, 128, 0}, kSmallSteak, {.overall_rating = 50, .seat_count = 500});
  city.init_demand();
  // Rating 80 is 20 over the threshold. Market 0 takes no bonus, the other five take the full 20:
  // the lowest cap is 250, a tenth of 2,500, so nothing is cut here.
  const i32 rated[6] = {52500, 9020, 13520, 2520, 2520, 2520};
  for (i32 m = 0; m < 6; ++m) EXPECT_EQ(city.get_demand(m), rated[m]) << m;
}

// Market 7 stands for markets 3, 4 and 5 together: reading it sums them, and writing it spreads
// the amount over them. A decrease is spread by another rule than an increase.
TEST_F(CityTest, DemandOfMarketSevenAndClamping) {
  City& city = new_city();
  EXPECT_EQ(city.get_demand(6), 0);
  EXPECT_EQ(city.get_demand(7), 7500);
  // A third each, rounded down, with the remainder going to the last: 10 gives 3, 3 and 4, so the
  // sum stays exact.
  city.set_demand(7, 10);
  EXPECT_EQ(city.get_demand(3), 3);
  EXPECT_EQ(city.get_demand(4), 3);
  EXPECT_EQ(city.get_demand(5), 4);
  city.set_demand(3, 2);
  city.set_demand(4, 10);
  city.set_demand(5, 10);
  // A decrease is taken in order, not in thirds: market 3 gives its 2 and stops at 0, market 4
  // gives the remaining 3, and market 5 is not touched.
  city.add_demand(7, -5);
  EXPECT_EQ(city.get_demand(3), 0);
  EXPECT_EQ(city.get_demand(4), 7);
  EXPECT_EQ(city.get_demand(5), 10);
  // An increase is split like a set value: 5 / 3 = 1 for markets 3 and 4, and the remaining 3 for
  // market 5.
  city.add_demand(7, 5);
  EXPECT_EQ(city.get_demand(3), 1);
  EXPECT_EQ(city.get_demand(4), 8);
  EXPECT_EQ(city.get_demand(5), 13);
  // More than the three hold empties them; no market goes below 0.
  city.add_demand(7, -1000);
  EXPECT_EQ(city.get_demand(7), 0);
  city.set_demand(1, -5);
  city.add_demand(2, -99999);
  EXPECT_EQ(city.get_demand(1), 0);
  EXPECT_EQ(city.get_demand(2), 0);
  // Markets 6 and 8 do not exist for writing, so both calls must leave the others alone.
  city.set_demand(6, 50);
  city.add_demand(8, 50);
  EXPECT_EQ(city.get_demand(0), 52500);
  EXPECT_EQ(city.get_demand(7), 0);
}

TEST_F(CityTest, RecipeStatMeansKeepTheCountCap) {
  RecipeStat stat;
  for (int i = 0; i < 10; ++i) stat.add_rating(50);
  EXPECT_EQ(stat.rating_count, 10);
  // The eleventh moves the mean a tenth of the way, not an eleventh.
  stat.add_rating(100);
  // 50 + (100 - 50) / 10 = 55, where a true mean of the eleven, 600 / 11, would be cut to 54.
  EXPECT_EQ(stat.mean_rating, 55);
  EXPECT_EQ(stat.rating_count, 10);
  EXPECT_EQ(stat.best_rating, 100);
  // The second argument divides the first, so zero or less is dropped without being counted.
  stat.add_value(60, 0.0f);
  stat.add_value(60, -3.0f);
  EXPECT_EQ(stat.value_count, 0);
  // 60 / 2 = 30 and 30 / 2 = 15: the best is the larger, the mean 22.5.
  stat.add_value(60, 2.0f);
  stat.add_value(30, 2.0f);
  EXPECT_FLOAT_EQ(stat.best_value, 30.0f);
  EXPECT_FLOAT_EQ(stat.mean_value, 22.5f);

  // The cap from the constants is held between 1 and 127. The upper end is what the i8 count can
  // store, and it takes more than 127 ratings to reach it.
  struct Case {
    const char* counter;
    i32 ratings;
    i8 count;
  };
  for (const Case& c : {Case{"0", 3, 1}, Case{"-4", 3, 1}, Case{"500", 200, 127}}) {
    set_constants(std::string("{GAMEPLAY}\n[MCOUNTER]") + c.counter + "\n");
    RecipeStat capped;
    for (i32 i = 0; i < c.ratings; ++i) capped.add_rating(i8(i % 100));
    EXPECT_EQ(capped.rating_count, c.count) << c.counter;
  }
}

TEST_F(CityTest, GroundPlaneSplitsTilesAlongTheDiagonal) {
  City& city = new_city(4, 4);
  // Tile (0, 0): K10 at 256 and K11 at 512, so the two triangles tilt
  // differently but meet on the diagonal.
  city.corner(1, 0)->height = 256;
  city.corner(1, 1)->height = 512;
  PlaneEq on, past;
  // A point exactly on the diagonal belongs to the triangle of corners (0, 0), (0, 1) and (1, 1).
  // Its two corners at x = 0 are level, so the plane has no slope along y. One unit further in x
  // lies the other triangle, which rises from 256 to 512 along y.
  city.ground_plane(on, 128, 128);
  city.ground_plane(past, 129, 128);
  EXPECT_NEAR(on.b, 0.0f, 1e-6f);
  EXPECT_GT(std::fabs(past.b), 0.1f);
  float z = 0;
  // Halfway between corners at 0 and 512 the corner mean is 256, yet the ground is 128:
  // ground_height answers in half the corner's unit, while min_height and max_height below answer
  // in the corner's own.
  city.ground_height(128, 128, z);
  EXPECT_NEAR(z, 128.0f, 1e-3f);
  // Outside the grid the border tile's plane goes on.
  city.ground_height(-100, 50, z);
  // The first triangle's plane is z = x in ground units, hence -100 at x = -100.
  EXPECT_NEAR(z, -100.0f, 1e-3f);
  city.ground_height(2000, 2000, z);
  EXPECT_NEAR(z, 0.0f, 1e-3f);
  // Ranges that run past the grid are accepted; the corners outside it add nothing to the result.
  EXPECT_FLOAT_EQ(city.min_height(-3, -3, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(city.max_height(0, 0, 9, 9), 512.0f);
  // The corners of tile (0, 0) span 0 to 512, one more than the 511 allowed. Tiles 2 to 3 touch no
  // raised corner, so they pass with a limit of 0.
  EXPECT_FALSE(city.is_flat(0, 0, 0, 0, 511));
  EXPECT_TRUE(city.is_flat(2, 2, 3, 3, 0));
  // Corner normals: up on flat ground (or when asked for flat), leaning
  // away from the raised corner (1, 1) beside it.
  D3DVECTOR n;
  city.corner_normal(n, 3, 3, false);
  EXPECT_NEAR(n.z, 1.0f, 1e-6f);
  city.corner_normal(n, 1, 1, true);
  EXPECT_NEAR(n.z, 1.0f, 1e-6f);
  city.corner_normal(n, 0, 1, false);
  EXPECT_LT(n.x, -0.1f);
  EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
}

// Pitch is the lean along the heading and roll the lean across it: the same normal gives only roll
// at heading 0 and only pitch a quarter turn later. A horizontal normal is answered as pitch
// alone, even at heading 0.3.
TEST_F(CityTest, TiltAngles) {
  struct Case {
    D3DVECTOR normal;
    float heading, pitch, roll;
  };
  const float half_pi = 1.5707964f;
  for (const Case& c : {Case{{0, 0, 1}, 1.0f, 0, 0}, Case{{1, 0, 0}, 0.3f, half_pi, 0},
                        Case{{0.6f, 0, 0.8f}, 0, 0, std::atan2(0.6f, 0.8f)},
                        Case{{0.6f, 0, 0.8f}, half_pi, std::atan2(0.6f, 0.8f), 0}}) {
    // Both start at a value no case expects, so a result that is never written fails.
    float pitch = 9, roll = 9;
    City::tilt_angles(c.normal, c.heading, pitch, roll);
    EXPECT_NEAR(pitch, c.pitch, 1e-5f);
    EXPECT_NEAR(roll, c.roll, 1e-5f);
  }
}

TEST_F(CityTest, CameraLimitsAreFourPlanesAtTheMargin) {
  City& city = new_city(4, 2);
  ASSERT_EQ(city.boundary_plane_count(), 4);
  // Margin 512 around 1024 x 512 units: every plane passes through two
  // corners of the widened rectangle, and the inside is on one side of all.
  const D3DVECTOR corners[4] = {{-512, -512, 0}, {-512, 1024, 0}, {1536, 1024, 0}, {1536, -512, 0}};
  const D3DVECTOR inside{500, 200, 0};
  // The planes may face inwards or outwards as long as they agree. The first one's sign is the
  // reference, and a positive product means the same side.
  const float side = plane_dot_coord(*city.get_boundary_plane(1), inside);
  for (i32 i = 1; i <= 4; ++i) {
    const PlaneEq& p = *city.get_boundary_plane(i);
    // Plane i runs from corner i - 1 to the one before it in the list. Plane 1 joins corners 3 and
    // 0, the edge y = -512; plane 2 joins corners 0 and 1, the edge x = -512.
    EXPECT_NEAR(plane_dot_coord(p, corners[(i + 2) % 4]), 0.0f, 1e-2f) << i;
    EXPECT_NEAR(plane_dot_coord(p, corners[i - 1]), 0.0f, 1e-2f) << i;
    EXPECT_GT(plane_dot_coord(p, inside) * side, 0.0f) << i;
  }
  city_array.deinit();
  set_constants("{MOUSELIM}\n[scoffset]128\n");
  EXPECT_FATAL(new_city(), "section MOUSELIM key scoffset");
}

TEST_F(CityTest, RestaurantDemandWeighsItsRivals) {
  City& city = new_city();
  u16 a = 0, b = 0, c = 0;
  add_test_firm(1, {128, 128, 0}, kSmallSteak,
                {.overall_rating = 80, .percentage_setting = 100, .price_level = 1, .recipe_class = 2}, &a);
  // 99 % weighs nothing.
  add_test_firm(1, {640, 128, 0}, kSmallSteak,
                {.overall_rating = 40, .percentage_setting = 99, .price_level = 1, .recipe_class = 2}, &b);
  add_test_firm(1, {1152, 128, 0}, kSmallSteak,
                {.overall_rating = 90, .percentage_setting = 120, .price_level = 0, .recipe_class = 2}, &c);
  const i32 plain = occupier_array.add_building(1, {128, 1152, 0}, 0, kTownHouse, 1, 0);
  // Two rivals share the base: 75,000 x (100 + 40 - w) / 100.
  EXPECT_EQ(city.restaurant_demand(a), 45000);
  // The 40 is the mean of the rivals' weights, 80 and 0, and w is a restaurant's own. So b gets
  // 75,000 x 140 / 100. Restaurant c is alone at its price level: its weight equals the mean, and
  // it keeps the whole 150,000.
  EXPECT_EQ(city.restaurant_demand(b), 105000);
  EXPECT_EQ(city.restaurant_demand(c), 150000);
  // A building that is no restaurant and a number that is not in use both answer 0.
  EXPECT_EQ(city.restaurant_demand(u16(plain)), 0);
  EXPECT_EQ(city.restaurant_demand(999), 0);
  std::vector<i32> all;
  city.restaurant_demands(all);
  EXPECT_EQ(all, (std::vector<i32>{45000, 105000, 150000}));
  // All 170 / 3 = 56, the class 40: 16,666 x 84 / 100.
  EXPECT_EQ(city.market_demand(1, 2), 13999);
  // With both factors at 0 the weights drop out and the even split remains.
  set_constants("{DEMAND}\n[RESTCONS]0\n[MARKCONS]0\n");
  EXPECT_EQ(city.restaurant_demand(a), 75000);
  EXPECT_EQ(city.market_demand(1, 2), 16666);
}

// The daily pass groups the restaurants once; it answers what the
// restaurant-by-restaurant formula answers.
TEST_F(CityTest, RestaurantDemandsOfTheDailyPassMatchOneByOne) {
  City& city = new_city(16, 16);
  // Price level and class repeat every 12 restaurants, so each of the 12 groups gets three or four
  // rivals. Every fifth has a setting of 80, which puts weightless restaurants among the others.
  for (i32 i = 0; i < 40; ++i)
    add_test_firm(1, {float(128 + (i % 16) * 256), float(128 + (i / 16) * 256), 0}, kSmallSteak,
                  {.overall_rating = i8(i * 7 % 101),
                   .percentage_setting = i8(i % 5 ? 100 : 80),
                   .price_level = i % 3,
                   .recipe_class = i % 4});
  // A factor such as 37 can bring out differences in integer rounding between the two ways, which
  // 100 and 0 may hide.
  for (const char* cons : {"100", "37", "0"}) {
    set_constants(std::string("{DEMAND}\n[RESTCONS]") + cons + "\n");
    std::vector<i32> all;
    city.restaurant_demands(all);
    // The pass answers in the order of the city's firms, so the two are compared index by index.
    ASSERT_EQ(all.size(), city.firms.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], city.restaurant_demand(city.firms[i])) << i;
  }
}

TEST_F(CityTest, CityListsKeepOrderWhenEntriesLeave) {
  City& city = new_city();
  for (u32 v : {5u, 6u, 5u, 7u}) city.add_visitor(v);
  // Duplicates are kept, and a removal takes out just one entry, the last that matches: 5, 6, 5, 7
  // becomes 5, 6, 7 and not 6, 5, 7.
  EXPECT_TRUE(city.remove_visitor(5));
  EXPECT_EQ(city.visitors, (std::vector<u32>{5, 6, 7}));
  EXPECT_FALSE(city.remove_visitor(9));
  for (u32 car : {1u, 2u, 3u, 4u}) city.add_car(car);
  city.remove_cars([](u32 car) { return car % 2 == 0; });
  EXPECT_EQ(city.cars, (std::vector<u32>{1, 3}));
  EXPECT_EQ(city.get_car_count(), 2);
}

// ---- city boxes ----

TEST_F(CityTest, CityBoxesBelongToTheirCity) {
  // A box is given as its lowest x, y, z and then its highest. Adding answers the box's number,
  // counted from 1, or 0 when the city does not exist.
  City& city = new_city();
  const float big[6] = {0, 0, 0, 100, 100, 100};
  const float mid[6] = {500, 500, 0, 600, 600, 10};
  const float top[6] = {50, 50, 50, 60, 60, 60};
  EXPECT_EQ(city_box_array.add(1, big), 1);
  EXPECT_EQ(city_box_array.add(1, mid), 2);
  EXPECT_EQ(city_box_array.add(1, top), 3);
  EXPECT_EQ(city_box_array.add(7, top), 0);
  // The last box holding the point wins; the edges count.
  EXPECT_EQ(city.find_city_box(D3DVECTOR{55, 55, 55}), city_box_array[3]);
  EXPECT_EQ(city.find_city_box(D3DVECTOR{100, 100, 100}), city_box_array[1]);
  EXPECT_EQ(city.find_city_box(D3DVECTOR{101, 0, 0}), nullptr);
  city_box_array[1]->flag = 1;
  city.clear_city_box_flags();
  EXPECT_EQ(city_box_array[1]->flag, 0);
  // Deleting takes the number out of the city's list but does not renumber: box 3 stays 3, and
  // slot 2 remains as a deleted one.
  city_box_array.del(2);
  EXPECT_EQ(city.city_boxes, (std::vector<u16>{1, 3}));
  EXPECT_TRUE(city_box_array.is_deleted(2));
}

TEST_F(CityTest, CityBoxesRoundTripAndRefuseBadSections) {
  // The boxes name city 1, and reading refuses a box whose city is absent, so the city has to
  // exist before any of this.
  new_city();
  const float a[6] = {1, 2, 3, 4, 5, 6};
  city_box_array.add(1, a);
  city_box_array.add(1, a);
  city_box_array.add(1, a);
  city_box_array.del(2);
  city_box_array[3]->flag = 1;
  ByteWriter first;
  // The layout is a two-byte slot count, then one marker byte per slot, followed by the box if the
  // slot is in use. Deleted slot 2 is therefore a single byte.
  city_box_array.write(first);
  // Then the free-slot queue: its count and slot 2 with its deletion time.
  EXPECT_EQ(first.size(), 2u + 3u + 2u * CityBox::kSize + 4u + 8u);

  CityBoxArray loaded;
  ByteReader r(first.data(), first.size());
  ASSERT_TRUE(loaded.read(r));
  ByteWriter again;
  loaded.write(again);
  EXPECT_EQ(std::vector<u8>(again.data(), again.data() + again.size()),
            std::vector<u8>(first.data(), first.data() + first.size()));

  kvtest::BoxRecorder boxes;
  std::vector<u8> bytes(first.data(), first.data() + first.size());
  // A refusal must also leave the target without boxes, even when the bad piece comes after good
  // ones.
  auto refused = [&](std::vector<u8> b) {
    CityBoxArray target;
    ByteReader in(b.data(), b.size());
    return !target.read(in) && target.size() == 0;
  };
  EXPECT_TRUE(refused(std::vector<u8>(bytes.begin(), bytes.end() - 1)));  // cut
  auto many = bytes;
  many[0] = 0x70;  // more slots than bytes
  EXPECT_TRUE(refused(many));
  auto stranger = bytes;
  // The 3 skips the slot count and the first slot's marker byte; 25 and 27 are the places of the
  // city and of the box's own number inside the box.
  stranger[3 + 25] = 9;  // first box names city 9
  EXPECT_TRUE(refused(stranger));
  auto moved = bytes;
  moved[3 + 27] = 5;  // first box filed under record 5
  EXPECT_TRUE(refused(moved));
  // One message for each refusal, in the order above, so index 2 is the box naming city 9.
  EXPECT_EQ(boxes.calls.size(), 4u);
  EXPECT_NE(boxes.calls[2].text.find("record 1"), std::string::npos) << boxes.calls[2].text;
}

}  // namespace

namespace {

// Two cities count as equal when their saved bytes are equal, which lets the tests below compare a
// whole city at once.
std::vector<u8> saved_city(const City& city) {
  ByteWriter w;
  city.write_saved(w);
  return std::vector<u8>(w.data(), w.data() + w.size());
}

TEST_F(CityTest, CityImageRoundTrips) {
  City& city = new_city(10, 8);
  occupier_array.add_building(1, {384, 384, 0}, 0, kSmallSteak, 1, 0);
  add_test_firm(1, {1280, 1280, 0}, kLargeSteak);
  occupier_array.add_empty_space(1, {2304, 1792, 0}, 0, 1, 1, 0);
  const float box[6] = {0, 0, 0, 1, 1, 1};
  city_box_array.add(1, box);
  // Too large for 16 bits, so a car number cut short on the way would show.
  city.add_car(70000);
  city.add_visitor(3);
  city.corner(3, 4)->height = 96.5f;
  *city.road_cell(2, 2) = 4;
  city.get_recipe_stat(1)->add_rating(40);
  city.set_demand(2, 123);
  // For 10 x 8 tiles: a head of 99 bytes, two grids of 80 two-byte cells, and 11 x 9 = 99 corners
  // of 7 bytes, 693 in all.
  const std::vector<u8> bytes = saved_city(city);
  // Head, two 10 x 8 grids, 11 x 9 corners, ...
  ASSERT_GT(bytes.size(), 99u + 160 + 160 + 693);
  EXPECT_EQ(le::u32_at(bytes.data() + 4), 1u);  // the grid word says "data follows"

  CityArray loaded;
  ByteReader in(bytes.data(), bytes.size());
  ASSERT_TRUE(loaded.read_city(in, "Cities"));
  City& again = *loaded[1];
  // The terrain is looked up again after a load, as the scene map is.
  EXPECT_EQ(again.terrain_known, 0);
  EXPECT_EQ(again.built_from_map, 0u);
  // Built again as a loaded game does: without the map's contents.
  again.has_terrain();
  // Called for its effect: it looks the terrain up again, and the result is not needed.
  again.load_map(0);
  // Every build flag but the one for the objects, since the city's contents already came with the
  // saved bytes.
  again.build_from_map(u32(-1) & ~u32(CityMapNode::kLoadObjects));
  EXPECT_EQ(saved_city(again), bytes);
  EXPECT_EQ(again.get_demand(2), 123);
  EXPECT_EQ(*again.occupier_cell(1, 1), 1);
  EXPECT_FLOAT_EQ(again.corner(3, 4)->height, 96.5f);
  EXPECT_EQ(again.firm_count(), 1);
}

TEST_F(CityTest, CityImageRefusesBadPieces) {
  City& city = new_city(4, 4);
  city.add_car(7);
  const std::vector<u8> bytes = saved_city(city);
  // For 4 x 4 tiles the lists begin after the head, two grids of 32 bytes and 25 corners: 99 + 64
  // + 175 = 338.
  const size_t lists = 99 + 2 * 32 + 25 * 7;
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  // The type of the value sets how many bytes are overwritten, so the casts in the cases below
  // must match the width of each field.
  auto with = [&](size_t at, auto value) {
    std::vector<u8> b = bytes;
    le::put(b.data() + at, value);
    return b;
  };
  // The recipe statistics end the image with their two-byte count just before them, so the count
  // is found from the end.
  const size_t stats_at = bytes.size() - 2 - size_t(city.recipe_stat_count()) * RecipeStat::kSize;
  const std::vector<Case> cases = {
      {"cut", std::vector<u8>(bytes.begin(), bytes.end() - 3)},
      {"grid larger than the bytes", with(16, i16(3000))},
      {"negative size", with(18, i16(-2))},
      {"a grid missing from a city of 16 tiles", with(8, u32(0))},
      {"list count beyond the bytes", with(lists, i32(1000000))},
      {"negative list count", with(lists + 4, i32(-1))},
      {"recipe count outside 0..32767", with(stats_at, u16(0x8001))},
  };
  kvtest::BoxRecorder boxes;
  for (const Case& c : cases) {
    ByteReader in(c.bytes.data(), c.bytes.size());
    // The read goes into the live city, so a bad piece near the end must be found before anything
    // in the city is replaced.
    EXPECT_FALSE(city.read_saved(in, "Cities")) << c.what;
    EXPECT_EQ(saved_city(city), bytes) << c.what;  // left as it was
  }
  EXPECT_EQ(boxes.calls.size(), cases.size());
  EXPECT_NE(boxes.calls[0].text.find("Cities, city 1"), std::string::npos) << boxes.calls[0].text;
  // A city saved under another number.
  CityArray loaded;
  // The number is the first two bytes of the image. The same empty array takes the image under
  // number 1, so only the changed number can cause the refusal.
  const std::vector<u8> moved = with(0, u16(3));
  ByteReader in(moved.data(), moved.size());
  EXPECT_FALSE(loaded.read_city(in, "Cities"));
  EXPECT_EQ(loaded.size(), 0);
}

}  // namespace

namespace {

TEST_F(CityTest, CityAreaChecks) {
  City& city = new_city(6, 6);
  occupier_array.add_building(1, {384, 384, 0}, 0, kSmallSteak, 1, 0);  // tile (1, 1)
  const i8 yes = 0, no = -1;
  struct Case {
    i32 x1, y1, x2, y2;
    bool free;
  };
  // Both ends of a range are included. The second case covers the building's tile, the next two
  // leave the 6 x 6 grid, and the reversed one holds no tile and so counts as free.
  for (const Case& c : {Case{2, 2, 5, 5, true}, Case{0, 0, 1, 1, false}, Case{4, 4, 6, 4, false},
                        Case{-1, 0, 0, 0, false}, Case{3, 3, 2, 2, true}})
    EXPECT_EQ(city.is_area_free(c.x1, c.y1, c.x2, c.y2), c.free) << c.x1 << "," << c.y1;
  EXPECT_TRUE(city.can_build(2, 2, 3, 3, &yes, 0));
  EXPECT_FALSE(city.can_build(2, 2, 3, 3, &no, 0));
  // A slope along x: every column one step higher, rows alike.
  for (i32 y = 0; y <= 6; ++y)
    for (i32 x = 0; x <= 6; ++x) city.corner(x, y)->height = float(10 * x);
  EXPECT_TRUE(city.is_slope_x(0, 0, 5, 5));
  EXPECT_FALSE(city.is_slope_y(0, 0, 5, 5));
  // Tiles 2 to 3 span corners 2 to 4, with heights from 20 to 40: too steep for a limit of 5,
  // within one of 20.
  EXPECT_FALSE(city.can_build(2, 2, 3, 3, &yes, 5));
  EXPECT_TRUE(city.can_build(2, 2, 3, 3, &yes, 20));
  // The two corners break the even steps along x. Tile (2, 2) now runs from -1 to 30, well within
  // the limit of 100, so it is the height below zero that forbids building.
  city.corner(2, 2)->height = -1;
  city.corner(3, 2)->height = -1;
  EXPECT_FALSE(city.is_slope_x(0, 0, 5, 5));
  EXPECT_FALSE(city.can_build(2, 2, 2, 2, &yes, 100));
}

}  // namespace
