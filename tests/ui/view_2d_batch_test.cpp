// The 2D batch without a device: what each call appends, the batch limits,
// material runs, the screen scaling and the actors put into the view.
#include <cmath>
#include <string>
#include <vector>

#include "core/screen_mode.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/actor.h"
#include "scene/effect_passes.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view_2d.h"
#include "ui/ui_test_util.h"

namespace {

// The two colours differ in each channel but green, and the half alpha makes a swapped byte order
// visible: blue with alpha 128 must arrive in a vertex as 0x800000FF.
constexpr ColorRGBA kView2dBatchRed(255, 0, 0, 255);
constexpr ColorRGBA kView2dBatchBlue(0, 0, 255, 128);

// Needs neither a device nor a working folder, because the tests read the batch's vertices, index
// triples and materials straight from memory. The screen layout is global, so each test saves it
// and puts it back.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = screen_layout;
    // The mode comes before init, which takes the view's size and the scene's bounds from the
    // layout. Mode 0 is 640 x 480, hence the 320 and 240 subtracted in the expected positions.
    set_screen_mode(0);
    view.init();
  }
  void TearDown() override {
    view.deinit();
    screen_layout = saved_;
  }
  // Asks the view again on each use, so it stays right after deinit and init build another batch.
  // Between those two calls the pointer is null and this must not be called.
  Plane& batch() { return *view.batch(); }
  const PlaneVertex4& vertex(i32 i) { return batch().vertex_records<PlaneVertex4>()[i]; }
  // Points and lines take up a triple of indices too, so `i` counts primitives of every kind, and
  // so does triangle_count.
  std::vector<u16> primitive(i32 i) {
    return {batch().triangles[i * 3], batch().triangles[i * 3 + 1], batch().triangles[i * 3 + 2]};
  }

  View2D view;
  ScreenMode saved_{};
};

}  // namespace

// Rectangles include both corner pixels, so 10 to 30 is 21 columns and the edges lie half a pixel
// outside: 9.5 to 30.5. Subtracting half the screen size then puts the origin at the screen's
// middle.
TEST_F(BatchTest, QuadCoversItsPixelsWithTwoTriangles) {
  ASSERT_EQ(view.put_quad(10, 20, 30, 40, kView2dBatchBlue), 1);
  ASSERT_EQ(batch().vertex_count, 4);
  ASSERT_EQ(batch().triangle_count, 2);
  // Corners run from the top left to the top right, bottom right and bottom left. Later tests rely
  // on this when they take vertices 0 and 2 as opposite corners.
  const float xs[4] = {9.5f - 320, 30.5f - 320, 30.5f - 320, 9.5f - 320};
  const float ys[4] = {19.5f - 240, 19.5f - 240, 40.5f - 240, 40.5f - 240};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(vertex(i).position.x, xs[i]) << i;
    EXPECT_FLOAT_EQ(vertex(i).position.y, ys[i]) << i;
    EXPECT_EQ(vertex(i).position.z, 0.0f);
    EXPECT_EQ(vertex(i).color, 0x800000FFu);  // bytes blue, green, red, alpha
    EXPECT_EQ(vertex(i).u, 0.0f);
  }
  // Both triangles share the diagonal between corners 1 and 3 and run in the same rotational
  // direction.
  EXPECT_EQ(primitive(0), (std::vector<u16>{0, 3, 1}));
  EXPECT_EQ(primitive(1), (std::vector<u16>{1, 3, 2}));
  const PlaneMaterial& m = batch().materials[0];
  EXPECT_EQ(m.shade_mode, 0x10000u);
  EXPECT_EQ(m.effect, 3u);
  EXPECT_EQ(m.effect_arg, 2u);
  EXPECT_EQ(m.pass, 2u);
  EXPECT_EQ(m.textures[0], nullptr);
  EXPECT_EQ(batch().owner_kind, View2D::kBatchKind);
  EXPECT_EQ(batch().vertex_format, 4);

  // The blend mode of the call reaches the material.
  ASSERT_EQ(view.put_quad(0, 0, 1, 1, kView2dBatchRed, nullptr, 0, 0, 0, -1, -1, -1, -1, 0, 6), 1);
  EXPECT_EQ(batch().materials[1].effect, 6u);
  ASSERT_EQ(view.put_quad_blend(0, 0, 1, 1, 0xDEAD, kView2dBatchRed, nullptr, 5), 1);
  EXPECT_EQ(batch().materials[2].effect, 5u);
}

