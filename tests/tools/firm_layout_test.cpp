// The restaurant layout tool: the text read into the game's records, and
// the faults it names by file and line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lib/firm_layout.h"

namespace {

// Parses a small restaurant layout text into the game's records, checks the fields and the written
// size, and then checks the message for each kind of bad line. kSource is the good text; it uses
// every keyword of the accepted format that these tests need and describes only storey 1 of the
// building. The file name passed to the parser serves as the prefix of its error messages, so no
// file is opened here.
constexpr const char* kSource =
    "# a test layout\n"
    "building HALL 3 2 2 2\n"
    "room KITCHEN 1 2 3 12 13 floor TILEFLR 2 2 wall PLASTWAL 2 2\n"
    "room OPENKIT 2 2 3 12 13 floor TILEFLR 2 2\n"
    "storey 1 floor OAKFLOOR 4 4 wall BRICKWAL 2 2\n"
    "set TABLE4 2 5 6\n"
    "item STOVE1 4 3 4\n";

// Besides the fields, the test pins the size of the written file, which adds up to 424 bytes. A
// change to any record's size or to the number of records written shows up in that sum.
TEST(FirmLayoutTool, FirmLayoutToolReadsEveryLine) {
  const firmfile::Layout l = kvtools::parse_firm_layout(kSource, "HALL.FRM.layout");
  EXPECT_EQ(l.version, 3);
  EXPECT_STREQ(l.building_name, "HALL");
  EXPECT_EQ(l.building_width, 3);
  EXPECT_EQ(l.building_height, 2);
  ASSERT_EQ(l.rooms.size(), 2u);
  EXPECT_TRUE(l.rooms[0].has_wall);
  EXPECT_FALSE(l.rooms[1].has_wall);
  // The second room line ends after its floor, so has_wall must be false while the other fields
  // are still filled.
  EXPECT_EQ(l.rooms[1].room.storey, 2);
  // Storey 1 is stored last; storey 2 is there, empty.
  ASSERT_EQ(l.storeys.size(), 2u);
  EXPECT_TRUE(l.storeys[0].sets.empty());
  ASSERT_EQ(l.storeys[1].sets.size(), 1u);
  EXPECT_EQ(l.storeys[1].sets[0].dir, 2);
  EXPECT_STREQ(l.storeys[1].items[0].name, "STOVE1");
  EXPECT_EQ(l.storeys[1].floor.width, 4);
  // Header, two rooms (19 + 74 and 19 + 37), two storeys (74 + 8 each),
  // a set and an item.
  EXPECT_EQ(kvtools::write_firm_layout(l).size(), 49u + 2 + 93 + 56 + 2 * 82 + 38 + 22);
}

TEST(FirmLayoutTool, FirmLayoutToolNamesFileAndLine) {
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"building HALL 3 2 1 1\nstorey 1 floor A 2 2 wall B 2 2\nshelf X 0 1 1\n", "T.FRM.layout:3: unknown keyword"},
      {"building HALL 3 2 1 1\nstorey 1 floor A 2 2 wall B 2 2\nitem X 0 1\n", "T.FRM.layout:3: missing y"},
      {"building HALL 3 2 1 1\nstorey 1 floor A 2 2 wall B 2 2\nitem ABCDEFGHIJKLMNOPQ 0 1 1\n",
       "T.FRM.layout:3: item name ABCDEFGHIJKLMNOPQ is longer than 16"},
      {"building HALL 3 2 1 1\nitem X 0 1 1\n", "T.FRM.layout:2: item before a storey line"},
      {"building HALL 3 2 1 1\nstorey 2 floor A 2 2 wall B 2 2\n", "T.FRM.layout:2: bad storey 2"},
      {"version 4\n", "T.FRM.layout:1: bad version 4"},
      {"building HALL 3 2 1 1 9\n", "T.FRM.layout:1: unexpected 9"},
  };
  // Each expected text starts with the file name and line, so a right complaint about the wrong
  // line fails too.
  for (const Case& c : cases) {
    try {
      kvtools::parse_firm_layout(c.text, "T.FRM.layout");
      ADD_FAILURE() << c.where;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
  }
}

}  // namespace
