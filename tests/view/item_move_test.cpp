// View mode 4 on The Copper Pot's first storey: a click picks up the piece
// under the pointer (tableware its dining chair, a prop its stage) or the
// whole set it belongs to with the loose items lying on it; a click puts it
// down elsewhere, turned as a drag turned it, without cost; a right click
// puts it back; a mode change while carrying loses it and writes its value
// off; a stage keeps its performance group.
#include <vector>

#include "game/tables/item_set_res.h"
#include "game/tables/perform_group_res.h"
#include "view/furniture_fixture.h"
#include "world/firm/firm_const.h"
#include "world/firm/item_stage.h"
#include "world/firm/item_tableware.h"
#include "world/staff/perform_group.h"

namespace {

using viewtest::Cell;

class ItemMoveTest : public viewtest::FurnitureSuite {
 protected:
  ItemMoveTest() : FurnitureSuite("item_move") {}
  void SetUp() override {
    FurnitureSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    clear_hall();
    chair = item_named("CHAIR1");
    ASSERT_GT(chair, 0);
    mode(ViewMode::kMoveItem);
  }
  void TearDown() override {
    if (entered()) perform_group_array.deinit();
    FurnitureSuite::TearDown();
  }
  // A piece of the record on a cell where a chair could go, shown at once.
  Item* put(const char* name, i8 dir = 0) {
    const i16 id = item_named(name);
    const Cell at = free_spot(id, dir);
    const Cell spot = at.x >= 0 ? at : free_spot(chair, 0);
    if (id <= 0 || spot.x < 0) return nullptr;
    return item_array[storey->create_item(id, dir, i16(spot.x), i16(spot.y), false, true)];
  }
  void pick_up(const Item& item) {
    ASSERT_TRUE(point_at_item(item));
    click();
    finish_fades();
  }
  // An anchor on the hall's floor from which the set can go down, at
  // least `from` cells along x; {-1, -1} when none.
  Cell set_anchor(i16 set, i8 dir, i32 from = 3) {
    for (i32 y = 3; y + 3 < storey->grid_height; ++y)
      for (i32 x = from; x + 3 < storey->grid_width; ++x)
        if (!storey->get_room_at(x, y) && storey->can_place_item_set(set, dir, i16(x), i16(y))) return {x, y};
    return {-1, -1};
  }
  // A set of the record on the hall's floor, its anchor kept.
  const ItemSet* put_set(const char* code, Cell& anchor) {
    const i16 set = item_set_res.search(code);
    anchor = set_anchor(set, 0);
    return anchor.x < 0 ? nullptr
                        : item_set_array[storey->create_item_set(set, 0, i16(anchor.x), i16(anchor.y), false, true)];
  }
  Item* item_at(i16 id, Cell c) {
    return first_item(*storey, [&](const Item& it) { return it.item_id == id && it.x1 == c.x && it.y1 == c.y; });
  }

