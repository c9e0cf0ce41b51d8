/*
 * Fills the settings record with defaults or from a file image, and writes it back as one. Both
 * reset and load end in after_read, which puts the display option's values and the memory-chosen
 * details over whatever the defaults or the file held, so those fields never survive from
 * CONFIG.DAT when their source is present. Quality levels go through set_quality_level, which
 * keeps the stored level within the limit while the LOD distances follow the request.
 */
#include "core/game_config.h"

#include <algorithm>
#include <cstring>

#include "core/display_option.h"
#include "core/physical_memory.h"
#include "core/save_folder.h"
#include "core/seams/options_menu_seam.h"

GameConfig game_config;

namespace {

constexpr u32 kLodNear[5] = {0, 10, 20, 30, 30};
constexpr u32 kLodFar[5] = {0, 10, 10, 20, 30};
constexpr u32 kMiB = 1024 * 1024;

}  // namespace

KV_RECORD_DEFINE(GameConfig, GameConfig::kFileSize, KV_GAME_CONFIG_LAYOUT)

void GameConfig::copy_display_option() {
  // Without that file the screen fields keep what reset or the settings file gave them, such as
  // 640 by 480 by 16.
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
  std::memset(player_name, 0, sizeof player_name);
  // Six bytes take in the terminator as well.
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
  music_volume = options_menu_seam().full_volume();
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
  // -1 means no limit, so set_quality_level stores any level from 0 to 4 until a limit is set.
  max_quality_level = -1;
  multisample_levels = 255;
  device_anisotropy = 255;
  shader_capability = 255;
  stage_capability = 255;
  detect_count = 0;

  // Must stay last: it may replace the screen values set above, and it is what gives
  // texture_detail and model_detail their values here.
  after_read();
}

int GameConfig::load(const char* name) {
  u8 image[kFileSize];
  // A missing file returns before any field is touched, so the caller's current values stay.
  if (!settings_file_exists(name ? name : kFileName)) return 0;
  int result = 0;
  if (read_settings_file(name ? name : kFileName, image, kFileSize)) {
    from_image(image);
    // The name is used as a C string; a file without its terminator keeps 20 characters.
    player_name[sizeof player_name - 1] = 0;
    load_cleared_135 = 0;
    for (float& f : load_factors) f = 1.0f;
    result = 1;
  }
  std::memset(cleared_53, 0, sizeof cleared_53);
  // Also runs when the file exists but could not be read; the result is then still 0.
  after_read();
  return result;
}

int GameConfig::save() { return save_as(nullptr); }

int GameConfig::save_as(const char* name) {
  u8 image[kFileSize];
  to_image(image);
  return write_settings_file(name ? name : kFileName, image, kFileSize) ? 1 : 0;
}

void GameConfig::set_quality_level(i32 level_asked) {
  // Levels run 0 to 4; the LOD tables have no other rows.
  i32 level_given = std::clamp(level_asked, 0, 4);
  i32 stored = level_given;
  if (max_quality_level != -1 && stored > max_quality_level) stored = max_quality_level;
  // A limit below -1 would leave a negative level, which the unsigned field would turn into a huge
  // one; it becomes 0. Asking for 4 under a limit of 2 stores 2, yet both LOD values come from row
  // 4 and are 30.
  quality_level = u32(stored < 0 ? 0 : stored);
  lod_near = kLodNear[level_given];
  lod_far = kLodFar[level_given];
}

void GameConfig::detail_from_memory() {
  u32 memory = available_physical_memory;
  // More memory gives a lower number here, the reverse of texture_detail: exactly 256 MiB gives 2,
  // 320 MiB gives 1 and 512 MiB gives 0.
  model_detail = memory <= 256 * kMiB ? 2 : memory <= 384 * kMiB ? 1 : 0;
}

void GameConfig::texture_detail_from_memory() {
  u32 memory = available_physical_memory;
  texture_detail = memory <= 300 * kMiB ? 0 : memory <= 512 * kMiB ? 1 : 2;
}
