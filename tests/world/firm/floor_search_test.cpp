// A storey's item searches, counts and fade upkeep, whole item sets placed
// and removed in and outside rooms, and the places a set's tableware takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "core/misc.h"
#include "core/view_focus.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"

namespace {

using SearchCell = StoreyGrid::CellCode;

// Fixture for the storey searches. The helpers are static and work on the Floor or list they are
// handed, so a test can mix them freely with storeys from firm_floor().
class FloorSearchTest : public firmtest::DiningTest {
 protected:
  // Copies a list of 4-byte record numbers into a vector so that whole lists compare in one
  // EXPECT_EQ. DynArray counts from 1 and hands out untyped memory, hence the memcpy. Use it on
  // item and set lists; room_list holds u16 numbers, and reading 4 bytes from those would run past
  // the element.
  static std::vector<i32> entries(const DynArray& list) {
    std::vector<i32> out;
    for (i32 i = 1; i <= list.size(); ++i) {
      i32 v = 0;
      std::memcpy(&v, list.element_ptr(i), 4);
      out.push_back(v);
    }
    return out;
  }
  // Builds a room by hand in the three places the searches look: room_array, the storey's
  // room_list and the grid. The rectangle includes the walls, so (6, 1)-(10, 8) has its inside at
  // x 7 to 9 and y 2 to 7.
  static u16 add_room(Floor& f, i16 kind, i16 x1, i16 y1, i16 x2, i16 y2) {
    const u16 r = room_array.add(kind, x1, y1, x2, y2, nullptr);
    room_array[r]->floor_recno = f.floor_recno;
    f.room_list.add(&r);
    // The inside cells are marked with the room's kind, not its record number, while the returned
    // number is the one searches take.
    f.set_cell_rooms(i16(x1 + 1), i16(y1 + 1), i16(x2 - 1), i16(y2 - 1), u8(kind));
    // The four walls overlap at the corners, which is harmless as each call writes the same code.
    // Items must be placed off these cells.
    f.set_cells(x1, y1, x2, y1, SearchCell::WALL_CAN_SHARE);
    f.set_cells(x1, y2, x2, y2, SearchCell::WALL_CAN_SHARE);
    f.set_cells(x1, y1, x1, y2, SearchCell::WALL_CAN_SHARE);
    f.set_cells(x2, y1, x2, y2, SearchCell::WALL_CAN_SHARE);
    return r;
  }
  static bool listed(const DynArray& list, i32 recno) {
    for (i32 v : entries(list))
      if (v == recno) return true;
    return false;
  }
};

// Five stoves are set out so that three qualify for a search outside rooms: one is being removed
// and one stands in the kitchen.
TEST_F(FloorSearchTest, FloorSearchForUnitDrawsFreeItemsEvenlyAndKeepsToTheRoom) {
  Floor& f = firm_floor();
  const u16 kitchen = add_room(f, 1, 6, 1, 10, 8);
  const i16 stove = id_of("STOVE1");
  const i16 cls = item_res[stove].item_class, type = item_res[stove].type;
  const i32 a = f.create_item(stove, 0, 1, 2, false, true);
  const i32 b = f.create_item(stove, 0, 1, 4, false, true);
  const i32 c = f.create_item(stove, 0, 1, 6, false, true);
  const i32 busy = f.create_item(stove, 0, 3, 2, false, true);
  const i32 inside = f.create_item(stove, 0, 7, 3, false, true);
  f.create_item(id_of("SINK1"), 0, 3, 6, false, true);  // another type
  // The flag alone takes this stove out of the draw; it keeps its record and its cells.
  item_array[busy]->flags |= Item::kRemoving;
  // A fixed seed makes the draws repeat from run to run, so the bounds below cannot fail by chance
  // on some runs.
  misc.set_seed(12345);
  std::map<i32, i32> drawn;
  // Room 0 searches the items outside rooms. With three candidates, 900 draws give about 300 each,
  // and the bounds allow 241 to 359.
  for (i32 i = 0; i < 900; ++i) ++drawn[f.find_item_for_unit(cls, type, 0, nullptr)];
  // Checked before the loop, because drawn[r] would itself insert a missing key. Three keys also
  // mean that no draw came back as 0, the answer for nothing found.
  EXPECT_EQ(drawn.size(), 3u);
  for (i32 r : {a, b, c}) {
    EXPECT_GT(drawn[r], 240) << r;
    EXPECT_LT(drawn[r], 360) << r;
  }
  // Any type of the class; the place filled from the chosen item.
  ItemPlace place;
  // Type 0 accepts any type, and a room number confines the search to that room, so the one stove
  // inside must come back whatever the random state.
  EXPECT_EQ(f.find_item_for_unit(cls, 0, kitchen, &place), inside);
  EXPECT_EQ(place.item, item_array[inside]);
  EXPECT_EQ(place.x1, 7);
  EXPECT_EQ(f.find_item_for_unit(cls, type, u16(kitchen + 1), nullptr), 0);  // no such room
  // No table was placed, so a valid class without items gives 0 as well.
  EXPECT_EQ(f.find_item_for_unit(item_res[id_of("TABLE1")].item_class, 0, 0, nullptr), 0);
}

TEST_F(FloorSearchTest, FloorSearchCountsAndFindsItemsByCell) {
  Floor& f = firm_floor();
  const u16 kitchen = add_room(f, 1, 6, 1, 10, 8);
  const i16 stove = id_of("STOVE1"), sink = id_of("SINK1");
  const i32 free_stove = f.create_item(stove, 0, 2, 2, false, true);
  const i32 room_stove = f.create_item(stove, 0, 7, 2, false, true);
  const i32 room_sink = f.create_item(sink, 0, 7, 5, false, true);
  const i32 plate = f.create_item(id_of("PLATE1"), 0, 2, 5, false, true);  // no use positions
  // Zero is a wildcard for class and for type separately. Stoves and sink share a class, which
  // gives 3 of the 4 items; adding the stove type leaves 2.
  EXPECT_EQ(f.count_items(0, 0), 4);
  EXPECT_EQ(f.count_items(item_res[stove].item_class, 0), 3);
  EXPECT_EQ(f.count_items(item_res[stove].item_class, item_res[stove].type), 2);
  EXPECT_EQ(f.count_items(0, item_res[sink].type), 1);

  ItemPlace place;
  // Item id 0 accepts whatever stands at the cell, and any other id must match too. The cell has
  // to be the item's top-left one.
  ASSERT_TRUE(f.find_item_place_at(7, 2, 0, place));
  EXPECT_EQ(place.item, item_array[room_stove]);
  ASSERT_TRUE(f.find_item_place_at(2, 2, stove, place));
  EXPECT_EQ(place.item, item_array[free_stove]);
  EXPECT_FALSE(f.find_item_place_at(7, 5, stove, place));  // a sink stands there
  EXPECT_TRUE(f.find_item_place_at(7, 5, sink, place));
  // The plate does stand at (2, 5), but an item without use positions is not found by cell. Its
  // record number still finds it below.
  EXPECT_FALSE(f.find_item_place_at(2, 5, 0, place));
  EXPECT_FALSE(f.find_item_place_at(3, 2, 0, place));  // not its top-left cell
  ASSERT_TRUE(f.get_item_place(plate, place));
  EXPECT_EQ(place.item_id, id_of("PLATE1"));
  EXPECT_FALSE(f.get_item_place(plate + 10, place));

  // The room answers for its own list.
  Room& room = *room_array[kitchen];
  // The index counts from 1 in the room's own list, in the order of placing: the stove is 1 and
  // the sink is 2. Past the end, place.item becomes null.
  room.get_item_place_at(2, place);
  EXPECT_EQ(place.item, item_array[room_sink]);
  room.get_item_place_at(3, place);
  EXPECT_EQ(place.item, nullptr);
  // The free stove is outside the kitchen, yet the room finds it: a lookup by record number is not
  // limited to the room's list.
  EXPECT_TRUE(room.get_item_place(free_stove, place));
}

TEST_F(FloorSearchTest, FloorSearchRoomAreaIsPassableAwayFromUseBlocks) {
  Floor& f = firm_floor();
  const u16 kitchen = add_room(f, 1, 1, 1, 10, 8);
  const i32 stove = f.create_item(id_of("STOVE1"), 0, 4, 3, false, true);
  ItemPlace place;
  item_array[stove]->get_place(place);
  i32 blocks[ItemPlace::kMaxUseBlocks][2];
  // An ASSERT, since blocks[0] is read below and holds nothing when no block was collected.
  ASSERT_GT(place.collect_use_blocks(blocks), 0);
  const Room& room = *room_array[kitchen];
  const i32 ux = blocks[0][0], uy = blocks[0][1];
  // Tests a single cell one step in from the block's corner, so the whole use block has to count
  // as taken and not just its first cell.
  EXPECT_FALSE(room.is_area_passable(ux + 1, uy + 1, ux + 1, uy + 1));
  // The room's inside ends at (9, 7), so this rectangle touches its last free corner without
  // reaching a wall.
  EXPECT_TRUE(room.is_area_passable(8, 6, 9, 7));
  EXPECT_FALSE(room.is_area_passable(1, 1, 2, 2));  // wall
  EXPECT_FALSE(room.is_area_passable(4, 3, 4, 3));  // the stove's own cell
}

// Runs the same upkeep in both simulation modes. Mode 1 ends every fade in one process() call,
// while mode 2 ends ten in a call, so 12 fading plates need two. The counts rely on firm_floor()
// giving an empty storey each time round.
TEST_F(FloorSearchTest, FloorSearchUpkeepEndsFadesOffScreen) {
  for (i32 mode : {1, 2}) {
    Floor& f = firm_floor();
    f.get_firm()->sim_mode = i8(mode);
    std::vector<i32> fading;
    for (i16 i = 0; i < 12; ++i) {
      // Spreads the plates over cells of their own, eight to a row: plate 0 goes to (1, 1), plate
      // 8 to (1, 2) and plate 11 to (4, 2).
      const i32 r = f.create_item(id_of("PLATE1"), 0, i16(1 + i % 8), i16(1 + i / 8), false, true);
      f.start_item_fade_out(*item_array[r]);
      fading.push_back(r);
    }
    const i32 fading_in = f.create_item(id_of("PLATE1"), 0, 5, 5, false, true);
    // A plate partly faded in. It is not counted in fading_items and must outlive the upkeep,
    // which in mode 1 takes it straight to 254.
    item_array[fading_in]->alpha = 40;
    ASSERT_EQ(f.fading_items, 12);
    f.process();
    if (mode == 1) {
      EXPECT_EQ(f.item_count(), 1);
      EXPECT_EQ(f.fading_items, 0);
      EXPECT_EQ(item_array[fading_in]->alpha, 254);
    } else {
      // Two plates still fading out plus the one fading in.
      EXPECT_EQ(f.item_count(), 3);
      EXPECT_EQ(f.fading_items, 2);
      f.process();
      EXPECT_EQ(f.item_count(), 1);
      EXPECT_EQ(f.fading_items, 0);
    }
    for (i32 r : fading) EXPECT_EQ(item_array[r], nullptr) << r;
  }
  // On screen the view finishes the fades.
  Floor& f = firm_floor();
  ViewFocus focus;
  focus.view_mode = ViewFocus::kCityView;
  focus.storey = f.floor_recno;
  // The focus has to name this storey before process() runs; the plate then keeps its record and
  // its fade stays counted.
  set_view_focus(focus);
  const i32 r = f.create_item(id_of("PLATE1"), 0, 2, 2, false, true);
  f.start_item_fade_out(*item_array[r]);
  f.process();
  EXPECT_NE(item_array[r], nullptr);
  EXPECT_EQ(f.fading_items, 1);
}

// Follows one free-standing set of four from placing to removal: positions, links between table
// and chairs, seating order, list entries, and the price given back.
TEST_F(FloorSearchTest, FloorSearchFreeSetLinksItsPlacesAndGoesWhole) {
  // A plate always set, in each place's own space, and a shared fork.
  use_tableware("PLATE,PLATE1,ST,0,0,N,Y,Y,,\nFORK,FORK1,ST,0,1,W,N,N,,\n");
  Floor& f = firm_floor();
  const i16 set_id = item_set_res.search("TABLE4");
  // Direction 4 lays the set back from (7, 7): the table's corner comes out at (5, 5) and the
  // chairs' corners lie between 4 and 7 on both axes.
  const i32 recno = f.create_item_set(set_id, 4, 7, 7, false, true);
  ASSERT_NE(recno, 0);
  const ItemSet& set = *item_set_array[recno];
  ASSERT_EQ(set.item_count, 5);
  EXPECT_EQ(set.room_recno, 0);
  // Chairs at the mirrored offsets, turned with the set.
  struct Where {
    i32 x, y, dir;
  } chairs[] = {{6, 7, 0}, {6, 4, 4}, {7, 6, 6}, {4, 6, 2}};
  // The set's first item is the table that heads it, and items 2 to 5 are the places. Slot i of
  // the head therefore matches item i + 2.
  ItemSetHead* head = item_array[set.get_item_recno(1)]->as_set_head();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->x1, 5);
  EXPECT_EQ(head->y1, 5);
  for (i32 i = 0; i < 4; ++i) {
    const ItemDChair* place = item_array[set.get_item_recno(i + 2)]->as_dining_chair();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->x1, chairs[i].x) << i;
    EXPECT_EQ(place->y1, chairs[i].y) << i;
    EXPECT_EQ(place->direction, chairs[i].dir) << i;
    EXPECT_EQ(place->item_set, recno);
    EXPECT_EQ(place->set_head, head->item_recno);
    EXPECT_EQ(head->seat_slots[i], place->item_recno);
    // Linking laid the fixed plate.
    EXPECT_NE(place->get_attached_item(ItemDChair::kPlate), nullptr) << i;
  }
  EXPECT_EQ(item_array[set.get_item_recno(3)]->get_set_head(), head);
  // Round a square table every place neighbours every other: seating
  // keeps all four, each next to the one before.
  const std::vector<i32> linked(head->seat_slots, head->seat_slots + 4);
  // The seating order involves chance, so the test checks what must hold for any order: each place
  // is related to the one before it, and sorting shows the same four records, none lost or
  // doubled.
  misc.set_seed(7);
  head->order_places();
  std::vector<i32> ordered(head->seat_slots, head->seat_slots + 4);
  for (i32 i = 1; i < 4; ++i) EXPECT_TRUE(ItemDChair::related(ordered[i], ordered[i - 1])) << i;
  std::sort(ordered.begin(), ordered.end());
  std::vector<i32> sorted = linked;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(ordered, sorted);
  // Five pieces and four plates. The fork adds nothing to the count at this point.
  EXPECT_EQ(f.item_count(), 9);
  EXPECT_EQ(entries(f.free_item_set_list), (std::vector<i32>{recno}));
  EXPECT_EQ(entries(f.all_item_set_list), (std::vector<i32>{recno}));

  // A plate's cell is taken for tables placed near; any other is not.
  const Item* plate = item_array[set.get_item_recno(2)]->as_dining_chair()->get_attached_item(ItemDChair::kPlate);
  // The question is asked for the set's head record. An unknown record gets false even for an
  // empty cell, while a chair gets true even for the plate's cell.
  EXPECT_FALSE(f.is_set_place_free(head->item_recno, plate->x1, plate->y1));
  EXPECT_TRUE(f.is_set_place_free(head->item_recno, 1, 1));
  EXPECT_TRUE(f.is_set_place_free(set.get_item_recno(2), plate->x1, plate->y1));  // heads no set
  EXPECT_FALSE(f.is_set_place_free(9999, 1, 1));

  // The value covers the table and four chairs; the laid plates go too but add nothing. The
  // references and pointers into the set taken above must not be used after this call.
  const float value = f.remove_item_set(1, 0, true, true);
  EXPECT_FLOAT_EQ(value, item_res[id_of("TABLE1")].price + 4 * item_res[id_of("CHAIR1")].price);
  EXPECT_EQ(f.item_count(), 0);
  EXPECT_EQ(f.item_count2(), 0);
  EXPECT_EQ(f.free_item_set_count(), 0);
  EXPECT_EQ(f.extra_list_count(), 0);
  EXPECT_EQ(item_set_array[recno], nullptr);
}

