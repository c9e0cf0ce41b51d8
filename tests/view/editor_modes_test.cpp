// The developer editor's view modes on Harbourton: placing decor with its
// preview, picking a model up with Shift or choosing it with Ctrl, the red
// highlight of mode 12, the selection of mode 13, the three states of a city
// box, the emitter boxes of modes 21 and 22, the boundary planes, the
// scene's lights, a mesh's normals, the info texts, the tools nothing calls
// and the clean-up when a mode is left.
#include <cmath>
#include <cstring>
#include <string>

#include "app/vga_buf.h"
#include "core/float_math.h"
#include "core/screen_mode.h"
#include "game/game_clock.h"
#include "gfx/sys3d.h"
#include "gfx/texture_fixture.h"
#include "gfx/transform_node.h"
#include "mesh/actor_def.h"
#include "platform/math/mtk.h"
#include "scene/light3d.h"
#include "scene/light_sys.h"
#include "view/editor_fixture.h"
#include "view/view_owners.h"
#include "world/city/city_array.h"
#include "world/city/decor.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/walker_emitter.h"

namespace {

using viewtest::EditorSuite;

class EditorModesTest : public EditorSuite {
 protected:
  EditorModesTest() : EditorSuite("editor_modes") {}
  void SetUp() override {
    EditorSuite::SetUp();
    if (!entered()) return;
    // Decor gets its actors in the editor's modes only.
    city_view.set_view_mode(ViewMode(10));
    city_view.pre_render_chain();
  }
};

TEST_F(EditorModesTest, PlacingDecorFollowsThePointerSnappedAndADoubleClickPlacesIt) {
  Decor* bench = decor_named("BENCH01");
  ASSERT_NE(bench, nullptr);
  CityEditor& e = city_view.editor;
  decor_info_array.add_use(bench->info);
  e.decor.model = bench->info;
  e.decor_grid = 16, e.decor.height = 5, e.decor.heading = 0.5f;
  city_view.set_view_mode(ViewMode(11));
  look_down(2000, 2000, 2000);
  const i32 sx = 300, sy = 250;
  hover(sx, sy);
  city_view.mode_place_decor();
  Actor* preview = view_actor_list[e.decor.preview.slot];
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->owner_type(), 41);
  const Vector3 ground = ground_of(sx, sy, 5);
  Vector3 at;
  preview->get_position(at);
  EXPECT_EQ(at.x, std::trunc(ground.x / 16) * 16);
  EXPECT_EQ(at.y, std::trunc(ground.y / 16) * 16);
  EXPECT_EQ(at.z, 5);
  const size_t before = city().decors.size();
  double_press(sx, sy);
  city_view.mode_place_decor();
  ASSERT_EQ(city().decors.size(), before + 1);
  Decor* placed = decor_array[city().decors.back()];
  EXPECT_EQ(placed->info, bench->info);
  EXPECT_EQ(placed->placed_position, at);
  EXPECT_EQ(placed->placed_heading, 0.5f);
  EXPECT_NE(decor_actor(*placed), nullptr);
  // Leaving the mode takes the preview away.
  city_view.set_view_mode(ViewMode(10));
  EXPECT_EQ(view_actor_list[e.decor.preview.slot] == preview, false);
  decor_info_array.release_use(e.decor.model);
  e.decor.model = nullptr;
}

