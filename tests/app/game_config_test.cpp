// OPTION.DAT, CONFIG.DAT and how the settings reach the engine.
#include "core/game_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/display_option.h"
#include "core/physical_memory.h"
#include "core/save_folder.h"
#include "core/view_focus.h"
#include "gfx/sys3d.h"
#include "app/sys.h"
#include "gfx/video_config.h"
#include "lib/option_dat_writer.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

namespace {

constexpr u32 kMiB = 1024 * 1024;

// Gives each test a save folder of its own and recording seams in place of the game's. Every
// recorder is declared before the swap that refers to it: members are destroyed in reverse order,
// so the swap goes first and never refers to a dead recorder.
class GameConfigTest : public ::testing::Test {
 protected:
  // The folder ends in a slash because file names are appended to it directly.
  void SetUp() override {
    dir = kvtest::fresh_dir("config") + "/";
    std::snprintf(save_folder, sizeof save_folder, "%s", dir.c_str());
    display_option.set_defaults();
    available_physical_memory = 0;  // the detail rules read it on load
  }
  // These are globals shared by the whole test program, so values left here would leak into later
  // tests.
  void TearDown() override {
    save_folder[0] = 0;
    available_physical_memory = 0;
    sys3d.caps = D3DCAPS9{};
    reset_view_focus();
  }

  // Compares configurations as file bytes, which leaves out any padding in the struct.
  std::vector<u8> image(const GameConfig& c) {
    std::vector<u8> out(GameConfig::kFileSize);
    c.to_image(out.data());
    return out;
  }
  // Joins single bytes because record fields sit at unaligned offsets such as 19 and 185. The
  // caller must make sure that four bytes are there.
  static u32 le32(const std::vector<u8>& b, size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
  }

  std::string dir;
  RecordingOptionsMenuSeam options;
  RecordingCityViewSeam city;
  SeamSwap<OptionsMenuSeam> options_swap{options_menu_seam, install_options_menu_seam, options};
  SeamSwap<CityViewSeam> city_swap{city_view_seam, install_city_view_seam, city};
  RecordingSceneSeam scene;
  SeamSwap<SceneSeam> scene_swap{scene_seam, install_scene_seam, scene};
};

}  // namespace

TEST_F(GameConfigTest, OptionDatIsReadOnlyAtEighteenBytes) {
  DisplayOption o;
  o.width = 1280, o.height = 1024, o.bits = 32, o.extra = 75;
  std::vector<u8> bytes = kvtools::write_option_dat(o);
  ASSERT_EQ(bytes.size(), 18u);
  // One byte too few and one too many. Both loads fail, and the width stays at the 640 that
  // SetUp's defaults gave.
  for (size_t n : {17u, 19u}) {
    std::vector<u8> wrong(bytes);
    wrong.resize(n, 0);
    kvtest::write_file(dir + "OPTION.DAT", wrong);
    EXPECT_EQ(display_option.load(), 0) << n;
    EXPECT_EQ(display_option.width, 640u) << n;
  }
  kvtest::write_file(dir + "OPTION.DAT", bytes);
  ASSERT_EQ(display_option.load(), 1);
  EXPECT_EQ(display_option.width, 1280u);
  EXPECT_EQ(display_option.extra, 75u);
  EXPECT_EQ(display_option.unused17, 2);
}

