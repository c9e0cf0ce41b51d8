// Rooms on a storey: their marks, adding and deleting, and the checks and
// work of placing, removing and resizing them.
#include <gtest/gtest.h>

#include "game/tables/beverage_res.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/firm/item_place.h"
#include "world/firm/storey_fixture.h"
#include "world/firm/unit_on_storey.h"
#include "world/unit/unit_customer.h"

namespace {

// Builds rooms on a bare storey or on the storeys of a plain firm, asks the storey whether an edit
// may go ahead, and reads back what an edit did. The checks answer with a bool and leave the
// reason as a shown text, so last_text() is read right after the refusal it belongs to. Results of
// the edits are read from the cell grid, the room and item arrays and the firm's cash. Coordinates
// are cells, and a room's rectangle includes its edges.
class RoomEditTest : public firmtest::StoreyTest {};

TEST_F(RoomEditTest, RoomEditMarksAndAWallessRoom) {
  Floor& f = open_floor();
  const u16 open_kitchen = f.add_room(4, 2, 2, 12, 12);
  EXPECT_EQ(f.cell_code(2, 5), Cell::OPEN);  // no walls of its own
  // cell_room answers with the room's kind, here 4, while get_room_at answers with its record
  // number. The edge cell (2, 5) reads 0 although no wall stands there.
  EXPECT_EQ(f.cell_room(5, 5), 4);
  EXPECT_EQ(f.cell_room(2, 5), 0);
  EXPECT_EQ(f.get_room_at(5, 5), open_kitchen);

  Floor& g = open_floor();
  const u16 left = g.add_room(2, 2, 2, 10, 10);
  g.add_room(3, 10, 2, 18, 10);
  EXPECT_EQ(g.cell_code(10, 5), Cell::WALL_CAN_SHARE);
  // The first room added, left, goes. Column 10 is an edge of both rooms, while column 2 was an
  // edge of left alone.
  g.del_room(1);
  EXPECT_TRUE(room_array.is_deleted(left));
  EXPECT_EQ(g.room_count(), 1);
  // The shared wall stays for the room that is left; the others open.
  EXPECT_EQ(g.cell_code(10, 5), Cell::WALL_CAN_SHARE);
  EXPECT_EQ(g.cell_code(2, 5), Cell::OPEN);
  EXPECT_EQ(g.cell_room(5, 5), 0);
  EXPECT_EQ(g.cell_room(14, 5), 3);
}

TEST_F(RoomEditTest, RoomEditDeletingTakesItsItemsWithARefund) {
  Firm& firm = plain_firm(1);
  Floor& f = *firm.get_floor(1);
  const u16 kitchen = f.add_room(1, 2, 2, 12, 12);
  EXPECT_EQ(firm.get_room_count(), 1);
  const i32 stove = f.create_item(id_of("STOVE1"), 0, 5, 5, false, true);
  ASSERT_EQ(item_array[stove]->room_recno, kitchen);
  // Cash is read after the stove has been made, so the rise checked below comes from the deletion.
  const float cash = firm.asset_values[ASSET_CASH];
  f.del_room(1);
  EXPECT_EQ(item_array[stove], nullptr);
  EXPECT_EQ(f.item_count(), 0);
  EXPECT_EQ(firm.get_room_count(), 0);
  EXPECT_GT(firm.asset_values[ASSET_CASH], cash);
  EXPECT_EQ(f.cell_code(5, 5), Cell::OPEN);
}

TEST_F(RoomEditTest, RoomEditPlacingRules) {
  Firm& firm = plain_firm(2);
  Floor& ground = *firm.get_floor(1);
  Floor& upper = *firm.get_floor(2);
  ASSERT_TRUE(ground.can_place_room(2, 2, 12, 12, 4, Floor::kNewRoom, 0));
  ground.add_room(4, 2, 2, 12, 12);
  struct Case {
    Floor* f;
    i32 x1, y1, x2, y2, kind;
    bool ok;
    std::string text;
  } cases[] = {
      {&upper, 2, 2, 12, 12, 1, false, txt_inter.text_room_24()},
      {&ground, 14, 2, 24, 12, 4, false, txt_inter.text_room_1("Open kitchen")},
      {&ground, 4, 4, 14, 14, 2, false, txt_inter.text_room_22("Gents")},
      {&ground, 12, 2, 20, 10, 2, true, ""},  // its edge on the other's edge
      {&ground, 13, 2, 20, 10, 2, false, txt_inter.text_room_16("")},
  };
  // Edges count in the size: columns 12 to 20 make 9 cells and pass, 13 to 20 make 8 and are too
  // narrow. The first case asks for a kitchen on the upper storey, the second for another open
  // kitchen apart from the one standing, and the third overlaps that one by more than an edge.
  for (const Case& c : cases) {
    // Without this the accepted case would find the text of the refusal before it instead of an
    // empty one.
    shown.clear();
    EXPECT_EQ(c.f->can_place_room(c.x1, c.y1, c.x2, c.y2, c.kind, Floor::kNewRoom, 0), c.ok) << c.x1 << " " << c.kind;
    EXPECT_EQ(last_text(), c.text) << c.x1 << " " << c.kind;
  }
  // A room over a standing item.
  ground.create_item(id_of("PLANT1"), 0, 20, 16, false, true);
  EXPECT_FALSE(ground.can_place_room(16, 12, 26, 22, 2, Floor::kNewRoom, 0));
  EXPECT_EQ(last_text(), txt_inter.text_room_2("Gents"));
}

TEST_F(RoomEditTest, RoomEditGrowingMovesTheDoorAndThePicturesOfItsWall) {
  Floor& f = open_floor(30, 20);
  const u16 room = f.add_room(2, 4, 4, 14, 14);
  const i32 door = f.create_door(room, opening_record(), 2, 14, 8);
  const i32 picture = f.create_item(id_of("PICTURE1"), 2, 14, 6, false, true);  // outside face
  ASSERT_NE(door, 0);
  ASSERT_EQ(item_array[picture]->room_recno, 0);
  // The new rectangle comes first and may hold fractions; the present one follows in whole cells.
  EXPECT_TRUE(f.can_resize_room(4, 4, 16.7f, 14, 4, 4, 14, 14, room));
  f.resize_room(room, 4, 4, 16, 14);
  // Both move by the wall's own shift, 16 - 14 = 2 columns. The picture goes along although it
  // belongs to no room, as its room_recno of 0 shows.
  EXPECT_EQ(item_array[door]->x1, 16);
  EXPECT_EQ(item_array[picture]->x1, 16);
  EXPECT_EQ(item_array[picture]->y1, 6);
  EXPECT_EQ(f.cell_code(16, 10), Cell::WALL_CAN_SHARE);
  EXPECT_EQ(f.cell_code(14, 10), Cell::OPEN);
  EXPECT_EQ(f.cell_room(15, 10), 2);

  // Shrinking past the door is refused.
  EXPECT_FALSE(f.can_resize_room(4, 4, 12, 14, 4, 4, 16, 14, room));
  EXPECT_EQ(last_text(), txt_inter.text_room_9("Gents"));
}

TEST_F(RoomEditTest, RoomEditAMovedWallMayNotFaceAnotherWall) {
  // The right wall grows towards a neighbour's wall three cells away.
  for (const bool door : {true, false}) {
    Floor& f = open_floor(30, 20);
    const u16 room = f.add_room(2, 4, 4, 14, 14);
    f.add_room(3, 18, 4, 27, 14);
    if (door)
      f.create_door(room, opening_record(), 2, 14, 8);
    else
      f.create_item(id_of("PICTURE1"), 2, 14, 6, false, true);
    EXPECT_TRUE(f.can_resize_room(4, 4, 14, 14, 4, 4, 14, 14, room));  // unchanged
    // Growing to column 15 leaves columns 16 and 17 free before the neighbour's wall at 18. The
    // unchanged rectangle has just passed with three free columns, so it is the move that is
    // refused, with a text that tells door from picture.
    EXPECT_FALSE(f.can_resize_room(4, 4, 15, 14, 4, 4, 14, 14, room)) << door;
    EXPECT_EQ(last_text(), door ? txt_inter.text_room_12("Gents") : txt_inter.text_room_11("Gents"));
  }
}

TEST_F(RoomEditTest, RoomEditAPictureSharedWithANeighbourHoldsBothWalls) {
  Floor& f = open_floor();
  const u16 left = f.add_room(2, 2, 2, 10, 10);
  f.add_room(3, 10, 2, 18, 10);
  // On the corner both rooms' walls share, facing out of both.
  const i32 picture = f.create_item(id_of("PICTURE1"), 0, 10, 2, false, true);
  ASSERT_EQ(item_array[picture]->room_recno, 0);
  EXPECT_FALSE(f.can_remove_room(left));
  EXPECT_EQ(last_text(), txt_inter.text_room_8("Gents"));
  // The top wall, which the picture hangs on, would go from row 2 to row 1. The shared column 10
  // keeps its place, yet the picture still holds the room.
  EXPECT_FALSE(f.can_resize_room(2, 1, 10, 10, 2, 2, 10, 10, left));
  EXPECT_EQ(last_text(), txt_inter.text_room_10("Gents"));
  // Moving a wall it does not hang on is fine.
  EXPECT_TRUE(f.can_resize_room(1, 2, 10, 10, 2, 2, 10, 10, left));
}

TEST_F(RoomEditTest, RoomEditANewWallAcrossAUsePosition) {
  Floor& f = open_floor();
  const u16 room = f.add_room(1, 2, 2, 12, 16);
  const i32 stove = f.create_item(id_of("STOVE1"), 4, 5, 8, false, true);
  ItemPlace place;
  item_array[stove]->get_place(place);
  i32 bx = 0, by = 0, dir = 0;
  ASSERT_TRUE(place.find_use_cell(ItemPlace::kPlain, 2, 2, bx, by, dir, 0, 0));
  ASSERT_LT(by, 8) << bx;
  // The stove is used from a 2 x 2 block that starts at row by, ahead of the stove's own row 8. A
  // top wall on row by + 1 cuts through the block's second row and is refused; on row by - 1 it
  // stops just short of the block and passes.
  EXPECT_FALSE(f.can_resize_room(2, float(by + 1), 12, 16, 2, 2, 12, 16, room));
  EXPECT_EQ(last_text(), txt_inter.text_room_21("Kitchen"));
  EXPECT_TRUE(f.can_resize_room(2, float(by - 1), 12, 16, 2, 2, 12, 16, room)) << last_text();
}

TEST_F(RoomEditTest, RoomEditAKitchenWithAnOrderInHand) {
  Firm& firm = plain_firm(1);
  Floor& f = *firm.get_floor(1);
  const u16 kitchen = f.add_room(1, 2, 2, 12, 12);
  FoodMenu* menu = food_menu_array[firm.food_menu_recno];
  ASSERT_NE(menu, nullptr);
  ASSERT_GT(menu->add_beverage(u16(beverage_res.search("TEA")), 3), 0);
  register_customer_class();
  const u16 customer = u16(unit_array.add(kUnitCustomer));
  UnitCustomer::of(customer)->head.meal_status = UnitCustomer::kEating;
  FoodOrder order;
  order.firm = firm.record_no;
  order.beverage = menu->get_beverage(menu->beverage_count());
  order.beverage_id = order.beverage->id;
  order.customer = customer;
  order.dining_place = u32(f.create_item(id_of("CHAIR1"), 0, 20, 20, false, true));
  order.kitchen = kitchen;
  firm.add_food_order(order);
  // The order names this kitchen and a customer who still exists, and that is enough to hold the
  // room.
  EXPECT_FALSE(f.can_remove_room(kitchen));
  EXPECT_EQ(last_text(), txt_inter.text_room_7("Kitchen"));
  // Once the customer has gone the order binds nothing.
  unit_array.del(customer);
  EXPECT_TRUE(f.can_remove_room(kitchen));
  register_unit_class(kUnitCustomer, nullptr);
  for (i32 i = firm.get_food_order_count(); i >= 1; --i) firm.del_food_order(i);
}

TEST_F(RoomEditTest, RoomEditUnitsKeepTheirRoom) {
  Floor& f = open_floor();
  const u16 room = f.add_room(1, 2, 2, 12, 12);
  const i32 stove = f.create_item(id_of("STOVE1"), 0, 5, 5, false, true);
  firmtest::UnitOnStorey on_storey(f);
  Unit& unit = on_storey.unit();
  on_storey.stand_at(14, 14);
  EXPECT_TRUE(f.can_remove_room(room));
  unit.f.job_items[2] = u32(stove);  // carries a thing of the room
  EXPECT_FALSE(f.can_remove_room(room));
  EXPECT_EQ(last_text(), txt_inter.text_room_7("Kitchen"));
  unit.f.job_items[2] = 0;
  on_storey.stand_at(10, 10);
  EXPECT_FALSE(f.can_remove_room(room));
  // Shrinking the room off the unit's spot.
  EXPECT_FALSE(f.can_resize_room(2, 2, 10, 10, 2, 2, 12, 12, room));
  // The right and lower walls would come to stand on column 10 and row 10, the unit's own cell.
  EXPECT_EQ(last_text(), txt_inter.text_room_2("Kitchen"));
  on_storey.stand_at(14, 14);
  // The unit is outside again and carries nothing, so the claimed user slot alone holds the room.
  item_array[stove]->claim_user_slot(9, 0);
  EXPECT_FALSE(f.can_remove_room(room));
  EXPECT_EQ(last_text(), txt_inter.text_room_7("Kitchen"));
}

}  // namespace