TEST_F(EditorModesTest, ADecorIsChosenWithCtrlAndPickedUpWithShift) {
  Decor* shop = decor_named("SHOP01");
  Decor* tree = decor_named("TREE01");
  Decor* bench = decor_named("BENCH01");
  ASSERT_TRUE(shop && tree && bench);
  CityEditor& e = city_view.editor;
  decor_info_array.add_use(shop->info);
  e.decor.model = shop->info;
  city_view.set_view_mode(ViewMode(11));
  struct Case {
    Decor* target;
    u16 modifiers;
    bool taken;
  };
  const u16 both = key_mod::kLeftShift | key_mod::kLeftCtrl;
  const Case cases[] = {{tree, both, false}, {tree, key_mod::kLeftCtrl, true}, {bench, key_mod::kLeftShift, true}};
  for (const Case& c : cases) {
    i32 sx = 0, sy = 0;
    ASSERT_TRUE(aim_at(*c.target, sx, sy)) << c.target->info->name;
    DecorInfo* old = e.decor.model;
    DecorInfo* model = c.target->info;
    const u16 old_uses = old->use_count, model_uses = model->use_count;
    const u32 number = c.target->number;
    hover(sx, sy);
    city_view.mode_place_decor();
    Vector3 at;
    view_actor_list[e.decor.preview.slot]->get_position(at);
    mouse.modifiers = c.modifiers;
    press(sx, sy);
    release(sx, sy);
    city_view.mode_place_decor();
    mouse.modifiers = 0;
    if (!c.taken) {
      EXPECT_EQ(e.decor.model, old);
      continue;
    }
    EXPECT_EQ(e.decor.model, model) << model->name;
    EXPECT_EQ(old->use_count, old_uses - 1);
    const bool shift = c.modifiers == key_mod::kLeftShift;
    // Picked up, the decoration goes; its model stays with the chosen use.
    EXPECT_EQ(decor_array.is_deleted(number), shift);
    EXPECT_EQ(model->use_count, shift ? model_uses : model_uses + 1);
    // The preview is made anew where it was.
    Actor* preview = view_actor_list[e.decor.preview.slot];
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->get_actor_def(), model->get_model());
    Vector3 now;
    preview->get_position(now);
    EXPECT_EQ(now, at);
  }
  city_view.set_view_mode(ViewMode(10));
  decor_info_array.release_use(e.decor.model);
  e.decor.model = nullptr;
}

TEST_F(EditorModesTest, TheDecorUnderThePointerTurnsRedAndADoubleClickDeletesIt) {
  Decor* bench = decor_named("BENCH01");
  ASSERT_NE(bench, nullptr);
  i32 sx = 0, sy = 0;
  ASSERT_TRUE(aim_at(*bench, sx, sy));
  const D3DCOLOR plain = first_colour(*decor_actor(*bench));
  city_view.set_view_mode(ViewMode(12));
  hover(sx, sy);
  city_view.mode_delete_decor();
  EXPECT_EQ(first_colour(*decor_actor(*bench)), ColorRGBA(255, 0, 0, 136).to_d3dcolor());
  // Off it: its actor goes and is made again in its own colours.
  hover(5, 5);
  city_view.mode_delete_decor();
  EXPECT_EQ(decor_actor(*bench), nullptr);
  city_view.pre_render_chain();
  ASSERT_NE(decor_actor(*bench), nullptr);
  EXPECT_EQ(first_colour(*decor_actor(*bench)), plain);
  const u32 number = bench->number;
  hover(sx, sy);
  city_view.mode_delete_decor();
  double_press(sx, sy);
  city_view.mode_delete_decor();
  EXPECT_TRUE(decor_array.is_deleted(number));
}

TEST_F(EditorModesTest, AClickTogglesADecorsSelectionAndLeavingTheModeDeselectsAll) {
  Decor* bench = decor_named("BENCH01");
  Decor* tree = decor_named("TREE01");
  ASSERT_TRUE(bench && tree);
  city_view.set_view_mode(ViewMode(13));
  auto click_on = [&](Decor& d, u16 modifiers) {
    i32 sx = 0, sy = 0;
    ASSERT_TRUE(aim_at(d, sx, sy));
    mouse.modifiers = modifiers;
    press(sx, sy);
    city_view.mode_select_decor();
    release(sx, sy);
    city_view.mode_select_decor();
    mouse.modifiers = 0;
  };
  click_on(*bench, 0);
  EXPECT_EQ(bench->tint, 1);
  click_on(*tree, 0);
  EXPECT_EQ(bench->tint, 0);
  EXPECT_EQ(tree->tint, 1);
  click_on(*bench, key_mod::kLeftCtrl);
  EXPECT_EQ(bench->tint, 1);
  EXPECT_EQ(tree->tint, 1);
  EXPECT_EQ(city_view.editor.decor.selected, 2);
  click_on(*tree, key_mod::kLeftCtrl);
  EXPECT_EQ(tree->tint, 0);
  city_view.set_view_mode(ViewMode(10));
  EXPECT_EQ(bench->tint, 0);
  EXPECT_EQ(city_view.editor.decor.selected, 0);
}

