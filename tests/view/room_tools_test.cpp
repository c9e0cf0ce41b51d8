// View modes 7, 8 and 9 on The Copper Pot's first storey: a drag marks out
// a new room (clamped to the storey, either way round, paused by the right
// button) and letting go builds it; a double click takes a room down; a
// selected room is picked up by a quick click, carried turned about the
// pointer and put down, or resized by a corner that never crosses.
#include "app/interface_texts.h"
#include "app/sys.h"
#include "game/tables/room_res.h"
#include "view/furniture_fixture.h"
#include "view/furniture_tools.h"

namespace {

using viewtest::Cell;
namespace fu = furniture;

constexpr i16 kGents = 2;

class RoomToolsSuite : public viewtest::FurnitureSuite {
 protected:
  explicit RoomToolsSuite(const char* folder) : FurnitureSuite(folder) {}
  void SetUp() override {
    FurnitureSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    // The hall emptied of everything the player may move: rooms are at
    // least nine cells a side.
    clear_hall();
    for (i32 i = storey->item_count2(); i >= 1; --i)
      if (const Item* it = storey->get_item(i);
          it && (item_res.get_type_of_item(it->item_id).flags & ItemTypeInfo::kPlaceable))
        storey->remove_listed_item(i, 0, false, true);
    finish_fades();
    sys.last_ms = 0;  // the selection's pulse at 100
  }
  // A w x h rectangle of the hall's floor where a new room of the kind may
  // go, searched from (x, y); {-1, -1} when none.
  Cell room_spot(i32 w, i32 h, i32 from_x = 1, i32 from_y = 1) {
    for (i32 y = from_y; y + h < storey->grid_height; ++y)
      for (i32 x = from_x; x + w < storey->grid_width; ++x)
        if (storey->can_place_room(x, y, x + w - 1, y + h - 1, kGents, Floor::kNewRoom, 0)) return {x, y};
    return {-1, -1};
  }
  Room* add_room(Cell at, i32 w, i32 h) {
    const u16 r = storey->add_room(kGents, i16(at.x), i16(at.y), i16(at.x + w - 1), i16(at.y + h - 1));
    return room_array[r];
  }
  static fu::CellRect rect(const Room& r) { return {r.x1, r.y1, r.x2, r.y2}; }
  void drag(Cell from, Cell to) {
    point_at(from);
    press();
    point_at(to);
    wait(250);
  }
};

constexpr i32 kSide = 9;  // the smallest room

class RoomCreateTest : public RoomToolsSuite {
 protected:
  RoomCreateTest() : RoomToolsSuite("room_create") {}
  void SetUp() override {
    RoomToolsSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    city_view.interior_category = kGents;
    mode(ViewMode::kCreateRoom);
  }
};

TEST_F(RoomCreateTest, ADragMarksTheRectangleEitherWayAndLettingGoBuildsTheRoom) {
  const Cell at = room_spot(kSide, kSide);
  ASSERT_GE(at.x, 0);
  const Cell far{at.x + kSide - 1, at.y + kSide - 1};
  // From the far corner back to the near one: the same rectangle.
  drag(far, {at.x + 1, at.y + 1});
  point_at(at);
  wait(16);
  BoundBox marked;
  EXPECT_EQ(marks(fu::kAllowed, &marked), 1) << city_view.hint_text;
  expect_box(marked, cells_box(at.x, at.y, far.x, far.y));
  // Back over the first cell: one cell, refused.
  point_at(far);
  wait(16);
  EXPECT_EQ(city_view.drag_corners[1], far.x);
  EXPECT_EQ(marks(fu::kRefused), 1);
  // Past the storey's edges: clamped to its cells.
  point_at({-4, at.y});
  wait(16);
  EXPECT_EQ(city_view.drag_corners[1], storey->min_x);
  point_at({at.x, storey->grid_height + 3});
  wait(16);
  EXPECT_EQ(city_view.drag_corners[3], storey->max_y);
  point_at(at);
  wait(16);
  const i32 rooms = storey->room_count();
  release();
  ASSERT_EQ(storey->room_count(), rooms + 1);
  const Room& made = *room_array[storey->get_room(storey->room_count())];
  EXPECT_EQ(made.kind, kGents);
  EXPECT_EQ(rect(made), (fu::CellRect{at.x, at.y, far.x, far.y}));
  EXPECT_EQ(city_view.get_scene()->overlay_plane, nullptr);  // the marks so far go
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kCreateRoom);
  // Over the new room a second one is refused: red, and nothing on letting go.
  now += 400;
  drag(at, far);
  EXPECT_EQ(marks(fu::kRefused), 1);
  EXPECT_EQ(city_view.hint_kind, -1);
  release();
  EXPECT_EQ(storey->room_count(), rooms + 1);
}

