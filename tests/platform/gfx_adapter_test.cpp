// The graphics object's adapter, modes, capabilities and format checks, and
// the lost-device reset.
#include <SDL.h>

#include <utility>
#include <vector>

#include "gfx_fixture.h"
#include "platform/display_modes.h"
#include "platform/window.h"

using namespace gfxtest;

// Asks the adapter what it offers, then the device for its capabilities. Code that picks a mode or
// format relies on these answers, so refusals are checked along with acceptances.
TEST_F(GfxTest, AdapterModesCapsAndFormatChecks) {
  ASSERT_GE(d3d->GetAdapterCount(), 1u);
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_GT(std::strlen(id.Description), 0u);
  UINT n = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
  ASSERT_GT(n, 0u);
  bool has_1024 = false;
  for (UINT i = 0; i < n; ++i) {
    D3DDISPLAYMODE m;
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m), D3D_OK);
    // Gathered over the whole list, so neither the position of the mode nor repeats of its size
    // matter.
    has_1024 |= m.Width == 1024 && m.Height == 768;
  }
  EXPECT_TRUE(has_1024);
  D3DDISPLAYMODE m;
  // Valid indices run from 0 to n - 1, so n is the first one refused.
  EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, n, &m), D3DERR_INVALIDCALL);

  D3DCAPS9 caps;
  ASSERT_EQ(dev->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
  EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
  EXPECT_GE(caps.MaxSimultaneousTextures, 4u);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);
  EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);

  // The usage and resource type matter as much as the format: DXT5 is fine as a plain texture, yet
  // DXT1 is refused as a render target, and a depth format passes as a surface while D24X8 fails
  // as a texture. Only success or failure is compared, not the exact code.
  struct Check {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    bool ok;
  } checks[] = {
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_V8U8, true},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_G16R16, true},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_P8, false},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1, false},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24X8, false},
  };
  for (auto& c : checks)
    EXPECT_EQ(SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format)), c.ok)
        << "format " << u32(c.format);
  // Starts at a value the call would not give, so the 0 checked below must have been written by
  // the refusal itself.
  DWORD levels = 99;
  EXPECT_EQ(
      d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE, &levels),
      D3DERR_NOTAVAILABLE);
  EXPECT_EQ(levels, 0u);
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
}

// The display's own list through a replaced source: the game's six sizes
// are offered whatever it lists, an unlisted one is shown scaled with its
// shape kept, and a display below 640 x 480 offers none.
TEST_F(GfxTest, TheGamesSizesOnAnyDisplay) {
  // Three made-up displays: one listing a single wide mode, one listing nothing although it has a
  // desktop mode, and one smaller than any of the game's sizes.
  struct Display {
    std::vector<plat::DisplayModeEntry> listed;
    plat::DisplayModeEntry desktop;
  } wide{{{1280, 720, 60, 32}}, {1280, 720, 60, 32}}, bare{{}, {1920, 1080, 50, 32}},
      tiny{{{600, 400, 60, 32}}, {600, 400, 60, 32}};
  // The lambdas keep a reference to the display, not a copy. It has to outlive the source, so pass
  // only the named locals, never a temporary.
  auto use = [](const Display& d) {
    plat::set_display_mode_source({[&d](int) { return d.listed; },
                                   [&d](int, plat::DisplayModeEntry& out) {
                                     out = d.desktop;
                                     return true;
                                   }});
  };
  // Reads the offered sizes through the graphics object in their order, without merging equal
  // ones, so a repeated size would fail the comparison. It uses EXPECT because ASSERT returns
  // without a value and cannot stand in a lambda that returns one.
  auto sizes = [&] {
    std::vector<std::pair<UINT, UINT>> out;
    for (UINT i = 0; i < d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8); ++i) {
      D3DDISPLAYMODE m;
      EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m), D3D_OK);
      out.emplace_back(m.Width, m.Height);
    }
    return out;
  };
  using Sizes = std::vector<std::pair<UINT, UINT>>;
  const Sizes game{{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}, {1600, 1200}};
  use(wide);
  Sizes with_wide = game;
  // The list is ordered by width, then height, so 1280 x 720 goes to index 3, after 1024 x 768 and
  // before 1280 x 960.
  with_wide.insert(with_wide.begin() + 3, {1280, 720});
  EXPECT_EQ(sizes(), with_wide);
  EXPECT_TRUE(plat::display_lists_size(0, 1280, 720));
  // This asks for the display's own list, not the offered one: 1024 x 768 is offered above but not
  // listed.
  EXPECT_FALSE(plat::display_lists_size(0, 1024, 768));
  D3DDISPLAYMODE desk;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desk), D3D_OK);
  EXPECT_EQ(desk.Width, 1280u);
  // Its 1024 x 768 picture: 960 x 720 between bars of 160.
  int x = 0, y = 0, w = 0, h = 0;
  // The smaller ratio sets the scale: 1280 / 1024 is 1.25 and 720 / 768 is 0.9375, so the width
  // becomes 1024 x 0.9375 = 960 and (1280 - 960) / 2 is left on each side.
  plat::fit_picture(1024, 768, 1280, 720, x, y, w, h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({160, 0, 960, 720}));
  // Here the width limits the scale to 1, and the spare height of 400 is split into 200 above and
  // 200 below.
  plat::fit_picture(800, 600, 800, 1000, x, y, w, h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 200, 800, 600}));
  // A display that lists nothing still offers the game's sizes.
  use(bare);
  // The 1920 x 1080 desktop mode does not join the list; only listed modes are added to the game's
  // sizes.
  EXPECT_EQ(sizes(), game);
  EXPECT_TRUE(plat::display_large_enough(0));
  use(tiny);
  // At 600 wide none of the game's sizes fits, so just the display's own mode remains and
  // display_large_enough turns false.
  EXPECT_EQ(sizes(), (Sizes{{600, 400}}));
  EXPECT_FALSE(plat::display_large_enough(0));
  // Has to come before the end of the test, as the source in place still refers to the local
  // displays.
  plat::set_display_mode_source({});
}