TEST_F(BatchTest, AnglesTurnTheQuadAboutItsTruncatedCentre) {
  // Zero and a negative angle alike leave the corners exactly where the call without an angle puts
  // them.
  for (float angle : {0.0f, -1.0f}) {
    view.clear_batch();
    view.put_quad(10, 20, 30, 40, kView2dBatchRed, nullptr, 0, 0, 0, -1, -1, -1, -1, 0, 3, angle);
    EXPECT_FLOAT_EQ(vertex(0).position.x, 9.5f - 320) << angle;
    EXPECT_FLOAT_EQ(vertex(0).position.y, 19.5f - 240) << angle;
  }
  view.clear_batch();
  const float a = 0.1f;
  view.put_quad(10, 20, 30, 40, kView2dBatchRed, nullptr, 0, 0, 0, -1, -1, -1, -1, 0, 3, a);
  // Centre (-300, -210) after truncation toward zero of (-300, -210).
  const float cx = std::trunc((9.5f - 320 + 30.5f - 320) / 2), cy = std::trunc((19.5f - 240 + 40.5f - 240) / 2);
  // The first corner lies (-10.5, -10.5) from the centre. Turned by 0.1 radians it lands near
  // (-309.40, -221.50), against (-310.5, -220.5) unturned.
  const float dx = 9.5f - 320 - cx, dy = 19.5f - 240 - cy;
  EXPECT_NEAR(vertex(0).position.x, std::cos(a) * dx - std::sin(a) * dy + cx, 1e-3);
  EXPECT_NEAR(vertex(0).position.y, std::sin(a) * dx + std::cos(a) * dy + cy, 1e-3);
}

TEST_F(BatchTest, PointsLinesAndTriangles) {
  ASSERT_EQ(view.put_point(5, 6, kView2dBatchRed), 1);
  EXPECT_FLOAT_EQ(vertex(0).position.x, 5.0f - 320);  // points are not widened
  EXPECT_EQ(Plane::primitive_type(batch().triangles, 0), Plane::kPointList);

  view.clear_batch();
  // The extra point sits on the line's second end and has that end's colour. Vertex 0 is therefore
  // (100, 50) in blue, and the line itself uses vertices 1 and 2.
  ASSERT_EQ(view.put_line(1, 2, 100, 50, kView2dBatchRed, kView2dBatchBlue), 1);
  // The end point first, then the line: 3 vertices and 2 primitives.
  ASSERT_EQ(batch().vertex_count, 3);
  ASSERT_EQ(batch().triangle_count, 2);
  EXPECT_EQ(Plane::primitive_type(batch().triangles, 0), Plane::kPointList);
  EXPECT_EQ(Plane::primitive_type(batch().triangles, 1), Plane::kLineList);
  EXPECT_FLOAT_EQ(vertex(0).position.x, 100.0f - 320);
  EXPECT_EQ(vertex(0).color, kView2dBatchBlue.to_d3dcolor());
  EXPECT_FLOAT_EQ(vertex(1).position.y, 2.0f - 240);
  EXPECT_EQ(vertex(1).color, kView2dBatchRed.to_d3dcolor());
  EXPECT_EQ(vertex(2).u, 1.0f);
  EXPECT_EQ(batch().material_count, 1);

  view.clear_batch();
  // Unlike points and lines, a triangle is widened by half a pixel on each side of its box: x 10
  // to 20 becomes 9.5 to 20.5, y 10 to 30 becomes 9.5 to 30.5.
  ASSERT_EQ(view.put_triangle(10, 10, 20, 10, 10, 30, kView2dBatchRed, kView2dBatchBlue, kView2dBatchRed), 1);
  EXPECT_FLOAT_EQ(vertex(0).position.x, 9.5f - 320);
  EXPECT_FLOAT_EQ(vertex(1).position.x, 20.5f - 320);
  EXPECT_FLOAT_EQ(vertex(2).position.y, 30.5f - 240);
  EXPECT_FLOAT_EQ(vertex(0).position.y, 9.5f - 240);
  // The last two corners are swapped in the indices, while the vertices stay in the order of the
  // call.
  EXPECT_EQ(primitive(0), (std::vector<u16>{0, 2, 1}));
  EXPECT_EQ(vertex(2).v, 1.0f);
}

