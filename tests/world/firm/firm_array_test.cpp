// The restaurant list: its rotation of at most 50 a call plus the one shown
// inside, entries that are no restaurant, and its saved section.
#include <utility>
#include <vector>

#include "core/section_names.h"
#include "world/firm/firm_fixture.h"

using namespace firmtest;

namespace {

// The list positions of the restaurants of one processing call.
std::vector<i32> batch_positions() {
  std::vector<i32> positions;
  for (Firm* f : firm_array.next_batch())
    for (i32 i = 1; i <= firm_array.size(); ++i)
      if (firm_array[i] == f) positions.push_back(i);
  return positions;
}

std::vector<i32> range(i32 first, i32 last) {
  std::vector<i32> v;
  for (i32 i = first; i <= last; ++i) v.push_back(i);
  return v;
}

class FirmArrayTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(16, 16, &city);
  }
  void fill(i32 n) {
    for (i32 i = 0; i < n; ++i) file_bare_firm(city);
  }
  u16 city = 0;
};

TEST_F(FirmArrayTest, FirmArrayFewRestaurantsAreEachSteppedOnce) {
  fill(3);
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(batch_positions(), range(1, 3)) << call;
    EXPECT_EQ(firm_array.cursor, 4) << call;
  }
}

TEST_F(FirmArrayTest, FirmArrayManyRestaurantsRotateInFifties) {
  fill(120);
  EXPECT_EQ(batch_positions(), range(1, 50));
  EXPECT_EQ(batch_positions(), range(51, 100));
  std::vector<i32> third = range(101, 120), wrap = range(1, 30);
  third.insert(third.end(), wrap.begin(), wrap.end());
  EXPECT_EQ(batch_positions(), third);
}

TEST_F(FirmArrayTest, FirmArrayTheShownRestaurantIsSteppedOnceEveryCall) {
  fill(60);
  ViewFocus focus;
  focus.restaurant = firm_array.record_at(55);
  set_view_focus(focus);
  std::vector<i32> first = range(1, 50);
  first.push_back(55);
  EXPECT_EQ(batch_positions(), first);
  // In the batch: not a second time.
  std::vector<i32> second = range(51, 60), wrap = range(1, 40);
  second.insert(second.end(), wrap.begin(), wrap.end());
  EXPECT_EQ(batch_positions(), second);
}

TEST_F(FirmArrayTest, FirmArrayCursorPastTheEndRestarts) {
  fill(5);
  firm_array.cursor = 4;
  firm_array.remove(firm_array.record_at(5));
  firm_array.remove(firm_array.record_at(4));
  EXPECT_EQ(batch_positions(), range(1, 3));
}

TEST_F(FirmArrayTest, FirmArrayEntriesThatAreNoRestaurantTakeASlot) {
  fill(2);
  const i32 plot = occupier_array.add_empty_space(city, {1920, 1920, 0}, 0, 1, 1, 0);
  firm_array.add(u16(plot));
  firm_array.add(900);  // no occupier at all
  fill(1);
  EXPECT_EQ(firm_array[3], nullptr);
  EXPECT_EQ(firm_array[4], nullptr);
  EXPECT_EQ(batch_positions(), (std::vector<i32>{1, 2, 5}));
  EXPECT_EQ(firm_array.cursor, 6);
  firm_array.next_day(3);  // skips them
}

TEST_F(FirmArrayTest, FirmArraySavedSection) {
  fill(3);
  firm_array.cursor = 3;
  ByteWriter w;
  firm_array.write(w);
  EXPECT_EQ(w.size(), DynArray::kImageSize + 6 + 2);
  FirmArray loaded;
  loaded.cursor = 2;
  ByteReader r(w.data(), w.size());
  ASSERT_TRUE(loaded.read(r));
  EXPECT_EQ(loaded.size(), 3);
  EXPECT_EQ(loaded.record_at(3), firm_array.record_at(3));
  EXPECT_EQ(loaded.cursor, 3);  // saved: the next step goes on where the saved game's would
  // A count past the data: refused, the list kept.
  std::vector<u8> bad(w.data(), w.data() + w.size());
  le::put(&bad[12], i32(4));
  ByteReader br(bad.data(), bad.size());
  EXPECT_FALSE(loaded.read(br));
  EXPECT_EQ(loaded.size(), 3);
  // Without its cursor: refused, the list kept.
  FirmArray cut;
  ByteReader short_r(w.data(), w.size() - 2);
  EXPECT_FALSE(cut.read(short_r));
  EXPECT_EQ(cut.size(), 0);
}

}  // namespace

// The restaurant step's profiler sections are the game's named ones.
TEST(FirmSections, NumbersNameTheRestaurantSteps) {
  SectionNames names;
  names.fill_default();
  const std::pair<i32, const char*> rows[] = {{firm_section::kProcessFirm, "process firm"},
                                              {firm_section::kFloors, "firm process floors"},
                                              {firm_section::kUnits, "firm process units"},
                                              {firm_section::kDemands, "firm process demands"},
                                              {firm_section::kLighting, "firm process lighting"},
                                              {firm_section::kOperationHours, "firm process operation hours"}};
  for (const auto& [n, name] : rows) EXPECT_STREQ(names.get(n), name) << n;
}
