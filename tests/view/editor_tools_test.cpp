// The developer editor's object tools on Harbourton: street lights snapped
// toward zero, placed and removed; the object selection with its messages
// and the colours it gives back; curves drawn with four clicks then three,
// dragged on the four planes and snapped onto another curve's end; and the
// building-mesh box with its size rule, faces, edits and a mesh that does
// not build.
#include <cmath>
#include <cstring>
#include <string>

#include "game/tables/item_res.h"
#include "game/tables/street_light_res.h"
#include "mesh/actor_def.h"
#include "scene/scene_sector.h"
#include "view/editor_fixture.h"
#include "view/view_owners.h"
#include "world/city/building_mesh.h"
#include "world/city/curve.h"
#include "world/city/decor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/traffic/street_light.h"

namespace {

using viewtest::EditorSuite;

// The fixture keeps the number of each curve a test makes or takes over, so that TearDown can
// delete them all and leave the city's own curves alone. Tests reach objects through the screen:
// they point the camera, find the pixel of a world point or actor, send mouse events there and
// then call the tool once to handle them.
class EditorToolsTest : public EditorSuite {
 protected:
  EditorToolsTest() : EditorSuite("editor_tools") {}
  void SetUp() override {
    EditorSuite::SetUp();
    // Without a city there is nothing to switch or render. TearDown makes the same test before it
    // touches the curves, but hands on to the base class either way.
    if (!entered()) return;
    city_view.set_view_mode(ViewMode(10));
    // One pass after the mode switch gives the decorations their actors, which exist in the
    // editor's modes only; the tests then read them with decor_actor.
    city_view.pre_render_chain();
  }
  void TearDown() override {
    // The curves are deleted by number before the base class takes its own set-up down.
    if (entered())
      for (i16 n : made_curves_) curve_array.del_curve(n);
    EditorSuite::TearDown();
  }
  // The points go in order along the curve: a becomes its start and d its end. The curve belongs
  // to the fixture's city, and its number is recorded before it is returned, so a failed assertion
  // later in the test does not leave it behind.
  i16 bezier(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    made_curves_.push_back(curve_array.add_bezier(a, b, c, d, i16(record), 0));
    return made_curves_.back();
  }
  i16 straight(const Vector3& a, const Vector3& b) {
    made_curves_.push_back(curve_array.add_straight(a, b, i16(record), 0));
    return made_curves_.back();
  }
  // Curves the tools added to the city, forgotten by TearDown.
  void adopt_new_curves(size_t before) {
    // `before` is the city's curve count from ahead of the clicks. New curves are appended, so
    // those from that index on are the tool's.
    for (size_t i = before; i < city().curves.size(); ++i) made_curves_.push_back(i16(city().curves[i]));
  }

