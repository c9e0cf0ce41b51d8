#pragma once
// Splitting readable sources into lines (LF or CR LF).
#include <string>
#include <vector>

namespace kvtools {

std::vector<std::string> split_lines(const std::string& source);

}  // namespace kvtools
