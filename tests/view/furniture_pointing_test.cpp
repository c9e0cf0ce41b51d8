// Pointing over The Copper Pot's first storey as it is furnished: with a
// table set, a floor lamp or a kitchen tool on the pointer, each position
// gives the storey's own answer for the cell under it, green where the
// placing rules allow the piece and red with the rule's reason where they
// do not; a click where it is green buys the piece there.
#include <functional>
#include <numbers>

#include "app/interface_texts.h"
#include "game/tables/item_set_res.h"
#include "view/furniture_fixture.h"
#include "view/furniture_tools.h"

namespace {

using viewtest::Cell;
namespace fu = furniture;

class FurniturePointingTest : public viewtest::FurnitureSuite {
 protected:
  FurniturePointingTest() : FurnitureSuite("furniture_pointing") {}
  void SetUp() override {
    FurnitureSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    finish_fades();
  }
  // The piece on the pointer over the cell, one frame drawn; whether the
  // view marked it allowed.
  bool point_with(bool set, i16 record, Cell c) {
    mode(ViewMode::kSelectInterior);
    if (set)
      city_view.item_set_record = record;
    else
      city_view.item_record = record;
    mode(set ? ViewMode::kPlaceItemSet : ViewMode::kPlaceItem);
    point_at(c);
    frame();
    return marks(fu::kAllowed) > 0 && marks(fu::kRefused) == 0;
  }
};

TEST_F(FurniturePointingTest, EachPositionGivesTheRulesAnswerAndItsReason) {
  const i16 table4 = item_set_res.search("TABLE4"), lamp = item_named("FLAMP1"), cooktop = item_named("COOKTOP1");
  ASSERT_TRUE(table4 > 0 && lamp > 0 && cooktop > 0);
  using Text = std::function<std::string()>;
  const Text allowed_set = [] { return txt_inter.text_item_17(); };
  const Text allowed = [] { return txt_inter.text_item_6(); };
  struct Case {
    const char* what;
    bool set;
    i16 record;
    Cell at;
    bool ok;
    Text reason;
  } cases[] = {
      {"a table for four in the open hall", true, table4, {8, 6}, true, allowed_set},
      {"a table for four across the front door's space",
       true,
       table4,
       {10, 3},
       false,
       [] { return txt_inter.text_item_19(); }},
      {"a table for four in the stairs' way", true, table4, {16, 4}, false, [] { return txt_inter.text_iwall_6(); }},
      {"a table for four past the storey's edge", true, table4, {22, 4}, false, [] { return txt_inter.text_item_3(); }},
      {"a table for four into the wall", true, table4, {2, 12}, false, [] { return txt_inter.text_item_24(); }},
      {"a floor lamp in the open hall", false, lamp, {8, 10}, true, allowed},
      {"a floor lamp inside the front door", false, lamp, {11, 3}, false, [] { return txt_inter.text_item_19(); }},
      {"a floor lamp in the stairs' way", false, lamp, {18, 5}, false, [] { return txt_inter.text_iwall_6(); }},
      {"a cooktop in the open kitchen", false, cooktop, {13, 17}, true, allowed},
      {"a cooktop outside every room", false, cooktop, {8, 9}, false, [] { return txt_inter.text_item_5(); }},
      {"a cooktop where the kitchen's cooks stand",
       false,
       cooktop,
       {4, 17},
       false,
       [] { return txt_inter.text_item_13(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool shown = point_with(c.set, c.record, c.at);
    // The view judged the cell the pointer is over, facing as the tool is.
    EXPECT_EQ((Cell{c.set ? city_view.set_x : city_view.item_x, c.set ? city_view.set_y : city_view.item_y}), c.at);
    EXPECT_EQ(shown, c.ok);
    EXPECT_EQ(city_view.hint_text, c.reason());
  }
  // A click where the table set shows green buys it there.
  const i32 sets = storey->extra_list_count();
  ASSERT_TRUE(point_with(true, table4, {8, 6}));
  click();
  EXPECT_EQ(storey->extra_list_count(), sets + 1);
}

// A wall piece goes where the pointer meets a wall's face: hung on an open
// stretch of wall it can go; on the wall beside the stairs it is refused
// with the stairs' reason.
TEST_F(FurniturePointingTest, AWallPieceHangsWhereThePointerMeetsAWall) {
  const i16 lamp = item_named("WLAMP1");
  ASSERT_GT(lamp, 0);
  struct Case {
    const char* what;
    Cell wall;      // the wall cell
    float fx, fy;   // the point on its face, in storey units
    float heading;  // the camera's, past the building's
    bool ok;
    std::string (*reason)();
  } cases[] = {
      {"the north wall over open floor",
       {8, 1},
       8 * 16 + 8,
       2 * 16 + 0.5f,
       -std::numbers::pi_v<float> / 2,
       true,
       [] { return std::string(txt_inter.text_iwall_7()); }},
      {"the east wall by the stairs",
       {23, 9},
       23 * 16 - 0.5f,
       9 * 16 + 8,
       0,
       false,
       [] { return std::string(txt_inter.text_iwall_6()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vector3 p = world_of(c.fx, c.fy, 80);
    Camera3D cam = city_view.installed_camera();
    cam.x = p.x, cam.y = p.y, cam.z = p.z;
    cam.h_dir = pot->angle_x + c.heading, cam.v_dir = 0.05f, cam.dist = 60;
    world_view3d.set_camera(&cam);
    city_view.cam_man->finish_move();
    city_view.cam_man->to = Camera3D{};
    ASSERT_TRUE(point_at_world(p));
    mode(ViewMode::kSelectInterior);
    city_view.item_record = lamp;
    mode(ViewMode::kPlaceItem);
    frame();
    EXPECT_EQ((Cell{city_view.item_x, city_view.item_y}), c.wall);
    EXPECT_EQ(marks(fu::kAllowed) > 0, c.ok);
    EXPECT_EQ(city_view.hint_text, c.reason());
  }
}

}  // namespace
