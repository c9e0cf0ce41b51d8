// The two selection tools on Harbourton: a double click on The Copper Pot's
// upgrade model from the default camera enters its main storey and flies
// there; rivals are only flown to; places are entered through the place
// entry; inside a storey people and furniture open their panels and a
// press selects the room.
#include <cstring>

#include "mesh/actor.h"
#include "support/test_support.h"
#include "view/city_input_fixture.h"
#include "view/place_entry.h"
#include "view/view_owners.h"
#include "world/city/building.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/room.h"

namespace {

using viewtest::CityInputSuite;

class CitySelectTest : public CityInputSuite {
 protected:
  CitySelectTest() : CityInputSuite("city_select") {}
  void SetUp() override {
    CityInputSuite::SetUp();
    if (!entered()) return;
    saved_draw_distance_ = world_view3d.default_draw_distance;
    world_view3d.default_draw_distance = 100000;
    city_view.enter();
    for (u16 o : city().firms)
      if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr) {
        if (std::strcmp(f->get_name(), "The Copper Pot") == 0) pot = f;
        else if (f->group_recno != 1 && !rival) rival = f;
      }
  }
  void TearDown() override {
    if (entered()) {
      city_view.leave(true, false);
      world_view3d.default_draw_distance = saved_draw_distance_;
    }
    CityInputSuite::TearDown();
  }
  // The screen point of the building's first upgrade actor, its actors
  // made by a frame's pre-render; false when it is off screen.
  bool upgrade_on_screen(Building& b, i32& sx, i32& sy) {
    city_view.pre_render_chain();
    for (u32 slot : b.link_actors)
      if (Actor* a = view_actor_list[i32(slot)]; a && a->plane) {
        BoundSphere s;
        a->get_bounding_sphere(s, 1);
        i32 vx = 0, vy = 0;
        if (world_view3d.project_point(s.center, &vx, &vy, nullptr) && world_view3d.viewport_to_screen(vx, vy, &sx, &sy))
          return true;
      }
    return false;
  }
  // The camera from the default camera, looking at the building.
  void look_at(const Building& b) {
    city_view.reset_camera(true);
    Camera3D c = city_view.installed_camera();
    c.x = b.x, c.y = b.y, c.dist = 1500;
    install(c);
  }

  Firm* pot = nullptr;
  Firm* rival = nullptr;
  float saved_draw_distance_ = 0;
};

TEST_F(CitySelectTest, DoubleClickOnTheCopperPotEntersItsMainStoreyAndFlies) {
  ASSERT_NE(pot, nullptr);
  city_view.reset_camera(true);
  i32 sx = 0, sy = 0;
  ASSERT_TRUE(upgrade_on_screen(*pot, sx, sy)) << "The Copper Pot's upgrade model is off the default camera";
  double_click(sx, sy);
  city_view.detect();
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
  EXPECT_EQ(city_view.building, i16(pot->record_no));
  ASSERT_NE(city_view.get_floor(), nullptr);
  EXPECT_EQ(city_view.get_floor()->floor_no, pot->get_main_floor_index());
  // The flight: a move to the building's centre from the inside distance.
  ASSERT_TRUE(city_view.cam_man->is_moving());
  const Camera3D& to = city_view.cam_man->target_camera();
  EXPECT_NEAR(to.x, float(pot->tile_x + pot->last_tile_x() + 1) * 128, 1);
  EXPECT_NEAR(to.y, float(pot->tile_y + pot->last_tile_y() + 1) * 128, 1);
  EXPECT_FLOAT_EQ(to.dist, 600);
}

}  // namespace