TEST_F(BatchTest, LimitsAreTestedBeforeAnythingIsAdded) {
  // Quads run into the primitive limit first: 2730 of them give 5460 triples, and another would
  // need 5462 where 5461 fit.
  for (int i = 0; i < 2730; ++i) ASSERT_EQ(view.put_quad(0, 0, 1, 1, kView2dBatchRed), 1) << i;
  EXPECT_EQ(batch().vertex_count, 10920);
  EXPECT_EQ(batch().triangle_count, 5460);
  EXPECT_EQ(view.put_quad(0, 0, 1, 1, kView2dBatchRed), 0);
  // A line is two separate additions, so a return of 0 does not mean the batch is unchanged: the
  // end point stays as triple 5461.
  EXPECT_EQ(view.put_line(0, 0, 1, 1, kView2dBatchRed, kView2dBatchRed), 0);  // its point fits, the line does not
  EXPECT_EQ(batch().triangle_count, 5461);
  EXPECT_EQ(view.put_point(0, 0, kView2dBatchRed), 0);
  EXPECT_EQ(batch().vertex_count, 10921);

  view.clear_batch();
  // Triangles run into the vertex limit instead: 4096 x 3 = 12288 vertices, with the 4096 triples
  // still well below 5461.
  for (int i = 0; i < 4096; ++i)
    ASSERT_EQ(view.put_triangle(0, 0, 1, 0, 0, 1, kView2dBatchRed, kView2dBatchRed, kView2dBatchRed), 1) << i;
  EXPECT_EQ(view.put_triangle(0, 0, 1, 0, 0, 1, kView2dBatchRed, kView2dBatchRed, kView2dBatchRed), 0);
  EXPECT_EQ(batch().vertex_count, 12288);
}

// A new entry is compared with the last material alone. Going back to an earlier one appends a
// copy, which keeps the runs in drawing order.
TEST_F(BatchTest, OnlyTheLastMaterialIsShared) {
  view.put_quad(0, 0, 1, 1, kView2dBatchRed);
  view.put_quad(0, 0, 1, 1, kView2dBatchBlue);  // the colour lives in the vertices
  view.put_point(3, 3, kView2dBatchRed);
  EXPECT_EQ(batch().material_count, 1);
  view.put_quad(0, 0, 1, 1, kView2dBatchRed, nullptr, 0, 0, 0, -1, -1, -1, -1, 0, 6);
  view.put_quad(0, 0, 1, 1, kView2dBatchRed);
  EXPECT_EQ(batch().material_count, 3);  // A, B, A
  // One entry a primitive: two quads and the point make five zeros, then come two entries for each
  // of the last two quads.
  const std::vector<u16> want = {0, 0, 0, 0, 0, 1, 1, 2, 2};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(batch().triangle_materials[i], want[i]) << i;
}

// Each strip stops short of the next one's corner, so every corner block belongs to exactly one
// strip. No pixel is covered twice, which would show with a translucent colour.
TEST_F(BatchTest, OutlineIsFourQuads) {
  ASSERT_EQ(view.put_outline(10, 20, 50, 60, kView2dBatchRed, 3), 1);
  ASSERT_EQ(batch().vertex_count, 16);
  // Top, left, bottom, right: corners 0 and 2 of each quad.
  const float want[4][4] = {{10, 20, 47, 22}, {10, 23, 12, 60}, {13, 58, 50, 60}, {48, 20, 50, 57}};
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    EXPECT_FLOAT_EQ(vertex(q * 4).position.x, want[q][0] - 0.5f - 320);
    EXPECT_FLOAT_EQ(vertex(q * 4).position.y, want[q][1] - 0.5f - 240);
    EXPECT_FLOAT_EQ(vertex(q * 4 + 2).position.x, want[q][2] + 0.5f - 320);
    EXPECT_FLOAT_EQ(vertex(q * 4 + 2).position.y, want[q][3] + 0.5f - 240);
  }
  // The first quad that does not fit ends the outline.
  view.clear_batch();
  // 2729 quads leave room for three triples. The top strip takes two and stays in the batch
  // although the call returns 0; the left strip no longer fits.
  for (int i = 0; i < 2729; ++i) view.put_quad(0, 0, 1, 1, kView2dBatchRed);
  EXPECT_EQ(view.put_outline(10, 20, 50, 60, kView2dBatchRed, 3), 0);
  EXPECT_EQ(batch().triangle_count, 5460);
}

