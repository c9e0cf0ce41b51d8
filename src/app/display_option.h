#pragma once
// OPTION.DAT: a display mode the game reads at start-up but never writes.
// 18 bytes, little-endian, no header.
#include "platform/types.h"

class DisplayOption {
 public:
  static constexpr u32 kFileSize = 18;
  static constexpr const char* kFileName = "OPTION.DAT";

  u32 width;    // 0
  u32 height;   // 4
  u32 bits;     // 8
  u32 extra;    // 12, copied with the three above
  u8 unused16;  // 16, not read by the game
  u8 unused17;  // 17, not read by the game

  void set_defaults();
  // Reads save_folder + name (null: OPTION.DAT); 1 only for a file of
  // exactly 18 bytes, otherwise the record is left as it was.
  int load(const char* name = nullptr);
};

extern DisplayOption display_option;
