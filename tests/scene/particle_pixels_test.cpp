// A particle quad drawn by the device: a one-particle effect facing the
// screen shows its colour centred where the emitter projects.
#include "mesh/plane_vertex.h"
#include "particle_fixture.h"
#include "scene_device.h"

using namespace scenetest;
using namespace particletest;

namespace {

class ParticlePixels : public ViewTest {
 protected:
  // The emitter's mesh drawn in world space with its vertex colours.
  void draw(Plane& plane) {
    sys3d.set_lighting(0);
    begin_vertex_colour_frame(false);
    if (HasFatalFailure()) return;
    dev->SetFVF(plane_vertex_fvf(4));
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(plane.vertex_count), UINT(plane.triangle_count),
                                          plane.triangles, D3DFMT_INDEX16, plane.get_vertex_data(), 24),
              D3D_OK);
    dev->EndScene();
  }
};

}  // namespace

TEST_F(ParticlePixels, ScreenFacingQuadIsCentredOnTheEmitter) {
  ASSERT_EQ(plane_vertex_size(4), 24u);
  ClockScope clock(1000, 16);
  auto e =
      compiled(one_sequence("Lifetime = 100\nEmitRate = 120\nNumParticles = 1\nFollowCamera = 1\n"
                            "Initial Size = 20\nInitial Color = RGBA(255, 0, 0, 255)"));
  e->mode = 0;
  e->position = e->previous_position = Vector3{0, 10, 5};
  e->start();
  view.get_view_matrix();  // the camera node placed for this camera
  e->process(1.0f / 60, &view);
  ASSERT_EQ(e->plane->vertex_count, 4);
  draw(*e->plane);

  i32 vx = 0, vy = 0;
  ASSERT_TRUE(view.project_point(Vector3{0, 10, 5}, &vx, &vy, nullptr));
  EXPECT_EQ(back_buffer_rgb(vx, vy), 0xFF0000u);
  i32 left = vx, right = vx, top = vy, bottom = vy;
  while (left > 0 && back_buffer_rgb(left - 1, vy) == 0xFF0000u) --left;
  while (right < 639 && back_buffer_rgb(right + 1, vy) == 0xFF0000u) ++right;
  while (top > 0 && back_buffer_rgb(vx, top - 1) == 0xFF0000u) --top;
  while (bottom < 479 && back_buffer_rgb(vx, bottom + 1) == 0xFF0000u) ++bottom;
  EXPECT_GT(right - left, 20);
  EXPECT_NEAR(left + right, 2 * vx, 2);
  EXPECT_NEAR(top + bottom, 2 * vy, 2);
  EXPECT_NEAR(right - left, bottom - top, 2);  // a square on screen
  EXPECT_EQ(back_buffer_rgb(5, 5), 0u);
}
