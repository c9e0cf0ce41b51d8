#pragma once
// CONFIG.DAT: the player's game settings, read at start, written at shutdown
// and by the options panel. 216 bytes, byte-packed, little-endian, no header;
// the members below are the fields in file order (the comment gives the
// offset), stored and loaded field by field.
#include "core/record_layout.h"

struct HardwareFacts;

class GameConfig {
 public:
  static constexpr u32 kFileSize = 216;
  static constexpr const char* kFileName = "CONFIG.DAT";

  // Fields, in file order.
  u32 screen_width;          // 0: screen width (from OPTION.DAT when present)
  u32 screen_height;         // 4: screen height (likewise)
  u32 screen_bits;           // 8: bits per pixel (likewise)
  u32 screen_extra;          // 12: fourth display value (likewise)
  u8 texture_detail;         // 16: 0 to 2 from the available memory; picks the texture folders
  u8 stored_17;              // 17: stored only
  u8 menu_setting_18;        // 18: edited by the options menu
  u32 view_distance;         // 19: far distance of the city view
  u8 view_switch;            // 23: kept and cleared with view_distance by the game set-up
  u8 place_view_setting;     // 24: place view and options menu
  u8 texture_filter;         // 25: 0 linear/point mips, 1 linear/linear mips, 2 anisotropic
  u8 stored_26;              // 26: stored only
  u8 stored_27;              // 27: stored only
  u8 camera_moves;           // 28: camera moves take 2,500 ms when set
  u8 food_menu_setting;      // 29: food menu designer and options menu
  u8 minigame_bits;          // 30: one bit per cooking mini-game 1 to 4
  u8 minigame5_switch;       // 31: the same for mini-game 5
  u8 tutorial_switch;        // 32: cleared by the tutorial
  u32 level_value;           // 33: value for `level` from 0, 1, 3, 4, 6, 7, 8, 9, 10
  u8 level_switch;           // 37: switch for `level` from 1 for levels 1 to 3
  u8 stored_38;              // 38: stored only
  u16 stored_39;             // 39: stored only
  u8 stored_41;              // 41: stored only
  u8 stored_42;              // 42: stored only
  u8 level;                  // 43: the level of level_value and level_switch
  u8 stored_44[4];           // 44: stored only
  u8 stored_48;              // 48: stored only
  u32 stored_49;             // 49: stored only
  u8 cleared_53[3];          // 53: cleared at every reset and load
  char player_name[21];      // 56: zero-terminated
  u8 stored_77;              // 77: stored only
  u8 stored_78;              // 78: stored only
  u8 mouse_speed;            // 79: mouse motion scale
  u8 scroll_speed;           // 80: city and place camera scroll speed
  u16 stored_81;             // 81: stored only
  u8 help_text_mode;         // 83: pop-up help texts, 0 off
  u8 stored_84;              // 84: stored only
  u8 music_switch;           // 85: read by an unused music layer
  u16 music_volume;          // 86
  u16 effects_volume;        // 88
  u8 sound_switch;           // 90: read by an unused sound-effect layer
  u16 stored_91;             // 91: stored only
  u8 options_93[6];          // 93: the second edited by the options menu
  u32 stored_99;             // 99: stored only
  u32 stored_103;            // 103: stored only
  u32 stored_107;            // 107: stored only
  u32 stored_111;            // 111: stored only
  u32 screen_mode;           // 115: current screen-mode index at reset
  u32 clock_setting;         // 119: read by the game clock
  u32 clock_restore_switch;  // 123: read when the city view restores its clock
  u16 stored_127;            // 127: stored only
  u16 sandbox_count;         // 129: raised at each start of a second-kind sandbox
  u8 shader_switch1;         // 131: derived from shader_level
  u8 stored_132;             // 132: stored only
  u8 shader_switch2;         // 133: derived from shader_level
  u8 shader_switch3;         // 134: derived from shader_level
  u8 load_cleared_135;       // 135: 0 after every load
  float load_factors[4];     // 136: 1.0 each after every load
  u8 ps_constant_switch;     // 152: read by the pixel-shader constants
  u8 water_reflect;          // 153: derived from water_quality
  u8 water_detail;           // 154: 0 to 3
  u8 max_anisotropy;         // 155: at least 1 when used
  u32 quality_level;         // 156: 0 to 4
  u32 lod_near;              // 160
  u32 lod_far;               // 164
  u8 hdr_enabled;            // 168: forces multisampling off
  u8 hdr_sub_switch;         // 169
  float hdr_param1;          // 170
  float hdr_param2;          // 174: 0.36 + hdr_param2_offset, 0.01 to 7.2
  float hdr_param3;          // 178
  u8 city_scene_switch;      // 182: read by the city's 3D scene
  u8 vertex_shader_switch;   // 183: read by the vertex shaders
  u8 video_preset;           // 184: 0 to 3 from the hardware rating
  float gamma;               // 185: the player's gamma
  float hdr_param2_offset;   // 189
  u8 video_setting_193;      // 193: video page
  u8 video_setting_194;      // 194: video page
  u8 city_overlay;           // 195: extra overlay of the city view
  u8 terrain_detail;         // 196: 0 to 3
  u8 interior_detail;        // 197: 0 to 4 inside a restaurant
  u8 city_detail;            // 198: 0 to 4 in the city
  u8 interior_extras;        // 199: kind_visible 40 and 41 inside a restaurant
  u8 water_quality;          // 200: 0 to 3
  u8 shader_level;           // 201: 0 to 2
  u8 target_effects;         // 202: 0 to 2
  u32 model_detail;          // 203: 0 to 2 from the available memory
  i8 max_quality_level;      // 207: -1 for none
  u8 multisample_levels;     // 208: device's multisample quality levels
  u8 device_anisotropy;      // 209: device's maximum anisotropy
  u8 shader_capability;      // 210: 2 for pixel shaders 1.4 or higher
  u8 stage_capability;       // 211: 1 to 3 by simultaneous textures
  u32 detect_count;          // 212: raised by each hardware rating

