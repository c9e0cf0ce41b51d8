/*
 * Builds the translation file from key and replacement pairs. translat_res_from_source splits
 * readable lines into pairs and leaves the character checks to write_translat_res, so both entry
 * points apply the same rules.
 */
#include "lib/translat_writer.h"

#include <stdexcept>

#include "lib/text_lines.h"

namespace kvtools {

std::vector<unsigned char> write_translat_res(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [key, replacement] : pairs) {
    // These characters delimit the format itself, so one inside a text would shift the pair
    // boundaries.
    for (const std::string* s : {&key, &replacement})
      for (char c : *s)
        if (c == '|' || c == '~' || c == '\r' || c == '\n' || c == 0x1A)
          throw std::runtime_error("translation text holds '|', '~' or a line end: " + *s);
    out += key + "|" + replacement + "~\r\n";
  }
  return std::vector<unsigned char>(out.begin(), out.end());
}

std::vector<unsigned char> translat_res_from_source(const std::string& source) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& line : split_lines(source)) {
    if (line.empty() || line[0] == ';') continue;
    // Splits at the first bar; a second one stays in the replacement and is refused when writing.
    size_t bar = line.find('|');
    if (bar == std::string::npos) throw std::runtime_error("line without '|': " + line);
    pairs.emplace_back(line.substr(0, bar), line.substr(bar + 1));
  }
  return write_translat_res(pairs);
}

}  // namespace kvtools
