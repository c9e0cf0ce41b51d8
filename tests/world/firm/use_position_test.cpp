// Use positions: the slot turned and mirrored with the item, the shift that
// puts a unit's block beside it, and the slot each class picks by order.
#include <gtest/gtest.h>

#include <vector>

#include "game/tables/item_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"

namespace {

class UsePositionTest : public firmtest::FirmTest {
 protected:
  void TearDown() override {
    // Last saved first, so that a record patched twice gets its own back.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      const Saved& s = *it;
      ItemInfo& info = item_res[s.id];
      info.type = s.type;
      info.width = s.width;
      info.depth = s.depth;
      info.mirror_x = s.mirror_x;
      info.mirror_y = s.mirror_y;
      for (i32 i = 0; i < ItemInfo::kUseSlots; ++i)
        info.use_dx[i] = s.dx[i], info.use_dy[i] = s.dy[i], info.use_dir[i] = s.dir[i];
    }
    floor_array.deinit();
    room_array.deinit();
    FirmTest::TearDown();
  }
  // The demo record of that name, put back after the test.
  ItemInfo& record(const char* name) {
    const i16 id = item_res.search_item(name);
    EXPECT_GT(id, 0) << name;
    ItemInfo& info = item_res[id];
    Saved s{id, info.type, info.width, info.depth, info.mirror_x, info.mirror_y, {}, {}, {}};
    for (i32 i = 0; i < ItemInfo::kUseSlots; ++i)
      s.dx[i] = info.use_dx[i], s.dy[i] = info.use_dy[i], s.dir[i] = info.use_dir[i];
    saved_.push_back(s);
    return info;
  }
  // A 1 x 1 record whose slot i lies on the item's cell facing i: the
  // direction answered names the slot taken.
  ItemInfo& slot_marked(const char* name) {
    ItemInfo& info = record(name);
    info.width = info.depth = 1;
    for (i32 i = 0; i < ItemInfo::kUseSlots; ++i) info.use_dx[i] = 0, info.use_dy[i] = 0, info.use_dir[i] = i8(i);
    return info;
  }
  static void place(Item& item, const ItemInfo& info, i8 dir, i16 x, i16 y, u16 floor, ItemPlace& out) {
    item.floor_recno = floor;
    item.init(info.id, dir, x, y);
    item.get_place(out);
  }
  static u16 new_storey() {
    const u16 f = floor_array.add_new();
    floor_array[f]->init_for_place(20, 20, nullptr, Floor::ImageKind::flc);
    return f;
  }

 private:
  struct Saved {
    i16 id, type, width, depth;
    u8 mirror_x, mirror_y;
    i16 dx[4], dy[4];
    i8 dir[4];
  };
  std::vector<Saved> saved_;
};

TEST_F(UsePositionTest, PlaceCopiesTheItemAndClears) {
  Item item;
  ItemPlace p;
  place(item, item_res[item_res.search_item("SHELF1")], 2, 4, 6, 0, p);
  EXPECT_EQ(p.item, &item);
  EXPECT_EQ(p.item_class, item.item_class);
  EXPECT_EQ(p.item_type, item.item_type);
  EXPECT_EQ(p.item_id, item.item_id);
  EXPECT_EQ(p.direction, 2);
  EXPECT_EQ(p.x2, item.x2);
  EXPECT_EQ(p.y2, item.y2);
  p.clear();
  EXPECT_EQ(p.item, nullptr);
  EXPECT_EQ(p.x2, 0);
}

