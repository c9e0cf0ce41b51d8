// The sky box geometry, billboards (quad, colour, placement toward the
// camera, on screen) and the effect holder.
#include <cmath>

#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/mtk.h"
#include "scene/billboard.h"
#include "scene/effect_holder.h"
#include "scene/sky_box.h"
#include "scene_device.h"

using namespace scenetest;

namespace {

const PlaneVertex3* sky_vertices(SkyBox& s) { return s.vertex_records<PlaneVertex3>(); }

// Takes a point of the billboard's local quad through the world matrix of its plane's first bone.
// That matrix is current only after update_matrix(), so call that first.
Vector3 world_of(Billboard& b, const Vector3& local) {
  Vector3 out;
  point_transform(out, local, b.get_plane()->bones[0].world_matrix());
  return out;
}

// Every billboard made here is 8 wide and 4 high. By default it is neither pulled toward the eye
// nor made to follow the camera.
void make(Billboard& b, const Vector3& at, u32 mode, float pull = 0, Vector3 follow = Vector3(0, 0, 0)) {
  b.create(at, 8, 4, nullptr, mode, 0xFF102030u, 0, pull, follow.x, follow.y, follow.z, Billboard::MaterialWords{});
}

}  // namespace

TEST(SkyBoxTest, FacesFollowTheMask) {
  SkyBox sky;
  sky.init(0);
  sky.add_materials(6);
  // An empty face mask builds nothing in the six-face form.
  sky.build(1000, 0, 0);
  EXPECT_EQ(sky.vertex_count, 0);
  EXPECT_EQ(sky.triangle_count, 0);
  // The arguments are the half size, the first material and the face mask: 5 is binary 101, which
  // picks faces 0 and 2.
  sky.build(1000, 3, 5);  // faces 0 and 2
  EXPECT_EQ(sky.vertex_format, SkyBox::kFormat);
  EXPECT_EQ(sky.half_size, 1000.0f);
  // Faces share no vertices: two faces at four vertices and two triangles each.
  ASSERT_EQ(sky.vertex_count, 8);
  ASSERT_EQ(sky.triangle_count, 4);
  const PlaneVertex3* v = sky_vertices(sky);
  EXPECT_EQ(Vector3(v[0].position), Vector3(1000, -1000, 1000));  // face 0, y = -h
  EXPECT_EQ(Vector3(v[3].position), Vector3(-1000, -1000, -1000));
  EXPECT_EQ(Vector3(v[4].position), Vector3(-1000, 1000, 1000));  // face 2, y = h
  EXPECT_EQ(v[1].v, 1.0f);
  EXPECT_EQ(v[2].u, 1.0f);
  EXPECT_EQ(v[2].w, 1.0f);
  EXPECT_EQ(v[5].color, 0xFFFFFFFFu);
  EXPECT_EQ(sky.triangle_materials[0], 3);
  EXPECT_EQ(sky.triangle_materials[1], 3);
  // Materials are handed out in the order faces are built, not by face number: face 2 is the
  // second one built and gets 3 + 1 = 4, not 5.
  EXPECT_EQ(sky.triangle_materials[2], 4);
  const u16* t = sky.triangles;
  // The second face's six indices repeat the pattern 0, 1, 2, 2, 1, 3 with 4 added, since its
  // vertices start at 4.
  EXPECT_EQ(std::vector<u16>(t + 6, t + 12), (std::vector<u16>{4, 5, 6, 6, 5, 7}));
}

