// VCONFIG.DAT: the display settings kept between runs.
#include "fuzz_target.h"
#include "gfx/video_config.h"

namespace {

// Loads the input over default settings and, if it is accepted, saves the result under a second
// name, leaving the input file as it was. The seeds are made by the same save code.
void vconfig_dat_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("VCONFIG.DAT", data, size);
  VideoConfig config;
  config.set_defaults();
  if (!config.load(name.c_str())) return;
  config.save_as("VCONFIG.OUT");
  kvfuzz::reached();
}

void vconfig_dat_seeds(kvfuzz::Seeds& out) {
  VideoConfig config;
  config.set_defaults();
  config.save_as("VCONFIG.DAT");
  // Read back at once, since the next save reuses the file name.
  out.push_back({"defaults.dat", kvfuzz::read_file("VCONFIG.DAT")});
  config.windowed = 1;
  config.multisample = 4;
  config.multisample_level = -1;
  config.save_as("VCONFIG.DAT");
  out.push_back({"windowed_ms.dat", kvfuzz::read_file("VCONFIG.DAT")});
}

const int vconfig_dat_registered = kvfuzz::add_target({"vconfig_dat", vconfig_dat_run, vconfig_dat_seeds, nullptr});

}  // namespace
