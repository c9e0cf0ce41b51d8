// Fog: the view's settings, the device fog of mode 2, the texture modes
// that cannot make their textures, and the ramp and height-table fills.
#include <bit>
#include <vector>

#include "gfx/vertex_shader_builder.h"
#include "scene/fog_state.h"
#include "scene_device.h"

using namespace scenetest;

namespace {

// A builder that only collects dirty bits, current while alive.
class Builder {
 public:
  Builder() : saved_limit_(sys3d.hardware_bone_limit), saved_(sys3d.vertex_shaders), builder_(sys3d) {
    sys3d.vertex_shaders = &builder_;
  }
  ~Builder() {
    sys3d.vertex_shaders = saved_;
    sys3d.hardware_bone_limit = saved_limit_;
  }
  u32 dirty() const { return builder_.dirty; }

 private:
  i32 saved_limit_;
  VertexShaderBuilder* saved_;
  VertexShaderBuilder builder_;
};

// A managed A8R8G8B8 texture of the device.
IDirect3DTexture9* make_texture(u32 w, u32 h) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(device()->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  return t;
}

std::vector<u32> texels(IDirect3DTexture9* t, u32 w, u32 h) {
  std::vector<u32> out(size_t(w) * h);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (u32 y = 0; y < h; ++y) std::memcpy(&out[y * w], static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch), w * 4);
  t->UnlockRect(0);
  return out;
}

class FogTest : public ViewTest {
 protected:
  // Fog mode 2 switched on and a draw whose vertex processing uses device fog.
  void device_fog() {
    view.set_fog_mode(FogState::kModeDevice);
    view.enable_fog(1);
    sys3d.applied.flags = View3D::kFeatureDeviceFog;
  }
  FogState& fog() { return *view.fog; }
};

}  // namespace

TEST_F(FogTest, InitLeavesTheDeviceFogOff) {
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGENABLE), 0u);
  EXPECT_EQ(fog().ramp_width, 128);
  EXPECT_EQ(fog().ramp_height, 1);
  EXPECT_EQ(fog().height_columns, 256);
  EXPECT_EQ(fog().height_rows, 256);
  EXPECT_EQ(fog().ramp_texture, nullptr);
  EXPECT_EQ(fog().height_texture, nullptr);
  EXPECT_EQ(fog().constants_dirty, 1);
  EXPECT_EQ(fog().device_fog_on, 0);
  EXPECT_FALSE(fog().ensure_ramp_texture(128, 1));
  EXPECT_FALSE(fog().ensure_height_texture(256, 256));
}

TEST_F(FogTest, FogColourIsStoredAsD3DColour) {
  view.set_fog_color(ColorRGBA(10, 20, 30, 40));
  EXPECT_EQ(view.fog_colour, 0x280A141Eu);  // alpha, red, green, blue from the top
  EXPECT_EQ(fog().colour, 0x280A141Eu);
  EXPECT_EQ(fog().height_colour, 0x280A141Eu);
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGEND), std::bit_cast<u32>(10000.0f));
}

TEST_F(FogTest, UnchangedLinearFogIsStillSent) {
  view.set_fog_range(7000, 14000);
  fog().constants_dirty = 0;
  sys3d.reset_state_caches();
  dev->render_states.clear();
  fog().set_linear_fog(fog().colour, 7000, 14000);
  EXPECT_EQ(fog().constants_dirty, 0);
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGSTART), std::bit_cast<u32>(7000.0f));
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGEND), std::bit_cast<u32>(14000.0f));
  // A new colour marks the constants and the ramp.
  fog().ramp_filled = 1;
  fog().set_linear_fog(0x11223344u, 7000, 14000);
  EXPECT_EQ(fog().constants_dirty, 1);
  EXPECT_EQ(fog().ramp_filled, 0);
  fog().constants_dirty = 0;
  fog().set_linear_fog(0x11223344u, 7000, 14001);
  EXPECT_EQ(fog().constants_dirty, 1);
}

TEST_F(FogTest, DeviceFogOfModeTwo) {
  Builder builder;
  device_fog();
  view.set_fog_range(500, 500);  // an empty range still switches the fog on
  view.set_fog_color(ColorRGBA(1, 2, 3, 4));
  view.apply_fog(-1);
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGENABLE), 1u);
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGCOLOR), 0x04010203u);
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGVERTEXMODE), u32(D3DFOG_LINEAR));
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGTABLEMODE), u32(D3DFOG_NONE));
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGSTART), std::bit_cast<u32>(500.0f));
  EXPECT_EQ(dev->last_render_state(D3DRS_RANGEFOGENABLE), 1u);
  EXPECT_EQ(fog().device_fog_on, 1);
  EXPECT_EQ(fog().constants_dirty, 0);
  EXPECT_TRUE(builder.dirty() & VertexShaderBuilder::kDirtyFog);
  // A programmable vertex shader computes the fog itself from the factor.
  sys3d.used_vertex_shader = 1;
  view.apply_fog(-1);
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGVERTEXMODE), u32(D3DFOG_NONE));
}

