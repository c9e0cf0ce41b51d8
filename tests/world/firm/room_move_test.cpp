// Moving and turning rooms with their items, the room rectangle test, the
// entrance area, and the sweep that clears misplaced items.
#include <gtest/gtest.h>

#include "world/firm/item_door.h"
#include "world/firm/storey_fixture.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class RoomMoveTest : public firmtest::StoreyTest {};

TEST_F(RoomMoveTest, RoomMoveRectangleSizeAndBounds) {
  Floor& f = open_floor(30, 20);
  struct Case {
    i32 x1, y1, x2, y2;
    bool ok;
    std::string text;
  } cases[] = {
      {2, 2, 10, 10, true, ""},
      {2, 2, 9, 10, false, txt_inter.text_room_16("")},
      {2, 2, 10, 9, false, txt_inter.text_room_16("")},
      {-1, 2, 10, 10, false, txt_inter.text_room_15("")},
      {20, 2, 30, 12, false, txt_inter.text_room_15("")},
  };
  for (const Case& c : cases) {
    shown.clear();
    EXPECT_EQ(f.check_room_rect(c.x1, c.y1, c.x2, c.y2), c.ok) << c.x1 << " " << c.x2;
    EXPECT_EQ(last_text(), c.text) << c.x1 << " " << c.x2;
  }
  // The cell test nothing calls: open floor, shareable walls and doors.
  EXPECT_TRUE(f.check_room_cells(0, 0, 10, 10));
  f.set_cells(4, 4, 4, 4, Cell::BLOCKED_ITEM);
  EXPECT_FALSE(f.check_room_cells(2, 2, 10, 10));
  EXPECT_EQ(last_text(), txt_inter.text_room_2(""));
  // The kind the room tool builds is named.
  views.on_room_tool_kind = [] { return 1; };
  EXPECT_FALSE(f.check_room_rect(2, 2, 9, 10));
  EXPECT_EQ(last_text(), txt_inter.text_room_16("Kitchen"));
}

TEST_F(RoomMoveTest, RoomMoveShiftsEveryItemAfterTheLiftParts) {
  Floor& f = open_floor(30, 20);
  const u16 room = f.add_room(1, 2, 2, 12, 12);
  const i32 stove = f.create_item(id_of("STOVE1"), 0, 4, 4, false, true);
  const i32 sink = f.create_item(id_of("SINK1"), 2, 8, 8, false, true);
  const i32 lift = f.create_item(id_of("LIFT1"), 4, 6, 10, false, true);
  const i32 picture = f.create_item(id_of("PICTURE1"), 2, 12, 6, false, true);  // on its outer face
  ASSERT_EQ(room_array[room]->item_count(), 3);
  EXPECT_TRUE(f.can_move_room(room, 3, 0, kIdentity, 0));
  f.move_room(room, 5, 2, 15, 12, 3, 0, kIdentity, 0);
  EXPECT_EQ(item_array[lift], nullptr);
  EXPECT_EQ(room_array[room]->item_count(), 2);
  EXPECT_EQ(item_array[stove]->x1, 7);
  EXPECT_EQ(item_array[stove]->x2, 8);
  EXPECT_EQ(item_array[stove]->direction, 0);
  EXPECT_EQ(item_array[sink]->x1, 11);
  EXPECT_EQ(item_array[sink]->direction, 2);
  EXPECT_EQ(item_array[picture]->x1, 15);  // it hangs on the moved wall still
  // The grid follows: the old cells open, the new walls and items marked.
  EXPECT_EQ(f.cell_code(2, 5), Cell::OPEN);
  EXPECT_EQ(f.cell_code(4, 4), Cell::OPEN);
  EXPECT_EQ(f.cell_code(15, 5), Cell::WALL_CAN_SHARE);
  EXPECT_EQ(f.cell_code(7, 4), Cell::BLOCKED_ITEM);
  EXPECT_EQ(f.cell_room(14, 5), 1);
  EXPECT_EQ(f.get_room_at(14, 5), room);
}