  std::vector<i16> made_curves_;
};

// Truncation, not rounding down, is the rule: with a grid of 16, 37.5 gives 32 and -37.5 gives
// -32, where a floor would give -48. The y of 100 becomes 96 in both cases.
TEST_F(EditorToolsTest, StreetLightsSnapTowardZeroAndARightClickPlacesOne) {
  CityEditor& e = city_view.editor;
  ASSERT_GE(street_light_res.count(), 1);
  e.street_light_type = 1, e.street_light_heading = 0.75f, e.street_light_grid = 16;
  e.street_light_city = i16(record);
  look_down(0, 100, 800);
  struct Case {
    float x, want_x;
  };
  for (const Case& c : {Case{37.5f, 32}, Case{-37.5f, -32}}) {
    i32 sx = 0, sy = 0;
    ASSERT_TRUE(screen_of(Vector3(c.x, 100, 0), sx, sy));
    const Vector3 ground = ground_of(sx, sy);
    // A pixel is a whole number, so the ground under it is only near 37.5. Anything between 33 and
    // 47 still truncates to 32, which keeps the exact comparisons below valid.
    ASSERT_GT(std::fabs(ground.x), 33) << "the pixel lies too far from the point";
    ASSERT_LT(std::fabs(ground.x), 47);
    const size_t lights = city().street_lights.size();
    hover(sx, sy);
    city_view.place_street_light();
    Actor* ghost = view_actor_list[e.street_light_ghost.slot];
    ASSERT_NE(ghost, nullptr);
    Vector3 at;
    ghost->get_position(at);
    EXPECT_EQ(at.x, c.want_x);
    EXPECT_EQ(at.y, 96);
    // The hover moved only the ghost. The click at the same pixel must give the light the position
    // the ghost showed, along with the editor's type and heading.
    right_click(sx, sy);
    city_view.place_street_light();
    ASSERT_EQ(city().street_lights.size(), lights + 1);
    const StreetLight& l = *street_light_array[i32(city().street_lights.back())];
    EXPECT_EQ(l.own.pos[0], c.want_x);
    EXPECT_EQ(l.own.pos[1], 96);
    EXPECT_EQ(l.own.type, 1);
    EXPECT_EQ(l.own.heading, 0.75f);
  }
}

TEST_F(EditorToolsTest, ARightClickOnAStreetLightRemovesIt) {
  ASSERT_FALSE(city().street_lights.empty());
  const i32 n = i32(city().street_lights.front());
  StreetLight& l = *street_light_array[n];
  // The camera stands right over the light, and the pass that follows prepares the actors for this
  // view before the lamp is looked up by its slot.
  look_down(l.own.pos[0], l.own.pos[1], 900);
  city_view.pre_render_chain();
  Actor* lamp = view_actor_list[l.own.lamp_actor];
  ASSERT_NE(lamp, nullptr);
  i32 sx = 0, sy = 0;
  ASSERT_TRUE(actor_on_screen(*lamp, sx, sy));
  // Beside it nothing goes; on it the light does.
  right_click(sx + 200, sy);
  city_view.remove_street_light();
  EXPECT_FALSE(street_light_array.is_deleted(n));
  right_click(sx, sy);
  city_view.remove_street_light();
  // The check goes by number, because the reference `l` means nothing once its record is deleted.
  EXPECT_TRUE(street_light_array.is_deleted(n));
}

TEST_F(EditorToolsTest, ASelectionTurnsRedAndTheNextGivesItsColoursBack) {
  Decor* bench = decor_named("BENCH01");
  Decor* tree = decor_named("TREE01");
  ASSERT_TRUE(bench && tree);
  CityEditor& e = city_view.editor;
  auto select = [&](Decor& d) {
    // The order matters: the camera moves over the decoration, the pass makes sure it has an
    // actor, and only then can that actor's pixel be found and clicked.
    look_down(d.x, d.y, 1500);
    city_view.pre_render_chain();
    i32 sx = 0, sy = 0;
    ASSERT_TRUE(actor_on_screen(*decor_actor(d), sx, sy));
    click(sx, sy);
    city_view.select_object();
  };
  const ColorRGBA red(255, 0, 0, 136);
  select(*bench);
  ASSERT_NE(decor_actor(*bench), nullptr);
  // The editor holds its selection as an actor slot, so it is compared through the actor list.
  EXPECT_EQ(view_actor_list[e.selected_actor.slot], decor_actor(*bench));
  EXPECT_EQ(first_colour(*decor_actor(*bench)), red.to_d3dcolor());
  EXPECT_EQ(messages(), (std::vector<std::string>{"The selected object does not have a particle emitter."}));
  // Read before the tree is selected, since afterwards its actor is red. It shows that red is not
  // the tree's natural colour, without which the check after the selection would prove nothing.
  const D3DCOLOR tree_plain = first_colour(*decor_actor(*tree));
  select(*tree);
  // The first is released, and the next frame makes it in its own colours.
  EXPECT_EQ(decor_actor(*bench), nullptr);
  EXPECT_EQ(first_colour(*decor_actor(*tree)), red.to_d3dcolor());
  city_view.pre_render_chain();
  ASSERT_NE(decor_actor(*bench), nullptr);
  EXPECT_NE(first_colour(*decor_actor(*bench)), red.to_d3dcolor());
  EXPECT_NE(tree_plain, red.to_d3dcolor());
  // Nothing under the pointer, far off the map.
  city_edit_menu.messages.clear();
  look_down(-20000, -20000, 1500);
  click(320, 240);
  city_view.select_object();
  // Slot 0 stands for no selection, so a click on nothing also drops the tree chosen before.
  EXPECT_EQ(e.selected_actor.slot, 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{"No object selected."}));
}

