// The video mode dialog over a graphics object whose adapters and modes the
// test sets: which modes count, the texts, the preselection, the answer
// without a question from OPTION.DAT, and the player's choices.
#include "app/video_mode_dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/display_option.h"
#include "core/game_config.h"
#include "core/save_folder.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "lib/option_dat_writer.h"
#include "platform/video_mode_dialog.h"
#include "support/test_support.h"

namespace {

// Adapters with their own names and modes; full-screen devices in the
// formats of `usable`.
class ModeListD3D final : public IDirect3D9 {
 public:
  // One display adapter. Each format has its own mode list, and a mode's place in that list is the
  // index EnumAdapterModes takes, so reordering a list changes which mode an index names.
  struct Adapter {
    std::string name;
    std::map<D3DFORMAT, std::vector<std::array<UINT, 3>>> modes;  // width, height, refresh
  };
  std::vector<Adapter> adapters;
  // Display formats CheckDeviceType accepts. A test narrows the set to make modes unusable while
  // they stay in the adapter's lists.
  std::set<D3DFORMAT> usable{D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10,
                             D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5};

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  // Both counts are fixed numbers, so a Release too many or too few goes unnoticed here and never
  // destroys the fixture's member.
  ULONG Release() override { return 1; }  // lives on the test's stack

  UINT GetAdapterCount() override { return UINT(adapters.size()); }
  HRESULT GetAdapterIdentifier(UINT a, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
    if (a >= adapters.size()) return D3DERR_INVALIDCALL;
    *id = D3DADAPTER_IDENTIFIER9{};
    std::snprintf(id->Description, sizeof id->Description, "%s", adapters[a].name.c_str());
    return D3D_OK;
  }
  UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override {
    if (a >= adapters.size()) return 0;
    // find rather than operator[], so that asking about a format the adapter lacks adds no empty
    // list to it. Such a format has 0 modes.
    auto it = adapters[a].modes.find(f);
    return it == adapters[a].modes.end() ? 0 : UINT(it->second.size());
  }
  HRESULT EnumAdapterModes(UINT a, D3DFORMAT f, UINT i, D3DDISPLAYMODE* out) override {
    // The count is 0 for an unknown adapter or format, so this one test covers a bad adapter, a
    // missing format and an index past the end. The lookups below rely on it.
    if (i >= GetAdapterModeCount(a, f)) return D3DERR_INVALIDCALL;
    const auto& m = adapters[a].modes[f][i];
    *out = {m[0], m[1], m[2], f};
    return D3D_OK;
  }
  // The desktop mode is the same for each adapter, and no adapter in these tests lists 1600 x
  // 1200, so a preselected mode cannot have come from matching the desktop size.
  HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
    *mode = {1600, 1200, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
  }
  // Only the display format is looked up in `usable`. The back buffer format just has to have the
  // same pixel size: X8R8G8B8 goes with A8R8G8B8, but not with R5G6B5.
  HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT back, BOOL) override {
    if (!usable.count(display)) return D3DERR_NOTAVAILABLE;
    return d3d_format_bytes_per_pixel(display) == d3d_format_bytes_per_pixel(back) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) override { return D3D_OK; }
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE, DWORD*) override {
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return D3D_OK; }
  HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) override { return D3DERR_NOTAVAILABLE; }
  HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9** out) override {
    *out = nullptr;
    return D3DERR_NOTAVAILABLE;
  }
};

// What the player found when the box opened. The -1 values remain if the box never came up. The
// texts are appended, so a second opening with the same object would add to the first.
struct Seen {
  int calls = 0;
  std::vector<std::string> adapters, modes;
  int adapter_selected = -1, mode_selected = -1;
};

