// Curves: their points and tangents, reversing, the city's and the place's
// lists, the stored forms, and picking points on the screen.
#include <filesystem>

#include "app/vga_buf.h"
#include "city_fixture.h"
#include "core/camera3d.h"
#include "core/file.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/gfx/d3d9.h"
#include "scene/view3d.h"
#include "world/city/curve.h"

namespace citytest {
namespace {

// Checks each component to within 1e-3. It uses EXPECT, so one miss still lets the other
// components and later checks run; `what` names the failing case.
void expect_near(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

// The curve array is shared between tests, so TearDown empties it; otherwise one test's curves
// would shift the next one's slot numbers. Removing CURVES.SAV does nothing when a test never
// wrote it.
class CurveTest : public CityTest {
 protected:
  void TearDown() override {
    curve_array.deinit();
    std::filesystem::remove("CURVES.SAV");
    CityTest::TearDown();
  }
};

TEST_F(CurveTest, PointsTangentsAndReversing) {
  const Vector3 p0(0, 0, 0), p3(30, 60, 90);
  const i16 line = curve_array.add_straight(p0, p3, 0, 0);
  // Controls at thirds of a straight line: a = b = 0 and c = p3 - p0.
  const i16 even = curve_array.add_bezier(p0, Vector3(10, 20, 30), Vector3(20, 40, 60), p3, 0, 0);
  const i16 bent = curve_array.add_bezier(p0, Vector3(0, 100, 0), Vector3(50, 0, -20), p3, 0, 0);
  CurveBezier& e = *curve_array[even]->as_bezier();
  // The coefficients are those of a·t³ + b·t² + c·t + start. Here c = 3·(10, 20, 30) = (30, 60,
  // 90), which already reaches the end at t = 1, so nothing is left for a and b.
  expect_near(e.a, Vector3(0, 0, 0), "a");
  expect_near(e.b, Vector3(0, 0, 0), "b");
  expect_near(e.c, p3 - p0, "c");
  Vector3 out;
  expect_near(e.point_at(out, 0.5f), Vector3(15, 30, 45), "midpoint");
  EXPECT_EQ(curve_array[line]->as_bezier(), nullptr);
  EXPECT_NE(curve_array[line]->as_straight(), nullptr);
  // The straight tangent is the full span from start to end, not a unit vector, and is the same at
  // any t.
  expect_near(curve_array[line]->tangent_at(out, 0.7f), p3 - p0, "straight tangent");
  // At t = 0 the tangent is three times the step to the first control: 3·(0, 100, 0).
  expect_near(curve_array[bent]->tangent_at(out, 0), Vector3(0, 300, 0), "Bezier tangent at the start");

  for (i16 n : {line, even, bent}) {
    Curve& c = *curve_array[n];
    expect_near(c.point_at(out, 0), p0, "start");
    expect_near(c.point_at(out, 1), p3, "end");
    Vector3 before[5];
    // Sampled before reversing, because afterwards the point at 1 - t must equal the old point at
    // t. Quarters are exact in floating point, so t adds no rounding of its own.
    for (int i = 0; i < 5; ++i) c.point_at(before[i], float(i) / 4);
    // The selection flag belongs to the point, so reversing must carry it from the start to the
    // end.
    c.start_selected = 1;
    c.reverse();
    EXPECT_EQ(c.end_selected, 1);
    EXPECT_EQ(c.start_selected, 0);
    for (int i = 0; i < 5; ++i) expect_near(c.point_at(out, 1 - float(i) / 4), before[i], "reversed");
  }

  // Moving the selected points updates the curve.
  Curve& b = *curve_array[bent];
  // The loop left this curve reversed with its end selected. Without clearing that, the move below
  // would shift the end too. Its control1 is now the old second control (50, 0, -20), hence (50,
  // 0, -10) after the move, and its end is p0.
  b.select_none();
  EXPECT_FALSE(b.any_selected());
  b.as_bezier()->control1_selected = 1;
  b.move_selected(Vector3(0, 0, 10));
  expect_near(b.as_bezier()->control1, Vector3(50, 0, -10), "moved control");
  expect_near(b.point_at(out, 1), p0, "unmoved end");
  curve_array.toggle_all();
  EXPECT_EQ(b.as_bezier()->control1_selected, 0);
  EXPECT_EQ(b.start_selected, 1);
  curve_array.select_all();
  // This flag was set by the loop and cleared by toggle_all, so select_all has to set it again.
  EXPECT_TRUE(curve_array[line]->end_selected);
}

TEST_F(CurveTest, CityAndPlaceListsFollowAddsAndDeletes) {
  u16 city = 0;
  new_city(16, 16, &city);
  std::vector<std::pair<u16, u32>> appended, removed;
  // Only floor 2 counts as a place, so the append and remove hooks should hear of curves on that
  // floor alone.
  views.on_floor_is_place = [](u16 floor) { return floor == 2; };
  views.on_place_list_append = [&](u16 f, PlaceList l, u32 n) {
    if (l == PlaceList::curve) appended.push_back({f, n});
  };
  views.on_place_list_remove = [&](u16 f, PlaceList l, u32 n) {
    if (l == PlaceList::curve) removed.push_back({f, n});
  };
  const Vector3 o(0, 0, 0), x(100, 0, 0);
  // The three curves separate the two lists: a is in the city and the place, b in the city only,
  // and c, with city 0, in the place only.
  const i16 a = curve_array.add_straight(o, x, i16(city), 2);
  const i16 b = curve_array.add_bezier(o, o, x, x, i16(city), 3);
  const i16 c = curve_array.add_straight(o, x, 0, 2);
  EXPECT_EQ(curve_array[b]->kind, Curve::kBezier);
  EXPECT_EQ(city_array[city]->curves, (std::vector<u16>{u16(a), u16(b)}));
  EXPECT_EQ(appended, (std::vector<std::pair<u16, u32>>{{2, u32(a)}, {2, u32(c)}}));

  curve_array.del_curve(b);  // floor 3 is no place
  EXPECT_TRUE(removed.empty());
  EXPECT_TRUE(curve_array.is_deleted(b));
  curve_array.del_curve(a);
  EXPECT_EQ(removed, (std::vector<std::pair<u16, u32>>{{2, u32(a)}}));
  EXPECT_TRUE(city_array[city]->curves.empty());
  // b was freed before a, so a's slot is handed out first.
  EXPECT_EQ(curve_array.add_straight(o, x, 0, 0), a);  // the newest freed slot first
}

TEST_F(CurveTest, StoredFormsReadBackAndRefuseOtherKinds) {
  const i16 s = curve_array.add_straight(Vector3(1, 2, 3), Vector3(4, 5, 6), 3, 4);
  const i16 b = curve_array.add_bezier(Vector3(0, 0, 0), Vector3(0, 9, 0), Vector3(9, 0, 0), Vector3(9, 9, 9), 1, 0);
  curve_array[b]->as_bezier()->control2_selected = 1;
  {
    // The block ends the writing File's lifetime before the same file is opened for reading.
    File f;
    f.create("CURVES.SAV");
    ASSERT_TRUE(curve_array[s]->write(f));
    EXPECT_EQ(f.tell(), 33);
    ASSERT_TRUE(curve_array[b]->write(f));
    // The second record starts at byte 33, right after the straight one, so the position becomes
    // 128.
    EXPECT_EQ(f.tell(), 33 + 95);
  }
  File f;
  f.open("CURVES.SAV");
  // The caller owns the curve that read_curve returns; it is not put in the array, so the
  // originals stay available for comparison.
  std::unique_ptr<Curve> straight(CurveArray::read_curve(f));
  std::unique_ptr<Curve> bezier(CurveArray::read_curve(f));
  ASSERT_NE(straight, nullptr);
  ASSERT_NE(bezier, nullptr);
  EXPECT_EQ(straight->number, s);
  EXPECT_EQ(straight->floor, 4);
  expect_near(straight->end, Vector3(4, 5, 6), "straight end");
  ASSERT_NE(bezier->as_bezier(), nullptr);
  EXPECT_EQ(bezier->as_bezier()->control2_selected, 1);
  Vector3 out, want;
  expect_near(bezier->point_at(out, 0.3f), curve_array[b]->point_at(want, 0.3f), "read Bezier");
  EXPECT_EQ(CurveArray::read_curve(f), nullptr);  // the end of the file

  // A kind that is neither, and a straight record read as a Bezier curve.
  std::vector<u8> bytes = kvtest::read_file("CURVES.SAV");
  // Byte 28 lies inside the first record and holds its kind, as the fault text "kind 3" confirms.
  bytes[28] = 3;
  kvtest::write_file("CURVES.SAV", bytes);
  File g;
  g.open("CURVES.SAV");
  EXPECT_EQ(CurveArray::read_curve(g), nullptr);
  EXPECT_NE(CurveArray::read_fault.find("kind 3"), std::string::npos);
  // The refused read has moved the position, so go back to the first record. Its kind is not
  // kBezier, and the refusal must leave the number at 50.
  g.seek(0, 0);
  CurveBezier kept;
  kept.kind = Curve::kBezier;
  kept.number = 50;
  EXPECT_FALSE(kept.read(g));
  EXPECT_EQ(kept.number, 50);
}

// Picking projects the points with a view on the headless device.
class CurvePickTest : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    video_config.set_defaults();
    video_config.windowed = 1;
    video_config.width = 640;
    video_config.height = 480;
    // A failed ASSERT leaves SetUp and skips the test body, but TearDown still runs.
    ASSERT_EQ(sys3d.init(), 1) << plat::gfx_last_device_error();
    // The buffers wrap the device's own surfaces, so the device must exist first. TearDown goes
    // the other way: view, buffers, then device.
    colour.attach(sys3d.back_buffer);
    depth.attach(sys3d.depth_surface);
    view.init();
    // The far corner is inclusive: 639 and 479 for a 640 by 480 screen.
    view.set_viewport(&colour, &depth, 0, 0, 639, 479);
    Camera3D cam;
    cam.x = cam.y = cam.z = 0;
    cam.h_dir = cam.v_dir = 0;
    cam.dist = 100;
    view.set_camera(&cam);
  }
  void TearDown() override {
    view.deinit();
    colour.release();
    depth.release();
    sys3d.deinit();
    CurveTest::TearDown();
  }
  VgaBuf colour, depth;
  View3D view;
};

TEST_F(CurvePickTest, PointsArePickedWithinThreePixels) {
  const Vector3 centre(0, 0, 0);
  i32 cx = 0, cy = 0;
  // The screen position of the origin is asked of the view, so the offsets below do not depend on
  // the projection.
  ASSERT_TRUE(view.project_point(centre, &cx, &cy, nullptr));
  // Only control1 projects onto the centre; the other three points lie 40 units away.
  const i16 n = curve_array.add_bezier(Vector3(0, 40, 0), centre, Vector3(0, -40, 0), Vector3(0, 0, 40), 0, 0);
  Curve& c = *curve_array[n];
  i32 which = -1;
  const struct {
    i32 dx, dy;
    i32 which;
  } cases[] = {{0, 0, 3}, {2, -2, 3}, {3, 0, 0}, {0, -3, 0}, {-2, 2, 3}};
  for (const auto& k : cases) {
    // Number 3 is control1 and 0 means no point. An offset of 2 on both axes, about 2.83 pixels,
    // still hits, while 3 on one axis misses.
    u8* flag = c.pick_point(cx + k.dx, cy + k.dy, view, which);
    EXPECT_EQ(which, k.which) << k.dx << "," << k.dy;
    EXPECT_EQ(flag != nullptr, k.which != 0);
  }
  EXPECT_EQ(c.pick_point(cx, cy, view, which), &c.as_bezier()->control1_selected);

  // The rectangle reaches one pixel around the centre, so control1 alone is toggled and the start
  // keeps its state.
  c.toggle_in_rect(cx - 1, cy - 1, cx + 1, cy + 1, view);
  EXPECT_EQ(c.as_bezier()->control1_selected, 1);
  EXPECT_EQ(c.start_selected, 0);
  EXPECT_TRUE(c.is_visible(view));
  const i16 far = curve_array.add_straight(Vector3(-5000, 0, 0), Vector3(-5000, 10, 0), 0, 0);
  EXPECT_FALSE(curve_array[far]->is_visible(view));
}

}  // namespace
}  // namespace citytest
