#pragma once
// VCONFIG.DAT: the display settings that survive between runs (adapter,
// resolution, colour depth, refresh rate, antialiasing, windowed mode).
// 29 bytes, little-endian, no header.
#include "core/record_layout.h"

class VideoConfig {
 public:
  static constexpr u32 kFileSize = 29;
  static constexpr const char* kFileName = "VCONFIG.DAT";

  u32 adapter;            // 0: replaced by 0 when not below min(adapters, 16)
  u32 width;              // 4
  u32 height;             // 8
  u32 bits;               // 12: colour depth, not read by the device set-up
  u32 refresh;            // 16: Hz, 0 = any
  u32 multisample;        // 20: multisample type, 0 = none
  i32 multisample_level;  // 24: multisample quality
  u8 windowed;            // 28: above 0 = windowed

  // Adapter 0, 1024 x 768, 32 bits, 60 Hz, no multisampling, full screen.
  void set_defaults();
  // Reads save_folder + name when it is a file of exactly 29 bytes; 1 when
  // read, otherwise 0 with the record unchanged.
  int load(const char* name = kFileName);
  // A failed write keeps the previous file and answers 0.
  int save_as(const char* name);
  int save() { return save_as(kFileName); }

  KV_RECORD_MEMBERS
};

extern VideoConfig video_config;

#define KV_VIDEO_CONFIG_LAYOUT(F, Z) \
  F(0, adapter)                      \
  F(4, width)                        \
  F(8, height)                       \
  F(12, bits)                        \
  F(16, refresh)                     \
  F(20, multisample)                 \
  F(24, multisample_level)           \
  F(28, windowed)