  i16 chair = 0;
};

TEST_F(ItemMoveTest, TablewareAndPropsPickUpWhatTheyBelongTo) {
  Item* seat = put("CHAIR1");
  Item* fork = put("FORK1");
  ASSERT_TRUE(seat && fork && fork->as_tableware());
  fork->as_tableware()->place = seat->item_recno;
  const Cell from{seat->x1, seat->y1};
  const i32 seat_record = seat->item_recno;
  pick_up(*fork);
  EXPECT_EQ(city_view.carrying_item, 1);
  EXPECT_EQ(city_view.item_record, chair);
  EXPECT_EQ(item_array[seat_record], nullptr);
  EXPECT_EQ(city_view.carried_origin.x1, from.x);
  EXPECT_EQ(city_view.carried_origin.y1, from.y);
  click(true);  // back where it stood
  ASSERT_NE(item_at(chair, from), nullptr);

  Item* stage = put("STAGE1");
  Item* prop = put("MICSTAND1");
  ASSERT_TRUE(stage && prop && prop->as_stage_prop());
  prop->as_stage_prop()->stage = stage->item_recno;
  const i32 stage_record = stage->item_recno;
  pick_up(*prop);
  EXPECT_EQ(city_view.item_record, item_named("STAGE1"));
  EXPECT_EQ(item_array[stage_record], nullptr);
}

TEST_F(ItemMoveTest, ASetTakesItsLooseItemsAndPutsThemDownTurnedWithItAtNoCost) {
  Cell anchor;
  const ItemSet* set = put_set("TABLE4", anchor);
  ASSERT_NE(set, nullptr);
  const i16 set_id = i16(set->set_id);
  const i32 w = item_set_res.size_along(set_id, 0), h = item_set_res.size_across(set_id, 0);
  // A platter on the table, in the set's first corner cell of the table;
  // tableware laid on it stays with its dining place.
  const Item* table =
      first_item(*storey, [&](const Item& it) { return it.item_set == set->set_recno && it.item_class == 18; });
  ASSERT_NE(table, nullptr);
  const i16 platter = item_named("PLATTER1");
  const Cell on{table->x1, table->y1};
  const i16 table_id = table->item_id;  // the table goes with the pick-up
  ASSERT_GT(storey->create_item(platter, 0, i16(on.x), i16(on.y), false, true), 0);
  const Cell off{on.x - anchor.x, on.y - anchor.y};
  const Item* member =
      first_item(*storey, [&](const Item& it) { return it.item_set == set->set_recno && it.item_class == 3; });
  const float money = cash(), written = write_offs();
  const i32 sets = storey->extra_list_count();
  pick_up(*member);
  ASSERT_EQ(city_view.carrying_set, 1);
  EXPECT_EQ(city_view.item_set_record, set_id);
  ASSERT_EQ(city_view.rider_count, 1);
  EXPECT_EQ(city_view.riders[0].record, platter);
  EXPECT_EQ(city_view.riders[0].height, item_res[table_id].top_height);
  EXPECT_EQ(storey->extra_list_count(), sets - 1);
  EXPECT_EQ(find_item(platter), nullptr);
  EXPECT_GT(cash(), money);  // the removal gave its value back

  // Turned half round by a drag, then put down elsewhere: the platter
  // lands on the turned image of its cell.
  const Cell to = set_anchor(set_id, 4);
  ASSERT_GE(to.x, 0);
  point_at(to);
  frame();
  press();
  point_at({to.x, to.y - 3});
  wait(250);
  EXPECT_EQ(city_view.item_set_dir, 4);
  release();
  now += 400;  // the click after it is no double click
  point_at(to);
  frame();
  click();
  ASSERT_EQ(city_view.carrying_set, 0) << city_view.hint_text;
  ASSERT_EQ(storey->extra_list_count(), sets);
  const ItemSet& moved = *item_set_array[storey->get_item_set(sets)];
  EXPECT_EQ(moved.direction, 4);
  EXPECT_EQ((Cell{moved.x2, moved.y2}), to);
  EXPECT_NE(item_at(platter, {moved.x1 + w - 1 - off.x, moved.y1 + h - 1 - off.y}), nullptr);
  EXPECT_FLOAT_EQ(cash(), money);
  EXPECT_FLOAT_EQ(write_offs(), written);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kMoveItem);
}

TEST_F(ItemMoveTest, ARightClickPutsBackAsItStoodOrLeavesWithNothingCarried) {
  Cell anchor;
  const ItemSet* set = put_set("TABLE2", anchor);
  ASSERT_NE(set, nullptr);
  const ItemSet before = *set;
  const Item* member = first_item(*storey, [&](const Item& it) { return it.item_set == set->set_recno; });
  const float money = cash();
  pick_up(*member);
  ASSERT_EQ(city_view.carrying_set, 1);
  // Turned while carried, then put back: the former direction and place.
  const Cell held = cell_under_pointer();
  press();
  point_at({held.x + 3, held.y});
  wait(250);
  release();
  EXPECT_NE(city_view.item_set_dir, 0);
  city_view.select_room(1);
  click(true);
  EXPECT_EQ(city_view.carrying_set, 0);
  EXPECT_EQ(city_view.room, 0);  // the selection goes
  const ItemSet& back = *item_set_array[storey->get_item_set(storey->extra_list_count())];
  EXPECT_EQ(back.direction, before.direction);
  EXPECT_EQ((Cell{back.x1, back.y1}), (Cell{before.x1, before.y1}));
  EXPECT_EQ((Cell{back.x2, back.y2}), (Cell{before.x2, before.y2}));
  EXPECT_FLOAT_EQ(cash(), money);

  // A chair whose place was taken meanwhile stays carried.
  Item* seat = put("CHAIR1");
  ASSERT_NE(seat, nullptr);
  const Cell from{seat->x1, seat->y1};
  pick_up(*seat);
  ASSERT_EQ(city_view.carrying_item, 1);
  ASSERT_GT(storey->create_item(chair, 0, i16(from.x), i16(from.y), false, true), 0);
  click(true);
  EXPECT_EQ(city_view.carrying_item, 1);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kMoveItem);
  // Put down elsewhere, then with nothing carried a right click leaves.
  point_at(free_spot(chair, 0));
  frame();
  click();
  EXPECT_EQ(city_view.carrying_item, 0);
  click(true);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
}

