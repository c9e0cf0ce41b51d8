#pragma once
// OPTION.DAT: the display mode the game reads from the save folder but never
// writes; 18 bytes, written through the game's own record.
#include <vector>

#include "core/display_option.h"

namespace kvtools {

std::vector<unsigned char> write_option_dat(const DisplayOption& option);

}  // namespace kvtools
