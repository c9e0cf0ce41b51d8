// The companies' and the land occupiers' sections of a saved game written
// and read through the section table's rows: the kinds as selectors, the
// queue of empty slots and the refusals.
#include <string>
#include <tuple>
#include <vector>

#include "section_rows.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/group.h"

namespace {

using savetest::row;

class FirmSectionTest : public firmtest::FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(16, 16, &city);
  }
  void TearDown() override {
    occupier_array.deinit();
    group_array.deinit();
    FirmTest::TearDown();
  }
  static std::vector<u8> written(i32 number) {
    ByteWriter w;
    EXPECT_TRUE(row(number).write(w)) << number;
    return w.bytes();
  }
  static bool read(i32 number, const std::vector<u8>& bytes) {
    ByteReader r(bytes);
    return row(number).read(r) && r.remaining() == 0;
  }
  i32 add_plot(i32 x) { return occupier_array.add_empty_space(city, {float(x * 256 + 128), 128, 0}, 0, 1, 1, 0); }

  u16 city = 0;
};

TEST_F(FirmSectionTest, FirmSectionCompaniesKeepTheirKindsAndSlots) {
  for (i32 i = 1; i <= 6; ++i)
    group_array.add_group(i == 1 ? 1 : 3, ("Company " + std::to_string(i)).c_str(), "C", ColorRGBA(0, 0, 0, 255));
  group_array.del_group(2);
  group_array.del_group(5);
  const std::vector<u8> bytes = written(20);
  group_array.deinit();
  ASSERT_TRUE(read(20, bytes));
  EXPECT_EQ(written(20), bytes);
  EXPECT_NE(group_array[1]->as_player_group(), nullptr);
  EXPECT_EQ(group_array[3]->as_player_group(), nullptr);
  EXPECT_EQ(group_array.add_group(3, "New", "N", ColorRGBA(0, 0, 0, 255)), 5);
  EXPECT_EQ(group_array.add_group(3, "New", "N", ColorRGBA(0, 0, 0, 255)), 2);

  // Kind 2 makes no company; a company filed under another number (the
  // slot count, the deleted flag, the kind, then the company's number).
  for (const auto& [what, at, value] :
       {std::tuple{"kind 2", size_t(3), u8(2)}, std::tuple{"record", size_t(4), u8(9)}}) {
    std::vector<u8> bad = bytes;
    bad[at] = value;
    group_array.deinit();
    EXPECT_FALSE(read(20, bad)) << what;
    EXPECT_EQ(group_array.size(), 0) << what;
  }
}

TEST_F(FirmSectionTest, FirmSectionOccupiersComeBackUnderTheirNumbers) {
  for (i32 x = 1; x <= 6; ++x) ASSERT_EQ(add_plot(2 * x), x);
  occupier_array.del(2);
  occupier_array.del(5);
  const std::vector<u8> bytes = written(21);
  occupier_array.deinit();
  ASSERT_TRUE(read(21, bytes));
  EXPECT_EQ(written(21), bytes);
  EXPECT_TRUE(occupier_array.is_deleted(2));
  EXPECT_EQ(occupier_array[6]->kind, kEmptySpaceKind);
  EXPECT_EQ(add_plot(3), 5);
  EXPECT_EQ(add_plot(5), 2);

  // Count (4), deleted flag (1), then the kind and the occupier's state
  // block (32 bytes) before its record number.
  struct Case {
    const char* what;
    size_t at;
    u8 value;
  } cases[] = {{"road plot", 5, kRoadLotKind}, {"kind 0", 5, 0}, {"kind 6", 5, 6}, {"record", 5 + 1 + 32, 3}};
  for (const Case& c : cases) {
    std::vector<u8> bad = bytes;
    bad[c.at] = c.value;
    occupier_array.deinit();
    EXPECT_FALSE(read(21, bad)) << c.what;
    EXPECT_EQ(occupier_array.size(), 0) << c.what;
  }
}

}  // namespace