// Puts the mode list object behind sys3d and the player behind the platform's chooser, so
// VideoModeDialog runs without a real box. The config is reset for each test, and tests change it,
// the adapters or `usable` before they call the dialog.
class VideoModeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slash belongs to the folder name, because file names are appended to it directly, as in
    // dir + "OPTION.DAT".
    dir = kvtest::fresh_dir("vmode") + "/";
    std::snprintf(save_folder, sizeof save_folder, "%s", dir.c_str());
    game_config.reset();
    video_config.set_defaults();
    sys3d.d3d = &d3d;
    d3d.adapters.push_back({"First adapter",
                            {{D3DFMT_X8R8G8B8, {{640, 480, 60}, {1024, 768, 60}, {1024, 768, 85}}},
                             {D3DFMT_R5G6B5, {{800, 600, 0}, {1024, 768, 60}, {1152, 864, 60}}}}});
    d3d.adapters.push_back({"Second adapter", {{D3DFMT_A8R8G8B8, {{1280, 1024, 75}}}}});
  }
  void TearDown() override {
    // sys3d is global and d3d is a member of the fixture, so the pointer has to go before the
    // fixture does.
    sys3d.d3d = nullptr;
    save_folder[0] = 0;
    // The chooser holds a reference to a Seen local to the test body, which is already gone by
    // now. It must not be called again.
    plat::set_video_mode_chooser(nullptr);
  }

  // A player who looks at the lists, does `act` and answers `answer`.
  void play(Seen& seen, std::function<void(plat::VideoModeDialogBox&)> act, int answer) {
    // `seen` is captured by reference and has to outlive the dialog calls; `act` and `answer` are
    // copied. The lists and selections are recorded before `act` runs, so `seen` keeps the opening
    // state whatever the player then changes.
    plat::set_video_mode_chooser([&seen, act, answer](plat::VideoModeDialogBox& box) {
      ++seen.calls;
      for (auto& i : box.adapters.items) seen.adapters.push_back(i.text);
      for (auto& i : box.modes.items) seen.modes.push_back(i.text);
      seen.adapter_selected = box.adapters.selected;
      seen.mode_selected = box.modes.selected;
      if (act) act(box);
      return answer;
    });
  }

  // Turns the dialog's answer back into a mode. The value has meaning only together with its
  // adapter. A value that names no mode fails the test but still returns, normally as a zeroed
  // mode.
  D3DDISPLAYMODE mode_of(u32 adapter, u32 value) {
    D3DDISPLAYMODE m{};
    EXPECT_TRUE(video_mode_of_value(&d3d, adapter, value, m));
    return m;
  }

  ModeListD3D d3d;
  std::string dir;
};

}  // namespace

TEST_F(VideoModeDialogTest, ListsTheCountingModesAndPreselectsThe32BitScreenMode) {
  Seen seen;
  play(seen, nullptr, 1);
  // 99 is neither an adapter nor an expected answer, so the checks below show that the dialog
  // wrote the adapter.
  u32 adapter = 99, value = 99;
  ASSERT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 1);
  EXPECT_EQ(seen.adapters, (std::vector<std::string>{"First adapter", "Second adapter"}));
  EXPECT_EQ(seen.adapter_selected, 0);
  // 640 x 480 and sizes that are no screen mode are left out; the rate and
  // "Hz" go when the rate is 0.
  EXPECT_EQ(seen.modes, (std::vector<std::string>{"1,024 x 768 x 32 60Hz", "1,024 x 768 x 32 85Hz", "800 x 600 x 16 ",
                                                  "1,024 x 768 x 16 60Hz"}));
  // Two 32-bit modes of 1024 x 768 are listed, at 60 and 85 Hz. The first one wins.
  EXPECT_EQ(seen.mode_selected, 0);
  EXPECT_EQ(adapter, 0u);
  D3DDISPLAYMODE m = mode_of(adapter, value);
  EXPECT_EQ(m.Width, 1024u);
  EXPECT_EQ(m.RefreshRate, 60u);
  EXPECT_EQ(m.Format, D3DFMT_X8R8G8B8);
}

TEST_F(VideoModeDialogTest, PreselectionWithoutA32BitModeOrTheScreenMode) {
  struct Case {
    u32 screen_mode;
    std::set<D3DFORMAT> usable;
    int selected;
    UINT width;
    D3DFORMAT format;
  } cases[] = {
      {2, {D3DFMT_R5G6B5}, 1, 1024, D3DFMT_R5G6B5},                     // the 32-bit formats cannot be used
      {4, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}, 0, 1024, D3DFMT_X8R8G8B8},  // none of 1280 x 1024
  };
  for (const Case& k : cases) {
    // In the first case the list shrinks to 800 x 600 and 1024 x 768 in 16 bits, so the screen
    // mode's size is found at index 1. In the second no entry has the wanted size and the
    // selection falls back to index 0, which is 1024 x 768 in 32 bits because 640 x 480 is not
    // listed.
    game_config.screen_mode = k.screen_mode;
    d3d.usable = k.usable;
    Seen seen;
    play(seen, nullptr, 1);
    u32 adapter = 0, value = 0;
    ASSERT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 1) << k.screen_mode;
    EXPECT_EQ(seen.mode_selected, k.selected) << k.screen_mode;
    D3DDISPLAYMODE m = mode_of(adapter, value);
    EXPECT_EQ(m.Width, k.width) << k.screen_mode;
    EXPECT_EQ(m.Format, k.format) << k.screen_mode;
  }
}

