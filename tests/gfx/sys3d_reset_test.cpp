// Device loss and reset, presentation counts and the device-resource list.
#include <cstring>
#include <string>

#include "gfx/pixel_shader_set.h"
#include "gfx/vertex_shader_builder.h"
#include "sys3d_fixture.h"

using namespace sys3dtest;

namespace {

std::vector<std::string> events;

void record_event(void*, i32 event, u32 argument) {
  events.push_back(std::to_string(argument) + ":" + std::to_string(event));
}

// The back buffer's pixel (x, y) as 0xAARRGGBB.
u32 back_buffer_pixel(IDirect3DDevice9* device, u32 x, u32 y) {
  IDirect3DSurface9* bb = nullptr;
  EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DLOCKED_RECT lr;
  u32 v = 0;
  if (bb && bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    std::memcpy(&v, static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
    bb->UnlockRect();
  }
  if (bb) bb->Release();
  return v;
}

// Fills the screen with the texture, unlit.
void draw_textured_screen(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture) {
  struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
  } quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
               {640, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
               {0, 480, 0.5f, 1, 0xFFFFFFFF, 0, 1},
               {640, 480, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTexture(0, texture);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  device->EndScene();
  device->SetTexture(0, nullptr);
}

}  // namespace

TEST_F(Sys3DTest, RealResetKeepsManagedTextures) {
  // The platform's own graphics object and device, nothing recorded.
  d3d_seam.on_create_direct3d = nullptr;
  ASSERT_EQ(s.init(), 1);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(s.device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) std::memcpy(static_cast<u8*>(lr.pBits) + y * lr.Pitch + x * 4, "\x00\x00\xFF\xFF", 4);
  texture->UnlockRect(0);

  plat::gfx_simulate_device_loss(s.device);
  EXPECT_EQ(s.check_device(), 1);
  s.reset_device();
  EXPECT_EQ(s.check_device(), 0);

  draw_textured_screen(s.device, texture);
  EXPECT_EQ(back_buffer_pixel(s.device, 320, 240), 0xFFFF0000u);
  texture->Release();
}

TEST_F(Sys3DTest, ResetRebuildsDefaultPoolObjects) {
  start();
  s.create_shadow_depth_surface(64, 32);
  u32 buffers_before = dev()->vertex_buffers_created;
  s.vertex_fill[1] = 5;
  s.present();
  ASSERT_EQ(s.swap_position, 1u);

  s.reset_device();
  EXPECT_EQ(dev()->resets, 1u);
  EXPECT_EQ(s.swap_position, 0u);
  EXPECT_NE(s.back_buffer, nullptr);
  EXPECT_NE(s.depth_surface, nullptr);
  EXPECT_NE(s.vertex_buffers[1], nullptr);
  // Made anew (the allocator may hand out the old address again) and
  // filled from the front.
  EXPECT_GT(dev()->vertex_buffers_created, buffers_before);
  EXPECT_EQ(s.vertex_fill[1], 0u);
  EXPECT_NE(s.index_buffer, nullptr);
  ASSERT_NE(s.shadow_depth_surface, nullptr);
  EXPECT_EQ(s.shadow_depth_width, 64u);
  EXPECT_EQ(s.shadow_depth_height, 32u);
  // Never created before the reset, so not created by it.
  EXPECT_EQ(s.render_texture, nullptr);
  EXPECT_EQ(s.shadow_map_depth, nullptr);
}

HdrPassState reset_chain;

// The event, then whether the shader owners have let their shaders go yet
// and whether the bound vertex shader is forgotten.
void record_shader_state(void* context, i32 event, u32 argument) {
  record_event(context, event, argument);
  const Sys3D& s = *static_cast<const Sys3D*>(context);
  const bool released = !s.vertex_shaders->current && reset_chain.shader_ids[2] == -1;
  events.push_back(released ? "released" : "held");
  if (s.applied_vs_id == -1) events.push_back("forgotten");
}

TEST_F(Sys3DTest, ResetNotifiesResourcesBackwardsThenForwards) {
  start();
  events.clear();
  shell.on_poll_input = [] { events.push_back("poll"); };
  VertexShaderEntry bound;
  ASSERT_NE(s.vertex_shaders, nullptr);
  ASSERT_NE(s.pixel_shaders, nullptr);
  s.vertex_shaders->current = &bound;
  reset_chain.shader_ids[2] = 5;
  s.pixel_shaders->hdr = &reset_chain;
  s.applied_vs_id = 3;

  DeviceResource r[3];
  for (u32 i = 0; i < 3; ++i) {
    r[i].on_device_event = record_shader_state;
    r[i].context = &s;
    r[i].argument = i + 1;
    s.add_device_resource(&r[i]);
  }
  s.mesh_word = 7;
  s.lights_in_use = 4;
  s.reset_device();
  // The shaders go after the last lost event; the bound one is forgotten
  // after the last restore.
  EXPECT_EQ(events, (std::vector<std::string>{"3:0", "held", "2:0", "held", "1:0", "held", "1:1", "released", "poll",
                                              "2:1", "released", "poll", "3:1", "released", "poll"}));
  EXPECT_EQ(s.applied_vs_id, -1);
  EXPECT_EQ(s.mesh_word, 0u);
  EXPECT_EQ(s.lights_in_use, 0u);
  // The chain is cleared black again after the reset.
  EXPECT_EQ(dev()->last_clear_color, 0xFF000000u);
  s.pixel_shaders->hdr = nullptr;
}

TEST_F(Sys3DTest, FailedResetReportsAndRestoresNothing) {
  start();
  kvtest::BoxRecorder boxes;
  events.clear();
  DeviceResource r;
  r.on_device_event = record_event;
  r.argument = 9;
  s.add_device_resource(&r);
  s.create_render_texture(32, 32);
  ASSERT_NE(s.render_texture, nullptr);

  dev()->fail_reset = true;
  s.reset_device();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "D3D RESET FAIL");
  EXPECT_EQ(events, std::vector<std::string>{"9:0"});
  EXPECT_EQ(s.vertex_buffers[0], nullptr);
  EXPECT_EQ(s.back_buffer, nullptr);
  EXPECT_EQ(s.render_texture, nullptr);

  // The next attempt runs the whole reset, and makes again the surfaces
  // that existed before the failed one.
  dev()->fail_reset = false;
  s.reset_device();
  EXPECT_EQ(events, (std::vector<std::string>{"9:0", "9:0", "9:1"}));
  EXPECT_NE(s.vertex_buffers[0], nullptr);
  EXPECT_NE(s.back_buffer, nullptr);
  ASSERT_NE(s.render_texture, nullptr);
  EXPECT_EQ(s.render_texture_width, 32u);
}

TEST_F(Sys3DTest, CheckDeviceWithoutDeviceAnswersLost) {
  EXPECT_EQ(s.check_device(), -1);
  s.reset_device();  // nothing happens without a device
  EXPECT_EQ(s.level, Sys3D::kNothing);
}

TEST_F(Sys3DTest, PresentCountsThePositionInTheFlipChain) {
  s.present();  // below level 3: nothing
  EXPECT_EQ(s.swap_position, 0u);

  start();
  ASSERT_EQ(s.swap_chain_length(), 3u);
  u32 base = dev()->presents;
  for (int i = 0; i < 3; ++i) s.present();
  EXPECT_EQ(s.swap_position, 0u);
  EXPECT_EQ(dev()->presents, base + 3);

  s.flip_to_primary();  // at position 0: nothing
  s.restore_flip_position();
  EXPECT_EQ(dev()->presents, base + 3);

  s.present();
  s.present();
  base = dev()->presents;
  s.flip_to_primary();
  EXPECT_EQ(dev()->presents, base + 1);
  s.restore_flip_position();
  EXPECT_EQ(dev()->presents, base + 3);
  EXPECT_EQ(s.swap_position, 2u);
}

TEST(Sys3DChain, SwapChainLengthBySwapEffect) {
  Sys3D s;
  s.present_params.BackBufferCount = 2;
  struct Case {
    D3DSWAPEFFECT effect;
    u32 length;
  } cases[] = {{D3DSWAPEFFECT_DISCARD, 3}, {D3DSWAPEFFECT_FLIP, 3}, {D3DSWAPEFFECT_COPY, 2}, {D3DSWAPEFFECT(0), 1}};
  for (const Case& c : cases) {
    s.present_params.SwapEffect = c.effect;
    EXPECT_EQ(s.swap_chain_length(), c.length) << c.effect;
  }
}

TEST(Sys3DResources, LinkingAndUnlinking) {
  Sys3D s;
  DeviceResource a, b, c;
  s.add_device_resource(&a);
  s.add_device_resource(&b);
  s.add_device_resource(&a);  // already linked: unchanged
  EXPECT_EQ(s.resources_head, &a);
  EXPECT_EQ(s.resources_tail, &b);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(b.prev, &a);
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(a.owner, &s);

  s.add_device_resource(&c);
  s.remove_device_resource(&b);  // middle
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(c.prev, &a);
  EXPECT_EQ(b.owner, nullptr);
  s.remove_device_resource(&b);  // not linked: left alone
  s.remove_device_resource(&a);
  EXPECT_EQ(s.resources_head, &c);
  s.remove_device_resource(&c);  // the only entry
  EXPECT_EQ(s.resources_head, nullptr);
  EXPECT_EQ(s.resources_tail, nullptr);
}
