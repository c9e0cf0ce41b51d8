#pragma once
// Palette files and VgaPalette, a stand-alone 256-entry palette.
//
// Palette file: bytes 0-7 are not read, then 256 entries of red, green and
// blue (768 bytes); anything after them is not read either.
#include "platform/types.h"

// Reads the 768 palette bytes of a palette file into `rgb`. A missing file,
// or one too short to hold them, is fatal.
void read_palette_file(const char* name, u8* rgb);

class VgaPalette {
 public:
  static constexpr u32 kFileOffset = 8;
  static constexpr u32 kBytes = 768;

  // The table starts black; with a name it is loaded from that file.
  explicit VgaPalette(const char* name = nullptr);
  ~VgaPalette();
  VgaPalette(const VgaPalette&) = delete;
  VgaPalette& operator=(const VgaPalette&) = delete;

  // Entries as red, green, blue, 0.
  void load(const char* name);

  u8* table = nullptr;  // 1024 bytes from the debug heap
};
