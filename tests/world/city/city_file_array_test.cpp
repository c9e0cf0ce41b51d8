// The city file list, the land-texture table and cities made from listed
// files.
#include "city_fixture.h"
#include "game/tables/land_tex_res.h"
#include "lib/city_file_writer.h"
#include "world/city/city_file_array.h"
#include "world/city/city_game_link.h"

namespace {

using namespace citytest;

// A version-33 file of a w x h city with `boxes` city boxes.
std::vector<u8> city_file_bytes(u16 w, u16 h, int boxes) {
  CityFileSections s;
  s.width = w;
  s.height = h;
  // Corners outnumber cells by one each way: a 5 x 4 city needs 6 x 5 = 30 heights and as many
  // texture triples, so both lists are sized from corner_count().
  s.heights.assign(s.corner_count(), 0);
  s.corner_textures.assign(s.corner_count(), {1, 1, 0});
  for (int i = 0; i < boxes; ++i) s.boxes.push_back({float(i), 0, 0, 100, 100, 100});
  s.emitters = {{300, 300, 100, 'c'}};
  return kvtools::write_city_file(s);
}

class CityFileArrayTest : public CityTest {
 protected:
  void TearDown() override {
    // The list is global, so it is emptied here before the base teardown; otherwise the next test
    // would start with this test's files listed.
    city_file_array.deinit();
    CityTest::TearDown();
  }
};

TEST_F(CityFileArrayTest, RescanListsHeadersInReverseAndLooksUpByFileName) {
  kvtest::write_file("CITY/PARIS.MAP", city_file_bytes(5, 4, 0));
  kvtest::write_file("CITY/b.map", city_file_bytes(2, 3, 0));
  // Three bytes end inside the header: the file is left out of the list and reported in one box.
  // NOTES.TXT is passed over without a box.
  kvtest::write_file("CITY/SHORT.MAP", {1, 0, 33});
  kvtest::write_file("CITY/NOTES.TXT", {1});
  {
    kvtest::BoxRecorder boxes;
    city_file_array.init();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find("CITY\\SHORT.MAP"), std::string::npos);
  }
  // Ignoring case the names sort as b, PARIS, SHORT. Taken from the end, SHORT is refused, PARIS
  // becomes 1 and b becomes 2.
  ASSERT_EQ(city_file_array.size(), 2);
  // The listing comes by name; the list is built from its end.
  EXPECT_STREQ(city_file_array[1]->path, "CITY\\PARIS.MAP");
  EXPECT_EQ(city_file_array[1]->record_no, 1);
  EXPECT_EQ(city_file_array[1]->width, 5);
  EXPECT_EQ(city_file_array[1]->height, 4);
  EXPECT_EQ(city_file_array[2]->version, 33);
  // The lookup ignores case and takes a bare file name. With the folder in front nothing matches,
  // and 0 means not found because numbering starts at 1.
  EXPECT_EQ(city_file_array.find_file("Paris.MAP"), 1);
  EXPECT_EQ(city_file_array.find_file("B.MAP"), 2);
  EXPECT_EQ(city_file_array.find_file("CITY\\PARIS.MAP"), 0);
  EXPECT_EQ(city_file_array[3], nullptr);

  EXPECT_EQ(city_file_array.add(nullptr), 3);
  EXPECT_STREQ(city_file_array[3]->path, "");
  city_file_array.del(3);
  EXPECT_EQ(city_file_array.size(), 2);
  std::filesystem::remove_all("CITY");
  // A rescan replaces the list instead of adding to it, so with the folder gone nothing is left.
  city_file_array.rescan();
  EXPECT_EQ(city_file_array.size(), 0);
}

