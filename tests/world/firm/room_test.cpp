// Rooms: their textures, the room array, and the storey's rooms.
#include <gtest/gtest.h>

#include "game/tables/item_res.h"
#include "platform/bytes.h"
#include "support/recording_game_seams.h"
#include "game/tables/texture_table.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"

namespace {

// Exercises Room by itself, through the shared room_array and through a storey that lists its
// rooms. A room holds lists of record numbers, not the items: creating an item files it in
// item_array and lists its number, and clearing or deleting the room deletes those records too.
// That is why TearDown empties room_array before item_array. The saving tests write a room to
// bytes and read it back, checking which values are kept, mended or refused.
class RoomTest : public firmtest::FirmTest {
 protected:
  void TearDown() override {
    room_array.deinit();
    item_array.deinit();
    FirmTest::TearDown();
  }
  static i16 id_of(const char* name) {
    const i16 id = item_res.search_item(name);
    EXPECT_GT(id, 0) << name;
    return id;
  }
  // The room's listed record numbers.
  static std::vector<i32> listed(const Room& room) {
    std::vector<i32> out;
    for (i32 i = 1; i <= room.item_count(); ++i) out.push_back(room.item_recno(i));
    return out;
  }
};

TEST_F(RoomTest, TexturesComeFromTheFirmTypeOrTheFirstTheTablesAdmit) {
  new_city(4, 4);
  const Firm& steak = add_firm(1, 1, 1);
  // The steak house's defaults: kitchen plaster and tiles; restrooms
  // plaster and oak boards, which only suit the dining floor; open kitchen
  // tiles. Floor ids: 1 oak, 3 tiles; wall ids: 1 brick, 2 plaster.
  struct Case {
    i16 kind, floor, wall;
  } cases[] = {
      {1, 3, 2}, {2, 3, 2},  // oak refused: the first floor admitted for kind 2
      {3, 3, 2}, {4, 3, 0},  // no walls, no wall texture
      {9, 1, 1},             // no defaults: first admitted (brick suits any), else 1
  };
  for (const Case& c : cases) {
    Room room;
    room.init(c.kind, &steak);
    EXPECT_EQ(room.kind, c.kind);
    EXPECT_EQ(room.floor_texture, c.floor) << c.kind;
    EXPECT_EQ(room.wall_texture, c.wall) << c.kind;
  }
  // Without a firm both textures stay 0, even for kind 1, which the steak house gives 3 and 2; the
  // tables are not searched for a substitute.
  Room bare;
  bare.init(1, nullptr);
  EXPECT_EQ(bare.floor_texture, 0);
  EXPECT_EQ(bare.wall_texture, 0);
}

TEST_F(RoomTest, ArrayNumbersRoomsReusesFreedNumbersAndRefreshesTheView) {
  RecordingViewApi views;
  SeamSwap<ViewApi> swap{view_api, install_view_api, views};
  i32 refreshes = 0;
  views.on_refresh_city_view = [&] { ++refreshes; };
  EXPECT_EQ(room_array.add(1, 2, 3, 12, 14, nullptr), 1);
  EXPECT_EQ(room_array.add(2, 0, 0, 8, 8, nullptr), 2);
  EXPECT_EQ(room_array.add(3, 0, 0, 8, 8, nullptr), 3);
  const Room* first = room_array[1];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->room_recno, 1);
  EXPECT_EQ(first->kind, 1);
  // Both edges count: 12 - 2 + 1 = 11 columns, 14 - 3 + 1 = 12 rows, and 11 x 12 = 132 cells.
  EXPECT_EQ(first->get_width(), 11);
  EXPECT_EQ(first->get_height(), 12);
  EXPECT_EQ(first->get_area(), 132);
  room_array.del(2);
  EXPECT_TRUE(room_array.is_deleted(2));
  EXPECT_EQ(room_array[2], nullptr);
  EXPECT_EQ(room_array.add(4, 0, 0, 8, 8, nullptr), 2);
  EXPECT_EQ(room_array[2]->kind, 4);
  // Four additions and one deletion, each refreshing the city view once.
  EXPECT_EQ(refreshes, 5);
  room_array.deinit();
  EXPECT_EQ(room_array.size(), 0);
  EXPECT_EQ(room_array.add(1, 0, 0, 8, 8, nullptr), 1);
}

