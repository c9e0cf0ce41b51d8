// Display-mode choice, presentation parameters, window placement, mode
// change and multisampling.
#include "core/screen_mode.h"
#include "sys3d_fixture.h"

using namespace sys3dtest;

namespace {

// A configured mode, the modes on offer, and what `choose_display_mode` has to make of them. The
// function answers in two places, the index in the choice and the values it leaves in
// `video_config`, so each row states both.
struct ModeCase {
  const char* what;
  std::vector<std::array<UINT, 3>> offered;  // X8R8G8B8 modes
  u32 width, height, refresh;                // configured
  UINT chosen;                               // index among the offered modes
  u32 width_after, height_after, refresh_after;
};

}  // namespace

// Only a fallback rewrites the configuration. When the configured size is taken, the configured
// refresh rate stays even if the mode has another: 85 stays 85 for a mode offered with 0. In the
// fourth row 1280x960 is not offered, so index 2 (1024x768 at 70, below the 85 of index 1) is
// chosen and the configured 1280x960 at 60 becomes 1024x768 at 70.
TEST_F(Sys3DTest, DisplayModeChoiceAndFallbacks) {
  const ModeCase cases[] = {
      {"exact refresh", {{1280, 1024, 60}, {1280, 1024, 75}}, 1280, 1024, 75, 1, 1280, 1024, 75},
      {"any refresh takes the first", {{1280, 1024, 60}, {1280, 1024, 75}}, 1280, 1024, 0, 0, 1280, 1024, 0},
      {"mode with unknown refresh", {{1280, 1024, 0}}, 1280, 1024, 85, 0, 1280, 1024, 85},
      {"missing mode falls back to 1024x768 at its lowest refresh",
       {{800, 600, 60}, {1024, 768, 85}, {1024, 768, 70}, {1600, 1200, 60}},
       1280,
       960,
       60,
       2,
       1024,
       768,
       70},
      {"no default size: the smallest",
       {{800, 600, 75}, {640, 480, 72}, {640, 480, 60}},
       1280,
       1024,
       60,
       2,
       640,
       480,
       60},
      {"sizes that are no screen mode are skipped", {{1152, 864, 60}, {800, 600, 60}}, 1152, 864, 60, 1, 800, 600, 60},
  };
  ASSERT_EQ(s.init_direct3d(), 1);
  for (const ModeCase& c : cases) {
    // Drops the fixture's offers and those of the row before, so that `chosen` counts from the
    // first mode of this row.
    fake->modes.clear();
    fake->offer(D3DFMT_X8R8G8B8, c.offered);
    video_config.width = c.width;
    video_config.height = c.height;
    video_config.refresh = c.refresh;
    DisplayModeChoice choice;
    ASSERT_EQ(s.choose_display_mode(choice), 1) << c.what;
    EXPECT_EQ(choice.format, D3DFMT_X8R8G8B8) << c.what;
    EXPECT_EQ(choice.mode, c.chosen) << c.what;
    EXPECT_EQ(video_config.width, c.width_after) << c.what;
    EXPECT_EQ(video_config.height, c.height_after) << c.what;
    EXPECT_EQ(video_config.refresh, c.refresh_after) << c.what;
  }
}

// R5G6B5 is offered first and still loses, so the order is the wrapper's own and not that of the
// offers. Limiting the back buffers to R5G6B5 then moves the choice on, although the A8R8G8B8 mode
// is still offered.
TEST_F(Sys3DTest, DisplayFormatsAreTriedInOrder) {
  ASSERT_EQ(s.init_direct3d(), 1);
  fake->modes.clear();
  fake->offer(D3DFMT_R5G6B5, {{640, 480, 60}});
  fake->offer(D3DFMT_A8R8G8B8, {{640, 480, 60}});
  video_config.windowed = 0;
  DisplayModeChoice choice;
  ASSERT_EQ(s.choose_display_mode(choice), 1);
  EXPECT_EQ(choice.format, D3DFMT_A8R8G8B8);
  // A format whose back-buffer choice fails is passed over.
  fake->back_buffers = {D3DFMT_R5G6B5};
  ASSERT_EQ(s.choose_display_mode(choice), 1);
  EXPECT_EQ(choice.format, D3DFMT_R5G6B5);
}

