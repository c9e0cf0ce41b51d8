/*
 * Keeps the player's settings in one object, converts them to and from a fixed-size file image,
 * and pushes them to the Direct3D device and the views. Both reset and load end in after_read, so
 * the display values and the memory-dependent details override whatever the defaults or the file
 * gave. The setters mostly just change fields, and apply later turns those fields into device
 * state, shader switches and view passes. Calls into the views go through function pointers that
 * may be unset, so each one is tested before use.
 */
#include "app/game_config.h"

#include <cstring>

#include "app/display_option.h"
#include "app/save_folder.h"
#include "gfx/sys3d.h"
#include "gfx/sys3d_hooks.h"
#include "gfx/video_config.h"

GameConfig game_config;
GameConfigHooks game_config_hooks;

namespace {

// Indexed by quality level. Levels 3 and 4 share the near value 30 and differ only in the far
// value, 20 against 30.
constexpr u32 kLodNear[5] = {0, 10, 20, 30, 30};
constexpr u32 kLodFar[5] = {0, 10, 10, 20, 30};

template <typename T>
T clamp(T v, T low, T high) {
  return v < low ? low : v > high ? high : v;
}

}  // namespace

// Walks the field list at compile time. next holds the end of the previous field, so a 4-byte
// field at offset 0 forces the following one to start at 4. A gap, an overlap or a changed order
// makes ok false, and a wrong total fails the last test.
constexpr bool GameConfig::layout_is_packed() {
  u32 next = 0;
  bool ok = true;
#define KV_CHECK_FIELD(offset, member) \
  ok = ok && (offset) == next;         \
  next = (offset) + u32(sizeof(GameConfig::member));
  KV_GAME_CONFIG_LAYOUT(KV_CHECK_FIELD)
#undef KV_CHECK_FIELD
  return ok && next == kFileSize;
}
static_assert(GameConfig::layout_is_packed(), "fields must cover the 216 bytes in order");

// Writes every listed field at its own offset. As the layout check rules out gaps, save_as can
// pass an uninitialised buffer.
void GameConfig::to_image(u8* out) const {
#define KV_PUT_FIELD(offset, member) le::put(out + (offset), member);
  KV_GAME_CONFIG_LAYOUT(KV_PUT_FIELD)
#undef KV_PUT_FIELD
}

void GameConfig::from_image(const u8* image) {
#define KV_GET_FIELD(offset, member) le::get(image + (offset), member);
  KV_GAME_CONFIG_LAYOUT(KV_GET_FIELD)
#undef KV_GET_FIELD
}

// The file's presence is only a gate: the values come from the global display_option, which must
// already be filled. Without the file the current screen values stay.
void GameConfig::copy_display_option() {
  if (!settings_file_exists(DisplayOption::kFileName)) return;
  screen_width = display_option.width;
  screen_height = display_option.height;
  screen_bits = display_option.bits;
  screen_extra = display_option.extra;
}

// What reset and load do last: the display values of OPTION.DAT and the two
// details that follow the machine's memory.
void GameConfig::after_read() {
  copy_display_option();
  detail_from_memory();
  texture_detail_from_memory();
}

// Sets the defaults first and calls after_read last; in the other order the 640 by 480 default
// would overwrite the player's display option.
void GameConfig::reset() {
  level = 1;
  level_value = 1;
  level_switch = 1;
  stored_38 = 1;
  stored_39 = 45;
  stored_41 = 1;
  stored_42 = 2;
  std::memset(stored_44, 0, sizeof stored_44);
  stored_48 = 0;
  stored_49 = 20;
  std::memset(cleared_53, 0, sizeof cleared_53);
  // The zero fill also terminates the name, because the copy below takes six letters without a
  // terminator.
  std::memset(player_name, 0, sizeof player_name);
  std::memcpy(player_name, "Player", 6);
  stored_77 = 0;

  screen_width = 640;
  screen_height = 480;
  screen_bits = 16;
  screen_extra = 0;
  stored_17 = 2;
  menu_setting_18 = 3;
  view_distance = 10923;
  view_switch = 0;
  place_view_setting = 5;
  texture_filter = 1;
  stored_26 = 1;
  stored_27 = 1;
  camera_moves = 0;
  food_menu_setting = 1;
  minigame_bits = 15;
  minigame5_switch = 1;
  tutorial_switch = 1;
  stored_78 = 1;
  mouse_speed = 2;
  scroll_speed = 5;
  stored_81 = 3;
  help_text_mode = 2;
  stored_84 = 0;
  music_switch = 1;
  // The hook can supply another starting volume; 100 applies when none is set.
  music_volume = game_config_hooks.options_volume_100 ? game_config_hooks.options_volume_100() : 100;
  effects_volume = 100;
  sound_switch = 1;
  stored_91 = 100;
  std::memset(options_93, 1, sizeof options_93);
  stored_99 = 20;
  stored_103 = 0;
  stored_107 = 100;
  stored_111 = 100;
  screen_mode = 2;
  clock_setting = 0;
  clock_restore_switch = 1;
  stored_127 = 100;
  sandbox_count = 0;
  shader_switch1 = 0;
  stored_132 = 0;
  shader_switch2 = 0;
  shader_switch3 = 0;
  ps_constant_switch = 0;
  water_reflect = 0;
  water_detail = 0;
  max_anisotropy = 0;
  quality_level = 0;
  lod_near = 0;
  lod_far = 0;
  hdr_enabled = 0;
  hdr_sub_switch = 0;
  hdr_param1 = 1.5f;
  hdr_param2 = 0.5f;
  hdr_param3 = 0.4f;
  city_scene_switch = 1;
  vertex_shader_switch = 0;
  video_preset = 0;
  gamma = 1.0f;
  hdr_param2_offset = 0.0f;
  video_setting_193 = 0;
  video_setting_194 = 0;
  city_overlay = 0;
  terrain_detail = 0;
  interior_detail = 0;
  city_detail = 0;
  interior_extras = 1;
  water_quality = 0;
  shader_level = 0;
  target_effects = 0;
  // -1 means no limit to set_quality_level. It stays so until rate_hardware stores the limit found
  // for the video memory.
  max_quality_level = -1;
  // rate_hardware replaces this value and the next three with what the device reports.
  multisample_levels = 255;
  device_anisotropy = 255;
  shader_capability = 255;
  stage_capability = 255;
  detect_count = 0;

  after_read();
}