TEST_F(FogTest, FogOffSwitchesTheDeviceFogOffOnce) {
  device_fog();
  view.apply_fog(-1);
  view.enable_fog(0);
  view.apply_fog(-1);
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGENABLE), 0u);
  EXPECT_EQ(fog().device_fog_on, 0);
  // Later draws leave the device alone, even with nothing kept in the cache.
  sys3d.reset_state_caches();
  const size_t before = count_sets(dev, D3DRS_FOGENABLE);
  view.apply_fog(-1);
  view.apply_fog(-1);
  EXPECT_EQ(count_sets(dev, D3DRS_FOGENABLE), before);
  // So does a draw whose vertex processing has no fog.
  view.enable_fog(1);
  sys3d.applied.flags = 0;
  view.apply_fog(-1);
  EXPECT_EQ(count_sets(dev, D3DRS_FOGENABLE), before);
}

TEST_F(FogTest, ShaderFogSwitchesTheDeviceFogOff) {
  device_fog();
  view.apply_fog(-1);
  ASSERT_EQ(fog().device_fog_on, 1);
  sys3d.applied.flags = View3D::kFeatureDeviceFog | View3D::kFeatureShaderFog;
  view.apply_fog(-1);
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGENABLE), 0u);
  EXPECT_EQ(fog().device_fog_on, 0);
}

TEST_F(FogTest, BeginFrameResendsTheKeptState) {
  device_fog();
  view.apply_fog(-1);
  sys3d.reset_state_caches();
  fog().constants_dirty = 0;
  fog().begin_frame();
  EXPECT_EQ(fog().constants_dirty, 1);
  EXPECT_EQ(dev->last_render_state(D3DRS_FOGENABLE), 1u);
}

TEST_F(FogTest, ModesTheDeviceCannotDoLeaveTheFogAlone) {
  const D3DCAPS9 saved = sys3d.caps;
  device_fog();
  sys3d.caps.RasterCaps &= ~D3DPRASTERCAPS_DITHER;
  sys3d.caps.VertexShaderVersion = 0;
  EXPECT_EQ(FogState::supported_modes(), 0u);
  view.apply_fog(1);
  EXPECT_EQ(count_sets(dev, D3DRS_FOGENABLE), 1u);  // only the one of init
  EXPECT_EQ(dev->last_stage_state(1, D3DTSS_COLOROP), 0xDEADBEEFu);
  // A texture mode turns its stage off.
  view.set_fog_mode(FogState::kModeRamp);
  view.apply_fog(1);
  EXPECT_EQ(dev->last_stage_state(1, D3DTSS_COLOROP), u32(D3DTOP_DISABLE));
  EXPECT_EQ(dev->last_stage_state(1, D3DTSS_ALPHAOP), u32(D3DTOP_DISABLE));
  sys3d.caps = saved;
}

TEST_F(FogTest, TextureModesBindNothingWithoutTheirTextures) {
  ASSERT_EQ(FogState::supported_modes(), u32(FogState::kModeDevice | FogState::kModeRamp | FogState::kModeHeight));
  device_fog();
  for (i32 mode : {FogState::kModeRamp, FogState::kModeHeight}) {
    view.set_fog_mode(mode);
    view.apply_fog(2);
    view.apply_fog(-1);
  }
  EXPECT_EQ(dev->texture_sets, 0u);
  EXPECT_EQ(count_sets(dev, D3DRS_FOGENABLE), 1u);  // only the one of init
  EXPECT_EQ(fog().device_fog_on, 0);
}

TEST_F(FogTest, RampFillOnAGivenTexture) {
  IDirect3DTexture9* t = make_texture(128, 2);
  fog().ramp_texture = t;
  fog().ramp_height = 2;
  fog().colour = 0x99112233u;
  ASSERT_TRUE(fog().fill_ramp_texture());
  EXPECT_EQ(fog().ramp_filled, 1);
  const std::vector<u32> got = texels(t, 128, 2);
  EXPECT_EQ(got[0], 0x00112233u);
  EXPECT_EQ(got[64], 0x7F112233u);
  EXPECT_EQ(got[127], 0xFD112233u);
  EXPECT_EQ(got[128 + 64], got[64]);  // every row alike
  // Filled, it is bound on the stage of the draw.
  device_fog();
  view.set_fog_mode(FogState::kModeRamp);
  view.apply_fog(3);
  EXPECT_EQ(sys3d.textures[3], t);
  // A texture smaller than the ramp is not written.
  fog().ramp_width = 256;
  EXPECT_FALSE(fog().fill_ramp_texture());
  EXPECT_EQ(fog().ramp_filled, 0);
  sys3d.set_texture(3, nullptr);
}

