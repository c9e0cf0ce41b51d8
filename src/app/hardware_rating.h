#pragma once
// The hardware rating of the graphics device: what it reads of the device
// and the scores it gives (game_config_hardware.cpp). GameConfig keeps the
// results.
#include "core/game_config.h"

class Sys3D;

// What the hardware rating reads of the graphics device.
struct HardwareFacts {
  char description[512];   // the adapter's description text
  u32 texture_memory;      // bytes of available texture memory
  i32 vs_major, vs_minor;  // vertex shader version
  i32 ps_major, ps_minor;  // pixel shader version
  u32 max_anisotropy;      // the device's maximum anisotropy
  u32 multisample_levels;  // multisample quality levels the device wrapper found
  u32 max_simultaneous_textures;
};

// Reads the facts of the device of `s`; false when it has no device.
bool read_hardware_facts(Sys3D& s, HardwareFacts& out);
// The model number in an adapter description from `text` on: blanks
// skipped, then decimal digits (blanks between them skipped too) up to the
// first other character, where *stop is left. No digits give 0.
u32 adapter_model_number(const char* text, const char** stop = nullptr);
// Whether the adapter's description names a renderer that draws on the
// processor (Mesa's llvmpipe, softpipe and the like): the low-end device,
// whatever shader versions and memory it reports.
bool software_adapter(const char* description);
// What the adapter's description adds to the rating.
i32 adapter_score(const char* description);
// The rating's score, with the quality-level limit the video memory allows.
i32 hardware_score(const HardwareFacts& facts, i8* max_quality_level);
// The video preset 0 to 3 of a score.
u8 video_preset_of_score(i32 score);
