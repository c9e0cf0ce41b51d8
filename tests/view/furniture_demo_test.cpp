// The furniture tools end to end on The Copper Pot's first storey: a table
// bought by a click stands on the storey at its cell, its price taken, its
// actor over that cell; moved with a platter on it, both go to the new
// place, the actors with them, and the money stays as it was.
#include <cstdlib>

#include "view/furniture_fixture.h"

namespace {

using viewtest::Cell;

class ItemPlaceDemoTest : public viewtest::FurnitureSuite {
 protected:
  ItemPlaceDemoTest() : FurnitureSuite("item_place_demo") {}
  void SetUp() override {
    FurnitureSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    clear_hall();
    finish_fades();
  }
  // Where the item's actor stands, made as the drawing makes it.
  Vector3 actor_place(const Item& item) {
    show_items();
    Vector3 p{-1, -1, -1};
    if (const Actor* a = item.actor > 0 ? view_actor_list[item.actor] : nullptr) a->get_position(p);
    return p;
  }
  // The middle of a 2 x 2 footprint at the cell, at height z.
  Vector3 middle(Cell c, float z) const { return world_of(float(c.x + 1) * 16, float(c.y + 1) * 16, z); }
  static void expect_at(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.z, want.z, 0.01f);
  }
};

TEST_F(ItemPlaceDemoTest, ATableBoughtByAClickStandsAtItsCellAndMovesWithItsPlatterAtNoCost) {
  const i16 table = item_named("TABLE1"), platter = item_named("PLATTER1");
  ASSERT_TRUE(table > 0 && platter > 0);
  const Cell at = free_spot(table, 0, 3);
  ASSERT_GE(at.x, 0);
  // Where it goes later: a spot clear of the first.
  Cell to{-1, -1};
  for (i32 y = 3; y + 3 < storey->grid_height && to.x < 0; ++y)
    for (i32 x = 3; x + 3 < storey->grid_width && to.x < 0; ++x)
      if ((std::abs(x - at.x) > 3 || std::abs(y - at.y) > 3) && !storey->get_room_at(x, y) &&
          storey->can_place_item(table, 0, i16(x), i16(y)))
        to = {x, y};
  ASSERT_GE(to.x, 0);
  const float top = float(item_res[table].top_height);

  city_view.item_record = table;
  mode(ViewMode::kPlaceItem);
  point_at(at);
  frame();
  const float money = cash();
  click();
  Item* made = find_item(table);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ((Cell{made->x1, made->y1}), at);
  EXPECT_FLOAT_EQ(cash(), money - item_res[table].price);
  mode(ViewMode::kSelectInterior);
  expect_at(actor_place(*made), middle(at, 0));

  // A platter on it; the table moved to the other spot with it.
  ASSERT_GT(storey->create_item(platter, 0, made->x1, made->y1, false, true), 0);
  mode(ViewMode::kMoveItem);
  show_items();
  ASSERT_TRUE(point_at_world(world_of(float(at.x + 1) * 16 + 8, float(at.y + 1) * 16 + 8, top)));
  const float before_move = cash();
  click();
  ASSERT_EQ(city_view.carrying_item, 1);
  ASSERT_EQ(city_view.rider_count, 1);
  // The storey's placement check reads the platter off the carried table.
  PlacingSet riding;
  ASSERT_TRUE(link.placing_set(riding));
  ASSERT_EQ(riding.count, 1);
  EXPECT_EQ(riding.members[0].item_id, platter);
  EXPECT_EQ(riding.members[0].dx, 0);
  EXPECT_EQ(riding.members[0].dy, 0);
  EXPECT_EQ(riding.anchor_dir, 0);
  finish_fades();
  point_at(to);
  frame();
  click();
  ASSERT_EQ(city_view.carrying_item, 0) << city_view.hint_text;
  EXPECT_FALSE(link.placing_set(riding));
  EXPECT_FLOAT_EQ(cash(), before_move);
  mode(ViewMode::kSelectInterior);
  Item* moved = find_item(table);
  const Item* on_it = find_item(platter);
  ASSERT_TRUE(moved && on_it);
  EXPECT_EQ((Cell{moved->x1, moved->y1}), to);
  EXPECT_EQ((Cell{on_it->x1, on_it->y1}), to);
  expect_at(actor_place(*moved), middle(to, 0));
  expect_at(actor_place(*on_it), world_of(float(to.x) * 16 + 8, float(to.y) * 16 + 8, top));
}

}  // namespace
