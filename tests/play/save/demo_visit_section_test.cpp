// The demo day saved in the middle of service through sections 6 to 22 and
// read back into a fresh game, as a load does: every section written again
// from what was read is the bytes it was read from (each record through its
// own field list), with the guests at their tables, the walkers of the
// street and the cars on their pieces. Two things a load sets afresh by
// design are let through: a list image's position (the first entry) and a
// guest's party buffer (refilled by its meal task).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/err.h"
#include "game/game.h"
#include "section_rows.h"
#include "support/demo_day.h"
#include "support/demo_day_fixture.h"
#include "support/world_checksum.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/food/food_order.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

using kvtest::DemoDay;
using savetest::in_list_position;
using savetest::row;
using savetest::unit_parts;

constexpr u32 kVisitSeed = 20090101;
constexpr i32 kMaxFrames = 60000;
constexpr int kFirst = 6, kLast = 22;

class DemoVisitSectionTest : public kvtest::DemoDayFixture<DemoVisitSectionTest, ::testing::TestWithParam<i32>> {
 public:
  static constexpr const char* kFolder = "save_demo_visit";

 protected:
  // A guest of The Copper Pot in the meal state.
  bool guest_in(i32 state) const {
    for (i32 i = 1; i <= day.pot->unit_count(); ++i) {
      const Unit* u = unit_array[day.pot->get_unit(i)];
      const UnitCustomer* c = u ? const_cast<Unit*>(u)->as_customer() : nullptr;
      if (c && c->f.task.task == UnitCustomer::kTaskHaveMeal && c->f.task.state == state) return true;
    }
    return false;
  }
  static std::vector<std::vector<u8>> written() {
    std::vector<std::vector<u8>> out;
    for (int n = kFirst; n <= kLast; ++n) {
      ByteWriter w;
      EXPECT_TRUE(row(n).write(w)) << n;
      out.push_back(w.bytes());
    }
    return out;
  }
};

TEST_P(DemoVisitSectionTest, SaveSectionsDemoDayMidServiceComesBackFieldByField) {
  ASSERT_TRUE(day.start(kVisitSeed)) << day.error;
  while (!guest_in(GetParam()) && !day.over() && day.frames < kMaxFrames) day.frame();
  ASSERT_TRUE(guest_in(GetParam())) << "no guest reached state " << GetParam() << " by frame " << day.frames;
  ASSERT_GT(car_array.size(), 0);
  ASSERT_GT(walker_array.size(), 0);
  const std::vector<std::vector<u8>> saved = written();
  const std::vector<std::vector<u8>> units = unit_parts();
  const kvtest::WorldChecksum before = kvtest::world_checksum();

  // A fresh game, as a load makes it, then the sections in file order.
  game.deinit_ingame_data();
  game.init_ingame_data();
  for (int n = kFirst; n <= kLast; ++n) {
    Err::Capture capture;
    ByteReader r(saved[size_t(n - kFirst)]);
    ASSERT_TRUE(row(n).read(r)) << "section " << n << ": " << capture.text();
    EXPECT_EQ(r.remaining(), 0u) << "section " << n;
  }
  // The restaurant is the land occupier read again.
  day.pot = occupier_array[day.pot_occupier]->as_firm();
  ASSERT_NE(day.pot, nullptr);
  const std::vector<std::vector<u8>> again = written();
  for (int n = kFirst; n <= kLast; ++n) {
    const std::vector<u8>& a = saved[size_t(n - kFirst)];
    const std::vector<u8>& b = again[size_t(n - kFirst)];
    ASSERT_EQ(a.size(), b.size()) << "section " << n << " (" << row(n).name << ")";
    // The units are compared one by one below.
    if (n == 22) continue;
    for (size_t at = 0; at < a.size(); ++at)
      if (a[at] != b[at] && !in_list_position(a, b, at)) {
        ADD_FAILURE() << "section " << n << " (" << row(n).name << ") differs at byte " << at << ": " << i32(a[at])
                      << " saved, " << i32(b[at]) << " after the load";
        break;
      }
  }
  const std::vector<std::vector<u8>> units_again = unit_parts();
  ASSERT_EQ(units_again.size(), units.size());
  for (size_t u = 0; u < units.size(); ++u) EXPECT_TRUE(units_again[u] == units[u]) << "unit " << u + 1;

  // The guests at their tables, the street's walkers and the cars on their
  // pieces, through the checksum's parts.
  const kvtest::WorldChecksum after = kvtest::world_checksum();
  EXPECT_EQ(after.orders, before.orders);
  EXPECT_EQ(after.books, before.books);
  EXPECT_EQ(after.streets, before.streets);
  EXPECT_TRUE(guest_in(GetParam()));
  for (i32 n = 1; n <= car_array.size(); ++n)
    if (const Car* car = car_array[n]; car && car->road_piece) {
      const City& city = *city_array[i32(car->city)];
      EXPECT_NE(city.road_system->get_piece(i32(car->road_piece)), nullptr) << "car " << n;
      EXPECT_NE(car->graph(), nullptr) << "car " << n;
    }
}

// Waiting for the captain, for a course and for the bill.
INSTANTIATE_TEST_SUITE_P(States, DemoVisitSectionTest, testing::Values(8, 10, 12));

}  // namespace
