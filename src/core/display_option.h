#pragma once
// OPTION.DAT: a display mode the game reads at start-up but never writes.
// 18 bytes, little-endian, no header.
#include "core/record_layout.h"

class DisplayOption {
 public:
  static constexpr u32 kFileSize = 18;
  static constexpr const char* kFileName = "OPTION.DAT";

  // A new record holds the defaults.
  u32 width = 640;   // 0
  u32 height = 480;  // 4
  u32 bits = 16;     // 8
  u32 extra = 0;     // 12, copied with the three above
  u8 unused16 = 1;   // 16, not read by the game
  u8 unused17 = 2;   // 17, not read by the game

  void set_defaults() { *this = DisplayOption{}; }
  // Reads save_folder + name (null: OPTION.DAT); 1 only for a file of
  // exactly 18 bytes, otherwise the record is left as it was.
  int load(const char* name = nullptr);

  KV_RECORD_MEMBERS
};

extern DisplayOption display_option;

#define KV_DISPLAY_OPTION_LAYOUT(F, Z) \
  F(0, width)                          \
  F(4, height)                         \
  F(8, bits)                           \
  F(12, extra)                         \
  F(16, unused16)                      \
  F(17, unused17)