TEST_F(UsePositionTest, ABenchSlotAtTheCentreTurnsAndShiftsWithTheItem) {
  ItemInfo& bench = record("SINK1");  // class 4, a type of its own rules
  bench.width = 3, bench.depth = 1;
  bench.use_dx[0] = ItemInfo::kCentre, bench.use_dy[0] = 1, bench.use_dir[0] = 4;
  bench.mirror_x = 1, bench.mirror_y = 0;
  struct Case {
    i32 kind;
    i8 dir;
    bool ok;
    i32 x, y, facing;
  } cases[] = {
      {1, 0, true, 5, 6, 4},      // (x1, y1 + 1) facing 4
      {1, 4, true, 6, 3, 0},      // (x1 + 1, y1 - 2) facing 0
      {2, 0, true, 7, 6, 4},      // mirrored across x
      {3, 0, false, -7, -7, -7},  // no mirror-y: untouched
      {4, 0, false, -7, -7, -7},  // needs both
      {5, 0, false, -7, -7, -7},
  };
  for (const Case& c : cases) {
    Item item;
    ItemPlace p;
    place(item, bench, c.dir, 5, 5, 0, p);
    i32 x = -7, y = -7, facing = -7;
    EXPECT_EQ(p.get_use_position(c.kind, x, y, facing, 0, 0, 0), c.ok) << c.kind << " " << int(c.dir);
    EXPECT_EQ(x, c.x) << c.kind << " " << int(c.dir);
    EXPECT_EQ(y, c.y) << c.kind << " " << int(c.dir);
    EXPECT_EQ(facing, c.facing) << c.kind << " " << int(c.dir);
  }
  // A type without use positions answers nothing.
  Item plant;
  ItemPlace p;
  place(plant, item_res[item_res.search_item("PLANT1")], 0, 5, 5, 0, p);
  i32 x = -7, y = -7, facing = -7;
  EXPECT_FALSE(p.find_use_cell(1, 2, 2, x, y, facing, 0, 0));
  EXPECT_EQ(x, -7);
  EXPECT_FALSE(p.find_use_cell(1, 2, 2, x, y, facing, 0, 4));  // no such slot
}

TEST_F(UsePositionTest, MirroredOffsetsFollowTheirTable) {
  // A 3 x 2 record with its slot at (0, 0), read from each side at each
  // direction. A one-cell unit moves by one cell along the slot's first
  // axis only.
  ItemInfo& info = record("SINK1");
  info.width = 3, info.depth = 2;
  info.use_dx[1] = 0, info.use_dy[1] = 0, info.use_dir[1] = 1;
  info.mirror_x = info.mirror_y = 1;
  struct Case {
    i32 kind;
    i8 dir;
    i32 px, py, facing;
  } cases[] = {
      {1, 0, 0, 0, 1}, {1, 2, 1, 0, 3}, {1, 4, 2, 1, 5}, {1, 6, 0, 2, 7},  //
      {2, 0, 2, 0, 7}, {2, 2, 1, 2, 1}, {2, 4, 0, 1, 3}, {2, 6, 0, 0, 5},  //
      {3, 0, 0, 1, 3}, {3, 2, 0, 0, 5}, {3, 4, 2, 0, 7}, {3, 6, 1, 2, 1},  //
      {4, 0, 2, 1, 5}, {4, 2, 0, 2, 7}, {4, 4, 0, 0, 1}, {4, 6, 1, 0, 3},
  };
  for (const Case& c : cases) {
    Item item;
    ItemPlace p;
    place(item, info, c.dir, 10, 10, 0, p);
    i32 x = 0, y = 0, facing = 0;
    ASSERT_TRUE(p.find_use_cell(c.kind, 1, 1, x, y, facing, 0, 1));
    const i32 shift_x[4] = {1, 0, -1, 0}, shift_y[4] = {0, 1, 0, -1};
    EXPECT_EQ(x - 10, c.px + shift_x[c.dir / 2]) << c.kind << " " << int(c.dir);
    EXPECT_EQ(y - 10, c.py + shift_y[c.dir / 2]) << c.kind << " " << int(c.dir);
    EXPECT_EQ(facing, c.facing) << c.kind << " " << int(c.dir);
  }
}