TEST_F(ItemMoveTest, LeavingWhileCarryingLosesItAndWritesItsValueOff) {
  Item* seat = put("CHAIR1");
  ASSERT_NE(seat, nullptr);
  const i32 record = seat->item_recno;
  const float price = item_res[chair].price, money = cash(), written = write_offs();
  EXPECT_FLOAT_EQ(firm_const.writeoff, 0.0f);  // nothing written off while moving
  pick_up(*seat);
  ASSERT_EQ(city_view.carrying_item, 1);
  EXPECT_FLOAT_EQ(city_view.moved_value, price);
  EXPECT_FLOAT_EQ(write_offs(), written);
  const i32 preview = city_view.preview_actor;
  mode(ViewMode::kRemoveItem);
  EXPECT_FLOAT_EQ(firm_const.writeoff, 0.3f);  // ITEM$$$$ writeOff of the demo
  EXPECT_FLOAT_EQ(write_offs(), written + 0.3f * price);
  EXPECT_FLOAT_EQ(cash(), money + price);
  EXPECT_EQ(item_array[record], nullptr);
  EXPECT_EQ(city_view.carrying_item, 0);
  EXPECT_EQ(view_actor_list[preview], nullptr);
  // A completed move leaves nothing to write off.
  mode(ViewMode::kMoveItem);
  Item* other = put("CHAIR1");
  pick_up(*other);
  point_at(free_spot(chair, 0));
  frame();
  click();
  ASSERT_EQ(city_view.carrying_item, 0);
  mode(ViewMode::kSelectInterior);
  EXPECT_FLOAT_EQ(write_offs(), written + 0.3f * price);
}

TEST_F(ItemMoveTest, AStageKeepsItsGroupAndLosesItsProps) {
  if (perform_group_res.count() == 0) perform_group_res.init();
  Item* stage = put("STAGE1");
  ASSERT_NE(stage, nullptr);
  const i16 trio = perform_group_res.search("TRIO1");
  const i16 g = pot->hire_perform_group(u16(trio));
  ASSERT_GT(g, 0);
  perform_group_array[g]->set_stage(stage->item_recno);
  ASSERT_EQ(stage->as_stage()->get_perform_group(), g);
  pick_up(*stage);
  ASSERT_EQ(city_view.carrying_item, 1);
  EXPECT_EQ(city_view.pending_group, g);
  EXPECT_EQ(perform_group_array[g]->stage_item, 0);
  EXPECT_EQ(city_view.rider_count, 0);
  point_at(free_spot(item_named("STAGE1"), 0));
  frame();
  click();
  ASSERT_EQ(city_view.carrying_item, 0) << city_view.hint_text;
  const Item* moved = find_item(item_named("STAGE1"));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(perform_group_array[g]->stage_item, moved->item_recno);
  EXPECT_EQ(city_view.pending_group, 0);
  // Lost on the way, the group is let go by the restaurant.
  pick_up(*moved);
  ASSERT_EQ(city_view.pending_group, g);
  mode(ViewMode::kSelectInterior);
  EXPECT_EQ(perform_group_array[g], nullptr);
  EXPECT_EQ(pot->perform_group_count(), 0);
}

TEST_F(ItemMoveTest, MoreRidersThanTheCarriedStateHoldsRefuseThePickUp) {
  Item* table = put("TABLE1");
  ASSERT_NE(table, nullptr);
  const i16 platter = item_named("PLATTER1");
  for (i32 i = 0; i <= CityView::kMaxRiders; ++i)
    ASSERT_GT(storey->create_item(platter, 0, table->x1, table->y1, false, true), 0);
  finish_fades();
  const i32 record = table->item_recno, items = storey->item_count();
  // The pointer on the table's corner away from the platters.
  ASSERT_TRUE(point_at_world(
      world_of(float(table->x2) * 16 + 8, float(table->y2) * 16 + 8, float(item_res[table->item_id].top_height))));
  click();
  finish_fades();
  EXPECT_EQ(city_view.carrying_item, 0);
  EXPECT_NE(item_array[record], nullptr);
  EXPECT_EQ(storey->item_count(), items);
}

TEST_F(ItemMoveTest, TooLittleCashStillPutsACarriedSetDown) {
  Cell anchor;
  const ItemSet* set = put_set("TABLE2", anchor);
  ASSERT_NE(set, nullptr);
  const Item* member = first_item(*storey, [&](const Item& it) { return it.item_set == set->set_recno; });
  pick_up(*member);
  ASSERT_EQ(city_view.carrying_set, 1);
  const Cell to = set_anchor(i16(city_view.item_set_record), 0);
  ASSERT_GE(to.x, 0);
  pot->player_group()->cash = 1;
  point_at(to);
  frame();
  click();
  EXPECT_EQ(city_view.carrying_set, 0) << city_view.hint_text;
}

}  // namespace