TEST_F(GameConfigTest, FieldsAreStoredAtTheirOffsets) {
  GameConfig c{};
  c.reset();
  // The four bytes all differ, so a wrong offset or byte order shows: the file must hold 04 03 02
  // 01 from byte 19 on.
  c.view_distance = 0x01020304;
  c.view_switch = 0x55;
  std::snprintf(c.player_name, sizeof c.player_name, "Chef");
  c.music_volume = 0xBEEF;
  c.screen_mode = 4;
  c.gamma = 1.5f;
  c.max_quality_level = -1;
  c.detect_count = 0xA0B0C0D0;
  c.model_detail = 2;
  c.stored_39 = 0x1234;
  ASSERT_EQ(c.save(), 1);

  std::vector<u8> b = kvtest::read_file(dir + "CONFIG.DAT");
  ASSERT_EQ(b.size(), 216u);
  EXPECT_EQ(le32(b, 0), 640u);
  EXPECT_EQ(b[16], c.texture_detail);
  // Not set above, so this is the value reset gave.
  EXPECT_EQ(b[18], 3);
  EXPECT_EQ(le32(b, 19), 0x01020304u);
  EXPECT_EQ(b[23], 0x55);
  EXPECT_EQ(b[39] | b[40] << 8, 0x1234);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[56])), "Chef");
  EXPECT_EQ(b[86] | b[87] << 8, 0xBEEF);
  EXPECT_EQ(le32(b, 115), 4u);
  float gamma;
  // The bits are fetched as an integer and copied into the float, which avoids an unaligned read.
  // 1.5 is 0x3FC00000, so bytes 185 to 188 are 00 00 C0 3F.
  u32 bits = le32(b, 185);
  std::memcpy(&gamma, &bits, 4);
  EXPECT_EQ(gamma, 1.5f);
  EXPECT_EQ(le32(b, 203), 2u);
  // The -1 of max_quality_level takes one byte.
  EXPECT_EQ(b[207], 0xFF);
  EXPECT_EQ(b[208], 255);
  EXPECT_EQ(le32(b, 212), 0xA0B0C0D0u);

  // Loading gives the same record back, with the load-time fields put in
  // their load values.
  b[53] = 7;
  b[135] = 9;
  kvtest::write_file(dir + "CONFIG.DAT", b);
  GameConfig r{};
  ASSERT_EQ(r.load(), 1);
  EXPECT_EQ(r.cleared_53[0], 0);
  EXPECT_EQ(r.load_cleared_135, 0);
  EXPECT_EQ(r.load_factors[3], 1.0f);
  // c was never loaded, so the fields that a load overwrites get the same values by hand before
  // the comparison.
  c.load_cleared_135 = 0;
  for (float& f : c.load_factors) f = 1.0f;
  // Load also runs the detail rules, so the images match only if zero memory leaves model_detail
  // at the 2 stored above.
  EXPECT_EQ(image(r), image(c));

  // A name that fills its field without a terminator keeps 20 characters.
  std::memset(b.data() + 56, 'x', 21);
  // All 21 bytes from 56 to 76 are now x; the last of them has to give way to the terminator.
  kvtest::write_file(dir + "CONFIG.DAT", b);
  ASSERT_EQ(r.load(), 1);
  EXPECT_EQ(std::string(r.player_name), std::string(20, 'x'));
}

TEST_F(GameConfigTest, WrongSizesAreIgnored) {
  GameConfig c{};
  c.reset();
  // This much memory makes the detail rules choose model detail 0, which differs from the 9 set
  // below and so shows whether they ran.
  available_physical_memory = 1024u * kMiB;
  // One byte off the 216-byte record either way. The filler would show in view_distance if any of
  // the file were taken over.
  for (size_t n : {215u, 217u}) {
    kvtest::write_file(dir + "CONFIG.DAT", std::vector<u8>(n, 0x77));
    c.view_distance = 123;
    c.model_detail = 9;
    EXPECT_EQ(c.load(), 0) << n;
    EXPECT_EQ(c.view_distance, 123u) << n;  // left as it was
    // The detail rules still run for a file that is there.
    EXPECT_EQ(c.model_detail, 0u) << n;
  }
  c.model_detail = 9;
  // Load answers 0 here too, but with no file at all the detail rules do not run and the 9
  // survives.
  EXPECT_EQ(c.load("MISSING.DAT"), 0);
  EXPECT_EQ(c.model_detail, 9u);
}

TEST_F(GameConfigTest, ResetValuesWithOptionDatAndTheOptionsMenu) {
  // The music volume after a reset is asked from the options menu, while the effects volume stays
  // at 100.
  options.on_full_volume = [] { return u16(80); };
  available_physical_memory = 384u * kMiB;  // model detail 1, texture detail 1
  GameConfig c{};
  c.reset();
  EXPECT_EQ(c.screen_width, 640u);
  EXPECT_EQ(c.view_distance, 10923u);
  EXPECT_STREQ(c.player_name, "Player");
  EXPECT_EQ(c.music_volume, 80);
  EXPECT_EQ(c.effects_volume, 100);
  EXPECT_EQ(c.level, 1);
  EXPECT_EQ(c.level_value, 1u);
  EXPECT_EQ(c.screen_mode, 2u);
  EXPECT_FLOAT_EQ(c.hdr_param1, 1.5f);
  EXPECT_EQ(c.max_quality_level, -1);
  EXPECT_EQ(c.stage_capability, 255);
  EXPECT_EQ(c.model_detail, 1u);
  EXPECT_EQ(c.texture_detail, 1);

  // The display values come from OPTION.DAT only while that file exists.
  display_option.width = 1600;
  c.reset();
  EXPECT_EQ(c.screen_width, 640u);
  // The file holds a default record, so the 1600 expected next comes from display_option in
  // memory; the file only has to exist.
  kvtest::write_file(dir + "OPTION.DAT", kvtools::write_option_dat({}));
  c.reset();
  EXPECT_EQ(c.screen_width, 1600u);

  // Details follow the machine even over a stored file's values.
  c.model_detail = 0;
  // Both details are stored as 0, but 384 MiB calls for 1 and 1, so the load must replace them.
  // The screen width is outside those rules and comes back as stored.
  c.texture_detail = 0;
  ASSERT_EQ(c.save(), 1);
  GameConfig r{};
  ASSERT_EQ(r.load(), 1);
  EXPECT_EQ(r.model_detail, 1u);
  EXPECT_EQ(r.texture_detail, 1);
  EXPECT_EQ(r.screen_width, 1600u);
}

