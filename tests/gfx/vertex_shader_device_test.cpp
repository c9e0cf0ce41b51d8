// The vertex shader builder inside the device wrapper: made with the device
// as its capabilities allow, asked for each material run's shader through
// apply_material, rebinding what it rebuilt, emptied by a device reset, and
// a skinned triangle drawn headless with the linked shader.
#include <cstring>

#include "gfx/matrix4.h"
#include "mesh/plane_vertex.h"
#include "sys3d_fixture.h"
#include "vertex_shader_fixture.h"

using namespace sys3dtest;

namespace {

class ShaderDeviceTest : public Sys3DTest {
 protected:
  void SetUp() override {
    Sys3DTest::SetUp();
    vstest::write_demo_archives();
  }

  IDirect3DVertexShader9* bound_shader() {
    IDirect3DVertexShader9* vs = nullptr;
    s.device->GetVertexShader(&vs);
    if (vs) vs->Release();  // the device keeps its own reference
    return vs;
  }

  u32 screen_pixel(u32 x, u32 y) {
    IDirect3DSurface9* bb = nullptr;
    u32 v = 0;
    if (s.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return v;
    D3DLOCKED_RECT lr;
    if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      std::memcpy(&v, static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
      bb->UnlockRect();
    }
    bb->Release();
    return v & 0xFFFFFF;
  }

  void add_light(u32 slot, D3DLIGHTTYPE type) {
    static D3DLIGHT9 records[8];
    D3DLIGHT9& l = records[slot];
    l = D3DLIGHT9{};
    l.Type = type;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = {0, 0, 1};
    l.Range = 100;
    l.Attenuation0 = 1;
    ASSERT_EQ(s.device->SetLight(slot, &l), D3D_OK);
    s.light_slots[slot] = &l;
    if (s.lights_in_use <= slot) s.lights_in_use = slot + 1;
  }
};

}  // namespace

TEST_F(ShaderDeviceTest, MadeWithTheDeviceAsItsCapabilitiesAllow) {
  struct Case {
    DWORD version, constants;
    bool builder;
    i32 bones;
  } cases[] = {{D3DVS_VERSION(1, 1), 96, true, 26}, {D3DVS_VERSION(2, 0), 256, true, 40}, {0, 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.version);
    auto caps = [c](D3DCAPS9& caps) {
      caps.VertexShaderVersion = c.version;
      caps.MaxVertexShaderConst = c.constants;
    };
    fake->edit_adapter_caps = caps;
    fake->edit_device_caps = caps;
    s.hardware_bone_limit = 0;
    start();
    EXPECT_EQ(s.vertex_shaders != nullptr, c.builder);
    EXPECT_EQ(s.hardware_bone_limit, c.bones);
    if (s.vertex_shaders) {
      EXPECT_EQ(&s.vertex_shaders->owner, &s);
    }
    s.deinit();
    EXPECT_EQ(s.vertex_shaders, nullptr);
  }
}

TEST_F(ShaderDeviceTest, SkinnedTriangleMovesWithItsBoneMatrix) {
  start();
  VertexShaderBuilder* b = s.vertex_shaders;
  ASSERT_NE(b, nullptr);
  // What the view and the drawing code keep: an orthographic 2 x 2 view.
  s.view_matrix = identity_matrix;
  s.projection_matrix = gfxtest::ortho(2, 2, 0, 10);
  b->dirty |= VertexShaderBuilder::kDirtyWorld | VertexShaderBuilder::kDirtyView;

  // Wholly on bone 2 (stored as its first register, 6); bone A's share is 0.
  auto vertex = [](float x, float y) {
    PlaneVertex7 v{};
    v.position_a = {5, 5, 3};
    v.position_b = {x, y, 3};
    v.normal_a = v.normal_b = {0, 0, -1};
    v.bone_a3 = 0, v.bone_b3 = 6;
    v.weight_a = 0, v.weight_b = 1;
    v.color = 0xFFFF0000u;
    return v;
  };
  const PlaneVertex7 tri[3] = {vertex(-1, 1), vertex(0, 1), vertex(-1, -1)};
  auto draw_with_bone_at = [&](float dx) {
    s.device->BeginScene();
    s.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    s.set_draw_options(0x0002);  // no culling
    s.append_vertices(7, tri, 3);
    s.set_blend_mode(0x02);  // unlit, vertex colour
    s.set_stage_mode(0x00);
    s.set_material_flags(0);
    s.apply_material();
    ASSERT_EQ(s.used_vertex_shader, 1);
    ASSERT_EQ(bound_shader(), b->current->shader);
    // The drawing code loads the palette after the state: three
    // transposed rows a bone.
    const float bone[12] = {1, 0, 0, dx, 0, 1, 0, 0, 0, 0, 1, 0};
    b->set_constant(nullptr, VSC_HARDWARE_BONE_MATRIX, 6, 3, bone);
    s.draw_primitive(D3DPT_TRIANGLELIST, 0, 1);
    s.device->EndScene();
  };
  draw_with_bone_at(0);
  EXPECT_EQ(screen_pixel(100, 60), 0xFF0000u);
  EXPECT_EQ(screen_pixel(420, 60), 0u);
  draw_with_bone_at(1);  // half the view to the right
  EXPECT_EQ(screen_pixel(100, 60), 0u);
  EXPECT_EQ(screen_pixel(420, 60), 0xFF0000u);
}

TEST_F(ShaderDeviceTest, RebuiltAndResetShadersAreBoundAgain) {
  start();
  VertexShaderBuilder* b = s.vertex_shaders;
  ASSERT_NE(b, nullptr);
  PlaneVertex1 v[3] = {};
  auto run = [&] {
    s.append_vertices(1, v, 3);
    s.set_blend_mode(0x00);  // lit
    s.set_stage_mode(0x00);
    s.set_material_flags(VSF_SHADER);
    s.apply_material();
  };
  // (apply_material also asks once with the stage words from before its
  // stage set-up, which may link a shader of its own; the bound one is the
  // current entry.)
  add_light(0, D3DLIGHT_DIRECTIONAL);
  run();
  VertexShaderEntry* e = b->current;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->point, 0);
  EXPECT_EQ(bound_shader(), e->shader);
  EXPECT_EQ(s.applied_vs_id, e->serial);

  // A point light rebuilds that entry in place; its new shader is bound.
  const i32 index = e->index, count = b->entries.size();
  add_light(1, D3DLIGHT_POINT);
  const u32 switches = s.vs_switches;
  run();
  e = b->current;
  EXPECT_EQ(e->index, index);
  EXPECT_EQ(b->entries.size(), count);
  EXPECT_EQ(e->point, 1);
  EXPECT_EQ(bound_shader(), e->shader);
  EXPECT_EQ(s.applied_vs_id, e->serial);
  EXPECT_EQ(s.vs_switches, switches + 1);

  // A device reset empties the cache and drops the library; the next run
  // links and binds again.
  s.reset_device();
  EXPECT_EQ(b->entries.size(), 0);
  EXPECT_EQ(b->current, nullptr);
  EXPECT_EQ(b->linker, nullptr);
  EXPECT_EQ(s.applied_vs_id, -1);
  add_light(0, D3DLIGHT_DIRECTIONAL);
  run();
  ASSERT_NE(b->current, nullptr);
  EXPECT_EQ(bound_shader(), b->current->shader);
  // The builder's own reset, as changed video settings use it, empties it too.
  b->reset();
  EXPECT_EQ(b->entries.size(), 0);
}