TEST_F(UsePositionTest, ClassesChooseTheirSlotByOrder) {
  slot_marked("CHAIR1");
  ItemInfo& steamer = slot_marked("SINK1");
  steamer.type = 20;
  slot_marked("SHELF1");  // kitchen type 12
  slot_marked("LIFT1");   // class 9 type 66
  slot_marked("STAIRUP1");
  slot_marked("PLANT1");  // no use positions at all
  struct Case {
    const char* name;
    i32 order, slot;
    i32 facing;  // the slot taken, -1 none
  } cases[] = {
      {"CHAIR1", 4, 3, 0},    {"CHAIR1", 7, 3, 0},    {"CHAIR1", 5, 3, 1},    {"CHAIR1", 9, 3, 1},
      {"CHAIR1", 44, 0, 2},   {"CHAIR1", 52, 0, 2},   {"CHAIR1", 99, 0, -1},  {"SINK1", 25, 3, 0},
      {"SINK1", 30, 3, 0},    {"SINK1", 104, 3, 0},   {"SINK1", 26, 3, 1},    {"SINK1", 27, 3, 1},
      {"SINK1", 39, 3, 2},    {"SINK1", 114, 3, 2},   {"SINK1", 41, 0, -1},   {"SHELF1", 41, 3, 1},
      {"SHELF1", 42, 3, 0},   {"LIFT1", 41, 3, 0},    {"STAIRUP1", 10, 0, 2}, {"STAIRUP1", 11, 0, 2},
      {"STAIRUP1", 12, 3, 0}, {"STAIRUP1", 13, 3, 0}, {"STAIRUP1", 5, 0, -1}, {"PLANT1", 4, 0, -1},
  };
  const u16 floor = new_storey();
  for (const Case& c : cases) {
    Item item;
    ItemPlace p;
    place(item, item_res[item_res.search_item(c.name)], 0, 5, 5, floor, p);
    i32 x = 0, y = 0, facing = -1;
    const bool ok = p.get_use_position(1, x, y, facing, c.order, 0, c.slot);
    EXPECT_EQ(ok, c.facing >= 0) << c.name << " order " << c.order;
    if (ok) {
      EXPECT_EQ(facing, c.facing) << c.name << " order " << c.order;
    }
  }
  // Other items take the slot they are given, and the kind.
  ItemInfo& sink = record("SINK1");
  sink.type = 21;
  Item item;
  ItemPlace p;
  place(item, sink, 0, 5, 5, floor, p);
  i32 x = 0, y = 0, facing = 0;
  ASSERT_TRUE(p.get_use_position(1, x, y, facing, 4, 0, 3));
  EXPECT_EQ(facing, 3);
  EXPECT_FALSE(p.get_use_position(3, x, y, facing, 4, 0, 3));  // no mirror-y
}

TEST_F(UsePositionTest, AChairServedFromATakenBlockUsesItsFourthSlot) {
  ItemInfo& chair = record("CHAIR1");
  chair.width = chair.depth = 1;
  chair.use_dx[2] = 1, chair.use_dy[2] = 0, chair.use_dir[2] = 2;
  chair.use_dx[3] = 0, chair.use_dy[3] = 1, chair.use_dir[3] = 4;
  const u16 floor = new_storey();
  Floor& f = *floor_array[floor];
  Item item;
  ItemPlace p;
  place(item, chair, 0, 5, 5, floor, p);
  i32 x = 0, y = 0, facing = 0;
  ASSERT_TRUE(p.get_use_position(1, x, y, facing, 42, 0, 0));
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(facing, 2);
  f.set_cells(7, 6, 7, 6, Floor::BLOCKED_UNIT);  // a unit may share
  ASSERT_TRUE(p.get_use_position(1, x, y, facing, 43, 0, 0));
  EXPECT_EQ(facing, 2);
  f.set_cells(7, 6, 7, 6, Floor::BLOCKED_ITEM);
  ASSERT_TRUE(p.get_use_position(1, x, y, facing, 50, 0, 0));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(facing, 4);
}

TEST_F(UsePositionTest, AWallOpeningLeadsIntoTheUnitsRoomOrOutOfEveryRoom) {
  // An opening in the left wall of a room (10, 2)-(16, 12): slots 0 and 1
  // lie outside, 2 inside, 3 in the wall.
  ItemInfo& opening = record("COUNTER1");  // class 6
  opening.type = 59;                       // a type with use positions
  opening.width = opening.depth = 1;
  const i16 dx[4] = {-3, -3, 2, 0}, dy[4] = {0, 0, 0, 0};
  for (i32 i = 0; i < 4; ++i) opening.use_dx[i] = dx[i], opening.use_dy[i] = dy[i], opening.use_dir[i] = i8(i);
  const u16 floor = new_storey();
  const u16 room = room_array.add(1, 10, 2, 16, 12, nullptr);
  floor_array[floor]->room_list.add(&room);
  Item item;
  ItemPlace p;
  place(item, opening, 0, 10, 6, floor, p);
  i32 x = 0, y = 0, facing = -1;
  ASSERT_TRUE(p.get_use_position(1, x, y, facing, 0, room, 0));
  EXPECT_EQ(facing, 2);
  EXPECT_EQ(floor_array[floor]->get_room_at(x, y), room);
  ASSERT_TRUE(p.get_use_position(1, x, y, facing, 0, 0, 0));
  EXPECT_EQ(facing, 0);
  EXPECT_EQ(floor_array[floor]->get_room_at(x, y), 0);
  // In another room than the opening's: no slot reaches it.
  EXPECT_FALSE(p.get_use_position(1, x, y, facing, 0, u16(room + 1), 0));
}

}  // namespace