TEST_F(EditorToolsTest, AnItemsSelectionNamesItsParticleScript) {
  const i32 stove = item_res.search_item("STOVE1");
  ASSERT_GT(stove, 0);
  // The first message quotes the script's name, so the test needs an item type that has one.
  ASSERT_NE(item_res[stove].particle_file[0], 0);
  Item tpl;
  tpl.init(i16(stove), 0, 0, 0);
  const i32 recno = item_array.create_item(tpl);
  Item& item = *item_array[recno];
  Actor* a = city_view.create_item_actor(item_res[stove].get_model(), item);
  ASSERT_NE(a, nullptr);
  a->set_position_xyz(2300, 2300, 0);
  // Out in the city the item stands in an object sector, where picking finds it.
  if (!a->sector) city_view.find_sector(city(), a, true)->add_actor(a);
  look_down(2300, 2300, 1200);
  i32 sx = 0, sy = 0;
  ASSERT_TRUE(actor_on_screen(*a, sx, sy));
  click(sx, sy);
  city_view.select_object();
  const ItemInfo& info = item_res[stove];
  // The text is the name of the item's class, then the script in quotation marks, both from the
  // item table and not from the actor.
  const std::string want =
      std::string(item_res.get_item_class(info.item_class).name) + " uses script \"" + info.particle_file + "\"";
  // Two messages in this order: the table names a script, yet the actor itself carries no emitter,
  // and the tool reports both.
  EXPECT_EQ(messages(), (std::vector<std::string>{want, "The selected object does not have a particle emitter."}));
  // The actor goes first, because its slot is read from the item's record, which the next line
  // deletes.
  city_view.release_actor(item.actor);
  item_array.del_item(recno);
}

// A Bezier curve needs four points and a straight one two. The next curve starts at the last one's
// end, so it needs one click fewer: seven clicks make two Bezier curves, three make two straight
// ones.
TEST_F(EditorToolsTest, ACurveTakesAllItsClicksFirstAndOneFewerWhenJoined) {
  CityEditor& e = city_view.editor;
  look_down(2000, 2000, 2000);
  struct Case {
    u8 kind, first, joined;
  };
  for (const Case& c : {Case{1, 4, 3}, Case{0, 2, 1}}) {
    e.curve_kind = c.kind;
    // The case before leaves one point waiting for a joined curve; without this reset the first
    // curve here would need one click fewer.
    e.curve_point_count = 0;
    const size_t before = city().curves.size();
    i32 clicks = 0;
    auto click_until = [&](size_t curves) {
      // The limit of 20 ends the loop when no curve appears, so a failure shows as a wrong count
      // instead of a hang.
      while (city().curves.size() < curves && clicks < 20) {
        // Each click lands 20 pixels further right and y runs through 150, 160 and 170, so no two
        // points of a curve coincide.
        const i32 x = 200 + 20 * clicks, y = 150 + 10 * (clicks % 3);
        click(x, y);
        city_view.draw_curves();
        ++clicks;
      }
    };
    click_until(before + 1);
    EXPECT_EQ(clicks, c.first) << int(c.kind);
    click_until(before + 2);
    EXPECT_EQ(clicks, c.first + c.joined) << int(c.kind);
    adopt_new_curves(before);
    // Joined end to start, at height 1.
    Curve& one = *curve_array[i16(city().curves[before])];
    Curve& two = *curve_array[i16(city().curves[before + 1])];
    EXPECT_EQ(two.start, one.end);
    EXPECT_EQ(one.start.z, 1.0f);
    EXPECT_EQ(one.kind, c.kind == 0 ? Curve::kStraight : Curve::kBezier);
    // The one point left is the end of the second curve, ready to start a third.
    EXPECT_EQ(e.curve_point_count, 1);
  }
  // A click with a modifier held adds no point.
  mouse.modifiers = key_mod::kLeftShift;
  click(300, 300);
  city_view.draw_curves();
  mouse.modifiers = 0;
  EXPECT_EQ(e.curve_point_count, 1);
}