TEST_F(EditorModesTest, ACityBoxIsSizedOnTheGroundThenInHeight) {
  CityEditor& e = city_view.editor;
  city_view.set_view_mode(ViewMode(19));
  const Camera3D cam = look_down(2000, 2000, 2000);
  const i32 boxes = city().city_box_count();
  press(250, 200);
  city_view.mode_create_city_box();
  ASSERT_EQ(e.box_state, 1);
  const float anchor_z = e.box_anchor[2];
  const Vector3 a = ground_of(250, 200, anchor_z);
  EXPECT_NEAR(e.box_anchor[0], a.x, 0.5f);
  EXPECT_NEAR(e.box_anchor[1], a.y, 0.5f);
  // Held: the corner follows the pointer; the ground rectangle is drawn.
  clear_overlay();
  hover(380, 320);
  city_view.mode_create_city_box();
  const Vector3 b = ground_of(380, 320, anchor_z);
  EXPECT_FLOAT_EQ(e.box_corner[0], b.x);
  EXPECT_FLOAT_EQ(e.box_corner[1], b.y);
  EXPECT_EQ(overlay_triangles(), 12 * boxes + 2);
  EXPECT_EQ(overlay_colour(overlay()->vertex_count - 1), ColorRGBA(0, 255, 0, 136));
  release(380, 320, 600);
  city_view.mode_create_city_box();
  ASSERT_EQ(e.box_state, 2);
  // Up the screen by 90 pixels: the height of 90 x the distance / 300.
  hover(380, 200 - 90);
  city_view.mode_create_city_box();
  EXPECT_FLOAT_EQ(e.box_corner[2], 90.0f * cam.dist / 300);
  press(380, 110);
  city_view.mode_create_city_box();
  EXPECT_EQ(e.box_state, 0);
  ASSERT_EQ(city().city_box_count(), boxes + 1);
  const CityBox& made = *city().get_city_box(boxes + 1);
  EXPECT_FLOAT_EQ(made.box[0], std::min(e.box_anchor[0], b.x));
  EXPECT_FLOAT_EQ(made.box[3], std::max(e.box_anchor[0], b.x));
  EXPECT_FLOAT_EQ(made.box[1], std::min(e.box_anchor[1], b.y));
  EXPECT_FLOAT_EQ(made.box[5], std::max(anchor_z, 90.0f * cam.dist / 300));
  // Leaving the mode while sizing drops the box.
  release(380, 110);
  press(250, 200);
  city_view.mode_create_city_box();
  ASSERT_EQ(e.box_state, 1);
  city_view.set_view_mode(ViewMode(20));
  EXPECT_EQ(e.box_state, 0);
}

TEST_F(EditorModesTest, APressSelectsTheCityBoxesItsRayMeets) {
  city_view.set_view_mode(ViewMode(20));
  look_down(6000, 4600, 3000);
  // Harbourton's town box and the arena's square hold (6000, 4600); the
  // quay's does not.
  for (i32 i = 1; i <= city().city_box_count(); ++i) city().get_city_box(i)->flag = 1;
  press(320, 240);
  city_view.mode_select_city_box();
  std::vector<u8> flags;
  for (i32 i = 1; i <= city().city_box_count(); ++i) flags.push_back(city().get_city_box(i)->flag);
  EXPECT_EQ(flags, (std::vector<u8>{1, 0, 1}));
  mouse.modifiers = key_mod::kLeftCtrl;
  press(320, 240);
  city_view.mode_select_city_box();
  mouse.modifiers = 0;
  for (i32 i = 1; i <= city().city_box_count(); ++i) EXPECT_EQ(city().get_city_box(i)->flag, 0) << i;
}