TEST_F(CityFileArrayTest, CitiesFromListedFiles) {
  write_blank_scene_map("HARBOUR", 16, 16);
  kvtest::write_file("CITY/HARBOURTON.MAP", city_file_bytes(16, 16, 3));
  // The list must be filled before a city is made, since the boxes come from a listed file.
  city_file_array.init();

  const i32 made = city_array.create_city(i16(kHarbourton));
  ASSERT_GT(made, 0);
  // The game's read adds the boxes; the terrain stays the scene map's.
  EXPECT_EQ(city_array[made]->city_box_count(), 3);
  EXPECT_EQ(city_array.create_city(2), 0);  // no Millbrook.MAP listed

  const i32 opened = city_array.open_city_file("Harbourton.map");
  EXPECT_EQ(city_array[opened]->city_res_id, kHarbourton);
  EXPECT_EQ(city_array[opened]->city_box_count(), 3);
  // A file that is not listed still makes the record's city, without boxes.
  const i32 bare = city_array.open_city_file("Harbourton2.MAP");
  // No city file is read here, so the size of 16 can only come from the scene map.
  EXPECT_EQ(city_array[bare]->city_box_count(), 0);
  EXPECT_EQ(city_array[bare]->size_x, 16);
  EXPECT_FATAL(city_array.open_city_file("CITY\\TITLE1.MAP"), "CITY\\TITLE1.MAP");
}

TEST_F(CityFileArrayTest, GameLinkLoadsTheListAndOpensCities) {
  write_blank_scene_map("HARBOUR", 16, 16);
  kvtest::write_file("CITY/HARBOURTON.MAP", city_file_bytes(16, 16, 2));
  CityGameLink link;
  // The table is already filled when the test starts. Emptying it first proves that the load step
  // brings the six records back.
  link.release(ResStep::land_tex_res);
  EXPECT_EQ(land_tex_res.count(), 0);
  link.load(ResStep::land_tex_res);
  EXPECT_EQ(land_tex_res.count(), 6);
  link.load(ResStep::city_file_array);
  ASSERT_EQ(city_file_array.size(), 1);
  const i32 city = link.open_city_file("Harbourton.MAP");
  EXPECT_EQ(city_array[city]->city_box_count(), 2);
  link.release(ResStep::city_file_array);
  EXPECT_EQ(city_file_array.size(), 0);
}

TEST_F(CityFileArrayTest, LandTexturesByNameAndNearestNumbers) {
  ASSERT_EQ(land_tex_res.count(), 6);
  EXPECT_STREQ(land_tex_res[5].name, "harbour");
  EXPECT_EQ(land_tex_res[6].tex[1], 3);
  EXPECT_EQ(land_tex_res.find_by_name("GRASS"), 1);
  EXPECT_EQ(land_tex_res.find_by_name("mud"), 0);
  // An id of 0 means no match. Record 6 holds 1, 3, 2, 0, so the second case is off by one in a
  // single number. The exact flag turns the nearest search off: the same numbers give 1 without it
  // and 0 with it. The name has to match in either mode, ignoring case, so "mud" finds nothing.
  const struct {
    const char* name;
    u16 t[4];
    bool exact;
    i32 id;
  } cases[] = {
      {"grass", {1, 3, 2, 0}, false, 6},  // exact
      {"grass", {1, 3, 1, 0}, false, 6},  // nearer
      {"grass", {1, 2, 1, 0}, false, 1},  // equal distance: the lower id
      {"grass", {1, 2, 1, 0}, true, 0},  {"Sand", {2, 2, 0, 0}, true, 2}, {"mud", {1, 1, 0, 0}, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(land_tex_res.find_best(c.name, c.t[0], c.t[1], c.t[2], c.t[3], c.exact), c.id) << c.name;
}

TEST_F(CityFileArrayTest, MoreLandTexturesThanAByteNumbersIsFatal) {
  std::string text = "NAME:C:32,NUM1:N:4,NUM2:N:4,TEX1:N:4,TEX2:N:4,TEX3:N:4,TEX4:N:4,NUM7:N:2,NUM8:N:2\n";
  for (int i = 0; i < 255; ++i) text += "grass,1,0,1,1,0,0,0,0\n";
  kvtest::write_file("RESOURCE/BIG.SET",
                     kvtools::make_set("BIG", "Big", {{"LAND_T", kvtools::make_dbf(kvtools::parse_table_csv(text))}}));
  // The sets are listed again after BIG.SET is written, so that find_set can see it.
  game_set.deinit();
  game_set.init();
  game_set.open_set(game_set.find_set("BIG"));
  EXPECT_FATAL(land_tex_res.init(), "LAND_T");
  // Put the standard set back, because the set and the texture table are shared with the tests
  // that follow.
  std::filesystem::remove("RESOURCE/BIG.SET");
  game_set.deinit();
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  land_tex_res.init();
  EXPECT_EQ(land_tex_res.count(), 6);
}

}  // namespace