// Walks through the whole recovery: loss, a refused reset, release of what blocks it, and a reset
// that works. The managed texture stays alive throughout, while the default-pool target must go
// first.
TEST_F(GfxTest, LostDeviceResetKeepsManagedResources) {
  IDirect3DTexture9* managed = solid(D3DCOLOR_XRGB(0, 200, 100));
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  // Any value other than the default 0xFFFFFFFF would do; it lets the later read prove that the
  // reset cleared the state.
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x11223344);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  plat::gfx_simulate_device_loss(dev);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // A default-pool object still alive makes the reset fail.
  D3DPRESENT_PARAMETERS pp = params;
  // Reset may write to its parameters, so each attempt starts from a new copy of params.
  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Drops the only reference, which destroys the target and unblocks the reset.
  target->Release();
  // Now it succeeds, at a new size, with every state back to its default.
  pp = params;
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 16;
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  DWORD v;
  dev->GetRenderState(D3DRS_TEXTUREFACTOR, &v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  D3DVIEWPORT9 vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);
  EXPECT_EQ(vp.Height, 16u);
  IDirect3DSurface9* bb = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DSURFACE_DESC d;
  bb->GetDesc(&d);
  // The back buffer itself must have been made anew at the new size, not just the viewport.
  EXPECT_EQ(d.Width, 32u);
  // GetBackBuffer added a reference; one left over would make a later reset fail.
  bb->Release();
  // The managed texture kept its texels.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetTexture(0, managed);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  clear(0);
  quad(0, 0, 32, 16, 0xFFFFFFFF);
  // 0, 200, 100 is 0x00C864 in hex, and (31, 15) is the last pixel of the 32 x 16 buffer, so the
  // quad fills the new size.
  EXPECT_EQ(rgb(31, 15), 0x00C864u);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Unbinding gives up the device's hold on the texture, so the Release that follows is the last
  // one.
  dev->SetTexture(0, nullptr);
  managed->Release();
}