TEST_F(EditorModesTest, EmitterBoxesSelectAreAddedOnRoadsAndDeletedWithShift) {
  CityEditor& e = city_view.editor;
  ASSERT_GE(city().walker_emitters.size(), 2u);
  WalkerEmitter& first = *walker_emitter_array[city().walker_emitters[0]];
  WalkerEmitter& second = *walker_emitter_array[city().walker_emitters[1]];
  auto screen_of_emitter = [&](const WalkerEmitter& w, i32& sx, i32& sy) {
    look_down(w.f.x, w.f.y, 3000);
    return screen_of(Vector3(w.f.x, w.f.y, 25), sx, sy);
  };
  city_view.set_view_mode(ViewMode(22));
  auto click_emitter = [&](const WalkerEmitter& w, u16 modifiers) {
    i32 sx = 0, sy = 0;
    ASSERT_TRUE(screen_of_emitter(w, sx, sy));
    mouse.modifiers = modifiers;
    click(sx, sy);
    city_view.mode_select_walker_emitters();
    mouse.modifiers = 0;
  };
  click_emitter(first, 0);
  EXPECT_EQ(first.f.flag, 1);
  EXPECT_EQ(second.f.flag, 0);
  click_emitter(second, key_mod::kLeftCtrl);
  EXPECT_EQ(first.f.flag, 1);
  EXPECT_EQ(second.f.flag, 1);
  click_emitter(second, 0);
  EXPECT_EQ(first.f.flag, 0);
  EXPECT_EQ(second.f.flag, 1);

  // Mode 21: a double click on a road piece adds an emitter of the editor's
  // type and weight; Shift and a right click delete those under the ray.
  city_view.set_view_mode(ViewMode(21));
  RoadPiece* piece = city().road_system ? city().road_system->get_piece(1) : nullptr;
  ASSERT_NE(piece, nullptr);
  look_down(piece->x, piece->y, 2000);
  city_view.pre_render_chain();
  i32 sx = 0, sy = 0, gx = 0, gy = 0;
  ASSERT_TRUE(screen_of(Vector3(piece->x, piece->y, piece->z), sx, sy));
  // Grass off both streets that meet at the first piece.
  ASSERT_TRUE(screen_of(Vector3(piece->x + 700, piece->y + 700, piece->z), gx, gy));
  e.emitter_type = WalkerEmitter::kTourist, e.emitter_weight = 77;
  const size_t count = city().walker_emitters.size();
  hover(sx, sy);
  clear_overlay();
  city_view.mode_edit_walker_emitters();
  // The pointer's box is green on a road, red off it.
  EXPECT_EQ(overlay_colour(0), ColorRGBA(0, 255, 0, 136));
  hover(gx, gy);
  clear_overlay();
  city_view.mode_edit_walker_emitters();
  EXPECT_EQ(overlay_colour(0), ColorRGBA(255, 0, 0, 136));
  hover(sx, sy);
  double_press(sx, sy);
  city_view.mode_edit_walker_emitters();
  ASSERT_EQ(city().walker_emitters.size(), count + 1);
  WalkerEmitter& made = *walker_emitter_array[city().walker_emitters.back()];
  EXPECT_EQ(made.f.type, WalkerEmitter::kTourist);
  EXPECT_EQ(made.f.capacity_weight, 77u);
  EXPECT_NEAR(made.f.x, piece->x, 16);
  right_click(sx, sy);
  city_view.mode_edit_walker_emitters();
  EXPECT_EQ(city().walker_emitters.size(), count + 1) << "without Shift nothing goes";
  mouse.modifiers = key_mod::kLeftShift;
  right_click(sx, sy);
  city_view.mode_edit_walker_emitters();
  mouse.modifiers = 0;
  EXPECT_EQ(city().walker_emitters.size(), count);
}

