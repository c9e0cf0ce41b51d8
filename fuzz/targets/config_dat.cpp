// CONFIG.DAT: the player's game settings.
#include <cstdlib>
#include <cstring>

#include "core/game_config.h"
#include "fuzz_target.h"

namespace {

void config_dat_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("CONFIG.DAT", data, size);
  GameConfig config;
  config.reset();
  if (!config.load(name.c_str())) return;
  // The name is shown and copied as a C string.
  if (strnlen(config.player_name, sizeof config.player_name) == sizeof config.player_name) std::abort();
  // Passes the level as loaded back through the setter before the settings are saved.
  config.set_quality_level(i32(config.quality_level));
  config.save_as("CONFIG.OUT");
  kvfuzz::reached();
}

void config_dat_seeds(kvfuzz::Seeds& out) {
  GameConfig config;
  config.reset();
  config.save_as("CONFIG.DAT");
  // Both seeds go through the same file, so each is read back before the next save_as replaces it.
  out.push_back({"defaults.dat", kvfuzz::read_file("CONFIG.DAT")});
  config.quality_level = 4;
  config.hdr_enabled = 1;
  // Copies the 20 characters without the literal's closing zero, so a terminator is there only if
  // the field holds one after them.
  std::memcpy(config.player_name, "A long player name!!", 20);
  config.save_as("CONFIG.DAT");
  out.push_back({"long_name.dat", kvfuzz::read_file("CONFIG.DAT")});
}

const int config_dat_registered = kvfuzz::add_target({"config_dat", config_dat_run, config_dat_seeds, nullptr});

}  // namespace
