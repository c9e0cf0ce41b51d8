#pragma once
// OPTION.DAT: the display mode the game reads from the save folder but never
// writes; 18 bytes, little-endian.
#include <cstdint>
#include <vector>

namespace kvtools {

struct OptionDat {
  uint32_t width = 640;
  uint32_t height = 480;
  uint32_t bits = 16;
  uint32_t extra = 0;
  uint8_t byte16 = 1;
  uint8_t byte17 = 2;
};

std::vector<unsigned char> write_option_dat(const OptionDat& option);

}  // namespace kvtools