TEST_F(RoomTest, ArrayRefusesRoomsBeyondWhatItsSectionNumbers) {
  for (i32 i = 0; i < RoomArray::kMaxRooms; ++i) room_array.add(1, 0, 0, 8, 8, nullptr);
  // A full array answers 0, which is no room's number, and keeps its size. Deleting room 100 makes
  // that number the only free one, so the next room must get it.
  EXPECT_EQ(room_array.add(1, 0, 0, 8, 8, nullptr), 0);
  EXPECT_EQ(room_array.size(), RoomArray::kMaxRooms);
  room_array.del(100);
  EXPECT_EQ(room_array.add(1, 0, 0, 8, 8, nullptr), 100);
}

TEST_F(RoomTest, StoreyFindsItsRoomsInTheArrayAndDeletesThemWithItself) {
  auto f = std::make_unique<Floor>();
  f->init_for_place(20, 20, nullptr, Floor::ImageKind::flc);
  const u16 outer = room_array.add(1, 2, 2, 12, 12, nullptr);
  const u16 inner = room_array.add(2, 6, 6, 10, 10, nullptr);
  const u16 other = room_array.add(2, 0, 0, 8, 8, nullptr);  // another storey's
  f->room_list.add(&outer);
  f->room_list.add(&inner);
  EXPECT_EQ(f->get_room_at(2, 5), 0);  // a wall
  // Cells (3, 3) and (7, 7) lie inside the third room as well, but it is not in this storey's list
  // and is passed over. (7, 7) is inside both listed rooms, and the inner one is found. The wall
  // and corner cells give 0.
  EXPECT_EQ(f->get_room_at(3, 3), outer);
  EXPECT_EQ(f->get_room_at(7, 7), inner);
  EXPECT_EQ(f->get_room_at(12, 12), 0);
  f.reset();
  EXPECT_TRUE(room_array.is_deleted(outer));
  EXPECT_TRUE(room_array.is_deleted(inner));
  EXPECT_FALSE(room_array.is_deleted(other));
}

TEST_F(RoomTest, RemovingAnItemTakesWhatStandsOnItAndNothingElse) {
  Room room;
  room.floor_recno = 3;
  const i32 table = room.create_item(id_of("TABLE1"), 0, 5, 5);  // 5,5 - 6,6
  const i32 cup1 = room.create_item(id_of("COFFEE_PL"), 0, 5, 5);
  const i32 chair = room.create_item(id_of("CHAIR1"), 0, 4, 5);
  const i32 cup2 = room.create_item(id_of("TEA_PL"), 0, 6, 6);
  const i32 floor_cup = room.create_item(id_of("TEA_PL"), 0, 7, 6);  // beside the table
  ASSERT_EQ(listed(room), (std::vector<i32>{table, cup1, chair, cup2, floor_cup}));
  EXPECT_EQ(item_array[table]->floor_recno, 3);
  // remove_item takes a position in the list, not a record number. The table covers 5 to 6 both
  // ways, so the cups at (5, 5) and (6, 6) go with it, while the one at (7, 6) is a column beyond
  // it and stays. The chair is listed between those two cups, so the survivors must close up in
  // their old order.
  room.remove_item(1);
  EXPECT_EQ(listed(room), (std::vector<i32>{chair, floor_cup}));
  for (i32 gone : {table, cup1, cup2}) EXPECT_TRUE(item_array.is_deleted(gone)) << gone;
  EXPECT_FALSE(item_array.is_deleted(chair));
  EXPECT_FALSE(item_array.is_deleted(floor_cup));
  // A cup on its own goes alone.
  room.remove_item(2);
  EXPECT_EQ(listed(room), (std::vector<i32>{chair}));
  // A room takes its items with it.
  room.clear();
  EXPECT_EQ(room.item_count(), 0);
  EXPECT_TRUE(item_array.is_deleted(chair));
}

