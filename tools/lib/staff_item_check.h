#pragma once
// The item kinds the waiter, the kitchen porter and the receptionist look
// for must be in the demo item data, and The Copper Pot's layout must give
// them their places: a counter, a sink and a dishwasher in its kitchen, a
// reception desk and a food lift over its two storeys. The furniture tools
// need their arrows and the kinds of furniture they treat apart.
#include <filesystem>
#include <string>
#include <vector>

namespace kvtools {

// One line per kind that no item row has and per place the layout lacks.
std::vector<std::string> check_staff_item_kinds(const std::filesystem::path& content);

// What the furniture tools show and the demo lets the player try: the
// turning arrows' model, its animation set and their ANIMATE row, and items
// of each placement (ground, wall, ceiling, on others), a chair, a piece of
// tableware, a door, a stage with props and a set with four chairs. One line
// for each that is missing.
std::vector<std::string> check_furniture_kinds(const std::filesystem::path& content);

}  // namespace kvtools