// The planes differ in what a drag holds fixed: 0 the depth along the view, 1 the height z, 2 x
// and 3 y.
TEST_F(EditorToolsTest, ADragMovesTheSelectedPointsOnEachPlane) {
  CityEditor& e = city_view.editor;
  Camera3D cam = look_down(2000, 2000, 1500, 0.6f);
  // The view is tilted because from straight above the planes of constant x and constant y would
  // be seen edge on, and the pointer could not be followed on them. The camera is a copy, so the
  // change counts only once installed.
  cam.v_dir = 0.7f;
  install(cam);
  const Vector3 a(1800, 1900, 40), b(1900, 2000, 40), c(2000, 2100, 40), d(2100, 2000, 40);
  Curve& cv = *curve_array[bezier(a, b, c, d)];
  for (u8 plane : {0, 1, 2, 3}) {
    // Each pass starts from the same state, with the end back at d and alone selected, since the
    // pass before moved it.
    cv.select_none();
    cv.end = d;
    cv.end_selected = 1;
    cv.update();
    e.drag_plane = plane;
    i32 sx = 0, sy = 0;
    ASSERT_TRUE(screen_of(d, sx, sy));
    // The press picks the point up and the tool's next call, with the button still held, moves it.
    // Both calls are needed.
    press(sx, sy);
    city_view.edit_curves();
    ASSERT_EQ(e.picked_curve, cv.number) << int(plane);
    EXPECT_EQ(e.picked_number, 2);  // the end
    hover(sx + 30, sy - 20);
    city_view.edit_curves();
    const Vector3 moved = cv.end - d;
    // A point that never moved would pass each plane check below, so the drag must first be shown
    // to have moved it by more than one unit.
    EXPECT_GT(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), 1) << int(plane);
    EXPECT_EQ(cv.start, a) << "an unselected point stays";
    switch (plane) {
      case 0: {
        // Across the view: square to the ray through the viewport's centre.
        float seg[6];
        ASSERT_TRUE(world_view3d.screen_to_viewport((world_view3d.x1 + world_view3d.x2) / 2,
                                                    (world_view3d.y1 + world_view3d.y2) / 2, &sx, &sy));
        world_view3d.unproject_point(sx, sy, seg);
        // The segment holds the ray's two ends, x, y, z each, and their difference is the view
        // direction. The move's dot product with it, divided by its length, is the movement in
        // depth, which must be about nothing.
        const Vector3 n(seg[3] - seg[0], seg[4] - seg[1], seg[5] - seg[2]);
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        EXPECT_NEAR((moved.x * n.x + moved.y * n.y + moved.z * n.z) / len, 0, 0.05f);
        break;
      }
      case 1:
        EXPECT_EQ(cv.end.z, d.z);
        break;
      case 2:
        EXPECT_EQ(cv.end.x, d.x);
        break;
      case 3:
        EXPECT_EQ(cv.end.y, d.y);
        break;
    }
    release(sx + 30, sy - 20, 600);
    city_view.edit_curves();
    EXPECT_EQ(e.picked_curve, 0);
  }
}