TEST_F(RoomTest, ARoomWithoutACornerTakesItFromItsFirstItem) {
  const u16 r = room_array.add(1, Room::kCornerFromFirstItem, 0, 20, 20, nullptr);
  Room& room = *room_array[r];
  const i32 chair = room.create_item(id_of("CHAIR1"), 0, 4, 6);
  // The corner lies one cell before the first item both ways: (4 - 1, 6 - 1) = (3, 5). The y of 0
  // given to add is replaced too. The second chair at (2, 2) would give x 1, but the corner is
  // settled by then.
  EXPECT_EQ(room.x1, 3);
  EXPECT_EQ(room.y1, 5);
  room.create_item(id_of("CHAIR1"), 0, 2, 2);
  EXPECT_EQ(room.x1, 3);
  room_array.del(r);
  EXPECT_TRUE(item_array.is_deleted(chair));
}

TEST_F(RoomTest, SearchesWalkTheItemsFromTheLast) {
  const i16 counter_id = id_of("COUNTER1");
  ASSERT_EQ(item_res[counter_id].item_class, 6);
  Room room;
  const i32 counter1 = room.create_item(counter_id, 0, 2, 2);
  const i32 table = room.create_item(id_of("TABLE1"), 0, 5, 5);
  const i32 cup = room.create_item(id_of("COFFEE_PL"), 0, 5, 5);
  const i32 counter2 = room.create_item(counter_id, 2, 10, 2);
  room.create_item(id_of("CHAIR1"), 0, 4, 5);
  EXPECT_EQ(room.find_class6_item(), counter2);
  // The null entry shows that collecting replaces what the vector held; the empty room below
  // leaves it with nothing.
  std::vector<Item*> doors{nullptr};
  EXPECT_EQ(room.collect_class6_items(doors), 2);
  EXPECT_EQ(doors, (std::vector<Item*>{item_array[counter2], item_array[counter1]}));

  // The plate's record serves as a probe for a footprint; no plate is placed. At (5, 5) the cup is
  // met before the table because it was added later, and the ground mode passes over the cup to
  // the table.
  ItemInfo& plate = item_res[id_of("TEA_PL")];
  EXPECT_EQ(room.find_item_overlapping(plate, 0, 5, 5, Room::kOverlapAll), cup);
  EXPECT_EQ(room.find_object_overlapping(plate, 0, 5, 5), cup);
  EXPECT_EQ(room.find_item_overlapping(plate, 0, 5, 5, Room::kOverlapGround), table);
  EXPECT_EQ(room.find_item_overlapping(plate, 0, 8, 8, Room::kOverlapAll), 0);
  // The one-cell form: the cup on the table, the table under it, a rug
  // never under the ground mode.
  const i32 rug = room.create_item(id_of("RUG1"), 0, 12, 8);
  EXPECT_EQ(room.find_item_at(5, 5, Room::kOverlapAll), cup);
  EXPECT_EQ(room.find_item_at(5, 5, Room::kOverlapGround), table);
  EXPECT_EQ(room.find_item_at(6, 6, Room::kOverlapOnTop), 0);
  EXPECT_EQ(room.find_item_at(13, 9, Room::kOverlapAll), rug);
  EXPECT_EQ(room.find_item_at(13, 9, Room::kOverlapGround), 0);
  EXPECT_EQ(room.find_item_at(9, 9, Room::kOverlapAll), 0);
  Room empty;
  EXPECT_EQ(empty.find_class6_item(), 0);
  EXPECT_EQ(empty.collect_class6_items(doors), 0);
  EXPECT_TRUE(doors.empty());
}