// The count of 0 shows that neither the bound texture nor the vertex buffer keeps the device
// alive, so callers may release them in either order.
TEST_F(GfxTest, ObjectsOutliveTheirDeviceSafely) {
  IDirect3DTexture9* t = solid(0xFF000000);
  IDirect3DVertexBuffer9* vb = nullptr;
  dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr);
  dev->SetTexture(0, t);
  // The device goes first; its objects stay usable as memory and release cleanly.
  EXPECT_EQ(dev->Release(), 0u);
  // The fixture's pointer would otherwise be left dangling after the release.
  dev = nullptr;
  D3DLOCKED_RECT lr;
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  // The device gave up its own hold on the bound texture when it was destroyed, leaving only the
  // reference made at creation.
  EXPECT_EQ(t->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(GfxTest, CursorGammaAndDeviceQueries) {
  // The mouse cursor's 32 x 32 image from a scratch surface.
  IDirect3DSurface9* s = nullptr;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &s, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_NOSYSLOCK), D3D_OK);
  // Every third pixel is opaque white and the others are fully transparent. The flat index
  // presumes rows without padding, a pitch of 32 x 4 = 128 bytes.
  for (int i = 0; i < 32 * 32; ++i) static_cast<u32*>(lr.pBits)[i] = i % 3 ? 0 : 0xFFFFFFFF;
  s->UnlockRect();
  EXPECT_EQ(dev->SetCursorProperties(5, 3, s), D3D_OK);
  // Columns run from 0 to 31, so 40 lies outside the image.
  EXPECT_EQ(dev->SetCursorProperties(40, 3, s), D3DERR_INVALIDCALL);  // hotspot outside
  dev->ShowCursor(TRUE);
  // ShowCursor returns the previous visibility, here the TRUE set by the call before.
  EXPECT_EQ(dev->ShowCursor(FALSE), TRUE);
  s->Release();
  // Offscreen surfaces are not render targets.
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, &s, nullptr), D3D_OK);
  EXPECT_EQ(dev->SetRenderTarget(0, s), D3DERR_INVALIDCALL);
  s->Release();

  D3DGAMMARAMP ramp;
  // The largest entry is 255 x 100 = 25500, which fits in a WORD, so the ramp reads back
  // unchanged.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(i * 100);
  dev->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
  D3DGAMMARAMP back;
  dev->GetGammaRamp(0, &back);
  EXPECT_EQ(back.green[255], 25500);

  EXPECT_GT(dev->GetAvailableTextureMem(), 0u);
  D3DDISPLAYMODE mode;
  EXPECT_EQ(dev->GetDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  D3DDEVICE_CREATION_PARAMETERS cp;
  dev->GetCreationParameters(&cp);
  EXPECT_EQ(cp.BehaviorFlags, DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING));
  EXPECT_EQ(dev->BeginScene(), D3D_OK);
  EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);  // scenes do not nest
  EXPECT_EQ(dev->EndScene(), D3D_OK);
}

// A window carries one device at a time. The refusal leaves the output pointer null, gives a
// readable reason and makes no context.
TEST_F(GfxTest, RefusedDevicesSayWhyAndEveryContextIsCounted) {
  plat::Window* w = plat::create_window("device", 32, 32, false);
  ASSERT_NE(w, nullptr);
  D3DPRESENT_PARAMETERS pp = params;
  pp.hDeviceWindow = w;
  // Compared as a difference, because the counter covers the whole process and other devices may
  // have been counted already.
  const u32 before = plat::gfx_contexts_made();
  IDirect3DDevice9* first = nullptr;
  IDirect3DDevice9* second = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, w, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &first), D3D_OK);
  // A successful creation leaves the error text empty.
  EXPECT_STREQ(plat::gfx_last_device_error(), "");
  EXPECT_EQ(plat::gfx_contexts_made(), before + 1);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, w, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &second),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(second, nullptr);
  EXPECT_STREQ(plat::gfx_last_device_error(), "the window has a device already");
  EXPECT_EQ(plat::gfx_contexts_made(), before + 1);
  // The count of 0 confirms that the refused attempt left no reference on the first device, which
  // goes before its window.
  EXPECT_EQ(first->Release(), 0u);
  plat::destroy_window(w);
}

// Uses no fixture, so no device or window from there keeps the library loaded and the destroyed
// window really is the last one this test holds.
TEST(GlLibrary, StaysLoadedAfterTheLastWindow) {
  plat::Window* w = plat::create_window("gl", 16, 16, false);
  if (!w) GTEST_SKIP() << "no display";
  plat::destroy_window(w);
  // Loaded anew for every window, the software driver leaks and after about
  // a thousand loads refuses contexts.
  EXPECT_NE(SDL_GL_GetProcAddress("glGetString"), nullptr) << SDL_GetError();
}
