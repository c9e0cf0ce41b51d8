// Restaurant layout files: the list and its search, the header versions,
// applying a layout with its height shift and skipped parts, damaged files,
// and writing a restaurant back out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/tables/building_res.h"
#include "lib/firm_layout.h"
#include "support/test_support.h"
#include "world/firm/firm_file.h"
#include "world/firm/food_lift.h"
#include "world/firm/storey_fixture.h"

namespace {

// Two rooms on storey 1 that share the edge x = 12, each running from y 2 to 12. The second names
// a floor texture that does not exist and gives no wall, so a test that loads these also meets the
// texture fallback.
constexpr const char* kRooms =
    "room KITCHEN 1 2 2 12 12 floor TILEFLR 2 2 wall PLASTWAL 2 2\n"
    "room OPENKIT 1 12 2 21 12 floor NOSUCH 2 2\n";

// Each test turns layout text into a .FRM file, scans the directory into firm_file_array, and
// loads the found record into a restaurant whose storeys are then inspected. The list and the FIRM
// directory are shared state, so a record number holds only until the next scan or deletion.
class FirmFileTest : public firmtest::StoreyTest {
 protected:
  // FIRM is a real directory under the working directory. It has to go after each test, since a
  // scan would otherwise list the files an earlier test left there.
  void TearDown() override {
    firm_file_array.deinit();
    food_lift_array.deinit();
    std::filesystem::remove_all("FIRM");
    StoreyTest::TearDown();
  }
  // FIRM/NAME.FRM from layout text, the list scanned again; its record.
  static i32 layout(const std::string& name, const std::string& text) {
    std::filesystem::create_directories("FIRM");
    kvtest::write_file("FIRM/" + name + ".FRM", kvtools::firm_layout_from_source(text, name));
    firm_file_array.scan();
    // A name that is not found gives 0, and loading record 0 places nothing, so a failed search
    // shows up as an empty restaurant.
    return firm_file_array.search(name.c_str());
  }
  // A player restaurant of plain 30 x 40 storeys in a building of the
  // footprint height.
  Firm& firm_of_height(i32 storeys, i32 height) {
    // Only the building type changes; the storeys stay 30 x 40 whatever the height. If several
    // buildings have the height, the last one wins, and if none has it the type stays as it was
    // and the check below reports it.
    Firm& firm = plain_firm(storeys, 30, 40);
    for (i32 id = 1; id <= building_res.count(); ++id)
      if (building_res[id].height == height) firm.building_type = u16(id);
    EXPECT_EQ(building_res[firm.building_type].height, height);
    return firm;
  }
  using Placed = std::array<i32, 6>;  // record, direction, footprint
  // Sorted, so that two storeys compare equal whatever order their rooms were made in. Rooms have
  // no direction, hence the 0; textures are not compared.
  static std::vector<Placed> rooms_of(const Floor& f) {
    std::vector<Placed> out;
    for (i32 i = 1; i <= f.room_count(); ++i)
      if (const Room* r = room_array[f.get_room(i)]) out.push_back({r->kind, 0, r->x1, r->y1, r->x2, r->y2});
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<Placed> sets_of(const Floor& f) {
    std::vector<Placed> out;
    for (i32 i = 1; i <= f.extra_list_count(); ++i)
      if (const ItemSet* s = item_set_array[f.get_item_set(i)])
        out.push_back({s->set_id, s->direction, s->x1, s->y1, s->x2, s->y2});
    std::sort(out.begin(), out.end());
    return out;
  }
  // Items that belong to a set are listed here too, beside those placed singly.
  static std::vector<Placed> items_of(const Floor& f) {
    std::vector<Placed> out;
    for (i32 i = 1; i <= f.item_count(); ++i)
      if (const Item* t = f.get_item2(i)) out.push_back({t->item_id, t->direction, t->x1, t->y1, t->x2, t->y2});
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<std::string> item_names(const Floor& f) {
    std::vector<std::string> out;
    for (i32 i = 1; i <= f.item_count(); ++i)
      if (const Item* item = f.get_item2(i)) out.push_back(item_res[item->item_id].name);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The shift is 8 cells for each unit of height the building has over the file: (3 - 0) x 8 = 24
// and (3 - 2) x 8 = 8. A file taller than the building (3 against 2) gives 0, not -8. The largest
// shift puts the plant at y 14 + 24 = 38, still inside the 40 rows.
TEST_F(FirmFileTest, FirmFileHeightShiftByVersion) {
  struct Case {
    const char* version;
    i32 file_height, firm_height, shift;
  } cases[] = {{"version 1\n", 0, 3, 24}, {"version 2\n", 0, 3, 24}, {"", 3, 3, 0}, {"", 3, 2, 0}, {"", 2, 3, 8}};
  for (const Case& c : cases) {
    Firm& firm = firm_of_height(1, c.firm_height);
    const std::string text = std::string(c.version) + "building DEMOHALL 3 " + std::to_string(c.file_height) +
                             " 1 1\n" + kRooms + "storey 1 floor OAKFLOOR 2 2 wall BRICKWAL 2 2\nitem PLANT1 0 5 14\n" +
                             "set TABLE2 0 8 10\n";
    firm.load_layout_file(u16(layout("SHIFT", text)));
    Floor& f = *firm.get_floor(1);
    ASSERT_EQ(f.room_count(), 2) << c.version << c.firm_height;
    EXPECT_EQ(room_array[f.get_room(1)]->y1, 2 + c.shift) << c.version << c.firm_height;
    EXPECT_EQ(room_array[f.get_room(1)]->y2, 12 + c.shift);
    ASSERT_EQ(f.item_count(), 4);  // the set's table and chairs, then the plant
    // The plant is item 4 although the text lists it before the set.
    EXPECT_EQ(f.get_item2(4)->y1, 14 + c.shift);
    EXPECT_EQ(item_set_array[f.get_item_set(1)]->y1, 10 + c.shift);
  }
}

// File and building are both of height 1, so nothing shifts and each part is judged by its written
// place. The storey is 30 wide, which puts the room ending at x 32 outside it. Each bad part is
// dropped alone: the two rooms of kRooms and the last plant still arrive.
TEST_F(FirmFileTest, FirmFileTexturesAndRoomsAsTheyFit) {
  Firm& firm = firm_of_height(1, 1);
  const std::string text = std::string("building DEMOHALL 3 1 1 1\n") + kRooms +
                           "room GENTS 0 2 14 12 24 floor TILEFLR 2 2 wall PLASTWAL 2 2\n"  // storey 0
                           "room NOROOM 1 2 14 12 24 floor TILEFLR 2 2 wall PLASTWAL 2 2\n"
                           "room GENTS 1 22 14 32 24 floor TILEFLR 2 2 wall PLASTWAL 2 2\n"  // off the storey
                           "storey 1 floor NOSUCH 2 2 wall BRICKWAL 2 2\n"
                           "item PLANT1 3 5 14\n"   // no such direction
                           "item PLANT1 0 29 40\n"  // off the storey
                           "item NOITEM 0 5 14\n"   // unknown
                           "set NOSET 0 5 14\n"     // unknown
                           "item PLANT1 0 5 16\n";
  firm.load_layout_file(u16(layout("FIT", text)));
  Floor& f = *firm.get_floor(1);
  EXPECT_EQ(f.room_count(), 2);
  // The count for the whole restaurant equals that of storey 1, so the room given for storey 0 was
  // not put elsewhere.
  EXPECT_EQ(firm.get_room_count(), 2);
  EXPECT_EQ(f.item_count(), 1);
  const Room& kitchen = *room_array[f.get_room(1)];
  EXPECT_EQ(kitchen.floor_texture, floor_texture_res.find_sized("TILEFLR", 2, 2, true));
  EXPECT_EQ(kitchen.wall_texture, wall_texture_res.find_sized("PLASTWAL", 2, 2, true));
  // An unknown texture falls back to the first the table admits there.
  const Room& open = *room_array[f.get_room(2)];
  EXPECT_EQ(open.floor_texture, floor_texture_res.next_allowed(Room::kNoWalls, firm.firm_kind, 1));
  // The same unknown name is resolved by area: the open room asks for a floor without walls, the
  // storey for the floor outside the rooms.
  EXPECT_EQ(f.floor_texture, floor_texture_res.next_allowed(Floor::kAreaOutside, firm.firm_kind, 1));
  EXPECT_EQ(f.wall_texture, wall_texture_res.find_sized("BRICKWAL", 2, 2, true));
}

// Storey 3 of the file has no counterpart and is passed over, its set included, rather than moved
// down. The three plants differ only in y (30, 31, 32), which tells which storey a plant came
// from. What follows the skipped storey must still be read correctly, down to the sink on storey
// 1.
TEST_F(FirmFileTest, FirmFileMoreStoreysThanTheRestaurant) {
  Firm& firm = firm_of_height(2, 1);
  const std::string text = std::string("building DEMOHALL 3 1 3 3\n") +
                           "room GENTS 3 2 2 12 12 floor TILEFLR 2 2 wall PLASTWAL 2 2\n"
                           "room OPENKIT 3 2 2 12 12 floor TILEFLR 2 2\n"
                           "room LADIES 2 2 2 12 12 floor TILEFLR 2 2 wall PLASTWAL 2 2\n"
                           "storey 3 floor OAKFLOOR 2 2 wall BRICKWAL 2 2\nset TABLE2 0 20 20\nitem PLANT1 0 20 30\n"
                           "storey 2 floor OAKFLOOR 2 2 wall BRICKWAL 2 2\nitem PLANT1 0 20 31\n"
                           "storey 1 floor OAKFLOOR 2 2 wall BRICKWAL 2 2\nitem PLANT1 0 20 32\nitem SINK1 0 22 32\n";
  firm.load_layout_file(u16(layout("TALL", text)));
  EXPECT_EQ(firm.get_room_count(), 1);
  EXPECT_EQ(firm.get_floor(2)->room_count(), 1);
  EXPECT_EQ(item_names(*firm.get_floor(2)), (std::vector<std::string>{"PLANT1"}));
  EXPECT_EQ(item_names(*firm.get_floor(1)), (std::vector<std::string>{"PLANT1", "SINK1"}));
  EXPECT_EQ(firm.get_floor(2)->get_item2(1)->y1, 31);
}

TEST_F(FirmFileTest, FirmFileFoodLiftParts) {
  const std::string text = std::string("building DEMOHALL 3 1 2 2\n") +
                           "storey 2 floor OAKFLOOR 2 2 wall BRICKWAL 2 2\nitem LIFTTOP1 4 6 6\n"
                           "storey 1 floor OAKFLOOR 2 2 wall BRICKWAL 2 2\nitem LIFT1 4 6 6\n";
  // One record serves both restaurants, as nothing scans the list again in between.
  const i32 record = layout("LIFT", text);
  // One storey: passed over.
  Firm& single = firm_of_height(1, 1);
  single.load_layout_file(u16(record));
  // LIFT1 is left out as well, though its own storey exists: a lift needs both its storeys.
  EXPECT_EQ(single.get_floor(1)->item_count(), 0);
  // Two: one lift across both, its lower part not made twice.
  Firm& both = firm_of_height(2, 1);
  both.load_layout_file(u16(record));
  EXPECT_EQ(item_names(*both.get_floor(2)), (std::vector<std::string>{"LIFTTOP1"}));
  EXPECT_EQ(item_names(*both.get_floor(1)), (std::vector<std::string>{"LIFT1"}));
  // Two items, one on each storey, but a single lift record.
  EXPECT_EQ(both.food_lift_count(), 1);
}

// The search ignores case, any directory before a backslash and any extension, even one other than
// FRM. What remains must match the whole name, so a mere beginning such as "bist" finds nothing.
TEST_F(FirmFileTest, FirmFileSearchByFilePart) {
  const i32 bistro = layout("BISTRO", "building DEMOHALL 3 1 0 0\n");
  ASSERT_GT(bistro, 0);
  for (const char* name : {"bistro", "bistro.frm", "x\\bistro.FRM", "BISTRO.LAY", "FIRM\\BISTRO"})
    EXPECT_EQ(firm_file_array.search(name), bistro) << name;
  for (const char* name : {"bist", "bistro2", ""}) EXPECT_EQ(firm_file_array.search(name), 0) << name;
  // Files are listed in the reverse of the finder's order.
  layout("ABBEY", "building DEMOHALL 3 1 0 0\n");
  EXPECT_EQ(firm_file_array.search("BISTRO"), 1);
  EXPECT_EQ(firm_file_array.search("ABBEY"), 2);
  // Stored paths use a backslash, although the test wrote the file with a forward slash.
  EXPECT_STREQ(firm_file_array[2]->path, "FIRM\\ABBEY.FRM");
  EXPECT_STREQ(firm_file_array[2]->building_name, "DEMOHALL");
  // Layout text without a version line gives a version 3 file.
  EXPECT_EQ(firm_file_array[2]->version, 3);
  // Deleting an entry numbers the ones after it again.
  firm_file_array.del(1);
  EXPECT_EQ(firm_file_array.search("ABBEY"), 1);
  // The number kept in the entry must follow its new position, from 2 to 1.
  EXPECT_EQ(firm_file_array[1]->record_no, 1);
  EXPECT_EQ(firm_file_array.search("BISTRO"), 0);
}

// The two refusals are tested apart: first a valid record with the wrong group, then the right
// group with record 0. The layout would fit this building, so the missing rooms come from the
// refusal.
TEST_F(FirmFileTest, FirmFileARivalIsNeverFurnished) {
  const i32 record = layout("RIVAL", std::string("building DEMOHALL 3 1 1 1\n") + kRooms);
  Firm& firm = firm_of_height(1, 1);
  firm.group_recno = 0;
  firm.load_layout_file(u16(record));
  EXPECT_EQ(firm.get_room_count(), 0);
  firm.group_recno = 1;
  firm.load_layout_file(0);
  EXPECT_EQ(firm.get_room_count(), 0);
}

TEST_F(FirmFileTest, FirmFileBadFiles) {
  std::filesystem::create_directories("FIRM");
  std::vector<u8> good = kvtools::firm_layout_from_source(
      std::string("building DEMOHALL 3 1 1 1\n") + kRooms + "storey 1 floor OAKFLOOR 2 2 wall BRICKWAL 2 2\n", "G");
  // Byte 4 of the header holds the version. 0 and 4 lie just outside the versions 1 to 3 that the
  // other tests load.
  for (u16 version : {0, 4}) {
    std::vector<u8> bad = good;
    bad[4] = u8(version);
    kvtest::write_file("FIRM/BAD.FRM", bad);
    EXPECT_FATAL(firm_file_array.scan(), "Invalid FirmFile: \"FIRM\\BAD.FRM\"");
  }
  std::vector<u8> bad = good;
  // The version is good again here, so the changed first byte alone must stop the scan.
  bad[0] = 'f';
  kvtest::write_file("FIRM/BAD.FRM", bad);
  EXPECT_FATAL(firm_file_array.scan(), "Invalid FirmFile");
  // A scan reads the files in the directory, so this one would stop the next scan as well.
  std::filesystem::remove("FIRM/BAD.FRM");

  // A body cut short applies nothing and says which file.
  good.resize(good.size() - 5);
  kvtest::write_file("FIRM/CUT.FRM", good);
  firm_file_array.scan();
  Firm& firm = firm_of_height(1, 1);
  // The recorder has to exist before the load, or the box would not be caught.
  kvtest::BoxRecorder boxes;
  firm.load_layout_file(u16(firm_file_array.search("CUT")));
  EXPECT_EQ(firm.get_room_count(), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("FIRM\\CUT.FRM"), std::string::npos) << boxes.calls[0].text;
}

// Writes a furnished restaurant, loads the file into an empty one and compares them storey by
// storey.
TEST_F(FirmFileTest, FirmFileWriteThenRead) {
  Firm& from = firm_of_height(2, 1);
  Floor& ground = *from.get_floor(1);
  ground.add_room(1, 2, 2, 12, 12);
  ground.create_item(id_of("STOVE1"), 4, 4, 4, false, true);
  ground.create_item_set(item_set_res.search("TABLE4"), 2, 20, 20, false, true);
  ground.create_item_set(item_set_res.search("TABLE2"), 6, 16, 30, false, true);
  from.get_floor(2)->add_room(4, 3, 3, 13, 13);
  from.get_floor(2)->create_item(id_of("PLANT1"), 2, 20, 6, false, true);
  std::filesystem::create_directories("FIRM");
  // A file of that name already exists, so the write must replace it; leftover contents would fail
  // the scan.
  kvtest::write_file("FIRM/OUT.FRM", {'o', 'l', 'd'});
  FirmFile out;
  std::strcpy(out.path, "FIRM\\OUT.FRM");
  ASSERT_TRUE(out.write(from));
  firm_file_array.scan();

  // The same storeys and height as the source: a taller building would shift everything and a
  // lower one would lose a storey.
  Firm& to = firm_of_height(2, 1);
  to.load_layout_file(u16(firm_file_array.search("OUT")));
  for (i32 n = 1; n <= 2; ++n) {
    EXPECT_EQ(rooms_of(*from.get_floor(n)), rooms_of(*to.get_floor(n))) << n;
    EXPECT_EQ(sets_of(*from.get_floor(n)), sets_of(*to.get_floor(n))) << n;
    EXPECT_EQ(items_of(*from.get_floor(n)), items_of(*to.get_floor(n))) << n;
  }
  // Also guards against two empty lists comparing equal. The stove is 1 and TABLE2 brings 3, which
  // leaves 6 for TABLE4 and the plate.
  EXPECT_EQ(items_of(*to.get_floor(1)).size(), 10u);  // a plate laid by a dining place among them
}

}  // namespace