TEST_F(FogTest, HeightTableFill) {
  // Layer from 5 to 15, scene heights 0 to 30 over three rows (heights 0,
  // 10 and 20), four columns, one unit of fog per column inside the layer.
  FogState& f = fog();
  IDirect3DTexture9* t = make_texture(4, 3);
  f.height_texture = t;
  f.height_columns = 4, f.height_rows = 3;
  f.layer_bottom = 5, f.layer_top = 15;
  f.bounds_zmin = 0, f.bounds_zmax = 30;
  f.density = 0.1f, f.bounds_diagonal = 40;
  f.height_colour = 0x00ABCDEFu;
  struct Row {
    float camera_z;
    int row;  // target height row * 10
    int alpha[4];
  };
  const Row rows[] = {
      {25, 2, {0, 0, 0, 0}},        // above the layer looking above it
      {25, 1, {0, 0, 0, 85}},       // above, looking into it
      {25, 0, {0, 0, 102, 204}},    // above, looking through it
      {10, 2, {0, 127, 255, 255}},  // inside, looking out above
      {10, 1, {0, 255, 255, 255}},  // inside, looking inside
      {10, 0, {0, 127, 255, 255}},  // inside, looking out below
      {0, 0, {0, 0, 0, 0}},         // below, looking below
      {0, 1, {0, 0, 127, 255}},     // below, looking into it
      {0, 2, {0, 63, 191, 255}},    // below, looking through it
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(f.fill_height_texture(r.camera_z));
    EXPECT_EQ(f.height_filled, 1);
    EXPECT_EQ(f.table_height, r.camera_z);
    const std::vector<u32> got = texels(t, 4, 3);
    for (int j = 0; j < 4; ++j) {
      const u32 texel = got[size_t(r.row) * 4 + size_t(j)];
      EXPECT_EQ(texel & 0xFFFFFF, 0xABCDEFu);
      EXPECT_NEAR(int(texel >> 24), r.alpha[j], 1) << "z " << r.camera_z << " row " << r.row << " column " << j;
    }
  }
  // Drawn in mode 8 the table is made again for the camera's height and bound.
  device_fog();
  view.set_fog_mode(FogState::kModeHeight);
  Camera3D c;
  c.z = 12;
  view.set_camera(&c);
  view.apply_fog(2);
  EXPECT_EQ(f.table_height, 12.0f);
  EXPECT_EQ(sys3d.textures[2], t);
  sys3d.set_texture(2, nullptr);
}

TEST_F(FogTest, HeightFogKeepsItsBoundsUnlessTheSceneChangedMuch) {
  FogState& f = fog();
  auto set = [&](float density, Vector3 min, Vector3 max) { f.set_height_fog(0xFF000000u, density, 1, 2, min, max); };
  set(0.1f, {0, 0, 0}, {100, 100, 50});
  EXPECT_EQ(f.bounds_zmax, 50.0f);
  EXPECT_NEAR(f.bounds_diagonal, 150, 1e-3);
  // Same parameters: the bounds are not looked at.
  f.height_filled = 1;
  set(0.1f, {0, 0, 0}, {1000, 1000, 500});
  EXPECT_EQ(f.height_filled, 1);
  EXPECT_EQ(f.bounds_zmax, 50.0f);
  // A new parameter and bounds shrunk by less than a quarter: kept.
  set(0.2f, {0, 0, 5}, {90, 90, 45});
  EXPECT_EQ(f.height_filled, 0);
  EXPECT_EQ(f.density, 0.2f);
  EXPECT_EQ(f.bounds_zmax, 50.0f);
  EXPECT_EQ(f.bounds_zmin, 0.0f);
  // Reaching above the stored height range: replaced.
  set(0.3f, {0, 0, 0}, {100, 100, 51});
  EXPECT_EQ(f.bounds_zmax, 51.0f);
  // Shrunk by more than a quarter: replaced.
  set(0.4f, {0, 0, 0}, {50, 50, 25});
  EXPECT_EQ(f.bounds_zmax, 25.0f);
  EXPECT_NEAR(f.bounds_diagonal, 75, 1e-3);
}

TEST_F(FogTest, HeightFogTakesTheScenesBounds) {
  scene.bounds[2] = -10, scene.bounds[5] = 70;
  view.set_height_fog(0.01f, 30, 20);
  EXPECT_EQ(view.fog_top, 30.0f);
  EXPECT_EQ(fog().layer_top, 30.0f);
  EXPECT_EQ(fog().layer_bottom, 20.0f);
  EXPECT_EQ(fog().bounds_zmin, -10.0f);
  EXPECT_EQ(fog().bounds_zmax, 70.0f);
  // Without a scene there is no extent: the view keeps the values, the
  // fog state waits for a scene.
  view.set_scene(nullptr);
  view.set_height_fog(0.02f, 40, 20);
  EXPECT_EQ(view.fog_density, 0.02f);
  EXPECT_EQ(fog().density, 0.01f);
  view.set_fog_color(ColorRGBA(1, 2, 3, 4));
  EXPECT_EQ(fog().colour, 0x04010203u);
}
