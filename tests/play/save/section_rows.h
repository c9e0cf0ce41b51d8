#pragma once
// The game's section table row of a section number, for the tests that
// write and read single sections.
#include <cstddef>

#include "play/save/save_sections.h"

namespace savetest {

inline const SaveSection& row(int number) { return game_save_sections()[size_t(number - 1)]; }

}  // namespace savetest
