#pragma once
// Floor Map files of places from text: one letter of the cell-kind table a
// cell (A O U I S s W w L D d T u G g, see view/floor_map.h), the first
// line row y = 0, every row as long as the first.
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace kvtools {

// Throws std::runtime_error naming `file` and the line for an empty text,
// unequal rows, a letter not in the table or a side above 1,024.
std::vector<u8> floor_map_from_text(const std::string& text, const std::string& file);
// The file of a grid of kinds, written as the game writes it.
std::vector<u8> make_floor_map(i16 width, i16 height, const std::function<u8(i32 x, i32 y)>& kind_at);

}  // namespace kvtools
