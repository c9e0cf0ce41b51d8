/*
 * Loads 256 colours from a palette file into a heap table, widening each three-byte entry to four;
 * the constructor allocates the table before calling load, which writes straight into it.
 */
#include "app/vga_palette.h"

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"

namespace {
constexpr const char* kVgaPaletteSource = "engine-source\\gx3d\\vgalock";
}

void read_palette_file(const char* name, u8* rgb) {
  File f;
  f.open(name, 1);
  if (!f.is_open() || f.seek(i32(VgaPalette::kFileOffset), 0) < 0 || !f.read(rgb, VgaPalette::kBytes))
    err.fatal("Error reading file %s", name);
}

VgaPalette::VgaPalette(const char* name) {
  table = static_cast<u8*>(mem.add_clear(1024, kVgaPaletteSource, __LINE__));
  if (name) load(name);
}

VgaPalette::~VgaPalette() {
  if (table) mem.del(table, kVgaPaletteSource, __LINE__);
}

void VgaPalette::load(const char* name) {
  u8 rgb[kBytes];
  read_palette_file(name, rgb);
  for (u32 i = 0; i < 256; ++i) {
    // Entry 2, for example, is read from rgb[6] to rgb[8] and written to table[8] to table[10].
    table[4 * i] = rgb[3 * i];
    table[4 * i + 1] = rgb[3 * i + 1];
    table[4 * i + 2] = rgb[3 * i + 2];
    table[4 * i + 3] = 0;
  }
}