  // The reset values; the two memory-chosen details come from the hardware
  // rating, and OPTION.DAT's display values when that file exists.
  void reset();
  // Reads save_folder + name (null: CONFIG.DAT); 1 only after reading a file
  // of exactly 216 bytes. Any other size leaves the record as it was.
  int load(const char* name = nullptr);
  int save();
  // Writes the 216 bytes; a failed write keeps the previous file and gives 0.
  int save_as(const char* name = nullptr);

  // quality_level = level, limited by max_quality_level (unless -1); the two
  // LOD distances follow the level asked for.
  void set_quality_level(i32 level);
  void set_mouse_speed(u8 speed) { mouse_speed = speed; }
  // model_detail from available_physical_memory: 2 up to 256 MiB, 1 up to
  // 384 MiB, else 0.
  void detail_from_memory();
  // texture_detail from available_physical_memory: 0 up to 300 MiB, 1 up to
  // 512 MiB, else 2.
  void texture_detail_from_memory();

  // The record as stored and back.
  KV_RECORD_MEMBERS

  // ---- what reaches the device and the views (app/game_config_apply.cpp) ----
  // anisotropy 0xFFFFFFFF keeps max_anisotropy; with apply_now the filter
  // presets are set at once.
  void set_texture_filter(u8 mode, u32 anisotropy, u8 apply_now);
  void set_terrain_detail(i8 level, u8 refresh);
  // Hands the settings to the engine.
  void apply();

  // ---- hardware rating (app/game_config_hardware.cpp) ----
  // Rates the graphics device of sys3d into video_preset and
  // max_quality_level, records its capabilities, and takes the two details
  // from the memory. Without a device only the memory rules run.
  void detect_hardware();
  // The same rating from facts already read.
  void rate_hardware(const HardwareFacts& facts);

 private:
  void copy_display_option();
  void after_read();
  void apply_texture_filter();
};

extern GameConfig game_config;

// Offset and member of every field, in file order.
#define KV_GAME_CONFIG_LAYOUT(F, Z) \
  F(0, screen_width)                \
  F(4, screen_height)               \
  F(8, screen_bits)                 \
  F(12, screen_extra)               \
  F(16, texture_detail)             \
  F(17, stored_17)                  \
  F(18, menu_setting_18)            \
  F(19, view_distance)              \
  F(23, view_switch)                \
  F(24, place_view_setting)         \
  F(25, texture_filter)             \
  F(26, stored_26)                  \
  F(27, stored_27)                  \
  F(28, camera_moves)               \
  F(29, food_menu_setting)          \
  F(30, minigame_bits)              \
  F(31, minigame5_switch)           \
  F(32, tutorial_switch)            \
  F(33, level_value)                \
  F(37, level_switch)               \
  F(38, stored_38)                  \
  F(39, stored_39)                  \
  F(41, stored_41)                  \
  F(42, stored_42)                  \
  F(43, level)                      \
  F(44, stored_44)                  \
  F(48, stored_48)                  \
  F(49, stored_49)                  \
  F(53, cleared_53)                 \
  F(56, player_name)                \
  F(77, stored_77)                  \
  F(78, stored_78)                  \
  F(79, mouse_speed)                \
  F(80, scroll_speed)               \
  F(81, stored_81)                  \
  F(83, help_text_mode)             \
  F(84, stored_84)                  \
  F(85, music_switch)               \
  F(86, music_volume)               \
  F(88, effects_volume)             \
  F(90, sound_switch)               \
  F(91, stored_91)                  \
  F(93, options_93)                 \
  F(99, stored_99)                  \
  F(103, stored_103)                \
  F(107, stored_107)                \
  F(111, stored_111)                \
  F(115, screen_mode)               \
  F(119, clock_setting)             \
  F(123, clock_restore_switch)      \
  F(127, stored_127)                \
  F(129, sandbox_count)             \
  F(131, shader_switch1)            \
  F(132, stored_132)                \
  F(133, shader_switch2)            \
  F(134, shader_switch3)            \
  F(135, load_cleared_135)          \
  F(136, load_factors)              \
  F(152, ps_constant_switch)        \
  F(153, water_reflect)             \
  F(154, water_detail)              \
  F(155, max_anisotropy)            \
  F(156, quality_level)             \
  F(160, lod_near)                  \
  F(164, lod_far)                   \
  F(168, hdr_enabled)               \
  F(169, hdr_sub_switch)            \
  F(170, hdr_param1)                \
  F(174, hdr_param2)                \
  F(178, hdr_param3)                \
  F(182, city_scene_switch)         \
  F(183, vertex_shader_switch)      \
  F(184, video_preset)              \
  F(185, gamma)                     \
  F(189, hdr_param2_offset)         \
  F(193, video_setting_193)         \
  F(194, video_setting_194)         \
  F(195, city_overlay)              \
  F(196, terrain_detail)            \
  F(197, interior_detail)           \
  F(198, city_detail)               \
  F(199, interior_extras)           \
  F(200, water_quality)             \
  F(201, shader_level)              \
  F(202, target_effects)            \
  F(203, model_detail)              \
  F(207, max_quality_level)         \
  F(208, multisample_levels)        \
  F(209, device_anisotropy)         \
  F(210, shader_capability)         \
  F(211, stage_capability)          \
  F(212, detect_count)
