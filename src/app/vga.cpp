/*
 * Keeps a counted reference to the device, derives the blitters' pixel format from its display
 * mode and fills the palette table. set_pixel_format makes the object ready and also marks the
 * palette as not loaded, so load_palette has to follow it.
 */
#include "app/vga.h"

#include "app/blit_asm.h"
#include "app/cursor_guard.h"
#include "app/vga_palette.h"
#include "core/err.h"
#include "gfx/format_tables.h"

constinit Vga vga;

int Vga::set_pixel_format(IDirect3DDevice9* d) {
  // The new reference is taken before the old one is dropped, so passing the device already held
  // cannot destroy it.
  if (d) d->AddRef();
  safe_release(device);
  device = d;
  state = kReady;
  palette_loaded = 0;
  format = -1;

  D3DDISPLAYMODE mode{};
  if (device && SUCCEEDED(device->GetDisplayMode(0, &mode))) format = d3d_format_to_pixel_format(mode.Format);
  if (format == -1) {
    err.message("Cannot determine the pixel format of this display mode.");
    format = kPixel16;
  }
  blit_asm.set_format(format);
  blit_asm.build_blend_tables(format);
  BlitAsm::install_pixel_reader();
  CursorGuard::install();
  return 1;
}

int Vga::load_palette(const char* name) {
  u8 rgb[VgaPalette::kBytes];
  read_palette_file(name, rgb);
  for (int i = 0; i < 256; ++i) {
    // Three file bytes widen to four: entry 2 comes from rgb[6] to rgb[8].
    palette[i][0] = rgb[3 * i];
    palette[i][1] = rgb[3 * i + 1];
    palette[i][2] = rgb[3 * i + 2];
    palette[i][3] = 0;
  }
  palette_loaded = 1;
  apply_palette();
  return 1;
}

void Vga::release() {
  palette_loaded = 0;
  safe_release(device);
  state = 0;
}
