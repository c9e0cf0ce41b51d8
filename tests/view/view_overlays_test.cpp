// The hint bar of The Copper Pot's shown storey (its text by mode, its
// strip, icon and lines, the panels it gives way to) and the overlay
// geometry of the views: rectangles with texel centres and the material
// reuse rule, lines, triangles, turned and cell rectangles, the cell grid
// display, point markers, curve outlines and the brightness tint.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/interface_texts.h"
#include "app/vga_buf.h"
#include "core/screen_mode.h"
#include "game/tables/room_res.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/mtk.h"
#include "scene/bmp_res.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/storey_fixture.h"
#include "view/view_link.h"
#include "world/city/curve.h"
#include "world/firm/room.h"

namespace {

using viewtest::StoreySuite;
using Panel = CityScreenPanel;

// Sets up a 640 by 480 screen for the storey's view so that drawing calls can be checked by their
// geometry instead of by pixels. Flat elements such as the hint bar and markers collect in
// view_2d's batch, and shapes lying in the world collect in the scene's overlay plane; tests read
// vertices, indices and materials there. Both keep growing from call to call, so a test empties
// the batch or drops the plane before it counts. Panel visibility is answered from a list that the
// tests edit.
class OverlaySuite : public StoreySuite {
 protected:
  explicit OverlaySuite(const char* folder) : StoreySuite(folder) {}
  void SetUp() override {
    StoreySuite::SetUp();
    // A fatal assertion in the base's SetUp leaves only that function, so it is asked for here
    // before the screen is set up.
    if (!entered() || HasFatalFailure()) return;
    saved_layout_ = screen_layout;
    set_screen_mode(0);
    colour_.attach(sys3d.back_buffer);
    depth_.attach(sys3d.depth_surface);
    world_view3d.set_viewport(&colour_, &depth_, 0, 0, 639, 479);
    ASSERT_TRUE(view_2d.init());
    txt_inter.load_inter();
    // The lambda looks at the list at each call, so a test changes what is visible by changing the
    // list, with nothing to install again.
    panels.on_city_panel_visible = [this](Panel p) { return std::find(shown.begin(), shown.end(), p) != shown.end(); };
  }
  void TearDown() override {
    // Undoes the set-up before the base closes the city view, and puts the screen layout back
    // last.
    if (entered() && !HasFatalFailure()) {
      txt_inter.deinit();
      view_2d.deinit();
      colour_.release();
      depth_.release();
      forget_view_surfaces();
      screen_layout = saved_layout_;
    }
    StoreySuite::TearDown();
  }
  // Looks straight down on the storey's middle from 600.
  void look_down() {
    Camera3D c;
    c.x = 0, c.y = 0, c.z = 0;
    // Just short of a right angle, which would be about 1.571.
    c.v_dir = 1.5f;
    c.dist = 600;
    world_view3d.set_camera(&c);
  }
  static Plane& batch() { return *view_2d.batch(); }
  // The font as the interface loads it; the test releases it.
  static bool load_font(Font2D& font) {
    // The row is found by the address of the font object, so only a font named in the table can be
    // loaded; another one gives false.
    for (const FontTableRow& r : font_table)
      if (r.font == &font)
        return font.init(r.texture, r.cell_width, r.cell_height, r.cells_per_row, r.first_code, r.last_code, r.gap,
                         r.spacing, r.width_trim);
    return false;
  }
  static PlaneVertex4* batch_vertices() { return batch().vertex_records<PlaneVertex4>(); }

  std::vector<Panel> shown;

