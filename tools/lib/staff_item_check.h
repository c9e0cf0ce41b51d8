#pragma once
// The item kinds the waiter, the kitchen porter and the receptionist look
// for must be in the demo item data, and The Copper Pot's layout must give
// them their places: a counter, a sink and a dishwasher in its kitchen, a
// reception desk and a food lift over its two storeys.
#include <filesystem>
#include <string>
#include <vector>

namespace kvtools {

// One line per kind that no item row has and per place the layout lacks.
std::vector<std::string> check_staff_item_kinds(const std::filesystem::path& content);

}  // namespace kvtools