TEST(SkyBoxTest, CubeSharesEightVerticesWithCubeCoordinates) {
  SkyBox sky;
  sky.init(1);
  EXPECT_EQ(sky.vertex_format, 3);
  sky.add_materials(1);
  // The mask is 0 here too, yet the cube is built whole: this form does not look at the face mask.
  sky.build(2, 0, 0);
  ASSERT_EQ(sky.vertex_count, 8);
  ASSERT_EQ(sky.triangle_count, 12);
  const PlaneVertex3* v = sky_vertices(sky);
  for (int i = 0; i < 8; ++i) {
    const D3DVECTOR& p = v[i].position;
    // Every corner has three coordinates of size 2, which add up to 6.
    EXPECT_EQ(std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z), 6.0f) << i;
    // The texture coordinates are the position with its axes reordered: (u, v, w) = (-y, z, x).
    // Corner 0 at (-2, 2, 2) thus has (-2, 2, -2).
    EXPECT_EQ(v[i].u, -p.y) << i;
    EXPECT_EQ(v[i].v, p.z) << i;
    EXPECT_EQ(v[i].w, p.x) << i;
  }
  EXPECT_EQ(Vector3(v[0].position), Vector3(-2, 2, 2));
  EXPECT_EQ(Vector3(v[6].position), Vector3(2, -2, -2));
  EXPECT_EQ(std::vector<u16>(sky.triangles, sky.triangles + 3), (std::vector<u16>{1, 4, 3}));
  EXPECT_EQ(std::vector<u16>(sky.triangles + 33, sky.triangles + 36), (std::vector<u16>{6, 5, 7}));
  // A second build appends with its indices offset.
  sky.build(2, 0, 0);
  // Index 36 is the first of the second cube: twelve triangles of three indices come before it,
  // and eight vertices are already in use.
  EXPECT_EQ(sky.triangles[36], 1 + 8);
}

TEST(BillboardTest, CreateOnceAndColourRoundTrip) {
  Billboard b;
  make(b, Vector3(1, 2, 3), 1);
  Plane* first = b.get_plane();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->owner_kind, 5u);
  EXPECT_EQ(first->vertex_count, 4);
  EXPECT_EQ(first->triangle_count, 2);
  EXPECT_EQ(first->material_count, 1);
  EXPECT_EQ(std::vector<u16>(first->triangles, first->triangles + 6), (std::vector<u16>{0, 1, 2, 2, 1, 3}));
  // A billboard that already exists ignores create(): plane, position and colour below are still
  // those of the first call.
  b.create(Vector3(9, 9, 9), 1, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, Billboard::MaterialWords{});
  EXPECT_EQ(b.get_plane(), first);
  EXPECT_EQ(b.position, Vector3(1, 2, 3));
  EXPECT_EQ(b.color(), 0xFF102030u);
  b.set_color(0x80AABBCCu);
  EXPECT_EQ(b.color(), 0x80AABBCCu);
  const auto* v = reinterpret_cast<const PlaneVertex4*>(first->get_vertex_data());
  // set_color() writes to the vertices themselves; the last one is checked to show that the change
  // reaches past the first.
  EXPECT_EQ(v[3].color, 0x80AABBCCu);
  // In memory: blue, green, red, alpha.
  const u8* bytes = reinterpret_cast<const u8*>(&v[0].color);
  EXPECT_EQ(bytes[0], 0xCC);
  EXPECT_EQ(bytes[2], 0xAA);
  EXPECT_EQ(b.anchor_position(), Vector3(1, 2, 3));
  b.release(0);
  EXPECT_EQ(b.get_plane(), nullptr);
  EXPECT_FALSE(b.is_created());
}

TEST_F(ViewTest, BillboardQuadLiesInItsModesPlane) {
  Camera3D c;
  // Both angles differ from zero, so a quad that was not turned, or was tilted by the camera's
  // pitch, would fail the checks below.
  c.x = 0, c.y = 0, c.z = 0, c.h_dir = 0.3f, c.v_dir = 0.4f, c.dist = 100;
  view.set_camera(&c);
  // Mode 1: the flat corners (z = 0) are scaled height on x, width on y.
  Billboard flat, upright;
  make(flat, Vector3(10, 20, 30), 1);
  make(upright, Vector3(10, 20, 30), 2);
  const auto* fv = reinterpret_cast<const PlaneVertex4*>(flat.get_plane()->get_vertex_data());
  const auto* uv = reinterpret_cast<const PlaneVertex4*>(upright.get_plane()->get_vertex_data());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fv[i].position.z, 0.0f);
    EXPECT_EQ(uv[i].position.x, 0.0f);
  }
  // Places the quad for this view; world_of() reads the matrix this call leaves behind.
  upright.update_matrix(view);
  // Mode 2 turns about the vertical only: the quad's height stays upright.
  const Vector3 top = world_of(upright, Vector3(0, 0, 0.5f)), bottom = world_of(upright, Vector3(0, 0, -0.5f));
  EXPECT_NEAR(top.x - bottom.x, 0, 1e-4f);
  EXPECT_NEAR(top.y - bottom.y, 0, 1e-4f);
  EXPECT_NEAR(top.z - bottom.z, 4, 1e-4f);  // its height
  const Vector3 left = world_of(upright, Vector3(0, -0.5f, 0)), right = world_of(upright, Vector3(0, 0.5f, 0));
  const Vector3 across = right - left;
  // A turn about the vertical spreads the width over x and y, so its length is taken from both.
  EXPECT_NEAR(std::sqrt(across.x * across.x + across.y * across.y), 8, 1e-4f);  // its width
  EXPECT_NEAR(across.z, 0, 1e-4f);
  const Vector3 centre = world_of(upright, Vector3(0, 0, 0));
  // Without pull or follow the centre stays at the given position.
  EXPECT_NEAR(centre.x, 10, 1e-4f);
  EXPECT_NEAR(centre.z, 30, 1e-4f);
}