// The private scene: one sector over the screen whose mesh is the batch,
// seen by an orthographic camera of one unit a pixel; rebuilt for a new
// screen size and deleted by deinit.
TEST_F(BatchTest, InitBuildsTheBatchScene) {
  for (i32 mode : {0, 2}) {
    // SetUp has already built a scene for mode 0, so it is dropped before the mode changes and
    // init builds one of the new size.
    view.deinit();
    set_screen_mode(mode);
    ASSERT_TRUE(view.init());
    const float w = float(screen_layout.width), h = float(screen_layout.height);
    Scene* s = view.get_batch_scene();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(view.scene, s);
    // Visible positions reach half the screen size either way from the origin, so these bounds
    // leave another half screen of margin on every side.
    const float bounds[6] = {-w, -h, 0, w, h, view.far_orthographic};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s->bounds[i], bounds[i]) << mode << " " << i;
    ASSERT_EQ(s->get_sector_count(), 1);
    // Sector numbers start at 1.
    SceneSector* sector = s->get_sector(1);
    EXPECT_EQ(sector, view.batch_sector());
    EXPECT_EQ(sector->box.min, Vector3(-w, -h, 0));
    EXPECT_EQ(sector->box.max, Vector3(w, h, view.far_orthographic));
    EXPECT_TRUE(s->has_sector_tree());
    ASSERT_EQ(sector->main_plane, view.batch());
    EXPECT_EQ(batch().vertex_format, View2D::kVertexFormat);
    EXPECT_EQ(batch().owner_kind, View2D::kBatchKind);
    EXPECT_EQ(view.camera.type, Camera3D::kOrthographic);
    EXPECT_EQ(view.camera.dist, view.near + 2.0f);
    EXPECT_EQ(view.camera.ortho_scale, 1.0f);
    EXPECT_FLOAT_EQ(view.camera.h_dir, 3.14159265f / 2);
    EXPECT_FLOAT_EQ(view.camera.v_dir, -3.14159265f / 2);
    EXPECT_EQ(view.clear_colour_flag, 0);
    EXPECT_EQ(view.clear_depth_flag, 0);
  }
  view.deinit();
  EXPECT_EQ(view.get_batch_scene(), nullptr);
  EXPECT_EQ(view.scene, nullptr);
  EXPECT_EQ(view.batch(), nullptr);
  // Without a batch, a put call reports 0 instead of touching the null pointer.
  EXPECT_EQ(view.put_point(0, 0, kView2dBatchRed), 0);
  // Leaves the view as SetUp did, so TearDown has a live one to close.
  set_screen_mode(0);
  view.init();
}

