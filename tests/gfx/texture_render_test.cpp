// Render-target and depth textures: format kinds, device resets and the
// device's resource list.
#include <gtest/gtest.h>

#include <cstring>

#include "core/err.h"
#include "fake_d3d.h"
#include "gfx/dynamic_texture.h"
#include "gfx/render_texture.h"
#include "gfx/texture_manager.h"
#include "support/test_support.h"
#include "texture_fixture.h"

using textest::DeviceSuite;

namespace {

// These tests check that render-target and depth textures are created in the right format, enter
// the device's resource list and come back after the device is lost or reset. Two fixtures supply
// the device: one for most tests, and a second whose fake graphics object also offers depth
// textures. Loss and restore are driven either by calling the event handler directly or by
// resetting the device through sys3d. Both ways rest on the shared list headed by
// sys3d.resources_head, where a texture's device_link sits while the texture is registered. Small
// helpers read a texel, paint a texture, search that list and fetch the level 0 description.
class DynamicTextureTest : public DeviceSuite {};

// Texel (x, y) of level 0 as 0xAARRGGBB.
u32 texel(IDirect3DTexture9* t, u32 x, u32 y) {
  D3DLOCKED_RECT lr;
  u32 v = 0;
  // A null texture or a failed lock yields 0, which differs from opaque black (0xFF000000), so a
  // missing texture cannot pass for a cleared one.
  if (t && t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    // Rows are stepped by the pitch, which may exceed width x 4. The fixed 4 bytes per texel limit
    // this helper to 32-bit formats.
    std::memcpy(&v, static_cast<const u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
    t->UnlockRect(0);
  }
  return v;
}

// Fills level 0 with a colour by drawing into it.
void paint(IDirect3DTexture9* t, D3DCOLOR color) {
  // GetRenderTarget and GetSurfaceLevel each add a reference, hence the two releases at the end.
  // The old target goes back first, so later drawing does not land in the texture.
  IDirect3DSurface9* old = nullptr;
  IDirect3DSurface9* s = nullptr;
  sys3d.device->GetRenderTarget(0, &old);
  ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
  sys3d.device->SetRenderTarget(0, s);
  sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
  sys3d.device->SetRenderTarget(0, old);
  s->Release();
  old->Release();
}

// Only addresses are compared and the entry itself is never read, so a link whose texture has
// already been released may be passed in.
bool listed(const DeviceResource* entry) {
  for (const DeviceResource* r = sys3d.resources_head; r; r = r->next)
    if (r == entry) return true;
  return false;
}

D3DSURFACE_DESC level0(IDirect3DTexture9* t) {
  D3DSURFACE_DESC d{};
  EXPECT_EQ(t->GetLevelDesc(0, &d), D3D_OK);
  return d;
}

}  // namespace

TEST_F(DynamicTextureTest, FormatKinds) {
  // The index is the kind number given to create. Entry 0 is read at run time because kind 0
  // follows the back buffer.
  const D3DFORMAT formats[] = {sys3d.present_params.BackBufferFormat,
                               D3DFMT_A8R8G8B8,
                               D3DFMT_R16F,
                               D3DFMT_R32F,
                               D3DFMT_D24X8,
                               D3DFMT_A16B16G16R16F,
                               D3DFMT_A32B32G32R32F,
                               D3DFMT_G16R16F,
                               D3DFMT_G32R32F,
                               D3DFMT_A8,
                               D3DFMT_G16R16};
  for (i32 kind = 0; kind < 11; ++kind) {
    SCOPED_TRACE(kind);
    DynamicTexture t;
    ASSERT_EQ(t.create(16, 8, 1, kind), 1);
    EXPECT_EQ(t.format, formats[kind]);
    // The kind field is not the number passed to create: it is 4 for all eleven formats.
    EXPECT_EQ(t.kind, 4);
    EXPECT_EQ(t.width, 16u);
    EXPECT_TRUE(t.is_loaded());
    EXPECT_EQ(t.device_link.owner, &sys3d);
    EXPECT_TRUE(listed(&t.device_link));
    // Kind 0 is left out of the reverse lookup because its format depends on the display mode and
    // may equal that of another kind.
    if (kind > 0) {
      EXPECT_EQ(dynamic_format_kind(formats[kind]), kind);
    }
  }
  EXPECT_EQ(dynamic_format_kind(D3DFMT_X8R8G8B8), 0);
  EXPECT_EQ(dynamic_format_kind(D3DFMT_UNKNOWN), 0);

  // The depth kind is one level with depth usage, made by the device.
  DynamicTexture depth;
  // Three levels are requested for kind 4, yet one must result.
  ASSERT_EQ(depth.create(16, 16, 3, 4), 1);
  EXPECT_EQ(depth.texture->GetLevelCount(), 1u);
  EXPECT_EQ(level0(depth.texture).Usage, D3DUSAGE_DEPTHSTENCIL);
}

TEST_F(DynamicTextureTest, UnknownKindMakesNothingSilently) {
  kvtest::BoxRecorder boxes;
  // 11 is the first number past the valid range 0 to 10.
  for (i32 kind : {11, -1, 1000}) {
    DynamicTexture t;
    EXPECT_EQ(t.create(8, 8, 1, kind), 0);
    EXPECT_EQ(t.texture, nullptr);
    EXPECT_EQ(t.base_texture, nullptr);
    EXPECT_EQ(t.device_link.owner, nullptr);
  }
  EXPECT_TRUE(boxes.calls.empty());
}

// Between the two events the texture is gone but keeps its cached answers;
// after the second it is new, opaque black, with both caches started again.
TEST_F(DynamicTextureTest, DeviceEventsDropAndRebuild) {
  DynamicTexture t;
  ASSERT_EQ(t.create(32, 32, 1, 1), 1);
  paint(t.texture, 0xFFFF0000);
  EXPECT_EQ(texel(t.texture, 5, 5), 0xFFFF0000u);
  // These two queries fill the caches that the checks after the loss event rely on.
  EXPECT_EQ(t.transparency(), 0);
  EXPECT_EQ(t.alpha_bits(), 8);

  DynamicTexture::on_device_event(&t, DeviceResource::kLost, 0);
  EXPECT_FALSE(t.is_loaded());
  EXPECT_EQ(t.texture, nullptr);
  EXPECT_EQ(t.transparency(), 0);
  EXPECT_EQ(t.alpha_bits(), 8);
  EXPECT_EQ(t.memory_size(), 0u);

  DynamicTexture::on_device_event(&t, DeviceResource::kRestored, 0);
  ASSERT_TRUE(t.is_loaded());
  // The cache fields are read directly, since calling the queries would fill them again and hide
  // the reset to -1.
  EXPECT_EQ(t.transparency_cache, -1);
  EXPECT_EQ(t.alpha_bits_cache, -1);
  // Red was painted before the loss, so black here proves that the texture was made anew and
  // cleared.
  EXPECT_EQ(texel(t.texture, 5, 5), 0xFF000000u);
  EXPECT_EQ(level0(t.texture).Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(level0(t.texture).Width, 32u);

  // The device's own render target is back in place after the clear.
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* back = nullptr;
  // Both getters add a reference, even when they return the same surface, so each pointer is
  // released separately.
  sys3d.device->GetRenderTarget(0, &target);
  sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  EXPECT_EQ(target, back);
  target->Release();
  back->Release();
}

TEST_F(DynamicTextureTest, SurvivesARealReset) {
  DynamicTexture t;
  ASSERT_EQ(t.create(16, 16, 1, 1), 1);
  DynamicTexture depth;
  ASSERT_EQ(depth.create(16, 16, 1, 4), 1);
  paint(t.texture, 0xFF00FF00);

  // The order matters: check_device must report 1 while the device is lost, and 0 only once
  // reset_device has run.
  plat::gfx_simulate_device_loss(sys3d.device);
  ASSERT_EQ(sys3d.check_device(), 1);
  sys3d.reset_device();
  ASSERT_EQ(sys3d.check_device(), 0);

  ASSERT_TRUE(t.is_loaded());
  EXPECT_EQ(texel(t.texture, 3, 3), 0xFF000000u);
  // The depth kind comes back as it was made, not as a render target.
  ASSERT_TRUE(depth.is_loaded());
  EXPECT_EQ(level0(depth.texture).Format, D3DFMT_D24X8);
  EXPECT_EQ(level0(depth.texture).Usage, D3DUSAGE_DEPTHSTENCIL);
}

TEST_F(DynamicTextureTest, KindZeroKeepsTheFormatItWasMadeIn) {
  DynamicTexture t;
  ASSERT_EQ(t.create(8, 8, 1, 0), 1);
  // Saved for two uses: as the expected format after the rebuild, and to restore the shared
  // present parameters once both events have run.
  const D3DFORMAT made_in = sys3d.present_params.BackBufferFormat;
  EXPECT_EQ(t.format, made_in);
  // A later mode in another format does not change the rebuilt texture.
  sys3d.present_params.BackBufferFormat = made_in == D3DFMT_R5G6B5 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
  DynamicTexture::on_device_event(&t, DeviceResource::kLost, 0);
  DynamicTexture::on_device_event(&t, DeviceResource::kRestored, 0);
  sys3d.present_params.BackBufferFormat = made_in;
  EXPECT_EQ(t.format, made_in);
  EXPECT_EQ(level0(t.texture).Format, made_in);
}

TEST_F(DynamicTextureTest, ReleasedTexturesLeaveTheResourceList) {
  TextureManager m;
  m.parking = 0;
  DynamicTexture* a = m.new_dynamic_texture();
  DynamicTexture* b = m.new_dynamic_texture();
  ASSERT_EQ(a->create(8, 8, 1, 1), 1);
  ASSERT_EQ(b->create(8, 8, 1, 1), 1);
  // Taken before the release, because a must not be dereferenced afterwards.
  const DeviceResource* a_link = &a->device_link;
  EXPECT_TRUE(listed(a_link));
  m.release_texture(a);
  EXPECT_FALSE(listed(a_link));
  EXPECT_TRUE(listed(&b->device_link));
  // Resetting after the removal shows that the remaining entry still gets its events.
  sys3d.reset_device();
  EXPECT_TRUE(b->is_loaded());
  m.deinit();
  EXPECT_EQ(sys3d.resources_head, nullptr);
}

TEST_F(DynamicTextureTest, DepthTexturesTheDeviceDoesNotOfferAreFatal) {
  // This device offers depth surfaces but no depth textures.
  RenderTexture t;
  EXPECT_FATAL(t.create(16, 16, 1, D3DFMT_UNKNOWN), "Cannot create texture");
  EXPECT_EQ(t.device_link.owner, nullptr);
  RenderTexture u;
  EXPECT_FATAL(u.create_by_kind(16, 16, 1, 11), "Unknown depth texture format");
}

namespace {

// A device whose graphics object offers depth textures.
class RenderTextureTest : public ::testing::Test {
 protected:
  // A function-local static lets the static make callback, which has no fixture instance, reach
  // the same object as SetUp and TearDown.
  static fake3d::FakeD3D*& fake() {
    static fake3d::FakeD3D* f = nullptr;
    return f;
  }
  static IDirect3D9* make(UINT) {
    // Hands out an extra reference, so the fixture's own stays valid until TearDown drops it.
    fake()->AddRef();
    return fake();
  }
  void SetUp() override {
    // The fake must be complete before start_device, which obtains it through make.
    fake() = new fake3d::FakeD3D;
    fake()->own_devices = true;
    fake()->depths.insert(D3DFMT_D24X8);
    fake()->offer(D3DFMT_X8R8G8B8, {{640, 480, 60}});
    textest::start_device(make);
    ASSERT_NE(sys3d.device, nullptr);
  }
  void TearDown() override {
    // The device stops first, while the fixture still holds its reference to the fake.
    textest::stop_device();
    fake()->Release();
    fake() = nullptr;
  }
};

}  // namespace

TEST_F(RenderTextureTest, DeviceDepthFormatNowAndAfterAReset) {
  const D3DFORMAT device_depth = sys3d.present_params.AutoDepthStencilFormat;
  ASSERT_NE(device_depth, D3DFMT_UNKNOWN);
  RenderTexture t;
  ASSERT_EQ(t.create(64, 32, 1, D3DFMT_UNKNOWN), 1);
  // The field keeps the request, not the outcome: D3DFMT_UNKNOWN stands for the device's own depth
  // format, and the actual one shows only in the level description.
  EXPECT_EQ(t.format, D3DFMT_UNKNOWN);
  EXPECT_EQ(t.kind, 5);
  EXPECT_EQ(level0(t.texture).Format, device_depth);
  EXPECT_EQ(level0(t.texture).Usage, D3DUSAGE_DEPTHSTENCIL);
  EXPECT_TRUE(listed(&t.device_link));

  RenderTexture by_kind;
  ASSERT_EQ(by_kind.create_by_kind(16, 16, 1, 4), 1);
  EXPECT_EQ(by_kind.format, D3DFMT_D24X8);

  sys3d.reset_device();
  ASSERT_TRUE(t.is_loaded());
  EXPECT_EQ(t.format, D3DFMT_UNKNOWN);
  EXPECT_EQ(level0(t.texture).Format, device_depth);
  EXPECT_EQ(level0(t.texture).Width, 64u);
  EXPECT_EQ(level0(by_kind.texture).Format, D3DFMT_D24X8);
  EXPECT_TRUE(listed(&t.device_link));
}