 private:
  VgaBuf colour_, depth_;
  ScreenMode saved_layout_{};
};

class HintBarTest : public OverlaySuite {
 protected:
  HintBarTest() : OverlaySuite("hint_bar") {}
};

// A message is taken only while info_enabled is set; otherwise it is dropped, not kept for later.
// The text and its icon kind are stored together.
TEST_F(HintBarTest, TextOnlyWhileAModeHandlerRunsAndCutAt400) {
  ViewLink link;
  city_view.info_enabled = 0;
  link.show_status_message("outside", -1);
  EXPECT_TRUE(city_view.hint_text.empty());
  city_view.info_enabled = 1;
  link.show_status_message("inside", -1);
  EXPECT_EQ(city_view.hint_text, "inside");
  EXPECT_EQ(city_view.hint_kind, -1);
  // 450 characters go in, so the last 50 are cut off.
  city_view.set_info_text(std::string(450, 'x').c_str(), 1);
  EXPECT_EQ(city_view.hint_text.size(), CityView::kHintTextMax);
  city_view.clear_info_text();
  EXPECT_TRUE(city_view.hint_text.empty());
}

TEST_F(HintBarTest, TheInstructionOfEachMode) {
  // Takes the storey's first room that has a record number; 0 means none yet. The rows below need
  // a real room to tell apart from 0.
  u16 dining = 0;
  for (i32 i = 1; i <= storey->room_count() && !dining; ++i) dining = storey->get_room(i);
  ASSERT_GT(dining, 0);
  const char* room_name = room_res[room_array[dining]->kind].name;
  TxtRes& t = txt_inter;
  // Three texts joined by blanks; mode 2 shows them as they are, and mode 4 adds a fourth while an
  // item is carried.
  const std::string i8_10 = std::string(t.text_instruct_8()) + " " + t.text_instruct_9() + " " + t.text_instruct_10();
  struct Case {
    i8 mode;
    bool interior;
    u16 cursor;
    i16 selected;
    u8 carrying, resizing;
    std::string text;
    i8 kind;
  };
  // Mode 1 speaks only with the interior panel visible, and names the room under the cursor if
  // there is one. Mode 9 without a selected room gives the general text. With one, the answer
  // depends on whether the room is being adjusted, the cursor is on it, or neither; the first two
  // have icon kind 1.
  const Case cases[] = {
      {1, true, 0, 0, 0, 0, t.text_instruct_2(), 0},
      {1, true, dining, 0, 0, 0, t.text_instruct_1(room_name), 0},
      {1, false, 0, 0, 0, 0, "", 0},
      {2, false, 0, 0, 0, 0, i8_10, 0},
      {4, false, 0, 0, 1, 0, i8_10 + " " + t.text_instruct_11(), 0},
      {4, false, 0, 0, 0, 0, t.text_instruct_3(), 0},
      {3, false, 0, 0, 0, 0, t.text_instruct_4(), 0},
      {7, false, 0, 0, 0, 0, t.text_instruct_5(room_res[1].name), 0},
      {8, false, 0, 0, 0, 0, t.text_instruct_6(), 0},
      {9, false, 0, 0, 0, 0, t.text_instruct_7(), 0},
      {9, false, dining, i16(dining), 0, 0, std::string(t.text_room_18()) + " " + t.text_room_20(), 1},
      {9, false, 0, i16(dining), 0, 1, t.text_room_19(), 1},
      {9, false, 0, i16(dining), 0, 0, t.text_room_17(), 0},
      {0, false, 0, 0, 0, 0, "", 0},
  };
  // Mode 7 names a kind of room by this category, so 1 matches room_res[1] in its row.
  city_view.interior_category = 1;
  for (const Case& c : cases) {
    shown.clear();
    if (c.interior) shown.push_back(Panel::interior_panel);
    city_view.mode = ViewMode(c.mode);
    city_view.cursor_room = c.cursor;
    city_view.room = c.selected;
    city_view.carrying_item = c.carrying;
    city_view.room_adjusting = c.resizing;
    // No row expects 7, so hint_bar_text has to write the kind each time, even when the text is
    // empty.
    i8 kind = 7;
    EXPECT_EQ(city_view.hint_bar_text(kind), c.text) << int(c.mode);
    EXPECT_EQ(kind, c.kind) << int(c.mode);
  }
  // A mode handler's text comes first, with its own icon.
  city_view.hint_text = "handler";
  city_view.hint_kind = -1;
  i8 kind = 0;
  EXPECT_EQ(city_view.hint_bar_text(kind), "handler");
  EXPECT_EQ(kind, -1);
  // The city view is shared, so the mode and the selected room do not stay at the values of the
  // table.
  city_view.mode = ViewMode(1);
  city_view.room = 0;
}

TEST_F(HintBarTest, AllowedUnlessAPanelCoversItAndTheBuildPanelIsHidden) {
  struct Case {
    std::vector<Panel> panels;
    bool allowed;
  };
  // The chef panel alone blocks the bar, but not when the interior panel is visible as well. Item
  // details and the mini map block it, and the tips panel does not.
  const Case cases[] = {{{}, true},
                        {{Panel::chef_panel}, false},
                        {{Panel::chef_panel, Panel::interior_panel}, true},
                        {{Panel::item_detail_panel}, false},
                        {{Panel::mini_map}, false},
                        {{Panel::tips_panel}, true}};
  for (const Case& c : cases) {
    shown = c.panels;
    EXPECT_EQ(city_view.hint_bar_allowed(), c.allowed) << c.panels.size();
  }
}

TEST_F(HintBarTest, StripIconAndLinesThenTheTextIsGone) {
  Font2D& font = font_verdana_12;
  ASSERT_TRUE(load_font(font));
  BmpRes icons;
  icons.load("INTERIN");
  ASSERT_NE(icons.find("so-so"), nullptr);
  // The icon sheet is taken from the manager here and given back at the end of the test.
  Texture* atlas = texture_manager.get_texture(icons.find("so-so")->texture, TextureManager::kKind2D, 0, 0);
  ASSERT_NE(atlas, nullptr);
  panels.on_interior_build_bitmaps = [&icons] { return &icons; };
  struct Case {
    const char* text;
    i8 kind;
    i32 lines;
    bool icon;
  };
  // Kinds 0 and 1 bring an icon and kind 2 none. The number of lines is the number of line breaks
  // plus one.
  const Case cases[] = {{"one line", 0, 1, true}, {"a\nb\nc", 1, 3, true}, {"no icon", 2, 1, false}};
  for (const Case& c : cases) {
    view_2d.clear_batch();
    city_view.hint_text = c.text;
    city_view.hint_kind = c.kind;
    city_view.draw_hint_bar(7);
    // The strip: the black half-transparent quad from row 24.
    float top = 1e9f, bottom = -1e9f;
    // The strip is told from the icon and the glyphs by its colour alone, as they all land in the
    // same batch.
    const D3DCOLOR strip = ColorRGBA(0, 0, 0, 128).to_d3dcolor();
    i32 white_quads = 0, strip_vertices = 0;
    for (i32 v = 0; v < batch().vertex_count; ++v) {
      const PlaneVertex4& r = batch_vertices()[v];
      if (r.color == strip) {
        top = std::min(top, r.position.y), bottom = std::max(bottom, r.position.y);
        ++strip_vertices;
      } else {
        ++white_quads;
      }
    }
    ASSERT_EQ(strip_vertices, 4) << c.text;
    // Each line adds the font's line height and 4 more, on top of a fixed 16. Three lines
    // therefore give three line heights plus 28.
    EXPECT_FLOAT_EQ(bottom - top, float(c.lines * font.line_height + 16 + c.lines * 4)) << c.text;
    // Batch positions are measured from the middle of the screen and moved by half a pixel, so row
    // 24 of 480 is stored as 24 - 240 - 0.5 = -216.5.
    EXPECT_FLOAT_EQ(top + 240.0f + 0.5f, 24.0f) << c.text;
    // The icon and the glyphs: white quads; the icon one more than the text.
    view_2d.clear_batch();
    // Draws the same text by itself to learn how many vertices its glyphs take. The count above is
    // of vertices too, so an icon accounts for the 4 extra.
    font.put_paragraph(35, 32, 629, 479, c.text, ColorRGBA(255, 255, 255, 255));
    const i32 glyphs = batch().vertex_count;
    EXPECT_EQ(white_quads, glyphs + (c.icon ? 4 : 0)) << c.text;
    // Drawing uses the text up; a handler has to set it again for the next frame.
    EXPECT_TRUE(city_view.hint_text.empty()) << c.text;
  }
  // While the item detail panel shows, the handler's text stays.
  shown = {Panel::item_detail_panel};
  city_view.hint_text = "kept";
  city_view.draw_hint_bar(7);
  EXPECT_EQ(city_view.hint_text, "kept");
  // Without both flags nothing is drawn.
  view_2d.clear_batch();
  city_view.draw_hint_bar(2);
  city_view.draw_hint_bar(4);
  EXPECT_EQ(batch().vertex_count, 0);
  view_2d.clear_batch();
  texture_manager.release_texture(atlas);
  font.release();
}

class ViewOverlaysTest : public OverlaySuite {
 protected:
  ViewOverlaysTest() : OverlaySuite("view_overlays") {}
};

TEST_F(ViewOverlaysTest, RectanglesTexelCentresAndTheLastMaterialRule) {
  Plane mesh(4, 1);
  mesh.init(0, 0, 0, 0);
  const ColorRGBA c(10, 20, 30, 255);
  // The texture is 64 texels wide. The corners sit in the middle of the outer texels, at 0.5 / 64
  // and 63.5 / 64, not at 0 and 1.
  city_view.add_overlay_quad(0, 0, 16, 32, c, 5, "BRICKWAL", {}, &mesh);
  ASSERT_EQ(mesh.vertex_count, 4);
  const Texture* t = mesh.materials[0].textures[0];
  ASSERT_TRUE(t && t->width == 64 && t->height == 64);
  const PlaneVertex4* v = mesh.vertex_records<PlaneVertex4>();
  EXPECT_FLOAT_EQ(v[0].u, 0.5f / 64);
  EXPECT_FLOAT_EQ(v[0].v, 0.5f / 64);
  EXPECT_FLOAT_EQ(v[3].u, 63.5f / 64);
  EXPECT_FLOAT_EQ(v[3].v, 63.5f / 64);
  // u runs along y: (x2, y1) keeps u of the left edge.
  EXPECT_FLOAT_EQ(v[1].position.x, 16);
  EXPECT_FLOAT_EQ(v[1].u, 0.5f / 64);
  EXPECT_FLOAT_EQ(v[0].position.z, 5);
  // The last material already has this texture, so it is used again and the count stays at 1.
  city_view.add_overlay_quad(0, 0, 16, 32, c, 5, "BRICKWAL", {}, &mesh);
  EXPECT_EQ(mesh.material_count, 1);
  city_view.add_overlay_line(Vector3(0, 0, 0), Vector3(10, 0, 0), c, &mesh);
  // A third index of 65535 marks the entry as a line with two ends instead of a triangle.
  EXPECT_EQ(mesh.triangles[(mesh.triangle_count - 1) * 3 + 2], 65535);
  city_view.add_overlay_quad(0, 0, 16, 32, c, 5, "BRICKWAL", {}, &mesh);
  // Only the last material is compared. The line put its own in between, as the second, so the
  // same texture now needs a third.
  EXPECT_EQ(mesh.material_count, 3);
  // Without a texture the corners take 0 and 1.
  Plane plain(4, 1);
  plain.init(0, 0, 0, 0);
  city_view.add_overlay_quad(0, 0, 1, 1, c, 0, nullptr, {}, &plain);
  EXPECT_FLOAT_EQ(plain.vertex_records<PlaneVertex4>()[3].u, 1);
  EXPECT_EQ(plain.materials[0].effect, 16u);
  // The grid display changes the effect from 16 to 17, so the otherwise equal rectangle gets a
  // second material.
  city_view.grid_display = 1;
  city_view.add_overlay_quad(0, 0, 1, 1, c, 0, nullptr, {}, &plain);
  EXPECT_EQ(plain.materials[1].effect, 17u);
  city_view.grid_display = 0;
}

TEST_F(ViewOverlaysTest, TrianglesShareAMaterialCellAndTurnedRectangles) {
  Scene* scene = city_view.get_scene();
  ASSERT_NE(scene, nullptr);
  // Drops any plane left from before, so that the counts below start from nothing.
  scene->set_overlay_plane(nullptr);
  const ColorRGBA green(0, 240, 0, 128);
  city_view.add_overlay_cell_rect(1, 2, 3, 4, green, *storey, 5);
  Plane& p = *scene->overlay_plane;
  ASSERT_EQ(p.triangle_count, 2);
  EXPECT_EQ(p.material_count, 1);
  Matrix4 m;
  std::memcpy(&m, storey->world_matrix, sizeof m);
  // The rectangle includes its last cell, 3, 4, so the far corner is at (3 + 1) × 16 = 64 and (4 +
  // 1) × 16 = 80 in the storey's own space. The storey's matrix then carries it into the world.
  D3DVECTOR far{64, 80, 5};
  point_transform(far, m);
  const PlaneVertex4& last = p.vertex_records<PlaneVertex4>()[p.triangles[5]];
  EXPECT_NEAR(last.position.x, far.x, 0.01f);
  EXPECT_NEAR(last.position.y, far.y, 0.01f);
  EXPECT_NEAR(last.position.z, far.z, 0.01f);
  EXPECT_EQ(last.color, green.to_d3dcolor());
  // A quarter turn about the centre: the corner (-w/2, -d/2) goes to (d/2, -w/2).
  city_view.add_overlay_rect(100, 200, 7, 32, 16, std::acos(-1.0f) / 2, green);
  ASSERT_EQ(p.triangle_count, 4);
  // The second rectangle joins the first one's material; only triangles are added.
  EXPECT_EQ(p.material_count, 1);
  const PlaneVertex4& first = p.vertex_records<PlaneVertex4>()[p.triangles[6]];
  // With w 32 and d 16 the corner moves from (-16, -8) to (8, -16), which around 100, 200 gives
  // 108, 184.
  EXPECT_NEAR(first.position.x, 108, 0.01f);
  EXPECT_NEAR(first.position.y, 184, 0.01f);
  EXPECT_NEAR(first.position.z, 7, 0.01f);
  scene->set_overlay_plane(nullptr);
}

TEST_F(ViewOverlaysTest, TheCellGridUniformOrSplitByTheShownByte) {
  struct Case {
    u8 mode;
    std::vector<u8> low, high;  // 2 x 2 cells, row by row
    i32 rects;
    ColorRGBA first;
  };
  // Mode 1 reads the low byte of each cell, mode 2 the high byte, and mode 0 draws nothing. A grid
  // of one value becomes a single rectangle, while mixed values are drawn cell by cell. Some
  // values have no rectangle: 15 in mode 1 leaves the grid empty, and in mode 2 the values 1, 0,
  // 5, 2 give two.
  const Case cases[] = {
      {1, {1, 1, 1, 1}, {0, 0, 0, 0}, 1, {32, 32, 32, 136}},
      {1, {1, 2, 3, 4}, {0, 0, 0, 0}, 4, {32, 32, 32, 136}},
      {0, {1, 2, 3, 4}, {0, 0, 0, 0}, 0, {}},
      {1, {15, 15, 15, 15}, {0, 0, 0, 0}, 0, {}},
      {2, {1, 2, 3, 4}, {4, 4, 4, 4}, 1, {0, 0, 255, 136}},
      {2, {1, 1, 1, 1}, {1, 0, 5, 2}, 2, {236, 12, 220, 136}},
  };
  for (const Case& c : cases) {
    Floor f;
    f.init_for_place(2, 2, nullptr, Floor::ImageKind::flc);
    // Turns the index of the list into a column, i % 2, and a row, i / 2.
    for (i32 i = 0; i < 4; ++i)
      f.grid.at(i % 2, i / 2)[0] = c.low[size_t(i)], f.grid.at(i % 2, i / 2)[1] = c.high[size_t(i)];
    Plane target(1, 1);
    target.init(0, 0, 0, 0);
    city_view.grid_display = c.mode;
    city_view.add_floor_grid(f, target);
    // The material is added even when no cell is drawn, so its count does not tell whether there
    // is a grid to see.
    ASSERT_EQ(target.material_count, 1) << int(c.mode);
    EXPECT_EQ(target.materials[0].shade_mode, 0x20011u);
    EXPECT_TRUE(target.materials[0].flags & 0x20);  // the ground storey's
    EXPECT_EQ(target.vertex_count, 4 * c.rects) << int(c.mode) << " " << int(c.low[1]);
    if (c.rects > 0) {
      EXPECT_EQ(target.vertex_records<PlaneVertex1>()[0].color, c.first.to_d3dcolor());
    }
  }
  // A uniform grid: one rectangle over it, its texture once a cell.
  Floor big;
  big.init_for_place(5, 3, nullptr, Floor::ImageKind::flc);
  // On a storey above the ground the material must lack bit 0x20.
  big.floor_no = 2;
  for (i32 y = 0; y < 3; ++y)
    for (i32 x = 0; x < 5; ++x) big.grid.at(x, y)[0] = 1;
  Plane target(1, 1);
  target.init(0, 0, 0, 0);
  city_view.grid_display = 1;
  city_view.add_floor_grid(big, target);
  ASSERT_EQ(target.vertex_count, 4);
  EXPECT_FALSE(target.materials[0].flags & 0x20);
  // The far corner is at 5 × 16 = 80 and 3 × 16 = 48. As u runs along y, u counts the 3 rows and v
  // the 5 columns.
  const PlaneVertex1& corner = target.vertex_records<PlaneVertex1>()[3];
  EXPECT_FLOAT_EQ(corner.position.x, 80);
  EXPECT_FLOAT_EQ(corner.position.y, 48);
  EXPECT_FLOAT_EQ(corner.u, 3);
  EXPECT_FLOAT_EQ(corner.v, 5);
  city_view.grid_display = 0;
}

TEST_F(ViewOverlaysTest, BrightnessTintByLevel) {
  struct Case {
    i8 level;
    i32 vertices;
    ColorRGBA colour;
  };
  // Level 5 is neutral and draws nothing; lower levels darken with black and higher ones lighten
  // with white. Five steps away gives an alpha of 80, or 16 a step; twenty steps would give 320
  // and stop at 255.
  const Case cases[] = {{5, 0, {}}, {0, 4, {0, 0, 0, 80}}, {10, 4, {255, 255, 255, 80}}, {25, 4, {255, 255, 255, 255}}};
  for (const Case& c : cases) {
    view_2d.clear_batch();
    BaseView::draw_brightness_tint(c.level);
    ASSERT_EQ(batch().vertex_count, c.vertices) << int(c.level);
    if (c.vertices) {
      EXPECT_EQ(batch_vertices()[0].color, c.colour.to_d3dcolor()) << int(c.level);
    }
  }
  view_2d.clear_batch();
}

TEST_F(ViewOverlaysTest, MarkersNumberedUnlessToldNotAndCurveOutlines) {
  Font2D& font = font_verdana_12;
  ASSERT_TRUE(load_font(font));
  look_down();
  float out[3];
  const ColorRGBA pink(255, 102, 255, 255);
  view_2d.clear_batch();
  city_view.draw_point_marker(out, Vector3(0, 0, 0), pink, BaseView::kNoMarkerNumber, 3);
  EXPECT_EQ(batch().vertex_count, 4);
  // The third value is the size passed in while the point can be seen, and -1 when it cannot.
  EXPECT_FLOAT_EQ(out[2], 3);
  EXPECT_NEAR(out[0], 320, 2);
  view_2d.clear_batch();
  city_view.draw_point_marker(out, Vector3(0, 0, 0), pink, 1234, 3);
  EXPECT_GT(batch().vertex_count, 4);                                 // with "1,234" beside it
  // The eye is 600 above the ground and looks down, so a point at height 5000 lies behind it.
  city_view.draw_point_marker(out, Vector3(0, 0, 5000), pink, 1, 3);  // behind the eye
  EXPECT_FLOAT_EQ(out[2], -1);

  Scene* scene = city_view.get_scene();
  scene->set_overlay_plane(nullptr);
  CurveBezier bent;
  bent.start = Vector3(-50, 0, 0), bent.control1 = Vector3(-20, 40, 0);
  bent.control2 = Vector3(20, 40, 0), bent.end = Vector3(50, 0, 0);
  // Called once the four points are set, so that what the curve derives from them is up to date
  // before it is drawn.
  bent.update();
  view_2d.clear_batch();
  city_view.add_curve_overlay(bent, ColorRGBA(0, 0, 255, 255), true);
  ASSERT_NE(scene->overlay_plane, nullptr);
  // Four points are joined by three lines, and the curve itself is cut into ten.
  EXPECT_EQ(scene->overlay_plane->triangle_count, 3 + 10);  // the control polygon, ten segments
  EXPECT_GE(batch().vertex_count, 4 * 4);                   // four numbered points
  CurveStraight line;
  line.start = Vector3(-50, 0, 0), line.end = Vector3(50, 0, 0);
  scene->set_overlay_plane(nullptr);
  city_view.add_curve_overlay(line, ColorRGBA(0, 0, 255, 255), false);
  // A straight curve needs no cutting: one line from start to end, and no points when the last
  // argument is false.
  EXPECT_EQ(scene->overlay_plane->triangle_count, 1);
  // Out of sight: nothing.
  CurveStraight away;
  away.start = Vector3(-50, 0, 9000), away.end = Vector3(50, 0, 9000);
  scene->set_overlay_plane(nullptr);
  city_view.add_curve_overlay(away, ColorRGBA(0, 0, 255, 255), true);
  // Either no plane was made or it stayed empty; both count as nothing drawn.
  EXPECT_TRUE(!scene->overlay_plane || scene->overlay_plane->triangle_count == 0);
  scene->set_overlay_plane(nullptr);
  view_2d.clear_batch();
  font.release();
}

}  // namespace