TEST_F(EditorModesTest, TheEmitterTextLeavesAnUnknownTypeOut) {
  WalkerEmitter& w = *walker_emitter_array[city().walker_emitters[0]];
  const u8 type = w.f.type;
  const u32 weight = w.f.capacity_weight;
  w.f.capacity_weight = 120;
  const std::string head = "Walker Emitter \n people capacity weight: 120 \n";
  struct Case {
    u8 type;
    const char* line;
  };
  const Case cases[] = {{1, "Emitter Type: Commercial"},
                        {2, "Emitter Type: Factory"},
                        {3, "Emitter Type: Shopping"},
                        {4, "Emitter Type: Residential"},
                        {5, "Emitter Type: Tourist"},
                        {0, ""},
                        {6, ""}};
  for (const Case& c : cases) {
    w.f.type = c.type;
    EXPECT_EQ(city_view.walker_emitter_info_text(w.f.record_no), head + c.line) << int(c.type);
  }
  w.f.type = type, w.f.capacity_weight = weight;
  EXPECT_EQ(city_view.walker_emitter_info_text(walker_emitter_array.size() + 1), "");
}

TEST_F(EditorModesTest, ThePlotTextGivesItsRatingDirectionAndSaleType) {
  ASSERT_GE(city().empty_space_count(), 1);
  EmptySpace& plot = *city().get_empty_space(1);
  const i16 view = plot.view;
  const float angle = plot.angle_x;
  const u8 sale = plot.sale_status;
  plot.view = 7;
  plot.angle_x = 1.5708f;
  const std::string head = "Building \n View Rating: 7 \nDirection: 90";
  struct Case {
    u8 sale;
    const char* line;
  };
  const Case cases[] = {{3, "\nSale Type: For Sale"},
                        {2, "\nSale Type: For Lease"},
                        {1, "\nSale Type: Not for sale nor for lease"},
                        {0, ""},
                        {4, ""}};
  for (const Case& c : cases) {
    plot.sale_status = c.sale;
    EXPECT_EQ(city_view.building_info_text(plot.record_no), head + c.line) << int(c.sale);
  }
  plot.view = view, plot.angle_x = angle, plot.sale_status = sale;
  // A building is no plot.
  EXPECT_EQ(city_view.building_info_text(city().buildings.front()), "");
}

TEST_F(EditorModesTest, TheNearestBoundaryPlaneUnderAPressOnEmptyGround) {
  CityEditor& e = city_view.editor;
  city_view.set_view_mode(ViewMode(23));
  const std::vector<PlaneEq> planes = city().boundary_planes;
  city().boundary_planes.clear();
  e.boundary_plane = 3;
  clear_overlay();
  press(320, 240);
  city_view.mode_select_boundary_plane();
  EXPECT_EQ(e.boundary_plane, 0);
  EXPECT_EQ(overlay_triangles(), 0);
  // Two walls across the view, x = 3000 first, then x = 1500.
  city().add_boundary_plane(PlaneEq(1, 0, 0, -3000));
  city().add_boundary_plane(PlaneEq(1, 0, 0, -1500));
  Camera3D c = look_down(600, 6000, 1200);
  c.v_dir = 0.15f;
  install(c);
  e.boundary_plane = 9;
  clear_overlay();
  hover(320, 240);
  city_view.mode_select_boundary_plane();
  EXPECT_EQ(e.boundary_plane, 2) << "the selection stays within the planes";
  e.boundary_plane = 1;
  press(320, 120);
  clear_overlay();
  city_view.mode_select_boundary_plane();
  EXPECT_EQ(e.boundary_plane, 2);
  // Each plane as a quadrilateral, the selected one in its own colour.
  ASSERT_EQ(overlay_triangles(), 4);
  EXPECT_EQ(overlay_colour(0), ColorRGBA(255, 170, 51, 102));
  EXPECT_EQ(overlay_colour(6), ColorRGBA(0, 255, 0, 102));
  city().boundary_planes = planes;
}