TEST_F(GameConfigTest, FailedSaveAnswersZero) {
  kvtest::BoxRecorder boxes;
  // The folder does not exist, so the file cannot be created. The save must answer 0 and raise
  // exactly one error box.
  std::snprintf(save_folder, sizeof save_folder, "%s", (dir + "gone/").c_str());
  GameConfig c{};
  c.reset();
  EXPECT_EQ(c.save(), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("Error creating file"), std::string::npos);
}

// The level is held to 0 to 4, then quality alone is lowered to the maximum unless that is -1.
// Level 4 with maximum 2 gives quality 2 but keeps the distances 30 and 30 of level 4, not the 20
// and 10 of level 2. Level 9 acts as 4 and level -3 as 0.
TEST_F(GameConfigTest, QualityLevelIsLimitedButLodFollowsTheLevelGiven) {
  struct Case {
    i32 level;
    i8 max;
    u32 quality, near, far;
  } cases[] = {
      {0, -1, 0, 0, 0},  {1, -1, 1, 10, 10}, {2, -1, 2, 20, 10}, {3, -1, 3, 30, 20}, {4, -1, 4, 30, 30},
      {4, 2, 2, 30, 30}, {1, 2, 1, 10, 10},  {9, -1, 4, 30, 30}, {-3, -1, 0, 0, 0},
  };
  GameConfig c{};
  for (const Case& k : cases) {
    // Has to be set before the call, which reads it as the limit.
    c.max_quality_level = k.max;
    c.set_quality_level(k.level);
    EXPECT_EQ(c.quality_level, k.quality) << k.level << "/" << int(k.max);
    EXPECT_EQ(c.lod_near, k.near) << k.level;
    EXPECT_EQ(c.lod_far, k.far) << k.level;
  }
}

TEST_F(GameConfigTest, TerrainDetailRaisesWaterDetail) {
  static int refreshed;
  // A static keeps its value when the test is repeated in one process, so it is set back to zero
  // here.
  refreshed = 0;
  city.on_refresh_terrain = [] { ++refreshed; };
  GameConfig c{};
  c.set_terrain_detail(0, 1);  // unchanged: nothing
  EXPECT_EQ(refreshed, 0);
  // Water detail rises from 0 to 2 along with the terrain, and the view is refreshed once.
  c.set_terrain_detail(3, 1);
  EXPECT_EQ(c.terrain_detail, 3);
  EXPECT_EQ(c.water_detail, 2);
  EXPECT_EQ(refreshed, 1);
  c.water_detail = 0;
  // Terrain detail does change from 3 to 0, but with the second argument 0 there is no refresh,
  // and turning terrain off leaves water detail alone.
  c.set_terrain_detail(0, 0);
  EXPECT_EQ(c.water_detail, 0);
  EXPECT_EQ(refreshed, 1);
}

TEST_F(GameConfigTest, TextureFilterPresets) {
  sys3d.caps.MaxAnisotropy = 8;
  // Only minification may be anisotropic on this device.
  sys3d.caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFANISOTROPIC;
  // The presets live in the global sys3d, so entries from earlier tests are cleared; otherwise
  // they could pass for the result of the calls below.
  for (u32 stage = 0; stage < 8; ++stage) sys3d.set_filter_preset_entry(stage, 0, 0, 0, 0, 0);
  GameConfig c{};
  c.max_anisotropy = 3;
  c.set_texture_filter(2, 0xFFFFFFFFu, 0);  // anisotropy kept, nothing applied
  EXPECT_EQ(c.max_anisotropy, 3);
  EXPECT_EQ(sys3d.get_filter_preset_entry(0, 0).min_filter, 0u);
  // Asks for 16, but the device allows 8, and the lowered value is also what the configuration
  // keeps.
  c.set_texture_filter(2, 16, 1);
  EXPECT_EQ(c.max_anisotropy, 8);
  for (u32 stage = 0; stage < 8; ++stage) {
    FilterStateBlock p = sys3d.get_filter_preset_entry(stage, 0);
    // Magnification cannot be anisotropic on this device: linear.
    EXPECT_EQ(p.mag_filter, u32(D3DTEXF_LINEAR)) << stage;
    EXPECT_EQ(p.min_filter, u32(D3DTEXF_ANISOTROPIC)) << stage;
    EXPECT_EQ(p.max_anisotropy, 8u) << stage;
  }

  // The configuration keeps 0 while the preset gets 1, so the two numbers are not the same when
  // anisotropy is off.
  c.set_texture_filter(0, 0, 1);
  EXPECT_EQ(c.max_anisotropy, 0);
  EXPECT_EQ(sys3d.get_filter_preset_entry(0, 0).mip_filter, u32(D3DTEXF_POINT));
  EXPECT_EQ(sys3d.get_filter_preset_entry(0, 0).max_anisotropy, 1u);
  c.set_texture_filter(2, 0xFFFFFFFFu, 1);  // anisotropy at least 1
  EXPECT_EQ(sys3d.get_filter_preset_entry(0, 0).max_anisotropy, 1u);
}

