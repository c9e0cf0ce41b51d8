// View mode 5 on The Copper Pot's first storey: one preview per member of
// the SET record (at most eight), the held set stays and a drag turns it
// the other way from an item, sets of codes M and W show their members at
// their heights, an anchor inside a room takes the room's check, and a
// click buys the whole set where the storey allows it.
#include "app/interface_texts.h"
#include "game/tables/item_set_res.h"
#include "view/furniture_fixture.h"
#include "view/furniture_tools.h"
#include "world/firm/item_set.h"

namespace {

using viewtest::Cell;
namespace fu = furniture;

class ItemSetPlaceTest : public viewtest::FurnitureSuite {
 protected:
  ItemSetPlaceTest() : FurnitureSuite("item_set_place") {}
  void SetUp() override {
    FurnitureSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    table2 = item_set_res.search("TABLE2");
    table4 = item_set_res.search("TABLE4");
    ASSERT_GT(table2, 0);
    ASSERT_GT(table4, 0);
    clear_hall();
  }
  void set_mode(i16 set, Cell at) {
    city_view.item_set_record = set;
    mode(ViewMode::kPlaceItemSet);
    point_at(at);
    frame();
  }
  i32 previews() const {
    i32 n = 0;
    for (i32 slot : city_view.set_preview_actors) n += fu::live_actor(slot) != nullptr;
    return n;
  }
  // An anchor outside every room from which the set can go down.
  Cell free_anchor(i16 set, i8 dir) {
    for (i32 y = 3; y + 3 < storey->grid_height; ++y)
      for (i32 x = 3; x + 3 < storey->grid_width; ++x)
        if (!storey->get_room_at(x, y) && storey->can_place_item_set(set, dir, i16(x), i16(y))) return {x, y};
    return {-1, -1};
  }