// Snapping happens on release only: while the drag lasts the point follows the pointer, and
// letting go near another curve's end gives it exactly that end's position.
TEST_F(EditorToolsTest, SnapModeTwoDropsAPointOntoAnotherCurvesEnd) {
  CityEditor& e = city_view.editor;
  Camera3D cam = look_down(2000, 2000, 1500, 0.3f);
  cam.v_dir = 0.9f;
  install(cam);
  Curve& first = *curve_array[straight(Vector3(1700, 1800, 0), Vector3(1900, 1950, 0))];
  Curve& second = *curve_array[straight(Vector3(2100, 2100, 0), Vector3(2300, 2200, 0))];
  e.curve_snap = 2, e.drag_plane = 1;
  second.start_selected = 1;
  i32 sx = 0, sy = 0, tx = 0, ty = 0;
  ASSERT_TRUE(screen_of(second.start, sx, sy));
  ASSERT_TRUE(screen_of(first.end, tx, ty));
  press(sx, sy);
  city_view.edit_curves();
  // One pixel off the target, so the dragged point comes near the other end without meeting it,
  // and the equality after the release can come only from the snap.
  hover(tx + 1, ty);
  city_view.edit_curves();
  EXPECT_NE(second.start, first.end);
  release(tx + 1, ty, 600);
  city_view.edit_curves();
  EXPECT_EQ(second.start, first.end);
  EXPECT_EQ(first.end, Vector3(1900, 1950, 0)) << "the other curve stays";
}

TEST_F(EditorToolsTest, ClicksAndARectangleSelectCurvePoints) {
  look_down(2000, 2000, 1500);
  Curve& one = *curve_array[straight(Vector3(1800, 1800, 0), Vector3(1900, 1800, 0))];
  Curve& two = *curve_array[straight(Vector3(2100, 2200, 0), Vector3(2200, 2200, 0))];
  i32 ax = 0, ay = 0, bx = 0, by = 0;
  ASSERT_TRUE(screen_of(one.start, ax, ay));
  ASSERT_TRUE(screen_of(two.end, bx, by));
  // A quick click selects the point under it, the others deselected.
  two.start_selected = 1;
  click(ax, ay);
  city_view.edit_curves();
  EXPECT_EQ(one.start_selected, 1);
  EXPECT_EQ(one.end_selected, 0);
  EXPECT_EQ(two.start_selected, 0);
  // With Ctrl the others stay; a right click takes the whole curve.
  mouse.modifiers = key_mod::kLeftCtrl;
  right_click(bx, by);
  city_view.edit_curves();
  mouse.modifiers = 0;
  EXPECT_EQ(one.start_selected, 1);
  EXPECT_EQ(two.start_selected, 1);
  EXPECT_EQ(two.end_selected, 1);
  // A long press from empty ground: the rectangle toggles what it holds.
  i32 cx = 0, cy = 0;
  ASSERT_TRUE(screen_of(Vector3(1850, 1700, 0), cx, cy));
  // The press lies away from all curve points, so it opens a rectangle and drags nothing.
  press(cx - 80, cy - 80);
  city_view.edit_curves();
  hover(cx + 80, cy + 80);
  city_view.edit_curves();
  release(cx + 80, cy + 80, 700);
  city_view.edit_curves();
  // The start was selected before and is still selected, though the rectangle toggles: without
  // Ctrl the old selection is cleared first, which also explains the second curve's points going.
  EXPECT_EQ(one.start_selected, 1);
  EXPECT_EQ(one.end_selected, 1);
  EXPECT_EQ(two.start_selected, 0);
  // Released where it was pressed, a long press selects nothing.
  press(bx, by + 60);
  // No movement means no rectangle, and the earlier selection is not cleared either.
  release(bx, by + 60, 700);
  city_view.edit_curves();
  EXPECT_EQ(one.start_selected, 1);
}

