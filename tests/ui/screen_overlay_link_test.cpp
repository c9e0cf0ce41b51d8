// The screen glow's overlay reaches the interface batch as one quad over
// the rectangle, blended with mode 8.
#include "core/screen_mode.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "ui/screen_overlay_link.h"
#include "ui/view_2d.h"
#include "ui_test_util.h"

TEST(ScreenOverlayLink, OverlayIsOneBlendedQuadOfTheInterfaceBatch) {
  const ScreenMode saved = screen_layout;
  set_screen_mode(1);  // 800 x 600
  view_2d.init();
  ScreenOverlayLink link;
  link.put_overlay(0, 0, 799, 599, ColorRGBA(150, 150, 150, 128), nullptr, 255, 191);
  const Plane& batch = *view_2d.batch();
  ASSERT_EQ(batch.vertex_count, 4);
  const PlaneMaterial& m = batch.materials[0];
  EXPECT_EQ(m.effect, 8u);  // the blend mode
  const PlaneVertex4* v = const_cast<Plane&>(batch).vertex_records<PlaneVertex4>();
  EXPECT_FLOAT_EQ(v[0].position.x, -0.5f - 400);
  EXPECT_FLOAT_EQ(v[2].position.x, 799.5f - 400);
  EXPECT_FLOAT_EQ(v[2].position.y, 599.5f - 300);
  EXPECT_EQ(v[0].color, 0x80969696u);
  view_2d.deinit();
  screen_layout = saved;
}