TEST_F(RoomCreateTest, TheRightButtonPausesTheDragAndARightClickLeaves) {
  const Cell at = room_spot(kSide, kSide);
  ASSERT_GE(at.x, 0);
  const Cell far{at.x + kSide - 1, at.y + kSide - 1};
  drag(at, far);
  press(input_kind::kRightDown);
  point_at({far.x + 2, far.y + 2});
  wait(250);
  EXPECT_EQ(city_view.drag_corners[1], far.x);  // frozen
  const i32 rooms = storey->room_count();
  release();
  EXPECT_EQ(storey->room_count(), rooms + 1);
  EXPECT_EQ(rect(*room_array[storey->get_room(storey->room_count())]), (fu::CellRect{at.x, at.y, far.x, far.y}));
  release(input_kind::kRightUp);  // held too long for a click
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kCreateRoom);
  // A release with no drag seen in the mode builds nothing, whatever the
  // corners left from before.
  const Cell other = room_spot(kSide, kSide);
  if (other.x >= 0) {
    city_view.drag_corners[0] = i16(other.x), city_view.drag_corners[1] = i16(other.x + kSide - 1);
    city_view.drag_corners[2] = i16(other.y), city_view.drag_corners[3] = i16(other.y + kSide - 1);
  }
  release();
  EXPECT_EQ(storey->room_count(), rooms + 1);
  click(true);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
}

TEST_F(RoomCreateTest, ADoubleClickTakesDownTheLastListedRoomUnderThePointer) {
  mode(ViewMode::kDeleteRoom);
  const Cell at = room_spot(kSide + 2, kSide);
  ASSERT_GE(at.x, 0);
  Room* first = add_room(at, kSide, kSide);
  Room* last = add_room({at.x + 2, at.y}, kSide, kSide);  // overlapping the first
  ASSERT_TRUE(first && last);
  const u16 a = first->room_recno, b = last->room_recno;
  city_view.select_room(b);
  point_at({at.x + 4, at.y + 4});
  click();
  EXPECT_NE(room_array[b], nullptr);  // a single click takes nothing
  double_click();
  EXPECT_EQ(room_array[b], nullptr);
  EXPECT_NE(room_array[a], nullptr);
  EXPECT_EQ(city_view.room, 0);
  // A room the storey may not take down now shows why and stays.
  storey->block_cells(i16(at.x + 1), i16(at.y + 1), i16(at.x + 1), i16(at.y + 1));
  double_click();
  EXPECT_NE(room_array[a], nullptr);
  EXPECT_EQ(city_view.hint_text, txt_inter.text_room_7(room_res[kGents].name));
}

class RoomAdjustTest : public RoomToolsSuite {
 protected:
  RoomAdjustTest() : RoomToolsSuite("room_adjust") {}
  void SetUp() override {
    RoomToolsSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    saved_walls_ = city_view.wall_mode;
    mode(ViewMode::kAdjustRoom);
  }
  // A room of the smallest size in the hall.
  Room* hall_room() {
    const Cell at = room_spot(kSide, kSide);
    return at.x >= 0 ? add_room(at, kSide, kSide) : nullptr;
  }
  static Cell inside(const Room& r) { return {r.x1 + 3, r.y1 + 3}; }
  u8 saved_walls_ = 0;
};

TEST_F(RoomAdjustTest, AClickSelectsAndASecondQuickClickPicksTheSelectedRoomUp) {
  Room* a = hall_room();
  ASSERT_NE(a, nullptr);
  // The kitchen, another room.
  const Room* kitchen = nullptr;
  for (i32 i = 1; i <= storey->room_count(); ++i)
    if (const Room* r = room_array[storey->get_room(i)]; r && r->kind == Room::kKitchen) kitchen = r;
  ASSERT_NE(kitchen, nullptr);
  point_at(inside(*a));
  click();
  EXPECT_EQ(city_view.room, i16(a->room_recno));
  EXPECT_EQ(city_view.room_chosen, 1);
  EXPECT_EQ(city_view.room_carrying, 0);
  EXPECT_EQ(city_view.wall_mode, 0);
  EXPECT_EQ(city_view.adjust_rect[0], a->x1);
  EXPECT_EQ(city_view.adjust_rect[3], a->y2);
  frame();
  EXPECT_EQ(marks(ColorRGBA(240, 240, 240, 100)), 1);  // the room, pulsing
  EXPECT_EQ(marks(ColorRGBA(0, 240, 0, 100)), 4);      // its corners
  // Another room only selects that one; the selected one picked up.
  point_at(inside(*kitchen));
  click();
  EXPECT_EQ(city_view.room, i16(kitchen->room_recno));
  point_at(inside(*a));
  click();
  EXPECT_EQ(city_view.room, i16(a->room_recno));
  EXPECT_EQ(city_view.room_carrying, 0);
  click();
  EXPECT_EQ(city_view.room_carrying, 1);
  frame();
  EXPECT_EQ(city_view.carry_permission, 1);
  // The storey's room checks name the selected room's own kind, whatever
  // the closed interior panel last showed.
  city_view.interior_category = Room::kKitchen;
  EXPECT_EQ(link.room_tool_kind(), kGents);
  click(true);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
  EXPECT_EQ(city_view.wall_mode, saved_walls_);  // the walls come back as they were
}

