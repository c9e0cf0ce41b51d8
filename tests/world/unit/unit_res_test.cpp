// The UNIT table: the demo rows and the cut of long names.
#include <cctype>
#include <string>

#include "game/table_fixture.h"
#include "game/tables/unit_res.h"

namespace {

using tabletest::TablesTest;

// Ids count from 1 in row order, so UCUSTOM is 1 and UPERFORM is 14; moving a row changes the
// number its code resolves to and fails here.
TEST_F(TablesTest, UnitResDemoRowsAreTheUnitTypesWithTheirLimits) {
  write_set();
  unit_res.init();
  const struct {
    const char* code;
    i16 limits[3];
  } rows[] = {
      {"UCUSTOM", {0, 0, 0}},  {"UCHEF", {2, 3, 4}},    {"UASSIST", {0, 0, 0}}, {"UMANAGER", {0, 0, 0}},
      {"UCAPTAIN", {1, 2, 2}}, {"UMUSIC", {0, 0, 0}},   {"USERVER", {2, 3, 4}}, {"UBUSBOY", {0, 0, 0}},
      {"UPORTER", {1, 1, 2}},  {"UCASHIER", {0, 0, 0}}, {"URECEPT", {1, 1, 1}}, {"UPLAYER1", {0, 0, 0}},
      {"UPLAYER2", {0, 0, 0}}, {"UPERFORM", {0, 0, 0}},
  };
  // Asserted rather than expected because the loop below indexes rows by id - 1, and a longer
  // table would read past the array.
  ASSERT_EQ(unit_res.count(), i32(std::size(rows)));
  for (i32 id = 1; id <= unit_res.count(); ++id) {
    const auto& row = rows[id - 1];
    EXPECT_EQ(unit_res.search(row.code), id) << row.code;
    std::string lower = row.code;
    for (char& c : lower) c = char(std::tolower(u8(c)));
    EXPECT_EQ(unit_res.search(lower.c_str()), id) << lower;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(unit_res[id].limits[i], row.limits[i]) << row.code << " " << i;
  }
  EXPECT_STREQ(unit_res.get_name(9, 2), "Kitchen porter");  // the form is ignored
}

TEST_F(TablesTest, UnitResLongNamesAreCutToTwenty) {
  put("UNIT",
      "CODE:C:8,SKIP1:C:40,NAME:C:26,LIMIT1:N:3,LIMIT2:N:3,LIMIT3:N:3\n"
      "UCHEF,,Chef of the whole ho000007,1,2,3\n");
  // A 26-wide name: the first two limits read its last six characters.
  unit_res.init();
  // The name fills its 26 characters with 20 of text and then 000007, and the cut keeps the first
  // 20. LIMIT1 covers 000 and LIMIT2 covers 007, hence 7 below instead of the 2 in the source row.
  EXPECT_STREQ(unit_res.get_name(1), "Chef of the whole ho");
  EXPECT_EQ(unit_res[1].limits[1], 7);
}

}  // namespace
