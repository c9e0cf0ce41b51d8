// Planar reflections on the headless device: the stencil mirror and the
// reflection texture pass, with a fake view and reflection views.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/dynamic_texture.h"
#include "mesh_device.h"

using namespace meshtest;

namespace {

constexpr u32 kPlaneReflectGreen = 0x00FF00;

// A horizontal mirror triangle at z = 0.5, facing +z, over the lower left of
// the screen: corners (-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5).
void mirror(Plane& p, u32 effect) {
  p.init(3, 1, 1, 1);
  auto* v = p.vertex_records<PlaneVertex1>();
  v[0] = PlaneVertex1{{-0.5f, -0.5f, 0.5f}, {0, 0, 1}, 0xFFFFFFFFu, 0, 0};
  v[1] = PlaneVertex1{{0.5f, -0.5f, 0.5f}, {0, 0, 1}, 0xFFFFFFFFu, 0, 0};
  v[2] = PlaneVertex1{{-0.5f, 0.5f, 0.5f}, {0, 0, 1}, 0xFFFFFFFFu, 0, 0};
  p.set_triangle(0, 0, 0, 1, 2);
  show_vertex_colours(p.materials[0]);
  p.materials[0].effect = effect;
  p.materials[0].reflection_level = 0.5f;
}

// Fills the screen green wherever the stencil holds 1.
void paint_stencil_ones() {
  Sys3D& d = sys3d;
  struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
  } quad[4] = {{0, 0, 0.5f, 1, 0xFF00FF00u},
               {640, 0, 0.5f, 1, 0xFF00FF00u},
               {0, 480, 0.5f, 1, 0xFF00FF00u},
               {640, 480, 0.5f, 1, 0xFF00FF00u}};
  d.set_stencil_enable(1);
  d.set_render_state(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  d.set_render_state(D3DRS_STENCILREF, 1);
  d.set_render_state(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  d.set_z_enable(0);
  d.set_lighting(0);
  d.set_alpha_blend_enable(0);
  d.set_cull_mode(D3DCULL_NONE);
  d.set_color_write_enable(0xF);
  d.set_texture(0, nullptr);
  d.set_color_op(0, D3DTOP_SELECTARG1);
  d.set_color_arg1(0, D3DTA_DIFFUSE);
  d.set_color_op(1, D3DTOP_DISABLE);
  d.device->SetVertexShader(nullptr);
  d.device->SetPixelShader(nullptr);
  d.device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  d.device->BeginScene();
  d.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  d.device->EndScene();
  d.set_stencil_enable(0);
}

class PlaneReflect : public MeshDeviceSuite {
 protected:
  void SetUp() override {
    MeshDeviceSuite::SetUp();
    view.data.camera = MeshCamera{0, 0, 10, 0.5f, 0.3f, 0, 50};
    view.data.eye = Vector3(0, 0, 10);
    view.data.near_distance = 1;
    view.data.has_scene = 1;
  }
};

Matrix4 seen_view{};
u8 seen_reflection_pass = 0;
u32 seen_cull = 0;

void remember_device() {
  seen_view = sys3d.view_matrix;
  seen_reflection_pass = sys3d.reflection_pass;
  seen_cull = sys3d.render_states.value[RenderStateBlock::kCullMode];
}

// A clip-space point through the texture matrix, as (u, v).
std::pair<float, float> to_texture(const D3DMATRIX& m, float x, float y) {
  const float u = x * m._11 + y * m._21 + m._41, v = x * m._12 + y * m._22 + m._42;
  const float w = x * m._14 + y * m._24 + m._44;
  return {u / w, v / w};
}

}  // namespace

TEST_F(PlaneReflect, OnlyANonZeroLevelIsReflective) {
  Plane p(1, 0);
  mirror(p, 26);
  EXPECT_TRUE(p.has_reflective_material());
  p.materials[0].reflection_level = 0.0f;
  EXPECT_FALSE(p.has_reflective_material());
}

TEST_F(PlaneReflect, TheMirrorMarksItsPixelsAndRendersTheMirroredScene) {
  if (sys3d.stencil_bits == 0) GTEST_SKIP() << "no stencil buffer";
  Plane none(1, 0);
  mirror(none, 2);
  none.render_mirror(*view.handle());
  EXPECT_TRUE(seam.calls.empty());  // no mirror material: nothing happens

  Plane p(1, 0);
  mirror(p, 26);
  seam.on_reflect = remember_device;
  p.render_mirror(*view.handle());
  const std::vector<std::string> calls = {"mirror view", "no fog", "reflect", "destroy"};
  EXPECT_EQ(seam.calls, calls);
  EXPECT_FLOAT_EQ(seam.mirror_height, 0.5f);
  // The reflected camera: the orbit point under the mirror, tilted the
  // other way, not rolled.
  EXPECT_FLOAT_EQ(seam.reflected_camera.z, -9);
  EXPECT_NEAR(seam.reflected_camera.pitch, -0.3f, 1e-5);
  EXPECT_NEAR(seam.reflected_camera.yaw, 0.5f, 1e-5);
  EXPECT_NEAR(std::sin(seam.reflected_camera.roll), 0, 1e-5);
  ASSERT_EQ(seam.made.size(), 1u);
  ASSERT_EQ(seam.made[0]->clip_planes.size(), 1u);
  EXPECT_FLOAT_EQ(seam.made[0]->clip_planes[0].c, 1);
  // While the scene was drawn: the mirrored view, counter-clockwise culling.
  EXPECT_FLOAT_EQ(seen_view._33, -1);
  EXPECT_FLOAT_EQ(seen_view._43, 1);
  EXPECT_EQ(seen_cull, u32(D3DCULL_CCW));
  // Afterwards everything is as before.
  EXPECT_EQ(sys3d.view_matrix, identity_matrix);
  EXPECT_EQ(sys3d.render_states.value[RenderStateBlock::kCullMode], u32(D3DCULL_CW));
  EXPECT_EQ(sys3d.render_states.value[RenderStateBlock::kStencilEnable], 0u);
  EXPECT_EQ(sys3d.render_states.value[RenderStateBlock::kColorWriteEnable], 0xFu);
  EXPECT_EQ(pixel(224, 312), 0u);  // no colour was written

  // Stencil 1 exactly under the mirror triangle.
  paint_stencil_ones();
  EXPECT_EQ(pixel(224, 312), kPlaneReflectGreen);
  EXPECT_EQ(pixel(170, 350), kPlaneReflectGreen);
  EXPECT_EQ(pixel(416, 168), 0u);  // beyond the long edge
  EXPECT_EQ(pixel(10, 10), 0u);
  EXPECT_EQ(pixel(600, 400), 0u);
}

TEST_F(PlaneReflect, ReflectionTextureFromTheReflectingSideOnly) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(sys3d.device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                        nullptr),
            D3D_OK);
  DynamicTexture target;  // holds a reference of its own
  texture->AddRef();
  target.texture = texture;
  target.width = target.height = 64;
  sys3d.create_shadow_depth_surface(32, 128);
  IDirect3DSurface9* back = nullptr;
  sys3d.device->GetRenderTarget(0, &back);

  Plane p(1, 0);
  mirror(p, 0);
  D3DMATRIX m{};
  view.data.eye = Vector3(0, 0, 0.25f);  // below the mirror
  EXPECT_FALSE(p.render_reflection_texture(0, *view.handle(), target, &m));
  EXPECT_TRUE(seam.calls.empty());
  EXPECT_EQ(sys3d.shadow_depth_width, 32u);

  view.data.eye = Vector3(0, 0, 10);
  seam.on_reflect = remember_device;
  ASSERT_TRUE(p.render_reflection_texture(0, *view.handle(), target, &m));
  const std::vector<std::string> calls = {"texture view", "user plane 0", "reflect", "destroy"};
  EXPECT_EQ(seam.calls, calls);
  EXPECT_TRUE(seam.had_layers);
  EXPECT_EQ(seen_reflection_pass, 1);
  EXPECT_EQ(sys3d.reflection_pass, 0);
  EXPECT_FLOAT_EQ(seam.user_plane.d, -0.5f + 0.0001f);
  // The shared depth surface grew to the larger of each side.
  EXPECT_EQ(sys3d.shadow_depth_width, 64u);
  EXPECT_EQ(sys3d.shadow_depth_height, 128u);
  // The targets, the view and the scene settings are back.
  IDirect3DSurface9* now = nullptr;
  sys3d.device->GetRenderTarget(0, &now);
  EXPECT_EQ(now, back);
  if (now) now->Release();
  EXPECT_EQ(sys3d.view_matrix, identity_matrix);
  EXPECT_TRUE(seam.stencil);
  EXPECT_EQ(view.fog_on, 1u);
  // With the identity projection the matrix is the clip-to-texture one.
  auto [u1, v1] = to_texture(m, 1, 1);
  auto [u0, v0] = to_texture(m, -1, -1);
  EXPECT_FLOAT_EQ(u1, 1);
  EXPECT_FLOAT_EQ(v1, 0);
  EXPECT_FLOAT_EQ(u0, 0);
  EXPECT_FLOAT_EQ(v0, 1);

  // Without user clip planes a near plane along the mirror cuts what lies
  // behind it...
  const i32 planes = sys3d.clip_planes;
  sys3d.clip_planes = 0;
  view.data.far_distance = 100;
  ASSERT_TRUE(p.render_reflection_texture(0, *view.handle(), target, &m));
  EXPECT_FLOAT_EQ(m._33, 1 / (1 - 0.5f / 100));  // mirror 0.5 ahead, far 100
  EXPECT_FLOAT_EQ(m._43, -0.5f / (1 - 0.5f / 100));
  EXPECT_FLOAT_EQ(m._34, 1);
  // ...unless the mirror is seen edge on: then the plain mirrored view.
  view.view = Matrix4(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
  ASSERT_TRUE(p.render_reflection_texture(0, *view.handle(), target, &m));
  EXPECT_TRUE(std::isfinite(m._33));
  EXPECT_FLOAT_EQ(m._11, 0.5f);
  EXPECT_FLOAT_EQ(m._34, 0);
  sys3d.clip_planes = planes;

  // No target, or a material out of range: nothing.
  seam.calls.clear();
  EXPECT_FALSE(p.render_reflection_texture(1, *view.handle(), target, &m));
  safe_release(target.texture);
  EXPECT_FALSE(p.render_reflection_texture(0, *view.handle(), target, &m));
  EXPECT_TRUE(seam.calls.empty());
  if (back) back->Release();
  texture->Release();
  sys3d.release_shadow_depth_surface();
}