TEST_F(EditorModesTest, LightsShowAMarkerAndALineAndAnUnknownTypeEndsTheStep) {
  CityEditor& e = city_view.editor;
  Scene& scene = *city_view.get_scene();
  // The city's own lights go first, through the light system that made them.
  light_sys.clear(&scene);
  scene.remove_all_lights();
  look_down(2000, 2000, 2000);
  const u32 types[] = {Light3D::kPoint, 9, Light3D::kSpot};
  for (i32 i = 0; i < 3; ++i) {
    Light3D* l = scene.add_light();
    l->set_type(types[i]);
    l->position = Vector3(1900.0f + 100 * float(i), 2000, 50);
    l->invalidate();
  }
  city_view.set_view_mode(ViewMode(24));
  // Last to first: the spot light is drawn, the unknown one ends the step.
  clear_overlay();
  hover(5, 5);
  city_view.mode_show_lights();
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(overlay_triangles(), 1);
  EXPECT_EQ(overlay_colour(0), ColorRGBA(255, 136, 136, 255));
  // A press on its marker selects it; a quick click anywhere clears.
  scene.get_light(1)->set_type(Light3D::kAmbient);
  scene.get_light(2)->update();
  i32 sx = 0, sy = 0;
  const D3DVECTOR& at = scene.get_light(2)->d3d_light.Position;
  ASSERT_TRUE(screen_of(Vector3(at.x, at.y, at.z), sx, sy));
  press(sx + 2, sy - 1);
  clear_overlay();
  city_view.mode_show_lights();
  EXPECT_EQ(e.light, 2);
  EXPECT_EQ(overlay_triangles(), 3);
  release(sx, sy, 500);
  city_view.mode_show_lights();
  EXPECT_EQ(e.light, 2);
  click(5, 5);
  city_view.mode_show_lights();
  EXPECT_EQ(e.light, -1);
  scene.remove_all_lights();
}

TEST_F(EditorModesTest, TheNormalsOfTheMeshUnderThePointerInColoursByVertex) {
  Decor* bench = decor_named("BENCH01");
  ASSERT_NE(bench, nullptr);
  i32 sx = 0, sy = 0;
  ASSERT_TRUE(aim_at(*bench, sx, sy));
  Actor& a = *decor_actor(*bench);
  ASSERT_EQ(a.plane->vertex_format, 1);
  // The actor's mesh reads its model's vertices until it changes them.
  const Plane& model = a.plane->shares_geometry ? *a.plane->geometry_source : *a.plane;
  ASSERT_GT(model.vertex_count, 0);
  city_view.set_view_mode(ViewMode(25));
  city_view.editor.normal_length = 2;
  clear_overlay();
  hover(sx, sy);
  city_view.mode_show_normals();
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(overlay_triangles(), model.vertex_count);
  for (i32 i : {0, 1, 7}) {
    if (i >= model.vertex_count) break;
    const ColorRGBA want(u8(11 * i % 206 + 50), u8(37 * i % 206 + 50), u8(61 * i % 206 + 50), 255);
    EXPECT_EQ(overlay_colour(2 * i), want) << i;
    EXPECT_EQ(overlay_colour(2 * i + 1), want) << i;
  }
  // Vertex 0 from its world position along twice its normal.
  const auto& v0 = a.plane->vertex_records<PlaneVertex1>()[0];
  D3DVECTOR p = v0.position, n = v0.normal;
  point_transform(p, a.get_node()->world_matrix());
  vector_transform(n, a.get_node()->world_matrix());
  const auto* line = overlay()->vertex_records<PlaneVertex4>();
  EXPECT_NEAR(line[0].position.x, p.x, 1e-3f);
  EXPECT_NEAR(line[1].position.z, p.z + 2 * n.z, 1e-3f);
}

TEST_F(EditorModesTest, MinFloatAndTheDepthBeforeTheCamera) {
  EXPECT_EQ(min_float(1, 2), 1);
  EXPECT_EQ(min_float(2, 1), 1);
  EXPECT_EQ(min_float(NAN, 1), 1);
  EXPECT_TRUE(std::isnan(min_float(1, NAN)));
  look_down(100, 200, 1000);
  EXPECT_NEAR(world_view3d.depth_of_point(D3DVECTOR{100, 200, 0}), 1000, 0.1f);
  EXPECT_NEAR(world_view3d.depth_of_point(D3DVECTOR{150, 180, 400}), 600, 0.1f);
}