TEST_F(ViewTest, BillboardPullAndFollow) {
  Camera3D c;
  c.x = 0, c.y = 0, c.z = 0, c.h_dir = 0, c.v_dir = 0, c.dist = 100;  // eye at (-100, 0, 0)
  view.set_camera(&c);
  // The eye is derived from the camera, so the matrices are brought up to date before it is read.
  view.update_matrices();
  const Vector3 eye = view.eye;

  Billboard pulled;
  make(pulled, Vector3(100, 0, 0), 0, 50);
  pulled.update_matrix(view);
  const Vector3 at = world_of(pulled, Vector3(0, 0, 0));
  // The eye is at x = -100 and the billboard at x = 100, so a pull of 50 moves it to 50.
  EXPECT_NEAR(at.x, 50, 1e-3f);  // 50 units toward the eye

  // A camera standing on the position: no pull, no NaN.
  Billboard on_eye;
  // The direction from here to the eye has length zero and cannot be normalised, so the pull has
  // to be left out.
  make(on_eye, eye, 0, 50);
  on_eye.update_matrix(view);
  const Vector3 still = world_of(on_eye, Vector3(0, 0, 0));
  EXPECT_EQ(still, eye);

  // Follow (1, 1, 0): x and y move with the camera, the height stays.
  Billboard sun;
  // Each follow factor scales the eye's coordinate on its axis before it is added to the position.
  // x starts at 5 - 100 = -95 and becomes 5 + 200 = 205 once the camera has moved by 300; z has
  // factor 0.
  make(sun, Vector3(5, 6, 700), 0, 0, Vector3(1, 1, 0));
  sun.update_matrix(view);
  const Vector3 before = world_of(sun, Vector3(0, 0, 0));
  c.x = 300, c.y = -200;
  view.set_camera(&c);
  // The camera has changed since the last placement, and the billboard moves only when it is
  // placed again.
  sun.update_matrix(view);
  const Vector3 after = world_of(sun, Vector3(0, 0, 0));
  EXPECT_NEAR(after.x - before.x, 300, 1e-3f);
  EXPECT_NEAR(after.y - before.y, -200, 1e-3f);
  EXPECT_NEAR(after.z, 700, 1e-3f);
  // The centre depends on the eye as soon as the billboard follows it, which is why the view is
  // passed in.
  const Vector3 sc = sun.sphere_center(view);
  EXPECT_NEAR(sc.x, 5 + view.eye.x, 1e-3f);
  EXPECT_EQ(sc.z, 700.0f);
  EXPECT_EQ(sun.sphere_radius(), 4.0f);
}

TEST_F(ViewTest, EffectHolderNeverHoldsAnEffect) {
  EffectHolder h;
  EXPECT_EQ(h.load(kEffectHolderFile), D3D_OK);  // no device: nothing done
  h.set_device(sys3d.device);
  // An empty name counts as nothing to load and succeeds, even with a device set.
  EXPECT_EQ(h.load(""), D3D_OK);
  // With a device and a file name the load fails, and it must leave `effect` null.
  EXPECT_TRUE(FAILED(h.load(kEffectHolderFile)));
  EXPECT_EQ(h.effect, nullptr);
  // Releasing also forgets the device, so a later load would need set_device() again.
  h.release();
  EXPECT_EQ(h.device, nullptr);
}