// Shift stays held from SetUp on, as the box is drawn under it; a test that wants Ctrl, Alt or no
// modifier sets that itself. The mouse is shared, so TearDown lets go of the key.
class EditorToolsMeshTest : public EditorToolsTest {
 protected:
  void SetUp() override {
    EditorToolsTest::SetUp();
    if (!entered()) return;
    CityEditor& e = city_view.editor;
    e.mesh_grid = 64, e.mesh_height_step = 32;
    look_down(2000, 2000, 2000);
    mouse.modifiers = key_mod::kLeftShift;
  }
  void TearDown() override {
    mouse.modifiers = 0;
    EditorToolsTest::TearDown();
  }
  // A box from the ground point under (x1, y1) to that under (x2, y2),
  // `rise` pixels up the screen high.
  void draw_box(i32 x1, i32 y1, i32 x2, i32 y2, i32 rise) {
    // Five events, each handled by its own call: the click sets the anchor, the move sizes the
    // ground rectangle, the press ends that, the next move gives the height and the release adds
    // the parts.
    click(x1, y1);
    city_view.edit_building_mesh();
    hover(x2, y2);
    city_view.edit_building_mesh();
    press(x2, y2);
    city_view.edit_building_mesh();
    hover(x2, y2 - rise);
    city_view.edit_building_mesh();
    release(x2, y2 - rise);
    city_view.edit_building_mesh();
  }
  static i32 parts() {
    // There is no mesh before the first box, which counts as no parts.
    const BuildingMesh* m = city_view.editor.building_mesh;
    return m ? m->part_count() : 0;
  }
};

TEST_F(EditorToolsMeshTest, ABoxNarrowerThanAStepAddsNothing) {
  // The anchor snaps down to 1984, the far corner up past the pointer: a
  // pointer in 1920 .. 1983 gives a box of no width.
  struct Case {
    Vector3 from, to;
  };
  // In the first case x = 2010 snaps down to 1984, and 1950 snaps to 1920 plus a step of 64, again
  // 1984: no width, while y runs from 1984 to 2240. The second case swaps the axes.
  const Case cases[] = {{{2010, 2010, 0}, {1950, 2200, 0}}, {{2010, 2010, 0}, {2200, 1950, 0}}};
  for (const Case& c : cases) {
    i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(screen_of(c.from, x1, y1));
    ASSERT_TRUE(screen_of(c.to, x2, y2));
    draw_box(x1, y1, x2, y2, 60);
    EXPECT_EQ(parts(), 0);
    EXPECT_EQ(city_view.editor.mesh_state, 0);
  }
  EXPECT_EQ(view_actor_list[city_view.editor.mesh_actor.slot], nullptr);
}

