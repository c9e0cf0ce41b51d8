// The loading pattern of the data tables and the name tables, over the demo
// package and small tables written with the dBASE and package writers.
#include <cstring>

#include "game/table_fixture.h"
#include "game/tables/table_reader.h"

namespace {

using tabletest::TablesTest;

// Checks how single columns are decoded from a raw record, then the loading rules that the table
// globals share. The fixture tests change the CSV text, write it as a package with put or
// write_set, and call init on the tables they need. Tables that store ids of another table are
// loaded after it, and every global is released by the fixture's teardown. Small replacement
// tables pin down the edge cases: equal keys, no rows, short records and too many rows.
TEST(TableRowTest, TextsKeepLeadingBlanksAndLoseTrailingOnes) {
  const char record[] =
      "        "
      "  AB  "
      "Y"
      " 12.50"
      "x";
  // Columns are counted from 0: blanks at 0 to 7, "  AB  " at 8 to 13, Y at 14, " 12.50" at 15 to
  // 20 and x at 21. Column 20 is therefore the digit 0, which is not a set flag.
  const TableRow row(reinterpret_cast<const u8*>(record));
  char text[16];
  row.text(text, 0, 8);
  EXPECT_STREQ(text, "");
  row.text(text, 8, 6);
  EXPECT_STREQ(text, "  AB");
  EXPECT_EQ(row.flag(14), 1);
  EXPECT_EQ(row.flag(20), 0);
  EXPECT_DOUBLE_EQ(row.real(15, 6), 12.5);
  // The same field read as a whole number drops the fraction, and a blank field reads as 0.
  EXPECT_EQ(row.number(15, 6), 12);
  EXPECT_EQ(row.number(0, 8), 0);
}

TEST(TableRowTest, FacingLettersAndPlacementWords) {
  EXPECT_EQ(TableRow::facing_of('N'), 0);
  EXPECT_EQ(TableRow::facing_of('E'), 2);
  EXPECT_EQ(TableRow::facing_of('S'), 4);
  EXPECT_EQ(TableRow::facing_of('W'), 6);
  EXPECT_EQ(TableRow::facing_of('n'), 0);
  EXPECT_EQ(TableRow::placement_code("ANY"), -1);
  EXPECT_EQ(TableRow::placement_code("FLOOR"), -2);
  EXPECT_EQ(TableRow::placement_code("GROUND"), -3);
  EXPECT_EQ(TableRow::placement_code("any"), 0);  // the words compare exactly
  EXPECT_EQ(TableRow::placement_code(""), 0);
}

TEST_F(TablesTest, TheDemoPackageLoadsThroughEveryLoader) {
  write_set();
  kvtest::BoxRecorder boxes;
  tabletest::load_data_tables();
  EXPECT_EQ(country_res.count(), 2);
  EXPECT_EQ(city_res.count(), 2);
  EXPECT_EQ(firm_res.count(), 6);
  // Firms load in two stages, codes and details, and both must have run.
  EXPECT_TRUE(firm_res.codes_loaded() && firm_res.details_loaded());
  EXPECT_EQ(building_res.count(), 30);
  EXPECT_EQ(room_res.count(), 4);
  EXPECT_EQ(item_set_res.count(), 4);
  EXPECT_EQ(supplier_res.count(), 4);
  EXPECT_EQ(beverage_res.count(), 6);
  EXPECT_EQ(uniform_res.count(), 9);
  EXPECT_EQ(tips_res.count(), 16);
  EXPECT_EQ(tips_res.type_count(), 9);
  EXPECT_EQ(building_name_res.count(), 0);

  // Codes of one table resolve against another.
  const CityInfo& harbour = city_res[city_res.search("Harbourton")];
  EXPECT_EQ(harbour.country_id, country_res.search("norda"));
  EXPECT_STREQ(harbour.scene_map, "HARBOUR");
  EXPECT_EQ(firm_res[firm_res.search("SEAFOOD")].city_id, city_res.search("Harbourton"));
  const i16 valdor = unit_name_res.search("Valdor");
  ASSERT_GT(valdor, 0);
  EXPECT_NE(unit_name_res[valdor].first_name, 0);
  EXPECT_GT(unit_name_res.search("Quillet"), 0);
  EXPECT_STREQ(unit_name_res[unit_name_res.search("Jose")].display, "Jos\xE9");
  EXPECT_EQ(cook_cont_comp_name_res[cook_cont_comp_name_res.search("QUILLET")].model, 1);
  // Firm indexes start at 0, so 0 is a resolved type here, unlike the ids of tables that count
  // from 1.
  for (i32 id = 1; id <= firm_name_res.count(); ++id) EXPECT_GE(firm_name_res[id].firm_type, 0) << id;
  EXPECT_TRUE(boxes.calls.empty());  // every cooking and eating word is known
}

TEST_F(TablesTest, DisplayTextsAreConvertedAndCodesAreNot) {
  // 0x81 is u-umlaut in the DOS code page and 0xFC in the Windows one.
  put("COUNTRY", "CODE:C:8,SKIP1:C:40,NAME:C:20\nM\x81NZ,,M\x81nzland\n");
  country_res.init();
  EXPECT_STREQ(country_res[1].code, "M\x81NZ");
  EXPECT_STREQ(country_res[1].name, "M\xFCnzland");
}

TEST_F(TablesTest, LookupsFollowTheirCaseRulesAndTakeTheFirstOfEqualKeys) {
  put("NAME",
      "KEY:C:15,DISPLAY:C:15,FIRST:C:1,COUNTRY:C:7,GENDER:C:1,CLASS:C:1,RESERVED:C:1\n"
      "Anna,Anna,Y,norda,F,S,\nAnna,Anna 2,y,SUDRA,M,s,R\nBolt,Bolt,N,XX,?,S,y\n");
  // Countries come first because the name table turns its COUNTRY column into a country id.
  country_res.init();
  unit_name_res.init();
  EXPECT_EQ(country_res.search("norda"), country_res.search("NORDA"));
  EXPECT_GT(country_res.search("norda"), 0);
  // Two rows share the key Anna and the first wins. Keys compare by case here, so anna finds
  // nothing, while country codes match in any case.
  EXPECT_EQ(unit_name_res.search("Anna"), 1);
  EXPECT_EQ(unit_name_res.search("anna"), 0);
  const UnitName& a = unit_name_res[1];
  // The field holds the letter itself, Y or y, and 0 for N, so test it against 0 and not against
  // 1.
  EXPECT_EQ(a.first_name, 'Y');
  // F gives 2 and M gives 1; the question mark in the third row gives 0.
  EXPECT_EQ(a.gender, 2);
  EXPECT_EQ(a.country_id, country_res.search("NORDA"));  // the country column ignores case
  EXPECT_EQ(a.reserved, 0);
  EXPECT_EQ(unit_name_res[2].first_name, 'y');
  EXPECT_EQ(unit_name_res[2].gender, 1);
  EXPECT_EQ(unit_name_res[2].reserved, 1);
  const UnitName& b = unit_name_res[3];
  EXPECT_EQ(b.first_name, 0);
  EXPECT_EQ(b.gender, 0);
  // XX is no country code, and an unresolved code is stored as 0, which is no valid id.
  EXPECT_EQ(b.country_id, 0);
  EXPECT_EQ(b.reserved, 1);
}

TEST_F(TablesTest, ReloadingTablesReplaceOrKeepTheirRecords) {
  write_set();
  room_res.init();
  room_res.init();
  // The second init replaces the records; appending would give 8.
  EXPECT_EQ(room_res.count(), 4);
  EXPECT_EQ(room_res.search("KITCHEN"), 1);

  s_date_res.init();
  const i32 dates = s_date_res.count();
  // Copied into a string, so the later comparison uses the old text and not the table's own
  // memory.
  const std::string first = s_date_res[1].name;
  put("SDATE", "NAME:C:32,YEAR:N:4,MONTH:N:2,DAY:N:2,KIND:N:1\nOther day,2001,2,3,1\n");
  s_date_res.init();  // loads only when empty
  EXPECT_EQ(s_date_res.count(), dates);
  EXPECT_EQ(first, s_date_res[1].name);
  // Only after deinit has emptied the table does init read the new package.
  s_date_res.deinit();
  s_date_res.init();
  EXPECT_EQ(s_date_res.count(), 1);
  EXPECT_EQ(s_date_res[1].year, 2001);
  EXPECT_EQ(s_date_res[1].day, 3);
}

TEST_F(TablesTest, NameTablesWithoutMatchesAnswerZero) {
  write_set();
  building_name_res.init();
  EXPECT_EQ(building_name_res.search("Town house"), 0);
  EXPECT_EQ(building_name_res.search(""), 0);
  road_name_res.init();
  place_name_res.init();
  restaurant_name_res.init();
  cook_cont_name_res.init();
  EXPECT_EQ(road_name_res.search("nosuch"), 0);
  EXPECT_EQ(place_name_res.search("nosuch"), 0);
  EXPECT_EQ(restaurant_name_res.search("nosuch"), 0);
  EXPECT_EQ(cook_cont_name_res.search_name("nosuch"), 0);
  EXPECT_EQ(cook_cont_name_res[1].kind, 1);
  EXPECT_EQ(cook_cont_name_res[2].kind, 2);
}

TEST_F(TablesTest, EmptyTablesLoadWithNoRecords) {
  put("COUNTRY", "CODE:C:8,SKIP1:C:40,NAME:C:20\n");
  country_res.init();
  // Loaded and empty are separate states: a table with a header and no rows still counts as
  // loaded.
  EXPECT_TRUE(country_res.loaded());
  EXPECT_EQ(country_res.count(), 0);
  EXPECT_EQ(country_res.search("NORDA"), 0);
}

TEST_F(TablesTest, MissingAndShortTablesAreFatal) {
  csv.erase("ROOM");
  write_set();
  // The table is gone from the package, and the error names it.
  EXPECT_FATAL(room_res.init(), "Error Loading ROOM");
  // A CITY record one character short of the scene map's last column.
  std::string city = "NAME:C:24,SKIP1:C:48,DISPLAY:C:24,COUNTRY:C:8,REST:C:209\nHarbourton\n";
  // The columns add up to 24 + 48 + 24 + 8 + 209 = 313 characters, numbered 0 to 312, so the first
  // one missing is column 313, as the message says.
  put("CITY", city);
  EXPECT_FATAL(city_res.init(), "CITY: column 313");
  // A failed load leaves no partly read records behind.
  EXPECT_EQ(city_res.count(), 0);
  // The table view was closed: the next table opens.
  country_res.init();
  EXPECT_EQ(country_res.count(), 2);
}

TEST_F(TablesTest, MoreRecordsThanIdsCanNumberAreFatal) {
  // Ids are 16-bit: 32,767 records load, one more is refused.
  std::string rows = "NAME:C:32\n";
  for (int i = 0; i < 32767; ++i) rows += "T\n";
  put("TLIGHT", rows);
  traffic_light_res.init();
  EXPECT_EQ(traffic_light_res.count(), 32767);
  // 32767 is the largest signed 16-bit value, so the last row still gets a positive id. One more
  // would wrap to a negative one, which is why the load stops instead.
  EXPECT_EQ(traffic_light_res[32767].id, 32767);
  put("TLIGHT", rows + "T\n");
  EXPECT_FATAL(traffic_light_res.init(), "TLIGHT: 32768 records");
}

}  // namespace
