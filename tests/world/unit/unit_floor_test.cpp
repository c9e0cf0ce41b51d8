// Units on storeys: placing, moving within and between storeys, the set-up
// a later frame runs, and the cells a unit holds.
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit_fixture.h"

namespace {

using unittest::RecordingUnit;
using unittest::UnitTest;

class UnitFloorTest : public unittest::UnitStoreyTest {};

TEST_F(UnitFloorTest, UnitHoldsItsCellsWhereverItIsPut) {
  Floor& a = add_floor(10, 10);
  RecordingUnit& u = unit_on(a, 2, 3);
  EXPECT_EQ(u.cell_x(), 2);
  EXPECT_EQ(u.cell_y(), 3);
  EXPECT_EQ(u.f.pos_x, 32.0f);
  EXPECT_TRUE(u.f.flags & Unit::kStanding);
  EXPECT_FALSE(a.check_area(2, 3, 3, 4, false));
  EXPECT_TRUE(a.check_area(2, 3, 3, 4, true));
  // Another cell of the same storey: moved, listed once.
  ASSERT_TRUE(u.transfer_to_floor(a.floor_recno, 5, 5));
  EXPECT_TRUE(a.check_area(2, 3, 3, 4, false));
  EXPECT_FALSE(a.check_area(5, 5, 6, 6, false));
  EXPECT_EQ(a.unit_count(), 1);
  EXPECT_EQ(u.pos_cell_x(), 5);
  // Onto a wall: the nearest open block instead.
  ASSERT_TRUE(u.transfer_to_floor(a.floor_recno, 0, 0));
  EXPECT_GE(u.cell_x(), 1);
  EXPECT_GE(u.cell_y(), 1);
  // Another storey: the lists follow.
  Floor& b = add_floor(6, 6);
  ASSERT_TRUE(u.transfer_to_floor(b.floor_recno, -1, -1));
  EXPECT_EQ(a.unit_count(), 0);
  EXPECT_EQ(b.find_unit(u16(u.f.record_no)), 1);
  EXPECT_EQ(u.f.floor, b.floor_recno);
  EXPECT_FALSE(b.check_area(u.cell_x(), u.cell_y(), u.cell_x() + 1, u.cell_y() + 1, false));
  // No room for a 2 x 2 block anywhere: refused, the unit stays.
  Floor& tiny = add_floor(3, 3);
  const i32 x = u.cell_x(), y = u.cell_y();
  EXPECT_FALSE(u.transfer_to_floor(tiny.floor_recno, 1, 1));
  EXPECT_EQ(u.f.floor, b.floor_recno);
  EXPECT_EQ(u.cell_x(), x);
  EXPECT_EQ(u.cell_y(), y);
  // Deleting the unit gives its cells back.
  unit_array.del(u.f.record_no);
  EXPECT_TRUE(b.check_area(x, y, x + 1, y + 1, false));
}

TEST_F(UnitFloorTest, UnitPlacedAtRandomIsSetUpByTheNextFrame) {
  Floor& a = add_floor(8, 8);
  RecordingUnit& u = add_unit();
  UnitLook look;
  u.place_at_random_spot(kUnitServer, a.floor_recno, 1, 1, look);
  EXPECT_EQ(u.setup_state(), 1);
  EXPECT_EQ(u.f.look.model_class, 1);
  const i32 x = u.cell_x(), y = u.cell_y();
  EXPECT_FALSE(a.check_area(x, y, x + 1, y + 1, false));
  u.process();
  EXPECT_EQ(u.setup_state(), 2);
  EXPECT_EQ(u.cell_x(), x);
  EXPECT_EQ(u.f.path_capacity, Unit::kPathStart);
  // Released while still waiting for its set-up: the cells go back too.
  RecordingUnit& w = add_unit();
  w.place_at_random_spot(kUnitServer, a.floor_recno, 1, 1, look);
  const i32 wx = w.cell_x(), wy = w.cell_y();
  unit_array.del(w.f.record_no);
  EXPECT_TRUE(a.check_area(wx, wy, wx + 1, wy + 1, false));
}

TEST_F(UnitFloorTest, UnitsGoWithTheirStorey) {
  Floor& a = add_floor(10, 10);
  const i32 first = unit_on(a, 2, 2).f.record_no, second = unit_on(a, 5, 5).f.record_no;
  Floor& b = add_floor(10, 10);
  const i32 other = unit_on(b, 2, 2).f.record_no;
  floor_array.del(a.floor_recno);
  EXPECT_EQ(unit_array[first], nullptr);
  EXPECT_EQ(unit_array[second], nullptr);
  EXPECT_NE(unit_array[other], nullptr);
}

}  // namespace