// The correction has to come before the device is created, since the fake must see adapter 0, and
// has to land in `video_config` itself, so that a later save stores it.
TEST_F(Sys3DTest, AdapterOutOfRangeIsCorrectedAndSaved) {
  video_config.adapter = 5;
  start();
  EXPECT_EQ(video_config.adapter, 0u);
  EXPECT_EQ(fake->last_adapter, 0u);
  ASSERT_EQ(video_config.save(), 1);
  EXPECT_EQ(kvtest::read_file("VCONFIG.DAT")[0], 0);
  std::remove("VCONFIG.DAT");
}

// The fixture configures a window, hence the refresh rate of 0, which Direct3D 9 demands of
// windowed devices. This first group reads the parameters that reached the fake.
TEST_F(Sys3DTest, PresentParametersFromTheChosenMode) {
  start();
  const D3DPRESENT_PARAMETERS& pp = fake->last_params;
  EXPECT_EQ(pp.BackBufferWidth, 640u);
  EXPECT_EQ(pp.BackBufferHeight, 480u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_A8R8G8B8);  // full-screen candidates
  EXPECT_EQ(pp.BackBufferCount, 2u);
  EXPECT_EQ(pp.Windowed, TRUE);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
  EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);

  D3DDISPLAYMODE mode{1024, 768, 75, D3DFMT_X8R8G8B8};
  shell.on_fast_timer = [] { return true; };
  // From here on only `present_params` is refilled and no device is made from it, so the checks
  // read the wrapper's copy. The last argument, FALSE, asks for full screen, where the mode's own
  // 75 Hz is passed on.
  s.fill_present_parameters(0, mode, fake->desktop, FALSE);
  EXPECT_EQ(s.present_params.SwapEffect, D3DSWAPEFFECT_COPY);
  EXPECT_EQ(s.present_params.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(s.present_params.FullScreen_RefreshRateInHz, 75u);
  // Multisampling always discards.
  s.ms_type_requested = 1;
  s.ms_quality_requested = 0;
  // Direct3D 9 accepts multisampling only with the DISCARD swap effect, so the request must
  // override the COPY that the same mode got above.
  s.fill_present_parameters(0, mode, fake->desktop, FALSE);
  EXPECT_EQ(s.present_params.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(s.present_params.BackBufferCount, 1u);
  // No depth format: the automatic depth surface is off.
  fake->depths.clear();
  s.fill_present_parameters(0, mode, fake->desktop, FALSE);
  EXPECT_EQ(s.present_params.EnableAutoDepthStencil, FALSE);
}

// The message is a warning, not a refusal: the oversized width still goes into the parameters.
TEST_F(Sys3DTest, WindowedModeLargerThanTheDesktopIsReportedAndUsed) {
  kvtest::BoxRecorder boxes;
  ASSERT_EQ(s.init_direct3d(), 1);
  D3DDISPLAYMODE mode{1600, 1200, 60, D3DFMT_X8R8G8B8};
  s.fill_present_parameters(0, mode, fake->desktop, TRUE);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Unsupported Display Mode");
  EXPECT_EQ(s.present_params.BackBufferWidth, 1600u);
}

TEST(WindowPlacement, WindowedClientIsFittedAndCentred) {
  RECT desk{0, 0, 1280, 1024};
  RECT r = window_placement(RECT{0, 0, 1600, 1200}, desk, true);
  // 90% of the desktop is 1152 x 921; the width limits: 1152 x 864.
  EXPECT_EQ(r.left, 64);
  // Centred: (1280 - 1152) / 2 = 64 and (1024 - 864) / 2 = 80.
  EXPECT_EQ(r.top, 80);
  EXPECT_EQ(r.right, 1216);
  EXPECT_EQ(r.bottom, 944);
  r = window_placement(RECT{0, 0, 1024, 1000}, desk, true);  // the height limits
  EXPECT_EQ(r.bottom - r.top, 921);
  // 90% of 1024 is 921.6, cut to 921. The width keeps the proportions: 1024 * 921 / 1000 = 943.1,
  // cut to 943.
  EXPECT_EQ(r.right - r.left, 943);
  r = window_placement(RECT{0, 0, 800, 600}, desk, true);  // fits: centred only
  EXPECT_EQ(r.left, 240);
  EXPECT_EQ(r.top, 212);
  EXPECT_EQ(r.right, 1040);
  r = window_placement(RECT{0, 0, 1600, 1200}, desk, false);  // full screen: as given
  EXPECT_EQ(r.right, 1600);
  EXPECT_EQ(r.bottom, 1200);
}

// The present parameters are filled by hand, so no device is started. Index 1 is the 800x600
// already in use: it needs a change only when the window mode differs or the third argument forces
// one.
TEST_F(Sys3DTest, ModeChangeNeededTable) {
  s.present_params.Windowed = TRUE;
  s.present_params.BackBufferWidth = 800;
  s.present_params.BackBufferHeight = 600;
  EXPECT_EQ(s.mode_change_needed(TRUE, 1, FALSE), 0);
  EXPECT_EQ(s.mode_change_needed(TRUE, 1, TRUE), 1);
  EXPECT_EQ(s.mode_change_needed(FALSE, 1, FALSE), 1);
  EXPECT_EQ(s.mode_change_needed(TRUE, 2, FALSE), 1);
  EXPECT_EQ(s.mode_change_needed(TRUE, 6, FALSE), 0);
}

TEST_F(Sys3DTest, ChangeDisplayModeResetsTheDeviceAtTheNewSize) {
  start();
  static int rebuilt;
  // The hook's lambda captures nothing, so the counter is static, and it is zeroed here because a
  // static survives a repeated run in one process.
  rebuilt = 0;
  scene.on_rebuild_view_targets = [] { ++rebuilt; };
  // Refused before the device is touched: the single reset counted below belongs to the next call.
  EXPECT_EQ(s.change_display_mode(TRUE, 7), 0);
  EXPECT_EQ(s.change_display_mode(TRUE, 1), 1);
  EXPECT_EQ(dev()->resets, 1u);
  EXPECT_EQ(s.present_params.BackBufferWidth, 800u);
  EXPECT_EQ(video_config.width, 800u);
  EXPECT_EQ(video_config.refresh, 0u);
  EXPECT_EQ(video_config.windowed, 1);
  EXPECT_EQ(screen_layout.index, 1);
  EXPECT_EQ(rebuilt, 1);
  D3DSURFACE_DESC desc;
  // A Direct3D 9 reset needs the old back buffer released, so the wrapper must have fetched the
  // new one.
  ASSERT_EQ(s.back_buffer->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 800u);
  EXPECT_EQ(s.check_device(), 0);

  Sys3D idle;  // below level 2
  // Index 1 was accepted above, so this refusal comes from the wrapper's state and not from the
  // index.
  EXPECT_EQ(idle.change_display_mode(TRUE, 1), 0);
}

TEST_F(Sys3DTest, MultisampleRequestsAndTheHdrExclusion) {
  fake->multisample_levels = 2;
  start();
  // The quality comes first, then the type. With two levels the valid qualities are 0 and 1, and a
  // refused request leaves the old one standing.
  EXPECT_FALSE(s.set_multisample(2, 1));  // two levels: quality 2 is beyond them
  EXPECT_EQ(s.ms_type_requested, 0u);
  EXPECT_TRUE(s.multisample_1());
  EXPECT_EQ(s.ms_type_requested, 1u);
  EXPECT_EQ(s.ms_quality_requested, 1u);
  EXPECT_EQ(s.ms_levels, 2u);
  EXPECT_TRUE(s.set_multisample(0, 1));  // same type, lower quality
  EXPECT_EQ(s.ms_quality_requested, 0u);
  EXPECT_TRUE(s.set_multisample(0, 1));  // nothing differs
  // Multisampling on turns high-dynamic-range rendering off, and back.
  static int prepared;
  prepared = 0;
  scene.on_prepare_hdr_chain = [] { ++prepared; };
  // Whichever of the two is asked for last wins: this clears the requested type, and the next
  // multisample request clears `hdr_on`.
  s.enable_hdr();
  EXPECT_EQ(s.hdr_on, 1);
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(s.ms_type_requested, 0u);
  EXPECT_TRUE(s.multisample_1());
  EXPECT_EQ(s.hdr_on, 0);
  // Takes effect with the next presentation parameters.
  EXPECT_EQ(s.ms_type_applied, 0u);
}