  i16 table2 = 0, table4 = 0;
};

TEST_F(ItemSetPlaceTest, EveryMemberHasAPreviewAndTheRectangleIsTheSetsFootprint) {
  const Cell at = free_anchor(table2, 0);
  ASSERT_GE(at.x, 0);
  set_mode(table2, at);
  EXPECT_EQ(previews(), item_set_res[table2].item_count);
  EXPECT_EQ(previews(), 3);
  const i32 w = item_set_res.size_along(table2, 0), h = item_set_res.size_across(table2, 0);
  BoundBox marked;
  EXPECT_EQ(marks(fu::kAllowed, &marked), 1);
  expect_box(marked, cells_box(at.x, at.y, at.x + w - 1, at.y + h - 1));
  EXPECT_EQ(city_view.hint_text, txt_inter.text_item_17());
  // Another set: the previews are made again for it.
  mode(ViewMode::kSelectInterior);
  set_mode(table4, at);
  EXPECT_EQ(previews(), 5);
  // A record naming more members than a set holds shows the first eight;
  // one outside the table shows none and places nothing.
  ItemSetInfo& info = item_set_res[table4];
  const i16 kept = info.item_count;
  info.item_count = 12;
  mode(ViewMode::kSelectInterior);
  set_mode(table4, at);
  EXPECT_EQ(previews(), 5);  // the entries past the fifth name no item
  info.item_count = kept;
  mode(ViewMode::kSelectInterior);
  const i32 sets = storey->extra_list_count();
  set_mode(i16(item_set_res.count() + 1), at);
  click();
  EXPECT_EQ(previews(), 0);
  EXPECT_EQ(storey->extra_list_count(), sets);
}

TEST_F(ItemSetPlaceTest, TheHeldSetStaysAndTurnsHalfATurnFromAnItem) {
  const Cell at = free_anchor(table4, 0);
  ASSERT_GE(at.x, 0);
  set_mode(table4, at);
  press();
  point_at({at.x, at.y + 3});  // toward growing y: an item would turn to 4
  wait(150);
  EXPECT_EQ(city_view.item_set_dir, 0);
  EXPECT_EQ((Cell{city_view.set_x, city_view.set_y}), at);
  point_at({at.x + 3, at.y});
  wait(100);
  EXPECT_EQ(city_view.item_set_dir, 6);
  EXPECT_NE(city_view.arrows_actor, nullptr);
  point_at({at.x, at.y + 3});
  wait(16);
  EXPECT_EQ(city_view.item_set_dir, 0);
  point_at({at.x + 2, at.y + 2});
  wait(16);
  EXPECT_EQ(city_view.item_set_dir, 0);
  EXPECT_EQ((Cell{city_view.set_x, city_view.set_y}), at);
  release();
  EXPECT_EQ(city_view.arrows_actor, nullptr);
  EXPECT_EQ((Cell{city_view.set_x, city_view.set_y}), cell_under_pointer());
}

TEST_F(ItemSetPlaceTest, SetsOfCodesMAndWShowTheirMembersAtTheirHeights) {
  const Cell at = free_anchor(table2, 0);
  ASSERT_GE(at.x, 0);
  ItemSetInfo& info = item_set_res[table2];
  auto& type = const_cast<SetTypeInfo&>(item_set_res.get_type(info.type_id));
  const char kept_code = type.raw;
  const i16 kept_height = info.items[0].z;
  info.items[0].z = 6;
  for (const char code : {'M', 'W', 'T'}) {
    type.raw = code;
    set_mode(table2, at);
    Vector3 p;
    fu::live_actor(city_view.set_preview_actors[0])->get_position(p);
    i32 dir = 0, x = 0, y = 0;
    ItemSet::entry_place(info.items[0], 0, at.x, at.y, dir, x, y);
    const ItemInfo& member = item_res[info.items[0].item];
    const Vector3 want = world_of(float(x * 16 + member.get_width(dir) * 8), float(y * 16 + member.get_height(dir) * 8),
                                  code == 'T' ? 0.0f : 6.0f);
    EXPECT_NEAR(p.z, want.z, 0.01f) << code;
    EXPECT_NEAR(p.x, want.x, 0.01f) << code;
    mode(ViewMode::kSelectInterior);
  }
  type.raw = kept_code;
  info.items[0].z = kept_height;
}

TEST_F(ItemSetPlaceTest, AnAnchorInsideARoomTakesTheRoomsCheck) {
  // A row of stoves, which stand only in kitchens: inside a walled room its
  // check confirms each member as a piece; from its last inner column the
  // second stove stands on the wall, which the room's check refuses for
  // its own reasons, never with the storey's rule against a piece across a
  // room's wall.
  const i16 stoves = item_set_res.search("STOVEROW");
  ASSERT_GT(stoves, 0);
  Cell inside{-1, -1}, edge{-1, -1};
  for (i32 i = 1; i <= storey->room_count() && inside.x < 0; ++i) {
    const Room& r = *room_array[storey->get_room(i)];
    for (i32 y = r.y1 + 1; y < r.y2 && inside.x < 0; ++y)
      for (i32 x = r.x1 + 1; x + 1 < r.x2 && inside.x < 0; ++x)
        if (room_array[r.room_recno]->can_place_item_set(stoves, 0, i16(x), i16(y))) {
          inside = {x, y};
          edge = {r.x2 - 1, y};
        }
  }
  ASSERT_GE(inside.x, 0);
  set_mode(stoves, inside);
  EXPECT_EQ(marks(fu::kAllowed), 1);
  EXPECT_EQ(city_view.hint_text, txt_inter.text_item_6());
  point_at(edge);
  frame();
  EXPECT_EQ(marks(fu::kRefused), 1);
  EXPECT_EQ(city_view.hint_kind, -1);
  EXPECT_NE(city_view.hint_text, txt_inter.text_item_26());
  // Outside rooms the storey's own check refuses the kitchen pieces.
  point_at(free_spot(item_named("CHAIR1"), 0));
  frame();
  EXPECT_EQ(city_view.hint_text, txt_inter.text_item_5());
}

TEST_F(ItemSetPlaceTest, AClickBuysTheSetWithItsMembersWhereTheStoreyAllowsIt) {
  const Cell at = free_anchor(table4, 0);
  ASSERT_GE(at.x, 0);
  set_mode(table4, at);
  const i32 sets = storey->extra_list_count(), items = storey->item_count();
  const float money = cash();
  click();
  ASSERT_EQ(storey->extra_list_count(), sets + 1);
  const ItemSet& made = *item_set_array[storey->get_item_set(storey->extra_list_count())];
  EXPECT_EQ(made.set_id, table4);
  EXPECT_EQ((Cell{made.x1, made.y1}), at);
  EXPECT_EQ(storey->item_count(), items + 5);
  EXPECT_FLOAT_EQ(cash(), money - item_set_res.price_of(table4));
  EXPECT_EQ(previews(), 5);  // the mode goes on with the same set
  // Its place is taken now: red, and a click buys nothing.
  frame();
  EXPECT_GT(marks(fu::kRefused), 0);
  click();
  EXPECT_EQ(storey->extra_list_count(), sets + 1);
  // Too little cash: refused with its reason.
  const Cell other = free_anchor(table4, 0);
  ASSERT_GE(other.x, 0);
  pot->player_group()->cash = 1;
  point_at(other);
  frame();
  EXPECT_EQ(city_view.hint_text, txt_inter.text_common_1());
  EXPECT_EQ(marks(fu::kAllowed), 0);
  click(true);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
  EXPECT_EQ(previews(), 0);
}

}  // namespace