TEST_F(EditorModesTest, TheToolsNothingCallsBrushesARectangleAndTheLandTexture) {
  CityEditor& e = city_view.editor;
  look_down(2048, 2048, 2000);
  i32 sx = 0, sy = 0;
  ASSERT_TRUE(screen_of(Vector3(2048, 2048, 0), sx, sy));
  auto height = [&](i32 x, i32 y) { return city().corner(x, y)->height; };
  // Raising by the drag: a square brush takes 3 x 3 corners, a circle the
  // middle and its four neighbours.
  for (u8 circle : {0, 1}) {
    e.brush_circle[0] = circle, e.brush_radius[0] = 300;
    const float mid = height(8, 8), side = height(9, 8), corner = height(9, 9);
    press(sx, sy);
    mouse.dy = -10;
    city_view.raise_terrain();
    mouse.dy = 0;
    release(sx, sy, 400);
    EXPECT_EQ(height(8, 8), mid + 10) << int(circle);
    EXPECT_EQ(height(9, 8), side + 10) << int(circle);
    EXPECT_EQ(height(9, 9), corner + (circle ? 0 : 10)) << int(circle);
  }
  // Levelling: a press takes the highest height under the source brush,
  // the drag sets it under the target brush.
  city().corner(8, 8)->height = 77;
  e.brush_circle[0] = e.brush_circle[1] = 0, e.brush_radius[0] = 100, e.brush_radius[1] = 300;
  press(sx, sy);
  city_view.level_terrain();
  EXPECT_EQ(e.reference_height, 77);
  hover(sx, sy);
  city_view.level_terrain();
  EXPECT_EQ(height(7, 9), 77);
  release(sx, sy, 400);
  // The rectangle drag, snapped to the grid and drawn while it lasts.
  press(sx, sy);
  city_view.drag_rectangle();
  EXPECT_EQ(e.rect_dragging, 1);
  EXPECT_EQ(std::fmod(e.rect[0], 256.0f), 0);
  clear_overlay();
  hover(sx + 60, sy + 40);
  city_view.drag_rectangle();
  EXPECT_EQ(overlay_triangles(), 2);
  EXPECT_EQ(overlay_colour(0), ColorRGBA(0, 255, 0, 136));
  EXPECT_EQ(overlay()->vertex_records<PlaneVertex4>()[0].position.z, -200);
  release(sx + 60, sy + 40, 400);
  city_view.drag_rectangle();
  EXPECT_EQ(e.rect_dragging, 0);
  // The land texture: Ctrl and Alt pick the corner's layers, a held button
  // paints the first layer, or the second when one is chosen.
  CityCorner& k = *city().corner(8, 8);
  k.texture[0] = 3, k.texture[1] = 4;
  mouse.modifiers = key_mod::kLeftCtrl;
  press(sx, sy);
  city_view.paint_land_texture();
  mouse.modifiers = key_mod::kLeftAlt;
  press(sx, sy);
  city_view.paint_land_texture();
  mouse.modifiers = 0;
  EXPECT_EQ(e.land_texture, 3);
  EXPECT_EQ(e.second_layer, 4);
  e.land_texture = 2, e.second_layer = 255;
  city_view.paint_land_texture();
  EXPECT_EQ(k.texture[0], 2);
  e.second_layer = 5;
  city_view.paint_land_texture();
  EXPECT_EQ(k.texture[1], 5);
  release(sx, sy, 400);
  // The double-click test answers the mesh under a double click only.
  Decor* bench = decor_named("BENCH01");
  ASSERT_TRUE(aim_at(*bench, sx, sy));
  click(sx, sy);
  EXPECT_EQ(city_view.double_click_mesh(), nullptr);
  press(sx, sy, 40);
  EXPECT_EQ(city_view.double_click_mesh(), decor_actor(*bench)->plane);
}

// Mode 19 on the headless device at 1024 x 768: a press, a drag and a
// press make a city box over the ground points, and the next frame shows
// its top face's colour over the ground at the box's middle.
constexpr D3DCOLOR kEditorClear = 0xFF0000FFu;
constexpr i32 kEditorW = 1024, kEditorH = 768;

