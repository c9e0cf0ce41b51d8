// Render-state caches and the material request: repeats dropped, invalid
// values after a reset, the dirty rule of the request setters, and the
// states sent again after a device reset.
#include <algorithm>

#include "sys3d_fixture.h"

using namespace sys3dtest;

namespace {

size_t count_sets(const fake3d::RecordingDevice& d, D3DRENDERSTATETYPE state) {
  return size_t(
      std::count_if(d.render_states.begin(), d.render_states.end(), [&](const auto& p) { return p.first == state; }));
}

}  // namespace

TEST_F(Sys3DTest, CachedSettersDropRepeats) {
  start();
  fake3d::RecordingDevice& d = *dev();

  size_t before = count_sets(d, D3DRS_ZENABLE);
  s.set_z_enable(1);
  s.set_z_enable(1);
  EXPECT_EQ(count_sets(d, D3DRS_ZENABLE), before + 1);
  EXPECT_EQ(s.set_clip_plane_enable(s.render_states.value[RenderStateBlock::kClipPlaneEnable]), D3D_OK);

  // The device already culls clockwise; only an invalidated cache sends it again.
  before = count_sets(d, D3DRS_CULLMODE);
  s.set_cull_mode(D3DCULL_CW);
  EXPECT_EQ(count_sets(d, D3DRS_CULLMODE), before);
  s.render_states.reset();
  s.set_cull_mode(D3DCULL_CW);
  EXPECT_EQ(count_sets(d, D3DRS_CULLMODE), before + 1);

  // The two ARG0 slots keep their construction value 0 through every reset;
  // stages past 7 do not exist.
  size_t stage_sets = d.stage_sets.size();
  s.set_color_arg0(3, 0);
  s.set_alpha_arg0(3, 0);
  s.set_color_op(8, D3DTOP_ADD);
  EXPECT_EQ(d.stage_sets.size(), stage_sets);
  s.set_color_arg0(3, D3DTA_TEMP);
  s.set_color_arg0(3, D3DTA_TEMP);
  EXPECT_EQ(d.stage_sets.size(), stage_sets + 1);
  EXPECT_EQ(d.last_stage_state(3, D3DTSS_COLORARG0), D3DTA_TEMP);

  // Generic setters reach the same cache; a state without a slot goes straight through.
  s.set_sampler_state(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  EXPECT_EQ(s.stage_states[2].value[StageStateBlock::kAddressU], u32(D3DTADDRESS_CLAMP));
  stage_sets = d.stage_sets.size();
  s.set_address_u(2, D3DTADDRESS_CLAMP);
  EXPECT_EQ(d.stage_sets.size(), stage_sets);
  s.set_render_state(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  s.set_render_state(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  EXPECT_EQ(count_sets(d, D3DRS_VERTEXBLEND), 2u);

  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(s.device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  u32 textures = d.texture_sets;
  s.set_texture(1, tex);
  s.set_texture(1, tex);
  EXPECT_EQ(d.texture_sets, textures + 1);
  s.reset_state_caches();
  s.set_texture(1, tex);
  EXPECT_EQ(d.texture_sets, textures + 2);
  s.set_texture(1, nullptr);
  tex->Release();
}

TEST(Sys3DRequest, SettersFollowTheDirtyRule) {
  Sys3D s;
  s.init_material_request();
  ASSERT_EQ(s.dirty, 0u);

  // A request that goes back to the applied value keeps the flag from the first change.
  s.set_blend_mode(5);
  EXPECT_EQ(s.dirty, 1u);
  s.set_blend_mode(242);
  EXPECT_EQ(s.dirty, 1u);
  EXPECT_EQ(s.request.blend_mode, 242u);

  // Requesting the applied value does not make a clean request dirty.
  s.dirty = 0;
  s.request.stage_mode = 7;
  s.set_stage_mode(s.applied.stage_mode);
  EXPECT_EQ(s.dirty, 0u);
  s.set_draw_options(0x12);
  EXPECT_EQ(s.dirty, 1u);

  // The texture control never makes the request dirty.
  s.dirty = 0;
  s.set_tex_control(7);
  EXPECT_EQ(s.request.tex_control, 7);
  EXPECT_EQ(s.dirty, 0u);

  // The applied colour while another one is requested is a change.
  s.applied.color = ColorRGBA(1, 2, 3, 4);
  s.request.color = ColorRGBA(9, 9, 9, 9);
  s.set_material_color(ColorRGBA(1, 2, 3, 4));
  EXPECT_EQ(s.dirty, 1u);
  s.dirty = 0;
  s.set_material_color(ColorRGBA(1, 2, 3, 4));
  EXPECT_EQ(s.dirty, 0u);

  // The specular flag is the and of the two switches.
  s.set_shader_request(1);
  EXPECT_EQ(s.request.specular, 0);
  EXPECT_EQ(s.dirty, 1u);  // applied -1
  s.applied.specular = 0;
  s.dirty = 0;
  s.set_object_specular(1);
  EXPECT_EQ(s.request.specular, 1);
  EXPECT_EQ(s.dirty, 1u);

  // The vertex format makes the request dirty whenever it changes.
  s.dirty = 0;
  s.set_current_vertex_format(3);
  EXPECT_EQ(s.dirty, 1u);
  s.dirty = 0;
  s.set_current_vertex_format(3);
  EXPECT_EQ(s.dirty, 0u);
}

TEST_F(Sys3DTest, ResetSendsTheKeptStatesAgain) {
  start();
  s.set_blend_mode(0x06);
  s.set_stage_mode(0);
  s.set_draw_options(0x0001);
  s.apply_material();
  ASSERT_EQ(s.applied.blend_mode, 0x06u);
  ASSERT_EQ(s.dirty, 0u);
  s.set_color_op(2, D3DTOP_ADD);
  s.set_color_arg0(2, D3DTA_TEMP);
  s.set_max_anisotropy(1, 4);
  s.set_max_anisotropy(1, 1);
  s.set_max_anisotropy(2, 4);
  s.set_texture_factor(0x11223344u);

  fake3d::RecordingDevice& d = *dev();
  d.render_states.clear();
  d.stage_sets.clear();
  s.reset_device();

  // Render states and stage states come back with their values ...
  EXPECT_EQ(d.last_render_state(D3DRS_TEXTUREFACTOR), 0x11223344u);
  EXPECT_EQ(d.last_render_state(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(d.last_render_state(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(d.last_stage_state(2, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
  // ... except what a block reset leaves valid: ARG0 and filters of 1.
  EXPECT_EQ(d.last_stage_state(2, D3DTSS_COLORARG0), 0xDEADBEEFu);
  EXPECT_EQ(d.last_stage_state(1, D3DSAMP_MAXANISOTROPY, true), 0xDEADBEEFu);
  EXPECT_EQ(d.last_stage_state(2, D3DSAMP_MAXANISOTROPY, true), 4u);
  for (IDirect3DBaseTexture9* t : s.textures) EXPECT_EQ(t, nullptr);

  // The old request is asked for again against start-up values, so the
  // next draw applies it in full; the draw options are applied at once.
  EXPECT_EQ(s.dirty, 1u);
  EXPECT_EQ(s.applied.blend_mode, 242u);
  EXPECT_EQ(s.request.blend_mode, 0x06u);
  EXPECT_EQ(s.request.stage_mode, 0u);
  EXPECT_EQ(s.applied.draw_options, 0x0001);
  EXPECT_EQ(s.applied.specular, -1);
  EXPECT_EQ(s.applied_vs_id, -1);
  EXPECT_EQ(s.applied_ps_id, -1);
}