TEST_F(EditorToolsMeshTest, ABoxBecomesFourWallsAndARoofOrOneWallFacingTheView) {
  CityEditor& e = city_view.editor;
  draw_box(250, 180, 400, 300, 80);
  ASSERT_EQ(parts(), 5);
  Actor* mesh = view_actor_list[e.mesh_actor.slot];
  ASSERT_NE(mesh, nullptr);
  // A mesh that shares its geometry is counted at the source that owns it.
  auto triangles_of = [](const Actor& a) {
    const Plane& p = *a.plane;
    return (p.shares_geometry ? *p.geometry_source : p).triangle_count;
  };
  const i32 triangles = triangles_of(*mesh);
  EXPECT_GT(triangles, 0);
  // The anchor on the grid, the far corner a step past the pointer.
  EXPECT_EQ(std::fmod(e.mesh_anchor[0], 64.0f), 0);
  EXPECT_EQ(std::fmod(e.mesh_corner[1], 64.0f), 0);
  EXPECT_EQ(std::fmod(e.mesh_corner[2], 32.0f), 0);
  const BuildingMeshPart& wall = *e.building_mesh->part(1);
  EXPECT_STREQ(wall.texture, "BDM01");
  // Corners 0 and 2 are the two ends of one horizontal edge, so their distance in x and y is the
  // width whichever way the wall runs. At one column to 64 units, a wall 256 wide has 4.
  const float width = std::hypot(wall.corners[2].x - wall.corners[0].x, wall.corners[2].y - wall.corners[0].y);
  EXPECT_EQ(wall.columns, i16(std::lround(width / 64)));
  // One wall: the one the camera looks at, from its quadrant.
  e.mesh_box_kind = 1;
  draw_box(250, 180, 400, 300, 80);
  // The wall joins the existing mesh as part 6; a second box does not start a new mesh.
  ASSERT_EQ(parts(), 6);
  EXPECT_EQ(e.mesh_facing, 0);  // looking along +x
  const BuildingMeshPart& one = *e.building_mesh->part(6);
  Vector3 n;
  one.normal(n);
  // The view runs along +x, so a wall turned towards the camera has a normal close to -1 in x.
  EXPECT_LT(n.x, -0.99f) << "the wall faces the camera";
  // The actor is looked up again, because the rebuild replaced the one `mesh` points to.
  EXPECT_GT(triangles_of(*view_actor_list[e.mesh_actor.slot]), triangles) << "a new actor for the new mesh";
}

TEST_F(EditorToolsMeshTest, CtrlSwitchesAFaceAltSplitsItAndAMeshThatDoesNotBuildKeepsTheOld) {
  CityEditor& e = city_view.editor;
  draw_box(250, 180, 400, 300, 80);
  ASSERT_EQ(parts(), 5);
  // The roof, straight under the view.
  const i32 roof = 5;
  const Vector3* r = e.building_mesh->part(roof)->corners;
  // Corners 0 and 3 are opposite each other, so their mean is the roof's middle; the roof is
  // level, so any corner gives the height.
  const Vector3 middle((r[0].x + r[3].x) / 2, (r[0].y + r[3].y) / 2, r[0].z);
  i32 sx = 0, sy = 0;
  ASSERT_TRUE(screen_of(middle, sx, sy));
  mouse.modifiers = key_mod::kLeftCtrl;
  click(sx, sy);
  city_view.edit_building_mesh();
  EXPECT_EQ(e.building_mesh->part(roof)->selected, 1);
  const i32 columns = e.building_mesh->part(roof)->columns;
  // With a single column the split could not raise the count as expected below.
  ASSERT_GT(columns, 1);
  mouse.modifiers = key_mod::kLeftAlt;
  click(sx, sy);
  city_view.edit_building_mesh();
  EXPECT_TRUE(e.building_mesh->is_deleted(roof));
  // Four walls and at least two pieces of the roof make six, and the bound also holds if the
  // deleted roof is still counted.
  EXPECT_GE(parts(), 6);
  // A part the mesh cannot build: the old actor stays and the panel says so.
  Actor* before = view_actor_list[e.mesh_actor.slot];
  ASSERT_NE(before, nullptr);
  const Vector3 bad[4] = {{0, 0, 100}, {0, 0, 0}, {64, 0, 100}, {64, 0, 0}};
  e.building_mesh->add_part(bad, 9, 1, 1, 1, "BDM01", 0, 0);
  // The part was added directly and not through the tool, so the mesh is marked by hand for the
  // next call to rebuild it.
  e.mesh_stale = 1;
  city_edit_menu.messages.clear();
  // No key and no click, so the call has nothing to do but the rebuild.
  mouse.modifiers = 0;
  hover(10, 10);
  city_view.edit_building_mesh();
  // The same pointer shows that the old actor is let go only once a new one has been built.
  EXPECT_EQ(view_actor_list[e.mesh_actor.slot], before);
  EXPECT_EQ(messages(), (std::vector<std::string>{"The building mesh could not be built from its parts."}));
}

}  // namespace