// The frame's colour at (x, y): red, green, blue.
ColorRGBA editor_pixel(i32 x, i32 y) {
  u32 v = 0;
  IDirect3DSurface9* bb = nullptr;
  if (sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return {};
  D3DLOCKED_RECT lr{};
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    std::memcpy(&v, static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 4, 4);
    bb->UnlockRect();
  }
  bb->Release();
  return ColorRGBA(u8(v >> 16), u8(v >> 8), u8(v), 255);
}

class EditorModesPictureTest : public EditorSuite {
 protected:
  EditorModesPictureTest() : EditorSuite("editor_picture") {}
  static void SetUpTestSuite() { textest::start_device(nullptr, kEditorW, kEditorH); }
  void SetUp() override {
    EditorSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    saved_layout_ = screen_layout;
    set_screen_mode(kDefaultScreenMode);
    colour_.attach(sys3d.back_buffer);
    depth_.attach(sys3d.depth_surface);
    world_view3d.set_viewport(&colour_, &depth_, 0, 0, kEditorW - 1, kEditorH - 1);
    world_view3d.set_clear(1, 1, kEditorClear);
    game_clock.minute = 12 * 60;
  }
  void TearDown() override {
    if (entered() && !HasFatalFailure()) {
      colour_.release();
      depth_.release();
      screen_layout = saved_layout_;
    }
    EditorSuite::TearDown();
  }

 private:
  VgaBuf colour_, depth_;
  ScreenMode saved_layout_{};
};

TEST_F(EditorModesPictureTest, ABoxDrawnInModeNineteenShowsItsFaceColour) {
  ASSERT_TRUE(world_view3d.is_ready());
  // Harbourton's own boxes would cover the view.
  for (u16 n : std::vector<u16>(city().city_boxes)) city_box_array.del(n);
  ASSERT_EQ(city().city_box_count(), 0);
  city_view.set_view_mode(ViewMode(19));
  const Camera3D cam = look_down(2000, 2000, 1500);
  hover(512, 384);
  city_view.detect();
  city_view.render();
  const ColorRGBA ground = editor_pixel(512, 384);
  ASSERT_NE(ground, ColorRGBA(0, 0, 255, 255)) << "no ground drawn";

  press(412, 284);
  city_view.detect();
  const CityEditor& e = city_view.editor;
  ASSERT_EQ(e.box_state, 1);
  hover(612, 484);
  city_view.detect();
  release(612, 484, 600);
  city_view.detect();
  // The height follows the pointer from the first press: 60 pixels up.
  hover(612, 284 - 60);
  city_view.detect();
  press(612, 284 - 60);
  city_view.detect();
  ASSERT_EQ(city().city_box_count(), 1);
  const CityBox& box = *city().get_city_box(1);
  const float z = e.box_anchor[2];
  const Vector3 a = ground_of(412, 284, z), b = ground_of(612, 484, z);
  EXPECT_NEAR(box.box[0], std::min(a.x, b.x), 0.5f);
  EXPECT_NEAR(box.box[1], std::min(a.y, b.y), 0.5f);
  EXPECT_NEAR(box.box[3], std::max(a.x, b.x), 0.5f);
  EXPECT_NEAR(box.box[4], std::max(a.y, b.y), 0.5f);
  EXPECT_NEAR(box.box[5], 60.0f * cam.dist / 300, 0.01f);

  // The next frame draws the box: its top face (187, 34, 102), which the
  // overlay's material may lay over the ground at 102 of 255.
  hover(512, 384);
  city_view.detect();
  city_view.render();
  const ColorRGBA seen = editor_pixel(512, 384);
  const float f = 102.0f / 255;
  auto near = [&](float r, float g, float b) {
    return std::fabs(seen.r - r) <= 8 && std::fabs(seen.g - g) <= 8 && std::fabs(seen.b - b) <= 8;
  };
  auto over = [f](u8 below, u8 face) { return float(below) * (1 - f) + float(face) * f; };
  EXPECT_TRUE(near(187, 34, 102) || near(over(ground.r, 187), over(ground.g, 34), over(ground.b, 102)))
      << int(seen.r) << " " << int(seen.g) << " " << int(seen.b);
  EXPECT_NE(seen, ground);
}

}  // namespace
