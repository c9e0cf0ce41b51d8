// OPTION.DAT: the display mode read at start-up, copied into CONFIG.DAT.
#include "core/display_option.h"
#include "core/game_config.h"
#include "fuzz_target.h"

namespace {

// Loads a display option from a file made of the input, then carries its width and height into a
// freshly reset configuration. A file that fails to load touches no configuration.
void option_dat_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("OPTION.DAT", data, size);
  DisplayOption option;
  if (!option.load(name.c_str())) return;
  GameConfig config;
  config.reset();
  config.screen_width = option.width;
  config.screen_height = option.height;
  kvfuzz::reached();
}

void option_dat_seeds(kvfuzz::Seeds& out) {
  DisplayOption option;
  u8 image[DisplayOption::kFileSize];
  option.to_image(image);
  out.push_back({"defaults.dat", kvfuzz::Bytes(image, image + sizeof image)});
  option.width = 1024;
  option.height = 768;
  option.bits = 32;
  // The buffer can be reused because the first seed took its own copy of the bytes.
  option.to_image(image);
  out.push_back({"1024x768.dat", kvfuzz::Bytes(image, image + sizeof image)});
}

const int option_dat_registered = kvfuzz::add_target({"option_dat", option_dat_run, option_dat_seeds, nullptr});

}  // namespace