// Returns 1 only when the image was read. A missing file returns 0 and changes nothing, while a
// failed read also returns 0 but still runs the clearing and after_read below. A null name selects
// the default file.
int GameConfig::load(const char* name) {
  u8 image[kFileSize];
  if (!settings_file_exists(name ? name : kFileName)) return 0;
  int result = 0;
  if (read_settings_file(name ? name : kFileName, image, kFileSize)) {
    from_image(image);
    // These fields are part of what a load resets: whatever the image held for them is dropped.
    load_cleared_135 = 0;
    for (float& f : load_factors) f = 1.0f;
    result = 1;
  }
  std::memset(cleared_53, 0, sizeof cleared_53);
  after_read();
  return result;
}

int GameConfig::save() { return save_as(nullptr); }

int GameConfig::save_as(const char* name) {
  u8 image[kFileSize];
  to_image(image);
  return write_settings_file(name ? name : kFileName, image, kFileSize) ? 1 : 0;
}

// The limit lowers only the stored level, while the LOD values follow the level asked for. With a
// limit of 2, asking for 4 stores quality_level 2 but takes lod_near 30 and lod_far 30.
void GameConfig::set_quality_level(i32 level_asked) {
  // Levels run 0 to 4; the LOD tables have no other rows.
  i32 level_given = clamp(level_asked, 0, 4);
  i32 stored = level_given;
  if (max_quality_level != -1 && stored > max_quality_level) stored = max_quality_level;
  // A limit below -1 would make stored negative, and the conversion to u32 would turn that into a
  // huge level.
  quality_level = u32(stored < 0 ? 0 : stored);
  lod_near = kLodNear[level_given];
  lod_far = kLodFar[level_given];
}

// Passing 0xFFFFFFFF as anisotropy changes the mode and keeps the stored anisotropy. Otherwise the
// value is cut to the device's maximum: 16 asked on a device that allows 8 stores 8.
void GameConfig::set_texture_filter(u8 mode, u32 anisotropy, u8 apply_now) {
  texture_filter = mode;
  if (anisotropy != 0xFFFFFFFFu) {
    u32 device_max = sys3d.caps.MaxAnisotropy;
    u32 v = anisotropy < device_max ? anisotropy : device_max;
    max_anisotropy = u8(v > 255 ? 255 : v);
  }
  if (apply_now) apply_texture_filter();
}

// An unchanged level returns early, so no refresh happens even when one is asked for.
void GameConfig::set_terrain_detail(i8 level_asked, u8 refresh) {
  if (u8(level_asked) == terrain_detail) return;
  terrain_detail = u8(level_asked);
  if (level_asked >= 1 && level_asked <= 3) water_detail = 2;
  if (refresh && game_config_hooks.refresh_terrain) game_config_hooks.refresh_terrain();
}

