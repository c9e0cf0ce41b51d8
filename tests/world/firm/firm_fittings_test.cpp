// A restaurant's door, staircases and windows from its storeys' cells, its
// staff places and item counts, and the free-spot searches of a storey.
#include <gtest/gtest.h>

#include <vector>

#include "path/spatial_index.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/item_door.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"

namespace {

using FitCode = StoreyGrid::CellCode;

class FirmFittingsTest : public firmtest::DiningTest {
 protected:
  // A restaurant whose storeys are plain walled rectangles with open
  // floor, its door and windows not yet placed.
  Firm& plain_firm(i32 storeys = 1) {
    Floor& ground = firm_floor();
    Firm& firm = *ground.get_firm();
    for (i32 i = firm.get_floor_count(); i >= 1; --i) floor_array.del(firm.get_floor_recno(i));
    firm.storey_list.clear(0);
    firm.door_item = 0;
    firm.storey_list.add(&ground.floor_recno);
    for (i32 n = 2; n <= storeys; ++n) {
      auto* f = new Floor;
      f->init_for_firm(firm.record_no, i16(n), nullptr, Floor::ImageKind::flc);
      floor_array.add(f);
      firm.storey_list.add(&f->floor_recno);
    }
    for (i32 n = 1; n <= storeys; ++n) {
      Floor& f = *firm.get_floor(n);
      f.set_cells(0, 0, i16(f.width() - 1), i16(f.height() - 1), FitCode::OPEN);
    }
    return firm;
  }
  static Item* last_item(const Floor& f) { return f.get_item2(f.item_count()); }
};

TEST_F(FirmFittingsTest, FirmFittingsDoorFacesByItsNeighbours) {
  struct Case {
    bool wide;
    u8 neighbour;  // (x, y + 1) for a wide door, (x + 1, y) for a narrow one
    i8 dir;
  };
  for (const Case& c : {Case{true, FitCode::AIR, 4}, Case{true, FitCode::WALL_CAN_SHARE, 0},
                        Case{false, FitCode::AIR, 2}, Case{false, FitCode::WALL_CAN_SHARE, 6}}) {
    Firm& firm = plain_firm();
    Floor& f = *firm.get_floor(1);
    f.set_cells(4, 3, 4, 3, FitCode::LOBBY_DOOR);
    if (c.wide) {
      f.set_cells(5, 3, 5, 3, FitCode::LOBBY_DOOR);
      f.set_cells(4, 4, 4, 4, c.neighbour);
    } else {
      f.set_cells(5, 3, 5, 3, c.neighbour);
    }
    firm.place_door();
    ASSERT_NE(firm.get_door(), nullptr);
    EXPECT_EQ(firm.get_door()->direction, c.dir) << c.wide << " " << int(c.neighbour);
    EXPECT_EQ(firm.get_door()->x1, 4);
    EXPECT_EQ(firm.get_door()->y1, 3);
  }
  // No lobby door cell, no door.
  Firm& bare = plain_firm();
  bare.place_door();
  EXPECT_EQ(bare.door_item, 0u);
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  EXPECT_FALSE(bare.get_door_waiting_area(x1, y1, x2, y2));
}

TEST_F(FirmFittingsTest, FirmFittingsWindowsFaceByTheCellPastTheRun) {
  Firm& firm = plain_firm();
  Floor& f = *firm.get_floor(1);
  const i32 before = f.item_count();
  // A single window cell gets nothing.
  f.set_cells(2, 8, 2, 8, FitCode::WINDOW_RECT);
  f.set_cells(3, 8, 3, 8, FitCode::WALL_CAN_SHARE);
  // Three cells, then a wall with air above and open floor below: faces 4.
  f.set_cells(3, 5, 5, 5, FitCode::WINDOW_RECT);
  f.set_cells(6, 5, 6, 5, FitCode::WALL_CAN_SHARE);
  f.set_cells(6, 4, 6, 4, FitCode::AIR);
  firm.place_windows();
  ASSERT_EQ(f.item_count(), before + 1);
  const Item* window = last_item(f);
  EXPECT_EQ(window->item_type, 141);
  EXPECT_EQ(window->direction, 4);
  EXPECT_EQ(window->x1, 3);
  EXPECT_EQ(window->y1, 5);

  // On row 1 the wall of row 0 is never asked: it faces 4 by row 2.
  Firm& top = plain_firm();
  Floor& g = *top.get_floor(1);
  const i32 start = g.item_count();
  g.set_cells(2, 0, 9, 0, FitCode::WALL_CAN_SHARE);
  g.set_cells(2, 1, 3, 1, FitCode::WINDOW_ARCH);
  g.set_cells(4, 1, 4, 1, FitCode::WALL_CAN_SHARE);
  top.place_windows();
  ASSERT_EQ(g.item_count(), start + 1);
  EXPECT_EQ(last_item(g)->direction, 4);
  EXPECT_EQ(last_item(g)->x1, 2);
}

TEST_F(FirmFittingsTest, FirmFittingsStairsOnEveryStoreyAndCounts) {
  Firm& firm = plain_firm(2);
  firm.get_floor(1)->set_cells(6, 3, 7, 6, FitCode::STAIR);
  firm.place_stairs();
  ASSERT_NE(firm.get_floor_stairs(1), nullptr);
  ASSERT_NE(firm.get_floor_stairs(2), nullptr);
  EXPECT_EQ(firm.get_floor_stairs(1)->item_type, 121);
  EXPECT_EQ(firm.get_floor_stairs(2)->item_type, 122);
  EXPECT_EQ(firm.get_floor_stairs(2)->x1, 6);
  EXPECT_EQ(firm.get_floor_stairs(2)->y1, 3);
  EXPECT_EQ(firm.get_floor_stairs(3), nullptr);
  const i16 chair = id_of("CHAIR1");
  firm.get_floor(1)->create_item(chair, 0, 2, 2, false, true);
  firm.get_floor(2)->create_item(chair, 0, 2, 2, false, true);
  EXPECT_EQ(firm.count_items_of_type(item_res[chair].item_class, 0), 2);
  EXPECT_EQ(firm.count_items_of_type(0, 121) + firm.count_items_of_type(0, 122), 2);
  EXPECT_EQ(firm.count_items_of_type(0, 0), firm.get_floor(1)->item_count() + firm.get_floor(2)->item_count());
}

TEST_F(FirmFittingsTest, FirmFittingsWaitingAreaAndRectangles) {
  Firm& firm = plain_firm();
  Floor& f = *firm.get_floor(1);
  f.set_cells(4, 3, 5, 3, FitCode::LOBBY_DOOR);
  firm.place_door();
  const ItemDoor* door = firm.get_door();
  ASSERT_NE(door, nullptr);
  ASSERT_EQ(door->direction, 0);
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(firm.get_door_waiting_area(x1, y1, x2, y2));
  const i32 cx = (door->x1 + 1 + door->x2) / 2;
  EXPECT_EQ(std::vector<i32>({x1, y1, x2, y2}), std::vector<i32>({cx - 3, door->y2 + 3, cx + 2, door->y2 + 6}));
  EXPECT_TRUE(rect_overlap(0, 0, 1, 1, 1, 1, 2, 2));
  EXPECT_FALSE(rect_overlap(0, 0, 1, 1, 2, 0, 3, 1));
}

TEST_F(FirmFittingsTest, FloorUnitsRingSearchEdgesAndFullScan) {
  Firm& firm = plain_firm();
  Floor& f = *firm.get_floor(1);
  const i32 w = f.width(), h = f.height();
  i32 x = -1, y = -1;
  // The start is taken whatever room it lies in.
  EXPECT_TRUE(f.get_best_passable_floor_location(3, 3, x, y, 77, 0, false));
  EXPECT_EQ(x, 3);
  // Radius 0 tests the start alone.
  f.block_cells(3, 3, 3, 3);
  EXPECT_FALSE(f.get_best_passable_floor_location(3, 3, x, y, -1, 0, false));
  EXPECT_TRUE(f.get_best_passable_floor_location(3, 3, x, y, -1, 0, true));
  // Only column 0 and the last column stay open: the ring takes column 0
  // but never a block reaching the last column; the scan does.
  f.block_cells(0, 0, i16(w - 1), i16(h - 1));
  f.open_cells(0, 2, 1, 3);
  EXPECT_TRUE(f.get_best_passable_floor_location(2, 2, x, y, -1, 2, false));
  EXPECT_EQ(std::vector<i32>({x, y}), std::vector<i32>({0, 2}));
  f.block_cells(0, 2, 1, 3);
  f.open_cells(i16(w - 2), 4, i16(w - 1), 5);
  EXPECT_FALSE(f.get_best_passable_floor_location(w - 3, 4, x, y, -1, 3, false));
  EXPECT_TRUE(f.get_best_passable_floor_location(w - 3, 4, x, y, -1, 3, true));
  EXPECT_EQ(std::vector<i32>({x, y}), std::vector<i32>({w - 2, 4}));
}

TEST_F(FirmFittingsTest, FloorUnitsStandOnAUseBlockOnlyAsTheLastResort) {
  Firm& firm = plain_firm();
  Floor& f = *firm.get_floor(1);
  const i32 stove = f.create_item(id_of("STOVE1"), 4, 4, 4, false, true);
  ItemPlace place;
  ASSERT_TRUE(f.get_item_place(stove, place));
  i32 blocks[ItemPlace::kMaxUseBlocks][2];
  ASSERT_GT(place.collect_use_blocks(blocks), 0);
  const i32 bx = blocks[0][0], by = blocks[0][1];
  f.block_cells(0, 0, i16(f.width() - 1), i16(f.height() - 1));
  f.open_cells(i16(bx), i16(by), i16(bx + 1), i16(by + 1));
  EXPECT_FALSE(f.is_area_passable(bx, by, bx + 1, by + 1));
  i32 x = -1, y = -1;
  ASSERT_TRUE(f.get_best_passable_floor_location(bx + 2, by, x, y, -1, 3, false));
  EXPECT_EQ(std::vector<i32>({x, y}), std::vector<i32>({bx, by}));
}

TEST_F(FirmFittingsTest, FloorUnitsStartSpotsByUnitType) {
  Firm& firm = plain_firm();
  Floor& f = *firm.get_floor(1);
  i32 x = 0, y = 0, room = -1;
  // A chef without a kitchen: a random spot outside the rooms.
  ASSERT_TRUE(f.find_unit_start_spot(2, x, y, room));
  EXPECT_EQ(room, 0);
  EXPECT_EQ(f.get_room_at(x, y), 0);
  const u16 kitchen = room_array.add(1, 2, 2, 9, 8, nullptr);
  room_array[kitchen]->floor_recno = f.floor_recno;
  f.room_list.add(&kitchen);
  ASSERT_TRUE(f.find_unit_start_spot(3, x, y, room));
  EXPECT_EQ(room, kitchen);
  EXPECT_EQ(f.get_room_at(x, y), kitchen);
  EXPECT_EQ(f.get_room_at(x + 1, y + 1), kitchen);
  u16 storey = 0;
  ASSERT_TRUE(firm.find_staff_start_spot(9, x, y, storey, room));
  EXPECT_EQ(storey, f.floor_recno);

  // A receptionist starts left of a door facing 2, within its rows.
  Firm& other = plain_firm();
  Floor& g = *other.get_floor(1);
  g.set_cells(8, 4, 8, 4, FitCode::LOBBY_DOOR);
  g.set_cells(9, 4, 9, 4, FitCode::AIR);
  other.place_door();
  ItemDoor* door = other.get_door();
  ASSERT_NE(door, nullptr);
  ASSERT_EQ(door->direction, 2);
  door->y2 = i16(door->y1 + 2);  // a door three rows long
  for (i32 n = 0; n < 20; ++n) {
    ASSERT_TRUE(g.find_unit_start_spot(11, x, y, room));
    EXPECT_GE(x, door->x1 - 4);
    EXPECT_LE(x, door->x1 - 2);
    EXPECT_GE(y, door->y1);
    EXPECT_LE(y, door->y2 - 1);
  }
}

}  // namespace