// Presets 2 and 3 use neutral brightness and contrast; 0 and 1 use -0.2 and 1.3 and add 0.2 to the
// gamma. The result is held between 0.5 and 2: with preset 1, 1.5 becomes 1.7, while 2.0 would
// become 2.2 and is cut to 2.0.
TEST_F(GameConfigTest, ApplyGammaByPreset) {
  struct Case {
    u8 preset;
    float gamma;
    float brightness, contrast, applied;
  } cases[] = {
      {2, 3.0f, 0.0f, 1.0f, 2.0f},  {3, 0.2f, 0.0f, 1.0f, 0.5f},  {0, 1.0f, -0.2f, 1.3f, 1.2f},
      {1, 1.5f, -0.2f, 1.3f, 1.7f}, {1, 2.0f, -0.2f, 1.3f, 2.0f},
  };
  GameConfig c{};
  for (const Case& k : cases) {
    c.video_preset = k.preset;
    c.gamma = k.gamma;
    c.apply();
    EXPECT_FLOAT_EQ(sys3d.brightness, k.brightness) << int(k.preset) << " " << k.gamma;
    EXPECT_FLOAT_EQ(sys3d.contrast, k.contrast) << int(k.preset) << " " << k.gamma;
    EXPECT_FLOAT_EQ(sys3d.gamma, k.applied) << int(k.preset) << " " << k.gamma;
  }
}

TEST_F(GameConfigTest, ApplyHdrAndShaderSwitches) {
  GameConfig c{};
  c.hdr_param2_offset = 10.0f;
  // With HDR on, apply must switch multisampling off, so both of its settings start out nonzero.
  c.hdr_enabled = 1;
  video_config.multisample = 1;
  video_config.multisample_level = 3;
  c.apply();
  EXPECT_FLOAT_EQ(c.hdr_param2, 7.2f);
  EXPECT_EQ(video_config.multisample, 0u);
  EXPECT_EQ(video_config.multisample_level, 0);

  // Shader level 1 turns on switches 1 and 3, and level 2 adds switch 2. Shaders are requested
  // when either the level or the target effects are nonzero, so the last case makes a request with
  // every switch off.
  struct Case {
    u8 level, effects;
    u8 s1, s2, s3;
    int request;
  } cases[] = {{0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 1, 1}, {2, 0, 1, 1, 1, 1}, {0, 2, 0, 0, 0, 1}};
  for (const Case& k : cases) {
    // A value that apply never gives, so the expected 0 proves that the request was written and
    // not just left.
    sys3d.shader_request = 0xAA;
    c.shader_level = k.level;
    c.target_effects = k.effects;
    c.apply();
    EXPECT_EQ(c.shader_switch1, k.s1) << int(k.level);
    EXPECT_EQ(c.shader_switch2, k.s2) << int(k.level);
    EXPECT_EQ(c.shader_switch3, k.s3) << int(k.level);
    EXPECT_EQ(sys3d.shader_request, k.request) << int(k.level);
  }
}

