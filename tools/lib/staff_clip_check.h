#pragma once
// The clips the staff units play (their idle poses, walks and stop) must
// resolve on the animation set of every model class a staff unit can wear:
// the classes of the bodies, heads and unique models of the staff unit
// types. Read from the content's table sources and animation sources.
#include <filesystem>
#include <string>
#include <vector>

namespace kvtools {

// One line per class and clip that does not resolve.
std::vector<std::string> check_staff_clips(const std::filesystem::path& content);

}  // namespace kvtools