TEST_F(BatchTest, ClearAndLifecycle) {
  // Before init, adding fails with 0, while clearing and rendering have nothing to do and report
  // success with 1.
  View2D fresh;
  EXPECT_EQ(fresh.put_quad(0, 0, 1, 1, kView2dBatchRed), 0);  // no batch before init
  EXPECT_FALSE(fresh.can_render());
  EXPECT_EQ(fresh.clear_batch(), 1);
  EXPECT_EQ(fresh.render(), 1);

  view.put_quad(0, 0, 1, 1, kView2dBatchRed);
  view.put_line(0, 0, 1, 1, kView2dBatchRed, kView2dBatchRed);
  // Materials go along with the vertices, so the next call after a clear starts again at vertex 0
  // and material 0.
  view.clear_batch();
  EXPECT_EQ(batch().vertex_count, 0);
  EXPECT_EQ(batch().triangle_count, 0);
  EXPECT_EQ(batch().material_count, 0);

  // After a mode change the batch works in the new screen's units.
  view.deinit();
  set_screen_mode(2);
  ASSERT_TRUE(view.init());
  EXPECT_EQ(view.width, 1024);
  EXPECT_EQ(view.height, 768);
  EXPECT_EQ(view.x2, 1023);
  EXPECT_EQ(view.y2, 767);
  // (512, 384) is half of 1024 x 768, so it maps to the origin.
  view.put_point(512, 384, kView2dBatchRed);
  EXPECT_FLOAT_EQ(vertex(0).position.x, 0);
  EXPECT_FLOAT_EQ(vertex(0).position.y, 0);
  // A second init keeps the batch and empties it.
  Plane* before = view.batch();
  view.init();
  EXPECT_EQ(view.batch(), before);
  EXPECT_EQ(batch().vertex_count, 0);
}

// ---------------------------------------------------------------------------
// Screen scaling