namespace {
// The fields starting at -1 tell a hook that was never called from one called with false or 0. The
// counters start at 0, and surfaces is an input: the number of water surfaces the rebuild hook
// reports.
struct ViewState {
  int reflection = -1, terrain = -1, extra = -1, rt_quality = -1, shadow = -1;
  int surfaces = 0, rebuilt = 0, refreshed = 0;
};
// At file scope, so the hooks can reach it without capturing anything.
ViewState view;

// The city view as the settings read it: its 3D view and the restaurant it
// shows.
void show_city(bool view_3d, i32 restaurant) {
  // Builds a fresh focus and makes it the current one; the fixture's TearDown resets it.
  ViewFocus focus;
  focus.view_mode = ViewFocus::kCityView;
  focus.city_3d_view = view_3d;
  focus.restaurant = restaurant;
  set_view_focus(focus);
}

void install_view(RecordingCityViewSeam& h, RecordingSceneSeam& s) {
  s.on_set_water_reflection_pass = [](bool on) { view.reflection = on; };
  // The comma expression counts the call and then returns the surface count, which decides whether
  // apply refreshes the view.
  h.on_rebuild_water_surfaces = [] { return ++view.rebuilt, view.surfaces; };
  h.on_refresh = [] { ++view.refreshed; };
  s.on_set_shadow_map_size = [](int size) { view.shadow = size; };
  h.on_set_terrain_pass = [](bool on) { view.terrain = on; };
  s.on_set_extra_pass = [](bool on) { view.extra = on; };
  s.on_set_render_target_quality = [](int q) { view.rt_quality = q; };
}
}  // namespace

TEST_F(GameConfigTest, ApplyReachesTheCityView) {
  install_view(city, scene);
  // Apply writes these globals, which the fixture does not restore, so the test puts them back
  // itself at its end.
  const u8 saved_visible[2] = {kind_visible[40], kind_visible[41]};
  // Reflection is on for any water quality above 0, but its pass starts at 2. The terrain pass
  // runs for any terrain detail above 0 and brings water detail to 2: quality 1 with terrain 2
  // rises to 2, and quality 3 with terrain 1 drops to 2. Without terrain, quality 3 keeps 3.
  struct Case {
    u8 water, terrain;
    u8 reflect, detail;
    int reflection_pass, terrain_pass;
  } cases[] = {
      {0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0},  // neither pass on: detail 0
      {2, 0, 1, 2, 1, 0}, {3, 0, 1, 3, 1, 0}, {1, 2, 1, 2, 0, 1}, {3, 1, 1, 2, 1, 1},
  };
  GameConfig c{};
  for (const Case& k : cases) {
    // Cleared for every case, so a value recorded by an earlier one cannot satisfy the checks.
    view = ViewState{};
    show_city(true, 0);
    c.water_quality = k.water;
    c.terrain_detail = k.terrain;
    c.apply();
    EXPECT_EQ(c.water_reflect, k.reflect) << int(k.water) << "/" << int(k.terrain);
    EXPECT_EQ(c.water_detail, k.detail) << int(k.water) << "/" << int(k.terrain);
    EXPECT_EQ(view.reflection, k.reflection_pass) << int(k.water);
    EXPECT_EQ(view.terrain, k.terrain_pass) << int(k.terrain);
    EXPECT_EQ(view.rebuilt, 1);
    EXPECT_EQ(view.refreshed, 0);  // no water surfaces, no refresh
  }

  view = ViewState{};
  // With water surfaces reported, the rebuild must be followed by one refresh.
  view.surfaces = 2;
  // A restaurant is shown now, so the quality level comes from interior_detail, 4, and not from
  // city_detail, 1. The interior extras are off, which hides kinds 40 and 41.
  show_city(true, 5);
  c.max_quality_level = -1;
  c.interior_detail = 4;
  c.city_detail = 1;
  c.interior_extras = 0;
  c.target_effects = 2;
  c.apply();
  EXPECT_EQ(view.refreshed, 1);
  EXPECT_EQ(c.quality_level, 4u);
  EXPECT_EQ(view.shadow, 2048);
  EXPECT_EQ(kind_visible[40], 0);
  EXPECT_EQ(kind_visible[41], 0);
  EXPECT_EQ(view.extra, 1);
  EXPECT_EQ(view.rt_quality, 1);

  view = ViewState{};
  // Quality falls back to city_detail, and kind 40 is visible again although interior_extras is
  // still 0. The hooks for the 3D view are not called, so their fields keep -1 and 0.
  show_city(false, 0);  // in the city, without a 3D view
  c.target_effects = 1;
  c.water_detail = 3;
  c.apply();
  EXPECT_EQ(c.quality_level, 1u);
  EXPECT_EQ(view.shadow, -1);
  EXPECT_EQ(kind_visible[40], 1);
  EXPECT_EQ(view.extra, -1);
  EXPECT_EQ(view.rebuilt, 0);
  EXPECT_EQ(c.water_detail, 3);  // untouched without the view
  // The checks above are EXPECTs, which do not end the test, so this restore is reached even when
  // one of them fails.
  kind_visible[40] = saved_visible[0];
  kind_visible[41] = saved_visible[1];
}
