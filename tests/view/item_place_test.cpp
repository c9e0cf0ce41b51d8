// View mode 2 on The Copper Pot's first storey, driven through the input
// queue: the preview follows the pointer, a drag held past a click turns
// it under the arrows while it stays put, on-top items need something to
// stand on, chairs and rugs sit as the placed ones do, the record is kept
// in the table, and a click buys the item where the storey allows it.
#include <cmath>
#include <cstdio>

#include "app/interface_texts.h"
#include "gfx/model_dir.h"
#include "view/furniture_fixture.h"
#include "view/furniture_tools.h"

namespace {

using viewtest::Cell;
namespace fu = furniture;

class ItemPlaceTest : public viewtest::FurnitureSuite {
 protected:
  ItemPlaceTest() : FurnitureSuite("item_place") {}
  void SetUp() override {
    FurnitureSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    table = item_named("TABLE1");
    ASSERT_GT(table, 0);
  }
  // Mode 2 with the record, the pointer over the cell, one frame.
  void place_mode(i16 id, Cell at) {
    city_view.item_record = id;
    mode(ViewMode::kPlaceItem);
    point_at(at);
    frame();
  }
  Actor* preview() { return fu::live_actor(city_view.preview_actor); }
  // Where a placed item's actor would stand: the footprint's centre.
  Vector3 centre_of(i16 id, i8 dir, Cell at, float z) {
    const ItemInfo& info = item_res[id];
    return world_of(float(at.x * 16 + info.get_width(dir) * 8), float(at.y * 16 + info.get_height(dir) * 8), z);
  }
  static void expect_near(const Vector3& got, const Vector3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.z, want.z, 0.01f) << what;
  }

  i16 table = 0;
};

TEST_F(ItemPlaceTest, TheHeldPieceStaysAndOnlyADragPastAClickTurnsIt) {
  const Cell a = free_spot(table, 0, 4);
  ASSERT_GE(a.x, 0);
  place_mode(table, a);
  ASSERT_NE(preview(), nullptr);
  EXPECT_EQ(preview()->owner_type(), kOwnerItemPreview);
  EXPECT_EQ((Cell{city_view.item_x, city_view.item_y}), a);
  // Pressed and dragged toward growing y, still within a click: no turn,
  // no arrows, and the piece does not follow.
  press();
  point_at({a.x, a.y + 3});
  wait(150);
  EXPECT_EQ(city_view.item_dir, 0);
  EXPECT_EQ(city_view.arrows_actor, nullptr);
  EXPECT_EQ((Cell{city_view.item_x, city_view.item_y}), a);
  // Past the click time the drag turns it to 4 under the arrows.
  wait(100);
  EXPECT_EQ(city_view.item_dir, 4);
  ASSERT_NE(city_view.arrows_actor, nullptr);
  EXPECT_EQ(city_view.arrows_state, 1);
  EXPECT_EQ((Cell{city_view.item_x, city_view.item_y}), a);
  // The arrows hover above the piece, over its centre.
  wait(16);
  Vector3 at;
  city_view.arrows_actor->get_position(at);
  BoundSphere s;
  preview()->get_bounding_sphere(s, 1);
  EXPECT_NEAR(at.x, s.center.x, 0.01f);
  EXPECT_NEAR(at.y, s.center.y, 0.01f);
  EXPECT_GT(at.z, s.center.z);
  // Diagonals keep the direction; the other ways turn it.
  const struct {
    i32 dx, dy;
    i8 dir;
  } drags[] = {{2, 2, 4}, {3, -3, 4}, {3, 0, 2}, {0, -3, 0}, {-3, 0, 6}, {-2, -2, 6}};
  for (const auto& d : drags) {
    point_at({a.x + d.dx, a.y + d.dy});
    wait(16);
    EXPECT_EQ(city_view.item_dir, d.dir) << d.dx << "," << d.dy;
  }
  // Let go: the arrows go and the piece follows the pointer again.
  release();
  EXPECT_EQ(city_view.arrows_actor, nullptr);
  EXPECT_EQ((Cell{city_view.item_x, city_view.item_y}), cell_under_pointer());
  EXPECT_EQ(city_view.item_dir, 6);
}

TEST_F(ItemPlaceTest, WithoutTheArrowsModelTurningStillWorks) {
  ASSERT_EQ(std::remove("MODEL/INTERIOR/ITEM/arrow2.AM1"), 0);
  model_dir.rescan(1);
  const Cell a = free_spot(table, 0);
  ASSERT_GE(a.x, 0);
  place_mode(table, a);
  press();
  point_at({a.x + 3, a.y});
  wait(250);
  EXPECT_EQ(city_view.item_dir, 2);
  EXPECT_EQ(city_view.arrows_state, -1);
  EXPECT_EQ(city_view.arrows_actor, nullptr);
  // Not looked for again after the button is let go.
  release();
  press();
  wait(250);
  EXPECT_EQ(city_view.arrows_state, -1);
  release();
}

