#pragma once
// A sandbox game furnishes the player's restaurants on a city's sandbox
// spots from the layout "SandBox" + the city's record name: every CITY
// record whose scene map holds a restaurant spot of build type SANDBOX or
// SCENARIO_SANDBOX needs FIRM/SANDBOX<NAME>.FRM.layout.
#include <filesystem>
#include <string>
#include <vector>

namespace kvtools {

// One line per city whose sandbox layout is missing.
std::vector<std::string> check_sandbox_layouts(const std::filesystem::path& content);

}  // namespace kvtools