TEST_F(FloorSearchTest, FloorSearchSetInARoomLeavesNoStaleEntry) {
  Floor& f = firm_floor();
  const u16 dining = add_room(f, 2, 1, 1, 10, 8);
  const i32 recno = f.create_item_set(item_set_res.search("TABLE2"), 0, 4, 3, false, true);
  const ItemSet& set = *item_set_array[recno];
  EXPECT_EQ(set.room_recno, dining);
  ASSERT_EQ(set.item_count, 3);
  const Item& table = *item_array[set.get_item_recno(1)];
  EXPECT_EQ(table.room_recno, dining);
  EXPECT_EQ(f.cell_code(table.x1, table.y1), SearchCell::BLOCKED_ITEM);
  // Placed by the test on the table's blocked cell, so it is no piece of the set, whose item_count
  // stays 3. Removal has to find it by where it stands.
  const i32 cup = f.create_item(id_of("COFFEE_PL"), 0, table.x1, table.y1, false, true);
  const i32 other = f.create_item(id_of("STOVE1"), 0, 8, 6, false, true);
  EXPECT_EQ(f.item_count(), 5);
  // A set in a room is listed among all sets but not among the free ones, so removal has different
  // lists to tidy than for a set outside.
  EXPECT_EQ(entries(f.all_item_set_list), (std::vector<i32>{recno}));
  EXPECT_EQ(f.free_item_set_count(), 0);

  // Given back at its pieces' prices, the cup on the table with them.
  EXPECT_FLOAT_EQ(
      f.remove_item_set_at(1, true, true),
      item_res[id_of("TABLE1")].price + 2 * item_res[id_of("CHAIR1")].price + item_res[id_of("COFFEE_PL")].price);
  // The stove is there to show that removal takes out exactly the set and the cup, both from the
  // storey's list and from the room's.
  EXPECT_EQ(entries(f.all_item_list), (std::vector<i32>{other}));
  EXPECT_EQ(item_array[cup], nullptr);
  EXPECT_EQ(entries(room_array[dining]->items), (std::vector<i32>{other}));
  EXPECT_EQ(room_array[dining]->item_set_count(), 0);
  EXPECT_EQ(f.extra_list_count(), 0);
  EXPECT_EQ(f.cell_code(4, 4), SearchCell::OPEN);
}