// Mode 0 blends within a mip level but not between levels, mode 2 uses anisotropic filtering where
// the device has it, and other modes stay linear throughout.
void GameConfig::apply_texture_filter() {
  u32 mag = D3DTEXF_LINEAR, min = D3DTEXF_LINEAR, mip = D3DTEXF_LINEAR, aniso = 1;
  if (texture_filter == 0) {
    mip = D3DTEXF_POINT;
  } else if (texture_filter == 2) {
    u32 filter_caps = sys3d.caps.TextureFilterCaps;
    if (filter_caps & D3DPTFILTERCAPS_MAGFANISOTROPIC) mag = D3DTEXF_ANISOTROPIC;
    if (filter_caps & D3DPTFILTERCAPS_MINFANISOTROPIC) min = D3DTEXF_ANISOTROPIC;
    aniso = max_anisotropy < 1 ? 1 : max_anisotropy;
  }
  // Preset 0 is the one the player's setting drives.
  for (u32 stage = 0; stage < 8; ++stage) sys3d.set_filter_preset_entry(stage, 0, mag, min, mip, aniso);
}

// The order matters: the terrain step corrects water_detail after the water step, and the shader
// sets take the settings last, once the switches are final.
void GameConfig::apply() {
  const GameConfigHooks& h = game_config_hooks;
  apply_texture_filter();

  // Presets 0 and 1 are rated for darker displays.
  float b = 0.0f, c = 1.0f, g = gamma;
  if (video_preset <= 1) {
    b = -0.2f;
    c = 1.3f;
    // A gamma of 1.0 becomes 1.2 here. A gamma of 2.0 would become 2.2, which the clamp below cuts
    // to 2.0.
    g = 1.2f + gamma - 1.0f;
  }
  sys3d.set_brightness(b);
  sys3d.set_contrast(c);
  sys3d.set_gamma(clamp(g, 0.5f, 2.0f));
  sys3d.apply_gamma();

  // Recomputed from the offset on every call, so the 0.5 set by reset lasts only until the first
  // apply; an offset of 0 gives 0.36.
  hdr_param2 = clamp(0.36f + hdr_param2_offset, 0.01f, 7.2f);
  if (hdr_enabled) {
    video_config.multisample = 0;
    video_config.multisample_level = 0;
  }

  bool request = false;
  if (shader_level == 1) {
    shader_switch1 = 1, shader_switch2 = 0, shader_switch3 = 1;
    request = true;
  } else if (shader_level == 2) {
    shader_switch1 = shader_switch2 = shader_switch3 = 1;
    request = true;
  } else {
    shader_switch1 = shader_switch2 = shader_switch3 = 0;
  }
  if (target_effects > 0) request = true;
  sys3d.set_shader_request(request ? 1 : 0);

  bool view_3d = h.city_3d_view_exists && h.city_3d_view_exists();
  bool reflection_pass = false;
  if (view_3d) {
    static constexpr u8 kReflect[4] = {0, 1, 1, 1};
    static constexpr u8 kDetail[4] = {0, 1, 2, 3};
    u8 q = water_quality > 3 ? 3 : water_quality;
    water_reflect = kReflect[q];
    water_detail = kDetail[q];
    reflection_pass = q >= 2;
    if (h.set_water_reflection_pass) h.set_water_reflection_pass(reflection_pass);
    // The count is 0 without the hook, and the city view is refreshed only when surfaces were
    // actually rebuilt.
    int surfaces = h.rebuild_water_surfaces ? h.rebuild_water_surfaces() : 0;
    if (surfaces > 0 && h.refresh_city_view) h.refresh_city_view();
  }

  bool in_restaurant = h.restaurant_shown && h.restaurant_shown();
  u8 detail = in_restaurant ? interior_detail : city_detail;
  set_quality_level(detail);
  if (view_3d && h.set_shadow_map_size) {
    static constexpr int kShadowMapSize[5] = {512, 512, 1024, 1024, 2048};
    h.set_shadow_map_size(kShadowMapSize[detail > 4 ? 4 : detail]);
  }

  if (view_3d) {
    bool terrain_pass = terrain_detail >= 1 && terrain_detail <= 3;
    if (h.set_terrain_pass) h.set_terrain_pass(terrain_pass);
    if (terrain_pass) water_detail = 2;
    // Water quality 1 sets water_detail to 1 above but asks for no reflection pass, so without a
    // terrain pass it ends at 0 here.
    if (!reflection_pass && !terrain_pass) water_detail = 0;
  }

  if (h.set_kind_visible) {
    bool extras = in_restaurant ? interior_extras >= 1 : true;
    h.set_kind_visible(40, extras);
    h.set_kind_visible(41, extras);
  }

  if (view_3d) {
    if (h.set_extra_pass) h.set_extra_pass(target_effects > 0);
    if (h.set_render_target_quality) h.set_render_target_quality(target_effects == 2 ? 1 : 2);
  }

  // Runs after the shader switches, water and quality values are settled, so the sets don't pick
  // up half-changed settings.
  if (sys3d.pixel_shaders && sys3d_hooks.pixel_shaders_take_settings)
    sys3d_hooks.pixel_shaders_take_settings(sys3d.pixel_shaders);
  if (sys3d.vertex_shaders && sys3d_hooks.vertex_shaders_take_settings)
    sys3d_hooks.vertex_shaders_take_settings(sys3d.vertex_shaders);
}