// The oblique projection against a real perspective one: the mirror is the
// near plane, what lies past it keeps depths in [0, 1] up to the far corner,
// the eye's side is cut, and x, y and w are those of the plain projection.
TEST(ObliqueNearProjection, TheMirrorBecomesTheNearPlane) {
  Matrix4 plain;
  D3DXMatrixPerspectiveFovLH(&plain, 1.2f, 4.0f / 3.0f, 1, 1000);
  // A floor 150 units ahead, tilted towards the eye (facing it).
  Vector3 normal(0, -0.6f, -0.8f);
  PlaneEq mirror;
  plane_from_point_normal(mirror, Vector3(0, 0, 150), normal);
  Matrix4 p = plain;
  ASSERT_TRUE(oblique_near_projection(mirror, 1000, p));
  auto project = [](const Matrix4& m, const Vector3& v) {
    const float z = v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43;
    const float w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
    return std::pair<float, float>{z / w, w};
  };
  struct Case {
    Vector3 point;
    float min_depth, max_depth;
  } cases[] = {
      {{0, 0, 150}, -1e-4f, 1e-4f},         // on the mirror
      {{0, 30, 127.5f}, -1e-4f, 1e-4f},     // on the mirror, higher up
      {{0, 0, 140}, -10, -1e-3f},           // on the eye's side: cut
      {{0, -50, 300}, 1e-3f, 1},            // past the mirror
      {{-700, -500, 990}, 1e-3f, 1.0001f},  // past it, in the far corner
  };
  for (const Case& c : cases) {
    const auto [depth, w] = project(p, c.point);
    EXPECT_GE(depth, c.min_depth) << c.point.x << ", " << c.point.y << ", " << c.point.z;
    EXPECT_LE(depth, c.max_depth) << c.point.x << ", " << c.point.y << ", " << c.point.z;
    EXPECT_FLOAT_EQ(w, project(plain, c.point).second);
  }
  EXPECT_EQ(p._11, plain._11);
  EXPECT_EQ(p._22, plain._22);

  // Seen edge on, or beyond the far corner: the projection stays as it was.
  PlaneEq edge_on(1, 0, 0, -5), beyond;
  plane_from_point_normal(beyond, Vector3(0, 0, 5000), Vector3(0, 0, -1));
  for (const PlaneEq& refused : {edge_on, beyond}) {
    Matrix4 q = plain;
    EXPECT_FALSE(oblique_near_projection(refused, 1000, q));
    EXPECT_EQ(q, plain);
  }
}