TEST_F(RoomMoveTest, RoomMoveAQuarterTurnTurnsEveryItem) {
  Floor& f = open_floor(30, 20);
  const u16 room = f.add_room(1, 2, 2, 12, 12);
  const i32 stove = f.create_item(id_of("STOVE1"), 0, 4, 4, false, true);
  const i32 sink = f.create_item(id_of("SINK1"), 6, 8, 8, false, true);
  // A quarter turn about the room's centre (7, 7): (x, y) -> (14 - y, x).
  const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 14, 0, 0, 1};
  ASSERT_TRUE(f.can_move_room(room, 0, 0, turn, 2));
  f.move_room(room, 2, 2, 12, 12, 0, 0, turn, 2);
  const Item& s = *item_array[stove];
  EXPECT_EQ(s.direction, 2);
  EXPECT_LE(s.x1, s.x2);
  EXPECT_LE(s.y1, s.y2);
  EXPECT_EQ(s.x1, 10);
  EXPECT_EQ(s.y1, 4);
  EXPECT_EQ(s.y2, 5);
  EXPECT_EQ(item_array[sink]->direction, 0);
  EXPECT_EQ(f.cell_code(10, 5), Cell::BLOCKED_ITEM);
}

TEST_F(RoomMoveTest, RoomMoveSweepRemovesAPictureWithoutItsWall) {
  Firm& firm = plain_firm(1);
  Floor& f = *firm.get_floor(1);
  const u16 room = f.add_room(2, 2, 2, 12, 12);
  const i32 picture = f.create_item(id_of("PICTURE1"), 2, 12, 6, false, true);  // outside face
  f.create_item(id_of("PLANT1"), 0, 20, 20, false, true);
  EXPECT_EQ(f.revalidate_items(true, true), 0);
  EXPECT_EQ(f.item_count(), 2);
  f.unmark_room(room);
  const float price = item_res[id_of("PICTURE1")].price;
  EXPECT_FLOAT_EQ(f.revalidate_items(true, true), price);
  EXPECT_EQ(item_array[picture], nullptr);
  EXPECT_EQ(f.item_count(), 1);
}

TEST_F(RoomMoveTest, RoomMoveTheEntranceAreaStaysClear) {
  // A one-cell door at (10, 8); its neighbour to the right decides its facing.
  struct Case {
    u8 right;
    i8 facing;
    i16 inside_x, outside_x;  // a plant in the area, and beyond it
  } cases[] = {{Cell::AIR, 2, 8, 5}, {Cell::WALL_CAN_SHARE, 6, 12, 15}};
  const i16 plant = id_of("PLANT1");
  for (const Case& c : cases) {
    Firm& firm = plain_firm(1);
    Floor& f = *firm.get_floor(1);
    f.set_cells(10, 8, 10, 8, Cell::LOBBY_DOOR);
    f.set_cells(11, 8, 11, 8, c.right);
    firm.place_door();
    ASSERT_NE(firm.get_door(), nullptr);
    ASSERT_EQ(firm.get_door()->direction, c.facing);
    EXPECT_FALSE(f.can_place_item(plant, 0, c.inside_x, 8)) << int(c.facing);
    EXPECT_EQ(last_text(), txt_inter.text_item_19());
    EXPECT_TRUE(f.can_place_item(plant, 0, c.outside_x, 8)) << int(c.facing);
    EXPECT_TRUE(f.can_place_item(plant, 0, c.inside_x, 12)) << int(c.facing);  // four rows below its centre
    EXPECT_FALSE(f.check_entrance_area(1, c.inside_x - 1, 0, c.inside_x + 8, 9));
    EXPECT_EQ(last_text(), txt_inter.text_room_14(""));
  }
}

TEST_F(RoomMoveTest, RoomMoveRefusedOverASharedPictureOrAnOpeningsBand) {
  Floor& f = open_floor(30, 20);
  const u16 left = f.add_room(2, 2, 2, 10, 10);
  const u16 right = f.add_room(3, 10, 2, 18, 10);
  f.create_item(id_of("PICTURE1"), 0, 10, 2, false, true);  // on the shared corner
  EXPECT_FALSE(f.can_move_room(left, 0, 6, kIdentity, 0));
  EXPECT_EQ(last_text(), txt_inter.text_room_10("Gents"));

  Floor& g = open_floor(30, 20);
  const u16 moving = g.add_room(2, 2, 2, 10, 10);
  const u16 fixed = g.add_room(3, 14, 2, 22, 10);
  g.create_door(fixed, opening_record(), 2, 14, 6);
  g.create_item(id_of("TOILET1"), 0, 6, 6, false, true);
  ASSERT_EQ(room_array[moving]->item_count(), 1);
  // The toilet would come to stand in the band in front of the doorway.
  EXPECT_FALSE(g.can_move_room(moving, 7, 0, kIdentity, 0));
  EXPECT_EQ(last_text(), txt_inter.text_room_13("Gents"));
  (void)right;
}

}  // namespace