TEST_F(VideoModeDialogTest, ThePlayersChoice) {
  // Another adapter brings its own modes; the answer is the mode chosen there.
  Seen seen;
  std::vector<std::string> second_modes;
  play(
      seen,
      [&](plat::VideoModeDialogBox& box) {
        // Choosing an adapter refills box.modes, so the texts are read after it, and index 0 below
        // counts in the new list.
        box.choose_adapter(1);
        for (auto& i : box.modes.items) second_modes.push_back(i.text);
        box.choose_mode(0);
      },
      1);
  u32 adapter = 0, value = 0;
  ASSERT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 1);
  EXPECT_EQ(second_modes, std::vector<std::string>{"1,280 x 1,024 x 32 75Hz"});
  EXPECT_EQ(adapter, 1u);
  EXPECT_EQ(mode_of(1, value).Width, 1280u);

  // A later mode on the first adapter.
  Seen again;
  // Index 2 counts the listed modes only: two of 1024 x 768 in 32 bits come first, then 800 x 600
  // in 16 bits.
  play(
      again, [](plat::VideoModeDialogBox& box) { box.choose_mode(2); }, 1);
  ASSERT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 1);
  EXPECT_EQ(adapter, 0u);
  EXPECT_EQ(mode_of(0, value).Width, 800u);

  // The answer 0 decides, even though a mode was chosen first.
  Seen cancel;
  play(
      cancel, [](plat::VideoModeDialogBox& box) { box.choose_mode(2); }, 0);
  EXPECT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 0);
}

TEST_F(VideoModeDialogTest, OptionDatModeNeedsNoQuestion) {
  kvtest::write_file(dir + "OPTION.DAT", kvtools::write_option_dat({}));
  game_config.screen_width = 1024;
  game_config.screen_height = 768;
  game_config.screen_bits = 16;
  game_config.screen_extra = 60;  // refresh rate
  Seen seen;
  // This player would cancel, so a result of 1 can only come from the stored mode.
  play(seen, nullptr, 0);
  u32 adapter = 9, value = 0;
  ASSERT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 1);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(adapter, 0u);
  D3DDISPLAYMODE m = mode_of(0, value);
  EXPECT_EQ(m.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(m.Width, 1024u);

  // Any value off, and the dialog asks.
  game_config.screen_extra = 75;
  // The adapter has 1024 x 768 in 16 bits at 60 Hz only. With 75 nothing matches, the player is
  // asked, and the 0 is that player's cancel.
  EXPECT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 0);
  EXPECT_EQ(seen.calls, 1);
}

TEST_F(VideoModeDialogTest, AdaptersWithoutModesAndTooManyAdapters) {
  // Headless without a player: OK with the preselection, unless there is none.
  u32 adapter = 0, value = 0;
  // No chooser has been set yet in this test, which is the headless case.
  EXPECT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 1);
  d3d.adapters[0].modes = {{D3DFMT_X8R8G8B8, {{640, 480, 60}, {640, 480, 75}}}};
  EXPECT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 0);

  Seen seen;
  play(seen, nullptr, 1);
  // The player answers OK, but with an empty list there is no mode to return, so the result is
  // still 0.
  EXPECT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 0);
  EXPECT_TRUE(seen.modes.empty());

  // Eighteen more make twenty adapters. The box lists indices 0 to 15, so adapter 18 exists but
  // has no entry to select.
  for (int i = 2; i < 20; ++i) d3d.adapters.push_back({"Adapter " + std::to_string(i), {}});
  video_config.adapter = 18;  // beyond the sixteen listed: the first
  Seen many;
  play(many, nullptr, 0);
  VideoModeDialog(nullptr, nullptr, &adapter, &value);
  ASSERT_EQ(many.adapters.size(), 16u);
  EXPECT_EQ(many.adapters.back(), "Adapter 15");
  EXPECT_EQ(many.adapter_selected, 0);

  d3d.adapters.clear();
  EXPECT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 0);
  sys3d.d3d = nullptr;
  EXPECT_EQ(VideoModeDialog(nullptr, nullptr, &adapter, &value), 0);
}