// A saved room whose lists name items that do not exist, so that the
// copies read back delete nothing.
std::vector<u8> saved_room(void (*edit)(Room&) = nullptr) {
  Room room;
  room.room_recno = 4;
  room.floor_recno = 2;
  room.kind = 1;
  room.floor_texture = 3;
  room.wall_texture = 2;
  room.view_data = 77;
  room.x1 = 2, room.x2 = 12, room.y1 = 3, room.y2 = 14;
  for (u32 v : {900u, 901u}) room.items.add(&v);
  const u32 set = 902;
  room.item_sets.add(&set);
  if (edit) edit(room);
  ByteWriter w;
  room.write(w);
  return w.take();
}

TEST_F(RoomTest, SavedRoomsRoundTripWithTheirListsAndWithoutTheViewsDrawing) {
  const std::vector<u8> bytes = saved_room();
  // The sum is 22 bytes of plain fields, an image for each of the two lists, and 4 bytes for each
  // of the three listed numbers.
  ASSERT_EQ(bytes.size(), 22u + 2 * DynArray::kImageSize + 3 * 4);
  Room back;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(back.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(back.room_recno, 4);
  EXPECT_EQ(back.floor_recno, 2);
  EXPECT_EQ(back.kind, 1);
  EXPECT_EQ(back.floor_texture, 3);
  EXPECT_EQ(back.wall_texture, 2);
  // Set to 77 before writing, it comes back as 0, so a loaded room carries over nothing of the old
  // view.
  EXPECT_EQ(back.view_data, 0u);
  EXPECT_EQ(back.x1, 2);
  EXPECT_EQ(back.x2, 12);
  EXPECT_EQ(back.y1, 3);
  EXPECT_EQ(back.y2, 14);
  EXPECT_EQ(listed(back), (std::vector<i32>{900, 901}));
  EXPECT_EQ(back.item_set_count(), 1);
}

TEST_F(RoomTest, SavedRoomsOutsideTheTablesOrTheStoreyAreMendedOrRefused) {
  struct Case {
    const char* what;
    void (*edit)(Room&);
    bool ok;
    i16 floor_texture, wall_texture;
  } cases[] = {
      {"textures beyond the tables", [](Room& m) { m.floor_texture = m.wall_texture = 999; }, true, 1, 1},
      {"no textures", [](Room& m) { m.floor_texture = m.wall_texture = 0; }, true, 0, 0},
      {"the corner mark", [](Room& m) { m.x1 = Room::kCornerFromFirstItem; }, true, 3, 2},
      {"x inverted", [](Room& m) { m.x1 = 13; }, false, 0, 0},
      {"y inverted", [](Room& m) { m.y2 = 2; }, false, 0, 0},
      {"beyond the storey", [](Room& m) { m.x2 = 1024; }, false, 0, 0},
      {"before the storey", [](Room& m) { m.y1 = -1; }, false, 0, 0},
  };
  // Textures outside the tables fall back to 1, while 0 is kept as no texture. A rectangle is
  // refused when inverted, as with x1 13 against x2 12, or when it leaves the range a storey can
  // have, but the corner mark is let through.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<u8> bytes = saved_room(c.edit);
    Room back;
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_EQ(back.read(r), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(back.floor_texture, c.floor_texture);
    EXPECT_EQ(back.wall_texture, c.wall_texture);
  }
  // Cut anywhere, the image is refused.
  const std::vector<u8> bytes = saved_room();
  // The cuts leave nothing at all, one byte less than the 22 bytes of fields, exactly those
  // fields, 60 bytes, and all but the last byte.
  for (size_t n : {size_t(0), size_t(21), size_t(22), size_t(60), bytes.size() - 1}) {
    Room back;
    ByteReader r(bytes.data(), n);
    EXPECT_FALSE(back.read(r)) << n;
  }
}

}  // namespace