TEST_F(RoomAdjustTest, ACarriedRoomTurnsAboutThePointerWithItsFurnitureAndDropsOnAClick) {
  Room* r = hall_room();
  ASSERT_NE(r, nullptr);
  // A floor lamp inside, shown, so its turned cell is previewed.
  const i32 lamp = storey->create_item(item_named("FLAMP1"), 0, i16(r->x1 + 2), i16(r->y1 + 1), false, true);
  ASSERT_GT(lamp, 0);
  show_items();
  point_at(inside(*r));
  click();
  click();
  // A drag past a click turns it a quarter about the pointer; the room
  // keeps following and the release does not drop it.
  const Cell held = cell_under_pointer();
  press();
  point_at({held.x + 3, held.y});
  wait(250);
  EXPECT_EQ(city_view.room_turn, 2);
  release();
  EXPECT_EQ(city_view.room_carrying, 1);
  now += 400;
  const Cell to{r->x1 + kSide - 1, r->y1};  // turned about here it keeps its own cells
  point_at(to);
  frame();
  const D3DMATRIX m = fu::room_turn_matrix(to.x, to.y, 2);
  const fu::CellRect want = fu::moved_rect(rect(*r), to.x - r->x1, to.y - r->y1, m);
  const Item& item = *item_array[lamp];
  const fu::CellRect lamp_at = fu::moved_rect({item.x1, item.y1, item.x2, item.y2}, to.x - r->x1, to.y - r->y1, m);
  BoundBox marked;
  EXPECT_EQ(marks(fu::kAllowed, &marked), 2) << city_view.hint_text;  // the room and the lamp's cell
  click();
  EXPECT_EQ(rect(*room_array[r->room_recno]), want);
  EXPECT_EQ(city_view.room, 0);
  EXPECT_EQ(city_view.room_carrying, 0);
  ASSERT_NE(item_array[lamp], nullptr);
  EXPECT_EQ((fu::CellRect{item.x1, item.y1, item.x2, item.y2}), lamp_at);
  EXPECT_EQ(item.direction, 2);
}

TEST_F(RoomAdjustTest, ADraggedCornerResizesWithoutCrossingAndAPressOffTheCornersChangesNothing) {
  Room* r = hall_room();
  ASSERT_NE(r, nullptr);
  const fu::CellRect was = rect(*r);
  point_at(inside(*r));
  click();
  // Inside, off the corners: a drag changes nothing.
  drag(inside(*r), {r->x1, r->y1});
  release();
  EXPECT_EQ(rect(*r), was);
  EXPECT_EQ(city_view.room, i16(r->room_recno));
  // The far corner dragged past the near one stops at its row and column;
  // shrunk to a sliver the storey refuses it and it springs back.
  now += 400;
  drag({was.x2, was.y2}, {was.x1 - 3, was.y1 - 3});
  EXPECT_EQ(city_view.room_adjusting, 1);
  EXPECT_EQ(city_view.adjust_rect[1], was.x1);
  EXPECT_EQ(city_view.adjust_rect[3], was.y1);
  EXPECT_EQ(marks(ColorRGBA(240, 0, 0, 240)), 1);  // refused, and no pulse while dragged
  release();
  EXPECT_EQ(rect(*r), was);
  EXPECT_EQ(city_view.adjust_rect[1], was.x2);
  EXPECT_EQ(city_view.room_adjusting, 0);
  // Dragged a little out: resized, and the selection goes.
  now += 400;
  drag({was.x2, was.y2}, {was.x2 + 1, was.y2});
  release();
  EXPECT_EQ(rect(*r), (fu::CellRect{was.x1, was.y1, was.x2 + 1, was.y2})) << city_view.hint_text;
  EXPECT_EQ(city_view.room, 0);
}

TEST_F(RoomAdjustTest, ARefusedPickUpShowsTheRoomRedAndPutsNothingDown) {
  Room* r = hall_room();
  ASSERT_NE(r, nullptr);
  const fu::CellRect was = rect(*r);
  storey->block_cells(i16(r->x1 + 2), i16(r->y1 + 2), i16(r->x1 + 2), i16(r->y1 + 2));
  point_at(inside(*r));
  click();
  click();
  frame();
  EXPECT_EQ(city_view.carry_permission, -1);
  EXPECT_EQ(marks(ColorRGBA(255, 0, 0, 100)), 1);
  EXPECT_EQ(city_view.hint_text, txt_inter.text_room_7(room_res[kGents].name));
  point_at({r->x1 + 1, r->y1 + 1});
  click();
  EXPECT_EQ(rect(*r), was);
}

}  // namespace