// A set bought inside a room costs what it costs outside, and taking it
// away gives as much back.
TEST_F(FloorSearchTest, FloorSearchSetBoughtInARoomIsPaidForAsOutside) {
  Floor& f = firm_floor();
  Firm& firm = *f.get_firm();
  add_room(f, 2, 1, 1, 10, 8);
  firm.add_asset(ASSET_CASH, 5000, false);
  const i16 set_id = item_set_res.search("TABLE2");
  const float price = item_res[id_of("TABLE1")].price + 2 * item_res[id_of("CHAIR1")].price;
  for (const bool in_room : {false, true}) {
    SCOPED_TRACE(in_room ? "in the room" : "outside");
    // Each round takes its own baseline, so the second is not affected by what the first bought
    // and returned.
    const float cash = firm.get_asset_value(ASSET_CASH), kept = firm.get_asset_value(ASSET_FURNISHINGS);
    // The room spans x 1 to 10, so x = 4 lies inside it and x = 14 outside. Both rounds use the
    // same set and row.
    const i32 recno = f.create_item_set(set_id, 0, in_room ? 4 : 14, 3, true, true);
    ASSERT_NE(recno, 0);
    EXPECT_EQ(item_set_array[recno]->room_recno != 0, in_room);
    // Buying moves the price from cash to furnishings, and removal moves the same amount back.
    // Index 1 serves both rounds because the first round's set is gone by then.
    EXPECT_FLOAT_EQ(firm.get_asset_value(ASSET_CASH), cash - price);
    EXPECT_FLOAT_EQ(firm.get_asset_value(ASSET_FURNISHINGS), kept + price);
    EXPECT_FLOAT_EQ(f.remove_item_set_at(1, true, true), price);
    EXPECT_FLOAT_EQ(firm.get_asset_value(ASSET_CASH), cash);
    EXPECT_FLOAT_EQ(firm.get_asset_value(ASSET_FURNISHINGS), kept);
  }
}

}  // namespace
