// Palette files (the cursor's colours, palette pictures).
#include "app/vga_palette.h"
#include "fuzz_target.h"
#include "lib/cursor_writer.h"

namespace {

// Builds a palette from a file holding the input; the constructor does all the reading.
void palette_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("PAL.RES", data, size);
  VgaPalette palette(name.c_str());
  kvfuzz::reached();
}

void palette_seeds(kvfuzz::Seeds& out) {
  std::vector<u8> rgb(768);
  // The ramp wraps at 256: index 51 gives 255 and index 52 gives 4.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = u8(i * 5);
  out.push_back({"ramp.pal", kvtools::make_palette_file(rgb)});
}

const int palette_registered = kvfuzz::add_target({"palette", palette_run, palette_seeds, nullptr});

}  // namespace