namespace {

// A struct, so that Rect is public and the printer outside the class can name it.
struct ScaleTest : BatchTest {
  struct Rect {
    i16 x1, y1, x2, y2;
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  // Ask for both factors or for neither: a non-null `fx` makes the one statement below write
  // through `fy` as well.
  static Rect scaled(Rect r, float* fx = nullptr, float* fy = nullptr) {
    Rect o{};
    float a, b;
    View2D::scale_rect(r.x1, r.y1, r.x2, r.y2, &a, &b, &o.x1, &o.y1, &o.x2, &o.y2);
    if (fx) *fx = a, *fy = b;
    return o;
  }
};

// GoogleTest finds this by argument lookup, so it must stay in Rect's own namespace; a failed
// comparison then prints the four numbers.
void PrintTo(const ScaleTest::Rect& r, std::ostream* os) { *os << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2; }

}  // namespace

TEST_F(ScaleTest, ModeZeroLeavesRectanglesAlone) {
  float fx = 0, fy = 0;
  EXPECT_EQ(scaled({13, 17, 100, 51}, &fx, &fy), (Rect{13, 17, 100, 51}));
  EXPECT_EQ(fx, 1.0f);
  EXPECT_EQ(fy, 1.0f);
}

TEST_F(ScaleTest, LargerModesScaleFromTheDesign) {
  set_screen_mode(2);
  float fx = 0, fy = 0;
  // The factor applies to the pixel count, not to the last pixel: 640 x 1.6 = 1024 columns, which
  // end at 1023.
  EXPECT_EQ(scaled({0, 0, 639, 479}, &fx, &fy), (Rect{0, 0, 1023, 767}));
  EXPECT_FLOAT_EQ(fx, 1.6f);
  EXPECT_FLOAT_EQ(fy, 1.6f);
  // The scaled width is R(fx * w) wherever the rectangle lies.
  set_screen_mode(1);
  // Rounding the two edges separately would let the width vary: at x = 6 they would be 7.5 and
  // 21.25, rounded to 8 and 21, only 13 columns.
  for (i16 x = 0; x < 40; ++x) {
    const Rect r = scaled({x, x, i16(x + 10), i16(x + 2)});
    EXPECT_EQ(r.x2 - r.x1 + 1, 14) << x;  // 11 x 1.25 = 13.75
    EXPECT_EQ(r.y2 - r.y1 + 1, 4) << x;   // 3 x 1.25 = 3.75
  }
}

TEST_F(ScaleTest, RescaleFromADesignMode) {
  set_screen_mode(2);
  Rect o{};
  // Mode 1 is 800 x 600, so the factor to the current 1024 x 768 is 1.28.
  View2D::rescale_rect_from_mode(0, 0, 799, 599, 1, &o.x1, &o.y1, &o.x2, &o.y2);
  EXPECT_EQ(o, (Rect{0, 0, 1023, 767}));
  View2D::rescale_rect_from_mode(5, 6, 70, 80, 2, &o.x1, &o.y1, &o.x2, &o.y2);  // already that mode
  EXPECT_EQ(o, (Rect{5, 6, 70, 80}));
  // Numbers that name no smaller design mode leave the rectangle as given.
  for (i8 mode : {3, 5, -1}) {
    View2D::rescale_rect_from_mode(5, 6, 70, 80, mode, &o.x1, &o.y1, &o.x2, &o.y2);
    EXPECT_EQ(o, (Rect{5, 6, 70, 80})) << int(mode);
  }
}

TEST_F(ScaleTest, CentredKeepsTheInputSpan) {
  set_screen_mode(2);
  Rect o{};
  float fx, fy;
  // Of the 160 scaled columns 99 are used, with 30 of the 61 spare ones on the left: 160 + 30 =
  // 190. Of the 80 rows 49 are used, with 15 spare above: 175.
  View2D::scale_rect_centred(100, 100, 199, 149, &fx, &fy, &o.x1, &o.y1, &o.x2, &o.y2);
  // Scaled: (160, 160, 319, 239); a 99 x 49 span centred in it.
  EXPECT_EQ(o, (Rect{190, 175, 288, 223}));
}

TEST_F(ScaleTest, TrianglesFollowTheirBox) {
  i16 x[3], y[3];
  float fx, fy;
  View2D::scale_triangle(10, 10, 30, 20, 10, 30, &fx, &fy, &x[0], &y[0], &x[1], &y[1], &x[2], &y[2]);
  EXPECT_EQ(x[1], 30);  // mode 0: unchanged
  set_screen_mode(2);
  // The box is scaled as a rectangle and each corner keeps its relative place in it. (30, 20) is
  // on the right edge and halfway down, so it becomes (49, 32) in whole numbers.
  View2D::scale_triangle(10, 10, 30, 20, 10, 30, &fx, &fy, &x[0], &y[0], &x[1], &y[1], &x[2], &y[2]);
  // Box (10, 10, 30, 30) scales to (16, 16, 49, 49).
  EXPECT_EQ(x[0], 16);
  EXPECT_EQ(y[0], 16);
  EXPECT_EQ(x[1], 49);
  EXPECT_EQ(y[1], 16 + (49 - 16) * 10 / 20);
  EXPECT_EQ(x[2], 16);
  EXPECT_EQ(y[2], 49);
  // A flat triangle has no height to interpolate over.
  View2D::scale_triangle(10, 10, 30, 10, 20, 10, &fx, &fy, &x[0], &y[0], &x[1], &y[1], &x[2], &y[2]);
  EXPECT_EQ(y[0], y[1]);
  EXPECT_EQ(x[2], 16 + (49 - 16) / 2);
}

// ---------------------------------------------------------------------------
// Actors

namespace {

struct View2DActorTest : BatchTest {
  void SetUp() override {
    BatchTest::SetUp();
    for (Actor& a : actors) a.init();
  }
  // The view keeps pointers to these and does not own them. TearDown closes the view while they
  // still exist; as members of the derived class they are destroyed before it.
  Actor actors[21];
};

}  // namespace

TEST_F(View2DActorTest, PutActorPlacesItUntilTheBatchIsEmptied) {
  Actor* a = &actors[0];
  // An actor's position is centred like a point's, with no half pixel added. The angles and the
  // scale are handed on unchanged.
  ASSERT_EQ(view.put_actor(100, 50, 0, &a, 0.5f, 1.5f, 2.5f, 3.0f), 1);
  Vector3 p;
  a->get_position(p);
  EXPECT_FLOAT_EQ(p.x, 100.0f - 320);
  EXPECT_FLOAT_EQ(p.y, 50.0f - 240);
  EXPECT_FLOAT_EQ(p.z, view.far_orthographic / 2);
  float a1, a2, a3;
  a->get_angles(a1, a2, a3);
  EXPECT_EQ(a1, 0.5f);
  EXPECT_EQ(a2, 1.5f);
  EXPECT_EQ(a3, 2.5f);
  EXPECT_EQ(a->scale, 3.0f);
  EXPECT_EQ(a->sector, view.batch_sector());
  // Twenty more make 21 in all, and they are kept in the order they were put.
  for (int i = 1; i <= 20; ++i) {
    Actor* more = &actors[i];
    view.put_actor(0, 0, 0, &more, 0, 0, 0, 1);
  }
  EXPECT_EQ(view.actor_count(), 21);
  EXPECT_EQ(view.actor(0), a);
  EXPECT_EQ(view.actor(20), &actors[20]);
  // A pointer to a null actor and a null pointer are both refused, and neither is counted.
  Actor* none = nullptr;
  EXPECT_EQ(view.put_actor(0, 0, 0, &none, 0, 0, 0, 1), 0);
  EXPECT_EQ(view.put_actor(0, 0, 0, nullptr, 0, 0, 0, 1), 0);
  view.clear_batch();
  EXPECT_EQ(view.actor_count(), 0);
  EXPECT_EQ(view.actor(0), nullptr);
  // Emptying the batch also takes the actor out of the sector, so it keeps no pointer into the
  // batch scene.
  EXPECT_EQ(a->sector, nullptr);
}

TEST_F(BatchTest, MeshKeepsItsMaterialsAndLandsAtTheScreenPointOfTheViewport) {
  // With a 256 x 192 viewport the centre is (128, 96), so positions still based on the screen's
  // 320 and 240 would stand out.
  view.set_viewport(nullptr, nullptr, 0, 0, 255, 191);  // an effect's target, not the screen
  ASSERT_EQ(view.put_quad(0, 0, 1, 1, kView2dBatchRed), 1);
  Plane* mesh = new_effect_quad(256, 192, 0.75f, 2);
  mesh->materials[1].shade_mode = 57;
  Plane wrong_format(1, 0);
  wrong_format.init(0, 0, 0, 0);
  wrong_format.add_vertices(1, 0);
  EXPECT_EQ(view.put_mesh(wrong_format, 0, 0), 0);
  for (bool tinted : {false, true}) {
    view.clear_batch();
    // This quad comes first so that the mesh does not start at zero: its vertices begin at 4 and
    // its materials at 1, which shows that indices are shifted when copied.
    ASSERT_EQ(view.put_quad(0, 0, 1, 1, kView2dBatchRed), 1);
    mesh->set_flag_bit4(tinted);
    // The colour is set in both rounds but reaches the material's tint only with the flag on;
    // otherwise the tint is white.
    mesh->set_color(kView2dBatchBlue);
    ASSERT_EQ(view.put_mesh(*mesh, 10, 0), 1);
    ASSERT_EQ(batch().vertex_count, 8);
    EXPECT_FLOAT_EQ(vertex(4).position.x, 10 - 0.5f - 128);
    EXPECT_FLOAT_EQ(vertex(4).position.y, -0.5f - 96);
    EXPECT_FLOAT_EQ(vertex(6).position.x, 10 + 255.5f - 128);
    EXPECT_FLOAT_EQ(vertex(6).v, 0.75f);
    ASSERT_EQ(batch().material_count, 3);
    EXPECT_EQ(batch().materials[2].shade_mode, 57u);
    EXPECT_EQ(batch().materials[1].tint, tinted ? kView2dBatchBlue : ColorRGBA(255, 255, 255, 255)) << tinted;
    // The mesh's second material draws its own copy of the two triangles.
    ASSERT_EQ(batch().triangle_count, 6);
    // Triples 0 and 1 are the red quad, 2 and 3 the mesh's first material. Triple 4 is the mesh's
    // (0, 3, 1) moved up by the 4 vertices before it.
    EXPECT_EQ(primitive(4), (std::vector<u16>{4, 7, 5}));
    EXPECT_EQ(batch().triangle_materials[4], 2);
  }
  // put_mesh does not take the mesh over, so it is deleted here.
  delete mesh;

  // The last mesh put was tinted, yet the batch's own flag is still clear; only set_tinted turns
  // that on, and it leaves the batch's colour white.
  EXPECT_FALSE(batch().flags & Plane::kFlagBit4);
  view.set_tinted(true);
  EXPECT_TRUE(batch().flags & Plane::kFlagBit4);
  EXPECT_EQ(batch().color, ColorRGBA(255, 255, 255, 255));
}
