// Skinned planes through the vertex shader builder: the bone palette upload
// and a format-7 quad that follows its bone.
#include <gtest/gtest.h>

#include "gfx/vertex_shader_builder.h"
#include "gfx/vertex_shader_fixture.h"
#include "mesh_device.h"

using namespace meshtest;

namespace {

// A vertex shader builder of version 2 on the suite's device for the life
// of the object (in place of the device's own), with the demo fragment
// archives in the working folder.
class ShaderDevice {
 public:
  ShaderDevice() : caps_(sys3d.caps), own_(sys3d.vertex_shaders) {
    vstest::write_demo_archives();
    sys3d.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    sys3d.caps.MaxVertexShaderConst = 256;
    sys3d.vertex_shaders = new VertexShaderBuilder(sys3d);
  }
  ~ShaderDevice() {
    sys3d.device->SetVertexShader(nullptr);
    delete sys3d.vertex_shaders;
    sys3d.vertex_shaders = own_;
    sys3d.applied_vs_id = -1;
    sys3d.caps = caps_;
  }
  ShaderDevice(const ShaderDevice&) = delete;
  ShaderDevice& operator=(const ShaderDevice&) = delete;

 private:
  D3DCAPS9 caps_;
  VertexShaderBuilder* own_;
};

class PlaneSkinned : public MeshDeviceSuite {};

}  // namespace

TEST_F(PlaneSkinned, BonesUploadInBatchesOfFortyCutToThePalette) {
  ShaderDevice shaders;
  VertexShaderEntry e;
  for (i32& r : e.registers) r = -1;
  e.registers[VSC_HARDWARE_BONE_MATRIX] = 0;
  sys3d.vertex_shaders->current = &e;
  const float sentinel[4] = {7, 7, 7, 7};
  sys3d.device->SetVertexShaderConstantF(120, sentinel, 1);

  Plane p(7, 0);
  p.init(3, 1, 1, 85);
  for (int b = 0; b < 85; ++b) {
    p.bones[b].local._41 = float(b);
    p.bones[b].invalidate();
  }
  p.upload_bone_matrices();
  for (int b : {0, 1, 39}) {
    float row[12];
    sys3d.device->GetVertexShaderConstantF(UINT(3 * b), row, 3);
    // Transposed: the translation ends the first row.
    EXPECT_EQ(row[0], 1.0f) << b;
    EXPECT_EQ(row[3], float(b)) << b;
    EXPECT_EQ(row[5], 1.0f) << b;
  }
  float after[4];
  sys3d.device->GetVertexShaderConstantF(120, after, 1);
  EXPECT_EQ(after[0], 7.0f);  // bones 40 on lie past the palette's 120 registers
  sys3d.vertex_shaders->current = nullptr;
}

namespace {

// A format-7 quad over the left half of the screen, bound to bone 0, its
// vertices red and shown unlit.
void skinned_red_quad(Plane& p) {
  p.init(4, 2, 1, 1);
  auto* v = p.vertex_records<PlaneVertex7>();
  const float corners[4][2] = {{-1, -1}, {0, -1}, {-1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    const D3DVECTOR at{corners[i][0], corners[i][1], 0.5f};
    v[i] = PlaneVertex7{at, at, {0, 0, -1}, {0, 0, -1}, 0, 0, 1.0f, 0.0f, 0xFFFF0000u, 0, 0};
  }
  p.set_triangle(0, 0, 0, 1, 2);
  p.set_triangle(1, 0, 1, 3, 2);
  show_vertex_colours(p.materials[0]);
}

}  // namespace

TEST_F(PlaneSkinned, AFormatSevenQuadFollowsItsBone) {
  ShaderDevice shaders;
  Plane p(7, 0);
  skinned_red_quad(p);
  constexpr D3DCOLOR kBackground = 0xFF204060u;
  for (float x : {0.0f, 1.0f}) {  // one unit: half the screen to the right
    p.bones[0].local._41 = x;
    p.bones[0].invalidate();
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    p.render(view.handle(), 1);
    EXPECT_EQ(pixel(160, 240), x == 0.0f ? 0xFF0000u : kBackground & 0xFFFFFF) << x;
    EXPECT_EQ(pixel(480, 240), x == 1.0f ? 0xFF0000u : kBackground & 0xFFFFFF) << x;
  }
}

TEST_F(PlaneSkinned, AnUnlitQuadShowsItsColourBeforeAndAfterACelDraw) {
  ShaderDevice shaders;
  Plane quad(7, 0);
  skinned_red_quad(quad);
  Plane cel(1, 0);
  red_green(cel, 0);
  cel.flags |= 0x20;                // cel shading: a vertex shader of its own
  cel.materials[1].shade_mode = 1;  // and a lit material
  cel.materials[1].effect = 0;
  for (Plane* p : {&quad, &cel, &quad}) {
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060u, 1.0f, 0);
    p->render(view.handle(), 1);
    if (p == &quad) {
      EXPECT_EQ(pixel(160, 240), 0xFF0000u);
    }
  }
}

TEST_F(PlaneSkinned, ARunWithoutSetUpStillSetsFogWhenItsShaderChanged) {
  ShaderDevice shaders;
  Plane p(1, 0);
  red_green(p, 0);
  p.flags |= 0x20;  // cel shading: a vertex shader
  sys3d.applied_vs_id = -1;
  p.render_run(view.handle(), 1, 0, nullptr, 0);
  ASSERT_NE(sys3d.applied_vs_id, -1);
  ASSERT_FALSE(seam.calls.empty());
  EXPECT_EQ(seam.calls.back(), "no fog");
  // The same shader again: a run without set-up leaves fog alone.
  seam.calls.clear();
  p.render_run(view.handle(), 1, 0, nullptr, 0);
  EXPECT_TRUE(seam.calls.empty());
}
