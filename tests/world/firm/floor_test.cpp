// The storey: grids from image data, the grid primitives, the saved image,
// and the storey array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/tables/texture_table.h"
#include "platform/bytes.h"
#include "support/recording_game_seams.h"
#include "support/recording_seams.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"

namespace {

using C = StoreyGrid::CellCode;

// Rows of a plan as text: one character a cell, row y = 0 first.
std::vector<u8> indices_of(const std::vector<std::string>& rows) {
  // Each character must be a digit, as subtracting '0' is the whole conversion: "0123" becomes 0,
  // 1, 2, 3.
  std::vector<u8> out;
  for (const std::string& row : rows)
    for (char c : row) out.push_back(u8(c - '0'));
  return out;
}

// A place-style storey of the given palette indices.
std::unique_ptr<Floor> flc_floor(const std::vector<std::string>& rows) {
  // The width comes from the first row, and init_for_place gets a bare pointer with no length.
  // There must be at least one row and all rows must be equally long, or cells would be read from
  // the wrong place or past the end.
  auto f = std::make_unique<Floor>();
  const std::vector<u8> data = indices_of(rows);
  f->init_for_place(i16(rows[0].size()), i16(rows.size()), data.data(), Floor::ImageKind::flc);
  return f;
}

// Writes a row of cell codes as letters, code 0 as 'a', so that a failed comparison shows the
// whole row at once.
std::string row_codes(const Floor& f, i32 y) {
  std::string s;
  for (i32 x = 0; x < f.width(); ++x) s += char('a' + f.cell_code(x, y));
  return s;
}

TEST(FloorGrid, PaletteIndicesGiveCellsAndOnlyIndexTwoLeavesTheStorey) {
  auto f = flc_floor({"0123", "4567", "8922"});
  // a AIR, b OPEN, e WALL_CAN_SHARE, f WALL_NOT_SHARE, g WINDOW_ARCH,
  // h WINDOW_RECT, i LOBBY_DOOR, l STAIR.
  EXPECT_EQ(row_codes(*f, 0), "beai");
  EXPECT_EQ(row_codes(*f, 1), "fhgl");
  EXPECT_EQ(row_codes(*f, 2), "aaaa");
  // The three cells with index 2 are left out. Indices 8 and 9 also become AIR, yet they still
  // count as part of the storey.
  EXPECT_EQ(f->usable_count, 12 - 3);
  EXPECT_EQ(f->cell_room(1, 1), 0);
  EXPECT_EQ(f->item_cursor, 1);
}

TEST(FloorGrid, BitmapColoursGiveCellsAndOnlyMagentaLeavesTheStorey) {
  // Blue, green, red per cell.
  const std::vector<u8> bgr = {0,   0, 0, 92, 236, 236, 255, 0,   255, 0, 0, 255, 255, 255, 0,
                               255, 0, 0, 0,  209, 0,   255, 255, 255, 1, 2, 3,   0,   0,   0};
  Floor f;
  // Rows are packed without padding: 5 cells of 3 bytes make 15 bytes a row, 30 in all.
  f.init_for_place(5, 2, bgr.data(), Floor::ImageKind::bmp);
  EXPECT_EQ(row_codes(f, 0), "beaif");
  // The colour (1, 2, 3) matches no known cell and becomes AIR, but it stays in usable_count; the
  // magenta cell in the row above does not.
  EXPECT_EQ(row_codes(f, 1), "hglab");
  EXPECT_EQ(f.usable_count, 10 - 1);
}

TEST(FloorGrid, NoImageGivesAWalledRectangle) {
  Floor f;
  // With a null image the kind has no data to describe: the border becomes shared wall, the inside
  // open floor, and all 12 cells count.
  f.init_for_place(4, 3, nullptr, Floor::ImageKind::flc);
  EXPECT_EQ(row_codes(f, 0), "eeee");
  EXPECT_EQ(row_codes(f, 1), "ebbe");
  EXPECT_EQ(row_codes(f, 2), "eeee");
  EXPECT_EQ(f.usable_count, 12);
  EXPECT_EQ(f.min_x, 0);
  EXPECT_EQ(f.max_x, 3);
  EXPECT_EQ(f.max_y, 2);
}

TEST(FloorGrid, BoundsCoverTheCellsThatAreNotAir) {
  // Two cells are not AIR, (1, 1) and (2, 1), so the bounds are one row high. Both ends are
  // inclusive.
  auto f = flc_floor({"9999", "9019", "9999"});
  EXPECT_EQ(f->min_x, 1);
  EXPECT_EQ(f->max_x, 2);
  EXPECT_EQ(f->min_y, 1);
  EXPECT_EQ(f->max_y, 1);
  // All AIR keeps the starting bounds.
  auto air = flc_floor({"222", "999"});
  // The minimums start at the last column and row and the maximums at 0, ready to be narrowed. An
  // all-AIR storey therefore has min above max, which code looping over the bounds sees as empty.
  EXPECT_EQ(air->min_x, 2);
  EXPECT_EQ(air->min_y, 1);
  EXPECT_EQ(air->max_x, 0);
  EXPECT_EQ(air->max_y, 0);
  EXPECT_EQ(air->usable_count, 3);
}

TEST(FloorGrid, CheckAreaWantsAWellFormedRectangleOfFreeFloor) {
  // One wall stands at (2, 1), and the next line puts a unit at (0, 2). These two cells decide the
  // last three cases.
  auto f = flc_floor({"0000", "0010", "0000"});
  f->set_cells(0, 2, 0, 2, C::BLOCKED_UNIT);
  // Corners are inclusive, so x2 = 3 is the last column of this 4-wide storey and x2 = 4 is
  // already off it. The units flag makes cells blocked by a unit acceptable.
  struct Case {
    i32 x1, y1, x2, y2;
    bool units, ok;
  } cases[] = {
      {0, 0, 1, 1, false, true},   {1, 0, 0, 1, false, false},  // x1 > x2
      {0, 1, 0, 0, false, false},                               // y1 > y2
      {0, 0, 3, 0, false, true},   {0, 0, 4, 0, false, false},  // off the storey
      {-1, 0, 0, 0, false, false}, {2, 1, 2, 1, false, false},  // a wall
      {0, 2, 1, 2, false, false},  {0, 2, 1, 2, true, true},    // a unit
  };
  for (const Case& c : cases)
    EXPECT_EQ(f->check_area(c.x1, c.y1, c.x2, c.y2, c.units), c.ok)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

// Rooms whose rectangles the test gives.
class RoomFloor : public Floor {
 public:
  std::vector<RoomRect> rects;  // room r is rects[r - 1]
  // Numbers rooms from 1 in the order added, and keeps the rectangle and the list entry in step.
  // Later rooms come later in room_list, which decides overlaps.
  void add_room(RoomRect r) {
    rects.push_back(r);
    const u16 n = u16(rects.size());
    room_list.add(&n);
  }

 protected:
  // Rejects 0 and numbers beyond the last room before indexing, and leaves out untouched in that
  // case.
  bool room_rect(u16 room, RoomRect& out) const override {
    if (room < 1 || room > rects.size()) return false;
    out = rects[room - 1];
    return true;
  }
};

TEST(FloorGrid, RoomAtACellIsTheLastListedRoomHoldingItInside) {
  RoomFloor f;
  f.init_for_place(12, 12, nullptr, Floor::ImageKind::flc);
  f.add_room({1, 1, 6, 6});
  f.add_room({4, 4, 9, 9});
  // Walls do not belong to the inside: room 1 spans 1 to 6 but holds 2 to 5, and room 2 holds 5 to
  // 8. Cell (5, 5) is the one cell inside both.
  EXPECT_EQ(f.get_room_at(2, 2), 1);
  EXPECT_EQ(f.get_room_at(5, 5), 2);  // both insides: the later wins
  EXPECT_EQ(f.get_room_at(1, 3), 0);  // a wall of room 1
  EXPECT_EQ(f.get_room_at(6, 3), 0);
  EXPECT_EQ(f.get_room_at(10, 10), 0);
}

TEST(FloorGrid, ClosingTheOuterWallsWallsInAllButTheOpenings) {
  // Outside (2) on the left; stair (7), not-shared wall (4), door (3),
  // window (5) and open floor (0) beside it; open floor on the grid edge.
  auto f = flc_floor({"2700", "2400", "2300", "2500", "2000"});
  // Two things turn a cell into a shared wall here: touching the outside, or lying on the grid's
  // edge. Doors and windows beside the outside are kept, AIR stays AIR, and inner cells such as
  // (2, 1) remain open.
  f->close_outer_walls();
  EXPECT_EQ(row_codes(*f, 0), "aeee");  // edge cells become walls
  EXPECT_EQ(row_codes(*f, 1), "aebe");
  EXPECT_EQ(row_codes(*f, 2), "aibe");  // the door stays
  EXPECT_EQ(row_codes(*f, 3), "ahbe");  // the window stays
  EXPECT_EQ(row_codes(*f, 4), "aeee");
}

TEST(FloorGrid, SetCellsClipsToTheGridAndRefreshesTheView) {
  RecordingViewApi views;
  // Puts the recording view in place for the length of the test.
  SeamSwap<ViewApi> swap{view_api, install_view_api, views};
  std::vector<std::pair<u16, i32>> refreshed;
  views.on_storey_changed = [&](u16 floor, i32 flags) { refreshed.push_back({floor, flags}); };
  auto f = flc_floor({"000", "000"});
  // Set before the first change, because the reports carry this number.
  f->floor_recno = 7;
  // Clipped to columns 0 and 1 of row 1, the part of the rectangle that lies on this 3 by 2 grid.
  // STAGE shows as 'n'.
  f->set_cells(-5, 1, 1, 9, C::STAGE);
  EXPECT_EQ(row_codes(*f, 0), "bbb");
  EXPECT_EQ(row_codes(*f, 1), "nnb");
  f->set_cells(2, 0, 1, 0, C::STAGE);  // x1 > x2: nothing
  // Clipped to columns 1 and 2. Room numbers are stored beside the cell codes, so the row still
  // reads as open floor afterwards.
  f->set_cell_rooms(1, 0, 8, 0, 5);
  EXPECT_EQ(f->cell_room(0, 0), 0);
  EXPECT_EQ(f->cell_room(2, 0), 5);
  EXPECT_EQ(row_codes(*f, 0), "bbb");
  f->deinit();
  // Compares the whole sequence, so a missing, extra or reordered report fails. The last one, with
  // flags 15, comes as the storey is torn down.
  EXPECT_EQ(refreshed, (std::vector<std::pair<u16, i32>>{{7, 1}, {7, 1}, {7, 1}, {7, 15}}));
  EXPECT_EQ(f->width(), 0);
  EXPECT_EQ(f->grid_word, 0u);
}

// ---- the saved image ----

TEST(FloorSave, TheBlockTheGridAndTheSixListsRoundTrip) {
  auto f = flc_floor({"0123", "4567"});
  f->floor_recno = 3, f->owner_recno = 9, f->floor_kind = Floor::kFloorStorey;
  f->staircase_item = 77, f->fading_items = 2;
  f->world_matrix[14] = 160;
  f->set_cell_rooms(1, 1, 2, 1, 4);
  // The types matter: list elements are added through pointers, rooms and units as 2 bytes, items
  // and sets as 4.
  const u16 room = 12, unit = 40;
  const i32 item = 500, set = 600;
  f->room_list.add(&room), f->unit_list.add(&unit);
  f->free_item_list.add(&item), f->all_item_list.add(&item);
  // Gives this list a second entry, so its length differs from the free list's and a reader that
  // mixed up the two would be caught.
  f->all_item_list.add(&set);
  f->free_item_set_list.add(&set), f->all_item_set_list.add(&set);
  // Any non-null value will do, as the pointer is not followed here. Saving has to write zero in
  // its place, which the check at offset 110 confirms.
  f->storey_texture = reinterpret_cast<Texture*>(f.get());  // run-time only: not saved
  ByteWriter w;
  ASSERT_TRUE(f->write(w));
  // Cleared as soon as the image is written, so that nothing later in f's life takes the storey
  // for a texture.
  f->storey_texture = nullptr;
  const std::vector<u8> bytes = w.take();
  // Guards the fixed offsets below: a block of 114 bytes, then 4 x 2 cells of 2 bytes each, which
  // is 16.
  ASSERT_GE(bytes.size(), 114u + 16);
  EXPECT_EQ(le::u16_at(&bytes[0]), 3);
  EXPECT_EQ(bytes[6], 1);
  EXPECT_EQ(le::u32_at(&bytes[7]), 1u);  // the grid follows
  EXPECT_EQ(le::u16_at(&bytes[11]), 4);
  EXPECT_EQ(le::u32_at(&bytes[110]), 0u);
  // Cells are stored row by row, code byte first and room byte second. Cell (1, 1) is number 1 * 4
  // + 1 = 5, so its room byte is at 114 + 10 + 1 = 125.
  EXPECT_EQ(bytes[114 + 2 * (1 * 4 + 1) + 1], 4);  // cell (1, 1)'s room byte

  Floor g;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(g.read(r));
  // Nothing may be left over: a storey is followed by other data in a section, so reading too
  // little would shift everything after it.
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(g.floor_recno, 3);
  EXPECT_EQ(g.owner_recno, 9);
  EXPECT_EQ(g.staircase_item, 77);
  EXPECT_EQ(g.usable_count, 7);
  EXPECT_EQ(g.world_matrix[14], 160.f);
  EXPECT_EQ(row_codes(g, 1), "fhgl");
  EXPECT_EQ(g.cell_room(2, 1), 4);
  EXPECT_EQ(g.get_room(1), 12);
  EXPECT_EQ(g.get_unit(1), 40);
  EXPECT_EQ(g.item_count(), 2);
  EXPECT_EQ(g.get_item2_recno(2), 600);
  EXPECT_EQ(g.get_item_recno(1), 500);
  EXPECT_EQ(g.get_free_item_set(1), 600);
  EXPECT_EQ(g.extra_list_count(), 1);
  EXPECT_EQ(g.storey_texture, nullptr);
}

TEST(FloorSave, TextureIdsOutsideTheTablesLoadAsOne) {
  // Ids above and below the table's range both load as 1, while 0 is a valid value and must come
  // back unchanged.
  for (i16 id : {i16(0), i16(999), i16(-3)}) {
    // 0 is a storey without a texture of its own, as the game makes some.
    const i16 expected = id == 0 ? 0 : 1;
    Floor f;
    f.init_for_place(2, 2, nullptr, Floor::ImageKind::flc);
    f.floor_texture = f.wall_texture = id;
    ByteWriter w;
    f.write(w);
    const std::vector<u8> bytes = w.take();
    Floor g;
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(g.read(r));
    EXPECT_EQ(g.floor_texture, expected) << id;
    EXPECT_EQ(g.wall_texture, expected) << id;
  }
}

TEST(FloorSave, DamagedImagesAreRefused) {
  Floor f;
  f.init_for_place(3, 2, nullptr, Floor::ImageKind::flc);
  ByteWriter w;
  f.write(w);
  const std::vector<u8> good = w.take();
  // Takes the bytes by value and reads into a new storey each time, so one damaged image cannot
  // influence the next.
  auto reads = [](std::vector<u8> bytes) {
    Floor g;
    ByteReader r(bytes.data(), bytes.size());
    return g.read(r);
  };
  // The undamaged image has to load first, otherwise the refusals below would prove nothing.
  ASSERT_TRUE(reads(good));
  std::vector<u8> big = good;  // 2,000 x 2,000 cells
  // Width is at offset 11 and height at 13, both 2 bytes. Changing them claims far more cells than
  // the image holds.
  le::put(&big[11], i16(2000)), le::put(&big[13], i16(2000));
  EXPECT_FALSE(reads(big));
  std::vector<u8> zero = good;
  le::put(&zero[11], i16(0));
  EXPECT_FALSE(reads(zero));
  // The 3 x 2 grid needs 12 bytes after the 114-byte block, so this cut is one byte short.
  EXPECT_FALSE(reads(std::vector<u8>(good.begin(), good.begin() + 114 + 11)));  // a short grid
  EXPECT_FALSE(reads(std::vector<u8>(good.begin(), good.end() - 1)));           // a short list
  std::vector<u8> wide = good;  // a list of 4-byte elements where rooms are 2
  // The lists start after the block and the grid, at 114 + 12 = 126, with the rooms first. The
  // element size sits 16 bytes into the list's header.
  le::put(&wide[114 + 12 + 16], u32(4));
  EXPECT_FALSE(reads(wide));
}

// ---- the storey array ----

class CountedFloor : public Floor {
 public:
  explicit CountedFloor(int& gone) : gone_(gone) {}
  ~CountedFloor() override { ++gone_; }

 private:
  int& gone_;
};

TEST(FloorArray, DeletedRecordsAreNullAndReusedFirst) {
  FloorArray a;
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(a.add_new(), i);
  a.del(3);
  EXPECT_EQ(a[3], nullptr);
  EXPECT_TRUE(a.is_deleted(3));
  // A number past the end gives null just like a deleted one, so callers can test both in the same
  // way.
  EXPECT_EQ(a[6], nullptr);
  Floor* f = new Floor;
  // The array takes ownership, fills the freed slot before growing, and writes the slot's number
  // into the storey.
  EXPECT_EQ(a.add(f), 3);
  EXPECT_EQ(f->floor_recno, 3);
  EXPECT_EQ(a[3], f);
  a.del(3);
  // Deleting an empty slot must not queue it again, or two later storeys could be given the same
  // number.
  a.del(3);  // twice: nothing more
  EXPECT_EQ(a.add_new(), 3);
}

TEST(FloorArray, DeinitDestroysOnlyTheStoreysThere) {
  int gone = 0;
  FloorArray a;
  for (int i = 0; i < 4; ++i) a.add(new CountedFloor(gone));
  a.del(2);
  EXPECT_EQ(gone, 1);
  a.deinit();
  // Three more are destroyed here, as slot 2 was already empty. Afterwards the free slot is
  // forgotten too, and numbering starts again at 1.
  EXPECT_EQ(gone, 4);
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.add_new(), 1);
}

TEST(FloorArray, RefusesToGrowBeyondTheSectionLimit) {
  FloorArray a;
  for (i32 i = 1; i <= FloorArray::kMaxFloors; ++i) ASSERT_EQ(a.add_new(), i);
  int gone = 0;
  // A refused storey gets number 0 and is destroyed inside add(), so the caller must not use its
  // pointer after that.
  EXPECT_EQ(a.add(new CountedFloor(gone)), 0);
  EXPECT_EQ(gone, 1);
  // A full array can still reuse a freed slot, because that does not make it grow.
  a.del(100);
  EXPECT_EQ(a.add_new(), 100);
}

TEST(FloorArray, TheSectionKeepsRecordNumbersHolesAndTheFreeQueue) {
  FloorArray a;
  for (int i = 0; i < 4; ++i) a.add_new();
  for (i32 n = 1; n <= 4; ++n) {
    // Every storey gets a different width, from 3 to 6, so storey 4 can be recognised after
    // loading by its width of 6.
    a[n]->init_for_place(i16(2 + n), 3, nullptr, Floor::ImageKind::flc);
    a[n]->floor_kind = Floor::kFloorStorey;
  }
  // The order of these two deletions is what the free queue must preserve: 2 is freed last and so
  // is handed out first, both in the original and in the loaded copy.
  a.del(3);
  a.del(2);
  ByteWriter w;
  a.write(w);
  const std::vector<u8> bytes = w.take();
  FloorArray b;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(b.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  ASSERT_EQ(b.size(), 4);
  EXPECT_EQ(b[2], nullptr);
  EXPECT_EQ(b[3], nullptr);
  EXPECT_EQ(b[4]->width(), 6);
  EXPECT_EQ(b[4]->floor_recno, 4);
  EXPECT_EQ(b.add_new(), 2);  // the newest freed slot first, as before saving
  EXPECT_EQ(a.add_new(), 2);

  // True when loading fails. Each damaged image is copied and read into a new array, as with the
  // single storey above.
  auto refused = [](std::vector<u8> image) {
    FloorArray c;
    ByteReader rr(image.data(), image.size());
    return !c.read(rr);
  };
  // Offsets: count (2), then slot 1's deleted flag (1) and kind (1).
  std::vector<u8> place = bytes;
  // Changes the saved kind of storey 1, which was written as kFloorStorey; the array refuses the
  // value 3.
  place[3] = 3;
  EXPECT_TRUE(refused(place));
  std::vector<u8> renumbered = bytes;
  // The storey's own record starts at offset 4 with its number, which has to agree with the slot
  // it is loaded into.
  le::put(&renumbered[4], u16(2));  // storey 1 saved as record 2
  EXPECT_TRUE(refused(renumbered));
  std::vector<u8> twice = bytes;  // the queue names slot 3 twice
  // The image ends with the queue's two 4-byte entries, so offset size - 8 is the first of them.
  le::put(&twice[twice.size() - 8], u32(3));
  EXPECT_TRUE(refused(twice));
  std::vector<u8> held = bytes;  // the queue names a held slot
  le::put(&held[held.size() - 8], u32(1));
  EXPECT_TRUE(refused(held));
  EXPECT_TRUE(refused(std::vector<u8>(bytes.begin(), bytes.end() - 1)));
  std::vector<u8> negative = bytes;
  // The count is signed, so a negative one has to be refused before it is used as a size.
  le::put(&negative[0], i16(-1));
  EXPECT_TRUE(refused(negative));
}

}  // namespace
