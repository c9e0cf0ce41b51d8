// The check that the demo data has the item kinds the waiter, the porter
// and the receptionist look for, and The Copper Pot their places.
#include "lib/staff_item_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "lib/content_build.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(StaffItemCheck, TheDemoContentHasEveryKindAndPlace) {
  for (const std::string& e : kvtools::check_staff_item_kinds(fs::path(kvtest::source_dir()) / "content"))
    ADD_FAILURE() << e;
}

// Copies the demo's tables with the desk taken out and writes one firm's layout by hand. Two
// messages must come from the ITEM table and two from the layout.
TEST(StaffItemCheck, AMissingKindAndAMissingPlaceAreNamed) {
  const fs::path source = fs::path(kvtest::source_dir()) / "content";
  const fs::path root = fs::path(kvtest::fresh_dir("staff_item_check"));
  const fs::path tables = root / "RESOURCE" / "STD.SET.d";
  fs::create_directories(tables);
  fs::create_directories(root / "FIRM");
  // These two tables stay whole, so the kinds are still defined and it is the items of those kinds
  // that are missing.
  for (const char* t : {"ITEMCLAS.csv", "ITEMTYPE.csv"})
    fs::copy_file(source / "RESOURCE" / "STD.SET.d" / t, tables / t);
  // The demo's items without the desk.
  std::string items, line;
  std::istringstream all(kvtools::read_text_file(source / "RESOURCE" / "STD.SET.d" / "ITEM.csv"));
  // rfind with start 0 matches at the beginning of the line, and the comma ends the name, so a row
  // starting with DESK2 would stay. getline drops the line feed, which is put back.
  while (std::getline(all, line))
    if (line.rfind("DESK,", 0) != 0) items += line + "\n";
  auto put = [](const fs::path& p, const std::string& text) {
    kvtools::write_binary_file(p, std::vector<unsigned char>(text.begin(), text.end()));
  };
  put(tables / "ITEM.csv", items);
  // The sink stands outside the kitchen.
  put(root / "FIRM" / "DEMOHALL.FRM.layout",
      "building DEMOHALL 3 3 2 2\nroom KITCHEN 1 1 14 10 22 floor TILEFLR 2 2\n"
      "storey 2 floor PARQUET 2 2 wall PANELWAL 2 2\nitem LIFTTOP1 4 2 21\n"
      "storey 1 floor OAKFLOOR 2 2 wall BRICKWAL 2 2\nitem SHELF1 4 5 15\nitem SINK1 4 18 5\n"
      "item DISHWASH1 4 9 15\nitem LIFT1 4 2 21\n");
  const std::vector<std::string> errors = kvtools::check_staff_item_kinds(root);
  ASSERT_EQ(errors.size(), 4u);
  // Taking out the desk's rows alone leaves both type 117 and class 15 without an item, hence two
  // messages from one change.
  EXPECT_EQ(errors[0], "ITEM: no item of type 117 for the staff units");
  EXPECT_EQ(errors[1], "ITEM: no item of class 15 for the staff units");
  // SINK1 is in the layout, so this message turns on where the item stands. For the reception desk
  // the layout has no item at all.
  EXPECT_EQ(errors[2], "FIRM: DEMOHALL.FRM.layout lacks a sink in its kitchen for the staff units");
  EXPECT_EQ(errors[3], "FIRM: DEMOHALL.FRM.layout lacks a reception desk for the staff units");
}

}  // namespace

namespace {

TEST(FurnitureKindCheck, TheDemoContentHasTheArrowsAndEveryKind) {
  for (const std::string& e : kvtools::check_furniture_kinds(fs::path(kvtest::source_dir()) / "content"))
    ADD_FAILURE() << e;
}

// The new root gets tables but no MODEL or ANIM folder, which yields the first two expected
// messages. The filtered tables yield the other three.
TEST(FurnitureKindCheck, MissingArrowsStagesAndSetsOfFourAreNamed) {
  const fs::path source = fs::path(kvtest::source_dir()) / "content" / "RESOURCE" / "STD.SET.d";
  const fs::path root = fs::path(kvtest::fresh_dir("furniture_kind_check"));
  const fs::path tables = root / "RESOURCE" / "STD.SET.d";
  fs::create_directories(tables);
  for (const char* t : {"ITEMCLAS.csv", "ITEMTYPE.csv"}) fs::copy_file(source / t, tables / t);
  // The demo's tables without the stages, the set for four and the arrows' row.
  auto without = [&](const char* table, const char* start) {
    std::string kept, line;
    std::istringstream all(kvtools::read_text_file(source / table));
    // The text is looked for anywhere in the line, unlike the desk's filter above, so a row that
    // has it in a later column goes too. Case counts.
    while (std::getline(all, line))
      if (line.find(start) == std::string::npos) kept += line + "\n";
    kvtools::write_binary_file(tables / table, std::vector<unsigned char>(kept.begin(), kept.end()));
  };
  without("ITEM.csv", "STAGE,");
  without("SET.csv", "TABLE4");
  without("ANIMATE.csv", "arrow2");
  const std::vector<std::string> errors = kvtools::check_furniture_kinds(root);
  const std::vector<std::string> expected = {
      "MODEL/INTERIOR/ITEM/arrow2.AM1.model missing for the furniture tools",
      "ANIM/arrow2.anim missing for the furniture tools",
      "ANIMATE: no row ITEM,arrow2 for the furniture tools",
      "ITEM: no stage for the furniture tools",
      "SET: no set with four chairs for the furniture tools",
  };
  // Comparing whole vectors fixes the order as well: the two files first, then ANIMATE, ITEM and
  // SET.
  EXPECT_EQ(errors, expected);
}

}  // namespace