TEST_F(ItemPlaceTest, AnOnTopPieceNeedsSomethingToStandOnAndRestsAtItsSurface) {
  const i16 platter = item_named("PLATTER1");
  ASSERT_GT(platter, 0);
  const Cell spot = free_spot(table, 0);
  ASSERT_GE(spot.x, 0);
  // Over bare floor: red, and the reason of ITEM 25.
  place_mode(platter, spot);
  EXPECT_EQ(marks(fu::kRefused), 1);
  EXPECT_EQ(marks(fu::kAllowed), 0);
  EXPECT_EQ(city_view.hint_text, txt_inter.text_item_25());
  EXPECT_EQ(city_view.hint_kind, -1);
  expect_near(
      [&] {
        Vector3 p;
        preview()->get_position(p);
        return p;
      }(),
      centre_of(platter, 0, spot, 0), "over the floor");
  // Over a table: at the table's surface.
  ASSERT_GT(storey->create_item(table, 0, i16(spot.x), i16(spot.y), false, true), 0);
  frame();
  Vector3 p;
  preview()->get_position(p);
  expect_near(p, centre_of(platter, 0, spot, float(item_res[table].top_height)), "on the table");
}

TEST_F(ItemPlaceTest, ChairsSitHalfACellForwardRugsFloatAndHungPiecesAtTheirMount) {
  const struct {
    const char* item;
    i8 dir;
    float dx, dy, dz;
    bool at_mount;  // dz is added to the record's mount height
  } cases[] = {
      {"CHAIR1", 0, 0, -8, 0, false}, {"CHAIR1", 2, 8, 0, 0, false}, {"CHAIR1", 4, 0, 8, 0, false},
      {"CHAIR1", 6, -8, 0, 0, false}, {"RUG1", 0, 0, 0, 2, false},   {"ceiling_fan", 0, 0, 0, 0, true},
      {"TABLE1", 2, 0, 0, 0, false},
  };
  const Cell at = free_spot(table, 0);
  ASSERT_GE(at.x, 0);
  for (const auto& c : cases) {
    const i16 id = item_named(c.item);
    ASSERT_GT(id, 0) << c.item;
    city_view.item_dir = c.dir;
    place_mode(id, at);
    ASSERT_NE(preview(), nullptr) << c.item;
    Vector3 p;
    preview()->get_position(p);
    ASSERT_TRUE(!c.at_mount || item_res[id].mount_height > 0) << c.item;
    const Vector3 want = centre_of(id, c.dir, at, c.dz + (c.at_mount ? float(item_res[id].mount_height) : 0.0f));
    expect_near(p, Vector3(want.x + c.dx, want.y + c.dy, want.z), c.item);
    mode(ViewMode::kSelectInterior);
  }
}

TEST_F(ItemPlaceTest, TheRecordIsKeptInsideTheTable) {
  const Cell at = free_spot(table, 0);
  ASSERT_GE(at.x, 0);
  for (const auto& [given, kept] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{99999, item_res.count()}}) {
    city_view.item_record = given;
    mode(ViewMode::kPlaceItem);
    point_at(at);
    frame();
    EXPECT_EQ(city_view.item_record, kept) << given;
    mode(ViewMode::kSelectInterior);
  }
}

TEST_F(ItemPlaceTest, AClickBuysThePieceWhereTheStoreyAllowsIt) {
  const i16 chair = item_named("CHAIR1");
  const Cell at = free_spot(chair, 0);
  ASSERT_GE(at.x, 0);
  place_mode(chair, at);
  EXPECT_EQ(marks(fu::kAllowed), 1);
  EXPECT_GT(marks(fu::kUseCell), 0);  // where a guest sits down
  EXPECT_EQ(city_view.hint_kind, 1);
  const i32 before = storey->item_count();
  const float money = cash();
  click();
  ASSERT_EQ(storey->item_count(), before + 1);
  const Item* made = storey->get_item2(storey->item_count());
  EXPECT_EQ(made->item_id, chair);
  EXPECT_EQ((Cell{made->x1, made->y1}), at);
  EXPECT_FLOAT_EQ(cash(), money - item_res[chair].price);
  // The mode goes on with the same piece; its cell is now taken.
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kPlaceItem);
  frame();
  EXPECT_EQ(marks(fu::kRefused), 1);
  EXPECT_EQ(city_view.hint_kind, -1);
  click();
  EXPECT_EQ(storey->item_count(), before + 1);
  EXPECT_FLOAT_EQ(cash(), money - item_res[chair].price);
  // A right click leaves to mode 1 and takes the preview away.
  const i32 slot = city_view.preview_actor;
  click(true);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
  EXPECT_EQ(city_view.preview_actor, 0);
  EXPECT_EQ(view_actor_list[slot], nullptr);
}

}  // namespace
