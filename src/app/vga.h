#pragma once
// Vga: the pixel format of the display and the standard 256-colour palette.
// The engine start sets the format from the device right after it exists;
// from then on it is the blitters' home format (buffers of other formats
// switch them while they draw). A display-mode change keeps the format found
// at start-up.
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class VgaBuf;

class Vga {
 public:
  static constexpr u8 kReady = 3;

  constexpr Vga() = default;
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // Reads the display format from the device (16-bit R5G6B5 after a box when
  // it has no engine code), prepares the blitters for it and puts the
  // message-box cursor guard in place. Returns 1.
  int set_pixel_format(IDirect3DDevice9* d);
  // Reads a palette file (768 bytes from offset 8). A missing or short file
  // is fatal. Returns 1.
  int load_palette(const char* name);
  void release();
  bool is_ready() const { return state >= kReady; }
  void set_screen(VgaBuf*) {}
  void apply_palette() {}

  // ---- fields, in their order in the object ----
  u8 state = 0;
  u8 palette_loaded = 0;
  IDirect3DDevice9* device = nullptr;
  u8 palette[256][4] = {};  // red, green, blue, 0
  i32 format = -1;
};

extern Vga vga;
