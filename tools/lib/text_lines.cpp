#include "lib/text_lines.h"

namespace kvtools {

std::vector<std::string> split_lines(const std::string& source) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

}  // namespace kvtools
