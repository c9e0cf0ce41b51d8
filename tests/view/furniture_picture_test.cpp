// The furniture tools end to end on The Copper Pot's first storey drawn
// headless: a table bought by a click stands on the storey at its cell,
// its price taken, and the picture shows it there; moved with a platter on
// it, both go to the new place and the money stays as it was.
#include <cstdlib>

#include "app/vga_buf.h"
#include "core/screen_mode.h"
#include "game/game_clock.h"
#include "gfx/texture_fixture.h"
#include "gfx/video_config.h"
#include "view/furniture_fixture.h"

namespace {

using viewtest::Cell;

class ItemPlacePictureTest : public viewtest::FurnitureSuite {
 protected:
  ItemPlacePictureTest() : FurnitureSuite("item_place_picture") {}
  void SetUp() override {
    FurnitureSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    colour_.attach(sys3d.back_buffer);
    depth_.attach(sys3d.depth_surface);
    city_view.enter();
    world_view3d.set_viewport(&colour_, &depth_, 0, 0, i32(video_config.width) - 1, i32(video_config.height) - 1);
    world_view3d.set_projection(1, 20000, 20000);
    world_view3d.set_clear(1, 1, 0xFF0000FFu);
    game_clock.minute = 12 * 60;
    clear_hall();
    finish_fades();
  }
  void TearDown() override {
    if (entered() && !HasFatalFailure()) {
      city_view.leave(true, false);
      colour_.release();
      depth_.release();
    }
    FurnitureSuite::TearDown();
  }
  // The drawn frame's colour over the middle of a cell's top at height z.
  u32 pixel_over(Cell c, float z) {
    i32 vx = 0, vy = 0, sx = 0, sy = 0;
    const Vector3 p = world_of(float(c.x) * 16 + 8, float(c.y) * 16 + 8, z);
    if (!world_view3d.project_point(p, &vx, &vy, nullptr) || !world_view3d.viewport_to_screen(vx, vy, &sx, &sy))
      return 0xFFFFFFFFu;
    return textest::back_buffer_rgb(sx, sy);
  }
  // One frame drawn without the tool's marks.
  void draw() {
    if (Scene* sc = city_view.get_scene(); sc && sc->overlay_plane) sc->overlay_plane->clear_geometry();
    city_view.frame_prepared = 0;
    city_view.render();
  }

 private:
  VgaBuf colour_, depth_;
};

TEST_F(ItemPlacePictureTest, ATableBoughtByAClickShowsAtItsCellAndMovesWithItsPlatterAtNoCost) {
  ASSERT_TRUE(world_view3d.is_ready());
  const i16 table = item_named("TABLE1");
  const Cell at = free_spot(table, 0, 3);
  ASSERT_GE(at.x, 0);
  // Where it goes later: a spot clear of the first.
  Cell to{-1, -1};
  for (i32 y = 3; y + 3 < storey->grid_height && to.x < 0; ++y)
    for (i32 x = 3; x + 3 < storey->grid_width && to.x < 0; ++x)
      if ((std::abs(x - at.x) > 2 || std::abs(y - at.y) > 2) && !storey->get_room_at(x, y) &&
          storey->can_place_item(table, 0, i16(x), i16(y)))
        to = {x, y};
  ASSERT_GE(to.x, 0);
  const Cell corner{at.x + 1, at.y + 1}, far{to.x + 1, to.y + 1};  // the table's far cells
  const float top = float(item_res[table].top_height);
  draw();
  const u32 floor_there = pixel_over(corner, top), floor_later = pixel_over(far, top);
  // Both on the drawn storey, not on the cleared background.
  for (u32 p : {floor_there, floor_later}) {
    EXPECT_NE(p, 0xFFFFFFFFu);
    EXPECT_NE(p, 0x0000FFu);
  }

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
  made->alpha = 255;  // past its fade-in
  mode(ViewMode::kSelectInterior);
  draw();
  EXPECT_NE(pixel_over(corner, top), floor_there);

  // A platter on it; the table moved to another free spot with it.
  const i16 platter = item_named("PLATTER1");
  ASSERT_GT(storey->create_item(platter, 0, made->x1, made->y1, false, true), 0);
  mode(ViewMode::kMoveItem);
  ASSERT_TRUE(point_at_world(world_of(float(corner.x) * 16 + 8, float(corner.y) * 16 + 8, top)));
  const float before_move = cash();
  click();
  ASSERT_EQ(city_view.carrying_item, 1);
  ASSERT_EQ(city_view.rider_count, 1);
  finish_fades();
  point_at(to);
  frame();
  click();
  ASSERT_EQ(city_view.carrying_item, 0) << city_view.hint_text;
  EXPECT_FLOAT_EQ(cash(), before_move);
  Item* moved = find_item(table);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ((Cell{moved->x1, moved->y1}), to);
  const Item* on_it = find_item(platter);
  ASSERT_NE(on_it, nullptr);
  EXPECT_EQ((Cell{on_it->x1, on_it->y1}), to);
  moved->alpha = 255;
  mode(ViewMode::kSelectInterior);
  draw();
  EXPECT_EQ(pixel_over(corner, top), floor_there);
  EXPECT_NE(pixel_over(far, top), floor_later);
}

}  // namespace
